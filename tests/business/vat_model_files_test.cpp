/*
 * Builds VAT declaration files as strings and checks the characters at fixed positions. The
 * whole-file tests pass a small company and a few returns to vat_models_file, then cut the result
 * into records of fixed length: a header, one record for each return of the wanted kind, and a
 * closing count. The single-record tests fill a return with recognisable values, render it on its
 * own, and give it to read_back with a table of positions and texts. Expected amounts come from
 * amount_fields, whose numbering has to agree with the one filled_model uses.
 */
#include "business/fixtures.h"
#include "business/vat_model_files.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

// A field of a record as the agency counts: from position 1.
std::string field(const std::string& record, size_t position, size_t width)
{
    // substr counts from 0, so position 16 starts at index 15. Position 0 would wrap around and
    // make substr throw, as does a start beyond the record's end.
    return record.substr(position - 1, width);
}

// Cuts by length alone, without looking for the line ends that close the records. If the file's
// size isn't a multiple of the record length, the last string comes out short, and the size check
// in the periodic test shows it.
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
    // The amounts listed are set to a zero read from text before two of them get real values
    // further down, so this loop has to stay ahead of those lines.
    for (Amount* a :
         {&m.sales, &m.purchases, &m.vat_payable, &m.vat_deducted, &m.vat_debit, &m.vat_credit,
          &m.amount_to_pay, &m.amount_paid, &m.payment_block_amount, &m.payment_block_second_amount})
        *a = money("0");
    m.sales = money("1234,50");
    m.vat_payable = money("220,00");
    return m;
}

// A firm, not a person, with no birth data. The postcode has three digits for a field of five, so
// the header has to fill it up.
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

// annual_return goes into the periodic file and vat_communication is left out. Of returns 1, 2 and
// 3 the second is skipped, which gives a header, two B records and a Z record, four in all.
TEST(VatModelFiles, ThePeriodicFileTakesTheDeclarationsBetweenItsHeaderAndItsCount)
{
    std::vector<VatReturn> models = {model(1, VatReturn::Kind::annual_return),
                                     model(2, VatReturn::Kind::vat_communication),
                                     model(3, VatReturn::Kind::annual_return)};
    VatModelFileHeader header{.kind = VatModelFileKind::periodic, .producer_tax_number = "09876543210"};
    std::vector<std::string> records = records_of(vat_models_file(company(), header, models));
    ASSERT_EQ(records.size(), 4u);
    // Each record, the header and the count included, is 1900 characters long: 1897 of data, then
    // an A and the line end. Index 1897 is position 1898.
    for (const std::string& r : records) {
        ASSERT_EQ(r.size(), vat_model_record_length);
        EXPECT_EQ(r.substr(1897), "A\r\n");
    }
    EXPECT_EQ(records[0][0], 'A');
    EXPECT_EQ(field(records[0], 16, 5), "IVP01");
    EXPECT_EQ(field(records[0], 21, 2), "01");
    // The company is a firm, so the person's birth date and postcode are zeros, not blanks, and
    // the firm's own name and postcode are filled from 216 on.
    EXPECT_EQ(field(records[0], 84, 8), "00000000");
    EXPECT_EQ(field(records[0], 211, 5), "00000");
    EXPECT_EQ(field(records[0], 216, 22), "Rossi Forniture S.r.l.");
    // A postcode shorter than its field leaves the zeros after it.
    EXPECT_EQ(field(records[0], 353, 5), "20100");
    EXPECT_EQ(records[1][0], 'B');
    EXPECT_EQ(field(records[1], 54, 2), "1 ");
    // The second B record holds return 3, so the skipped return leaves no gap. The number stands
    // at the left of its field with blanks after it.
    EXPECT_EQ(field(records[2], 54, 2), "3 ");
    EXPECT_EQ(field(records[1], 74, 11), "09876543210");
    EXPECT_EQ(field(records[1], 114, 22), "Rossi Forniture S.r.l.");
    EXPECT_EQ(field(records[1], 229, 4), "2026");
    EXPECT_EQ(field(records[1], 233, 2), "01");
    EXPECT_EQ(field(records[1], 236, 2), "10");
    // A periodic amount keeps its decimals: DP18 first, DP24 the seventh.
    EXPECT_EQ(field(records[1], 243, 13), "      1234,50");
    // Amounts follow one another without separators, 13 characters apiece, so the seventh starts
    // at 243 + 78 = 321.
    EXPECT_EQ(field(records[1], 243 + 6 * 13, 13), "       220,00");
    EXPECT_EQ(field(records[1], 607, 1), "1");
    EXPECT_EQ(field(records[1], 642, 5), "00000");
    EXPECT_EQ(records[3][0], 'Z');
    EXPECT_EQ(field(records[3], 16, 9), "000000002");
}

