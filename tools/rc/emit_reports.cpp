// Report layouts: each cell of a section takes its field's tag, type, width
// and caption; then one description by lines and columns becomes both the
// items placed in points for page devices and the character stream of
// character printers. A column is 6 points and a line 12, at 10 points of a
// monospaced face, so the two agree.
#include "emit_support.h"
#include "layout_forms.h"
#include "model_reports.h"
#include "platform/core/text.h"
#include "stored_bytes.h"

#include <algorithm>
#include <map>

namespace velto::rc {

namespace {

// The low byte of a format word is the width in columns and the flags sit above it. The upper 16
// bits hold either a decimal scale or the number of a lookup rule. A code field has no scale, so
// the two never meet in one word.
enum : uint32_t
{
    format_right = 0x0100,
    format_separators = 0x0400,
    format_long_year = 0x0800,
    format_show_zero = 0x8000,
};

// Three separate words share this list: layout_ bits go into the layout record, section_ bits into
// a section's flags and item_ bits into an item's flags. Equal values such as 0x08 are therefore
// no clash, but a bit must not be carried from one group to another.
enum : uint32_t
{
    layout_bands_bound_body = 0x08,
    layout_landscape = 0x10,
    section_bold = 0x04,
    section_export = 0x08,
    section_by_lines = 0x20,
    section_floating = 0x80,
    item_condense = 0x0100, // a picture the program draws itself
    item_own_font = 0x8000,
    item_findable = 0x0080,
};

// These share one slot with field numbers, which count from 1. Being negative keeps them apart
// from a field.
enum : int32_t
{
    kind_text = -1,
    kind_picture = -2,
    kind_line = -3,
    kind_expression = -6,
    kind_page = -7,
    kind_date = -8,
    kind_time = -9,
};

// The three sizes must equal what section_bytes and item write, because the offsets are computed
// from them before the bytes are put together. Adding a value to a header means changing its size
// here too.
constexpr int mono_face = 11, body_points = 10, style_bold = 1;
constexpr int section_header = 96, descriptor_size = 12, item_header = 40;

// For width 14 and scale 2 the word is 0x0002050E: 0x0E columns, right aligned, with separators,
// and the scale in the third byte.
uint32_t decimal_format(int width, int scale)
{
    return static_cast<uint32_t>(width) | format_right | format_separators |
           static_cast<uint32_t>(scale) << 16;
}

// How a field prints: its width and format word; nullopt for what a report cannot show.
std::optional<uint32_t> format_of(const Field& field)
{
    switch (field.kind) {
    case Kind::text:
        return static_cast<uint32_t>(field.width);
    case Kind::code: // as wide as its archive's codes, stated or not
        return static_cast<uint32_t>(field.element_size);
    // Six columns hold the longest value, -32768, and the eleven of the next case hold
    // -2147483648.
    case Kind::i16:
        return 6 | format_right;
    case Kind::i32:
        return 11 | format_right;
    case Kind::day:
        return 10 | format_separators | format_long_year;
    case Kind::time:
        return 5 | format_separators;
    case Kind::amount:
    case Kind::pair:
    case Kind::decimal:
        return decimal_format(14, 2);
    case Kind::qty:
        return decimal_format(12, 3);
    case Kind::percent:
        return decimal_format(6, 2);
    default:
        return std::nullopt;
    }
}

// Only the low byte is the width, so flags, scale and rule drop out.
int width_of(uint32_t format)
{
    return static_cast<int>(format & 0xFF);
}

// Groups are passed over even when the name matches. The record stays owned by the build, and the
// caller reports the null result as an error.
const Record* record_named(const Build& build, const std::string& name)
{
    for (const auto& record : build.records)
        if (record->name == name && !record->is_group)
            return record.get();
    return nullptr;
}

// Works on the report source in place. It fills in the records, columns, formats, field numbers,
// rules, captions and compiled expressions that the byte writers below only read. An error is
// reported and the work goes on, so one run can show several.
class Resolver
{
public:
    Resolver(const Build& build, PoolWriter& pool, Diagnostics& diagnostics)
        : build_(build), pool_(pool), diagnostics_(diagnostics)
    {}

