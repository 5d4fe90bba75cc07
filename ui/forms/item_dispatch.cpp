/*
 * Carries messages to a form's items and looks after the form's focus, hit testing and background
 * region. FMSendItemMessage sends to one item, or for item 0 walks the whole form with
 * before_whole_walk and after_whole_walk around it. Both ways lead to deliver, which applies the
 * shared rules and then walks a group's children or calls the handler for the item's type.
 * Steering bits in an answer stop a walk or move the focus. Handlers and form procedures may
 * dispose of the form, so form_alive is asked after many calls and items are often looked up again
 * by number.
 */
#include "ui/forms/item_dispatch.h"

#include "platform/host/draw.h"
#include "platform/shell/app.h"
#include "platform/shell/key_characters.h"
#include "platform/text/relative_rect.h"
#include "ui/forms/form_filters.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace velto {
namespace {

constexpr size_t initial_types = 16;

struct Kinds
{
    std::vector<ItemHandler> handlers;
    ItemHandler default_handler = nullptr;
    DecorationProc decoration = nullptr;
};

Kinds kinds;

int32_t inert_item(WindowId, FormRecord*, FormItem*, int32_t, Param, Param)
{
    return 0;
}

bool one_of(int32_t message, std::initializer_list<int32_t> messages)
{
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

// A hidden item still hears layout, opening, closing and resizing, so its rectangle is up to date
// when it is shown again. A repeated WHide or WShow stops here.
bool ignored_when_hidden(const FormItem& item, int32_t message)
{
    if (item.has(item_hidden))
        return one_of(message, {WUpdate, WClick, WKey, WAutoKey, WActivate, WIdle, WHide, WAccept, WRedraw});
    return message == WShow;
}

// Hiding, showing and moving reach disabled items too: an item hidden while
// disabled stays hidden, and one moved while disabled is where it was put.
bool ignored_when_disabled(const FormItem& item, int32_t message)
{
    if (!item.has(item_disabled) || message >= WFirstKindMessage)
        return false;
    return !one_of(message,
                   {WUpdate, WLayout, WOpen, WClose, WSet, WEnable, WHide, WShow, WResize, WSetRect});
}

bool ignored_by_flags(const FormItem& item, int32_t message)
{
    if (item.has(item_ignores_keys) && (message == WKey || message == WAutoKey))
        return true;
    return item.has(item_ignores_clicks) && message == WClick;
}

// The item's colour and the pen state for the length of one delivery.
class ItemColours
{
public:
    explicit ItemColours(const FormItem& item)
    {
        // The old colour and pen are saved before anything is set, since the destructor puts them
        // back. A negative effective_background leaves the current colour, so an item inside an
        // entered group then draws on the group's colour.
        OSGetBackColor(&back_);
        OSSavePenAndBrush(&pen_);
        if (item.effective_background >= 0) {
            Color colour = std_color(item.effective_background);
            OSSetBackColor(&colour);
        }
    }
    ~ItemColours()
    {
        OSRestorePenAndBrush(&pen_);
        OSSetBackColor(&back_);
    }
    ItemColours(const ItemColours&) = delete;
    ItemColours& operator=(const ItemColours&) = delete;

private:
    Color back_ = white;
    PenAndBrushState pen_;
};

// A group entered by the walk: on the form's stack while its children hear the message.
class EnteredGroup
{
public:
    EnteredGroup(FormRecord* form, const FormItem& group) : form_(form), colours_(group)
    {
        form_->groups.push_back(group.number);
    }
    ~EnteredGroup()
    {
        // A message may have disposed of the form, and its group stack must then not be touched.
        // The colours are put back in either case, as colours_ is destroyed after this body.
        if (form_alive(form_))
            form_->groups.pop_back();
    }
    EnteredGroup(const EnteredGroup&) = delete;
    EnteredGroup& operator=(const EnteredGroup&) = delete;

private:
    FormRecord* form_;
    ItemColours colours_;
};

// The window is the drawing port while a message is delivered.
class DrawingPort
{
public:
    explicit DrawingPort(WindowId window) { OSSetWindowPort(window, &record_); }
    ~DrawingPort() { OSReleaseWindowPort(&record_); }
    DrawingPort(const DrawingPort&) = delete;
    DrawingPort& operator=(const DrawingPort&) = delete;

private:
    PortRecord record_;
};

void invalidate_item(WindowId window, const Rect& rect, bool erase)
{
    (void)OSInvalidateRect(window, &rect, erase ? invalidate | invalidate_erase : invalidate);
}

Rect pane_content(const FormRecord& form, const FormItem& pane)
{
    // The content rectangle lies 18 bytes into the pane's type data and is copied bytewise, as
    // that place need not be aligned. Data that is too short leaves the default rectangle. Moving
    // it to the origin turns 5, 10, 105, 60 into 0, 0, 100, 50, so children are placed in the
    // content's own coordinates.
    size_t at = static_cast<size_t>(pane.data_offset) + 18;
    Rect content;
    if (at + sizeof content <= form.type_data.size())
        std::memcpy(&content, form.type_data.data() + at, sizeof content);
    return content.offset(-content.left, -content.top);
}

Rect parent_rect(FormRecord* form, const FormItem& item)
{
    const FormItem* parent = form->item(item.parent);
    if (!parent)
        return client_area(form->window);
    return parent->type == item_scroll_pane ? pane_content(*form, *parent) : parent->rect;
}

void lay_out(FormRecord* form, FormItem& item)
{
    // The parent must be laid out first, since its nested flag, effective colour and rectangle are
    // read here; the walk sees to that by going from group to children. If the parent's effective
    // colour is 3, a child marked colour_of_parent gets 3 as well, and such an item without a
    // parent gets colour_unchanged.
    const FormItem* parent = form->item(item.parent);
    if (parent && parent->has(item_nested))
        item.flags |= item_nested;
    int16_t inherited = parent ? parent->effective_background : colour_unchanged;
    item.effective_background = item.background == colour_of_parent ? inherited : item.background;
    OSResolveRelativeRect(item.template_rect, &item.rect, parent_rect(form, item));
}

// Recomputes the rectangle; p2 comes to point at the old one.
void resize(WindowId window, FormRecord* form, FormItem& item, Rect* old, Param* p2, bool recompute)
{
    // For WResize the old rectangle is saved here; for WSetRect, set_rect has already changed the
    // item and old holds the former place. Both places are invalidated, so the spot the item left
    // is repainted. p2 points at a caller's local, so a handler must not keep it.
    if (recompute) {
        *old = item.rect;
        OSResolveRelativeRect(item.template_rect, &item.rect, parent_rect(form, item));
        *p2 = param_of(old);
    }
    invalidate_item(window, *old, true);
    invalidate_item(window, item.rect, true);
}

void draw_focus_frame(WindowId window, const FormItem& item, bool on)
{
    if (!item.has(item_focus_frame))
        return;
    // The frame lies two pixels outside the item: 10, 10, 50, 30 gives 8, 8, 52, 32. Right and
    // bottom are exclusive, so those lines run at x 51 and y 31. Taking the frame away invalidates
    // its area, and what lies under it is painted again.
    Rect frame = item.rect.inset(-2, -2);
    if (!on) {
        invalidate_item(window, frame, true);
        return;
    }
    OSDrawDottedLine(frame.left, frame.top, frame.right - 1, frame.top);
    OSDrawDottedLine(frame.right - 1, frame.top, frame.right - 1, frame.bottom - 1);
    OSDrawDottedLine(frame.right - 1, frame.bottom - 1, frame.left, frame.bottom - 1);
    OSDrawDottedLine(frame.left, frame.bottom - 1, frame.left, frame.top);
}

void draw_engine_part(WindowId window, FormRecord* form, FormItem& item)
{
    ItemColours colours(item);
    // The background is the decoration's first part, so every item goes through it.
    if (kinds.decoration)
        kinds.decoration(window, form, &item);
    draw_focus_frame(window, item, form->current_item == item.number);
}

ItemHandler handler_of(const FormRecord* form, int32_t type)
{
    // A type outside the table, or any type once FMDisposeItemTypes has emptied it, goes to the
    // form's own handler. An empty slot inside the table does not fall back and gives null, which
    // callers must test for.
    if (type < 0 || static_cast<size_t>(type) >= kinds.handlers.size())
        return form->item_handler;
    return kinds.handlers[static_cast<size_t>(type)];
}

bool focus_moves_on(int32_t answer)
{
    return steering_bits(answer) & (answer_focus_on | answer_focus_on_too);
}

bool takes_focus(int32_t answer)
{
    return steering_bits(answer) & answer_take_focus;
}

void make_current(WindowId window, FormRecord* form, int32_t number)
{
    form->current_item = static_cast<int16_t>(number);
    (void)call_form_proc_for_item(window, form, form->item(number), form_event_focus_gained, 1, 0);
    if (form_alive(form) && form->item(number))
        draw_focus_frame(window, *form->item(number), true);
}

// Offers the focus to the items from `first` on, in focus order, until one takes it;
// never to `except`, which may be closing and past answering.
void offer_focus(WindowId window, FormRecord* form, int32_t first, int32_t except)
{
    // The loop ends at 0, at except, at a taker, or when the search comes round to first again, so
    // a form in which nobody accepts is asked once around. Hidden and disabled items are passed
    // over without being asked.
    for (int32_t next = first; next != 0 && next != except && form_alive(form);) {
        const FormItem* candidate = form->item(next);
        if (!candidate->has(item_hidden) && !candidate->has(item_disabled) &&
            takes_focus(FMSendItemMessage(window, form, next, WSelect, 1, -1))) {
            make_current(window, form, next);
            return;
        }
        next = FMNextFocusItem(form, next);
        if (next == first)
            return;
    }
}

// Offers the focus to the items after `from` until one takes it.
void pass_focus_on(WindowId window, FormRecord* form, int32_t from)
{
    (void)call_form_proc_for_item(window, form, form->item(from), form_event_focus_lost, 1, 0);
    if (!form_alive(form))
        return;
    // After a WClose, deliver_to_handler has already cleared current_item, so the closing item is
    // not asked to end its input here.
    if (form->current_item) {
        (void)FMSendItemMessage(window, form, form->current_item, WEndaccept, 1, 0);
        form->current_item = 0;
    }
    offer_focus(window, form, FMNextFocusItem(form, from), from);
}

// Tab in a form whose focus is nowhere, such as a dialog of buttons and popups,
// starts the round at the form's first item.
void focus_from_start(WindowId window, FormRecord* form, int32_t message, Param p2)
{
    bool tab = (message == WKey || message == WAutoKey) && (p2 & 0xFF) == char_tab;
    if (tab && form_alive(form) && form->current_item == 0)
        offer_focus(window, form, FMNextFocusItem(form, -1), 0);
}

int32_t walk_chain(WindowId window, FormRecord* form, int32_t first, int32_t parent, int32_t message,
                   Param p1, Param p2);

int32_t deliver_to_group(WindowId window, FormRecord* form, FormItem& group, int32_t message, Param p1,
                         Param p2)
{
    if (form->groups.size() >= static_cast<size_t>(max_group_depth))
        return 0;
    EnteredGroup entered(form, group);
    // The children of a group that was given a new rectangle are placed relative to it, so they
    // get WResize and compute their own.
    int32_t children_message = message == WSetRect ? WResize : message;
    return walk_chain(window, form, group.first_child, group.number, children_message, p1, p2);
}

int32_t deliver_to_handler(WindowId window, FormRecord* form, FormItem& item, int32_t message, Param p1,
                           Param p2)
{
    int32_t number = item.number;
    int32_t answer = FMCallItemHandler(window, form, &item, message, p1, p2);
    if (!form_alive(form))
        return answer;
    // An item that closes while it has the focus must give it up, so answer_focus_on is added and
    // pass_focus_on looks for another taker.
    if (message == WClose && form->current_item == number) {
        form->current_item = 0;
        answer = static_cast<int32_t>(static_cast<uint32_t>(answer) | answer_focus_on);
    }
    if (focus_moves_on(answer))
        pass_focus_on(window, form, number);
    if (form_alive(form) && takes_focus(answer))
        form->current_item = static_cast<int16_t>(number);
    return answer;
}

// The rules every item shares, then the item's group walk or its kind's handler.
int32_t deliver(WindowId window, FormRecord* form, int32_t number, int32_t message, Param p1, Param p2)
{
    FormItem& item = *form->item(number);
    // These tests come before the group walk, so a hidden or disabled group shuts its children out
    // of the same messages.
    if (ignored_when_hidden(item, message) || ignored_when_disabled(item, message))
        return 0;
    Rect old;
    if (message == WLayout)
        lay_out(form, item);
    else if (message == WResize)
        resize(window, form, item, &old, &p2, true);
    else if (message == WSetRect && !item.has(item_hidden) && item.has(item_open))
        resize(window, form, item, pointer_of<Rect>(p2), &p2, false);
    if (message == WUpdate || message == WRedraw) {
        if (item.has(item_hidden) || form->drawing_lock > 0)
            return 0;
        draw_engine_part(window, form, item);
    }
    // item_skip_open swallows one WOpen: the flag is cleared, item_open is not set and children
    // are not reached, so it takes the next WOpen to open the item.
    if (message == WOpen && item.has(item_skip_open)) {
        item.flags &= ~item_skip_open;
        return 0;
    }
    if (ignored_by_flags(item, message))
        return 0;
    if (item.type == item_static && (message == WHide || message == WShow)) {
        message == WHide ? FMHideItemRect(form, &item) : FMShowItemRect(form, &item);
        return 0;
    }
    // A scroll pane's handler walks its children itself, inside the pane.
    bool as_group = item.first_child && item.type != item_scroll_pane;
    int32_t answer = as_group ? deliver_to_group(window, form, item, message, p1, p2)
                              : deliver_to_handler(window, form, item, message, p1, p2);
    // item_open is set after the handler has seen WOpen and cleared after it has seen WClose, so
    // FMCallItemHandler treats the item as unopened during its own opening but still as open
    // during its closing.
    if (form_alive(form) && message == WOpen)
        form->item(number)->flags |= item_open;
    if (form_alive(form) && message == WClose)
        form->item(number)->flags &= ~item_open;
    return answer;
}

int32_t walk_chain(WindowId window, FormRecord* form, int32_t first, int32_t parent, int32_t message,
                   Param p1, Param p2)
{
    (void)parent;
    int32_t answer = 0;
    for (int32_t number = first; form_alive(form) && form->item(number);) {
        if (form->pump)
            form->pump();
        // The link is read before delivery, since the message may alter the item or dispose of the
        // form. The walk's answer is that of the last item reached; an item that sets
        // answer_consumed makes itself the last.
        int16_t next = form->item(number)->next;
        if (next < 0)
            break;
        answer = deliver(window, form, number, message, p1, p2);
        if (steering_bits(answer) & answer_consumed)
            break;
        number = next;
    }
    return answer;
}

void before_whole_walk(WindowId window, FormRecord* form, int32_t message, Param* p1, Param* p2)
{
    form->window = window;
    // The hook may change p1 and p2 for the walk and for after_whole_walk, but not the message,
    // which it gets by value.
    if (form->message_hook)
        form->message_hook(window, form, message, p1, p2);
    if (message == WLayout || message == WOpen) {
        form->modified = 0;
        (void)FMCallFormProc(window, form, message, 0, 0);
    }
    bool edit = message >= WUndo && message <= WDuplicate;
    if (edit && !(form->flags & (form_keeps_undo | form_keeps_edit)))
        (void)FMCallFormProc(window, form, message, 0, 0);
}

void focus_first_item(WindowId window, FormRecord* form)
{
    int32_t first = FMNextFocusItem(form, -1);
    if (!first)
        return;
    // A refusal is reported as a negative focus_error, so the word is cleared first. The walk
    // starts at the first focusable item and may go on to its later siblings until one consumes
    // WAccept.
    form->focus_error = 0;
    (void)walk_chain(window, form, first, form->item(first)->parent, WAccept, 1, 1);
    if (form_alive(form) && form->focus_error >= 0)
        (void)call_form_proc_for_item(window, form, form->item(first), form_event_focus_gained, 1, 0);
}

void after_whole_walk(WindowId window, FormRecord* form, int32_t message, Param p1, Param p2, int32_t answer)
{
    switch (message) {
    case WOpen:
        // The flag goes on before any focus is set, because FMCallItemHandler keeps WAccept from
        // the handlers as long as the form is not open.
        form->flags |= form_open;
        (void)FMCallFormProc(window, form, form_event_opened, p1, p2);
        if (form_alive(form) && (form->flags & form_auto_focus))
            focus_first_item(window, form);
        break;
    case WClose:
        form->flags &= ~form_open;
        (void)FMCallFormProc(window, form, message, p1, p2);
        break;
    case WActivate:
    case WDispose:
        (void)FMCallFormProc(window, form, message, p1, p2);
        break;
    case WIdle:
        if (form->flags & form_open)
            (void)FMCallFormProc(window, form, message, 0, p2);
        break;
    case WKey:
    case WAutoKey:
        // A key reaches the procedure only when the walk's answer carries no steering bits; Tab
        // then starts the focus round if nothing has the focus.
        if (steering_bits(answer) == 0) {
            (void)FMCallFormProc(window, form, message, p1, p2);
            focus_from_start(window, form, message, p2);
        }
        break;
    default:
        break;
    }
}

// The groups on the way to a nested item, outermost first.
std::vector<int32_t> ancestors(FormRecord* form, const FormItem& item)
{
    std::vector<int32_t> chain;
    // An item inside group 3 inside group 1 gives 1, 3. The size test ends the climb if the parent
    // links run in a circle.
    for (const FormItem* up = form->item(item.parent); up && chain.size() <= form->items.size();
         up = form->item(up->parent))
        chain.insert(chain.begin(), up->number);
    return chain;
}

// A scroll pane on the way to a nested item is entered for drawing, unless it already is.
class EnteredPane
{
public:
    EnteredPane(FormRecord* form, FormItem& item) : form_(form), number_(item.number)
    {
        // The cast gives null when the pane's state is absent or of another kind, and leave is
        // then skipped along with enter. item_pane_entered keeps a pane that is already entered
        // from being entered twice.
        pane_ = item.type == item_scroll_pane && !item.has(item_pane_entered)
                    ? dynamic_cast<PaneItemState*>(item.state.get())
                    : nullptr;
        if (pane_)
            pane_->enter(form_, &item);
    }
    ~EnteredPane()
    {
        if (pane_ && form_alive(form_) && form_->item(number_))
            pane_->leave(form_, form_->item(number_));
    }
    EnteredPane(const EnteredPane&) = delete;
    EnteredPane& operator=(const EnteredPane&) = delete;

private:
    FormRecord* form_;
    int32_t number_;
    PaneItemState* pane_ = nullptr;
};

int32_t deliver_nested(WindowId window, FormRecord* form, int32_t number, int32_t message, Param p1, Param p2)
{
    std::vector<int32_t> chain = ancestors(form, *form->item(number));
    if (form->groups.size() + chain.size() > static_cast<size_t>(max_group_depth))
        return 0;
    std::vector<std::unique_ptr<EnteredGroup>> entered;
    std::vector<std::unique_ptr<EnteredPane>> panes;
    // A message sent straight to a nested item does not pass through its groups, so they are
    // entered here to give it the colours, group stack and panes that a walk from the top would
    // set up.
    for (int32_t group : chain) {
        entered.push_back(std::make_unique<EnteredGroup>(form, *form->item(group)));
        panes.push_back(std::make_unique<EnteredPane>(form, *form->item(group)));
    }
    int32_t answer = deliver(window, form, number, message, p1, p2);
    // Unwound by hand from the innermost outwards, each pane before its group, because a vector
    // does not promise the order in which it destroys its elements.
    while (!entered.empty()) {
        panes.pop_back();
        entered.pop_back();
    }
    return answer;
}

// Coordinates of the new rectangle given as 0x80000000 keep the item's own.
void set_rect(FormItem& item, Rect* old, Param* p2)
{
    // The wanted rectangle is copied first, because p2 is turned to the old one at the end. With
    // 10, 20, 60, 40 in place, a request for 0x80000000, 0x80000000, 200, 100 gives 10, 20, 200,
    // 100.
    Rect wanted = *reinterpret_cast<const Rect*>(*p2);
    auto keep = [](int32_t value, int32_t current) { return value == INT32_MIN ? current : value; };
    *old = item.rect;
    item.rect = {keep(wanted.left, old->left), keep(wanted.top, old->top), keep(wanted.right, old->right),
                 keep(wanted.bottom, old->bottom)};
    *p2 = param_of(old);
}

void grey_if_disabled(const FormItem& item, int32_t message)
{
    if (item.has(item_disabled) && (message == WUpdate || message == WSet))
        OSShadeRect(item.rect);
}

void enable_after_handler(WindowId window, FormItem& item, Param p2)
{
    // This runs after the handler, which therefore still sees the old flag. Testing the flag keeps
    // a repeated disable from shading twice, and enabling invalidates the item so that it is
    // painted without the shade.
    if (p2 == 0 && !item.has(item_disabled)) {
        item.flags |= item_disabled;
        OSShadeRect(item.rect);
    } else if (p2 == 1 && item.has(item_disabled)) {
        item.flags &= ~item_disabled;
        invalidate_item(window, item.rect, false);
    }
}

// Before its form and itself are open an item hears only its creation; the
// flags that hiding and enabling stand for are kept for when it opens.
int32_t call_unopened(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1, Param p2)
{
    bool reaches =
        one_of(message, {WLayout, WDispose, WOpen}) || (message == WShow && item->has(item_show_to_handler));
    if (reaches) {
        ItemHandler handler = handler_of(form, item->type);
        return handler ? handler(window, form, item, message, p1, p2) : 0;
    }
    if (message == WHide)
        item->flags |= item_hidden;
    else if (message == WShow)
        item->flags &= ~item_hidden;
    else if (message == WEnable && p2 == 0)
        item->flags |= item_disabled;
    else if (message == WEnable && p2 == 1)
        item->flags &= ~item_disabled;
    return 0;
}

} // namespace

int32_t FMCallFormProc(WindowId window, FormRecord* form, int32_t event, Param p1, Param p2)
{
    if (!form || !form->callback)
        return 0;
    return form->callback(window, form, nullptr, Tag(), event, p1, p2);
}

int32_t call_form_proc_for_item(WindowId window, FormRecord* form, FormItem* item, int32_t event, Param p1,
                                Param p2)
{
    if (!form || !form->callback || !item)
        return 0;
    return form->callback(window, form, item, item->tag, event, p1, p2);
}

int32_t FMCallItemHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                          Param p2)
{
    if (!(form->flags & form_open) || !item->has(item_open))
        return call_unopened(window, form, item, message, p1, p2);
    if ((message == WUpdate || message == WRedraw) && form->drawing_lock > 0)
        return 0;
    if (message == WRedraw && p1 == 0) {
        invalidate_item(window, item->rect, true);
        return 0;
    }
    ItemHandler handler = handler_of(form, item->type);
    int32_t answer = 0;
    {
        // The block puts the old colours back before the shade is drawn, and the shade comes last
        // so that it lies over what the handler painted.
        ItemColours colours(*item);
        if (handler)
            answer = handler(window, form, item, message, p1, p2);
    }
    if (!form_alive(form))
        return answer;
    if (message == WEnable)
        enable_after_handler(window, *item, p2);
    grey_if_disabled(*item, message);
    return answer;
}

