#pragma once
// The rows of a fiscal document as its card and the procedures over stored
// documents work on them: the row the rows page shows, what the row keeps
// besides, its worked-out amounts, and what was read of its article.

#include "app/cards/description_rows.h"
#include "business/company_settings.h"
#include "records/article.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"
#include "resources/documents/documents.h"

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velto {

#pragma pack(push, 1)
struct DocWorkRow
{
    enum Flags : uint16_t
    {
        filled = 0x800, // an article row or a descriptive row
        has_vat_code = 0x400,
    };

    DocumentRowLine line;
    FiscalDocumentRow stored; // the row's other fields; the line's are copied in when it is collected
    AmountPair gross, discount, net;
    Quantity stock, available; // of the article in the document's warehouse, as read
    Quantity ordered_by_customers, ordered_from_suppliers; // of the article, as read
    Quantity loaded_quantity;                              // the row's quantity as the document was read
    Quantity minimum_quantity;                             // the article's minimum sale quantity
    int32_t loaded_article_id = 0;                         // the row's article as the document was read
    Quantity unit_weight;
    int16_t packages_per_unit = 0;
    uint16_t flags = 0;
    int16_t lot_kind = 0; // the article's: 2 lots followed, 1 no article
    FixedText<4> base_unit, second_unit;
    Quantity unit_factor;
    AmountPair unit_transport_cost;
    FixedText<16> alternative_code;
};
#pragma pack(pop)
static_assert(std::is_trivially_copyable_v<DocWorkRow>);

// What a row of a document or an order is, by its `line.article_code`: a row
// with a code, descriptive or not; a descriptive row, whose code begins with
// '#'; an article's row.
template <class Work>
bool row_has_code(const Work& row)
{
    return !is_blank(row.line.article_code);
}
template <class Work>
bool is_descriptive_row(const Work& row)
{
    return row_has_code(row) && row.line.article_code.view().front() == '#';
}
template <class Work>
bool is_article_row(const Work& row)
{
    return row_has_code(row) && !is_descriptive_row(row);
}

// The rows page's empty row: texts blank, figures zero, description style 15.
void clear_doc_work_row(DocWorkRow& row);
DocWorkRow cleared_doc_work_row();

// The price step: gross, row discount, net with the surcharge, and the net
// unit price after the document's general discount (blank: none).
void compute_work_row(const business::CompanySettings& company, DocWorkRow& row,
                      std::string_view general_discount);

// A unit price typed with its VAT, without it: each half less the VAT it holds.
AmountPair price_out_of_vat(const business::CompanySettings& company, const AmountPair& price,
                            const Percent& vat_rate);

// The rows of a stored document as the VAT summary and the posting need them:
// flags, VAT code and rate, surcharge and the price step. No record is read.
std::vector<DocWorkRow> fill_doc_work_rows(const business::CompanySettings& company,
                                           std::span<const FiscalDocumentRow> stored,
                                           std::string_view general_discount);

// What a row takes of its article: units, factor, weight and packages,
// category and kind, the minimum, the lots and the prices the details show.
void take_article_data(const business::CompanySettings& company, DocWorkRow& row, const Article& article);

// A stored row as the card shows it; `article` as read in the document's
// warehouse, none when its code names none.
DocWorkRow work_row_of(const business::CompanySettings& company, const FiscalDocumentRow& stored,
                       const std::optional<Article>& article, std::string_view general_discount);

// The stock figures of a row's article as if the rows shown replaced the rows
// stored with the document: what the rows take now comes off (goes on, for
// goods coming back), what they took when the document was read goes back.
// The customers' orders count only the rows that came from an order.
struct DocumentRowStock
{
    Quantity stock;
    Quantity ordered_by_customers;
    Quantity available; // stock less what customers ordered
    Quantity ordered_from_suppliers;
    Quantity projected; // available with what suppliers will deliver
};
DocumentRowStock document_row_stock(const business::CompanySettings& company,
                                    std::span<const DocWorkRow> rows, const DocWorkRow& row,
                                    bool goods_come_back);

// The rows with a code, in order, as the archive keeps them: the quantity in
// the article's base unit, the fiscal and VAT-inclusive unit values.
std::vector<FiscalDocumentRow> stored_rows_of(const business::CompanySettings& company,
                                              std::span<const DocWorkRow> rows,
                                              std::string_view general_discount);

// Packages and weight over the rows with a fiscal quantity.
struct PackageTotals
{
    int32_t packages = 0;
    Quantity weight;
};
PackageTotals package_totals(const business::CompanySettings& company, std::span<const DocWorkRow> rows);

// The quantities rows hold of each product category: a slot for each of the
// first five categories met, a sixth and a row of none adding to none.
class CategoryQuantities
{
public:
    static constexpr size_t most = 5;
    struct Slot
    {
        FixedText<6> category_code;
        Quantity quantity;
    };
    void add(const business::CompanySettings& company, const FixedText<6>& category,
             const Quantity& quantity);
    const std::vector<Slot>& slots() const { return slots_; }

private:
    std::vector<Slot> slots_;
};
// Over the rows with a fiscal quantity, by their article's category.
CategoryQuantities category_quantities(const business::CompanySettings& company,
                                       std::span<const DocWorkRow> rows);

// The transport charge the company works out from the rows: the articles' own
// transport cost per unit, or the charge of the first bracket the rows' net
// total falls within (its fixed charge, else its percentage of the total).
enum class TransportCharging
{
    per_customer, // the customer's own expenses: nothing from the rows
    per_article,
    per_bracket,
};
AmountPair transport_charge(const business::CompanySettings& company, std::span<const DocWorkRow> rows,
                            TransportCharging charging);

// The whole-record checks of a card's article rows before a save, the orders'
// too: an article row without quantity, or without the price `priced` asks
// for (warnings), no row at all (`no_rows`).
template <class Work, class Priced>
[[nodiscard]] Result check_article_rows(std::span<const Work> rows, Priced priced, Result no_rows)
{
    bool any = false;
    for (const Work& row : rows) {
        if (!row_has_code(row))
            continue;
        any = true;
        if (is_descriptive_row(row))
            continue;
        if (row.line.quantity.is_zero())
            return msg::row_without_quantity;
        if (!priced(row))
            return msg::row_without_price;
    }
    return any ? Result{0} : no_rows;
}

// The document's: delivery notes may have rows without price.
Result check_document_rows(std::span<const DocWorkRow> rows, FiscalDocument::Kind kind);

} // namespace velto