    void resolve(ReportSource& report)
    {
        // Looking up a new key inserts false, so a test in the loop is true only if an earlier
        // section has set the entry.
        std::map<std::string, bool> tags, names;
        std::map<SectionRole, bool> roles;
        for (ReportSectionSource& s : report.sections) {
            if (tags[s.tag] || names[s.name])
                diagnostics_.error(s.where, "section " + s.name + " " + s.tag + " is declared twice");
            // A second header or footer is one the report may put in place of the first.
            if (s.role == SectionRole::body && roles[s.role])
                diagnostics_.error(s.where, "the report has one body");
            tags[s.tag] = names[s.name] = roles[s.role] = true;
            if (!s.of.empty() && !(s.record = record_named(build_, s.of)))
                diagnostics_.error(s.where, "no record " + s.of);
        }
        // The order of the passes matters. Column heads copy the position, width, alignment and
        // caption of the body's cells, and those exist only once the body is resolved. Expressions
        // come last, when the records are bound and the lines are in their final form.
        for (ReportSectionSource& s : report.sections)
            if (!s.heading)
                resolve_section(report, s);
        for (ReportSectionSource& s : report.sections)
            if (s.heading)
                build_heading(report, s);
        for (ReportSectionSource& s : report.sections)
            for (ReportCompute& c : s.computes)
                c.code = compile_report_expression(build_, report, s, c, diagnostics_);
    }

private:
    const Build& build_;
    PoolWriter& pool_;
    Diagnostics& diagnostics_;

    // A code of another archive prints as it is, and a click on it in the preview opens its card.
    uint32_t lookup_rule(const Field& field)
    {
        // Stays 0 when no message has that name; otherwise the message number is passed on
        // negated.
        int refusal = 0;
        for (const Message& m : build_.messages)
            if (m.name == "code_not_found")
                refusal = m.number;
        return static_cast<uint32_t>(
            pool_.lookup(-refusal, field.target, field.code_key, description_tag(build_, field.target)));
    }

    void resolve_cell(const ReportSource& report, const ReportSectionSource& s, ReportCell& cell)
    {
        using enum ReportCell::Kind;
        uint32_t format = 0;
        // A date, time or page written in a line is the section's field of that name when it has one.
        if ((cell.kind == date || cell.kind == time || cell.kind == page) && !cell.name.empty() && s.record &&
            report_field(build_, *s.record, cell.name))
            cell.kind = field;
        if (cell.kind == field) {
            std::optional<ReportField> found =
                s.record ? report_field(build_, *s.record, cell.name) : std::nullopt;
            // The cell keeps the format it had, and the rest of its line is still checked. The
            // error keeps compile_reports from writing any bytes.
            if (!found)
                return diagnostics_.error(cell.where, "no field '" + cell.name + "' in section " + s.name);
            std::optional<uint32_t> shown = format_of(*found->field);
            if (!shown)
                return diagnostics_.error(cell.where, "field '" + cell.name + "' cannot be printed");
            format = *shown;
            // The rule number is kept apart from the format here, and place_cell later shifts it
            // into the upper 16 bits.
            if (found->field->kind == Kind::code)
                cell.rule = lookup_rule(*found->field);
            cell.field_number = found->number;
            cell.caption = found->field->caption;
        } else if (cell.kind == text) {
            // Measured after conversion, since one byte of the code page takes one column. An
            // accented letter such as "è" is two bytes in UTF-8 but prints in one.
            format = static_cast<uint32_t>(utf8_to_cp1252(cell.name).size());
        } else if (cell.kind == page) {
            format = 4 | format_right;
        } else if (cell.kind == date) {
            format = 10 | format_separators | format_long_year;
        } else if (cell.kind == time) {
            format = 5 | format_separators;
        } else if (cell.kind == barcode) {
            format = 18; // an EAN-13 code's 95 modules and its margins
        } else {
            format = static_cast<uint32_t>(report.columns);
        }
        // Replaces the low byte only, so alignment, separators and scale survive: 0x0002050E with
        // a stated width of 10 becomes 0x0002050A. Text is left out because its format keeps the
        // length of the text itself, while its stated width is that of the column it heads.
        if (cell.width && cell.kind != text)
            format = (format & ~0xFFu) | static_cast<uint32_t>(cell.width);
        if (cell.right)
            format |= format_right;
        if (cell.zero && cell.kind == field)
            format |= format_show_zero;
        cell.format = format;
    }

