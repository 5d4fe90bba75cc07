#pragma once
// The demonstration firm's goods: its fixed assets, its warehouse of articles,
// kits, the resellers' price list and the framework agreements, and a year of
// stock movements that follow its invoices; and what the parts of the demo share.

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"

#include <string>
#include <vector>

namespace velto::demo {

inline std::string windows_text(const char* utf8_text)
{
    return utf8_to_cp1252(utf8_text);
}

inline Amount euros(int64_t cents)
{
    return Amount(cents, 2);
}

// The goods of an invoice or credit note, which the warehouse's movements follow.
struct GoodsDocument
{
    DayNumber date;
    std::string party;
    int64_t cents = 0; // taxable
    bool purchase = false, returned = false;
    int supplier = 0; // of a purchase: which of the suppliers
    std::string number;
};

// The article of the fitters' hours.
inline constexpr const char* fitting_article = "POSA";

// What the warehouse sells, at its price before VAT.
struct SoldArticle
{
    std::string code;
    int64_t price_cents;
    bool lots, stocked, tool;
};
std::vector<SoldArticle> sold_articles();

// Bought in the years before `year`, each depreciated every year since, as the opening's funds say.
[[nodiscard]] Result add_fixed_assets(int year);
[[nodiscard]] Result add_warehouse_articles();
// A customer's and a supplier's framework agreement for the year.
[[nodiscard]] Result add_framework_agreements(int year);
// The opening stock and a load for each purchase of goods up to `until`, worth
// what its invoice says, named by the supplier's order; the sales move theirs
// through their documents.
[[nodiscard]] Result add_stock_year(const std::vector<GoodsDocument>& goods, int year, DayNumber until);

} // namespace velto::demo
