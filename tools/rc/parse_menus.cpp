// Menus, item lists, menu edits, text tables and error contexts from blocks
// of lines.
#include "menus.h"

namespace velto::rc {
namespace {

// A menu's words: names and tags by their own tests, numbers as wide as a source writes them.
class Words : public LineWords
{
public:
    using LineWords::LineWords;

    // Peeks without consuming, so read_test can see that `add` or `submenu` comes next and leave
    // it for read_edit_entry to take. Quoted text never matches, even when its content equals the
    // word.
    bool next_is(std::string_view word) const { return !done() && !quoted() && peek() == word; }
    // The word is consumed only when the test accepts it. On a mismatch the position stays put and
    // nothing is reported, so callers can try an optional word and go on to the next possibility.
    // The test is a plain function pointer, so a lambda passed here must not capture.
    std::optional<std::string> word(bool (*fits)(std::string_view))
    {
        if (done() || quoted() || !fits(peek()))
            return std::nullopt;
        return take();
    }
    std::optional<int64_t> number()
    {
        auto value = done() || quoted() ? std::nullopt : number_of(peek());
        // Adds one when a number was read and zero otherwise, so a word that is no number stays
        // available to the next reader.
        at_ += value.has_value();
        return value;
    }
    bool finish() { return done() || fail("the end of the line"); }
};

bool tag_word(std::string_view word)
{
    return is_tag(word);
}

// `ctrl+X`: the item's shortcut, one letter or digit.
std::optional<char> shortcut_of(Words& words)
{
    // Three outcomes: nullopt when the word is no shortcut at all, the key when it is valid, and
    // '\0' after an error has been reported for a bad key.
    auto word = words.word([](std::string_view w) { return w.starts_with("ctrl+"); });
    if (!word)
        return std::nullopt;
    // `ctrl+` fills indexes 0 to 4, so a well-formed word has six characters with the key at index
    // 5. `ctrl+AB` has seven, gives 0, and fails both ranges below; so does `ctrl+a`, since lower
    // case is not accepted.
    char key = word->size() == 6 ? (*word)[5] : 0;
    if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')))
        return words.fail("ctrl+ and one capital letter or digit"), '\0';
    return key;
}

// `TAG "label" [ctrl+X] [opens name]`, `-`, or `items of name`.
std::optional<MenuLine> read_menu_line(const Line& line, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    MenuLine out{line.where};
    if (words.take("-")) {
        out.kind = MenuLine::Kind::separator;
    } else if (words.take("items")) {
        auto name = words.take("of") ? words.word(is_lower_name) : std::nullopt;
        if (!name)
            return words.fail("items of and the name of a menu or item list"), std::nullopt;
        out.kind = MenuLine::Kind::copy;
        out.copy_of = *name;
    } else {
        auto tag = words.word(tag_word);
        // The label is tried only once a tag was found, so a missing tag yields one error, and the
        // state of `tag` then tells which part to name in it.
        auto label = tag ? words.text() : std::nullopt;
        if (!label)
            return words.fail(tag ? "the item's label" : "an item's tag, - or items of"), std::nullopt;
        out.tag = *tag;
        out.label = *label;
        if (auto key = shortcut_of(words))
            out.shortcut = *key;
        if (words.take("opens")) {
            auto submenu = words.word(is_lower_name);
            if (!submenu)
                return words.fail("the name of the menu the item opens"), std::nullopt;
            out.opens = *submenu;
        }
    }
    if (!words.finish())
        return std::nullopt;
    // Lines nested under an item are reported at the first of them, but the item itself is still
    // returned and joins its menu.
    if (!line.children.empty())
        diagnostics.error(line.children.front().where, "nothing belongs under a menu item");
    return out;
}

// `menu [N] name TAG "title"` or `item_list [N] name for TAG`, items under it.
void read_menu(const Line& line, const std::string& unit, MenuSources& sources, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    MenuSource menu{line.where};
    menu.unit = unit;
    menu.is_list = words.take("item_list");
    if (!menu.is_list)
        words.take("menu");
    // The number is optional. When the next word is not a number nothing is consumed and the name
    // is read from that same word, with `stated_number` left as it was.
    if (auto number = words.number()) {
        // The range check comes before the narrowing to int32_t. Returning here means the menu is
        // not added to the sources and its item lines are not read.
        if (*number < 1 || *number >= 30000)
            return (void)words.fail("a number from 1 to 29999");
        menu.number = static_cast<int32_t>(*number);
        menu.stated_number = true;
    }
    auto name = words.word(is_lower_name);
    if (!name)
        return (void)words.fail("a name in lower case");
    menu.name = *name;
    if (menu.is_list && !words.take("for"))
        return (void)words.fail("for and the tag of the menu the list fills");
    auto tag = words.word(tag_word);
    if (!tag)
        return (void)words.fail("the menu's four-character tag");
    menu.tag = *tag;
    if (!menu.is_list) {
        auto title = words.text();
        if (!title)
            return (void)words.fail("the menu's title");
        menu.title = *title;
    }
    if (!words.finish())
        return;
    // A bad item line is dropped by itself: read_menu_line has reported it, and the menu is still
    // stored with its remaining lines in source order.
    for (const Line& child : line.children)
        if (auto item = read_menu_line(child, diagnostics))
            menu.lines.push_back(std::move(*item));
    sources.menus.push_back(std::move(menu));
}

// `when all M`, `when any M [not_only [M2] | none M2 | and_any M2]`, `when only M`.
bool read_test(Words& words, MenuEditEntry& entry)
{
    // Reads one 32-bit mask. The value is compared while still 64 bits wide, so a negative or too
    // large number is refused rather than wrapped by the cast.
    auto mask = [&](uint32_t& out) {
        auto value = words.number();
        if (!value || *value < 0 || *value > 0xFFFFFFFF)
            return words.fail("a mask of the menu option word");
        out = static_cast<uint32_t>(*value);
        return true;
    };
    // The comma operator sets the test code first, then returns whether the mask could be read.
    // Codes: all 1, any 2, only 3; after `any M`, a bare not_only 4, none 5, and_any 6, not_only
    // with a second mask 7.
    if (words.take("all"))
        return entry.test = 1, mask(entry.mask1);
    if (words.take("only"))
        return entry.test = 3, mask(entry.mask1);
    if (!words.take("any"))
        return words.fail("all, any or only");
    if (!mask(entry.mask1))
        return false;
    entry.test = 2;
    if (words.take("not_only")) {
        entry.test = 4;
        // The second mask is optional here, so the following word decides. `when any 3 not_only
        // add extras` gives test 4 and leaves mask2 alone; `when any 3 not_only 8 add extras`
        // gives test 7 with mask2 = 8. A new action word in read_edit_entry must be added to this
        // check too.
        if (words.next_is("add") || words.next_is("submenu"))
            return true;
        entry.test = 7;
        return mask(entry.mask2);
    }
    if (words.take("none"))
        return entry.test = 5, mask(entry.mask2);
    if (words.take("and_any"))
        return entry.test = 6, mask(entry.mask2);
    return true;
}

// `[when TEST] add list` or `[when TEST] submenu menu on TAG`.
void read_edit_entry(const Line& line, MenuEdit& edit, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    MenuEditEntry entry{line.where};
    // A line without `when` keeps the entry's default test and masks. If read_test fails it has
    // already reported why, so the entry is dropped without a second message.
    if (words.take("when") && !read_test(words, entry))
        return;
    if (words.take("add")) {
        entry.action = 0;
    } else if (words.take("submenu")) {
        entry.action = 1;
    } else {
        return (void)words.fail("add and an item list, or submenu and a menu");
    }
    auto target = words.word(is_lower_name);
    if (!target)
        return (void)words.fail(entry.action == 0 ? "the item list's name" : "the submenu's name");
    entry.target = *target;
    if (entry.action == 1) {
        auto item = words.take("on") ? words.word(tag_word) : std::nullopt;
        if (!item)
            return (void)words.fail("on and the tag of the item that opens the submenu");
        entry.item = *item;
    }
    if (words.finish())
        edit.entries.push_back(std::move(entry));
}

// `menu_edit menu`, entries under it.
void read_edit(const Line& line, const std::string& unit, MenuSources& sources, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    words.take("menu_edit");
    MenuEdit edit{line.where};
    edit.unit = unit;
    auto menu = words.word(is_lower_name);
    if (!menu)
        return (void)words.fail("the name of the menu it edits");
    edit.menu = *menu;
    if (!words.finish())
        return;
    // Entries are appended in source order. One that fails is left out, while the edit and its
    // other entries are kept.
    for (const Line& child : line.children)
        read_edit_entry(child, edit, diagnostics);
    sources.edits.push_back(std::move(edit));
}

// `texts TAG name` (entries `TAG [name] "text"`) or `strings TAG name` (entries `[N] [name] "text"`).
void read_table(const Line& line, const std::string& unit, MenuSources& sources, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    TextTable table{line.where};
    table.unit = unit;
    table.by_tag = words.take("texts");
    if (!table.by_tag)
        words.take("strings");
    auto tag = words.word(tag_word);
    auto name = tag ? words.word(is_lower_name) : std::nullopt;
    if (!name)
        return (void)words.fail(tag ? "the table's name" : "the table's four-character id");
    table.tag = *tag;
    table.name = *name;
    if (!words.finish())
        return;
    // The lowest position the next entry may take. Starting at 1 also rules out a stated position
    // of 0.
    uint32_t next = 1;
    for (const Line& child : line.children) {
        Words entry_words(child, diagnostics);
        TextEntry entry{child.where};
        if (table.by_tag) {
            auto entry_tag = entry_words.word(tag_word);
            if (!entry_tag)
                return (void)entry_words.fail("the text's tag");
            entry.tag = *entry_tag;
        } else if (auto position = entry_words.number()) {
            // Stated positions may skip ahead but not repeat or go back. Entries written as
            // unnumbered, 5, unnumbered get keys 1, 5 and 6; a stated 6 after them is refused
            // because `next` is then 7. The refusal abandons the whole table.
            if (*position < next || *position > 0xFFFF)
                return (void)entry_words.fail("a position after the one before");
            next = static_cast<uint32_t>(*position);
        }
        // Entries of a `texts` table get a running key as well, beside their tag. The key is used
        // up even if the entry is dropped below for trailing words, so later entries do not shift.
        entry.key = next++;
        // The name is optional: the quoted text fails the word test without being consumed, and is
        // then read as the text.
        if (auto entry_name = entry_words.word(is_lower_name))
            entry.name = *entry_name;
        auto text = entry_words.text();
        if (!text)
            return (void)entry_words.fail("the text");
        entry.text = *text;
        if (entry_words.finish())
            table.entries.push_back(std::move(entry));
    }
    sources.tables.push_back(std::move(table));
}

bool context_word(std::string_view word)
{
    // `none` is accepted beside real tags and is stored in the context's tag as that literal word.
    return is_tag(word) || word == "none";
}

// `context TAG|none "text"`, with `NUMBER "text"` under it.
void read_context(const Line& line, const std::string& unit, MenuSources& sources, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    words.take("context");
    ErrorContext context{line.where};
    context.unit = unit;
    auto tag = words.word(context_word);
    if (!tag)
        return (void)words.fail("the context's four-character tag or none");
    context.tag = *tag;
    // A context without a text of its own is accepted, and its text keeps the default.
    if (auto text = words.text())
        context.text = *text;
    if (!words.finish())
        return;
    for (const Line& child : line.children) {
        Words entry(child, diagnostics);
        auto number = entry.number();
        auto text = number ? entry.text() : std::nullopt;
        if (!text)
            return (void)entry.fail(number ? "the error's text" : "the error's number");
        // Unlike a bad item in a menu, a bad error line here discards the whole context, because
        // it is stored only after the loop.
        if (!entry.finish())
            return;
        context.errors.emplace_back(static_cast<int32_t>(*number), *text);
        // Kept in step with `errors`: the same index in both gives an error and the place it was
        // written, so add to or remove from both together.
        context.error_lines.push_back(child.where);
    }
    sources.contexts.push_back(std::move(context));
}

} // namespace

bool parse_menu_declaration(const Line& line, const std::string& unit, Build& build, Diagnostics& diagnostics)
{
    // The first word picks the reader, and the readers here take that keyword again from the start
    // of the line. The result tells whether the kind was recognised, not whether it parsed: a
    // malformed menu still returns true, with its errors in the diagnostics.
    const std::string& kind = line.word(0);
    if (kind == "menu" || kind == "item_list")
        read_menu(line, unit, build.menus, diagnostics);
    else if (kind == "menu_edit")
        read_edit(line, unit, build.menus, diagnostics);
    else if (kind == "texts" || kind == "strings")
        read_table(line, unit, build.menus, diagnostics);
    else if (kind == "context")
        read_context(line, unit, build.menus, diagnostics);
    else if (kind == "picture")
        read_picture(line, unit, build, diagnostics);
    else
        return false;
    return true;
}

} // namespace velto::rc
