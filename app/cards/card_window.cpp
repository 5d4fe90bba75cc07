/*
 * Carries window events, member messages and grid callbacks of card windows to the card flows. The
 * first layout event of a form makes a view, kept in a map under that form, and opens the card
 * through it; later events look the view up again and hand it to the flow that fits. The archive's
 * descriptor is found from the member number the form carries, so it can be gone while the window
 * is still there, and then only the closing events do anything. The tag of the active card is
 * shared state, and the currency in which amounts are shown follows activation and closing.
 */
#include "app/cards/card_window.h"

#include "app/cards/card_dialogs.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_notes.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_state.h"
#include "app/cards/card_view.h"
#include "app/cards/form_pages_view.h"
#include "app/shell/common_pool.h"
#include "app/shell/company.h"
#include "app/shell/settings.h"
#include "platform/graphics/cursors.h"
#include "platform/shell/app.h"
#include "platform/shell/window_ops.h"
#include "resources/archive_windows.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/members.h"
#include "ui/grid/grid_item.h"
#include "ui/items/control_items.h"

#include <array>
#include <map>
#include <memory>

namespace velto {

namespace {

// An empty tag means that no card is active. Activation, closing and set_active_card_tag all write
// it, so destroyed compares it with its own tag before clearing it.
Tag& active_tag()
{
    static Tag tag;
    return tag;
}

namespace control = card_control;

// The window's form and pages, as the flows see them.
class FormCardView : public FormPagesView
{
public:
    FormCardView(ArchiveDesc& desc, WindowId window, FormRecord* form)
        : FormPagesView(window, form, card_pages, card_page_callback), tag_(desc.tag)
    {}

    // Both the descriptor's flag and an item on the form are needed. Once the descriptor has gone
    // the answer is false for each page, which also makes move_rows and follow_rows do nothing.
    bool has_page(int page) const override
    {
        const ArchiveDesc* desc = get_archive_desc(tag_);
        return desc && desc->has(adf_page_flag(page)) && FMFindItem(form_, card_page_tag(page)) > 0;
    }
    bool end_input(bool abandon) override
    {
        // When the base class reports a refusal the focus stays where it is, so the user can
        // correct the page.
        if (!FormPagesView::end_input(abandon))
            return false;
        // A page whose input has ended holds no caret: the form lets go of it, or the next start
        // would find the page already focused and leave it without a caret.
        if (holds_focus())
            (void)FMMoveFocus(window_, form_, ItemRef(0), 0);
        return true;
    }
    void show_notes_button(bool enabled, bool has_notes) override
    {
        item(control::notes, WEnable, 0, enabled ? 1 : 0);
        item(control::notes, WSetValue, 1, has_notes ? 1 : 0);
    }
    void show_page_label(const std::string& label, int32_t page_buttons) override
    {
        item(control::page_label, WSet, 0, param_of(label.c_str()));
        item(control::detail_pages, WEnableParts, 0, page_buttons);
    }
    void show_buttons(int32_t buttons, bool template_button) override
    {
        item(control::buttons, WEnableParts, 0, buttons);
        item(control::template_fill, WEnable, 0, template_button ? 1 : 0);
    }
    void show_currency(bool second) override { item(control::currency, WSetValue, 1, second ? 1 : 0); }
    void show_kind(int32_t kind) override { item(control::kind, WSet, 0, kind); }
    void select_list_row(int32_t position) override
    {
        // The list may not exist or may be closed, so its form and window are checked before the
        // selection is sent.
        const ArchiveDesc* desc = get_archive_desc(tag_);
        Member* list = desc && desc->list_member > 0 ? FMGetMember(desc->list_member) : nullptr;
        if (list && list->form && list->window != no_window)
            (void)FMSendItemMessage(list->window, list->form, control::list_rows, WSelect, position, 0);
    }
    WindowId window_id() const override { return window_; }
    FormRecord* window_form() const override { return form_; }

