// The article card: a wanted kit total spread over the components, the price
// of the active list written even where the list has no row for the article
// yet, and the automatic barcode that is not given once its numbers run out.

#include "../cards/card_test.h"
#include "../cards/test_card_view.h"
#include "app/cards/card_flows.h"
#include "app/shell/common_pool.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/prompts.h"
#include "app/warehouse/article_prices.h"
#include "platform/graphics/cursors.h"
#include "records/article.h"
#include "records/common_data.h"
#include "records/currency.h"
#include "records/kit_component.h"
#include "records/list_price.h"
#include "records/price_list.h"
#include "records/product_category.h"
#include "records/stock_movement_row.h"
#include "records/system_status.h"
#include "records/vat_code.h"
#include "resources/warehouse/articles.h"
#include "resources/warehouse/warehouse_messages.h"
#include "ui/grid/grid.h"

#include <array>
#include <vector>

namespace velto::testing {
namespace {

using S = StandardArticlePage::tags;

Amount euros(int64_t cents)
{
    return Amount(cents, 2);
}

TEST(KitPrices, AWantedTotalIsReachedExactlyAndAZeroQuantityRowKeepsItsPrice)
{
    business::CompanySettings company;
    std::vector<KitLine> lines = {
        {true, Quantity(3, 0), {{}, euros(1000)}, ""}, // 30,00
        {true, Quantity(0, 0), {{}, euros(700)}, ""},  // no quantity: no share
        {true, Quantity(7, 0), {{}, euros(1000)}, ""}, // 70,00
        {false, Quantity(1, 0), {{}, euros(500)}, ""}, // no article: not in the kit
    };
    ASSERT_EQ(kit_total(company, lines).euro, euros(10000));
    spread_kit_total(company, lines, euros(9000));
    EXPECT_EQ(kit_total(company, lines).euro, euros(9000));
    EXPECT_EQ(lines[1].unit_price.euro, euros(700));
    EXPECT_EQ(lines[3].unit_price.euro, euros(500));
    EXPECT_EQ(lines[0].unit_price.euro, euros(900));
}

TEST(ArticlePrices, TheChainRunsFromTheListPriceToThePriceWithVat)
{
    business::CompanySettings company;
    ArticlePrices prices;
    prices.list_price.euro = euros(10000);
    update_price_chain(company, {"10", "", "5", Percent(22, 0), true}, prices);
    EXPECT_EQ(prices.purchase_price.euro, euros(9000));
    EXPECT_EQ(prices.sale_price.euro, euros(10000));
    EXPECT_EQ(prices.sale_price_with_vat.euro, euros(12200));
    EXPECT_EQ(prices.net_price.euro, euros(9500));

    // A typed purchase price stays; the mark-up makes the sale price from it.
    prices.purchase_price.euro = euros(8000);
    update_price_chain(company, {"10", "20", "", Percent(22, 0), false}, prices);
    EXPECT_EQ(prices.purchase_price.euro, euros(8000));
    EXPECT_EQ(prices.sale_price.euro, euros(10000));
}

// A price typed with VAT, as the list price and the sale price may be, loses it in each half.
TEST(ArticlePrices, APriceTypedWithVatLosesTheVatItHolds)
{
    business::CompanySettings company;
    AmountPair typed{Amount(122000, 0), euros(12200)};
    struct Case
    {
        int rate;
        AmountPair wanted;
    };
    for (Case c : {Case{22, {Amount(100000, 0), euros(10000)}}, Case{0, typed}, Case{-1, typed}}) {
        AmountPair net = price_without_vat(company, typed, Percent(c.rate, 0));
        EXPECT_EQ(net.euro, c.wanted.euro) << c.rate;
        EXPECT_EQ(net.lire, c.wanted.lire) << c.rate;
    }
}

class ArticleCardTest : public OneCardTest<TypedPageView<StandardArticlePageBuffer>>
{
protected:
    ArticleCardTest()
        : OneCardTest(Article::tag, {Article::archive, KitComponent::archive, PriceList::archive,
                                     ListPrice::archive, StockMovementRow::archive})
    {}

