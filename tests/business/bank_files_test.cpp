/*
 * Builds small files of supplier transfers and customer collections in memory and reads the
 * fixed-width records back by position. BankRecord fills the fields; transfer_records turns a
 * whole TransferFile into records in one call, while a CollectionFile takes bills one at a time
 * through add() and closes with finish(). Positions count from 1, with a blank in the first and
 * the record type in the next two. Helpers supply the same company, account, bank and party to the
 * tests, so the same bank coordinates recur in the expected strings.
 */
#include "business/bank_files.h"
#include "business/fixtures.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

using namespace testing;

const DateTime made{day(15, 3, 2026), TimeOfDay::from_clock(9, 5, 7)};

CompanyAccount own_account()
{
    // Values are padded or longer than their record fields: the SIA code ends in a blank, the bank
    // codes have a sixth character and the account number runs past twelve, so the records have to
    // trim or cut them.
    CompanyAccount account;
    account.code = "BZ0001";
    account.sia = "A1B2 ";
    account.account = {"000012345678XXXXXXXX", "42", "X"};
    account.bank = {"BA0001", "030690", "016000", "IT", "Banca del Borgo"};
    return account;
}

// An empty VAT number makes the records fall back on the tax code.
CompanyIdentity company(std::string_view vat_number = "01234567890")
{
    return {"Ferramenta Rossi S.r.l.", "Via Roma 1", "Modena", std::string(vat_number), "RSSMRA80A01F257X"};
}

BankParty party(std::string_view code)
{
    // The mailing address stays empty, so the main one is written unless a test fills it in.
    BankParty p;
    p.code = std::string(code);
    p.main = {"Bulloneria Emiliana", "di Verdi & C.", "Via Emilia 200", "Reggio Emilia", "42100 ", "RE"};
    p.vat_number = "09876543210";
    p.tax_code = "VRDGPP70B02H223Y";
    p.account = {"CC0000998877", "17", "K"};
    return p;
}

BankBranch their_bank()
{
    return {"BA0002", "051880", "128000", "IT", "Cassa Rurale"};
}

std::string kinds(const std::vector<BankRecord>& records)
{
    std::string out;
    for (const BankRecord& r : records)
        out += std::string(r.field(2, 2)) + ' ';
    return out;
}

TEST(BankRecord, FieldsFollowTheBanksRules)
{
    BankRecord r("PC");
    // Each writer has its own rule: code() drops the trailing blank and zero-fills on the left,
    // five() keeps the first five characters, cents() turns 1234,50 into 123450, whole() writes
    // the units without cents.
    r.code(4, "A1B2 ").five(9, "030690").cents(14, 13, money("1234,50")).whole(27, 10, money("1500000"));
    r.date(37, day(5, 1, 2026))
        .date(43, DayNumber{})
        .time(49, TimeOfDay::from_clock(7, 8, 9))
        .text(55, 3, "abcdef");
    EXPECT_EQ(r.bytes().size(), bank_record_length);
    EXPECT_EQ(r.field(1, 3), " PC");
    EXPECT_EQ(r.field(4, 5), "0A1B2");
    EXPECT_EQ(r.field(9, 5), "03069");
    EXPECT_EQ(r.field(14, 13), "0000000123450");
    EXPECT_EQ(r.field(27, 10), "0001500000");
    EXPECT_EQ(r.field(37, 6), "050126");
    EXPECT_EQ(r.field(43, 6), "000000");
    EXPECT_EQ(r.field(49, 6), "070809");
    EXPECT_EQ(r.field(55, 4), "abc ");
    // Cutting abcdef to three characters is no overflow; a number that needs more digits than its
    // field is: 1234 in three.
    EXPECT_FALSE(r.overflowed());
    r.number(60, 3, 1234);
    EXPECT_TRUE(r.overflowed());
}

