// The extra selections of reports: which archives a report tag offers, the
// list of open selections, and what the texts written for a field compile to.
#include "app/print/extra_selections.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/open_item.h"
#include "resources/program_resources.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velto {
namespace {

using business::FilterCondition;
using business::FilterOperator;

// These tests cover the list of selections kept by report tag, and the way the text written for a
// field turns into filter conditions. A selection is added, read into a local ExtraSelection,
// given its texts, compiled and stored back under its tag. compile_extra_selection then works from
// the stored selection and gives the bytes that a record filter is read from. The list is shared
// by all these calls, so it is set up before each test and freed after it.
class ExtraSelections : public ::testing::Test
{
protected:
    void SetUp() override
    {
        register_program_resources();
        init_extra_selections();
    }
    void TearDown() override { free_extra_selections(); }

    // Adds a selection, notes its archives and drops it again, so each call leaves the list as it
    // found it. A refused add gives an empty vector, which is how the tests see that a report
    // offers nothing.
    static std::vector<Tag> archives_of(Tag report, uint32_t variant = 0)
    {
        std::vector<Tag> out;
        if (add_extra_selection(report, variant) < 0)
            return out;
        ExtraSelection s;
        (void)find_extra_selection(report, &s);
        for (const SelectionArchive& a : s.archives)
            out.push_back(a.archive);
        (void)drop_extra_selection(report);
        return out;
    }

