/*
 * Tests what happens to a value as it is typed: which keys adjust it, which characters are let in
 * or replaced, whether the finished text is well formed, and how an adjustment rewrites it in
 * place. The tests register the shell's hooks, then mostly go through the general CKField
 * functions that call them. The settings come either from set_input_settings or, in their absence,
 * from the open company. The last part runs check expressions, whose names are resolved against
 * the field being checked and its record.
 */
#include "app/shell/common_pool.h"
#include "app/shell/counters.h"
#include "app/shell/input_hooks.h"
#include "platform/dates/dates.h"
#include "resources/shell/messages.h"
#include "starter_fixture.h"
#include "storage/check/check.h"
#include "storage/evaluator/evaluator.h"
#include "storage/layout/field_text.h"
#include "ui/grid/grid.h"

#include <cstring>
#include <gtest/gtest.h>
#include <tuple>

namespace velto {
namespace {

// Registers the hooks before each test, so that the CKField functions answer by the shell's rules.
class InputHooks : public ::testing::Test
{
protected:
    void SetUp() override { register_input_hooks(); }
};

TEST_F(InputHooks, KeysThatAdjust)
{
    // Dates borrow the adjustments of amounts: times_thousand means the next day and from_euro the
    // day before, as DatesMoveByADayAndTakeTheYear shows.
    EXPECT_EQ(numeric_key_filter(kind_date, '+'), adjust_times_thousand);
    EXPECT_EQ(numeric_key_filter(kind_date, '-'), adjust_from_euro);
    EXPECT_EQ(numeric_key_filter(kind_signed_amount, '*'), adjust_times_thousand);
    EXPECT_EQ(numeric_key_filter(kind_unsigned_amount, 'e'), adjust_from_euro);
    EXPECT_EQ(numeric_key_filter(kind_unsigned_amount, 'L'), adjust_from_lire);
    EXPECT_EQ(numeric_key_filter(kind_signed_amount, '-'), adjust_none); // a sign, typed
    EXPECT_EQ(numeric_key_filter(kind_integer, '*'), adjust_none);
}

TEST_F(InputHooks, CharactersOfCodesAndAmounts)
{
    // The result is the character to enter, which may differ from the one typed: a comma becomes a
    // dot in a code, a dot becomes a comma in an amount. Zero or less refuses the key.
    EXPECT_EQ(CKFieldByChar(kind_code, 0, 0, ','), '.');
    EXPECT_EQ(CKFieldByChar(kind_code, 0, 0, '='), '#');
    EXPECT_EQ(CKFieldByChar(kind_code, 0, 0, 'A'), 'A');
    EXPECT_EQ(CKFieldByChar(kind_signed_amount, 0, 0, '.'), ',');
    EXPECT_EQ(CKFieldByChar(kind_signed_amount, 0, 0, '-'), '-');
    EXPECT_LE(CKFieldByChar(kind_unsigned_amount, 0, 0, '-'), 0);
    EXPECT_EQ(CKFieldByChar(kind_unsigned_amount, 0, 0, '.'), ',');
}

TEST_F(InputHooks, SyntaxOfDatesAndTaxIds)
{
    // Six or eight digits without separators are dates, and so is an empty text. 29 February
    // passes for 2024 and not for 2023. The range ends on 4 August 2079, so "311299" is accepted
    // only because 99 is read as 1999.
    const std::pair<const char*, bool> dates[] = {
        {"", true},          {"100326", true},  {"10032026", true}, {"290224", true},    {"310226", false},
        {"300226", false},   {"290223", false}, {"1003", false},    {"10.03.26", false}, {"011300", false},
        {"01011900", false}, {"311299", true},  {"04082079", true}, {"05082079", false},
    };
    for (const auto& [text, valid] : dates)
        EXPECT_EQ(CKFieldSyntax(kind_date, text, 5), valid ? Result{0} : msg::date_invalid) << text;
    // The eleventh digit is a check digit: 1+3+5+7+9 = 25, the other digits doubled, less 9 where
    // they pass 9, give 4+8+3+7+0 = 22, and 47 needs 3 to reach a full ten.
    EXPECT_EQ(CKFieldSyntax(kind_vat_number, "12345678903", 0), 0);
    EXPECT_EQ(CKFieldSyntax(kind_vat_number, "12345678901", 0), msg::invalid_vat_number);
    // A fiscal code may also be an eleven-digit number. In the sixteen-character form the last
    // letter is a control letter; for these characters it is U, so A is refused.
    EXPECT_EQ(CKFieldSyntax(kind_fiscal_code, "12345678903", 0), 0);
    EXPECT_EQ(CKFieldSyntax(kind_fiscal_code, "RSSMRA80A01H501A", 0), msg::invalid_fiscal_code);
}

// A letter in a number is refused, never read as a digit.
TEST_F(InputHooks, WrittenNumbersAreDigitsAndOneComma)
{
    // A minus may lead an integer or a signed amount but not an unsigned one, and a second comma
    // is refused.
    const std::tuple<int32_t, const char*, bool> numbers[] = {
        {kind_integer, "-12", true},           {kind_integer, "12a", false},
        {kind_signed_amount, "-1234,5", true}, {kind_signed_amount, "12x", false},
        {kind_signed_amount, "1,2,3", false},  {kind_unsigned_amount, "-5", false},
    };
    for (const auto& [kind, text, valid] : numbers)
        EXPECT_EQ(CKFieldSyntax(kind, text, 0), valid ? Result{0} : msg::badly_written_number) << text;
    uint8_t amount[8] = {};
    // The text is an array that can be written to, since RLTextToField takes it without const; the
    // low part of the format carries its length, here 4.
    char typed[] = "12x ";
    EXPECT_EQ(RLTextToField(amount, static_cast<uint16_t>(FieldType::decimal), sizeof amount, typed,
                            FieldFormat{4 | 0x20000}),
              msg::badly_written_number);
}

// An amount too large for the totals it feeds is refused as it is typed, and so
// is one whose digits all lie below the field's decimals, rather than emptying it.
TEST_F(InputHooks, TypedAmountsOutsideTheirFieldsAreRefusedWithAReason)
{
    // The whole part may reach 99999999999, eleven nines. Size is judged by value and not by
    // length: the second text has fourteen digits, but its three leading zeros count for nothing.
    const std::tuple<int32_t, const char*, Result> amounts[] = {
        {kind_signed_amount, "-99999999999,99", 0},
        {kind_unsigned_amount, "00099999999999", 0},
        {kind_signed_amount, "99999999999999,99", msg::typed_amount_too_large},
        {kind_unsigned_amount, "100000000000", msg::typed_amount_too_large},
    };
    for (const auto& [kind, text, expected] : amounts)
        EXPECT_EQ(CKFieldSyntax(kind, text, 0), expected) << text;
    // The field keeps two decimals. "0,000" is a true zero and passes, while "-0,001" has a digit
    // that would be lost and leave zero. "0,0099" is refused too, not rounded up to 0,01.
    const std::pair<const char*, Result> typed[] = {
        {"-0,001", CK_ERR_BELOW_DECIMALS}, {"0,000", 0}, {"-0,01", 0}, {"0,0099", CK_ERR_BELOW_DECIMALS}};
    for (auto [text, expected] : typed) {
        uint8_t amount[8] = {};
        std::string buffer = text;
        EXPECT_EQ(RLTextToField(amount, static_cast<uint16_t>(FieldType::decimal), sizeof amount,
                                buffer.data(), FieldFormat{static_cast<uint32_t>(buffer.size()) | 0x20000}),
                  expected)
            << text;
    }
}

TEST_F(InputHooks, DatesMoveByADayAndTakeTheYear)
{
    // Day and month alone get the year in two digits, written behind them, so the buffer needs
    // room for two more characters. The date itself is not tested here: 31 February is filled in
    // all the same, and CKFieldSyntax is what refuses it.
    char typed[8] = {'3', '1', '0', '2', ' ', ' '};
    ASSERT_EQ(CKFieldAdjust(kind_date, 0, typed, 4), 6);
    int year = DTGetShortYear(DTGetToday()) % 100;
    EXPECT_EQ(typed[4], '0' + year / 10);
    EXPECT_EQ(typed[5], '0' + year % 10);

    // A stored date travels as the two raw bytes of its day number. The last day of March makes
    // the step cross into another month, and the step back must return to it.
    DayNumber end_of_march = DTMakeDayNumber(2026, 3, 31);
    char value[2];
    std::memcpy(value, &end_of_march, 2);
    ASSERT_EQ(CKFieldAdjust(kind_date, adjust_times_thousand, value, 2), 2);
    DayNumber moved;
    std::memcpy(&moved, value, 2);
    EXPECT_EQ(moved, DTMakeDayNumber(2026, 4, 1));
    ASSERT_EQ(CKFieldAdjust(kind_date, adjust_from_euro, value, 2), 2);
    std::memcpy(&moved, value, 2);
    EXPECT_EQ(moved, end_of_march);
}

TEST_F(InputHooks, AccountCodesSplitIntoLevels)
{
    InputSettings settings;
    settings.split_account_codes = true;
    settings.first_level_length = 2;
    settings.second_level_length = 2;
    set_input_settings(settings);
    // Levels of two and two digits cut 1234567 into 12, 34 and the rest. Two dots are added in
    // place, so 7 characters become 9 and the buffer must hold them.
    char code[12] = "1234567";
    ASSERT_EQ(CKFieldAdjust(kind_account_code, 0, code, 7), 9);
    EXPECT_EQ(std::string(code, 9), "12.34.567");
    // A result of 0 means that nothing was changed: a customer's code has no levels, a code with a
    // dot is already split, and 123 does not fill the first two levels.
    char customer[12] = "C1234567";
    EXPECT_EQ(CKFieldAdjust(kind_account_code, 0, customer, 8), 0);
    char split[12] = "12.345";
    EXPECT_EQ(CKFieldAdjust(kind_account_code, 0, split, 6), 0);
    char short_code[12] = "123";
    EXPECT_EQ(CKFieldAdjust(kind_account_code, 0, short_code, 3), 0);
    set_input_settings({});
    EXPECT_EQ(CKFieldAdjust(kind_account_code, 0, code, 7), 0);
}

TEST_F(InputHooks, AmountsTimesAThousandAndAcrossCurrencies)
{
    set_input_settings({});
    char value[16];
    // The length tells the hook what it holds: 8 bytes are a single amount, 16 a pair of lire and
    // euro.
    Amount amount(1234, 0);
    std::memcpy(value, &amount, 8);
    ASSERT_EQ(CKFieldAdjust(kind_signed_amount, adjust_times_thousand, value, 8), 8);
    std::memcpy(&amount, value, 8);
    EXPECT_EQ(amount, Amount(1234000, 0));

    // Lire in a pair: the euro follows at 1.936,27 lire for a euro.
    AmountPair pair{Amount(1936, 0), Amount()};
    // 1936 lire times a thousand are 1936000, and divided by 1936,27 they give 999,86 euro. Both
    // halves of the pair are rewritten together.
    std::memcpy(value, &pair, 16);
    ASSERT_EQ(CKFieldAdjust(kind_signed_amount, adjust_times_thousand, value, 16), 16);
    std::memcpy(&pair, value, 16);
    EXPECT_EQ(pair.lire, Amount(1936000, 0));
    EXPECT_EQ(pair.euro.text(), "999,86");
}

// Tests the same hooks with a company open and no settings given, so that account levels, rate and
// shown currency come from the company.
class OpenCompanyInput : public testing::StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        ASSERT_EQ(CKInit(), 0);
        register_input_hooks();
        // Settings left by an earlier test would hide the company's own values.
        set_input_settings(std::nullopt);
    }
    void TearDown() override
    {
        // The test forces the shown currency; this returns it to the working one before the
        // company goes away.
        follow_working_currency();
        StarterTest::TearDown();
    }
};

