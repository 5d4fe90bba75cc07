// Confirming stored documents on the starter company: the number, the
// journal, the bills and the counter move together or not at all.

#include "../print/failing_devices.h"
#include "app/areas.h"
#include "app/documents/document_bills.h"
#include "app/documents/document_confirmation.h"
#include "app/documents/document_numbers.h"
#include "app/documents/document_posting.h"
#include "app/documents/document_print.h"
#include "app/documents/parcel_labels.h"
#include "app/exchange/exchange_folders.h"
#include "app/exchange/import_engine.h"
#include "app/print/print_layouts.h"
#include "app/print/print_run.h"
#include "app/print/printer_slots.h"
#include "app/procedures/balance_check.h"
#include "app/procedures/reconciliation.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "database/journal_fixture.h"
#include "database/lots.h"
#include "database/rules/open_items.h"
#include "database/rules/rule.h"
#include "database/server.h"
#include "database/stored_records.h"
#include "document_fixture.h"
#include "platform/files/whole_file.h"
#include "records/accounting_causal.h"
#include "records/activity_log.h"
#include "records/archive_catalog.h"
#include "records/bill.h"
#include "records/document_type.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"
#include "records/lot.h"
#include "records/lot_movement.h"
#include "records/lot_movement_row.h"
#include "records/stock_movement.h"
#include "resources/documents/document_confirmation.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace velto::testing {
namespace {

using Kind = FiscalDocument::Kind;

// Bills that fail from the n-th one written on, as a full disk would.
class FailingBills : public db::Rule
{
public:
    explicit FailingBills(int first_failing) : first_failing_(first_failing) {}
    Result check(db::RuleStore& s, const db::Card& card, const db::Card* stored, db::Checks c) override
    {
        return inner_->check(s, card, stored, c);
    }
    Result added(db::RuleStore& s, const db::Card& card) override
    {
        return ++written_ >= first_failing_ ? Result(db::no_memory) : inner_->added(s, card);
    }
    Result updated(db::RuleStore& s, const db::Card& before, const db::Card& after) override
    {
        return inner_->updated(s, before, after);
    }

private:
    std::unique_ptr<db::Rule> inner_ = db::make_bill_rule();
    int first_failing_, written_ = 0;
};

class DocumentConfirmationTest : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        for (const ArchiveLayout* layout : stored_archives())
            EXPECT_EQ(db::Server::instance().describe(db::stored_archive_desc(*layout)), 0);
        ArchivePrintTest::SetUp();
        add_invoice_customer();
        change(company_state().status,
               [](SystemStatus& s) { s.flags.set(SystemStatus::Flags::keeps_accounts); });
        set_confirmation_print([this](const StoredDocument&, int32_t number) {
            printed_numbers.push_back(number);
            return print_result;
        });
        prompts().ask_text = [this](std::string_view, Tag) { return answer; };
    }
    void TearDown() override
    {
        set_confirmation_print(nullptr);
        db::Server::instance().rules().add(Bill::tag, db::make_bill_rule());
        ArchivePrintTest::TearDown();
    }

    StoredDocument invoice(std::string_view terms = "RB3060FM")
    {
        StoredDocument d = stored_invoice(terms);
        EXPECT_GT(d.id, 0);
        return d;
    }

    ConfirmationOutcome confirm(const StoredDocument& d)
    {
        return confirm_fiscal_document({d.id, d.figures});
    }

    static int32_t counter(std::string_view type = "02")
    {
        return find_by_code(DocumentType::by_code, type)->last_number[0];
    }
    static FiscalDocument stored(const StoredDocument& d) { return *db::find_by_id<FiscalDocument>(d.id); }
    static std::vector<int32_t> entries()
    {
        std::vector<int32_t> ids;
        for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1))
            ids.push_back(entry.header.id);
        return ids;
    }
    static std::vector<Bill> bills()
    {
        std::vector<Bill> out;
        for (const Bill& bill : testing::stored_records<Bill>(1))
            out.push_back(bill);
        return out;
    }

    // The activity journal's lines of the numbering and the confirmation, in order.
    static std::string journal_lines()
    {
        std::string out;
        for (const ActivityEntry& entry : testing::stored_records<ActivityEntry>(1)) {
            std::string context = entry.context.str();
            if (context == "LOCK" || context == "UNLK" || context == "ULK1" || context == "CODF")
                out += context + (entry.flags.bits() & 0x80000000u ? "!" : "") + " ";
        }
        return out;
    }

    int32_t answer = 0; // yes
    Result print_result = 0;
    std::vector<int32_t> printed_numbers;
};

