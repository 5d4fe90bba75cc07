/*
 * Decides which open supplier items a payment run takes, merges instalments into orders and writes
 * the texts that describe them. The text helpers trim, pad or cut stored values, so that
 * comparisons ignore trailing blanks and number columns keep their width. Nothing is kept between
 * calls: selects judges one item, and gather_payment_orders relies on the order in which its
 * caller passes the rows.
 */
#include "business/payment_orders.h"

#include "business/amounts.h"

#include <array>

namespace velto::business {

namespace {

std::string_view trimmed_right(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

bool blank(std::string_view text)
{
    return trimmed_right(text).empty();
}

std::string two_digits(int value)
{
    return {char('0' + value / 10 % 10), char('0' + value % 10)};
}

std::string fixed_width(std::string_view text, size_t width)
{
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// "0001234567" 01/03/26-Fornitura: how an order names each instalment it pays.
std::string order_piece(const OrderRow& row)
{
    return fixed_width(row.number, 10) + short_date(row.date) + '-' +
           std::string(trimmed_right(row.description));
}

bool kind_passes(const PaymentSelection& selection, int kind)
{
    int chosen = payment_kind_of_choice(selection.kind_choice);
    switch (selection.kind_filter) {
    case KindFilter::only:
        return kind == chosen;
    case KindFilter::all_but:
        return kind != chosen;
    case KindFilter::any:
        return true;
    }
    return true;
}

} // namespace

int payment_kind_of_choice(int choice)
{
    // Choice 1 gives kind 6 and choice 4 gives 5; a choice outside 1 to 6 gives 0.
    static constexpr std::array<int, 6> kinds{6, 2, 8, 5, 3, 4};
    return choice >= 1 && choice <= 6 ? kinds[size_t(choice - 1)] : 0;
}

bool selects(const PaymentSelection& selection, const PayableItem& item)
{
    if (item.party.empty() || item.party.front() != 'F' || item.residual.is_zero())
        return false;
    // Codes compare as text, character by character, and both limits are included: F10 comes
    // before F9.
    std::string_view party = trimmed_right(item.party);
    if (!blank(selection.first_supplier) && party < trimmed_right(selection.first_supplier))
        return false;
    if (!blank(selection.last_supplier) && party > trimmed_right(selection.last_supplier))
        return false;
    if (!blank(selection.terms_code) && trimmed_right(item.terms_code) != trimmed_right(selection.terms_code))
        return false;
    // With neither bit set, an item passes in any state.
    if ((selection.states & state_normal) && item.state != 1)
        return false;
    if ((selection.states & state_suspended) && item.state != 2)
        return false;
    return kind_passes(selection, item.kind);
}

Amount entry_amount(const CompanySettings& company, const OrderRow& row)
{
    return company.get_working_currency() == Currency::lire ? row.residual.lire : row.residual.euro;
}

std::vector<OrderDraft> gather_payment_orders(std::span<const OrderRow> rows)
{
    std::vector<OrderDraft> orders;
    // rows[first] matches its own supplier, so next moves on by at least one and the loop ends. A
    // supplier met again after another one starts a second order.
    for (size_t first = 0; first < rows.size();) {
        OrderDraft order{{}, rows[first].supplier, {}};
        size_t next = first;
        for (; next < rows.size() && rows[next].supplier == order.supplier; ++next) {
            order.amount = add_amount_2d(order.amount, rows[next].residual.euro);
            std::string piece = order_piece(rows[next]);
            // A piece that would pass the limit is left out whole, though its amount is already
            // counted, and a shorter later one may still fit.
            if (order.description.size() + piece.size() <= order_description_limit)
                order.description += piece;
        }
        if (order.amount.sign() > 0)
            orders.push_back(std::move(order));
        first = next;
    }
    return orders;
}

std::string payment_row_description(std::string_view causal_description, const OrderRow& row)
{
    // The reference takes 10 + 1 + 8 = 19 of the 24 characters, which leaves five: "Pagamento"
    // becomes "Pagam", while a causal of five or fewer stays whole.
    constexpr size_t width = 24, reference = 19, kept = 5;
    std::string causal(trimmed_right(causal_description.substr(0, 30)));
    if (causal.size() + reference > width)
        causal.resize(kept);
    return causal + fixed_width(row.number, 10) + ' ' + short_date(row.date);
}

std::string short_date(DayNumber day)
{
    if (day.is_null())
        return "00/00/00";
    CalendarDate d = day.date();
    return two_digits(d.day) + '/' + two_digits(d.month) + '/' + two_digits(d.year);
}

} // namespace velto::business
