#include "business/fixtures.h"
#include "business/vat_model_files.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

// A field of a record as the agency counts: from position 1.
std::string field(const std::string& record, size_t position, size_t width)
{
    return record.substr(position - 1, width);
}

std::vector<std::string> records_of(const std::string& file)
{
    std::vector<std::string> out;
    for (size_t at = 0; at < file.size(); at += vat_model_record_length)
        out.push_back(file.substr(at, vat_model_record_length));
    return out;
}

VatReturn model(int32_t number, VatReturn::Kind kind)
{
    VatReturn m{};
    m.header.id = number;
    m.kind = kind;
    m.tax_code.assign_cut("01234567890");
    m.vat_number.assign_cut("01234567890");
    m.company_name.assign_cut("Rossi Forniture S.r.l.");
    m.year = 2026;
    m.month = 1;
    m.currency = VatReturn::Currency::euro;
    m.payment_currency = VatReturn::PaymentCurrency::euro;
    m.second_amount_currency = VatReturn::SecondAmountCurrency::euro;
    m.is_signed = YesNo::yes;
    m.transmission_confirmed = YesNo::no;
    for (Amount* a :
         {&m.sales, &m.purchases, &m.vat_payable, &m.vat_deducted, &m.vat_debit, &m.vat_credit,
          &m.amount_to_pay, &m.amount_paid, &m.payment_block_amount, &m.payment_block_second_amount})
        *a = money("0");
    m.sales = money("1234,50");
    m.vat_payable = money("220,00");
    return m;
}

Company company()
{
    Company c{};
    c.name.assign_cut("Rossi Forniture S.r.l.");
    c.tax_code.assign_cut("01234567890");
    c.natural_person = YesNo::no;
    c.town.assign_cut("Milano");
    c.province.assign_cut("MI");
    c.postcode.assign_cut("201");
    return c;
}

TEST(VatModelFiles, ThePeriodicFileTakesTheDeclarationsBetweenItsHeaderAndItsCount)
{
    std::vector<VatReturn> models = {model(1, VatReturn::Kind::annual_return),
                                     model(2, VatReturn::Kind::vat_communication),
                                     model(3, VatReturn::Kind::annual_return)};
    VatModelFileHeader header{.kind = VatModelFileKind::periodic, .producer_tax_number = "09876543210"};
    std::vector<std::string> records = records_of(vat_models_file(company(), header, models));
    ASSERT_EQ(records.size(), 4u);
    for (const std::string& r : records) {
        ASSERT_EQ(r.size(), vat_model_record_length);
        EXPECT_EQ(r.substr(1897), "A\r\n");
    }
    EXPECT_EQ(records[0][0], 'A');
    EXPECT_EQ(field(records[0], 16, 5), "IVP01");
    EXPECT_EQ(field(records[0], 21, 2), "01");
    EXPECT_EQ(field(records[0], 84, 8), "00000000");
    EXPECT_EQ(field(records[0], 211, 5), "00000");
    EXPECT_EQ(field(records[0], 216, 22), "Rossi Forniture S.r.l.");
    // A postcode shorter than its field keeps the zeros before it.
    EXPECT_EQ(field(records[0], 353, 5), "00201");
    EXPECT_EQ(records[1][0], 'B');
    EXPECT_EQ(field(records[1], 54, 2), "1 ");
    EXPECT_EQ(field(records[2], 54, 2), "3 ");
    EXPECT_EQ(field(records[1], 74, 11), "09876543210");
    EXPECT_EQ(field(records[1], 114, 22), "Rossi Forniture S.r.l.");
    EXPECT_EQ(field(records[1], 229, 4), "2026");
    EXPECT_EQ(field(records[1], 233, 2), "01");
    EXPECT_EQ(field(records[1], 236, 2), "10");
    // A periodic amount keeps its decimals: DP18 first, DP24 the seventh.
    EXPECT_EQ(field(records[1], 243, 13), "      1234,50");
    EXPECT_EQ(field(records[1], 243 + 6 * 13, 13), "       220,00");
    EXPECT_EQ(field(records[1], 607, 1), "1");
    EXPECT_EQ(field(records[1], 642, 5), "00000");
    EXPECT_EQ(records[3][0], 'Z');
    EXPECT_EQ(field(records[3], 16, 9), "000000002");
}

TEST(VatModelFiles, TheAnnualFileTakesTheCommunicationsInWholeUnits)
{
    VatReturn annual = model(2, VatReturn::Kind::vat_communication);
    annual.activity_code.assign_cut("4690000000");
    annual.assistance_centre_number.assign_cut("123");
    annual.vat_debit = money("220,00");
    std::vector<VatReturn> models = {model(1, VatReturn::Kind::annual_return), annual};
    VatModelFileHeader header{.kind = VatModelFileKind::annual,
                              .intermediary = true,
                              .supplier_tax_code = "RSSMRA80A01H501U",
                              .producer_tax_number = "09876543210"};
    std::vector<std::string> records = records_of(vat_models_file(company(), header, models));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(field(records[0], 16, 5), "IVC10");
    EXPECT_EQ(field(records[0], 21, 2), "10");
    EXPECT_EQ(field(records[0], 23, 16), "RSSMRA80A01H501U");
    const std::string& b = records[1];
    EXPECT_EQ(field(b, 2, 16), "01234567890     ");
    EXPECT_EQ(field(b, 54, 2), "2 ");
    EXPECT_EQ(field(b, 91, 22), "ROSSI FORNITURE S.R.L.");
    EXPECT_EQ(field(b, 195, 4), "2026");
    EXPECT_EQ(field(b, 210, 6), "469000");
    EXPECT_EQ(field(b, 237, 11), "00000000000");
    // 1234,50 rounds to 1235; the eighteen amounts end with IVADebito and IVACredito.
    EXPECT_EQ(field(b, 248, 11), "       1235");
    EXPECT_EQ(field(b, 248 + 14 * 11, 11), "        220");
    EXPECT_EQ(field(b, 248 + 16 * 11, 11), "        220");
    EXPECT_EQ(field(b, 248 + 17 * 11, 11), "          0");
    EXPECT_EQ(field(b, 446, 1), "1");
    // A shorter CAF number is preceded by zeros.
    EXPECT_EQ(field(b, 463, 5), "00123");
    EXPECT_EQ(field(b, 470, 8), "00000000");
    EXPECT_EQ(field(records[2], 16, 9), "000000001");
}

TEST(VatModelFiles, NoModelOfTheKindLeavesTheFileEmpty)
{
    std::vector<VatReturn> models = {model(1, VatReturn::Kind::annual_return)};
    EXPECT_TRUE(vat_models_file(company(), {.kind = VatModelFileKind::annual}, models).empty());
}

} // namespace
} // namespace velto::business
