#pragma once
// Reading and setting a form's buttons, popups and grids by tag, for windows
// whose values live elsewhere (the settings, the company's status).

#include "app/shell/config_values.h"
#include "ui/forms/form.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_item.h"

#include <cstring>
#include <string>

namespace velto {

// A button group's buttons as bits, or a popup's entry from 1; 0 for any other item.
uint32_t control_value(FormRecord* form, Tag control);
void set_control_value(WindowId window, FormRecord* form, Tag control, uint32_t value);

ControlValues read_controls(FormRecord* form, const ControlValues& which);
void show_controls(WindowId window, FormRecord* form, const ControlValues& values);

void enable_item(WindowId window, FormRecord* form, Tag item, bool on);
void show_item(WindowId window, FormRecord* form, Tag item, bool shown);
// The row a list item has selected, from 1; 0 none.
int32_t selected_list_row(WindowId window, FormRecord* form, Tag list);
// The buttons of a group that may be pressed; the others are greyed.
void enable_buttons(WindowId window, FormRecord* form, Tag group, uint32_t mask);

// A grid's whole buffer, as its struct.
template <class Buffer>
bool read_grid(FormRecord* form, Tag grid, Buffer& out)
{
    RecordImage image;
    FieldGrid* cells = FMGetItemGrid(form, grid);
    if (!cells)
        return false;
    GRGetImage(cells, &image);
    if (!image.data || image.length < sizeof out)
        return false;
    std::memcpy(static_cast<void*>(&out), image.data, sizeof out);
    return true;
}

// Only the fields the grid shows, onto a record that may have changed meanwhile.
template <class Record>
void read_grid_fields(FormRecord* form, Tag grid, Record& out)
{
    RecordImage image;
    FieldGrid* cells = FMGetItemGrid(form, grid);
    if (!cells)
        return;
    GRGetImage(cells, &image);
    FieldDesc desc;
    for (uint32_t field = 1; image.data && succeeded(GRGetFieldDesc(cells, field, &desc)); ++field)
        if (size_t end = size_t{desc.offset} + size_t{desc.size} * desc.count;
            end <= sizeof out && end <= image.length)
            std::memcpy(reinterpret_cast<unsigned char*>(&out) + desc.offset, image.data + desc.offset,
                        end - desc.offset);
}

template <class Buffer>
void show_grid(FormRecord* form, Tag grid, const Buffer& values)
{
    RecordImage image;
    FieldGrid* cells = FMGetItemGrid(form, grid);
    if (!cells)
        return;
    GRGetImage(cells, &image);
    if (image.data && image.length >= sizeof values)
        std::memcpy(image.data, &values, sizeof values);
    GRRefreshFields(cells);
}

// The text of a data-bound text field kept at `offset` of the form's record.
std::string bound_text(const FormRecord* form, int32_t offset, int32_t length);
void set_bound_text(WindowId window, FormRecord* form, Tag item, int32_t offset, int32_t length,
                    std::string_view text);

} // namespace velto
