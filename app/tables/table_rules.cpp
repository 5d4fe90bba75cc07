/*
 * Holds checks that return 0 for an accepted value and otherwise a message or an error to pass on,
 * along with a fresh read of the open company. None of them keeps state between calls; the period
 * check needs only its arguments.
 */
#include "app/tables/table_rules.h"

#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/tables/table_card.h"
#include "business/codes.h"
#include "records/eu_balance_item.h"
#include "resources/shell/accounting_messages.h"
#include "resources/tables/table_messages.h"

#include <algorithm>

namespace velto {

namespace {

// A fiscal year spans at most two calendar years less a month.
constexpr int most_month_changes = 23;

// The movement kinds of a sub-account's card: which side it is posted on.
constexpr int moves_on_debit = 2, moves_on_credit = 3;

} // namespace

Result check_period_span(DayNumber start, DayNumber end)
{
    if (start.is_null() || end.is_null())
        return 0;
    if (end < start)
        return msg::year_ends_before_start;
    CalendarDate from = start.date(), to = end.date();
    // Days do not count: January 2023 to December 2024 gives 12 + 11 = 23 and passes, while an end
    // in January 2025 gives 24 and is refused.
    int changes = (to.year - from.year) * 12 + to.month - from.month;
    return changes > most_month_changes ? msg::year_too_long : Result{0};
}

std::optional<Company> shown_company_record()
{
    Company company;
    if (Result read = read_open_company(company); failed(read)) {
        report_read_failure(read, Company::tag);
        return std::nullopt;
    }
    return company;
}

Result check_proposed_account(std::string_view account, bool debit)
{
    using business::AccountKind;
    AccountKind kind = business::classify_account_code(account);
    if (kind == AccountKind::digits || kind == AccountKind::two_level)
        return msg::account_not_subaccount;
    // Other kinds pass here, since the movement type is asked for three-level accounts only.
    if (kind != AccountKind::three_level)
        return 0;
    Result moves = get_account_movement_type(account);
    if (failed(moves))
        return moves;
    // A type below 2 names neither side, so it suits both debit and credit.
    if (moves < moves_on_debit)
        return 0;
    return moves == (debit ? moves_on_debit : moves_on_credit) ? Result{0} : msg::account_other_side;
}

Result check_eu_item_code(std::string_view code, int level)
{
    std::string_view text = trimmed_field(code);
    if (!text.empty() && text.back() == '.')
        return msg::code_ends_with_dot;
    level = std::max(level, 1);
    size_t dot = std::string_view::npos;
    for (int upper = 1; upper < level; ++upper) {
        dot = text.find('.', dot == std::string_view::npos ? 0 : dot + 1);
        // Too few dots end the search, and the count after the loop refuses the code.
        if (dot == std::string_view::npos)
            break;
        // For A.1.b at level 3 this looks up A, then A.1; the count below then finds the two dots
        // that level 3 needs.
        TRY(refuse_missing_code(EuBalanceItem::by_code, text.substr(0, dot), msg::upper_level_missing));
    }
    auto dots = static_cast<int>(std::ranges::count(text, '.'));
    return dots == level - 1 ? Result{0} : msg::code_levels_differ;
}

} // namespace velto
