#pragma once
// What a build's resource sources declare, once read and checked. Names are
// resolved across every file of the build through one `Symbols` table.

#include "menu_model.h"
#include "source.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velto::rc {

// A named value: a choice, a flag bit or an entry of a code list.
struct Entry
{
    Where where;
    int64_t value = 0;
    std::string name; // may be empty for a list entry known only by its text
    std::string text; // UTF-8
    bool is_default = false;
    std::string tag;           // a flag's own tag: the word found under a second tag
    bool is_part = false;      // a flags entry of several bits: a small number inside the word
    std::vector<Entry> values; // a part's named values
};

struct CodeList
{
    Where where;
    std::string name; // also the name of its enum when entries are named
    std::optional<int32_t> id;
    std::string caption;
    std::vector<Entry> entries;
    std::string unit;
};

enum class Kind
{
    text,
    i16,
    i32,
    day,
    time,
    amount,
    pair,
    qty,
    percent,
    decimal,
    bytes,
    choice,
    flags16,
    flags32,
    code,
    group,
    spare,
};

struct Record;

// A column a list shows until its user chooses: `field [described] [width N]`.
struct ListColumnSource
{
    std::string field;
    bool described = false; // the text of the record its code names, not the code
    int width = 0;          // characters; 0 keeps the field's own
};

struct Field
{
    Where where;
    std::optional<int> stated_offset;
    std::string name;
    int count = 1;
    Kind kind = Kind::text;
    int width = 0;                 // text, decimal, bytes and spare bytes; a code's width once resolved
    std::string target;            // code: archive tag; group: group name; choice: shared list
    int code_key = 1;              // code: the key of its archive the code is found by
    bool own_code = false;         // text: the archive's own code, compared byte by byte in keys
    std::string tag;               // may be empty
    std::vector<std::string> also; // more tags of the same bytes
    std::vector<std::string> element_tags; // one per element, or per field of each group element; "-" none
    std::string caption;                   // UTF-8, may be empty
    std::string export_name;
    std::string default_text;   // a text, a choice's name or a number
    std::vector<Entry> entries; // inline choices or flag bits
    // `per year running carried`: element stride * i + n is slot n of index i, read
    // through an accessor of the slot's name.
    std::string slot_index;
    std::vector<std::string> slot_names;
    // A page's field that names only a field of the record its page takes its fields from
    // (its own name, or another after `=`): tag, type, width, caption and choices come from there.
    std::string inherits;
    // A page's field declared in full that shows a field of its record in a form of its own
    // (a part, a wider number, a tag's letters), or that is kept outside the record beside it,
    // under one of its tags.
    std::string shows, beside;

    // Resolved:
    int offset = 0;
    int element_size = 0;
    const Record* group = nullptr;
    const CodeList* list = nullptr;
    const CodeList* inline_list = nullptr; // a choice's own entries as a code list, so grids show their texts

    int total_size() const { return element_size * count; }
    bool has_enum() const { return !entries.empty() || (list && !list->entries.empty()); }
};

struct Message
{
    Where where;
    int number = 0;
    std::string name;
    std::string text;
    std::string unit;
};

struct Key
{
    Where where;
    int number = 0;
    bool unique = false;
    std::vector<std::string> fields; // a `name=value` is a constant i16, no field of the record
    // `or` lists each record again under other fields: one entry per listing.
    std::vector<std::vector<std::string>> other_listings;
    std::string name;              // by_code
    std::string duplicate_message; // the message a duplicate is refused with
    const Message* duplicate = nullptr;
    enum class Omit
    {
        none,
        blank, // `unless blank`: a text or code key leaves out blank values
        zero,  // `unless 0`: a link key leaves out link 0
    } omit = Omit::none;
    bool covering = false; // `covering`: its entries carry the record, for reports that walk it
    // `covering with master field...`: after the record, these fields of the
    // rows' master, so that a report prints what it needs of both without a look-up.
    std::vector<std::string> master_fields;
};

enum class Sharing
{
    per_company,
    shared,   // every company sees the same records
    optional, // shared unless the company's sharing word has the flag
};

// A record kept in an archive, or a group of fields that records repeat.
struct Record
{
    Where where;
    bool is_group = false;
    bool headerless = false; // a record whose fields begin at 0
    std::string name;
    std::string tag; // archive tag; empty for a group, and for a headerless record kept elsewhere
    std::string caption;
    Sharing sharing = Sharing::per_company;
    std::string sharing_flag; // a flag of the status record's sharing word
    std::optional<int> stated_size;
    std::vector<Field> fields;
    // A page's own buffer: the record whose fields its lines may name alone, and whose
    // tags its other fields may reuse only with the same type, width and choices.
    std::string fields_from;
    std::vector<Key> keys;
    std::vector<ListColumnSource> columns;
    Where columns_where;
    std::vector<std::string> notes;
    std::string unit;
    // The header's id as this archive shows it: its own tag, caption and export name.
    std::string id_tag, id_caption, id_export;
    Where id_where;
    // `rows TAG`: the archive of this master's rows.
    std::string rows_tag;
    Where rows_where;
    // `per warehouse from field`: the part kept per company and warehouse.
    std::string warehouse_from;
    Where warehouse_where;
    // `per company field [through field]`: figures each company keeps of its own,
    // even in a shared record.
    struct Part
    {
        std::string from, through;
        Where where;
        int offset = 0, length = 0; // resolved
    };
    std::vector<Part> company_parts;
    // `numbered [field] by counter`: the number (the header's id unless named)
    // and the status record's field that counts it.
    std::string number_field, counter_field;
    Where numbered_where;