    void SetUp() override
    {
        OneCardTest::SetUp();
        if (HasFatalFailure())
            return;
        prompts().show_message = [this](Result code) { shown.push_back(code); };
    }

    int32_t save_article(std::string_view code)
    {
        view->page.code.assign_cut(code);
        view->changed = true;
        save_card(*desc, *view);
        db::Found<Article> saved =
            db::find<Article>(1, key_of(std::string(code) + std::string(16 - code.size(), ' ')));
        EXPECT_TRUE(saved) << code;
        return saved ? saved->header.id : 0;
    }

    std::vector<Result> shown;
};

TEST_F(ArticleCardTest, AnEditedActiveListPriceMakesTheRowTheListLacks)
{
    PriceList list = blank_record<PriceList>();
    list.number = 5;
    list.currency_code.assign_cut("EU");
    add(list);
    company_state().status.active_price_list = 5;

    start_new_record(*desc, *view);
    EXPECT_EQ(view->page.list_number, 5);
    view->page.active_list_price.euro = euros(8000);
    EXPECT_EQ(view->leave(S::active_list_price), 0);
    int32_t id = save_article("VITE-M6");
    ListPrice::keys::by_list_number_article_id key{5, id};
    db::Found<ListPrice> price = db::find<ListPrice>(1, key.bytes());
    ASSERT_TRUE(price) << "the typed price was dropped";
    EXPECT_EQ(price->price.euro, euros(8000));
    EXPECT_EQ(price->currency_code.view(), "EU");

    // Shown again, the price is the row's.
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->page.active_list_price.euro, euros(8000));

