#pragma once
// Setting and reading a field of a form's grid, as the cards and the boxes do
// it: by field number or tag, with the field shown again afterwards.

#include "app/shell/page_image.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/numbers/decimal_value.h"
#include "ui/forms/form.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_item.h"

#include <string>
#include <string_view>

namespace velto {

// Raw bytes into the field (`length` -1 is the field's size), shown again.
[[nodiscard]] Result set_grid_field(FieldGrid* grid, uint32_t field, const void* data, int32_t length);
// The same, shown again only with `redraw`.
[[nodiscard]] Result set_grid_field_redraw_if(FieldGrid* grid, uint32_t field, const void* data,
                                              int32_t length, bool redraw);
[[nodiscard]] Result set_grid_field_option(FieldGrid* grid, uint32_t field, uint16_t bits, bool set);

// The grids' number format that shows and reads every quantity, typed or
// worked out, at the company's decimals of quantities.
uint32_t company_quantity_format(const FieldGrid* grid, const FieldDesc& field, uint32_t format);

// A grid item's whole buffer as a typed struct, and written back and shown;
// a form without that grid reads as empty and takes nothing, and an image
// shorter than the struct is reported and read as empty or left alone.
template <class Buffer>
Buffer read_grid_buffer(FormRecord* form, Tag grid_item)
{
    RecordImage image;
    if (FieldGrid* grid = form ? FMGetItemGrid(form, grid_item) : nullptr)
        GRGetImage(grid, &image);
    return read_page<Buffer>(image).value_or(Buffer{});
}

template <class Buffer>
void write_grid_buffer(FormRecord* form, Tag grid_item, const Buffer& buffer)
{
    RecordImage image;
    FieldGrid* grid = form ? FMGetItemGrid(form, grid_item) : nullptr;
    if (!grid)
        return;
    GRGetImage(grid, &image);
    if (write_page(image, buffer))
        GRRefreshFields(grid);
}

// The page a cell callback is handed (`record`), as long as its grid lays it out, for the
// checked read_page / write_page / edit_page.
inline RecordImage cell_page(FieldGrid* grid, uint8_t* record)
{
    RecordImage image;
    if (grid)
        GRGetImage(grid, &image);
    image.data = record;
    return image;
}

// The grid of a form's grid item; null when the item holds none.
FieldGrid* form_grid(WindowId window, FormRecord* form, Tag grid_item);
// The index of the field in repeated row `row` (from 1) of a rows grid.
[[nodiscard]] Result get_grid_row_field(WindowId window, FormRecord* form, Tag grid_item, int32_t field,
                                        int32_t row);
void set_grid_row_field(WindowId window, FormRecord* form, Tag grid_item, int32_t field, int32_t row,
                        const void* data);
void get_grid_row_field_value(WindowId window, FormRecord* form, Tag grid_item, int32_t field, int32_t row,
                              void* out);

// The grid's colour slots 11 and 5 from entries 11 and 20 of the program's
// 256-colour palette, for the pages whose layouts colour cells by them.
void set_grid_colors(WindowId window, FormRecord* form, Tag grid_item);

// The caret into that field of the grid item, the item taking the focus first.
void focus_grid_field(WindowId window, FormRecord* form, Tag grid_item, int32_t field);

// The unit prices raised by the percentage, into a price-pair field.
[[nodiscard]] Result set_grid_price_with_percent(FieldGrid* grid, const AmountPair& prices,
                                                 const Percent& percent, uint32_t field);

// A card's flag shown as a mark picture in an item: off or on.
void clear_item_mark(WindowId window, FormRecord* form, Tag item);
void set_item_mark(WindowId window, FormRecord* form, Tag item);

// A text field's value without its trailing blanks, and a text set blank-filled.
std::string grid_text(WindowId window, FormRecord* form, Tag grid_item, int32_t field);
void set_grid_text(WindowId window, FormRecord* form, Tag grid_item, int32_t field, std::string_view text);

} // namespace velto