    // The selection of the report with `text` written for the field of that tag, compiled.
    static ExtraSelection compiled(Tag report, Tag archive, Tag field, std::string_view text)
    {
        // The checks here are EXPECT and not ASSERT because the function returns a value, and a
        // GoogleTest ASSERT can only stand in a function returning void.
        EXPECT_GE(add_extra_selection(report), 0);
        ExtraSelection s;
        EXPECT_GE(find_extra_selection(report, &s), 0);
        for (SelectionArchive& a : s.archives) {
            // Fields and texts run in parallel: the position of the tag in fields is the index of
            // its text.
            auto at = std::find(a.fields.begin(), a.fields.end(), field);
            if (a.archive != archive)
                continue;
            EXPECT_NE(at, a.fields.end()) << field.text() << " is not on the page of " << archive.text();
            if (at == a.fields.end())
                continue;
            std::string& written = a.texts[static_cast<size_t>(at - a.fields.begin())];
            // The text overwrites as many blanks as it has characters, so "ROSSI" replaces the
            // first five and the string keeps its full width.
            written.replace(0, text.size(), text);
        }
        // Compiling fills s.compiled, and storing puts the result back in the list. Without the
        // store, the calls that take only a report tag would not see these texts. Dropping the
        // selection is left to the caller.
        compile_selection_conditions(s);
        EXPECT_GE(store_extra_selection(s), 0);
        return s;
    }
    static std::vector<FilterCondition> conditions(const ExtraSelection& s)
    {
        // Reading the first entry is enough, since the tests write to one archive at a time and
        // archives without conditions get no entry. The first entry can thus belong to the second
        // archive on offer.
        return s.compiled.archives.empty() ? std::vector<FilterCondition>{}
                                           : s.compiled.archives[0].conditions;
    }
};

TEST_F(ExtraSelections, AReportTagOffersTheArchivesOfItsKind)
{
    EXPECT_EQ(archives_of(Tag("PART")), (std::vector<Tag>{Tag("DBSK"), Tag("DBCF"), Tag("DBPN")}));
    EXPECT_EQ(archives_of(Tag("DFDA")), (std::vector<Tag>{Tag("DBOR"), Tag("DBDF"), Tag("DBCF")}));
    EXPECT_EQ(archives_of(Tag("ZZZZ")), std::vector<Tag>{Tag("DBCF")}) << "a tag not listed";
    EXPECT_EQ(archives_of(Tag("VARC"), 3), std::vector<Tag>{Tag("DBPE")});
    EXPECT_TRUE(archives_of(Tag("VARC"), 5).empty()) << "a variant outside 1..4 gives no kind";
    EXPECT_EQ(archives_of(Tag("ARMG"), 9), std::vector<Tag>{Tag("DBMG")}) << "any other variant";
    EXPECT_EQ(archives_of(Tag("ARCO"), 8), std::vector<Tag>{Tag("DBBZ")});
    // For FIND and IEXP the variant is the value of an archive's tag, not a small number as for
    // VARC.
    EXPECT_EQ(archives_of(Tag("FIND"), Tag("DBMV").value), std::vector<Tag>{Tag("DBMV")});
    EXPECT_EQ(archives_of(Tag("FIND"), Tag("DBOR").value), std::vector<Tag>{Tag("DBOR")});
    EXPECT_EQ(archives_of(Tag("IEXP"), Tag("DBFD").value), std::vector<Tag>{}) << "not offered by exports";
    EXPECT_EQ(archives_of(Tag("FIND"), Tag("DBFD").value), std::vector<Tag>{Tag("DBFD")});
    EXPECT_TRUE(archives_of(Tag("FIND"), Tag("TBAI").value).empty());
    ExtraSelection none;
    // The selection for variant 3 was dropped by archives_of and variant 5 was never added, so
    // nothing is left under this tag.
    EXPECT_EQ(find_extra_selection(Tag("VARC"), &none), -1) << "no selection was made for it";
}

TEST_F(ExtraSelections, EveryPageHoldsFieldsOfItsArchive)
{
    for (Tag report : {Tag("PART"), Tag("LIPA"), Tag("STPR"), Tag("STDF"), Tag("STOR"), Tag("SIAQ"),
                       Tag("STAQ"), Tag("LIPN"), Tag("LICE"), Tag("ASEF"), Tag("LIPR"), Tag("SSCO"),
                       Tag("SIVD"), Tag("LIAC"), Tag("PACR"), Tag("MVCC"), Tag("COOR")}) {
        // Nothing is dropped in this loop. The tags all differ, so each find still reaches the
        // selection just added.
        ASSERT_GE(add_extra_selection(report), 0) << report.text();
        ExtraSelection s;
        ASSERT_GE(find_extra_selection(report, &s), 0);
        for (const SelectionArchive& a : s.archives) {
            EXPECT_FALSE(a.fields.empty()) << a.archive.text();
            EXPECT_EQ(a.texts.size(), a.fields.size());
            // A new text is blank at its full width, which is what lets compiled write over its
            // beginning.
            for (const std::string& text : a.texts)
                EXPECT_EQ(text, std::string(condition_text_size, ' '));
        }
    }
}

TEST_F(ExtraSelections, TheListKeepsOneSelectionATagAndDropsIt)
{
    // Adding returns the position in the list, and a repeated tag gets a new entry instead of
    // replacing the old one.
    EXPECT_EQ(add_extra_selection(Tag("STMG")), 0);
    EXPECT_EQ(add_extra_selection(Tag("LIPN")), 1);
    EXPECT_EQ(add_extra_selection(Tag("STMG")), 2);
    ExtraSelection s;
    EXPECT_EQ(find_extra_selection(Tag("STMG"), &s), 2) << "the last one with the tag";
    // Each drop removes one entry, so the two STMG selections take two calls. The third fails
    // although LIPN is still in the list.
    EXPECT_EQ(drop_extra_selection(Tag("STMG")), 0);
    EXPECT_EQ(drop_extra_selection(Tag("STMG")), 0);
    EXPECT_EQ(drop_extra_selection(Tag("STMG")), -1);
    EXPECT_EQ(drop_extra_selection(Tag("LIPN")), 0);
    EXPECT_EQ(find_extra_selection(Tag("LIPN"), &s), -1) << "the list is empty";
    s.report = Tag("LIPN");
    // Storing needs an entry already in the list under the same tag; it does not add one.
    EXPECT_EQ(store_extra_selection(s), -1);
}

TEST_F(ExtraSelections, TheTextsOfAFieldBecomeItsConditions)
{
    // One operator is expected for each condition, in the order written. A tilde separates
    // conditions, so "ROSSI~BIANCHI" gives two. Bars between words make a list with one condition
    // for each member, while bars only around a single word leave a plain contains.
    struct Case
    {
        std::string_view text;
        std::vector<FilterOperator> ops;
    };
    // On a text field (the customer's name) and on an amount (the open item's balance).
    const Case on_text[] = {
        {"ROSSI", {FilterOperator::contains}},
        {"ROSSI~BIANCHI", {FilterOperator::contains, FilterOperator::contains}},
        {"&ROS", {FilterOperator::begins_with}},
        {"!ROSSI", {FilterOperator::not_equal}},
        {"ROSSI|BIANCHI|VERDI", {FilterOperator::in_list, FilterOperator::in_list, FilterOperator::in_list}},
        {"|ROSSI|", {FilterOperator::contains}},
    };
    for (const Case& c : on_text) {
        ExtraSelection s = compiled(Tag("ZZZZ"), Tag("DBCF"), Tag("CFDE"), c.text);
        std::vector<FilterOperator> ops;
        for (const FilterCondition& f : conditions(s))
            ops.push_back(f.op);
        EXPECT_EQ(ops, c.ops) << c.text;
        (void)drop_extra_selection(Tag("ZZZZ"));
    }
    ExtraSelection list = compiled(Tag("ZZZZ"), Tag("DBCF"), Tag("CFDE"), "ROSSI|BIANCHI|VERDI");
    std::vector<FilterCondition> members = conditions(list);
    ASSERT_EQ(members.size(), 3u);
    // The first member carries the length of the whole list and the second carries 0, so the three
    // conditions can be told apart from three separate ones.
    EXPECT_EQ(members[0].list_items, 3);
    EXPECT_EQ(members[1].list_items, 0);
    EXPECT_EQ(members[2].first.substr(0, 5), "VERDI");
    (void)drop_extra_selection(Tag("ZZZZ"));

    const Case on_amount[] = {
        {"100\\200", {FilterOperator::between}},
        {"[100", {FilterOperator::less_or_equal}},
        {"[100\\200", {FilterOperator::less_or_equal}}, // a leading symbol: no range
        {"100", {FilterOperator::equal}},
        {">0~<1000", {FilterOperator::greater, FilterOperator::less}},
    };
    // A plain value means equal on an amount, where on a text it means contains. The doubled
    // backslash in the source is a single one in the text, so "100\200" becomes one between
    // condition, whereas ">0~<1000" becomes two.
    for (const Case& c : on_amount) {
        ExtraSelection s = compiled(Tag("LIPA"), Tag("DBPA"), Tag("PASA"), c.text);
        std::vector<FilterOperator> ops;
        for (const FilterCondition& f : conditions(s))
            ops.push_back(f.op);
        EXPECT_EQ(ops, c.ops) << c.text;
        (void)drop_extra_selection(Tag("LIPA"));
    }
}

TEST_F(ExtraSelections, ARangeOnAPairTestsItsEuroAmountAndFiltersRecords)
{
    ExtraSelection s = compiled(Tag("LIPA"), Tag("DBPA"), Tag("PASA"), "100\\200");
    std::vector<FilterCondition> compiled_range = conditions(s);
    ASSERT_EQ(compiled_range.size(), 1u);
    const FilterCondition& range = compiled_range[0];
    // The condition addresses the record by offset and size. Eight bytes into balance is the euro
    // amount, the member that the items below fill in.
    EXPECT_EQ(range.offset, offsetof(OpenItem, balance) + 8) << "the euro half of the pair";
    EXPECT_EQ(range.size, 8u);

    std::optional<std::vector<uint8_t>> filter = compile_extra_selection(Tag("LIPA"));
    ASSERT_TRUE(filter);
    // The same bytes serve several archives: the count is 1 for the one with a text and 0 for the
    // other.
    EXPECT_EQ(count_selection_conditions(Tag("DBPA"), *filter), 1);
    EXPECT_EQ(count_selection_conditions(Tag("DBCF"), *filter), 0);
    std::optional<business::SelectionFilter> read = business::read_selection_filter(*filter);
    ASSERT_TRUE(read);
    // The amount is given in cents with two decimals, so 15000 stands for 150.00. The item is
    // passed as raw bytes because the conditions find their fields by offset.
    auto passes = [&](int64_t cents) {
        OpenItem item{};
        item.balance.euro = Amount(cents, 2);
        std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(&item), sizeof item);
        return business::match_record_filter(Tag("DBPA"), bytes, *read);
    };
    EXPECT_EQ(passes(15000), 1);
    // The lower bound belongs to the range: 100.00 passes and 99.99 does not. One cent above the
    // upper bound, 200.01, is out.
    EXPECT_EQ(passes(10000), 1);
    EXPECT_EQ(passes(20001), 0);
    EXPECT_EQ(passes(9999), 0);
}

