// Where a grid's cells go, in pixels inside the grid item, and the pool of
// coded-field rules their format words point into.
#include "layout_forms.h"

#include <algorithm>

namespace velto::rc {

uint32_t tag_value(std::string_view tag)
{
    uint32_t value = 0;
    for (char c : tag)
        value = value << 8 | static_cast<unsigned char>(c);
    return value;
}

int PoolWriter::add(const std::string& rule)
{
    auto [at, added] = offsets_.emplace(rule, static_cast<int>(bytes_.size()));
    if (added)
        bytes_ += rule;
    return at->second;
}

// Kind 1: the code of a missing record, then {archive, key, field} triples.
int PoolWriter::lookup(int code, const std::string& archive, int key, const std::string& field)
{
    PoolWriter rule;
    rule.bytes_.clear();
    rule.words(1);
    rule.words(static_cast<uint16_t>(code));
    rule.words(1);
    rule.long_word(tag_value(archive));
    rule.long_word(static_cast<uint32_t>(key));
    rule.long_word(tag_value(field));
    return add(rule.bytes_);
}

// Kind 2: the code of a text no entry begins with, then the list's id.
int PoolWriter::code_list(int code, int32_t list)
{
    PoolWriter rule;
    rule.bytes_.clear();
    rule.words(2);
    rule.words(static_cast<uint16_t>(code));
    rule.long_word(static_cast<uint32_t>(list));
    return add(rule.bytes_);
}

// Kind 3: no code, then the format flags of the lire and of the euro amount (both amounts, not prices).
int PoolWriter::amount_pair()
{
    PoolWriter rule;
    rule.bytes_.clear();
    rule.words(3);
    rule.words(0);
    rule.words(0);
    rule.words(0);
    return add(rule.bytes_);
}

namespace {

int label_width(const GridCellSource& cell)
{
    if (cell.no_label || cell.caption.empty())
        return 0;
    return static_cast<int>(utf8_length(cell.caption)) * metrics::char_width + metrics::label_gap;
}

int lines_of(const GridCellSource& cell)
{
    return cell.display > 0 ? (cell.text_length + cell.display - 1) / cell.display : 1;
}

struct Box
{
    int left, top, right, bottom;
    bool meets(const Box& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// A value's width in pixels, with the list button the grid puts beside it.
int value_width_of(const GridCellSource& c)
{
    return metrics::value_width(c.display) + (c.list_button ? metrics::list_button_width : 0);
}

Box value_box(const GridCellSource& c)
{
    return {c.value_x - 1, c.value_y - 1, c.value_x + value_width_of(c) + 1,
            c.value_y + lines_of(c) * metrics::line + 1};
}

Box label_box(const GridCellSource& c)
{
    return {c.label_x, c.label_y, c.label_x + label_width(c) - metrics::label_gap, c.label_y + metrics::line};
}

} // namespace

namespace {

// Where the labels and values of a section's columns begin: the nth cells of
// its rows line up, each label column as wide as its longest label, as far as
// aligned columns fit in the row's width; the cells beyond them flow.
std::vector<Column> aligned_columns(const GridSection& section, int left, int first_labels)
{
    using namespace metrics;
    std::vector<Column> columns;
    for (size_t k = 0;; ++k) {
        int room = k == 0 ? first_labels : 0, end = 0;
        bool any = false;
        for (const GridLine& line : section.lines)
            if (k < line.cells.size()) {
                any = true;
                if (k > 0)
                    room = std::max(room, label_width(line.cells[k]));
            }
        if (!any)
            return columns;
        int x = k == 0 ? left : 0;
        if (k > 0)
            for (const GridLine& line : section.lines)
                if (k < line.cells.size())
                    x = std::max(x, columns[k - 1].value_x + value_width_of(line.cells[k - 1]) + gap);
        columns.push_back({x, x + room});
        for (const GridLine& line : section.lines)
            if (k < line.cells.size())
                end = std::max(end, x + room + value_width_of(line.cells[k]));
        if (end > max_row_width) {
            columns.pop_back();
            return columns;
        }
    }
}

// Whether a value of the row stands right over or under the label.
bool over(const GridCellSource& label, const GridLine& values)
{
    Box l = label_box(label);
    return std::any_of(values.cells.begin(), values.cells.end(), [&](const GridCellSource& value) {
        Box v = value_box(value);
        return l.left < v.right && v.left < l.right;
    });
}

// Whether a label of a row's further cells has a value of the row above right
// over it and one of the row below under it: rows are a pixel apart, so the
// values round it would frame it like a greyed field of its own.
bool framed_by_values(const GridLine& above, const GridLine& line, const GridLine& below)
{
    for (size_t i = 1; i < line.cells.size(); ++i)
        if (label_width(line.cells[i]) > 0 && over(line.cells[i], above) && over(line.cells[i], below))
            return true;
    return false;
}

// Such a row gets some air above and below; what follows moves down with it.
int air_framed_labels(std::vector<GridLine>& lines)
{
    std::vector<bool> framed(lines.size(), false);
    for (size_t k = 1; k + 1 < lines.size(); ++k)
        framed[k] = framed_by_values(lines[k - 1], lines[k], lines[k + 1]);
    int shift = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k > 0 && (framed[k] || framed[k - 1]))
            shift += metrics::row_air;
        for (GridCellSource& cell : lines[k].cells)
            cell.label_y += shift, cell.value_y += shift;
    }
    return shift;
}

bool any_pinned(const Grid& grid)
{
    for (const GridCellSource* cell : grid.cells())
        if (cell->label_at || cell->value_at)
            return true;
    return false;
}

} // namespace

// Places one row: at its section's columns, or else one cell after the other.
int GridResolver::place_line(GridLine& line, const std::vector<Column>& columns, int left, int first_labels,
                             int y)
{
    using namespace metrics;
    int x = left, tallest = 1, right = 0;
    for (size_t i = 0; i < line.cells.size(); ++i) {
        GridCellSource& cell = line.cells[i];
        bool aligned = i < columns.size() && !cell.label_at;
        Pixel label = cell.label_at.value_or(Pixel{aligned ? columns[i].label_x : x, y});
        int room = i == 0 ? first_labels : label_width(cell);
        int value_x = aligned ? columns[i].value_x : label.x + room;
        Pixel value = cell.value_at.value_or(Pixel{value_x, label.y});
        cell.label_x = label.x, cell.label_y = label.y;
        cell.value_x = value.x, cell.value_y = value.y;
        x = value.x + value_width_of(cell) + gap;
        right = std::max(right, value.x + value_width_of(cell));
        tallest = std::max(tallest, lines_of(cell));
        if (right > max_row_width)
            diagnostics_.error(cell.where, cell.field + " ends at " + std::to_string(right) +
                                               " pixels, past the row's " + std::to_string(max_row_width) +
                                               ": give it a smaller width or a row of its own");
    }
    line_right_ = std::max(line_right_, right);
    return y + tallest * pitch;
}

// The first cells' labels of all rows stand in one column, their values
// aligned after the longest; the further cells of a section's rows line up
// in columns of their own. Titled sections are framed, with even gaps.
void GridResolver::place_flow(Grid& grid)
{
    using namespace metrics;
    bool framed = std::any_of(grid.sections.begin(), grid.sections.end(),
                              [](const GridSection& s) { return !s.title.empty(); });
    int left = margin + (framed ? box_inset : 0), first_labels = 0;
    for (GridSection& section : grid.sections)
        for (GridLine& line : section.lines)
            if (!line.cells.front().label_at)
                first_labels = std::max(first_labels, label_width(line.cells.front()));
    int y = margin;
    line_right_ = 0;
    // A pinned cell keeps its place, so the rows round it keep their pitch.
    bool airy = !any_pinned(grid);
    for (size_t s = 0; s < grid.sections.size(); ++s) {
        GridSection& section = grid.sections[s];
        if (!section.title.empty()) {
            y += s > 0 && grid.sections[s - 1].title.empty() ? margin / 2 : 0;
            section.top = y;
            y += pitch + 2;
        }
        std::vector<Column> columns = aligned_columns(section, left, first_labels);
        for (GridLine& line : section.lines)
            y = place_line(line, columns, left, first_labels, y);
        if (airy)
            y += air_framed_labels(section.lines);
        if (!section.title.empty()) {
            section.bottom = y + 4;
            y = section.bottom + margin;
        }
    }
    for (GridCellSource* cell : grid.cells())
        y = std::max(y, cell->value_y + lines_of(*cell) * line + margin);
    grid.width = line_right_ + (framed ? box_inset + 2 : 0) + margin;
    grid.height = y + (framed ? 0 : margin / 2);
    for (GridSection& section : grid.sections) {
        section.left = margin / 2;
        section.right = grid.width - margin / 2;
    }
    check_overlaps(grid);
}

void GridResolver::check_overlaps(Grid& grid)
{
    std::vector<GridCellSource*> cells = grid.cells();
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = 0; j <= i; ++j) {
            const GridCellSource& a = *cells[i];
            const GridCellSource& b = *cells[j];
            bool labels = label_width(a) > 0, other = label_width(b) > 0;
            std::vector<std::pair<Box, Box>> pairs;
            if (i != j)
                pairs.push_back({value_box(a), value_box(b)});
            if (labels)
                pairs.push_back({label_box(a), value_box(b)});
            if (other && i != j)
                pairs.push_back({value_box(a), label_box(b)});
            if (labels && other && i != j)
                pairs.push_back({label_box(a), label_box(b)});
            for (const auto& [x, y] : pairs)
                if (x.meets(y)) {
                    diagnostics_.error(
                        a.where, a.field + (i == j ? "'s label overlaps its value" : " overlaps " + b.field));
                    return;
                }
        }
}