int32_t FMWalkChildren(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1, Param p2)
{
    if (!form || !item || !item->first_child)
        return 0;
    return deliver_to_group(window, form, *item, message, p1, p2);
}

int32_t FMWalkItems(WindowId window, FormRecord* form, int32_t first, int32_t parent, int32_t message,
                    Param p1, Param p2)
{
    // A walk inside a group leaves out the hook and the form-wide procedure calls, which belong to
    // a message for the whole form.
    if (parent != 0)
        return walk_chain(window, form, first, parent, message, p1, p2);
    before_whole_walk(window, form, message, &p1, &p2);
    int32_t answer = walk_chain(window, form, first, 0, message, p1, p2);
    if (form_alive(form))
        after_whole_walk(window, form, message, p1, p2, answer);
    return answer;
}

int32_t FMSendItemMessage(WindowId window, FormRecord* form, ItemRef item, int32_t message, Param p1,
                          Param p2)
{
    if (!form)
        return 0;
    if (window == no_window)
        window = form->window;
    std::unique_ptr<DrawingPort> port;
    // The port is held until this function returns, so a send made by a handler meanwhile takes
    // and releases its own inside it. WUpdate is sent without one.
    if (message != WUpdate)
        port = std::make_unique<DrawingPort>(window);
    if (item.value == 0)
        return FMWalkItems(window, form, 1, 0, message, p1, p2);
    FormItem* target = nullptr;
    int32_t number = FMFindItem(form, item, &target);
    if (!number)
        return 0;
    if (message == WSetRect && !p2)
        return 0;
    Rect old;
    // deliver expects the p2 of a WSetRect to point at the old rectangle, so the item is changed
    // here and p2 turned round before delivery.
    if (message == WSetRect)
        set_rect(*target, &old, &p2);
    int32_t answer = target->has(item_nested) ? deliver_nested(window, form, number, message, p1, p2)
                                              : deliver(window, form, number, message, p1, p2);
    if (form_alive(form) && takes_focus(answer))
        form->current_item = static_cast<int16_t>(number);
    return answer;
}

