/*
 * Prints the year's balance sheet and income statement and, when definitive, posts the entries
 * that close the year and open the next. close_open_balance checks the request, has FiguresWalk
 * work out one ClosingFigures, and hands that same set first to ClosingPrint and then to
 * Generation, so the entries follow the printed figures. Balances are debit less credit: assets
 * and costs are normally positive, liabilities and revenues negative, and a profit is a positive
 * result. A print that is stopped or fails ends the run before anything is posted, and the
 * postings stand in one transaction.
 */
#include "app/procedures/closing_balance.h"

#include "app/account_reports/trial_balance.h"
#include "app/print/print_run.h"
#include "app/procedures/posting.h"
#include "app/procedures/procedure_support.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "business/amounts.h"
#include "database/db.h"
#include "records/accounting_causal.h"
#include "records/customer_supplier.h"
#include "records/fixed_codes.h"
#include "records/ledger_account.h"
#include "resources/procedures/year_end.h"

#include <array>
#include <optional>

namespace velto {

namespace {

constexpr Tag closing_tag("BILC"), generation_tag("GEPN");
constexpr int32_t journal_start = 0x10000000, journal_end = 0x20000000;
using Sections = ClosingBalance::sections;

// Compared with the master_type of the stored accounts, so the numbers must stay as the records
// hold them. A line before the first master carries 0, which is none of these.
enum MasterType : int
{
    assets = 1,
    liabilities = 2,
    costs = 3,
    revenues = 4,
    outside_results = 5,
    must_balance = 6
};

// The index year_totals expects: 1 for the year before, 0 for the current one.
int16_t working_year()
{
    return company_state().previous_year ? 1 : 0;
}

Amount absolute(const Amount& amount)
{
    return amount.sign() < 0 ? -amount : amount;
}

template <size_t N>
std::span<const unsigned char> key_of(const FixedText<N>& code)
{
    return {reinterpret_cast<const unsigned char*>(code.stored().data()), N};
}

template <class Record, size_t N>
db::Found<Record> find_code(const FixedText<N>& code)
{
    return db::find<Record>(1, key_of(code));
}

// ---- The figures

class FiguresWalk
{
public:
    explicit FiguresWalk(const ClosingBalanceOptions& options)
        : source_(TrialBalanceOptions{.basis = options.up_to_date ? BalanceBasis::up_to_date
                                                                  : BalanceBasis::last_registration,
                                      .to = options.up_to})
    {
        refresh_local_fixed_codes();
        const FixedCodes& fixed = company_state().fixed;
        // Customer summary accounts fill slots 0 to 4 and supplier ones 5 to 9, so
        // summary_position answers 1 to 5 or 6 to 10. close_patrimonial tells the two kinds apart
        // by that, and the position on each party's record is compared with the same numbers.
        for (size_t i = 0; i < 5; ++i) {
            summaries_[i] = fixed.customer_summary_accounts[i];
            summaries_[i + 5] = fixed.supplier_summary_accounts[i];
        }
    }

    Result run(ClosingFigures& out)
    {
        // The parties go first: a summary account in the chart has its balance summed from
        // out.parties.
        TRY(read_parties(out));
        return read_chart(out);
    }

private:
    BalanceLine totals(const BalanceLine* lines, std::string_view code)
    {
        // The answer of the call is dropped; read_parties and read_chart return source_.error()
        // after their walk instead.
        BalanceLine line{};
        (void)source_.totals(lines, code, line);
        return line;
    }

    Result read_parties(ClosingFigures& out)
    {
        auto parties = db::scan<CustomerSupplier>(1);
        // Parties at zero are kept too; the print and the generation skip them by the sign. Debit
        // 120.00 and credit 200.00 give -80.00.
        for (const CustomerSupplier& party : parties.records()) {
            BalanceLine line = totals(party.balances.data(), party.code.view());
            out.parties.push_back({party.code.str(), party.name.str(), party.summary_account_position,
                                   line.debit - line.credit});
        }
        TRY(parties.error());
        return source_.error();
    }

    int summary_position(const FixedText<10>& code) const
    {
        // Blank slots are passed over, or a blank code would count as a summary account; 0 means
        // an ordinary account.
        for (size_t i = 0; i < summaries_.size(); ++i)
            if (!summaries_[i].empty() && summaries_[i] == code)
                return int(i) + 1;
        return 0;
    }

