#include "app/costs/aggregations.h"
#include "database/results.h"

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

// Aggregations kept in memory, with a count of the reads; one named `damaged` cannot be read.
struct Stored
{
    std::map<std::string, std::vector<AggregationPart>> aggregations;
    std::string damaged;
    mutable int reads = 0;

    AggregationReader reader() const
    {
        return [this](std::string_view code) -> AggregationParts {
            ++reads;
            if (code == damaged)
                return {std::nullopt, db::storage_failure};
            auto found = aggregations.find(std::string(code));
            return found == aggregations.end() ? AggregationParts{} : AggregationParts{found->second, 0};
        };
    }
};

// The centres an aggregation expands to, or the failure that ended it.
std::string expanded(std::string_view aggregation, const Stored& stored)
{
    std::vector<AggregatedCentre> centres;
    if (Result read = expand_ca_aggregation(aggregation, stored.reader(), centres); failed(read))
        return "failed " + std::to_string(read);
    std::string out;
    for (const AggregatedCentre& entry : centres)
        out += entry.cost_centre_code + (entry.partial ? " " + entry.share.text() : "") + ";";
    return out;
}

TEST(Aggregations, NestedAggregationsExpandInPlaceWithoutTheirOwnShare)
{
    Stored stored{{{"A", {centre("X"), nested("B"), centre("W", "25")}},
                   {"B", {centre("Y", "50"), centre("Z", "50")}}}};
    EXPECT_EQ(expanded("A", stored), "X;Y 50,00;Z 50,00;W 25,00;");
    EXPECT_EQ(expanded("NONE", stored), "");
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
        EXPECT_EQ(ca_contains(c.code, c.aggregation, stored.reader()), c.contained ? 1 : 0)
            << c.code << " in " << c.aggregation;
}

// Stored data made outside the card may already loop: every walk ends, and
// reads each aggregation at most once on the way.
TEST(Aggregations, AggregationsThatContainEachOtherEndTheWalk)
{
    Stored stored{{{"A", {centre("X"), nested("B")}}, {"B", {centre("Y"), nested("A"), nested("B")}}}};
    EXPECT_EQ(expanded("A", stored), "X;Y;");
    EXPECT_EQ(ca_contains("Q", "A", stored.reader()), 0);
    stored.reads = 0;
    EXPECT_EQ(ca_contains("Q", "B", stored.reader()), 0);
    EXPECT_EQ(stored.reads, 2);
}

// A nested aggregation that cannot be read is not one without members: a
// check for a loop would let the loop through, and a print would leave its
// centres out.
TEST(Aggregations, ANestedAggregationThatCannotBeReadIsTheAnswer)
{
    Stored stored{{{"A", {centre("X"), nested("B")}}, {"C", {centre("Y")}}}, "B"};
    EXPECT_EQ(expanded("A", stored), "failed " + std::to_string(db::storage_failure));
    EXPECT_EQ(ca_contains("Q", "A", stored.reader()), db::storage_failure);
    EXPECT_EQ(ca_contains("Q", "C", stored.reader()), 0) << "one that does not reach it is answered";
}

} // namespace
} // namespace velto
