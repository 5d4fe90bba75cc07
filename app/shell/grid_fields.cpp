/*
 * Reads, writes and formats single fields of the grids inside forms. Some functions work on a grid
 * directly and redraw the field after a successful change; others start from a window, form and
 * item tag and go through item messages. A cell given by field and row is first turned into one
 * field index, which the message then carries. The field messages carry no buffer length, so text
 * buffers are sized from the field's own description.
 */
#include "app/shell/grid_fields.h"

#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "business/amounts.h"
#include "platform/graphics/palette.h"
#include "resources/shell/boxes.h"
#include "storage/layout/field_text.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid_item.h"

#include <vector>

namespace velto {

namespace {

size_t field_size(FieldGrid* grid, uint32_t field)
{
    FieldDesc desc;
    // A missing grid or field counts as size 0, which makes the text functions work with an empty
    // string.
    return grid && GRGetFieldDesc(grid, field, &desc) > 0 ? desc.size : 0;
}

} // namespace

Result set_grid_field(FieldGrid* grid, uint32_t field, const void* data, int32_t length)
{
    return set_grid_field_redraw_if(grid, field, data, length, true);
}

Result set_grid_field_redraw_if(FieldGrid* grid, uint32_t field, const void* data, int32_t length,
                                bool redraw)
{
    Result set = GRSetFieldData(grid, field, data, length);
    // The field is redrawn only if the data was accepted, and the result returned is that of the
    // setting, not of the redraw.
    if (succeeded(set) && redraw)
        GRUpdateField(grid, field);
    return set;
}

Result set_grid_field_option(FieldGrid* grid, uint32_t field, uint16_t bits, bool set)
{
    Result changed = GRSetFieldOptions(grid, field, bits, set);
    if (succeeded(changed))
        GRUpdateField(grid, field);
    return changed;
}

FieldGrid* form_grid(WindowId window, FormRecord* form, Tag grid_item)
{
    // Starts as null so that an item that does not answer the message gives no grid, which the
    // callers here test for.
    FieldGrid* grid = nullptr;
    (void)FMSendItemMessage(window, form, grid_item, WMFORM_MSG_GET_FMDESC, 0, param_of(&grid));
    return grid;
}

void set_grid_colors(WindowId window, FormRecord* form, Tag grid_item)
{
    FieldGrid* grid = form_grid(window, form, grid_item);
    std::optional<Palette> palette = OSNewStockPalette(palette_web_colours);
    if (!grid || !palette)
        return;
    // Each pair is a grid colour slot and the palette entry it takes: slot 11 gets entry 11 and
    // slot 5 gets entry 20.
    for (auto [slot, entry] : {std::pair{11, 11}, std::pair{5, 20}}) {
        const PaletteEntry& c = palette->entries[static_cast<size_t>(entry)];
        Color colour = rgb(c.red, c.green, c.blue);
        (void)GRGetSetColor(grid, slot, &colour, nullptr);
    }
}

Result get_grid_row_field(WindowId window, FormRecord* form, Tag grid_item, int32_t field, int32_t row)
{
    FieldGrid* grid = form_grid(window, form, grid_item);
    return grid ? GRGetRowFieldIndex(grid, field, row) : GEN_ERR_NOT_FOUND;
}

void set_grid_row_field(WindowId window, FormRecord* form, Tag grid_item, int32_t field, int32_t row,
                        const void* data)
{
    // A missing grid and a failed lookup both come back as a failed result, so nothing is sent for
    // a cell that was not found.
    Result index = get_grid_row_field(window, form, grid_item, field, row);
    if (succeeded(index))
        (void)FMSendItemMessage(window, form, grid_item, WMFORM_MSG_SET_FIELD | WFlagUpdate, index,
                                param_of(data));
}

// When the cell is not found `out` is left as it was and no failure is reported, so the caller
// should give it a starting value. It must have room for the whole field.
void get_grid_row_field_value(WindowId window, FormRecord* form, Tag grid_item, int32_t field, int32_t row,
                              void* out)
{
    Result index = get_grid_row_field(window, form, grid_item, field, row);
    if (succeeded(index))
        (void)FMSendItemMessage(window, form, grid_item, WMFORM_MSG_GET_FIELD, index, param_of(out));
}

// The raised prices go into a new pair and the caller's stay unchanged. The field receives the
// bytes of a whole AmountPair, so it has to be one that holds such a pair.
Result set_grid_price_with_percent(FieldGrid* grid, const AmountPair& prices, const Percent& percent,
                                   uint32_t field)
{
    AmountPair raised = business::apply_percent_to_price_pair(company_settings(), prices, percent,
                                                              business::price_plus_percent);
    return set_grid_field(grid, field, &raised, static_cast<int32_t>(sizeof raised));
}

void clear_item_mark(WindowId window, FormRecord* form, Tag item)
{
    (void)FMSendItemMessage(window, form, item, WSetMin, 0, picture::mark_off);
}

void set_item_mark(WindowId window, FormRecord* form, Tag item)
{
    (void)FMSendItemMessage(window, form, item, WSetMin, 0, picture::mark_on);
}

// The focus moves to the grid item first, then the grid is told which of its fields to go to.
void focus_grid_field(WindowId window, FormRecord* form, Tag grid_item, int32_t field)
{
    (void)FMMoveFocus(window, form, grid_item, field);
    (void)FMSendItemMessage(window, form, grid_item, WMFORM_MSG_GOTO_FIELD, 0, field);
}

std::string grid_text(WindowId window, FormRecord* form, Tag grid_item, int32_t field)
{
    size_t size = field_size(form_grid(window, form, grid_item), static_cast<uint32_t>(field));
    // The string must already have the field's full size, because the message writes straight into
    // its characters.
    std::string text(size, ' ');
    (void)FMSendItemMessage(window, form, grid_item, WMFORM_MSG_GET_FIELD, field, param_of(text.data()));
    // The explicit count of 2 makes the null part of the set; without it the set would end there
    // and only blanks would be trimmed.
    size_t end = text.find_last_not_of(" \0", std::string::npos, 2);
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

void set_grid_text(WindowId window, FormRecord* form, Tag grid_item, int32_t field, std::string_view text)
{
    size_t size = field_size(form_grid(window, form, grid_item), static_cast<uint32_t>(field));
    std::string value(text.substr(0, size));
    // The field is sent as raw characters without a length, so the value must fill it: "AB" for a
    // field of 5 goes out with three blanks after it.
    value.resize(size, ' ');
    (void)FMSendItemMessage(window, form, grid_item, WMFORM_MSG_SET_FIELD | WFlagUpdate, field,
                            param_of(value.data()));
}

// Gives quantity fields the company's number of decimals. A field counts as a quantity when it is
// a decimal of Quantity's size; others keep the format they came with.
uint32_t company_quantity_format(const FieldGrid*, const FieldDesc& field, uint32_t format)
{
    if (field.type() != FieldType::decimal || field.size != sizeof(Quantity))
        return format;
    int decimals = std::clamp<int>(company_state().status.quantity_decimals, 0, 9);
    // The old scale has to be cleared before the new one is or-ed in, or the bits of both would
    // mix. Three decimals then add 3 shifted by 16, which is 0x30000.
    format &= ~static_cast<uint32_t>(format_scale_bits | format_typed_scale);
    return format | static_cast<uint32_t>(decimals) << 16 | format_rescale_shown | format_half_up;
}

} // namespace velto
