// The stored bytes of a grid layout: header, colour table, field table,
// format words, cells, then labels, help, decorations and fonts.
#include "layout_forms.h"
#include "platform/core/text.h"
#include "stored_bytes.h"

#include <algorithm>

namespace velto::rc {

namespace {

constexpr size_t header_size = 104;
constexpr size_t fields_at = 168;
constexpr int layout_version = 3;
constexpr uint16_t repeated_rows = 0x0100;
constexpr int help_text = 1, help_archive = 3, help_archives = 4;
// A list of archives that begins with it lists the open items of one customer or supplier.
constexpr std::string_view open_items_list = "APIL";
constexpr uint32_t end_of_archives = 0xFFFFFFFF;
constexpr uint16_t notify_hook = 0x4000; // the grid tells the program when the caret enters a helped cell
constexpr int first_font = -1, second_font = -2;

// The standard colours, 0x00BBGGRR.
constexpr uint32_t colours[16] = {0x000000, 0x00FFFF, 0x8000FF, 0x0000FF, 0xFFFF00, 0x00FF00,
                                  0xFF0000, 0xFFFFFF, 0x404040, 0x808080, 0xC0C0C0, 0xABABAB,
                                  0xC8D0D4, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};

// Labels: font 9, plain, 12 pixels, blue (6) on white (7).
constexpr int label_face = 9, label_size = 12, label_colours = 0x76;

struct Strings
{
    StoredWriter out;
    std::vector<int> label_at, help_at;
};

// A look-up without a help line of its own says how to reach its archive.
std::string help_line(const GridCellSource& cell)
{
    if (!cell.help.empty())
        return cell.help;
    if (cell.open_items)
        return "Ctrl+D: scegli la partita dall'elenco";
    if (!cell.lookup.empty())
        return "Ctrl+D: scegli dall'elenco   Ctrl+<: apri la scheda";
    return {};
}

bool helped(const GridCellSource& cell)
{
    return !cell.lookup.empty() || cell.open_items || !cell.help.empty();
}

bool any_help(const std::vector<const GridCellSource*>& cells)
{
    for (const GridCellSource* cell : cells)
        if (helped(*cell))
            return true;
    return false;
}

Strings strings_of(const std::vector<const GridCellSource*>& cells, bool labels)
{
    Strings s;
    for (const GridCellSource* cell : cells) {
        bool shown = labels && !cell->no_label && !cell->caption.empty();
        s.label_at.push_back(shown ? static_cast<int>(s.out.size()) : 0);
        if (shown)
            s.out.text(utf8_to_cp1252(cell->caption)).byte(0);
    }
    // Offset 0 means no help: a grid without labels starts its strings after a word.
    if (s.out.size() == 0 && any_help(cells))
        s.out.i16(0);
    for (const GridCellSource* cell : cells) {
        s.out.even();
        s.help_at.push_back(helped(*cell) ? static_cast<int>(s.out.size()) : 0);
        if (cell->open_items)
            s.out.i32(tag_value(open_items_list)).i32(*cell->open_items).i32(end_of_archives);
        else if (!cell->lookup.empty())
            s.out.i32(tag_value(cell->lookup));
        if (helped(*cell))
            s.out.text(utf8_to_cp1252(help_line(*cell))).byte(0);
    }
    s.out.even();
    return s;
}

void group_box(StoredWriter& out, const GridSection& section)
{
    std::string title = utf8_to_cp1252(section.title);
    size_t start = out.size();
    out.i16(0).i16(0x8000).i16(section.top).i16(section.left).i16(section.bottom).i16(section.right).i16(8);
    out.i16(0).i16(0).i16(-1).i16(0);                         // no plain frame, no fill
    out.byte(label_face).byte(1).i16(label_size).i32(-1);     // the title in bold
    out.i16(1).i16(0x22).i16(static_cast<int>(title.size())); // an etched frame
    out.text(title);
    out.patch16(start, static_cast<int>(out.size() - start));
    out.even();
}

// The table of a rows grid: its cells are placed under the column heads.
void table(StoredWriter& out, const Grid& grid, const std::vector<const GridCellSource*>& cells)
{
    constexpr int frame = 0x0004, last_line = 0x0008;
    size_t start = out.size();
    int left = metrics::margin + 2, top = metrics::margin + 2, total = 0;
    for (const GridCellSource* cell : cells)
        total += cell->label_x;
    out.i16(0).i16(0x8000 | frame | last_line).i16(top).i16(left).i16(top).i16(left).i16(3);
    out.i16(0)
        .i16(static_cast<int>(cells.size()) * grid.shown)
        .i16(grid.shown)
        .i16(static_cast<int>(cells.size()));
    out.i16(0).i16(12).i16(total); // black on the window grey
    for (const GridCellSource* cell : cells)
        out.i16(cell->label_x);
    for (const GridCellSource* cell : cells) {
        std::string title = utf8_to_cp1252(cell->caption);
        out.byte(static_cast<int>(title.size())).text(title);
    }
    out.patch16(start, static_cast<int>(out.size() - start));
    out.even();
}

void cell_record(StoredWriter& out, const GridCellSource& cell, int row, int text_at, const Strings& strings,
                 size_t index, bool repeated)
{
    int dy = repeated ? row : 0;
    bool label = !repeated && !cell.no_label && !cell.caption.empty();
    int length = label ? static_cast<int>(utf8_to_cp1252(cell.caption).size()) : 0;
    out.i16(label ? cell.label_x : 0).i16(label ? cell.label_y : 0);
    out.i16(cell.value_x).i16(cell.value_y + dy);
    out.i16(length).i16(label ? strings.label_at[index] : 0).i16(text_at);
    // A column's box fills the column, so a head wider than the value leaves no bare strip beside it.
    int display = repeated && !cell.list_button ? std::max(cell.display, cell.label_x - 1) : cell.display;
    out.i16(cell.input_limit).i16(cell.text_length).i16(display).i16(0);
    // Columns of rows are placed in characters, not pixels.
    out.i16(repeated ? cell.flags & ~0x8000 : cell.flags).i16(cell.check_kinds).i32(-1);
    int help_kind = cell.open_items        ? help_archives
                    : !cell.lookup.empty() ? help_archive
                    : cell.help.empty()    ? 0
                                           : help_text;
    out.i16(help_kind).i32(strings.help_at[index]).i32(0);
    out.i16(second_font).i16(repeated ? first_font : 0);
}

} // namespace

std::string grid_bytes(const Grid& grid)
{
    std::vector<const GridCellSource*> cells = grid.cells();
    bool repeated = grid.repeated();
    int per_row = static_cast<int>(cells.size()), shown = repeated ? grid.shown : 1;
    int cell_count = per_row * shown, row_text = 0;
    for (const GridCellSource* cell : cells)
        row_text += cell->text_length;

    Strings strings = strings_of(cells, !repeated);
    StoredWriter decorations;
    for (const GridSection& section : grid.sections)
        if (!section.title.empty())
            group_box(decorations, section);
    if (repeated)
        table(decorations, grid, cells);
    bool decorated = decorations.size() > 0;
    if (decorated)
        decorations.i16(0);

    size_t fields_size = 12 * cells.size(), formats_size = 4 * static_cast<size_t>(cell_count);
    size_t cells_size = 44 * static_cast<size_t>(cell_count);
    size_t formats_at = fields_at + fields_size, cells_at = formats_at + formats_size;
    size_t labels_at = cells_at + cells_size;
    size_t fonts_at = strings.out.size() + decorations.size();
    size_t labels_size = fonts_at + 6;

    StoredWriter out;
    for (size_t v :
         {labels_at, fields_at, formats_at, cells_at, labels_size, fields_size, formats_size, cells_size})
        out.i16(static_cast<int>(v));
    out.i16(grid.record_length).i16(row_text * shown);
    out.i16(decorated ? static_cast<int>(strings.out.size()) : -1).i16(static_cast<int>(fonts_at)).i32(0);
    out.i16(per_row).i16(grid.rows).i16(per_row).i16(shown);
    out.i16(repeated ? grid.record->size : 0).i16(repeated ? row_text : 0).i16(0).i16(cell_count);
    // A grid that scrolls in its item says how tall it is: the item's width, its own height; one that
    // scrolls sideways says its width too.
    std::array<int, 4> none{}, whole{0, 0, grid.width, grid.height},
        tall{0, 0, grid.sideways ? grid.width : 0, grid.height};
    for (const std::array<int, 4>& r :
         {grid.scrolled ? tall : none, grid.outer.value_or(whole), grid.second.value_or(none)})
        out.rect(r[0], r[1], r[2], r[3]);
    uint16_t flags = grid.flags | (repeated ? repeated_rows : 0) | (any_help(cells) ? notify_hook : 0);
    out.i16(0).i16(0).i16(layout_version).i16(flags);
    out.i16(per_row * grid.rows).i16(cell_count);
    for (uint32_t colour : colours)
        out.i32(colour);

    for (const GridCellSource* cell : cells)
        out.i32(tag_value(cell->tag)).i16(cell->type_word).i16(cell->size).i16(cell->offset).i16(1);
    for (int row = 0; row < shown; ++row)
        for (const GridCellSource* cell : cells)
            out.i32(cell->format);
    int text_at = 0;
    for (int row = 0; row < shown; ++row)
        for (size_t i = 0; i < cells.size(); ++i) {
            cell_record(out, *cells[i], row, text_at, strings, i, repeated);
            text_at += cells[i]->text_length;
        }
    out.text(strings.out.bytes).text(decorations.bytes);
    out.byte(label_face).byte(0).i16(label_size).i16(label_colours);
    return out.bytes;
}

} // namespace velto::rc
