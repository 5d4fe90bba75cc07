/*
 * Turns a kit into document rows and builds rows that carry only text. kit_document_rows explodes
 * the kit, settles once how it is priced (a single priced row, the customer's class, or each
 * component's own discount) and hands that decision to component_row for each part that still has
 * an article. Lookups along the way keep their failures in one shared Reads, which is checked
 * once, after the last row is built. The rows grow in a local vector, so the caller's vector gets
 * the whole kit or stays as it was.
 */
#include "app/documents/document_kits.h"

#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "app/warehouse/article_prices.h"
#include "business/amounts.h"
#include "database/kit_rows.h"

namespace velto {

namespace {

constexpr std::string_view kit_not_found_code = "#Articolo N/D   ";

// What the class says of the kit itself, for customers whose class prices kits.
struct KitCondition
{
    bool applies = false; // the customer has a class and the kit's prices follow it
    // Left at its default when the class gives neither a net price nor a formula; component_row
    // still copies it then, in place of the component's own discount.
    FixedText<12> formula;
    std::optional<AmountPair> net_price;
};

KitLine kit_line(const business::CompanySettings& company, const db::KitPart& part)
{
    return {.has_article = part.article.has_value(),
            .quantity = part.component.quantity,
            .unit_price = db::kit_part_price(company, part),
            .discount = part.component.discount.view()};
}

// Parts without an article are passed on too, with has_article false, so that kit_total decides
// what they count for. The total is built from component.quantity, not part.quantity, so it is the
// price of one kit.
AmountPair kit_list_total(const business::CompanySettings& company, const db::ExplodedKit& kit, Reads& reads)
{
    std::vector<KitLine> lines;
    for (const db::KitPart& part : kit.parts)
        lines.push_back(kit_line(company, part));
    return kit_total(company, lines, discount_table(reads));
}

KitCondition kit_condition(const db::ExplodedKit& kit, const RowPricingContext& context, bool fixed_prices,
                           Reads& reads)
{
    KitCondition condition;
    // Fixed kit prices win over the class: it is not even asked, and the components keep their own
    // discounts.
    if (!context.customer_has_class || fixed_prices)
        return condition;
    condition.applies = true;
    business::ClassAnswer answer;
    // A failed read does not stop the work here; it stays in `reads` and makes kit_document_rows
    // drop the rows at the end.
    reads.keep_failure(
        find_discount_class_price(kit.kit.code.stored(), context.customer_code.stored(), answer));
    if (answer.found == business::ClassCondition::net_price)
        condition.net_price = answer.net_price;
    else if (answer.found == business::ClassCondition::formula)
        condition.formula.assign_cut(answer.formula);
    return condition;
}

// A component's part of the kit's net price, by its share of the kit's list total, per unit.
AmountPair share_of_net_price(const business::CompanySettings& company, const db::KitPart& part,
                              const AmountPair& list_total, const AmountPair& net_price, Reads& reads)
{
    AmountPair value = kit_line_amount(company, kit_line(company, part), discount_table(reads));
    // The percentage is taken first, to 8 decimals, and only the result is rounded to the price
    // decimals. A line worth 30 in a list total of 120 is 25%, so it takes 25 of a net price of
    // 100.
    auto share = [&](const Amount& v, const Amount& total, const Amount& net, int decimals) {
        // A kit whose list total is zero has nothing to share by; this also avoids dividing by
        // zero.
        if (total.is_zero())
            return Amount{};
        Amount percent =
            divide(multiply(v, Amount(100, 0), 8, Rounding::half_up), total, 8, Rounding::half_up);
        return divide(multiply(percent, net, 8, Rounding::half_up), Amount(100, 0), decimals,
                      Rounding::half_up);
    };
    AmountPair part_price{share(value.lire, list_total.lire, net_price.lire, company.decimals.lire_prices),
                          share(value.euro, list_total.euro, net_price.euro, company.decimals.euro_prices)};
    // The share covers the component's whole quantity in one kit, while the row needs a unit
    // price: a share of 25 for a quantity of 2 gives 12.50.
    return business::divide_price_pair_by_quantity(company, part_price, part.component.quantity);
}

FiscalDocumentRow component_row(const business::CompanySettings& company, const db::KitPart& part,
                                const RowPricingContext& context, const KitCondition& condition,
                                const AmountPair& list_total, bool priced_kit, bool fixed_prices,
                                Reads& reads)
{
    FiscalDocumentRow row = cleared_record<FiscalDocumentRow>();
    // The caller must have skipped parts without an article, since the optional is read here
    // unchecked.
    const Article& article = *part.article;
    (void)fill_row_from_article(article, context, row, reads);
    row.quantity = part.quantity;
    if (priced_kit) {
        // The priced kit's own row already carries the amount; a price here would charge the
        // components a second time.
        row.unit_price = {};
    } else if (db::kit_part_has_price(company, part.component)) {
        // Fixed prices ask for price list 0 instead of the customer's. A component for which
        // kit_part_has_price is false skips this block and keeps what fill_row_from_article gave
        // it.
        row.unit_price =
            get_price_list_price(fixed_prices ? int16_t{0} : context.price_list_number, article.header.id,
                                 context.currency_code.stored(), part.component.unit_price, reads);
        if (!condition.applies) {
            row.discount = part.component.discount;
        } else if (!condition.net_price) {
            row.discount = condition.formula;
        } else {
            // Replaces the list price just found. The discount is cleared because the net price
            // already includes the class's terms.
            row.unit_price = share_of_net_price(company, part, list_total, *condition.net_price, reads);
            row.discount.clear();
        }
    }
    // Runs last, once quantity, price and discount have their final values.
    complete_row_from_article(article, context, row, reads);
    return row;
}

// The priced kit sells under the article its alternative code names.
FiscalDocumentRow priced_kit_row(const business::CompanySettings& company, const db::ExplodedKit& kit,
                                 const Quantity& kits, const RowPricingContext& context, Reads& reads)
{
    std::optional<Article> sold = reads.named(Article::by_code, kit.kit.alternative_code.view());
    // Also taken when the read failed, but then the failure kept in `reads` discards this row with
    // the others.
    if (!sold)
        return descriptive_row(kit_not_found_code, kit.kit.description.view());
    FiscalDocumentRow row = cleared_record<FiscalDocumentRow>();
    (void)fill_row_from_article(*sold, context, row, reads);
    row.description = kit.kit.description;
    row.quantity = kits;
    // The price is for one kit and the quantity is the number of kits: 3 kits with a list total of
    // 120 give quantity 3 at 120.
    row.unit_price = kit_list_total(company, kit, reads);
    complete_row_from_article(*sold, context, row, reads);
    return row;
}

} // namespace

bool is_descriptive_code(std::string_view article_code)
{
    // Only the first character counts, so the kit heading codes are descriptive as well as the
    // code made wholly of "#". The empty test must come first, as front() needs a character.
    return !article_code.empty() && article_code.front() == '#';
}

FiscalDocumentRow descriptive_row(std::string_view code, std::string_view text)
{
    return text_row_of<FiscalDocumentRow>(code, text);
}

FiscalDocumentRow descriptive_row(std::string_view text)
{
    return descriptive_row(descriptive_row_code, text);
}

size_t count_text_lines(size_t length)
{
    // Adding 39 before dividing by 40 rounds up: 41 + 39 = 80 gives 2, while 0 + 39 gives 0. The
    // length is taken as given, so it matches text_rows only if trailing blanks are not counted.
    return (length + descriptive_line_width - 1) / descriptive_line_width;
}

std::vector<FiscalDocumentRow> text_rows(std::string_view text)
{
    return text_rows_of<FiscalDocumentRow>(text);
}

Result kit_document_rows(const FixedText<16>& kit_code, const Quantity& kits,
                         const RowPricingContext& context, std::vector<FiscalDocumentRow>& rows)
{
    business::CompanySettings company = company_settings();
    db::ExplodedKit kit;
    TRY(db::explode_kit(company, kit_code, kits, kit));
    const SystemStatus& status = company_state().status;
    bool priced_kit = program_config().extra_flags.has(ProgramConfig::ExtraFlags::priced_kit);
    bool fixed_prices = status.kit_fixed_prices == 1;
    std::string made_of_text(descriptive_line_width, '#');
    std::vector<FiscalDocumentRow> made;
    Reads reads;

    if (priced_kit) {
        made.push_back(priced_kit_row(company, kit, kits, context, reads));
        made.push_back(descriptive_row(made_of_code, made_of_text));
    } else if (status.kit_header_rows != 0) {
        for (FiscalDocumentRow& row : kit_header_rows_of<FiscalDocumentRow>(kit.kit.description.view()))
            made.push_back(row);
    }
    KitCondition condition = kit_condition(kit, context, fixed_prices, reads);
    // Needed only to split a net price among the components; otherwise the total is not worked
    // out.
    AmountPair list_total = condition.net_price ? kit_list_total(company, kit, reads) : AmountPair{};
    bool long_descriptions =
        status.extra_description_options.has(SystemStatus::ExtraDescriptionOptions::extra_description);
    for (const db::KitPart& part : kit.parts) {
        if (!part.article) {
            made.push_back(cleared_record<FiscalDocumentRow>());
            continue;
        }
        made.push_back(
            component_row(company, part, context, condition, list_total, priced_kit, fixed_prices, reads));
        if (long_descriptions)
            for (FiscalDocumentRow& line : text_rows(part.article->extended_description.view()))
                made.push_back(line);
    }
    // A price, class or table that could not be read gives the document no row of the kit.
    TRY(reads.error());
    rows.insert(rows.end(), made.begin(), made.end());
    return 0;
}

} // namespace velto
