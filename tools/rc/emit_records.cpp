// Records and groups: the packed struct, its enums, descriptors, keys,
// captions, list columns, exchange columns and defaults.
#include "emit_support.h"
#include "stored_bytes.h"

#include <algorithm>
#include <cstdio>

namespace velto::rc {

namespace {

// Set in the type word of a group's descriptor. The bits below it count the descriptors that
// follow and belong to the group.
constexpr uint16_t field_group_mark = 0x8000;
constexpr uint32_t index_variable_e = 0xFE000005; // the currency column of a pair

uint16_t stored_type(Kind kind)
{
    switch (kind) {
    case Kind::text:
        return stored_text;
    case Kind::i16:
    case Kind::i32:
    case Kind::flags16:
    case Kind::flags32:
    case Kind::bytes: // kept as stored, cleared to zeros
        return stored_integer;
    case Kind::day:
        return stored_date;
    case Kind::time:
        return stored_time;
    case Kind::code:
        return stored_coded_text;
    case Kind::choice:
        return stored_coded_number;
    // Amounts, pairs, quantities, percentages and decimals end here. A group does too, but
    // describe then replaces its word with the group mark and a count.
    default:
        return stored_decimal;
    }
}

// Packs the characters with the first one highest: APRI gives 0x41505249. An empty tag gives 0.
uint32_t tag_value(std::string_view tag)
{
    uint32_t value = 0;
    for (char c : tag)
        value = value << 8 | static_cast<unsigned char>(c);
    return value;
}

std::string hex(uint32_t value)
{
    // The result has ten characters and a closing zero, so it fits. write_tables relies on the
    // fixed eight digits when it shortens a type word.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// One descriptor with what the info table says about it.
struct Desc
{
    std::string tag;
    uint16_t type_word = 0;
    // The size of one element; count tells how many of them follow each other from the offset.
    int size = 0;
    int offset = 0;
    int count = 1;
    std::string name;
    std::string caption;
    std::string lookup;
    // 1 is the default that info_tail leaves out of the generated table.
    int lookup_key = 1;
    const std::vector<Entry>* choices = nullptr; // the named values of a choice
    // Borrowed, not owned. It is null for the row that opens a tagged group element and for an id
    // that carries the record's own tag.
    const Field* field = nullptr;
    std::string export_name;
};

// A choice's values: its own entries, else those of its shared list.
const std::vector<Entry>* choices_of(const Field& field)
{
    if (field.kind != Kind::choice)
        return nullptr;
    if (!field.entries.empty())
        return &field.entries;
    // An empty list comes back as null, so callers need only one test.
    return field.list && !field.list->entries.empty() ? &field.list->entries : nullptr;
}

// A field whose elements have tags of their own, as the single values they are:
// each element, or each field of each element of a group.
struct ElementValue
{
    Field field; // count 1, its own tag, its offset from `base`
    int base = 0;
    int element = 0;
    std::string prefix;      // days[3]. or advance_invoices[1].
    std::string export_name; // of its exchange column
};

std::vector<ElementValue> element_values(const Field& field)
{
    std::vector<ElementValue> out;
    // Runs on across all elements, because the tags form one flat list. With two elements of a
    // group of three fields, the second element starts at tag 3.
    size_t next = 0;
    for (int i = 0; i < field.count; ++i) {
        int at = field.offset + i * field.element_size;
        std::string element = field.name + "[" + std::to_string(i) + "]";
        // Exchange names count from 1 while C++ indexes count from 0: days[0] goes out as days_1.
        std::string exported =
            (field.export_name.empty() ? field.name : field.export_name) + "_" + std::to_string(i + 1);
        auto add = [&](const Field& value, int base, const std::string& prefix, const std::string& name) {
            ElementValue v{value, base, i, prefix, name};
            // As a single value without element tags, the copy takes the plain path through
            // describe instead of being split up again.
            v.field.count = 1;
            v.field.element_tags.clear();
            // A dash holds the place of an element that has no tag, so the tags after it still
            // line up.
            v.field.tag = field.element_tags[next] == "-" ? "" : field.element_tags[next];
            ++next;
            out.push_back(std::move(v));
        };
        if (field.kind != Kind::group) {
            Field value = field;
            // A plain element takes its full offset into the copy and gets base 0. A group's inner
            // field keeps its offset within the group, and the element's offset becomes the base:
            // offset 40, size 16, element 2 and inner offset 4 meet at 72 + 4 = 76.
            value.offset = at;
            value.name = element;
            add(value, 0, "", exported);
            continue;
        }
        for (const Field& inner : field.group->fields)
            if (inner.kind != Kind::spare)
                add(inner, at, element + ".",
                    exported + "." + (inner.export_name.empty() ? inner.name : inner.export_name));
    }
    return out;
}

// Appends the rows for one field, and calls itself for the fields of a group. Base is the offset
// of the enclosing struct, and prefix the path to it as C++ code would write it.
void describe(const Field& field, int base, const std::string& prefix, std::vector<Desc>& out)
{
    if (field.kind == Kind::spare)
        return;
    if (!field.element_tags.empty()) {
        // No element has this number, so the first value already opens a group row.
        int element = -1;
        size_t group_at = 0;
        for (const ElementValue& value : element_values(field)) {
            if (field.kind == Kind::group && value.element != element) {
                element = value.element;
                // Kept as an index, since later push_backs may move the vector's contents.
                group_at = out.size();
                out.push_back({"", field_group_mark, field.element_size, base + value.base, 1,
                               prefix + field.name + "[" + std::to_string(element) + "]", field.caption, ""});
            }
            describe(value.field, base + value.base, prefix + value.prefix, out);
            // Rewritten after each value, so that it ends up counting all rows added since the
            // element's own row.
            if (field.kind == Kind::group)
                out[group_at].type_word =
                    static_cast<uint16_t>(field_group_mark | (out.size() - group_at - 1));
        }
        return;
    }
    Desc desc{field.tag,
              stored_type(field.kind),
              field.element_size,
              base + field.offset,
              field.count,
              prefix + field.name,
              field.caption,
              field.kind == Kind::code ? field.target : "",
              field.code_key,
              choices_of(field),
              &field,
              field.export_name};
    // The group's row goes in before its fields, and its count is filled in once they are known.
    // Three plain fields give 0x8003; the rows of nested groups count as well.
    if (field.kind == Kind::group) {
        size_t at = out.size();
        out.push_back(desc);
        // Without element tags the inner rows give the offsets in the first repetition only. The
        // count in the group's row tells how many repetitions there are.
        for (const Field& inner : field.group->fields)
            describe(inner, base + field.offset, desc.name + ".", out);
        out[at].type_word = static_cast<uint16_t>(field_group_mark | (out.size() - at - 1));
        return;
    }
    size_t first = out.size();
    // A pair is stored as two amounts of 8 bytes. A single pair needs one row with count 2.
    if (field.kind == Kind::pair) {
        Desc amounts = desc;
        amounts.size = 8;
        amounts.count = 2;
        if (field.count == 1) {
            out.push_back(amounts);
        } else {
            // An array of pairs becomes a group with one untagged row inside: the outer row
            // repeats the pair, the inner one its two amounts. columns_of builds its paths to
            // match.
            desc.type_word = field_group_mark | 1;
            amounts.tag.clear();
            out.push_back(desc);
            out.push_back(amounts);
        }
    } else {
        out.push_back(desc);
    }
    // The same bytes under their other tags: the field's, then those of its flags.
    Desc alias = out[first];
    // An alias keeps the offset, size and count of the first row and differs in its tag. It is a
    // copy because push_back may move that row.
    for (const std::string& tag : field.also) {
        alias.tag = tag;
        out.push_back(alias);
    }
    for (const Entry& entry : field.entries)
        if (!entry.tag.empty()) {
            alias.tag = entry.tag;
            // A flag's row takes the flag's own text, while the other tags of the field keep the
            // field's caption.
            alias.caption = entry.text;
            out.push_back(alias);
        }
}

std::vector<Desc> descriptors(const Build& build, const Record& record)
{
    std::vector<Desc> out;
    // The header's rows come before the record's own. exchange_columns uses positions in this list
    // as keys, so a change of order changes those keys.
    if (record.has_header())
        for (const Field& field : build.header()->fields) {
            if (field.name != "id" || record.id_tag.empty()) {
                describe(field, 0, "header.", out);
                continue;
            }
            // The header's fields are shared by the records that have a header, so the record's
            // own id tag and caption go into a copy.
            Field id = field;
            id.tag = record.id_tag;
            if (!record.id_caption.empty())
                id.caption = record.id_caption;
            size_t first = out.size();
            describe(id, 0, "header.", out);
            for (size_t i = first; i < out.size(); ++i)
                out[i].field = nullptr; // a copy that does not outlive this loop
        }
    for (const Field& field : record.fields)
        describe(field, 0, "", out);
    return out;
}

struct Column
{
    // The way to one value: a tag, the repetition counted from 1 where there is more than one,
    // then the same again for each inner field.
    std::vector<uint32_t> path;
    std::string name;
};

// One column for each value a line carries: arrays by element, groups by
// repetition, a pair once (its currency chosen by the index variable E).
void columns_of(const Field& field, uint32_t key, std::vector<uint32_t> path, const std::string& name,
                std::vector<Column>& out)
{
    // The path is passed by value, so nothing added here reaches the caller or a neighbouring
    // field.
    path.push_back(key);
    for (int i = 1; i <= field.count; ++i) {
        std::vector<uint32_t> at = path;
        std::string column = name;
        // A field that occurs once gets neither a repetition in its path nor a number in its name.
        if (field.count > 1) {
            at.push_back(static_cast<uint32_t>(i));
            column += "_" + std::to_string(i);
        }
        if (field.kind == Kind::group) {
            // Inner fields without a tag cannot be reached by a path and get no column.
            for (const Field& inner : field.group->fields)
                if (!inner.tag.empty())
                    columns_of(inner, tag_value(inner.tag), at,
                               column + "." + (inner.export_name.empty() ? inner.name : inner.export_name),
                               out);
            continue;
        }
        if (field.kind == Kind::pair) {
            // The 1 picks the inner row that describe adds for an array of pairs. The second of
            // several pairs has the path tag, 2, 1, E; a single pair has just tag, E.
            if (field.count > 1)
                at.push_back(1); // the pair inside each repetition
            at.push_back(index_variable_e);
        }
        out.push_back({at, column});
    }
}

std::vector<Column> exchange_columns(const Record& record, const std::vector<Desc>& descs)
{
    std::vector<Column> out;
    // Imports find the stored record by its id.
    if (!record.id_tag.empty())
        out.push_back({{tag_value(record.id_tag)}, record.id_export.empty() ? "id" : record.id_export});
    for (const Field& field : record.fields) {
        // Each tagged element is a column of its own under its own tag, so its path starts afresh
        // without a repetition. Elements without a tag are left out.
        if (!field.element_tags.empty()) {
            for (const ElementValue& value : element_values(field))
                if (!value.field.tag.empty())
                    columns_of(value.field, tag_value(value.field.tag), {}, value.export_name, out);
            continue;
        }
        if (field.kind == Kind::spare || (field.tag.empty() && field.kind != Kind::group))
            continue;
        uint32_t key = tag_value(field.tag);
        // Positions count from 1 and include the header's rows: a group at index 11 gets the key
        // 12. Header rows begin with header. in their names and so do not match a field of the
        // record.
        if (field.tag.empty()) // an untagged group is found by its position
            for (size_t i = 0; i < descs.size(); ++i)
                if (descs[i].name == field.name)
                    key = static_cast<uint32_t>(i + 1);
        columns_of(field, key, {}, field.export_name.empty() ? field.name : field.export_name, out);
    }
    return out;
}

const Field* master_field(const Build& build, const Record& master, const std::string& name)
{
    // The seven characters dropped are the header. prefix. Callers use the result without a test,
    // so the names must have been checked before.
    return name.starts_with("header.") ? build.header()->field(name.substr(7)) : master.field(name);
}

// The type must take exactly the bytes the field has in the record, because the structs are packed
// and their sizes are asserted.
std::string member_type(const Field& field)
{
    switch (field.kind) {
    case Kind::text:
    case Kind::code:
        return "FixedText<" + std::to_string(field.element_size) + ">";
    case Kind::i16:
        return "int16_t";
    case Kind::i32:
        return "int32_t";
    case Kind::day:
        return "DayNumber";
    case Kind::time:
        return "TimeOfDay";
    case Kind::amount:
        return "Amount";
    case Kind::pair:
        return "AmountPair";
    case Kind::qty:
        return "Quantity";
    case Kind::percent:
        return "Percent";
    case Kind::decimal:
        return "Decimal<" + std::to_string(field.width) + ">";
    case Kind::bytes:
        return "std::array<uint8_t, " + std::to_string(field.width) + ">";
    case Kind::choice:
        // A choice without an enum of its own stays a plain number of the same two bytes.
        return field.has_enum() ? enum_name(field) : "uint16_t";
    case Kind::flags16:
        // Flags get a typed set only when they have entries, since the enum is made from these.
        // default_statement makes the same distinction.
        return field.entries.empty() ? "uint16_t" : "FlagSet<" + enum_name(field) + ">";
    case Kind::flags32:
        return field.entries.empty() ? "uint32_t" : "FlagSet<" + enum_name(field) + ">";
    case Kind::group:
        return field.group->name;
    case Kind::spare:
        return "std::array<uint8_t, " + std::to_string(field.width) + ">";
    }
    return {};
}

std::string member_name(const Field& field)
{
    // The offset makes the name unique within the struct: a spare at offset 212 becomes spare_212.
    return field.kind == Kind::spare ? "spare_" + std::to_string(field.offset) : field.name;
}

void write_enums(std::ostream& out, const Record& record)
{
    for (const Field& field : record.fields) {
        if (field.entries.empty())
            continue;
        // Entries on anything but a choice name bits, not alternative values.
        bool flags = field.kind != Kind::choice;
        // Must be as wide as the stored field, or the struct's members would shift.
        const char* underlying = field.kind == Kind::flags32 ? "uint32_t" : "uint16_t";
        write_enum(out, enum_name(field), underlying, field.entries, flags, "    ");
        // A part's values, as `part<Enum>(mask)` reads them.
        for (const Entry& part : field.entries)
            if (part.is_part && !part.values.empty())
                write_enum(out, camel_case(part.name), underlying, part.values, false, "    ");
    }
}

void write_members(std::ostream& out, const Record& record)
{
    if (record.has_header())
        out << "    RecordHeader header{};\n";
    // Members follow the order of the fields, spares included. Leaving one out would move every
    // member after it.
    for (const Field& field : record.fields) {
        std::string type = member_type(field);
        if (field.count > 1)
            type = "std::array<" + type + ", " + std::to_string(field.count) + ">";
        out << "    " << type << " " << member_name(field) << "{};\n";
    }
}

// Each named slot of an indexed array: the element, and where it stands.
void write_slots(std::ostream& out, const Record& record)
{
    for (const Field& field : record.fields) {
        // The slots take turns within the array, so their number is the step from one index to the
        // next. With two slots, the second at index 3 is element 2 * 3 + 1 = 7. Without slot names
        // nothing is written.
        size_t stride = field.slot_names.size();
        for (size_t n = 0; n < stride; ++n) {
            const std::string& slot = field.slot_names[n];
            std::string type = member_type(field);
            std::string at =
                std::to_string(stride) + " * size_t(" + field.slot_index + ") + " + std::to_string(n);
            // Each slot gets a function for its position, and an accessor for changeable and for
            // constant records.
            out << "\n    // " << field.name << "[" << stride << " * " << field.slot_index << " + " << n
                << "]\n"
                << "    static constexpr size_t " << slot << "_slot(int " << field.slot_index << ") { return "
                << at << "; }\n"
                << "    " << type << "& " << slot << "(int " << field.slot_index << ") { return "
                << member_name(field) << "[" << at << "]; }\n"
                << "    const " << type << "& " << slot << "(int " << field.slot_index << ") const { return "
                << member_name(field) << "[" << at << "]; }\n";
        }
    }
}

// The bytes a key compares of a field: a pair's euro amount, else all of it.
std::pair<int, int> key_bytes(const Field& field)
{
    // The euro amount is the second half: a single pair at offset 100 with 16 bytes is compared on
    // the 8 bytes from 108.
    if (field.kind == Kind::pair)
        return {field.offset + field.total_size() / 2, field.total_size() / 2};
    return {field.offset, field.total_size()};
}

// A key part is (offset, size) in the record's bytes; a constant is no part,
// and a key listed more than once names its first listing.
void write_keys(std::ostream& out, const Build& build, const Record& record)
{
    for (const Key& key : record.keys) {
        out << "    static constexpr RecordKey<" << record.name << "> " << key.name << "{" << key.number
            << ", " << (key.unique ? "true" : "false") << ", {{";
        // Counts only what is written, so a key of one constant and one field has one part here.
        // write_key_types counts the constant too.
        size_t parts = 0;
        for (const std::string& name : key.fields) {
            if (key_constant(name))
                continue;
            const Field* field =
                name.starts_with("header.") ? build.header()->field(name.substr(7)) : record.field(name);
            auto [offset, length] = key_bytes(*field);
            out << (parts++ ? ", " : "") << "{" << offset << ", " << length << "}";
        }
        // Without a message of its own for duplicates, the key gets 0.
        out << "}}, " << parts << ", " << (key.duplicate ? "msg::" + key.duplicate->name : std::string("0"))
            << "};\n";
    }
}

// The master's fields a key's entries carry after the record, as a struct, for
// the reader that finds them there.
void write_carried_types(std::ostream& out, const Build& build, const Record& record)
{
    bool any = std::any_of(record.keys.begin(), record.keys.end(),
                           [](const Key& key) { return !key.master_fields.empty(); });
    // The carried fields belong to the master, so without one there is nothing to look them up in.
    if (!any || !record.master)
        return;
    out << "    struct carried\n    {\n";
    for (const Key& key : record.keys) {
        if (key.master_fields.empty())
            continue;
        out << "        struct " << key.name << "\n        {\n";
        // Summed from the stored sizes, so that the generated assert catches a member type that is
        // wider or narrower than its field.
        int size = 0;
        for (const std::string& name : key.master_fields) {
            const Field* field = master_field(build, *record.master, name);
            std::string member = name.starts_with("header.") ? name.substr(7) : member_name(*field);
            out << "            " << member_type(*field) << " " << member << "{};\n";
            size += field->total_size();
        }
        out << "        };\n        static_assert(sizeof(" << key.name << ") == " << size << ");\n";
    }
    out << "    };\n";
}

// Each key's search bytes as a struct of its parts, so that code builds a key
// by naming them; `first(n)` is the bytes of the first n parts, for a range.
void write_key_types(std::ostream& out, const Build& build, const Record& record)
{
    if (record.keys.empty())
        return;
    out << "    struct keys\n    {\n";
    for (const Key& key : record.keys) {
        out << "        struct " << key.name << "\n        {\n";
        std::vector<int> ends;
        // The end of the parts so far. A constant, a 4-byte integer and an 8-byte amount give the
        // ends 2, 6 and 14, so first(2) covers 6 bytes.
        int end = 0;
        for (const std::string& name : key.fields) {
            // A constant is a real part of the search bytes: two bytes, named by what stands
            // before the equals sign and already holding its value.
            if (auto value = key_constant(name)) {
                std::string constant = name.substr(0, name.find('='));
                out << "            int16_t " << constant << " = " << *value << ";\n";
                ends.push_back(end += 2);
                continue;
            }
            const Field* field =
                name.starts_with("header.") ? build.header()->field(name.substr(7)) : record.field(name);
            auto [offset, length] = key_bytes(*field);
            // A pair shrinks to the one amount that is compared. Groups and arrays become raw
            // bytes of the right length, which code has to fill in itself.
            std::string type = field->kind == Kind::pair ? "Amount"
                               : field->group || field->count > 1
                                   ? "std::array<uint8_t, " + std::to_string(length) + ">"
                                   : member_type(*field);
            std::string member = name.starts_with("header.") ? name.substr(7) : member_name(*field);
            out << "            " << type << " " << member << "{};\n";
            ends.push_back(end += length);
        }
        out << "\n            std::span<const unsigned char> first(size_t parts) const\n            {\n"
            << "                constexpr uint16_t ends[] = {";
        for (size_t i = 0; i < ends.size(); ++i)
            out << (i ? ", " : "") << ends[i];
        // Parts counts from 1, so first needs at least 1 and at most the number of parts. The
        // struct is read as plain bytes; the assert on its size makes sure no padding lies between
        // them.
        out << "};\n                return {reinterpret_cast<const unsigned char*>(this), ends[parts - 1]};\n"
            << "            }\n            std::span<const unsigned char> bytes() const { return first("
            << ends.size() << "); }\n        };\n        static_assert(sizeof(" << key.name << ") == " << end
            << ");\n";
    }
    out << "    };\n";
    // Reached only for records with keys, since the carried fields hang on a key.
    write_carried_types(out, build, record);
}

// The result is pasted into the generated header, so it must match the enumerator's name there.
const char* segment_name(Segment segment)
{
    switch (segment) {
    case Segment::integer:
        return "SegmentKind::integer";
    case Segment::day:
        return "SegmentKind::day";
    case Segment::code:
        return "SegmentKind::code";
    case Segment::text:
        return "SegmentKind::text";
    case Segment::decimal:
        return "SegmentKind::decimal";
    }
    return "";
}

const char* sharing_name(Sharing sharing)
{
    switch (sharing) {
    case Sharing::shared:
        return "Sharing::shared";
    case Sharing::optional:
        return "Sharing::optional";
    case Sharing::per_company:
        return "Sharing::per_company";
    }
    return "";
}

// A key's part as the store compares it: a constant, a field, or a pair's euro amount.
template <typename FieldOf>
std::string segment_of(const std::string& name, const FieldOf& field_of)
{
    // A constant's value stands where a field has its offset, and its kind tells the two apart.
    // The cast writes a negative value as its 16-bit pattern, so -1 becomes 65535.
    if (auto value = key_constant(name))
        return "{" + std::to_string(static_cast<uint16_t>(*value)) + ", 2, SegmentKind::constant}";
    const Field* field = field_of(name);
    auto [offset, length] = key_bytes(*field);
    // The kind is used without a test, so a key may name only fields that have a segment kind.
    return "{" + std::to_string(offset) + ", " + std::to_string(length) + ", " +
           segment_name(*segment_kind(*field)) + "}";
}

// What the store needs: keys as typed segments, in key-number order with
// unused numbers left empty, then sharing, rows, numbering and warehouse part.
void write_archive(std::ostream& out, const Build& build, const Record& record)
{
    int last = 0;
    // The highest number, not the count of keys. It stays 0 for a record without keys.
    for (const Key& key : record.keys)
        last = std::max(last, key.number);
    std::string segments, keys, master_parts;
    int segment_count = 0, master_part_count = 0;
    // Key n stands at index n - 1. Keys 1 and 3 make three rows, the second of them empty, so a
    // key's number still finds its row.
    for (int number = 1; number <= last; ++number) {
        auto key = std::find_if(record.keys.begin(), record.keys.end(),
                                [&](const Key& k) { return k.number == number; });
        auto field_of = [&](const std::string& name) {
            return name.starts_with("header.") ? build.header()->field(name.substr(7)) : record.field(name);
        };
        if (key == record.keys.end()) {
            keys += "        {nullptr, 0, false, true},\n";
            continue;
        }
        // The segments of the other listings follow directly after those of the key itself. The
        // row gives the length of the first listing and the number of listings.
        std::vector<std::string> parts = key->fields;
        for (const auto& listing : key->other_listings)
            parts.insert(parts.end(), listing.begin(), listing.end());
        // At this point segment_count is still the index of the key's first segment. It must be
        // written before the loop below moves it on.
        keys += "        {archive_segments + " + std::to_string(segment_count) + ", " +
                std::to_string(key->fields.size()) + ", " + (key->unique ? "true" : "false") + ", " +
                (key->omit != Key::Omit::none ? "true" : "false") + ", " +
                std::to_string(1 + key->other_listings.size()) + ", " + (key->covering ? "true" : "false");
        if (!key->master_fields.empty() && record.master) {
            // In the same way this is the index of the key's first master part. A key without any
            // leaves these values out of its row.
            keys += ", archive_master_parts + " + std::to_string(master_part_count) + ", " +
                    std::to_string(key->master_fields.size());
            for (const std::string& name : key->master_fields) {
                const Field* field = master_field(build, *record.master, name);
                master_parts += "        {" + std::to_string(field->offset) + ", " +
                                std::to_string(field->total_size()) + "},\n";
                ++master_part_count;
            }
        }
        keys += "},\n";
        for (const std::string& name : parts) {
            segments += "        " + segment_of(name, field_of) + ",\n";
            ++segment_count;
        }
    }
    // C++ has no arrays of length zero, so each table is declared only when it has rows. The
    // layout below then names nullptr instead.
    if (segment_count)
        out << "    static constexpr KeySegment archive_segments[] = {\n" << segments << "    };\n";
    if (master_part_count)
        out << "    static constexpr RecordPart archive_master_parts[] = {\n" << master_parts << "    };\n";
    if (last)
        out << "    static constexpr KeyLayout archive_keys[] = {\n" << keys << "    };\n";
    if (!record.company_parts.empty()) {
        out << "    static constexpr RecordPart archive_company_parts[] = {";
        for (const Record::Part& part : record.company_parts)
            out << "{" << part.offset << ", " << part.length << "}, ";
        out << "};\n";
    }
    // A record with a master follows the master's sharing, not its own.
    const Record& owner = record.master ? *record.master : record;
    out << "    static constexpr ArchiveLayout archive{" << tag_literal(record.tag) << ", " << record.size
        << ", " << (record.has_header() ? "true" : "false") << ", "
        << tag_literal(record.rows ? record.rows->tag : "") << ", " << (record.master ? "true" : "false")
        << ", " << sharing_name(owner.sharing) << ", " << hex(static_cast<uint32_t>(owner.sharing_bit))
        << ", " << (record.counter_field.empty() ? "false" : "true") << ", " << record.number_offset << ", "
        << record.counter_offset << ", " << record.warehouse_offset << ", "
        << (last ? "archive_keys" : "nullptr") << ", " << last << ", "
        << (record.company_parts.empty() ? "nullptr" : "archive_company_parts") << ", "
        << record.company_parts.size() << ", " << (record.counter_in_common ? "true" : "false") << "};\n";
}

// The named values of every choice, so that text can name them as the declaration does.
void write_choice_names(std::ostream& out, const std::vector<Desc>& descs)
{
    // The name is the field's full path, so header fields and group fields stay apart. Values
    // without a name are skipped.
    std::string names;
    for (const Desc& d : descs)
        if (d.choices)
            for (const Entry& entry : *d.choices)
                if (!entry.name.empty())
                    names += "        {\"" + d.name + "\", \"" + entry.name + "\", " +
                             std::to_string(entry.value) + "},\n";
    if (names.empty())
        out << "    static constexpr std::span<const ChoiceName> choice_names{};\n";
    else
        out << "    static constexpr ChoiceName choice_names[] = {\n" << names << "    };\n";
}

// The key a code is looked up by, and the export name, when either is not the default.
std::string info_tail(const Desc& d)
{
    // The values are given by position, so an export name forces the key to be written too. Key 2
    // alone gives ", 2"; an export name with the default key gives ", 1" and then the name.
    if (d.export_name.empty())
        return d.lookup_key != 1 ? ", " + std::to_string(d.lookup_key) : "";
    return ", " + std::to_string(d.lookup_key) + ", \"" + d.export_name + "\"";
}

void write_tables(std::ostream& out, const Record& record, const std::vector<Desc>& descs)
{
    // Both tables are written from the same list in the same order, so a row in one describes the
    // row at the same index in the other.
    out << "\n    static constexpr FieldDesc fields[] = {\n";
    // A type word has 16 bits, so the replace removes the four leading zeros: 0x00008003 becomes
    // 0x8003.
    for (const Desc& d : descs)
        out << "        {" << tag_literal(d.tag) << ", " << hex(d.type_word).replace(2, 4, "") << ", "
            << d.size << ", " << d.offset << ", " << d.count << "},\n";
    out << "    };\n    static constexpr FieldInfo info[] = {\n";
    for (const Desc& d : descs)
        out << "        {" << tag_literal(d.tag) << ", \"" << d.name << "\", " << cp1252_literal(d.caption)
            << ", " << tag_literal(d.lookup) << info_tail(d) << "},\n";
    out << "    };\n";
    write_choice_names(out, descs);
    // A group is only ever part of another record, so it gets no list columns and no exchange
    // lines.
    if (record.is_group)
        return;
    // A copy, since defaults may be added. A record that declares no columns shows its first three
    // tagged single text or code fields; one that declares any gets no additions.
    std::vector<ListColumnSource> columns = record.columns;
    for (const Field& field : record.fields)
        if (columns.size() < 3 && record.columns.empty() && !field.tag.empty() && field.count == 1 &&
            (field.kind == Kind::text || field.kind == Kind::code))
            columns.push_back({field.name});
    // A record with nothing tagged, kept whole, has neither columns nor exchange lines.
    if (columns.empty())
        out << "    static constexpr std::span<const DefaultColumn> list_columns{};\n";
    else
        out << "    static constexpr DefaultColumn list_columns[] = {";
    for (size_t i = 0; i < columns.size(); ++i) {
        const ListColumnSource& column = columns[i];
        // Columns are looked up among the record's own fields, so a name in the header would not
        // be found here.
        out << (i ? ", " : "") << "{" << tag_literal(record.field(column.field)->tag);
        // The two optional values are written together or not at all, since the second is given by
        // position.
        if (column.described || column.width)
            out << ", " << (column.described ? "true" : "false") << ", " << column.width;
        out << "}" << (i + 1 == columns.size() ? "};\n" : "");
    }
    std::vector<Column> exchange = exchange_columns(record, descs);
    if (exchange.empty()) {
        out << "    static constexpr std::span<const ExchangeColumn> exchange{};\n";
        return;
    }
    out << "    static constexpr ExchangeColumn exchange[] = {\n";
    for (const Column& column : exchange) {
        out << "        {{";
        for (size_t i = 0; i < column.path.size(); ++i)
            out << (i ? ", " : "") << hex(column.path[i]);
        // The length goes along because paths differ in length.
        out << "}, " << column.path.size() << ", \"" << column.name << "\"},\n";
    }
    out << "    };\n";
}

void write_asserts(std::ostream& out, const Record& record)
{
    out << "static_assert(sizeof(" << record.name << ") == " << record.size << ");\n";
    // The struct stands for stored bytes, so it must be possible to copy it as such and place it
    // at any address.
    out << "static_assert(std::is_trivially_copyable_v<" << record.name << "> && alignof(" << record.name
        << ") == 1);\n";
    // Only offsets stated in the declaration are asserted. Others are covered by the total size
    // alone.
    for (const Field& field : record.fields)
        if (field.stated_offset)
            out << "static_assert(offsetof(" << record.name << ", " << member_name(field)
                << ") == " << *field.stated_offset << ");\n";
}

bool has_defaults(const Record& record)
{
    // Looks into groups as well. default_statement uses it to leave out a call that would do
    // nothing.
    for (const Field& field : record.fields)
        if (!field.default_text.empty() || default_entry(field) ||
            (field.group && has_defaults(*field.group)))
            return true;
    return false;
}

// The statement that gives `target` the field's default, or nothing.
std::string default_statement(const Field& field, const std::string& target)
{
    // A group sets its own defaults, so it is settled before the field's default text is looked
    // at.
    if (field.group)
        return has_defaults(*field.group) ? target + ".apply_defaults();" : "";
    // A default given as a named entry comes before the default text and is written by its
    // enumerator.
    if (const Entry* entry = default_entry(field))
        return target + " = " + enum_name(field) + "::" + enum_member(*entry) + ";";
    const std::string& value = field.default_text;
    if (value.empty())
        return {};
    switch (field.kind) {
    case Kind::text:
    case Kind::code:
        return target + ".assign_cut(" + cp1252_literal(value) + ");";
    case Kind::amount:
    case Kind::qty:
    case Kind::percent:
    case Kind::decimal: {
        // Written as two integers, units and scale, so that no decimal literal gets rounded on the
        // way. The text must be a readable number, since the result is used without a test.
        DecimalText d = *decimal_of(value);
        return target + " = " + member_type(field) + "(" + std::to_string(d.units) + ", " +
               std::to_string(d.scale) + ");";
    }
    case Kind::flags16:
    case Kind::flags32:
        // With entries the member is a FlagSet and takes its bits by a call. Without entries it is
        // a plain integer and falls through to the assignment.
        if (!field.entries.empty())
            return target + ".set_bits(" + value + ");";
        [[fallthrough]];
    default:
        // The text goes into the source as it stands, so it must be a valid C++ expression for the
        // member's type.
        return target + " = " + value + ";";
    }
}

void write_defaults(std::ostream& out, const Record& record)
{
    // Written even when no field has a default, because the struct declares the function in any
    // case and a caller would otherwise not link.
    out << "\nvoid " << record.name << "::apply_defaults()\n{\n";
    for (const Field& field : record.fields) {
        bool each = field.count > 1;
        std::string statement = default_statement(field, field.name + (each ? "[i]" : ""));
        if (statement.empty())
            continue;
        // The loop has no braces, as it holds exactly one statement. The four spaces at the end of
        // this text indent that statement one level deeper.
        if (each)
            out << "    for (size_t i = 0; i < " << field.name << ".size(); ++i)\n    ";
        out << "    " << statement << "\n";
    }
    out << "}\n";
}

} // namespace

void emit_records(const Build& build, const std::string& unit, std::ostream& header, std::ostream& source,
                  std::set<std::string>& includes)
{
    // The structs appear in the order of this list. A group held by value must be complete before
    // the struct that uses it, so within a unit it has to come first.
    for (const auto& holder : build.records) {
        const Record& record = *holder;
        if (record.unit != unit)
            continue;
        if (record.is_empty_form()) {
            header << "\n// " << record.name << ": " << record.tag << " variant " << record.variant
                   << " has no fields; only its description exists.\n";
            continue;
        }
        // Whatever a struct takes from another unit needs that unit's header: the record header,
        // groups, shared lists and the messages for duplicate keys.
        if (record.has_header() && build.header()->unit != unit)
            includes.insert(build.header()->unit);
        for (const Field& field : record.fields) {
            if (field.group && field.group->unit != unit)
                includes.insert(field.group->unit);
            if (field.list && field.list->unit != unit)
                includes.insert(field.list->unit);
        }
        for (const Key& key : record.keys)
            if (key.duplicate && key.duplicate->unit != unit)
                includes.insert(key.duplicate->unit);
        // Worked out once, so that the tables and the positions used as exchange keys come from
        // the same list.
        std::vector<Desc> descs = descriptors(build, record);
        header << "\n#pragma pack(push, 1)\n// " << (record.caption.empty() ? record.name : record.caption)
               << "\n";
        header << "struct " << record.name << "\n{\n";
        // The enums must come before the members, whose types name them.
        write_enums(header, record);
        write_members(header, record);
        write_slots(header, record);
        header << "\n";
        if (!record.is_group) {
            if (!record.tag.empty())
                header << "    static constexpr Tag tag{\"" << record.tag << "\"};\n"
                       << "    static constexpr uint8_t variant = " << record.variant << ";\n";
            header << "    static constexpr bool has_header = " << (record.has_header() ? "true" : "false")
                   << ";\n";
        }
        header << "    static constexpr std::string_view caption = " << cp1252_literal(record.caption)
               << ";\n";
        header << "    static constexpr uint16_t size = " << record.size << ";\n";
        write_keys(header, build, record);
        write_key_types(header, build, record);
        // Only the base variant of a tagged record gets a layout for the store. Groups, other
        // variants and untagged records do without one.
        if (!record.is_group && !record.tag.empty() && !record.variant)
            write_archive(header, build, record);
        write_tables(header, record, descs);
        header << "\n    // The values a new record starts with.\n    void apply_defaults();\n};\n#pragma "
                  "pack(pop)\n";
        // Follows the closing brace, because sizeof and offsetof need the complete struct.
        write_asserts(header, record);
        write_defaults(source, record);
    }
}

// Gives the same rows in the same order as the generated fields table, for use inside this
// program. Sizes, offsets and counts are cut to 16 bits.
std::vector<StoredField> stored_fields(const Build& build, const Record& record)
{
    std::vector<StoredField> out;
    for (const Desc& d : descriptors(build, record))
        out.push_back({d.tag, d.type_word, static_cast<uint16_t>(d.size), static_cast<uint16_t>(d.offset),
                       static_cast<uint16_t>(d.count), d.caption, d.choices, d.field});
    return out;
}

} // namespace velto::rc
