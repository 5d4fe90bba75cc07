/*
 * Runs the windows that edit a company's single record, each driven by a RecordWindowSpec. Form
 * events enter at record_window_proc: layout makes the window's entry in open_windows, opening
 * reads and shows the record, idle refreshes the buttons, and closing ends the editing and erases
 * the entry. Fields typed in the grid arrive through page_callback, which finds its window by the
 * form. The view has one page slot, number 1, while window.page says which of the spec's pages
 * fills it.
 */
#include "app/tables/record_window.h"

#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_locks.h"
#include "app/cards/card_prints.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_view.h"
#include "app/cards/form_pages_view.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/keys.h"
#include "app/shell/users.h"
#include "app/shell/window_members.h"
#include "app/shell/window_routines.h"
#include "platform/core/report.h"
#include "platform/shell/key_characters.h"
#include "platform/shell/window_ops.h"
#include "resources/tables/fixed_codes.h"
#include "resources/tables/system_status.h"
#include "storage/layout/record.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid_item.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace velto {

namespace {

namespace control {
inline constexpr Tag page{"TIPO"}, grid{"FM01"}, buttons{"buts"};
} // namespace control

// Every record window's form has the same bar: its buttons are named once, and the forms checked to agree.
namespace bar = item::fixed_codes;
// The code below uses the fixed_codes numbers for whichever form is open. A form whose bar
// differed would run the wrong command, so the build stops instead.
static_assert(item::system_status::acce_button == bar::acce_button &&
              item::system_status::annu_button == bar::annu_button &&
              item::system_status::modi_button == bar::modi_button &&
              item::system_status::stam_button == bar::stam_button && item::system_status::buts == bar::buts);
static_assert(control::buttons == bar::buts);

enum RecordWindowButton : int32_t
{
    button_accept = bar::acce_button,
    button_cancel = bar::annu_button,
    button_edit = bar::modi_button,
    button_print = bar::stam_button,
};

// The caret passes a field with both skip options set.
constexpr uint32_t field_skipped = 3;

Result page_callback(FieldGrid* grid, uint8_t* record, Tag field, int32_t operation, Param, int32_t);

// The window's one page, as the card flows see it.
class PageView : public FormPagesView
{
public:
    PageView(WindowId window, FormRecord* form) : FormPagesView(window, form, 1, page_callback) {}