// Takes the other kind: return 1 is left out and return 2 goes in, so three records come out. The
// amounts lose their decimals, and the name is in capitals here, unlike in the periodic file.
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
    // Counting from zero, amount 14 is the fifteenth and starts at 248 + 154 = 402; it is
    // vat_payable. Amounts 16 and 17, at 424 and 435, are the debit and the credit.
    EXPECT_EQ(field(b, 248 + 14 * 11, 11), "        220");
    EXPECT_EQ(field(b, 248 + 16 * 11, 11), "        220");
    EXPECT_EQ(field(b, 248 + 17 * 11, 11), "          0");
    EXPECT_EQ(field(b, 446, 1), "1");
    // A shorter CAF number is preceded by zeros.
    EXPECT_EQ(field(b, 463, 5), "00123");
    EXPECT_EQ(field(b, 470, 8), "00000000");
    EXPECT_EQ(field(records[2], 16, 9), "000000001");
}

// Every field of a model filled with a value of its own, then each read back
// from where the agency's layout puts it.
struct Expected
{
    // position counts from 1, and text has to be exactly width characters long, padding included,
    // or the comparison fails.
    size_t position, width;
    std::string text;
};

// The fields may come in any order, and places that no field names aren't compared. The length is
// asserted first because a field past the end of a short record would make substr throw instead of
// failing the check.
void read_back(const std::string& record, const std::vector<Expected>& fields)
{
    ASSERT_EQ(record.size(), vat_model_record_length);
    EXPECT_EQ(record.substr(1897), "A\r\n");
    for (const Expected& f : fields)
        EXPECT_EQ(field(record, f.position, f.width), f.text) << "at " << f.position;
}

// Starts from model() and overwrites it, so what isn't set again, such as the company name, the
// year and the signature, keeps its value from there. The caller gives the amounts in the order of
// the record it tests; a lambda without captures converts to this function pointer. The pointers
// it returns lead into the local m and are used up before m is returned.
VatReturn filled_model(VatReturn::Kind kind, std::vector<Amount*> (*amounts)(VatReturn&))
{
    VatReturn m = model(12, kind);
    m.transmission_confirmed = YesNo::yes;
    m.surname.assign_cut("Bianchi");
    m.first_name.assign_cut("Anna");
    m.quarter = 3;
    m.month = 9;
    m.currency = VatReturn::Currency::lire;
    m.declarant_flags = {YesNo::yes, YesNo::no, YesNo::yes, YesNo::no};
    m.group_declaration = YesNo::yes;
    m.activity_code.assign_cut("4674");
    m.separate_accounts = YesNo::yes;
    m.exceptional_events = YesNo::no;
    m.declarant_office = 7;
    m.declarant_tax_code.assign_cut("BNCNNA70A41F205X");
    m.declaring_company_tax_code.assign_cut("12345678901");
    m.intermediary_tax_code.assign_cut("VRDLGU60B02L219K");
    m.assistance_centre_number.assign_cut("54321");
    m.filing_date = DayNumber::from_date(16, 2, 2027).value();
    m.prepared_by_taxpayer = YesNo::no;
    m.prepared_by_transmitter = YesNo::yes;
    m.signed_by_intermediary = YesNo::yes;
    m.further_tax_code.assign_cut("ZZZTST80A01H501A");
    m.intermediary_flags = {YesNo::no, YesNo::yes};
    m.payment_currency = VatReturn::PaymentCurrency::lire;
    m.payment_date = DayNumber::from_date(16, 10, 2026).value();
    m.payment_bank_code.assign_cut("03069");
    m.payment_branch_code.assign_cut("09606");
    m.payment_flags = {YesNo::yes, YesNo::no, YesNo::no, YesNo::yes, YesNo::no, YesNo::yes};
    m.payment_block_amount = money("77,10");
    m.second_amount_currency = VatReturn::SecondAmountCurrency::euro;
    m.payment_block_second_amount = money("88,20");
    // Numbers the amounts 100,50, 200,50 and so on, in the caller's order. No two are equal, so
    // swapped fields show up in the record.
    int n = 1;
    for (Amount* amount : amounts(m))
        *amount = money(std::to_string(n++) + "00,50");
    return m;
}

