// Kits exploded into supplier order rows, and the room they need in a page of rows.
#include "../shell/starter_fixture.h"
#include "app/documents/order_kits.h"
#include "app/shell/company.h"
#include "records/kit_component.h"
#include "resources/documents/documents.h"

namespace velto::testing {
namespace {

AmountPair eur(std::string_view text)
{
    return {Amount{}, Amount::from_text(text, 2)};
}

// Three decimals, the scale used both for the stored component quantities and for the values the
// exploded rows are compared with.
Quantity qty(std::string_view text)
{
    return Quantity::from_text(text, 3);
}

FixedText<16> code(std::string_view text)
{
    FixedText<16> code;
    code.assign_cut(text);
    return code;
}

// The fixture stores kit K with components A, B and C, and explode() turns a number of kits into
// order rows through the pricing callback. Each test first switches on the header or description
// rows it wants, so the bare explosion is three rows, one for each component.
class OrderKits : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        // The component archive has to be described to the server before add_component stores
        // anything in it.
        EXPECT_EQ(db::Server::instance().describe(db::archive_desc(KitComponent::archive)), 0);
        // Each test says which rows the company adds around a kit's components.
        change(company_state().status, [](SystemStatus& status) {
            status.kit_header_rows = 0;
            status.extra_description_options = {};
        });
        add_article("A", "Telaio");
        add_article("B", "Ruota");
        // The extended description is 79 characters long, so at 40 to a row it needs two rows, the
        // second one short.
        add_article("C", "Sella",
                    "Sella in pelle, cuciture a mano, con molle in acciaio inox e attacco universale");
        // The kit comes before its components, which store this id as their master_id.
        kit_id = add_article("K", "Bicicletta da montare", {}, Article::Kind::kit);
        // One component for each price case: 30 of its own, -1 and 0. The quantities 1, 2 and 5
        // differ, so a multiplied row shows which component it came from.
        add_component("A", "1", "30");
        add_component("B", "2", "-1"); // no price of its own
        add_component("C", "5", "0");
        // The order's rows page prices an article at its purchase price of 12,00.
        pricing.fill_row = [](const Article& article, SupplierOrderRow& row) {
            row.article_code = article.code;
            row.description = article.description;
            // The discount is not set here, so a row priced only by this callback keeps an empty
            // one.
            row.unit_price = eur("12");
            return Result{0};
        };
    }

    int32_t add_article(std::string_view code, std::string_view description, std::string_view extended = {},
                        Article::Kind kind = Article::Kind::standard)
    {
        Article article = cleared_record<Article>();
        article.code.assign_cut(code);
        article.description.assign_cut(description);
        article.extended_description.assign_cut(extended);
        article.kind = kind;
        return add(article);
    }
    void add_component(std::string_view code, std::string_view quantity, std::string_view price)
    {
        KitComponent component = cleared_record<KitComponent>();
        component.master_id = kit_id;
        component.article_code.assign_cut(code);
        component.quantity = qty(quantity);
        // The text "-1" is a marker compared as written: it puts -1 in both amounts of the pair,
        // where eur() would leave the first at its default.
        component.unit_price = price == "-1" ? AmountPair{Amount(-1, 0), Amount(-1, 0)} : eur(price);
        // Components without a price carry the discount too, which lets a test see that it is
        // dropped together with the price.
        component.discount.assign_cut("5");
        add(component);
    }
    // A failed explosion is reported but does not stop the test, so callers assert the number of
    // rows before they index into them.
    std::vector<SupplierOrderRow> explode(std::string_view kits)
    {
        std::vector<SupplierOrderRow> rows;
        EXPECT_EQ(order_kit_rows(code("K"), qty(kits), pricing, rows), 0);
        return rows;
    }

    int32_t kit_id = 0;
    OrderKitPricing<SupplierOrderRow> pricing;
};

