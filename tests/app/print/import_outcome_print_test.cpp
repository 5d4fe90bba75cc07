// The printed list of what an import did: every count of its summary shows,
// a count of zero as 0.
#include "print_fixture.h"
#include "records/article.h"

namespace velto {
namespace {

using namespace velto::testing;

using ImportOutcomePrint = PrintTest;

TEST_F(ImportOutcomePrint, CountsOfZeroPrintAsZero)
{
    ImportOutcomes outcomes;
    Article article{};
    article.code.assign_cut("ART001");
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(&article), sizeof article);
    for (int i = 0; i < 3; ++i)
        add_import_outcome(outcomes, 1, Article::tag, bytes, {}, false, 0, 0);
    add_import_outcome(outcomes, 4, Article::tag, bytes, {}, false, 0, 0);
    ASSERT_EQ(print_import_outcome(outcomes, false, false), 0);
    std::string text = printed();
    EXPECT_NE(text.find("Importati:     3"), std::string::npos) << text;
    EXPECT_NE(text.find("Respinti:     0"), std::string::npos) << text;
    EXPECT_NE(text.find("Modificati:     0"), std::string::npos) << text;
    EXPECT_NE(text.find("Non modificati:     1"), std::string::npos) << text;
    EXPECT_NE(text.find("Non cancellati:     0"), std::string::npos) << text;
}

} // namespace
} // namespace velto