    static Amount parties_balance(const ClosingFigures& figures, int position)
    {
        Amount sum;
        for (const PartyBalance& party : figures.parties)
            if (party.summary_position == position)
                sum += party.balance;
        return sum;
    }

    Result read_chart(ClosingFigures& out)
    {
        // A master's type holds for the lines after it until the next master, which relies on key
        // 1 giving each master before its accounts.
        int master_type = 0;
        auto accounts = db::scan<LedgerAccount>(1);
        for (const LedgerAccount& account : accounts.records()) {
            ClosingLine line{account.code.str(), account.description.str(), int(account.level)};
            if (account.level == LedgerAccount::Level::master)
                master_type = int(account.master_type);
            line.master_type = master_type;
            if (account.level == LedgerAccount::Level::sub_account)
                TRY(add_balance(account, line, out));
            out.chart.push_back(std::move(line));
        }
        TRY(accounts.error());
        // Costs of 700.00 and revenues of -1000.00 sum to -300.00; turned round, the profit is a
        // positive 300.00, the same sign that assets of 1300.00 with liabilities of -1000.00 give
        // in patrimonial.
        out.economic = -out.economic;
        return source_.error();
    }

    // Fills the line's balance and adds it to one of the two results. An account of the
    // must_balance type with unequal totals ends the whole walk, and outside_results accounts
    // enter neither result.
    Result add_balance(const LedgerAccount& account, ClosingLine& line, ClosingFigures& out)
    {
        line.summary_position = summary_position(account.code);
        BalanceLine totals = this->totals(account.balances.data(), account.code.view());
        if (line.master_type == must_balance && totals.debit != totals.credit)
            return msg::must_balance_unbalanced;
        // A summary account ignores its own totals in favour of its parties', so its line and the
        // parties listed in its place agree.
        line.balance = line.summary_position ? parties_balance(out, line.summary_position)
                                             : totals.debit - totals.credit;
        if (line.master_type == assets || line.master_type == liabilities)
            out.patrimonial += line.balance;
        else if (line.master_type == costs || line.master_type == revenues)
            out.economic += line.balance;
        return 0;
    }

    BalanceSource source_;
    std::array<FixedText<10>, 10> summaries_{};
};

// ---- The print

enum class Side
{
    // page_texts is indexed by these values, so both must keep the same order.
    assets,
    liabilities,
    revenues,
    costs
};

struct PageText
{
    TextKey title, subtitle, total;
};

constexpr std::array<PageText, 4> page_texts{{
    {text::balance_sheet_title, text::assets_title, text::assets_total},
    {text::balance_sheet_title, text::liabilities_title, text::liabilities_total},
    {text::income_statement_title, text::revenues_title, text::revenues_total},
    {text::income_statement_title, text::costs_title, text::costs_total},
}};

// On the balance sheet the sign alone picks the side: a bank account at -50.00 is listed under
// liabilities as 50.00 although its master is an asset. On the income statement the master's type
// picks it, so a revenue account with a debit balance of 20.00 stays there as -20.00.
bool lies_on(Side side, const Amount& balance)
{
    switch (side) {
    case Side::assets:
        return balance.sign() > 0;
    case Side::liabilities:
        return balance.sign() < 0;
    default:
        return balance.sign() != 0;
    }
}

// Liabilities and revenues are credit balances, shown as positive figures.
Amount shown(Side side, const Amount& balance)
{
    return side == Side::liabilities || side == Side::revenues ? -balance : balance;
}

// The kinds of master a part of a page lists.
std::vector<int> part_types(Side side, int part)
{
    if (side == Side::revenues)
        return part == 0 ? std::vector<int>{revenues} : std::vector<int>{};
    if (side == Side::costs)
        return part == 0 ? std::vector<int>{costs} : std::vector<int>{};
    // Both types go on both pages of the balance sheet, since lies_on sorts them by sign. The
    // second part holds the accounts left out of the results; revenues and costs have none, and
    // page skips an empty list.
    return part == 0 ? std::vector<int>{assets, liabilities}
                     : std::vector<int>{outside_results, must_balance};
}

// Holds the run, the options and the figures by reference, and Total points at lines of
// figures.chart, so the figures must outlive the print unchanged.
class ClosingPrint
{
public:
    ClosingPrint(PrintRun& run, const ClosingBalanceOptions& options, const ClosingFigures& figures)
        : run_(run), options_(options), figures_(figures)
    {}

