// Menus across every source: names and tags resolved, copies expanded, and
// numbers and command ids given so that no two menus' commands can meet. A
// menu's items take number + position; the items that lists append at run
// time take the ids after them, so a menu's room also counts every list
// that may fill it.
#include "menus.h"
#include "platform/core/text.h"

#include <algorithm>
#include <map>

namespace velto::rc {
namespace {

// Item lists without a stated number start here too. Lists and menus are numbered apart:
// number_lists and number_menus share no record of what is taken, so a list 2000 and a menu 2000
// can both exist.
constexpr int32_t first_computed_number = 2000;
constexpr int32_t computed_step = 100;
// Commands must end at 29999 or below to stay distinct from submenu ids. An item that opens menu
// 2100 gets 30000 + 2100 = 32100. The messages about running out of range spell out 29999, so
// change them together with this.
constexpr int32_t submenu_base = 30000;    // an item whose id is above this opens a menu
// 252 bytes plus the two of "/X" make 254, which a length byte, at most 255, can hold. The message
// in check_items repeats the number.
constexpr size_t longest_list_label = 252; // a length byte, with room for "/X"
constexpr char reserved_shortcut = 'D';
// 32767 in decimal, as the message in check_code_lists spells it out; keep the two in step.
constexpr int64_t longest_code_list = 0x7FFF;

// Gives "file:line" for messages that point at an earlier declaration. The file pointer is
// followed unchecked, so it must not be null.
std::string at_line(Where where)
{
    return *where.file + ":" + std::to_string(where.line);
}

// Checks and numbers the menus, item lists, edits, texts and error contexts of one build, writing
// the results back into the build's own menu sources. Names are indexed and copies expanded first,
// since every later count of items relies on full item lists; then come list numbers, menu
// numbers, item ids and the edits that use them. Problems go to the diagnostics and do not throw.
// An object serves for a single run: a second would find each name declared already and append the
// ids again.
class MenuResolver
{
public:
    MenuResolver(Build& build, Diagnostics& diagnostics)
        : sources_(build.menus), build_(build), diagnostics_(diagnostics)
    {}

    void run()
    {
        index_names();
        for (MenuSource& menu : sources_.menus)
            expand(menu);
        // An unknown copy or a repeated name leaves item lists incomplete or ambiguous, and ranges
        // worked out from them would mean little. Errors found after this point do not stop the
        // remaining steps.
        if (diagnostics_.errors())
            return;
        for (MenuSource& menu : sources_.menus)
            check_items(menu);
        check_shortcuts();
        number_lists();
        number_menus();
        // A loop of its own after number_menus, because an item that opens a submenu needs that
        // menu's number, and the submenu may be declared later.
        for (MenuSource& menu : sources_.menus)
            give_ids(menu);
        for (MenuEdit& edit : sources_.edits)
            resolve_edit(edit);
        check_tables();
        check_contexts();
        check_code_lists();
    }

private:
    void index_names()
    {
        static const std::set<std::string> kept = {"tag", "item", "list", "edit"};
        for (MenuSource& menu : sources_.menus) {
            if (kept.count(menu.name))
                diagnostics_.error(menu.where, "'" + menu.name + "' names the generated menu::" + menu.name +
                                                   "; choose another name");
            check_word(menu.name, menu.where);
            // emplace keeps the first declaration, so a repeated name goes on meaning the first
            // one and the message can point to it.
            if (auto [at, added] = by_name_.emplace(menu.name, &menu); !added)
                diagnostics_.error(menu.where, "'" + menu.name + "' is declared twice; first at " +
                                                   at_line(at->second->where));
            if (!menu.is_list)
                menu_tags_.insert(menu.tag);
        }
        // A second pass, so that a list may stand before the menu whose tag it names.
        for (MenuSource& menu : sources_.menus)
            if (menu.is_list && !menu_tags_.count(menu.tag))
                diagnostics_.error(menu.where, "no menu has the tag " + menu.tag);
    }