TEST(TransferFile, OneOrderMakesTenRecordsWithBothSidesAndItsTotals)
{
    TransferFile file{company(""), own_account(), day(20, 3, 2026), day(21, 3, 2026), made, {}};
    file.orders.push_back(
        {money("610,00"), "F00001", "Fatt. 12 del 01/03/26", party("F00001"), their_bank()});
    std::vector<BankRecord> records = transfer_records(file);

    // Eight records for the order, from 10 to 70, between the PC header and the EF trailer.
    EXPECT_EQ(kinds(records), "PC 10 16 17 20 30 40 50 70 EF ");
    const BankRecord& header = records.front();
    EXPECT_EQ(header.field(4, 5), "0A1B2");
    EXPECT_EQ(header.field(9, 5), "03069");
    EXPECT_EQ(header.field(14, 12), "150326090507");
    EXPECT_EQ(header.field(114, 1), "E");

    const BankRecord& order = records[1];
    EXPECT_EQ(order.field(4, 7), "0000001");
    EXPECT_EQ(order.field(17, 12), "200326210326");
    EXPECT_EQ(order.field(29, 5), "48000");
    EXPECT_EQ(order.field(34, 14), "0000000061000+");
    // Bank, branch and account sit side by side, 5 + 5 + 12 characters: 03069, 01600 and
    // 000012345678.
    EXPECT_EQ(order.field(48, 22), "0306901600000012345678");
    EXPECT_EQ(order.field(70, 22), "0518812800CC0000998877");
    EXPECT_EQ(order.field(92, 12), "0A1B24F00001");
    EXPECT_EQ(order.field(114, 1), "1");
    EXPECT_EQ(order.field(120, 1), "E");

    // The IBAN is put together from country, check digits, control letter and the same 22
    // characters.
    EXPECT_EQ(records[2].field(11, 27), "IT42X0306901600000012345678");
    EXPECT_EQ(records[3].field(11, 27), "IT17K0518812800CC0000998877");
    // No VAT number: the tax code takes its place.
    EXPECT_EQ(records[4].field(101, 16), "RSSMRA80A01F257X");
    EXPECT_EQ(records[4].field(11, 30), "Ferramenta Rossi S.r.l.       ");
    // The first name is filled to forty characters, so the second one starts at position 51.
    EXPECT_EQ(records[5].field(11, 60),
              std::string("Bulloneria Emiliana") + std::string(21, ' ') + "di Verdi & C.       ");
    EXPECT_EQ(records[5].field(101, 16), "VRDGPP70B02H223Y");
    EXPECT_EQ(records[6].field(41, 30), "42100Reggio Emilia          RE");
    EXPECT_EQ(records[6].field(71, 12), "Cassa Rurale");
    EXPECT_EQ(records[7].field(11, 21), "Fatt. 12 del 01/03/26");
    EXPECT_EQ(records[8].field(111, 1), "K");

    const BankRecord& trailer = records.back();
    // The trailer repeats the SIA code, bank and time stamp of the header, and its last count
    // takes in both header and trailer.
    EXPECT_EQ(trailer.field(4, 22), header.field(4, 22));
    EXPECT_EQ(trailer.field(46, 7), "0000001");
    EXPECT_EQ(trailer.field(53, 30), "000000000000000000000000061000");
    EXPECT_EQ(trailer.field(83, 7), "0000010");
}

TEST(TransferFile, LongDescriptionsMissingSuppliersAndTheMailingAddress)
{
    TransferFile file{company(), own_account(), DayNumber{}, DayNumber{}, made, {}};
    // Without orders there is no header or trailer either.
    EXPECT_TRUE(transfer_records(file).empty());

    BankParty mailed = party("F00002");
    mailed.mailing = {"Emiliana Amministrazione", "", "Casella 9", "Parma", "43121", "PR"};
    // An order whose supplier is gone: its 10,00 stays out of the total, yet the trailer still
    // counts two orders.
    file.orders.push_back({money("10,00"), "F00009", "", std::nullopt, {}});
    // Ninety characters fit in a record of type 60, so 200 take three: 90 + 90 + 20.
    file.orders.push_back({money("1234,50"), "F00002", std::string(200, 'x'), mailed, their_bank()});
    std::vector<BankRecord> records = transfer_records(file);

    // The gone supplier writes nothing but keeps its number.
    EXPECT_EQ(kinds(records), "PC 10 16 17 20 30 40 60 60 60 70 EF ");
    EXPECT_EQ(records[1].field(4, 7), "0000002");
    EXPECT_EQ(records[1].field(17, 12), "000000000000");
    EXPECT_EQ(records[4].field(101, 12), "01234567890 ");
    EXPECT_EQ(records[5].field(11, 24), "Emiliana Amministrazione");
    // The mailing block replaces name and address; the tax code remains the party's own.
    EXPECT_EQ(records[5].field(101, 16), "VRDGPP70B02H223Y");
    EXPECT_EQ(records[6].field(11, 9), "Casella 9");
    EXPECT_EQ(records[9].field(11, 20), std::string(20, 'x') + "");
    EXPECT_EQ(records[9].field(31, 70), std::string(70, ' '));

    const BankRecord& trailer = records.back();
    EXPECT_EQ(trailer.field(46, 7), "0000002");
    EXPECT_EQ(trailer.field(68, 15), "000000000123450");
    EXPECT_EQ(trailer.field(83, 7), "0000012");
}

