/*
 * Prints reminder letters, ageing summaries and supplier maturities by company bank, all from open
 * items already gathered into groups. Each entry point picks a layout, then hands print_gathered a
 * body that receives the print run and the groups and prints their sections in order. A group
 * holds its items and its instalment records side by side, and a record finds its item through the
 * index in `entry`. Read errors collect in Reads or PartyCache objects while lines are filled, and
 * a section that does not print ends the body with print_stopped.
 */
#include "app/account_reports/maturity_prints.h"
#include "app/shell/company_settings.h"
#include "business/amounts.h"
#include "platform/dates/dates.h"
#include "records/company_bank.h"
#include "records/customer_supplier.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace velto {

namespace {

namespace oitem = item::open_items;
using namespace open_items;

// ---- Payment reminders

// The letter's address; a party that did not read stays in `reads`, and no letter is printed.
ReminderAddress reminder_address(const AccountMaturities& group, DayNumber limit, Reads& reads)
{
    ReminderAddress address{};
    // The party code goes through the fixed-width field first, because the lookup below uses the
    // stored form of that field as its key.
    address.code.assign_cut(group.party);
    if (std::optional<CustomerSupplier> party =
            reads.named(CustomerSupplier::by_code, address.code.stored())) {
        address.name = party->name;
        address.address = party->address;
        address.postcode = party->postcode;
        address.town = party->town;
        address.province = party->province;
    }
    // account_line makes its own reads of the party, its bank and the agent through the same
    // `reads`, so a failure in one of those also holds back the letter. Without an agent it
    // supplies the text for that case.
    address.agent = account_line(group, reads).agent;
    address.limit = limit;
    return address;
}

// One letter an account, each on pages of its own.
template <class Layout>
Result print_reminders(PrintRun& run, const std::vector<AccountMaturities>& groups, DayNumber limit)
{
    for (size_t g = 0; g < groups.size(); ++g) {
        const AccountMaturities& group = groups[g];
        // The page break comes before each letter but the first, so the run neither starts nor
        // ends with a blank page.
        if (g > 0) {
            TRY(run.new_page());
            (void)RPSetPageNumber(run.job(), 1); // each letter numbers its own pages
        }
        // Each letter has its own Reads, tested before its address is printed: a party that fails
        // to read ends the run instead of giving a letter without an address.
        Reads reads;
        ReminderAddress address = reminder_address(group, limit, reads);
        TRY(reads.error());
        if (!run.print(Layout::sections::address, address))
            return print_stopped;
        for (const business::MaturityRecord& record : group.records) {
            const OpenItem& item = group.items[static_cast<size_t>(record.entry)];
            ReminderLine line{};
            line.due_date = record.due_date;
            fill_instalment_amounts(line, item, record);
            if (!run.print(Layout::sections::rows, line))
                return print_stopped;
        }
        ReminderTotal total{};
        // The gathering summed this from the same records as the rows above, so total and rows
        // agree. `shown` picks the lire or euro half to print.
        total.total = shown(group.total);
        if (!run.print(Layout::sections::total, total))
            return print_stopped;
    }
    return 0;
}

// ---- Ageing summaries

enum AgeColumn
{
    // These values index the arrays of AgeingRow, and age_columns must stay last because it is
    // their size.
    upto_30,
    upto_60,
    upto_90,
    over_90,
    age_columns
};

// Takes a day count of zero or more, whichever side of today it lies on. The upper edge belongs to
// the lower column: 30 gives upto_30, 31 gives upto_60, 90 gives upto_90 and 91 gives over_90.
AgeColumn age_column(int days)
{
    return days <= 30 ? upto_30 : days <= 60 ? upto_60 : days <= 90 ? upto_90 : over_90;
}

// One causal's amounts in the printed currency. Both halves sit in one row, so a single pass over
// the instalments serves the two tables.
struct AgeingRow
{
    std::string key;
    std::array<Amount, age_columns> overdue{};
    std::array<Amount, age_columns> falling_due{};
};

// Puts each instalment in one cell of its causal's row. With `net_suppliers` the amounts of
// suppliers count as negative, so a cell holding 500 from customers and 200 from suppliers ends at
// 300.
std::vector<AgeingRow> ageing_rows(const AccountMaturities& all, bool net_suppliers)
{
    // Read once, so that all instalments are aged from the same day.
    const DayNumber today = DTGetToday();
    std::vector<AgeingRow> rows;
    for (const business::MaturityRecord& record : all.records) {
        const OpenItem& item = all.items[static_cast<size_t>(record.entry)];
        // Items without a causal share one row, whose key is the replacement text itself.
        std::string key = item.causal_code.empty() ? text_of(text::other_causal) : item.causal_code.str();
        auto row = std::find_if(rows.begin(), rows.end(), [&](const AgeingRow& r) { return r.key == key; });
        // Adding a row can move the vector, so the iterator returned by insert has to replace the
        // old one before the cell is touched.
        if (row == rows.end())
            row = rows.insert(rows.end(), AgeingRow{.key = key});
        const int days = record.due_date.days_since(today);
        Amount amount = printed(record.open);
        if (net_suppliers && record.party.starts_with('F'))
            amount = -amount;
        // An instalment due 45 days ago has days = -45 and lands in overdue[upto_60]; one due in
        // 45 days lands in falling_due[upto_60]. One due today has days = 0 and counts as overdue.
        Amount& cell = days <= 0 ? row->overdue[age_column(-days)] : row->falling_due[age_column(days)];
        cell = add_amount_to(company_settings(), cell, amount);
    }
    // Until here the rows stand in the order their causals first turned up. Both tables print them
    // in key order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const AgeingRow& a, const AgeingRow& b) { return a.key < b.key; });
    return rows;
}

// Prints one half of the rows, chosen by `overdue`. With no rows the title and the totals still
// print, so an empty summary shows both tables.
Result print_ageing_table(PrintRun& run, const std::vector<AgeingRow>& rows, bool overdue, TextKey subtitle)
{
    using Layout = AgeingSummary;
    AgeingSummaryTable title{};
    title.subtitle.assign_cut(text_of(subtitle));
    if (!run.print(Layout::sections::table, title))
        return print_stopped;
    std::array<Amount, age_columns> totals{};
    for (const AgeingRow& row : rows) {
        const auto& cells = overdue ? row.overdue : row.falling_due;
        Amount sum;
        for (int c = 0; c < age_columns; ++c) {
            // Sums run across the row and down the columns on the cells themselves; shown_amount
            // sets the decimals only on the copies that go into the printed line.
            sum = add_amount_to(company_settings(), sum, cells[c]);
            totals[c] = add_amount_to(company_settings(), totals[c], cells[c]);
        }
        AgeingLine line{};
        line.causal.assign_cut(row.key);
        line.upto30 = shown_amount(cells[upto_30]);
        line.upto60 = shown_amount(cells[upto_60]);
        line.upto90 = shown_amount(cells[upto_90]);
        line.over90 = shown_amount(cells[over_90]);
        line.sum = shown_amount(sum);
        if (!run.print(Layout::sections::rows, line))
            return print_stopped;
    }
    AgeingSummaryTotals footer{};
    footer.upto30 = shown_amount(totals[upto_30]);
    footer.upto60 = shown_amount(totals[upto_60]);
    footer.upto90 = shown_amount(totals[upto_90]);
    footer.over90 = shown_amount(totals[over_90]);
    // The footer also accumulates across the columns: totals of 100, 50, 30 and 20 give to60 =
    // 150, to90 = 180 and sum = 200. Each later figure starts from the one already shown before
    // it.
    footer.to60 = shown_amount(add_amount_to(company_settings(), totals[upto_30], totals[upto_60]));
    footer.to90 = shown_amount(add_amount_to(company_settings(), footer.to60, totals[upto_90]));
    footer.sum = shown_amount(add_amount_to(company_settings(), footer.to90, totals[over_90]));
    return run.print(Layout::sections::totals, footer) ? Result{0} : print_stopped;
}

// ---- Suppliers by company bank

// A bank that cannot be read stays in `reads`: it is not "no company bank".
CompanyBankLine bank_line(std::string_view code, const OverdueTotals& totals, Reads& reads)
{
    CompanyBankLine line{};
    line.code.assign_cut(code);
    // With no bank found the line says there is no company bank. Only the error in `reads` tells
    // that case from a failed read.
    std::optional<CompanyBank> bank = reads.named(CompanyBank::by_code, line.code.view());
    line.description.assign_cut(bank ? bank->description.view()
                                     : std::string_view(text_of(text::no_company_bank)));
    line.overdue = shown(totals.overdue);
    line.total = shown(totals.total);
    line.falling_due = shown(minus(totals.total, totals.overdue));
    return line;
}

// Expects a single group whose records are sorted by bank, as the gathering leaves them for this
// kind. A bank ends where the next record names another one, so unsorted records would print the
// same bank several times.
Result print_by_bank(PrintRun& run, const std::vector<AccountMaturities>& groups, DayNumber limit,
                     bool standard)
{
    if (groups.empty())
        return run.print(standard ? MaturitiesByBank::sections::empty : BankTotals::sections::empty)
                   ? Result{0}
                   : print_stopped;
    const AccountMaturities& all = groups.front();
    PartyCache parties;
    OverdueTotals bank, grand;
    Reads banks;
    // close_bank returns false both for a failed read and for a stopped print; the read error
    // takes precedence as the result.
    auto stopped = [&] { return failed(banks.error()) ? banks.error() : Result{print_stopped}; };
    auto close_bank = [&](const std::string& code) {
        // The line is filled from the bank's totals before they are added to the grand total and
        // cleared. It is printed only if the bank was read.
        run.put(standard ? MaturitiesByBank::sections::subtotal : BankTotals::sections::banks,
                bank_line(code, bank, banks));
        grand.add(bank.overdue, bank.total);
        bank = {};
        return succeeded(banks.error()) &&
               run.print(standard ? MaturitiesByBank::sections::subtotal : BankTotals::sections::banks);
    };
    for (size_t n = 0; n < all.records.size(); ++n) {
        const business::MaturityRecord& record = all.records[n];
        const bool new_bank = n == 0 || all.records[n - 1].bank != record.bank;
        // The subtotal belongs to the bank of the record before, and must be printed before the
        // new bank's heading.
        if (new_bank && n > 0 && !close_bank(all.records[n - 1].bank))
            return stopped();
        if (new_bank && standard) {
            if (failed(banks.error()) ||
                !run.print(MaturitiesByBank::sections::bank, bank_line(record.bank, {}, banks)))
                return stopped();
        }
        // The total takes each instalment, the overdue part only those due by the limit. With a
        // limit of 15 March, 100 due on the 10th and 50 due on the 20th give overdue 100, total
        // 150 and falling due 50.
        bank.add(record.due_date <= limit ? record.open : AmountPair{}, record.open);
        if (!standard)
            continue;
        const OpenItem& item = all.items[static_cast<size_t>(record.entry)];
        BankMaturityLine line{};
        line.due_date = record.due_date;
        fill_instalment(line, item, record, parties);
        TRY(parties.error());
        if (!run.print(MaturitiesByBank::sections::rows, line))
            return print_stopped;
    }
    // No later record closes the last bank, so it is closed here. back() is valid because the
    // gathering removes groups without records.
    if (!close_bank(all.records.back().bank))
        return stopped();
    const Tag totals = standard ? MaturitiesByBank::sections::totals : BankTotals::sections::totals;
    return run.print(totals, totals_line("", grand.overdue, grand.total)) ? Result{0} : print_stopped;
}

template <class Heading>
void fill_bank_heading(PrintRun& run, Tag section, const OpenItemOptions& options, DayNumber limit)
{
    (void)run.heading(section);
    run.edit<Heading>(section, [&](Heading& heading) {
        heading.period = period_of(options.range);
        heading.limit = limit_of(limit);
    });
}

} // namespace