// Amount n of the list is n00,50: whole units rounded up in the annual file.
std::vector<Expected> amount_fields(size_t position, size_t width, int count, bool whole)
{
    // In whole units 100,50 becomes 101 and 1800,50 becomes 1801, hence the 01 after n. Field 3 of
    // 13 characters from 243 starts at 269.
    std::vector<Expected> out;
    for (int n = 1; n <= count; ++n) {
        std::string text = whole ? std::to_string(n) + "01" : std::to_string(n) + "00,50";
        // The text is set to the right. It mustn't be longer than width, or the unsigned
        // subtraction wraps around; the longest, 2400,50, has 7 characters in 13.
        out.push_back(
            {position + size_t(n - 1) * width, width, std::string(width - text.size(), ' ') + text});
    }
    return out;
}

TEST(VatModelFiles, EveryFieldOfAPeriodicModelReadsBackFromItsPlace)
{
    VatReturn m = filled_model(VatReturn::Kind::annual_return, [](VatReturn& v) {
        return std::vector<Amount*>{&v.sales,
                                    &v.intra_eu_sales,
                                    &v.purchases,
                                    &v.intra_eu_purchases,
                                    &v.gold_silver_taxable,
                                    &v.gold_silver_vat,
                                    &v.vat_payable,
                                    &v.vat_deducted,
                                    &v.vat_debit,
                                    &v.vat_credit,
                                    &v.credit_used_for_other_taxes,
                                    &v.credit_adjustment,
                                    &v.capital_goods_sales,
                                    &v.capital_goods_purchases,
                                    &v.previous_period_debit,
                                    &v.previous_period_credit,
                                    &v.previous_year_credit,
                                    &v.total_vat_due,
                                    &v.total_vat_credit,
                                    &v.special_credits,
                                    &v.interest,
                                    &v.advance_paid,
                                    &v.amount_to_pay,
                                    &v.amount_paid};
    });
    // The table leaves out 243 to 554, which the 24 amounts fill: 243 + 24 * 13 = 555, where the
    // next field begins. The last field runs up to the closing A, as 676 + 1222 = 1898.
    std::vector<Expected> fields = {
        {1, 1, "B"},
        {2, 16, "01234567890     "},
        {54, 3, "12 "},
        {74, 11, "09876543210"},
        {85, 5, "     "},
        {90, 1, "1"},
        {91, 23, std::string(23, '0')},
        {114, 22, "Rossi Forniture S.r.l."},
        {174, 24, "Bianchi                 "},
        {198, 20, "Anna                "},
        {218, 11, "01234567890"},
        {229, 4, "2026"},
        {233, 2, "09"},
        {235, 1, "3"},
        {236, 2, "01"},
        {238, 5, "10101"},
        {555, 1, "0"},
        {556, 8, "16102026"},
        {564, 5, "03069"},
        {569, 5, "09606"},
        {574, 6, "100101"},
        {580, 13, "        77,10"},
        {593, 1, "1"},
        {594, 13, "        88,20"},
        {607, 1, "1"},
        {608, 1, "0"},
        {609, 1, "7"},
        {610, 16, "BNCNNA70A41F205X"},
        {626, 16, "VRDLGU60B02L219K"},
        {642, 5, "54321"},
        {647, 8, "16022027"},
        {655, 3, "011"},
        {658, 16, "ZZZTST80A01H501A"},
        {674, 2, "01"},
        {676, 1222, std::string(1222, ' ')},
    };
    std::vector<Expected> amounts = amount_fields(243, 13, 24, false);
    fields.insert(fields.end(), amounts.begin(), amounts.end());
    read_back(periodic_model_record(m, "09876543210"), fields);
}

