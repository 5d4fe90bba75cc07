#pragma once
// What a document row takes when an article is typed on it: description,
// unit, VAT code, price (promotion, price list or base price), discount
// (article, customer's discount class or framework agreement), costs, agent
// and commission. Money is settled in that order, as a salesman would:
// price, then discount, then the row's amounts, then the commission on them.
// Each read that fails on the way is kept in the caller's `reads` and leaves
// the figure it would have given as it was: the caller refuses the row on
// `reads.error()` rather than keep what was worked out without it.

#include "app/shell/lookups.h"
#include "business/company_settings.h"
#include "platform/dates/day_number.h"
#include "records/article.h"
#include "records/fiscal_document_row.h"

#include <optional>
#include <span>
#include <string_view>

namespace velto {

// What the document's header and the company give to its rows.
struct RowPricingContext
{
    int16_t price_list_number = 0; // 0: none
    FixedText<2> currency_code;    // the document's; blank: the company's
    FixedText<6> customer_code;
    FixedText<4> agent_code; // the header's, for articles without an agent of their own
    FixedText<16> agreement_code;
    FixedText<4> forced_vat_code; // blank: the article's
    bool second_description = false;
    bool customer_has_class = false;
    DayNumber today;
    // Customer edition: the customer's counter account, whose group takes the
    // place of the article's 40.02 revenue group; blank elsewhere.
    FixedText<10> edition_account;
};

// The supplier the article is bought from now; the first when it names none.
const SupplierEntry& active_supplier(const Article& article);

// The price list's price of an article in the document's currency, or
// `price` when the list has none. Only the first (lire) half is converted and
// rounded; the euro half stays as the list holds it.
AmountPair get_price_list_price(int16_t list_number, int32_t article_id, std::string_view document_currency,
                                const AmountPair& price, Reads& reads);

struct FilledRow
{
    // The document names an agreement that has no row for the article: the
    // card tells the user (NOAC), and the row keeps no agreement.
    bool agreement_row_missing = false;
};

// The row's code, description, unit, price, discount, reference cost,
// agreement and VAT code from the article; quantity zero.
FilledRow fill_row_from_article(const Article& article, const RowPricingContext& context,
                                FiscalDocumentRow& row, Reads& reads);

// The rest the row keeps of the article (agent, account, category, costs,
// VAT rate, surcharge) and its commission, once price and discount are set.
void complete_row_from_article(const Article& article, const RowPricingContext& context,
                               FiscalDocumentRow& row, Reads& reads);

// The row's fixed and variable commission by the company's commission mode.
// `article` may be none: it is read by the row's code when the mode needs it.
// `agreement_category` is the framework agreement's commission category,
// which replaces the agent's or article's.
void compute_row_commission(FiscalDocumentRow& row, const std::optional<Article>& article, Reads& reads,
                            std::string_view agreement_category = {});

// The customer's discount class changed: every article row takes the new
// class's condition (a net price, a formula, or none), or loses its discount
// when the customer has no class any more. The card asks first when rows are
// loaded. A class that could not be read is the answer, and no row changes.
[[nodiscard]] Result reprice_rows_for_class(std::span<FiscalDocumentRow> rows, std::string_view customer_code,
                                            bool customer_has_class);

// The agreement's price, discount and cost for `typed`'s article into `row`;
// false when the agreement has no row for it (a read that failed is no
// missing row: it stays in `reads`).
bool take_agreement_row(const FiscalDocumentRow& typed, FiscalDocumentRow& row, Reads& reads);

} // namespace velto
