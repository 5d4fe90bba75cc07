// The customers' and suppliers' lists of the accounting archives: in code
// order a range ends the list, in name order it only skips; the suppliers in
// name order are all there whatever their names begin with; a group is the
// one asked for.
#include "../procedures/procedures_fixture.h"
#include "app/account_reports/archive_lists.h"

namespace velto::testing {
namespace {

class ArchiveLists : public ProceduresTest
{
protected:
    void change_party(std::string_view code, std::string_view name, std::string_view group)
    {
        CustomerSupplier party = record<CustomerSupplier>(code);
        party.name.assign_cut(name);
        party.group_code.assign_cut(group);
        ASSERT_GT(db::put(party, party.header.id), 0) << code;
    }
};

TEST_F(ArchiveLists, EachListHoldsTheCardsItsOrderRangeAndGroupLetThrough)
{
    change_party("C00001", "Ditta C00001", "A1");
    change_party("C00002", "Ditta C00002", "A");
    change_party("C00003", "Ditta C00003", "B");
    change_party("F00001", "Zeta Forniture", "");
    change_party("F00002", "Alfa Forniture", "");
    using Kind = ArchiveListKind;
    struct Case
    {
        const char* what;
        ArchiveListOptions options;
        std::vector<std::string_view> listed, left_out;
    } cases[] = {
        {"customers by code",
         {.kind = Kind::customers},
         {"C00001", "C00002", "C00003"},
         {"F00001", "F00002"}},
        {"customers by code from the second",
         {.kind = Kind::customers, .from_code = "C00002"},
         {"C00002", "C00003"},
         {"C00001", "F00001"}},
        {"customers by name within a range",
         {.kind = Kind::customers, .by_description = true, .from_code = "C00002", .to_code = "C00002"},
         {"C00002"},
         {"C00001", "C00003", "F00001"}},
        {"suppliers by name",
         {.kind = Kind::suppliers, .by_description = true},
         {"F00001", "F00002"},
         {"C00001"}},
        {"one group only",
         {.kind = Kind::customers, .group_only = true, .group_code = "A"},
         {"C00002"},
         {"C00001", "C00003"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(print_archive_list(c.options), 0) << c.what;
        std::string all = printed();
        for (std::string_view code : c.listed)
            EXPECT_NE(all.find(code), std::string::npos) << c.what << ": " << code << "\n" << all;
        for (std::string_view code : c.left_out)
            EXPECT_EQ(all.find(code), std::string::npos) << c.what << ": " << code << "\n" << all;
    }
    // By name, Alfa comes before Zeta.
    ASSERT_EQ(print_archive_list({.kind = Kind::suppliers, .by_description = true}), 0);
    EXPECT_LT(printed().find("F00002"), printed().find("F00001"));
}

} // namespace
} // namespace velto::testing
