/*
 * Checks the fixed-width text of tax files, from single fields up to whole records of 1900
 * characters. Numbers, texts and amounts are first formatted to a width, then put at a position in
 * a FixedRecord, or collected by FieldSlots as coded slots that slot_record() lays out after a
 * given beginning. Positions in a FixedRecord count from 1, so position p is byte p - 1 of the
 * text. Both kinds of record end with A, a carriage return and a line feed, which no field may
 * overwrite.
 */
#include "business/fixtures.h"
#include "business/tax_file_fields.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

TEST(TaxFileFields, NumbersAndTextsAlignRightKeepingTheirLeadingCharacters)
{
    EXPECT_EQ(fixed_number(1, 8, '0'), "00000001");
    // A number too long for its field loses its last digits, not its first.
    EXPECT_EQ(fixed_number(12345, 4, '0'), "1234");
    // The filler goes before the sign, since the number is aligned as finished text.
    EXPECT_EQ(fixed_number(-12, 6, '0'), "000-12");
    EXPECT_EQ(fixed_number(0, 3, ' '), "  0");
    EXPECT_EQ(right_aligned("", 3, '0'), "000");
    // Only the plain letters change; the accented byte stays as it is, so the length does not
    // change either.
    EXPECT_EQ(upcase_fixed_text("rossi \xe8 c."), "ROSSI \xe8 C.");
}

TEST(TaxFileFields, AmountsInTheirThreeForms)
{
    struct Case
    {
        const char* amount;
        AmountForm form;
        const char* field;
    } cases[] = {
        {"1234,50", AmountForm::whole_rounded, "       1235"},
        {"-1234,50", AmountForm::whole_rounded, "      -1235"},
        {"1234,49", AmountForm::whole_rounded, "       1234"},
        {"1234,99", AmountForm::whole_truncated, "       1234"},
        {"-1234,99", AmountForm::whole_truncated, "      -1234"},
        {"1234,50", AmountForm::with_decimals, "    1234,50"},
        {"0", AmountForm::whole_rounded, "          0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fixed_amount(money(c.amount), 11, c.form), c.field) << c.amount;
}

TEST(TaxFileFields, ARecordKeepsItsKindItsEndAndItsFieldsInPlace)
{
    FixedRecord record(1900, 'B');
    // 19 characters for a field of 16: the last three are dropped and do not reach the next field.
    record.put_text(2, 16, "RSSMRA80A01H501UXXX");
    record.put_number(54, 3, 7);
    record.put_upper(91, 60, "Rossi & figli s.r.l.");
    record.put_date(195, day(5, 3, 2026));
    // An empty date is written as eight zeros, not as blanks.
    record.put_date(203, DayNumber{});
    // The order matters: put_right() writes only the characters it is given, so the zeros must
    // already be in the field for 201 to become 00201.
    record.put_text(211, 5, "00000");
    record.put_right(211, 5, "201");
    record.put_flag(216, true);
    // Only positions 1890 to 1897 are free before the ending, so 8 of the characters fit and the
    // rest is dropped.
    record.put_text(1890, 40, "past the end");
    const std::string& b = record.bytes();
    ASSERT_EQ(b.size(), 1900u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b.substr(1, 16), "RSSMRA80A01H501U");
    EXPECT_EQ(b.substr(17, 36), std::string(36, ' '));
    EXPECT_EQ(b.substr(53, 3), "007");
    EXPECT_EQ(b.substr(90, 21), "ROSSI & FIGLI S.R.L. ");
    EXPECT_EQ(b.substr(194, 8), "05032026");
    EXPECT_EQ(b.substr(202, 8), "00000000");
    // A postcode shorter than its field leaves the zeros before it.
    EXPECT_EQ(b.substr(210, 5), "00201");
    EXPECT_EQ(b[215], '1');
    EXPECT_EQ(b.substr(1889, 8), "past the");
    EXPECT_EQ(b.substr(1897), "A\r\n");
}

// A slot is 24 characters: a code of 8 and a value of 16. Longer text goes on in slots with the
// same code, whose value begins with "+" and holds 15 more characters: 40 letters make 16 + 15 +
// 9. Trailing blanks are not counted.
TEST(TaxFileFields, SlotsOfTextDatesAmountsAndCodes)
{
    EXPECT_EQ(FieldSlots::field_code("FE", 1, "001"), "FE001001");
    EXPECT_EQ(FieldSlots::field_code("FR", 12, "003"), "FR012003");
    FieldSlots slots;
    slots.add_text("FE", 1, "001", std::string(16, 'A'));
    slots.add_text("FE", 1, "002", std::string(17, 'B'));
    slots.add_text("FE", 1, "003", std::string(40, 'C') + "   ");
    // Blank text and an empty date add no slot, but a zero amount, a zero number and a blank code
    // do.
    slots.add_text("FE", 1, "004", "     ");
    slots.add_date("FE", 1, "005", DayNumber{});
    slots.add_date("FE", 1, "006", day(9, 1, 2026));
    // Kept in a variable, so that the test can see afterwards that cutting the decimals for the
    // slot did not change the caller's amount.
    Amount amount = money("-1234,99");
    slots.add_amount("FE", 1, "007", amount);
    slots.add_amount("FE", 1, "008", money("0"));
    slots.add_number("FE", 1, "009", 0);
    slots.add_code3("FE", 1, "010", "5");
    slots.add_code3("FE", 1, "011", "  ");
    slots.add_flag("FE", 1, "012");
    const std::vector<std::string> expected = {
        "FE001001AAAAAAAAAAAAAAAA", "FE001002BBBBBBBBBBBBBBBB", "FE001002+B              ",
        "FE001003CCCCCCCCCCCCCCCC", "FE001003+CCCCCCCCCCCCCCC", "FE001003+CCCCCCCCC      ",
        "FE001006        09012026", "FE001007           -1234", "FE001008               0",
        "FE001009               0", "FE001010             005", "FE001011             000",
        "FE001012               1",
    };
    EXPECT_EQ(slots.slots(), expected);
    // What the caller holds is left as it was.
    EXPECT_EQ(amount, money("-1234,99"));

    std::string record = slot_record("E" + std::string(88, ' '), slots.slots());
    ASSERT_EQ(record.size(), 1900u);
    EXPECT_EQ(record.substr(89, 24), expected[0]);
    // The beginning takes 89 characters and the 13 slots follow without gaps, so the place of a
    // fourteenth is blank.
    EXPECT_EQ(record.substr(89 + 13 * 24, 24), std::string(24, ' '));
    EXPECT_EQ(record.substr(1889), "        A\r\n");
}

} // namespace
} // namespace velto::business