    Result pages()
    {
        for (Side side : {Side::assets, Side::liabilities, Side::revenues, Side::costs})
            TRY(page(side));
        return 0;
    }

private:
    struct Total
    {
        const ClosingLine* line = nullptr;
        Amount amount;
        // Kept apart from the amount because lines of 10.00 and -10.00 total zero and still need
        // their total printed.
        bool printed = false;
    };

    Result page(Side side)
    {
        if (side != Side::assets)
            TRY(run_.new_page());
        const PageText& texts = page_texts[size_t(side)];
        run_.edit<ClosingBalanceHeading>(Sections::heading, [&](ClosingBalanceHeading& heading) {
            heading.title.assign_cut(procedure_text(texts.title));
            heading.subtitle.assign_cut(procedure_text(texts.subtitle));
            heading.printed = printed_date();
        });
        Amount page_total;
        for (int part : {0, 1}) {
            std::vector<int> types = part_types(side, part);
            if (types.empty())
                continue;
            Amount part_total;
            TRY(part_lines(side, types, part_total));
            page_total += part_total;
            // Only an account outside the results after them needs the first part's own total.
            if (part == 0 && any_line(side, part_types(side, 1)))
                TRY(subtotal("", part_total));
        }
        // The page's total and the result that evens it stay together.
        if (has_result(side) && !run_.fits({Sections::subtotal, Sections::result}))
            TRY(run_.new_page());
        TRY(subtotal(procedure_text(texts.total), page_total));
        return result_line(side, page_total);
    }

    // Looks ahead without printing, with the same type and side tests as part_lines; if the two
    // differed, the first part's subtotal would be printed with nothing after it, or left out.
    bool any_line(Side side, const std::vector<int>& types) const
    {
        for (const ClosingLine& line : figures_.chart)
            if (line.level == int(LedgerAccount::Level::sub_account) &&
                std::find(types.begin(), types.end(), line.master_type) != types.end() &&
                (line.summary_position ? any_party(side, line.summary_position)
                                       : lies_on(side, line.balance)))
                return true;
        return false;
    }

    bool any_party(Side side, int position) const
    {
        for (const PartyBalance& party : figures_.parties)
            if (party.summary_position == position && lies_on(side, party.balance))
                return true;
        return false;
    }

    DayNumber printed_date() const
    {
        if (options_.up_to_date)
            return options_.up_to;
        const SystemStatus& status = company_state().status;
        return working_year() ? status.previous_last_registration_date : status.last_registration_date;
    }

    Result part_lines(Side side, const std::vector<int>& types, Amount& part_total)
    {
        // One pass over the chart with two totals open. Each heading first closes what precedes
        // it, the account before its master, so totals come after their lines with the heading's
        // code. Headings are opened whatever their type; one under which nothing was printed is
        // dropped by close_total.
        Total account, master;
        for (const ClosingLine& line : figures_.chart) {
            if (line.level == int(LedgerAccount::Level::master)) {
                TRY(close_total(account, Sections::account));
                TRY(close_total(master, Sections::master));
                master = {&line};
                continue;
            }
            if (line.level == int(LedgerAccount::Level::account)) {
                TRY(close_total(account, Sections::account));
                account = {&line};
                continue;
            }
            if (std::find(types.begin(), types.end(), line.master_type) == types.end())
                continue;
            Amount printed;
            bool any = false;
            TRY(sub_account(side, line, printed, any));
            if (!any)
                continue;
            for (Total* total : {&account, &master}) {
                total->amount += printed;
                total->printed = true;
            }
            part_total += printed;
        }
        TRY(close_total(account, Sections::account));
        return close_total(master, Sections::master);
    }

    // A summary account shows its customers or suppliers on the side their balances lie.
    Result sub_account(Side side, const ClosingLine& line, Amount& printed, bool& any)
    {
        if (!line.summary_position) {
            if (!lies_on(side, line.balance))
                return 0;
            any = true;
            printed = shown(side, line.balance);
            return print_line(Sections::sub_account, line.code, line.description, printed);
        }
        // With customers at 100.00, -30.00 and 50.00, the assets page gets 150.00 and the
        // liabilities page 30.00, not the net 120.00. Both page totals are 30.00 higher than with
        // netting, so the result between them is the same.
        for (const PartyBalance& party : figures_.parties) {
            if (party.summary_position != line.summary_position || !lies_on(side, party.balance))
                continue;
            any = true;
            printed += shown(side, party.balance);
            if (options_.each_party)
                TRY(print_line(Sections::sub_account, party.code, party.name, shown(side, party.balance)));
        }
        if (any && !options_.each_party)
            TRY(print_line(Sections::sub_account, line.code, line.description, printed));
        return 0;
    }

