// Names for the code: each grid's buffer, field numbers and tags; the ids of
// forms, windows, control lists and members; the items' tags and slots, and
// the bits of their buttons.
#include "emit_support.h"
#include "layout_forms.h"
#include "menus.h"

#include <algorithm>
#include <cstdio>

namespace velto::rc {

namespace {

// An item tag as a name: "__OK" is ok, "FM01" fm01.
std::string tag_name(std::string_view tag)
{
    std::string out;
    for (char c : tag)
        if (c != '_')
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (out.empty() || (out[0] >= '0' && out[0] <= '9'))
        return "t" + out;
    // A tag such as AUTO names an item too.
    return is_cpp_keyword(out) ? out + "_" : out;
}

std::string snake_case(std::string_view camel)
{
    std::string out;
    for (char c : camel) {
        if (c >= 'A' && c <= 'Z') {
            if (!out.empty())
                out += '_';
            c = static_cast<char>(c - 'A' + 'a');
        }
        out += c;
    }
    return out;
}

// A field's name as a member of its grid's struct, clear of C++ words and of
// the struct's own members.
std::string field_name(std::string name)
{
    static const std::set<std::string> taken = {
        "id",     "tags", "Buffer",  "Field",  "and",   "or",     "not",   "default",
        "delete", "new",  "private", "public", "class", "struct", "union", "register",
        "return", "this", "export",  "auto",   "int",   "char",   "short", "signed"};
    for (char& c : name)
        if (c == '.' || c == '[')
            c = '_';
    std::erase(name, ']');
    return taken.count(name) ? name + "_" : name;
}

void emit_grid(const Grid& grid, std::ostream& out, std::set<std::string>& includes)
{
    if (!grid.own && grid.record->unit != grid.unit)
        includes.insert(grid.record->unit);
    std::string buffer = grid.record->name;
    if (grid.display) {
        // The record, then what the page only shows: the card copies the record's part by tag.
        buffer = grid.name + "Buffer";
        const std::string& shown = grid.display->name;
        out << "\n#pragma pack(push, 1)\n// The page of " << grid.record->name
            << " with the fields it only shows.\nstruct " << buffer << " : " << grid.record->name << ", "
            << shown << "\n{\n    void apply_defaults()\n    {\n        " << grid.record->name
            << "::apply_defaults();\n        " << shown
            << "::apply_defaults();\n    }\n};\n#pragma pack(pop)\n";
    }
    if (grid.repeated())
        buffer = "std::array<" + buffer + ", " + std::to_string(grid.rows) + ">";
    out << "\n// The grid " << grid.number << " and the buffer it edits.\nstruct " << grid.name << "\n{\n"
        << "    static constexpr int32_t id = " << grid.number << ";\n    using Buffer = " << buffer << ";\n";
    if (grid.repeated())
        out << "    // Field n of row r (from 0) is n + r * fields_per_row.\n"
            << "    static constexpr int16_t fields_per_row = " << grid.cells().size()
            << ", rows = " << grid.rows << ", rows_shown = " << grid.shown << ";\n";
    out << "    enum Field : int16_t\n    {\n";
    int number = 1;
    for (const GridCellSource* cell : grid.cells())
        out << "        " << field_name(cell->field) << " = " << number++ << ",\n";
    out << "    };\n    struct tags\n    {\n";
    for (const GridCellSource* cell : grid.cells())
        out << "        static constexpr Tag " << field_name(cell->field) << "{\"" << cell->tag << "\"};\n";
    out << "    };\n};\nstatic_assert(sizeof(" << grid.name << "::Buffer) == " << grid.record_length << ");\n"
        << "namespace grid {\ninline constexpr int32_t " << snake_case(grid.name) << " = " << grid.number
        << ";\n}\n";
}

// With a suffix, a tag such as AUTO needs no underscore of its own.
std::string suffixed_name(std::string_view tag, std::string_view suffix)
{
    std::string name = tag_name(tag);
    if (name.ends_with('_'))
        name.pop_back();
    return name + std::string(suffix);
}

// A bar's press reports the button's position, from 1.
void write_bar_buttons(const ItemSource& item, std::set<std::string>& named, std::ostream& out)
{
    if (item.kind != ItemKind::buttons || !item.bar)
        return;
    for (size_t i = 0; i < item.buttons.size(); ++i) {
        std::string name = suffixed_name(item.buttons[i].tag, "_button");
        if (named.insert(name).second)
            out << "inline constexpr uint32_t " << name << " = " << i + 1 << ";\n";
    }
}

// A group's value is a mask with a bit for each button, in order: a radio
// group's that of the button pressed, a check group's those checked; a bar
// enables its buttons by the same mask.
void write_button_bits(const ItemSource& item, std::set<std::string>& named, std::ostream& out)
{
    if (item.kind != ItemKind::buttons || item.buttons.empty() || item.buttons.size() > 32)
        return;
    auto write = [&](const std::string& name, uint32_t mask) {
        char value[16];
        std::snprintf(value, sizeof value, "0x%X", mask);
        if (named.insert(name).second)
            out << "inline constexpr uint32_t " << name << " = " << value << ";\n";
    };
    auto base = [](std::string_view tag) { return suffixed_name(tag, ""); };
    uint32_t all = 0;
    for (size_t i = 0; i < item.buttons.size(); ++i) {
        write(base(item.buttons[i].tag) + "_bit", uint32_t{1} << i);
        all |= uint32_t{1} << i;
    }
    write(base(item.tag) + "_all", all);
}

// A popup's value is the position of the entry chosen, from 1; named after the
// entries' tags where its menu is a plain list of them.
void write_popup_choices(const ItemSource& item, const Build& build, std::set<std::string>& named,
                         std::ostream& out)
{
    if (item.kind != ItemKind::popup)
        return;
    auto menu = std::find_if(build.menus.menus.begin(), build.menus.menus.end(), [&](const MenuSource& m) {
        return !m.is_list && (item.menu_name.empty() ? m.number == item.menu : m.name == item.menu_name);
    });
    if (menu == build.menus.menus.end() || menu->lines.empty() ||
        std::any_of(menu->lines.begin(), menu->lines.end(),
                    [](const MenuLine& line) { return line.kind != MenuLine::Kind::item; }))
        return;
    std::string popup = tag_name(item.tag);
    if (popup.ends_with('_'))
        popup.pop_back();
    for (size_t i = 0; i < menu->lines.size(); ++i) {
        std::string name = popup + "_" + tag_name(menu->lines[i].tag);
        if (name.ends_with('_'))
            name.pop_back();
        if (named.insert(name).second)
            out << "inline constexpr uint32_t " << name << " = " << i + 1 << ";\n";
    }
}

void emit_form(const FormSource& form, const Build& build, std::ostream& out)
{
    out << "\nnamespace form {\ninline constexpr int32_t " << form.name << " = " << form.number << ";\n}\n"
        << "namespace item::" << form.name << " {\ninline constexpr int32_t record_size = " << form.record
        << ";\n";
    std::set<std::string> named;
    for (const ItemSource& item : form.items) {
        if (named.insert(item.tag).second)
            out << "inline constexpr Tag " << tag_name(item.tag) << "{\"" << item.tag << "\"};\n";
        for (const ButtonSource& button : item.buttons)
            if (named.insert(button.tag).second)
                out << "inline constexpr Tag " << tag_name(button.tag) << "{\"" << button.tag << "\"};\n";
        write_button_bits(item, named, out);
        write_bar_buttons(item, named, out);
        write_popup_choices(item, build, named, out);
        for (const EditFieldSource& field : item.fields)
            if (named.insert(field.tag).second)
                out << "inline constexpr Tag " << tag_name(field.tag) << "{\"" << field.tag << "\"};\n";
        if (item.kind == ItemKind::grid)
            out << "inline constexpr int32_t " << tag_name(item.tag) << "_slot = " << *item.slot << ";\n";
        if (item.record_offset >= 0)
            out << "inline constexpr int32_t " << tag_name(item.tag) << "_offset = " << item.record_offset
                << ";\n";
        for (const EditFieldSource& field : item.fields)
            if (item.record_offset >= 0)
                out << "inline constexpr int32_t " << tag_name(field.tag) << "_offset = " << field.offset
                    << ";\n";
    }
    out << "} // namespace item::" << form.name << "\n";
}

} // namespace

void emit_forms(const Build& build, const std::string& unit, std::ostream& out,
                std::set<std::string>& includes)
{
    if (!build.forms)
        return;
    const Forms& forms = *build.forms;
    for (const auto& grid : forms.grids)
        if (grid->unit == unit && grid->record)
            emit_grid(*grid, out, includes);
    for (const FormSource& form : forms.forms)
        if (form.unit == unit)
            emit_form(form, build, out);
    for (const WindowSource& window : forms.windows)
        if (window.unit == unit)
            out << "namespace window {\ninline constexpr int32_t " << window.name << " = " << window.number
                << ";\n}\n";
    for (const ControlListSource& list : forms.lists)
        if (list.unit == unit)
            out << "namespace controls {\ninline constexpr int32_t " << list.name << " = " << list.number
                << ";\n}\n";
    for (const MemberTableSource& table : forms.members) {
        if (table.unit != unit)
            continue;
        out << "namespace member {\n";
        for (const MemberSource& member : table.members)
            if (!member.name.empty())
                out << "inline constexpr int32_t " << member.name << " = " << member.number << ";\n";
        out << "}\n";
    }
}

} // namespace velto::rc
