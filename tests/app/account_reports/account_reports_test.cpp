// The trial balance and the ledgers printed over a small company: the cash
// takes a sale of 1.000 on 5 March and pays a purchase of 600 on 20 March;
// a customer owes 300 from 12 March.
#include "../print/archive_print_fixture.h"
#include "app/account_reports/general_journal.h"
#include "app/account_reports/journal_entries_print.h"
#include "app/account_reports/ledgers.h"
#include "app/account_reports/trial_balance.h"
#include "app/print/print_area.h"
#include "app/print/print_run.h"
#include "app/shell/damaged_record.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "business/record_filter.h"
#include "database/cards.h"
#include "database/entry_blocks.h"
#include "database/entry_keys.h"
#include "database/journal_fixture.h"
#include "database/raw_sql.h"
#include "database/server_detail.h"
#include "database/stored_records.h"
#include "records/customer_supplier.h"
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row.h"
#include "records/journal_row_forms.h"
#include "records/ledger_account.h"

#include <functional>
#include <utility>
#include <vector>

namespace velto::testing {
namespace {

// Gives the tests an archive with three entries, whose amounts 1.000, 600 and 300 add up to the
// 1.900 that many of them expect as the grand total. The accounts are 03.01.001 for the cash,
// 07.01.001 for the purchase, 08.01.001 and 08.01.002 for the two credits and C00001 for the
// customer.
class AccountReports : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        for (const ArchiveLayout& layout : {JournalEntry::archive, JournalRow::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        ArchivePrintTest::SetUp();
        db::CardOf<CustomerSupplier> party{blank_record<CustomerSupplier>()};
        party.master.code.assign_cut("C00001");
        party.master.name.assign_cut("Bianchi Mario");
        // Ties the customer to the summary account 02.01.001, where a later test looks for its
        // 300.
        party.master.summary_account_position = 1;
        // The customer is stored ahead of the entries because the last of them debits its code.
        ASSERT_GT(db::add_card(party), 0);
        post(day(5, 3), "03.01.001", "08.01.001", 1000);
        post(day(20, 3), "07.01.001", "03.01.001", 600);
        post(day(12, 3), "C00001", "08.01.002", 300);
    }

    // Stores a journal entry with a single row that carries both accounts and the same amount on
    // either side, so the entry balances by itself. A failed assertion leaves this function, not
    // the test that called it.
    static void post(DayNumber date, std::string_view debit, std::string_view credit, int64_t euros)
    {
        db::CardOf<GeneralEntryHeader, GeneralEntryRow> card;
        card.variant = 1;
        card.master.kind = 1;
        card.master.registration_date = date;
        card.master.causal_code.assign_cut("GIRO");
        GeneralEntryRow row{};
        row.debit_account.assign_cut(debit);
        row.credit_account.assign_cut(credit);
        // Amounts are given in whole euros and held with two decimals: 600 becomes 60000
        // hundredths and prints as 600,00.
        row.debit_amount = row.credit_amount = Amount(euros * 100, 2);
        card.rows.push_back(row);
        ASSERT_GT(db::add_card(card), 0) << debit << " / " << credit;
    }

    // The printed line that holds the text, from its start.
    std::string line_of(std::string_view text) const
    {
        // Takes the first match in the whole print. No match gives an empty string, which the
        // tests compare with "" to say that a line was or was not printed. On the first line rfind
        // finds no line feed, and npos + 1 wraps to 0, the start of the text. Trailing blanks and
        // the carriage return are cut, so expected lines need none.
        std::string all = printed();
        size_t at = all.find(text);
        if (at == std::string::npos)
            return "";
        size_t start = all.rfind('\n', at) + 1;
        std::string line = all.substr(start, all.find('\n', at) - start);
        return line.substr(0, line.find_last_not_of(" \r") + 1);
    }
};

// The amounts of a trial-balance line: total debit, total credit, and the balance on its side.
std::string figures(const std::string& line)
{
    // The code and the name fill the first 57 characters. A shorter line has no amounts and gives
    // an empty string.
    return line.size() > 57 ? line.substr(57) : "";
}

// Builds what figures returns: each amount set to the right in 14 characters, with a blank between
// columns. An empty amount keeps its place, so columns({"", "600,00"}) is 29 characters long with
// the figure in the second column. Blanks at the end are cut as line_of cuts them. An amount must
// not be longer than 14 characters, or the padding length would wrap.
std::string columns(std::initializer_list<std::string_view> amounts)
{
    std::string out;
    for (std::string_view amount : amounts)
        out += (out.empty() ? "" : " ") + std::string(14 - amount.size(), ' ') + std::string(amount);
    return out.substr(0, out.find_last_not_of(' ') + 1);
}

TEST_F(AccountReports, TheTrialBalanceTakesItsBalancesFromTheBasis)
{
    struct Case
    {
        const char* what;
        BalanceBasis basis;
        DayNumber from, to;
        std::string cash;
        std::string total;
    };
    // The kept totals hold all three entries: cash 1.000 less 600 leaves 400. Up to 15 March the
    // payment is missing, so the total is 1.000 + 300. From 15 to 31 March the payment stands
    // alone, and the cash balance of 600 moves to the fourth column, the credit side.
    for (const Case& c : {
             Case{"kept totals",
                  BalanceBasis::last_registration,
                  {},
                  {},
                  columns({"1.000,00", "600,00", "400,00"}),
                  columns({"1.900,00", "1.900,00"})},
             Case{"rows up to a date leave out the later payment",
                  BalanceBasis::up_to_date,
                  {},
                  day(15, 3),
                  columns({"1.000,00", "", "1.000,00"}),
                  columns({"1.300,00", "1.300,00"})},
             Case{"only the rows of a period", BalanceBasis::between_dates, day(15, 3), day(31, 3),
                  columns({"", "600,00", "", "600,00"}), columns({"600,00", "600,00"})},
         }) {
        ASSERT_EQ(print_trial_balance({.basis = c.basis, .from = c.from, .to = c.to}), 0) << c.what;
        EXPECT_EQ(figures(line_of("03.01.001   Cassa contanti")), c.cash) << c.what << "\n" << printed();
        EXPECT_EQ(figures(line_of("Totale generale")), c.total) << c.what;
    }
}

// "Dati" on disk: a line for each sub-account, subtotal and total, its cells between tabs, without the
// heading.
TEST_F(AccountReports, TheDataKindWritesTheTrialBalancesLines)
{
    register_print_area();
    answer_destination_with(PrintDestination::disk, DiskKind::data, folder.spec("dati.txt"));
    ASSERT_EQ(print_trial_balance({}), 0);
    std::string data = folder.read("dati.txt");
    // The leading carriage return pins the match to the start of a line. The tab before the
    // closing one stands for the empty credit balance, so an empty cell is still written.
    EXPECT_NE(data.find("\r03.01.001\tCassa contanti\t1.000,00\t600,00\t400,00\t\r"), std::string::npos)
        << data;
    EXPECT_NE(data.find("\rTotale generale\t1.900,00\t1.900,00\t"), std::string::npos) << data;
    EXPECT_EQ(data.find("Bilancio di verifica"), std::string::npos);
    // Lines in the data file end with a carriage return alone.
    EXPECT_EQ(data.find('\n'), std::string::npos);
}

TEST_F(AccountReports, TheSummaryAccountOfCustomersTotalsItsCustomersRows)
{
    // This basis adds up rows by date, and 31 March takes in all three entries. The one customer's
    // debit of 300 is the whole of the summary account's figure.
    ASSERT_EQ(print_trial_balance({.basis = BalanceBasis::up_to_date, .to = day(31, 3)}), 0);
    std::string summary = line_of("02.01.001");
    ASSERT_FALSE(summary.empty()) << printed();
    EXPECT_EQ(figures(summary), columns({"300,00", "", "300,00"}));
}

// Prints the same figures at four levels and looks for lines that must be there and lines that
// must not. The grand total stays 1.900,00 when the sub-accounts are left out, since they are
// still added up.
TEST_F(AccountReports, TheKindChoosesTheLinesPrinted)
{
    ASSERT_EQ(print_trial_balance({.kind = TrialBalanceKind::accounts}), 0);
    EXPECT_EQ(line_of("03.01.001"), "") << "sub-accounts are added up, not printed";
    EXPECT_NE(line_of("03.01       Totale Cassa"), "");
    EXPECT_NE(line_of("Totale generale").find("1.900,00"), std::string::npos);

    ASSERT_EQ(print_trial_balance({.kind = TrialBalanceKind::masters}), 0);
    // The blank after the code matters: it matches the line of the account 03.01 itself, not a
    // longer code that starts the same way.
    EXPECT_EQ(line_of("03.01 "), "");
    // The name is cut before its accented last letter, so the match does not depend on how that
    // letter is encoded in the print.
    EXPECT_NE(line_of("03          Totale Disponibilit"), "");

    ASSERT_EQ(print_trial_balance({.kind = TrialBalanceKind::customers}), 0);
    EXPECT_EQ(figures(line_of("C00001      Bianchi Mario")), columns({"300,00", "", "300,00"}));
    EXPECT_NE(line_of("Clienti"), "");
    EXPECT_EQ(line_of("08.01"), "");

    ASSERT_EQ(print_trial_balance({.kind = TrialBalanceKind::suppliers}), 0);
    EXPECT_EQ(line_of("C00001"), "") << "suppliers only";
}

// The bank, 03.02.001, has no entry in the fixture. Its own line needs the unmoved option, while
// the subtotal of 03.02 above it appears without it.
TEST_F(AccountReports, UnmovedSubAccountsPrintOnlyWhenAskedTheSubtotalsAlways)
{
    ASSERT_EQ(print_trial_balance({}), 0);
    EXPECT_EQ(line_of("03.02.001"), "");
    EXPECT_NE(line_of("03.02       Totale"), "") << "an account whose sub-accounts did not move";
    ASSERT_EQ(print_trial_balance({.kind = TrialBalanceKind::accounts}), 0);
    EXPECT_NE(line_of("03.02       Totale"), "");
    ASSERT_EQ(print_trial_balance({.unmoved = true}), 0);
    EXPECT_NE(line_of("03.02.001   Banca c/c"), "");
}

TEST_F(AccountReports, TheRecapitulationTotalsByKindOfMaster)
{
    ASSERT_EQ(print_trial_balance({}), 0);
    std::string all = printed();
    size_t recap = all.find("Riepilogo per raggruppamento e tipologia");
    ASSERT_NE(recap, std::string::npos) << all;
    // A page number ahead of the title shows that the recapitulation comes after the balance's own
    // first heading.
    EXPECT_GT(count_of(all.substr(0, recap), "Pag."), 0);
    EXPECT_NE(figures(line_of("Senza raggruppamento")).find("1.900,00"), std::string::npos);
    // Assets join the cash and the customer: 1.000 + 300 in debit and 600 in credit leave 700.
    // Revenues join the two credits, 1.000 + 300. No account here belongs to a group, so the line
    // for those without one carries the full 1.900,00.
    EXPECT_EQ(figures(line_of("Attivit")), columns({"1.300,00", "600,00", "700,00"}));
    EXPECT_EQ(figures(line_of("Ricavi")), columns({"", "1.300,00", "", "1.300,00"}));
}

// With the previous year still open and its balances added, the accounts that
// carry theirs over take them, and its result goes to the profit account.
TEST_F(AccountReports, ThePreviousYearsBalancesAndResultJoinTheCurrentOnes)
{
    // Writes totals of the year before into an existing account and puts the record back under its
    // own id. The code must already be in the chart of accounts.
    auto previous_year = [](std::string_view code, int64_t debit, int64_t credit) {
        auto account = find_by_code(LedgerAccount::by_code, code);
        ASSERT_TRUE(account) << code;
        LedgerAccount changed = *account;
        changed.year_totals(1).debit = Amount(debit * 100, 2);
        changed.year_totals(1).credit = Amount(credit * 100, 2);
        ASSERT_GE(db::put(changed, changed.header.id), 0);
    };
    previous_year("03.01.001", 500, 200);
    previous_year("04.01.001", 0, 100);
    previous_year("08.01.001", 0, 900); // revenues are closed, not carried over
    // Both settings are needed for this case: the previous year still open, and its balances asked
    // for.
    change(company_state().status, [](SystemStatus& s) {
        s.flags.set(SystemStatus::Flags::two_years_open);
        s.add_previous_balance = 1;
    });
    ASSERT_EQ(print_trial_balance({}), 0);
    // The cash carries over its net 500 - 200 = 300 in debit, not the two totals, so its debit
    // goes from 1.000 to 1.300 and its credit stays 600.
    EXPECT_EQ(figures(line_of("03.01.001   Cassa contanti")), columns({"1.300,00", "600,00", "700,00"}));
    EXPECT_EQ(figures(line_of("04.01.001")), columns({"", "100,00", "", "100,00"}));
    // The balances carried over are 300 in debit and 100 in credit; the 200 between them is the
    // profit. The revenues' 900 shows up nowhere in the current figures.
    EXPECT_EQ(figures(line_of("04.02.001")), columns({"", "200,00", "", "200,00"})) << "the result, a profit";
    EXPECT_EQ(figures(line_of("08.01.001")), columns({"", "1.000,00", "", "1.000,00"}));
    // Debit is 1.900 + 300; credit is 1.900 + 100 + 200. The two sides agree because the result
    // fills the gap between the balances carried over.
    EXPECT_EQ(figures(line_of("Totale generale")), columns({"2.200,00", "2.200,00"}));

    ASSERT_EQ(
        print_trial_balance({.basis = BalanceBasis::between_dates, .from = day(1, 1), .to = day(31, 12)}), 0);
    EXPECT_EQ(figures(line_of("Totale generale")), columns({"1.900,00", "1.900,00"}))
        << "a period adds nothing";
}

TEST_F(AccountReports, ALedgerBringsForwardWhatCameBeforeItsPeriod)
{
    LedgerOptions options;
    options.range.from_code.assign_cut("03.01.001");
    options.range.to_code.assign_cut("03.01.001");
    options.range.from_date = day(10, 3);
    ASSERT_EQ(print_ledgers(options), 0);
    // The sale of 5 March falls before the period, so it turns into the opening balance, dated
    // with that day and marked D for debit.
    std::string opening = line_of("Saldo iniziale");
    EXPECT_NE(opening.find("05/03/2026"), std::string::npos) << printed();
    EXPECT_NE(opening.find("1.000,00"), std::string::npos);
    EXPECT_NE(opening.find("1.000,00 D"), std::string::npos);
    EXPECT_EQ(line_of("08.01.001"), "") << "the sale is brought forward, not listed";
    std::string payment = line_of("20/03/2026");
    EXPECT_NE(payment.find("07.01.001"), std::string::npos) << "the counter-account";
    EXPECT_NE(payment.find("600,00"), std::string::npos);
    // The running balance starts from the amount brought forward: 1.000 - 600 = 400. With no later
    // row, the closing balance below is the same.
    EXPECT_NE(payment.find("400,00 D"), std::string::npos) << "the running balance";
    EXPECT_NE(line_of("Saldo finale").find("400,00 D"), std::string::npos);
    EXPECT_NE(line_of("Da data 10/03/2026"), "");
}

// The upper code is compared blank-filled: a group code stops before its own
// sub-accounts.
TEST_F(AccountReports, ALedgerRangeEndsAtItsUpperCodeBlankFilled)
{
    LedgerOptions options;
    // The payment of 20 March shows once on the cash ledger and once on the purchases ledger, so
    // counting its date counts the ledgers reached. Filled with blanks, 07.01 sorts before
    // 07.01.001 and loses the purchases; 03 sorts before 03.01.001 and loses the cash as well. A
    // range with no ledger still ends with 0.
    for (auto [to, ledgers] : {std::pair{"07.01.001", 2}, {"07.01", 1}, {"03", 0}}) {
        options.range.to_code.assign_cut(to);
        ASSERT_EQ(print_ledgers(options), 0);
        std::string all = printed();
        int payments = 0;
        for (size_t at = all.find("20/03/2026"); at != std::string::npos; at = all.find("20/03/2026", at + 1))
            ++payments;
        EXPECT_EQ(payments, ledgers) << "up to " << to;
    }
}

// An invoice stands against its customer on the ledgers of its sales and VAT
// accounts, and against no account on the customer's own.
TEST_F(AccountReports, AnInvoiceStandsAgainstItsCustomerOnEveryLedgerButTheCustomers)
{
    VatCard invoice = vat_document("FV", "C00001", day(25, 3), "9", {{"08.01.001", "100", "22", "22"}});
    ASSERT_GT(db::add_card(invoice), 0);
    LedgerOptions options;
    for (auto [account, counter] : {std::pair{"08.01.001", "C00001"}, {"C00001", ""}}) {
        options.range.from_code.assign_cut(account);
        options.range.to_code.assign_cut(account);
        ASSERT_EQ(print_ledgers(options), 0);
        std::string row = line_of("25/03/2026");
        // Stops the test before substr, which throws if the row is shorter than 60 characters.
        ASSERT_NE(row, "") << printed();
        // The counter-account takes ten characters from column 60. The expected text is padded and
        // cut to the same width, so an empty counter stands for ten blanks and a stray code there
        // would fail.
        EXPECT_EQ(row.substr(60, 10), (counter + std::string(10, ' ')).substr(0, 10)) << row;
    }
}

TEST_F(AccountReports, LedgersPrintOnlyAccountsWithRowsAndKeepToTheirPagesUnlessContinuous)
{
    LedgerOptions options;
    ASSERT_EQ(print_ledgers(options), 0);
    std::string pages = printed();
    // One ledger a page is the default, so the number of accounts and the number of pages agree.
    // The continuous print below keeps the five ledgers but sets them on one page.
    EXPECT_EQ(count_of(pages, "Conto: "), 5) << "cash, purchases, sales, services and the customer\n"
                                             << pages;
    EXPECT_EQ(count_of(pages, "Pag. "), 5);
    EXPECT_EQ(line_of("02.01.001"), "") << "summary accounts have no ledger of their own";
    EXPECT_NE(line_of("Conto: C00001      Bianchi Mario"), "");

    options.continuous = true;
    ASSERT_EQ(print_ledgers(options), 0);
    EXPECT_EQ(count_of(printed(), "Conto: "), 5);
    EXPECT_EQ(count_of(printed(), "Pag. "), 1);
    EXPECT_NE(line_of("Stampa provvisoria"), "");

    options.final_print = true;
    // The period ends the day before the first entry. The print still succeeds and says that there
    // is nothing in it, and as a final print it drops the provisional mark.
    options.range.to_date = day(4, 3);
    ASSERT_EQ(print_ledgers(options), 0);
    EXPECT_NE(line_of("Nessun movimento nel periodo indicato."), "") << printed();
    EXPECT_EQ(line_of("Stampa provvisoria"), "");
}

// A data file writes no page heading, so a ledger a page names each account
// in a line before its rows, as the continuous ledger does.
TEST_F(AccountReports, OnADataFileEachLedgersRowsFollowTheLineNamingItsAccount)
{
    register_print_area();
    answer_destination_with(PrintDestination::disk, DiskKind::data, folder.spec("dati.txt"));
    LedgerOptions options;
    ASSERT_EQ(print_ledgers(options), 0);
    // The added carriage return lets the first line of the file match the same patterns as the
    // rest.
    std::string pages = "\r" + folder.read("dati.txt"); // each line after a carriage return
    EXPECT_EQ(count_of(pages, "\rConto:\t"), 5) << pages;
    size_t cash = pages.find("\rConto:\t03.01.001\tCassa contanti\r");
    size_t customer = pages.find("\rConto:\tC00001\tBianchi Mario\r");
    size_t payment = pages.find("\r20/03/2026\t");
    ASSERT_NE(cash, std::string::npos) << pages;
    ASSERT_NE(customer, std::string::npos);
    EXPECT_LT(cash, payment);
    // The payment lies after the cash's line and before the next account's, which makes it a row
    // of the cash ledger.
    EXPECT_GT(pages.find("\rConto:", cash + 1), payment) << "the payment is a row of the cash's own";
    EXPECT_EQ(pages.find("Partitari"), std::string::npos) << "no heading";

    options.continuous = true;
    ASSERT_EQ(print_ledgers(options), 0);
    // Compares the whole text, so the continuous option may not change a single character of a
    // data file.
    EXPECT_EQ("\r" + folder.read("dati.txt"), pages) << "a data file has no pages to break";
}

TEST_F(AccountReports, AContinuousLedgerThatRunsOntoANewPageIsHeadedAgainThere)
{
    // Sixty more cash rows, spread over 1 to 28 April, are enough to overflow a page.
    for (int n = 1; n <= 60; ++n)
        post(day(1 + n % 28, 4), "03.01.001", "08.01.003", n);
    LedgerOptions options;
    options.continuous = true;
    options.range.from_code.assign_cut("03.01.001");
    options.range.to_code.assign_cut("03.01.001");
    ASSERT_EQ(print_ledgers(options), 0);
    std::string all = printed();
    int32_t pages = count_of(all, "Pag. ");
    EXPECT_GE(pages, 2);
    // The account is named once on each page, while the closing balance appears once in all, at
    // the ledger's end.
    EXPECT_EQ(count_of(all, "Conto: 03.01.001"), pages) << all;
    EXPECT_EQ(count_of(all, "Saldo finale"), 1);

    program_config().ledger_page_length = 2; // forms of 22 lines
    ASSERT_EQ(print_ledgers(options), 0);
    EXPECT_GT(count_of(printed(), "Pag. "), pages) << "the ledgers' page length of the settings";
    // The settings are shared by the whole program, so the usual length is put back for the tests
    // that follow.
    program_config().ledger_page_length = 1;
}

// The general journal's pages: the standard heading or the bound register's
// own, the footer with the totals or without, and the page number once.
TEST_F(AccountReports, TheJournalsPagesFollowTheFiscalPrintSettings)
{
    using Options = ProgramConfig::FiscalPrintOptions;
    change(company_state().status, [](SystemStatus& s) { s.journal_last_page = 41; });
    change(company_state().company, [](Company& c) { c.province.assign_cut("MI"); });
    std::string firm = company_state().company.name.str() + " - MI";
    struct Case
    {
        bool register_heading, totals, upright = false;
    } cases[] = {{false, true}, {true, true},        {false, false},
                 {true, false}, {false, true, true}, {true, true, true}};
    // The first four cases pair both headings with and without totals; the last two repeat both
    // headings upright, with totals. Each case sets all three options, so nothing carries over
    // from the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.register_heading ? "register heading" : "standard heading") +
                     (c.totals ? ", totals" : ", no totals") + (c.upright ? ", upright" : ""));
        auto& options = program_config().fiscal_print_options;
        options.set(Options::fiscal_print_heading, c.register_heading);
        options.set(Options::no_journal_totals, !c.totals);
        options.set(Options::portrait_fiscal_prints, c.upright);
        ASSERT_EQ(print_general_journal({.from = day(1, 3), .to = day(31, 3)}), 0);
        std::string all = printed();
        EXPECT_NE(line_of("Libro Giornale"), "") << all;
        EXPECT_EQ(count_of(all, "Pag."), 1) << "one page, numbered once";
        // The register's last page was set to 41 above, and the print goes on from there.
        EXPECT_NE(line_of("Pag.").find("42"), std::string::npos) << "after the last page of the register";
        // The word for page may occur in the footer's totals and nowhere else, which rules out a
        // second page number written out in full.
        EXPECT_EQ(count_of(all, "pagina"), count_of(all, "Totali pagina"));
        // Name and province of the company belong to the register's own heading, so the line must
        // be there exactly when that option is on. The year on the next check follows the same
        // rule.
        EXPECT_EQ(line_of(firm) != "", c.register_heading);
        EXPECT_EQ(line_of("Anno") != "" && line_of("Anno").ends_with("2026"), c.register_heading);
        EXPECT_EQ(line_of("Totali pagina") != "", c.totals);
        EXPECT_EQ(line_of("Progressivi del mese").find("1.900,00") != std::string::npos, c.totals);
        EXPECT_NE(line_of("03.01.001").find("1.000,00"), std::string::npos);
        EXPECT_GT(count_of(all, "          *\r\n"), 20) << "the rest of the page struck out";
        EXPECT_EQ(count_of(all, "\n"), 65) << "on one sheet, the footer on its last lines";
        EXPECT_GT(all.rfind("----"), all.rfind('*')) << "the footer after the stroke";
        size_t widest = 0;
        // Measures each line from just after a line feed to its carriage return, so the line
        // ending does not count in the width.
        for (size_t at = 0, end; (end = all.find('\r', at)) != std::string::npos;
             at = all.find('\n', end) + 1)
            widest = std::max(widest, end - at);
        EXPECT_EQ(widest, c.upright ? 96u : 132u) << "the rules run across the sheet";
    }
    program_config().fiscal_print_options = {};
}

