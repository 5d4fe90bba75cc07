// The articles a typed code may name: its own article first, then those
// that carry it as alternative code or barcode, each once.

#include "../shell/damaged_record.h"
#include "../shell/shell_fixture.h"
#include "app/shell/articles.h"
#include "records/article.h"

#include <string>
#include <vector>

namespace velto::testing {
namespace {

class AlternativeCodesTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_EQ(db::Server::instance().describe(db::archive_desc(Article::archive)), 0);
        ASSERT_EQ(open(), 0);
        article("A", "8001", "X1");
        article("B", "A", "");
        article("C", "", "A");
        article("D", "X1", "X1"); // both its codes are the one code: listed once
        article("E", "", "");
    }
    static void article(const char* code, const char* alternative, const char* barcode)
    {
        Article a = blank_record<Article>();
        RLClearRecord(record_image(a));
        a.code.assign_cut(code);
        a.alternative_code.assign_cut(alternative);
        a.barcode.assign_cut(barcode);
        add(a);
    }
    static std::string codes(std::string_view code, std::string_view alternative, std::string_view barcode)
    {
        std::vector<Article> found;
        if (Result read = find_articles_by_alt_codes(code, alternative, barcode, found); failed(read))
            return "failed";
        std::string out;
        for (const Article& a : found)
            out += std::string(a.code.view().substr(0, a.code.view().find(' '))) + " ";
        return out;
    }
};

TEST_F(AlternativeCodesTest, TheOwnCodeComesFirstAndNoArticleTwice)
{
    struct Case
    {
        const char *code, *alternative, *barcode, *expected;
    };
    const Case cases[] = {
        {"A", "", "", "A B C "},         // own code, then alternative code, then barcode
        {"A", "8001", "X1", "A B C D "}, // the found article's other codes add theirs
        {"A", "A", "A", "A B C "},       // the same code twice adds nothing
        {"E", "", "", "E "},
        {"Z", "", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codes(c.code, c.alternative, c.barcode), c.expected) << c.code;
}

// An article that cannot be read must not drop out of the choice, which
// would then offer the others as all there is, or none.
TEST_F(AlternativeCodesTest, AnArticleThatCannotBeReadRefusesTheChoice)
{
    DamagedRecord damaged(archive_path, Article::tag); // A
    forget_reads_of(Article::archive);
    EXPECT_EQ(codes("B", "A", ""), "failed");
    EXPECT_EQ(codes("Z", "", ""), "") << "a look-up that does not meet it answers as before";
}

} // namespace
} // namespace velto::testing
