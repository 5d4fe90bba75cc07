/*
 * Exercises plain record layouts: clearing, finding fields by path, walking, copying by tag and
 * translating single values between types. Sample supplies a record with a repeated group in the
 * middle, and the tests that need special sizes or counts declare their own descriptors. Index
 * variables and the pair setting live outside any record and keep their values between calls, so
 * the order of those calls matters.
 */
#include "platform/dates/day_number.h"
#include "storage/layout/field_value.h"
#include "storage/layout/record.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace velto {
namespace {

constexpr uint16_t text_type = 0, integer_type = 3, date_type = 5, time_type = 7, decimal_type = 11;

// A text, a group of four repetitions of a date and a decimal, and an integer.
struct Sample
{
    // The group mark carries the number of descriptors that belong to the group, here the two that
    // follow. Their offsets are those of the first repetition, and four repetitions of 10 bytes
    // run from 6 to 45, right up to NUMB at 46.
    std::array<FieldDesc, 5> fields = {{
        {Tag("NAME"), text_type, 6, 0, 1},
        {Tag("ROWS"), field_group_mark | 2, 10, 6, 4},
        {Tag("DATE"), date_type, 2, 6, 1},
        {Tag("AMNT"), decimal_type, 8, 8, 1},
        {Tag("NUMB"), integer_type, 4, 46, 1},
    }};
    std::array<uint8_t, 50> data{};
    RecordImage record{fields, static_cast<uint16_t>(data.size()), data.data()};
};

TEST(RecordLayout, ClearingBlanksTextsAndCopiesTheFirstRepetition)
{
    Sample s;
    s.data.fill(0x77);
    RLClearRecord(s.record);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.data.data()), 6), "      ");
    for (size_t i = 6; i < 50; ++i)
        EXPECT_EQ(s.data[i], 0) << i;
}

TEST(RecordLayout, PathsWithSubscriptsAndIndexVariables)
{
    std::array<FieldDesc, 2> fields = {
        {{Tag("MESI"), integer_type, 2, 0, 12}, {Tag("COPP"), field_group_mark | 1, 4, 24, 3}}};
    std::array<uint8_t, 40> data{};
    RecordImage record{{fields.data(), 1}, 40, data.data()};
    FieldDesc desc;
    const uint32_t too_far[] = {Tag("MESI").value, 13};
    EXPECT_EQ(RLFindFieldPath(record, too_far, &desc), GEN_ERR_OUT_OF_RANGE);
    ASSERT_EQ(RLSetIndexVar('E', 2), 1);
    // The number beside the mark picks the variable by letter: E is the fifth. With the variable
    // at 2, the second 2-byte element is found at offset 2.
    const uint32_t by_variable[] = {Tag("MESI").value, index_variable_mark | 5};
    EXPECT_EQ(RLFindFieldPath(record, by_variable, &desc), 1);
    EXPECT_EQ(desc.offset, 2);
    // Setting returns the value held before, so this line checks the 2 and also puts back the 1
    // found at first. I, and 64, the character just before A, are refused.
    EXPECT_EQ(RLSetIndexVar('E', 1), 2);
    EXPECT_EQ(RLSetIndexVar('I', 5), -1);
    EXPECT_EQ(RLSetIndexVar(64, 5), -1);
    EXPECT_EQ(RLGetIndexVar('I'), -1);

    Sample s;
    // A path may use numbers or tags: field 2 is ROWS, 3 is the repetition, then comes AMNT at 8 +
    // 2 * 10 = 28. The result is AMNT's position inside the group.
    const uint32_t third_amount[] = {2, 3, Tag("AMNT").value};
    EXPECT_EQ(RLFindFieldPath(s.record, third_amount, &desc), 2);
    EXPECT_EQ(desc.offset, 8 + 2 * 10);
    EXPECT_EQ(desc.tag, Tag("AMNT"));
    // When the path ends at the group, the offset stays that of the first repetition, 6 and not
    // 16, even with subscript 2.
    const uint32_t whole_group[] = {Tag("ROWS").value, 2};
    EXPECT_EQ(RLFindFieldPath(s.record, whole_group, &desc), 2);
    EXPECT_EQ(desc.offset, 6);
    FieldRef ref;
    EXPECT_EQ(RLGetFieldRef(&ref, s.record, Tag("XXXX").value, 0), GEN_ERR_BAD_PARAM);
    // Numbers count group members too: NUMB is field 5, and there is no field 6.
    EXPECT_EQ(RLGetFieldRef(&ref, s.record, 5, 9), 0);
    EXPECT_EQ(ref.data, s.data.data() + 46);
    EXPECT_EQ(ref.extra, 9);
    EXPECT_EQ(RLFindField(s.record, 6, &desc), GEN_ERR_NOT_FOUND);
}