    void resolve_line(const ReportSource& report, const ReportSectionSource& s, ReportLineSource& line)
    {
        // The first column still free on the line, counting from 1.
        int next = 1;
        for (ReportCell& cell : line.cells) {
            resolve_cell(report, s, cell);
            // A cell without a stated column follows the one before it; 0 stands for none stated.
            cell.column = cell.at ? cell.at : next;
            if (cell.column < next)
                diagnostics_.error(cell.where, "the cell at column " + std::to_string(cell.column) +
                                                   " overlaps the one before, which ends at column " +
                                                   std::to_string(next - 1));
            // Everything but text leaves one blank column behind it. A date of 10 columns at
            // column 1 makes 12 the next free one, while a text of 5 there is followed directly at
            // column 6.
            next = cell.column + width_of(cell.format) + (cell.kind == ReportCell::Kind::text ? 0 : 1);
            // The last column counts as inside: a cell of 4 columns at 77 ends at 80 and fits a
            // report of 80.
            if (cell.column + width_of(cell.format) - 1 > report.columns)
                diagnostics_.error(cell.where, "the cell runs past column " + std::to_string(report.columns));
        }
    }

    void resolve_section(const ReportSource& report, ReportSectionSource& s)
    {
        for (ReportLineSource& line : s.lines)
            resolve_line(report, s, line);
    }

    // The firm and the date, the title and the page, the section's own lines, the column heads and a rule.
    // Without column heads the rule closes the lines above it: a gap there would only be blank lines.
    void build_heading(const ReportSource& report, ReportSectionSource& s)
    {
        using enum ReportCell::Kind;
        // The positions are counted back from the right edge. With 80 columns the firm takes 1 to
        // 60, the date 71 to 80, "Pag." 71 to 74 and the page number 77 to 80. In a narrow report
        // the firm shrinks to end at w - 12, which leaves room before the date. The firm is an
        // ordinary field, so the heading's record must have one of that name.
        int w = report.columns;
        std::vector<ReportLineSource> lines;
        Where at = s.where;
        lines.push_back({at, {{at, field, "firm", std::min(60, w - 12)}, {at, date, "", 0, w - 9}}});
        // The title must stay the first cell of the second line, because section_contents
        // recognises it by that place to print it bold.
        lines.push_back(
            {at, {{at, text, report.title}, {at, text, "Pag.", 0, w - 9}, {at, page, "", 0, w - 3}}});
        // The section's own lines are moved out here and come back with the new list below. They
        // have not been resolved before, as the first pass skips headings.
        for (ReportLineSource& own : s.lines)
            lines.push_back(std::move(own));
        if (std::vector<ReportCell> heads = column_heads(report); !heads.empty()) {
            lines.push_back({at, {}});
            lines.push_back({at, std::move(heads)});
        }
        lines.push_back({at, {{at, rule}}});
        s.lines = std::move(lines);
        for (ReportLineSource& line : s.lines)
            resolve_line(report, s, line);
    }