bool FMRegisterItemTypes()
{
    // This must come before types are registered, as it empties the table and clears the form
    // filters. The default handler and the decoration are kept.
    kinds.handlers.assign(initial_types, nullptr);
    kinds.handlers[item_inert] = inert_item;
    clear_form_filters();
    return true;
}

int32_t FMRegisterItemType(ItemHandler handler, int32_t type)
{
    if (type < 0) {
        // With 16 slots full the search ends at 16 and the table grows to 17. A given type of 20
        // grows it to 21 with the new slots between left empty, and a slot already taken is
        // overwritten.
        auto empty = std::find(kinds.handlers.begin(), kinds.handlers.end(), nullptr);
        type = static_cast<int32_t>(empty - kinds.handlers.begin());
    }
    if (static_cast<size_t>(type) >= kinds.handlers.size())
        kinds.handlers.resize(static_cast<size_t>(type) + 1, nullptr);
    kinds.handlers[static_cast<size_t>(type)] = handler;
    return type;
}

void FMDisposeItemTypes()
{
    kinds.handlers.clear();
}

ItemHandler FMSetDefaultItemHandler(ItemHandler handler)
{
    return std::exchange(kinds.default_handler, handler);
}

ItemHandler default_item_handler()
{
    return kinds.default_handler;
}