// Appends the tag and a number on each visit. Inside a group the number is the group's repetition,
// not the field's own element.
Result count_elements(const FieldCursor& cursor, Param user)
{
    auto* seen = reinterpret_cast<std::string*>(user);
    *seen +=
        cursor.desc->tag.text() + std::to_string(cursor.group ? cursor.group->element : cursor.element) + " ";
    return 0;
}

TEST(RecordLayout, WalkVisitsEveryElementOfEveryRepetition)
{
    Sample s;
    std::string seen;
    EXPECT_EQ(RLForEachField(s.record, count_elements, param_of(&seen)), 0);
    // ROWS itself is not visited, and its members come row by row, not field by field.
    EXPECT_EQ(seen, "NAME1 DATE1 AMNT1 DATE2 AMNT2 DATE3 AMNT3 DATE4 AMNT4 NUMB1 ");
}

TEST(RecordLayout, CopyByTagMovesBytesOrTranslates)
{
    std::array<FieldDesc, 3> from_fields = {{{Tag("SIXS"), integer_type, 6, 0, 2},
                                             {Tag("TEXT"), text_type, 2, 12, 3},
                                             {Tag("GRUP"), integer_type, 2, 18, 1}}};
    std::array<FieldDesc, 3> to_fields = {{{Tag("SIXS"), integer_type, 4, 0, 3},
                                           {Tag("TEXT"), text_type, 2, 12, 5},
                                           {Tag("GRUP"), field_group_mark, 2, 22, 1}}};
    std::array<uint8_t, 24> from{}, to{};
    for (size_t i = 0; i < 12; ++i)
        from[i] = static_cast<uint8_t>(i + 1);
    std::memcpy(from.data() + 12, "aabbcc", 6);
    from[18] = 7;
    to.fill('.');
    RecordImage source{from_fields, 24, from.data()}, destination{to_fields, 24, to.data()};
    for (int pass = 0; pass < 2; ++pass) // the second copy runs from the kept plan
        RLCopyFieldsByTag(source, destination);
    // The type is the same and so is the total, 2 x 6 against 3 x 4 bytes, so the 12 bytes move as
    // they are although the elements differ in size.
    EXPECT_EQ(std::memcmp(to.data(), from.data(), 12), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(to.data() + 12), 10), "aabbcc....");
    EXPECT_EQ(to[22], '.'); // a group and a plain field do not meet
}

struct Case
{
    uint16_t from_type;
    std::string from; // bytes
    uint16_t to_type;
    size_t to_size;
    // Not always the size written: -5 into four columns gives 2, and a decimal into a two-byte
    // integer gives 4.
    Result result;
    std::string to; // bytes; empty = unchanged
};

std::string day_bytes(int d, int m, int y)
{
    uint16_t count = DayNumber::from_date(d, m, y)->count();
    return std::string(reinterpret_cast<char*>(&count), 2);
}

