#pragma once
// How long an account took to pay: the days from document to payment of its
// fully paid items, weighted by the amounts paid.

#include "business/company_settings.h"

#include <vector>

namespace velto::business {

inline constexpr int no_average = -1;

class PaymentDays
{
public:
    explicit PaymentDays(const CompanySettings& company) : company_(company) {}

    // A new item of `amount`; its rows follow.
    void begin_item(const Amount& amount);
    // A payment (sign < 0) counts with its days; any other row adds to what is owed.
    void add_row(const Amount& amount, int days, int sign);
    // The item's average, or no_average while it is not fully paid. A paid item
    // counts towards its account and the report.
    int finish_item();

    int account_average() const { return average(account_); }
    int report_average() const { return average(report_); }
    int account_items() const { return account_.items; }
    void reset_account() { account_ = {}; }

private:
    struct Sums
    {
        Amount weighted; // amount x days
        Amount amounts;
        int items = 0;
    };
    struct Payment
    {
        Amount amount;
        int days = 0;
    };

    // No average without anything to weigh by: a zero sum would divide by zero.
    int average(const Sums& sums) const;
    Amount weighted(const Payment& payment) const;

    const CompanySettings& company_;
    Amount owed_;
    Amount paid_;
    std::vector<Payment> payments_;
    Sums account_;
    Sums report_;
};

} // namespace velto::business
