// After any run of postings, changes and deletions the checks find nothing;
// each finds the figure that is damaged on purpose, and the verification and
// the reconciliation put it right.
#include "app/costs/entry_movements.h"
#include "app/print/journal_listings.h"
#include "app/procedures/balance_check.h"
#include "app/procedures/exposure_check.h"
#include "app/procedures/open_item_check.h"
#include "app/procedures/posting.h"
#include "app/procedures/reconciliation.h"
#include "app/shell/company.h"
#include "app/shell/counters.h"
#include "database/stored_records.h"
#include "procedures_fixture.h"
#include "records/allocation_rule.h"
#include "records/allocation_rule_row.h"
#include "records/bill.h"
#include "records/cost_centre.h"
#include "records/open_item_row.h"

#include <thread>

namespace velto {
namespace {

using namespace velto::testing;

using Kind = AccountDifference::Kind;
using Procedures = ProceduresTest;

// Keeps the order in which the check found the differences, so the tests compare order as well as
// content. A VAT difference gets " IVA" after the code, to tell it from a difference in the same
// party's year totals.
std::vector<std::string> codes_of(const BalanceDifferences& found)
{
    std::vector<std::string> out;
    for (const AccountDifference& d : found.accounts)
        out.push_back(d.code + (d.kind == Kind::party_vat ? " IVA" : ""));
    return out;
}

// Gives the code and the signed difference, for example "C00003 -4,00".
std::vector<std::string> codes_of(const std::vector<PartyDifference>& found)
{
    std::vector<std::string> out;
    for (const PartyDifference& d : found)
        out.push_back(d.code + " " + d.difference().text());
    return out;
}

TEST_F(Procedures, AfterASeededYearEveryCheckFindsNothing)
{
    post_a_seeded_year();
    BalanceDifferences balances = find_balance_differences(true);
    // The error is tested apart from the list, because a check that failed could also leave the
    // list empty.
    EXPECT_EQ(balances.error, 0);
    EXPECT_EQ(codes_of(balances), std::vector<std::string>{});
    EXPECT_EQ(codes_of(find_reconciliation_differences()), std::vector<std::string>{});
    EXPECT_EQ(find_missing_open_items(), std::vector<std::string>{});
    // This check also writes corrections, so a count of 0 means that the stored exposures already
    // agreed.
    ExposureCheck exposure = correct_customer_exposure();
    EXPECT_EQ(exposure.corrected, 0) << exposure.log;
    EXPECT_EQ(messages(), std::vector<Result>{});
}

// Each damage is found where it was made, and nowhere else; a zero kept with
// no decimals is no damage.
TEST_F(Procedures, TheVerificationFindsEachDamagedTotalAndPutsItRight)
{
    post_a_seeded_year();
    damage<CustomerSupplier>("C00001", [](CustomerSupplier& p) { p.year_totals(0).debit += eur("1"); });
    // One cent is enough to be reported.
    damage<LedgerAccount>(sales, [](LedgerAccount& a) { a.year_totals(0).credit -= eur("0,01"); });
    damage<LedgerAccount>("05.01.001", [](LedgerAccount& a) { a.year_totals(0).credit += eur("3"); });
    damage<CustomerSupplier>("C00002", [](CustomerSupplier& p) { p.vat_totals[0].taxable += eur("5"); });
    // This account is absent from both expected lists below, because the value is still zero.
    damage<LedgerAccount>("01.01.005", [](LedgerAccount& a) { a.year_totals(0).debit = Amount(0, 0); });
    // An opening balance is compared only when the check is called with true, so F00002 is missing
    // from the first list and present in the second.
    damage<CustomerSupplier>("F00002",
                             [](CustomerSupplier& p) { p.year_balances[0].opening_balance = eur("7"); });

    BalanceDifferences found = find_balance_differences(false);
    // The order is that of the check, not of the damage: parties, then ledger accounts, then VAT
    // totals.
    EXPECT_EQ(codes_of(found), (std::vector<std::string>{"C00001", "05.01.001", sales.data(), "C00002 IVA"}));
    EXPECT_EQ(codes_of(find_balance_differences(true)),
              (std::vector<std::string>{"C00001", "F00002", "05.01.001", sales.data(), "C00002 IVA"}))
        << "the opening nets only when asked";
    // The differences are searched again with true, since the list in found lacks F00002 and would
    // leave its opening balance at 7.
    ASSERT_EQ(correct_balances(find_balance_differences(true).accounts), 0);
    EXPECT_EQ(codes_of(find_balance_differences(true)), std::vector<std::string>{});
    EXPECT_EQ(record<CustomerSupplier>("F00002").year_balances[0].opening_balance, Amount{});
}

// No entry is posted here, so the right debit is zero and the whole 12,50 is the difference. The
// first run must leave it stored, the definitive run must clear it, and the third must have
// nothing left to print.
TEST_F(Procedures, AProvisionalVerificationPrintsTheDifferencesAndWritesNothing)
{
    damage<CustomerSupplier>("C00001", [](CustomerSupplier& p) { p.year_totals(0).debit += eur("12,50"); });
    ASSERT_EQ(verify_balances(false), 0);
    std::string text = printed();
    EXPECT_NE(text.find("C00001"), std::string::npos) << text;
    EXPECT_NE(text.find("12,50"), std::string::npos) << text;
    // Still the damaged figure: the provisional run reported it without correcting it.
    EXPECT_EQ(record<CustomerSupplier>("C00001").year_totals(0).debit, eur("12,50"));
    ASSERT_EQ(verify_balances(true), 0);
    EXPECT_EQ(record<CustomerSupplier>("C00001").year_totals(0).debit, Amount{});
    ASSERT_EQ(verify_balances(false), 0);
    EXPECT_NE(printed().find("Nessuna differenza"), std::string::npos) << printed();
}

// The closing journal line counts a customer whose VAT totals differ, as the print does.
TEST_F(Procedures, TheVerificationsJournalCountsACustomersVatTotals)
{
    damage<CustomerSupplier>("C00002", [](CustomerSupplier& p) { p.vat_totals[0].taxable += eur("5"); });
    ASSERT_EQ(verify_balances(false), 0);
    ASSERT_EQ(show_activity_journal(), 0);
    std::string text = printed();
    // Searching from the last "VERS" keeps an earlier line of the journal from satisfying the test
    // for "1 / 0".
    size_t closing = text.rfind("VERS");
    ASSERT_NE(closing, std::string::npos) << text;
    EXPECT_NE(text.find("1 / 0", closing), std::string::npos) << text.substr(closing, 120);
}

// Working in a previous year kept in lire, the verification still adds a euro
// year's VAT with its cents, as the server posted it.
TEST_F(Procedures, TheVerificationAddsVatAsTheServerWhicheverYearIsWorkedIn)
{
    // The two years differ in currency, so a check that took its decimals from the year being
    // worked in would treat a euro entry as lire.
    change(company_state().status, [](SystemStatus& s) {
        s.flags.set(SystemStatus::Flags::two_years_open);
        s.current_year_currency = 2;  // euro
        s.previous_year_currency = 1; // lire
    });
    // VAT at 22 per cent on 100,55 is 22,121, kept as 22,12. The cents matter: with whole amounts
    // a wrong rounding would not show. The entry is posted while the current year is still the one
    // worked in.
    post(vat_document("FV", "C00001", day(10, 1), "1", {{sales, "100,55", "22", "22,12"}}));
    // The previous year is selected just for the check and put back before the result is compared.
    company_state().previous_year = true;
    BalanceDifferences found = find_balance_differences(false);
    company_state().previous_year = false;
    EXPECT_EQ(codes_of(found), std::vector<std::string>{});
}

// A customer's item raised by 4 leaves its ledger 4 below; a supplier's, 4
// above. The definitive run evens both out, numbering its entries from 0.
TEST_F(Procedures, TheReconciliationFindsItemsOutOfStepAndEvensThemOut)
{
    post_a_seeded_year();
    for (std::string_view party : {"C00003", "F00001"}) {
        // Takes the party's first item on index 2, searched by the six characters of its code;
        // at(0) throws if there is none.
        OpenItem changed =
            stored_records<OpenItem>(2, std::span(reinterpret_cast<const unsigned char*>(party.data()), 6))
                .at(0);
        // Makes sure that the item about to be altered belongs to this party and not to a
        // neighbour in the index.
        ASSERT_EQ(changed.party_code, party);
        // Both figures of the pair move together, so the item stays consistent in itself and
        // disagrees only with the ledger.
        changed.balance.euro += eur("4");
        changed.balance.lire += eur("4");
        ASSERT_GT(db::put(changed, changed.header.id), 0);
    }
    EXPECT_EQ(codes_of(find_reconciliation_differences()),
              (std::vector<std::string>{"C00003 -4,00", "F00001 4,00"}));

    // The definitive run takes its accounts and causal codes from here, so they must be set before
    // it. C00003 at -4,00 uses the negative pair, giving an ABP entry against 07.05.002; F00001 at
    // 4,00 uses the positive pair, giving an ABA entry against 08.03.001.
    change(company_state().fixed, [](FixedCodes& f) {
        f.negative_difference_account.assign_cut("07.05.002");
        f.negative_difference_causal_code.assign_cut("ABP");
        f.positive_difference_account.assign_cut("08.03.001");
        f.positive_difference_causal_code.assign_cut("ABA");
    });
    ASSERT_EQ(reconcile_cf_balances(true, day(10, 3)), 0);
    EXPECT_NE(printed().find("C00003"), std::string::npos) << printed();
    std::vector<std::string> posted;
    for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1)) {
        // Passes over the entries of the seeded year, which carry other causal codes.
        if (entry.causal_code != "ABA" && entry.causal_code != "ABP")
            continue;
        JournalRow row{};
        // Details are counted from 1, so this is the entry's first row.
        ASSERT_EQ(VDXGetNthDetail(JournalRow::tag, entry.header.id, 1, &row, sizeof row), 0);
        posted.push_back(entry.document_number.str() + " " + entry.causal_code.str() + " " + row_text(row));
    }
    EXPECT_EQ(posted, (std::vector<std::string>{"0 ABP C00003 / 07.05.002 4,00 0x2",
                                                "1 ABA 08.03.001 / F00001 4,00 0x2"}));
    EXPECT_EQ(codes_of(find_reconciliation_differences()), std::vector<std::string>{});
    // The evening entries must also have moved the stored totals, or the balance check would now
    // find the two parties.
    EXPECT_EQ(codes_of(find_balance_differences(true)), std::vector<std::string>{});
    EXPECT_EQ(messages(), std::vector<Result>{});
}

