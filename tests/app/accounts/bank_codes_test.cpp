// Bank coordinates: the check letter, the IBAN of a company bank, a party's
// automatic code, and the free code a new bank takes.

#include "accounts_fixture.h"
#include "app/accounts/bank_codes.h"
#include "app/accounts/party_card.h"
#include "business/tax_ids.h"

namespace velto::testing {
namespace {

// Checks the functions that work out and take apart bank coordinates and codes, then the search
// for a free bank code. The first tests need no archive, as results follow from the arguments
// alone. The search does need one, since it depends on which banks are already stored.
TEST(BankCodes, TheCheckLetterNeedsEveryPartWhole)
{
    EXPECT_EQ(bank_check_letter("03069", "09606", "000000123456"), 'X');
    EXPECT_EQ(bank_check_letter("00000", "00000", "000000000000"), 'L');
    EXPECT_EQ(bank_check_letter("03069", "09606", "0000123456"), ' '); // two characters short
}

TEST(BankCodes, ACompanyBanksIbanIsItsPartsSideBySide)
{
    std::string iban = company_bank_iban("IT", "60", "X", "03069", "09606", "000000123456");
    EXPECT_EQ(iban, "IT60X0306909606000000123456");
    EXPECT_TRUE(succeeded(business::check_iban(iban)));
    EXPECT_TRUE(
        failed(business::check_iban(company_bank_iban("IT", "60", "X", "03069", "09606", "0123456789"))));
}

TEST(BankCodes, AnIbanIsSplitOnlyWhenItHasItsTwentySevenCharacters)
{
    // The blank at the end is not counted: 27 characters remain. The second string is one digit
    // short and gives nothing.
    std::optional<IbanParts> parts = split_iban("IT60X0542811101000000123456 ");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->abi, "05428");
    EXPECT_EQ(parts->cab, "11101");
    EXPECT_EQ(parts->account, "000000123456");
    EXPECT_FALSE(split_iban("IT60X054281110100000012345"));
}

TEST(BankCodes, PartyCodesAndSeedsOfNewBanks)
{
    // The number is padded with zeros to five digits, and of a longer one only the last five stay:
    // 1234567 gives 34567.
    EXPECT_EQ(make_auto_cf_code(42), "C00042");
    EXPECT_EQ(make_auto_cf_code(1234567), "C34567");
    // The party's letter becomes B, blanks at the end are dropped and zeros fill the code on the
    // right up to six characters.
    EXPECT_EQ(bank_code_seed("C12   "), "B12000");
    EXPECT_EQ(bank_code_seed("F7"), "B70000");
    EXPECT_EQ(eu_index_of_country(112), 9);
    EXPECT_EQ(eu_index_of_country(23), 1);
    EXPECT_EQ(eu_index_of_country(86), 30);
}

class FreeBankCodeTest : public AccountsTest
{
protected:
    void bank(std::string_view code)
    {
        Bank record = blank_record<Bank>();
        RLClearRecord(record_image(record));
        record.code.assign_cut(code);
        add(record);
    }
};

// A free seed comes back unchanged. With B70000 and B70001 taken, the last character goes up
// twice, to 2. Characters that have reached Z stay at Z when the one before them is raised.
TEST_F(FreeBankCodeTest, TheLastCharacterNotYetZIsRaised)
{
    EXPECT_EQ(find_free_bank_code("B70000"), "B70000");
    bank("B70000");
    bank("B70001");
    EXPECT_EQ(find_free_bank_code("B70000"), "B70002");
    bank("B700ZZ");
    EXPECT_EQ(find_free_bank_code("B700ZZ"), "B701ZZ"); // the fourth goes up once the last two are Z
}

// The leading B is not raised, so five Zs after it leave nothing further to try.
TEST_F(FreeBankCodeTest, ItGivesUpWhenEveryCharacterIsZAndTaken)
{
    bank("BZZZZZ");
    EXPECT_EQ(find_free_bank_code("BZZZZZ"), std::nullopt);
}

} // namespace
} // namespace velto::testing