    // A list removed since it became the active one takes no price, and the user hears of it.
    company_state().status.active_price_list = 7;
    start_new_record(*desc, *view);
    view->page.active_list_price.euro = euros(5000);
    EXPECT_EQ(view->leave(S::active_list_price), 0);
    int32_t other = save_article("VITE-M8");
    ListPrice::keys::by_list_number_article_id missing{7, other};
    EXPECT_FALSE(db::find<ListPrice>(1, missing.bytes()));
    EXPECT_TRUE(reported(PriceList::tag));
}

TEST_F(ArticleCardTest, AutomaticBarcodesStopAtTheLastNumberOfThePrefix)
{
    SystemStatus& status = company_state().status;
    status.article_coding_options.set(SystemStatus::ArticleCodingOptions::automatic_barcodes);
    status.barcode_prefix.assign_cut("800123456");
    status.last_barcode_number = 41;
    start_new_record(*desc, *view);
    EXPECT_EQ(view->page.barcode.view(), "8001234560423");
    EXPECT_TRUE(shown.empty());

    status.last_barcode_number = 999;
    start_new_record(*desc, *view);
    EXPECT_TRUE(view->page.barcode.empty());
    EXPECT_EQ(shown, std::vector<Result>{msg::barcodes_used_up});
}

// The numbers are used up once the card is collected, by a check as by the save:
// an article checked and then abandoned leaves them taken.
TEST_F(ArticleCardTest, AutomaticNumbersAreTakenWhenTheCardIsCollected)
{
    SystemStatus& status = company_state().status;
    status.article_coding_options.set(SystemStatus::ArticleCodingOptions::automatic_codes);
    status.article_coding_options.set(SystemStatus::ArticleCodingOptions::automatic_barcodes);
    status.barcode_prefix.assign_cut("800123456");
    status.last_barcode_number = 41;
    status.last_article_number = 122;
    ASSERT_TRUE(succeeded(db::put(status, company_state().company_index + 1)));
    CommonData& common = company_state().common;
    common.last_article_number = 122;
    ASSERT_TRUE(succeeded(db::put(common, 1)));

    start_new_record(*desc, *view);
    EXPECT_EQ(view->page.code.view(), "000123");
    EXPECT_EQ(view->page.barcode.view(), "8001234560423");
    EXPECT_EQ(view->final_check(), 0);
    EXPECT_TRUE(end_card_editing(*desc, *view, true));

    start_new_record(*desc, *view);
    EXPECT_EQ(view->page.code.view(), "000124");
    EXPECT_EQ(view->page.barcode.view(), "8001234560430");
    view->changed = true;
    save_card(*desc, *view);
    EXPECT_TRUE(db::find<Article>(1, key_of("000124" + std::string(10, ' '))));
    EXPECT_EQ(company_state().status.last_barcode_number, 43);
}

// Lots turned on for a stored article already moved since lots began are refused.
TEST_F(ArticleCardTest, LotsAreRefusedForAnArticleMovedSinceLotsBegan)
{
    start_new_record(*desc, *view);
    view->page.lot_management = YesNo::yes; // a new article is never refused
    EXPECT_EQ(view->leave(S::lot_management), 0);
    view->page.lot_management = YesNo::no;
    int32_t id = save_article("VITE-M6");
    StockMovementRow row = blank_record<StockMovementRow>();
    row.master_id = 1;
    row.row_number = 1;
    row.article_code.assign_cut("VITE-M6");
    row.date = *DayNumber::from_date(5, 3, 2026);
    add(row);

    SystemStatus& status = company_state().status;
    status.lot_handling.set(SystemStatus::LotHandling::unloads);
    struct Case
    {
        int start_day;
        Result wanted;
    };
    for (Case c : {Case{1, msg::lots_after_movements}, Case{5, msg::lots_after_movements}, Case{6, 0}}) {
        status.unload_lots_start_date = *DayNumber::from_date(c.start_day, 3, 2026);
        show_stored_record(*desc, *view, id);
        view->page.lot_management = YesNo::yes;
        EXPECT_EQ(view->leave(S::lot_management), c.wanted) << "lots from day " << c.start_day;
    }
    // Lots followed for loads alone, from before the movement: their start counts.
    status.lot_handling = {};
    status.lot_handling.set(SystemStatus::LotHandling::loads);
    status.load_lots_start_date = *DayNumber::from_date(1, 3, 2026);
    show_stored_record(*desc, *view, id);
    view->page.lot_management = YesNo::yes;
    EXPECT_EQ(view->leave(S::lot_management), msg::lots_after_movements);
}

// AltGr+/ clears the year's carry-forward at the next save, once the user
// says Yes; the running figures stay, and the minimum typed by title is kept.
TEST_F(ArticleCardTest, TheCarryForwardIsClearedOnlyWhenTheUserSaysYes)
{
    for (bool yes : {false, true}) {
        std::string code = yes ? "VITE-SI" : "VITE-NO";
        Article article = blank_record<Article>();
        article.code.assign_cut(code);
        article.description.assign_cut("Vite");
        article.kind = Article::Kind::standard;
        article.stock[0].loads_quantity = Quantity(36, 0);
        article.stock[0].depot_stock[0] = Quantity(36, 0);
        article.stock[1].initial_quantity = Quantity(12, 0);
        int32_t id = add(article);

        int32_t asked = 0;
        prompts().ask_text = [&](std::string_view, Tag) {
            ++asked;
            return yes ? 0 : 1;
        };
        recount_card_list(*desc);
        desc->list_pos = 1;
        card_message(*desc, *view, card_show_record, id);
        ASSERT_EQ(desc->edit_state, CARD_LOCKED);
        EXPECT_EQ(view->page.year_stock, Quantity(36, 0));
        EXPECT_EQ(view->page.own_available, Quantity(36, 0));
        (void)send_card_event(*desc, CARD_EV_KEY, modifier_right_alt, '/');
        EXPECT_EQ(asked, 1);
        view->page.depot_minimum_stock[0] = Quantity(10, 0);
        view->changed = true;
        save_card(*desc, *view);

        db::Found<Article> saved = db::find_by_id<Article>(id);
        ASSERT_TRUE(saved) << code;
        EXPECT_EQ(saved->stock[1].initial_quantity, yes ? Quantity() : Quantity(12, 0)) << code;
        EXPECT_EQ(saved->stock[0].loads_quantity, Quantity(36, 0)) << code;
        EXPECT_EQ(saved->depot_minimum_stock[0], Quantity(10, 0)) << code;
    }
}

TEST_F(ArticleCardTest, ACodeTheCompanyWantsNumericBecomesAnEan13Code)
{
    company_state().status.barcode_options.set(SystemStatus::BarcodeOptions::article_code);
    start_new_record(*desc, *view);
    view->page.code.assign_cut("123");
    EXPECT_EQ(view->leave(S::code), 0);
    EXPECT_EQ(view->page.code.view(), "0000000001236");
    view->page.code.assign_cut("12A");
    EXPECT_EQ(view->leave(S::code), msg::code_not_numeric);
    // The barcode is left as typed while its own option is off.
    view->page.barcode.assign_cut("ABC-1");
    EXPECT_EQ(view->leave(S::barcode), 0);
    EXPECT_EQ(view->page.barcode.view(), "ABC-1");
}

TEST_F(ArticleCardTest, ACategoryGivesItsMarkupAndLotsAndAGroupIsRefused)
{
    for (auto [code, markup] : {std::pair{"FE", ""}, std::pair{"FEVITI", "25"}}) {
        ProductCategory category = blank_record<ProductCategory>();
        RLClearRecord(record_image(category));
        category.code.assign_cut(code);
        category.markup_formula.assign_cut(markup);
        category.lot_management = YesNo::yes;
        add(category);
    }
    start_new_record(*desc, *view);
    view->page.category_code.assign_cut("FE");
    EXPECT_EQ(view->leave(S::category_code), msg::category_is_group);
    view->page.category_code.assign_cut("ALTRO");
    EXPECT_EQ(view->leave(S::category_code), 0) << "a category not on file is accepted";

    view->page.purchase_price.euro = euros(7500);
    view->page.category_code.assign_cut("FEVITI");
    EXPECT_EQ(view->leave(S::category_code), 0);
    EXPECT_EQ(view->page.markup_formula.view().substr(0, 2), "25");
    EXPECT_EQ(view->page.sale_price.euro, euros(10000));
    EXPECT_EQ(view->page.lot_management, YesNo::yes);
}

// A company that keeps accounts takes the category's counter-accounts; any company its commission.
TEST_F(ArticleCardTest, ACategoryGivesItsCommissionAndToACompanyKeepingAccountsItsAccounts)
{
    ProductCategory category = blank_record<ProductCategory>();
    RLClearRecord(record_image(category));
    category.code.assign_cut("FEVITI");
    category.commission_percentage = Percent(5, 0);
    category.sales_account.assign_cut("60.01.001");
    category.purchase_account.assign_cut("50.01.001");
    add(category);
    for (bool accounts : {false, true}) {
        company_state().status.flags.set(SystemStatus::Flags::keeps_accounts, accounts);
        start_new_record(*desc, *view);
        view->page.category_code.assign_cut("FEVITI");
        EXPECT_EQ(view->leave(S::category_code), 0);
        EXPECT_EQ(view->page.commission_percentage, Percent(5, 0));
        EXPECT_EQ(view->page.sales_account.view(), accounts ? "60.01.001" : "") << accounts;
        EXPECT_EQ(view->page.purchase_account.view(), accounts ? "50.01.001" : "") << accounts;
    }
}

// The flag word's obsolete bit shows as a yes or no, and the rotation and
// FIFO figures are the worked year's; a save keeps the other year's.
TEST_F(ArticleCardTest, ObsoleteAndTheYearsRotationAreShownAndStoredByYear)
{
    for (bool previous : {false, true}) {
        std::string code = previous ? "VITE-P" : "VITE-C";
        Article article = blank_record<Article>();
        article.code.assign_cut(code);
        article.kind = Article::Kind::standard;
        article.flags.set(Article::Flags::obsolete);
        article.analysis_days = 100;
        article.rotation[0].index = Quantity(4, 0);
        article.rotation[1].index = Quantity(5, 0);
        article.fifo_valuation[previous ? 1 : 0].quantity = Quantity(5, 0);
        article.fifo_valuation[previous ? 1 : 0].value.euro = euros(1000);
        int32_t id = add(article);

        company_state().previous_year = previous;
        show_stored_record(*desc, *view, id);
        EXPECT_EQ(view->page.obsolete, YesNo::yes) << code;
        EXPECT_EQ(view->page.rotation_index, Quantity(previous ? 5 : 4, 0)) << code;
        EXPECT_EQ(view->page.analysis_ratio, Quantity(previous ? 20 : 25, 0)) << code;
        EXPECT_EQ(view->page.fifo_unit_value.euro.text(), "2") << code;
        view->page.obsolete = YesNo::no;
        view->page.analysis_days = 50;
        EXPECT_EQ(view->leave(S::analysis_days), 0);
        EXPECT_EQ(view->page.analysis_ratio,
                  divide(Quantity(50, 0), Quantity(previous ? 5 : 4, 0), 4, Rounding::half_up));
        view->changed = true;
        save_card(*desc, *view);

        db::Found<Article> saved = db::find_by_id<Article>(id);
        ASSERT_TRUE(saved) << code;
        EXPECT_FALSE(saved->flags.has(Article::Flags::obsolete)) << code;
        EXPECT_EQ(saved->analysis_days, 50) << code;
        EXPECT_EQ(saved->rotation[0].index, Quantity(4, 0)) << code;
        EXPECT_EQ(saved->rotation[1].index, Quantity(5, 0)) << code;
    }
    company_state().previous_year = false;
}

// An article's list price follows its head's by area, or by volume where the head has a depth.
TEST_F(ArticleCardTest, TheListPriceFollowsTheHeadBySize)
{
    Article head = blank_record<Article>();
    head.code.assign_cut("LASTRA");
    head.kind = Article::Kind::standard;
    head.height = Quantity(100, 0);
    head.width = Quantity(50, 0);
    head.list_price.euro = euros(4000);
    add(head);
    Article flat = head;
    flat.code.assign_cut("PIANO");
    flat.width = Quantity();
    add(flat);
    struct Case
    {
        const char* head;
        int head_depth, height, width, depth;
        int64_t wanted; // cents
    };
    start_new_record(*desc, *view);
    for (Case c : {Case{"LASTRA", 0, 200, 50, 0, 8000}, Case{"LASTRA", 0, 50, 25, 0, 1000},
                   Case{"PIANO", 0, 200, 50, 0, 777}}) {
        view->page.list_price.euro = euros(777);
        view->page.main_article_code.assign_cut(c.head);
        view->page.height = Quantity(c.height, 0);
        view->page.across = Quantity(c.width, 0);
        view->page.depth = Quantity(c.depth, 0);
        EXPECT_EQ(view->leave(S::across), 0);
        EXPECT_EQ(view->page.list_price.euro, euros(c.wanted)) << c.head << " " << c.height;
    }
    Article deep = head;
    deep.code.assign_cut("BLOCCO");
    deep.depth = Quantity(10, 0);
    add(deep);
    view->page.main_article_code.assign_cut("BLOCCO");
    view->page.height = Quantity(100, 0);
    view->page.across = Quantity(50, 0);
    view->page.depth = Quantity(5, 0);
    EXPECT_EQ(view->leave(S::depth), 0);
    EXPECT_EQ(view->page.list_price.euro, euros(2000));
}

// A sale price the program takes with VAT stays as the price with VAT.
TEST_F(ArticleCardTest, ASalePriceTypedWithVatKeepsItAndLosesItInTheSalePrice)
{
    VatCode vat = blank_record<VatCode>();
    vat.code.assign_cut("22");
    vat.rate = Percent(22, 0);
    add(vat);
    program_config().prices_typed_with_vat.set(ProgramConfig::PricesTypedWithVat::sale_price);
    start_new_record(*desc, *view);
    view->page.vat_code.assign_cut("22");
    view->page.sale_price.euro = euros(12200);
    EXPECT_EQ(view->leave(S::sale_price), 0);
    EXPECT_EQ(view->page.sale_price.euro, euros(10000));
    EXPECT_EQ(view->page.sale_price_with_vat.euro, euros(12200));
    program_config().prices_typed_with_vat = {};
}

// The real mark-up is worked out on the currency the card shows, again when the user switches it.
TEST_F(ArticleCardTest, TheRealMarkupFollowsTheCurrencyShown)
{
    Article article = blank_record<Article>();
    article.code.assign_cut("VITE");
    article.kind = Article::Kind::standard;
    StockBlock& year = article.stock[0];
    year.loads_quantity = Quantity(10, 0);
    year.loads_value = {Amount(200000, 0), euros(10000)}; // 20.000 and 10,00 a unit
    year.unloads_quantity = Quantity(10, 0);
    year.unloads_value = {Amount(300000, 0), euros(12000)}; // 30.000 and 12,00 a unit
    int32_t id = add(article);
    show_stored_record(*desc, *view, id);
    for (int shown = 0; shown < 3; ++shown) {
        EXPECT_EQ(view->page.real_markup, Percent(shown_currency_euro() ? 20 : 50, 0)) << shown;
        toggle_card_currency(*desc, *view);
    }
    follow_working_currency();
}

// A sale price typed over the list price stands when the article is shown
// again, and a promotional discount works out the net price from it alone.
TEST_F(ArticleCardTest, AStoredSalePriceStandsAndThePromotionalDiscountGivesOnlyTheNetPrice)
{
    Article article = blank_record<Article>();
    article.code.assign_cut("VITE");
    article.kind = Article::Kind::standard;
    article.list_price.euro = euros(10000);
    article.suppliers[0].purchase_price.euro = euros(9000);
    article.sale_price.euro = euros(12000);
    article.sale_price_with_vat.euro = euros(14640);
    int32_t id = add(article);
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->page.sale_price.euro, euros(12000));
    EXPECT_EQ(view->page.sale_price_with_vat.euro, euros(14640));
    EXPECT_EQ(view->page.net_price.euro, euros(12000));
    view->page.promotional_discount.assign_cut("10");
    EXPECT_EQ(view->leave(S::promotional_discount), 0);
    EXPECT_EQ(view->page.sale_price.euro, euros(12000));
    EXPECT_EQ(view->page.net_price.euro, euros(10800));
}

