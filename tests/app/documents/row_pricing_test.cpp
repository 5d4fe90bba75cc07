// A document row priced from its article, a price list, the customer's
// discount class, and commissioned to its agent, over a starter archive.
#include "../shell/damaged_record.h"
#include "../shell/starter_fixture.h"
#include "app/documents/row_pricing.h"
#include "app/shell/company.h"
#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "records/commission_category.h"
#include "records/customer_supplier.h"
#include "records/discount_class.h"
#include "records/discount_class_row.h"
#include "records/discount_code.h"
#include "records/list_price.h"
#include "records/price_list.h"
#include "records/vat_code.h"

namespace velto::testing {
namespace {

AmountPair eur(std::string_view text)
{
    return {Amount{}, Amount::from_text(text, 2)};
}

// The fixture stores one article, its price on list 5 and an agent; the helpers add a discount
// class, a commission category or a commission mode on top. Each source has a price of its own
// (100 on the article, 80 on the list, 70 in the class, 60 in the promotion), so the price on a
// row tells where it came from. Rows go through priced(), and some tests then change a row and
// compute its commission again.
class RowPricing : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        // Every archive a test may write to or read is described first, also those that only some
        // of the tests fill.
        for (const ArchiveLayout& layout :
             {DiscountClass::archive, DiscountClassRow::archive, DiscountCode::archive, ListPrice::archive,
              PriceList::archive, CommissionCategory::archive})
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        Article article = blank_record<Article>();
        article.code.assign_cut("VITI");
        article.description.assign_cut("Viti da legno 4x30");
        article.unit.assign_cut("PZ");
        article.vat_code.assign_cut("22");
        article.sale_price = eur("100");
        article.promotional_discount.assign_cut("5");
        article.suppliers[0].purchase_price = eur("40");
        // Suppliers are counted from one here: 1 goes with suppliers[0], whose 40 becomes the
        // row's reference cost.
        article.active_supplier = 1;
        article_id = add(article);
        // The list price refers to the article by id, so the article has to be stored before it.
        ListPrice price{5, article_id, eur("80"), {}};
        ASSERT_GE(db::put(price, 0), 0);

        Agent agent = blank_record<Agent>();
        agent.code.assign_cut("AG01");
        agent.name.assign_cut("Mario Neri");
        agent.commission_percent = Percent::from_text("5", 2);
        // The category named here is stored only by add_commission_category(), which tests of the
        // category modes call before pricing a row.
        agent.commission_category_code.assign_cut("CP1");
        add(agent);
    }

    // Storing the class does not change a context already built: the caller also sets
    // customer_has_class, or passes the flag when repricing.
    void give_customer_a_class()
    {
        CustomerSupplier party = blank_record<CustomerSupplier>();
        party.code.assign_cut("C00001");
        party.name.assign_cut("Ferramenta Bianchi");
        add(party);
        DiscountClass discount_class = blank_record<DiscountClass>();
        discount_class.party_code.assign_cut("C00001");
        // The class row needs this id as its master_id, so the class is stored first.
        int32_t id = add(discount_class);
        DiscountClassRow row = blank_record<DiscountClassRow>();
        row.master_id = id;
        row.article_code.assign_cut("VITI");
        row.net_price = eur("70");
        add(row);
    }

    // As the tests show, mode 1 pays the agent's own percentage, mode 2 goes by the discount
    // brackets of the category and mode 5 by the markup over cost.
    void set_commission_mode(uint16_t mode, int16_t base = 0)
    {
        change(company_state().status, [&](SystemStatus& status) {
            status.commission_mode = mode;
            status.commission_net_of_surcharge = base;
        });
    }

