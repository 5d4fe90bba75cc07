/*
 * Runs the small dialogs a card opens over itself. A form procedure fills its page when the form
 * opens, keeps the buttons in step on idle events, and on Save reads the page back, leaves the
 * result in the shared dialog values and reports the outcome to the card. The notes dialog
 * differs: it writes straight into the card's descriptor and reports nothing. CardGridDialog
 * offers the same course to dialogs built of grid pages, driven by a table of callbacks. The
 * dialog values are one set for all dialogs, so input goes in before a dialog opens and results
 * are taken before the next one overwrites them.
 */
#include "app/cards/card_dialogs.h"

#include "app/cards/card_controls.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_prints.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_state.h"
#include "app/cards/card_titles.h"
#include "app/cards/card_view.h"
#include "app/cards/page_images.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/member_procs.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/window_routines.h"
#include "database/vdx.h"
#include "platform/dates/dates.h"
#include "resources/cards/cards.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"
#include "ui/grid/grid_item.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

inline constexpr Tag page{"FM01"};

// Every dialog's bar starts with Save and Cancel; the notes' adds Print.
namespace bar = item::notes_dialog;
// The shared code for Save and Cancel knows only the notes dialog's button numbers. These checks
// stop the build if another dialog's bar numbers the two differently.
static_assert(item::description_lines::save_button == bar::save_button &&
              item::description_lines::esca_button == bar::esca_button);
static_assert(item::description_text::save_button == bar::save_button &&
              item::description_text::esca_button == bar::esca_button);
static_assert(item::kit_quantity::save_button == bar::save_button &&
              item::kit_quantity::esca_button == bar::esca_button);
static_assert(item::area_quantity::save_button == bar::save_button &&
              item::area_quantity::esca_button == bar::esca_button);
static_assert(item::receipt_invoice::save_button == bar::save_button &&
              item::receipt_invoice::esca_button == bar::esca_button);
static_assert(item::code_search::save_button == bar::save_button &&
              item::code_search::esca_button == bar::esca_button);

// The descriptive rows' check boxes, one a print flag, each button's bit the flag's own.
namespace flags = item::description_lines;
// Flag words go to the check boxes unconverted, and the mask of enabled boxes is built from the
// flags themselves, so the bits must be equal.
static_assert(flags::pror_bit == print_on_order && flags::prdt_bit == print_on_delivery_note &&
              flags::prft_bit == print_on_invoice && flags::prli_bit == print_on_price_list);
// The helpers below address the button group by the rows dialog's names in the text dialog too.
static_assert(item::description_text::flag_all == flags::flag_all);
// The order is fixed by its users: button n of the group is entry n-1 here, and flag_button pairs
// these entries by place with its own list of tags.
inline constexpr DescriptionFlag all_flags[] = {print_on_order, print_on_delivery_note, print_on_invoice,
                                                print_on_price_list};

RecordImage page_image(FormRecord* form)
{
    // Without a grid the image goes back as constructed, and the callers' page copies have to cope
    // with it.
    RecordImage image;
    if (FieldGrid* grid = FMGetItemGrid(form, page))
        GRGetImage(grid, &image);
    return image;
}

// The dialog's page as its typed buffer, and back: the checked copies of the cards' pages.
template <class Buffer>
Buffer read_page(FormRecord* form)
{
    // A page that cannot be read as this buffer gives a default one, so callers see blank values
    // and no error.
    return velto::read_page<Buffer>(page_image(form)).value_or(Buffer{});
}

template <class Buffer>
void write_page(WindowId window, FormRecord* form, const Buffer& buffer)
{
    // The form is told to update only after the copy into the page has succeeded.
    if (velto::write_page(page_image(form), buffer))
        (void)FMSendItemMessage(window, form, page, WMFORM_MSG_UPDATE_FIELD, 0, 0);
}

void start_input(WindowId window, FormRecord* form)
{
    (void)FMMoveFocus(window, form, page, 1);
}

void enable_save_cancel(WindowId window, FormRecord* form, bool save_too, bool print_too = false)
{
    // Cancel is in the mask whatever the arguments, so the user can leave a dialog even when
    // nothing may be saved.
    uint32_t mask = bar::esca_bit | (save_too ? bar::save_bit : 0) | (print_too ? bar::prnt_bit : 0);
    (void)FMSendItemMessage(window, form, bar::buts, WEnableParts, 0, static_cast<Param>(mask));
}

bool form_changed(const FormRecord* form)
{
    return FMGetFormModified(form) != 0;
}