    bool has_page(int page) const override { return page == 1 && FMFindItem(form_, control::grid) > 0; }
    void show_notes_button(bool, bool) override {}
    void show_page_label(const std::string&, int32_t) override {}
    void show_buttons(int32_t buttons, bool) override
    {
        (void)FMSendItemMessage(window_, form_, control::buttons, WEnableParts, 0, buttons);
    }
    void show_currency(bool) override {}
    void select_list_row(int32_t) override {}
};

// What an open window keeps: its form, its page and the view the flows use.
struct RecordWindow
{
    const RecordWindowSpec* spec = nullptr;
    WindowId window = no_window;
    FormRecord* form = nullptr;
    int page = 1;
    std::unique_ptr<PageView> view;
};

// Keyed by archive tag, so an archive has at most one entry. Map entries don't move when others
// come or go, so a reference to a RecordWindow holds until its own entry is erased.
std::map<uint32_t, RecordWindow>& open_windows()
{
    static std::map<uint32_t, RecordWindow> windows;
    return windows;
}

// A grid callback knows its form but not its archive, hence the scan. Entries without a view are
// passed over, so callers can use the view unchecked.
RecordWindow* window_of_form(const void* form)
{
    for (auto& [tag, window] : open_windows())
        if (window.form == form && window.view)
            return &window;
    return nullptr;
}

Result page_callback(FieldGrid* grid, uint8_t* record, Tag field, int32_t operation, Param, int32_t)
{
    RecordWindow* window = window_of_form(FMGridForm(*grid));
    if (!window || !window->spec->check_page)
        return 0;
    RecordImage image;
    GRGetImage(grid, &image);
    image.data = record;
    // check_page may change other fields of the record. Comparing the bytes before and after shows
    // whether it did, and the page is redrawn only then, even when the check failed.
    std::vector<uint8_t> before(record, record + image.length);
    Result result = window->spec->check_page(window->page, image, field, operation);
    if (!std::equal(before.begin(), before.end(), record))
        window->view->redisplay_page(1);
    return result;
}

ArchiveDesc* desc_of(const RecordWindow& window)
{
    return get_archive_desc(window.spec->archive);
}

// The company with index 0 owns record 1.
int32_t record_id()
{
    return company_state().company_index + 1;
}

bool modify_granted(const ArchiveDesc& desc)
{
    return check_user_right(desc.tag, static_cast<int32_t>(Right::modify)) != 0;
}

// A user who may only consult sees the record without taking its lock.
void take_lock_when_allowed(ArchiveDesc& desc, CardView& view)
{
    if (may_modify_records(desc))
        lock_card_record(desc, view, true);
}

// Reads the record again and shows the page's values of it, locked for this user.
void show_page(RecordWindow& window, ArchiveDesc& desc)
{
    if (Result read = read_card_master(desc, record_id()); failed(read)) {
        (void)report_error(read, window.spec->read_context, {}, 0);
        return;
    }
    RecordImage page = window.view->page_image(1);
    if (!page.data)
        return;
    // Cleared first, so that a field the spec doesn't fill is blank instead of keeping an earlier
    // value. The changed marks are cleared after the redisplay, so values put there by the program
    // don't count as typed.
    RLClearRecord(page);
    window.spec->show_page(window.page, master_image(desc), page);
    window.view->redisplay_page(1);
    window.view->clear_modified();
    start_card_editing(desc, *window.view);
    take_lock_when_allowed(desc, *window.view);
}

void show_page_items(RecordWindow& window)
{
    if (window.spec->grid_colours)
        set_grid_colors(window.window, window.form, control::grid);
    if (window.spec->page_items)
        window.spec->page_items(window.window, window.form, window.page);
}

void change_page(RecordWindow& window, ArchiveDesc& desc, int chosen)
{
    if (chosen == window.page || chosen < 1 || chosen > window.spec->pages)
        return;
    // When leaving is refused the old page stays, but the control already shows the chosen one, so
    // it is set back.
    if (!leave_card_record(desc, *window.view, Tag("CHRE"))) {
        set_control_value(window.window, window.form, control::page, static_cast<uint32_t>(window.page));
        return;
    }
    // The new grid takes slot 1 again: with a page_grid_base of 100, page 3 opens grid 103.
    // window.page must change before the last two calls, which read it.
    window.view->close_page(1);
    window.view->open_page(1, window.spec->page_grid_base + chosen);
    window.page = chosen;
    desc.kind = chosen;
    show_page_items(window);
    show_page(window, desc);
}

void save_page(RecordWindow& window, ArchiveDesc& desc)
{
    save_record_page(*window.spec, desc, *window.view, window.page);
}

void leave_window(RecordWindow& window, ArchiveDesc& desc)
{
    if (leave_card_record(desc, *window.view, Tag("ULMO")))
        window.view->close_window();
}

void button_pressed(RecordWindow& window, ArchiveDesc& desc, Param button)
{
    switch (button) {
    case button_accept:
        save_page(window, desc);
        break;
    case button_cancel:
        leave_window(window, desc);
        break;
    case button_edit:
        // Of use when showing the page didn't obtain the lock; update_buttons offers the button
        // only while the record isn't locked.
        if (modify_granted(desc))
            lock_card_record(desc, *window.view, true);
        break;
    case button_print:
        if (card_prints().print_company_record)
            (void)card_prints().print_company_record(desc.tag);
        else
            (void)command_not_available();
        break;
    default:
        break;
    }
}

// Called on idle events, so the bar follows the record's state without anyone reporting a change.
// Cancel and print stay enabled; accept needs a change.
void update_buttons(RecordWindow& window, ArchiveDesc& desc)
{
    uint32_t mask = bar::annu_bit | bar::stam_bit;
    if (is_card_changed(desc, *window.view))
        mask |= bar::acce_bit;
    if (desc.edit_state != CARD_LOCKED)
        mask |= bar::modi_bit;
    window.view->show_buttons(static_cast<int32_t>(mask), false);
}

void open_protected_fields(RecordWindow& window)
{
    if (!window.spec->protected_fields)
        return;
    for (Tag field : window.spec->protected_fields(window.page))
        window.view->set_field_option(1, field, field_skipped);
}

void key_pressed(RecordWindow& window, ArchiveDesc& desc, Param word)
{
    auto key = static_cast<uint32_t>(word);
    if (is_altgr_letter(key, 'W'))
        leave_window(window, desc);
    else if (get_altgr_arrow(key) == char_up)
        open_protected_fields(window);
}

void created(const RecordWindowSpec& spec, WindowId window, FormRecord* form)
{
    RecordWindow& state = open_windows()[spec.archive.value];
    // Only the spec's address is kept, so the spec must outlive the window.
    state = RecordWindow{&spec, window, form, 1, std::make_unique<PageView>(window, form)};
    FMSetGridCallback(form, control::grid, page_callback);
    set_control_value(window, form, control::page, 1);
    if (ArchiveDesc* desc = desc_of(state))
        desc->kind = 1;
    show_page_items(state);
}

void closed(RecordWindow& window)
{
    if (ArchiveDesc* desc = desc_of(window); desc && window.view)
        (void)end_card_editing(*desc, *window.view, true);
    // Erasing destroys the view and leaves the window reference dangling, so it comes last, after
    // end_card_editing has used the view.
    open_windows().erase(window.spec->archive.value);
}

void control_used(RecordWindow& window, ArchiveDesc& desc, Tag control, Param value)
{
    if (control == control::page)
        change_page(window, desc, static_cast<int>(value));
    else if (control == control::buttons)
        button_pressed(window, desc, value);
    else if (window.spec->command)
        window.spec->command(control, value);
}

} // namespace