// The dates tried are a missing one and the days just before and just after 2026. Each has its own
// message, and the refusal must come before anything is printed.
TEST_F(Procedures, ADefinitiveReconciliationRefusesADateOutsideTheYearOrNone)
{
    EXPECT_EQ(reconcile_cf_balances(true, DayNumber()), msg::date_invalid);
    EXPECT_EQ(reconcile_cf_balances(true, day(31, 12, 2025)), msg::registration_before_fiscal_year);
    EXPECT_EQ(reconcile_cf_balances(true, day(1, 1, 2027)), msg::registration_after_fiscal_year);
    EXPECT_EQ(printed(), "") << "nothing printed";
}

TEST_F(Procedures, TheOpenItemCheckFindsAnItemThatLostItsEntry)
{
    post_a_seeded_year();
    std::optional<OpenItem> item;
    for (const OpenItem& open : testing::stored_records<OpenItem>(2))
        if (open.journal_entry_number > 0)
            item = open;
    ASSERT_TRUE(item);
    // The number is saved before it is cleared, because the expected message names the entry.
    int32_t entry = item->journal_entry_number;
    OpenItem changed = *item;
    changed.journal_entry_number = 0;
    ASSERT_GT(db::put(changed, changed.header.id), 0);
    std::string text = "Partita aperta automatica non trovata PN numero: " + std::to_string(entry);
    EXPECT_EQ(find_missing_open_items(), std::vector<std::string>{text});
    // The check returns 0 even though it reports a missing item: a finding is not a failure of the
    // run.
    ASSERT_EQ(check_open_items_against_journal(), 0);
    EXPECT_NE(printed().find(text), std::string::npos) << printed();
}

