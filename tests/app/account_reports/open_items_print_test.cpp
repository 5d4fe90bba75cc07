// The maturity lists over a few open items of March 2026: a supplier's
// invoice of 1.220,00 in two instalments and its credit note of 122,00, and
// two customers' invoices, one of them paid in part.
#include "../print/archive_print_fixture.h"
#include "../shell/damaged_record.h"
#include "app/account_reports/open_items_print.h"
#include "app/account_reports/statements.h"
#include "app/print/print_run.h"
#include "database/cards.h"
#include "records/agent.h"
#include "records/customer_supplier.h"
#include "records/open_item_row.h"
#include "records/payment_terms.h"

namespace velto::testing {
namespace {

// Fills the euro half of the pair and leaves the other half empty; a test that needs lire gives
// both amounts itself.
AmountPair euros(std::string_view text)
{
    return {Amount{}, Amount::from_text(text)};
}

// Each test starts from five items. On 10 April the supplier is owed 1.220,00 less the credit note
// of 122,00, which makes 1.098,00; the customers owe 200,00 and 500,00, together 700,00; the fifth
// item is settled. Most totals expected below come from these figures, so a change to an item here
// moves them.
class OpenItemPrints : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        EXPECT_EQ(db::Server::instance().describe(db::archive_desc(OpenItemRow::archive)), 0);
        ArchivePrintTest::SetUp();
        // The prints take no date from the tests, so the clock decides what is overdue: the
        // instalments of 31 March are, and so are those of 10 April itself.
        set_test_time(10, 4, 9, 0, 0);
        for (auto [code, name] : {std::pair{"C00001", "Bianchi Mario"},
                                  {"C00002", "Rossi Anna"},
                                  {"F00001", "Autonoleggi Verdi"}}) {
            db::CardOf<CustomerSupplier> party{blank_record<CustomerSupplier>()};
            party.master.code.assign_cut(code);
            party.master.name.assign_cut(name);
            party.master.summary_account_position = 1;
            ASSERT_GT(db::add_card(party), 0);
        }
        // The first half falls due on the day of the test and the second 30 days later, so one
        // invoice has both an overdue part and a part still to come.
        add_item("F00001", "A1", "FA", "1220,00", {{day(10, 4), "610,00"}, {day(10, 5), "610,00"}});
        add_item("F00001", "N1", "NCA", "-122,00", {{day(10, 4), "-122,00"}});
        add_item("C00001", "7", "FV", "300,00", {{day(31, 3), "300,00"}}, "100,00");
        add_item("C00002", "9", "FV", "500,00", {{day(31, 3), "500,00"}});
        add_item("C00002", "10", "FV", "50,00", {{day(30, 4), "50,00"}}, "50,00"); // settled
    }
    struct Due
    {
        DayNumber date;
        const char* amount;
    };
    // Stores an item with the instalments given and, when something is paid, one payment row of 20
    // March. The payment lowers the balance but not the instalments: item 7 keeps its instalment
    // of 300,00 with a balance of 200,00, and the prints must work out what is still open.
    static void add_item(std::string_view party, std::string_view number, std::string_view causal,
                         std::string_view total, std::initializer_list<Due> dues, std::string_view paid = {})
    {
        db::CardOf<OpenItem, OpenItemRow> card;
        OpenItem& item = card.master;
        item.party_code.assign_cut(party);
        item.document_year.assign_cut("26");
        item.document_number.assign_cut(number);
        item.document_date = day(10, 3);
        item.causal_code.assign_cut(causal);
        item.taxable = item.total = item.balance = euros(total);
        // This must follow the line that sets the balance to the whole total. For item 10 it gives
        // 50,00 less 50,00, a settled item that stays in the archive.
        if (!paid.empty())
            item.balance.euro = item.total.euro - Amount::from_text(paid);
        item.due_date_kind = OpenItem::DueDateKind::preset;
        size_t n = 0;
        // The instalments fill the item's places from the first, so the list must not be longer
        // than the places it has.
        for (const Due& due : dues)
            item.installments[n++] = {due.date, euros(due.amount)};
        if (!paid.empty()) {
            OpenItemRow row{};
            row.date = day(20, 3);
            row.causal_code.assign_cut("INC");
            row.amount = euros(paid);
            // The row's amount stays positive and the flag makes it a reduction; the archive list
            // shows it as -100,00.
            row.flags.set(OpenItemRow::Flags::subtracts, true);
            card.rows.push_back(row);
        }
        ASSERT_GT(db::add_card(card), 0) << number;
    }