void close_dialog(FormRecord* form)
{
    // This only marks the form, and the caller goes on running with it. The code search depends on
    // that: it sets the mark back to 0 to stay open.
    form->close_request = -1;
}

bool fields_accepted(WindowId window, FormRecord* form)
{
    // Called for its verdict alone, with nowhere to put the data. On a failure the save functions
    // return before anything is stored or closed, so the user can correct the field.
    return succeeded(FMGetFormData(window, form, nullptr));
}

// The end of a sub-dialog: its tag to the card that opened it.
void dialog_ended(FormRecord* form, Tag dialog, bool confirmed, bool changed = true)
{
    // The card hears first and the form is marked for closing afterwards. During the report the
    // handler can read the dialog values and, for a code search, set search_missed.
    if (ArchiveDesc* desc = dialog_card())
        report_dialog_outcome(*desc, dialog, confirmed, changed);
    close_dialog(form);
}

// ---- Notes

void fill_notes(WindowId window, FormRecord* form, ArchiveDesc& desc)
{
    NotesPageBuffer buffer{};
    // Texts too long for their field on the page are cut here and not refused.
    buffer.archive_name.assign_cut(archive_title(desc.tag));
    NotesTitle title;
    (void)send_card_event(desc, CARD_EV_NOTES_TITLE, 0, param_of(&title));
    // The card fills the title through the pointer sent with the event. The length is bounded by
    // the array, since a code that fills it entirely has no closing zero.
    buffer.code.assign_cut(
        std::string_view(title.code.data(), strnlen(title.code.data(), title.code.size())));
    buffer.description.assign_cut(std::string_view(
        title.description.data(), strnlen(title.description.data(), title.description.size())));
    buffer.notes.assign_cut(desc.notes);
    // The page is filled first and the modified mark cleared after it. Save and the question on
    // closing go by that mark, so they must answer only to what the user types.
    write_page(window, form, buffer);
    (void)FMSetFormModified(form, 0);
    start_input(window, form);
}

void save_notes(WindowId window, FormRecord* form, ArchiveDesc& desc)
{
    if (!fields_accepted(window, form))
        return;
    desc.notes = read_page<NotesPageBuffer>(form).notes.str();
    // The notes are only held in the descriptor so far. This mark makes the card count as changed,
    // and saving the card is what writes them.
    desc.set(ADF_NOTES_CHANGED);
    (void)FMSetFormModified(form, 0);
    // The modified mark is already cleared, so the closing event asks nothing about notes just
    // taken over.
    close_dialog(form);
}

// AltGr with S sends the notes to every station.
bool is_station_message_key(Param word)
{
    return card_key(word).alt_with('S');
}

// ---- Descriptive rows

void toggle_all_lines(DescriptionFlag flag)
{
    for (uint32_t& flags : dialog_values().description_flags)
        flags = toggle_print_flag(flags, flag);
}

DescriptionLinesBuffer lines_buffer()
{
    DescriptionLinesBuffer buffer{};
    // The lines are copied byte for byte, so the buffer and the description block must keep the
    // same layout. The smaller size bounds the copy, and a longer buffer keeps zeros in the rest.
    std::memcpy(static_cast<void*>(&buffer), dialog_values().description.data(),
                std::min(sizeof buffer, dialog_values().description.size()));
    return buffer;
}

void save_lines(WindowId window, FormRecord* form)
{
    if (!fields_accepted(window, form))
        return;
    DescriptionLinesBuffer buffer = read_page<DescriptionLinesBuffer>(form);
    // The reverse of lines_buffer, under the same bound: bytes of the block beyond the buffer keep
    // their old content.
    std::memcpy(dialog_values().description.data(), &buffer,
                std::min(sizeof buffer, dialog_values().description.size()));
    dialog_ended(form, Tag("DESC"), true);
}

uint32_t& text_flags()
{
    static uint32_t flags = 0;
    return flags;
}

void fill_text(WindowId window, FormRecord* form)
{
    text_flags() = dialog_values().description_flags[0];
    DescriptionTextBuffer buffer{};
    buffer.text.assign_cut(join_description(dialog_values().description));
    write_page(window, form, buffer);
    start_input(window, form);
}

void save_text(WindowId window, FormRecord* form)
{
    if (!fields_accepted(window, form))
        return;
    DialogValues& values = dialog_values();
    // The typed text is one run, so it is wrapped into lines again before the flags can be given
    // out.
    values.description = wrap_description(read_page<DescriptionTextBuffer>(form).text.view());
    size_t used = description_lines_used(values.description);
    for (size_t line = 0; line < description_lines; ++line)
        values.description_flags[line] = line < used ? text_flags() : 0;
    dialog_ended(form, Tag("DESC"), true);
}