    MenuSource* find(const std::string& name, Where where, const char* kind, bool want_list)
    {
        // A name of the wrong kind is reported just like a missing one. Callers get null after the
        // error is reported and need not report it again.
        auto found = by_name_.find(name);
        if (found == by_name_.end() || (want_list && !found->second->is_list) ||
            (!want_list && found->second->is_list)) {
            diagnostics_.error(where, "unknown " + std::string(kind) + " '" + name + "'");
            return nullptr;
        }
        return found->second;
    }

    // `items of` copies the other's items where it stands, however deep.
    void expand(MenuSource& menu)
    {
        // A menu whose items are filled in already, because an earlier one copied it, is not
        // expanded again.
        if (!menu.items.empty() || menu.lines.empty())
            return;
        if (!expanding_.insert(&menu).second)
            return diagnostics_.error(menu.where, "'" + menu.name + "' copies its own items");
        for (const MenuLine& line : menu.lines) {
            if (line.kind != MenuLine::Kind::copy) {
                menu.items.push_back(line);
                continue;
            }
            // Looked up directly and not through find, because both a menu and an item list may be
            // copied.
            auto found = by_name_.find(line.copy_of);
            if (found == by_name_.end()) {
                diagnostics_.error(line.where, "unknown menu or item list '" + line.copy_of + "'");
                continue;
            }
            // The copied menu is expanded first, so its own copies are in place before its items
            // are taken, and declaration order does not matter.
            expand(*found->second);
            menu.items.insert(menu.items.end(), found->second->items.begin(), found->second->items.end());
        }
        expanding_.erase(&menu);
    }

    void check_items(MenuSource& menu)
    {
        // Tags need to be unique within one menu after expansion, so an item copied in can clash
        // with one written there. The same tag in two different menus is no error.
        std::map<std::string, Where> tags;
        for (const MenuLine& item : menu.items) {
            if (item.kind != MenuLine::Kind::item)
                continue;
            if (item.tag == "____" || item.tag == "####")
                diagnostics_.error(item.where, "the tag " + item.tag +
                                                   " is kept for separators and "
                                                   "placeholders");
            if (auto [at, added] = tags.emplace(item.tag, item.where); !added)
                diagnostics_.error(item.where, "the tag " + item.tag + " is in '" + menu.name +
                                                   "' twice; first at " + at_line(at->second));
            // Measured after conversion, since the limit is in bytes of cp1252: an "é" counts as
            // one there but as two in UTF-8.
            if (menu.is_list && utf8_to_cp1252(item.label).size() > longest_list_label)
                diagnostics_.error(item.where, "an item list's label has at most 252 characters");
            if (!item.opens.empty()) {
                if (menu.is_list)
                    diagnostics_.error(item.where, "an item list's item opens no menu; a menu edit "
                                                   "adds the submenu");
                else
                    find(item.opens, item.where, "menu", false);
            }
        }
    }

    // A name becomes a C++ name.
    void check_word(const std::string& name, Where where)
    {
        if (is_cpp_keyword(name))
            diagnostics_.error(where, "'" + name + "' is a word of C++; choose another name");
    }

    // Ctrl and a key chooses one command wherever its menu stands; Ctrl+D is the grids' look-up.
    void check_shortcuts()
    {
        std::map<char, const MenuLine*> keys;
        // Goes through the lines as written, not the expanded items, so a copied item is met once,
        // where it is declared.
        for (const MenuSource& menu : sources_.menus)
            for (const MenuLine& item : menu.lines) {
                if (!item.shortcut)
                    continue;
                if (item.shortcut == reserved_shortcut)
                    diagnostics_.error(item.where, "Ctrl+D looks up a field's code; choose another key");
                auto [at, added] = keys.emplace(item.shortcut, &item);
                // The same key may stand in several menus if the tag is the same, as it then
                // chooses the same command.
                if (!added && at->second->tag != item.tag)
                    diagnostics_.error(item.where, std::string("Ctrl+") + item.shortcut +
                                                       " already chooses " + at->second->tag + " at " +
                                                       at_line(at->second->where));
            }
    }

