#include "database/kit_rows.h"

#include "business/amounts.h"
#include "database/db.h"
#include "records/article.h"
#include "records/kit_component.h"

namespace velto::db {

namespace {

// -1 in the kit row: the component is priced as it sells alone.
AmountPair component_price(const business::CompanySettings& company, const KitComponent& component,
                           const Article& article)
{
    const Amount& given = company.current_year == business::Currency::euro ? component.unit_price.euro
                                                                           : component.unit_price.lire;
    return given == Amount::from_text("-1", 0) ? article.sale_price : component.unit_price;
}

StockMovementRow component_row(const business::CompanySettings& company, const KitComponent& component,
                               const Article& article, const Quantity& kits)
{
    StockMovementRow row{};
    row.article_code = article.code;
    row.article_id = article.header.id;
    row.unit.assign_cut(article.unit.view());
    row.quantity = business::multiply_quantity_by(company, component.quantity, kits);
    row.fiscal_quantity = row.quantity;
    row.unit_price = component_price(company, component, article);
    row.fiscal_unit_price = row.unit_price;
    row.category_code = article.category_code;
    row.product_type_code = article.product_type_code;
    row.vat_code = article.vat_code;
    return row;
}

} // namespace

Result kit_movement_rows(const business::CompanySettings& company, const FixedText<16>& kit_code,
                         const Quantity& kits, std::vector<StockMovementRow>& rows)
{
    Found<Article> kit = find<Article>(Article::by_code.number, key_bytes(kit_code.stored()));
    if (!kit)
        return kit.error ? kit.error : no_record;
    if (kit->kind != Article::Kind::kit)
        return no_record;
    return for_each_detail<KitComponent>(kit->header.id, [&](const KitComponent& component) -> Result {
        Found<Article> article =
            find<Article>(Article::by_code.number, key_bytes(component.article_code.stored()));
        if (article)
            rows.push_back(component_row(company, component, *article, kits));
        return article.error;
    });
}

} // namespace velto::db
