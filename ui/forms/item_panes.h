#pragma once
// Scroll-pane items: a part of a larger content area shown in the item's
// rectangle, with its children laid out in content coordinates. While a
// message travels to the children the form draws through the pane.

#include "platform/host/draw_state.h"
#include "ui/controls/scroll_pane.h"
#include "ui/forms/form.h"

#include <memory>

namespace velto {

struct PaneItem final : ItemState
{
    ScrollPane pane;
    FormRecord* form = nullptr;
    int32_t number = 0;
};

// Null when the state is not a pane's.
PaneItem* pane_item(ItemState* state);
// The pane of the item, or of the form while it draws into one.
ScrollPane* FMGetItemScrollPane(FormRecord* form, ItemRef item);
ScrollPane* current_scroll_pane(const FormRecord* form);

void open_pane(WindowId window, FormRecord* form, FormItem& item);
void close_pane(FormItem& item);
void move_pane(FormItem& item);
// The area, steps and scrolling messages, which the pane answers itself: true when it did.
bool pane_request(FormItem& item, int32_t message, Param p1, Param p2);
int32_t pane_bar_command(FormItem& item, Param p2);
bool mouse_in_view(const PaneItem& pane);
// A point of the window as the pane's content has it.
Point in_content(const PaneItem& pane, Point where);

// For the length of one delivery the form draws into the pane: its drawing
// window, origin and current pane; with `draw` the pane's origin and clip too.
class EnteredPane
{
public:
    EnteredPane(FormRecord* form, FormItem& item, PaneItem& pane, bool draw);
    ~EnteredPane();
    EnteredPane(const EnteredPane&) = delete;
    EnteredPane& operator=(const EnteredPane&) = delete;

private:
    FormRecord* form_;
    FormItem& item_;
    std::shared_ptr<ItemState> keep_; // the pane outlives the delivery even if the form does not
    PaneItem& pane_;
    bool draw_;
    bool was_entered_;
    WindowId window_;
    Point origin_;
    ItemState* current_;
    DrawState state_;
};

} // namespace velto
