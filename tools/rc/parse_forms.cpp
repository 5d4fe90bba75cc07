// Grids, forms, windows, control lists and members from blocks of lines.
#include "model_forms.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace velto::rc {

// The Forms object is created on the first call and shared by later ones, so the readers below
// append to it without a check. A build in which none of them stores anything keeps its null
// pointer.
Forms& forms_of(Build& build)
{
    if (!build.forms)
        build.forms = std::make_shared<Forms>();
    return *build.forms;
}

namespace {

// A form's numbers fill 16 bits: -32768 up to 0xFFFF, a colour of -1 among them.
class Words : public LineWords
{
public:
    using LineWords::LineWords;

    // Reads one signed number and moves past it only when it is accepted. A word that is no
    // number, or is out of range such as 65536, stays unread, so a caller can still try it as
    // something else or find it left over at the end of the line.
    std::optional<int> number()
    {
        if (done() || quoted())
            return std::nullopt;
        // The sign is cut off before number_of sees the digits and put back afterwards, so the
        // range test below works on the signed value: "-1" passes as -1, "-40000" is refused.
        bool negative = peek().starts_with("-");
        auto value = number_of(std::string_view(peek()).substr(negative ? 1 : 0));
        if (value && negative)
            value = -*value;
        if (!value || *value < -32768 || *value > 0xFFFF)
            return std::nullopt;
        ++at_;
        return static_cast<int>(*value);
    }
    // The y is read only when an x was there. The complaint is made here, so a caller that gets no
    // value just returns.
    std::optional<Pixel> pixel(std::string_view what)
    {
        auto x = number();
        auto y = x ? number() : std::nullopt;
        if (!y) {
            fail(std::string(what) + " as x and y in pixels");
            return std::nullopt;
        }
        return Pixel{*x, *y};
    }
};

// The first character must be a lower-case letter; digits, '_' and '.' may only follow. An empty
// word fails, and so does one that starts with a digit, which is how the readers below tell a name
// from a number in the same place.
bool is_snake(std::string_view word)
{
    if (word.empty() || word[0] < 'a' || word[0] > 'z')
        return false;
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'))
            return false;
    return true;
}

// A cell's field: `town`, `address.town`, `days[2]`, `pairs[0].debit`.
bool is_field_path(std::string_view word)
{
    // The brackets are dropped before the test, so `days[2]` is checked as `days2` and
    // `pairs[0].debit` as `pairs0.debit`.
    std::string plain;
    for (char c : word)
        if (c != '[' && c != ']')
            plain += c;
    return is_snake(plain);
}

// Only the first letter is tested for its case. A word that is_tag accepts is refused even with a
// capital in front, so a tag is not taken for a name.
bool is_camel(std::string_view word)
{
    return !word.empty() && word[0] >= 'A' && word[0] <= 'Z' && !is_tag(word);
}

// read_grid asks for camel; forms, windows and control lists take read_head's default, snake.
enum class NameCase
{
    snake,
    camel
};

// The head that grids, forms, windows and control lists share after their
// keyword: a number from 1, then the declaration's name.
struct Head
{
    int number = 0;
    std::string name;
};

// Drops the keyword, then reads the number and the name. Whatever is wrong has been reported when
// this returns nothing, so callers leave without a complaint of their own.
std::optional<Head> read_head(Words& words, std::string_view what, NameCase name_case = NameCase::snake)
{
    words.take();
    auto number = words.number();
    if (!number || *number < 1) {
        words.fail("the " + std::string(what) + "'s number");
        return std::nullopt;
    }
    bool camel = name_case == NameCase::camel;
    if (words.quoted() || !(camel ? is_camel(words.peek()) : is_snake(words.peek()))) {
        words.fail("the " + std::string(what) + "'s name in " + (camel ? "CamelCase" : "snake_case"));
        return std::nullopt;
    }
    // The braces evaluate from left to right and the name has been checked while still unread, so
    // take() moves past exactly the word that was tested.
    return Head{*number, words.take()};
}

// An item or a button tag: four characters of letters, digits and '_'.
bool is_item_tag(std::string_view word)
{
    if (word.size() != 4)
        return false;
    for (char c : word)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// What may follow a cell's field on a row: each word says something of the cell before it.
bool read_cell_word(Words& words, GridCellSource& cell)
{
    // A keyword is consumed as soon as it matches, so false from a known word comes after its
    // complaint, while an unknown word stays unread for read_row to try as the next field. These
    // words win over field names once the row has a cell: a field called `width` can only come
    // first on its row.
    if (words.take("at")) {
        cell.label_at = words.pixel("the label's place");
        return cell.label_at.has_value();
    }
    if (words.take("value")) {
        cell.value_at = words.pixel("the value's place");
        return cell.value_at.has_value();
    }
    if (words.take("width")) {
        cell.width = words.number();
        // Two complaints for two cases: no number at all, and a number that is 0 or negative.
        return cell.width ? *cell.width > 0 || words.fail("a width from 1") : words.fail("the display width");
    }
    if (words.take("help")) {
        std::optional<std::string> text = words.text();
        // A missing text and an empty one both end up as "", so `help ""` is refused like a bare
        // `help`.
        cell.help = text.value_or("");
        return !cell.help.empty() || words.fail("the help line in quotes");
    }
    if (words.take("open_items")) {
        cell.open_items = words.number();
        return cell.open_items ? (*cell.open_items >= 0 && *cell.open_items <= 3) ||
                                     words.fail("where the code comes from: 0 to 3")
                               : words.fail("where the code comes from: 0 to 3");
    }
    if (words.take("else")) {
        cell.lookup_message = words.take();
        return !cell.lookup_message.empty() || words.fail("the message a failed look-up answers");
    }
    // A quoted text with no keyword before it is the caption. It may be empty, and when a cell has
    // two the later one stands.
    if (auto caption = words.text()) {
        cell.caption = *caption;
        return true;
    }
    // Pairs a word with the flag it sets through a pointer to member, so another on/off word needs
    // a row in the table and a bool in GridCellSource, but no new branch.
    struct Switch
    {
        std::string_view word;
        bool GridCellSource::*flag;
    };
    static constexpr Switch switches[] = {
        {"nolabel", &GridCellSource::no_label}, {"skip", &GridCellSource::skip},
        {"upper", &GridCellSource::upper},      {"password", &GridCellSource::password},
        {"check", &GridCellSource::check_box},  {"emptied", &GridCellSource::checked_empty},
        {"any_code", &GridCellSource::any_code}};
    for (const Switch& s : switches)
        if (words.take(s.word)) {
            cell.*s.flag = true;
            return true;
        }
    return false;
}

// `row field [at X Y] [value X Y] [width N] [help "text"] [open_items N] [else message] ["caption"]
//  [nolabel|skip|upper|password|check|emptied|any_code]...`
GridLine read_row(const Line& line, Diagnostics& diagnostics)
{
    GridLine row{line.where};
    Words words(line, diagnostics);
    words.take();
    while (!words.done()) {
        // The test for an empty row comes first because back() on an empty vector is undefined. It
        // also makes the first word after `row` a field's name, whatever the word is.
        if (!row.cells.empty() && read_cell_word(words, row.cells.back()))
            continue;
        if (words.quoted() || !is_field_path(words.peek())) {
            words.fail("a field's name, or what to say of the one before");
            // The rest of the line is dropped, since it can't be told which field it belongs to.
            // The cells read so far stay in the row.
            break;
        }
        row.cells.push_back({line.where, words.take()});
    }
    if (row.cells.empty())
        diagnostics.error(line.where, "a row names at least one field");
    return row;
}

// Sorts the lines under a grid. Rows are parsed at once into sections, while field lines are only
// copied, to shown_fields from under `display` and to own_fields otherwise, because what they mean
// depends on the head's `of` and `from`, which read_grid weighs afterwards.
void read_grid_body(const Line& head, Grid& grid, std::vector<Line>& own_fields,
                    std::vector<Line>& shown_fields, Diagnostics& diagnostics)
{
    // Collects the rows that stand outside a titled group, as a section without a title.
    GridSection loose{head.where};
    // Closes the run of loose rows, if there are any, and starts a new one, which also gives the
    // moved-from section a defined state. Run before each titled group and at the end, it keeps
    // the source order: a row, a group "Address" and another row give three sections, the first
    // and last untitled.
    auto flush = [&] {
        if (!loose.lines.empty())
            grid.sections.push_back(std::move(loose));
        loose = GridSection{head.where};
    };
    for (const Line& line : head.children) {
        const std::string& first = line.word(0);
        // A quoted word is sorted out first, so that a text reading "row" or "group" is not taken
        // for the keyword.
        if (line.tokens[0].quoted) {
            diagnostics.error(line.where, "expected row, group or a field");
        } else if (first == "row") {
            loose.lines.push_back(read_row(line, diagnostics));
        } else if (first == "display" && !line.has(1)) {
            // Only a bare `display` is the keyword. With a word after it, the line goes on to the
            // last branch as a field of that name.
            if (line.children.empty())
                diagnostics.error(line.where, "display declares the fields the page only shows, a line each");
            shown_fields.insert(shown_fields.end(), line.children.begin(), line.children.end());
        } else if (first == "group" && !line.has(1)) {
            // A bare `group` must be caught here, because the next branch reads the second token
            // and needs one to be there.
            diagnostics.error(line.where, "expected group and its title in double quotes");
        } else if (first == "group" && line.tokens[1].quoted) {
            // A field may be called group too: a titled group has its title next.
            flush();
            GridSection section{line.where};
            // Surplus words are reported but the group is still read, so that mistakes in its rows
            // show up in the same run.
            if (line.has(2))
                diagnostics.error(line.where,
                                  "expected group and its title in double quotes, then the end of "
                                  "the line");
            section.title = line.word(1);
            for (const Line& child : line.children)
                if (child.word(0) == "row")
                    section.lines.push_back(read_row(child, diagnostics));
                else
                    diagnostics.error(child.where, "a group holds rows");
            if (section.lines.empty())
                diagnostics.error(line.where, "the group has no rows");
            grid.sections.push_back(std::move(section));
        } else {
            // Any other line is taken as a field declaration, unparsed. A misspelt `row` lands
            // here too and is dealt with by read_grid or parse_buffer.
            own_fields.push_back(line);
        }
    }
    flush();
}

// Reads four signed numbers in the order left, top, right, bottom. It makes its own complaint, so
// callers only test for a value.
std::optional<std::array<int, 4>> read_rect(Words& words)
{
    std::array<int, 4> rect{};
    for (int& edge : rect) {
        auto value = words.number();
        if (!value) {
            words.fail("the rectangle: left, top, right, bottom");
            return std::nullopt;
        }
        edge = *value;
    }
    return rect;
}

// `grid N Name [of Record | from Record] [rows N shown N] [sideways] [nowrap] [return_stays]`
void read_grid(const Line& line, const std::string& unit, Build& build, Diagnostics& diagnostics)
{
    // A mistake on the grid's own line returns before the body is read and the grid is not stored.
    // Mistakes found in the body or by the checks after it are reported, yet the grid is stored,
    // so its presence in the build does not mean that it was free of errors.
    auto grid = std::make_unique<Grid>();
    grid->where = line.where;
    grid->unit = unit;
    Words words(line, diagnostics);
    auto head = read_head(words, "grid", NameCase::camel);
    if (!head)
        return;
    grid->number = head->number;
    grid->name = head->name;
    while (!words.done()) {
        if (words.take("of")) {
            grid->of = words.take();
        } else if (words.take("from")) {
            grid->from = words.take();
        } else if (words.take("rows")) {
            auto rows = words.number();
            auto shown = rows && words.take("shown") ? words.number() : std::nullopt;
            // shown has a value only if the number of rows, the word `shown` and the second number
            // were all read, so `*rows` may be used once `!shown` is ruled out. `rows 2 shown 1`
            // is the smallest pair that passes; `rows 10 shown 12` is refused.
            if (!shown || *rows < 2 || *shown < 1 || *shown > *rows)
                return diagnostics.error(line.where,
                                         "expected rows N shown M, with N from 2 and M from 1 to N");
            grid->rows = *rows;
            grid->shown = *shown;
        } else if (!words.quoted() && (words.peek() == "outer" || words.peek() == "second")) {
            // Both words take a rectangle, so the one that was there is remembered before it is
            // consumed and picks the member to fill.
            bool outer = words.take() == "outer";
            auto rect = read_rect(words);
            if (!rect)
                return;
            (outer ? grid->outer : grid->second) = rect;
        } else if (words.take("sideways")) {
            grid->sideways = true;
        } else if (words.take("nowrap")) {
            // The bits are or-ed in, so `nowrap` and `return_stays` can stand together in either
            // order: 0x0200 and 0x0800 make 0x0A00.
            grid->flags |= 0x0200;
        } else if (words.take("return_stays")) {
            grid->flags |= 0x0800;
        } else {
            // fail returns false, which suits the readers that return bool. Here the cast to void
            // drops it, so that reporting and leaving fit in one statement.
            return (void)words.fail("of, from, rows, sideways, nowrap or return_stays");
        }
    }
    std::vector<Line> own_fields, shown_fields;
    read_grid_body(line, *grid, own_fields, shown_fields, diagnostics);
    // The order of this chain matters: only the first complaint that fits is made, and a buffer is
    // parsed only when the combination has passed all the tests before it. Own fields that get
    // through imply no `of` and no display lines; display lines that get through imply an `of` and
    // no own fields. So at most one of the two parse_buffer calls runs, and moving the lines into
    // it is harmless. A grid with `of` and no field lines matches no branch and needs no buffer.
    if (grid->sideways && !grid->repeated())
        diagnostics.error(line.where,
                          "only a rows grid scrolls sideways: a page keeps to its window's width");
    else if (!grid->of.empty() && !grid->from.empty())
        diagnostics.error(line.where,
                          "a grid shows a record (of) or keeps its own buffer of a record's fields "
                          "(from), not both");
    else if (!grid->from.empty() && own_fields.empty())
        diagnostics.error(line.where, "a grid from " + grid->from +
                                          " declares its buffer's fields, a line each; one that shows the "
                                          "record as it is says of");
    else if (!grid->from.empty() && !shown_fields.empty())
        diagnostics.error(shown_fields.front().where,
                          "a grid from " + grid->from + " declares every field of its buffer: no display");
    else if (!own_fields.empty() && !grid->of.empty())
        diagnostics.error(own_fields.front().where,
                          "a grid of " + grid->of +
                              " shows its fields; fields it only shows go under display");
    else if (!shown_fields.empty() && grid->of.empty())
        diagnostics.error(shown_fields.front().where, "display adds fields to a grid of a record (of Name)");
    else if (!own_fields.empty())
        grid->own = parse_buffer(line, grid->name + "Buffer", std::move(own_fields), grid->from, unit, build,
                                 diagnostics);
    else if (!shown_fields.empty())
        grid->display =
            parse_buffer(line, grid->name + "Display", std::move(shown_fields), {}, unit, build, diagnostics);
    else if (grid->of.empty())
        diagnostics.error(line.where, "a grid shows the fields of a record (of Name) or declares its own");
    // This comes outside the chain, so a grid without rows is reported even when its fields were
    // already complained about.
    if (grid->sections.empty())
        diagnostics.error(line.where, "the grid has no rows");
    forms_of(build).grids.push_back(std::move(grid));
}

// A button's shortcut with a modifier: `ctrl+return`, `ctrl+C` or `alt+C` (a letter is upper-cased); 0 for
// another word.
int modified_shortcut(std::string_view word)
{
    // The key sits in the low byte and the modifier in a bit above it, so a match is never 0.
    // `ctrl+return` gives 0x100 | 13 = 0x10D, and `alt+c` gives 0x200 | 'C' = 0x243.
    constexpr std::pair<std::string_view, int> modifiers[] = {{"ctrl+", 0x100}, {"alt+", 0x200}};
    for (const auto& [prefix, bit] : modifiers) {
        if (!word.starts_with(prefix))
            continue;
        std::string_view key = word.substr(prefix.size());
        if (key == "return")
            return bit | 13;
        // Exactly one visible character may follow the prefix: `ctrl+` alone and `ctrl+ab` give 0.
        // The cast to unsigned char is needed because the <cctype> functions are undefined for
        // negative values other than EOF.
        if (key.size() == 1 && std::isgraph(static_cast<unsigned char>(key[0])))
            return bit | std::toupper(static_cast<unsigned char>(key[0]));
    }
    return 0;
}

// The letter of an Alt shortcut is underlined, so that the user sees it: the one "&" marks, else its
// first in the text gets the mark. False when the text has no such letter or marks another.
bool underline_alt_letter(ButtonSource& button)
{
    // Only an Alt shortcut with a character needs a mark. Plain keys, Ctrl shortcuts and
    // `alt+return` have no letter to underline.
    if (!(button.shortcut & 0x200) || (button.shortcut & 0xFF) == 13)
        return true;
    // modified_shortcut stored the letter in upper case, so the text's character is raised before
    // comparing: the "a" in "Save" matches alt+A.
    auto same = [&](char c) {
        return std::toupper(static_cast<unsigned char>(c)) == (button.shortcut & 0xFF);
    };
    std::string& text = button.text;
    // Looks for a mark that is already there. In "Cut && &Paste" the increment steps onto the
    // second "&" of the pair, the loop goes on after it, and the next "&" marks the P. The first
    // mark found decides the result, and the loop's bound keeps the character after an "&" inside
    // the text.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&' && text[++i] != '&')
            return same(text[i]);
    // Without a mark, the first match gets it: "Save as" with alt+A becomes "S&ave as".
    auto letter = std::ranges::find_if(text, same);
    if (letter == text.end())
        return false;
    // A sign is its own caption: underlined, "<" would read as "≤".
    if (std::isalnum(static_cast<unsigned char>(*letter)))
        text.insert(letter, '&');
    return true;
}

// A button: `TAG "text" [return|escape|page_up|page_down|ctrl+return|ctrl+C|alt+C|key C]`.
bool read_button(const Line& line, ItemSource& item, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    ButtonSource button{line.where};
    if (words.quoted() || !is_item_tag(words.peek()))
        return words.fail("the button's tag");
    button.tag = words.take();
    auto text = words.text();
    if (!text)
        return words.fail("the button's text");
    button.text = *text;
    if (words.take("return"))
        button.shortcut = 13;
    else if (words.take("escape"))
        button.shortcut = 27;
    else if (words.take("page_up"))
        button.shortcut = 11; // the character the page keys come as
    else if (words.take("page_down"))
        button.shortcut = 12;
    else if (words.take("key") && !words.done() && words.peek().size() == 1)
        button.shortcut = static_cast<unsigned char>(words.take()[0]);
    else if (!words.done() && modified_shortcut(words.peek()) != 0)
        button.shortcut = modified_shortcut(words.take());
    // A word that no branch above took is still unread here, so an unknown shortcut and a surplus
    // word both end in this complaint. A line that stops after the text is a button without a
    // shortcut.
    if (!words.done())
        return words.fail(
            "return, escape, page_up, page_down, ctrl+return, ctrl+ or alt+ and a letter, or key and one "
            "character");
    // Needs both the text and the shortcut, and may insert the "&" into the text, so it runs after
    // both are read and before the button is stored.
    if (!underline_alt_letter(button)) {
        diagnostics.error(line.where, "an alt+ shortcut's letter is the one its text underlines: the text "
                                      "has no such letter, or \"&\" marks another");
        return false;
    }
    item.buttons.push_back(std::move(button));
    return true;
}

// `FTAG "prompt" N [digits] [locked] [return_to_form]`: a field of a text item.
bool read_edit_field(const Line& line, ItemSource& item, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    EditFieldSource field{line.where};
    if (words.quoted() || !is_item_tag(words.peek()))
        return words.fail("the field's tag");
    field.tag = words.take();
    // A field without a prompt gets an empty one and no complaint.
    field.prompt = words.text().value_or("");
    auto length = words.number();
    if (!length || *length < 1 || *length > 255)
        return words.fail("the characters it holds, 1 to 255");
    field.length = *length;
    while (!words.done())
        if (words.take("digits"))
            field.digits = true;
        else if (words.take("locked"))
            field.locked = true;
        else if (words.take("return_to_form"))
            field.return_to_form = true;
        else
            return words.fail("digits, locked or return_to_form");
    item.fields.push_back(std::move(field));
    return true;
}

// `at L T R B [key C]`: a click area, relative to its item.
bool read_area(const Line& line, ItemSource& item, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    AreaSource area{line.where};
    if (!words.take("at"))
        return words.fail("at and the area's rectangle");
    auto rect = read_rect(words);
    if (!rect)
        return false;
    area.rect = *rect;
    if (words.take("key")) {
        if (words.done() || words.peek().size() != 1)
            return words.fail("the character that clicks the area");
        // The cast keeps a character above 127 positive where char is signed: 0xE9 is stored as
        // 233, not -23. A character that UTF-8 writes in several bytes fails the size test above.
        area.key = static_cast<unsigned char>(words.take()[0]);
    }
    if (!words.done())
        return words.fail("key and a character");
    item.areas.push_back(area);
    return true;
}

// The value goes to out only when it is good, so a failed read leaves the old one in place. The
// upper limit is the one number() sets, 0xFFFF.
bool read_number_word(Words& words, int& out, std::string_view what, int low)
{
    auto value = words.number();
    if (!value || *value < low)
        return words.fail(what);
    out = *value;
    return true;
}

// Reads one option of an item with its arguments. True means that it was used up; any false,
// whether for an unknown word or a bad argument, makes read_item give up the item. Options may
// come in any order, and a repeated one replaces the earlier value.
bool read_item_word(Words& words, ItemSource& item)
{
    if (words.take("at")) {
        item.rect = read_rect(words);
        return item.rect.has_value();
    }
    if (words.take("slot")) {
        item.slot = words.number();
        // Tests whether a number was read, not its value, so `slot 0` is accepted.
        return item.slot || words.fail("the grid's offset in the record buffer");
    }
    struct Switch
    {
        std::string_view word;
        bool ItemSource::*flag;
    };
    static constexpr Switch switches[] = {{"hidden", &ItemSource::hidden},
                                          {"disabled", &ItemSource::disabled},
                                          {"bar", &ItemSource::bar},
                                          {"bound", &ItemSource::bound},
                                          {"closes", &ItemSource::closes},
                                          {"heads", &ItemSource::heads},
                                          {"across", &ItemSource::across},
                                          {"fit", &ItemSource::fit},
                                          {"ignores_keys", &ItemSource::ignores_keys},
                                          {"tab_stop", &ItemSource::tab_stop}};
    // The return below assigns on purpose: it sets the flag and hands back the true it assigned.
    for (const Switch& s : switches)
        if (words.take(s.word))
            return item.*s.flag = true;
    // These four share one field, so an item has a single style and the last one written counts.
    for (std::string_view style : {"check", "radio", "tube", "bevel"})
        if (words.take(style)) {
            item.style = style;
            return true;
        }
    if (words.take("controls")) {
        item.controls = words.take();
        return is_snake(item.controls) || words.fail("the control list's name");
    }
    if (words.take("menu")) {
        // A snake_case name can't begin with a digit, so `menu 12` falls through to the number.
        // Numbers start at 1 there, which leaves 0 to mean that no number was given when read_item
        // checks a popup.
        if (!words.quoted() && !words.done() && is_snake(words.peek())) {
            item.menu_name = words.take();
            return true;
        }
        return read_number_word(words, item.menu, "the popup's menu: its name or number", 1);
    }
    if (words.take("rows"))
        return read_number_word(words, item.rows, "the rows the list shows", 1);
    if (words.take("row_height"))
        return read_number_word(words, item.row_height, "the height of a row in pixels", 8);
    // The order matters: the minimum just read is the lower limit for the maximum. `range 10 5` is
    // refused and `range 5 5` passes.
    if (words.take("range"))
        return read_number_word(words, item.minimum, "the lowest value", -32768) &&
               read_number_word(words, item.maximum, "the highest value", item.minimum);
    if (auto text = words.text()) {
        item.text = *text;
        return true;
    }
    return false;
}

// The item's kind decides how the lines under it are read, so it must be set first. The readers'
// results are ignored because they have made their complaints, and the loop goes on so that each
// bad line is reported.
void read_item_lines(const Line& line, ItemSource& item, Diagnostics& diagnostics)
{
    for (const Line& child : line.children) {
        if (item.kind == ItemKind::buttons)
            read_button(child, item, diagnostics);
        else if (item.kind == ItemKind::edit)
            read_edit_field(child, item, diagnostics);
        else if (item.kind == ItemKind::areas)
            read_area(child, item, diagnostics);
        else
            diagnostics.error(child.where, "only buttons, text fields and click areas have lines under them");
    }
    // An item fills only the list that belongs to its kind, so testing all three for emptiness
    // comes to testing that one. Refused lines are not stored, so a button group whose only button
    // was wrong gets this complaint too.
    static const std::pair<ItemKind, const char*> needs[] = {
        {ItemKind::buttons, "the button group has no buttons"},
        {ItemKind::edit, "the text item has no fields"},
        {ItemKind::areas, "the item has no click areas"}};
    for (const auto& [kind, complaint] : needs)
        if (item.kind == kind && item.buttons.empty() && item.fields.empty() && item.areas.empty())
            diagnostics.error(line.where, complaint);
}

// `KIND TAG [what it says]`, with its buttons, fields or areas under it.
void read_item(const Line& line, FormSource& form, Diagnostics& diagnostics)
{
    static const std::pair<std::string_view, ItemKind> kinds[] = {
        {"grid", ItemKind::grid},     {"buttons", ItemKind::buttons}, {"text", ItemKind::text},
        {"edit", ItemKind::edit},     {"popup", ItemKind::popup},     {"list", ItemKind::list},
        {"scroll", ItemKind::scroll}, {"gauge", ItemKind::gauge},     {"areas", ItemKind::areas},
        {"frame", ItemKind::frame},   {"view", ItemKind::view}};
    Words words(line, diagnostics);
    ItemSource item{line.where};
    std::string kind = words.take();
    bool known = false;
    for (const auto& [word, value] : kinds)
        if (kind == word) {
            item.kind = value;
            known = true;
        }
    if (!known)
        return diagnostics.error(line.where,
                                 "'" + kind +
                                     "' is no item (grid, buttons, text, edit, popup, list, scroll, "
                                     "gauge, areas, frame, view)");
    // Only a button group may leave out its tag; it gets one further down, once its buttons are
    // known.
    if (!words.quoted() && !words.done() && is_item_tag(words.peek()))
        item.tag = words.take();
    else if (item.kind != ItemKind::buttons)
        return (void)words.fail("the item's tag");
    if (item.kind == ItemKind::grid) {
        if (words.quoted() || words.done() || !is_camel(words.peek()))
            return (void)words.fail("the grid's name");
        // Only the name is kept. Whether a grid of that name exists is not looked at here, so a
        // form may stand before its grids in the source.
        item.grid = words.take();
    }
    while (!words.done())
        if (!read_item_word(words, item))
            return (void)words.fail(
                "what the item says: at, slot, bound, hidden, disabled, bar, across, closes, "
                "controls, check, radio, menu, rows, heads, row_height, tab_stop, range, tube, "
                "bevel or a text");
    read_item_lines(line, item, diagnostics);
    if (item.kind == ItemKind::popup && item.menu == 0 && item.menu_name.empty())
        diagnostics.error(line.where, "a popup names its menu: menu name");
    // This has to wait until the lines under the item are read: a group without a tag borrows that
    // of its first button, so one that starts with `OKAY "OK"` is tagged OKAY. "BUTT" fills in
    // when no button was stored.
    if (item.kind == ItemKind::buttons && item.tag.empty())
        item.tag = item.buttons.empty() ? "BUTT" : item.buttons.front().tag;
    form.items.push_back(std::move(item));
}

// `form N name TAG [record N] [background N]`
void read_form(const Line& line, const std::string& unit, Build& build, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    auto head = read_head(words, "form");
    if (!head)
        return;
    FormSource form{line.where, unit};
    form.number = head->number;
    form.name = head->name;
    if (words.quoted() || !is_item_tag(words.peek()))
        return (void)words.fail("the form's tag");
    form.tag = words.take();
    while (!words.done()) {
        if (words.take("record")) {
            form.record_size = words.number();
            // A size of 0 passes; only a missing or negative number is refused.
            if (!form.record_size || *form.record_size < 0)
                return (void)words.fail("the record buffer's size in bytes");
        } else if (words.take("background")) {
            auto colour = words.number();
            if (!colour || (*colour != 7 && *colour != 10 && *colour != -2))
                return (void)words.fail("the background: 10 grey, 7 white or -2 the window's");
            form.background = *colour;
        } else {
            return (void)words.fail("record or background");
        }
    }
    // A wrong item is reported and left out, while the form and its other items are kept. A
    // mistake on the form's own line returns earlier, before any item is read.
    for (const Line& child : line.children)
        read_item(child, form, diagnostics);
    forms_of(build).forms.push_back(std::move(form));
}

// A window's options after its head; false once one is wrong, with the complaint made.
bool read_window_options(Words& words, WindowSource& window)
{
    // Used for windows and for the card windows of archives. Options come in any order and a later
    // one replaces an earlier one. The window may be partly filled when this returns false, so
    // callers must drop it then.
    while (!words.done()) {
        if (words.take("form")) {
            window.form = words.take();
        } else if (words.take("proc")) {
            // A snake_case word names the procedure; anything else must be its slot number,
            // counted from 0.
            if (!words.quoted() && !words.done() && is_snake(words.peek())) {
                window.proc_name = words.take();
                continue;
            }
            auto slot = words.number();
            if (!slot || *slot < 0)
                return words.fail("the form procedure's slot or name");
            window.proc_slot = *slot;
        } else if (words.take("modal")) {
            window.modal = true;
        } else if (words.take("fixed")) {
            window.fixed = true;
        } else if (words.take("at")) {
            window.at = words.pixel("the window's place");
            // pixel has already reported what was wrong, so false goes back without a second
            // complaint.
            if (!window.at)
                return false;
        } else if (words.take("size")) {
            window.size = words.pixel("the window's width and height");
            if (!window.size)
                return false;
        } else if (words.take("background")) {
            auto colour = words.number();
            // -1, for none, is accepted here, whereas read_form takes -2, for the window's own
            // colour. The two sets are not interchangeable.
            if (!colour || (*colour != 7 && *colour != 10 && *colour != -1))
                return words.fail("the background: 10 grey, 7 white or -1 none");
            window.background = *colour;
        } else if (words.take("tag")) {
            window.tag = words.take();
            if (!is_item_tag(window.tag))
                return words.fail("the window's tag");
        } else {
            return words.fail("form, proc, modal, fixed, at, size, background or tag");
        }
    }
    return true;
}

// `window N name "title" form name [proc name|N] [modal] [fixed] [at X Y] [size W H] [background N] [tag
// TAG]`
void read_window(const Line& line, const std::string& unit, Build& build, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    auto head = read_head(words, "window");
    if (!head)
        return;
    WindowSource window{line.where, unit};
    window.number = head->number;
    window.name = head->name;
    // The title has to come before the options, which accept no quoted text. A window without one
    // is accepted and keeps the title it was created with.
    if (auto title = words.text())
        window.title = *title;
    if (!read_window_options(words, window))
        return;
    if (window.form.empty())
        return diagnostics.error(line.where, "a window names its form: form name");
    forms_of(build).windows.push_back(std::move(window));
}

// `list window N member N ["title"] [copy]`, `card member N` and `menu TAG` under a card.
bool read_card_line(const Line& line, ArchiveCardSource& card, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    // Reads a number that must be at least 1. 0 stands for a failed read, after the complaint, and
    // can't be mistaken for a good number.
    auto pinned = [&](const char* what) {
        auto number = words.number();
        if (!number || *number < 1) {
            words.fail(what);
            return 0;
        }
        return *number;
    };
    if (words.take("list")) {
        if (!words.take("window"))
            return words.fail("window");
        // The assignment inside the condition is meant: it stores the number and tests it for the
        // 0 of a failed read.
        if (!(card.list_window = pinned("the list window's number")))
            return false;
        if (!words.take("member"))
            return words.fail("member");
        if (!(card.list_member = pinned("the list member's number")))
            return false;
        // Without a title here the list keeps the card's own, which read_card put in before
        // reading these lines.
        if (auto title = words.text())
            card.list_title = *title;
        card.list_copy = words.take("copy");
    } else if (words.take("card")) {
        if (!words.take("member"))
            return words.fail("member");
        if (!(card.card_member = pinned("the card member's number")))
            return false;
    } else if (words.take("menu")) {
        card.command = words.take();
        if (!is_tag(card.command))
            return words.fail("the tag of the menu item that opens the archive");
    } else {
        return words.fail("list window, card member or menu");
    }
    // One test for all three kinds of line: whatever is left unread, such as a word after `copy`,
    // makes the line wrong.
    return words.done() || words.fail("the end of the line");
}

// `card TAG [name] "title" [window options]` with its windows' lines under it;
// without a name the archive's card is not built yet, only its list.
void read_card(const Line& line, const std::string& unit, Build& build, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    words.take();
    ArchiveCardSource card{line.where, unit};
    card.archive = words.take();
    if (!is_tag(card.archive))
        return (void)words.fail("the archive's tag");
    if (!words.quoted() && !words.done() && is_snake(words.peek()))
        card.name = words.take();
    auto title = words.text();
    if (!title)
        return (void)words.fail("the archive's title");
    // The list gets the same title to start with. This must come before the lines under the card,
    // one of which may replace it.
    card.title = card.list_title = *title;
    card.card_window.where = line.where;
    if (!read_window_options(words, card.card_window))
        return;
    const WindowSource& options = card.card_window;
    // read_window_options also accepts the words that a card may not use, so they are refused
    // afterwards. The tag is compared with "page", the value it has when the line sets none.
    if (!options.form.empty() || options.proc_slot || !options.proc_name.empty() || options.tag != "page")
        return diagnostics.error(line.where,
                                 "a card's window takes its form, procedure and tag from the card");
    if (card.name.empty() && (options.modal || options.fixed || options.at || options.size))
        return diagnostics.error(line.where, "a card that is not built has no card window to place");
    bool fine = true;
    // The call stands to the left of `&&` so that it runs for each line; the other way round, the
    // first mistake would hide those after it.
    for (const Line& child : line.children)
        fine = read_card_line(child, card, diagnostics) && fine;
    if (!fine)
        return;
    // Each number may come from any of the lines, so they are checked once all are read. The
    // `menu` line is optional and not asked for.
    if (!card.list_window || !card.card_member)
        return diagnostics.error(line.where, "a card states its list window and member and its card member");
    forms_of(build).cards.push_back(std::move(card));
}

// `enable|disable|show|hide TAG...`
std::optional<ControlRecordSource> read_control(const Line& line, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    ControlRecordSource record{line.where, words.take()};
    static const std::set<std::string> actions = {"enable", "disable", "show", "hide"};
    if (!actions.count(record.action)) {
        diagnostics.error(line.where, "expected enable, disable, show or hide");
        return std::nullopt;
    }
    while (!words.done()) {
        if (words.quoted() || !is_item_tag(words.peek())) {
            // One wrong tag drops the whole record, so a stored record never acts on only some of
            // the items its line names.
            words.fail("an item's tag");
            return std::nullopt;
        }
        record.items.push_back(words.take());
    }
    if (record.items.empty()) {
        diagnostics.error(line.where, "name the items it acts on");
        return std::nullopt;
    }
    return record;
}

// `controls N name of form [selective]`, a `group` a line with its records under it.
void read_control_list(const Line& line, const std::string& unit, Build& build, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    auto head = read_head(words, "control list");
    if (!head)
        return;
    ControlListSource list{line.where, unit};
    list.number = head->number;
    list.name = head->name;
    // Both halves are needed: the word `of`, and something after it for take() to return as the
    // form's name.
    if (!words.take("of") || words.done())
        return (void)words.fail("of and the form whose items it names");
    list.form = words.take();
    list.selective = words.take("selective");
    // If the word after the form's name isn't `selective`, it is still unread and is caught here.
    if (!words.done())
        return (void)words.fail("selective");
    for (const Line& group : line.children) {
        if (group.word(0) != "group" || group.has(1)) {
            diagnostics.error(group.where, "a control list holds groups: group, with its lines under it");
            continue;
        }
        // The group is added before its records are read, and it stays even if all of them are
        // refused, so the groups after it keep their positions.
        list.groups.emplace_back();
        for (const Line& child : group.children)
            if (auto record = read_control(child, diagnostics))
                list.groups.back().push_back(std::move(*record));
    }
    if (list.groups.empty())
        diagnostics.error(line.where, "the control list has no groups");
    forms_of(build).lists.push_back(std::move(list));
}

// `N ID [name] [class N] [handler N|name]`, children indented under their parent.
void read_members(const std::vector<Line>& lines, int depth, MemberTableSource& table,
                  Diagnostics& diagnostics)
{
    // Flattens the tree into one list in which a member comes before its children and depth tells
    // the level: a member at depth 0 with two children is stored as depths 0, 1, 1. The order of
    // the list therefore carries the structure and must be kept.
    for (const Line& line : lines) {
        Words words(line, diagnostics);
        MemberSource member{line.where};
        member.depth = depth;
        auto number = words.number();
        if (!number || *number < 1) {
            words.fail("the member's number");
            // Without a number or an id the line is skipped together with the lines under it.
            continue;
        }
        member.number = *number;
        if (words.quoted() || !is_item_tag(words.peek())) {
            words.fail("the member's id");
            continue;
        }
        member.id = words.take();
        // The name is optional, so the two keywords are ruled out first; otherwise `class 3` would
        // be read as a member named class.
        if (!words.quoted() && !words.done() && is_snake(words.peek()) && words.peek() != "class" &&
            words.peek() != "handler")
            member.name = words.take();
        bool fine = true;
        while (fine && !words.done()) {
            if (words.take("class")) {
                auto value = words.number();
                fine = value.has_value() || words.fail("the member's class");
                member.member_class = value.value_or(0);
            } else if (words.take("handler")) {
                if (!words.quoted() && !words.done() && is_snake(words.peek())) {
                    member.handler_name = words.take();
                    // A handler given by name is complete, so the slot number below is not asked
                    // for. fine is still true and the loop goes on.
                    continue;
                }
                auto value = words.number();
                // Slots count from 0, unlike the members' numbers, which start at 1.
                fine = (value && *value >= 0) || words.fail("the handler's slot");
                member.handler_slot = value.value_or(0);
            } else {
                fine = words.fail("class or handler");
            }
        }
        if (fine)
            table.members.push_back(member);
        // Also reached when the options were wrong and the member itself was left out, so that
        // mistakes further down the tree are reported in the same run.
        read_members(line.children, depth + 1, table, diagnostics);
    }
}

// `members [N]` with the tree under it.
void read_member_table(const Line& line, const std::string& unit, Build& build, Diagnostics& diagnostics)
{
    Words words(line, diagnostics);
    words.take();
    MemberTableSource table{line.where, unit};
    // The number may be missing. With `members main` nothing is consumed here, so the word is
    // still there for the check below to report.
    if (auto number = words.number())
        table.number = *number;
    if (!words.done())
        return (void)words.fail("the member table's number");
    read_members(line.children, 0, table, diagnostics);
    forms_of(build).members.push_back(std::move(table));
}

} // namespace

// Picks the reader by the line's first word. False means only that the word is none of these, with
// nothing reported or stored, so the caller can try other declarations. True means that the line
// was handled here, even if it was wrong: failures show in the diagnostics, not in the result.
bool parse_forms_declaration(const Line& line, const std::string& unit, Build& build,
                             Diagnostics& diagnostics)
{
    const std::string& kind = line.word(0);
    if (kind == "grid")
        read_grid(line, unit, build, diagnostics);
    else if (kind == "form")
        read_form(line, unit, build, diagnostics);
    else if (kind == "window")
        read_window(line, unit, build, diagnostics);
    else if (kind == "controls")
        read_control_list(line, unit, build, diagnostics);
    else if (kind == "members")
        read_member_table(line, unit, build, diagnostics);
    else if (kind == "card")
        read_card(line, unit, build, diagnostics);
    else
        return false;
    return true;
}

} // namespace velto::rc