    // The captions of the body's first line, each over its column and aligned as its values are.
    static std::vector<ReportCell> column_heads(const ReportSource& report)
    {
        std::vector<ReportCell> heads;
        for (const ReportSectionSource& s : report.sections) {
            // The test for no lines also guards the call to front() below.
            if (s.role != SectionRole::body || s.lines.empty())
                continue;
            for (const ReportCell& cell : s.lines.front().cells) {
                // Texts, pages and other cells that are not fields get no head, nor does a field
                // without a caption.
                if (cell.kind != ReportCell::Kind::field || cell.caption.empty())
                    continue;
                ReportCell head{cell.where, ReportCell::Kind::text, cell.caption};
                // Takes the resolved column, not the stated one, which may be 0. Width and
                // alignment likewise come from the finished format, so stated overrides are
                // included.
                head.at = cell.column;
                head.width = width_of(cell.format);
                head.right = (cell.format & format_right) != 0;
                heads.push_back(head);
            }
        }
        return heads;
    }
};

// ---- The stored bytes ----------------------------------------------------------

struct SectionBytes
{
    // The same cells are written twice, as placed items and as a character stream. Both are filled
    // in one pass so that they stay in step.
    StoredWriter items;
    int item_count = 0;
    StoredWriter stream;
};

std::string text_of(const ReportCell& cell, int width)
{
    // Cut after conversion to single bytes, so that no character is split in half.
    std::string text = utf8_to_cp1252(cell.name);
    return text.substr(0, static_cast<size_t>(width));
}

// A text cell's width: its text, or the columns it heads.
int cell_width(const ReportCell& cell)
{
    if (cell.kind == ReportCell::Kind::text && cell.width)
        return cell.width;
    return width_of(cell.format);
}

void item(SectionBytes& out, int32_t kind, int line, const ReportCell& cell, uint32_t format,
          std::string_view data, uint16_t flags = 0, uint32_t look = 0)
{
    int left = (cell.column - 1) * report_column_points, top = line * report_line_points;
    int right = left + cell_width(cell) * report_column_points,
        bottom = top + cell.lines * report_line_points;
    if (kind == kind_line)
        top = bottom = top + report_line_points / 2;
    // The size counts the header and is rounded up to an even number, matching the padding at the
    // end of the item: 5 bytes of data give 45, stored as 46.
    size_t size = (item_header + data.size() + 1) & ~size_t{1};
    out.items.i32(out.item_count + 1).i32(kind).i16(static_cast<int>(size)).i16(flags);
    out.items.rect(left, top, right, bottom).i32(format).i32(look).i32(0).text(data).even();
    ++out.item_count;
}

void stream_text(StoredWriter& stream, std::string_view text)
{
    for (char c : text) {
        // Byte 1 opens a command in the stream, so a 1 within the text is doubled to be taken as a
        // character.
        if (c == 1)
            stream.byte(1);
        stream.byte(static_cast<unsigned char>(c));
    }
}

void stream_field(StoredWriter& stream, uint32_t format, int number)
{
    // The number goes out high byte first, in two bytes. A page, whose kind is -7, becomes FF F9.
    stream.byte(1).byte(6).i32(format);
    stream.byte((number >> 8) & 0xFF).byte(number & 0xFF);
}

uint32_t bold_look()
{
    // Face, style and size share one word: 11, 1 and 10 give 0x000A010B.
    return mono_face | style_bold << 8 | static_cast<uint32_t>(body_points) << 16;
}

// One cell as an item and in the stream; answers the columns the stream advanced.
int place_cell(SectionBytes& out, const ReportSource& report, const ReportCell& cell, int line, bool title)
{
    using enum ReportCell::Kind;
    int width = cell_width(cell);
    switch (cell.kind) {
    case field:
        // Shifting the rule in is possible because only code fields have one, and their format
        // leaves the upper half empty. Those same cells are marked findable.
        item(out, cell.field_number, line, cell, cell.format | cell.rule << 16, {},
             cell.rule ? uint16_t{item_findable} : uint16_t{0});
        stream_field(out.stream, cell.format | cell.rule << 16, cell.field_number);
        return width;
    case page:
    case date:
    case time: {
        int kind = cell.kind == page ? kind_page : cell.kind == date ? kind_date : kind_time;
        item(out, kind, line, cell, cell.format, {});
        stream_field(out.stream, cell.format, kind);
        return width;
    }
    case barcode:
        // Page devices only: a character printer has no bars to print.
        // Its picture number is not 0, which would ask the program about a sample print.
        item(out, kind_picture, line, cell, 0, std::string("\1\0\0\0", 4), item_condense);
        // The stream has not moved, so the gap before the next cell is counted from where the bar
        // code began.
        return 0;
    case rule:
        item(out, kind_line, line, cell, 0, {});
        // The stream holds a repeat command with the count and the character, not the dashes
        // themselves.
        out.stream.byte(1).byte(2).byte(report.columns).byte('-');
        return report.columns;
    case text:
        break;
    }
    std::string shown = text_of(cell, width);
    // The width here is that of the text actually shown, not of the column it heads; only the
    // alignment is carried over.
    uint32_t format = static_cast<uint32_t>(shown.size()) | (cell.format & format_right);
    item(out, kind_text, line, cell, format, shown, title ? uint16_t{item_own_font} : uint16_t{0},
         title ? bold_look() : 0);
    // A right-aligned head keeps to the right of its column in the stream too.
    int pad = (cell.format & format_right) ? width - static_cast<int>(shown.size()) : 0;
    // A head of 3 characters over a right-aligned column of 12 is preceded by 9 blanks, and the
    // answer is 12. A left-aligned one answers just 3, and the gap to the next cell makes up the
    // rest.
    if (pad > 0)
        out.stream.byte(1).byte(4).byte(0).byte(pad);
    stream_text(out.stream, shown);
    return pad + static_cast<int>(shown.size());
}

void expression_items(SectionBytes& out, const ReportSectionSource& s)
{
    // The item carries the source text, preceded by its length in two bytes with the high one
    // first, and then the compiled code. The stream carries only the code with its own length.
    // Both come ahead of the section's cells.
    for (const ReportCompute& c : s.computes) {
        std::string source = utf8_to_cp1252(c.text);
        std::string data;
        data += static_cast<char>(source.size() >> 8);
        data += static_cast<char>(source.size());
        data += source + c.code;
        ReportCell none{c.where};
        item(out, kind_expression, 0, none, 0, data);
        out.stream.byte(1)
            .byte(7)
            .byte(static_cast<int>(c.code.size() >> 8))
            .byte(static_cast<int>(c.code.size()) & 0xFF)
            .byte(0)
            .byte(0);
        out.stream.text(c.code);
    }
}

SectionBytes section_contents(const ReportSource& report, const ReportSectionSource& s)
{
    SectionBytes out;
    expression_items(out, s);
    // Byte 13 separates lines, so none follows the last one.
    for (size_t line = 0; line < s.lines.size(); ++line) {
        if (line > 0)
            out.stream.byte(13);
        // The column at which the stream now stands; place_cell answers how far it moved.
        int column = 1;
        std::vector<const ReportCell*> cells;
        for (const ReportCell& cell : s.lines[line].cells)
            cells.push_back(&cell);
        // The stream can only move to the right, so the cells must go in column order. Pointers
        // are sorted, which leaves the report itself untouched.
        std::sort(cells.begin(), cells.end(), [](auto a, auto b) { return a->column < b->column; });
        for (const ReportCell* cell : cells) {
            // The gap is a command with a count of blanks: from column 61 to a cell at 71 it skips
            // 10.
            if (cell->column > column)
                out.stream.byte(1).byte(4).byte(0).byte(cell->column - column);
            column = std::max(column, cell->column);
            bool title = s.heading && line == 1 && cell->kind == ReportCell::Kind::text && cell->column == 1;
            column += place_cell(out, report, *cell, static_cast<int>(line), title);
        }
    }
    // Ends the stream. It counts in the stream's size, and so in the offset of what follows.
    out.stream.byte(0);
    return out;
}

// Its lines, or more where a bar code reaches below the last.
int section_lines(const ReportSectionSource& s)
{
    // A bar code 5 lines high on the third line needs 2 + 5 = 7 lines, even when the section
    // declares only three.
    int lines = static_cast<int>(s.lines.size());
    for (size_t line = 0; line < s.lines.size(); ++line)
        for (const ReportCell& cell : s.lines[line].cells)
            lines = std::max(lines, static_cast<int>(line) + cell.lines);
    return lines;
}

uint32_t section_flags(const ReportSectionSource& s)
{
    uint32_t flags = s.bold ? uint32_t{section_bold} : 0u;
    if (s.exported)
        flags |= section_export;
    // A section is either placed by lines or floating, never both; everything but headers and
    // footers floats.
    if (s.role == SectionRole::header || s.role == SectionRole::footer)
        return flags | section_by_lines;
    return flags | section_floating;
}

// The parts follow one another as header, field descriptors, items and stream, and the offsets in
// the header are worked out in that same order. With 3 fields the items begin at 96 + 36 = 132.
// Changing the order of the parts means changing both the sums and the final writes.
std::string section_bytes(const Build& build, const ReportSource& report, const ReportSectionSource& s)
{
    std::vector<StoredField> fields = s.record ? stored_fields(build, *s.record) : std::vector<StoredField>{};
    int record_length = s.record ? s.record->size : 0;
    SectionBytes contents = section_contents(report, s);
    int lines = section_lines(s);
    size_t items_at = section_header + descriptor_size * fields.size();
    size_t stream_at = items_at + contents.items.size();
    size_t data_at = stream_at + contents.stream.size();
    bool footer = s.role == SectionRole::footer;
    int height = lines * report_line_points;
    StoredWriter out;
    out.i32(tag_value(s.tag)).i32(0).i32(section_flags(s));
    // The first number includes room for one record after the stream, and the second says where
    // that room begins. The record's bytes are not part of the result.
    out.i32(static_cast<int64_t>(data_at + record_length)).i32(static_cast<int64_t>(data_at));
    // A footer is measured upwards from its lower edge: two lines run from -24 to 0, where other
    // sections run from 0 to 24. The line numbers below follow the same rule.
    out.rect(0, footer ? -height : 0, report.columns * report_column_points, footer ? 0 : height);
    out.rect(0, 0, 0, 0);
    out.i16(footer ? -lines : 0).i16(lines);
    out.byte(mono_face).byte(0).i16(body_points).i32(0).i32(0);
    // A section without items stores offset 0 instead of pointing at the stream.
    out.i32(contents.item_count).i32(contents.item_count ? static_cast<int64_t>(items_at) : 0);
    out.i32(static_cast<int64_t>(stream_at)).i32(0);
    out.i16(static_cast<int>(fields.size())).i16(record_length).i32(0).i32(0);
    // The order must remain that of stored_fields, since the field numbers in items and stream are
    // positions in this table.
    for (const StoredField& f : fields)
        out.i32(f.tag.empty() ? 0 : tag_value(f.tag)).i16(f.type_word).i16(f.size).i16(f.offset).i16(f.count);
    out.text(contents.items.bytes).text(contents.stream.bytes);
    return out.bytes;
}

int section_id(const ReportSource& report, size_t index)
{
    // Report 3 has the ids from 97 to 127, and report 4 starts at 129. This is why a report may
    // have at most 31 sections. The layout's list and the names of the section blobs both come
    // from here and so agree.
    return report.number * 32 + static_cast<int>(index) + 1;
}

std::string layout_bytes(const ReportSource& report)
{
    // The first section declared with the role is the one named; a second header or footer appears
    // only in the list of ids at the end. A role nobody has gives 0.
    auto tag_of_role = [&](SectionRole role) -> int64_t {
        for (const ReportSectionSource& s : report.sections)
            if (s.role == role)
                return tag_value(s.tag);
        return 0;
    };
    StoredWriter out;
    // Cut to 63 bytes so that the 64 reserved always end with at least one zero.
    std::string name = utf8_to_cp1252(report.title).substr(0, 63);
    out.i32(0).i32(1).text(name).zeros(64 - name.size());
    out.i32(0).i32(0).i32(0).i32(layout_bands_bound_body | (report.landscape ? layout_landscape : 0u));
    out.i32(tag_of_role(SectionRole::header))
        .i32(tag_of_role(SectionRole::footer))
        .i32(tag_of_role(SectionRole::body));
    out.rect(0, 0, 0, 0).rect(0, 0, 0, 0).i32(0).i32(0).i32(0);
    out.i32(report.lines).i32(0).i32(static_cast<int64_t>(report.sections.size())).i32(0);
    for (size_t i = 0; i < report.sections.size(); ++i)
        out.i32(section_id(report, i));
    return out.bytes;
}

} // namespace

// Finds the field a report can refer to by name, with its number. Groups, repeated fields and
// unknown names give nullopt, as does a field without a matching stored descriptor.
std::optional<ReportField> report_field(const Build& build, const Record& record, std::string_view name)
{
    const Field* field = record.field(name);
    if (!field || field->count != 1 || field->kind == Kind::group)
        return std::nullopt;
    std::vector<StoredField> stored = stored_fields(build, record);
    for (size_t i = 0; i < stored.size(); ++i) {
        const StoredField& d = stored[i];
        // The descriptors are matched by offset and size rather than by name, and those with the
        // 0x8000 bit in their type word are passed over. They still count in the numbering,
        // because the position must fit the whole table.
        if (d.offset == field->offset && d.size == field->element_size && !(d.type_word & 0x8000)) {
            int number = static_cast<int>(i) + 1;
            // A field without a tag is known by its number: the third descriptor then has the key
            // 3.
            uint32_t key = d.tag.empty() ? static_cast<uint32_t>(number) : tag_value(d.tag);
            return ReportField{field, number, key, d.type_word};
        }
    }
    return std::nullopt;
}

// Works in two rounds: all reports are resolved and checked before the first blob is written, so
// an error in the last one leaves no half-finished set behind. The first round also changes the
// reports, filling in what the second reads.
void compile_reports(Build& build, Diagnostics& diagnostics)
{
    if (!build.reports)
        return;
    Resolver resolver(build, pool_of(build), diagnostics);
    std::map<int, bool> numbers;
    for (auto& report : build.reports->reports) {
        if (numbers[report->number])
            diagnostics.error(report->where,
                              "report " + std::to_string(report->number) + " is declared twice");
        numbers[report->number] = true;
        if (report->sections.size() > 31)
            diagnostics.error(report->where, "a report has at most 31 sections");
        resolver.resolve(*report);
    }
    // Any error already in the diagnostics stops the output, not just those found in reports.
    if (diagnostics.errors())
        return;
    for (const auto& report : build.reports->reports) {
        // The layout refers to its sections by id, and each is stored as its own blob under that
        // id.
        build.blobs.push_back(
            {report->where, "prla", "#" + std::to_string(report->number), layout_bytes(*report)});
        for (size_t i = 0; i < report->sections.size(); ++i)
            build.blobs.push_back({report->sections[i].where, "prmd",
                                   "#" + std::to_string(section_id(*report, i)),
                                   section_bytes(build, *report, report->sections[i])});
    }
}

// Writes the declarations for the reports of one unit: a struct with the report's id, the section
// tags and an alias for the record of a section that has one.
void emit_reports(const Build& build, const std::string& unit, std::ostream& out,
                  std::set<std::string>& includes)
{
    if (!build.reports)
        return;
    for (const auto& report : build.reports->reports) {
        if (report->unit != unit)
            continue;
        out << "\n// Report layout " << report->number << ", with a tag for each section and its record.\n";
        out << "struct " << report->name << "\n{\n    static constexpr int32_t id = " << report->number
            << ";\n";
        out << "    struct sections\n    {\n";
        for (const ReportSectionSource& s : report->sections)
            out << "        static constexpr Tag " << s.name << "{" << tag_literal(s.tag) << "};\n";
        out << "    };\n";
        for (const ReportSectionSource& s : report->sections) {
            if (!s.record)
                continue;
            // The alias names a type declared in another unit, so that unit is added to the
            // includes the caller collects.
            if (s.record->unit != unit)
                includes.insert(s.record->unit);
            out << "    using " << camel_case(s.name) << " = " << s.record->name << ";\n";
        }
        out << "};\n";
    }
}

} // namespace velto::rc
