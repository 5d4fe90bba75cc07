/*
 * Finds the fields of a record layout that have a description, and builds, edits and stores the
 * columns of archive lists from them. A field is named by a path of tag, element, group and
 * repetition; the walks produce these paths, and locate_card_path turns one back into an offset.
 * build_list_columns reads an archive's slots from the shared column settings, or makes default
 * ones, and save_list_columns writes them back. In between, ColumnChooser changes the descriptor's
 * columns in place and keeps a copy for cancelling. Amount pairs stay whole in lists, and the half
 * to show is chosen by the shared currency setting.
 */
#include "app/cards/columns.h"

#include "app/shell/common_pool.h"
#include "app/shell/company.h"
#include "app/shell/dictionary.h"
#include "app/shell/settings.h"
#include "platform/core/report.h"
#include "records/archive_catalog.h"
#include "storage/layout/field_text.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

constexpr size_t caption_length = 31; // and its terminator

// The fields of a layout as the walk sees them: each with its group, if repeated.
struct GroupState
{
    Tag tag;
    // Counts down as the fields after the group's entry are passed; at 0 the next field stands
    // outside any group.
    int32_t members_left = 0;
    // The distance in bytes from one repetition of the group to the next.
    uint16_t stride = 0;
    int32_t repetitions = 0; // below 2: not repeated
};

// How the records keep an amount pair: two amounts, lire then euro.
bool is_amount_pair(const FieldDesc& field)
{
    // The size is that of one element, so a pair is a decimal field with two elements of one
    // Amount each.
    return field.type() == FieldType::decimal && field.size == sizeof(Amount) && field.count == 2;
}

// Whether a walk gives an amount pair as its two halves, or as one field that shows the half of the
// currency amounts are shown in: a list column of one half would stay blank in the other currency.
enum class Pairs
{
    halves,
    whole,
};

// The pair named without its element; its halves share one caption.
int32_t describe_pair(const FieldDesc& pair, Tag group, int32_t repetition,
                      const CardDescHandle& descriptions, const FieldVisitor& visit)
{
    CardDescPath path = card_desc_path(pair.tag, 0, group, repetition);
    auto described = find_card_description(descriptions, path);
    // The descriptions may know only the halves, so the first half's caption serves for the pair.
    if (!described)
        described = find_card_description(descriptions, card_desc_path(pair.tag, 1, group, repetition));
    if (!described)
        return 0;
    // The path goes back to the one without an element, even if the text came from the first half,
    // so that the column stands for both currencies.
    described->path = path;
    described->field = pair;
    return visit(*described);
}

// Goes through the repetitions and, within each, the elements, and adds up what the visitor
// returns. A field of 3 elements of 2 bytes at offset 10, in a group repeated twice with stride
// 20, is visited at 10, 12, 14, 30, 32 and 34.
int32_t describe_elements(const FieldDesc& field, const GroupState& group, const CardDescHandle& descriptions,
                          Pairs pairs, const FieldVisitor& visit)
{
    bool repeated = group.members_left > 0 && group.repetitions >= 2;
    int32_t repetitions = repeated ? group.repetitions : 1;
    int32_t elements = field.count >= 2 ? field.count : 1;
    int32_t sum = 0;
    for (int32_t r = 1; r <= repetitions; ++r) {
        FieldDesc at = field;
        at.offset = static_cast<uint16_t>(field.offset + (r - 1) * group.stride);
        // A whole pair is visited once per repetition, at the offset of its first half, and skips
        // the element loop.
        if (pairs == Pairs::whole && is_amount_pair(field)) {
            sum += describe_pair(at, repeated ? group.tag : Tag(), repeated ? r : 0, descriptions, visit);
            continue;
        }
        for (int32_t e = 1; e <= elements; ++e) {
            FieldDesc element = at;
            element.offset = static_cast<uint16_t>(at.offset + (e - 1) * field.size);
            element.count = 1;
            // Element and repetition are given as 0 when the field is no array or its group is not
            // repeated, which leaves them out of the path.
            sum += describe_field(element, field.count >= 2 ? e : 0, repeated ? group.tag : Tag(),
                                  repeated ? r : 0, descriptions, visit);
        }
    }
    return sum;
}

