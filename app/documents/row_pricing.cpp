/*
 * Prices a fiscal document's row from its article and works out its commission. Filling a row sets
 * the price, discount, cost and agreement; completing it adds the agent, account and VAT rate,
 * then the commission, which depends on all of these. Discount class conditions can also be
 * applied again to rows already filled. Most lookups do not stop at a failed read: they record it
 * in the Reads passed in and go on, so the caller must check that before it uses the row.
 */
#include "app/documents/row_pricing.h"

#include "app/orders/order_card_parts.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "business/amounts.h"
#include "business/prices.h"
#include "database/db.h"
#include "platform/text/strings.h"
#include "records/agent.h"
#include "records/agreement_row.h"
#include "records/commission_category.h"
#include "records/currency.h"
#include "records/framework_agreement.h"
#include "records/list_price.h"
#include "records/program_config.h"
#include "records/vat_code.h"

#include <vector>

namespace velto {

namespace {

// Blank or never written: records made by older programs hold zeros in unused codes.
bool is_blank(std::string_view code)
{
    // The view is given its length so that the zero byte is part of the set.
    return code.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

// The values of the company's commission_mode. A number outside them matches no case in
// compute_row_commission and leaves the row's commissions alone.
enum class CommissionMode : uint16_t
{
    agent_percentage = 1,
    agent_category = 2,
    article_percentage = 3,
    article_category = 4,
    by_markup = 5,
};

// The rate of a currency of the table; none for a blank or unknown code.
std::optional<Decimal<8>> lire_rate_of(std::string_view currency_code, Reads& reads)
{
    if (is_blank(currency_code))
        return std::nullopt;
    std::optional<Currency> currency = reads.named(Currency::by_code, currency_code);
    if (!currency)
        return std::nullopt;
    return currency->lire_rate;
}

bool in_promotion(const Article& article, DayNumber today)
{
    // Both end days belong to the promotion: from 1 to 10 May, the promotional price still holds
    // on 10 May.
    return !(today < article.sale_promotion_start || today > article.sale_promotion_end);
}

// A class's net price leaves the row's discount as it was, or "0" when the program asks.
void take_class_condition(const business::ClassAnswer& answer, FiscalDocumentRow& row)
{
    switch (answer.found) {
    case business::ClassCondition::net_price:
        row.unit_price = answer.net_price;
        if (program_config().offer_alternative_codes & 0x1)
            row.discount.assign_cut("0");
        break;
    case business::ClassCondition::formula:
        row.discount.assign_cut(answer.formula);
        break;
    case business::ClassCondition::none:
        row.discount.clear();
        break;
    }
}

business::RowPrices row_prices(const business::CompanySettings& company, const FiscalDocumentRow& row)
{
    // The document's own discount formula is left empty, so these prices carry the row's discount
    // and surcharge but nothing that applies to the whole document.
    return business::compute_row_prices(company, business::RowKind::document,
                                        {.unit_price = row.unit_price,
                                         .quantity = row.quantity,
                                         .formula = row.discount.view(),
                                         .surcharge = row.surcharge_percent,
                                         .document_formula = {}});
}

// The variable commission of the first bracket whose discount the row's does not pass.
Percent bracket_commission(const business::CompanySettings& company, const CommissionCategory& category,
                           const FiscalDocumentRow& row, Reads& reads)
{
    business::RowPrices prices = row_prices(company, row);
    // With the option set, the discount is the whole difference between gross and net, so the
    // surcharge weighs on it too; without it, the discount as computed for the row.
    bool whole_discount = company_state().status.commission_net_of_surcharge == 1;
    AmountPair row_discount = whole_discount
                                  ? business::subtract_amount_pair_from(company, prices.gross, prices.net)
                                  : prices.discount;
    const Amount& discount = business::working_half(company, row_discount);
    const Amount& gross = business::working_half(company, prices.gross);
    bool euro = company.get_working_currency() == business::Currency::euro;
    // The first bracket that fits wins, so their stored order matters. With a gross of 200 and a
    // discount of 30, brackets of 10% and 20% allow 20 and 40, and the second one's commission is
    // taken. A discount beyond the last bracket earns none.
    for (const CommissionBracket& bracket : category.brackets) {
        // An empty formula ends the list, while one that cannot be read is merely passed over.
        if (bracket.discount_formula.empty())
            return Percent{};
        if (business::parse_discount_formula(company, bracket.discount_formula.view(), discount_table(reads))
                .result < 0)
            continue;
        business::DiscountValue allowed =
            business::compute_discount_value(company, bracket.discount_formula.view(), std::nullopt, gross,
                                             {.euro = euro}, discount_table(reads));
        if (discount <= allowed.value)
            return bracket.commission_percentage;
    }
    return Percent{};
}

Amount widened(const Percent& percent)
{
    // Adding to a zero amount turns the percentage into an Amount with 4 decimals, as the markup
    // sums need.
    return add(Amount{}, percent, 4, Rounding::half_up);
}

// A formula's percentage when it is a plain one, else `otherwise`.
Amount plain_percentage(const FixedText<12>& formula, const Amount& otherwise, Reads& reads)
{
    business::ParsedFormula parsed =
        business::parse_discount_formula(company_settings(), formula.view(), discount_table(reads));
    return parsed.result == 0 ? parsed.value : otherwise;
}

// Between the two markups the commission grows with the markup.
Percent markup_commission(const business::CompanySettings& company, const CommissionCategory& category,
                          const FiscalDocumentRow& row, Reads& reads)
{
    business::RowPrices prices = row_prices(company, row);
    AmountPair cost = business::multiply_amount_pair_by_quantity(company, row.reference_cost, row.quantity);
    Percent markup_percent = business::compute_markup_percent(business::working_half(company, cost),
                                                              business::working_half(company, prices.net));
    Amount markup = widened(markup_percent);
    // Each bound has its own fallback, used when its formula is not a plain percentage.
    Amount lower = plain_percentage(category.lower_markup_formula, Amount{}, reads);
    Amount upper = plain_percentage(category.upper_markup_formula, Amount(10000, 2), reads);
    if (markup <= lower)
        return category.lower_markup_commission;
    if (markup >= upper)
        return category.upper_markup_commission;
    // Both bounds have returned by now, so upper is above lower and the divisor is positive. With
    // bounds of 20 and 60, an upper commission of 8 and a markup of 30, the share is 8 * 10 / 40 =
    // 2. Multiplying before dividing keeps the decimals, and the result is rounded to 2 at the
    // end.
    Amount share =
        divide(multiply(widened(category.upper_markup_commission), markup - lower, 4, Rounding::half_up),
               upper - lower, 4, Rounding::half_up);
    return add(Percent{}, share, 2, Rounding::half_up);
}

std::optional<CommissionCategory> commission_category(std::string_view agreement_category,
                                                      std::string_view own_category, Reads& reads)
{
    // The agreement's category goes before the agent's or the article's own, which serves when the
    // agreement gives none.
    std::string_view code = is_blank(agreement_category) ? own_category : agreement_category;
    return reads.named(CommissionCategory::by_code, code);
}

} // namespace

const SupplierEntry& active_supplier(const Article& article)
{
    // The article numbers its suppliers from 1 and the array from 0: 2 gives suppliers[1]. A
    // number outside 1 to 3 gives the first supplier.
    int n = article.active_supplier >= 1 && article.active_supplier <= 3 ? article.active_supplier : 1;
    return article.suppliers[static_cast<size_t>(n - 1)];
}

// False means that the agreement exists but has no row for the article. True is also the answer
// when the agreement is not found or a read fails; the row is then unchanged, and a failure is in
// reads. The same object may be passed as typed and as row, because the key is built before
// anything is written.
bool take_agreement_row(const FiscalDocumentRow& typed, FiscalDocumentRow& row, Reads& reads)
{
    db::Found<FrameworkAgreement> agreement =
        find_by_code(FrameworkAgreement::by_code, typed.agreement_code.view());
    reads.keep_failure(agreement.error);
    if (!agreement)
        return true;
    AgreementRow::keys::by_article_code_master_id key{typed.article_code, agreement->header.id};
    db::Found<AgreementRow> agreed =
        db::find<AgreementRow>(AgreementRow::by_article_code_master_id.number, key.bytes());
    reads.keep_failure(agreed.error);
    if (!agreed)
        return failed(agreed.error);
    row.unit_price = agreed->sale_price;
    row.discount = agreed->sale_discount;
    // An agreed purchase price of zero leaves the cost the row already had.
    if (business::is_amount_pair_nonzero(agreed->purchase_price))
        row.reference_cost = agreed->purchase_price;
    return true;
}

// Starts from the price given and replaces it with the list's when there is an entry. The lire
// half then goes through lire from the list's currency to the document's: 100 at a list rate of
// 2000 is 200000, and at a document rate of 1000 becomes 200. The euro half is not converted.
AmountPair get_price_list_price(int16_t list_number, int32_t article_id, std::string_view document_currency,
                                const AmountPair& price, Reads& reads)
{
    business::CompanySettings company = company_settings();
    AmountPair out = price;
    bool same_currency = false;
    if (list_number != 0) {
        ListPrice::keys::by_list_number_article_id key{list_number, article_id};
        db::Found<ListPrice> entry =
            db::find<ListPrice>(ListPrice::by_list_number_article_id.number, key.bytes());
        reads.keep_failure(entry.error);
        if (entry) {
            out = entry->price;
            if (!entry->currency_code.empty()) {
                // A list already in the document's currency skips both conversions, so no rounding
                // creeps into its price.
                same_currency = entry->currency_code.view() == trimmed_field(document_currency);
                if (!same_currency && !is_blank(document_currency))
                    if (std::optional<Decimal<8>> rate = lire_rate_of(entry->currency_code.view(), reads))
                        out.lire = multiply(out.lire, *rate, 4, Rounding::toward_zero);
            }
        }
    }
    // A currency that is blank, unknown or has a zero rate leaves the price undivided.
    if (!same_currency)
        if (std::optional<Decimal<8>> rate = lire_rate_of(document_currency, reads); rate && !rate->is_zero())
            out.lire = divide(out.lire, *rate, 4, Rounding::toward_zero);
    // The steps above keep 4 decimals, cut toward zero; the rounding to the company's decimals for
    // lire prices comes once, at the end.
    out.lire = out.lire.with_scale(company.decimals.lire_prices, Rounding::half_up);
    return out;
}

// Prices are laid in order, and a later one overrides: promotion or price list, then the
// customer's class, then the framework agreement. The quantity is reset to zero, so the caller
// sets it afterwards. Links to an order row are cleared, because the row now stands for a newly
// chosen article.
FilledRow fill_row_from_article(const Article& article, const RowPricingContext& context,
                                FiscalDocumentRow& row, Reads& reads)
{
    FilledRow filled;
    row.article_code = article.code;
    row.description = context.second_description ? article.foreign_description : article.description;
    row.unit.assign_cut(article.unit.view());
    row.quantity = Quantity{};

    row.unit_price = in_promotion(article, context.today)
                         ? article.promotional_sale_price
                         : get_price_list_price(context.price_list_number, article.header.id,
                                                context.currency_code.stored(), article.sale_price, reads);
    if (context.customer_has_class) {
        business::ClassAnswer condition;
        Result read =
            find_discount_class_price(article.code.stored(), context.customer_code.stored(), condition);
        // A failed read leaves the row's discount as it was and is kept for the caller.
        reads.keep_failure(read);
        if (succeeded(read))
            take_class_condition(condition, row);
    } else
        row.discount.assign_cut(article.promotional_discount.view());
    // Set before the agreement is applied, which may replace it with the agreed purchase price.
    row.reference_cost = active_supplier(article).purchase_price;

    row.agreement_code.assign_cut(context.agreement_code.view());
    // With no agreed row for the article, the price from the list or the class stands, the
    // agreement code is removed from the row, and the caller is told through the flag.
    if (!row.agreement_code.empty() && !take_agreement_row(row, row, reads)) {
        filled.agreement_row_missing = true;
        row.agreement_code.clear();
    }
    row.vat_code = context.forced_vat_code.empty() ? article.vat_code : context.forced_vat_code;
    row.order_id = 0;
    row.order_row_number = 0;
    row.article_id = article.header.id;
    return filled;
}

// Expects a row already filled, for it reads the VAT and agreement codes from it. The commission
// is computed last, since it may use the agent, the surcharge, the quantity and the costs, and the
// first two are set here.
void complete_row_from_article(const Article& article, const RowPricingContext& context,
                               FiscalDocumentRow& row, Reads& reads)
{
    row.agent_code = is_blank(article.agent_code.stored()) ? context.agent_code : article.agent_code;
    row.account_code = edition_revenue_account(article.sales_account, context.edition_account.view());
    row.category_code = article.category_code;
    row.product_type_code = article.product_type_code;
    row.internal_reference.clear();
    std::optional<VatCode> vat = reads.named(VatCode::by_code, row.vat_code.view());
    row.vat_rate = vat ? vat->rate : Percent{};
    row.surcharge_percent = article.surcharge_percent;
    row.purchase_price = active_supplier(article).purchase_price;
    row.sale_price = article.sale_price;
    // This view points into the agreement record, which is declared outside the test so that it
    // lives until the commission has been computed.
    std::string_view agreement_category;
    std::optional<FrameworkAgreement> agreement =
        reads.named(FrameworkAgreement::by_code, row.agreement_code.view());
    if (agreement)
        agreement_category = agreement->commission_category_code.stored();
    compute_row_commission(row, article, reads, agreement_category);
}

// Chooses the source of the commission by the company's mode. The agent modes leave the row alone
// when the agent is not found; the category modes clear both commissions when there is no
// category. Under by_markup the whole commission is the fixed one and the variable one stays zero.
void compute_row_commission(FiscalDocumentRow& row, const std::optional<Article>& article, Reads& reads,
                            std::string_view agreement_category)
{
    business::CompanySettings company = company_settings();
    auto mode = static_cast<CommissionMode>(company_state().status.commission_mode);
    auto article_read = [&]() -> std::optional<Article> {
        // The article is read by the row's code just when the caller gave none, and solely in the
        // modes that call this.
        return article ? article : reads.named(Article::by_code, row.article_code.view());
    };
    switch (mode) {
    case CommissionMode::agent_percentage:
        if (std::optional<Agent> agent = reads.named(Agent::by_code, row.agent_code.view())) {
            row.fixed_commission = agent->commission_percent;
            row.variable_commission = Percent{};
        }
        return;
    case CommissionMode::agent_category: {
        std::optional<Agent> agent = reads.named(Agent::by_code, row.agent_code.view());
        if (!agent)
            return;
        row.fixed_commission = row.variable_commission = Percent{};
        if (auto category =
                commission_category(agreement_category, agent->commission_category_code.stored(), reads)) {
            row.fixed_commission = category->base_commission;
            row.variable_commission = bracket_commission(company, *category, row, reads);
        }
        return;
    }
    case CommissionMode::article_percentage:
        // An article that is not found leaves the fixed commission as it was, while the variable
        // one is cleared either way.
        if (std::optional<Article> read = article_read())
            row.fixed_commission = read->commission_percentage;
        row.variable_commission = Percent{};
        return;
    case CommissionMode::article_category:
    case CommissionMode::by_markup: {
        // Cleared first, so that a missing category gives zero and not the commissions of an
        // earlier calculation.
        row.fixed_commission = row.variable_commission = Percent{};
        std::optional<Article> read = article_read();
        // A view into the article just read, which must stay alive until the category has been
        // looked up.
        std::string_view own = read ? read->commission_category_code.stored() : std::string_view{};
        std::optional<CommissionCategory> category = commission_category(agreement_category, own, reads);
        if (!category)
            return;
        if (mode == CommissionMode::by_markup) {
            row.fixed_commission = markup_commission(company, *category, row, reads);
            return;
        }
        row.fixed_commission = category->base_commission;
        row.variable_commission = bracket_commission(company, *category, row, reads);
        return;
    }
    }
}

// Works in two passes: the conditions of all the rows are read first and applied afterwards, so a
// failed read returns with no row changed. Rows with an empty code or one starting with '#' are
// passed over in both. For a customer without a class the discounts are cleared and the prices
// stay.
Result reprice_rows_for_class(std::span<FiscalDocumentRow> rows, std::string_view customer_code,
                              bool customer_has_class)
{
    std::vector<business::ClassAnswer> conditions(rows.size());
    if (customer_has_class)
        for (size_t n = 0; n < rows.size(); ++n)
            if (std::string_view code = rows[n].article_code.view(); !code.empty() && code.front() != '#')
                TRY(find_discount_class_price(rows[n].article_code.stored(), customer_code, conditions[n]));
    for (size_t n = 0; n < rows.size(); ++n) {
        FiscalDocumentRow& row = rows[n];
        std::string_view code = row.article_code.view();
        if (code.empty() || code.front() == '#')
            continue;
        if (customer_has_class)
            take_class_condition(conditions[n], row);
        else
            row.discount.clear();
    }
    return 0;
}

} // namespace velto
