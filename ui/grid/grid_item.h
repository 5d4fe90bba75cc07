#pragma once
// The field grid as an item kind of the forms engine: the item opens and
// frees its grid, maps the common item messages onto it, and carries the
// grid messages with which the application drives it.

#include "ui/forms/form.h"
#include "ui/forms/item_messages.h"
#include "ui/grid/grid.h"

namespace velto {

enum GridMessage : int32_t
{
    WMFORM_MSG_GET_FMDESC = 1024,
    WMFORM_MSG_GET_FQ2IMAGE = 1025,
    WMFORM_MSG_VMOVE = 1026,
    WMFORM_MSG_SCROLL_OPEN = 1027,
    WMFORM_MSG_SCROLL_CLOSE = 1028,
    WMFORM_MSG_SET_FIELD = 1029,
    WMFORM_MSG_UPDATE_FIELD = 1030,
    WMFORM_MSG_FIELD_OPT = 1031,
    WMFORM_MSG_GET_FIELD = 1032,
    WMFORM_MSG_GOTO_FIELD = 1033,
    WMFORM_MSG_LOCK = 1034,
    WMFORM_MSG_STRINGTOFIELD = 1035,
    WMFORM_MSG_AUTO_B2V = 1036,
    WMFORM_MSG_GOTO_FIELD_NOFORCE = 1037,
};

// The grid item's type data, as stored.
enum GridItemFlags : uint16_t
{
    grid_item_data_bound = 0x8000,
    grid_item_preset = 0x0040,
    grid_item_fit = 0x0002,
};
namespace grid_item_data {
inline constexpr size_t flags = 2;
inline constexpr size_t record_offset = 4;
inline constexpr size_t control_offset = 8;
inline constexpr size_t message_font = 12;
inline constexpr size_t grid_font = 20;
inline constexpr size_t layout_id = 28;
inline constexpr size_t embedded = 30;
inline constexpr size_t item_value = 36;
inline constexpr size_t size = 48;
} // namespace grid_item_data

// Option bits of WMFORM_MSG_FIELD_OPT: bit 31 sets, its absence clears.
inline constexpr uint32_t field_opt_set = 0x80000000u;

int32_t FMGridItemHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                          Param p2);
void FMRegisterGridItemType();
// The cell callback a grid item gives its grid when it opens.
void FMSetGridCallback(FormRecord* form, ItemRef item, CellCallback callback);
// The owner's number format for the grid item's columns, kept for each time the grid opens.
void FMSetGridNumberFormat(FormRecord* form, ItemRef item, GridNumberFormat number_format);
FieldGrid* FMGetItemGrid(FormRecord* form, ItemRef item);
// What a grid inside a scroll pane asks to bring a field into view: the pane
// the form is drawing into scrolls, and the drawing origin follows it.
bool FMGridMakeVisible(FieldGrid* grid, const Rect& rect, Point* moved);

// The form whose item the grid is; none for a grid of its own. It may be a form being torn down.
FormRecord* FMGridForm(const FieldGrid& grid);

} // namespace velto
