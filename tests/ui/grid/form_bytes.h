/*
 * Plain structs go in and a complete little-endian byte vector comes out. form_bytes joins the
 * cell labels, works out where the sections start, then appends header, field descriptions,
 * formats, cells and labels through GridBytes in that order. Nothing is patched afterwards, so the
 * offsets in the header hold only while the bytes appended match the sizes computed up front. The
 * functions at the end fill a FormSpec with sample layouts for the tests.
 */
#pragma once
// Writes the bytes of a FORM resource from a short description, as the
// resource compiler would: every offset and size follows from the parts.

#include "platform/core/tag.h"
#include "storage/layout/field_desc.h"
#include "ui/grid/layout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velto::test {

// Describes a cell of the first visible row; form_bytes derives the later rows from it.
// text_length also moves the text offset of the cells that follow.
struct FormCell
{
    int16_t label_x = 0, label_y = 0, field_x = 0, field_y = 0;
    std::string label;
    int16_t input_limit = 0, text_length = 0, display_width = 0;
    uint16_t flags = 0x8000;
    uint16_t check_kinds = 0;
    uint32_t format = 0;
    int16_t value_font = -2, label_font = 0;
};

struct FormSpec
{
    std::vector<FieldDesc> fields; // one row of a repeated layout
    std::vector<FormCell> cells;   // the first visible row
    uint16_t flags = 0x4000;
    // row_step counts record bytes, not pixels. It and rows set the record length only when flags
    // has 0x0100.
    int16_t rows = 1, visible_rows = 1, row_step = 0;
    Rect grid{0, 0, 0, 0}; // relative to the grid item
    Rect outer{10, 130, 410, 250};
    Rect second{10, 260, 410, 280};
    std::vector<uint8_t> decorations; // ends with a zero length
};