// Each month begins a page, and the lines are numbered from 1 on each page.
TEST_F(AccountReports, TheJournalNumbersTheLinesOfEachPageFromOne)
{
    for (int n = 1; n <= 40; ++n)
        post(day(1 + n % 28, 4), "03.01.001", "08.01.003", n);
    ASSERT_EQ(print_general_journal({.from = day(1, 3), .to = day(30, 4)}), 0);
    std::string all = printed();
    // A form feed is counted for each page, the last one included.
    int32_t pages = count_of(all, "\f");
    EXPECT_EQ(pages, 3) << "March, and April on two pages";
    int32_t firsts = 0;
    // Each match is the second slash of a date, five characters after the date begins. The line
    // feed checked six characters back keeps only dates at the start of a line, and the line
    // number is then read 19 characters into it. A line numbered 1 must turn up as often as there
    // are pages.
    for (size_t at = 0; (at = all.find("/2026 ", at)) != std::string::npos; ++at)
        if (at >= 6 && all[at - 6] == '\n' && all.compare(at - 5 + 19, 6, "    1 ") == 0)
            ++firsts;
    EXPECT_EQ(firsts, pages) << all;
}

// In the first year kept in euro, an entry of the previous year kept in lire
// prints in euro with its lire under it, and the totals count the euro.
TEST_F(AccountReports, AnEntryOfThePreviousYearInLirePrintsInEuroOverALireLine)
{
    change(company_state().status, [](SystemStatus& s) {
        s.current_year_currency = 2;  // euro
        s.previous_year_currency = 1; // lire
    });
    // The sale is the one entry registered on 5 March, so it alone is moved to the previous year.
    // Its stored amount stays 1.000 and is now read as lire.
    for (JournalEntry entry :
         testing::stored_records<JournalEntry>(JournalEntry::by_registration_date_id.number))
        if (entry.registration_date == day(5, 3)) {
            entry.flags.set(JournalEntry::Flags::previous_year);
            ASSERT_GE(db::put(entry, entry.header.id), 0);
        }
    ASSERT_EQ(print_general_journal({.from = day(1, 3), .to = day(31, 3)}), 0);
    std::string all = printed();
    // One lire line stands under the debit and one under the credit of that entry.
    EXPECT_EQ(count_of(all, "importo in lire"), 2) << all;
    EXPECT_NE(line_of("importo in lire").find("1.000,00"), std::string::npos);
    // At 1936,27 lire to the euro, 1.000 lire are 0,516, rounded to 0,52. The month's total is
    // then 0,52 + 600 + 300 = 900,52.
    EXPECT_NE(line_of("08.01.001").find("0,52"), std::string::npos) << "1.000 lire";
    EXPECT_NE(line_of("Progressivi del mese").find("900,52"), std::string::npos);
}

