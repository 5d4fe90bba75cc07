/*
 * Holds the list logic that works on an ArchiveDesc without a window: finding a form's archive,
 * laying out rows, sorting, searching for typed text and counting. Without a selection the order
 * is that of key_no, and sorting by a header changes the key; with one, the selected records are
 * copied into sorted_rows and reordered there, and get_selection_record_id then takes its ids from
 * that copy. The typed search builds its key for sort_field, which therefore has to follow key_no,
 * as set_list_key sees to. Dropping a selection ends in recount_list, which empties the read cache
 * and renews the counts.
 */
#include "app/cards/list_rows.h"

#include "app/cards/columns.h"
#include "app/cards/list_reads.h"
#include "app/shell/company.h"
#include "business/record_filter.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/numbers/decimal.h"
#include "records/archive_catalog.h"
#include "records/header.h"
#include "storage/layout/field_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>

namespace velto {

namespace {

// Archives whose card, copy and list forms are FMxx, KOxx and MXxx.
constexpr std::string_view card_archives[] = {
    "AC", "AG", "AQ", "BA", "BZ", "CA", "CE", "CF", "CS", "DF", "DI", "DR", "EF", "FD", "IL", "IN", "LI",
    "LO", "MC", "MG", "MI", "ML", "MV", "OF", "OR", "PA", "PE", "PM", "PN", "PP", "PR", "SK", "SN"};
// Tables whose list forms are MXxx and TBxx.
constexpr std::string_view table_archives[] = {
    "AI", "CB", "CC", "CM", "CO", "CP", "CR", "CT", "DE", "DP", "IC", "LQ", "MA", "MF", "MM", "NC", "OL",
    "PG", "PI", "PU", "QA", "QC", "RG", "RV", "SC", "TC", "TD", "TP", "UT", "VA", "VE", "XE", "ZO"};
// Tables whose forms carry their own tag.
constexpr Tag own_form_tables[] = {"TBCV", "TBFA", "TBSE", "TBXC", "TBXF", "TBXM", "TBXO", "TBXP"};

bool in(std::span<const std::string_view> set, std::string_view two)
{
    return std::find(set.begin(), set.end(), two) != set.end();
}

Tag with_prefix(std::string_view prefix, std::string_view two)
{
    return Tag::from_text(std::string(prefix) + std::string(two));
}

// The text is exactly as wide as the column's format. A field that reaches past the record's end
// stays blank, and the buffer has at least one character even for width 0, so the conversion gets
// a place to write.
std::string column_text(const ListColumn& column, std::span<const unsigned char> record)
{
    FieldDesc field = shown_column_field(column.field);
    FieldFormat format{static_cast<uint32_t>(column.format)};
    std::string text(std::max<size_t>(format.width(), 1), ' ');
    if (field.offset + size_t{field.size} <= record.size())
        (void)RLFieldToText(record.data() + field.offset, field.type_word, field.size, text.data(), format);
    text.resize(format.width());
    return text;
}

// The header is copied out because the record's bytes need not be aligned for it. A record too
// short for a header counts as not marked.
bool marked_for_deletion(std::span<const unsigned char> record)
{
    if (record.size() < sizeof(RecordHeader))
        return false;
    RecordHeader header;
    std::memcpy(&header, record.data(), sizeof header);
    return header.flags.has(RecordHeader::Flags::marked_for_deletion);
}

const ArchiveLayout* layout_of(Tag tag)
{
    for (const ArchiveLayout* layout : stored_archives())
        if (layout->tag == tag)
            return layout;
    return nullptr;
}

const unsigned char* sorted_entry(const ArchiveDesc& desc, size_t index)
{
    return desc.sorted_rows.data() + index * sorted_entry_size(desc);
}

int compare_text(const unsigned char* a, const unsigned char* b, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        int x = std::tolower(a[i]), y = std::tolower(b[i]);
        if (x != y)
            return x - y;
    }
    return 0;
}

// Sizes other than 1, 2 and 4 give 0, so such fields compare equal and the stable sort keeps their
// order.
int64_t signed_value(const unsigned char* bytes, size_t size)
{
    switch (size) {
    case 1:
        return static_cast<int8_t>(bytes[0]);
    case 2: {
        int16_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    case 4: {
        int32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    default:
        return 0;
    }
}

uint16_t unsigned_short(const unsigned char* bytes)
{
    uint16_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

using FieldCompare = int (*)(const unsigned char*, const unsigned char*, size_t);

FieldCompare compare_for(FieldType type)
{
    switch (type) {
    case FieldType::text:
    case FieldType::coded_text:
        return compare_text;
    case FieldType::integer:
    case FieldType::coded_number:
    case FieldType::time:
        return [](const unsigned char* a, const unsigned char* b, size_t size) {
            // Compared rather than subtracted, because the difference of two 32-bit values may not
            // fit the int returned.
            int64_t x = signed_value(a, size), y = signed_value(b, size);
            return x < y ? -1 : x > y ? 1 : 0;
        };
    case FieldType::date:
        // Dates compare as unsigned 16-bit values: 40000 comes after 30000, where a signed reading
        // would make it negative and put it first.
        return [](const unsigned char* a, const unsigned char* b, size_t) {
            return int{unsigned_short(a)} - int{unsigned_short(b)};
        };
    case FieldType::decimal:
        return [](const unsigned char* a, const unsigned char* b, size_t size) {
            return DNCompareDecimal(static_cast<int>(size), a, b);
        };
    }
    return nullptr;
}

// order[i] is the old index of the entry that goes to place i, so {2, 0, 1} puts the third entry
// first. A second buffer is needed because an entry may still be wanted after its old place is
// filled.
void permute_sorted_copy(ArchiveDesc& desc, const std::vector<size_t>& order)
{
    size_t entry = sorted_entry_size(desc);
    std::vector<unsigned char> sorted(desc.sorted_rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        std::memcpy(sorted.data() + i * entry, sorted_entry(desc, order[i]), entry);
    desc.sorted_rows = std::move(sorted);
}

} // namespace

// FMAC, KOAC and MXAC give DBAC, while MXAI and TBAI give TBAI. The MX prefix serves both
// families, so the two code lists must share no code: one found in both would go to the card
// archive.
Tag archive_of_form_tag(Tag form)
{
    std::string text(form.text());
    if (text.size() != 4)
        return Tag();
    std::string_view prefix = std::string_view(text).substr(0, 2), two = std::string_view(text).substr(2);
    if ((prefix == "FM" || prefix == "KO" || prefix == "MX") && in(card_archives, two))
        return with_prefix("DB", two);
    if ((prefix == "MX" || prefix == "TB") && in(table_archives, two))
        return with_prefix("TB", two);
    if (std::find(std::begin(own_form_tables), std::end(own_form_tables), form) != std::end(own_form_tables))
        return form;
    return Tag();
}

std::string shown_column_text(const ListColumn& column, std::span<const unsigned char> record)
{
    std::string text = column_text(column, record);
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

ListRowText format_list_row(std::span<const ListColumn> columns, std::span<const unsigned char> record)
{
    ListRowText row{" ", marked_for_deletion(record)};
    for (size_t i = 0; i < columns.size(); ++i) {
        std::string text = column_text(columns[i], record);
        size_t separator = i == 0 ? 0 : 2;
        // Stops at the first column that does not fit, so no later, narrower one moves into its
        // place. With 200 characters in the row, a column of 52 would make 254 and is left out.
        if (row.text.size() + separator + text.size() > max_list_row)
            break;
        row.text.append(separator, ' ').append(text);
    }
    return row;
}

// Formats 8 and 20 wide at a character width of 7 give 70 + 154 = 224. column_at_point adds up
// these same widths, so a change here moves the hit areas too.
int32_t get_list_width(std::span<const ListColumn> columns, int32_t char_width)
{
    int32_t width = 0;
    for (const ListColumn& column : columns)
        width += (static_cast<int32_t>(FieldFormat{static_cast<uint32_t>(column.format)}.width()) + 2) *
                 char_width;
    return width;
}

// With columns 70 and 154 wide, x 69 is in column 1, x 70 in column 2, and x 224 gives 0, as does
// a negative x.
int32_t column_at_point(std::span<const ListColumn> columns, int32_t char_width, int32_t x)
{
    int32_t right = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        right += get_list_width(columns.subspan(i, 1), char_width);
        if (x >= 0 && x < right)
            return static_cast<int32_t>(i) + 1;
    }
    return 0;
}

int32_t find_column(const ArchiveDesc& desc, const FieldDesc& field)
{
    for (size_t i = 0; i < desc.columns.size(); ++i)
        if (desc.columns[i].field == field)
            return static_cast<int32_t>(i) + 1;
    return 0;
}

// The key's first segment is matched to a field by offset. Groups and fields without a tag are
// passed over, so that a plain field is found where a group starts at the same offset. An unlisted
// archive, a key out of range or one without segments gives no field.
std::optional<FieldDesc> key_field(const ArchiveDesc& desc, int32_t key)
{
    const ArchiveLayout* layout = layout_of(desc.tag);
    if (!layout || key < 1 || key > static_cast<int32_t>(layout->keys().size()))
        return std::nullopt;
    std::span<const KeySegment> segments = layout->keys()[static_cast<size_t>(key - 1)].segments();
    if (segments.empty())
        return std::nullopt;
    for (const FieldDesc& field : desc.master_layout[0])
        if (!field.is_group() && field.tag != Tag() && field.offset == segments.front().offset)
            return field;
    return std::nullopt;
}

int32_t key_for_field(const ArchiveDesc& desc, const FieldDesc& field)
{
    const ArchiveLayout* layout = layout_of(desc.tag);
    int32_t keys = layout ? static_cast<int32_t>(layout->keys().size()) : 0;
    // Goes upwards, so the lowest key number wins when several keys start with the same tag.
    for (int32_t key = 1; key <= keys; ++key)
        if (auto first = key_field(desc, key); first && first->tag == field.tag)
            return key;
    return 0;
}

void load_sort_field(ArchiveDesc& desc)
{
    desc.sort_field = key_field(desc, desc.key_no).value_or(FieldDesc{});
}

// The order matters: load_sort_field reads key_no, and find_column needs the field it loads. The
// reads are reset because a position now means another record.
void set_list_key(ArchiveDesc& desc, int32_t key)
{
    desc.key_no = key;
    load_sort_field(desc);
    desc.sort_column = find_column(desc, desc.sort_field);
    reset_list_reads(desc);
}

Result build_sorted_copy(ArchiveDesc& desc)
{
    desc.sorted_rows.clear();
    desc.sorted = false;
    size_t entry = sorted_entry_size(desc);
    std::vector<unsigned char> record(entry - sizeof(int32_t));
    for (int32_t i = 0; i < desc.sel_count && i < static_cast<int32_t>(desc.selection.size()); ++i) {
        int32_t id = desc.selection[static_cast<size_t>(i)].record_id;
        // A record that went since the find is left out.
        if (failed(VDXGetArchFromRecID(desc.tag, id, record.data(), static_cast<int32_t>(record.size()))))
            continue;
        const auto* bytes = reinterpret_cast<const unsigned char*>(&id);
        desc.sorted_rows.insert(desc.sorted_rows.end(), bytes, bytes + sizeof id);
        desc.sorted_rows.insert(desc.sorted_rows.end(), record.begin(), record.end());
    }
    // Lowered to the entries really copied, so that positions match the copy: of 5 selected
    // records with one that cannot be read, 4 remain.
    desc.sel_count = static_cast<int32_t>(desc.sorted_rows.size() / entry);
    desc.sorted = true;
    return 0;
}

void sort_list_by_column(ArchiveDesc& desc, const FieldDesc& field)
{
    FieldCompare compare = compare_for(field.type());
    size_t entry = sorted_entry_size(desc);
    // Offsets count from behind the id, so a field at offset 10 is compared from byte 14 of its
    // entry. One that does not lie wholly within the entry leaves the order alone.
    size_t at = sizeof(int32_t) + field.offset;
    if (!compare || field.size == 0 || at + field.size > entry)
        return;
    std::vector<size_t> order(desc.sorted_rows.size() / entry);
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorting indexes avoids moving whole records at each step. Equal values keep their earlier
    // order, so a sort by one column and then another leaves the first order within equal values
    // of the second.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return compare(sorted_entry(desc, a) + at, sorted_entry(desc, b) + at, field.size) < 0;
    });
    permute_sorted_copy(desc, order);
}

void reset_list_sort(ArchiveDesc& desc)
{
    desc.sorted_rows.clear();
    desc.sorted = false;
    desc.sort_column = find_column(desc, desc.sort_field);
}

HeaderSort header_sort_kind(const ArchiveDesc& desc, int32_t column)
{
    if (column < 1 || column > static_cast<int32_t>(desc.columns.size()))
        return HeaderSort::none;
    // Keys order the whole archive, so they cannot sort a selection; there the copy in memory does
    // it.
    if (desc.sel_count >= 0)
        return HeaderSort::in_memory;
    return key_for_field(desc, desc.columns[static_cast<size_t>(column - 1)].field) > 0 ? HeaderSort::by_key
                                                                                        : HeaderSort::none;
}

bool sort_by_header(ArchiveDesc& desc, int32_t column)
{
    HeaderSort kind = header_sort_kind(desc, column);
    if (kind == HeaderSort::none)
        return false;
    const FieldDesc& field = desc.columns[static_cast<size_t>(column - 1)].field;
    if (kind == HeaderSort::by_key) {
        set_list_key(desc, key_for_field(desc, field));
        return true;
    }
    // The copy is built at the first sort and only reordered by later ones. Building may lower
    // sel_count, so list_count is taken from it afterwards.
    if (!desc.sorted && failed(build_sorted_copy(desc)))
        return false;
    sort_list_by_column(desc, shown_column_field(field));
    desc.sort_column = column;
    desc.list_count = desc.sel_count;
    return true;
}

Result remove_selection_entry(ArchiveDesc& desc)
{
    // Held at 0 so that a list_pos below 1 does not wrap to a huge index; the tests below still
    // look at list_pos itself.
    size_t at = static_cast<size_t>(std::max(desc.list_pos - 1, 0));
    if (desc.sorted) {
        size_t entry = sorted_entry_size(desc);
        if (desc.list_pos < 1 || (at + 1) * entry > desc.sorted_rows.size())
            return report_error(db::bad_argument, Tag("POSD"), "", 0);
        auto first = desc.sorted_rows.begin() + static_cast<ptrdiff_t>(at * entry);
        desc.sorted_rows.erase(first, first + static_cast<ptrdiff_t>(entry));
    } else if (desc.list_pos >= 1 && at < desc.selection.size()) {
        desc.selection.erase(desc.selection.begin() + static_cast<ptrdiff_t>(at));
    }
    desc.sel_count = std::max(desc.sel_count - 1, 0);
    return 0;
}

void drop_list_selection(ArchiveDesc& desc)
{
    desc.sorted_rows.clear();
    desc.sorted = false;
    if (desc.sel_count != -1) {
        desc.selection.clear();
        // Has to be -1 before recount_list, which would otherwise take list_count from the
        // selection.
        desc.sel_count = -1;
        desc.cache_count = 0;
        recount_list(desc);
    }
    desc.sort_column = find_column(desc, desc.sort_field);
}

ListSearch& list_search()
{
    static ListSearch state;
    return state;
}

bool list_search_key(const ArchiveDesc& desc, char typed, Ticks now)
{
    ListSearch& search = list_search();
    // Set before the test for control characters, so these restart the pause too although they are
    // not added.
    search.last_key = now;
    auto code = static_cast<unsigned char>(typed);
    if (code < 32)
        return false;
    // A full buffer starts over with this character: the 33rd one typed becomes the first.
    if (search.typed.size() >= ListSearch::capacity)
        search.typed.clear();
    // Account codes are typed with a comma on the keypad.
    if (typed == ',' && (desc.tag == Tag("DBSK") || desc.tag == Tag("TBXE")))
        typed = '.';
    search.typed.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(typed))));
    return true;
}

