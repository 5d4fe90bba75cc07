/*
 * Derives every amount of a commission row from its discounted net: the line net is worked out
 * first, then the unit net and both commission shares are taken from it.
 */
#include "business/commission_amounts.h"

#include "business/amounts.h"
#include "business/prices.h"

namespace velto::business {

CommissionAmounts commission_amounts(const CompanySettings& company, const Commission& c)
{
    CommissionAmounts out;
    out.line_net = compute_discounted_amount(company, c.unit_price, c.quantity, c.discount.view(),
                                             c.global_discount.view());
    out.unit_net = divide_price_pair_by_quantity(company, out.line_net, c.quantity);
    // Lire and euro shares each come from their own half of the net, so neither is converted from
    // the other.
    auto share = [&](const Percent& percent) {
        if (percent.is_zero())
            return AmountPair{};
        return AmountPair{compute_percent_lire(company, percent, out.line_net.lire),
                          compute_percent_euro(company, percent, out.line_net.euro)};
    };
    out.fixed = share(c.fixed_commission_percent);
    out.variable = share(c.variable_commission_percent);
    return out;
}

} // namespace velto::business