TEST_F(DocumentConfirmationTest, answeredYesNumbersPostsAndBillsTheInvoice)
{
    StoredDocument d = invoice();
    int32_t before = counter();
    EXPECT_EQ(confirm(d), ConfirmationOutcome::confirmed) << ::testing::PrintToString(messages());

    EXPECT_EQ(counter(), before + 1);
    FiscalDocument confirmed = stored(d);
    EXPECT_TRUE(confirmed.flags.has(FiscalDocument::Flags::confirmed));
    EXPECT_EQ(confirmed.number, before + 1);
    EXPECT_EQ(printed_numbers, std::vector<int32_t>{before + 1});

    std::vector<int32_t> posted = entries();
    ASSERT_EQ(posted.size(), 1u);
    db::Found<JournalEntry> entry = db::find_by_id<JournalEntry>(posted[0]);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->party_code.view(), "C00001");
    EXPECT_EQ(entry->document_number.view(), std::to_string(before + 1));
    Amount debit, credit, taxable, vat;
    for (const JournalRow& row : testing::stored_records<JournalRow>(1)) {
        if (row.master_id != posted[0])
            continue;
        if (row.debit_account != "#")
            debit += row.debit_amount;
        if (row.credit_account != "#")
            credit += row.credit_amount;
        if (row.flags.has(JournalRow::Flags::vat_row)) {
            taxable += row.taxable;
            vat += row.vat;
        }
    }
    EXPECT_EQ(debit, eur("534.90"));
    EXPECT_EQ(credit, eur("534.90"));
    EXPECT_EQ(taxable, eur("465"));
    EXPECT_EQ(vat, eur("69.90"));

    std::vector<Bill> made = bills();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].amount.euro + made[1].amount.euro, eur("534.90"));
    EXPECT_LT(made[0].due_date, made[1].due_date);
    for (const Bill& bill : made) {
        EXPECT_EQ(bill.customer_code.view(), "C00001");
        EXPECT_EQ(bill.kind, BillKind::bank_receipt);
        EXPECT_EQ(bill.documents[0].document_number.view(), std::to_string(before + 1));
        EXPECT_EQ(bill.documents[0].document_total.euro, eur("534.90"));
    }

    EXPECT_EQ(journal_lines(), "LOCK UNLK CODF ");

    // Confirming again prints it again, and nothing else.
    EXPECT_EQ(confirm(d), ConfirmationOutcome::reprinted);
    EXPECT_EQ(counter(), before + 1);
    EXPECT_EQ(entries().size(), 1u);
    EXPECT_EQ(bills().size(), 2u);
    EXPECT_EQ(printed_numbers.back(), before + 1);
}

TEST_F(DocumentConfirmationTest, answeredNoOrNotPrintedLeavesTheCounterAndTheBooks)
{
    StoredDocument d = invoice();
    int32_t before = counter();
    answer = 1;
    EXPECT_EQ(confirm(d), ConfirmationOutcome::printed);
    answer = 0;
    print_result = print_stopped;
    EXPECT_EQ(confirm(d), ConfirmationOutcome::printed);
    EXPECT_EQ(counter(), before);
    EXPECT_FALSE(stored(d).flags.has(FiscalDocument::Flags::confirmed));
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(bills().empty());
    // The number offered is the same each time: none was used up.
    EXPECT_EQ(printed_numbers, (std::vector<int32_t>{before + 1, before + 1}));
}

TEST_F(DocumentConfirmationTest, aFailedBillUndoesTheNumberTheEntryAndTheOtherBills)
{
    db::Server::instance().rules().add(Bill::tag, std::make_unique<FailingBills>(2));
    StoredDocument d = invoice();
    int32_t before = counter();
    EXPECT_EQ(confirm(d), ConfirmationOutcome::failed);
    EXPECT_EQ(counter(), before);
    EXPECT_FALSE(stored(d).flags.has(FiscalDocument::Flags::confirmed));
    EXPECT_EQ(stored(d).number, 0);
    EXPECT_TRUE(entries().empty());
    EXPECT_TRUE(bills().empty());
    EXPECT_TRUE(reported(Tag("CODF")));
    EXPECT_EQ(journal_lines(), "LOCK ULK1 CODF! ");

    // Once the bills can be written, the same number goes to the same document, posted once.
    db::Server::instance().rules().add(Bill::tag, db::make_bill_rule());
    EXPECT_EQ(confirm(d), ConfirmationOutcome::confirmed);
    EXPECT_EQ(counter(), before + 1);
    EXPECT_EQ(entries().size(), 1u);
    EXPECT_EQ(bills().size(), 2u);
}

TEST_F(DocumentConfirmationTest, aSummaryCodeWithoutRevenueRowsIsRefusedWithNothingWritten)
{
    StoredDocument d = invoice();
    d.rows[1].account_code.clear();
    db::CardOf<FiscalDocument, FiscalDocumentRow> card{d.master, d.rows};
    ASSERT_EQ(db::update_card(card, d.id), 0);
    int32_t before = counter();
    EXPECT_EQ(confirm(d), ConfirmationOutcome::failed);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), msg::vat_code_without_revenue);
    EXPECT_EQ(counter(), before);
    EXPECT_TRUE(entries().empty());
}