TEST(VatModelFiles, EveryFieldOfAnAnnualCommunicationReadsBackFromItsPlace)
{
    VatReturn m = filled_model(VatReturn::Kind::vat_communication, [](VatReturn& v) {
        return std::vector<Amount*>{&v.sales,
                                    &v.non_taxable_sales,
                                    &v.exempt_sales,
                                    &v.intra_eu_sales,
                                    &v.capital_goods_sales,
                                    &v.purchases,
                                    &v.non_taxable_purchases,
                                    &v.exempt_purchases,
                                    &v.intra_eu_purchases,
                                    &v.capital_goods_purchases,
                                    &v.gold_silver_taxable,
                                    &v.gold_silver_vat,
                                    &v.scrap_taxable,
                                    &v.scrap_vat,
                                    &v.vat_payable,
                                    &v.vat_deducted,
                                    &v.vat_debit,
                                    &v.vat_credit};
    });
    // The same values as in the periodic test land elsewhere: names are in capitals, and the
    // office number has two digits, 07, where the periodic record has one. The 18 amounts fill 248
    // to 445.
    std::vector<Expected> fields = {
        {1, 1, "B"},
        {2, 16, "01234567890     "},
        {18, 36, std::string(36, ' ')},
        {54, 3, "12 "},
        {74, 11, "09876543210"},
        {90, 1, "1"},
        {91, 60, "ROSSI FORNITURE S.R.L." + std::string(38, ' ')},
        {151, 24, "BIANCHI                 "},
        {175, 20, "ANNA                "},
        {195, 4, "2026"},
        {199, 11, "01234567890"},
        {210, 6, "4674  "},
        {216, 3, "110"},
        {219, 16, "BNCNNA70A41F205X"},
        {235, 2, "07"},
        {237, 11, "12345678901"},
        {446, 1, "1"},
        {447, 16, "VRDLGU60B02L219K"},
        {463, 5, "54321"},
        {468, 2, "01"},
        {470, 8, "16022027"},
        {478, 1, "1"},
        {479, 1419, std::string(1419, ' ')},
    };
    std::vector<Expected> amounts = amount_fields(248, 11, 18, true);
    fields.insert(fields.end(), amounts.begin(), amounts.end());
    read_back(annual_model_record(m, "09876543210"), fields);
}

// A person's header carries the person's data in its own places, the firm's left blank.
TEST(VatModelFiles, APersonsPeriodicHeaderReadsBackFromItsPlaces)
{
    // The firm's name stays set, yet its place at 216 has to read blank: natural_person decides
    // which group is written, not whether the fields are empty.
    Company c = company();
    c.natural_person = YesNo::yes;
    c.surname.assign_cut("Bianchi");
    c.first_name.assign_cut("Anna");
    c.sex = Company::Sex::female;
    c.birth_date = DayNumber::from_date(1, 1, 1970).value();
    c.birth_town.assign_cut("Milano");
    c.birth_province.assign_cut("MI");
    c.address.assign_cut("Via Roma 1");
    std::string header =
        periodic_header_record(c, {.kind = VatModelFileKind::periodic, .intermediary = true});
    read_back(header, {
                          {1, 1, "A"},
                          {16, 5, "IVP01"},
                          {21, 2, "10"},
                          {23, 16, "01234567890     "},
                          {39, 24, "Bianchi                 "},
                          {63, 20, "Anna                "},
                          {83, 1, "F"},
                          {84, 8, "01011970"},
                          {92, 6, "Milano"},
                          {132, 2, "MI"},
                          {134, 6, "Milano"},
                          {174, 2, "MI"},
                          {176, 10, "Via Roma 1"},
                          {211, 5, "20100"},
                          {216, 137, std::string(137, ' ')},
                          {353, 5, "00000"},
                          {435, 5, "00000"},
                          {517, 11, "00000000000"},
                      });
}

// With nothing to declare there is no header and no count either: the result is an empty string.
TEST(VatModelFiles, NoModelOfTheKindLeavesTheFileEmpty)
{
    std::vector<VatReturn> models = {model(1, VatReturn::Kind::annual_return)};
    EXPECT_TRUE(vat_models_file(company(), {.kind = VatModelFileKind::annual}, models).empty());
}

} // namespace
} // namespace velto::business
