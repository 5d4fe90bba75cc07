// Kits exploded into document rows, and descriptive rows, over a starter archive.
#include "../shell/starter_fixture.h"
#include "app/documents/document_kits.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "business/document_totals.h"
#include "records/customer_supplier.h"
#include "records/discount_class.h"
#include "records/discount_class_row.h"
#include "records/kit_component.h"
#include "records/list_price.h"
#include "records/program_config.h"

namespace velto::testing {
namespace {

AmountPair eur(std::string_view text)
{
    return {Amount{}, Amount::from_text(text, 2)};
}

Quantity qty(std::string_view text)
{
    return Quantity::from_text(text, 3);
}

// Every test starts from one kit, K, made of two A at 30,00 and one B that falls back on its
// article's 40,00, so a single kit is worth 100,00. Tests add further components or settings on
// top before they explode it.
class DocumentKits : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        // The archives are described before anything is stored, as the components added below
        // already go into one of them.
        for (const ArchiveLayout& layout :
             {KitComponent::archive, DiscountClass::archive, DiscountClassRow::archive, ListPrice::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        add_article("A", "Telaio", Article::Kind::standard, "50");
        add_article("B", "Ruota", Article::Kind::standard, "40");
        // The id has to be kept before the first add_component, which writes it into the component
        // as its master.
        kit_id = add_article("K", "Bicicletta da montare", Article::Kind::kit, "0");
        add_component("A", "2", "30");
        add_component("B", "1", "-1"); // no price of its own: the article's
    }

    int32_t add_article(std::string_view code, std::string_view description, Article::Kind kind,
                        std::string_view price)
    {
        Article article = cleared_record<Article>();
        article.code.assign_cut(code);
        article.description.assign_cut(description);
        article.kind = kind;
        article.vat_code.assign_cut("22");
        article.sale_price = eur(price);
        return add(article);
    }
    void add_component(std::string_view code, std::string_view quantity, std::string_view price)
    {
        KitComponent component = cleared_record<KitComponent>();
        component.master_id = kit_id;
        component.article_code.assign_cut(code);
        component.quantity = qty(quantity);
        // The text "-1" is compared literally and puts -1 in both amounts, the mark of a component
        // without its own price. Any other text goes through eur, so "0" would be a price of zero.
        component.unit_price = price == "-1" ? AmountPair{Amount(-1, 0), Amount(-1, 0)} : eur(price);
        add(component);
    }

    // The context comes by value, so fixing the date here does not touch the caller's copy. Each
    // call starts with an empty vector, which lets a test explode the kit again after changing a
    // setting and compare the row counts.
    std::vector<FiscalDocumentRow> explode(std::string_view kits, RowPricingContext context = {})
    {
        context.today = day(10, 3);
        std::vector<FiscalDocumentRow> rows;
        FixedText<16> code;
        code.assign_cut("K");
        EXPECT_EQ(kit_document_rows(code, qty(kits), context, rows), 0);
        return rows;
    }

    int32_t kit_id = 0;
};

TEST_F(DocumentKits, ThreeKitsOfTwoAAndOneBUnderTheirHeaderRows)
{
    // With this setting on, two rows come before the components, one naming the kit and one
    // opening the list.
    change(company_state().status, [](SystemStatus& status) { status.kit_header_rows = 1; });
    std::vector<FiscalDocumentRow> rows = explode("3");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].article_code.view(), "#Articolo in Kit");
    EXPECT_EQ(rows[0].description.view(), "Bicicletta da montare");
    EXPECT_EQ(rows[1].article_code.view(), "#Composto da:");
    EXPECT_EQ(rows[1].description.view(), std::string(40, '#'));
    EXPECT_EQ(rows[2].article_code.view(), "A");
    // The quantity in the kit times the kits sold: 2 x 3 for A, and 1 x 3 for B below.
    EXPECT_EQ(rows[2].quantity, qty("6"));
    EXPECT_EQ(rows[2].unit_price.euro.text(), "30,00") << "the kit's own price";
    EXPECT_EQ(rows[3].article_code.view(), "B");
    EXPECT_EQ(rows[3].quantity, qty("3"));
    EXPECT_EQ(rows[3].unit_price.euro.text(), "40,00") << "the article's price";

    // Only the components reach the summary: the header rows carry no money.
    business::CompanySettings company;
    // has_value adds one for each row that yields a summary row, so four rows must count as two.
    int counted = 0;
    for (const FiscalDocumentRow& row : rows)
        counted += business::summary_row_of(company, row).has_value();
    EXPECT_EQ(counted, 2);

    change(company_state().status, [](SystemStatus& status) { status.kit_header_rows = 0; });
    EXPECT_EQ(explode("1").size(), 2u);
}

TEST_F(DocumentKits, ALongDescriptionFollowsItsComponentAsRowsOfText)
{
    Article chain = cleared_record<Article>();
    chain.code.assign_cut("C");
    chain.description.assign_cut("Catena");
    chain.vat_code.assign_cut("22");
    // The text has 40 + 17 characters, so it needs two rows: a full one and one with the remaining
    // 17.
    chain.extended_description.assign_cut(std::string(40, 'x') + "catena in acciaio");
    add(chain);
    add_component("C", "1", "10");
    change(company_state().status, [](SystemStatus& status) {
        status.kit_header_rows = 0;
        status.extra_description_options.set(SystemStatus::ExtraDescriptionOptions::extra_description);
    });
    std::vector<FiscalDocumentRow> rows = explode("1");
    // Three components and the two rows of text after C, the only article here with an extended
    // description.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].article_code.view(), "B");
    EXPECT_EQ(rows[2].article_code.view(), "C");
    EXPECT_EQ(rows[3].article_code.view(), descriptive_row_code);
    EXPECT_EQ(rows[3].description.view(), std::string(40, 'x'));
    EXPECT_EQ(rows[4].description.view(), "catena in acciaio");

    // Without the option the text rows go and the three components stay.
    change(company_state().status, [](SystemStatus& status) { status.extra_description_options = {}; });
    EXPECT_EQ(explode("1").size(), 3u);
}