    void add_commission_category()
    {
        CommissionCategory category = blank_record<CommissionCategory>();
        category.code.assign_cut("CP1");
        category.base_commission = Percent::from_text("2", 2);
        // Each bracket reaches up to its discount: 8 falls in the first and pays 5, 15 falls in
        // the second and pays 3, and 25 is past both and pays nothing variable.
        category.brackets[0].discount_formula.assign_cut("10");
        category.brackets[0].commission_percentage = Percent::from_text("5", 2);
        category.brackets[1].discount_formula.assign_cut("20");
        category.brackets[1].commission_percentage = Percent::from_text("3", 2);
        category.lower_markup_formula.assign_cut("10");
        category.upper_markup_formula.assign_cut("30");
        category.lower_markup_commission = Percent::from_text("2", 2);
        category.upper_markup_commission = Percent::from_text("6", 2);
        add(category);
    }

    // Prices a row in two steps, filling it from the article and then completing it. One Reads
    // goes through both, so a failed read in either shows in the single check at the end.
    FiscalDocumentRow priced(const RowPricingContext& context, std::string_view quantity = "1")
    {
        // Read again on each call, so a change the test has just put into the archive takes
        // effect.
        Article article = *record_named(Article::by_code, "VITI");
        FiscalDocumentRow row = blank_record<FiscalDocumentRow>();
        Reads reads;
        EXPECT_FALSE(fill_row_from_article(article, context, row, reads).agreement_row_missing);
        // Set between the two steps, so the completion works with the quantity in place.
        row.quantity = Quantity::from_text(quantity, 3);
        complete_row_from_article(article, context, row, reads);
        EXPECT_EQ(reads.error(), 0);
        return row;
    }

    // List 0 means no price list, which leaves the article's own price. The customer code is set
    // even when no such customer is stored, and customer_has_class stays at its default.
    RowPricingContext context(int16_t list = 0)
    {
        RowPricingContext c;
        c.price_list_number = list;
        c.customer_code.assign_cut("C00001");
        c.agent_code.assign_cut("AG01");
        c.today = day(10, 3);
        return c;
    }

    // Kept so that a test can put a changed article back over the stored one.
    int32_t article_id = 0;
};

TEST_F(RowPricing, PriceListThenDiscountClassThenAgentCommission)
{
    set_commission_mode(1);
    FiscalDocumentRow base = priced(context());
    EXPECT_EQ(base.unit_price.euro.text(), "100,00");
    EXPECT_EQ(base.discount.view(), "5") << "the article's own discount, the customer having no class";
    EXPECT_EQ(base.reference_cost.euro.text(), "40,00");
    EXPECT_EQ(base.description.view(), "Viti da legno 4x30");

    FiscalDocumentRow listed = priced(context(5));
    EXPECT_EQ(listed.unit_price.euro.text(), "80,00");
    EXPECT_EQ(listed.agent_code.view(), "AG01") << "the header's agent, the article having none";
    EXPECT_EQ(listed.fixed_commission.text(), "5,00");
    EXPECT_TRUE(listed.variable_commission.is_zero());
    EXPECT_EQ(listed.vat_rate, Percent(22, 0));

    give_customer_a_class();
    RowPricingContext with_class = context(5);
    // Looked up after the class is stored; the two rows priced before had none.
    with_class.customer_has_class = customer_discount_class("C00001").has_class();
    ASSERT_TRUE(with_class.customer_has_class);
    FiscalDocumentRow net = priced(with_class);
    // The class's net price wins although the context still names list 5, with its price of 80.
    EXPECT_EQ(net.unit_price.euro.text(), "70,00");
}

// In the customer edition the 40.02 revenue group is the customer's own.
TEST_F(RowPricing, TheCustomerEditionTakesTheRevenueGroupOfTheCustomer)
{
    Article article = *record_named(Article::by_code, "VITI");
    article.sales_account.assign_cut("40.02.001");
    ASSERT_GE(db::put(article, article_id), 0);
    RowPricingContext edition = context();
    EXPECT_EQ(priced(edition).account_code.view(), "40.02.001") << "no account of the customer's";
    edition.edition_account.assign_cut("41.05.009");
    // The group 41.05 comes from the customer's account and the last part, 001, stays from the
    // article's 40.02.001.
    EXPECT_EQ(priced(edition).account_code.view(), "41.05.001");
}

