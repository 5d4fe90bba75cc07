#include "business/tax_ids.h"
#include "resources/shell/messages.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

struct Case
{
    const char* text;
    Result expected;
};

// 1234567890 pairs as (1,2) (3,4) (5,6) (7,8) (9,0): the first digits add 25, the
// digits of the doubled seconds 4 + 8 + (1+2) + (1+6) + 0 = 22; 47 gives (10 - 7) mod 10 = 3.
TEST(VatNumber, CheckDigitDecides)
{
    const Case cases[] = {
        {"12345678903", 0},
        {"12345678903 ", 0}, // as a blank-filled field holds it
        {"12345678901", msg::invalid_vat_number},
        {"00000000000", 0}, // every sum is 0, so is the check digit
        {"", 0},
        {"0", 0},
        {"           ", 0},
        {"1234567890", msg::invalid_vat_number},
        {"123456789030", msg::invalid_vat_number},
        {"1234567890A", msg::invalid_vat_number},
        {" 1234567890", msg::invalid_vat_number},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_vat_number(c.text), c.expected) << '"' << c.text << '"';
}

// RSSMRA80A01H501: the odd positions R S R 8 A 1 5 1 give 8 + 12 + 8 + 19 + 1 + 0 + 13 + 0 = 61,
// the even ones S M A 0 0 H 0 give 18 + 12 + 0 + 0 + 0 + 7 + 0 = 37; 98 mod 26 = 20 is U.
TEST(FiscalCode, CheckLetterOrVatNumber)
{
    const Case cases[] = {
        {"RSSMRA80A01H501U", 0},
        {"rssmra80a01h501u", 0},
        {"RSSMRA80A01H501U    ", 0},
        {"RSSMRA80A01H501A", msg::invalid_fiscal_code},
        {"RSSMRA80A01H50-U", msg::invalid_fiscal_code},
        {"12345678903", 0},
        {"12345678901", msg::invalid_vat_number},
        {"RSSMRA80A01H501", msg::invalid_fiscal_code},
        {"0", msg::invalid_fiscal_code},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_fiscal_code(c.text), c.expected) << '"' << c.text << '"';
}

// 0542811101000000123456: the odd positions 0 4 8 1 0 0 0 0 1 3 5 give
// 1 + 9 + 19 + 0 + 1 + 1 + 1 + 1 + 0 + 7 + 13 = 53, the even ones 5 2 1 1 1 0 0 0 2 4 6 add 22;
// 75 mod 26 = 23 is X.
TEST(BankCode, CinLetterOfAbiCabAndAccount)
{
    EXPECT_EQ(compute_cin("0542811101000000123456"), 'X');
    EXPECT_EQ(compute_cin("054281110100000012345"), ' ');
    EXPECT_EQ(check_bban("X0542811101000000123456"), 0);
    EXPECT_EQ(check_bban("Y0542811101000000123456"), -1);
    EXPECT_EQ(check_bban("x0542811101000000123456"), -1);
    EXPECT_EQ(check_bban("X054281110100000012345"), -1);
    EXPECT_EQ(check_iban("IT60X0542811101000000123456"), 0);
    EXPECT_EQ(check_iban("IT00X0542811101000000123456"), 0); // its own digits are not ours to test
    EXPECT_EQ(check_iban("IT60Y0542811101000000123456"), -1);
    EXPECT_EQ(check_iban("IT60X054281110100000012345"), -1);
}

// An IBAN is as long as its country makes it: only Italy's and San Marino's hold a CIN to check.
TEST(BankCode, AnIbanHasItsCountrysForm)
{
    struct Case
    {
        std::string_view iban;
        Result answer;
    };
    const Case cases[] = {
        {"ES9121000418450200051332", 0},        // 24 characters
        {"DE89370400440532013000", 0},          // 22
        {"NL91ABNA0417164300", 0},              // 18, letters in the account
        {"NO9386011117947", 0},                 // 15, the shortest
        {"MT84MALT011000012345MTLCAST001S", 0}, // 31
        {"SM86U0322509800000000270100", 0},     // San Marino, as Italy
        {"IT60X0542811101000000123456    ", 0}, // the field's blanks do not count
        {"IT60X05428111010000001234", -1},      // Italian, and short
        {"SM86U032250980000000027010", -1},
        {"NO938601111794", -1},                        // 14
        {"FR76300060000112345678901890123456789", -1}, // 37
        {"ES91210004184502000513 2", -1},
        {"es9121000418450200051332", -1},
        {"ESX121000418450200051332", -1},
        {"9121000418450200051332ES", -1},
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_iban(c.iban), c.answer) << c.iban;
}

} // namespace
} // namespace velto::business
