#pragma once
// The euro recalculation: in the chosen archives, the euro half of each amount
// pair worked out again from its lire half, at the archive's exchange rate, for
// the companies that keep a year in lire. A company whose two years are in euro
// booked its euro amounts and derived the lire from them: it is left alone.
//
// A pair is recalculated only when its halves disagree: a lire half of zero, or
// one that the euro half converts back to, stays as it is, so that amounts typed
// in euro keep their last decimals and a second run changes nothing. The figures
// kept per warehouse or per company are left out: the server moves them with
// the writes of the records they total.

#include "business/company_settings.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace velto::db {

// The archives of the window, in the order of its buttons: bit k-1 of the mask is the k-th.
std::vector<Tag> euro_recalc_selection(uint32_t mask);

enum class PairKind
{
    amount,
    unit_price, // at the unit-price decimals
    rates,      // two exchange rates, no money
};
// By the field's name: the declarations say a pair and no more.
PairKind pair_kind(std::string_view field_name);

// The pair as the recalculation leaves it.
AmountPair recalculated_pair(const business::CompanySettings& company, const AmountPair& pair, PairKind kind);

struct EuroRecalcOutcome
{
    int companies = 0;      // recalculated
    int euro_companies = 0; // left alone: both years in euro
    int64_t records = 0;    // written again
};

// `company` is the server's company number, or -1 for every company; `rate` is
// the lire for one euro; `warehouse` the caller's, set again at the end. All the
// records are written in one transaction.
[[nodiscard]] Result recalc_euro(uint32_t mask, int32_t company, const Amount& rate, uint16_t warehouse,
                                 EuroRecalcOutcome& outcome);

} // namespace velto::db
