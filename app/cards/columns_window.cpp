// The column chooser's window: the archive's fields above, the list's
// columns below, and the buttons that move fields between them.
#include "app/cards/columns.h"
#include "app/cards/list_rows.h"
#include "app/cards/list_window.h"
#include "app/shell/commands.h"
#include "app/shell/form_controls.h"
#include "app/shell/window_openers.h"
#include "platform/host/desktop.h"
#include "resources/cards/columns.h"
#include "storage/layout/field_text.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/forms/members.h"
#include "ui/items/control_items.h"

#include <algorithm>
#include <memory>

namespace velto {

namespace items = item::column_chooser;
namespace options = item::column_options;

namespace {

// State of the one chooser window. The window procedure and the list callbacks do not use their
// arguments to find the descriptor but look here, so one chooser is served at a time. While desc
// is null column_chooser_proc ignores events, and while chooser is null both lists answer with no
// text.
struct ChooserWindow
{
    ArchiveDesc* desc = nullptr;
    std::unique_ptr<ColumnChooser> chooser;
    int32_t member = 0;
};

ChooserWindow& chooser_window()
{
    static ChooserWindow state;
    return state;
}

// Rows count from 1: with 5 entries, row 1 reads entries[0], while rows 0 and 6 give list_no_text.
int32_t caption_row(const std::vector<ListColumn>& entries, int32_t row, Param argument)
{
    if (row < 1 || row > static_cast<int32_t>(entries.size()))
        return list_no_text;
    std::string text = " " + std::string(entries[static_cast<size_t>(row - 1)].caption.data());
    return put_list_text(argument, text);
}

// The row number arrives in the parameter named message.
int32_t fields_row(Param, int32_t message, Param argument, const Rect*, ListHandle)
{
    ChooserWindow& state = chooser_window();
    return state.chooser ? caption_row(state.chooser->fields(), message, argument) : list_no_text;
}

int32_t columns_row(Param, int32_t message, Param argument, const Rect*, ListHandle)
{
    ChooserWindow& state = chooser_window();
    return state.chooser ? caption_row(state.chooser->columns(), message, argument) : list_no_text;
}

// Brings the lower list and the button bar in line with the chooser. The row count goes first, so
// that a column just added has its row before it is selected. The chooser must exist, as it is
// dereferenced without a test.
void refresh(WindowId window, FormRecord* form, int32_t column)
{
    const ColumnChooser& chooser = *chooser_window().chooser;
    (void)FMSendItemMessage(window, form, items::fsho, WSet, 0, static_cast<Param>(chooser.columns().size()));
    (void)FMSendItemMessage(window, form, items::fsho, WSelect, 0, column);
    (void)FMSendItemMessage(window, form, items::vbut, WEnableParts, 0,
                            static_cast<Param>(chooser.enabled_buttons(column)));
}

// The edits act on the descriptor's own columns through the chooser, so OK has nothing to store
// and only asks the form to close, while Cancel must first put the former columns back. Cases that
// leave the switch by break end in refresh with the column to select.
void button_pressed(WindowId window, FormRecord* form, int32_t number)
{
    ColumnChooser& chooser = *chooser_window().chooser;
    int32_t column = selected_list_row(window, form, items::fsho);
    switch (number) {
    case ColumnChooser::defaults_button:
        chooser.keep_fixed_columns();
        column = 1;
        break;
    case ColumnChooser::add_button:
        chooser.add_field(selected_list_row(window, form, items::fava));
        // A new field goes to the end, so the size is its row: when 4 columns become 5, row 5 is
        // selected.
        column = static_cast<int32_t>(chooser.columns().size());
        break;
    case ColumnChooser::remove_button:
        column = chooser.remove_column(column);
        break;
    case ColumnChooser::options_button:
        // open_column_options checks only that the column exists, so the rule that some columns
        // may not be changed is applied here.
        if (chooser.editable(column))
            (void)open_column_options(*chooser_window().desc, column);
        return;
    case ColumnChooser::cancel_button:
        chooser.cancel();
        form->close_request = 1;
        return;
    case ColumnChooser::ok_button:
        form->close_request = 1;
        return;
    }
    refresh(window, form, column);
}

// For the button bar p2 is the button's number, for the lists it is the row. A nonzero p1 on the
// upper list acts as the add button. Picking a row in the lower list goes through refresh, because
// the enabled buttons depend on the column.
void chooser_action(WindowId window, FormRecord* form, Tag tag, Param p1, Param p2)
{
    ColumnChooser& chooser = *chooser_window().chooser;
    int32_t value = static_cast<int32_t>(p2);
    if (tag == items::vbut)
        button_pressed(window, form, value);
    else if (tag == items::fava && p1 != 0)
        button_pressed(window, form, ColumnChooser::add_button);
    else if (tag == items::fsho)
        refresh(window, form, chooser.editable(value) || value >= 1 ? value : 0);
}

// Must run before chooser_opened, which uses the chooser made here and sends the row counts for
// the callbacks attached here.
void chooser_created(WindowId window, FormRecord* form)
{
    ChooserWindow& state = chooser_window();
    state.chooser = std::make_unique<ColumnChooser>(*state.desc);
    (void)set_list_item_rows(form, items::fava, fields_row, 0);
    (void)set_list_item_rows(form, items::fsho, columns_row, 0);
    const ArchiveWindows* windows = archive_windows_of(state.desc->tag);
    // The prefix takes 9 characters, so the cut at 40 leaves up to 31 for the archive's title.
    std::string title = "Colonne: " + std::string(windows ? windows->title : "");
    host::desktop()->set_window_title(window, title.substr(0, 31 + 9));
}

void chooser_opened(WindowId window, FormRecord* form)
{
    const ColumnChooser& chooser = *chooser_window().chooser;
    (void)FMSendItemMessage(window, form, items::fava, WSet, 0, static_cast<Param>(chooser.fields().size()));
    (void)FMSendItemMessage(window, form, items::fava, WSelect, 0, 1);
    refresh(window, form, 0);
}

// The hook receives the descriptor, so desc must still be set when the closing event comes.
void chooser_closed()
{
    ChooserWindow& state = chooser_window();
    state.chooser.reset();
    if (archive_window_hooks().show_count)
        archive_window_hooks().show_count(*state.desc, 0);
}

// ---- The options of one column

struct OptionsWindow
{
    // The column inside the descriptor's list, not a copy; while it is null column_options_proc
    // ignores events.
    ListColumn* column = nullptr;
    // The choice as it stands in the dialog; it reaches the column only through an accepted OK.
    int32_t option = 1;
};

OptionsWindow& options_window()
{
    static OptionsWindow state;
    return state;
}

// Cuts longer text and fills shorter text with blanks, so nothing of an earlier value remains:
// "12" in a width of 3 is stored as "12" and one blank.
void put_text(FormRecord* form, int32_t offset, size_t width, const std::string& text)
{
    std::span<uint8_t> field = form->field(offset, width);
    std::string value = text.substr(0, field.size());
    value.resize(field.size(), ' ');
    std::copy(value.begin(), value.end(), field.begin());
}

// The record's text fields are filled before the opts item is told to update from them. The option
// is read from the column, so that OK applies the present choice when the user leaves it alone.
void options_opened(WindowId window, FormRecord* form)
{
    OptionsWindow& state = options_window();
    constexpr size_t caption_width = 31, width_width = 3;
    put_text(form, options::capt_offset, caption_width, state.column->caption.data());
    int32_t width = FieldFormat{static_cast<uint32_t>(state.column->format)}.width();
    put_text(form, options::widt_offset, width_width, std::to_string(width));
    (void)FMSendItemMessage(window, form, options::opts, WSet | WFlagUpdate, 0, 0);
    state.option = column_option(*state.column);
    (void)FMSendItemMessage(window, form, options::opt1, WSet, 0, state.option);
    bool coded = column_has_coded_option(*state.column);
    (void)FMSendItemMessage(window, form, options::opt1, WEnable | WFlagUpdate, 0, coded ? 1 : 0);
}

// WGet comes first, to bring the typed text into the form's record. Characters other than digits
// are skipped, so a blank followed by 45 gives 45, and three blanks give 0, which
// apply_column_options refuses. Three characters keep the result within 999.
int32_t typed_width(WindowId window, FormRecord* form)
{
    (void)FMSendItemMessage(window, form, options::opts, WGet, 0, 0);
    int32_t width = 0;
    for (uint8_t c : form->field(options::widt_offset, 3))
        if (c >= '0' && c <= '9')
            width = width * 10 + (c - '0');
    return width;
}

void options_button(WindowId window, FormRecord* form, int32_t number)
{
    // The width is read and applied only for OK. A refused width leaves the dialog open for
    // another try; other buttons close it with the column unchanged.
    if (number == options::ok_button &&
        !apply_column_options(*options_window().column, typed_width(window, form), options_window().option)) {
        host::desktop()->beep();
        return;
    }
    form->close_request = 1;
}

} // namespace

int32_t column_chooser_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param p1,
                            Param p2)
{
    ChooserWindow& state = chooser_window();
    if (!state.desc)
        return 0;
    switch (event) {
    case form_event_layout:
        chooser_created(window, form);
        break;
    case form_event_opened:
        chooser_opened(window, form);
        break;
    case form_event_action:
        if (state.chooser)
            chooser_action(window, form, tag, p1, p2);
        break;
    case form_event_closed:
        chooser_closed();
        break;
    default:
        break;
    }
    return 0;
}

