/*
 * Tests selection filters on raw record bytes, the building of a search key from typed text, and a
 * list of fixed-size records searched by key. The filter tests lay out small records by hand and
 * describe conditions by type, offset and length, so the helpers must agree on those positions. A
 * filter is written to its stored form and read back before it is matched; 1 means that the record
 * passes and 0 that it does not. Conditions are grouped by archive tag, and those of one archive
 * must all hold, except that a list counts as a single condition. List positions start at 1, which
 * leaves 0 free to mean not found.
 */
#include "business/record_filter.h"
#include "business/record_list.h"
#include "platform/dates/day_number.h"

#include <cstring>
#include <gtest/gtest.h>

namespace velto::business {
namespace {

// A record of a 10-character name at 0 and a 32-bit number at 10.
std::vector<uint8_t> party(const char* name, int32_t number)
{
    // Blanks fill the name to its 10 characters; a longer name is cut so that it cannot run into
    // the number.
    std::vector<uint8_t> record(14, ' ');
    std::memcpy(record.data(), name, std::min<size_t>(std::strlen(name), 10));
    std::memcpy(record.data() + 10, &number, 4);
    return record;
}

// The bytes are in the machine's own order, as party() stores them, so the condition and the
// record agree.
std::string number_bytes(int32_t n)
{
    return std::string(reinterpret_cast<const char*>(&n), 4);
}

// Offset 0 and length 10 must match the name field laid out by party(). The zero after the two
// values is list_items: the condition stands alone.
FilterCondition on_name(FilterOperator op, std::string first, std::string second = {})
{
    return {op, FieldType::text, 0, 10, std::move(first), std::move(second), 0, Tag("CFRS")};
}

// Offset 10 and length 4 are where party() puts the number.
FilterCondition on_number(FilterOperator op, int32_t first, int32_t second = 0)
{
    return {op, FieldType::integer, 10, 4, number_bytes(first), number_bytes(second), 0, Tag("CFNU")};
}

// Each filter goes through its stored form, so the reader and writer are tested too.
int passes(std::vector<FilterCondition> conditions, const std::vector<uint8_t>& record)
{
    SelectionFilter filter{{{Tag("DBCF"), std::move(conditions)}}};
    std::optional<SelectionFilter> stored = read_selection_filter(write_selection_filter(filter));
    EXPECT_TRUE(stored);
    return match_record_filter(Tag("DBCF"), record, *stored);
}

// Case is ignored. Equality needs the same length once the field's blanks are left out, while an
// ordering looks only at as many characters as the value has: R is below S, and RA is below RB.
TEST(RecordFilter, TextConditions)
{
    auto razer = party("RAZER", 7);
    struct Case
    {
        FilterCondition condition;
        int expected;
    };
    const Case cases[] = {
        {on_name(FilterOperator::equal, "razer"), 1},
        {on_name(FilterOperator::equal, "RAZER SPA"), 0}, // the lengths differ
        {on_name(FilterOperator::not_equal, "RAZER SPA"), 1},
        {on_name(FilterOperator::begins_with, "RA"), 1},
        {on_name(FilterOperator::begins_with, "RO"), 0},
        {on_name(FilterOperator::contains, "ZE"), 1},
        {on_name(FilterOperator::contains, "SS"), 0},
        {on_name(FilterOperator::less, "S"), 1},
        {on_name(FilterOperator::greater_or_equal, "RB"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passes({c.condition}, razer), c.expected) << c.condition.first;
}

// Both ends belong to the range, and each is compared over its own length. An upper end of DA
// therefore takes in every name that begins with DA, not just DA itself.
TEST(RecordFilter, RangesCompareTheValuesLength)
{
    auto between = on_name(FilterOperator::between, "BA", "DA");
    EXPECT_EQ(passes({between}, party("CA", 0)), 1);
    EXPECT_EQ(passes({between}, party("DANTE", 0)), 1); // its first two characters are DA
    EXPECT_EQ(passes({between}, party("EA", 0)), 0);
    auto numbers = on_number(FilterOperator::between, 100, 200);
    EXPECT_EQ(passes({numbers}, party("X", 150)), 1);
    EXPECT_EQ(passes({numbers}, party("X", 201)), 0);
    // Numbers compare by value, signs included: -4 is greater than -5.
    EXPECT_EQ(passes({on_number(FilterOperator::greater, -5)}, party("X", -4)), 1);
}

TEST(RecordFilter, ListsAndConjunction)
{
    auto head = on_number(FilterOperator::in_list, 3);
    // The head counts itself: 3 means the head and the two conditions after it. Those are further
    // values of the list, not conditions of their own, or else the 9 would refuse a record holding
    // 5.
    head.list_items = 3;
    auto item = [](int32_t n) { return on_number(FilterOperator::in_list, n); };
    std::vector<FilterCondition> list = {head, item(5), item(9)};
    EXPECT_EQ(passes(list, party("X", 5)), 1);
    EXPECT_EQ(passes(list, party("X", 4)), 0);
    // The count now asks for one condition more than there are. The record is refused although its
    // 3 equals the head's own value.
    head.list_items = 4; // runs past the archive's conditions
    EXPECT_EQ(passes({head, item(5), item(9)}, party("X", 3)), 0);

    // Conditions side by side must all hold: the same name passes with number 7 and fails with
    // number 8.
    EXPECT_EQ(passes({on_name(FilterOperator::contains, "AZ"), on_number(FilterOperator::equal, 7)},
                     party("RAZER", 7)),
              1);
    EXPECT_EQ(passes({on_name(FilterOperator::contains, "AZ"), on_number(FilterOperator::equal, 8)},
                     party("RAZER", 7)),
              0);
}

TEST(RecordFilter, DatesCompareAsDayNumbersAcrossTheYears)
{
    // A date is stored as a two-byte day count, so comparing two dates is comparing two numbers.
    // Bytes of day, month and year would not sort in time order.
    auto date_bytes = [](int d, int m, int y) {
        uint16_t count = DayNumber::from_date(d, m, y)->count();
        return std::string(reinterpret_cast<const char*>(&count), 2);
    };
    std::vector<uint8_t> record(14, ' ');
    std::string dated = date_bytes(10, 3, 2026);
    // The date takes the first two bytes of the place where party() has its number; on_date() must
    // use the same offset.
    std::memcpy(record.data() + 10, dated.data(), 2);
    auto on_date = [&](FilterOperator op, std::string first, std::string second = {}) {
        return FilterCondition{op, FieldType::date, 10, 2, std::move(first), std::move(second),
                               0,  Tag("CFDN")};
    };
    EXPECT_EQ(passes({on_date(FilterOperator::greater_or_equal, date_bytes(1, 1, 1980))}, record), 1);
    EXPECT_EQ(
        passes({on_date(FilterOperator::between, date_bytes(1, 1, 1980), date_bytes(31, 12, 2026))}, record),
        1);
    EXPECT_EQ(passes({on_date(FilterOperator::less, date_bytes(1, 1, 2026))}, record), 0);
}

TEST(RecordFilter, OtherArchivesPassAndBadBlocksAreRefused)
{
    // The filter speaks of another archive, so it has nothing to ask of a DBCF record, even though
    // the name would fail its condition.
    SelectionFilter filter{{{Tag("DBMG"), {on_name(FilterOperator::equal, "NONE")}}}};
    EXPECT_EQ(match_record_filter(Tag("DBCF"), party("RAZER", 1), filter), 1);
    // A condition on bytes past the record fails it rather than reading beyond.
    EXPECT_EQ(passes({{FilterOperator::equal, FieldType::integer, 12, 4, number_bytes(1), {}, 0, Tag()}},
                     party("RAZER", 1)),
              0);

    std::vector<uint8_t> stored = write_selection_filter(filter);
    // A block one byte short is refused as a whole, not read as far as it goes.
    EXPECT_FALSE(read_selection_filter(std::span(stored).first(stored.size() - 1)));
    stored[0] = 0xFF; // a negative archive count
    EXPECT_FALSE(read_selection_filter(stored));
}

TEST(TypedKey, TextsAreCutAndNumbersConverted)
{
    std::vector<uint8_t> key;
    // The field is 6 characters long, so C000012345 is cut to C00001 and the answer is the length
    // of the key.
    FieldDesc code{Tag("CFCD"), static_cast<uint16_t>(FieldType::text), 6, 26, 1};
    EXPECT_EQ(build_key_from_text("C000012345", key, code), 6);
    EXPECT_EQ(std::string(key.begin(), key.end()), "C00001");

    FieldDesc number{Tag("PNNR"), static_cast<uint16_t>(FieldType::integer), 4, 0, 1};
    // The digits become a 32-bit number in the key. The test stops here on a wrong length, since
    // the copy below reads four bytes.
    ASSERT_EQ(build_key_from_text("1234", key, number), 4);
    int32_t value = 0;
    std::memcpy(&value, key.data(), 4);
    EXPECT_EQ(value, 1234);

    // A time typed as text is not converted. The key, which still held the number from the call
    // before, is emptied, and the answer is 5, so not every answer above zero is a key length.
    FieldDesc time{Tag("PNOR"), static_cast<uint16_t>(FieldType::time), 4, 0, 1};
    EXPECT_EQ(build_key_from_text("12:00", key, time), 5);
    EXPECT_TRUE(key.empty());
}

TEST(RecordList, AppendFindAndReplace)
{
    // Records of 6 bytes, of which the first 2 are the key.
    RecordList list{6, 2, {}};
    ASSERT_EQ(init_record_list(list), 0);
    // The key AB: absent while the list is empty, and shared by two of the records added below.
    const uint8_t none[2] = {'A', 'B'};
    EXPECT_EQ(find_record_list_item(list, none), 0u);
    for (const char* record : {"AB0001", "CD0002", "AB0003"})
        ASSERT_EQ(append_record_list_item(list, std::span(reinterpret_cast<const uint8_t*>(record), 6)), 0);
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(find_record_list_item(list, none), 1u);
    // The search begins at the position given, that one included: from 2 it passes over CD0002 and
    // finds AB0003. A start past the end finds nothing.
    EXPECT_EQ(find_record_list_item_from(list, 2, none), 3u);
    EXPECT_EQ(find_record_list_item_from(list, 4, none), 0u);

    // Filled beforehand, to show that a failed read leaves the caller's buffer alone.
    uint8_t out[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_FALSE(get_record_list_item(list, 4, out));
    EXPECT_EQ(out[0], 'x');
    ASSERT_TRUE(put_record_list_item(list, 2, std::span(reinterpret_cast<const uint8_t*>("EF0009"), 6)));
    ASSERT_TRUE(get_record_list_item(list, 2, out));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), "EF0009");

    // A record given another key is found by its new key only, in its place among the others.
    const uint8_t cd[2] = {'C', 'D'}, ef[2] = {'E', 'F'};
    EXPECT_EQ(find_record_list_item(list, cd), 0u);
    EXPECT_EQ(find_record_list_item(list, ef), 2u);
    // Position 2 takes the key AB again, so a search from 2 must stop there and not go on to 3.
    ASSERT_TRUE(put_record_list_item(list, 2, std::span(reinterpret_cast<const uint8_t*>("AB0010"), 6)));
    EXPECT_EQ(find_record_list_item_from(list, 2, none), 2u);
    EXPECT_EQ(find_record_list_item(list, ef), 0u);
    // The first record leaves the AB group: the first AB is now at 2, and CD is found at 1.
    ASSERT_TRUE(put_record_list_item(list, 1, std::span(reinterpret_cast<const uint8_t*>("CD0001"), 6)));
    EXPECT_EQ(find_record_list_item(list, none), 2u);
    EXPECT_EQ(find_record_list_item(list, cd), 1u);
    ASSERT_EQ(init_record_list(list), 0);
    EXPECT_EQ(find_record_list_item(list, cd), 0u) << "a list begun again forgets its keys";
    free_record_list(list);
    EXPECT_EQ(list.count(), 0u);
}

} // namespace
} // namespace velto::business
