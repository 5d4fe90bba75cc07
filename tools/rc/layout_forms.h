#pragma once
// The steps between reading and writing windows, forms and grids.

#include "model_forms.h"

#include <map>
#include <optional>
#include <set>

namespace velto::rc {

// What the screen draws a grid with: a 12-pixel monospace for values and
// column heads, whose "M" is 7 pixels wide and whose line is 14 high.
namespace metrics {
inline constexpr int char_width = 7;
inline constexpr int line = 14;
inline constexpr int pitch = line + 3;
inline constexpr int margin = 8;
inline constexpr int gap = 16;                          // between a value and the next label on its row
inline constexpr int label_gap = 6;                     // between a label and its value
inline constexpr int row_air = 4;                       // round a row whose label values would frame
inline constexpr int box_inset = 10;                    // from a group's frame to its labels
inline constexpr int max_row_width = 760;               // what a window shows without scrolling sideways
inline constexpr int edit_pitch = 24, edit_height = 20; // the fields of a text item
inline constexpr int scroll_width = 16;
inline constexpr int list_button_width = 16; // the grid adds it to a cell with a list button
inline constexpr int max_grid_height = 420;  // so that a window fits an 800 x 600 screen
// The desktop of an 800-pixel screen is 796 wide; a window's border takes 8 of them.
inline constexpr int max_window_width = 788;
// A window this high, with its title bar and border (28 pixels more), opens whole on the desktop of an
// 800 by 600 screen, under the frame's title and menu bar.
inline constexpr int max_window_height = 510;
inline constexpr int value_width(int characters)
{
    return (characters + 1) * char_width - 3;
}
} // namespace metrics

inline constexpr int max_display = 60;
inline constexpr int min_choice_display = 4; // characters a choice on a page shows at least

namespace button {
inline constexpr int height = 22, min_width = 80, spacing = 8;
}
// Every button of a group is as wide as its longest text needs; with `fit`, as its own.
int button_width(const ItemSource& item, size_t index);
// Where a button of a row stands in it, and how wide the row of buttons is.
int button_left(const ItemSource& item, size_t index);
int buttons_width(const ItemSource& item);

size_t utf8_length(std::string_view text);

// The coded-field rules, each written once; offset 0 means no rule.
class PoolWriter
{
public:
    PoolWriter() { words(0); }
    int lookup(int code, const std::string& archive, int key, const std::string& field);
    int code_list(int code, int32_t list);
    int amount_pair();
    const std::string& bytes() const { return bytes_; }

private:
    void words(uint32_t word) { bytes_.push_back(char(word)), bytes_.push_back(char(word >> 8)); }
    void long_word(uint32_t value) { words(value & 0xFFFF), words(value >> 16); }
    int add(const std::string& rule);
    std::string bytes_;
    std::map<std::string, int> offsets_;
};

// The build's pool, made on first use: grids and reports write their rules into one.
PoolWriter& pool_of(Build& build);
// The archive's first listed text beside its code: what a found record is shown by.
std::string description_tag(const Build& build, const std::string& archive);

uint32_t tag_value(std::string_view tag);

// Where a column of a section's rows has its labels and its values.
struct Column
{
    int label_x = 0, value_x = 0;
};

class GridResolver
{
public:
    GridResolver(Build& build, Diagnostics& diagnostics, PoolWriter& pool);
    void resolve(Grid& grid);
    // Every stored field's rule for a list column: a code shows itself, a listed choice its text.
    void resolve_list_columns();

private:
    const Record* record_named(const std::string& name) const;
    const Message* message_named(const std::string& name, Where where);
    // The field a cell names; an element (`days[2]`, `pairs[0].debit`) gives its own tag.
    struct FoundField
    {
        const Field* field = nullptr;
        int offset = 0;
        std::optional<std::string> element_tag;
    };
    static FoundField find_field(const Record& record, const std::string& path);
    void resolve_cell(const Grid& grid, GridCellSource& cell);
    void resolve_coded(GridCellSource& cell, const Field& field);
    void resolve_switches(GridCellSource& cell, const Field& field);
    void resolve_choice(GridCellSource& cell, const Field& field);
    void resolve_lookup(GridCellSource& cell, const Field& field);
    void set_rule(GridCellSource& cell, int offset);
    int list_column_rule(const Field& field);
    void list_columns_of(const std::vector<Field>& fields);
    void place_flow(Grid& grid);
    int place_line(GridLine& line, const std::vector<Column>& columns, int left, int first_labels, int y);
    void place_table(Grid& grid);
    void check_overlaps(Grid& grid);

    Build& build_;
    Diagnostics& diagnostics_;
    PoolWriter& pool_;
    int line_right_ = 0;
};

void compile_templates(Build& build, Diagnostics& diagnostics);

} // namespace velto::rc
