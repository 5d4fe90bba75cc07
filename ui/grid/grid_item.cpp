/*
 * Connects a field grid to a form item: it turns the form's messages into grid calls and the
 * grid's results into the form's answer flags. FMGridItemHandler is the entry; it sets the message
 * font, handles opening and closing itself, and passes other messages with a live grid to
 * with_grid, which shares them out. Layout and grid live in a GridItem held by the item's state,
 * created on opening or earlier when a callback or number format is set. Handlers that edit take a
 * note of the editor before acting and compare it afterwards, so the form hears what changed. The
 * form may close while a message is handled, so it is checked again before the modified mark is
 * set.
 */
#include "ui/grid/grid_item.h"

#include "platform/core/report.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "platform/shell/app.h"
#include "platform/shell/controls.h"
#include "platform/text/relative_rect.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid_draw.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_rows.h"
#include "ui/grid/grid_scroll.h"
#include "ui/items/button_group.h"

#include <cstring>

namespace velto {
namespace {

// The scroll bars are windows of their own: a hidden grid hides them with it.
void show_scroll_bars(const FieldGrid* grid, bool shown)
{
    for (WindowId bar : {grid->vertical_bar, grid->horizontal_bar})
        if (bar != no_window)
            show_control(bar, shown);
}

// Compared in click() ahead of the general `hit <= 0` test: it is negative too, and would
// otherwise beep and use up the click instead of leaving it unanswered.
constexpr int32_t scroll_area_hit = -60000;
constexpr int32_t modifier_shift = 1;

// The grid is created with a pointer to the layout, so the layout is declared first: members are
// destroyed in reverse order, and the grid goes before what it points to. The callback and number
// format may be set before the grid opens and outlive its closing; a later opening uses them
// again.
struct GridItem final : ItemState
{
    std::unique_ptr<GridLayout> layout;
    std::unique_ptr<FieldGrid> grid;
    CellCallback callback = nullptr;
    GridNumberFormat number_format = nullptr;
};

// Null both when the item has no state yet and when its state is of another type, so callers test
// one result for both cases.
GridItem* grid_item(FormItem* item)
{
    return dynamic_cast<GridItem*>(item->state.get());
}

// Replaces a state of another type as well as an empty one, so call it only for an item meant to
// hold a grid. The reference lasts as long as the item keeps this state.
GridItem& grid_item_made(FormItem* item)
{
    if (!grid_item(item))
        item->state = std::make_shared<GridItem>();
    return *grid_item(item);
}

// Reads the item's type data; past its end counts as zero.
template <typename T>
T type_data(const FormRecord* form, const FormItem* item, size_t offset)
{
    // Copied byte by byte because the offset need not be aligned for T. With 10 bytes of data, an
    // item offset of 4 and a field offset of 4, a four-byte value would end at 12, so the result
    // is zero. A negative item offset also gives zero.
    T value{};
    size_t at = static_cast<size_t>(item->data_offset) + offset;
    if (item->data_offset >= 0 && at + sizeof value <= form->type_data.size())
        std::memcpy(&value, form->type_data.data() + at, sizeof value);
    return value;
}

// A font takes four bytes here: one byte, another byte, then a 16-bit number at offset + 2. Data
// that ends early gives zeros for the parts past its end.
FontSpec font_at(const FormRecord* form, const FormItem* item, size_t offset)
{
    return FontSpec{type_data<uint8_t>(form, item, offset), type_data<uint8_t>(form, item, offset + 1),
                    type_data<int16_t>(form, item, offset + 2)};
}

// Callers still return 0 after this call. An empty `what` leaves the bare heading, without a
// trailing space.
void fail_check(std::string_view what)
{
    std::string text = "Reality Check: Forms";
    if (!what.empty())
        text += " " + std::string(what);
    (void)report_error(impossible_state, Tag(), text, report_fatal);
}

// Serves needs_grid as well as the report text: a message with a name here is reported when it
// reaches an item without a grid, and one without a name is ignored. Adding a name therefore
// changes behaviour, not just wording.
std::string_view message_name(int32_t message)
{
    // Indexed by the message's distance from WMFORM_MSG_GET_FMDESC, so the order must follow the
    // message numbers up to WMFORM_MSG_GOTO_FIELD_NOFORCE.
    static constexpr std::string_view grid_names[] = {
        "WMFORM_MSG_GET_FMDESC",   "WMFORM_MSG_GET_FQ2IMAGE",
        "WMFORM_MSG_VMOVE",        "WMFORM_MSG_SCROLL_OPEN",
        "WMFORM_MSG_SCROLL_CLOSE", "WMFORM_MSG_SET_FIELD",
        "WMFORM_MSG_UPDATE_FIELD", "WMFORM_MSG_FIELD_OPT",
        "WMFORM_MSG_GET_FIELD",    "WMFORM_MSG_GOTO_FIELD",
        "WMFORM_MSG_LOCK",         "WMFORM_MSG_STRINGTOFIELD",
        "WMFORM_MSG_AUTO_B2V",     "WMFORM_MSG_GOTO_FIELD_NOFORCE"};
    if (message >= WMFORM_MSG_GET_FMDESC && message <= WMFORM_MSG_GOTO_FIELD_NOFORCE)
        return grid_names[message - WMFORM_MSG_GET_FMDESC];
    switch (message) {
    case WUpdate:
    case WRedraw:
        return "WUpdate/WRedraw";
    case WClick:
        return "WClick";
    case WKey:
    case WAutoKey:
    case WEditKey:
        return "WKey/WAutoKey";
    case WActivate:
        return "WActivate";
    case WIdle:
        return "WIdle";
    case WMoved:
        return "WMoved";
    case WClose:
        return "WClose";
    case WSelect:
    case WSelectedit:
        return "WSelect/WSelectedit";
    case WSet:
        return "WSet";
    case WGet:
        return "WGet";
    case WHide:
        return "WHide";
    case WShow:
        return "WShow";
    case WPreset:
        return "WPreset";
    case WAccept:
        return "WAccept";
    case WEndaccept:
        return "WEndaccept";
    case WEnable:
        return "WEnable";
    case ExtraSet:
        return "ExtraSet";
    case WWinCommand:
        return "WWinCommand";
    case WClearModified:
        return "WClearModified";
    case WTextGetSelLen:
        return "WTextGetSelLen";
    case WCut:
    case WCopy:
    case WPaste:
        return "WCut/WCopy/WPaste";
    default:
        return {};
    }
}

// The font the grid works in while it handles one message.
class MessageFont
{
public:
    explicit MessageFont(const FontSpec& spec) { OSPushFont(&saved_, &spec); }
    ~MessageFont() { OSPopFont(&saved_); }
    // A copy would pop the same saved font a second time.
    MessageFont(const MessageFont&) = delete;
    MessageFont& operator=(const MessageFont&) = delete;

private:
    SavedFont saved_;
};

// Whether the field being edited holds text: the form hears when that changes.
struct EditNote
{
    bool active = false;
    int32_t field = -1;
    bool empty = true;
    int32_t selection = 0;
};

// Copies the values out, because the editor may be closed or moved to another field before the
// comparison. The editor is touched only while input is active; otherwise the note stays inactive
// and compare() says nothing.
EditNote note_edit(const FieldGrid* grid)
{
    if (!grid->input_active())
        return {};
    return {true, grid->current, grid->edit()->text().empty(), grid->edit()->selection_length()};
}

// Rows count from 1. With 4 fields per row, field 9 gives 9 / 4 + 1 = 3. Without a caret the field
// is negative and is raised to 0, which gives row 1.
int32_t current_row(const FieldGrid* grid)
{
    return std::max(grid->current, int16_t{0}) / grid->fields_per_row() + 1;
}

// What the handlers of one message share. The pointers are borrowed for that message and must not
// be kept after it.
struct Call
{
    WindowId window;
    FormRecord* form;
    FormItem* item;
    FieldGrid* grid;