    // The most items a menu may hold: its own and those of every list for its tag.
    int32_t room(const MenuSource& menu) const
    {
        // With 5 items of its own and lists of 3 and 4 for its tag, a menu has room for 12. Items
        // must be expanded by now. The result is at least 1, so an empty menu still takes up a
        // range.
        auto count = static_cast<int32_t>(menu.items.size());
        for (const MenuSource& list : sources_.menus)
            if (list.is_list && list.tag == menu.tag)
                count += static_cast<int32_t>(list.items.size());
        return std::max(count, 1);
    }

    void number_lists()
    {
        // Stated numbers are all gathered before any is computed, so one stated late in the
        // sources still keeps its number. With 2000 and 2001 stated, the first computed number is
        // 2002.
        std::map<int32_t, const MenuSource*> taken;
        for (const MenuSource& list : sources_.menus)
            if (list.is_list && list.stated_number)
                if (auto [at, added] = taken.emplace(list.number, &list); !added)
                    diagnostics_.error(list.where, "item list " + std::to_string(list.number) +
                                                       " is declared twice; first at " +
                                                       at_line(at->second->where));
        int32_t next = first_computed_number;
        for (MenuSource& list : sources_.menus)
            if (list.is_list && !list.stated_number) {
                while (taken.count(next))
                    ++next;
                list.number = next;
                taken.emplace(next, &list);
            }
    }

    // Both ends belong to the range: the menu's number itself and its last possible command id.
    struct Range
    {
        int32_t first, last;
        const MenuSource* menu;
    };

    const Range* overlap(int32_t first, int32_t last) const
    {
        // Ranges that share a single id meet: 2000 to 2012 and 2012 to 2020 overlap at 2012. The
        // pointer returned goes into ranges_ and must be used before the next push_back, which can
        // move the elements.
        for (const Range& range : ranges_)
            if (first <= range.last && range.first <= last)
                return &range;
        return nullptr;
    }

    // Stated numbers first, so that computed ones fill the room left.
    void number_menus()
    {
        for (const MenuSource& menu : sources_.menus)
            if (!menu.is_list && menu.stated_number)
                check_stated_range(menu);
        for (MenuSource& menu : sources_.menus)
            if (!menu.is_list && !menu.stated_number)
                place(menu);
    }

    void check_stated_range(const MenuSource& menu)
    {
        // Ids begin at number + 1, so the last is number + room. A menu at 29990 may have room for
        // 9, ending at 29999; with 10 it would reach 30000 and is refused.
        int32_t last = menu.number + room(menu);
        if (last >= submenu_base)
            diagnostics_.error(menu.where, "the commands of '" + menu.name + "' run to " +
                                               std::to_string(last) + ", past 29999");
        else if (const Range* other = overlap(menu.number, last))
            diagnostics_.error(menu.where, "the commands of '" + menu.name + "' (" +
                                               std::to_string(menu.number) + " to " + std::to_string(last) +
                                               ") meet those of '" + other->menu->name + "' at " +
                                               at_line(other->menu->where));
        // Recorded even after an error, so that later menus are still checked against it and
        // computed ones keep clear of it.
        ranges_.push_back({menu.number, last, &menu});
    }

    // The first free hundred from 2000 with room for all the menu's commands.
    void place(MenuSource& menu)
    {
        int32_t base = first_computed_number;
        // A menu with room for 99 at 2000 ends at 2099 and leaves 2100 free. With room for 100 it
        // ends at 2100, so the next menu goes to 2200.
        while (overlap(base, base + room(menu)))
            base += computed_step;
        if (base + room(menu) >= submenu_base)
            return diagnostics_.error(menu.where, "no room is left for the commands of '" + menu.name + "'");
        menu.number = base;
        ranges_.push_back({base, base + room(menu), &menu});
    }