TEST(FieldValues, TranslationsBetweenTypes)
{
    const std::string minus_five("\xFB\xFF\xFF\xFF", 4);
    const std::string no_time("\xFF\xFF\xFF\xFF", 4);
    // A decimal starts with its scale: 01 7D 00 00 is 125 with one decimal, 12,5, and 02 39 30 00
    // is 12345 with two, 123,45, which an integer takes as 123. Type 8 gives an error and type 20
    // gives 0, yet both leave the destination alone.
    const Case cases[] = {
        {text_type, "31/12/16", date_type, 2, 2, day_bytes(31, 12, 2016)},
        {text_type, "31122016", date_type, 2, 2, day_bytes(31, 12, 2016)},
        {text_type, "31.12.16", date_type, 2, GEN_ERR_BAD_PARAM, ""},
        {text_type, "310226", date_type, 2, GEN_ERR_BAD_PARAM, ""},
        {text_type, "1A", integer_type, 4, GEN_ERR_BAD_PARAM, ""},
        {text_type, "  -5 ", integer_type, 4, 4, minus_five},
        {text_type, "    ", integer_type, 4, 4, std::string(4, '\0')},
        {text_type, "-32768", integer_type, 2, 2, std::string("\x00\x80", 2)},
        {text_type, "40000", integer_type, 2, GEN_ERR_BAD_PARAM, ""},
        {text_type, "123456789", integer_type, 2, GEN_ERR_BAD_PARAM, ""},
        {text_type, "12x5", decimal_type, 4, GEN_ERR_BAD_PARAM, ""},
        {text_type, "12,5", decimal_type, 4, 4, std::string("\x01\x7D\x00\x00", 4)},
        {text_type, "12.5", decimal_type, 4, 4, std::string("\x01\x7D\x00\x00", 4)},
        {integer_type, minus_five, text_type, 4, 2, "-5  "},
        {time_type, no_time, text_type, 8, 0, "        "},
        {date_type, std::string(2, '\0'), text_type, 6, 0, "      "},
        {date_type, day_bytes(1, 3, 2026), text_type, 8, 8, "01/03/26"},
        {decimal_type, std::string("\x02\x39\x30\x00", 4), text_type, 6, 6, "123,45"},
        {decimal_type, std::string("\x02\x39\x30\x00", 4), integer_type, 2, 4, std::string("\x7B\x00", 2)},
        {decimal_type, std::string("\x02\x39\x30\x00", 4), date_type, 2, GEN_ERR_BAD_PARAM, ""},
        {date_type, std::string(2, '\1'), decimal_type, 4, GEN_ERR_BAD_PARAM, ""},
        {8, "AB", integer_type, 2, GEN_ERR_BAD_PARAM, ""},
        {20, "AB", integer_type, 2, 0, ""},
    };
    for (const Case& c : cases) {
        // The '#' filling shows whether a refused translation wrote anything.
        std::string from = c.from, to(c.to_size, '#');
        FieldRef source{reinterpret_cast<uint8_t*>(from.data()), static_cast<uint32_t>(from.size()),
                        c.from_type, 0};
        FieldRef destination{reinterpret_cast<uint8_t*>(to.data()), static_cast<uint32_t>(to.size()),
                             c.to_type, 0};
        EXPECT_EQ(RLTransferFieldRef(source, destination), c.result) << c.from;
        EXPECT_EQ(to, c.to.empty() ? std::string(c.to_size, '#') : c.to) << c.from;
    }
}

TEST(RecordLayout, SmallRoutines)
{
    const uint8_t bytes[] = {0x0F, 0xF0, 0x01};
    EXPECT_EQ(UTXorBytes(bytes), 0xFE);
    EXPECT_EQ(UTXorBytes({}), 0);
    EXPECT_EQ(RLPairSetting(1, 7), 7);
    EXPECT_EQ(RLPairSetting(0, 9), 9);
    // 1 and 0 store a value, and negative numbers read one back: -1 finds the 7 stored under 1 and
    // -5 the 9 stored under 0, so the two stores must come first.
    EXPECT_EQ(RLPairSetting(-1, 0), 7);
    EXPECT_EQ(RLPairSetting(-5, 0), 9);
}

} // namespace
} // namespace velto