TEST_F(DocumentConfirmationTest, theBalancingMatchesTheSummaryAndLeavesTheStampDutyWhole)
{
    StoredDocument d = invoice();
    // Three accounts at 22 % whose VATs round up: the summary's VAT, worked
    // out on their sum, is 0,01 lower, taken off the item with the largest VAT.
    d.rows = {article_row("22", "1", "0.35", "0.35"), article_row("22", "1", "0.35", "0.35", "08.02.001"),
              article_row("22", "1", "10.35", "10.35", "08.02.005"), article_row("ES15", "1", "5", "5")};
    d.master.transport_expenses = {};
    d.master.stamp_duty.euro = eur("2");
    d.figures = {};
    d.figures.vat_summary[0] = summary_line("22", "11.05", "2.43");
    d.figures.vat_summary[1] = summary_line("ES15", "5", "0");
    std::vector<PostingItem> items;
    ASSERT_EQ(posting_items(d, items), 0);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].vat, eur("0.08"));
    EXPECT_EQ(items[1].vat, eur("0.08"));
    EXPECT_EQ(items[2].vat, eur("2.27"));
    EXPECT_EQ(items[3].taxable, eur("5"));
    EXPECT_TRUE(items[4].stamp_duty);
    EXPECT_EQ(items[4].taxable, eur("2")); // not taken back by the balancing of ES15
}

TEST_F(DocumentConfirmationTest, aTypeWithoutNumberingTakesTheSharedCounter)
{
    DocumentType type = *find_by_code(DocumentType::by_code, "11");
    type.last_number[0] = -1;
    ASSERT_GT(db::put(type, type.header.id), 0);
    StoredDocument d = invoice();
    d.master.type_code.assign_cut("11");
    db::CardOf<FiscalDocument, FiscalDocumentRow> card{d.master, d.rows};
    ASSERT_EQ(db::update_card(card, d.id), 0);
    int32_t shared = counter("02");
    EXPECT_EQ(confirm(d), ConfirmationOutcome::confirmed);
    EXPECT_EQ(counter("02"), shared + 1);
    EXPECT_EQ(counter("11"), -1);
}

TEST_F(DocumentConfirmationTest, billsFollowTheTermsAndGroupOntoOpenBills)
{
    StoredDocument cash = invoice("CONT");
    EXPECT_EQ(create_document_bills(cash.master), 0);
    EXPECT_TRUE(bills().empty());

    change(company_state().status,
           [](SystemStatus& s) { s.document_options.set(SystemStatus::DocumentOptions::group_bills); });
    StoredDocument first = invoice("RB30FM"), second = invoice("RB30FM");
    first.master.number = 1;
    second.master.number = 2;
    ASSERT_EQ(create_document_bills(first.master), 0);
    ASSERT_EQ(create_document_bills(second.master), 0);
    std::vector<Bill> made = bills();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].amount.euro, eur("1069.80"));
    EXPECT_EQ(made[0].documents[0].document_number.view(), "1");
    EXPECT_EQ(made[0].documents[1].document_number.view(), "2");
}

// A duty on the bank receipts is the customer's to pay: the bills add up to
// the document's total, duty and all, as its open item does.
TEST_F(DocumentConfirmationTest, theBillsCarryTheStampDuty)
{
    StoredDocument d = invoice();
    d.master.stamp_duty.euro = eur("2");
    d.master.total.euro = eur("536.90");
    db::CardOf<FiscalDocument, FiscalDocumentRow> card{d.master, d.rows};
    ASSERT_TRUE(succeeded(db::update_card(card, d.id)));
    ASSERT_EQ(confirm(d), ConfirmationOutcome::confirmed);
    std::vector<Bill> made = bills();
    ASSERT_EQ(made.size(), 2u);
    Amount billed = made[0].amount.euro;
    billed += made[1].amount.euro;
    EXPECT_EQ(billed, eur("536.90"));
}