    Result close_total(Total& total, Tag section)
    {
        // Emptied before any return, so a total dropped for want of lines cannot leak into the
        // next account or master.
        Total closed = std::exchange(total, {});
        if (!closed.printed || !closed.line)
            return 0;
        return print_line(section, closed.line->code, closed.line->description, closed.amount);
    }

    Result print_line(Tag section, std::string_view code, std::string_view description, const Amount& amount)
    {
        ClosingBalanceLine line{};
        line.code.assign_cut(code);
        line.description.assign_cut(description);
        line.amount = amount;
        run_.step(++position_);
        return run_.print(section, line) ? Result{0} : print_stopped;
    }

    Result subtotal(std::string_view label, const Amount& amount)
    {
        ClosingBalanceTotal total{};
        total.label.assign_cut(label);
        // At the company's decimals, so that a page of nothing totals 0,00.
        total.amount = amount.with_scale(company_settings().working_amount_decimals(), Rounding::half_up);
        return run_.print(Sections::subtotal, total) ? Result{0} : print_stopped;
    }

    // The result evens the side that falls short: a profit the liabilities and
    // the costs, a loss the assets and the revenues.
    const Amount& result_of(Side side) const
    {
        return side == Side::assets || side == Side::liabilities ? figures_.patrimonial : figures_.economic;
    }

    bool has_result(Side side) const
    {
        // Zero counts as a profit, so a result line is printed even then, on the liabilities and
        // costs pages. The balance sheet goes by patrimonial and the income statement by economic;
        // the two are compared only later, in check_codes.
        bool profit = result_of(side).sign() >= 0;
        return side == Side::liabilities || side == Side::costs ? profit : !profit;
    }

    Result result_line(Side side, const Amount& page_total)
    {
        if (!has_result(side))
            return 0;
        const Amount& result = result_of(side);
        bool profit = result.sign() >= 0;
        ClosingBalanceResult line{};
        line.label.assign_cut(procedure_text(profit ? text::profit_label : text::loss_label));
        line.amount = absolute(result);
        // Assets of 1300.00 and liabilities of 1000.00 give a profit of 300.00, added on the
        // liabilities page to make 1300.00; with costs of 700.00 and revenues of 1000.00 the costs
        // page reaches 1000.00 in the same way.
        line.total = page_total + line.amount;
        return run_.print(Sections::result, line) ? Result{0} : print_stopped;
    }

    PrintRun& run_;
    const ClosingBalanceOptions& options_;
    const ClosingFigures& figures_;
    int32_t position_ = 0;
};

// ---- The generation

enum class EntryKind
{
    closing,
    result,
    opening
};

// "25" for a calendar year, "25-26" for one across two.
std::string year_text(DayNumber first, DayNumber last)
{
    auto two_digits = [](DayNumber day) {
        int year = day.date().year % 100;
        return std::string{char('0' + year / 10), char('0' + year % 10)};
    };
    std::string text = two_digits(first);
    if (first.date().year != last.date().year)
        text += "-" + two_digits(last);
    return text;
}

// The row's description names the year at its nineteenth character.
std::string row_description(TextKey key, const std::string& year)
{
    std::string text = procedure_text(key);
    // resize cuts a longer text as well as padding a shorter one, so the year starts at the same
    // character either way.
    text.resize(18, ' ');
    return text + year;
}

// The codes the closing needs, each with what the question says when it is missing.
template <size_t N>
struct CodeNeeded
{
    // A pointer to the member, so one table serves both the question asked before the print and
    // check_codes, each reading the codes current at that moment.
    FixedText<N> FixedCodes::*code;
    std::optional<TextKey> missing; // none: the main question says it
    bool balanced = false;          // its debit and credit must be equal in the year closed
};

std::vector<CodeNeeded<4>> needed_causals(bool changeover)
{
    std::vector<CodeNeeded<4>> out{{&FixedCodes::patrimonial_closing_causal_code, std::nullopt},
                                   {&FixedCodes::economic_closing_causal_code, std::nullopt},
                                   {&FixedCodes::opening_causal_code, std::nullopt},
                                   {&FixedCodes::result_causal_code, std::nullopt}};
    if (changeover)
        out.insert(out.end(),
                   {{&FixedCodes::negative_difference_causal_code, text::negative_causal_missing},
                    {&FixedCodes::positive_difference_causal_code, text::positive_causal_missing}});
    return out;
}

std::vector<CodeNeeded<10>> needed_accounts(bool changeover)
{
    // Closing entries may pass through these four accounts, so check_codes wants them even
    // beforehand; the changeover accounts only have to exist.
    std::vector<CodeNeeded<10>> out{{&FixedCodes::closing_balance_account, std::nullopt, true},
                                    {&FixedCodes::profit_and_loss_account, std::nullopt, true},
                                    {&FixedCodes::profit_account, std::nullopt, true},
                                    {&FixedCodes::loss_account, std::nullopt, true}};
    if (changeover)
        out.insert(out.end(), {{&FixedCodes::opening_transit_account, text::transit_account_missing},
                               {&FixedCodes::negative_difference_account, text::negative_account_missing},
                               {&FixedCodes::positive_difference_account, text::positive_account_missing}});
    return out;
}

template <class Record, size_t N>
bool has_code(const FixedText<N>& code)
{
    return !code.empty() && find_code<Record>(code);
}

// Kept for each patrimonial closing, with the sides as posted and a magnitude, so that
// open_patrimonial_accounts can mirror it without reading the journal.
struct PostedClosing
{
    std::string debit, credit;
    Amount amount;
};

// Posts a closing in a fixed order on behalf of generate_closing_entries, which owns the
// transaction and refreshes the codes before fixed_ is bound to them. It serves for one run: the
// postings, the result account and the two closed flags build up in its fields.
class Generation
{
public:
    Generation(const ClosingBalanceOptions& options, const ClosingFigures& figures,
               const RecordRewrite& rewrite)
        : options_(options), figures_(figures), rewrite_(rewrite), fixed_(company_state().fixed)
    {
        const Company& company = company_state().company;
        closed_year_ = year_text(company.previous_year_start, company.previous_year_end);
        opened_year_ = year_text(company.current_year_start, company.current_year_end);
        changeover_ = business::is_euro_changeover_year(settings_);
    }