// A flag button of the descriptive rows; false for another control.
bool flag_button(Tag tag, DescriptionFlag* flag)
{
    // Same order as all_flags: the place of a tag here is the place of its flag there.
    static constexpr Tag tags[] = {flags::pror, flags::prdt, flags::prft, flags::prli};
    for (size_t i = 0; i < std::size(tags); ++i)
        if (tags[i] == tag) {
            *flag = all_flags[i];
            return true;
        }
    return false;
}

// The flag buttons: a group of four, whose number is the flag's place.
bool flag_of_press(Tag tag, Param number, DescriptionFlag* flag)
{
    // Number 2 gives all_flags[1], the delivery note. A number outside 1 to 4 falls through to the
    // single tags, and if none matches the flag is left unwritten.
    if (tag == flags::flag && number >= 1 && number <= static_cast<Param>(std::size(all_flags))) {
        *flag = all_flags[number - 1];
        return true;
    }
    return flag_button(tag, flag);
}

// The check boxes show a flag word: button n is bit n-1, as the flags are numbered.
void show_flags(WindowId window, FormRecord* form, uint32_t flag_word)
{
    (void)FMSendItemMessage(window, form, flags::flag, WSet, 0, static_cast<Param>(flag_word));
}

void disable_supplier_flags(WindowId window, FormRecord* form)
{
    ArchiveDesc* desc = dialog_card();
    if (!desc)
        return;
    // The mask holds the boxes that stay live. For DBAQ these are order and price list; for other
    // archives all four.
    uint32_t mask = 0;
    for (DescriptionFlag flag : all_flags)
        if (print_flag_allowed(desc->tag, flag))
            mask |= flag;
    (void)FMSendItemMessage(window, form, flags::flag, WEnableParts, 0, static_cast<Param>(mask));
}

// ---- Quantities

int quantity_scale()
{
    // A negative setting counts as no decimals.
    return std::max<int>(company_state().status.quantity_decimals, 0);
}

void set_area(WindowId window, FormRecord* form, const AreaQuantityBuffer& buffer)
{
    // The measures go into the shared values and onto the page together, so the two agree after
    // each recalculation.
    DialogValues& values = dialog_values();
    values.base = buffer.base;
    values.height = buffer.height;
    values.product = buffer.product;
    write_page(window, form, buffer);
}

AreaQuantityBuffer computed_area(AreaQuantityBuffer buffer)
{
    // At two decimals 1.50 by 2.25 is 3.375, which rounds half up to 3.38.
    buffer.product = multiply(buffer.base, buffer.height, quantity_scale(), Rounding::half_up);
    return buffer;
}

// The common steps of the dialogs that only confirm or cancel.
int32_t confirm_or_cancel(WindowId window, FormRecord* form, Tag tag, int32_t event, Param p2, Tag dialog,
                          void (*on_save)(WindowId, FormRecord*))
{
    // Save follows the form's modified mark and is looked at again on each idle event, so it comes
    // alive shortly after the first change.
    if (event == form_event_idle)
        enable_save_cancel(window, form, form_changed(form));
    // Closing is left to on_save, which returns early when a field is refused and so keeps the
    // dialog open. It is a plain function pointer: a lambda passed here cannot capture anything.
    if (event == form_event_action && tag == bar::buts && p2 == bar::save_button)
        on_save(window, form);
    if (event == form_event_action && tag == bar::buts && p2 == bar::esca_button)
        dialog_ended(form, dialog, false);
    return 0;
}

} // namespace

DialogValues& dialog_values()
{
    // One set for the whole program. A value stays from one dialog to the next until something
    // overwrites it.
    static DialogValues values;
    return values;
}

uint32_t toggle_print_flag(uint32_t flags, DescriptionFlag flag)
{
    return flags ^ static_cast<uint32_t>(flag);
}

bool print_flag_allowed(Tag archive, DescriptionFlag flag)
{
    // The restriction concerns DBAQ alone; any other archive may carry every flag.
    return archive != Tag("DBAQ") || flag == print_on_order || flag == print_on_price_list;
}

void open_card_dialog(int32_t window_id)
{
    (void)open_dialog_window(window_id);
}

void CardGridDialog::end(FormRecord* closing, Tag dialog, bool confirmed)
{
    // The card hears while `form` is still set, so its handler can still read the dialog's pages.
    // Only then is the pointer dropped, since the form is about to close.
    if (card)
        report_dialog_outcome(*card, dialog, confirmed);
    form = nullptr;
    closing->close_request = -1;
}

void CardGridDialog::back_to_card() const
{
    activate_card_window(card);
}