TEST_F(Procedures, TheOpenItemCheckFindsAPaymentWhoseItemRowLostItsEntry)
{
    post(vat_document("FV", "C00001", day(10, 1), "7", {{sales, "100", "22", "22"}}));
    // Item "267" is year 26 and document number 7, the invoice posted just above.
    int32_t payment = post(general_entry("INC", day(20, 1), {{bank, "C00001", "50", "267"}}));
    OpenItemRow row{};
    // The key is the four bytes of the payment's id. The comparison in the loop keeps rows of
    // other entries out, should the scan return them.
    auto rows = db::scan<OpenItemRow>(OpenItemRow::by_journal_entry_number.number,
                                      std::span(reinterpret_cast<const unsigned char*>(&payment), 4));
    for (const OpenItemRow& found : rows.records())
        if (found.journal_entry_number == payment)
            row = found;
    // The row stays zeroed if the scan found nothing, and this assertion then stops the test
    // before anything is written.
    ASSERT_EQ(int32_t{row.journal_entry_number}, payment);
    // The record id needed for writing back is looked up on index 1, with the first six bytes of
    // the row as the key.
    Result id = VDXKey2RecID(OpenItemRow::tag, 1, &row, 6);
    ASSERT_GT(id, 0);
    // Only the link to the entry is cleared; the item and the payment's journal entry stay stored.
    row.journal_entry_number = 0;
    ASSERT_GT(VDXPutRecordFromRecID(OpenItemRow::tag, id, &row, sizeof row), 0);
    EXPECT_EQ(find_missing_open_items(),
              std::vector<std::string>{"Riga autom. partita aperta non trovata, PN GEN numero: " +
                                       std::to_string(payment) + ", riga 1"});
}