TEST_F(RowPricing, APromotionHoldsOnItsFirstAndLastDayOnly)
{
    Article article = *record_named(Article::by_code, "VITI");
    article.sale_promotion_start = day(1, 3);
    article.sale_promotion_end = day(31, 3);
    article.promotional_sale_price = eur("60");
    ASSERT_GE(db::put(article, article_id), 0);
    // Only the first entry spells out its type; the braced ones after it are converted to the same
    // tuple.
    for (auto [d, m, price] :
         {std::tuple{1, 3, "60,00"}, {31, 3, "60,00"}, {1, 4, "80,00"}, {28, 2, "80,00"}}) {
        // With list 5 in the context, a day outside the promotion falls back to the list's 80, not
        // to the article's 100.
        RowPricingContext c = context(5);
        c.today = day(d, m);
        EXPECT_EQ(priced(c).unit_price.euro.text(), price) << d << "/" << m;
    }
}

TEST_F(RowPricing, ClassChangeRepricesTheRows)
{
    // Priced before the class exists, so the row starts from the list's 80.
    FiscalDocumentRow row = priced(context(5));
    FiscalDocumentRow text_row = blank_record<FiscalDocumentRow>();
    // A row of text, with # across its article code; repricing has to pass over it both times and
    // leave its price at zero.
    text_row.article_code.assign_cut("################");
    std::vector rows{row, text_row};
    give_customer_a_class();
    ASSERT_EQ(reprice_rows_for_class(rows, "C00001", true), 0);
    EXPECT_EQ(rows[0].unit_price.euro.text(), "70,00");
    // Taking the class away also goes through the rows, and the article row ends with no discount.
    ASSERT_EQ(reprice_rows_for_class(rows, "C00001", false), 0);
    EXPECT_TRUE(rows[0].discount.empty());
    EXPECT_TRUE(rows[1].unit_price.euro.is_zero());
}

TEST_F(RowPricing, CategoryBracketsGiveTheVariableCommission)
{
    add_commission_category();
    // The commission is reached from the agent to its category by code, so both lookups are proved
    // before any amount is compared.
    ASSERT_TRUE(record_named(CommissionCategory::by_code, "CP1"));
    ASSERT_TRUE(record_named(Agent::by_code, "AG01"));

    set_commission_mode(2);
    for (auto [discount, variable] : {std::pair{"8", "5,00"}, {"15", "3,00"}, {"25", "0"}}) {
        FiscalDocumentRow row = priced(context());
        // The row was completed with the article's discount of 5, so its commission has to be
        // computed again after this change.
        row.discount.assign_cut(discount);
        Reads reads;
        compute_row_commission(row, std::nullopt, reads);
        EXPECT_EQ(reads.error(), 0);
        // The fixed part is the category's base commission, the same whatever the bracket.
        EXPECT_EQ(row.fixed_commission.text(), "2,00");
        EXPECT_EQ(row.variable_commission.text(), variable) << discount;
    }

    Article article = *record_named(Article::by_code, "VITI");
    // For the markup cases the article names the category itself, besides the agent.
    article.commission_category_code.assign_cut("CP1");
    ASSERT_GE(db::put(article, article_id), 0);
    set_commission_mode(5);
    // Cost 100 and net 110, 120, 140: markups 10, 20, 40.
    for (auto [price, fixed] : {std::pair{"110", "2,00"}, {"120", "3,00"}, {"140", "6,00"}}) {
        FiscalDocumentRow row = priced(context());
        // Without a discount the net price equals the unit price, which keeps the markups at round
        // figures.
        row.discount.clear();
        row.unit_price = eur(price);
        row.reference_cost = eur("100");
        Reads reads;
        compute_row_commission(row, std::nullopt, reads);
        EXPECT_EQ(reads.error(), 0);
        // The limits are markups of 10 and 30, paying 2 and 6. A markup of 40 stays at 6, and 20
        // gives 3, which is not the halfway value of 4.
        EXPECT_EQ(row.fixed_commission.text(), fixed) << price;
    }
}

