// The details page of an order from a customer: the row the caret was last
// on, what is typed into it, and the order's totals.
#include "app/orders/customer_order_card.h"

namespace velto::customer_order_card {

// ---- The details page

Result CustomerOrderCard::detail_typed(ArchiveDesc& desc, Details& page, Tag field)
{
    business::CompanySettings company = company_settings();
    WorkRows rows(desc);
    CustomerOrderWorkRow row = rows.at(current_row_);
    Result result = 0;
    if (field == detail_tags::agreement_code) {
        Header header = header_of(desc);
        if (!is_blank(page.agreement_code)) {
            // In the edition, an order already loaded as fulfilled refuses a new agreement.
            // Clearing the agreement does not pass through this test.
            if (order_card_options().edition && loaded_fulfilled())
                return msg::order_fulfilled;
            result = check_framework_agreement(page.agreement_code.view(), header.date,
                                               header.customer_code.view(), false);
            // A result that does not count as an error still lets the agreement in; it is kept and
            // returned once the row has been priced.
            if (is_error_code(result) == 0) {
                row.stored.agreement_code = page.agreement_code;
                if (is_article_row(row)) {
                    // A scratch document row carries just the article and the agreement into
                    // take_agreement_row, which answers in the same row. Read errors gather in
                    // `reads` and are looked at before `taken`, so that a failed read is not
                    // reported as an article missing from the agreement.
                    FiscalDocumentRow typed{};
                    typed.article_code = row.line.article_code;
                    typed.agreement_code = page.agreement_code;
                    Reads reads;
                    bool taken = take_agreement_row(typed, typed, reads);
                    TRY(reads.error());
                    if (!taken)
                        result = msg::article_not_in_agreement;
                    else {
                        // A zero price or a blank discount in the agreement keeps what the row
                        // had. With 12.50 on the row, an agreed price of 0 leaves 12.50 and an
                        // agreed price of 11.00 replaces it. The reference cost is replaced even
                        // by zero.
                        if (business::is_amount_pair_nonzero(typed.unit_price))
                            row.line.unit_price = typed.unit_price;
                        if (!is_blank(typed.discount))
                            copy_text(row.line.discount, typed.discount);
                        row.stored.reference_cost = typed.reference_cost;
                    }
                }
            }
        } else {
            // Without an agreement the reference cost goes back to the article's own, or stays
            // empty when the article is not found. The unit price and discount the agreement
            // brought are not undone.
            row.stored.agreement_code = {};
            row.stored.reference_cost = {};
            if (is_article_row(row)) {
                db::Found<Article> article =
                    find_article_in(row.line.article_code.view(), header.exit_warehouse_code);
                TRY(article.error);
                if (article)
                    row.stored.reference_cost = article_reference_cost(company, *article);
            }
        }
    } else if (field == detail_tags::fixed_commission)
        row.stored.fixed_commission = page.fixed_commission;
    else if (field == detail_tags::variable_commission)
        row.stored.variable_commission = page.variable_commission;
    else if (field == detail_tags::reference_cost)
        row.stored.reference_cost = page.reference_cost;
    else if (field == detail_tags::agent_code) {
        // The agent's commissions are worked out at once, and just in modes 1 and 2. Commissions
        // typed by hand in the two branches above are not recomputed.
        row.stored.agent_code = page.agent_code;
        int mode = company_state().status.commission_mode;
        if (!is_blank(page.agent_code) && (mode == 1 || mode == 2))
            TRY(compute_commissions(row));
    } else if (field == detail_tags::account_code) {
        if (!is_blank(page.account_code) &&
            failed(business::check_three_level_account(page.account_code.view())))
            return msg::not_a_three_level_account;
        copy_text(row.stored.account_code, page.account_code);
    } else if (take_row_detail(row, page, field))
        row.figures.article_id = -1;
    // Pricing precedes the commissions, because a new agreement may have changed the price and
    // discount they are worked out on.
    price_customer_order_row(company, row, general_discount(desc));
    if (field == detail_tags::surcharge || field == detail_tags::vat_code ||
        field == detail_tags::agreement_code)
        TRY(compute_commissions(row));
    detail_row_changed(desc, rows, row, page);
    return result;
}

void CustomerOrderCard::show_row_figures(Details& page, const std::vector<CustomerOrderWorkRow>& all,
                                         size_t index) const
{
    business::CompanySettings company = company_settings();
    const CustomerOrderWorkRow& row = all[index];
    page.agent_code = row.stored.agent_code;
    page.fixed_commission = row.stored.fixed_commission;
    page.variable_commission = row.stored.variable_commission;
    page.reference_cost = row.stored.reference_cost;
    page.purchase_price = row.stored.purchase_price;
    // A reference cost of 4.00 on a quantity of 10 gives a row cost of 40.00. The margin below
    // sets that cost against the row's net, not against its unit price.
    page.row_cost =
        business::multiply_amount_pair_by_quantity(company, row.stored.reference_cost, row.line.quantity);
    page.row_margin = business::compute_discount_percent(business::working_half(company, page.row_cost),
                                                         business::working_half(company, row.figures.net));
    copy_text(page.account_code, row.stored.account_code);
    CustomerOrderStock stock = customer_order_row_stock(company, all, index);
    page.available = stock.available;
    page.free = stock.free;
    page.ordered_by_customers = stock.ordered_by_customers;
    page.ordered_from_suppliers = stock.ordered_from_suppliers;
    page.projected = stock.projected;
}

// A caller in the middle of editing the header hands it in as `given`, so that the totals follow
// the values being edited and not those header_of reads.
void CustomerOrderCard::refresh_totals(ArchiveDesc& desc, const Header* given)
{
    std::optional<Details> shown = read_page<Details>(desc, details_page);
    if (!shown)
        return;
    business::CompanySettings company = company_settings();
    Header header = given ? *given : header_of(desc);
    std::vector<CustomerOrderWorkRow> all = WorkRows(desc).all();
    business::OrderMoney money =
        customer_order_money(all, header.general_discount.view(), header.expenses_total);
    // Rows whose summary has no VAT code add nothing to the cost: costs of 30 with a code and 20
    // without give 30.
    AmountPair cost{};
    for (const CustomerOrderWorkRow& row : all)
        if (summary_row_of(row).row.vat_code != FixedText<4>{})
            cost = business::add_amount_pair_to(company, cost,
                                                business::multiply_amount_pair_by_quantity(
                                                    company, row.stored.reference_cost, row.line.quantity));
    // Starting from the page as shown keeps the fields not worked out here, among them the deposit
    // paid, which is subtracted below.
    Details page = *shown;
    show_money(page, header, money);
    page.cost_total = cost;
    page.margin_total = business::compute_discount_percent(business::working_half(company, cost),
                                                           business::working_half(company, money.taxable));
    page.advances =
        business::add_amount_pair_to(company, header.first_advance_total, header.second_advance_total);
    // A total of 1,220 with advances of 300 and a deposit of 120 leaves 800 to pay. Nothing stops
    // the figure at zero, so larger advances show it negative.
    page.still_to_pay = business::subtract_amount_pair_from(
        company, business::subtract_amount_pair_from(company, money.total, page.advances), page.deposit_paid);
    // The credit check and the maturities read their totals back from this page, so it has to be
    // written before they run.
    write_page(desc, details_page, page);
}

} // namespace velto::customer_order_card