TEST_F(ExtraSelections, OnlyTheArchivesWithConditionsAreCompiled)
{
    ASSERT_GE(add_extra_selection(Tag("LIPA")), 0);
    // A selection with only blank texts gives no filter at all, not an empty one, so a caller has
    // to test the optional before using it.
    EXPECT_FALSE(compile_extra_selection(Tag("LIPA"))) << "no condition yet";
    EXPECT_FALSE(has_extra_conditions(Tag("LIPA")));
    (void)drop_extra_selection(Tag("LIPA"));
    // Conditions on the second archive only: one compiled entry, for it.
    ExtraSelection s = compiled(Tag("LIPA"), Tag("DBCF"), Tag("CFLO"), "TREVISO");
    ASSERT_EQ(s.compiled.archives.size(), 1u);
    EXPECT_EQ(s.compiled.archives[0].archive, Tag("DBCF"));
    EXPECT_TRUE(has_extra_conditions(Tag("LIPA")));
    std::optional<std::vector<uint8_t>> filter = compile_extra_selection(Tag("LIPA"));
    ASSERT_TRUE(filter);
    // DBCF has the condition even though it is the second archive of the report; DBPA, the first,
    // counts 0.
    EXPECT_EQ(count_selection_conditions(Tag("DBCF"), *filter), 1);
    EXPECT_EQ(count_selection_conditions(Tag("DBPA"), *filter), 0);
}

} // namespace
} // namespace velto