TEST_F(DocumentConfirmationTest, aReservationIsReleasedUnlessItsNumberIsStored)
{
    int32_t before = counter();
    {
        DocumentNumber number = DocumentNumber::reserve("02");
        ASSERT_TRUE(number);
        EXPECT_EQ(number.next(), before + 1);
    }
    DocumentNumber again = DocumentNumber::reserve("02");
    ASSERT_TRUE(again);
    EXPECT_EQ(again.next(), before + 1);
    // A number typed by hand below the counter leaves it where it is.
    ASSERT_EQ(again.store(before + 5, day(1, 3)), 0);
    ASSERT_EQ(again.store(before + 2, day(2, 3)), 0);
    again.release(before + 2);
    EXPECT_EQ(counter(), before + 5);
    EXPECT_FALSE(DocumentNumber::reserve("ZZ"));
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

TEST_F(DocumentConfirmationTest, thePrintCarriesItsTotalsOverThePages)
{
    set_confirmation_print(nullptr);
    StoredDocument d = invoice();
    for (int n = 0; n < 60; ++n)
        d.rows.push_back(article_row("22", "1", "1", "1"));
    ASSERT_EQ(print_fiscal_document(d, 7), 0);
    std::string text = printed();
    EXPECT_EQ(count_of(text, "Ferramenta Rossi"), count_of(text, "Pagina"));
    EXPECT_GT(count_of(text, "Pagina"), 1);
    EXPECT_EQ(count_of(text, "Totale a riportare"), count_of(text, "Pagina") - 1);
    EXPECT_EQ(count_of(text, "Riporto"), count_of(text, "Pagina") - 1);
    EXPECT_NE(text.find("P.IVA 02345678901"), std::string::npos);
    EXPECT_NE(text.find("N. 7"), std::string::npos);
    EXPECT_NE(text.find("534,90"), std::string::npos);
    EXPECT_EQ(count_of(text, "Ric. Bancaria"), 2); // the two maturities
}

// The note on when the VAT falls due follows the regime of the document's
// accounting causal.
TEST_F(DocumentConfirmationTest, theVatNoteFollowsTheCausalsRegime)
{
    set_confirmation_print(nullptr);
    StoredDocument d = invoice();
    using Regime = AccountingCausal::VatManagement;
    struct Case
    {
        Regime regime;
        std::string_view note;
    } cases[] = {{Regime::normal, "Operazione con IVA a esigibilita' immediata"},
                 {Regime::deferred_vat, "Operazione con IVA a esigibilita' differita (art. 7 Dl 185/2008)"},
                 {Regime::cash_vat, "Oper. con IVA per cassa ai sensi dell\x91"
                                    "art.32-bis del D.L. 83 del 22/06/2012"}};
    for (const Case& c : cases) {
        AccountingCausal causal = *find_by_code(AccountingCausal::by_code, "FV");
        causal.vat_management = c.regime;
        ASSERT_TRUE(succeeded(db::put(causal, causal.header.id)));
        ASSERT_EQ(print_fiscal_document(d, 7), 0);
        std::string text = printed();
        EXPECT_EQ(count_of(text, c.note), 1) << static_cast<int>(c.regime);
        EXPECT_EQ(count_of(text, "esigibilita'") + count_of(text, "per cassa"), 1);
    }
}

// Who carries the goods, their look, the packages and the weight print once,
// after the totals; a document that names none of it prints no such lines.
TEST_F(DocumentConfirmationTest, theTransportPrintsOnceUnderTheTotals)
{
    set_confirmation_print(nullptr);
    StoredDocument d = invoice();
    ASSERT_EQ(print_fiscal_document(d, 7), 0);
    EXPECT_EQ(count_of(printed(), "Trasporto a cura"), 0);

    using By = FiscalDocument::TransportBy;
    struct Case
    {
        By by;
        std::string_view party;
    } cases[] = {
        {By::sender, "Mittente"}, {By::recipient, "Destinatario"}, {By::carrier, "Corriere Veloce Srl"}};
    for (int n = 0; n < 60; ++n)
        d.rows.push_back(article_row("22", "1", "1", "1"));
    d.master.carrier_name.assign_cut("Corriere Veloce Srl");
    d.master.package_count = 3;
    d.master.weight_text.assign_cut("12,5 kg");
    d.master.goods_appearance.assign_cut("Scatole");
    for (const Case& c : cases) {
        d.master.transport_by = c.by;
        EXPECT_EQ(shipping_party_text(d.master), c.party);
        ASSERT_EQ(print_fiscal_document(d, 7), 0);
        std::string text = printed();
        EXPECT_GT(count_of(text, "Pagina"), 1);
        EXPECT_EQ(count_of(text, "Trasporto a cura"), 1);
        size_t transport = text.find("Trasporto a cura");
        EXPECT_GT(transport, text.find("TOTALE DOCUMENTO"));
        EXPECT_NE(text.find(std::string(c.party), transport), std::string::npos);
        EXPECT_EQ(count_of(text, "12,5 kg"), 1);
        EXPECT_EQ(count_of(text, "Scatole"), 1);
    }
    d.master.transport_by = By::none;
    EXPECT_EQ(shipping_party_text(d.master), "");
}

// Where the company sums quantities by product category, the first five
// categories the rows name print with their quantities; a sixth does not.
TEST_F(DocumentConfirmationTest, theQuantitiesOfFiveCategoriesPrintUnderTheTotals)
{
    set_confirmation_print(nullptr);
    StoredDocument d = invoice();
    for (std::string_view code : {"CAT1", "CAT2", "CAT3", "CAT4", "CAT5", "CAT6", "CAT1"}) {
        FiscalDocumentRow row = article_row("22", "4", "1", "1");
        row.category_code.assign_cut(code);
        d.rows.push_back(row);
    }
    ASSERT_EQ(print_fiscal_document(d, 7), 0);
    EXPECT_EQ(count_of(printed(), "Quantit\xe0 per categoria"), 0) << "not asked";

    change(company_state().status, [](SystemStatus& s) { s.quantity_subtotals = 1; });
    ASSERT_EQ(print_fiscal_document(d, 7), 0);
    std::string text = printed();
    size_t heading = text.find("Quantit\xe0 per categoria");
    ASSERT_NE(heading, std::string::npos);
    std::string quantities = text.substr(heading);
    EXPECT_EQ(count_of(quantities, "CAT"), 5);
    EXPECT_EQ(count_of(quantities, "CAT6"), 0);
    EXPECT_EQ(count_of(quantities, "8,"), 1) << "CAT1's two rows of 4";
}

// A customer gone from the archive: the document still prints with its own
// name and address, and the error log tells which code named none.
TEST_F(DocumentConfirmationTest, aCustomerGoneIsLoggedAndTheDocumentPrintsItsOwnAddress)
{
    set_confirmation_print(nullptr);
    static std::vector<std::pair<Tag, std::string>> logged;
    logged.clear();
    set_error_log([](Tag context, Result, std::string_view text) { logged.emplace_back(context, text); });
    StoredDocument d = invoice();
    ASSERT_EQ(print_fiscal_document(d, 7), 0);
    EXPECT_TRUE(logged.empty());
    d.master.customer_code.assign_cut("C09999");
    ASSERT_EQ(print_fiscal_document(d, 7), 0);
    set_error_log(nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, Tag("PODF"));
    EXPECT_EQ(logged[0].second, "C09999");
    EXPECT_NE(printed().find("Via dei Mille 12"), std::string::npos);
}

// The type's copies, each numbered; a count outside 1 to 99 prints one.
TEST_F(DocumentConfirmationTest, theTypesCopiesPrintOneAfterAnother)
{
    set_confirmation_print(nullptr);
    StoredDocument d = invoice();
    struct Case
    {
        int16_t copies;
        int pages;
    } cases[] = {{0, 1}, {120, 1}, {1, 1}, {3, 3}};
    for (const Case& c : cases) {
        DocumentType type = *find_by_code(DocumentType::by_code, d.master.type_code.view());
        type.copies = c.copies;
        ASSERT_TRUE(succeeded(db::put(type, type.header.id)));
        ASSERT_EQ(print_fiscal_document(d, 7), 0);
        std::string text = printed();
        EXPECT_EQ(count_of(text, "TOTALE DOCUMENTO"), c.pages) << c.copies;
        EXPECT_EQ(count_of(text, "Copia "), c.pages > 1 ? c.pages : 0) << c.copies;
        if (c.pages == 3) {
            EXPECT_LT(text.find("Copia 2 di 3"), text.find("Copia 3 di 3"));
        }
    }
}

// A later copy whose page the printer cannot begin is told and logged as the
// first one would be, and the print ends with the printer's failure.
TEST_F(DocumentConfirmationTest, aLaterCopyThePrinterCannotBeginEndsThePrintWithItsFailure)
{
    set_confirmation_print(nullptr);
    StoredDocument d = invoice();
    DocumentType type = *find_by_code(DocumentType::by_code, d.master.type_code.view());
    type.copies = 3;
    ASSERT_TRUE(succeeded(db::put(type, type.header.id)));
    RefusingPrinterSlot printer(2);
    reports().clear();
    EXPECT_EQ(print_fiscal_document(d, 7), page_not_begun);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].context, Tag("OPPG"));
}

