/*
 * Walks the tree of cost centre aggregations, either to ask whether one code is reached from
 * another or to list the centres at its leaves. Both walks start from a trimmed code, recurse into
 * nested members and fetch members through an AggregationReader, so they do not depend on where
 * the data is stored. read_stored_aggregation is such a reader, over the database. The search
 * remembers the aggregations it has seen, the expansion remembers the chain it is inside, and both
 * end at the first read that fails.
 */
#include "app/costs/aggregations.h"

#include "app/shell/lookups.h"
#include "database/vdx.h"
#include "records/cost_centre_aggregation.h"
#include "records/cost_centre_aggregation_row.h"

#include <set>

namespace velto {

namespace {

std::string trimmed(std::string_view code)
{
    size_t end = code.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{} : code.substr(0, end + 1));
}

// 1 when found on the way, 0 when not, or the read that failed.
Result contains_from(const std::string& code, const std::string& aggregation, const AggregationReader& read,
                     std::set<std::string>& visited)
{
    // The set is not undone on the way back: an aggregation met before either held nothing or is
    // still being searched, so a second arrival has nothing to add.
    if (!visited.insert(aggregation).second)
        return 0;
    AggregationParts parts = read(aggregation);
    if (!parts)
        return parts.error;
    for (const AggregationPart& part : *parts) {
        if (!part.nested)
            continue;
        std::string nested = trimmed(part.code);
        if (nested == code)
            return 1;
        if (Result found = contains_from(code, nested, read, visited); found != 0)
            return found;
    }
    return 0;
}

Result expand_into(const std::string& aggregation, const AggregationReader& read, std::set<std::string>& path,
                   std::vector<AggregatedCentre>& out)
{
    // The set holds the chain from the start down to here. An aggregation nested in two sibling
    // members is expanded in both places, while one that leads back to an ancestor adds nothing
    // there.
    if (!path.insert(aggregation).second)
        return 0;
    AggregationParts parts = read(aggregation);
    // An aggregation that does not exist carries no error and expands to nothing; a failed read
    // leaves in `out` the centres gathered so far.
    TRY(parts.error);
    if (parts) {
        for (const AggregationPart& part : *parts) {
            if (part.nested)
                TRY(expand_into(trimmed(part.code), read, path, out));
            else
                out.push_back({part.code, part.share != Percent(10000, 2), part.share});
        }
    }
    path.erase(aggregation);
    return 0;
}

} // namespace

Result ca_contains(std::string_view code, std::string_view aggregation, const AggregationReader& read)
{
    std::string wanted = trimmed(code), start = trimmed(aggregation);
    if (wanted == start)
        return 1;
    std::set<std::string> visited;
    return contains_from(wanted, start, read, visited);
}

Result expand_ca_aggregation(std::string_view aggregation, const AggregationReader& read,
                             std::vector<AggregatedCentre>& out)
{
    out.clear();
    std::set<std::string> path;
    return expand_into(trimmed(aggregation), read, path, out);
}

AggregationParts read_stored_aggregation(std::string_view code)
{
    db::Found<CostCentreAggregation> found = find_by_code(CostCentreAggregation::by_code, code);
    if (!found)
        return {std::nullopt, found.error};
    std::vector<AggregationPart> parts;
    // A row that cannot be read is not the end of the members.
    Result rows = db::for_each_detail<CostCentreAggregationRow>(
        found->header.id, [&](const CostCentreAggregationRow& row) {
            bool nested = row.kind == CostCentreAggregationRow::Kind::aggregation;
            parts.push_back({nested,
                             std::string(nested ? row.aggregation_code.view() : row.cost_centre_code.view()),
                             row.share_percent});
            return Result{0};
        });
    if (failed(rows))
        return {std::nullopt, rows};
    return {std::move(parts), 0};
}

} // namespace velto