// Two bills of 100 and 50 make 150; a paid one counts nothing.
TEST_F(Procedures, TheExposureCheckAddsUpTheBillsStillToBePaid)
{
    for (auto [amount, paid] : {std::pair{"100", false}, {"50", false}, {"70", true}}) {
        Bill bill{};
        bill.customer_code.assign_cut("C00001");
        bill.amount = {eur(amount), eur(amount)};
        bill.flags.set(Bill::Flags::paid, paid);
        // Writing with id 0 adds a new record; the paid bill of 70 is stored like the others and
        // must be left out of the total by its flag.
        ASSERT_GT(db::put(bill, 0), 0);
    }
    // This first run shows that 150 was already stored, so the correction below can come only from
    // the damage.
    EXPECT_EQ(correct_customer_exposure().corrected, 0) << "the server keeps the same total";
    damage<CustomerSupplier>("C00001", [](CustomerSupplier& p) {
        p.bills_exposure = {eur("100"), eur("100")};
    });
    ExposureCheck check = correct_customer_exposure();
    // The log gives the stored figure first and the recomputed one after "ok".
    EXPECT_EQ(check.log, "EF: C00001 - 100,00 - ok: 150,00\n");
    EXPECT_EQ(record<CustomerSupplier>("C00001").bills_exposure, (AmountPair{eur("150"), eur("150")}));
}

