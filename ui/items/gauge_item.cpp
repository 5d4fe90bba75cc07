// Gauge items: a progress bar over the item's rectangle.
#include "ui/controls/gauge.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/control_item_detail.h"
#include "ui/items/control_items.h"

namespace velto {

using namespace control_items;

namespace {

// Byte offsets into the item's type data, which only open reads.
enum GaugeItemOffset : size_t
{
    at_flags = 2,
    at_colour = 12,
    at_routine = 20,
};

struct GaugeItem : ItemState
{
    // Owned here: the destructor disposes whatever open or close has not already disposed.
    GaugeHandle gauge = null_handle;
    ~GaugeItem() override { GGDispose(gauge); }
};

GaugeRoutine routine_of(int32_t stored)
{
    // A stored number cannot name a function, so -1 and -2 pick the two ready styles and every
    // other value gives nullptr.
    if (stored == -1)
        return gauge_style_tube;
    return stored == -2 ? gauge_style_bevel : nullptr;
}

void open(const FormRecord& form, FormItem& item)
{
    TypeData data(form, item);
    GaugeItem* state = state_of<GaugeItem>(item);
    // A second WOpen replaces the gauge, so the old one goes before its handle is overwritten.
    GGDispose(state->gauge);
    state->gauge = GGCreate(form.window, item.rect, std_color(data.i16(at_colour)), data.u16(at_flags),
                            routine_of(data.i32(at_routine)), 0);
    GGSetRange(state->gauge, 0, 0, 0, false);
}

void close(FormItem& item)
{
    GaugeItem* state = state_of<GaugeItem>(item);
    GGDispose(state->gauge);
    // Without this the destructor, or another WOpen, would dispose the same handle twice.
    state->gauge = null_handle;
}

int32_t to_int(Param p)
{
    return static_cast<int32_t>(p);
}

} // namespace

int32_t FMProgressItemHandler(WindowId, FormRecord* form, FormItem* item, int32_t message, Param p1, Param p2)
{
    GaugeItem* state = state_of<GaugeItem>(*item);
    GaugeHandle gauge = state->gauge;
    switch (message_number(message)) {
    // Layout drops the gauge as well; it exists again only after the next WOpen.
    case WLayout:
        close(*item);
        return 0;
    case WOpen:
        open(*form, *item);
        return 0;
    case WClose:
        close(*item);
        return 0;
    case WUpdate:
        GGDraw(gauge);
        return 0;
    case WSelect:
    case WSetValue:
        GGSetValue(gauge, to_int(p2));
        return 0;
    case WSet:
    case WSetMax:
        GGSetMaximum(gauge, to_int(p2), true);
        return 0;
    case ExtraSet:
    case WSetMin:
        GGSetMinimum(gauge, to_int(p2), true);
        return 0;
    case WPreset:
        // p1 is passed twice, so the first two numbers start out equal and p2 is the third.
        GGSetRange(gauge, to_int(p1), to_int(p1), to_int(p2), true);
        return 0;
    case WHide:
        FMHideItemRect(form, item);
        return 0;
    case WShow:
        FMShowItemRect(form, item);
        return 0;
    default:
        return 0;
    }
}

} // namespace velto