    // Another layout of the archive's records, as clients exchange them; the
    // store keeps the record of the same tag without a variant.
    int variant = 0;
    // The id of a variant's record description in the dictionary, when the
    // program loads it by its own tag.
    std::string description_tag;

    int size = 0;
    // Resolved:
    const Record* stored = nullptr; // a variant's stored record
    int64_t sharing_bit = 0;
    const Record* rows = nullptr;
    const Record* master = nullptr;
    int warehouse_offset = 0;
    int number_offset = 0, counter_offset = 0;
    bool counter_in_common = false; // the counter is the common record's, not the company's
    const Field* field(std::string_view name) const;
    bool has_header() const { return !is_group && !headerless; }
    // A variant that travels without these records: described, with no struct.
    bool is_empty_form() const { return variant && size == 0; }
};

// An archive that no source declares yet but that code fields look up.
struct Archive
{
    Where where;
    std::string tag;
    std::string name;
    std::string caption;
    int code_width = 0;
};

// A resource in the framework's stored format, registered when the program
// starts (platform/shell/resources.h). Emitters of forms, menus, pictures and
// the like append their results here; the type is its four-character tag and
// the name is "#<number>" for a numbered resource.
struct Blob
{
    Where where;
    std::string type;
    std::string name;
    std::string bytes; // as stored
};

// Everything one run reads, in source order.
struct Build
{
    std::deque<std::string> files;  // stable: Where points into it
    std::vector<std::string> units; // records/bank for records/bank.vr
    std::vector<std::unique_ptr<Record>> records;
    std::vector<std::unique_ptr<CodeList>> lists;
    std::vector<std::unique_ptr<CodeList>> inline_lists; // made from choices listed in their record
    std::vector<Archive> archives;
    // Windows, forms and grids (model_forms.h).
    std::shared_ptr<struct Forms> forms;
    // The coded-field rules that grids and reports share (layout_forms.h).
    std::shared_ptr<class PoolWriter> pool;
    // The rule by which a list column shows a code of another archive or a choice (card_descriptions.h).
    std::map<const Field*, int> list_rules;
    // Report layouts (model_reports.h).
    std::shared_ptr<struct Reports> reports;
    std::vector<Message> messages;
    std::vector<Blob> blobs; // filled by the emitters' compile steps, before emit()
    // resources/<name>.{h,cpp} register the blobs with register_<name>(); a
    // test program's own resources take another name than the program's.
    std::string resources_name = "program_resources";
    MenuSources menus; // menus, item lists, menu edits, text tables, error contexts

    const Record* header() const;
};

// One table for every name a build declares.
class Symbols
{
public:
    bool add_type(const std::string& name, Where where, Diagnostics& diagnostics);
    bool add_tag(const std::string& tag, Where where, Diagnostics& diagnostics);

    std::map<std::string, const Record*> groups;
    std::map<std::string, const CodeList*> lists;
    std::map<std::string, const Record*> records_by_tag;
    std::map<std::string, const Archive*> archives_by_tag;

private:
    std::map<std::string, Where> types_, tags_;
};

// How a key compares a field's bytes; none for values no key takes.
enum class Segment
{
    integer,
    day,
    code,    // bytes as stored
    text,    // a-z folded to A-Z
    decimal, // by value; a pair by its euro amount
};

// A key's `name=value`: the constant's value, or none for a field's name.
std::optional<int64_t> key_constant(const std::string& word);
std::optional<Segment> segment_kind(const Field& field);

// The entry of a choice field by name, from its own entries or its shared list.
const Entry* find_entry(const Field& field, std::string_view name);
// The field's default choice: stated on the field, else marked in its entries.
const Entry* default_entry(const Field& field);

void parse_unit(const std::vector<Line>& lines, const std::string& unit, Build& build,
                Diagnostics& diagnostics);
// A page's own buffer: a headerless record of the field lines under the page's head, which may
// name fields of the record `fields_from` alone; nullptr when it could not be read.
Record* parse_buffer(const Line& head, const std::string& name, std::vector<Line> fields,
                     const std::string& fields_from, const std::string& unit, Build& build,
                     Diagnostics& diagnostics);
// Resolves names, lays the fields out and checks everything stated.
void resolve(Build& build, Diagnostics& diagnostics);
// A page's buffer against the record it names in `fields_from`, before either is laid out; a field
// that inherits one of the record's takes its type here.
void check_page_fields(Record& page, const Build& build, const Symbols& symbols, Diagnostics& diagnostics);

bool is_tag(std::string_view word);
// A lower-case snake name: a small letter, then small letters, digits and underscores.
bool is_lower_name(std::string_view word);
// A number as sources write it: decimal, or hexadecimal after 0x.
std::optional<int64_t> number_of(std::string_view word);
// A decimal default, "-12.5" as 125 units at scale 1.
struct DecimalText
{
    int64_t units = 0;
    int scale = 0;
};
std::optional<DecimalText> decimal_of(std::string_view word);
std::string camel_case(std::string_view snake);

} // namespace velto::rc