class GridBytes
{
public:
    void u16(uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
    // Low half first. The cast to unsigned makes negatives well defined: -1 becomes four FF bytes.
    void i32(int32_t v) { u16(uint32_t(v) & 0xFFFF), u16(uint32_t(v) >> 16); }
    void rect(const Rect& r) { i32(r.left), i32(r.top), i32(r.right), i32(r.bottom); }
    // Overwrites two bytes already written, so at + 1 must lie below b.size(); nothing grows here.
    void put16(size_t at, uint32_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
    std::vector<uint8_t> b;
};

inline std::vector<uint8_t> form_bytes(const FormSpec& s)
{
    std::string strings;
    std::vector<int16_t> label_at;
    for (const FormCell& c : s.cells) {
        // An empty label adds no text and gets offset 0, the same as the first label; its zero
        // length in the cell tells them apart. In range_form the offsets are 0, 11 and 0.
        label_at.push_back(c.label.empty() ? 0 : int16_t(strings.size()));
        if (!c.label.empty())
            strings += c.label + '\0';
    }
    // Pads to an even length, so that decorations start on an even offset: 11 + 10 bytes of labels
    // become 22.
    if (strings.size() % 2)
        strings += '\0';
    size_t visible = s.cells.size() * size_t(s.visible_rows);
    size_t row_text = 0;
    for (const FormCell& c : s.cells)
        row_text += size_t(c.text_length);
    // 12, 4 and 44 are the bytes written below per field, format and cell. A value added to a cell
    // must change the 44 too, or labels_at points short of the labels.
    size_t fields_size = 12 * s.fields.size(), formats_size = 4 * visible, cells_size = 44 * visible;
    size_t labels_size = strings.size() + s.decorations.size() + 6;
    // 168 is the header's length: 104 bytes of numbers and rectangles, then 16 colours of 4 bytes.
    size_t fields_at = 168, formats_at = fields_at + fields_size, cells_at = formats_at + formats_size;
    size_t labels_at = cells_at + cells_size;
    bool repeated = s.flags & 0x0100;
    uint16_t record_length = 0;
    // Without repetition the record ends where its furthest field does, whatever order the fields
    // are in.
    for (const FieldDesc& f : s.fields)
        record_length = std::max<uint16_t>(record_length, uint16_t(f.end()));
    if (repeated)
        record_length = uint16_t(s.row_step * s.rows);

    GridBytes o;
    for (size_t v :
         {labels_at, fields_at, formats_at, cells_at, labels_size, fields_size, formats_size, cells_size})
        o.u16(uint32_t(v));
    o.u16(record_length);
    o.u16(uint32_t(row_text * s.visible_rows));
    // Decoration and font offsets count from the start of the labels section, not of the resource;
    // 0xFFFF stands for no decorations.
    o.u16(s.decorations.empty() ? 0xFFFF : uint32_t(strings.size()));
    o.u16(uint32_t(strings.size() + s.decorations.size()));
    o.i32(0);
    o.u16(uint32_t(s.fields.size())), o.u16(uint32_t(s.rows));
    o.u16(uint32_t(s.cells.size())), o.u16(uint32_t(s.visible_rows));
    o.u16(uint32_t(s.row_step)), o.u16(repeated ? uint32_t(row_text) : 0);
    o.u16(0), o.u16(uint32_t(visible));
    o.rect(s.grid), o.rect(s.outer), o.rect(s.second);
    o.u16(0), o.u16(0), o.u16(3), o.u16(s.flags);
    o.u16(uint32_t(s.fields.size() * s.rows)), o.u16(uint32_t(visible));
    const Color colours[16] = {rgb(0, 0, 0),
                               rgb(255, 255, 0),
                               rgb(255, 0, 128),
                               rgb(255, 0, 0),
                               rgb(0, 255, 255),
                               rgb(0, 255, 0),
                               rgb(0, 0, 255),
                               rgb(255, 255, 255),
                               rgb(64, 64, 64),
                               rgb(128, 128, 128),
                               rgb(192, 192, 192),
                               rgb(171, 171, 171),
                               rgb(212, 208, 200),
                               white,
                               white,
                               white};
    for (Color c : colours)
        o.i32(int32_t(c));
    for (const FieldDesc& f : s.fields) {
        // Grow first, then take data(): resizing may move the buffer.
        o.b.resize(o.b.size() + 12);
        write_field_desc(f, o.b.data() + o.b.size() - 12);
    }
    for (int16_t r = 0; r < s.visible_rows; ++r)
        for (const FormCell& c : s.cells)
            o.i32(int32_t(c.format));
    int16_t text_at = 0;
    for (int16_t r = 0; r < s.visible_rows; ++r)
        for (size_t i = 0; i < s.cells.size(); ++i) {
            const FormCell& c = s.cells[i];
            // Visible rows lie 17 pixels apart whatever row_step says, so the sixth row is 85
            // lower than the first.
            int16_t dy = int16_t(r * 17);
            o.u16(uint32_t(c.label_x)), o.u16(uint32_t(c.label_y + dy)), o.u16(uint32_t(c.field_x));
            // Labels belong to the first row; later rows keep the label offset but have length 0.
            o.u16(uint32_t(c.field_y + dy)), o.u16(r ? 0 : uint32_t(c.label.size())),
                o.u16(uint32_t(label_at[i]));
            o.u16(uint32_t(text_at)), o.u16(uint32_t(c.input_limit)), o.u16(uint32_t(c.text_length));
            o.u16(uint32_t(c.display_width)), o.u16(0), o.u16(c.flags), o.u16(c.check_kinds);
            o.i32(-1), o.u16(0), o.i32(0), o.i32(0), o.u16(uint32_t(c.value_font)),
                o.u16(uint32_t(c.label_font));
            // Runs on across rows: in hundred_rows the second row's code starts at 26 and its
            // description at 32.
            text_at = int16_t(text_at + c.text_length);
        }
    for (char ch : strings)
        o.b.push_back(uint8_t(ch));
    o.b.insert(o.b.end(), s.decorations.begin(), s.decorations.end());
    o.b.insert(o.b.end(), {9, 0, 12, 0, 0x76, 0}); // font 9, plain, 12, blue on white
    return o.b;
}

// The range selection of the resources' first layout: two codes and a group.
inline FormSpec range_form()
{
    FormSpec s;
    s.fields = {{Tag("DCOD"), 0, 10, 0, 1}, {Tag("ACOD"), 0, 10, 10, 1}, {Tag("GRUP"), 0, 2, 20, 1}};
    // Cells stand in the order of the fields, and here each text length equals the field's size.
    s.cells = {{20, 5, 95, 5, "Dal Codice", 10, 10, 10, 0x8034, 0x0010, 10},
               {230, 5, 295, 5, "al Codice", 10, 10, 10, 0x8034, 0x0010, 10},
               {0, 0, 175, 26, "", 2, 2, 2, 0x8000, 0, 2}};
    return s;
}

// A document's date and an amount above a thousand.
inline FormSpec date_and_amount()
{
    FormSpec s;
    // Stored size and shown text differ here: 2 bytes show as 8 characters and 8 bytes as 12, so
    // the record takes 10 bytes but the text 20.
    s.fields = {{Tag("DTDO"), 5, 2, 0, 1}, {Tag("IMPO"), 11, 8, 2, 1}};
    s.cells = {{20, 5, 120, 5, "Data documento", 6, 8, 8, 0x8000, 0, 8 | 0x400},
               {20, 27, 120, 27, "Importo", 12, 12, 12, 0x8000, 0, 12 | 0x200 | 0x400 | 0x20000}};
    return s;
}

// A hundred rows of a code and a description, ten shown.
inline FormSpec hundred_rows()
{
    FormSpec s;
    s.fields = {{Tag("RCOD"), 0, 6, 0, 1}, {Tag("RDES"), 0, 20, 6, 1}};
    s.cells = {{0, 0, 20, 5, "", 6, 6, 6, 0x8004, 0, 6}, {0, 0, 80, 5, "", 20, 20, 20, 0x8000, 0, 20}};
    s.flags = 0x4100;
    // A row is 6 + 20 = 26 bytes, so the record takes 2600, while 10 rows of 2 cells give 20
    // cells.
    s.rows = 100, s.visible_rows = 10, s.row_step = 26;
    s.grid = Rect{0, 0, 0, 200};
    return s;
}

} // namespace velto::test
