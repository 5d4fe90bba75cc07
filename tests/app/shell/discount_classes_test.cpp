// An article's special condition for a customer, from the customer's own
// discount class or else from the class of the customer's group.
#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "database/stored_records.h"
#include "records/customer_supplier.h"
#include "records/discount_class_row.h"
#include "records/discount_code.h"
#include "records/product_category.h"
#include "resources/shell/messages.h"
#include "starter_fixture.h"

namespace velto::testing {
namespace {

// Two classes are set up: one owned by customer C00077, one owned by group GR01. C00077 and C00078
// are both in that group, so C00077 shows the own class being used and C00078 shows the fall back
// to the group's.
class DiscountClasses : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        // The records added below go into these archives, so each layout is described to the
        // server first; describe answers 0 on success.
        for (const ArchiveLayout& layout :
             {DiscountClass::archive, DiscountClassRow::archive, ProductCategory::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        // The three articles differ in what can reach them. ART1 and ART2 have categories
        // beginning with AB, so a row for "AB" fits both. ART9 has category ZZ and no producer, so
        // in this data only a row naming the article itself fits it.
        add_article("ART1", "Viti da legno 4x30", "ABCD", "P00001");
        add_article("ART2", "Bulloni M8", "AB1234", "P00002");
        add_article("ART9", "Trapano a percussione", "ZZ", "");
        add_party("C00077", "GR01", "Ferramenta Bianchi");
        add_party("C00078", "GR01", "Edilizia Verdi");
        add_party("P00001", "", "Viterie Lombarde S.p.A.");
        ProductCategory category = blank_record<ProductCategory>();
        category.code.assign_cut("ABCD");
        category.description.assign_cut("Minuteria metallica");
        add(category);

        int32_t own = add_class("C00077", "");
        // The broader row is stored before the narrower one on purpose: both fit ART1, and a
        // look-up that took the first fit would answer 20 instead of 10+5.
        add_row(own, {.category = "ABCD", .formula = "20"});
        add_row(own, {.category = "ABCD", .producer = "P00001", .formula = "10+5"});
        // The second amount of the pair is the euro one, read back later as net_price.euro.
        add_row(own, {.article = "ART9", .price = AmountPair{Amount(0, 0), Amount(1250, 2)}});
        // Order matters for these two ART2 rows: a look-up takes the first and finds formula 3,
        // while an update has to pass over it and reach the second.
        add_row(own, {.article = "ART2", .formula = "3"});
        add_row(own, {.article = "ART2"}); // no formula: the one a document's price goes to
        int32_t group = add_class("", "GR01");
        add_row(group, {.category = "AB", .formula = "5"});
    }

    void add_article(std::string_view code, std::string_view description, std::string_view category,
                     std::string_view producer)
    {
        Article article = blank_record<Article>();
        article.code.assign_cut(code);
        article.description.assign_cut(description);
        article.category_code.assign_cut(category);
        article.producer_code.assign_cut(producer);
        add(article);
    }
    void add_party(std::string_view code, std::string_view group, std::string_view name)
    {
        CustomerSupplier party = blank_record<CustomerSupplier>();
        party.code.assign_cut(code);
        party.group_code.assign_cut(group);
        party.name.assign_cut(name);
        add(party);
    }
    // Pass either a party or a group and leave the other empty. The number returned is what
    // add_row needs to attach rows to this class.
    int32_t add_class(std::string_view party, std::string_view group)
    {
        DiscountClass discount_class = blank_record<DiscountClass>();
        discount_class.party_code.assign_cut(party);
        discount_class.group_code.assign_cut(group);
        return add(discount_class);
    }
    // Only the criteria a test names need to be filled; the rest stay empty and are stored blank.
    // Designated initialisers must follow the order of declaration here: category, article,
    // producer, formula, price.
    struct Row
    {
        std::string_view category, article, producer, formula;
        AmountPair price;
    };
    void add_row(int32_t class_number, const Row& r)
    {
        DiscountClassRow row = blank_record<DiscountClassRow>();
        // This number is the only link between a row and its class; the row itself holds neither
        // customer nor group.
        row.master_id = class_number;
        row.category_code.assign_cut(r.category);
        row.article_code.assign_cut(r.article);
        row.producer_code.assign_cut(r.producer);
        row.discount.assign_cut(r.formula);
        row.net_price = r.price;
        add(row);
    }
};

TEST_F(DiscountClasses, TheCustomersOwnClassFirstThenItsGroups)
{
    using business::ClassCondition;
    struct Case
    {
        const char* article;
        const char* customer;
        ClassCondition found;
        const char* formula;
    };
    for (Case c :
         {Case{"ART1", "C00077", ClassCondition::formula, "10+5"}, // category and producer win
          {"ART9", "C00077", ClassCondition::net_price, ""},       // its own row, a net price
          {"ART2", "C00077", ClassCondition::formula, "3"},        // the first row of the article
          {"ART2", "C00078", ClassCondition::formula, "5"},        // the group's class
          {"ART1", "C00078", ClassCondition::formula, "5"},        // the group's, by the two-letter category
          {"ART9", "C00078", ClassCondition::none, ""},            // no row of the group fits
          {"NOPE", "C00077", ClassCondition::none, ""},            // no such article
          {"ART1", "C99999", ClassCondition::none, ""}}) {         // no such customer
        // A fresh answer for each case, so a formula or price found by an earlier case cannot make
        // a later one pass.
        business::ClassAnswer answer;
        // Finding nothing is not an error: an unknown article or customer also returns 0, and only
        // the found member tells the cases apart.
        ASSERT_EQ(find_discount_class_price(c.article, c.customer, answer), 0);
        EXPECT_EQ(answer.found, c.found) << c.article << " " << c.customer;
        EXPECT_EQ(answer.formula, key_text(c.formula, 12)) << c.article << " " << c.customer;
    }
    // The loop compares the kind and the formula only, so the amount of ART9's net price is
    // checked separately.
    business::ClassAnswer net;
    ASSERT_EQ(find_discount_class_price("ART9", "C00077", net), 0);
    EXPECT_EQ(net.net_price.euro, Amount(1250, 2));
    EXPECT_EQ(get_dbcs_record("GR01")->group_code, "GR01");
    // The class of C00077 was stored with a blank group code, yet asking for a blank group must
    // not find it.
    EXPECT_FALSE(get_dbcs_record("    "));
}

TEST_F(DiscountClasses, ADocumentsPriceGoesToTheArticlesRowWithoutAFormula)
{
    AmountPair price{Amount(0, 0), Amount(875, 2)};
    ASSERT_TRUE(succeeded(update_discount_class_price("ART2", price, "C00077")));
    // Each ART2 row holding the new price adds one, so a result of 2 would mean that the row with
    // formula 3 was changed too.
    int with_price = 0;
    for (const DiscountClassRow& row : testing::stored_records<DiscountClassRow>(1))
        if (row.article_code == "ART2")
            with_price += row.net_price == price;
    EXPECT_EQ(with_price, 1) << "only the row without a formula";
    // The class does give ART1 a discount, but through its category rows. An update needs a row
    // that names the article.
    EXPECT_EQ(update_discount_class_price("ART1", price, "C00077"), -1) << "the class has no row of it";
    // A look-up for C00078 falls back to the class of GR01; an update does not, so one customer's
    // price never lands in the group's class here.
    EXPECT_EQ(update_discount_class_price("ART2", price, "C00078"), -1) << "the customer has no class";
}

TEST_F(DiscountClasses, AFormulaNamesAnEntryOfTheDiscountTable)
{
    // The fixture describes three other archives, so this test has to describe the discount table
    // itself before adding to it.
    EXPECT_EQ(db::Server::instance().describe(db::archive_desc(DiscountCode::archive)), 0);
    DiscountCode entry = blank_record<DiscountCode>();
    entry.code.assign_cut("A1");
    entry.discount_formula.assign_cut("10+5");
    add(entry);

    business::ParsedFormula named = parse_discount_formula("/A1");
    EXPECT_EQ(named.kind(), business::FormulaKind::table_entry);
    // The steps apply one after the other: 100 less 10% is 90, and 90 less 5% is 85.5, so the
    // whole discount is 14.5 and not 15.
    EXPECT_EQ(named.value.text(), "14,5000");
    EXPECT_EQ(named.entry_formula, "10+5        ");
    // The leading slash alone makes it a table code; one with no entry gives a message number as
    // the result.
    EXPECT_EQ(parse_discount_formula("/ZZ").result, msg::table_code_not_found);
    EXPECT_EQ(parse_discount_formula("10").kind(), business::FormulaKind::percentage);
}

TEST_F(DiscountClasses, ARowIsNamedByWhatItIsAbout)
{
    // The row carries no description of its own, so the text comes from the article's record.
    EXPECT_EQ(describe_discount_row({.article_code = "ART1"}, 30), key_text("Viti da legno 4x30", 30));
    // A description on the row wins over the one in the article's record, which would have begun
    // "Viti da le" at this width.
    EXPECT_EQ(describe_discount_row({.article_code = "ART1", .article_description = "Viti"}, 10),
              key_text("Viti", 10));
    // Producer and category names share the width: each is cut to 18 characters here, and with the
    // two dashes that makes 38, padded with blanks to 40.
    EXPECT_EQ(describe_discount_row({.producer_code = "P00001", .category_code = "ABCD"}, 40),
              key_text("Viterie Lombarde S--Minuteria metallic", 40));
    EXPECT_EQ(describe_discount_row({.category_code = "ABCD", .article_code = "ART1"}, 12),
              std::string(12, ' '))
        << "a category with an article names nothing";
}

} // namespace
} // namespace velto::testing