// Where the program obliterates fiscal documents, each copy's page is struck
// out from below its last line down to its footer; otherwise it is left blank.
TEST_F(DocumentConfirmationTest, eachCopyIsStruckOutBelowItsLastLineWhereTheProgramObliterates)
{
    set_confirmation_print(nullptr);
    StoredDocument d = invoice();
    DocumentType type = *find_by_code(DocumentType::by_code, d.master.type_code.view());
    type.copies = 2;
    ASSERT_TRUE(succeeded(db::put(type, type.header.id)));
    ProgramConfig before = program_config();
    for (bool obliterated : {false, true}) {
        program_config().document_options.set(ProgramConfig::DocumentOptions::obliterate_documents,
                                              obliterated);
        ASSERT_EQ(print_fiscal_document(d, 7), 0);
        std::string text = printed();
        std::string stroke(40, '*');
        int strokes = 0;
        for (size_t at = text.find(stroke); at != std::string::npos;
             at = text.find(stroke, text.find_first_not_of('*', at)))
            ++strokes;
        EXPECT_EQ(strokes, obliterated ? 2 : 0);
        if (obliterated) {
            EXPECT_GT(text.find(stroke), text.find("TOTALE DOCUMENTO"));
            EXPECT_LT(text.find(stroke), text.find("Copia 2 di 2"));
        }
    }
    program_config() = before;
}