    struct Payment
    {
        DayNumber date;
        const char* amount;
    };
    // An item of 100,00 of 10 March, paid by the rows given.
    static void add_paid_item(std::string_view party, std::string_view number,
                              std::initializer_list<Payment> payments)
    {
        // Unlike add_item this sets neither instalments nor the kind of due date, and takes
        // several payments, each with its own date, as the average of the days to pay needs.
        db::CardOf<OpenItem, OpenItemRow> card;
        OpenItem& item = card.master;
        item.party_code.assign_cut(party);
        item.document_year.assign_cut("26");
        item.document_number.assign_cut(number);
        item.document_date = day(10, 3);
        item.causal_code.assign_cut("FV");
        item.taxable = item.total = item.balance = euros("100,00");
        for (const Payment& payment : payments) {
            OpenItemRow row{};
            row.date = payment.date;
            row.causal_code.assign_cut("INC");
            row.amount = euros(payment.amount);
            row.flags.set(OpenItemRow::Flags::subtracts, true);
            card.rows.push_back(row);
            // Each payment lowers the balance left by the one before: 60,00 and then 40,00 bring
            // 100,00 to zero.
            item.balance.euro = item.balance.euro - Amount::from_text(payment.amount);
        }
        ASSERT_GT(db::add_card(card), 0) << number;
    }

    // Everything but the kind stays at its default, which leaves the range open; a test narrows
    // its own copy.
    static OpenItemOptions options(OpenItemPrint kind)
    {
        OpenItemOptions made;
        made.kind = kind;
        return made;
    }

    // Gives the printed lines that hold the text, in print order and without trailing blanks. No
    // match gives an empty list, which is why callers check the size or use at(), which throws,
    // before they read a line.
    std::vector<std::string> lines_with(std::string_view text) const
    {
        std::vector<std::string> found;
        std::string all = printed();
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find('\n', start);
            // On a last line without a newline the length is far too large, and substr cuts it to
            // what remains.
            std::string line = all.substr(start, end - start);
            // The search runs on the line before its blanks are cut, so a text that ends in blanks
            // can match too.
            if (line.find(text) != std::string::npos)
                found.push_back(line.substr(0, line.find_last_not_of(" \r") + 1));
            start = end == std::string::npos ? all.size() : end + 1;
        }
        return found;
    }
};

// The credit note must lower what is owed: 610,00 - 122,00 + 610,00 makes 1098,00 in all, and
// 610,00 - 122,00 makes 488,00 by 10 April.
TEST_F(OpenItemPrints, ACreditNoteKeepsItsSignAmongTheSuppliersInstalments)
{
    std::vector<AccountMaturities> groups =
        gather_maturities(options(OpenItemPrint::supplier_maturities), day(10, 4));
    ASSERT_EQ(groups.size(), 1u);
    const AccountMaturities& supplier = groups[0];
    EXPECT_EQ(supplier.party, "F00001");
    std::vector<std::string> open;
    for (const business::MaturityRecord& record : supplier.records)
        open.push_back(record.document_number + " " + record.open.euro.text());
    // The order is by due date, so the credit note of 10 April stands between the two instalments
    // of the invoice.
    EXPECT_EQ(open, (std::vector<std::string>{"A1 610,00", "N1 -122,00", "A1 610,00"}));
    EXPECT_EQ(supplier.total.euro.text(), "1098,00");
    EXPECT_EQ(supplier.overdue.euro.text(), "488,00") << "what falls due by the limit, the credit note too";

    ASSERT_EQ(print_open_items(options(OpenItemPrint::supplier_maturities)), 0);
    EXPECT_EQ(count_of(printed(), "610,00          610,00"), 2) << printed();
    EXPECT_EQ(lines_with("-122,00").size(), 1u);
    EXPECT_EQ(lines_with("Totale generale").at(0).find("-"), std::string::npos);
}