ItemHandler FMSetFormItemHandler(FormRecord* form, ItemHandler handler)
{
    return std::exchange(form->item_handler, handler);
}

DecorationProc set_decoration_proc(DecorationProc proc)
{
    return std::exchange(kinds.decoration, proc);
}

// A group 1 holding 2 and 3, followed by item 4, gives 1, 2, 3, 4: from 1 down to 2, from 3 up to
// the parent's next, and from 4 round to 1. An unknown number starts at 1, or gives 0 in an empty
// form. The depth and climb counts end the loops if the links run in a circle.
int32_t FMNextItemInOrder(const FormRecord* form, int32_t number)
{
    auto* self = const_cast<FormRecord*>(form);
    const FormItem* item = self->item(number);
    if (!item)
        return form->items.empty() ? 0 : 1;
    if (item->first_child) {
        // Down to the deepest first child: the groups on the way are passed over.
        for (size_t depth = 0;
             item->first_child && self->item(item->first_child) && depth <= form->items.size(); ++depth)
            item = self->item(item->first_child);
        return item->number;
    }
    for (size_t climbs = 0; item && climbs <= form->items.size(); ++climbs) {
        if (item->next > 0)
            return item->next;
        item = self->item(item->parent);
    }
    return 1;
}

int32_t FMNextFocusItem(FormRecord* form, int32_t number)
{
    // The order wraps round, so the search needs a step limit. A negative number starts at item 1
    // itself rather than after it, and the number given comes back if it is the sole focusable
    // item on the round.
    size_t steps = form->items.size() * 2 + 1;
    int32_t at = number < 0 ? 1 : FMNextItemInOrder(form, number);
    for (; steps > 0 && form->item(at); --steps, at = FMNextItemInOrder(form, at))
        if (form->item(at)->has(item_focusable))
            return at;
    return 0;
}