// A label for each package, one when the document gives none, each numbered;
// only the box of who carries the goods is marked.
TEST_F(DocumentConfirmationTest, theParcelLabelsNumberEachPackageAndMarkWhoCarries)
{
    FiscalDocument d = invoice().master;
    for (int16_t packages : {0, -1})
        EXPECT_EQ((d.package_count = packages, parcel_label_count(d)), 1);
    d.package_count = 3;
    EXPECT_EQ(parcel_label_count(d), 3);
    EXPECT_EQ(parcel_label(d, 2, 3).package_text.view(), "Collo 2 di 3");

    using By = FiscalDocument::TransportBy;
    struct Case
    {
        By by;
        std::string_view marks;
    } cases[] = {{By::none, "[ ][ ][ ]"},
                 {By::sender, "[X][ ][ ]"},
                 {By::recipient, "[ ][X][ ]"},
                 {By::carrier, "[ ][ ][X]"}};
    for (const Case& c : cases) {
        d.transport_by = c.by;
        ParcelLabel label = parcel_label(d, 1, 1);
        std::string marks = std::string(label.sender_mark.view()) + std::string(label.recipient_mark.view()) +
                            std::string(label.carrier_mark.view());
        EXPECT_EQ(marks, c.marks) << static_cast<int>(c.by);
    }
}