TEST_F(OpenCompanyInput, TheKeysFollowTheOpenCompany)
{
    (void)set_account_counter_1(1);
    (void)set_account_counter_2(2);
    (void)set_account_counter_3(2);
    // The split is the one made with explicit settings, now drawn from the account counters set
    // above.
    char code[12] = "1234567";
    ASSERT_EQ(CKFieldAdjust(kind_account_code, 0, code, 7), 9);
    EXPECT_EQ(std::string(code, 9), "12.34.567");

    // The company's rate, and the currency the window shows.
    program_state().exchange_rate = Decimal<8>(20000000, 4);
    char value[16];
    // The rate is 20000000 with four decimals, so 2000 lire for a euro: 1000 lire times a thousand
    // are 1000000, or 500,00 euro.
    AmountPair pair{Amount(1000, 0), Amount()};
    std::memcpy(value, &pair, 16);
    ASSERT_EQ(CKFieldAdjust(kind_signed_amount, adjust_times_thousand, value, 16), 16);
    std::memcpy(&pair, value, 16);
    EXPECT_EQ(pair.euro.text(), "500,00");
    set_shown_currency_euro(false);
    EXPECT_EQ(CKFieldAdjust(kind_signed_amount, adjust_from_lire, value, 16), 0)
        << "lire shown: nothing to do";
    // The same key on the same value now converts, since euro are shown; the result is the length
    // of the pair.
    set_shown_currency_euro(true);
    EXPECT_EQ(CKFieldAdjust(kind_signed_amount, adjust_from_lire, value, 16), 16);
}

} // namespace
} // namespace velto