// Each record a row's price, class, VAT rate or commission comes from is
// read on the way; one that cannot be read is kept for the card to refuse the
// row on, and is never priced as if it named nothing.
TEST_F(RowPricing, ARecordThatCannotBeReadOnTheWayIsKeptForTheCardToRefuse)
{
    give_customer_a_class();
    add_commission_category();
    // Mode 2 together with the class and the category makes the pricing need every record listed
    // below; without them some would not be read and their damage would not show.
    set_commission_mode(2);
    RowPricingContext with_class = context(5);
    with_class.customer_has_class = true;
    struct Case
    {
        const char* read;
        const ArchiveLayout& archive;
    };
    const Case cases[] = {
        {"the price list's price", ListPrice::archive},
        {"the customer's class", DiscountClass::archive},
        {"the class's rows", DiscountClassRow::archive},
        {"the VAT code", VatCode::archive},
        {"the agent", Agent::archive},
        {"the commission category", CommissionCategory::archive},
    };
    // Read before any damage is done, so the same article serves all the cases.
    Article article = *record_named(Article::by_code, "VITI");
    for (const Case& c : cases) {
        // Declared inside the loop, so its life ends with the pass and the next case has its own
        // archive damaged.
        DamagedRecord damaged(archive_path, c.archive.tag);
        // Comes after the damage, so that the next read goes to the archive and not to an answer
        // kept from before.
        forget_reads_of(c.archive);
        FiscalDocumentRow row = blank_record<FiscalDocumentRow>();
        Reads reads;
        (void)fill_row_from_article(article, with_class, row, reads);
        // Completion runs even when the filling has already met the error, and must not lose it
        // from reads.
        complete_row_from_article(article, with_class, row, reads);
        EXPECT_TRUE(failed(reads.error())) << c.read;
    }
}

TEST_F(RowPricing, AClassOrDiscountTableThatCannotBeReadChangesNoRow)
{
    DiscountCode entry = blank_record<DiscountCode>();
    entry.code.assign_cut("A1");
    entry.discount_formula.assign_cut("10+5");
    add(entry);
    // Shows that the entry resolves while it can be read, so the failure further down comes from
    // the damage alone.
    EXPECT_EQ(parse_discount_formula("/A1").entry_formula.substr(0, 4), "10+5");
    FiscalDocumentRow row = priced(context(5));
    give_customer_a_class();
    std::vector rows{row};
    {
        // The inner block ends this object before the discount codes are damaged in their turn.
        DamagedRecord damaged(archive_path, DiscountClass::tag);
        forget_reads_of(DiscountClass::archive);
        EXPECT_TRUE(failed(customer_discount_class("C00001").error)) << "not a customer without a class";
        EXPECT_TRUE(failed(reprice_rows_for_class(rows, "C00001", true)));
        // A failed repricing leaves the row at the list's price and with the article's discount,
        // not half changed.
        EXPECT_EQ(rows[0].unit_price.euro.text(), "80,00");
        EXPECT_EQ(rows[0].discount.view(), "5");
    }
    DamagedRecord damaged(archive_path, DiscountCode::tag);
    forget_reads_of(DiscountCode::archive);
    // The unknown code /ZZ is parsed under the same damage, and its result has to differ from that
    // of an entry that exists but cannot be read.
    business::ParsedFormula parsed = parse_discount_formula("/A1");
    EXPECT_TRUE(failed(parsed.result) && parsed.result != parse_discount_formula("/ZZ").result)
        << "not an entry unknown";
}

} // namespace
} // namespace velto::testing