    void tell(int32_t event, Param p1, Param p2 = 0) const
    {
        (void)call_form_proc_for_item(window, form, item, event, p1, p2);
    }
    // Compares only when the same field was being edited before and after. Moving the caret from a
    // filled cell to an empty one is thus not reported as a field being emptied.
    void compare(const EditNote& before) const
    {
        EditNote after = note_edit(grid);
        if (!before.active || !after.active || before.field != after.field)
            return;
        if (before.empty != after.empty)
            tell(after.empty ? form_event_field_emptied : form_event_field_filled, current_row(grid));
        // The form's procedure may have closed the form while it handled the event just sent, so
        // the form is checked before the second one.
        if (before.selection != after.selection && form_alive(form))
            tell(form_event_selection_changed, current_row(grid), after.selection);
    }
    void changed(const EditNote& before) const
    {
        compare(before);
        tell(form_event_changed, current_row(grid));
    }
};

constexpr int32_t consumed = static_cast<int32_t>(answer_consumed);

// ---- Opening and closing -------------------------------------------------------

void store_in_record(FormRecord* form, FormItem* item, FieldGrid* grid)
{
    // Stores the grid's address, not its contents, in the form's record; close_grid calls this
    // with null to clear it. The whole pointer must fit: with 8-byte pointers, offset 96 in a
    // record of 100 bytes would end at 104, so nothing is written.
    auto offset = type_data<int32_t>(form, item, grid_item_data::record_offset);
    if (!form->record || offset < 0 ||
        static_cast<size_t>(offset) + sizeof grid > static_cast<size_t>(form->record_size))
        return;
    std::memcpy(form->record + offset, &grid, sizeof grid);
}

// A grid fitted to its item has the bars it needs there, and keeps those it `had`: one at the right
// when it is taller, one under it when it is wider, whose room the height then lacks.
void scroll_in_item(FieldGrid* grid, const Rect& item, int32_t had = 0)
{
    const Rect& whole = grid->layout->grid_rect;
    // Width is settled first because a bar under the grid takes height. With a bar 16 thick, an
    // item of 200 by 100 and a grid of 300 by 90, the grid is wide, and 90 > 100 - 16 makes it
    // tall too, so it gets both bars.
    bool wide = whole.width() > item.width() || (had & grid_bar_horizontal);
    bool tall = whole.height() > item.height() - (wide ? scroll_bar_width : 0) || (had & grid_bar_vertical);
    if (!wide && !tall)
        return;
    Rect area = item;
    if (tall)
        area.right -= scroll_bar_width;
    if (wide)
        area.bottom -= scroll_bar_width;
    GRScrollArea(grid, scroll_area_open, area,
                 (tall ? grid_bar_vertical : 0) | (wide ? grid_bar_horizontal : 0));
}

int32_t open_grid(WindowId window, FormRecord* form, FormItem* item)
{
    GridItem& state = grid_item_made(item);
    // The old grid goes before its layout is replaced, since it was created with a pointer to that
    // layout.
    state.grid.reset();
    state.layout = GRLoadLayout(type_data<int16_t>(form, item, grid_item_data::layout_id));
    // Opening answers 0 even when the layout or the grid could not be made. The item is then left
    // without a grid, and the next message that needs one is reported by FMGridItemHandler.
    if (!state.layout)
        return 0;
    GridLayout& layout = *state.layout;
    auto flags = type_data<uint16_t>(form, item, grid_item_data::flags);
    // A fitted grid keeps the layout's own rectangle, resolved against the item's, and may come
    // out larger than the item; scroll_in_item below then gives it bars. Otherwise the item's
    // rectangle simply replaces the layout's.
    if (flags & grid_item_fit) {
        Rect fitted;
        OSResolveRelativeRect(layout.grid_rect, &fitted, item->rect);
        layout.grid_rect = fitted;
    } else {
        layout.grid_rect = item->rect;
    }
    if (type_data<int16_t>(form, item, grid_item_data::embedded) != 0)
        layout.flags |= layout_embedded;

    GridCreateSpec spec;
    // A form with a drawing window of its own has the grid made there rather than in the window
    // the message came with.
    spec.window = form->drawing_window != no_window ? form->drawing_window : window;
    spec.layout = &layout;
    spec.callback = state.callback;
    spec.first_font = GridFont{font_at(form, item, grid_item_data::grid_font), -1};
    spec.second_font = GridFont{font_at(form, item, grid_item_data::message_font), -1};
    spec.form = param_of(form);
    spec.item_value = type_data<int32_t>(form, item, grid_item_data::item_value);
    spec.control_id = form->base_control_id + type_data<int16_t>(form, item, grid_item_data::control_offset);
    state.grid = GRCreate(std::move(spec));
    FieldGrid* grid = state.grid.get();
    if (!grid)
        return 0;
    // Set before the fields are preset or refreshed below, so the format is in place when they are
    // filled.
    grid->number_format = state.number_format;
    GRSetItemTag(grid, item->tag);
    grid->visible_area = item->rect;
    // Decided once, at opening: only a grid opened while the form's current pane is a
    // PaneItemState can ask to be brought into view.
    if (dynamic_cast<PaneItemState*>(form->current_pane))
        grid->make_visible = FMGridMakeVisible;
    if (flags & grid_item_data_bound)
        store_in_record(form, item, grid);
    if (flags & grid_item_preset)
        GRPresetRecord(grid);
    else
        GRRefreshFields(grid);
    if (flags & grid_item_fit) {
        scroll_in_item(grid, item->rect);
        show_scroll_bars(grid, !item->has(item_hidden));
    }
    return 0;
}

// A grid that scrolls inside its item follows the item's size: a taller window shows more of it.
void follow_item_size(FieldGrid* grid, FormRecord* form, FormItem* item)
{
    // A grid that had no bars when it opened gets none here, however small the item becomes.
    if (!(type_data<uint16_t>(form, item, grid_item_data::flags) & grid_item_fit) ||
        GRHasScrollBars(grid) == 0)
        return;
    // An unchanged rectangle ends here, so that a resize which did not touch the item keeps the
    // user's scroll position.
    if (grid->visible_area == item->rect)
        return;
    grid->visible_area = item->rect;
    // The bar's range starts where the grid stood when it was made: made again from the top.
    int32_t had = GRHasScrollBars(grid);
    (void)GRScrollHome(grid);
    // Passing the bars it had keeps them even when the grid now fits the item.
    scroll_in_item(grid, item->rect, had);
    show_scroll_bars(grid, !item->has(item_hidden));
    // Going back to the top may have scrolled the caret's field out of sight.
    if (grid->current >= 0)
        (void)GRShowField(grid, grid->current);
}

int32_t close_grid(WindowId window, FormRecord* form, FormItem* item, Param erase)
{
    GridItem* state = grid_item(item);
    if (!state)
        return 0;
    // The record's pointer is cleared before the grid is destroyed, so the program's record does
    // not keep the address of a grid that is gone.
    if (state->grid && (type_data<uint16_t>(form, item, grid_item_data::flags) & grid_item_data_bound))
        store_in_record(form, item, nullptr);
    // Grid first, then the layout it points to.
    GRDestroy(state->grid);
    GRFreeLayout(state->layout, true);
    if (erase) {
        OSEraseRect(item->rect);
        Rect r = item->rect;
        (void)OSInvalidateRect(window, &r, invalidate);
    }
    return 0;
}

// ---- Common messages ---------------------------------------------------------------

// Collecting a form's fields closes the caret's editor but leaves its grid focused: when the save
// is then refused, the user's next click or key opens the editor again on the same cell.
void resume_input(const Call& c)
{
    if (c.grid->current >= 0 && !c.grid->input_active())
        (void)GRBeginInput(c.grid, c.grid->current, false);
}

int32_t click(const Call& c, Param p1, Param p2)
{
    const auto* event = pointer_of<const EventRecord>(p2);
    if (!event)
        return 0;
    Point where{event->position.x, event->position.y};
    if (!c.item->rect.contains(where))
        return 0;
    // The hit counts fields from 1; zero or less means the point is on no field.
    int32_t hit = GRHitTest(c.grid, where);
    if (hit == scroll_area_hit)
        return 0;
    if (hit <= 0) {
        grid_beep();
        return consumed;
    }
    // The field hit counts from the grid's first field, not from its first row shown: a grid
    // scrolled down would otherwise take the caret to a row further on, or wrap it round.
    if (c.form->current_item != c.item->number &&
        FMMoveFocus(c.window, c.form, c.item->number, start_absolute | hit) < 0)
        return consumed;
    // Reopens the editor before the note is taken: a note without active input would make
    // compare() skip the emptied, filled and selection events for this click.
    resume_input(c);
    EditNote before = note_edit(c.grid);
    (void)GRClick(c.grid, where, (event->modifiers & modifier_shift) || (p1 & modifier_shift));
    c.changed(before);
    return consumed;
}

// Ctrl+Return leaves the grid, unless a button of the form, such as a card's "Registra", takes it:
// then the field is accepted and the button has the key, with the caret where it was for when the
// save is refused.
bool ctrl_return_for_buttons(const Call& c, uint32_t word)
{
    bool ctrl_return = (word & 0xFF) == char_return && (word & key_command);
    // The form is asked only about Ctrl+Return; other keys go straight to the grid.
    return ctrl_return && FMFormTakesShortcut(c.form, word);
}

int32_t key(const Call& c, uint32_t word)
{
    // Keys belong to the item with the focus; another grid on the same form leaves them
    // unanswered.
    if (c.form->current_item != c.item->number)
        return 0;
    resume_input(c);
    EditNote before = note_edit(c.grid);
    if (ctrl_return_for_buttons(c, word)) {
        Result accepted = c.grid->input_active() ? GRAcceptField(c.grid, 0) : Result{0};
        c.changed(before);
        // A refused field uses up the key, so the button never acts on a value that failed its
        // check. An accepted one answers -1, not used, which leaves the key for the button.
        return accepted == 0 ? -1 : consumed;
    }
    int32_t answer = GRHandleKey(c.grid, word);
    // leave_grid is compared as a whole value, and before the bit tests below, which read the same
    // answer as separate flags.
    if (answer == leave_grid)
        return -1; // not used: Escape and Ctrl+Return belong to the form's buttons
    // When the caret leaves at either end, the answer asks the form to move the focus on, and no
    // change event is sent.
    if (answer & left_backwards)
        return static_cast<int32_t>(answer_focus_on_too | answer_consumed);
    if (answer & left_forwards)
        return static_cast<int32_t>(answer_focus_on | answer_consumed);
    if (!(answer & key_used))
        return 0;
    c.changed(before);
    return consumed;
}

int32_t edit_key(const Call& c, Param p2)
{
    if (c.form->current_item != c.item->number)
        return 0;
    EditNote before = note_edit(c.grid);
    // The low 16 bits of p2 hold the virtual key and bit 16 the shift state. A result other than 0
    // means the edit window keeps the key for itself, so the message goes unanswered.
    if (GREditWindowKey(c.grid, static_cast<uint16_t>(p2), (p2 >> 16) & 1) != 0)
        return 0;
    // Unlike key(), this sends no general change event: the form hears only that the field was
    // emptied or filled, or that the selection changed.
    c.compare(before);
    return consumed;
}

// The outcome is left in focus_error even on failure, where the form can read the reason. The
// message counts as used either way, but the focus is taken only when the outcome is not negative.
int32_t start_input(const Call& c, int32_t where)
{
    Result outcome = GRStartInput(c.grid, where);
    c.form->focus_error = outcome;
    return static_cast<int32_t>(answer_consumed | (outcome >= 0 ? answer_take_focus : 0u));
}

// Serves two opposite requests: a nonzero p2 starts input at position p1, and zero accepts the
// field being edited. A refusal shows in focus_error, not in the answer, which is `consumed` in
// both cases.
int32_t select(const Call& c, Param p1, Param p2)
{
    // The position counts fields from 1, as the input start does.
    if (p2 != 0)
        return start_input(c, static_cast<int32_t>(p1));
    if (!c.grid->input_active())
        return 0;
    c.form->focus_error = GRAcceptField(c.grid, 0);
    return consumed;
}

int32_t end_accept(const Call& c, Param p1)
{
    if (c.grid->current < 0)
        return 0;
    c.form->focus_error = GREndInput(c.grid, static_cast<int32_t>(p1));
    return consumed;
}

// With a caret, only its field is accepted; without one, GRFinalCheck goes over the grid and names
// the failing field. Field numbers count from 1 here, so a caret on field 4 reports 5. An answer
// of 0 means nothing failed. p1 may point to a place for the error.
int32_t get(const Call& c, Param p1, Param p2)
{
    int32_t failing = 0;
    Result error = 0;
    if (c.grid->current < 0) {
        error = GRFinalCheck(c.grid, &failing);
    } else {
        failing = c.grid->current + 1;
        error = GRAcceptField(c.grid, 0);
    }
    if (error == 0)
        return 0;
    if (auto* out = reinterpret_cast<int32_t*>(p1))
        *out = error;
    // A caller that passes a result record gets the error there and the caret stays put. Without
    // one, the code below takes the caret to the failing field.
    if (auto* result = pointer_of<FormDataResult>(p2)) {
        *result = FormDataResult{error, c.item->tag, failing};
        return consumed;
    }
    // Only for a failure found without a caret; otherwise the caret already stands in the failing
    // field. The number is absolute, so the rows shown do not shift it, and the modified mark is
    // kept.
    if (c.grid->current < 0 && failing > 0 &&
        GRStartInput(c.grid, start_absolute | start_keep_modified | failing) >= 0)
        return static_cast<int32_t>(answer_consumed | answer_take_focus);
    return consumed;
}

// The bits decide how set() reads p2: as a record image, as a function to call, or as raw bytes.
// Bits that read it differently cannot be combined in one message.
enum SetBits : int32_t
{
    set_by_tags = 0x1,
    set_image = 0x2,
    set_by_call = 0x4,
    set_then_input = 0x8,
    set_redisplay = 0x10,
    set_raw_record = 0x20,
};
using ImageFiller = void (*)(RecordImage* image, Param p1);

// Fields are matched by tag, whatever their order or offset. A field that reaches past the end of
// its image is skipped. When a tag appears twice in the source, the later one wins.
void copy_by_tags(RecordImage& into, const RecordImage& from)
{
    for (const FieldDesc& to : into.fields)
        for (const FieldDesc& f : from.fields)
            if (f.tag == to.tag && to.end() <= into.length && f.end() <= from.length) {
                // Cut or padded to the target's size: 6 characters into a text field of 10 are
                // followed by 4 spaces, and 12 are cut to 10. A binary field is padded with zeros
                // instead.
                size_t n = std::min<size_t>(to.size, f.size);
                std::memcpy(into.data + to.offset, from.data + f.offset, n);
                std::memset(into.data + to.offset + n, to.is_binary() ? 0 : ' ', to.size - n);
            }
}

int32_t set(const Call& c, Param p1, Param p2)
{
    RecordImage image;
    GRGetImage(c.grid, &image);
    auto bits = static_cast<int32_t>(p1);
    if ((bits & set_by_tags) && p2)
        copy_by_tags(image, *pointer_of<const RecordImage>(p2));
    if ((bits & set_image) && p2) {
        const auto& from = *pointer_of<const RecordImage>(p2);
        std::memcpy(image.data, from.data, std::min(image.length, from.length));
    }
    if ((bits & set_by_call) && p2)
        reinterpret_cast<ImageFiller>(p2)(&image, p1);
    // No length comes with the raw bytes, so the caller must supply at least image.length of them.
    if ((bits & set_raw_record) && p2)
        std::memcpy(image.data, reinterpret_cast<const uint8_t*>(p2), image.length);
    // The copies above write straight into the image's data, so the fields are refreshed before
    // the grid is redrawn or input starts.
    GRRefreshFields(c.grid);
    if (bits & set_redisplay)
        GRRedrawRegion(c.grid, nullptr);
    // Without start_absolute, the 1 counts from the first row shown, so a scrolled grid does not
    // jump back to its top.
    if (bits & set_then_input)
        return start_input(c, 1);
    return 0;
}

// Like set() with only the filling call, except that input starts afterwards even when no function
// is given.
int32_t extra_set(const Call& c, Param p1, Param p2)
{
    RecordImage image;
    GRGetImage(c.grid, &image);
    if (p2)
        reinterpret_cast<ImageFiller>(p2)(&image, p1);
    GRRefreshFields(c.grid);
    return start_input(c, 0);
}

int32_t edit_command(const Call& c, int32_t message)
{
    EditNote before = note_edit(c.grid);
    // A command the grid did not use is left unanswered, and no event is sent.
    if (!(GREditCommand(c.grid, message) & key_used))
        return 0;
    c.changed(before);
    return consumed;
}

// ---- Grid messages -------------------------------------------------------------------

int32_t grid_message(const Call& c, int32_t message, bool update, Param p1, Param p2)
{
    FieldGrid* grid = c.grid;
    auto field = static_cast<uint32_t>(p1);
    switch (message) {
    case WMFORM_MSG_GET_FMDESC:
        if (p2)
            *reinterpret_cast<FieldGrid**>(p2) = grid;
        return 0;
    case WMFORM_MSG_GET_FQ2IMAGE:
        if (p2)
            GRGetImage(grid, pointer_of<RecordImage>(p2));
        return 0;
    case WMFORM_MSG_VMOVE:
        (void)GRMoveRows(grid, static_cast<int32_t>(p1), static_cast<int32_t>(p2) | 1);
        return 0;
    case WMFORM_MSG_SCROLL_OPEN:
    case WMFORM_MSG_SCROLL_CLOSE:
        // Opening needs a rectangle and is ignored without one; closing works without.
        if (p2 || message == WMFORM_MSG_SCROLL_CLOSE)
            GRScrollArea(grid, message == WMFORM_MSG_SCROLL_OPEN ? scroll_area_open : scroll_area_close,
                         p2 ? *pointer_of<const Rect>(p2) : Rect{});
        return 0;
    case WMFORM_MSG_SET_FIELD:
        if (p2) {
            // p1 may be a tag rather than a number, so what follows uses the number returned. That
            // one counts from 1, while grid_field_to_text counts from 0.
            Result number = GRSetFieldData(grid, field, pointer_of<const void>(p2), -1);
            if (number > 0) {
                grid_field_to_text(grid, static_cast<int16_t>(number - 1));
                if (update)
                    GRUpdateField(grid, static_cast<uint32_t>(number));
            }
        }
        return 0;
    case WMFORM_MSG_UPDATE_FIELD:
        GRUpdateField(grid, field);
        return 0;
    case WMFORM_MSG_FIELD_OPT: {
        auto bits = static_cast<uint32_t>(p2);
        bool set = (bits & field_opt_set) != 0;
        // On success the result holds the options as they were before. Hiding a shown column
        // therefore repaints the whole item, even without the update flag, while hiding one
        // already hidden updates at most its own field.
        Result before = GRSetFieldOptions(grid, field, static_cast<uint16_t>(bits), set);
        // A column shown or hidden changes the labels and the table's lines, not the field alone.
        if ((bits & cell_hidden) && succeeded(before) &&
            ((static_cast<uint32_t>(before) & cell_hidden) != 0) != set) {
            Rect r = c.item->rect;
            (void)OSInvalidateRect(c.window, &r, invalidate | invalidate_erase);
        } else if (update)
            GRUpdateField(grid, field);
        return 0;
    }
    case WMFORM_MSG_GET_FIELD: {
        FieldDesc d;
        // The descriptor is fetched first for its size, which limits the copy; the caller's buffer
        // must have room for that many bytes.
        Result number = GRGetFieldDesc(grid, field, &d);
        if (p2 && number > 0)
            (void)GRGetFieldData(grid, static_cast<uint32_t>(number), pointer_of<void>(p2), d.size);
        return 0;
    }
    case WMFORM_MSG_GOTO_FIELD:
    case WMFORM_MSG_GOTO_FIELD_NOFORCE: {
        bool relative = p1 != 0;
        auto n = static_cast<int32_t>(p2);
        // Field 5 becomes 4, and both 0 and 1 give the first field. Values from first_tag_key up
        // are tags and pass unchanged, as do relative moves.
        if (!relative && static_cast<uint32_t>(n) < first_tag_key)
            n = std::max(n - 1, 0); // fields are counted from 1 here, as in the other messages
        Result moved = GRGotoField(grid, relative, n, message == WMFORM_MSG_GOTO_FIELD);
        if (message == WMFORM_MSG_GOTO_FIELD)
            return 0;
        // A positive error is made negative, so 12 comes back as -12 and cannot be read as answer
        // flags. WMFORM_MSG_GOTO_FIELD ignores the outcome and answers 0.
        return moved > 0 ? Result{-moved} : moved;
    }
    case WMFORM_MSG_LOCK:
        GRLock(grid, static_cast<int16_t>(p1));
        return 0;
    case WMFORM_MSG_STRINGTOFIELD:
        // The text's length comes in p1, so it need not end in a null character; a negative length
        // counts as empty.
        if (p2)
            (void)GRPutText(grid, std::string_view(pointer_of<const char>(p2),
                                                   static_cast<size_t>(std::max<Param>(p1, 0))));
        return 0;
    case WMFORM_MSG_AUTO_B2V:
        (void)GRSetAutoShow(grid, p1 != 0);
        // p2 asks for the caret's field to be shown at once, rather than at its next move.
        if (p1 != 0 && p2 != 0 && grid->current >= 0)
            (void)GRShowField(grid, grid->current);
        return 0;
    default:
        return 0;
    }
}

int32_t with_grid(const Call& c, int32_t word, Param p1, Param p2)
{
    // The word carries flags beside the message number. The number picks the case; the update flag
    // is read only for the grid's own messages, at the end.
    int32_t message = message_number(word);
    FieldGrid* grid = c.grid;
    switch (message) {
    case WUpdate:
        GRUpdate(grid);
        return 0;
    case WRedraw:
        GRRedrawRegion(grid, nullptr);
        return 0;
    case WClick:
        return click(c, p1, p2);
    case WKey:
    case WAutoKey:
        return key(c, static_cast<uint32_t>(p2));
    case WEditKey:
        return edit_key(c, p2);
    case WActivate:
        GRActivate(grid, p2 != 0);
        return 0;
    case WIdle:
        GRIdle(grid);
        return 0;
    case WMoved:
        return 0;
    case WResize:
        follow_item_size(grid, c.form, c.item);
        return 0;
    case WSelect:
    case WSelectedit:
    case WAccept:
        return select(c, p1, p2);
    case WEndaccept:
        return end_accept(c, p1);
    case WSet:
        return set(c, p1, p2);
    case WGet:
        return get(c, p1, p2);
    case WHide: {
        // Noted before input ends, because GREndInput may clear the caret. A hidden grid that held
        // it asks the form to move the focus on.
        bool editing = grid->current >= 0;
        (void)GREndInput(grid, -1);
        FMHideItemRect(c.form, c.item);
        show_scroll_bars(grid, false);
        return editing ? static_cast<int32_t>(answer_focus_on) : 0;
    }
    case WShow:
        FMShowItemRect(c.form, c.item);
        show_scroll_bars(grid, true);
        return 0;
    case WPreset:
        GRPresetRecord(grid);
        return 0;
    case WEnable:
        return 0;
    case ExtraSet:
        return extra_set(c, p1, p2);
    case WWinCommand:
        GRScrollBarCommand(grid, pointer_of<ControlNotification>(p2));
        return 0;
    case WWheel: {
        Point mouse;
        OSGetMouse(&mouse);
        return GRScrollByWheel(grid, mouse, static_cast<int32_t>(p2)) ? consumed : 0;
    }
    case WClearModified:
        (void)GRClearModified(grid);
        return 0;
    case WTextGetSelLen:
        if (p2)
            *reinterpret_cast<uint32_t*>(p2) = Tag("TEXT").value;
        if (p1)
            *reinterpret_cast<int32_t*>(p1) = grid->input_active() ? grid->edit()->selection_length() : -1;
        // The length written to p1 is -1 when no editor is open, which tells that apart from an
        // editor with nothing selected, where it is 0.
        return 0;
    case WCut:
    case WCopy:
    case WPaste:
        return edit_command(c, message);
    default:
        if (message >= WMFORM_MSG_GET_FMDESC && message <= WMFORM_MSG_GOTO_FIELD_NOFORCE)
            return grid_message(c, message, (word & WFlagUpdate) != 0, p1, p2);
        return 0;
    }
}

// WEnable has a name but does nothing with a grid, so it may arrive without one. WClose must also
// be harmless on an item that never opened.
bool needs_grid(int32_t message)
{
    return !message_name(message).empty() && message != WClose && message != WEnable;
}

} // namespace

int32_t FMGridItemHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                          Param p2)
{
    if (window == no_window && form)
        window = form->window;
    if (window == no_window || !form) {
        fail_check({});
        return 0;
    }
    int32_t number = message_number(message);
    // Held until the handler returns, so opening and closing also run in the item's message font.
    MessageFont font(font_at(form, item, grid_item_data::message_font));
    if (number == WOpen)
        return open_grid(window, form, item);
    if (number == WClose)
        return close_grid(window, form, item, p1);
    GridItem* state = grid_item(item);
    FieldGrid* grid = state ? state->grid.get() : nullptr;
    if (!grid) {
        // The engine offers the focus on while the item closes: a closed grid declines.
        bool focus_offer = number == WSelect && p2 == -1;
        if (needs_grid(number) && !focus_offer)
            fail_check(message_name(number));
        return 0;
    }
    // Renewed for each message, so the grid works with the form's present drawing origin.
    GRSetFormOrigin(grid, form->drawing_origin);
    int32_t answer = with_grid(Call{window, form, item, grid}, message, p1, p2);
    // The message may have closed the form, or closed or replaced the grid. The tests run in this
    // order because the item can be read only while its form is alive, and the state followed only
    // if it is still the same one.
    if (form_alive(form) && grid_item(item) == state && state->grid && GRIsModified(state->grid.get()) &&
        !item->has(item_never_modifies))
        mark_form_modified(form, modified_grid);
    return answer;
}