Result FMMoveFocus(WindowId window, FormRecord* form, ItemRef item, Param p1)
{
    int32_t number = item.is_tag() ? FMFindItem(form, item) : static_cast<int32_t>(item.value);
    if (number == form->current_item)
        return 0;
    // The old item is asked first and can refuse through focus_error, which leaves the focus where
    // it is. The lost event carries 1 when a new item number was given and 0 when the focus just
    // goes away.
    if (int32_t old = form->current_item) {
        form->focus_error = 0;
        (void)FMSendItemMessage(window, form, old, WEndaccept, 1, 0);
        if (form->focus_error < 0)
            return form->focus_error;
        (void)call_form_proc_for_item(window, form, form->item(old), form_event_focus_lost, number ? 1 : 0,
                                      0);
        form->current_item = 0;
        draw_focus_frame(window, *form->item(old), false);
    }
    if (!form->item(number))
        return 0;
    // The item is already current while it hears WAccept. If it refuses, the form is left without
    // a focus, since the old item has let go by then.
    form->current_item = static_cast<int16_t>(number);
    form->focus_error = 0;
    (void)FMSendItemMessage(window, form, number, WAccept, p1, 1);
    if (form->focus_error < 0) {
        form->current_item = 0;
        return form->focus_error;
    }
    make_current(window, form, number);
    return 0;
}