bool list_search_due(Ticks now)
{
    const ListSearch& search = list_search();
    return !search.typed.empty() && now - search.last_key >= ListSearch::pause;
}

int32_t list_search_locate(ArchiveDesc& desc)
{
    std::string typed = std::move(list_search().typed);
    // A moved-from string has unspecified contents, so it is cleared explicitly. This comes before
    // the search, so a failed one leaves nothing behind for the next.
    list_search().typed.clear();
    std::vector<uint8_t> key;
    Result built = business::build_key_from_text(typed, key, desc.sort_field);
    if (failed(built) || key.empty())
        return 0;
    ListEntry found;
    Result located =
        VDXKeyLocateRecSpec(desc.tag, desc.key_no, key.data(), static_cast<int32_t>(key.size()), &found);
    return located > 0 ? found.rank : 0;
}

void recount_list(ArchiveDesc& desc)
{
    desc.cache_count = 0;
    desc.last_read_valid = false;
    desc.record_count = count_archive_records(desc);
    // A fetch into the read cache notes the change word. An empty list has no rows to fetch, so it
    // is noted here, or the same change would make the recount due again and again.
    if (desc.record_count == 0)
        desc.change_seen = archive_change_word(desc);
    // A table's count stays that of the whole archive even while there is a selection.
    bool table = desc.has(ADF_TABLE);
    desc.list_count = !table && desc.sel_count >= 0 ? desc.sel_count : desc.record_count;
}

bool list_recount_due(const ArchiveDesc& desc, Ticks now, bool forced)
{
    constexpr Ticks interval = 60;
    // Being forced lifts only this test; the change word must still differ, and more than 60 ticks
    // must have passed since last_refresh.
    if (!forced && desc.sel_count >= 0)
        return false;
    return archive_change_word(desc) != desc.change_seen &&
           now - static_cast<Ticks>(desc.last_refresh) > interval;
}

std::string list_count_text(int32_t count, size_t width)
{
    std::string digits = std::to_string(std::max(count, 0));
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A dot goes in where the digits still to come are a multiple of three: 1234567 becomes
        // 1.234.567, with 3 blanks in front at width 12. Text wider than the width is not cut.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.push_back('.');
        text.push_back(digits[i]);
    }
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

} // namespace velto