// A print that meets a record it cannot read says so and ends, rather than
// leave an entry or a row out of its figures without a word.
TEST_F(AccountReports, APrintThatCannotReadARecordReportsItAndDoesNotEndAsPrinted)
{
    // A second sale gives the sales a row in the period, after the unreadable first.
    post(day(25, 3), "03.01.001", "08.01.001", 50);
    LedgerOptions cash;
    cash.range.from_code.assign_cut("03.01.001");
    cash.range.to_code.assign_cut("03.01.001");
    LedgerOptions sales_after_first;
    sales_after_first.range.from_code.assign_cut("08.01.001");
    sales_after_first.range.to_code.assign_cut("08.01.001");
    // The period starts after the damaged sale, so its row is reached while the opening balance is
    // being added up, not while rows are listed.
    sales_after_first.range.from_date = day(10, 3);
    // Key 2 carries what the ledger prints of each entry: only a selection on
    // the entries has the ledger read them.
    business::SelectionFilter on_entries{{{JournalEntry::tag, {{.op = business::FilterOperator::no_test}}}}};
    LedgerOptions cash_selected = cash;
    cash_selected.extra = &on_entries;
    struct Case
    {
        const char* what;
        Tag damaged; // the first record: the sale of 5 March, or its row
        std::function<Result()> print;
    };
    for (const Case& c : {
             Case{"a ledger's row whose entry cannot be read, selected by its entry", JournalEntry::tag,
                  [&] { return print_ledgers(cash_selected); }},
             Case{"a row brought forward into a ledger", JournalRow::tag,
                  [&] { return print_ledgers(sales_after_first); }},
             Case{"a row of the general journal", JournalRow::tag,
                  [] { return print_general_journal({.from = day(1, 3), .to = day(31, 3)}); }},
             Case{"a row of the journal-entry print", JournalRow::tag,
                  [] { return print_journal_entries({}); }},
         }) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that a message found afterwards comes from this print and not
        // from the one before.
        reports().clear();
        // Lives to the end of the loop's round, so the record is unreadable during this one print
        // and readable again for the next case.
        DamagedRecord damaged(archive_path, c.damaged);
        Result printed = c.print();
        // A print stopped on request also returns a failure, so that result is ruled out: the
        // print must end with an error of its own.
        EXPECT_TRUE(failed(printed) && printed != print_stopped) << printed << "\n" << this->printed();
        EXPECT_FALSE(reports().empty()) << "the failure is told";
    }
    // Shows that the failures came from the damage alone, since the cash ledger prints again from
    // the same archive.
    EXPECT_EQ(print_ledgers(cash), 0) << "the records mended";
}

} // namespace
} // namespace velto::testing