TEST_F(Procedures, TheExposureCheckCorrectsAStoredTotalAndSaysSo)
{
    post_a_seeded_year();
    damage<CustomerSupplier>("C00002", [](CustomerSupplier& p) {
        // The seeded year posts no bills, so the right bills exposure is zero.
        p.bills_exposure = {eur("5"), eur("5")};
        // Only the lire figure is altered, so the check must compare both figures of the pair and
        // not the euro one alone.
        p.open_items_exposure.lire += eur("1");
    });
    // Read after the damage, so it still holds the extra 1 that the correction must take away.
    AmountPair items = record<CustomerSupplier>("C00002").open_items_exposure;
    ExposureCheck check = correct_customer_exposure();
    // Two totals were wrong but the count is 1: it counts customers, while the log has a line for
    // each total.
    EXPECT_EQ(check.corrected, 1);
    CustomerSupplier corrected = record<CustomerSupplier>("C00002");
    EXPECT_EQ(corrected.bills_exposure, (AmountPair{}));
    EXPECT_EQ(corrected.open_items_exposure.lire, items.lire - eur("1"));
    EXPECT_EQ(check.log, "EF: C00002 - 5,00 - ok: 0\nPA: C00002 - " + items.lire.text() +
                             " - ok: " + corrected.open_items_exposure.lire.text() + "\n");
    EXPECT_EQ(correct_customer_exposure().corrected, 0);
}

// A customer being edited on its card is corrected, and its card keeps the
// lock that holds off the other workstations.
TEST_F(Procedures, TheExposureCheckLeavesTheLockOfACustomersCard)
{
    CustomerSupplier party = record<CustomerSupplier>("C00001");
    // Stands in for a card open on the screen: the company state lists the record as locked, and
    // the server really holds the lock.
    ArchiveDesc& card = company_state().descs.emplace_back();
    card.tag = CustomerSupplier::tag;
    ASSERT_EQ(VDXLock(CustomerSupplier::tag, party.header.id), 0);
    card.record_id = party.header.id;
    card.edit_state = CARD_LOCKED;
    damage<CustomerSupplier>("C00001", [](CustomerSupplier& p) { p.bills_exposure = {eur("9"), eur("9")}; });

    EXPECT_EQ(correct_customer_exposure().corrected, 1);
    // The second login runs on its own thread to act as another workstation. Its attempt must
    // still be refused after the correction, which shows that the check did not release the card's
    // lock.
    std::thread([&] {
        int32_t other = 0;
        ASSERT_GT(VDXInternalLogin(0, 0, 0, &other), 0);
        EXPECT_EQ(VDXLock(CustomerSupplier::tag, party.header.id), msg::record_in_use);
        EXPECT_EQ(VDXLogout(), 0);
    }).join();
    // The thread has been joined, so the card can go; the reference taken from descs must not be
    // used after this.
    company_state().descs.pop_back();
    // Succeeds because the lock taken at the start is still held.
    EXPECT_EQ(VDXUnlock(CustomerSupplier::tag, party.header.id), 0);
}

// A payment run may make an entry as long as it needs.
TEST_F(Procedures, AGeneratedEntryOfManyRowsIsPostedWhole)
{
    std::vector<JournalRow> rows;
    // Each row moves 1 euro from the same two accounts, so the credit total below also shows
    // whether all 300 rows were counted.
    for (int i = 0; i < 300; ++i)
        rows.push_back(generated_row(bank, "C00001", eur("1"), "riga"));
    Result id = post_registration(generated_entry("GIRO", day(5, 3)), rows);
    ASSERT_GT(id, 0);
    int32_t stored = 0;
    // Reads details from 1 upwards until the server has no more, leaving in stored the number that
    // were found.
    for (JournalRow row{}; succeeded(VDXGetNthDetail(JournalRow::tag, id, stored + 1, &row, sizeof row));)
        ++stored;
    EXPECT_EQ(stored, 300);
    EXPECT_EQ(record<CustomerSupplier>("C00001").year_totals(0).credit, eur("300"));
}

