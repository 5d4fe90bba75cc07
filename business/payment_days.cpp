/*
 * Takes one item at a time and yields the average number of days its payments took, weighted by
 * their amounts. begin_item clears the item, add_row sorts its rows into what is owed and what was
 * paid, and finish_item closes it and adds it to both the account and the report sums. Those sums
 * stay apart, so an account can be reset without touching the report.
 */
#include "business/payment_days.h"

#include "business/amounts.h"

namespace velto::business {

namespace {

int whole_days(const Amount& days)
{
    // Rounding comes before the conversion, so 42.5 days become 43.
    const Amount rounded = days.with_scale(0, Rounding::half_up);
    int32_t out = 0;
    DNDecimalToInt(rounded.data(), Amount::size, reinterpret_cast<uint8_t*>(&out), sizeof out);
    return out;
}

} // namespace

void PaymentDays::begin_item(const Amount& amount)
{
    owed_ = amount;
    paid_ = {};
    payments_.clear();
}

void PaymentDays::add_row(const Amount& amount, int days, int sign)
{
    if (sign < 0) {
        payments_.push_back({amount, days});
        paid_ = add_amount_to(company_, paid_, amount);
    } else {
        owed_ = add_amount_to(company_, owed_, amount);
    }
}

Amount PaymentDays::weighted(const Payment& payment) const
{
    return multiply_amount_by(company_, payment.amount, Amount(payment.days, 0));
}

int PaymentDays::finish_item()
{
    if (owed_ > paid_)
        return no_average;
    Sums item;
    for (const Payment& payment : payments_) {
        item.weighted = add_amount_to(company_, item.weighted, weighted(payment));
        item.amounts = add_amount_to(company_, item.amounts, payment.amount);
    }
    // Nothing was owed: there is nothing to weigh the days by.
    if (owed_.is_zero())
        return no_average;
    for (Sums* sums : {&account_, &report_}) {
        sums->weighted = add_amount_to(company_, sums->weighted, item.weighted);
        sums->amounts = add_amount_to(company_, sums->amounts, item.amounts);
        ++sums->items;
    }
    // On 100 owed, 60 paid after 30 days and 40 after 60 give 4200 / 100, so 42 days.
    return whole_days(divide_amount_by(company_, item.weighted, owed_));
}

int PaymentDays::average(const Sums& sums) const
{
    if (sums.items == 0 || sums.amounts.is_zero())
        return no_average;
    return whole_days(divide_amount_by(company_, sums.weighted, sums.amounts));
}

} // namespace velto::business