    // The order matters. Codes and balances are checked before any write; history and turnover are
    // taken from the year's totals before the closing entries move them; the economic accounts
    // fill the profit and loss account that post_result empties, and the account that takes the
    // result is closed after it; the openings mirror the closings already posted. TRY leaves at
    // the first failure, and the caller's transaction is then not committed.
    Result run()
    {
        TRY(check_codes());
        TRY(keep_account_history());
        TRY(keep_party_turnover());
        TRY(close_economic_accounts());
        TRY(post_result());
        TRY(close_patrimonial_accounts());
        TRY(open_patrimonial_accounts());
        return changeover_ ? round_to_euro() : Result{0};
    }

private:
    Result check_codes()
    {
        for (const CodeNeeded<4>& causal : needed_causals(changeover_))
            if (!has_code<AccountingCausal>(fixed_.*causal.code))
                return msg::closing_causals_missing;
        for (const CodeNeeded<10>& needed : needed_accounts(changeover_)) {
            const FixedText<10>& code = fixed_.*needed.code;
            // A blank code is not searched for. A failed read keeps its own error, and only a code
            // that is absent becomes the missing-accounts message.
            auto account = code.empty() ? db::Found<LedgerAccount>{} : find_code<LedgerAccount>(code);
            if (!account)
                return account.error ? account.error : msg::closing_accounts_missing;
            const BalanceLine& totals = account->year_totals(working_year());
            if (needed.balanced && totals.debit != totals.credit)
                return msg::closing_account_unbalanced;
        }
        // post_result takes patrimonial out of an account that by then holds economic, so unless
        // the two are equal the profit and loss account would not end at zero.
        return figures_.patrimonial == figures_.economic ? Result{0} : msg::closing_results_differ;
    }

    // The new year has already moved the history on: the year closed only
    // takes its own slot, so that the year before keeps its balance.
    Result keep_account_history()
    {
        int year = working_year();
        return rewrite_(LedgerAccount::tag, db::typed_change<LedgerAccount>([&](LedgerAccount& account) {
                            if (account.level == LedgerAccount::Level::sub_account) {
                                const BalanceLine& totals = account.year_totals(year);
                                account.year_balances[0].prior_year_balance = totals.debit - totals.credit;
                            }
                            return Result{0};
                        }));
    }