namespace {

// A column's width in characters. The grid widens a column with a list button
// by the button's pixels, so such a column holds its longest entry and the
// button, and its head as far as the button leaves it short.
int column_width(const GridCellSource& cell)
{
    using namespace metrics;
    int head = static_cast<int>(utf8_length(cell.caption)) + 1;
    if (!cell.list_button)
        return std::max(cell.display + 1, head);
    int head_beside_button = (head * char_width - list_button_width + char_width - 1) / char_width;
    return std::max(cell.display + 1, head_beside_button);
}

} // namespace

// A rows grid is a table: the captions are its column heads, and the cells
// are in columns of characters that the grid places under them.
void GridResolver::place_table(Grid& grid)
{
    using namespace metrics;
    GridLine& line = grid.sections.front().lines.front();
    int column = 0, buttons = 0;
    for (GridCellSource& cell : line.cells) {
        if (cell.display < cell.text_length)
            diagnostics_.error(cell.where, "a column shows its whole text: " + cell.field + " has " +
                                               std::to_string(cell.text_length) + " characters, not " +
                                               std::to_string(cell.display));
        int width = column_width(cell);
        cell.value_x = column;
        cell.value_y = 1;
        cell.label_x = width; // the column's width, for the table
        column += width;
        buttons += cell.list_button ? 1 : 0;
    }
    // Offsets in a layout are 16-bit once its rows are expanded.
    int cells = static_cast<int>(line.cells.size());
    int expanded = 168 + 12 * cells * grid.rows + 48 * cells * grid.shown;
    if (expanded > 32767)
        diagnostics_.error(grid.where,
                           "with its rows expanded the layout takes " + std::to_string(expanded) +
                               " bytes, past the 32767 its offsets reach: show fewer rows or columns");
    grid.width = margin + 2 + column * char_width + buttons * list_button_width + margin;
    // Rows that scroll sideways give the margin under the last row to the bar that stands there.
    grid.height = margin + (grid.shown + 1) * pitch + 1 + (grid.sideways ? 0 : margin);
    if (grid.width > max_row_width && !grid.sideways)
        diagnostics_.error(line.where, "the columns are " + std::to_string(grid.width) +
                                           " pixels wide, past " + std::to_string(max_row_width) +
                                           ": give some a smaller width, or scroll the grid sideways");
}

} // namespace velto::rc