std::vector<uint32_t> path_values(const CardDescPath& path)
{
    // The length may come from stored settings, so it is held within the array before it is used
    // as a bound.
    int32_t length = std::clamp(path.length, 0, static_cast<int32_t>(path.items.size()));
    std::vector<uint32_t> values;
    for (int32_t i = 0; i < length; ++i)
        values.push_back(static_cast<uint32_t>(path.items[static_cast<size_t>(i)]));
    return values;
}

// A stored slot keeps the path's length in visible, its first item in tag and the rest in data.
// slot_of writes the same arrangement, so the two must change together.
CardDescPath path_of(const ColumnSettings::Column& slot)
{
    CardDescPath path;
    path.length = std::clamp(slot.visible, 0, static_cast<int32_t>(path.items.size()));
    path.items[0] = static_cast<int32_t>(slot.tag.value);
    std::memcpy(path.items.data() + 1, slot.data.data(), slot.data.size());
    return path;
}

ColumnSettings::Column slot_of(const CardDescPath& path, int32_t format)
{
    ColumnSettings::Column slot;
    slot.visible = path.length;
    slot.tag = Tag(static_cast<uint32_t>(path.items[0]));
    std::memcpy(slot.data.data(), path.items.data() + 1, slot.data.size());
    // The format goes into the slot's last word, where settings_column takes 0 to mean that the
    // field's own format applies.
    slot.last_word = format;
    return slot;
}

ListColumn column_of(const DescribedField& described)
{
    ListColumn column;
    // Longer captions are cut to leave room for the terminator.
    size_t length = std::min(described.caption.size(), caption_length);
    std::copy_n(described.caption.begin(), length, column.caption.begin());
    column.field = described.field;
    column.format = static_cast<int32_t>(described.code);
    column.path = described.path;
    return column;
}

// A field named alone that is an array now: its first element.
CardDescPath first_element(const CardDescPath& path)
{
    return card_desc_path(Tag(static_cast<uint32_t>(path.items[0])), 1, Tag(), 0);
}

bool is_coded(const FieldDesc& field)
{
    return field.type() == FieldType::coded_text || field.type() == FieldType::coded_number;
}

// A column that shows the text of the record its code names is headed by that text's caption.
void head_described_column(ListColumn& column, const CardDescHandle& descriptions)
{
    FieldFormat format{static_cast<uint32_t>(column.format)};
    // Needs both the option bit in the format and a field that holds a code; other columns keep
    // their own caption.
    if (!(column.format & list_column_coded_option) || !is_coded(column.field))
        return;
    // The high part of the format tells which lookup the code uses. Only the first lookup's field
    // gives the heading.
    std::vector<CodedLookup> lookups = get_coded_field_lookups(format.high(), 1);
    if (lookups.empty() || lookups.front().field == Tag())
        return;
    auto text = find_card_description(descriptions, card_desc_path(lookups.front().field, 0, Tag(), 0));
    if (!text)
        return;
    // Cleared first, or a shorter caption would keep the end of the old one: "Name" over "Codice"
    // would read "Namece".
    column.caption.fill('\0');
    std::copy_n(text->caption.begin(), std::min(text->caption.size(), caption_length),
                column.caption.begin());
}

// The caption of a pair named without its element is its halves'.
std::optional<DescribedField> pair_description(const CardDescHandle& descriptions, const CardDescPath& path)
{
    // The path is extended by element 1 for the search only, and the result carries the path as it
    // was given. The caller must make sure that there is room for one more item.
    CardDescPath first = path;
    first.items[static_cast<size_t>(first.length)] = 1;
    ++first.length;
    auto described = find_card_description(descriptions, first);
    if (described)
        described->path = path;
    return described;
}