int32_t column_options_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                            Param p2)
{
    OptionsWindow& state = options_window();
    if (!state.column)
        return 0;
    if (event == form_event_opened)
        options_opened(window, form);
    else if (event == form_event_action && tag == options::opt1)
        state.option = static_cast<int32_t>(p2);
    else if (event == form_event_action && tag == options::buts)
        options_button(window, form, static_cast<int32_t>(p2));
    return 0;
}

Result open_column_options(ArchiveDesc& desc, int32_t column)
{
    if (column < 1 || column > static_cast<int32_t>(desc.columns.size()))
        return GEN_ERR_BAD_PARAM;
    // Set before the window opens, because the opening event fills the form from this column.
    options_window() = OptionsWindow{&desc.columns[static_cast<size_t>(column - 1)]};
    int32_t member = FMAddMember(1, Tag("OPTI"), 0, window_member_class, MEMBER_TEMPORARY, nullptr, 0);
    if (member <= 0)
        return member;
    return FMSendMemberMessage(member, MEMBER_MSG_OPEN, 0, window::column_options);
}

void forget_column_chooser(const ArchiveDesc& desc)
{
    ChooserWindow& state = chooser_window();
    if (state.desc != &desc)
        return;
    // Sent while desc is still set, since column_chooser_proc would otherwise drop the closing
    // event and chooser_closed would not run.
    if (state.member > 0)
        (void)FMSendMemberMessage(state.member, MEMBER_MSG_CLOSE, 0, 0);
    state.chooser.reset();
    state.desc = nullptr;
}

Result open_column_chooser(ArchiveDesc& desc)
{
    ChooserWindow& state = chooser_window();
    // Set before the window opens: the layout event makes the new chooser from this descriptor.
    state.desc = &desc;
    state.chooser.reset();
    state.member = FMAddMember(1, Tag("CHOO"), 0, window_member_class, MEMBER_TEMPORARY, nullptr, 0);
    if (state.member <= 0)
        return state.member;
    return FMSendMemberMessage(state.member, MEMBER_MSG_OPEN, 0, window::column_chooser);
}

} // namespace velto
