/*
 * Turns agreement rows from their stored form into the card's and back, and prices a card row from
 * an article. The other code and the description live only in the card's form: they are looked up
 * on the way in and dropped on the way out. Fields are copied one by one, so a field new to both
 * forms must be added in both directions.
 */
#include "app/documents/agreement_rows.h"

#include "app/documents/row_pricing.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "records/record_support.h"

namespace velto {

namespace {

// The status record may hold another number; fill_agreement_row_from_article then decides by the
// supplier's discount.
enum class PurchaseSource : uint16_t
{
    list_price = 1,     // the supplier's list price with its discount
    purchase_price = 2, // the active supplier's net price
};

// A text of another record up to its first zero byte: records written outside the cards may hold zeros for
// blanks.
std::string_view text_of(std::string_view stored)
{
    return stored.substr(0, stored.find('\0'));
}

} // namespace

AgreementWorkRow blank_agreement_row()
{
    return cleared_record<AgreementWorkRow>();
}

AgreementWorkRow agreement_work_row(const AgreementRow& row)
{
    AgreementWorkRow work = blank_agreement_row();
    work.article_code = row.article_code;
    work.quantity = row.quantity;
    work.purchase_price = row.purchase_price;
    work.purchase_discount = row.purchase_discount;
    work.sale_price = row.sale_price;
    work.sale_discount = row.sale_discount;
    // Without its article the row still shows the stored code and figures, with the other code and
    // description blank.
    if (std::optional<Article> article = shown_record(Article::by_code, row.article_code.view())) {
        work.article_code = article->code;
        work.alternative_code = article->alternative_code;
        work.description.assign_cut(article->description.view());
    }
    return work;
}

std::vector<AgreementRow> stored_agreement_rows(std::span<const AgreementWorkRow> rows)
{
    std::vector<AgreementRow> stored;
    for (const AgreementWorkRow& work : rows) {
        // A row without a code is dropped and the rest close up: codes A, blank, B give two rows.
        if (work.article_code.empty())
            continue;
        AgreementRow row = cleared_record<AgreementRow>();
        row.article_code = work.article_code;
        row.quantity = work.quantity;
        row.purchase_price = work.purchase_price;
        row.purchase_discount = work.purchase_discount;
        row.sale_price = work.sale_price;
        row.sale_discount = work.sale_discount;
        stored.push_back(row);
    }
    return stored;
}

void fill_agreement_row_from_article(AgreementWorkRow& row, const Article& article)
{
    row.article_code = article.code;
    row.alternative_code = article.alternative_code;
    row.description.assign_cut(article.description.view());
    row.quantity = Quantity::from_text("1", company_settings().decimals.quantities);
    row.sale_price = article.sale_price;
    row.sale_discount.assign_cut(text_of(article.promotional_discount.view()));
    const SupplierEntry& supplier = active_supplier(article);
    auto source = static_cast<PurchaseSource>(company_state().status.purchase_price_source);
    // With neither source set, the supplier's discount decides: a status of 0 with discount "10"
    // takes the list price and that discount, with no discount the net price.
    bool by_list = source == PurchaseSource::list_price ||
                   (source != PurchaseSource::purchase_price && !text_of(supplier.discount.view()).empty());
    if (by_list) {
        row.purchase_price = article.list_price;
        row.purchase_discount.assign_cut(text_of(supplier.discount.view()));
    } else {
        row.purchase_price = supplier.purchase_price;
        // The price is already net, so a discount left by an article typed before must go.
        row.purchase_discount.clear();
    }
}

} // namespace velto