CollectionBill bill(uint32_t number, std::string_view euro, std::vector<BillReference> references = {})
{
    // Lire stay at zero, so a test that writes lire has to set them itself.
    CollectionBill b;
    b.number = number;
    b.due = day(30, 4, 2026);
    b.amount = {money("0"), money(euro)};
    b.customer_code = "C00001";
    b.references = std::move(references);
    b.customer = party("C00001");
    b.customer_bank = their_bank();
    return b;
}

std::vector<BankRecord> collect(CollectionFile& file, const std::vector<CollectionBill>& bills)
{
    // The header arrives in out with the first accepted bill and the trailer with finish(), which
    // therefore comes after the last add().
    std::vector<BankRecord> out;
    for (const CollectionBill& b : bills)
        EXPECT_EQ(file.add(b, out), BankDataError::none);
    for (BankRecord& r : file.finish())
        out.push_back(r);
    return out;
}

TEST(CollectionFile, TwoReceiptsMakeSixteenRecordsAndTheirTotal)
{
    CollectionFile file(CollectionKind::receipts, true, company(), own_account(), made);
    // The third reference is empty and leaves no trace in the expected field.
    std::vector<BillReference> refs{{"12/A      ", day(1, 3, 2026)}, {"13", day(2, 3, 2026)}, {"", {}}};
    CollectionBill second = bill(8, "500,00");
    second.customer.vat_number = "0          ";
    second.description = "Saldo fornitura";
    second.references = refs;
    std::vector<BankRecord> records = collect(file, {bill(7, "600,00", refs), second});

    EXPECT_EQ(kinds(records), "IB 14 20 30 40 50 51 70 14 20 30 40 50 51 70 EF ");
    EXPECT_EQ(records[0].field(114, 2), "E ");
    const BankRecord& row = records[1];
    EXPECT_EQ(row.field(4, 7), "0000001");
    EXPECT_EQ(row.field(23, 24), "300426300000000000060000");
    EXPECT_EQ(row.field(47, 23), "-0306901600000012345678");
    EXPECT_EQ(row.field(70, 10), "0518812800");
    EXPECT_EQ(row.field(92, 12), "0A1B24C00001");
    EXPECT_EQ(row.field(120, 1), "E");
    EXPECT_EQ(records[3].field(71, 12), "09876543210 ");
    // A blank description lets the first two references share the first field.
    EXPECT_EQ(records[5].field(11, 40), "12/A-01/03/26  13-02/03/26              ");
    EXPECT_EQ(records[5].field(101, 12), "01234567890 ");
    // The number is the bill's place in the file, 1, not its own number 7; the company name is cut
    // to twenty characters.
    EXPECT_EQ(records[6].field(11, 30), "0000000001Ferramenta Rossi S.r");
    // A VAT number of one character: the tax code instead.
    EXPECT_EQ(records[10].field(71, 16), "VRDGPP70B02H223Y");
    // A description is filled to forty characters and the first reference moves to position 51.
    EXPECT_EQ(records[12].field(11, 55),
              std::string("Saldo fornitura") + std::string(25, ' ') + "12/A-01/03/26  ");

    const BankRecord& trailer = records.back();
    EXPECT_EQ(trailer.field(14, 12), "150326090507");
    // Read as 7 + 15 + 15 + 7 digits: two bills, 1100,00 in cents, a zero amount, sixteen records.
    EXPECT_EQ(trailer.field(46, 44), "00000020000000001100000000000000000000000016");
    EXPECT_EQ(trailer.field(114, 1), "E");
}