    WindowId window() const { return window_; }
    const FormRecord* form() const { return form_; }
    // The descriptor is found by tag on each call: it goes with its company, the window may not.
    bool shows(const ArchiveDesc& desc) const { return desc.tag == tag_; }
    // A scroller that takes the focus while its page is closed moves nothing.
    void move_rows(int page, int32_t rows)
    {
        if (page_open(page))
            send(page, WMFORM_MSG_VMOVE, rows, 0);
    }
    void auto_show(int page, bool on)
    {
        // The flag is set even when the page is closed, because follow_rows reads it to leave the
        // scroller alone while the thumb is held.
        dragged_[static_cast<size_t>(page)] = !on;
        if (page_open(page))
            send(page, WMFORM_MSG_AUTO_B2V, on ? 1 : 0, on ? 1 : 0);
    }
    // The scroller stands at the page's first row shown, over as many places as the page has
    // rows past those it shows, whatever moved the rows: the caret, a click or the scroller.
    // Its moves are counted from there, so a row it brings into view is the row the grid edits;
    // a page is the rows in sight.
    void follow_rows(int page, Tag scroller)
    {
        FieldGrid* grid = page_open(page) ? FMGetItemGrid(form_, card_page_tag(page)) : nullptr;
        std::optional<ScrollBarValues> bar = scroll_bar_values(form_, scroller);
        if (!grid || !bar || dragged_[static_cast<size_t>(page)] || !grid->layout->repeated())
            return;
        // The grid counts fields, the scroller counts rows, so field numbers are divided by the
        // fields in a row.
        int32_t per_row = grid->fields_per_row();
        int32_t rows = grid->total_fields() / per_row;
        // At least one row counts as in sight, so the page size given to the scroller is never
        // zero.
        int32_t in_sight = std::max(int32_t{grid->layout->visible_rows}, 1);
        // With 4 fields per row, 40 fields, 6 visible rows and field 12 first shown, there are 10
        // rows: the position is 3, the maximum 10 - 6 = 4 and the page 6. When the rows all fit,
        // the maximum is 0.
        ScrollBarValues wanted{grid->first_shown / per_row, 0, std::max(rows - in_sight, 0), in_sight};
        // This runs on each idle event, so the scroller is touched only when one of its values
        // differs.
        if (bar->position != wanted.position || bar->minimum != 0 || bar->maximum != wanted.maximum ||
            bar->page != wanted.page)
            keep_scroll_bar_at(form_, scroller, wanted);
    }

private:
    // A page counts as open only while its item has a grid.
    bool page_open(int page) const { return has_page(page) && FMGetItemGrid(form_, card_page_tag(page)); }
    bool holds_focus() const
    {
        for (int page = 1; page <= card_pages; ++page)
            if (has_page(page) && form_->current_item == FMFindItem(form_, card_page_tag(page)))
                return true;
        return false;
    }
    void item(Tag tag, int32_t message, Param p1, Param p2)
    {
        // Forms may lack some of the controls; a message to a missing one is dropped here, so the
        // show methods need no checks of their own.
        if (FMFindItem(form_, tag) > 0)
            (void)FMSendItemMessage(window_, form_, tag, message, p1, p2);
    }

