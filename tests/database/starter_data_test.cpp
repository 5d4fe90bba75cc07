#include "database/starter/starter_data.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

namespace starter = db::starter;

std::string problems_of(const starter::Data& data)
{
    std::string out;
    for (const starter::Problem& problem : data.problems)
        out += problem.text() + "\n";
    return out;
}

TEST(StarterData, TheBuiltInFilesCheck)
{
    starter::Data data = starter::load(starter::built_in_files(), {{Tag("TBMA"), "01"}});
    EXPECT_TRUE(data.problems.empty()) << problems_of(data);
}

} // namespace
} // namespace velto::testing
