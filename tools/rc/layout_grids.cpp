// Grids: each cell takes what its field says (tag, type, widths, checks and
// the coded-field rule it is shown through), then the cells are placed in a
// column of labels with their values aligned, group by group.
#include "layout_forms.h"
#include "stored_bytes.h"

#include <algorithm>

namespace velto::rc {

namespace {

template <typename Cell, typename Sections>
std::vector<Cell*> cells_of(Sections& sections)
{
    std::vector<Cell*> out;
    for (auto& section : sections)
        for (auto& line : section.lines)
            for (auto& cell : line.cells)
                out.push_back(&cell);
    return out;
}

} // namespace

std::vector<GridCellSource*> Grid::cells()
{
    return cells_of<GridCellSource>(sections);
}

std::vector<const GridCellSource*> Grid::cells() const
{
    return cells_of<const GridCellSource>(sections);
}

namespace {

enum FormatBits : uint32_t
{
    format_right = 0x0100,
    format_separators = 0x0400,
};

enum CellBits : uint16_t
{
    cell_pixels = 0x8000,
    cell_list_button = 0x4000,
    cell_password = 0x0400,
    cell_check_empty = 0x0080,
    cell_check_box = 0x0100,
    cell_no_select_all = 0x0020,
    cell_dotted = 0x0010,
    cell_upper = 0x0004,
    cell_skip = 0x0001,
};

constexpr uint16_t code_check_kinds = 0x0010; // upper-case letters and digits

struct Shape
{
    uint16_t type = stored_text;
    int text = 0;  // characters of its text
    int limit = 0; // characters the user types
    uint32_t format = 0;
};

uint32_t decimal_format(int width, int scale)
{
    return static_cast<uint32_t>(width) | format_right | format_separators |
           static_cast<uint32_t>(scale) << 16;
}

// How a stored field is shown; nullopt for what a grid cannot show.
std::optional<Shape> shape_of(const Field& field)
{
    switch (field.kind) {
    case Kind::text:
        return Shape{stored_text, field.width, field.width, static_cast<uint32_t>(field.width)};
    case Kind::code: // a code of another archive takes its width from that archive's key
        return Shape{stored_coded_text, field.element_size, field.element_size,
                     static_cast<uint32_t>(field.element_size)};
    case Kind::i16:
        return Shape{stored_integer, 6, 6, 6 | format_right};
    case Kind::i32:
        return Shape{stored_integer, 11, 11, 11 | format_right};
    case Kind::day: // "13/12/26", typed as six digits
        return Shape{stored_date, 8, 6, 8 | format_separators};
    case Kind::time:
        return Shape{stored_time, 5, 4, 5 | format_separators};
    case Kind::amount:
        return Shape{stored_decimal, 14, 14, decimal_format(14, 2)};
    case Kind::pair: // both amounts, shown in one currency through a rule of the pool
        return Shape{stored_coded_number, 14, 14, 14 | format_right};
    case Kind::decimal:
        return Shape{stored_decimal, 14, 14, decimal_format(14, 2)};
    case Kind::qty:
        return Shape{stored_decimal, 12, 12, decimal_format(12, 3)};
    case Kind::percent:
        return Shape{stored_decimal, 6, 6, decimal_format(6, 2)};
    case Kind::choice:
        return Shape{stored_coded_number, 0, 0, 0};
    default:
        return std::nullopt;
    }
}

int longest_text(const std::vector<Entry>& entries)
{
    size_t longest = 1;
    for (const Entry& entry : entries)
        longest = std::max(longest, utf8_length(entry.text));
    return static_cast<int>(longest);
}

} // namespace

size_t utf8_length(std::string_view text)
{
    size_t n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

GridResolver::GridResolver(Build& build, Diagnostics& diagnostics, PoolWriter& pool)
    : build_(build), diagnostics_(diagnostics), pool_(pool)
{}

const Record* GridResolver::record_named(const std::string& name) const
{
    for (const auto& record : build_.records)
        if (record->name == name)
            return record.get();
    return nullptr;
}

const Message* GridResolver::message_named(const std::string& name, Where where)
{
    for (const Message& message : build_.messages)
        if (message.name == name)
            return &message;
    diagnostics_.error(where, "unknown message '" + name + "'");
    return nullptr;
}

namespace {

// `days[2]`: the name and the element, else no element.
std::pair<std::string, std::optional<int>> split_element(const std::string& part)
{
    size_t open = part.find('[');
    if (open == std::string::npos || part.back() != ']')
        return {part, std::nullopt};
    std::string digits = part.substr(open + 1, part.size() - open - 2);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return {part, std::nullopt};
    return {part.substr(0, open), std::stoi(digits)};
}

// The place of an inner field among those that take element tags.
std::optional<size_t> tagged_position(const Record& group, const Field* inner)
{
    size_t position = 0;
    for (const Field& field : group.fields) {
        if (&field == inner)
            return position;
        if (field.kind != Kind::spare)
            ++position;
    }
    return std::nullopt;
}

} // namespace

// `address.town`: a field of a group field of the record; `days[2]` and
// `pairs[1].debit` an element, which a grid finds by the element's own tag.
GridResolver::FoundField GridResolver::find_field(const Record& record, const std::string& path)
{
    FoundField found;
    const Record* in = &record;
    const Field* array = nullptr;
    int element = 0;
    size_t start = 0;
    while (true) {
        size_t dot = path.find('.', start);
        auto [name, index] = split_element(path.substr(start, dot - start));
        const Field* field = in->field(name);
        if (!field)
            return {};
        found.offset += field->offset;
        if (index) {
            if (array || *index >= field->count || field->element_tags.empty())
                return {};
            array = field;
            element = *index;
            found.offset += element * field->element_size;
        }
        if (dot == std::string::npos) {
            found.field = field;
            break;
        }
        if (field->kind != Kind::group || !field->group || (field->count != 1 && !index))
            return {};
        in = field->group;
        start = dot + 1;
    }
    if (array) {
        size_t per_element = 1, position = 0;
        if (array->kind == Kind::group) {
            if (array == found.field)
                return {};
            std::optional<size_t> at = tagged_position(*array->group, found.field);
            if (!at)
                return {};
            per_element = array->element_tags.size() / static_cast<size_t>(array->count);
            position = *at;
        }
        found.element_tag = array->element_tags[static_cast<size_t>(element) * per_element + position];
    }
    return found;
}

void GridResolver::resolve(Grid& grid)
{
    grid.record = grid.own ? grid.own : record_named(grid.of);
    if (!grid.record)
        return diagnostics_.error(grid.where, "unknown record '" + grid.of + "'");
    if (grid.repeated() && grid.record->has_header())
        return diagnostics_.error(
            grid.where, "a rows grid repeats a group or a headerless rows record, not " + grid.record->name);
    if (grid.display && grid.repeated())
        return diagnostics_.error(grid.where, "a rows grid shows its rows' fields only: it takes no display");
    grid.record_length = grid.record->size * grid.rows + (grid.display ? grid.display->size : 0);
    if (grid.record_length > 32767)
        diagnostics_.error(grid.where, "the grid's record of " + std::to_string(grid.record_length) +
                                           " bytes is longer than a grid can edit (32767)");
    // A shown field under a tag of the record would be saved into it.
    for (const Field& shown : grid.display ? grid.display->fields : std::vector<Field>{})
        for (const Field& field : grid.record->fields)
            if (!shown.tag.empty() && shown.tag == field.tag)
                diagnostics_.error(shown.where, "the tag " + shown.tag + " is " + field.name + "'s in " +
                                                    grid.record->name +
                                                    ": a shown field needs a tag of its own");
    std::set<std::string> tags;
    for (GridCellSource* cell : grid.cells()) {
        resolve_cell(grid, *cell);
        if (!cell->tag.empty() && !tags.insert(cell->tag).second)
            diagnostics_.error(cell->where, "the tag " + cell->tag + " is shown twice in the grid");
    }
    if (grid.repeated() && grid.sections.size() + grid.sections.front().lines.size() != 2)
        diagnostics_.error(grid.where, "a rows grid has one row: its columns");
    if (diagnostics_.errors())
        return;
    if (grid.repeated())
        place_table(grid);
    else
        place_flow(grid);
}

void GridResolver::resolve_cell(const Grid& grid, GridCellSource& cell)
{
    FoundField found = find_field(*grid.record, cell.field);
    // Fields the page only shows follow the record in its buffer.
    if (!found.field && grid.display) {
        found = find_field(*grid.display, cell.field);
        found.offset += grid.record->size;
    }
    const Field* field = found.field;
    cell.offset = found.offset;
    if (!field)
        return diagnostics_.error(cell.where, "unknown field '" + cell.field + "' in " + grid.record->name);
    if (field->count != 1 && !found.element_tag)
        return diagnostics_.error(cell.where, cell.field + " has " + std::to_string(field->count) +
                                                  " elements; a grid shows single values");
    std::optional<Shape> shape = shape_of(*field);
    if (!shape)
        return diagnostics_.error(cell.where, cell.field + " is not shown in a grid: show its values");
    cell.resolved = field;
    cell.tag = found.element_tag.value_or(field->tag);
    if (cell.tag == "-")
        cell.tag.clear();
    if (cell.tag.empty())
        diagnostics_.error(cell.where, cell.field + " has no tag, which a grid finds its fields by");
    if (cell.caption.empty())
        cell.caption = field->caption;
    cell.size = field->element_size;
    cell.type_word = shape->type;
    cell.text_length = shape->text;
    cell.input_limit = shape->limit;
    cell.format = shape->format;
    resolve_coded(cell, *field);
    resolve_switches(cell, *field);
    // A width narrower than the text wraps it; a wider one gives a short code room to be seen and typed.
    cell.display = cell.width.value_or(std::min(cell.text_length, max_display));
    // On a page a short choice, such as Sì/No, left empty would be a stub beside its button: it gets the room
    // of a field. A table's column and an unlabelled box of a row of boxes keep their entries' width.
    if (!grid.repeated() && cell.list_button && !cell.width && !cell.no_label)
        cell.display = std::max(cell.display, min_choice_display);
}

// The code list whose texts a choice shows: its shared list, or the one made of its own entries.
static const CodeList* shown_list(const Field& field)
{
    if (field.list)
        return field.list->id ? field.list : nullptr;
    return field.inline_list;
}

// Look-ups and code lists go through rules of the pool.
void GridResolver::resolve_coded(GridCellSource& cell, const Field& field)
{
    bool looks_up = field.kind == Kind::code || (field.kind == Kind::choice && shown_list(field));
    if (cell.any_code && field.kind != Kind::code)
        diagnostics_.error(cell.where, "only a code of another archive keeps a code it lacks; " + cell.field +
                                           " looks nothing up");
    if (!cell.lookup_message.empty() && !looks_up)
        diagnostics_.error(cell.where,
                           "only a code of another archive or a choice of a code list answers with "
                           "a message of its own; " +
                               cell.field + " looks nothing up");
    if (field.kind == Kind::choice)
        resolve_choice(cell, field);
    if (field.kind == Kind::code)
        resolve_lookup(cell, field);
    if (field.kind == Kind::pair)
        set_rule(cell, pool_.amount_pair());
}

// The cell's flags: codes are upper case in a dotted frame; the rest as the row says.
void GridResolver::resolve_switches(GridCellSource& cell, const Field& field)
{
    cell.flags = cell_pixels;
    if (field.own_code || field.kind == Kind::code) {
        cell.flags |= cell_upper | cell_dotted | cell_no_select_all;
        cell.check_kinds = code_check_kinds;
    }
    if (cell.check_box && (field.kind != Kind::text || field.width != 1))
        diagnostics_.error(cell.where, "a check box shows a text of one character");
    const std::pair<bool, uint16_t> switches[] = {
        {cell.upper, cell_upper},         {cell.password, cell_password},
        {cell.check_box, cell_check_box}, {cell.list_button, cell_list_button},
        {cell.skip, cell_skip},           {cell.checked_empty, cell_check_empty}};
    for (const auto& [on, bits] : switches)
        if (on)
            cell.flags |= bits;
}

// A choice of a numbered code list shows the list's texts.
void GridResolver::resolve_choice(GridCellSource& cell, const Field& field)
{
    const std::vector<Entry>& entries = field.list ? field.list->entries : field.entries;
    cell.text_length = cell.input_limit = longest_text(entries);
    cell.format = static_cast<uint32_t>(cell.text_length);
    const CodeList* list = shown_list(field);
    if (!list) {
        cell.type_word = stored_integer; // no texts to show: its number
        cell.text_length = cell.input_limit = 2;
        cell.format = 2 | format_right;
        return;
    }
    const Message* refusal =
        message_named(cell.lookup_message.empty() ? "code_not_found" : cell.lookup_message, cell.where);
    if (refusal)
        set_rule(cell, pool_.code_list(-refusal->number, *list->id));
    // Its entries drop from a button: the grid asks for the list named by the rule.
    cell.list_button = true;
    cell.flags |= cell_list_button;
}

// A code of another archive is looked up there, and Ctrl+D lists it.
void GridResolver::resolve_lookup(GridCellSource& cell, const Field& field)
{
    cell.lookup = field.target;
    cell.lookup_key = field.code_key;
    // A rule without a message refuses nothing: the code stays as typed.
    if (cell.any_code) {
        set_rule(cell, pool_.lookup(0, field.target, field.code_key, description_tag(build_, field.target)));
        return;
    }
    const Message* refusal =
        message_named(cell.lookup_message.empty() ? "code_not_found" : cell.lookup_message, cell.where);
    if (refusal)
        set_rule(cell, pool_.lookup(-refusal->number, field.target, field.code_key,
                                    description_tag(build_, field.target)));
}

int GridResolver::list_column_rule(const Field& field)
{
    const CodeList* list = field.kind == Kind::choice ? shown_list(field) : nullptr;
    if (field.kind != Kind::code && !list)
        return 0;
    // Sources without the program's messages (a test's own records) get no rules.
    auto refusal = std::find_if(build_.messages.begin(), build_.messages.end(),
                                [](const Message& m) { return m.name == "code_not_found"; });
    if (refusal == build_.messages.end())
        return 0;
    if (list)
        return pool_.code_list(-refusal->number, *list->id);
    return pool_.lookup(-refusal->number, field.target, field.code_key,
                        description_tag(build_, field.target));
}

void GridResolver::list_columns_of(const std::vector<Field>& fields)
{
    for (const Field& field : fields) {
        if (field.kind == Kind::group && field.group)
            list_columns_of(field.group->fields);
        else if (int rule = list_column_rule(field))
            build_.list_rules[&field] = rule;
    }
}

void GridResolver::resolve_list_columns()
{
    for (const auto& record : build_.records)
        if (!record->is_group)
            list_columns_of(record->fields);
}

void GridResolver::set_rule(GridCellSource& cell, int offset)
{
    cell.pool_offset = offset;
    cell.format |= static_cast<uint32_t>(offset) << 16;
}

PoolWriter& pool_of(Build& build)
{
    if (!build.pool)
        build.pool = std::make_shared<PoolWriter>();
    return *build.pool;
}

std::string description_tag(const Build& build, const std::string& archive)
{
    for (const auto& record : build.records) {
        if (record->tag != archive)
            continue;
        for (const ListColumnSource& column : record->columns)
            if (const Field* f = record->field(column.field); f && f->kind == Kind::text && !f->own_code)
                return f->tag;
        for (const Field& f : record->fields)
            if (f.kind == Kind::text && !f.own_code && !f.tag.empty())
                return f.tag;
    }
    return {};
}

} // namespace velto::rc