    // The year's turnover: customers' debit, suppliers' credit totals.
    Result keep_party_turnover()
    {
        int year = working_year();
        business::CompanySettings settings = company_settings();
        return rewrite_(CustomerSupplier::tag,
                        db::typed_change<CustomerSupplier>([&](CustomerSupplier& party) {
                            const BalanceLine& totals = party.year_totals(year);
                            // Oldest slot first: in the other order one year's figure would be
                            // copied down into all the slots.
                            party.turnover_4_years_ago = party.turnover_3_years_ago;
                            party.turnover_3_years_ago = party.turnover_2_years_ago;
                            party.turnover_2_years_ago = party.turnover_1_year_ago;
                            party.turnover_1_year_ago = business::set_amount_pair(
                                settings, party.code.view().starts_with('F') ? totals.credit : totals.debit);
                            return Result{0};
                        }));
    }

    Result close_economic_accounts()
    {
        // A cost of 700.00 debits the profit and loss account and credits the cost; a revenue of
        // -1000.00 is swapped by post into a debit of the revenue and a credit of 1000.00. The
        // profit and loss account is left at -300.00.
        for (int type : {revenues, costs})
            for (const ClosingLine& line : figures_.chart)
                if (line.master_type == type && line.level == int(LedgerAccount::Level::sub_account) &&
                    line.balance.sign() != 0)
                    TRY(post(EntryKind::closing, fixed_.economic_closing_causal_code.view(),
                             fixed_.profit_and_loss_account.view(), line.code, line.balance));
        return 0;
    }

    // The profit or loss account takes the result, and is closed with it below.
    Result post_result()
    {
        // A profit of 300.00 debits the profit and loss account, bringing it to zero, and credits
        // the profit account. A loss of -200.00 is swapped by post: the loss account is debited
        // and the profit and loss account credited 200.00.
        const Amount& result = figures_.patrimonial;
        if (result.sign() == 0)
            return 0;
        std::string target = (result.sign() >= 0 ? fixed_.profit_account : fixed_.loss_account).str();
        TRY(post(EntryKind::result, fixed_.result_causal_code.view(), fixed_.profit_and_loss_account.view(),
                 target, result));
        // The figures were worked out before this entry, so the change is kept here for
        // close_patrimonial: a profit of 300.00 leaves the profit account 300.00 further in
        // credit, hence -300.00.
        result_account_ = target;
        result_balance_ = -result;
        return 0;
    }

    Result close_patrimonial_accounts()
    {
        // No zero test here: the result account may stand at zero in the figures and owe its whole
        // balance to post_result. The must_balance accounts are not closed, as add_balance has
        // already refused any with unequal totals.
        for (int type : {assets, liabilities, outside_results})
            for (const ClosingLine& line : figures_.chart)
                if (line.master_type == type && line.level == int(LedgerAccount::Level::sub_account))
                    TRY(close_patrimonial(line));
        return 0;
    }

    // A summary account closes on its customers or suppliers one by one, all
    // of them at the first summary account of their kind.
    Result close_patrimonial(const ClosingLine& line)
    {
        Amount balance = line.balance;
        if (line.code == result_account_)
            balance += result_balance_;
        if (line.summary_position) {
            bool customers = line.summary_position <= 5;
            bool& done = customers ? customers_closed_ : suppliers_closed_;
            // exchange raises the flag and answers its old value, so a second summary account of
            // the same kind adds nothing. Parties are chosen below by the letter of their code,
            // not by position, and so one pass covers the whole kind.
            if (std::exchange(done, true))
                return 0;
            for (const PartyBalance& party : figures_.parties)
                if (party.code.starts_with(customers ? 'C' : 'F') && party.balance.sign() != 0)
                    TRY(close_on_balance_account(party.code, party.balance));
            return 0;
        }
        return balance.sign() == 0 ? Result{0} : close_on_balance_account(line.code, balance);
    }

    Result close_on_balance_account(const std::string& code, const Amount& balance)
    {
        TRY(post(EntryKind::closing, fixed_.patrimonial_closing_causal_code.view(),
                 fixed_.closing_balance_account.view(), code, balance));
        return 0;
    }

    // Each patrimonial closing mirrored in the new year, the accounts swapped;
    // from lire to euro when the new year is the first in euro.
    Result open_patrimonial_accounts()
    {
        // A bank account closed with 500.00 in credit is opened with 500.00 in debit, against the
        // closing balance account.
        for (const PostedClosing& closing : patrimonial_closings_) {
            Amount amount =
                changeover_ ? business::convert_amount_to_euro(settings_, closing.amount) : closing.amount;
            TRY(open(fixed_.opening_causal_code.view(), closing.credit, closing.debit, amount,
                     text::opening_row));
        }
        return 0;
    }