// Turns a stored slot into a column again, trying the path as stored, then as an amount pair, then
// as an array's first element. Gives nothing when the layout or the descriptions no longer know
// the field.
std::optional<ListColumn> settings_column(const ArchiveDesc& desc, const CardDescHandle& descriptions,
                                          const ColumnSettings::Column& slot)
{
    CardDescPath path = path_of(slot);
    auto field = locate_card_path(desc.master_layout[0], path);
    auto described = find_card_description(descriptions, path);
    if (!described && field && is_amount_pair(*field) &&
        path.length < static_cast<int32_t>(path.items.size()))
        described = pair_description(descriptions, path);
    // Only a path that is a bare tag is tried again. The field is located anew as well, since the
    // path now names an element.
    if (!described && path.length == 1) {
        path = first_element(path);
        described = find_card_description(descriptions, path);
        field = locate_card_path(desc.master_layout[0], path);
    }
    if (!described || !field)
        return std::nullopt;
    // The search fills in path, code and caption only, so the field comes from the layout.
    described->field = *field;
    ListColumn column = column_of(*described);
    if (slot.last_word != 0)
        column.format = slot.last_word;
    // Comes after the stored format is in place, because the option bit in it decides the heading.
    head_described_column(column, descriptions);
    return column;
}

// A column the user has not sized yet shows its whole heading.
ListColumn wide_as_caption(ListColumn column)
{
    auto caption = static_cast<int32_t>(std::strlen(column.caption.data()));
    // The low byte of the format is the column's width: 5 with a caption of 12 characters becomes
    // 12, while 20 stays 20.
    int32_t width = std::max(column.format & 0xFF, caption);
    column.format = (column.format & ~0xFF) | std::min(width, 0xFF);
    return column;
}

std::span<const DefaultColumn> default_columns(Tag archive)
{
    for (const StoredFields& stored : stored_archive_fields())
        if (stored.tag == archive)
            return stored.list_columns;
    // An archive without stored fields gets an empty span, so its callers loop over nothing.
    return {};
}

// The format a record's column asks for over its field's own; 0 keeps the field's.
int32_t default_format(const DefaultColumn& wanted, const CardDescHandle& descriptions)
{
    if (!wanted.described && wanted.width == 0)
        return 0;
    auto described = find_card_description(descriptions, card_desc_path(wanted.field, 0, Tag(), 0));
    if (!described)
        return 0;
    auto format = static_cast<int32_t>(described->code);
    // Only the low byte is replaced: a code of 0x00120008 with a wanted width of 20 becomes
    // 0x00120014.
    if (wanted.width != 0)
        format = (format & ~0xFF) | wanted.width;
    return wanted.described ? format | list_column_coded_option : format;
}

// An archive the settings do not know yet gets its record's own columns, in
// slots past those in use, and an entry, so that the user's choice is kept.
int32_t add_default_columns(Tag archive, const CardDescHandle& descriptions)
{
    ColumnSettings& settings = column_settings();
    size_t free = 0;
    int32_t next_slot = 0;
    // Stops at the first free entry and finds the end of the slots used so far: entries of 5
    // columns from slot 0 and 4 from slot 5 give 9 as the next slot.
    for (; free < settings.archives.size() && settings.archives[free].tag != Tag(); ++free)
        next_slot =
            std::max(next_slot, settings.archives[free].first_column + settings.archives[free].columns);
    // With no free entry nothing is stored, and build_list_columns shows the first texts instead.
    if (free == settings.archives.size())
        return -1;
    int16_t count = 0;
    for (const DefaultColumn& column : default_columns(archive)) {
        size_t slot = static_cast<size_t>(next_slot + count);
        // Columns without a field, or past the end of the slot table, are left out and not
        // counted.
        if (column.field == Tag() || slot >= settings.columns.size())
            continue;
        // Only the bare tag is stored; if the field is an array, settings_column finds its first
        // element later.
        settings.columns[slot] =
            slot_of(card_desc_path(column.field, 0, Tag(), 0), default_format(column, descriptions));
        ++count;
    }
    // The entry is made even with a count of 0, so from then on the archive is known to the
    // settings.
    settings.archives[free] = {archive, static_cast<int16_t>(next_slot), count};
    return static_cast<int32_t>(free);
}