TEST_F(DocumentKits, AKitNetPriceIsSharedByTheComponentsValues)
{
    // Components worth 60,00 and 40,00 in one kit; the customer's class sells the kit at 90,00.
    CustomerSupplier party = cleared_record<CustomerSupplier>();
    party.code.assign_cut("C00001");
    add(party);
    DiscountClass discount_class = cleared_record<DiscountClass>();
    discount_class.party_code.assign_cut("C00001");
    int32_t id = add(discount_class);
    DiscountClassRow row = cleared_record<DiscountClassRow>();
    // The class belongs to the customer and this row to the class, which is how the price of 90,00
    // for K reaches the customer named in the context.
    row.master_id = id;
    row.article_code.assign_cut("K");
    row.net_price = eur("90");
    add(row);

    RowPricingContext context;
    context.customer_code.assign_cut("C00001");
    context.customer_has_class = true;
    std::vector<FiscalDocumentRow> rows = explode("1", context);
    ASSERT_EQ(rows.size(), 2u);
    // A is worth 60,00 of the kit's 100,00, so it gets 60 % of 90,00, which is 54,00, or 27,00 for
    // each of the two.
    EXPECT_EQ(rows[0].unit_price.euro, Amount(27, 0)) << rows[0].unit_price.euro.text() << ": 54,00 for two";
    // B's share would be 36,00, but the kit gives it no price of its own: it sells at its article's.
    EXPECT_EQ(rows[1].unit_price.euro, Amount(40, 0)) << rows[1].unit_price.euro.text();
    // The reduction from 30,00 to 27,00 is already in the price; a discount on the row as well
    // would count it twice.
    EXPECT_TRUE(rows[0].discount.empty());
}

TEST_F(DocumentKits, APricedKitSellsAsOneRowAndItsComponentsAtNoPrice)
{
    // KV has a price of zero, so the 100,00 expected below can only come from the components.
    add_article("KV", "Bicicletta montata", Article::Kind::standard, "0");
    Article kit = *record_named(Article::by_code, "K");
    kit.alternative_code.assign_cut("KV");
    // Passing the existing id rewrites K in place, so the components that point to it still belong
    // to it.
    ASSERT_GE(db::put(kit, kit_id), 0);
    program_config().extra_flags.set(ProgramConfig::ExtraFlags::priced_kit);
    std::vector<FiscalDocumentRow> rows = explode("2");
    // The flag sits in the shared program configuration, so it is cleared before the first ASSERT,
    // which could leave the test early and carry the flag into later ones.
    program_config().extra_flags.set(ProgramConfig::ExtraFlags::priced_kit, false);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].article_code.view(), "KV");
    // The row takes its code from the alternative article but keeps the description of the kit.
    EXPECT_EQ(rows[0].description.view(), "Bicicletta da montare");
    EXPECT_EQ(rows[0].quantity, qty("2"));
    EXPECT_EQ(rows[0].unit_price.euro, Amount(100, 0)) << "2 x 30,00 + 40,00 a kit";
    EXPECT_EQ(rows[1].article_code.view(), "#Composto da:");
    // The money is all on the first row; a price here too would charge the components a second
    // time.
    EXPECT_TRUE(rows[2].unit_price.euro.is_zero());
    EXPECT_TRUE(rows[3].unit_price.euro.is_zero());
    EXPECT_EQ(rows[3].quantity, qty("2"));
}

TEST_F(DocumentKits, AComponentNoLongerAnArticleKeepsItsPlaceEmpty)
{
    add_component("GONE", "1", "5");
    std::vector<FiscalDocumentRow> rows = explode("2");
    ASSERT_EQ(rows.size(), 3u);
    // No article GONE was ever added. Its row still comes out, after A and B, with an empty code.
    EXPECT_TRUE(rows[2].article_code.empty());
    std::vector<FiscalDocumentRow> none;
    FixedText<16> not_a_kit;
    not_a_kit.assign_cut("A");
    // A exists but is a standard article, so the call must fail and leave the vector as it was.
    EXPECT_NE(kit_document_rows(not_a_kit, qty("1"), {}, none), 0);
    EXPECT_TRUE(none.empty());
}

TEST(DescriptiveRows, TextInLinesOfForty)
{
    // Lines are rounded up: 40 characters fill one, 41 need a second, and 120 fill exactly three.
    for (auto [length, lines] : {std::pair{0, 0}, {40, 1}, {41, 2}, {120, 3}})
        EXPECT_EQ(count_text_lines(static_cast<size_t>(length)), static_cast<size_t>(lines)) << length;
    // Fifty characters with the blanks: the first row takes 40, and the second shows the last five
    // letters without the blanks after them.
    std::vector<FiscalDocumentRow> rows = text_rows(std::string(45, 'x') + "     ");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].description.view(), "xxxxx");
    EXPECT_EQ(rows[0].article_code.view(), descriptive_row_code);
    // A row of text carries no money, so it must stay out of the VAT summary.
    EXPECT_FALSE(business::summary_row_of({}, rows[0]));
}

} // namespace
} // namespace velto::testing
