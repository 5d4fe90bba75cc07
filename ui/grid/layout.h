#pragma once
// Field grid layouts: the "FORM" resource read into native structures. A layout
// tells the record a grid edits (its field table), and for each visible cell
// its label, place, text, checks and fonts, plus decorations drawn behind the
// cells. A layout with repeated rows holds one row of descriptors in the
// resource and is expanded to all rows when loaded.

#include "platform/core/error.h"
#include "platform/graphics/color.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "storage/layout/field_desc.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

inline constexpr Tag grid_layout_resource_type("FORM");
inline constexpr int16_t grid_layout_version = 3;

enum GridLayoutFlags : uint16_t
{
    layout_notify_hook = 0x4000,
    layout_select_on_request = 0x1000,
    layout_return_stays = 0x0800,
    layout_keep_enter = 0x0400,
    layout_no_wrap = 0x0200,
    layout_repeated_rows = 0x0100,
    layout_rows_expanded = 0x0080,
    layout_frame_scroll_area = 0x0040,
    layout_embedded = 0x0020,
};

enum GridCellFlags : uint16_t
{
    cell_in_pixels = 0x8000,
    cell_list_button = 0x4000,
    cell_popup = 0x2000,
    cell_no_frame = 0x1000,
    cell_second_shade = 0x0800,
    cell_password = 0x0400,
    cell_hidden = 0x0200, // neither label nor value drawn: a column out of use
    cell_check_box = 0x0100,
    cell_check_empty = 0x0080,
    cell_always_check = 0x0040,
    cell_no_select_all = 0x0020,
    cell_dotted_frame = 0x0010,
    cell_upper_case = 0x0004,
    cell_skip = 0x0001,
    cell_disabled = 0x0003,     // both bits
    cell_hidden_value = 0x0801, // skipped and shaded: a field the user may not see
};

// A font of a cell: -1 the grid's first font, -2 its second, else an entry of the font table.
inline constexpr int16_t grid_first_font = -1;
inline constexpr int16_t grid_second_font = -2;

enum class HelpKind : int16_t
{
    none = 0,
    text = 1,
    archive = 3,
    archives = 4,
};

struct GridCell
{
    int16_t label_x = 0;
    int16_t label_y = 0;
    int16_t field_x = 0; // negative: right after the label
    int16_t field_y = 0;
    int16_t label_length = 0;
    int16_t label_offset = 0; // in the labels section
    int16_t text_offset = 0;  // in the grid's text buffer
    int16_t input_limit = 0;
    int16_t text_length = 0;
    int16_t display_width = 0;
    uint16_t flags = 0;
    uint16_t check_kinds = 0; // syntax kind high byte, character kind low; a popup's menu id
    int32_t expression = -1;
    HelpKind help_kind = HelpKind::none;
    int32_t help_offset = 0;
    int16_t value_font = grid_first_font;
    int16_t label_font = grid_first_font;

    bool has(uint16_t bits) const { return (flags & bits) == bits; }
    bool skipped() const { return (flags & cell_skip) != 0; }
    uint8_t syntax_kind() const { return static_cast<uint8_t>(check_kinds >> 8); }
    uint8_t char_kind() const { return static_cast<uint8_t>(check_kinds); }
    // Only a value whose high byte is set names an expression.
    bool has_expression() const { return expression != -1 && (static_cast<uint32_t>(expression) >> 24) != 0; }
    uint16_t expression_offset() const { return static_cast<uint16_t>(expression); }
};
inline constexpr size_t stored_grid_cell_size = 44;

struct GridFontEntry
{
    FontSpec spec;
    uint16_t colours = 0xFF; // text index low four bits, background the next four; 15 keeps the current
    int text_colour() const { return colours & 0xF; }
    int back_colour() const { return (colours >> 4) & 0xF; }
};

enum class DecorationKind : int16_t
{
    text_block = 1,
    table = 3,
    group_box = 8,
};

enum TableFlags : int16_t
{
    table_frame = 0x0004,
    table_last_line = 0x0008,
    table_double_title_line = 0x0010,
    table_full_width = 0x0020,
    table_full_height = 0x0040,
    table_invert_title = 0x0080,
};

struct GridTable
{
    int16_t first_cell = 0;
    int16_t cell_count = 0;
    int16_t rows = 0;
    int16_t title_colour = -1;
    int16_t title_back = -1;
    int32_t total_width = 0; // characters in the resource, pixels once translated
    std::vector<int32_t> column_widths;
    std::vector<std::string> titles;
};

struct GridGroupBox
{
    int16_t pen_width = 0;
    int16_t corner = 0;
    int16_t fill = -1; // a standard colour, -1 none
    int16_t pattern = 0;
    FontSpec title_font;
    int16_t bevel = 0;
    int16_t bevel_style = 0;
    std::string title;
};

struct GridDecoration
{
    uint16_t flags = 0; // 0x8000 rectangle in pixels; the rest the kind's
    Rect rect;
    int16_t kind = 0;
    std::string text; // a text block's
    GridTable table;
    GridGroupBox box;

    bool in_pixels() const { return (flags & 0x8000) != 0; }
};

struct GridLayout
{
    uint16_t record_length = 0;
    uint16_t text_length = 0;
    int16_t fields_per_row = 0;
    int16_t row_count = 1;
    int16_t cells_per_row = 0;
    int16_t visible_rows = 1;
    int16_t row_step = 0;
    int16_t row_text_length = 0;
    int16_t first_shown = 0;
    int16_t end_shown = 0;
    Rect grid_rect;   // relative to the grid item
    Rect outer_rect;  // a click here beside the cells goes to the grid hook
    Rect second_rect; // the application's
    int16_t use_count = 0;
    uint16_t flags = 0;
    int16_t total_fields = 0;
    int16_t cell_count = 0;
    std::array<Color, 16> colours{};

    std::vector<FieldDesc> fields;
    std::vector<uint32_t> formats; // one per cell
    std::vector<GridCell> cells;
    std::vector<char> labels; // the strings area of the labels section, reached by offsets
    std::vector<GridDecoration> decorations;
    std::vector<GridFontEntry> fonts;

    bool repeated() const { return (flags & layout_repeated_rows) != 0; }
    // A NUL-terminated string of the labels section, or "" for an offset outside it.
    std::string_view string_at(int32_t offset) const;
    std::string_view label_of(const GridCell& cell) const;
};

// The block read from the bytes of a FORM resource, its repeated rows expanded;
// null when the bytes are too short for the offsets they give.
std::unique_ptr<GridLayout> read_grid_layout(std::span<const uint8_t> bytes);
// Repeats the first row's descriptors over every row, once.
void expand_grid_rows(GridLayout& layout);

// FORM `id` from the program's resources; null when it is missing or unreadable.
std::unique_ptr<GridLayout> GRLoadLayout(int32_t id);
// Frees the layout unless a grid still uses it and `force` is false.
void GRFreeLayout(std::unique_ptr<GridLayout>& layout, bool force);

} // namespace velto