// A list no one has arranged yet shows the record's first texts and codes.
void add_default_columns(ArchiveDesc& desc, const CardDescHandle& descriptions)
{
    constexpr size_t shown = 3;
    for (const FieldDesc& field : desc.master_layout[0]) {
        if (desc.columns.size() == shown)
            break;
        bool text = field.type() == FieldType::text || field.type() == FieldType::coded_text;
        // Group entries hold no value themselves, and numbers, coded ones included, are passed
        // over.
        if (field.is_group() || !text || field.tag == Tag())
            continue;
        auto described = find_card_description(descriptions, card_desc_path(field.tag, 0, Tag(), 0));
        if (!described)
            continue;
        described->field = field;
        ListColumn column = column_of(*described);
        // Wide enough for its head too.
        auto width = static_cast<uint32_t>(column.format) & 0xFF;
        // One place more than the caption: a heading of 10 characters over a width of 6 gives 11.
        auto head = static_cast<uint32_t>(std::min(described->caption.size(), caption_length)) + 1;
        if (width < head)
            column.format = static_cast<int32_t>((static_cast<uint32_t>(column.format) & ~0xFFu) | head);
        desc.columns.push_back(column);
    }
}

} // namespace

// Returns the pointer by reference, so a caller can set the store that card_descriptions_source
// prefers to the dictionary's.
SDStore*& card_descriptions_store()
{
    static SDStore* store = nullptr;
    return store;
}

SDStore* card_descriptions_source()
{
    // The result may still be null when the dictionary has no store either; the callers here check
    // for that.
    SDStore* store = card_descriptions_store();
    return store ? store : dictionary_key_store();
}

// The path has one to four items: field; field and element; group, repetition and field; or those
// three and an element. An element of 0 or less is left out, and an empty group tag also leaves
// out the repetition.
CardDescPath card_desc_path(Tag field, int32_t element, Tag group, int32_t repetition)
{
    auto tag = [](Tag t) { return static_cast<int32_t>(t.value); };
    if (group == Tag())
        return element > 0 ? CardDescPath{2, {tag(field), element}} : CardDescPath{1, {tag(field)}};
    if (element > 0)
        return CardDescPath{4, {tag(group), repetition, tag(field), element}};
    return CardDescPath{3, {tag(group), repetition, tag(field)}};
}

namespace {

// The result is the sum of what the visitor returned, so its meaning depends on the visitor; with
// add_field_entry it is the number of entries added.
Result walk_fields(std::span<const FieldDesc> layout, const CardDescHandle& descriptions, Pairs pairs,
                   const FieldVisitor& visit)
{
    GroupState group;
    int32_t sum = 0;
    for (const FieldDesc& field : layout) {
        if (field.is_group()) {
            // A group's entry comes before its members: its inner count says how many fields
            // follow, its size is the stride and its count the repetitions.
            group = {field.tag, field.inner_count(), field.size, field.count};
            continue;
        }
        sum += describe_elements(field, group, descriptions, pairs, visit);
        // After the last member the state is cleared, or the next field would be described as part
        // of this group.
        if (group.members_left > 0 && --group.members_left == 0)
            group = GroupState{};
    }
    return sum;
}

Result walk_fields(std::span<const FieldDesc> layout, Pairs pairs, const FieldVisitor& visit)
{
    SDStore* store = card_descriptions_source();
    // Without a store there are no captions, and the caller gets an error rather than an empty
    // walk.
    if (!store)
        return GEN_ERR_NOT_READY;
    CardDescHandle descriptions;
    TRY(open_card_desc(descriptions, *store));
    return walk_fields(layout, descriptions, pairs, visit);
}

} // namespace

Result walk_card_fields(std::span<const FieldDesc> layout, const FieldVisitor& visit)
{
    return walk_fields(layout, Pairs::halves, visit);
}

Result walk_card_fields(std::span<const FieldDesc> layout, const CardDescHandle& descriptions,
                        const FieldVisitor& visit)
{
    // The caller's open descriptions are used, so several layouts can be walked without opening
    // them each time.
    return walk_fields(layout, descriptions, Pairs::halves, visit);
}