TEST(CollectionFile, LireYearsAndTheOlderLayoutWriteWholeLire)
{
    CollectionBill b = bill(1, "516,46");
    b.amount.lire = money("1000000");
    CollectionFile lire(CollectionKind::receipts, false, company(), own_account(), made);
    std::vector<BankRecord> records = collect(lire, {b});
    EXPECT_EQ(records[1].field(34, 13), "0000001000000");
    EXPECT_EQ(records[1].field(120, 1), "I");
    EXPECT_EQ(records.back().field(53, 15), "000000001000000");

    // The euro choice is passed as true, yet this layout writes the lire amount and leaves blank
    // the currency, the time of day and the company's account number.
    CollectionFile older(CollectionKind::older_receipts, true, company(), own_account(), made);
    b.customer.mailing.name = "Altro nome";
    b.customer.mailing.address = "Altro indirizzo";
    records = collect(older, {b});
    EXPECT_EQ(kinds(records), "RB 14 20 30 40 50 51 70 EF ");
    EXPECT_EQ(records[0].field(20, 6), "      ");
    EXPECT_EQ(records[1].field(34, 13), "0000001000000");
    EXPECT_EQ(records[1].field(58, 12), std::string(12, ' '));
    EXPECT_EQ(records[1].field(120, 1), " ");
    // The older layout's address is always the first block.
    EXPECT_EQ(records[4].field(11, 14), "Via Emilia 200");
    EXPECT_EQ(records.back().field(20, 6), "      ");
    EXPECT_EQ(records.back().field(114, 1), " ");
}

TEST(CollectionFile, DirectDebitReferencesTakeOneOrMoreRecords)
{
    BillReference ref{"FT00012345", day(1, 3, 2026)}; // 19 characters
    CollectionFile file(CollectionKind::direct_debits, true, company(), own_account(), made);
    // A reference and its blank take 20 characters. Two make 40 and go in a type 50 record; six
    // make 120 and go in two of type 60, as 90 and 30, cut in the middle of the fifth reference.
    std::vector<BankRecord> records =
        collect(file, {bill(1, "99,90", {ref, ref}), bill(2, "0,10", std::vector(6, ref))});

    EXPECT_EQ(kinds(records), "IR 10 20 30 40 50 70 10 20 30 40 60 60 70 EF ");
    EXPECT_EQ(records[1].field(11, 6), "300426");
    EXPECT_EQ(records[1].field(29, 18), "500000000000009990");
    EXPECT_EQ(records[1].field(80, 12), "CC0000998877");
    EXPECT_EQ(records[5].field(11, 40), "FT00012345-01/03/26 FT00012345-01/03/26 ");
    EXPECT_EQ(records[6].field(111, 1), "K");
    EXPECT_EQ(records[11].field(11, 45), "FT00012345-01/03/26 FT00012345-01/03/26 FT000");
    EXPECT_EQ(records[11].field(56, 45), "12345-01/03/26 FT00012345-01/03/26 FT00012345");
    EXPECT_EQ(records[12].field(11, 30), "-01/03/26 FT00012345-01/03/26 ");
    // 99,90 + 0,10 = 100,00, written as 10000 cents.
    EXPECT_EQ(records.back().field(46, 44), "00000020000000000100000000000000000000000015");
}

TEST(CollectionFile, IncompleteBankDataWriteNothing)
{
    CompanyAccount no_abi = own_account();
    no_abi.bank.abi = "      ";
    CollectionFile refused(CollectionKind::receipts, true, company(), no_abi, made);
    std::vector<BankRecord> out;
    EXPECT_EQ(refused.add(bill(1, "10,00"), out), BankDataError::company_bank);

    CollectionFile file(CollectionKind::receipts, true, company(), own_account(), made);
    CollectionBill gone = bill(2, "10,00");
    gone.customer_bank.reset();
    EXPECT_EQ(file.add(gone, out), BankDataError::customer_bank);
    gone.customer_bank = their_bank();
    gone.customer_bank->cab = "";
    EXPECT_EQ(file.add(gone, out), BankDataError::customer_bank);
    // None of the three refusals left a header behind, and with no bill accepted finish() has
    // nothing to close.
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(file.finish().empty());
}

} // namespace
} // namespace velto::business