    // Own items: number + position. A list's items are numbered by the menu at run time.
    void give_ids(MenuSource& menu)
    {
        for (size_t i = 0; i < menu.items.size(); ++i) {
            const MenuLine& item = menu.items[i];
            // The position counts every line left after expansion, also those that are not items,
            // so the third line of menu 2000 has id 2003 whatever stands before it. Inserting a
            // line shifts the ids after it.
            int32_t id = menu.number + static_cast<int32_t>(i) + 1;
            // A target that was not found has been reported by check_items; the item then keeps
            // its plain id. Menu numbers that passed the range checks stay below 30000, so the sum
            // fits 16 bits.
            if (auto submenu = by_name_.find(item.opens); !item.opens.empty() && submenu != by_name_.end())
                id = submenu_base + submenu->second->number;
            menu.ids.push_back(static_cast<uint16_t>(id));
        }
    }

    bool has_item(const MenuSource& menu, const std::string& tag) const
    {
        return std::any_of(menu.items.begin(), menu.items.end(), [&](const MenuLine& item) {
            return item.kind == MenuLine::Kind::item && item.tag == tag;
        });
    }

    // An edit takes its menu's number. A list it adds must fill that menu; the
    // item that opens a submenu must be the menu's or a list's added before it.
    void resolve_edit(MenuEdit& edit)
    {
        const MenuSource* menu = find(edit.menu, edit.where, "menu", false);
        if (!menu)
            return;
        edit.number = menu->number;
        // Keyed by the menu's number, which is why edits come after number_menus. The entries of a
        // second edit are still resolved, so their errors show too.
        if (auto [at, added] = edit_numbers_.emplace(edit.number, &edit); !added)
            diagnostics_.error(edit.where,
                               "'" + edit.menu + "' is edited twice; first at " + at_line(at->second->where));
        // The menu itself must be first: resolve_entry takes the expected tag from the front.
        std::vector<const MenuSource*> added{menu};
        for (MenuEditEntry& entry : edit.entries)
            resolve_entry(entry, edit, added);
    }

    // `added`: the menu and the lists that earlier entries add to it.
    void resolve_entry(MenuEditEntry& entry, const MenuEdit& edit, std::vector<const MenuSource*>& added)
    {
        // Action 0 adds an item list; any other action names a menu to be opened from an existing
        // item.
        bool adds_list = entry.action == 0;
        entry.resolved = find(entry.target, entry.where, adds_list ? "item list" : "menu", adds_list);
        if (!entry.resolved)
            return;
        const std::string& tag = added.front()->tag;
        // room counts lists by tag, so a list for another tag would bring in items that this
        // menu's range has no ids set aside for.
        if (adds_list && entry.resolved->tag != tag)
            diagnostics_.error(entry.where,
                               "'" + entry.target + "' fills " + entry.resolved->tag + ", not " + tag);
        // A list with the wrong tag is added all the same, so later entries that name its items
        // bring no further errors.
        if (adds_list)
            return added.push_back(entry.resolved);
        bool found = std::any_of(added.begin(), added.end(),
                                 [&](const MenuSource* list) { return has_item(*list, entry.item); });
        if (!found)
            diagnostics_.error(entry.where, "no item " + entry.item + " is in '" + edit.menu +
                                                "' or in a list added before this line");
    }

    void check_tables()
    {
        std::map<std::string, Where> ids;
        for (const TextTable& table : sources_.tables) {
            if (auto [at, added] = ids.emplace(table.tag, table.where); !added)
                diagnostics_.error(table.where, "the text table " + table.tag +
                                                    " is declared twice; first at " + at_line(at->second));
            if (table.tag == "FMER" || table.tag == "FMWA" || table.tag[0] == 'l')
                diagnostics_.error(table.where, "the id " + table.tag +
                                                    " is the messages' or a code list's; choose another");
            std::set<std::string> keys;
            // For tables not read by tag the first test fails and nothing is compared, so repeated
            // tags pass.
            for (const TextEntry& entry : table.entries)
                if (table.by_tag && !keys.insert(entry.tag).second)
                    diagnostics_.error(entry.where, "the text " + entry.tag + " is declared twice");
        }
        // The tables and their texts share the namespace text.
        std::map<std::string, Where> names;
        auto add = [&](const std::string& name, Where where) {
            check_word(name, where);
            if (auto [at, added] = names.emplace(name, where); !added)
                diagnostics_.error(where, "the text name " + name + " is declared twice; first at " +
                                              at_line(at->second));
        };
        for (const TextTable& table : sources_.tables) {
            add(table.name, table.where);
            // Entries without a name add nothing to the namespace and are passed over.
            for (const TextEntry& entry : table.entries)
                if (!entry.name.empty())
                    add(entry.name, entry.where);
        }
    }