Result walk_list_fields(std::span<const FieldDesc> layout, const FieldVisitor& visit)
{
    // Lists take amount pairs whole, so a column can follow a change of currency.
    return walk_fields(layout, Pairs::whole, visit);
}

int32_t describe_field(const FieldDesc& field, int32_t element, Tag group, int32_t repetition,
                       const CardDescHandle& descriptions, const FieldVisitor& visit)
{
    auto described =
        find_card_description(descriptions, card_desc_path(field.tag, element, group, repetition));
    // A field without a description is skipped without an error and adds 0 to the sum.
    if (!described)
        return 0;
    described->field = field;
    return visit(*described);
}

std::optional<DescribedField> find_card_description(const CardDescHandle& descriptions,
                                                    const CardDescPath& path)
{
    DescribedField described;
    described.path = path;
    std::vector<uint32_t> values = path_values(path);
    // A path of one item is searched by its id, a longer one by the whole list of values.
    Result found =
        values.size() == 1
            ? get_card_desc_text_by_id(descriptions, values[0], &described.code, &described.caption)
            : get_card_desc_text(descriptions, values, &described.code, &described.caption);
    // An empty path names no field, so it gives nothing whatever the search answered.
    if (failed(found) || values.empty())
        return std::nullopt;
    return described;
}

int32_t add_field_entry(std::vector<ListColumn>& entries, const DescribedField& described)
{
    // The return value of 1 makes a walk's sum the number of entries.
    entries.push_back(column_of(described));
    return 1;
}

// The column keeps the whole pair and the half is worked out when it is shown. A pair at offset 40
// is read at 40 for lire and at 40 plus the size of one Amount for euro.
FieldDesc shown_column_field(const FieldDesc& field)
{
    if (!is_amount_pair(field))
        return field;
    FieldDesc half = field;
    half.count = 1;
    if (shown_currency_euro())
        half.offset = static_cast<uint16_t>(half.offset + sizeof(Amount));
    return half;
}

// Repeats the numbering of the walks, so a path that a walk gave finds the same field here. The
// element and repetition rules must stay equal in both places.
std::optional<FieldDesc> locate_card_path(std::span<const FieldDesc> layout, const CardDescPath& path)
{
    std::optional<FieldDesc> located;
    GroupState group;
    for (const FieldDesc& field : layout) {
        if (field.is_group()) {
            group = {field.tag, field.inner_count(), field.size, field.count};
            continue;
        }
        bool repeated = group.members_left > 0 && group.repetitions >= 2;
        int32_t elements = field.count >= 2 ? field.count : 1;
        int32_t repetitions = repeated ? group.repetitions : 1;
        for (int32_t r = 1; r <= repetitions && !located; ++r) {
            // A pair's path without an element is matched first and keeps a count of 2, by which
            // shown_column_field recognises it.
            if (is_amount_pair(field) &&
                card_desc_path(field.tag, 0, repeated ? group.tag : Tag(), repeated ? r : 0) == path) {
                FieldDesc pair = field;
                pair.offset = static_cast<uint16_t>(field.offset + (r - 1) * group.stride);
                located = pair;
            }
            for (int32_t e = 1; e <= elements && !located; ++e)
                if (card_desc_path(field.tag, field.count >= 2 ? e : 0, repeated ? group.tag : Tag(),
                                   repeated ? r : 0) == path) {
                    FieldDesc element = field;
                    // The start of the repetition and the place of the element are added up, each
                    // counted from 1; the result then stands for a single value.
                    element.offset =
                        static_cast<uint16_t>(field.offset + (r - 1) * group.stride + (e - 1) * field.size);
                    element.count = 1;
                    located = element;
                }
        }
        if (located)
            return located;
        if (group.members_left > 0 && --group.members_left == 0)
            group = GroupState{};
    }
    return std::nullopt;
}

int32_t column_settings_index(Tag archive)
{
    const auto& archives = column_settings().archives;
    // The entries in use stand together at the front, and the search ends at the first empty tag.
    for (size_t i = 0; i < archives.size() && archives[i].tag != Tag(); ++i)
        if (archives[i].tag == archive)
            return static_cast<int32_t>(i);
    return -1;
}