// The user's restriction of the suppliers' discounts reaches the active supplier's on the page.
TEST_F(ArticleCardTest, TheRestrictionOfTheSuppliersDiscountsHoldsForTheActiveOne)
{
    company_state().field_options = {{Article::tag, Tag("FM01"), Tag("MGS1"), field_read_only}};
    start_new_record(*desc, *view);
    EXPECT_TRUE(view->locked(S::supplier_discount));
    EXPECT_FALSE(view->locked(S::list_price));
    company_state().field_options.clear();
}

// A kit's page and its components, as the card shows them.
class KitView : public PagesView<PagePreset::blank, KitArticlePageBuffer, std::array<KitRow, 100>>
{
public:
    explicit KitView(ArchiveDesc& desc) : PagesView(desc, "Scheda") {}
};

class KitCardTest : public OneCardTest<KitView>
{
protected:
    KitCardTest() : OneCardTest(Article::tag, {Article::archive, KitComponent::archive}) {}
};

// With a scanner a component taken sends the caret on to the next row's code,
// and a blank code keeps it where the next code is read; without one the caret goes on as typed.
TEST_F(KitCardTest, AScannedComponentTakesTheCaretToTheNextRow)
{
    Article screw = blank_record<Article>();
    RLClearRecord(record_image(screw));
    screw.code.assign_cut("VITE");
    screw.kind = Article::Kind::standard;
    add(screw);
    desc->kind = 2;
    SystemStatus& status = company_state().status;
    struct Case
    {
        bool scanner;
        const char* code;
        int32_t step;
    };
    for (Case c : {Case{true, "VITE", KitRows::fields_per_row}, Case{true, "", 0}, Case{false, "VITE", 1}}) {
        status.barcode_options.set(SystemStatus::BarcodeOptions::scanner, c.scanner);
        start_new_record(*desc, *view);
        auto& rows = view->buffer<2>();
        rows[0].article_code.assign_cut(c.code);
        (void)grid_take_step();
        EXPECT_EQ(view->type(2, KitRows::tags::article_code, 1), 0) << c.code;
        EXPECT_EQ(grid_take_step(), c.step) << c.scanner << " " << c.code;
    }
    status.barcode_options = {};
}

} // namespace
} // namespace velto::testing