    // Amounts converted one by one leave the closing balance account with a
    // few cents in the new year: they go through the transit account to the
    // account of the negative or positive differences.
    Result round_to_euro()
    {
        auto account = find_code<LedgerAccount>(fixed_.closing_balance_account);
        if (!account)
            return account.error ? account.error : msg::closing_accounts_missing;
        const BalanceLine& totals = account->year_totals(0);
        Amount residue = totals.debit - totals.credit;
        if (residue.sign() == 0)
            return 0;
        // With debits of 100.02 and credits of 100.00 in the new year the residue is 0.02: the
        // closing balance account is credited and the transit debited, then the transit credited
        // and the negative differences debited, so the first is even and the transit keeps nothing
        // of it. A residue of -0.02 swaps the sides in open and goes to the positive differences.
        std::string transit = fixed_.opening_transit_account.str();
        TRY(open(fixed_.opening_causal_code.view(), transit, fixed_.closing_balance_account.str(), residue,
                 text::opening_row));
        bool negative = residue.sign() > 0; // more assets opened than liabilities: a loss
        const FixedText<4>& causal =
            negative ? fixed_.negative_difference_causal_code : fixed_.positive_difference_causal_code;
        const FixedText<10>& rounding =
            negative ? fixed_.negative_difference_account : fixed_.positive_difference_account;
        return open(causal.view(), rounding.str(), transit, residue, text::rounding_row);
    }

    // An entry of the new year; a negative amount swaps the sides.
    Result open(std::string_view causal, const std::string& debit, const std::string& credit,
                const Amount& amount, TextKey description)
    {
        bool swapped = amount.sign() < 0;
        JournalEntry entry = generated_entry(causal, options_.opening_date);
        // A definitive run is made from the previous year, so the entry and, below, its row are
        // marked by hand as belonging to the current one.
        entry.flags.set(JournalEntry::Flags::previous_year, false);
        JournalRow row = generated_row(swapped ? credit : debit, swapped ? debit : credit, absolute(amount),
                                       row_description(description, opened_year_));
        row.flags.set(JournalRow::Flags::previous_year, false);
        return write(entry, row);
    }

    // A negative amount swaps the sides.
    Result post(EntryKind kind, std::string_view causal, std::string_view debit, const std::string& credit,
                const Amount& amount)
    {
        // A supplier at -80.00 closes with the supplier in debit and the closing balance account
        // in credit for 80.00; posted holds the sides as written, ready to be mirrored.
        bool swapped = amount.sign() < 0;
        PostedClosing posted{swapped ? credit : std::string(debit), swapped ? std::string(debit) : credit,
                             absolute(amount)};
        JournalEntry entry = generated_entry(causal, options_.closing_date);
        JournalRow row = generated_row(
            posted.debit, posted.credit, posted.amount,
            row_description(kind == EntryKind::result ? text::result_row : text::closing_row, closed_year_));
        TRY(write(entry, row));
        // Kept only once the write has succeeded. The causal is what tells a patrimonial closing
        // from the economic ones, which are not opened again.
        if (kind == EntryKind::closing && causal == fixed_.patrimonial_closing_causal_code.view())
            patrimonial_closings_.push_back(std::move(posted));
        return 0;
    }

    // A success may carry a number, which is turned into 0 so that callers see just done or
    // failed. A failure is told to the user once, by generate.
    static Result write(const JournalEntry& entry, const JournalRow& row)
    {
        Result written = post_registration_quietly(entry, std::span(&row, 1));
        return failed(written) ? written : Result{0};
    }

