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

bool contains_from(const std::string& code, const std::string& aggregation, const AggregationReader& read,
                   std::set<std::string>& visited)
{
    if (!visited.insert(aggregation).second)
        return false;
    std::optional<std::vector<AggregationPart>> parts = read(aggregation);
    if (!parts)
        return false;
    for (const AggregationPart& part : *parts) {
        if (!part.nested)
            continue;
        std::string nested = trimmed(part.code);
        if (nested == code || contains_from(code, nested, read, visited))
            return true;
    }
    return false;
}

void expand_into(const std::string& aggregation, const AggregationReader& read, std::set<std::string>& path,
                 std::vector<AggregatedCentre>& out)
{
    if (!path.insert(aggregation).second)
        return;
    if (std::optional<std::vector<AggregationPart>> parts = read(aggregation)) {
        for (const AggregationPart& part : *parts) {
            if (part.nested)
                expand_into(trimmed(part.code), read, path, out);
            else
                out.push_back({part.code, part.share != Percent(10000, 2), part.share});
        }
    }
    path.erase(aggregation);
}

} // namespace

bool ca_contains(std::string_view code, std::string_view aggregation, const AggregationReader& read)
{
    std::string wanted = trimmed(code), start = trimmed(aggregation);
    if (wanted == start)
        return true;
    std::set<std::string> visited;
    return contains_from(wanted, start, read, visited);
}

std::vector<AggregatedCentre> expand_ca_aggregation(std::string_view aggregation,
                                                    const AggregationReader& read)
{
    std::vector<AggregatedCentre> out;
    std::set<std::string> path;
    expand_into(trimmed(aggregation), read, path, out);
    return out;
}

std::optional<std::vector<AggregationPart>> read_stored_aggregation(std::string_view code)
{
    db::Found<CostCentreAggregation> found = find_by_code(CostCentreAggregation::by_code, code);
    if (!found)
        return std::nullopt;
    std::vector<AggregationPart> parts;
    int32_t id = found->header.id;
    CostCentreAggregationRow row{};
    for (int32_t n = 1; succeeded(VDXGetNthDetail(CostCentreAggregationRow::tag, id, n, &row, sizeof row));
         ++n) {
        bool nested = row.kind == CostCentreAggregationRow::Kind::aggregation;
        parts.push_back({nested,
                         std::string(nested ? row.aggregation_code.view() : row.cost_centre_code.view()),
                         row.share_percent});
    }
    return parts;
}

} // namespace velto
