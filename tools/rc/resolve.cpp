// Names across files, then the layout of every record: offsets and sizes are
// computed in order, and whatever a source states must agree with them.
#include "menus.h"
#include "model.h"
#include "platform/core/text.h"

#include <algorithm>
#include <map>
#include <set>

namespace velto::rc {

// Spare bytes are passed over, so they cannot be named in keys, columns or defaults. The result
// points into `fields` and is good until that vector changes; it is null when no field has the
// name.
const Field* Record::field(std::string_view name) const
{
    for (const Field& f : fields)
        if (f.kind != Kind::spare && f.name == name)
            return &f;
    return nullptr;
}

// A named list takes the place of entries written at the field. Null means that there is no such
// entry.
const Entry* find_entry(const Field& field, std::string_view name)
{
    const std::vector<Entry>& entries = field.list ? field.list->entries : field.entries;
    for (const Entry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// A default stated at the field wins over an entry marked as default. If the stated text matches
// no entry the result is null, without falling back on the marked one.
const Entry* default_entry(const Field& field)
{
    if (field.kind != Kind::choice)
        return nullptr;
    if (!field.default_text.empty())
        return find_entry(field, field.default_text);
    for (const Entry& entry : field.list ? field.list->entries : field.entries)
        if (entry.is_default)
            return &entry;
    return nullptr;
}

// Reads the 3 out of `type=3`. A word without = and a word with no number after it both give
// nothing, so a caller that has to tell them apart looks for the = first, as check_keys does.
std::optional<int64_t> key_constant(const std::string& word)
{
    size_t at = word.find('=');
    return at == std::string::npos ? std::nullopt : number_of(word.substr(at + 1));
}

// Tells how the store compares a field inside a key. No value means that the field cannot be part
// of a key, as with groups, spare bytes and decimals wider than 9 bytes.
std::optional<Segment> segment_kind(const Field& field)
{
    switch (field.kind) {
    case Kind::amount:
    case Kind::qty:
    case Kind::percent:
    case Kind::pair:
        return Segment::decimal;
    case Kind::decimal:
        if (field.width <= 9) // compared through a 64-bit magnitude
            return Segment::decimal;
        return std::nullopt;
    case Kind::i16:
    case Kind::i32:
    case Kind::time:
    case Kind::choice:
    case Kind::flags16:
    case Kind::flags32:
        return Segment::integer;
    case Kind::day:
        return Segment::day;
    case Kind::text:
        // A text that is the record's own code is compared as a code, like the code fields that
        // refer to it.
        return field.own_code ? Segment::code : Segment::text;
    case Kind::code:
    case Kind::bytes:
        return Segment::code;
    default:
        return std::nullopt;
    }
}

// Both the name and is_group must match: an ordinary record called RecordHeader does not count.
// Null if no source declares the group.
const Record* Build::header() const
{
    for (const auto& record : records)
        if (record->is_group && record->name == "RecordHeader")
            return record.get();
    return nullptr;
}

// Records, lists and archives share this one set of names. The first declaration stays in the map,
// so a third one is also reported against the first. The result tells the caller whether to
// register the object under its name.
bool Symbols::add_type(const std::string& name, Where where, Diagnostics& diagnostics)
{
    auto [at, added] = types_.emplace(name, where);
    if (!added)
        diagnostics.error(where, "'" + name + "' is declared twice; first at " + *at->second.file + ":" +
                                     std::to_string(at->second.line));
    return added;
}

// Stored records and declared archives share the tags. Variants are not passed here, because they
// repeat the tag of the record they belong to.
bool Symbols::add_tag(const std::string& tag, Where where, Diagnostics& diagnostics)
{
    auto [at, added] = tags_.emplace(tag, where);
    if (!added)
        diagnostics.error(where, "the archive tag " + tag + " is declared twice; first at " +
                                     *at->second.file + ":" + std::to_string(at->second.line));
    return added;
}

namespace {

// What the generated struct of a record declares beside its fields.
bool names_generated_member(const std::string& name)
{
    // Built once and kept. A name added to the generated struct has to be added here as well, or a
    // field of that name would clash with it in the generated code.
    static const std::set<std::string> members = {"tag",
                                                  "variant",
                                                  "has_header",
                                                  "caption",
                                                  "size",
                                                  "archive",
                                                  "archive_segments",
                                                  "archive_keys",
                                                  "archive_company_parts",
                                                  "fields",
                                                  "info",
                                                  "choice_names",
                                                  "list_columns",
                                                  "exchange",
                                                  "apply_defaults"};
    return members.count(name) || is_cpp_keyword(name);
}

// Offsets in a record with a header start here. declare() compares it with the laid-out size of
// the group RecordHeader, so the two cannot drift apart unnoticed.
constexpr int record_header_size = 26;
constexpr size_t max_key_fields = 6; // as many as a RecordKey holds

// Bytes of one element. The 0 stands for kinds whose size comes from their width or their target;
// resolve_field sets those itself and does not ask here.
int size_of(Kind kind)
{
    switch (kind) {
    case Kind::i16:
    case Kind::day:
    case Kind::choice:
    case Kind::flags16:
        return 2;
    case Kind::i32:
    case Kind::time:
    case Kind::percent:
    case Kind::flags32:
        return 4;
    case Kind::qty:
        return 6;
    case Kind::amount:
        return 8;
    case Kind::pair:
        return 16;
    default:
        return 0;
    }
}

std::string at_line(Where where)
{
    return *where.file + ":" + std::to_string(where.line);
}

// Fills in the Build in place: sizes, offsets and links between records, lists and messages. The
// symbol tables and links hold pointers into the Build, so its archives and messages must not be
// added to or moved while they are in use.
class Resolver
{
public:
    Resolver(Build& build, Diagnostics& diagnostics) : build_(build), diagnostics_(diagnostics) {}

    // The order matters. Names are registered before they are looked up, and layout comes before
    // whatever reads a field's list, size or offset. Errors do not stop the run: the later steps
    // go on with what is there, so one run reports as much as it can.
    void run()
    {
        declare();
        for (auto& record : build_.records)
            if (!record->fields_from.empty())
                check_page_fields(*record, build_, symbols_, diagnostics_);
        // Lists are checked once here, not again at each field that uses them. The 0 means no
        // upper limit.
        for (auto& list : build_.lists)
            check_entries(list->entries, false, 0);
        for (auto& record : build_.records)
            lay_out(*record);
        // Needs the layout done, because resolve_field is what links a choice to its named list;
        // before that, a choice with such a list could not be told from one without.
        make_inline_lists();
        for (auto& record : build_.records)
            check_keys(*record);
        // A group is only a part of other records and is not stored by itself.
        for (auto& record : build_.records)
            if (!record->is_group)
                resolve_storage(*record);
        // Comes after all storage is resolved: resolve_rows sets the master of a record while it
        // handles another one, so the link is certain only at the end of that loop.
        for (auto& record : build_.records)
            check_master_fields(*record);
        check_messages();
    }

private:
    // A choice that lists its texts in its record gets a code list of them, so that a
    // card shows the text; choices with equal entries share one.
    void make_inline_lists()
    {
        constexpr int32_t first_inline_id = 500, last_id = 999;
        // The key is the values and texts in their written order; the same entries in another
        // order make a second list.
        std::map<std::vector<std::pair<int64_t, std::string>>, const CodeList*> made;
        int32_t next = first_inline_id;
        for (auto& record : build_.records)
            for (Field& field : record->fields) {
                // Passes over fields that are no choice, have a named list, have no entries or
                // have an entry without a text: such a list could not show a text for each value.
                if (field.kind != Kind::choice || field.list || field.entries.empty() ||
                    std::any_of(field.entries.begin(), field.entries.end(),
                                [](const Entry& e) { return e.text.empty(); }))
                    continue;
                std::vector<std::pair<int64_t, std::string>> key;
                for (const Entry& entry : field.entries)
                    key.emplace_back(entry.value, entry.text);
                // The shared list keeps the caption and unit of the field that came first.
                if (auto found = made.find(key); found != made.end()) {
                    field.inline_list = found->second;
                    continue;
                }
                // Steps over ids stated in the sources: if a list already has 500, the first
                // inline list becomes 501 and is named inline_501.
                while (next <= last_id && list_ids_.count(next))
                    ++next;
                // With all ids up to 999 used there is no point in going on, so the error is given
                // once, for the first field left without a list.
                if (next > last_id) {
                    diagnostics_.error(field.where, "no list id is left for the texts of " + field.name);
                    return;
                }
                auto list = std::make_unique<CodeList>();
                list->where = field.where;
                list->name = "inline_" + std::to_string(next);
                list->id = next++;
                list->caption = field.caption;
                list->entries = field.entries;
                list->unit = record->unit;
                // The pointer is taken before the list is moved into the Build. The move passes on
                // the ownership and leaves the list where it is, so the pointer stays good.
                field.inline_list = made[key] = list.get();
                build_.inline_lists.push_back(std::move(list));
            }
    }

    // Registers names and tags before anything is looked up, so a source may refer to something
    // declared further down or in another file. An object whose name or tag is taken is not
    // registered, and lookups find the first one.
    void declare()
    {
        for (auto& record : build_.records) {
            symbols_.add_type(record->name, record->where, diagnostics_);
            // Groups are found by name, stored records by tag. The chain of && keeps variants and
            // records without a tag out of the tag table; they need no entry of their own there.
            if (record->is_group)
                symbols_.groups[record->name] = record.get();
            else if (!record->tag.empty() && !record->variant &&
                     symbols_.add_tag(record->tag, record->where, diagnostics_))
                symbols_.records_by_tag[record->tag] = record.get();
        }
        // Variants repeat their record's tag, so they are told apart by the pair of tag and
        // variant number.
        std::set<std::pair<std::string, int>> variants;
        for (auto& record : build_.records)
            if (record->variant && !variants.insert({record->tag, record->variant}).second)
                diagnostics_.error(record->where,
                                   record->tag + " has two variants " + std::to_string(record->variant));
        for (auto& list : build_.lists) {
            if (symbols_.add_type(list->name, list->where, diagnostics_))
                symbols_.lists[list->name] = list.get();
            // The id is optional. The stated ones are collected here because make_inline_lists
            // must avoid them.
            if (list->id && !list_ids_.insert(*list->id).second)
                diagnostics_.error(list->where, "the list id " + std::to_string(*list->id) + " is taken");
        }
        for (const Archive& archive : build_.archives)
            if (symbols_.add_type(archive.name, archive.where, diagnostics_) &&
                symbols_.add_tag(archive.tag, archive.where, diagnostics_))
                symbols_.archives_by_tag[archive.tag] = &archive;
        header_ = build_.header();
        if (header_) {
            // Laid out ahead of the others so that its size can be checked and its fields can be
            // found by `header.name`. The cast is possible because the Build owns the record and
            // is not const; header() merely returns it as such.
            lay_out(const_cast<Record&>(*header_));
            if (header_->size != record_header_size)
                diagnostics_.error(header_->where,
                                   "the record header has 26 bytes, not " + std::to_string(header_->size));
        }
        // One message is enough, since the same missing group would be reported for each record
        // with a header.
        for (auto& record : build_.records)
            if (record->has_header() && !header_) {
                diagnostics_.error(record->where,
                                   "records need the group RecordHeader, which no source declares");
                break;
            }
    }

    // A group is laid out before the first record that repeats it.
    void lay_out(Record& record)
    {
        if (done_.count(&record))
            return;
        // busy_ holds the records whose layout has begun but not ended. Meeting one again means
        // that a group reaches itself, directly or through another group; without this check the
        // recursion would not end.
        if (!busy_.insert(&record).second) {
            diagnostics_.error(record.where, "the group " + record.name + " contains itself");
            return;
        }
        // The header takes bytes 0 to 25, so the first field of a record with a header begins at
        // 26.
        int cursor = record.has_header() ? record_header_size : 0;
        std::set<std::string> names, tags;
        // One set covers the id's tag, the fields' tags, the `also` tags, those of elements and
        // those of single flags, so a tag is unique in the whole record. An empty tag and "-" are
        // left out and may repeat.
        auto add_tag = [&](const std::string& tag, Where where) {
            if (!tag.empty() && tag != "-" && !tags.insert(tag).second)
                diagnostics_.error(where, "the tag " + tag + " is given to two fields");
        };
        add_tag(record.id_tag, record.id_where);
        for (Field& field : record.fields) {
            // Comes first because check_default, check_element_tags and total_size() use the
            // element size or the group that is set here.
            resolve_field(field);
            if (field.kind != Kind::spare && !names.insert(field.name).second)
                diagnostics_.error(field.where, "the field " + field.name + " is declared twice");
            if (field.kind != Kind::spare && names_generated_member(field.name))
                diagnostics_.error(field.where, "the field name " + field.name +
                                                    " is taken by the record's own description or by C++");
            add_tag(field.tag, field.where);
            for (const std::string& tag : field.also)
                add_tag(tag, field.where);
            for (const std::string& tag : field.element_tags)
                add_tag(tag, field.where);
            for (const Entry& entry : field.entries)
                add_tag(entry.tag, entry.where);
            // The extra tags belong to one value; for a repeated field or a group it would be open
            // which value they name.
            if (!field.also.empty() && (field.count != 1 || field.kind == Kind::group))
                diagnostics_.error(field.where, "only a single value takes more tags with also");
            check_element_tags(field);
            check_default(field);
            place(record, field, cursor);
            // Goes on from field.offset and not from the old cursor, as place() may have moved the
            // field to its stated offset. One wrong offset then gives one message, instead of one
            // for each field after it.
            cursor = field.offset + field.total_size();
        }
        record.size = cursor;
        if (record.stated_size && cursor > *record.stated_size)
            diagnostics_.error(record.fields.back().where,
                               record.fields.back().name + " ends at " + std::to_string(cursor) +
                                   ", past the record's size of " + std::to_string(*record.stated_size));
        else if (record.stated_size && cursor < *record.stated_size)
            diagnostics_.error(record.where, "the fields end at " + std::to_string(cursor) +
                                                 ", but the size is " + std::to_string(*record.stated_size));
        // A stated size that disagrees has been reported above; it is used all the same, so
        // records containing this group are measured against the size the source intends.
        if (record.stated_size)
            record.size = *record.stated_size;
        // Waits until the fields are resolved, and runs once for each record because done_ lets
        // nothing through twice.
        check_columns(record);
        busy_.erase(&record);
        done_.insert(&record);
    }

    // Without a stated offset the field goes to the cursor. With one, the two must agree: at
    // cursor 30, a field stated at 28 overlaps by two bytes, and one stated at 32 leaves two bytes
    // that have to be declared as spare.
    void place(const Record& record, Field& field, int cursor)
    {
        field.offset = cursor;
        if (!field.stated_offset || *field.stated_offset == cursor)
            return;
        const std::string what = field.kind == Kind::spare ? "spare bytes" : field.name;
        if (*field.stated_offset < cursor)
            diagnostics_.error(field.where, what + " at " + std::to_string(*field.stated_offset) +
                                                " overlaps the field before it, which ends at " +
                                                std::to_string(cursor));
        else
            diagnostics_.error(field.where, what + " is stated at " + std::to_string(*field.stated_offset) +
                                                " but follows at " + std::to_string(cursor) + " in " +
                                                record.name + "; declare the bytes between as spare");
        // After an error the stated offset is taken, and the layout goes on from there.
        field.offset = *field.stated_offset;
    }

    // The kinds that return have set their size from a width, a code or a group. Those that break
    // go on to size_of() at the end, which would give 0 for the others.
    void resolve_field(Field& field)
    {
        switch (field.kind) {
        case Kind::text:
        case Kind::decimal:
        case Kind::bytes:
        case Kind::spare:
            field.element_size = field.width;
            return;
        case Kind::code:
            field.element_size = code_width(field);
            return;
        case Kind::group:
            if (auto at = symbols_.groups.find(field.target); at != symbols_.groups.end()) {
                // The group's size is known only after its own layout, so it is laid out now if
                // that has not happened yet. This makes the order of declarations irrelevant.
                lay_out(const_cast<Record&>(*at->second));
                field.group = at->second;
                field.element_size = at->second->size;
            } else {
                diagnostics_.error(field.where, "unknown type '" + field.target + "'");
            }
            return;
        case Kind::choice:
            if (!field.target.empty()) {
                auto at = symbols_.lists.find(field.target);
                if (at == symbols_.lists.end())
                    diagnostics_.error(field.where, "unknown list '" + field.target + "'");
                else
                    field.list = at->second;
            }
            // A choice is stored in two bytes, hence the limit of 0xFFFF. An empty set of entries
            // passes, as for a choice that takes them from a named list.
            check_entries(field.entries, false, 0xFFFF);
            for (const Entry& entry : field.entries)
                if (!entry.tag.empty() || entry.is_part)
                    diagnostics_.error(entry.where, "only a flag takes a tag or is a part");
            break;
        case Kind::flags16:
        case Kind::flags32:
            check_entries(field.entries, true, field.kind == Kind::flags16 ? 0xFFFF : 0xFFFFFFFF);
            break;
        default:
            break;
        }
        field.element_size = size_of(field.kind);
    }

    // Runs after resolve_field, since texts are compared with the element size and choices with
    // the list found there.
    void check_default(const Field& field)
    {
        if (field.default_text.empty())
            return;
        const std::string& value = field.default_text;
        auto fail = [&](const std::string& why) { diagnostics_.error(field.where, why); };
        switch (field.kind) {
        case Kind::text:
        case Kind::code:
            // Length is counted in the stored character set, not in the source's UTF-8: è takes
            // two bytes in the source but one in the field.
            if (static_cast<int>(utf8_to_cp1252(value).size()) > field.element_size)
                fail("the default of " + field.name + " is longer than the field");
            return;
        case Kind::choice:
            // A choice with named entries takes one of the names. Without them it goes on to the
            // number check below, with the range 0 to 65535.
            if (field.has_enum()) {
                if (!find_entry(field, value))
                    fail("unknown choice '" + value + "' for " + field.name);
                return;
            }
            [[fallthrough]];
        case Kind::i16:
        case Kind::i32:
        case Kind::flags16:
        case Kind::flags32: {
            auto [low, high] = integer_range(field.kind);
            auto number = number_of(value);
            if (!number || *number < low || *number > high)
                fail("the default of " + field.name + " is not a number that fits it: '" + value + "'");
            return;
        }
        case Kind::amount:
        case Kind::qty:
        case Kind::percent:
        case Kind::decimal:
            if (!decimal_of(value))
                fail("the default of " + field.name + " is not a decimal number such as 95 or 12.50: '" +
                     value + "'");
            return;
        // The kinds not listed above, such as a day, a group or spare bytes, take no default.
        default:
            fail(field.name + " takes no default");
        }
    }

    static std::pair<int64_t, int64_t> integer_range(Kind kind)
    {
        switch (kind) {
        case Kind::i16:
            return {-0x8000, 0x7FFF};
        case Kind::i32:
            // The LL is needed: 0x80000000 without it is an unsigned 32-bit value, and its
            // negation would come out positive.
            return {-0x80000000LL, 0x7FFFFFFF};
        case Kind::flags32:
            return {0, 0xFFFFFFFF};
        // Serves 16-bit flags and choices, which are stored without a sign.
        default:
            return {0, 0xFFFF};
        }
    }

    // One tag for every element, or for every field of every element of a group.
    void check_element_tags(const Field& field)
    {
        if (field.element_tags.empty())
            return;
        // A group of three fields besides spare bytes, repeated four times, takes 3 * 4 = 12 tags;
        // a plain field repeated four times takes 4.
        size_t per_element = 1;
        if (field.kind == Kind::group && field.group) {
            per_element = 0;
            for (const Field& inner : field.group->fields) {
                if (inner.kind == Kind::spare)
                    continue;
                // Each inner field counts for one tag, which would not hold for a nested group, a
                // repeated field or one with element tags of its own.
                if (inner.kind == Kind::group || inner.count != 1 || !inner.element_tags.empty())
                    return diagnostics_.error(field.where, "tags at the use of " + field.group->name +
                                                               " need its fields to be single values; " +
                                                               inner.name + " is not");
                ++per_element;
            }
        }
        size_t wanted = per_element * static_cast<size_t>(field.count);
        if (field.element_tags.size() != wanted)
            diagnostics_.error(field.where, field.name + " has " + std::to_string(field.element_tags.size()) +
                                                " tags under it, but takes " + std::to_string(wanted) +
                                                (per_element > 1 ? ", one for each field of each element"
                                                                 : ", one for each element"));
        if (field.kind != Kind::group && field.count == 1)
            diagnostics_.error(field.where, "a single value takes its tag on its line, and more with also");
        if (!field.tag.empty())
            diagnostics_.error(field.where, field.name + " has a tag of its own and tags for its elements");
    }

    // The width of a code is that of the key its archive is found by.
    int code_width(const Field& field)
    {
        int width = 0;
        if (auto at = symbols_.records_by_tag.find(field.target); at != symbols_.records_by_tag.end()) {
            // Gives 0 if that key is not a single text. For key 1 the error is then left to the
            // end of the method, where a stated width can still help.
            width = key_width(*at->second, field.code_key);
            if (!width && field.code_key != 1 && !field.width)
                diagnostics_.error(field.where, "key " + std::to_string(field.code_key) + " of " +
                                                    field.target + " is not a single text or code");
        } else if (auto forward = symbols_.archives_by_tag.find(field.target);
                   forward != symbols_.archives_by_tag.end()) {
            // A declared archive knows the width of its first key alone; for any other key the
            // field has to state it.
            width = field.code_key == 1 ? forward->second->code_width : 0;
        } else {
            diagnostics_.error(field.where, "unknown archive tag '" + field.target + "'");
            // An unknown tag is an error, but the field still gets a width of at least one byte so
            // that the layout can continue.
            return field.width > 0 ? field.width : 1;
        }
        // Where both widths are known the key's wins: a field stated 6 wide for a key of 8 is
        // reported and laid out with 8.
        if (field.width && width && field.width != width)
            diagnostics_.error(field.where, field.name + " is stated " + std::to_string(field.width) +
                                                " wide, but codes of " + field.target + " are " +
                                                std::to_string(width));
        if (!width)
            width = field.width;
        if (!width) {
            diagnostics_.error(field.where, "the code width of " + field.target + " is unknown; state it");
            width = 1;
        }
        return width;
    }

    // A code field in another archive's key is laid out before this one only
    // when its file comes first, so a code of a code is not followed.
    static int key_width(const Record& record, int number)
    {
        // Reads the width written in the source and not the computed size, so it works even if
        // that record has not been laid out yet.
        for (const Key& key : record.keys)
            if (key.number == number && key.fields.size() == 1)
                if (const Field* f = record.field(key.fields[0]); f && f->kind == Kind::text)
                    return f->width;
        return 0;
    }

    // Checks the entries of a list, a choice or a flags field. `bits` selects the rules for flags,
    // where max is the field's full mask; without it max is the largest value, and 0 means no
    // limit.
    void check_entries(const std::vector<Entry>& entries, bool bits, int64_t max)
    {
        std::set<std::string> names;
        std::set<int64_t> values;
        int64_t used = 0;
        int defaults = 0;
        for (const Entry& entry : entries) {
            if (!entry.name.empty() && !names.insert(entry.name).second)
                diagnostics_.error(entry.where, "the name " + entry.name + " is used twice");
            if (!values.insert(entry.value).second)
                diagnostics_.error(entry.where,
                                   "the value " + std::to_string(entry.value) + " is used twice");
            // A power of two has no bit in common with the number below it: 8 & 7 is 0, while 6 &
            // 5 is 4.
            bool one_bit = entry.value > 0 && (entry.value & (entry.value - 1)) == 0;
            if (bits && (entry.value <= 0 || entry.value > max || (!entry.is_part && !one_bit)))
                diagnostics_.error(entry.where, "a flag is one bit of the field, not " +
                                                    std::to_string(entry.value) + "; a wider mask is a part");
            if (bits && entry.is_part) {
                // Isolates the lowest set bit of the mask. For the part 0x30 that is 0x10, and
                // 0x30 / 0x10 = 3, so the values of this two-bit part run from 0 to 3. They are
                // checked as plain values, not as flags.
                int64_t lowest = entry.value & -entry.value;
                check_entries(entry.values, false, lowest ? entry.value / lowest : 0);
            }
            // `used` gathers the bits of the entries so far. A part over 0x30 and a flag of 0x10
            // are different values and pass the test for duplicates, but they collide here.
            if (bits && (used & entry.value))
                diagnostics_.error(entry.where, "the bits of " + entry.name + " overlap another entry's");
            if (bits)
                used |= entry.value;
            if (!bits && (entry.value < 0 || (max && entry.value > max)))
                diagnostics_.error(entry.where, "the value " + std::to_string(entry.value) + " does not fit");
            if (bits && entry.name.empty())
                diagnostics_.error(entry.where, "a flag needs a name");
            defaults += entry.is_default;
        }
        // More than one default implies that there are entries, so back() has something to return.
        if (defaults > 1)
            diagnostics_.error(entries.back().where, "more than one entry is the default");
    }

    // `header.id` names a field of the record header.
    const Field* find_field(const Record& record, const std::string& name) const
    {
        if (name.starts_with("header.") && header_ && record.has_header())
            return header_->field(name.substr(7));
        return record.field(name);
    }

    void check_columns(const Record& record)
    {
        // Columns are shown by tag, which header fields do not have.
        for (const ListColumnSource& column : record.columns) {
            const Field* field = record.field(column.field);
            if (!field)
                diagnostics_.error(record.columns_where,
                                   "unknown field '" + column.field + "' in the columns of " + record.name);
            else if (column.described && field->kind != Kind::code)
                diagnostics_.error(record.columns_where,
                                   "'" + column.field + "' looks up no archive, so it has no description");
            // The list finds a column by its caption: without one it would stay away from every list.
            else if (field->tag.empty() || field->caption.empty())
                diagnostics_.error(record.columns_where, "'" + column.field +
                                                             "' has no tag and caption, so " + record.name +
                                                             "'s lists could not show it");
        }
    }

    // Numbers and names must be unique within the record. An unnamed clash can arise from keys
    // that get the same name, which `as` in the source resolves.
    void check_keys(Record& record)
    {
        std::set<int> numbers;
        std::set<std::string> names;
        for (Key& key : record.keys) {
            if (!numbers.insert(key.number).second)
                diagnostics_.error(key.where, "key " + std::to_string(key.number) + " is declared twice");
            if (!names.insert(key.name).second)
                diagnostics_.error(key.where, "two keys are named " + key.name + "; name one with 'as'");
            if (key.fields.size() > max_key_fields)
                diagnostics_.error(key.where,
                                   "a key has at most " + std::to_string(max_key_fields) + " fields");
            for (const auto& listing : key.other_listings)
                if (listing.size() != key.fields.size())
                    diagnostics_.error(key.where, "every listing of a key has as many parts as the first");
            // The parts of all listings are gathered and put through the same checks as those of
            // the first.
            std::vector<std::string> parts = key.fields;
            for (const auto& listing : key.other_listings)
                parts.insert(parts.end(), listing.begin(), listing.end());
            for (const std::string& name : parts) {
                // A part such as `type=3` is a constant and not a field. It must fit a signed
                // 16-bit number and skips the field checks below.
                if (name.find('=') != std::string::npos) {
                    auto value = key_constant(name);
                    if (!value || *value < INT16_MIN || *value > INT16_MAX)
                        diagnostics_.error(key.where, "a key's constant is name=value, an i16: not " + name);
                    continue;
                }
                const Field* field = find_field(record, name);
                // The tests form one chain, so a part gets a single message. The order counts: the
                // later ones read the field, and segment_kind() must have a value before it is
                // compared with the kind that `unless blank` or `unless 0` asks for.
                if (!field)
                    diagnostics_.error(key.where,
                                       "unknown field '" + name + "' in key " + std::to_string(key.number));
                else if (field->count != 1 || field->kind == Kind::group)
                    diagnostics_.error(key.where, "a key takes single values, not " + name);
                else if (!segment_kind(*field))
                    diagnostics_.error(key.where,
                                       "the store compares decimals of at most 9 bytes, not " + name);
                else if (key.omit == Key::Omit::blank && segment_kind(*field) != Segment::text &&
                         segment_kind(*field) != Segment::code)
                    diagnostics_.error(key.where, "unless blank leaves out texts and codes; " + name +
                                                      " is a number: say unless 0");
                else if (key.omit == Key::Omit::zero && segment_kind(*field) != Segment::integer)
                    diagnostics_.error(key.where, "unless 0 leaves out link 0; " + name +
                                                      " is no integer: say unless blank");
            }
            // If the message is unknown, key.duplicate stays null, and the test for a unique key
            // below adds no second error.
            if (!key.duplicate_message.empty())
                key.duplicate = find_message(key.duplicate_message, key.where);
            if (key.duplicate && !key.unique)
                diagnostics_.error(key.where, "only a unique key refuses duplicates");
        }
    }

    // What a key's entries carry of the rows' master: single fields of it, once the rows know it.
    void check_master_fields(const Record& record)
    {
        for (const Key& key : record.keys) {
            if (key.master_fields.empty())
                continue;
            // The master is set when the record that claims these rows is resolved. Null here
            // means that no record has claimed them.
            if (!record.master) {
                diagnostics_.error(key.where, record.name + " are no rows: their keys carry no master");
                continue;
            }
            std::set<std::string> named;
            for (const std::string& name : key.master_fields) {
                // Sought in the master, not in the row; `header.` names work too if the master has
                // a header.
                const Field* field = find_field(*record.master, name);
                if (!field)
                    diagnostics_.error(key.where, "unknown field '" + name + "' of " + record.master->name +
                                                      " in key " + std::to_string(key.number));
                else if (field->count != 1 || field->kind == Kind::group)
                    diagnostics_.error(key.where, "a key carries single values of the master, not " + name);
                else if (!named.insert(name).second)
                    diagnostics_.error(key.where,
                                       "key " + std::to_string(key.number) + " carries " + name + " twice");
            }
        }
    }

    // Sharing, rows, the per-warehouse part and numbering, once every record is laid out.
    void resolve_storage(Record& record)
    {
        const Record* status = status_record();
        // A record shared only under a condition names a flag of the status record, and the bit of
        // that flag is kept with the record. Parts are passed over because they are wider masks,
        // not switches.
        if (record.sharing == Sharing::optional && status) {
            for (const Field& field : status->fields)
                if (field.kind == Kind::flags16 || field.kind == Kind::flags32)
                    for (const Entry& entry : field.entries)
                        if (entry.name == record.sharing_flag && !entry.is_part)
                            record.sharing_bit = entry.value;
            // A flag has a value above 0, so 0 can stand for "not found".
            if (!record.sharing_bit)
                diagnostics_.error(record.where,
                                   "'" + record.sharing_flag + "' is no flag of " + status->name);
        }
        if (!record.rows_tag.empty())
            resolve_rows(record);
        if (!record.warehouse_from.empty()) {
            if (const Field* from = record.field(record.warehouse_from))
                record.warehouse_offset = from->offset;
            else
                diagnostics_.error(record.warehouse_where, "unknown field '" + record.warehouse_from + "'");
        }
        // A variant ends here: numbering and company parts belong to the stored record, and
        // resolve_variant refuses them.
        if (record.variant)
            return resolve_variant(record);
        if (!record.counter_field.empty())
            resolve_numbering(record, status);
        for (Record::Part& part : record.company_parts)
            resolve_part(record, part);
    }

    // A variant is only another layout: the stored record says how it is kept.
    void resolve_variant(Record& record)
    {
        // The table holds no variants, so the search finds the stored record even though the two
        // share a tag.
        auto at = symbols_.records_by_tag.find(record.tag);
        if (at == symbols_.records_by_tag.end())
            return diagnostics_.error(record.where,
                                      "a variant of " + record.tag + ", which no record stores");
        record.stored = at->second;
        if (record.headerless != record.stored->headerless)
            diagnostics_.error(record.where,
                               "a variant has a header when " + record.stored->name + " has one");
        // Sharing::per_company is accepted because it is also what a record has when it says
        // nothing about sharing.
        if (!record.keys.empty() || !record.rows_tag.empty() || !record.counter_field.empty() ||
            !record.warehouse_from.empty() || !record.company_parts.empty() ||
            record.sharing != Sharing::per_company)
            diagnostics_.error(record.where, "a variant states no keys, rows, numbering, sharing or parts: " +
                                                 record.stored->name + " does");
    }

    void resolve_part(Record& record, Record::Part& part)
    {
        const Field* from = record.field(part.from);
        const Field* through = record.field(part.through);
        if (!from || !through)
            return diagnostics_.error(part.where,
                                      "unknown field '" + (from ? part.through : part.from) + "'");
        if (record.sharing != Sharing::optional)
            return diagnostics_.error(part.where, "only a record shared unless a company has its own keeps "
                                                  "figures per company");
        part.offset = from->offset;
        // Runs from the start of the first field to the end of the last: from offset 40 to a field
        // of 8 bytes at 52 gives 52 + 8 - 40 = 20 bytes. If the fields are named in the wrong
        // order the result can fall to 0 or below.
        part.length = through->offset + through->total_size() - from->offset;
        if (part.length <= 0)
            diagnostics_.error(part.where, "'" + part.through + "' comes before '" + part.from + "'");
    }

    // Finds the record with the flags and counters that other records refer to. Null if no source
    // declares one; resolve_numbering then looks in the common record.
    const Record* status_record()
    {
        auto at = symbols_.records_by_tag.find("SYST");
        if (at != symbols_.records_by_tag.end())
            return at->second;
        return nullptr;
    }

    // Rows begin with their master's id and their number, and have no header.
    void resolve_rows(Record& record)
    {
        auto at = symbols_.records_by_tag.find(record.rows_tag);
        if (at == symbols_.records_by_tag.end())
            return diagnostics_.error(record.rows_where, "unknown archive tag '" + record.rows_tag + "'");
        auto& rows = const_cast<Record&>(*at->second);
        const Field* first = rows.fields.empty() ? nullptr : &rows.fields[0];
        const Field* second = rows.fields.size() < 2 ? nullptr : &rows.fields[1];
        // The first six bytes of a row are fixed: four for the master's id and two for the row's
        // number. A header in front would move them.
        if (rows.has_header() || !first || !second || first->kind != Kind::i32 || second->kind != Kind::i16)
            return diagnostics_.error(record.rows_where,
                                      rows.name + " must be headerless and begin with its master's id (i32) "
                                                  "and its number (i16) to be rows");
        // The rows follow the sharing of their master, so a statement of their own could
        // contradict it and is refused.
        if (rows.sharing != Sharing::per_company)
            return diagnostics_.error(rows.where, rows.name + " are rows of " + record.name +
                                                      " and shared as it is; say it there");
        // A record can be the rows of one master. The first to claim it keeps it; the next one
        // gets the error.
        if (rows.master)
            return diagnostics_.error(record.rows_where,
                                      rows.name + " are already the rows of " + rows.master->name);
        rows.master = &record;
        record.rows = &rows;
    }

    void resolve_numbering(Record& record, const Record* status)
    {
        // The status record is searched before the common one, so a counter of the same name in
        // both is taken from the first. counter_in_common records which of the two the offset
        // below belongs to.
        const Field* counter = status ? status->field(record.counter_field) : nullptr;
        auto common = symbols_.records_by_tag.find("CMMN");
        if (!counter && common != symbols_.records_by_tag.end()) {
            counter = common->second->field(record.counter_field);
            record.counter_in_common = counter != nullptr;
        }
        if (!counter || counter->kind != Kind::i32)
            return diagnostics_.error(record.numbered_where,
                                      "'" + record.counter_field +
                                          "' is no i32 counter of the status record or the common record");
        record.counter_offset = counter->offset;
        // Without a stated field, the number is the id in the record's header. A headerless record
        // has no such field and must name one.
        std::string number = record.number_field.empty() ? "header.id" : record.number_field;
        const Field* field = find_field(record, number);
        if (!field || field->kind != Kind::i32)
            return diagnostics_.error(record.numbered_where, "the number " + number + " is no i32 field");
        // For the header's id a plain 0 is kept; any other field is noted with the offset from its
        // layout.
        record.number_offset = number == "header.id" ? 0 : field->offset;
        // The key must consist of the number and nothing else. The loop ends the method at the
        // first one that fits, so reaching the end is the error.
        for (const Key& key : record.keys)
            if (key.unique && key.fields.size() == 1 && key.fields[0] == number)
                return;
        diagnostics_.error(record.numbered_where, "a numbered archive needs a unique key of " + number +
                                                      " alone, to find the next free number");
    }

    // Returns a pointer into build_.messages, which the key then keeps, so that vector must not
    // grow afterwards.
    const Message* find_message(const std::string& name, Where where)
    {
        for (const Message& message : build_.messages)
            if (message.name == name)
                return &message;
        diagnostics_.error(where, "unknown message '" + name + "'");
        return nullptr;
    }

    // Error texts are numbered 2001 to 4000, warnings 4001 to 5999.
    void check_messages()
    {
        std::map<int, const Message*> numbers;
        std::map<std::string, const Message*> names;
        for (const Message& message : build_.messages) {
            if (message.number <= 2000 || message.number > 5999)
                diagnostics_.error(message.where, "message numbers run from 2001 to 5999");
            // emplace leaves the first message in place, and later ones with the same number are
            // reported with its file and line.
            if (auto [at, added] = numbers.emplace(message.number, &message); !added)
                diagnostics_.error(message.where, "message " + std::to_string(message.number) +
                                                      " is declared twice; first at " +
                                                      at_line(at->second->where));
            if (auto [at, added] = names.emplace(message.name, &message); !added)
                diagnostics_.error(message.where, "the message name " + message.name +
                                                      " is declared twice; first at " +
                                                      at_line(at->second->where));
        }
    }

    Build& build_;
    Diagnostics& diagnostics_;
    Symbols symbols_;
    // Set by declare(), and still null when no source has the group.
    const Record* header_ = nullptr;
    // Ids stated in the sources. Those given to inline lists are not added; make_inline_lists
    // keeps them apart by counting upwards.
    std::set<int32_t> list_ids_;
    // Layout finished, and layout begun. A record moves from the second set to the first when
    // lay_out() ends.
    std::set<const Record*> done_, busy_;
};

} // namespace

// Changes the Build in place and returns nothing: whether it succeeded can be seen in the
// diagnostics alone. After an error the Build holds substitute values, such as a code width of 1,
// that let the checks go on.
void resolve(Build& build, Diagnostics& diagnostics)
{
    Resolver(build, diagnostics).run();
}

} // namespace velto::rc