// The first columns of a list that the user may not remove or change; an archive not named here
// has one.
int32_t fixed_column_count(Tag archive)
{
    if (archive == Tag("DBAC") || archive == Tag("DBCA") || archive == Tag("DBDR"))
        return 2;
    if (archive == Tag("DBLO"))
        return 3;
    if (archive == Tag("DBPA"))
        return 4;
    return 1;
}

namespace {

// A field hidden from the user is no column of the list either.
bool hidden_from_user(const ArchiveDesc& desc, Tag field)
{
    const std::vector<FieldOption>& options = company_state().field_options;
    // The archive's options are a stretch of the company's shared list. Negative numbers count as
    // 0 and the end is held to the list's size, so a stretch beyond it is simply empty.
    auto first = static_cast<size_t>(std::max(desc.field_option_offset, 0));
    auto end = std::min(options.size(), first + static_cast<size_t>(std::max(desc.field_option_count, 0)));
    for (size_t i = first; i < end; ++i)
        if (options[i].field == field && options[i].value == field_hidden_bound)
            return true;
    return false;
}

} // namespace

// Replaces the descriptor's columns by those of the settings. The field entries are cleared as
// well, so the next chooser walks the layout again.
void build_list_columns(ArchiveDesc& desc)
{
    desc.columns.clear();
    desc.fields.clear();
    if (desc.tag == Tag("SYST") || desc.tag == Tag("TBXF"))
        return;
    SDStore* store = card_descriptions_source();
    CardDescHandle descriptions;
    if (!store)
        return;
    if (Result opened = open_card_desc(descriptions, *store); failed(opened)) {
        (void)report_error(opened, Tag(), "", 0);
        return;
    }
    int32_t index = column_settings_index(desc.tag);
    // Noted before the defaults are added, as the index no longer tells afterwards; only columns
    // made in this call are widened to their captions.
    bool defaults = index < 0;
    if (defaults)
        index = add_default_columns(desc.tag, descriptions);
    // No entry was free, so the list gets its first text fields and the settings stay untouched.
    if (index < 0)
        return add_default_columns(desc, descriptions);
    const ColumnSettings& settings = column_settings();
    const ColumnSettings::Archive& entry = settings.archives[static_cast<size_t>(index)];
    for (int32_t i = 0; i < entry.columns; ++i) {
        size_t slot = static_cast<size_t>(entry.first_column + i);
        if (slot >= settings.columns.size())
            break;
        // A column whose field has gone from the layout or is hidden is left out of the list,
        // while its slot in the settings stays.
        if (auto column = settings_column(desc, descriptions, settings.columns[slot]);
            column && !hidden_from_user(desc, column->field.tag))
            desc.columns.push_back(defaults ? wide_as_caption(*column) : *column);
    }
    // Tests the stored count, not the columns built: an entry whose columns have all dropped out
    // leaves the list empty.
    if (entry.columns == 0)
        add_default_columns(desc, descriptions);
}

// An archive that has no place in the settings yet takes the first free one.
int32_t column_settings_place(Tag archive)
{
    if (int32_t index = column_settings_index(archive); index >= 0)
        return index;
    auto& archives = column_settings().archives;
    for (size_t i = 0; i < archives.size(); ++i)
        if (archives[i].tag == Tag()) {
            // The new entry has no columns yet; save_list_columns sets the first slot and the
            // count.
            archives[i] = {archive, 0, 0};
            return static_cast<int32_t>(i);
        }
    return -1;
}

// Packs the columns from next_slot on and moves it forward, so one counter serves archive after
// archive. Starting at 9, three columns take slots 9 to 11 and leave 12 for the next.
void save_list_columns(ArchiveDesc& desc, int32_t& next_slot)
{
    int32_t index = desc.columns.empty() ? -1 : column_settings_place(desc.tag);
    ColumnSettings& settings = column_settings();
    if (index >= 0) {
        ColumnSettings::Archive& entry = settings.archives[static_cast<size_t>(index)];
        entry.first_column = static_cast<int16_t>(next_slot);
        int16_t written = 0;
        for (const ListColumn& column : desc.columns) {
            // When the slot table is full the remaining columns are dropped, and the entry counts
            // only those written.
            if (next_slot >= static_cast<int32_t>(ColumnSettings::column_count))
                break;
            settings.columns[static_cast<size_t>(next_slot++)] = slot_of(column.path, column.format);
            ++written;
        }
        entry.columns = written;
    }
    // The descriptor's columns are gone after saving and must be built again before the list can
    // show them.
    desc.columns.clear();
    desc.notes.clear();
}