// Moves the mark with WSelect alone, without WAccept, WEndaccept or a focus event to the
// procedure, and focus_error is not consulted. An item that is not found leaves the form without a
// focus.
void FMSetFocusMark(WindowId window, FormRecord* form, ItemRef item, Param p2)
{
    int32_t number = FMFindItem(form, item);
    if (int32_t old = form->current_item) {
        (void)FMSendItemMessage(window, form, old, WSelect, 0, 0);
        draw_focus_frame(window, *form->item(old), false);
    }
    form->current_item = static_cast<int16_t>(number);
    if (FormItem* now = form->item(number)) {
        (void)FMSendItemMessage(window, form, number, WSelect, 0, p2);
        draw_focus_frame(window, *now, true);
    }
}

void FMHideItemRect(FormRecord* form, FormItem* item)
{
    if (!item->has(item_hidden))
        invalidate_item(form->window, item->rect, true);
    item->flags |= item_hidden;
}

void FMShowItemRect(FormRecord* form, FormItem* item)
{
    invalidate_item(form->window, item->rect, false);
    item->flags &= ~item_hidden;
}

// The first item in the chain that contains the point wins, and its children are asked before it
// answers for itself. A hidden group keeps its children out of the search, and a child reaching
// outside its group is not hit there. rect is written on a hit only.
int32_t FMItemAtPoint(FormRecord* form, int32_t first, int32_t x, int32_t y, Rect* rect)
{
    for (const FormItem* item = form->item(first); item; item = form->item(item->next)) {
        if (item->has(item_hidden) || !item->rect.contains({x, y}))
            continue;
        if (int32_t inner = item->first_child ? FMItemAtPoint(form, item->first_child, x, y, rect) : 0)
            return inner;
        if (rect)
            *rect = item->rect;
        return item->number;
    }
    return 0;
}