    const ClosingBalanceOptions& options_;
    const ClosingFigures& figures_;
    const RecordRewrite& rewrite_;
    const FixedCodes& fixed_;
    business::CompanySettings settings_ = company_settings();
    bool changeover_ = false;
    std::string closed_year_, opened_year_;
    std::string result_account_;
    Amount result_balance_;
    bool customers_closed_ = false, suppliers_closed_ = false;
    std::vector<PostedClosing> patrimonial_closings_;
};

// ---- The run

Result refused_definitive(const ClosingBalanceOptions& options)
{
    if (!company_state().previous_year)
        return msg::closing_not_previous_year;
    if (options.closing_date.is_null() || options.opening_date.is_null())
        return msg::closing_dates_missing;
    const Company& company = company_state().company;
    if (options.closing_date < company.previous_year_start ||
        options.closing_date > company.previous_year_end ||
        options.opening_date < company.current_year_start || options.opening_date > company.current_year_end)
        return msg::closing_dates_outside;
    return 0;
}

// The question when a code is missing, after a sentence for each missing one
// of the euro changeover; empty when none is.
template <class Record, size_t N>
std::string missing_question(const std::vector<CodeNeeded<N>>& needed, TextKey question)
{
    const FixedCodes& fixed = company_state().fixed;
    bool any = false;
    std::string details;
    for (const CodeNeeded<N>& code : needed) {
        if (has_code<Record>(fixed.*code.code))
            continue;
        any = true;
        if (code.missing)
            details += procedure_text(*code.missing) + " ";
    }
    return any ? details + procedure_text(question) : std::string();
}

// Without the closing codes only the print can be made: the user chooses.
bool codes_for_generation(bool& definitive)
{
    refresh_local_status();
    refresh_local_fixed_codes();
    bool changeover = business::is_euro_changeover_year(company_settings());
    for (const std::string& question :
         {missing_question<AccountingCausal>(needed_causals(changeover), text::causals_missing_question),
          missing_question<LedgerAccount>(needed_accounts(changeover), text::accounts_missing_question)}) {
        if (question.empty())
            continue;
        // Any answer but 0 gives up the run, print included, and close_open_balance then returns
        // 0. Accepting goes on with definitive cleared, so the closing figures are printed and
        // nothing is posted.
        if (ask_text(question, buttons::accept) != 0)
            return false;
        definitive = false;
    }
    return true;
}

Result print_closing_balance(const ClosingBalanceOptions& options, const ClosingFigures& figures)
{
    int32_t count = 2 * archive_records(LedgerAccount::tag) + archive_records(CustomerSupplier::tag);
    PrintRun run({.busy = closing_tag, .report = closing_tag, .layout = ClosingBalance::id, .count = count});
    // A print stopped in its dialog is a stop too: nothing is generated.
    if (!run)
        return failed(run.result()) ? run.result() : print_stopped;
    (void)run.heading(Sections::heading);
    Result printed = ClosingPrint(run, options, figures).pages();
    return run.finish_telling(printed);
}

Result generate(const ClosingBalanceOptions& options, const ClosingFigures& figures,
                const RecordRewrite& rewrite)
{
    (void)VDXAdd2Journal(generation_tag, journal_start, 0, 0, 0, nullptr);
    StatusBox* box = show_status_box(procedure_text(text::closing_running),
                                     int32_t(figures.chart.size() + figures.parties.size()));
    Result result = generate_closing_entries(options, figures, rewrite);
    close_status_box(box);
    if (failed(result))
        show_write_failure(
            result, generation_tag,
            "Le scritture di chiusura e apertura non sono state generate: l'archivio è come prima.");
    (void)VDXAdd2Journal(generation_tag, journal_end, 0, 0, result, nullptr);
    return result;
}

} // namespace

Result work_out_closing_figures(const ClosingBalanceOptions& options, ClosingFigures& out)
{
    // Cleared first, as the walk appends to the vectors and adds to the results; after a failure
    // out may be partly filled.
    out = {};
    return FiguresWalk(options).run(out);
}

Result generate_closing_entries(const ClosingBalanceOptions& options, const ClosingFigures& figures,
                                const RecordRewrite& rewrite)
{
    // Generation keeps a reference to these codes and checks them itself, so a caller other than
    // close_open_balance is covered too. On a failure the function returns before commit.
    refresh_local_fixed_codes();
    db::Transaction transaction;
    TRY(transaction.status());
    TRY(Generation(options, figures, rewrite).run());
    return transaction.commit();
}

Result close_open_balance(const ClosingBalanceOptions& options, const RecordRewrite& rewrite)
{
    // A copy, because codes_for_generation may turn the definitive run into a print.
    ClosingBalanceOptions run = options;
    if (run.definitive) {
        if (Result refused = refused_definitive(run); failed(refused)) {
            (void)show_numbered_message(refused);
            return refused;
        }
        if (!codes_for_generation(run.definitive))
            return 0;
    }
    ClosingFigures figures;
    if (Result worked_out = work_out_closing_figures(run, figures); failed(worked_out)) {
        (void)show_numbered_message(worked_out);
        return worked_out;
    }
    Result printed = print_closing_balance(run, figures);
    // A stopped print counts as failed, so the entries are posted only after a print that went
    // through to the end.
    if (failed(printed) || !run.definitive)
        return printed;
    return generate(run, figures, rewrite);
}

} // namespace velto