    Tag tag_;
    // Pages are numbered from 1, so element 0 is unused and the array has one place more than
    // there are pages.
    std::array<bool, card_pages + 1> dragged_{}; // by page: its scroller's thumb is being dragged
};

// The open card windows by their form: a window outlives the descriptor when the company closes under it.
std::map<const FormRecord*, std::unique_ptr<FormCardView>>& views()
{
    // The map owns the views; erasing an entry destroys its view, and pointers to it must not be
    // used afterwards.
    static std::map<const FormRecord*, std::unique_ptr<FormCardView>> open;
    return open;
}

// Null when the form has no view, or when its view was made for an archive with another tag.
FormCardView* view_of(const FormRecord* form, const ArchiveDesc& desc)
{
    auto found = views().find(form);
    return found != views().end() && found->second->shows(desc) ? found->second.get() : nullptr;
}

// Goes from the archive to its card's member and on to the form, for callers that have no form at
// hand. A card_member of 0 means there is no card.
FormCardView* view_of(const ArchiveDesc& desc)
{
    Member* member = desc.card_member > 0 ? FMGetMember(desc.card_member) : nullptr;
    return member ? view_of(member->form, desc) : nullptr;
}

void created(ArchiveDesc& desc, WindowId window, FormRecord* form)
{
    // The reference into the map stays valid if other cards are added meanwhile, as std::map does
    // not move its entries.
    auto& view = views()[form];
    view = std::make_unique<FormCardView>(desc, window, form);
    for (int page = 1; page <= card_pages; ++page)
        FMSetGridCallback(form, card_page_tag(page), card_page_callback);
    // Comes last: the view is already in the map and the page callbacks are set, so messages sent
    // while the card opens find both.
    open_card(desc, *view);
}

void destroyed(ArchiveDesc& desc, const FormRecord* form)
{
    FormCardView* view = view_of(form, desc);
    if (!view)
        return;
    // close_card still needs the view, so the map entry is erased after it. A second closing event
    // for the same form finds no view and changes nothing.
    close_card(desc, *view);
    views().erase(form);
    // Only the active card gives up the tag and the currency; closing a card in the background
    // leaves both as they are.
    if (active_tag() == desc.tag) {
        active_tag() = Tag();
        follow_working_currency();
    }
    const ProgramConfig& config = program_config();
    // With this option on, closing the card brings the archive's list to the front, provided that
    // its window is open.
    if (config.window_options.has(ProgramConfig::WindowOptions::automatic_list_window) &&
        desc.list_member > 0 && FMGetMember(desc.list_member) &&
        FMGetMember(desc.list_member)->window != no_window)
        (void)FMSendMemberMessage(desc.list_member, MEMBER_MSG_TO_FRONT, 0, 0);
}

// A card window whose company has gone: nothing of it may be reached again.
void forget_window(const FormRecord* form)
{
    auto found = views().find(form);
    if (found == views().end())
        return;
    // The flows drop their pointer first, since the erase below destroys the view.
    forget_card_view(found->second.get());
    views().erase(found);
}

// Amount pairs everywhere follow the active card's currency, and the working year's once no card is active.
void activated(ArchiveDesc& desc, bool active)
{
    // The descriptor's second currency flag decides how amounts are shown, here and in the other
    // windows that read the shared setting.
    if (active)
        set_shown_currency_euro(desc.has(ADF_SECOND_CURRENCY));
    else if (active_tag() == desc.tag)
        follow_working_currency();
    active_tag() = active ? desc.tag : Tag();
    (void)OSSetCursor(cursor_arrow);
}

// Polls what no event reports: the state of the buttons, the rows in sight and the modifier keys
// held.
void idle(ArchiveDesc& desc, FormCardView& view)
{
    update_card_buttons(desc, view);
    if (desc.has(ADF_FM02_SCROLLER))
        view.follow_rows(2, control::rows_scroller);
    if (desc.has(ADF_FM03_SCROLLER))
        view.follow_rows(3, control::third_page_scroller);
    int32_t held = app_record().event.modifiers;
    if (held != desc.modifiers) {
        // The new state is stored before the event is sent, so an idle event that arrives during
        // the handler does not send it again.
        desc.modifiers = held;
        (void)send_card_event(desc, CARD_EV_MODIFIERS, 0, held);
    }
}

void key(ArchiveDesc& desc, FormCardView& view, Param word)
{
    CardKey pressed = card_key(word);
    // A closing key does the same as the Cancel button and is not passed on to the handler.
    if (pressed.closes()) {
        press_card_button(desc, view, card_button_cancel);
        return;
    }
    // The template is applied only outside template mode and while list_pos lies beyond
    // list_count: 11 against 10 passes, 10 against 10 does not. The key goes on to the handler in
    // either case.
    if (pressed.alt_with('=') && desc.template_mode == 0 && desc.list_count < desc.list_pos)
        apply_card_template(desc, view);
    (void)send_card_event(desc, CARD_EV_KEY, pressed.modifiers, pressed.character);
}

void open_notes(ArchiveDesc& desc, FormCardView& view)
{
    read_card_notes(desc, view);
    // The dialog is opened by its window number alone, so the card it belongs to is passed through
    // notes_card, which must be set first.
    notes_card() = &desc;
    open_card_dialog(notes_dialog_window);
}

void control_used(ArchiveDesc& desc, FormCardView& view, Tag tag, Param p1, Param p2)
{
    // For the button bars p2 tells which button was pressed. A control not named below goes to the
    // archive's handler as a command with its tag.
    auto value = static_cast<int32_t>(p2);
    if (tag == control::buttons)
        press_card_button(desc, view, static_cast<CardButton>(value));
    else if (tag == control::template_fill)
        apply_card_template(desc, view);
    else if (tag == control::notes)
        open_notes(desc, view);
    else if (tag == control::detail_pages)
        change_detail_page(desc, view, static_cast<DetailPageButton>(value));
    else if (tag == control::kind)
        change_card_kind(desc, view);
    else if (tag == control::currency)
        toggle_card_currency(desc, view);
    else
        (void)send_card_event(desc, CARD_EV_COMMAND, p1, tag.value);
}

// The rows page a scroller moves: VSFM the second, VSF2 the third; 0 none.
int scrolled_page(const ArchiveDesc& desc, Tag scroller)
{
    // The control alone is not enough: the archive must also have the flag for that scroller.
    if (scroller == control::rows_scroller && desc.has(ADF_FM02_SCROLLER))
        return 2;
    if (scroller == control::third_page_scroller && desc.has(ADF_FM03_SCROLLER))
        return 3;
    return 0;
}

void scrolled(ArchiveDesc& desc, FormCardView& view, Tag scroller, Param value, Param before)
{
    // Only the difference is sent: from 4 to 7 moves the rows by 3, from 7 to 4 by -3. Changes of
    // other controls give page 0 and are ignored.
    if (int page = scrolled_page(desc, scroller))
        view.move_rows(page, static_cast<int32_t>(value - before));
}

// While the thumb is dragged the rows page follows only when it is let go.
void dragging(ArchiveDesc& desc, FormCardView& view, Tag scroller, bool started)
{
    // A drag that starts switches the page's own following off, and its end switches it on again.
    if (int page = scrolled_page(desc, scroller))
        view.auto_show(page, !started);
}

ArchiveDesc* card_of_form(const FormRecord* form)
{
    // The form's user value holds the number of its member, and the descriptor is looked up
    // through that on each call.
    return form ? card_of_member(static_cast<int32_t>(form->user_value)) : nullptr;
}

} // namespace

Tag active_card_tag()
{
    return active_tag();
}

void set_active_card_tag(Tag tag)
{
    active_tag() = tag;
}

bool active_card_second_currency()
{
    // Answers from the shared setting for amounts, not from the active card's descriptor; the two
    // agree because activated copies the flag.
    return shown_currency_euro();
}

// Answers 0 for each event but the member's closing query, whose answer comes from
// card_close_query.
int32_t card_window_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param p1,
                         Param p2)
{
    ArchiveDesc* desc = card_of_form(form);
    if (!desc) {
        // Without a descriptor the card cannot be closed in the usual way, so only the view is
        // dropped; other events are ignored.
        if (event == WClose || event == WDispose)
            forget_window(form);
        return 0;
    }
    // Only a layout with no view yet opens the card. Later layouts go on to the switch, where no
    // case takes them.
    if (event == WLayout && !view_of(form, *desc)) {
        created(*desc, window, form);
        return 0;
    }
    FormCardView* view = view_of(form, *desc);
    // Events that come before the first layout or after the closing have no view to act on.
    if (!view)
        return 0;
    switch (event) {
    case form_event_key:
    case form_event_auto_key:
        key(*desc, *view, p2);
        break;
    case form_event_activate:
        activated(*desc, p2 != 0);
        break;
    case form_event_idle:
        idle(*desc, *view);
        break;
    case form_event_opened:
        view->show_currency(desc->has(ADF_SECOND_CURRENCY));
        break;
    case form_event_member_closing:
        return card_close_query(*desc, *view);
    case WClose:
    case WDispose:
        // The view is gone after this call, so nothing below may use it.
        destroyed(*desc, form);
        break;
    case WDuplicate:
        duplicate_card(*desc, *view);
        break;
    case form_event_changed:
        // Here p1 is the scroller's new value and p2 the one before.
        scrolled(*desc, *view, tag, p1, p2);
        break;
    case form_event_track_start:
    case form_event_track_end:
        dragging(*desc, *view, tag, event == form_event_track_start);
        break;
    case form_event_action:
        control_used(*desc, *view, tag, p1, p2);
        break;
    default:
        break;
    }
    return 0;
}

