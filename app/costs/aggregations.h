#pragma once
// Aggregations of cost centres: a code that groups centres and other
// aggregations. Stored data may hold aggregations that contain one another,
// so every walk remembers where it has been.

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

// The members of an aggregation in row order; none when it does not exist.
using AggregationReader = std::function<std::optional<std::vector<AggregationPart>>(std::string_view code)>;

// A centre an aggregation expands to; `partial` when its share is not 100.
struct AggregatedCentre
{
    std::string cost_centre_code;
    bool partial = false;
    Percent share;
};

// Whether `code` is `aggregation` itself or is reached from it through nested members.
bool ca_contains(std::string_view code, std::string_view aggregation, const AggregationReader& read);

// The centres of the aggregation, a nested one expanded in its place without
// its own share; an aggregation met again inside itself is not expanded twice.
std::vector<AggregatedCentre> expand_ca_aggregation(std::string_view aggregation,
                                                    const AggregationReader& read);

// The aggregations of the open company.
std::optional<std::vector<AggregationPart>> read_stored_aggregation(std::string_view code);

} // namespace velto