// Reverses the param_of(form) stored at creation. The form may have closed since, so check
// form_alive before using the result, as FMGridMakeVisible does.
FormRecord* FMGridForm(const FieldGrid& grid)
{
    return reinterpret_cast<FormRecord*>(grid.form);
}

// Looks up the form's current pane at each call instead of remembering the one at opening. Without
// a pane it answers false and leaves `moved` untouched.
bool FMGridMakeVisible(FieldGrid* grid, const Rect& rect, Point* moved)
{
    FormRecord* form = FMGridForm(*grid);
    auto* pane = form_alive(form) ? dynamic_cast<PaneItemState*>(form->current_pane) : nullptr;
    return pane && pane->bring_into_view(form, rect, moved);
}

void FMRegisterGridItemType()
{
    (void)FMRegisterItemType(FMGridItemHandler, item_grid);
}

void FMSetGridCallback(FormRecord* form, ItemRef item, CellCallback callback)
{
    FormItem* found = FMGetItemRecord(form, item);
    if (!found)
        return;
    // Works before the grid is open too: the callback waits in the item's state and open_grid
    // hands it on. An open grid gets it at once.
    GridItem& state = grid_item_made(found);
    state.callback = callback;
    if (state.grid)
        state.grid->callback = callback;
}

void FMSetGridNumberFormat(FormRecord* form, ItemRef item, GridNumberFormat number_format)
{
    FormItem* found = FMGetItemRecord(form, item);
    if (!found)
        return;
    GridItem& state = grid_item_made(found);
    state.number_format = number_format;
    // An open grid takes the format through GRSetNumberFormat, whereas open_grid sets the field
    // directly because nothing has been filled yet.
    if (state.grid)
        GRSetNumberFormat(state.grid.get(), number_format);
}

// Null when the item is not found, holds no grid state, or has no open grid. The item keeps
// ownership, so do not hold the pointer across a close or a new opening.
FieldGrid* FMGetItemGrid(FormRecord* form, ItemRef item)
{
    FormItem* found = FMGetItemRecord(form, item);
    GridItem* state = found ? grid_item(found) : nullptr;
    return state ? state->grid.get() : nullptr;
}

} // namespace velto
