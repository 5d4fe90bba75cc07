#include "ui/forms/item_panes.h"

#include "platform/host/draw.h"
#include "ui/forms/item_dispatch.h"

#include <cstring>
#include <memory>

namespace velto {
namespace {

// The pane item's type data, as stored.
namespace pane_data {
inline constexpr size_t flags = 0;
inline constexpr size_t control_offset = 8;
inline constexpr size_t content = 18;
} // namespace pane_data

constexpr int32_t wheel_pixels_per_line = 10;
constexpr Param scroll_x_relative = 0x2;
constexpr Param scroll_y_relative = 0x4;
constexpr int32_t show_rect_request = WFirstKindMessage;

template <typename T>
T type_data(const FormRecord& form, const FormItem& item, size_t offset)
{
    T value{};
    size_t at = static_cast<size_t>(item.data_offset) + offset;
    if (item.data_offset >= 0 && at + sizeof value <= form.type_data.size())
        std::memcpy(&value, form.type_data.data() + at, sizeof value);
    return value;
}

PaneItem* pane_of(FormItem& item)
{
    return pane_item(item.state.get());
}

// The pane redraws what it shows after scrolling: its children, in content coordinates.
int32_t redraw_children(ScrollPane*, int32_t message, const Rect*, Param user)
{
    auto* pane = reinterpret_cast<PaneItem*>(user);
    FormItem* item = pane->form->item(pane->number);
    if (message != pane_draw_content || !item || !item->first_child)
        return 0;
    EnteredPane entered(pane->form, *item, *pane, false);
    return FMWalkItems(pane->form->window, pane->form, item->first_child, item->number, WRedraw, 1, 0);
}

int16_t low_half(Param value)
{
    return static_cast<int16_t>(value & 0xFFFF);
}

} // namespace

PaneItem* pane_item(ItemState* state)
{
    return dynamic_cast<PaneItem*>(state);
}

ScrollPane* FMGetItemScrollPane(FormRecord* form, ItemRef item)
{
    PaneItem* pane = pane_item(FMGetItemPane(form, item));
    return pane ? &pane->pane : nullptr;
}

ScrollPane* current_scroll_pane(const FormRecord* form)
{
    PaneItem* pane = pane_item(form->current_pane);
    return pane ? &pane->pane : nullptr;
}

void open_pane(WindowId window, FormRecord* form, FormItem& item)
{
    close_pane(item); // opened again: the old bars go
    auto pane = std::make_shared<PaneItem>();
    pane->form = form;
    pane->number = item.number;
    Rect content = type_data<Rect>(*form, item, pane_data::content);
    int32_t control_id = form->base_control_id + type_data<int16_t>(*form, item, pane_data::control_offset);
    SPCreate(&pane->pane, window, type_data<uint32_t>(*form, item, pane_data::flags), item.rect, content,
             nullptr, nullptr, redraw_children, reinterpret_cast<Param>(pane.get()), control_id);
    item.state = std::move(pane);
}

void close_pane(FormItem& item)
{
    if (PaneItem* pane = pane_of(item)) {
        SPDispose(&pane->pane);
        item.state.reset();
    }
}

void move_pane(FormItem& item)
{
    if (PaneItem* pane = pane_of(item))
        SPSetArea(&pane->pane, &item.rect, nullptr);
}

bool pane_request(FormItem& item, int32_t message, Param p1, Param p2)
{
    PaneItem* pane = pane_of(item);
    if (!pane)
        return false;
    ScrollPane* p = &pane->pane;
    switch (message) {
    case WSetScrollArea:
        if (p2)
            SPSetArea(p, nullptr, reinterpret_cast<const Rect*>(p2));
        return true;
    case WSetVScrollSteps:
    case WSetHScrollSteps:
        SPSetSteps(p, message == WSetVScrollSteps ? 1 : 2, static_cast<int32_t>(p1),
                   static_cast<int32_t>(p2));
        return true;
    case WScrollTo: {
        int32_t flags = ((p1 & scroll_x_relative) ? pane_x_relative : 0) |
                        ((p1 & scroll_y_relative) ? pane_y_relative : 0);
        (void)SPScrollBy(p, low_half(p2 >> 16), low_half(p2), flags);
        return true;
    }
    case show_rect_request:
        if (p2)
            SPShowRect(p, *reinterpret_cast<const Rect*>(p2));
        return true;
    default:
        return false;
    }
}

int32_t pane_bar_command(FormItem& item, Param p2)
{
    PaneItem* pane = pane_of(item);
    if (pane && p2)
        SPBarCommand(&pane->pane, reinterpret_cast<ControlNotification*>(p2));
    return 0;
}

bool mouse_in_view(const PaneItem& pane)
{
    Point mouse;
    OSGetMouse(&mouse);
    return SPPointInContent(&pane.pane, mouse.x, mouse.y);
}

Point in_content(const PaneItem& pane, Point where)
{
    const ScrollPane& p = pane.pane;
    return {where.x - p.view.left + p.position.x, where.y - p.view.top + p.position.y};
}

EnteredPane::EnteredPane(FormRecord* form, FormItem& item, PaneItem& pane, bool draw)
    : form_(form), item_(item), keep_(item.state), pane_(pane), draw_(draw),
      was_entered_(item.has(item_pane_entered)), window_(form->drawing_window), origin_(form->drawing_origin),
      current_(form->current_pane)
{
    form->drawing_window = pane.pane.window;
    form->drawing_origin = pane.pane.position;
    form->current_pane = &pane;
    item.flags |= item_pane_entered;
    if (draw_)
        SPBeginDraw(&pane.pane, &state_, region_none, nullptr, false);
}

EnteredPane::~EnteredPane()
{
    if (draw_)
        SPEndDraw(&pane_.pane, &state_);
    if (!form_alive(form_))
        return;
    form_->drawing_window = window_;
    form_->drawing_origin = origin_;
    form_->current_pane = current_;
    if (!was_entered_)
        item_.flags &= static_cast<uint16_t>(~item_pane_entered);
}

} // namespace velto
