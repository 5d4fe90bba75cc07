/*
 * Checks typed field content by kind number: whole texts, single characters, adjusted lengths and
 * expressions that yield a verdict. A text check returns 0 or a negative error, while a character
 * check returns the character to store, so the two are compared differently. Entries registered by
 * a test are not passed to the checking calls, so a registration shows its effect only in the
 * calls that come after it. The fixture sets the checks up before each test.
 */
#include "storage/check/check.h"
#include "storage/check/pattern.h"

#include <clocale>
#include <gtest/gtest.h>
#include <vector>

namespace velto {
namespace {

class FieldChecks : public ::testing::Test
{
protected:
    // A fatal failure here makes the framework skip the test body, so no check runs on tables that
    // were not set up.
    void SetUp() override { ASSERT_EQ(CKInit(), 0); }
};

TEST_F(FieldChecks, NumberSyntaxKinds)
{
    struct Case
    {
        int kind;
        const char* text;
        Result expected;
    };
    // An empty text passes for kinds 1 to 5. Kinds 1 to 4 report a bad text as the negated kind,
    // for example -3 for "1,2,3", where the second comma is refused. Kinds 0, 65 and 7 take
    // whatever text they are given.
    const Case cases[] = {
        {1, "", 0},   {2, "", 0},    {3, "", 0},       {4, "", 0},       {5, "", 0},      {3, "-12,50", 0},
        {3, "12", 0}, {3, ",5", 0},  {3, "12.50", -3}, {3, "1,2,3", -3}, {3, "--1", -3},  {2, "-1", -2},
        {1, "-", 0},  {4, "-1", -4}, {1, "12a", -1},   {0, "junk", 0},   {65, "junk", 0}, {7, "unset", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKFieldSyntax(c.kind, c.text, 0), c.expected) << c.kind << " " << c.text;
}

TEST_F(FieldChecks, DatesTypedAsDigits)
{
    struct Case
    {
        const char* text;
        Result expected;
    };
    // Dates are judged by day, month and year, not only by length. "290200" passes while "290201"
    // fails, so the year 00 counts as a leap year. "1312926" shows that seven digits are enough,
    // read as 13, 12 and 926; four or eleven characters are refused, and so are day 00 and month
    // 13.
    const Case cases[] = {
        {"310226", CK_ERR_BAD_DATE},
        {"290200", 0},
        {"290201", CK_ERR_BAD_DATE},
        {"1312", CK_ERR_BAD_DATE},
        {"13122026123", CK_ERR_BAD_DATE},
        {"-10226", CK_ERR_BAD_DATE},
        {"13122026", 0},
        {"1312926", 0},
        {"001226", CK_ERR_BAD_DATE},
        {"311326", CK_ERR_BAD_DATE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKFieldSyntax(5, c.text, 0), c.expected) << c.text;
    EXPECT_EQ(CKCheckDateText("1312", 0), CK_ERR_BAD_DATE);
    // The second argument alone decides here: "-123" is taken with 0 and refused with 3.
    EXPECT_EQ(CKCheckDigits("-123", 0), 0);
    EXPECT_EQ(CKCheckDigits("-123", 3), CK_ERR_NOT_DIGITS);
}

TEST_F(FieldChecks, CharactersAgainstProceduresSetsAndPatterns)
{
    // Success is the character itself, not 0, so a caller has to store the returned value.
    EXPECT_EQ(CKFieldByChar(1, 0, 0, '7'), '7');
    EXPECT_EQ(CKFieldByChar(1, 0, 0, 'a'), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(CKFieldByChar(3, 0, 0, ','), ',');
    EXPECT_EQ(CKFieldByChar(4, 0, 0, '-'), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(CKFieldByChar(5, 0, 0, ' '), ' ');
    EXPECT_EQ(CKFieldByChar(5, 0, 0, 9), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(CKFieldByChar(5, 0, 0, 0xE0), GEN_ERR_BAD_PARAM);
    // Only the low byte counts: 0x1E0 comes back as 0xE0, and kind 0 does not refuse it as kind 5
    // does.
    EXPECT_EQ(CKFieldByChar(0, 0, 0, 0x1E0), 0xE0);
    EXPECT_EQ(CKFieldByChar(65, 0, 0, 'x'), 'x');
    EXPECT_EQ(CKFieldByChar(9, 0, 0, 'x'), 'x');

    ASSERT_EQ(CKSetCharCheck(9, CharCheckEntry::of_set("ABC"), nullptr), 0);
    EXPECT_EQ(CKFieldByChar(9, 0, 0, 'B'), 'B');
    // The NUL that ends "ABC" is not a member of the set.
    EXPECT_EQ(CKFieldByChar(9, 0, 0, 0), GEN_ERR_BAD_PARAM);
    // A procedure may replace the character: a full stop typed in a decimal becomes a comma.
    auto comma = [](Param, Param, int32_t c) -> Result { return c == '.' ? ',' : c; };
    ASSERT_EQ(CKSetCharCheck(10, CharCheckEntry::of_procedure(comma), nullptr), 0);
    EXPECT_EQ(CKFieldByChar(10, 0, 0, '.'), ',');
    // Kind 65 lets characters through unchecked, as seen above, but no entry can be registered for
    // it.
    EXPECT_EQ(CKSetCharCheck(65, CharCheckEntry::of_set("x"), nullptr), GEN_ERR_BAD_PARAM);
}

TEST_F(FieldChecks, RegistrationHandsBackThePreviousEntry)
{
    SyntaxCheckEntry previous;
    // The braces are escaped but the plus is not: two capitals, then at least one digit. "M123"
    // lacks a letter and "MI" lacks a digit, and both give the -4013 registered with the pattern.
    ASSERT_EQ(CKSetSyntaxCheck(6, SyntaxCheckEntry::of_pattern("[A-Z]\\{2\\}[0-9]+", -4013), &previous), 0);
    EXPECT_EQ(previous.kind, CK_UNSET);
    EXPECT_EQ(CKFieldSyntax(6, "MI123", 0), 0);
    EXPECT_EQ(CKFieldSyntax(6, "M123", 0), -4013);
    EXPECT_EQ(CKFieldSyntax(6, "MI", 0), -4013);
    // Putting the unset entry back switches the check off again, so "M123" now passes.
    ASSERT_EQ(CKSetSyntaxCheck(6, previous, nullptr), 0);
    EXPECT_EQ(CKFieldSyntax(6, "M123", 0), 0);
    EXPECT_EQ(CKSetSyntaxCheck(0, previous, nullptr), GEN_ERR_BAD_PARAM);

    // With no procedure registered the length comes back unchanged. The lambda below ignores its
    // text pointer, so a null text is enough for both calls.
    EXPECT_EQ(CKFieldAdjust(6, 0, nullptr, 17), 17);
    auto trim = [](int32_t, char*, int32_t length) -> Result { return length - 1; };
    AdjustEntry old;
    ASSERT_EQ(CKSetAdjustProc(6, trim, &old), 0);
    EXPECT_EQ(old.set_word, 0);
    EXPECT_EQ(CKFieldAdjust(6, 0, nullptr, 17), 16);
}

// The expression's host operand 1 is the context value the grid passes.
void context_operand(int32_t event, Param argument, Param context)
{
    // Other events and other operands push nothing.
    if (event == ev_host_operand && argument == 1)
        (void)EVPushInt(static_cast<int64_t>(context));
}

TEST_F(FieldChecks, ExpressionsDecideLikeTheirResult)
{
    // push host operand 1, push 100, subtract, stop: 0 only when the context is 100
    const std::vector<uint8_t> code = {3, 0x30, 0, 0, 0, 1, 3, 0x03, 0, 100, 17, 1};
    // The difference is the verdict: 100 - 100 = 0 is valid, and 103 - 100 = 3 is not. With a
    // second argument of 0 the caller gets the 3 itself; with -8 it gets -8 instead.
    EXPECT_EQ(CKFieldByExpression(100, -8, code, context_operand), 0);
    EXPECT_EQ(CKFieldByExpression(103, 0, code, context_operand), 3);
    EXPECT_EQ(CKFieldByExpression(103, -8, code, context_operand), -8);
    // A run that fails is an error, never valid.
    const std::vector<uint8_t> broken = {3, 0x20, 1};
    EXPECT_LT(CKFieldByExpression(100, 0, broken, context_operand), 0);
    EXPECT_EQ(CKFieldByExpression(100, -8, broken, context_operand), -8);
}

TEST_F(FieldChecks, BrokenPatternsAndLocales)
{
    // A pattern that does not compile accepts the text and refuses the character.
    ASSERT_EQ(CKSetSyntaxCheck(7, SyntaxCheckEntry::of_pattern("[0-9", -7), nullptr), 0);
    // The registered -7 is not returned, because a pattern that cannot be compiled is not a text
    // that fails to match.
    EXPECT_EQ(CKFieldSyntax(7, "anything", 0), 0);
    ASSERT_EQ(CKSetCharCheck(7, CharCheckEntry::of_pattern("\\(ab"), nullptr), 0);
    // This refusal is 0, not the GEN_ERR_BAD_PARAM that a set gives, so a caller cannot test for
    // negative results alone.
    EXPECT_EQ(CKFieldByChar(7, 0, 0, 'a'), 0);
    CompiledPattern pattern;
    EXPECT_EQ(CKCompilePattern(pattern, "a\\{2"), GEN_ERR_BAD_PATTERN);
    EXPECT_FALSE(pattern.compiled());
    // The same object can be compiled again after a failure.
    EXPECT_EQ(CKCompilePattern(pattern, "[[:digit:]]+,?"), 0);
    // The result is the matched length: "12," is three characters, and the x may follow because
    // only the start has to match.
    EXPECT_EQ(pattern.match_at_start("12,x"), 3);

    // A text with a NUL in it is matched whole, not up to the NUL.
    EXPECT_EQ(CKMatchWhole(std::string_view("12\0"
                                            "3",
                                            4),
                           "[0-9]*"),
              GEN_ERR_BAD_PARAM);

    // Whatever locale the windowing layer sets, ranges stay byte ranges.
    const char* before = std::setlocale(LC_ALL, nullptr);
    // A later setlocale call may overwrite the string it returned earlier, so the name is copied
    // before the locale changes.
    std::string saved = before ? before : "C";
    // On a machine with neither locale the two checks are skipped without a failure.
    if (std::setlocale(LC_ALL, "C.UTF-8") || std::setlocale(LC_ALL, "en_US.UTF-8")) {
        EXPECT_EQ(CKFieldByChar(5, 0, 0, 0xE0), GEN_ERR_BAD_PARAM);
        EXPECT_EQ(CKFieldByChar(5, 0, 0, '~'), '~');
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
} // namespace velto
