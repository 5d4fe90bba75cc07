// Declarations from blocks of lines: one function per kind of line.
#include "menus.h"
#include "model.h"
#include "model_forms.h"
#include "model_reports.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace velto::rc {

// Exactly four characters, each a capital, a digit or an underscore, so `DB_1` fits and `DBd1`
// does not. A word such as `1234` is both a tag and a number, so a reader that accepts either must
// decide which to try first.
bool is_tag(std::string_view word)
{
    if (word.size() != 4)
        return false;
    for (char c : word)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// The first character must be a small letter; digits and underscores may only follow. `a_1` fits,
// while `_a`, `1a` and an empty word do not.
bool is_lower_name(std::string_view word)
{
    if (word.empty() || word[0] < 'a' || word[0] > 'z')
        return false;
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Each underscore is dropped and raises the small letter after it: `page_jump` becomes `PageJump`.
// A digit there uses up the raise, so `line_2b` gives `Line2b`. Different names can meet in one
// result, as `a_b` and `a__b` both give `AB`.
std::string camel_case(std::string_view snake)
{
    std::string out;
    bool upper = true;
    for (char c : snake) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
    }
    return out;
}

// The whole word must be the number. `-5` and `0x1F` (31) are read, while `12a`, a bare `0x`, a
// leading plus and a value too large for 64 bits give nothing. Callers rely on that empty answer
// to tell numbers from names.
std::optional<int64_t> number_of(std::string_view word)
{
    int base = 10;
    if (word.starts_with("0x")) {
        base = 16;
        word.remove_prefix(2);
    }
    int64_t value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    if (error != std::errc() || end != word.data() + word.size() || word.empty())
        return std::nullopt;
    return value;
}

// The digits on both sides of the point are joined into one whole number, and the scale remembers
// how many stood after it. `-12.50` loses its sign, joins to `1250` with scale 2 and comes back as
// -1250 units. `.5` gives 5 units with scale 1, and `5.` gives 5 with scale 0.
std::optional<DecimalText> decimal_of(std::string_view word)
{
    DecimalText out;
    bool negative = word.starts_with("-");
    if (negative)
        word.remove_prefix(1);
    size_t point = word.find('.');
    std::string digits(word.substr(0, point));
    if (point != std::string_view::npos) {
        out.scale = static_cast<int>(word.size() - point - 1);
        digits += word.substr(point + 1);
    }
    auto units = digits.empty() || digits[0] == '+' ? std::nullopt : number_of(digits);
    // Joined digits that begin with `0x` would be read by number_of in base 16, so they are
    // refused here. More than nine decimals are refused as well.
    if (!units || digits.starts_with("0x") || out.scale > 9)
        return std::nullopt;
    out.units = negative ? -*units : *units;
    return out;
}

namespace {

// Like an ordinary identifier, except that it cannot begin with an underscore and cannot look like
// a tag. `Iban` is a name, `IBAN` is not. Thanks to this last test a word is never both, so
// optional names and tags can stand side by side on a line without a mark between them.
bool is_name(std::string_view word)
{
    if (word.empty() || !((word[0] >= 'a' && word[0] <= 'z') || (word[0] >= 'A' && word[0] <= 'Z')))
        return false;
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return !is_tag(word);
}

// Walks the tokens of one line, so each reader states what it expects next.
class Cursor
{
public:
    // Both arguments are kept as references, so the line and the diagnostics must outlive the
    // cursor. Its take functions move on only when the token fits; on a mismatch the place stays
    // the same and the caller can try the next possibility.
    Cursor(const Line& line, Diagnostics& diagnostics) : line_(line), diagnostics_(diagnostics) {}

    bool done() const { return at_ >= line_.tokens.size(); }
    const Token* peek() const { return done() ? nullptr : &line_.tokens[at_]; }
    // A quoted token is not taken as a keyword, so a caption may read "default" or "export"
    // without changing the meaning of the line.
    bool take_word(std::string_view word)
    {
        if (done() || line_.tokens[at_].quoted || line_.tokens[at_].text != word)
            return false;
        ++at_;
        return true;
    }
    std::optional<int64_t> take_number()
    {
        if (done() || line_.tokens[at_].quoted)
            return std::nullopt;
        auto value = number_of(line_.tokens[at_].text);
        if (value)
            ++at_;
        return value;
    }
    // The test runs on the token before anything moves, so a refusal costs nothing. Quoted tokens
    // are refused whatever the test would say of them.
    std::optional<std::string> take_if(bool (*fits)(std::string_view))
    {
        if (done() || line_.tokens[at_].quoted || !fits(line_.tokens[at_].text))
            return std::nullopt;
        return line_.tokens[at_++].text;
    }
    std::optional<std::string> take_text()
    {
        if (done() || !line_.tokens[at_].quoted)
            return std::nullopt;
        return line_.tokens[at_++].text;
    }
    // Takes whatever comes next, quoted or not, and gives an empty string at the end of the line.
    // Callers that need a certain kind of word must have looked before, or check the result
    // afterwards.
    std::string next_word() { return done() ? std::string() : line_.tokens[at_++].text; }
    // Reports without moving, and names the token the cursor stands at. The answer is false in
    // each case, so a reader that returns bool can report and give up in one statement; those that
    // return nothing cast it away.
    bool fail(std::string_view expected)
    {
        std::string message = "expected " + std::string(expected);
        message += done() ? " at the end of the line" : ", not '" + line_.tokens[at_].text + "'";
        diagnostics_.error(line_.where, message);
        return false;
    }
    // Anything left over is a mistake worth naming.
    bool finish()
    {
        if (!done())
            return fail("the end of the line");
        return true;
    }

private:
    const Line& line_;
    Diagnostics& diagnostics_;
    size_t at_ = 0;
};

bool is_any_name(std::string_view word)
{
    return is_name(word);
}
bool is_any_tag(std::string_view word)
{
    return is_tag(word);
}

// `[number] [name] [TAG] [part] ["text"] [default]`, in any order; a flag bit states
// its mask. Only a part, a mask of several bits, has entries of its own under it.
std::vector<Entry> read_entries(const std::vector<Line>& lines, Diagnostics& diagnostics)
{
    std::vector<Entry> entries;
    // Entries without a number count on from the one before, starting at 1. The lines `open`, `10
    // closed`, `lost` get 1, 10 and 11.
    int64_t next = 1;
    for (const Line& line : lines) {
        Entry entry{line.where};
        bool has_value = false;
        Cursor cursor(line, diagnostics);
        while (!cursor.done()) {
            // Numbers are tried before tags, because four digits would pass as a tag too.
            // `default` and `part` are tried before names for the same reason: either would pass
            // as a name.
            if (auto value = cursor.take_number()) {
                entry.value = *value;
                has_value = true;
            } else if (auto text = cursor.take_text()) {
                entry.text = *text;
            } else if (cursor.take_word("default")) {
                entry.is_default = true;
            } else if (cursor.take_word("part")) {
                entry.is_part = true;
            } else if (auto tag = cursor.take_if(is_any_tag); tag && entry.tag.empty()) {
                entry.tag = *tag;
            } else if (auto name = cursor.take_if(is_any_name); name && entry.name.empty()) {
                entry.name = *name;
            } else {
                cursor.fail("a value, a name, a tag or a text");
                // Only the rest of this line is given up. The entry is still added with what was
                // read so far, so the numbering of the lines after it goes on from it.
                break;
            }
        }
        if (!has_value)
            entry.value = next;
        next = entry.value + 1;
        // The entries of a part are read by the same function, so their numbering starts again at
        // 1 and a part may hold parts. Children under any other entry are reported and dropped,
        // but the entry itself stays.
        if (entry.is_part)
            entry.values = read_entries(line.children, diagnostics);
        else if (!line.children.empty())
            diagnostics.error(line.children.front().where, "only a part has entries under it");
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Takes the type together with its width or key and fills in only the fields that belong to it.
// False means that the error has already been reported, so callers just return.
bool read_type(Cursor& cursor, Field& field)
{
    struct Plain
    {
        std::string_view word;
        Kind kind;
    };
    static constexpr Plain plain[] = {
        {"i16", Kind::i16},         {"i32", Kind::i32},         {"day", Kind::day},
        {"time", Kind::time},       {"amount", Kind::amount},   {"pair", Kind::pair},
        {"qty", Kind::qty},         {"percent", Kind::percent}, {"flags16", Kind::flags16},
        {"flags32", Kind::flags32}, {"choice", Kind::choice},
    };
    // Only a look: an unknown word is left in place, so the message at the end of the function can
    // name it.
    const Token* token = cursor.peek();
    if (!token || token->quoted)
        return cursor.fail("a type");
    std::string word = token->text;
    struct Sized
    {
        std::string_view word;
        Kind kind;
        int64_t low, high;
    };
    // These types need a width after them, and the limits here are checked as well as printed.
    // `decimal 1` is refused with a message that gives 2 to 24.
    static constexpr Sized sized[] = {
        {"text", Kind::text, 1, 0x7FFF},
        {"decimal", Kind::decimal, 2, 24}, // as wide as a stored decimal may be
        {"bytes", Kind::bytes, 1, 0x7FFF},
    };
    for (const Sized& s : sized)
        if (word == s.word) {
            cursor.next_word();
            auto width = cursor.take_number();
            if (!width || *width < s.low || *width > s.high)
                return cursor.fail("the width of " + word + ", " + std::to_string(s.low) + " to " +
                                   std::to_string(s.high));
            field.kind = s.kind;
            field.width = static_cast<int>(*width);
            return true;
        }
    for (const Plain& p : plain)
        if (word == p.word) {
            cursor.next_word();
            field.kind = p.kind;
            return true;
        }
    // `code N`: the archive's own code, a text that keys compare byte by byte.
    if (word == "code") {
        cursor.next_word();
        auto width = cursor.take_number();
        if (!width || *width < 1 || *width > 0x7FFF)
            return cursor.fail("the width of code, or code:TAG for a code of another archive");
        // Stored as text like `text N`; own_code is the only thing set here that tells the two
        // apart.
        field.kind = Kind::text;
        field.own_code = true;
        field.width = static_cast<int>(*width);
        return true;
    }
    if (word.starts_with("code:") || word.starts_with("choice:")) {
        cursor.next_word();
        // Only `code:` and `choice:` reach this point, and their second letters, `o` and `h`, tell
        // them apart. The target is whatever follows the colon, `DBDR` in `code:DBDR`, kept as a
        // word and not looked up here.
        bool code = word[1] == 'o';
        field.kind = code ? Kind::code : Kind::choice;
        field.target = word.substr(word.find(':') + 1);
        if (code) {
            // The width is optional here, unlike after a plain `code`. It has to come before
            // `key`, as in `code:DBDR 6 key 2`.
            if (auto width = cursor.take_number())
                field.width = static_cast<int>(*width);
            // `code:DBDR key 2`: found by another key than key 1.
            if (cursor.take_word("key")) {
                auto key = cursor.take_number();
                if (!key || *key < 1 || *key > 0xFF)
                    return cursor.fail("the number of the key the code is found by");
                field.code_key = static_cast<int>(*key);
            }
        }
        return true;
    }
    // Tried last, so that a type word is not mistaken for a group. Since is_name refuses tags, a
    // group whose name is four capitals cannot be used as a type. Whether the group exists is not
    // checked here.
    if (is_name(word) && word[0] >= 'A' && word[0] <= 'Z') {
        cursor.next_word();
        field.kind = Kind::group;
        field.target = word;
        return true;
    }
    return cursor.fail("a type (text N, i16, i32, day, time, amount, pair, qty, percent, decimal N, "
                       "bytes N, choice, flags16, flags32, code:TAG, a group's name)");
}

// `per index slot...` under an array: element `slots * index + n` is the n-th slot.
void read_slots(const Line& line, Field& field, Diagnostics& diagnostics)
{
    // A second `per` line would mix its slots with those of the first, so it is refused and the
    // first one stands.
    if (!field.slot_names.empty())
        return diagnostics.error(line.where, "the array's slots are already named");
    // Three tokens mean at least one slot name, which also keeps the division by the number of
    // slots below from being by zero.
    if (line.tokens.size() < 3 || !is_name(line.word(1)))
        return diagnostics.error(line.where, "expected per, the index's name and the slots' names");
    field.slot_index = line.word(1);
    for (size_t i = 2; i < line.tokens.size(); ++i) {
        const std::string& name = line.word(i);
        if (!is_name(name) || line.tokens[i].quoted)
            return diagnostics.error(line.where, "'" + name + "' is not a slot name");
        if (std::find(field.slot_names.begin(), field.slot_names.end(), name) != field.slot_names.end())
            return diagnostics.error(line.where, "slot '" + name + "' is named twice");
        field.slot_names.push_back(name);
    }
    // The count has to be read before this runs, as read_field does. With 24 elements and the
    // slots `in out` there are 12 indexes, and `out` of index 3 is element 2 * 3 + 1 = 7. With 25
    // elements the last index would lack a slot, which is an error.
    if (field.count % static_cast<int>(field.slot_names.size()) != 0)
        diagnostics.error(line.where, std::to_string(field.count) + " elements are no whole number of " +
                                          std::to_string(field.slot_names.size()) + " slots");
}

// A page's line that names a field of its record with no type: what follows may only be
// a caption and a default.
bool names_field_alone(const Cursor& cursor)
{
    // Anything else after the name is taken for a type, so a tag or a misspelt word here ends in
    // read_type's error and not in an inherited field.
    const Token* token = cursor.peek();
    return !token || token->quoted || token->text == "default" || token->text == "=";
}

bool read_default(Cursor& cursor, Field& field)
{
    // A quoted text is tried first and may be empty. A bare word is kept as written, because the
    // field's choices may come from a list or a record that is not known yet at this point.
    auto value = cursor.take_text();
    if (!value && !cursor.done())
        value = cursor.next_word(); // a choice's name or a number, checked once resolved
    if (!value)
        return cursor.fail("the default: a text in double quotes, a choice's name or a number");
    field.default_text = *value;
    return true;
}

// `[offset] name [= field] ["caption"] [default value]`: the rest comes from the record, once resolved.
void read_inherited(Cursor& cursor, const Line& line, Record& record, Field field, Diagnostics& diagnostics)
{
    // Without `=` the field takes after the record's field of its own name. `ship_town = town`
    // keeps the name ship_town here and takes the rest from town.
    field.inherits = field.name;
    if (cursor.take_word("=")) {
        auto name = cursor.take_if(is_name);
        if (!name)
            return (void)cursor.fail("the name of the field of " + record.fields_from + " after =");
        field.inherits = *name;
    }
    if (auto caption = cursor.take_text())
        field.caption = *caption;
    if (cursor.take_word("default") && !read_default(cursor, field))
        return;
    if (!cursor.finish())
        return;
    // Entries below would compete with the ones the record's field brings, so the line is refused
    // and the field is not added.
    if (!line.children.empty())
        return diagnostics.error(line.children.front().where,
                                 field.name + " takes its entries and tags from " + record.fields_from);
    record.fields.push_back(std::move(field));
}

// After `shows` or `beside`: the one field of the page's record that the field goes with.
bool read_record_field_name(Cursor& cursor, const Record& record, const Field& field, std::string& into)
{
    auto name = cursor.take_if(is_name);
    // One test covers both words: a second `shows`, a second `beside` and a mix of the two are all
    // refused, because a field goes with one other field at most.
    if (!name || !field.shows.empty() || !field.beside.empty())
        return cursor.fail("the one field of " + record.fields_from + " that it shows or goes beside");
    into = *name;
    return true;
}

// `[offset] name[count] type [TAG] ["caption"] [export Name] [default value] [shows|beside field]`,
// or `[offset] spare N`.
void read_field(const Line& line, Record& record, Diagnostics& diagnostics)
{
    Cursor cursor(line, diagnostics);
    Field field{line.where};
    if (auto offset = cursor.take_number())
        field.stated_offset = static_cast<int>(*offset);
    // Spare bytes have no name, type or caption, so they leave before any of that is read. This
    // also means that a field cannot be called `spare`.
    if (cursor.take_word("spare")) {
        auto width = cursor.take_number();
        if (!width || *width < 1)
            return (void)cursor.fail("the number of spare bytes");
        field.kind = Kind::spare;
        field.width = static_cast<int>(*width);
        if (cursor.finish())
            record.fields.push_back(std::move(field));
        return;
    }
    std::string name = cursor.next_word();
    if (size_t open = name.find('['); open != std::string::npos && name.back() == ']') {
        // For `amounts[12]` the bracket is at 7 and the word has 11 characters, so 11 - 7 - 2 = 2
        // characters are read from position 8: `12`. The name is then cut back to `amounts`. Empty
        // brackets, 0 and anything above 32767 are refused.
        auto count = number_of(std::string_view(name).substr(open + 1, name.size() - open - 2));
        if (!count || *count < 1 || *count > 0x7FFF)
            return diagnostics.error(line.where, "the count in '" + name + "' is not a number from 1");
        field.count = static_cast<int>(*count);
        name.resize(open);
    }
    if (!is_name(name))
        return diagnostics.error(line.where, "'" + name + "' is not a field name");
    field.name = name;
    // Only in a record that takes fields from another can a name stand without a type. An array is
    // left out of this and must state its type even there.
    if (!record.fields_from.empty() && field.count == 1 && names_field_alone(cursor))
        return read_inherited(cursor, line, record, std::move(field), diagnostics);
    if (!read_type(cursor, field))
        return;
    if (auto tag = cursor.take_if(is_any_tag))
        field.tag = *tag;
    // Further tags for the same bytes make sense only beside a first one, so `also` without a tag
    // before it, or with none after it, is an error.
    if (cursor.take_word("also")) {
        while (auto tag = cursor.take_if(is_any_tag))
            field.also.push_back(*tag);
        if (field.tag.empty() || field.also.empty())
            return (void)cursor.fail("the field's tag, then also and the other tags of its bytes");
    }
    if (auto caption = cursor.take_text())
        field.caption = *caption;
    // These parts may come in any order. `shows` and `beside` are recognised only where there is
    // another record to refer to; elsewhere they fall through to the error.
    while (!cursor.done()) {
        if (cursor.take_word("export")) {
            auto exported = cursor.take_if(is_any_name);
            if (!exported)
                return (void)cursor.fail("the export name");
            field.export_name = *exported;
        } else if (cursor.take_word("default")) {
            if (!read_default(cursor, field))
                return;
        } else if (!record.fields_from.empty() && cursor.take_word("shows")) {
            if (!read_record_field_name(cursor, record, field, field.shows))
                return;
        } else if (!record.fields_from.empty() && cursor.take_word("beside")) {
            if (!read_record_field_name(cursor, record, field, field.beside))
                return;
        } else {
            return (void)cursor.fail(record.fields_from.empty() ? "export or default"
                                                                : "export, default, shows or beside");
        }
    }
    // `tags` lines give the elements their own tags, a `per` line names the
    // slots of an indexed array; the other lines are entries.
    std::vector<Line> entry_lines;
    // Children are sorted by their first word. Slots and element tags are handled at once, while
    // the remaining lines are gathered, so that they are numbered as one run of entries even when
    // a `tags` line stands between them.
    for (const Line& child : line.children) {
        if (child.word(0) == "per" && !child.tokens[0].quoted) {
            read_slots(child, field, diagnostics);
            continue;
        }
        if (child.word(0) != "tags" || child.tokens[0].quoted) {
            entry_lines.push_back(child);
            continue;
        }
        // The position in the line is the element's position, so `-` holds the place of an element
        // without a tag. In `tags AAAA - BBBB` the second tag belongs to the third element.
        // Several `tags` lines continue one another.
        for (size_t i = 1; i < child.tokens.size(); ++i)
            if (child.word(i) == "-" || is_tag(child.word(i)))
                field.element_tags.push_back(child.word(i));
            else
                diagnostics.error(child.where, "'" + child.word(i) + "' is not a tag or -");
    }
    bool takes_entries =
        field.kind == Kind::choice || field.kind == Kind::flags16 || field.kind == Kind::flags32;
    if (!entry_lines.empty()) {
        // A choice that names a target, as `choice:` does, gets its entries from there and may not
        // have its own. The field is still added after the error, so that later lines are read as
        // usual.
        if (!takes_entries || !field.target.empty())
            diagnostics.error(entry_lines.front().where,
                              "only a choice or a flags field has entries under it");
        else
            field.entries = read_entries(entry_lines, diagnostics);
    }
    record.fields.push_back(std::move(field));
}

// `key N [unique|duplicates] field... [unless blank|0] [else message]`
// `[covering [with master field...]] [as name]`
void read_key(const Line& line, Record& record, Diagnostics& diagnostics)
{
    Cursor cursor(line, diagnostics);
    cursor.take_word("key");
    Key key{line.where};
    auto number = cursor.take_number();
    if (!number || *number < 1)
        return (void)cursor.fail("the key's number");
    key.number = static_cast<int>(*number);
    key.unique = cursor.take_word("unique");
    // The word is only for the reader of the source: duplicates are what a key allows when
    // `unique` is missing.
    if (!key.unique)
        cursor.take_word("duplicates");
    // Any word that is not one of the keywords below counts as a field, so a field with a
    // keyword's name, such as `or` or `else`, cannot be listed. Whether the fields exist is not
    // checked here.
    while (!cursor.done()) {
        // The name ends the line. Whatever follows it is an error, so every other option must come
        // before `as`.
        if (cursor.take_word("as")) {
            auto name = cursor.take_if(is_any_name);
            if (!name || !cursor.finish())
                return (void)cursor.fail("the key's name");
            key.name = *name;
            break;
        }
        if (cursor.take_word("covering")) {
            key.covering = true;
            if (!cursor.take_word("with"))
                continue;
            if (!cursor.take_word("master"))
                return (void)cursor.fail("'master' after 'covering with'");
            bool named = false;
            // All words up to `as` or the end of the line become fields of the master, keywords
            // included. `unless` and `else` therefore have to stand before `covering with master`.
            // The `as` is consumed here, and only the name is left to read.
            while (!cursor.done() && !(named = cursor.take_word("as")))
                key.master_fields.push_back(cursor.next_word());
            if (key.master_fields.empty())
                return (void)cursor.fail("the master's fields the entries carry");
            if (!named)
                break;
            auto name = cursor.take_if(is_any_name);
            if (!name || !cursor.finish())
                return (void)cursor.fail("the key's name");
            key.name = *name;
            break;
        }
        if (cursor.take_word("unless")) {
            if (cursor.take_word("blank"))
                key.omit = Key::Omit::blank;
            else if (cursor.take_word("0"))
                key.omit = Key::Omit::zero;
            else
                return (void)cursor.fail("blank or 0: the values the key leaves out");
            continue;
        }
        if (cursor.take_word("else")) {
            auto message = cursor.take_if(is_any_name);
            if (!message)
                return (void)cursor.fail("the message a duplicate is refused with");
            key.duplicate_message = *message;
            continue;
        }
        if (cursor.take_word("or")) {
            // An `or` needs fields before it, both the first one and any later one; otherwise an
            // empty listing would be left in the middle.
            if (key.fields.empty() || (!key.other_listings.empty() && key.other_listings.back().empty()))
                return (void)cursor.fail("the fields of the listing before 'or'");
            // From here on, fields go to this new listing and no longer to the key's own. `key 2
            // code or town code` gives the fields {code} and one other listing {town, code}.
            key.other_listings.emplace_back();
            continue;
        }
        (key.other_listings.empty() ? key.fields : key.other_listings.back()).push_back(cursor.next_word());
    }
    // Catches a key without fields and an `or` with nothing after it, which the test inside the
    // loop cannot see.
    if (key.fields.empty() || (!key.other_listings.empty() && key.other_listings.back().empty()))
        return (void)cursor.fail("the key's fields");
    // A key without `as` is named after its first listing only, using the last part of each field:
    // `address.town code` gives `by_town_code`. For a field without a dot, rfind's npos plus 1
    // wraps to 0 and the whole word is used.
    if (key.name.empty()) {
        key.name = "by";
        for (const std::string& field : key.fields)
            if (!key_constant(field))
                key.name += "_" + field.substr(field.rfind('.') + 1);
    }
    record.keys.push_back(std::move(key));
}

// `id TAG ["caption"] [export Name]`: the header's id under the archive's own tag.
void read_id(const Line& line, Record& record, Diagnostics& diagnostics)
{
    Cursor cursor(line, diagnostics);
    cursor.next_word();
    // One condition, two mistakes: the record may have no header at all, or its id may already
    // have a tag. The message is chosen to match.
    if (!record.has_header() || !record.id_tag.empty())
        return diagnostics.error(line.where, record.has_header() ? "the id is given its tag twice"
                                                                 : "only a record with a header has an id");
    record.id_where = line.where;
    // The caller has checked that this word has the form of a tag.
    record.id_tag = cursor.next_word();
    if (auto caption = cursor.take_text())
        record.id_caption = *caption;
    if (cursor.take_word("export")) {
        auto exported = cursor.take_if(is_any_name);
        if (!exported)
            return (void)cursor.fail("the export name");
        record.id_export = *exported;
    }
    // The result is not needed: leftover words are reported, and the id read so far stays.
    cursor.finish();
}

// `rows TAG`, `per warehouse from field`, `per company field [through field]`,
// `numbered [field] by counter`: how the store keeps the archive. Each but the
// per-company parts is said once.
bool read_storage(const Line& line, Record& record, Diagnostics& diagnostics)
{
    // True means that the line belonged here, even when it was wrong. Error paths therefore end in
    // `, true`, which throws away the false of fail; without it the caller would read the same
    // line again as a field and report it twice. False is returned only while nothing has been
    // recorded.
    const std::string& first = line.word(0);
    Cursor cursor(line, diagnostics);
    auto once = [&](const std::string& value) {
        if (value.empty())
            return true;
        diagnostics.error(line.where, "'" + first + "' is said twice");
        return false;
    };
    // The tag is part of the test so that `rows i16` goes on to be read as a field called rows.
    if (first == "rows" && line.has(1) && is_tag(line.word(1))) {
        cursor.next_word();
        if (!record.has_header())
            return diagnostics.error(line.where, "only a record with a header is a master with rows"), true;
        if (once(record.rows_tag))
            record.rows_tag = cursor.next_word();
        record.rows_where = line.where;
    } else if (first == "per" && line.has(1) && line.word(1) == "warehouse") {
        cursor.next_word();
        cursor.next_word();
        auto field = cursor.take_word("from") ? cursor.take_if(is_any_name) : std::nullopt;
        if (!field)
            return cursor.fail("per warehouse from and the field the part begins with"), true;
        if (once(record.warehouse_from))
            record.warehouse_from = *field;
        record.warehouse_where = line.where;
    } else if (first == "per" && line.has(1) && line.word(1) == "company") {
        cursor.next_word();
        cursor.next_word();
        auto from = cursor.take_if(is_any_name);
        // Without `through` the part begins and ends with the same field. `through` with no name
        // after it leaves this empty and is reported below.
        auto through = from && cursor.take_word("through") ? cursor.take_if(is_any_name) : from;
        if (!from || !through)
            return cursor.fail("per company, the first field of the part [through its last]"), true;
        // Not guarded by `once`, since a record may have several such parts; they are kept in the
        // order of the source.
        record.company_parts.push_back({*from, *through, line.where});
    } else if (first == "numbered" && !record.tag.empty()) {
        cursor.next_word();
        // The numbered field may be left out: `numbered by counter` gives an empty name here, and
        // `numbered doc by counter` gives `doc`. In a record without a tag this branch is skipped,
        // and `numbered i32` is an ordinary field.
        std::string number = cursor.take_word("by") ? "" : cursor.next_word();
        if (!number.empty() && !cursor.take_word("by"))
            return cursor.fail("by and the status record's counter"), true;
        auto counter = cursor.take_if(is_any_name);
        if (!counter)
            return cursor.fail("the status record's counter"), true;
        if (once(record.counter_field)) {
            record.number_field = number;
            record.counter_field = *counter;
        }
        record.numbered_where = line.where;
    } else {
        return false;
    }
    cursor.finish();
    return true;
}

// Has to accept the same type words as read_type. A type added only there would still work at the
// normal depth, but a field of that type indented under another field would be taken for one of
// its entries.
bool is_type_word(const Line& line, size_t at)
{
    static const std::set<std::string_view> plain = {"i16", "i32",     "day",     "time",    "amount", "pair",
                                                     "qty", "percent", "flags16", "flags32", "choice"};
    // These words count only with a number after them, so an entry that merely contains `text` or
    // `code` stays an entry. The number's range is left to read_type.
    static const std::set<std::string_view> sized = {"text", "decimal", "bytes", "code"};
    if (!line.has(at) || line.tokens[at].quoted)
        return false;
    const std::string& word = line.word(at);
    if (sized.count(word))
        return line.has(at + 1) && number_of(line.word(at + 1));
    return plain.count(word) || word.starts_with("code:") || word.starts_with("choice:") ||
           (is_name(word) && word[0] >= 'A' && word[0] <= 'Z');
}

// A line of the record itself rather than an entry: a field, a key, the id and
// the record's other lines.
bool is_record_line(const Line& line)
{
    // These words claim the line whatever follows them, so an unquoted entry cannot begin with
    // one. `per` is claimed only with `warehouse` or `company`; any other `per` names an array's
    // slots and stays under its field.
    static const std::set<std::string_view> heads = {"key", "id", "columns", "note", "rows", "numbered"};
    if (line.tokens[0].quoted)
        return false;
    const std::string& first = line.word(0);
    if (heads.count(first) ||
        (first == "per" && line.has(1) && (line.word(1) == "warehouse" || line.word(1) == "company")))
        return true;
    // A leading number may be an offset or an entry's value, and the word after the name decides.
    // `4 town text 30` is a field, `4 town "Town"` an entry.
    size_t at = number_of(first) ? 1 : 0;
    if (line.has(at) && line.word(at) == "spare")
        return true;
    // The count in brackets is cut off before the test, since is_name would refuse the brackets.
    std::string name = line.has(at) ? line.word(at).substr(0, line.word(at).find('[')) : "";
    return is_name(name) && is_type_word(line, at + 1);
}

// Only entries and tags lines belong under a field. Anything else indented
// under one, as right-aligned offsets put a short offset deeper than a long
// one, is the record's and follows the field.
void flatten(const Line& line, std::vector<Line>& out)
{
    Line own = line;
    own.children.clear();
    // Lifted lines wait here until the field has all its own children, because the field must come
    // out first. If 100 has an entry and a wrongly indented field 8 under it, the result is 100
    // with its entry, then 8. The call is recursive, so a field two levels too deep comes up as
    // well.
    std::vector<Line> lifted;
    for (const Line& child : line.children)
        if (is_record_line(child))
            flatten(child, lifted);
        else
            own.children.push_back(child);
    out.push_back(std::move(own));
    out.insert(out.end(), lifted.begin(), lifted.end());
}

// `columns code name town`, a column's words after its field: `described` shows
// the text of the record the code names, `width N` its characters.
void read_columns(const Line& line, Record& record, Diagnostics& diagnostics)
{
    record.columns_where = line.where;
    for (size_t i = 1; i < line.tokens.size(); ++i) {
        const std::string& word = line.word(i);
        // The two option words change the column before them, so they cannot be column names.
        // `columns code name described width 30` makes two columns, and both options belong to
        // name.
        if (word != "described" && word != "width") {
            record.columns.push_back({word});
            continue;
        }
        if (record.columns.empty()) {
            diagnostics.error(line.where, "'" + word + "' follows the column it changes");
            return;
        }
        ListColumnSource& column = record.columns.back();
        if (word == "described") {
            column.described = true;
            continue;
        }
        std::optional<int64_t> width =
            i + 1 < line.tokens.size() ? number_of(line.word(i + 1)) : std::nullopt;
        if (!width || *width < 1 || *width > 255) {
            diagnostics.error(line.where, "a column's width is 1 to 255 characters");
            return;
        }
        column.width = static_cast<int>(*width);
        // Steps over the number, which would otherwise be added as a column of its own.
        ++i;
    }
}

void read_record_body(const Line& head, Record& record, Diagnostics& diagnostics)
{
    // All children are flattened before any is read, so that each line read below carries only
    // children that are its own.
    std::vector<Line> lines;
    for (const Line& line : head.children)
        flatten(line, lines);
    for (const Line& line : lines) {
        const std::string& first = line.word(0);
        // Storage lines are tried first; a line they do not claim comes through untouched. A group
        // has no storage, keys or columns, so there such words go on to read_field as field names.
        if (!record.is_group && read_storage(line, record, diagnostics)) {
            continue;
        } else if (first == "key" && !record.is_group) {
            read_key(line, record, diagnostics);
        } else if (first == "columns" && !record.is_group) {
            read_columns(line, record, diagnostics);
        } else if (first == "note" && line.has(1) && line.tokens[1].quoted) {
            record.notes.push_back(line.word(1));
        } else if (first == "id" && line.has(1) && is_tag(line.word(1))) {
            read_id(line, record, diagnostics);
        } else {
            read_field(line, record, diagnostics);
        }
    }
}

// `record Name [TAG] "caption" [shared [unless flag]] [headerless] [variant N [description TAG]] [size N]` or
// `group Name ["caption"] [size N] [from Record]`: a group from a record (a rows page's row) takes
// fields of the record by name alone, and its own fields reuse the record's tags only as the
// record has them
void read_record(const Line& line, const std::string& unit, Build& build, Diagnostics& diagnostics,
                 const std::string& fields_from = {})
{
    auto record = std::make_unique<Record>();
    record->where = line.where;
    record->unit = unit;
    record->fields_from = fields_from;
    Cursor cursor(line, diagnostics);
    record->is_group = cursor.next_word() == "group";
    // A name that looks like a tag is refused here as well, so a record cannot be called by four
    // capitals.
    auto name = cursor.take_if(is_any_name);
    if (!name || (*name)[0] < 'A' || (*name)[0] > 'Z')
        return (void)cursor.fail("a name in CamelCase");
    record->name = *name;
    if (!record->is_group)
        if (auto tag = cursor.take_if(is_any_tag))
            record->tag = *tag;
    if (auto caption = cursor.take_text())
        record->caption = *caption;
    while (!cursor.done()) {
        if (!record->is_group && cursor.take_word("shared")) {
            // Plain `shared` is the fixed form. With `unless` and a flag, the sharing becomes
            // optional and the flag's name is kept for later.
            record->sharing = Sharing::shared;
            if (cursor.take_word("unless")) {
                auto flag = cursor.take_if(is_any_name);
                if (!flag)
                    return (void)cursor.fail("the flag of the sharing word that gives each company its own");
                record->sharing = Sharing::optional;
                record->sharing_flag = *flag;
            }
        } else if (!record->is_group && cursor.take_word("headerless")) {
            record->headerless = true;
        } else if (!record->is_group && cursor.take_word("variant")) {
            auto variant = cursor.take_number();
            if (!variant || *variant < 1 || *variant > 255)
                return (void)cursor.fail("the variant's number, 1 to 255");
            record->variant = static_cast<int>(*variant);
        } else if (record->variant && cursor.take_word("description")) {
            // Recognised only once the variant's number has been read, so `variant` has to come
            // before `description`.
            auto tag = cursor.take_if(is_any_tag);
            if (!tag)
                return (void)cursor.fail("the four-letter tag of the variant's description");
            record->description_tag = *tag;
        } else if (cursor.take_word("size")) {
            // Only a variant can be empty: an exchanged form of records that never travel.
            auto size = cursor.take_number();
            // The lower limit also depends on what was read so far: `size 0` is accepted only
            // after `variant`. The upper limit is 65535.
            if (!size || *size < (record->variant ? 0 : 1) || *size > 0xFFFF)
                return (void)cursor.fail("the size in bytes");
            record->stated_size = static_cast<int>(*size);
        } else if (record->is_group && record->fields_from.empty() && cursor.take_word("from")) {
            auto from = cursor.take_if(is_any_name);
            if (!from)
                return (void)cursor.fail("the record whose fields the group takes");
            record->fields_from = *from;
        } else {
            return (void)cursor.fail(record->is_group ? "size or from"
                                                      : "shared, headerless, variant, description or size");
        }
    }
    // Only a record kept outside the archive, and so without a header, goes without a tag.
    if (!record->is_group && record->tag.empty() && !record->headerless)
        return diagnostics.error(line.where, "expected the archive's four-letter tag");
    // A mistake in the head returns before this point and the record is not added. Mistakes in the
    // body are only reported, and the record is added with the lines that could be read.
    // parse_buffer relies on this difference.
    read_record_body(line, *record, diagnostics);
    build.records.push_back(std::move(record));
}

// `list [id] name ["caption"]` with one entry a line.
void read_list(const Line& line, const std::string& unit, Build& build, Diagnostics& diagnostics)
{
    auto list = std::make_unique<CodeList>();
    list->where = line.where;
    list->unit = unit;
    Cursor cursor(line, diagnostics);
    cursor.next_word();
    // The id is optional, and 0 is a valid number here, so the test asks whether one was given and
    // not what it is.
    if (auto id = cursor.take_number())
        list->id = static_cast<int32_t>(*id);
    auto name = cursor.take_if(is_any_name);
    if (!name)
        return (void)cursor.fail("the list's name");
    list->name = *name;
    if (auto caption = cursor.take_text())
        list->caption = *caption;
    // Leftover words in the head drop the whole list, and its entries are not read.
    if (!cursor.finish())
        return;
    list->entries = read_entries(line.children, diagnostics);
    build.lists.push_back(std::move(list));
}

// `archive TAG Name "caption" code N`
void read_archive(const Line& line, Build& build, Diagnostics& diagnostics)
{
    Cursor cursor(line, diagnostics);
    cursor.next_word();
    Archive archive{line.where};
    auto tag = cursor.take_if(is_any_tag);
    // The name is looked for only after a tag was found, so the message names the first part that
    // is missing and not a later one.
    auto name = tag ? cursor.take_if(is_any_name) : std::nullopt;
    if (!tag || !name)
        return (void)cursor.fail(tag ? "the archive's name" : "the archive's tag");
    archive.tag = *tag;
    archive.name = *name;
    if (auto caption = cursor.take_text())
        archive.caption = *caption;
    auto width = cursor.take_word("code") ? cursor.take_number() : std::nullopt;
    if (!width || *width < 1)
        return (void)cursor.fail("code and the width of its code");
    archive.code_width = static_cast<int>(*width);
    // Added only when nothing is left over, so a line with extra words gives an error and no
    // archive.
    if (cursor.finish())
        build.archives.push_back(std::move(archive));
}

// `message N name "text"`
void read_message(const Line& line, const std::string& unit, Build& build, Diagnostics& diagnostics)
{
    Cursor cursor(line, diagnostics);
    cursor.next_word();
    Message message{line.where};
    message.unit = unit;
    // Each part is tried only if the one before it was found. The first empty one decides the
    // message, and a text that is present proves that the number and the name are too.
    auto number = cursor.take_number();
    auto name = number ? cursor.take_if(is_any_name) : std::nullopt;
    auto text = name ? cursor.take_text() : std::nullopt;
    if (!text)
        return (void)cursor.fail(!number ? "the message's number"
                                 : !name ? "the message's name"
                                         : "its text");
    message.number = static_cast<int>(*number);
    message.name = *name;
    message.text = *text;
    if (cursor.finish())
        build.messages.push_back(std::move(message));
}

} // namespace

// Builds the line that a `record Name headerless` declaration would give and puts it through the
// usual reader, so fields declared inside other declarations follow the same rules. The name must
// be CamelCase and not look like a tag. Errors in the made-up head are reported at the place of
// the real one.
Record* parse_buffer(const Line& head, const std::string& name, std::vector<Line> fields,
                     const std::string& fields_from, const std::string& unit, Build& build,
                     Diagnostics& diagnostics)
{
    Line record{head.where, 0, {{"record"}, {name}, {"headerless"}}, std::move(fields)};
    size_t before = build.records.size();
    read_record(record, unit, build, diagnostics, fields_from);
    // read_record returns nothing, so a grown list is the sign that the record was added. Null
    // means the head was refused; a record with faulty fields is still returned. The build owns it
    // through a unique_ptr, so the pointer stays good while more records are added.
    return build.records.size() > before ? build.records.back().get() : nullptr;
}

// Reads one unit's top-level lines in order and adds what they declare to the build. Names of
// other declarations are kept as words, so a record may mention a list or a group that comes
// later. An error in one declaration does not stop the ones after it.
void parse_unit(const std::vector<Line>& lines, const std::string& unit, Build& build,
                Diagnostics& diagnostics)
{
    for (const Line& line : lines) {
        const std::string& kind = line.word(0);
        // The form, menu and report parsers answer whether the word was theirs, and a line they
        // claim goes no further. Only a word that all of them and the branches below leave alone
        // reaches the error at the end, whose list of words has to be extended with each new kind.
        if (parse_forms_declaration(line, unit, build, diagnostics))
            continue;
        if (kind == "record" || kind == "group")
            read_record(line, unit, build, diagnostics);
        else if (kind == "list")
            read_list(line, unit, build, diagnostics);
        else if (kind == "archive")
            read_archive(line, build, diagnostics);
        else if (kind == "message")
            read_message(line, unit, build, diagnostics);
        else if (parse_menu_declaration(line, unit, build, diagnostics))
            continue;
        else if (parse_report_declaration(line, unit, build, diagnostics))
            continue;
        else
            diagnostics.error(line.where,
                              "'" + kind +
                                  "' begins no declaration (record, group, list, archive, "
                                  "message, menu, item_list, menu_edit, texts, strings, context, picture, "
                                  "grid, form, window, controls, members, report)");
    }
}

} // namespace velto::rc