// Each case changes one limit from an open range and names the accounts that must remain, so a
// failure points at the limit concerned.
TEST_F(OpenItemPrints, TheSelectionLeavesOutSettledItemsOtherAccountsAndLaterDates)
{
    struct Case
    {
        const char* what;
        OpenItemRangePageBuffer range;
        std::vector<std::string> parties;
        OpenItemPrint kind = OpenItemPrint::customer_maturities;
    };
    OpenItemRangePageBuffer second{};
    second.from_party.assign_cut("C00002");
    OpenItemRangePageBuffer first{};
    first.to_party.assign_cut("C00001");
    OpenItemRangePageBuffer march{};
    // Both open instalments fall on 31 March itself, so this case also shows that the last day is
    // included.
    march.to_date = day(31, 3);
    OpenItemRangePageBuffer april{};
    // The one customers' instalment after this date is item 10's of 30 April, which is paid in
    // full, so nothing is left.
    april.from_date = day(1, 4);
    // In the last case the kind takes in suppliers too, but F00001 comes after C00001 in code
    // order and the upper limit leaves it out.
    for (const Case& c : {Case{"every customer; the settled item gives nothing", {}, {"C00001", "C00002"}},
                          Case{"from the second customer", second, {"C00002"}},
                          Case{"up to the first customer", first, {"C00001"}},
                          Case{"instalments up to March", march, {"C00001", "C00002"}},
                          Case{"instalments from April: none", april, {}},
                          Case{"a summary of both, up to the first customer",
                               first,
                               {"C00001"},
                               OpenItemPrint::both_summary}}) {
        OpenItemOptions asked = options(c.kind);
        asked.range = c.range;
        std::vector<std::string> parties;
        for (const AccountMaturities& group : gather_maturities(asked, day(10, 4)))
            for (const business::MaturityRecord& record : group.records)
                parties.push_back(record.party);
        // An account gives one party for each of its records, so the list is sorted and its
        // repeats dropped before the comparison.
        std::sort(parties.begin(), parties.end());
        parties.erase(std::unique(parties.begin(), parties.end()), parties.end());
        EXPECT_EQ(parties, c.parties) << c.what;
    }
}

// Two customers fall due on 31 March: the date stands on the first line alone, and the subtotal is
// 200,00 + 500,00. The settled item of 30 April opens no day of its own, so there is one subtotal.
TEST_F(OpenItemPrints, TheListByDatePrintsADayOnceWithItsSubtotal)
{
    ASSERT_EQ(print_open_items(options(OpenItemPrint::customers_by_date)), 0);
    std::vector<std::string> march = lines_with("31/03/2026");
    ASSERT_EQ(march.size(), 1u) << printed();
    EXPECT_NE(march[0].find("C00001"), std::string::npos) << "the first of the day carries the date";
    ASSERT_EQ(lines_with("Totale del giorno").size(), 1u);
    EXPECT_NE(lines_with("Totale del giorno")[0].find("700,00"), std::string::npos);
}

// The overdue amounts are 200,00 for C00001 and 500,00 for C00002, so a range from 300,00 to
// 1.000,00 keeps the second account.
TEST_F(OpenItemPrints, TotalsOnlyKeepTheAccountsWhoseOverdueIsInTheRange)
{
    OpenItemOptions asked = options(OpenItemPrint::customer_maturities);
    asked.style = MaturityStyle::totals_only;
    ASSERT_EQ(print_open_items(asked), 0);
    EXPECT_EQ(lines_with("Bianchi").size(), 1u);
    EXPECT_EQ(lines_with("Rossi Anna").size(), 1u);

    asked.range.from_overdue = euros("300,00");
    asked.range.to_overdue = euros("1000,00");
    ASSERT_EQ(print_open_items(asked), 0);
    EXPECT_TRUE(lines_with("Bianchi").empty()) << printed();
    ASSERT_EQ(lines_with("Totale generale").size(), 1u);
    EXPECT_NE(lines_with("Totale generale")[0].find("500,00"), std::string::npos) << "only the account shown";

    asked.style = MaturityStyle::top_fifty;
    // The range must be open again: with the first customer filtered out its position would be
    // npos, and the comparison of positions below would hold without proving any order.
    asked.range = {};
    ASSERT_EQ(print_open_items(asked), 0);
    std::string all = printed();
    EXPECT_LT(all.find("Rossi Anna"), all.find("Bianchi")) << "the largest overdue first";
}