TEST_F(OrderKits, TwoKitsUnderTheirHeaderRows)
{
    change(company_state().status, [](SystemStatus& status) { status.kit_header_rows = 1; });
    std::vector<SupplierOrderRow> rows = explode("2");
    // Two header rows and three components.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].article_code.view(), "#Articolo in Kit");
    EXPECT_EQ(rows[0].description.view(), "Bicicletta da montare");
    EXPECT_EQ(rows[1].article_code.view(), "#Composto da:");
    EXPECT_EQ(rows[1].description.view(), std::string(40, '#'));
    EXPECT_EQ(rows[2].quantity, qty("2"));
    // Two of B in each kit, times two kits; C goes from 5 to 10 in the same way.
    EXPECT_EQ(rows[3].quantity, qty("4"));
    EXPECT_EQ(rows[4].quantity, qty("10"));
    // The count is made without building rows and has to agree with what the explosion gives.
    EXPECT_EQ(count_order_kit_rows(code("K")), 5u);
}

// Only a price of the kit's own replaces the order's; -1 (none) and 0 leave the row as an ordinary one.
TEST_F(OrderKits, AComponentWithoutAPriceIsPricedAsAnOrdinaryRow)
{
    std::vector<SupplierOrderRow> rows = explode("1");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].unit_price.euro.text(), "30,00") << "the kit's price";
    EXPECT_EQ(rows[0].discount.view(), "5") << "with the kit's discount";
    // Rows 1 and 2 are B, stored with -1, and C, stored with 0.
    for (size_t n : {1u, 2u}) {
        EXPECT_EQ(rows[n].unit_price.euro.text(), "12,00") << rows[n].article_code.view();
        EXPECT_TRUE(rows[n].discount.view().empty()) << rows[n].article_code.view();
    }
}

TEST_F(OrderKits, ExtendedDescriptionsFollowTheirComponents)
{
    change(company_state().status, [](SystemStatus& status) {
        status.extra_description_options.set(SystemStatus::ExtraDescriptionOptions::extra_description);
    });
    std::vector<SupplierOrderRow> rows = explode("1");
    // Three components and two rows of text for C; A and B have no extended description and add
    // none.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].article_code.view(), "C");
    // A text row has # across all 16 characters of its article code, and the text is cut at 40
    // characters even inside a word.
    EXPECT_EQ(rows[3].article_code.view(), std::string(16, '#'));
    EXPECT_EQ(rows[3].description.view(), "Sella in pelle, cuciture a mano, con mol");
    EXPECT_EQ(rows[4].description.view(), "le in acciaio inox e attacco universale");
    EXPECT_EQ(count_order_kit_rows(code("K")), 5u);
}

// Free rows in a page of 100, for a kit of 5 rows typed on a row.
TEST_F(OrderKits, AKitTakesTheRowsFreeInThePageShown)
{
    struct Case
    {
        const char* name;
        size_t current;
        std::vector<size_t> used;
        size_t free;
    };
    // With 5 rows needed, row 10 has room up to row 14 although 40 is used. A code on row 12
    // breaks that run, so the count moves behind the last used row, 90, and gives rows 91 to 99.
    // From row 98 only 98 and 99 are left.
    const Case cases[] = {
        {"an empty page", 0, {}, 5},
        {"the rows after it blank", 10, {0, 1, 2, 40}, 5},
        {"rows with codes after it: the blank rows at the end", 10, {0, 12, 90}, 9},
        {"near the page's end", 98, {}, 2},
    };
    for (const Case& c : cases) {
        bool page[100]{};
        for (size_t n : c.used)
            page[n] = true;
        EXPECT_EQ(count_free_page_rows(page, c.current, 5), c.free) << c.name;
    }
    change(company_state().status, [](SystemStatus& status) { status.kit_header_rows = 1; });
    bool empty[100]{};
    EXPECT_EQ(check_order_kit_room(code("K"), empty, 98), msg::rows_do_not_fit);
    // With its headers the kit needs 5 rows, and 95 to 99 are exactly that many.
    EXPECT_EQ(check_order_kit_room(code("K"), empty, 95), 0);

    // Over all the order's rows: the blank rows at its end, and where its last used row ends.
    bool order[200]{};
    order[150] = true;
    // Twenty rows from 140 would run into the used row 150, so the free ones are 151 to 199, which
    // makes 49.
    FreeRows free = count_free_rows(order, 140, 20);
    EXPECT_EQ(free.free, 49u);
    EXPECT_EQ(free.after_last_used, 151u);
    // Nine is one less than the ten rows from 190 to 199, whereas the page count above includes
    // its starting row 98.
    EXPECT_EQ(count_free_rows(order, 190, 20).free, 9u) << "to the end of the rows allocated";
}

} // namespace
} // namespace velto::testing
