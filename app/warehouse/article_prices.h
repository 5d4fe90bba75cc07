#pragma once
// The prices an article's card works out: the chain from the supplier's list
// price to the net sale price, a kit's total from its components, and a
// wanted kit total spread over them.

#include "business/company_settings.h"
#include "business/discount_formula.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/fixed_text.h"

#include <optional>
#include <span>
#include <string_view>

namespace velto {

struct ArticlePrices
{
    AmountPair list_price, purchase_price, sale_price, sale_price_with_vat, net_price;
};

struct PriceChainInput
{
    std::string_view supplier_discount, markup_formula, promotional_discount;
    Percent vat_rate;
    bool purchase_step = true; // false keeps a typed purchase price
};

// The list price less a supplier's discount formula.
AmountPair supplier_purchase_price(const business::CompanySettings& company, const AmountPair& list_price,
                                   std::string_view formula, const business::DiscountTable& table = {});

// Each step only from a price that is not zero.
// The sale price less the promotional discount.
AmountPair net_sale_price(const business::CompanySettings& company, const AmountPair& sale_price,
                          std::string_view promotional_discount, const business::DiscountTable& table = {});
void update_price_chain(const business::CompanySettings& company, const PriceChainInput& input,
                        ArticlePrices& prices, const business::DiscountTable& table = {});

// A price typed with VAT, without it: each half loses the VAT it holds; a
// rate of zero or less leaves it as it is.
AmountPair price_without_vat(const business::CompanySettings& company, const AmountPair& price,
                             const Percent& rate);

// An article's measures, and those of the article its list price follows.
struct ArticleSize
{
    Quantity height, width, depth;
};
// The head's list price scaled by the area (by the volume, where the head has
// a depth); none where the head has no height or width.
std::optional<AmountPair> list_price_by_size(const business::CompanySettings& company, const ArticleSize& own,
                                             const ArticleSize& head, const AmountPair& head_list_price);

struct KitLine
{
    bool has_article = false;
    Quantity quantity;
    AmountPair unit_price;
    std::string_view discount;
};

AmountPair kit_line_amount(const business::CompanySettings& company, const KitLine& line,
                           const business::DiscountTable& table = {});
AmountPair kit_total(const business::CompanySettings& company, std::span<const KitLine> lines,
                     const business::DiscountTable& table = {});
// The unit prices changed so that the net total is `wanted` in the company's
// currency; a line of zero quantity takes no share and keeps its price.
void spread_kit_total(const business::CompanySettings& company, std::span<KitLine> lines,
                      const Amount& wanted, const business::DiscountTable& table = {});

} // namespace velto