    // A code list of the dictionary is read by position: its codes are positions.
    void check_code_lists()
    {
        for (const auto& list : build_.lists) {
            // Lists without an id are not held to these limits; their values may be anything.
            if (!list->id)
                continue;
            if (*list->id < 1 || *list->id > 999)
                diagnostics_.error(list->where, "a code list's id runs from 1 to 999");
            for (const Entry& entry : list->entries)
                if (entry.value < 1 || entry.value > longest_code_list)
                    diagnostics_.error(entry.where, "a code is its text's position, from 1 to 32767");
        }
    }

    void check_contexts()
    {
        std::map<std::string, Where> tags;
        for (const ErrorContext& context : sources_.contexts) {
            if (auto [at, added] = tags.emplace(context.tag, context.where); !added)
                diagnostics_.error(context.where, "the context " + context.tag +
                                                      " is declared twice; first at " + at_line(at->second));
            // Begun afresh for each context, so two contexts may both have a text for the same
            // error number.
            std::set<int32_t> numbers;
            // Testing for 0 first keeps it out of the set, so a repeated 0 gets the message about
            // 0 each time. error_lines runs parallel to errors: the same index gives the place of
            // the error.
            for (size_t i = 0; i < context.errors.size(); ++i)
                if (context.errors[i].first == 0 || !numbers.insert(context.errors[i].first).second)
                    diagnostics_.error(context.error_lines[i], context.errors[i].first == 0
                                                                   ? "0 is the context's own text"
                                                                   : "this error has a text already");
        }
    }

    MenuSources& sources_;
    const Build& build_;
    Diagnostics& diagnostics_;
    // Points into the menu sources, as do ranges_ and expanding_, so no menu may be added or moved
    // while the resolver runs.
    std::map<std::string, MenuSource*> by_name_;
    std::set<std::string> menu_tags_;
    // The menus whose copies are being followed at the moment; each leaves the set when its
    // expansion ends.
    std::set<const MenuSource*> expanding_;
    std::vector<Range> ranges_;
    std::map<int32_t, const MenuEdit*> edit_numbers_;
};

} // namespace

bool is_cpp_keyword(std::string_view name)
{
    // Built on the first call and kept. The views point to string literals, which last as long as
    // the program. The match is exact, so "Class" is no keyword here.
    static const std::set<std::string_view> words = {
        "alignas",  "alignof",   "and",      "asm",     "auto",     "bool",     "break",    "case",
        "catch",    "char",      "class",    "concept", "const",    "continue", "default",  "delete",
        "do",       "double",    "else",     "enum",    "explicit", "export",   "extern",   "false",
        "float",    "for",       "friend",   "goto",    "if",       "inline",   "int",      "long",
        "mutable",  "namespace", "new",      "not",     "operator", "or",       "private",  "protected",
        "public",   "register",  "requires", "return",  "short",    "signed",   "sizeof",   "static",
        "struct",   "switch",    "template", "this",    "throw",    "true",     "try",      "typedef",
        "typename", "union",     "unsigned", "using",   "virtual",  "void",     "volatile", "while",
        "xor"};
    return words.count(name) != 0;
}

void resolve_menus(Build& build, Diagnostics& diagnostics)
{
    MenuResolver(build, diagnostics).run();
    // Runs even if the menus had errors, so problems from both steps can be reported together.
    resolve_pictures(build, diagnostics);
}

} // namespace velto::rc
