#pragma once
// One price of every article in a selection changed by a formula or set to a
// fixed price, or generated from another of its prices: the supplier's list
// price, the active supplier's purchase price, the sale price or the price in
// a numbered list. A change may carry on to the prices that follow from it.

#include "business/amounts.h"
#include "platform/core/error.h"
#include "platform/numbers/decimal_value.h"
#include "platform/text/fixed_text.h"
#include "records/article.h"

#include <functional>
#include <optional>
#include <string_view>

namespace velto {

enum class PriceKind : int16_t
{
    supplier_list = 1, // the article's catalogue price
    purchase = 2,      // the active supplier's purchase price
    sale = 3,
    numbered_list = 4,
};

struct PriceVariation
{
    bool generation = false; // from `source`; otherwise the target varies from itself
    PriceKind target = PriceKind::numbered_list;
    PriceKind source = PriceKind::supplier_list;
    int16_t target_list = 0, source_list = 0;
    bool fixed = false;    // every target gets `fixed_price`
    bool recompute = true; // the prices that follow a catalogue, purchase or sale price
    business::StepRounding rounding = business::StepRounding::up;
    FixedText<16> from_code, to_code;
    FixedText<6> category;
    FixedText<2> product_type;
    FixedText<6> supplier; // the active supplier's
    FixedText<12> formula;
    AmountPair step, fixed_price;

    PriceKind source_kind() const { return generation ? source : target; }
    int16_t source_list_number() const { return generation ? source_list : target_list; }
};

// Of one part of a price: zero stays zero; otherwise the formula's value on
// the part is added to it, then rounded to the step (a zero step leaves it).
Amount apply_price_variation(const business::CompanySettings& company, const Amount& source,
                             std::string_view formula, bool euro, const Amount& step,
                             business::StepRounding rounding);

// The prices that follow a change of `changed`: the purchase price from the
// catalogue price, the sale price from the purchase price, the price with VAT.
void recompute_article_prices(const business::CompanySettings& company, PriceKind changed, Article& article);

// Called with each article's position and code; false stops after that article.
using PriceVariationStep = std::function<bool(int32_t position, std::string_view code)>;

struct PriceVariationOutcome
{
    int32_t changed = 0;
    Result error = 0; // msg::price_list_not_found before anything, or what a read or write answered
};

// Every write is its own: a failure stops the run and what was written stays.
PriceVariationOutcome vary_price_lists(const PriceVariation& variation, const PriceVariationStep& step = {});

// The window: from the menu, or after a price list with a base is saved,
// set up to generate its prices from the base.
void register_price_variation();
void open_price_list_generation(int16_t list_number, PriceKind base, int16_t base_list,
                                std::string_view formula);

} // namespace velto