TEST_F(OpenItemPrints, AListPrintsInTheCurrencyChosenForIt)
{
    FileSpec file = folder.spec("stampa.txt");
    // The answer chooses lire and must name the file that printed() reads, since it replaces the
    // fixture's own answer.
    set_destination_answer([file](PrintJobState& job) {
        job.disk_kind = DiskKind::text;
        job.output_file = file;
        job.euro = false; // "Importi in lire"
        return PrintDestination::disk;
    });
    db::CardOf<OpenItem, OpenItemRow> card;
    card.master.party_code.assign_cut("C00001");
    card.master.document_year.assign_cut("26");
    card.master.document_number.assign_cut("L1");
    card.master.document_date = day(10, 3);
    // The item holds both currencies, and 1.000,00 euro at 1936,27 is 1.936.270 lire, so the text
    // found tells which of the two was printed.
    card.master.total = card.master.balance = {Amount::from_text("1936270"), Amount::from_text("1000,00")};
    card.master.due_date_kind = OpenItem::DueDateKind::preset;
    card.master.installments[0] = {day(31, 3), card.master.total};
    ASSERT_GT(db::add_card(card), 0);
    OpenItemOptions asked = options(OpenItemPrint::customer_maturities);
    // Item 7 of the same customer has no lire amount and adds nothing to the total, while the
    // limit keeps the other customer out; the total is therefore that of L1 alone.
    asked.range.to_party.assign_cut("C00001");
    ASSERT_EQ(print_open_items(asked), 0);
    EXPECT_NE(lines_with("L1").at(0).find("1.936.270       1.936.270"), std::string::npos) << printed();
    EXPECT_NE(lines_with("Totale generale").at(0).find("Totale       1.936.270"), std::string::npos);
    EXPECT_EQ(count_of(printed(), "1.000,00"), 0) << "no euro amount";
}

// Unlike the maturity lists, the archive also shows the settled item: three customers' invoices,
// two of them with a payment row.
TEST_F(OpenItemPrints, TheArchiveListsSettledItemsWithTheirRows)
{
    ASSERT_EQ(print_open_items(options(OpenItemPrint::archive)), 0);
    EXPECT_EQ(lines_with("FV").size(), 3u) << printed();
    EXPECT_EQ(lines_with("INC").size(), 2u) << "each payment under its item";
    EXPECT_NE(lines_with("INC")[0].find("-100,00"), std::string::npos) << "a payment takes its causal's sign";

    (void)db::Server::instance().describe(db::archive_desc(PaymentTerms::archive));
    PaymentTerms terms{};
    terms.code.assign_cut("RB30");
    ASSERT_GT(db::put(terms, 0), 0);
    db::CardOf<OpenItem, OpenItemRow> card;
    card.master.party_code.assign_cut("C00002");
    card.master.document_year.assign_cut("26");
    card.master.document_number.assign_cut("R1");
    card.master.document_date = day(10, 3);
    card.master.causal_code.assign_cut("FV");
    card.master.payment_terms_code.assign_cut("RB30");
    card.master.total = card.master.balance = euros("70,00");
    ASSERT_GT(db::add_card(card), 0);
    // R1 is the one item that carries these terms, so of the four customers' invoices now stored a
    // single one may print.
    OpenItemOptions asked = options(OpenItemPrint::archive);
    asked.range.payment_terms.assign_cut("RB30");
    ASSERT_EQ(print_open_items(asked), 0);
    ASSERT_EQ(lines_with("FV").size(), 1u) << "only the items of the payment terms asked for\n" << printed();
    EXPECT_NE(lines_with("FV")[0].find("R1"), std::string::npos);
}

// Both customers have an instalment of 31 March overdue, hence two totals. The item added here
// falls due on 30 April, after the day of the test.
TEST_F(OpenItemPrints, AReminderAsksEachCustomerForWhatHasFallenDue)
{
    add_item("C00001", "8", "FV", "80,00", {{day(30, 4), "80,00"}}); // not yet due
    ASSERT_EQ(print_open_items(options(OpenItemPrint::payment_reminders)), 0);
    EXPECT_EQ(lines_with("Totale da saldare").size(), 2u) << printed();
    EXPECT_TRUE(lines_with("80,00").empty()) << "an instalment not yet due is not asked for";
    EXPECT_NE(lines_with("Bianchi Mario").at(0).find("Bianchi"), std::string::npos);
}

