// The commissions' card: a commission corrected or entered by hand. An article
// proposes its description, price (the customer's price list first), discount
// and markup; a change of quantity, price, discount or percentage works the
// commissions out again; a date a final commission list has covered is refused.
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "business/commission_amounts.h"
#include "records/article.h"
#include "records/commission.h"
#include "records/customer_supplier.h"
#include "records/list_price.h"
#include "resources/documents/commissions.h"
#include "resources/procedures/commissions.h"
#include "resources/shell/messages.h"

namespace velto {

namespace {

using Page = CommissionPageBuffer;
using CommissionEdit = PageEdit<Page>;
using C = CommissionPage::tags;

Commission commission_of(const Page& page)
{
    Commission c = cleared_record<Commission>();
    c.quantity = page.quantity;
    c.unit_price = page.unit_price;
    c.discount = page.discount;
    c.global_discount = page.global_discount;
    c.fixed_commission_percent = page.fixed_commission_percent;
    c.variable_commission_percent = page.variable_commission_percent;
    return c;
}

// The row's net is always worked out; the commissions only when a figure they come from changed,
// so that a stored commission shows as it was stored.
void show_amounts(Page& page, bool commissions_too)
{
    business::CompanySettings company = company_settings();
    business::CommissionAmounts amounts = business::commission_amounts(company, commission_of(page));
    page.net_total = amounts.line_net;
    page.net_unit_value = amounts.unit_net;
    if (commissions_too) {
        page.fixed_commission = amounts.fixed;
        page.variable_commission = amounts.variable;
    }
    page.total_commission =
        business::add_amount_pair_to(company, page.fixed_commission, page.variable_commission);
}

void amounts_changed(Page& page)
{
    show_amounts(page, true);
}

template <FixedText<12> Page::*formula>
Result formula_typed(const CommissionEdit& edit)
{
    TRY(discount_formula_typed(edit.page.*formula));
    amounts_changed(edit.page);
    return 0;
}

Result date_after_final_print(const CommissionEdit& edit)
{
    refresh_local_status();
    DayNumber printed = company_state().status.commissions_printed_date;
    return edit.page.document_date > printed ? Result{0} : msg::commissions_from_not_after_print;
}

// The customer's price list prices the article where it lists it.
AmountPair proposed_price(const Article& article, std::string_view customer_code)
{
    db::Found<CustomerSupplier> customer = find_by_code(CustomerSupplier::by_code, customer_code);
    if (!customer || customer->price_list_number == 0)
        return article.sale_price;
    ListPrice::keys::by_list_number_article_id key{customer->price_list_number, article.header.id};
    db::Found<ListPrice> listed =
        db::find<ListPrice>(ListPrice::by_list_number_article_id.number, key.bytes());
    return listed ? listed->price : article.sale_price;
}

Result article_chosen(const CommissionEdit& edit)
{
    Page& page = edit.page;
    if (page.article_code.empty()) {
        page.description.clear();
        page.quantity = Quantity{};
        page.unit_price = AmountPair{};
        page.discount.clear();
        page.markup_percent = Percent{};
        return 0;
    }
    db::Found<Article> article = find_by_code(Article::by_code, page.article_code.view());
    if (!article)
        return article.error ? article.error : msg::code_not_found;
    page.description = article->description;
    page.unit_price = proposed_price(*article, page.customer_code.view());
    page.quantity = Quantity(1, 0).with_scale(company_settings().decimals.quantities, Rounding::half_up);
    page.discount = article->promotional_discount;
    page.markup_percent = article->surcharge_percent;
    return 0;
}

constexpr PageCheck<Page> commission_checks[] = {
    {C::document_date, date_after_final_print},
    {C::article_code, article_chosen},
    {C::quantity, accepting<amounts_changed>},
    {C::unit_price, accepting<amounts_changed>},
    {C::fixed_commission_percent, accepting<amounts_changed>},
    {C::variable_commission_percent, accepting<amounts_changed>},
    {C::discount, formula_typed<&Page::discount>},
    {C::global_discount, formula_typed<&Page::global_discount>},
};

class CommissionCard : public ArchiveCard<Commission, Page>
{
public:
    CardDescription description() const override { return card_of_archive(Commission::tag); }

protected:
    // What the page does not show (the row's category, code and sales account) stays as stored.
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    std::span<const PageCheck<Page>> checks() const override { return commission_checks; }
    void defaults(const CommissionEdit& edit) override { edit.page.number = next_number<Commission>(); }
    void preset(const CommissionEdit& edit) override { show_amounts(edit.page, false); }
    void record_shown(ArchiveDesc& desc) override
    {
        ArchiveCard::record_shown(desc);
        edit_page<Page>(desc, [](const CommissionEdit& e) { show_amounts(e.page, false); });
    }
    // A commission is found by its number.
    int32_t find_by_key(ArchiveDesc&, const uint8_t* image) override
    {
        return stored_by(Commission::by_id, image);
    }
};

} // namespace

const CardMaker declared_card::commission_card = made_card<CommissionCard>;

} // namespace velto
