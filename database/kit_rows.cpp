/*
 * Turns a kit's code into its priced parts, and those parts into stock movement rows. The kit's
 * article is found by code, the component records are read under its id, and each component's
 * article is looked up in turn while its quantity is scaled. A part whose article is gone stays in
 * the exploded kit but makes no movement row.
 */
#include "database/kit_rows.h"

#include "business/amounts.h"
#include "database/db.h"

namespace velto::db {

namespace {

// The part must have its article, which is read here unchecked; kit_movement_rows leaves out the
// others.
StockMovementRow component_row(const business::CompanySettings& company, const KitPart& part)
{
    const Article& article = *part.article;
    StockMovementRow row{};
    row.article_code = article.code;
    row.article_id = article.header.id;
    row.unit.assign_cut(article.unit.view());
    row.quantity = part.quantity;
    row.fiscal_quantity = row.quantity;
    row.unit_price = kit_part_price(company, part);
    row.fiscal_unit_price = row.unit_price;
    row.category_code = article.category_code;
    row.product_type_code = article.product_type_code;
    row.vat_code = article.vat_code;
    return row;
}

} // namespace

// Only the price in the current year's currency is looked at. Zero counts as a given price; -1
// alone does not.
bool kit_part_has_price(const business::CompanySettings& company, const KitComponent& component)
{
    const Amount& given = company.current_year == business::Currency::euro ? component.unit_price.euro
                                                                           : component.unit_price.lire;
    return given != Amount::from_text("-1", 0);
}

AmountPair kit_part_price(const business::CompanySettings& company, const KitPart& part)
{
    if (kit_part_has_price(company, part.component) || !part.article)
        return part.component.unit_price;
    return part.article->sale_price;
}

Result explode_kit(const business::CompanySettings& company, const FixedText<16>& kit_code,
                   const Quantity& kits, ExplodedKit& exploded)
{
    Found<Article> kit = find<Article>(Article::by_code.number, key_bytes(kit_code.stored()));
    if (!kit)
        return kit.error ? kit.error : no_record;
    if (kit->kind != Article::Kind::kit)
        return no_record;
    exploded.kit = *kit;
    // Reached only once the kit is known, so a wrong code leaves `exploded` untouched, while a
    // failure further on leaves the parts read so far.
    exploded.parts.clear();
    return for_each_detail<KitComponent>(kit->header.id, [&](const KitComponent& component) -> Result {
        Found<Article> article =
            find<Article>(Article::by_code.number, key_bytes(component.article_code.stored()));
        if (article.error)
            return article.error;
        exploded.parts.push_back(
            {component, article.record, business::multiply_quantity_by(company, component.quantity, kits)});
        return 0;
    });
}

// Rows are added after those already in `rows`, and none is added when the kit cannot be exploded
// in full.
Result kit_movement_rows(const business::CompanySettings& company, const FixedText<16>& kit_code,
                         const Quantity& kits, std::vector<StockMovementRow>& rows)
{
    ExplodedKit exploded;
    TRY(explode_kit(company, kit_code, kits, exploded));
    for (const KitPart& part : exploded.parts)
        if (part.article)
            rows.push_back(component_row(company, part));
    return 0;
}

} // namespace velto::db
