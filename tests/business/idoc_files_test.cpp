// The IDoc files for a partner's ERP: the accounting document of a journal
// entry and the customer master, as fixed-width records.
#include "business/idoc_files.h"
#include "records/journal_row_forms.h"

#include <cstring>
#include <gtest/gtest.h>

namespace velto::business {
namespace {

DayNumber day(int d, int m, int y = 2026)
{
    return DayNumber::from_date(d, m, y).value();
}

// Reads at two decimals with a comma as the decimal sign, so "234,50" is 234.50 and "1000" is a
// whole amount.
Amount eur(const char* text)
{
    return Amount::from_text(text, 2);
}

// One fixed moment for all the tests, so that time stamps can be compared as text: 10 March 2026
// at 09:05:07 is written 20260310090507.
const IdocMoment moment{day(10, 3), TimeOfDay::from_clock(9, 5, 7)};

// Offsets count from zero. substr throws std::out_of_range when the offset lies past the end of
// the record, and gives fewer characters when the record ends inside the field, so a record that
// is too short cannot pass for one filled with blanks.
std::string field(const std::string& record, size_t at, size_t width)
{
    return record.substr(at, width);
}

IdocDocument invoice(std::string type = "02")
{
    return {.type_code = std::move(type),
            .number = 125,
            .suffix = "BS",
            .date = day(2, 3),
            .customer_code = "C00001",
            .payment_terms_code = "RB30",
            .currency_code = "  ",
            .due_date = day(30, 4)};
}

// Each row holds account, taxable, VAT code and VAT. Two rows share code 20 and one has 22, so the
// VAT has to be grouped: 1000 + 234,50 = 1234,50 with 246,90 of VAT under 20, and 100 with 22
// under 22.
IdocEntry vat_entry()
{
    return {.variant = 2,
            .document_number = "125       ",
            .rows = {{"08.01.001", eur("1000"), "20  ", eur("200")},
                     {"08.01.002", eur("234,50"), "20  ", eur("46,90")},
                     {"08.02.001", eur("100"), "22  ", eur("22")}}};
}

TEST(IdocFiles, AnInvoiceWritesItsItemsInOrderWithTheirCounters)
{
    // Account 08.01.001 is mapped twice and 08.01.002 not at all, so the one table covers both a
    // duplicate and a missing pair.
    AccountMapping mapping = AccountMapping::parse("08.01.001\t4711\r\n08.01.001\t9999\r\n");
    std::vector<std::string> records =
        fidccp02_records(vat_entry(), invoice(), "CUST01", mapping, IdocPartner{}, moment);
    std::vector<std::string> heads;
    // Only names beginning with E2FIS get their counter from offset 63; E2FINBU does not, and is
    // listed bare. The numbering passes over it and runs on from the items into the tax records:
    // 001 is the customer, 002 to 004 the revenue rows, 005 and 006 the VAT items, 007 and 008 the
    // tax records, one for each VAT code.
    for (const std::string& record : records)
        heads.push_back(field(record, 0, 7) +
                        (record.starts_with("E2FIS") ? " " + field(record, 63, 3) : ""));
    EXPECT_EQ(heads, (std::vector<std::string>{"EDI_DC4", "E2FIKPF", "E2FISEG 001", "E2FINBU", "E2FISEG 002",
                                               "E2FISEG 003", "E2FISEG 004", "E2FISEG 005", "E2FISEG 006",
                                               "E2FISET 007", "E2FISET 008"}));
    std::vector<size_t> widths;
    for (const std::string& record : records)
        widths.push_back(record.size());
    EXPECT_EQ(widths, (std::vector<size_t>{524, 524, 1045, 558, 1045, 1045, 1045, 1045, 1045, 426, 426}));

    const std::string& control = records[0];
    EXPECT_EQ(field(control, 39, 8), "FIDCCP02");
    EXPECT_EQ(field(control, 378, 14), "20260310090507");
    EXPECT_EQ(field(control, 504, 14), "20260310090507");

    const std::string& header = records[1];
    // The number 125 is filled with zeros on the left, to 10 places here and to 16 at offset 143.
    EXPECT_EQ(field(header, 69, 10), "0000000125");
    EXPECT_EQ(field(header, 83, 2), "CA");
    EXPECT_EQ(field(header, 85, 8), "20260302");
    EXPECT_EQ(field(header, 143, 16), "0000000000000125");
    EXPECT_EQ(field(header, 184, 3), "EUR") << "a blank currency is the euro";

    const std::string& customer = records[2];
    EXPECT_EQ(field(customer, 93, 4), "01DS");
    EXPECT_EQ(field(customer, 107, 15), "000000001603.40"); // 1334,50 taxable + 268,90 VAT
    // The customer's account stands on the left with blanks behind it, while a mapped revenue
    // account at this same offset gets zeros in front.
    EXPECT_EQ(field(customer, 448, 10), "CUST01    ");

    const std::string& party = records[3];
    EXPECT_EQ(field(party, 95, 6), "C00001");
    EXPECT_EQ(field(party, 114, 8), "20260430");
    // Number and suffix are joined by a slash, and the six characters of 125/BS get 24 zeros in
    // front to fill 30 places.
    EXPECT_EQ(field(party, 343, 30), std::string(24, '0') + "125/BS");

    const std::string& revenue = records[5];
    EXPECT_EQ(field(revenue, 93, 4), "50SH");
    EXPECT_EQ(field(revenue, 105, 2), "V2");
    EXPECT_EQ(field(revenue, 107, 15), "000000000234.50");
    // The account loses its dots: 08.01.002 becomes 0801002, and one blank fills the eighth place.
    EXPECT_EQ(field(revenue, 363, 8), "0801002 ");
    EXPECT_EQ(field(records[4], 448, 10), "0000004711") << "the first pair of the mapping wins";
    EXPECT_EQ(field(revenue, 448, 10), std::string(10, ' ')) << "not mapped";

    const std::string& vat = records[7];
    EXPECT_EQ(field(vat, 105, 2), "V2");
    EXPECT_EQ(field(vat, 107, 15), "000000000246.90");
    // The VAT item has the VAT of its code as its amount, 200 + 46,90, and carries the taxable it
    // was charged on, 1000 + 234,50, at offset 202.
    EXPECT_EQ(field(vat, 202, 15), "000000001234.50");
    EXPECT_EQ(field(records[8], 105, 2), "  ");

    const std::string& tax = records[9];
    EXPECT_EQ(field(tax, 81, 1), "H");
    // The taxable takes 17 places in this record, against the 15 of the other amounts, so the two
    // formats cannot be exchanged.
    EXPECT_EQ(field(tax, 82, 17), "00000000001234.50");
    EXPECT_EQ(field(tax, 116, 15), "000000000246.90");
}

// The entry is the same as for the invoice and only the type code changes. S and H trade places
// throughout: the customer goes from 01DS to 11DH, revenue from 50SH to 40SS, and the tax record
// from H to S.
TEST(IdocFiles, ACreditNoteSwapsTheSides)
{
    std::vector<std::string> records = fidccp02_records(vat_entry(), invoice("03"), "CUST01", {}, {}, moment);
    EXPECT_EQ(field(records[1], 83, 2), "CB");
    EXPECT_EQ(field(records[2], 93, 4), "11DH");
    EXPECT_EQ(field(records[4], 93, 4), "40SS");
    EXPECT_EQ(field(records[7], 93, 4), "40SS");
    EXPECT_EQ(field(records[9], 81, 1), "S");
    // The first record is 524 characters long, so its line end starts at offset 524.
    EXPECT_EQ(idoc_lines(records).substr(524, 2), "\r\n");
}

// Rows are walked at the size of the form they were sent in, and a cut row
// at the end of the buffer is not read.
TEST(IdocFiles, EachEntryFormIsReadAtItsOwnRowSize)
{
    // Copies the rows as raw bytes and leaves 100 zero bytes behind them as the cut row. Those 100
    // must stay fewer than the bytes of one row in each form, or the reader would count a row
    // more.
    auto buffer_of = [](auto rows) {
        std::vector<std::byte> bytes(sizeof rows[0] * rows.size() + 100);
        std::memcpy(bytes.data(), rows.data(), sizeof rows[0] * rows.size());
        return bytes;
    };
    std::array<GeneralEntryRow, 2> general{};
    general[0].debit_account.assign_cut("07.01.001");
    general[0].debit_amount = eur("100");
    general[1].debit_account.assign_cut("07.01.002");
    general[1].debit_amount = eur("23,45");
    std::array<TakingsEntryRow, 3> takings{};
    for (size_t i = 0; i < takings.size(); ++i) {
        takings[i].counter_account.assign_cut("08.01.001");
        takings[i].takings = eur("12,20");
        takings[i].vat_code.assign_cut("22");
    }
    std::array<EuEntryRow, 1> eu{};
    eu[0].taxable = eur("50");
    eu[0].vat = eur("11");
    // The totals are 100 + 23,45 = 123,45, three times 12,20 = 36,60, and 50 + 11 = 61,00.
    struct Case
    {
        int variant;
        std::vector<std::byte> rows;
        size_t count;
        const char* total;
    } cases[] = {
        {1, buffer_of(general), 2, "000000000123.45"},
        {4, buffer_of(takings), 3, "000000000036.60"},
        {3, buffer_of(eu), 1, "000000000061.00"},
    };
    for (const Case& c : cases) {
        IdocEntry entry{.variant = c.variant, .document_number = "7", .rows = {}};
        // Stops the test on failure, since the records below are built from the rows this call
        // fills in.
        ASSERT_EQ(read_idoc_entry_rows(c.variant, c.rows, entry.rows), 0);
        EXPECT_EQ(entry.rows.size(), c.count) << c.variant;
        std::vector<std::string> records = fidccp02_records(entry, invoice(), "X", {}, {}, moment);
        // What remains is the control record, the header, the customer item and the party record.
        EXPECT_EQ(records.size(), 4u) << "no item lines outside VAT entries";
        EXPECT_EQ(field(records[2], 107, 15), c.total) << c.variant;
    }
    std::vector<IdocEntryRow> none;
    EXPECT_EQ(read_idoc_entry_rows(9, {}, none), -1);
}

// The period is two whole calendar months, and the day within the month has no effect: 28
// February, though the last of its month, still gives 1 December to 31 January. A date in January
// reaches back into the year before, and the end of February follows leap years.
TEST(IdocFiles, ThePeriodIsTheTwoMonthsBefore)
{
    EXPECT_EQ(debmas_period(day(15, 3)), std::pair(day(1, 1), day(28, 2)));
    EXPECT_EQ(debmas_period(day(15, 3, 2028)), std::pair(day(1, 1, 2028), day(29, 2, 2028)));
    EXPECT_EQ(debmas_period(day(5, 1)), std::pair(day(1, 11, 2025), day(31, 12, 2025)));
    EXPECT_EQ(debmas_period(day(28, 2)), std::pair(day(1, 12, 2025), day(31, 1)));
}

CustomerSupplier customer()
{
    CustomerSupplier c{};
    c.code.assign_cut("C00001");
    // The blank after \xE0 also ends the escape, which would otherwise take in any hex digits that
    // follow.
    c.name.assign_cut("Societ\xE0 Rossi Ferramenta e Utensileria Sr"); // 40 characters
    c.name_2.assign_cut("Filiale");
    c.town.assign_cut("Milano");
    c.postcode.assign_cut("20100");
    c.province.assign_cut("MI");
    c.vat_number.assign_cut("01234567890");
    c.bank_account.assign_cut("000012345678");
    c.iban_check_digits.assign_cut("60");
    c.natural_person = YesNo::no;
    return c;
}

TEST(IdocFiles, ACustomerGivesItsFourRecords)
{
    IdocPartner partner;
    partner.default_reconciliation_account = "1200000000";
    Bank bank{};
    bank.description.assign_cut("Banca di Prova");
    bank.abi.assign_cut("3069");
    bank.cab.assign_cut("123456");
    bank.iban_country.assign_cut("IT");
    std::vector<std::string> records = debmas_records(customer(), bank, partner, moment);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(
        (std::vector<size_t>{records[0].size(), records[1].size(), records[2].size(), records[3].size()}),
        (std::vector<size_t>{524, 928, 307, 483}));
    EXPECT_EQ(field(records[0], 39, 8), "DEBMAS06");
    const std::string& master = records[1];
    EXPECT_EQ(field(master, 67, 6), "C00001");
    EXPECT_EQ(field(master, 242, 8), "Societ  ") << "a byte from 128 up is a blank";
    // The name is split after 35 characters: the rest starts at 277, which is 242 + 35.
    EXPECT_EQ(field(master, 277, 5), customer().name.view().substr(35, 5));
    EXPECT_EQ(field(master, 730, 14), "IT01234567890 ");
    EXPECT_EQ(field(master, 846, 1), " ");
    EXPECT_EQ(field(records[2], 79, 10), "1200000000") << "a blank note: the default account";
    const std::string& banking = records[3];
    // The country takes three places, then 3069 is filled to 03069 and 123456 is cut to 12345.
    EXPECT_EQ(field(banking, 66, 13), "IT 0306912345");
    // The account number is filled with blanks to 18 places, and the check digits follow it.
    EXPECT_EQ(field(banking, 84, 20), "000012345678      60");
    EXPECT_EQ(field(banking, 273, 15), field(banking, 69, 15));
}

TEST(IdocFiles, ASupplierOrACustomerWithoutVatNumber)
{
    // A code beginning with F yields no records at all, not even the control record.
    CustomerSupplier supplier = customer();
    supplier.code.assign_cut("F00001");
    EXPECT_TRUE(debmas_records(supplier, std::nullopt, {}, moment).empty());
    CustomerSupplier person = customer();
    person.vat_number.clear();
    person.natural_person = YesNo::yes;
    person.note.assign_cut("4000000001 riepilogo");
    std::vector<std::string> records = debmas_records(person, std::nullopt, {}, moment);
    // Without a number the country prefix is dropped too, so the field is wholly blank.
    EXPECT_EQ(field(records[1], 730, 14), std::string(14, ' '));
    EXPECT_EQ(field(records[1], 846, 1), "X");
    // The ten digits that open the note are used in place of the partner's default account.
    EXPECT_EQ(field(records[2], 79, 10), "4000000001");
    EXPECT_EQ(field(records[3], 66, 13), std::string(13, ' ')) << "no bank";
}

} // namespace
} // namespace velto::business