// Where the company prints the lots on a sheet of their own, the lots that the
// document's rows took follow it, under each row's article: printed into a
// file, in a file of their own beside the document's, a page for each copy.
// A document whose rows took none, or a company that does not ask, prints no
// sheet.
TEST_F(DocumentConfirmationTest, theLotsOfTheRowsFollowOnASheetWhereTheCompanyAsksIt)
{
    set_confirmation_print(nullptr);
    StoredDocument d = invoice();
    std::span<const unsigned char> key(reinterpret_cast<const unsigned char*>(&d.id), sizeof d.id);
    db::Found<StockMovement> movement = db::find<StockMovement>(StockMovement::by_document_id.number, key);
    ASSERT_TRUE(movement) << "the save makes the document's movement";
    change(company_state().status,
           [](SystemStatus& s) { s.lot_printing.set(SystemStatus::LotPrinting::attached_sheet); });
    ASSERT_EQ(print_fiscal_document(d, 7), 0);
    EXPECT_EQ(count_of(printed(), "Lotti e matricole"), 0) << "no lots, no sheet";
    EXPECT_EQ(folder.read("_allegato.txt"), "");

    db::CardOf<Lot> lot;
    lot.master.article_code.assign_cut(invoice_article);
    lot.master.lot_code.assign_cut("L2026-07");
    Result lot_id = db::add_card(lot);
    ASSERT_GT(lot_id, 0);
    db::LotMovementCard lots;
    lots.master.kind = LotMovement::Kind::unload;
    LotMovementRow taken{};
    taken.lot_id = lot_id;
    taken.quantity = Quantity::from_text("1");
    taken.movement_id = movement->header.id;
    taken.movement_row_number = 2;
    lots.rows.push_back(taken);
    ASSERT_GT(db::save_lot_movement(lots, 0), 0);

    DocumentType type = *find_by_code(DocumentType::by_code, d.master.type_code.view());
    type.copies = 2;
    ASSERT_TRUE(succeeded(db::put(type, type.header.id)));
    ASSERT_EQ(print_fiscal_document(d, 7), 0);
    std::string text = printed();
    EXPECT_EQ(count_of(text, "TOTALE DOCUMENTO"), 2) << "the document itself still prints";
    EXPECT_EQ(count_of(text, "L2026-07"), 0);
    std::string sheet = folder.read("_allegato.txt");
    EXPECT_EQ(count_of(sheet, "Lotti e matricole"), 2);
    EXPECT_EQ(count_of(sheet, "L2026-07"), 2);
    EXPECT_LT(sheet.find("Copia 1 di 2"), sheet.find("Copia 2 di 2"));
    EXPECT_EQ(count_of(sheet, "TOTALE DOCUMENTO"), 0);
    type.copies = 1;
    ASSERT_TRUE(succeeded(db::put(type, type.header.id)));

    change(company_state().status,
           [](SystemStatus& s) { s.lot_printing.set(SystemStatus::LotPrinting::attached_sheet, false); });
    ASSERT_EQ(print_fiscal_document(d, 7), 0);
    EXPECT_EQ(count_of(printed(), "L2026-07"), 0);

    // As lines under the rows: the lot follows the row that took it, before the totals.
    change(company_state().status,
           [](SystemStatus& s) { s.lot_printing.set(SystemStatus::LotPrinting::extra_rows); });
    ASSERT_EQ(print_fiscal_document(d, 7), 0);
    text = printed();
    EXPECT_EQ(count_of(text, "Lotti e matricole"), 0);
    EXPECT_EQ(count_of(text, "L2026-07"), 1);
    EXPECT_LT(text.find("L2026-07"), text.find("TOTALE DOCUMENTO"));
    EXPECT_GT(text.find("L2026-07"), text.find("300,00")) << "under the second row";
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// What each kind writes when it is confirmed: a pro forma only its number, a
// credit note its entry without bills or payment, an invoice all of it; and
// the books agree with what was posted.
TEST_F(DocumentConfirmationTest, eachKindWritesWhatItShouldAndTheBooksAgree)
{
    struct Case
    {
        std::string_view type, causal, suffix;
        Kind kind;
        size_t entries, bills;
    } cases[] = {{"04", "FV", "", Kind::pro_forma, 0, 0},
                 // Its own numbering: the starter's suffix keeps its open item apart from invoice 1's.
                 {"03", "NCV", "NC", Kind::credit_note, 1, 0},
                 {"02", "FV", "", Kind::invoice, 1, 2}};
    size_t entries_before = 0, bills_before = 0;
    for (const Case& c : cases) {
        StoredDocument d = invoice();
        d.master.type_code.assign_cut(c.type);
        d.master.kind = c.kind;
        d.master.accounting_causal_code.assign_cut(c.causal);
        // The suffix comes from the type, as the card takes it.
        d.master.suffix = find_by_code(DocumentType::by_code, c.type)->suffix;
        EXPECT_EQ(d.master.suffix, c.suffix) << c.type;
        db::CardOf<FiscalDocument, FiscalDocumentRow> card{d.master, d.rows};
        ASSERT_EQ(db::update_card(card, d.id), 0);
        int32_t before = counter(c.type);
        EXPECT_EQ(confirm(d), ConfirmationOutcome::confirmed) << c.type;
        EXPECT_EQ(counter(c.type), before + 1) << c.type;
        EXPECT_EQ(entries().size() - entries_before, c.entries) << c.type;
        EXPECT_EQ(bills().size() - bills_before, c.bills) << c.type;
        entries_before = entries().size();
        bills_before = bills().size();
    }
    BalanceDifferences differences = find_balance_differences(true);
    EXPECT_EQ(differences.error, 0);
    EXPECT_TRUE(differences.accounts.empty());
    EXPECT_TRUE(find_reconciliation_differences().empty());
}

TEST_F(DocumentConfirmationTest, aPaidInvoicePostsItsCashPaymentWithIt)
{
    change(company_state().status, [](SystemStatus& s) { s.post_cash_payment = 1; });
    StoredDocument d = invoice("CONT");
    EXPECT_EQ(confirm(d), ConfirmationOutcome::confirmed);
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_TRUE(bills().empty());
    // The payment closes the invoice's open item: the customer owes nothing.
    EXPECT_TRUE(find_reconciliation_differences().empty());
    Amount debit, credit;
    for (const JournalRow& row : testing::stored_records<JournalRow>(1)) {
        if (row.debit_account == "C00001")
            debit += row.debit_amount;
        if (row.credit_account == "C00001")
            credit += row.credit_amount;
    }
    EXPECT_EQ(debit, eur("534.90"));
    EXPECT_EQ(credit, eur("534.90"));
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// Another station holds the type "02" until told to let it go.
class OtherStation
{
public:
    explicit OtherStation(int32_t type_id)
        : thread_([this, type_id] {
              int32_t client = 0;
              (void)VDXInternalLogin(0, 0, 0, &client);
              locked_ = succeeded(VDXLock(DocumentType::tag, type_id));
              ready_ = true;
              while (!release_)
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              (void)VDXUnlock(DocumentType::tag, type_id);
              (void)VDXLogout();
          })
    {
        while (!ready_)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~OtherStation()
    {
        release_ = true;
        thread_.join();
    }
    bool locked() const { return locked_; }
    void let_go() { release_ = true; }

private:
    std::atomic<bool> ready_ = false, release_ = false, locked_ = false;
    std::thread thread_;
};

TEST_F(DocumentConfirmationTest, aTypeHeldElsewhereIsWaitedForOrGivenUp)
{
    int32_t type_id = find_by_code(DocumentType::by_code, "02")->header.id;
    {
        OtherStation other(type_id);
        ASSERT_TRUE(other.locked());
        set_number_wait([](int) { return false; }); // the user stops at once
        EXPECT_FALSE(DocumentNumber::reserve("02"));
    }
    OtherStation other(type_id);
    std::vector<int> calls;
    set_number_wait([&](int elapsed) {
        calls.push_back(elapsed);
        if (elapsed > 100)
            other.let_go();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        return elapsed >= 0;
    });
    DocumentNumber number = DocumentNumber::reserve("02");
    set_number_wait(nullptr);
    ASSERT_TRUE(number);
    EXPECT_EQ(number.next(), counter() + 1);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), 0);
    EXPECT_EQ(calls.back(), -1);
    std::string tries;
    for (const ActivityEntry& entry : testing::stored_records<ActivityEntry>(1))
        if (entry.context.view().starts_with("LCK"))
            tries += entry.context.str() + " ";
    EXPECT_EQ(tries, "LCK1 LCK1 LCK2 "); // the stop, then the wait
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// The sale and its payment are one: a payment that cannot be written takes
// the sale with it, so that a retry does not post the sale twice.
TEST_F(DocumentConfirmationTest, aRefusedPaymentEntryUndoesTheSaleToo)
{
    change(company_state().status, [](SystemStatus& s) { s.post_cash_payment = 1; });
    change(company_state().fixed, [](FixedCodes& f) { f.cash_account.assign_cut("99.99.999"); });
    StoredDocument d = invoice("CONT");
    int32_t before = counter();
    EXPECT_LT(post_document(d), 0);
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(confirm(d), ConfirmationOutcome::failed);
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(counter(), before);
}

TEST_F(DocumentConfirmationTest, aCustomerOverCreditIsRefusedBeforeAnythingPrints)
{
    StoredDocument d = invoice();
    d.master.credit_status = FiscalDocument::CreditStatus::to_authorise;
    db::CardOf<FiscalDocument, FiscalDocumentRow> card{d.master, d.rows};
    ASSERT_EQ(db::update_card(card, d.id), 0);
    change(company_state().status,
           [](SystemStatus& s) { s.document_options.set(SystemStatus::DocumentOptions::credit_control); });
    EXPECT_EQ(confirm(d), ConfirmationOutcome::refused);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), msg::credit_exceeded);
    EXPECT_TRUE(printed_numbers.empty());
    // Without the credit control the same document is confirmed.
    change(company_state().status, [](SystemStatus& s) {
        s.document_options.set(SystemStatus::DocumentOptions::credit_control, false);
    });
    EXPECT_EQ(confirm(d), ConfirmationOutcome::confirmed);
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// Goods given away post only their VAT: the rows keep no taxable, and the
// taxable is not balanced against the summary.
TEST_F(DocumentConfirmationTest, aGiftPostsOnlyItsVat)
{
    StoredDocument d = invoice("CONT");
    d.master.warehouse_causal_code.assign_cut("OMA");
    db::CardOf<FiscalDocument, FiscalDocumentRow> card{d.master, d.rows};
    ASSERT_EQ(db::update_card(card, d.id), 0);
    Result posted = post_document(d);
    ASSERT_GT(posted, 0);
    Amount taxable, vat;
    for (const JournalRow& row : testing::stored_records<JournalRow>(1))
        if (row.master_id == posted && row.flags.has(JournalRow::Flags::vat_row)) {
            taxable += row.taxable;
            vat += row.vat;
        }
    EXPECT_EQ(taxable, eur("0"));
    EXPECT_EQ(vat, eur("69.90"));
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// A user without the right to confirm still prints the document, and is not asked.
TEST_F(DocumentConfirmationTest, withoutTheRightTheDocumentIsOnlyPrinted)
{
    User& user = company_state().user;
    User kept = user;
    user = {};
    user.right_tags[0] = static_cast<int32_t>(Tag("COFA").value);
    user.rights[0] = {};
    bool asked = false;
    prompts().ask_text = [&](std::string_view, Tag) {
        asked = true;
        return 0;
    };
    StoredDocument d = invoice();
    int32_t before = counter();
    EXPECT_EQ(confirm(d), ConfirmationOutcome::printed);
    EXPECT_FALSE(asked);
    EXPECT_EQ(printed_numbers.size(), 1u);
    EXPECT_EQ(counter(), before);
    EXPECT_TRUE(entries().empty());
    user = kept;
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// A company that passes its postings to another system sends the entries out
// through the exchange file instead of the books; read back, they are the entries.
TEST_F(DocumentConfirmationTest, PostingsSentOutGoToTheExchangeFileAndComeBackAsTheEntries)
{
    // The journal's card, which writes and reads the exchange lines.
    register_program_areas();
    ASSERT_EQ(unload_archive(), 0);
    ASSERT_EQ(open(), 0);
    change(company_state().status, [](SystemStatus& s) {
        s.post_cash_payment = 1;
        s.posting_destination.set(SystemStatus::PostingDestination::export_as_text);
    });
    StoredDocument d = invoice("CONT");
    EXPECT_EQ(confirm(d), ConfirmationOutcome::confirmed);
    EXPECT_TRUE(entries().empty()) << "nothing in the books";
    std::optional<FileSpec> outgoing = outgoing_folder(false);
    ASSERT_TRUE(outgoing);
    FileSpec sent;
    ASSERT_EQ(file_in(*outgoing, "600_primanota.txt", sent), 0);
    std::string text;
    ASSERT_EQ(read_file_text(sent, text), 0);
    EXPECT_EQ(text.compare(0, 2, "3\t"), 0) << "the sale as a VAT entry: " << text;
    EXPECT_NE(text.find("\r\n1\t"), std::string::npos) << "the payment as a general entry";

    ArchiveDesc* desc = get_archive_desc(JournalEntry::tag);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(import_exchange_file(sent, *desc, nullptr, {}), (ImportCounts{2, 0, 0}));
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_TRUE(find_reconciliation_differences().empty()) << "the payment closes the invoice's open item";

    // A file that cannot be written refuses the confirmation: nothing is lost unseen.
    ASSERT_EQ(FADeleteFile(&sent), 0);
    std::string folder_path;
    ASSERT_EQ(system_path(*outgoing, folder_path), 0);
    std::filesystem::create_directories(std::filesystem::path(folder_path) / "600_primanota.txt");
    StoredDocument second = invoice("CONT");
    int32_t before = counter();
    EXPECT_EQ(confirm(second), ConfirmationOutcome::failed);
    EXPECT_EQ(counter(), before);
    EXPECT_EQ(entries().size(), 2u);
}

} // namespace
} // namespace velto::testing
