#pragma once
// Aggregations of cost centres: a code that groups centres and other
// aggregations. Stored data may hold aggregations that contain one another,
// so every walk remembers where it has been.

#include "database/db.h"
#include "platform/core/error.h"
#include "platform/numbers/decimal_value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// A member of an aggregation as stored: a cost centre or another aggregation.
struct AggregationPart
{
    bool nested = false; // an aggregation rather than a centre
    std::string code;
    Percent share;
};

// The members of an aggregation in row order; none when it does not exist,
// and the read that failed in `error`.
using AggregationParts = db::Found<std::vector<AggregationPart>>;
using AggregationReader = std::function<AggregationParts(std::string_view code)>;

// A centre an aggregation expands to; `partial` when its share is not 100.
struct AggregatedCentre
{
    std::string cost_centre_code;
    bool partial = false;
    Percent share;
};

// 1 when `code` is `aggregation` itself or is reached from it through nested
// members, 0 when not, or the read that failed: no check passes on an
// aggregation it could not read.
[[nodiscard]] Result ca_contains(std::string_view code, std::string_view aggregation,
                                 const AggregationReader& read);

// The centres of the aggregation into `out`, a nested one expanded in its
// place without its own share; an aggregation met again inside itself is not
// expanded twice. A read that failed ends it and is answered.
[[nodiscard]] Result expand_ca_aggregation(std::string_view aggregation, const AggregationReader& read,
                                           std::vector<AggregatedCentre>& out);

// The aggregations of the open company.
AggregationParts read_stored_aggregation(std::string_view code);

} // namespace velto