namespace velto {
namespace {

using Code = std::vector<uint8_t>;

// Runs a compiled expression with eval_app_name to resolve the application's names. The record
// travels as the callback's parameter, so it has to outlive the call.
int64_t run_check(const Code& code, RecordImage& record)
{
    EVCell result;
    EXPECT_EQ(EVRunExpression(code, &result, eval_app_name, param_of(&record)), 0);
    return result.integer();
}

TEST(CheckExpressions, TheCheckedValueAndFieldsOfItsRecord)
{
    int32_t values[2] = {120, 7};
    // Two fields of four bytes each, at offsets 0 and 4, describe the eight bytes of values.
    static constexpr FieldDesc fields[] = {{Tag("QTAA"), 3, 4, 0, 1}, {Tag("QTAB"), 3, 4, 4, 1}};
    RecordImage record{fields, 8, reinterpret_cast<uint8_t*>(values)};
    // The checked field is passed to the expression through the grid's globals, which are shared,
    // so they are saved here and put back at the end.
    GridGlobals saved = GRSaveGlobals();
    GridGlobals checking = saved;
    checking.field = fields[0];
    checking.field_data = reinterpret_cast<uint8_t*>(&values[0]);
    GRRestoreGlobals(checking);

    // The name xvar gives the checked value, 120. The name fild takes a field number counted from
    // 1: 2 gives 7, while 9 lies past the two fields and gives -1. An unknown name gives 0.
    EXPECT_EQ(run_check({3, 0x30, 'x', 'v', 'a', 'r', 1}, record), 120);
    EXPECT_EQ(run_check({3, 0x41, 'f', 'i', 'l', 'd', 0, 0, 0, 2, 1}, record), 7);
    EXPECT_EQ(run_check({3, 0x41, 'f', 'i', 'l', 'd', 0, 0, 0, 9, 1}, record), -1);
    EXPECT_EQ(run_check({3, 0x30, 'z', 'z', 'z', 'z', 1}, record), 0);
    GRRestoreGlobals(saved);
}

} // namespace
} // namespace velto