// One summary nets both sides, so suppliers' amounts change sign: invoices become negative and the
// credit note positive. The customers' line is 200,00 + 500,00.
TEST_F(OpenItemPrints, TheSummaryAgesEachCausalAndNetsSuppliersAgainstCustomers)
{
    ASSERT_EQ(print_open_items(options(OpenItemPrint::both_summary)), 0);
    // The blanks after the causal keep the search from matching longer words that begin with the
    // same letters.
    std::vector<std::string> invoices = lines_with("FA   ");
    ASSERT_EQ(invoices.size(), 2u) << printed();
    EXPECT_NE(invoices[0].find("-610,00"), std::string::npos) << "overdue today, a supplier's";
    EXPECT_NE(invoices[1].find("-610,00"), std::string::npos) << "due in 30 days";
    EXPECT_NE(lines_with("NCA").at(0).find("122,00"), std::string::npos);
    EXPECT_EQ(lines_with("NCA").at(0).find("-"), std::string::npos) << "a supplier's credit note, negated";
    EXPECT_NE(lines_with("FV").at(0).find("700,00"), std::string::npos) << printed();
}

// No item here has a bank, so the supplier's whole 1.098,00 comes under the heading for none.
TEST_F(OpenItemPrints, SuppliersWithoutACompanyBankAreListedApart)
{
    OpenItemOptions asked = options(OpenItemPrint::suppliers_by_bank);
    ASSERT_EQ(print_open_items(asked), 0);
    EXPECT_EQ(lines_with("Nessuna Banca assegnata").size(), 1u) << printed();
    EXPECT_NE(lines_with("Totale banca").at(0).find("1.098,00"), std::string::npos);
    EXPECT_TRUE(lines_with("C00001").empty()) << "customers have no place here";
}

// The average weighs the days from the document to each payment by the amount paid. Item 11 gives
// (60 x 30 + 40 x 90) / 100 = 54; with the 50,00 that item 10 paid after 10 days, the account
// gives (500 + 5400) / 150, which is 39 without its decimals.
TEST_F(OpenItemPrints, AStatementBalancesEachItemAndAveragesTheDaysToPay)
{
    add_paid_item("C00002", "11", {{day(9, 4), "60,00"}, {day(8, 6), "40,00"}});
    ASSERT_EQ(print_account_statements(options(OpenItemPrint::customer_statements)), 0);
    std::vector<std::string> balances = lines_with("Saldo");
    // One line for the first customer, one each for items 10 and 11, and the second customer's
    // total. Item 9 has no payment and no balance line of its own, yet its 500,00 is in the total.
    ASSERT_EQ(balances.size(), 4u) << printed();
    EXPECT_NE(balances[0].find("200,00"), std::string::npos)
        << "the first customer's only item, less its payment";
    EXPECT_NE(balances[1].find("(media gg. 10)"), std::string::npos) << "50,00 paid after 10 days";
    EXPECT_NE(balances[2].find("(media gg. 54)"), std::string::npos)
        << "60,00 after 30 days and 40,00 after 90";
    EXPECT_NE(balances[3].find("Saldo Totale"), std::string::npos);
    EXPECT_NE(balances[3].find("(media gg. 39)"), std::string::npos) << "weighted by the amounts paid";
    EXPECT_NE(balances[3].find("500,00"), std::string::npos);
    EXPECT_EQ(lines_with("Saldo Totale").size(), 1u) << "an account of one item has no total";
    // The first customer's part payment of 100,00 after 10 days would bring this down to about 28,
    // so 39 means that it is not counted.
    EXPECT_NE(lines_with("Media generale").at(0).find("(media gg. 39)"), std::string::npos);
}

// The second customer has 500,00 overdue and 80,00 due in 20 days. With no credit granted the
// margin is 0 - 500,00 - 80,00, so what is not yet due counts against it too.
TEST_F(OpenItemPrints, TheExposureSummarySplitsWhatIsOverdueFromWhatFallsDue)
{
    add_item("C00002", "12", "FV", "80,00", {{day(30, 4), "80,00"}}); // due in 20 days
    OpenItemOptions asked = options(OpenItemPrint::customer_statements);
    asked.elements = item::open_items::riep_bit | item::open_items::salt_bit;
    ASSERT_EQ(print_account_statements(asked), 0);
    std::vector<std::string> overdue = lines_with("Esposizione:");
    ASSERT_EQ(overdue.size(), 2u) << printed();
    EXPECT_NE(overdue[0].find("200,00"), std::string::npos) << "the first customer's residual, overdue";
    EXPECT_NE(overdue[1].find("500,00"), std::string::npos);
    EXPECT_NE(overdue[1].find("-580,00"), std::string::npos) << "no credit granted: the margin is all taken";
    // The first such line belongs to the first customer, so the second one is read.
    EXPECT_NE(lines_with("A scadere:").at(1).find("80,00"), std::string::npos) << "within 30 days";
    EXPECT_EQ(count_of(printed(), "Pag."), 2) << "each account on a page, the first with no page before it";
}