// Keeps a reference to the descriptor, which must outlive the chooser, and a copy of its columns
// for cancel. Fields that are already there are used as they are.
ColumnChooser::ColumnChooser(ArchiveDesc& desc) : desc_(desc), saved_(desc.columns)
{
    if (!desc_.fields.empty())
        return;
    walked_ = walk_list_fields(desc_.master_layout[0], [&](const DescribedField& described) {
        return add_field_entry(desc_.fields, described);
    });
    if (failed(walked_)) {
        // A walk that failed part way may have added entries, so a partial choice is never
        // offered.
        desc_.fields.clear();
        (void)report_error(walked_, Tag(), "", 0);
    }
}

ColumnChooser::~ColumnChooser()
{
    // Only the fields on offer are cleared. The edited columns stay, as closing without cancel
    // accepts them.
    desc_.fields.clear();
}

void ColumnChooser::keep_fixed_columns()
{
    size_t fixed = static_cast<size_t>(fixed_column_count(desc_.tag));
    if (desc_.columns.size() > fixed)
        desc_.columns.resize(fixed);
}

void ColumnChooser::add_field(int32_t field)
{
    // Fields are numbered from 1 and a number outside the list is ignored. The same field can be
    // added more than once.
    if (field >= 1 && field <= static_cast<int32_t>(desc_.fields.size()))
        desc_.columns.push_back(desc_.fields[static_cast<size_t>(field - 1)]);
}

// Returns the column to select next: removing column 4 gives 3. A column that may not be removed
// is returned unchanged.
int32_t ColumnChooser::remove_column(int32_t column)
{
    if (!editable(column))
        return column;
    desc_.columns.erase(desc_.columns.begin() + (column - 1));
    return std::max(column - 1, 1);
}

bool ColumnChooser::editable(int32_t column) const
{
    // Columns are numbered from 1: with 2 fixed columns out of 5, columns 3 to 5 can be edited.
    return column > fixed_column_count(desc_.tag) && column <= static_cast<int32_t>(desc_.columns.size());
}

void ColumnChooser::cancel()
{
    // Brings back the columns as they were when the chooser was made, whatever was added or
    // removed since.
    desc_.columns = saved_;
}

uint32_t ColumnChooser::enabled_buttons(int32_t column) const
{
    namespace bar = item::column_chooser;
    uint32_t always = bar::defa_bit | bar::aggi_bit | bar::esca_bit | bar::ok_bit;
    // The buttons that act on the selected column are added only when that column can be edited.
    return editable(column) ? always | bar::togl_bit | bar::opzi_bit : always;
}

bool column_has_coded_option(const ListColumn& column)
{
    return is_coded(column.field);
}

int32_t column_option(const ListColumn& column)
{
    // The options are numbered 1 for the code and 2 for the text it stands for, the same numbers
    // that apply_column_options takes.
    return (column.format & list_column_coded_option) != 0 ? 2 : 1;
}

bool apply_column_options(ListColumn& column, int32_t width, int32_t option)
{
    constexpr int32_t width_bits = 0xFF;
    // A width below 1 is refused before anything is changed, so the column keeps both its width
    // and its option.
    if (width < 1)
        return false;
    // The width has one byte, so 300 is stored as 255 instead of spilling into the bits above it.
    column.format = (column.format & ~width_bits) | std::min(width, width_bits);
    // For a field that holds no code the option is ignored and its bit is left as it was.
    if (column_has_coded_option(column))
        column.format = option == 2 ? column.format | list_column_coded_option
                                    : column.format & ~list_column_coded_option;
    return true;
}

} // namespace velto