Result print_payment_reminders(const OpenItemOptions& asked)
{
    OpenItemOptions options = asked;
    // With no last date and today 10 May, the limit and the last date both become 10 May. With a
    // last date of 31 May the limit stays 10 May, but instalments up to the 31st are still
    // gathered.
    const DayNumber limit = maturity_date_limit(options.range);
    // Without a last date a reminder asks only for what has fallen due.
    if (options.range.to_date.is_null())
        options.range.to_date = limit;
    const bool letterhead = (options.elements & oitem::inte_bit) != 0;
    PrintRequest request = maturities_request(letterhead ? PaymentReminders::id : PaymentRemindersPlain::id);
    return print_gathered(request, options, limit,
                          [&](PrintRun& run, const std::vector<AccountMaturities>& groups) {
                              if (!letterhead)
                                  return print_reminders<PaymentRemindersPlain>(run, groups, limit);
                              (void)run.heading(PaymentReminders::sections::heading);
                              return print_reminders<PaymentReminders>(run, groups, limit);
                          });
}

Result print_ageing_summary(const OpenItemOptions& options)
{
    const bool both = options.kind == OpenItemPrint::both_summary;
    auto body = [&](PrintRun& run, const std::vector<AccountMaturities>& groups) {
        (void)run.heading(AgeingSummary::sections::heading);
        run.edit<AgeingSummaryHeading>(AgeingSummary::sections::heading, [&](AgeingSummaryHeading& heading) {
            heading.title.assign_cut(text_of(both ? text::both_summary
                                             : options.kind == OpenItemPrint::supplier_summary
                                                 ? text::supplier_summary
                                                 : text::customer_summary));
        });
        // The summary kinds gather everything into one group, so the first is the whole list. No
        // groups at all means no open instalment was found.
        const std::vector<AgeingRow> rows =
            groups.empty() ? std::vector<AgeingRow>{} : ageing_rows(groups[0], both);
        Result printed =
            print_ageing_table(run, rows, true, both ? text::overdue_balance : text::overdue_table);
        // The falling-due table starts on a new page. Each step runs only if the one before
        // succeeded, and the first failure is the result.
        if (succeeded(printed))
            printed = run.new_page();
        if (succeeded(printed))
            printed =
                print_ageing_table(run, rows, false, both ? text::falling_balance : text::falling_table);
        return printed;
    };
    return print_gathered(maturities_request(AgeingSummary::id), options, DTGetToday(), body);
}

Result print_maturities_by_bank(const OpenItemOptions& options)
{
    // Any style other than totals_only prints the instalments under each bank; totals_only prints
    // one line a bank.
    const bool standard = options.style != MaturityStyle::totals_only;
    const DayNumber limit = maturity_date_limit(options.range);
    PrintRequest request = maturities_request(standard ? MaturitiesByBank::id : BankTotals::id);
    return print_gathered(
        request, options, limit, [&](PrintRun& run, const std::vector<AccountMaturities>& groups) {
            if (standard)
                fill_bank_heading<MaturitiesByBankHeading>(run, MaturitiesByBank::sections::heading, options,
                                                           limit);
            else
                fill_bank_heading<BankTotalsHeading>(run, BankTotals::sections::heading, options, limit);
            return print_by_bank(run, groups, limit, standard);
        });
}

} // namespace velto
