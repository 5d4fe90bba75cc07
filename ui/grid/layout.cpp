/*
 * Turns the bytes of a stored grid layout into a GridLayout that owns its data. The reader checks
 * that the header and four sections lie inside the bytes, copies fields, formats and cells, then
 * splits the labels section into strings, decorations and fonts. Repeated rows are expanded last,
 * since that needs the field table and row counts. Cells refer to their strings by offset, which
 * string_at and label_of resolve within the bounds of the strings area.
 */
#include "ui/grid/layout.h"

#include "platform/graphics/stored_bytes.h"
#include "platform/shell/resources.h"

#include <cstring>

namespace velto {
namespace {

constexpr size_t header_size = 104;
// The colour table follows the header: 104 + 16 colours of 4 bytes = 168, the shortest input
// accepted.
constexpr size_t colour_table_end = 168;
constexpr size_t font_entry_size = 6;

using Reader = StoredBytes;

// Reads one 44-byte record; the caller makes sure that many bytes are there. Bytes 20 to 21 and 36
// to 39 are not taken over.
GridCell read_cell(const Reader& r, size_t at)
{
    GridCell c;
    c.label_x = r.i16(at);
    c.label_y = r.i16(at + 2);
    c.field_x = r.i16(at + 4);
    c.field_y = r.i16(at + 6);
    c.label_length = r.i16(at + 8);
    c.label_offset = r.i16(at + 10);
    c.text_offset = r.i16(at + 12);
    c.input_limit = r.i16(at + 14);
    c.text_length = r.i16(at + 16);
    c.display_width = r.i16(at + 18);
    c.flags = r.u16(at + 22);
    c.check_kinds = r.u16(at + 24);
    c.expression = r.i32(at + 26);
    c.help_kind = static_cast<HelpKind>(r.i16(at + 30));
    c.help_offset = r.i32(at + 32);
    c.value_font = r.i16(at + 40);
    c.label_font = r.i16(at + 42);
    return c;
}

std::string length_prefixed(const Reader& r, size_t at, size_t end, size_t* next)
{
    size_t n = at < end ? *r.bytes_at(at) : 0;
    // The count is cut to what is left before `end`, and the test avoids an unsigned wrap. A
    // length byte of 9 at 10 with end 15 yields 4 characters and sets `next` to 15.
    n = std::min(n, end > at + 1 ? end - at - 1 : 0);
    *next = at + 1 + n;
    return {reinterpret_cast<const char*>(r.bytes_at(at + 1)), n};
}

void read_table(const Reader& r, size_t at, size_t end, GridTable& t)
{
    t.first_cell = r.i16(at + 14);
    t.cell_count = r.i16(at + 16);
    t.rows = r.i16(at + 18);
    int16_t columns = r.i16(at + 20);
    t.title_colour = r.i16(at + 22);
    t.title_back = r.i16(at + 24);
    t.total_width = r.i16(at + 26);
    size_t p = at + 28;
    // Widths come first, then the titles. A record that ends early yields fewer of either than
    // `columns`, so the vectors' own sizes are what counts.
    for (int16_t i = 0; i < columns && p + 2 <= end; ++i, p += 2)
        t.column_widths.push_back(r.i16(p));
    for (int16_t i = 0; i < columns && p < end; ++i)
        t.titles.push_back(length_prefixed(r, p, end, &p));
}

void read_group_box(const Reader& r, size_t at, size_t end, GridGroupBox& b)
{
    b.pen_width = r.i16(at + 14);
    b.corner = r.i16(at + 16);
    b.fill = r.i16(at + 18);
    b.pattern = r.i16(at + 20);
    b.title_font = FontSpec{*r.bytes_at(at + 22), *r.bytes_at(at + 23), r.i16(at + 24)};
    b.bevel = r.i16(at + 30);
    b.bevel_style = r.i16(at + 32);
    // A negative stored length counts as an empty title; a length that is too large is cut at the
    // record's end.
    size_t n = static_cast<size_t>(std::max<int16_t>(r.i16(at + 34), 0));
    if (at + 36 <= end)
        b.title.assign(reinterpret_cast<const char*>(r.bytes_at(at + 36)), std::min(n, end - at - 36));
}

// Records from `at` to the end mark or `end`; each starts on an even offset.
std::vector<GridDecoration> read_decorations(const Reader& r, size_t at, size_t end)
{
    std::vector<GridDecoration> list;
    while (at + 14 <= end) {
        size_t length = r.u16(at);
        // A length of zero, or one shorter than the common 14-byte head, ends the list. Without
        // this test a zero length would never advance.
        if (length < 14 || at + length > end)
            break;
        GridDecoration d;
        d.flags = r.u16(at + 2);
        // Stored as top, left, bottom, right, hence the swapped offsets.
        d.rect = Rect{r.i16(at + 6), r.i16(at + 4), r.i16(at + 10), r.i16(at + 8)};
        d.kind = r.i16(at + 12);
        size_t record_end = at + length;
        if (d.kind == static_cast<int16_t>(DecorationKind::text_block)) {
            const char* s = reinterpret_cast<const char*>(r.bytes_at(at + 14));
            d.text.assign(s, strnlen(s, record_end - at - 14));
        } else if (d.kind == static_cast<int16_t>(DecorationKind::table)) {
            read_table(r, at, record_end, d.table);
        } else if (d.kind == 8 || d.kind < 1 || d.kind > 8) {
            // Kinds below 1 or above 8 are read as group boxes as well; 2 and 4 to 7 keep just
            // flags, rectangle and kind.
            read_group_box(r, at, record_end, d.box);
        }
        list.push_back(std::move(d));
        // Rounds up to even: a record of 15 bytes puts the next one 16 further on.
        at += (length + 1) & ~size_t{1};
    }
    return list;
}

} // namespace

// The view points into `labels` and holds only while the layout lives and that vector is
// unchanged. A string with no NUL ends with the area.
std::string_view GridLayout::string_at(int32_t offset) const
{
    if (offset < 0 || static_cast<size_t>(offset) >= labels.size())
        return {};
    const char* s = labels.data() + offset;
    return {s, strnlen(s, labels.size() - offset)};
}

// Labels go by their stored length, not by a NUL, and are cut at the end of the strings area. The
// view has the same lifetime as one from string_at.
std::string_view GridLayout::label_of(const GridCell& cell) const
{
    if (cell.label_length <= 0 || cell.label_offset < 0 ||
        static_cast<size_t>(cell.label_offset) >= labels.size())
        return {};
    size_t n = std::min<size_t>(cell.label_length, labels.size() - cell.label_offset);
    return {labels.data() + cell.label_offset, n};
}

std::unique_ptr<GridLayout> read_grid_layout(std::span<const uint8_t> bytes)
{
    Reader r(bytes);
    // Has to come before the reads below, which take fixed offsets up to the end of the colour
    // table.
    if (!r.fits(0, colour_table_end))
        return nullptr;
    size_t labels_at = r.u16(0), fields_at = r.u16(2), formats_at = r.u16(4), cells_at = r.u16(6);
    size_t labels_size = r.u16(8), fields_size = r.u16(10), formats_size = r.u16(12), cells_size = r.u16(14);
    // Offsets and sizes come from the data, so each section is checked before its loop reads from
    // it.
    if (!r.fits(labels_at, labels_size) || !r.fits(fields_at, fields_size) ||
        !r.fits(formats_at, formats_size) || !r.fits(cells_at, cells_size))
        return nullptr;

    auto layout = std::make_unique<GridLayout>();
    GridLayout& l = *layout;
    l.record_length = r.u16(16);
    l.text_length = r.u16(18);
    l.fields_per_row = r.i16(28);
    l.row_count = r.i16(30);
    l.cells_per_row = r.i16(32);
    l.visible_rows = r.i16(34);
    l.row_step = r.i16(36);
    l.row_text_length = r.i16(38);
    l.first_shown = r.i16(40);
    l.end_shown = r.i16(42);
    l.grid_rect = r.rect(44);
    l.outer_rect = r.rect(60);
    l.second_rect = r.rect(76);
    // Counts users in memory, so it starts at zero instead of coming from the resource.
    l.use_count = 0;
    l.flags = r.u16(98);
    l.total_fields = r.i16(100);
    l.cell_count = r.i16(102);
    for (size_t i = 0; i < 16; ++i)
        l.colours[i] = static_cast<Color>(r.i32(header_size + 4 * i));

    // This loop and the two after it take whole entries only; leftover bytes at a section's end
    // are ignored.
    for (size_t at = fields_at; at + stored_field_desc_size <= fields_at + fields_size;
         at += stored_field_desc_size)
        l.fields.push_back(read_field_desc(r.bytes_at(at)));
    for (size_t at = formats_at; at + 4 <= formats_at + formats_size; at += 4)
        l.formats.push_back(static_cast<uint32_t>(r.i32(at)));
    for (size_t at = cells_at; at + stored_grid_cell_size <= cells_at + cells_size;
         at += stored_grid_cell_size)
        l.cells.push_back(read_cell(r, at));
    // Cells and formats are paired by index, so every cell needs a format. A negative cell count
    // becomes a huge size and is refused here too.
    if (l.cells.size() != static_cast<size_t>(l.cell_count) || l.formats.size() < l.cells.size())
        return nullptr;

    // A negative offset means no decorations. With a section of 500 bytes, decorations at 300 and
    // fonts at 440, the strings take 0 to 299, the decorations 300 to 439, and the last 60 bytes
    // give 10 fonts.
    int16_t decorations_at = r.i16(20);
    size_t fonts_at = std::min<size_t>(r.u16(22), labels_size);
    size_t strings_end = decorations_at >= 0 ? std::min<size_t>(decorations_at, fonts_at) : fonts_at;
    const char* labels = reinterpret_cast<const char*>(r.bytes_at(labels_at));
    l.labels.assign(labels, labels + strings_end);
    if (decorations_at >= 0)
        l.decorations = read_decorations(r, labels_at + decorations_at, labels_at + fonts_at);
    for (size_t at = labels_at + fonts_at; at + font_entry_size <= labels_at + labels_size;
         at += font_entry_size)
        l.fonts.push_back(
            GridFontEntry{FontSpec{*r.bytes_at(at), *r.bytes_at(at + 1), r.i16(at + 2)}, r.u16(at + 4)});

    expand_grid_rows(l);
    return layout;
}

void expand_grid_rows(GridLayout& layout)
{
    if (!layout.repeated() || (layout.flags & layout_rows_expanded))
        return;
    size_t per_row = static_cast<size_t>(std::max<int16_t>(layout.fields_per_row, 0));
    // The first row is copied out because appending to `fields` may reallocate it. Descriptors
    // beyond that row are dropped.
    std::vector<FieldDesc> row(layout.fields.begin(),
                               layout.fields.begin() + std::min(per_row, layout.fields.size()));
    layout.fields = row;
    for (int16_t n = 1; n < layout.row_count; ++n)
        for (FieldDesc desc : row) {
            // Each row lies row_step bytes after the one before: with a step of 20, offset 6
            // becomes 26 in the second row and 46 in the third.
            desc.offset = static_cast<uint16_t>(desc.offset + n * layout.row_step);
            layout.fields.push_back(desc);
        }
    // Marks the work as done; a second call would otherwise rebuild the table.
    layout.flags |= layout_rows_expanded;
}

std::unique_ptr<GridLayout> GRLoadLayout(int32_t id)
{
    const ProgramResource* resource = OSLoadResource(grid_layout_resource_type, id, nullptr);
    if (!resource)
        return nullptr;
    const auto* bytes = reinterpret_cast<const uint8_t*>(resource->bytes.data());
    return read_grid_layout({bytes, resource->bytes.size()});
}

// Freeing nulls the caller's pointer; a layout still in use stays, and so does the pointer. With
// `force` it goes whatever the count, so no grid may touch it afterwards.
void GRFreeLayout(std::unique_ptr<GridLayout>& layout, bool force)
{
    if (layout && (layout->use_count == 0 || force))
        layout.reset();
}

} // namespace velto