// A failed save leaves the page as typed and still marked as changed.
void save_record_page(const RecordWindowSpec& spec, ArchiveDesc& desc, CardView& view, int page)
{
    if (failed(view.collect_fields()) || !modify_granted(desc))
        return;
    // The typed values sit in slot 1 whatever the page number; page only tells the spec which page
    // they belong to.
    Result saved = spec.save_page(desc, page, view.page_image(1));
    if (failed(saved) || saved == 1)
        return;
    view.clear_modified();
    desc.set(ADF_CHANGED, false);
    // The lock is released and the state put back to CARD_IDLE before start_card_editing, so
    // editing begins anew on the saved record. The last call then takes the lock again.
    lock_card_record(desc, view, false);
    desc.edit_state = CARD_IDLE;
    start_card_editing(desc, view);
    lock_card_record(desc, view, true);
}

int32_t record_window_proc(const RecordWindowSpec& spec, WindowId window, FormRecord* form, Tag control,
                           int32_t event, Param, Param p2)
{
    // Layout is handled first because it creates the entry that the lookup below needs. Events
    // from a form other than the registered one are ignored.
    if (event == form_event_layout) {
        created(spec, window, form);
        return 0;
    }
    auto found = open_windows().find(spec.archive.value);
    if (found == open_windows().end() || found->second.form != form)
        return 0;
    RecordWindow& state = found->second;
    // Handled before the descriptor is fetched, so the entry goes even if the archive has none. A
    // dispose that follows a close finds no entry and returns 0 above.
    if (event == WClose || event == WDispose) {
        closed(state);
        return 0;
    }
    ArchiveDesc* desc = desc_of(state);
    if (!desc)
        return 0;
    switch (event) {
    case form_event_opened:
        show_page(state, *desc);
        return 0;
    case form_event_activate:
        restore_arrow_cursor(1);
        return 0;
    case form_event_idle:
        update_buttons(state, *desc);
        return 0;
    case form_event_key:
    case form_event_auto_key:
        key_pressed(state, *desc, p2);
        return 0;
    case form_event_member_closing:
        // The one event that can answer something other than 0: 1 says that leaving the record was
        // refused.
        return leave_card_record(*desc, *state.view, Tag("ULMO")) ? 0 : 1;
    case form_event_action:
        control_used(state, *desc, control, p2);
        return 0;
    default:
        return 0;
    }
}

Result open_record_window(const RecordWindowSpec& spec)
{
    // Without a descriptor the opened event would be ignored and the page never filled, so the
    // window isn't opened at all.
    if (!get_archive_desc(spec.archive))
        return command_not_available();
    return open_member_window(spec.member, spec.window_id);
}

} // namespace velto