// Terms that cannot be read are not unknown terms, whose item falls due on
// its document date: the prints that spread an item by them refuse.
TEST_F(OpenItemPrints, AnItemWhoseTermsCannotBeReadStopsThePrintsThatSpreadIt)
{
    db::CardOf<OpenItem, OpenItemRow> card;
    card.master.party_code.assign_cut("C00002");
    card.master.document_year.assign_cut("26");
    card.master.document_number.assign_cut("13");
    card.master.document_date = day(10, 3);
    card.master.causal_code.assign_cut("FV");
    card.master.taxable = card.master.total = card.master.balance = euros("80,00");
    // The terms exist and the item sets no instalments of its own, so its due dates can come from
    // nowhere but this record.
    card.master.payment_terms_code = first_record<PaymentTerms>().code;
    ASSERT_GT(db::add_card(card), 0);
    // The damage follows the writing of the card, and the reads already made are forgotten so that
    // the prints meet the damaged record.
    DamagedRecord damaged(archive_path, PaymentTerms::tag);
    forget_reads_of(PaymentTerms::archive);

    Result gathered = 0;
    // An empty list alone could also mean that nothing is due, so the result passed out must tell
    // the failure.
    EXPECT_TRUE(
        gather_maturities(options(OpenItemPrint::customer_maturities), day(10, 4), &gathered).empty());
    // A print that was merely stopped would fail as well, so that result is ruled out.
    EXPECT_TRUE(failed(gathered) && gathered != print_stopped) << gathered;
    EXPECT_TRUE(failed(print_open_items(options(OpenItemPrint::customer_maturities))));
    OpenItemOptions exposure = options(OpenItemPrint::customer_statements);
    exposure.elements = item::open_items::riep_bit;
    Result printed_exposure = print_account_statements(exposure);
    EXPECT_TRUE(failed(printed_exposure) && printed_exposure != print_stopped) << printed_exposure;
    // The failures were provoked on purpose, so what they reported is dropped before the test
    // ends.
    reports().clear();
}

// An agent that cannot be read is not "no agent": the lists that name the agent refuse.
TEST_F(OpenItemPrints, AnAgentThatCannotBeReadIsNotPrintedAsNone)
{
    Agent agent = blank_record<Agent>();
    agent.code.assign_cut("AG1");
    agent.name.assign_cut("Neri Luca");
    ASSERT_GT(add(agent), 0);
    db::CardOf<OpenItem> card;
    // The first item by id is the supplier's invoice A1, which the supplier list prints.
    card.master = first_record<OpenItem>(OpenItem::by_id.number);
    card.master.agent_code.assign_cut("AG1");
    ASSERT_TRUE(succeeded(db::put(card.master, card.master.header.id)));
    // A first print with the agent readable proves that the name reaches this list; without it the
    // refusal below could have another cause.
    ASSERT_EQ(print_open_items(options(OpenItemPrint::supplier_maturities)), 0);
    EXPECT_EQ(lines_with("Neri Luca").size(), 1u) << printed();

    DamagedRecord damaged(archive_path, Agent::tag);
    forget_reads_of(Agent::archive);
    Result refused = print_open_items(options(OpenItemPrint::supplier_maturities));
    EXPECT_TRUE(failed(refused) && refused != print_stopped) << refused;
    reports().clear();
}

// The invoices come to 1.220,00 - 122,00. No supplier's item has a payment row, so the list of
// payments closes at zero.
TEST_F(OpenItemPrints, TheSupplierListsTotalTheirInvoicesOrTheirPayments)
{
    ASSERT_EQ(print_supplier_list(options(OpenItemPrint::supplier_invoices)), 0);
    // The last line with this word is the total of the whole list, after those of any smaller
    // group.
    EXPECT_NE(lines_with("Totale").back().find("1.098,00"), std::string::npos) << printed();
    EXPECT_TRUE(lines_with("C00001").empty());
    ASSERT_EQ(print_supplier_list(options(OpenItemPrint::supplier_payments)), 0);
    EXPECT_NE(lines_with("Totale").back().find("0,00"), std::string::npos) << "no payment yet";
}

} // namespace
} // namespace velto::testing
