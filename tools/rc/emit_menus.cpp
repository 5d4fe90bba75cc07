// Menus, item lists and menu edits in their stored formats, and the C++
// names that code uses for them: menu::archive, menu::item::APRI, text::...
#include "emit_support.h"
#include "menus.h"
#include "platform/core/tag.h"
#include "platform/core/text.h"
#include "stored_bytes.h"

#include <map>

namespace velto::rc {
namespace {

// Option words of a Windows menu template: the first marks an entry that opens a submenu, the
// second the last entry at its level.
constexpr uint16_t menu_popup = 0x10;
constexpr uint16_t menu_end = 0x80;

uint32_t tag_value(std::string_view tag)
{
    return Tag::from_text(tag).value;
}

// A menu template's texts are UTF-16, ending with a zero.
void put_wide(std::string& out, std::string_view utf8)
{
    // The text passes through cp1252 so that one byte gives one UTF-16 unit. The cast keeps bytes
    // from 0x80 up from turning negative where char is signed.
    for (char c : utf8_to_cp1252(utf8))
        put16(out, cp1252_to_unicode(static_cast<unsigned char>(c)));
    put16(out, 0);
}

// "'APRI'Apri.../O": the tag between apostrophes, the label, the shortcut after a slash.
std::string item_text(const MenuLine& item)
{
    if (item.kind == MenuLine::Kind::separator)
        return "-";
    // A four-character tag with its apostrophes takes six bytes. item_list counts on that when it
    // cuts the tag off again.
    std::string text = "'" + item.tag + "'" + item.label;
    if (item.shortcut)
        text += std::string("/") + item.shortcut;
    return text;
}

std::string menu_template(const MenuSource& menu)
{
    std::string out;
    put16(out, 0); // version
    put16(out, 0); // no header
    // The popup is the only entry at the top level, hence also its last. A popup entry has no id
    // word, so its text follows at once.
    put16(out, menu_popup | menu_end);
    put_wide(out, "'" + menu.tag + "'" + menu.title);
    if (menu.items.empty()) { // a popup holds at least one item: a placeholder that loading drops
        put16(out, menu_end);
        put16(out, static_cast<uint16_t>(menu.number + 1));
        put_wide(out, "'####'");
    }
    for (size_t i = 0; i < menu.items.size(); ++i) {
        // Only the last item carries the end mark: three items get 0, 0 and 0x80. An empty menu
        // skips this loop, as its placeholder has already ended the popup.
        put16(out, i + 1 == menu.items.size() ? menu_end : 0);
        // The ids run parallel to the items, so there must be one for each item, separators
        // included.
        put16(out, menu.ids[i]);
        put_wide(out, item_text(menu.items[i]));
    }
    return out;
}

// Writes the list's tag and a 16-bit count, then for each item its tag, a length byte and the
// label.
std::string item_list(const MenuSource& list)
{
    std::string out;
    put32(out, tag_value(list.tag));
    put16(out, static_cast<uint32_t>(list.items.size()));
    for (const MenuLine& item : list.items) {
        bool separator = item.kind == MenuLine::Kind::separator;
        put32(out, tag_value(separator ? "____" : item.tag));
        // Dropping six bytes turns 'APRI'Apri/O into Apri/O, so the shortcut stays in the label.
        // The length byte below counts cp1252 bytes, which is why the conversion comes first.
        std::string label = separator ? "" : utf8_to_cp1252(item_text(item).substr(6));
        out += static_cast<char>(label.size());
        out += label;
        // The six bytes before the items are even, so padding the whole output keeps each item on
        // an even offset. Apri/O takes 4 + 1 + 6 = 11 bytes and gets one zero.
        if (out.size() & 1)
            out += '\0';
    }
    return out;
}

// A 16-bit count, then 24 bytes for each entry. Every entry's menu must be resolved beforehand,
// since its number is read whatever the action.
std::string menu_edits(const MenuEdit& edit)
{
    std::string out;
    put16(out, static_cast<uint32_t>(edit.entries.size()));
    for (const MenuEditEntry& entry : edit.entries) {
        put32(out, entry.mask1);
        put32(out, entry.mask2);
        put16(out, static_cast<uint16_t>(entry.test));
        put16(out, static_cast<uint16_t>(entry.action));
        put32(out, static_cast<uint32_t>(entry.resolved->number));
        // Only action 1 names an item and the menu it comes from. Other actions write zeros there,
        // which keeps the entries equally long.
        put32(out, entry.action == 1 ? tag_value(entry.item) : 0);
        put32(out, entry.action == 1 ? tag_value(entry.resolved->tag) : 0);
    }
    return out;
}

// A tag as a C++ name: digits cannot begin one.
std::string tag_name(const std::string& tag)
{
    return tag[0] >= '0' && tag[0] <= '9' ? "t_" + tag : tag;
}

// Only the C++ name gets the t_ prefix; the quoted tag stays as stored. 2ABC becomes
// t_2ABC{"2ABC"}.
void write_tags(std::ostream& header, const char* space, const std::vector<std::string>& tags)
{
    if (tags.empty())
        return;
    header << "namespace " << space << " {\n";
    for (const std::string& tag : tags)
        header << "inline constexpr Tag " << tag_name(tag) << "{\"" << tag << "\"};\n";
    header << "} // namespace " << space << "\n";
}

// Each tag is named once in the build: in the unit that first uses it.
std::vector<std::string> first_used_here(const Build& build, const std::string& unit, bool items)
{
    // emplace keeps the first unit seen for a tag, and every call walks the menus in the same
    // order, so all units agree on the owner. The map also sorts the names by tag.
    std::map<std::string, std::string> first;
    for (const MenuSource& menu : build.menus.menus) {
        if (!items && !menu.is_list)
            first.emplace(menu.tag, menu.unit);
        for (const MenuLine& item : items ? menu.items : std::vector<MenuLine>{})
            if (item.kind == MenuLine::Kind::item)
                first.emplace(item.tag, menu.unit);
    }
    std::vector<std::string> out;
    for (const auto& [tag, where] : first)
        if (where == unit)
            out.push_back(tag);
    return out;
}

void emit_menu_names(const Build& build, const std::string& unit, std::ostream& header)
{
    // Collected apart from the header, so that a unit with no names at all gets no empty menu
    // namespace.
    std::ostringstream menus, lists, edits;
    for (const MenuSource& menu : build.menus.menus)
        if (menu.unit == unit)
            (menu.is_list ? lists : menus) << "inline constexpr int32_t " << menu.name << " = " << menu.number
                                           << "; // " << menu.tag << "\n";
    for (const MenuEdit& edit : build.menus.edits)
        if (edit.unit == unit)
            edits << "inline constexpr int32_t " << edit.menu << " = " << edit.number << ";\n";
    std::ostringstream tags;
    write_tags(tags, "tag", first_used_here(build, unit, false));
    write_tags(tags, "item", first_used_here(build, unit, true));
    if (menus.str().empty() && lists.str().empty() && edits.str().empty() && tags.str().empty())
        return;
    header << "\nnamespace menu {\n" << menus.str();
    if (!lists.str().empty())
        header << "namespace list {\n" << lists.str() << "} // namespace list\n";
    if (!edits.str().empty())
        header << "namespace edit {\n" << edits.str() << "} // namespace edit\n";
    header << tags.str() << "} // namespace menu\n";
}

void emit_text_names(const Build& build, const std::string& unit, std::ostream& header)
{
    std::ostringstream texts;
    for (const TextTable& table : build.menus.tables) {
        if (table.unit != unit)
            continue;
        // The table's own tag gets a name too. Entries without a name are left out, and by_tag
        // tables leave the conversion of the entry's tag to the generated code.
        texts << "inline constexpr Tag " << table.name << "{\"" << table.tag << "\"};\n";
        for (const TextEntry& entry : table.entries)
            if (!entry.name.empty())
                texts << "inline constexpr TextKey " << entry.name << "{Tag(\"" << table.tag << "\"), "
                      << (table.by_tag ? "Tag(\"" + entry.tag + "\").value" : std::to_string(entry.key))
                      << "};\n";
    }
    if (!texts.str().empty())
        header << "\nnamespace text {\n" << texts.str() << "} // namespace text\n";
}

} // namespace

// Lists and edits are stored under # and their number, menu templates under M and theirs.
void compile_menus(Build& build)
{
    for (const MenuSource& menu : build.menus.menus)
        if (menu.is_list)
            build.blobs.push_back({menu.where, "ILIS", "#" + std::to_string(menu.number), item_list(menu)});
        else
            build.blobs.push_back(
                {menu.where, "MENU", "M" + std::to_string(menu.number), menu_template(menu)});
    for (const MenuEdit& edit : build.menus.edits)
        build.blobs.push_back({edit.where, "MDES", "#" + std::to_string(edit.number), menu_edits(edit)});
}

void emit_menus(const Build& build, const std::string& unit, std::ostream& header,
                std::set<std::string>& includes)
{
    emit_menu_names(build, unit, header);
    emit_picture_names(build, unit, header);
    // Held back until it is known whether there is any text, because only then does the unit need
    // the records/texts include.
    std::ostringstream texts;
    emit_text_names(build, unit, texts);
    std::vector<std::string> contexts;
    for (const ErrorContext& context : build.menus.contexts)
        if (context.unit == unit && context.tag != "none")
            contexts.push_back(context.tag);
    if (!contexts.empty())
        write_tags(texts << "\n", "context", contexts);
    if (!texts.str().empty())
        includes.insert("records/texts");
    header << texts.str();
}

} // namespace velto::rc