void CardGridDialog::open_over(ArchiveDesc& over, int32_t window_id)
{
    // Both are set before the window opens, because the events that end the dialog report to them.
    card = &over;
    dialog_card() = &over;
    open_card_dialog(window_id);
}

int32_t CardGridDialog::answer(const GridDialogEvents& events, WindowId opened_window,
                               FormRecord* opened_form, Tag tag, int32_t event, Param p2)
{
    switch (event) {
    case form_event_opened:
        // Window and form are stored before the callback runs, so that it can already use read and
        // write.
        window = opened_window;
        form = opened_form;
        events.opened(opened_window, opened_form);
        break;
    case form_event_closed:
        back_to_card();
        break;
    case form_event_action:
        // Only the dialog's own button group is answered; actions of other controls pass without
        // effect.
        if (tag != events.buttons)
            break;
        // Cancel ends the dialog here, but accept does not: the callback must call `end` itself,
        // and may keep the dialog open by not doing so. Only `pressed` may be left null; `opened`
        // and `accepted` are called untested.
        if (p2 == events.cancel)
            end(opened_form, events.outcome, false);
        else if (p2 == events.accept)
            events.accepted(opened_window, opened_form);
        else if (events.pressed)
            events.pressed(p2);
        break;
    default:
        break;
    }
    return 0;
}

void register_card_dialogs()
{
    set_form_proc(proc_slot::notes_dialog, notes_dialog_proc);
    set_form_proc(proc_slot::description_lines, desc_rows_dialog_proc);
    set_form_proc(proc_slot::description_text, desc_text_dialog_proc);
    set_form_proc(proc_slot::kit_quantity, kit_dialog_proc);
    set_form_proc(proc_slot::area_quantity, area_dialog_proc);
    set_form_proc(proc_slot::receipt_invoice, receipt_invoice_dialog_proc);
    set_form_proc(proc_slot::code_search, code_search_dialog_proc);
}

// The notes as the dialog shows them, typed changes included.
Result print_notes_of(FormRecord* form)
{
    // Printing is a hook that may not be installed; the answer is then that the command is not
    // available.
    if (!card_prints().print_notes)
        return command_not_available();
    NotesPageBuffer page = read_page<NotesPageBuffer>(form);
    // The values are passed by place, with the third left empty, so their order must follow the
    // receiving structure.
    return card_prints().print_notes(
        {page.archive_name.str(), page.code.str(), {}, page.description.str(), page.notes.str()});
}

int32_t notes_dialog_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                          Param p2)
{
    ArchiveDesc* desc = notes_card();
    if (!desc)
        return 0;
    switch (event) {
    case form_event_key:
        if (is_station_message_key(p2) && fields_accepted(window, form))
            (void)VDXSendMessage(read_page<NotesPageBuffer>(form).notes.str().c_str(), -1);
        break;
    case form_event_opened:
        fill_notes(window, form, *desc);
        break;
    case form_event_idle:
        // Print goes by the text on the page at this moment, saved or not, and is off while the
        // notes are empty.
        enable_save_cancel(window, form, form_changed(form), !read_page<NotesPageBuffer>(form).notes.empty());
        break;
    case form_event_member_closing:
        // An answer of 1 holds the window open: it is given when something was typed and the user,
        // asked, does not agree to lose it.
        return form_changed(form) && ask_card_question(Tag("ULMO"), desc->tag) != 0 ? 1 : 0;
    case form_event_action:
        if (tag == bar::buts && p2 == bar::save_button)
            save_notes(window, form, *desc);
        else if (tag == bar::buts && p2 == bar::esca_button)
            close_dialog(form);
        else if (tag == bar::buts && p2 == bar::prnt_button)
            (void)print_notes_of(form);
        break;
    default:
        break;
    }
    return 0;
}

int32_t desc_rows_dialog_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                              Param p2)
{
    DescriptionFlag flag{};
    if (event == form_event_opened) {
        write_page(window, form, lines_buffer());
        show_flags(window, form, dialog_values().description_flags[0]);
        disable_supplier_flags(window, form);
        start_input(window, form);
    } else if (event == form_event_action && flag_of_press(tag, p2, &flag)) {
        toggle_all_lines(flag);
    }
    // Runs after the dialog's own handling for any event, since Save, Cancel and the idle state
    // are dealt with there.
    return confirm_or_cancel(window, form, tag, event, p2, Tag("DESC"), save_lines);
}

