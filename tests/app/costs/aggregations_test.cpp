#include "app/costs/aggregations.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace velto {
namespace {

Percent share(const char* text)
{
    return Percent::from_text(text, 2);
}

AggregationPart centre(const char* code, const char* percent = "100")
{
    return {false, code, share(percent)};
}

AggregationPart nested(const char* code)
{
    return {true, code, share("100")};
}

// Aggregations kept in memory, with a count of the reads.
struct Stored
{
    std::map<std::string, std::vector<AggregationPart>> aggregations;
    mutable int reads = 0;

    AggregationReader reader() const
    {
        return [this](std::string_view code) -> std::optional<std::vector<AggregationPart>> {
            ++reads;
            auto found = aggregations.find(std::string(code));
            return found == aggregations.end() ? std::nullopt : std::optional(found->second);
        };
    }
};

std::string described(const std::vector<AggregatedCentre>& centres)
{
    std::string out;
    for (const AggregatedCentre& entry : centres)
        out += entry.cost_centre_code + (entry.partial ? " " + entry.share.text() : "") + ";";
    return out;
}

TEST(Aggregations, NestedAggregationsExpandInPlaceWithoutTheirOwnShare)
{
    Stored stored{{{"A", {centre("X"), nested("B"), centre("W", "25")}},
                   {"B", {centre("Y", "50"), centre("Z", "50")}}}};
    EXPECT_EQ(described(expand_ca_aggregation("A", stored.reader())), "X;Y 50,00;Z 50,00;W 25,00;");
    EXPECT_TRUE(expand_ca_aggregation("NONE", stored.reader()).empty());
}

TEST(Aggregations, ContainmentIsFoundAtAnyDepth)
{
    Stored stored{{{"A", {nested("B")}}, {"B", {centre("X"), nested("C")}}, {"C", {centre("Y")}}}};
    struct Case
    {
        const char* code;
        const char* aggregation;
        bool contained;
    } cases[] = {
        {"A", "A", true},  {"C", "A", true},  {"B", "A", true},    {"A", "C", false},
        {"X", "A", false}, {"A", "Z", false}, {"A   ", "A", true}, {"", "B", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ca_contains(c.code, c.aggregation, stored.reader()), c.contained)
            << c.code << " in " << c.aggregation;
}

// Stored data made outside the card may already loop: every walk ends, and
// reads each aggregation at most once on the way.
TEST(Aggregations, AggregationsThatContainEachOtherEndTheWalk)
{
    Stored stored{{{"A", {centre("X"), nested("B")}}, {"B", {centre("Y"), nested("A"), nested("B")}}}};
    EXPECT_EQ(described(expand_ca_aggregation("A", stored.reader())), "X;Y;");
    EXPECT_FALSE(ca_contains("Q", "A", stored.reader()));
    stored.reads = 0;
    EXPECT_FALSE(ca_contains("Q", "B", stored.reader()));
    EXPECT_EQ(stored.reads, 2);
}

} // namespace
} // namespace velto