// A generated entry gives its cost rows to the centres, as a typed one does.
TEST_F(Procedures, AGeneratedEntryAllocatesItsCostsToTheCentres)
{
    CostCentre centre = blank_record<CostCentre>();
    // The record is cleared before the code is assigned; clearing it afterwards would wipe the
    // code.
    RLClearRecord(record_image(centre));
    centre.code.assign_cut("PROD");
    add(centre);
    db::CardOf<AllocationRule, AllocationRuleRow> rule;
    rule.master.code.assign_cut("COSTI");
    rule.rows.resize(1);
    rule.rows[0].cost_centre_code.assign_cut("PROD");
    // A single row of 100 per cent sends the whole 80 to PROD.
    rule.rows[0].share_percent = Percent::from_text("100", 2);
    ASSERT_GT(db::add_card(rule), 0);
    // The rule, the switch and the start date must all be in place before posting, since the
    // allocation is made with the entry. The entry of 5 March falls after the start date of 1
    // January.
    company_state().fixed.cost_allocation_rule_code.assign_cut("COSTI");
    SystemStatus& status = company_state().status;
    set_member(status, &SystemStatus::use_cost_centres, int16_t{1});
    status.cost_centres_start_date = day(1, 1);

    JournalRow row = generated_row(costs, bank, eur("80"), "spese");
    Result id = post_registration(generated_entry("GIRO", day(5, 3)), std::span(&row, 1));
    ASSERT_GT(id, 0);
    ASSERT_NE(movement_of_entry(id), 0);
    Allocation cost;
    ASSERT_EQ(read_side_allocation(id, 1, MovementSide::debit, eur("80"), false, cost), 0);
    ASSERT_EQ(cost.size(), 1u);
    EXPECT_EQ(cost[0].cost_centre_code.view(), "PROD");
    Allocation bank_side;
    // Reading the bank side succeeds and gives an empty allocation; having no centres is not an
    // error.
    ASSERT_EQ(read_side_allocation(id, 1, MovementSide::credit, eur("80"), false, bank_side), 0);
    EXPECT_TRUE(bank_side.empty()) << "the bank is neither a cost nor a revenue";
}

TEST_F(Procedures, ARefusedEntryShowsTheServersMessageAndIsNotWritten)
{
    int32_t before = get_record_count(JournalEntry::tag);
    // The account 99.99.999 is what gets the entry refused; the customer on the other side exists.
    JournalRow row = generated_row("99.99.999", "C00001", eur("1"), "");
    Result refused = post_registration(generated_entry("GIRO", day(5, 3)), std::span(&row, 1));
    EXPECT_LT(refused, 0);
    // The message shown must be the very code returned, and shown once.
    EXPECT_EQ(messages(), std::vector<Result>{refused});
    // An unchanged count shows that the header was not left behind without its row.
    EXPECT_EQ(get_record_count(JournalEntry::tag), before);
}

} // namespace
} // namespace velto

namespace velto {
namespace {

using namespace velto::testing;

// Items of a party whose record cannot be read are neither reconciled
// against the party before them nor posted: the party is reported and left out.
TEST_F(ProceduresTest, AnItemOfAPartyThatCannotBeReadIsReportedAndLeftOut)
{
    // Gives C00001 an item that agrees with its ledger. If the stray 50 were added to this party,
    // C00001 would appear in the differences.
    post(vat_document("FV", "C00001", day(10, 1), "1", {{sales, "100", "22", "22"}}));
    OpenItem stray{};
    stray.party_code.assign_cut("C00002"); // the card of C00002 goes below
    stray.document_year.assign_cut("26");
    stray.document_number.assign_cut("9");
    stray.balance = {eur("50"), eur("50")};
    // Stored directly and with no journal entry, so the ledger knows nothing of this item.
    ASSERT_GT(db::put(stray, 0), 0);
    // The party is removed after its item is stored, leaving the item with a code that leads to no
    // record.
    ASSERT_EQ(VDXKillArchFromRecID(CustomerSupplier::tag, record<CustomerSupplier>("C00002").header.id), 0);
    EXPECT_EQ(codes_of(find_reconciliation_differences()), std::vector<std::string>{});
    EXPECT_FALSE(reports().empty()) << "the unreadable party is reported";
}

} // namespace
} // namespace velto