int32_t card_member_proc(int32_t member, int32_t message, Param p1, Param p2)
{
    int32_t number = message_number(message);
    // Only the record messages are handled here; the member's class must see the rest, or the
    // member would lose its ordinary behaviour.
    if (number < card_new_record || number > card_edit_template)
        return FMCallMemberClass(member, message, p1, p2);
    // A sender that knows the descriptor passes it in p2; with 0 it is found by the member's
    // number. If the card has no view the message is dropped and 0 returned.
    ArchiveDesc* desc = p2 ? pointer_of<ArchiveDesc>(p2) : card_of_member(member);
    FormCardView* view = desc ? view_of(*desc) : nullptr;
    if (view)
        card_message(*desc, *view, number, static_cast<int32_t>(p1));
    return 0;
}

Result card_page_callback(FieldGrid* grid, uint8_t* record, Tag field, int32_t operation, Param, int32_t)
{
    ArchiveDesc* desc = card_of_form(FMGridForm(*grid));
    if (!desc)
        return 0;
    RecordImage image;
    GRGetImage(grid, &image);
    // The image describes the grid's record, but the operation must work on the record this call
    // was given, so the data pointer is replaced.
    image.data = record;
    return card_page_operation(*desc, card_page_number(grid->item_tag), image, field, operation);
}

} // namespace velto