int32_t FMTrackMouseItem(FormRecord* form, int32_t x, int32_t y, int32_t* item, Rect* rect)
{
    Rect hit_rect;
    int32_t hit = FMItemAtPoint(form, 1, x, y, &hit_rect);
    int32_t before = form->mouse_item;
    if (item)
        *item = hit;
    if (rect)
        *rect = hit_rect;
    if (hit == before)
        return track_same;
    form->mouse_item = hit;
    form->mouse_rect = hit_rect;
    // Going from item 3 to 5 gives track_moved_between, from 0 to 5 track_entered and from 3 to 0
    // track_left. A stored mouse_item below 0 counts as nowhere, so -1 to 0 is a change with
    // track_nothing.
    bool was_in = before > 0;
    if (hit)
        return track_changed | (was_in ? track_moved_between : track_entered);
    return track_changed | (was_in ? track_left : track_nothing);
}

namespace {

// A transparent item covers nothing itself, only its children do; a pane covers its whole rectangle.
void subtract_items(FormRecord* form, int32_t first, DrawObject region)
{
    // The count ends the loop if the next links run in a circle. An opaque group takes out its
    // whole rectangle, so its children are not looked at.
    size_t steps = form->items.size();
    for (const FormItem* item = form->item(first); item && steps > 0;
         item = item->next > 0 ? form->item(item->next) : nullptr, --steps) {
        if (item->has(item_hidden))
            continue;
        if (!item->has(item_transparent) || item->type == item_scroll_pane)
            subtract_rect_from_region(region, item->rect);
        else if (item->first_child)
            subtract_items(form, item->first_child, region);
    }
}

} // namespace

void FMFormBackgroundRegion(FormRecord* form, int32_t item, DrawObject region)
{
    // Item 0 has no record, so the area is then the client area and the chain starts at item 1;
    // the form window's background erase asks for it this way.
    const FormItem* parent = form->item(item);
    Rect area = parent ? parent->rect : client_area(form->window);
    OSSetRectRgn(region, &area);
    int32_t first = parent ? parent->first_child : 1;
    if (first)
        subtract_items(form, first, region);
}

void FMRedrawForm(WindowId window, FormRecord* form, bool redraw_items)
{
    (void)OSInvalidateRect(window, nullptr, invalidate | invalidate_erase);
    // A p1 of 1 lets the handlers of open items draw at once; with 0 those items would merely be
    // invalidated.
    if (redraw_items)
        (void)FMSendItemMessage(window, form, 0, WRedraw, 1, 0);
}

} // namespace velto