int32_t desc_text_dialog_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                              Param p2)
{
    DescriptionFlag flag{};
    if (event == form_event_opened) {
        // This loads the working flag word, so it must come before the boxes are shown from it.
        fill_text(window, form);
        show_flags(window, form, text_flags());
        disable_supplier_flags(window, form);
    } else if (event == form_event_action && flag_of_press(tag, p2, &flag)) {
        text_flags() = toggle_print_flag(text_flags(), flag);
    }
    return confirm_or_cancel(window, form, tag, event, p2, Tag("DESC"), save_text);
}

int32_t kit_dialog_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param, Param p2)
{
    if (event == form_event_opened) {
        KitQuantityBuffer buffer{};
        // One piece, written at the company's decimals: 1.00 when there are two.
        buffer.quantity = Quantity(1, 0).with_scale(quantity_scale(), Rounding::half_up);
        dialog_values().answer = buffer.quantity;
        write_page(window, form, buffer);
        start_input(window, form);
    }
    auto save = [](WindowId w, FormRecord* f) {
        if (!fields_accepted(w, f))
            return;
        dialog_values().answer = read_page<KitQuantityBuffer>(f).quantity;
        dialog_ended(f, Tag("HMKT"), true);
    };
    return confirm_or_cancel(window, form, tag, event, p2, Tag("HMKT"), save);
}

// "Accetta" only once a code is typed.
int32_t code_search_dialog_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                                Param p2)
{
    if (event == form_event_opened) {
        // The code of an earlier search is dropped, so a cancelled search leaves an empty one.
        dialog_values().search_code = {};
        write_page(window, form, CodeSearchBuffer{});
        start_input(window, form);
    }
    auto save = [](WindowId w, FormRecord* f) {
        if (!fields_accepted(w, f))
            return;
        dialog_values().search_code = read_page<CodeSearchBuffer>(f).code;
        // Cleared before the report, since the card sets it during the report when no row matches.
        // The closing mark is then taken back and the user may try another code. The last
        // argument, false, tells the card that a search changes nothing in the record.
        dialog_values().search_missed = false;
        dialog_ended(f, code_search_dialog, true, false);
        if (dialog_values().search_missed) {
            f->close_request = 0;
            (void)ask_text("Codice non trovato", buttons::ok);
        }
    };
    return confirm_or_cancel(window, form, tag, event, p2, code_search_dialog, save);
}

int32_t area_dialog_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                         Param p2)
{
    if (event == form_event_opened) {
        AreaQuantityBuffer buffer{};
        // Both measures start as 100 hundredths, that is 1.00, and the product as 1 to match them.
        buffer.base = buffer.height = Quantity(100, 2);
        buffer.product = Quantity(1, 0).with_scale(quantity_scale(), Rounding::half_up);
        set_area(window, form, buffer);
        start_input(window, form);
    } else if (event == form_event_field_changed || event == form_event_idle) {
        // A measure accepted in the grid tells nothing: the product follows on the next pass.
        AreaQuantityBuffer shown = read_page<AreaQuantityBuffer>(form);
        AreaQuantityBuffer computed = computed_area(shown);
        // The page is written only when the product differs. After one rewrite the two agree, so
        // idle passes do not keep writing over the field the user is in.
        if (!(computed.product == shown.product))
            set_area(window, form, computed);
    }
    auto save = [](WindowId w, FormRecord* f) {
        if (!fields_accepted(w, f))
            return;
        // Worked out again from the measures: Save may come before the pass that would have
        // refreshed the product on the page.
        dialog_values().answer = computed_area(read_page<AreaQuantityBuffer>(f)).product;
        dialog_ended(f, Tag("SAMU"), true);
    };
    return confirm_or_cancel(window, form, tag, event, p2, Tag("SAMU"), save);
}

int32_t receipt_invoice_dialog_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event,
                                    Param, Param p2)
{
    if (event == form_event_opened) {
        ReceiptInvoiceBuffer buffer{};
        // Today and register 1 are proposals the user may overwrite; the number is left to be
        // typed.
        buffer.date = DTGetToday();
        buffer.register_number = 1;
        write_page(window, form, buffer);
        start_input(window, form);
    }
    // Confirming changes nothing of the record until the card has found the receipt.
    auto save = [](WindowId w, FormRecord* f) {
        if (!fields_accepted(w, f))
            return;
        ReceiptInvoiceBuffer typed = read_page<ReceiptInvoiceBuffer>(f);
        dialog_values().receipt_number = typed.number;
        dialog_values().receipt_date = typed.date;
        dialog_values().receipt_register = typed.register_number;
        dialog_ended(f, Tag("FASC"), true, false);
    };
    return confirm_or_cancel(window, form, tag, event, p2, Tag("FASC"), save);
}

} // namespace velto
