#pragma once
// The prices of a price list as a whole: a new list gets a zero price for
// every article, a deleted one loses all of its prices. Both go on past a
// price that cannot be written or removed and count it, so that a list left
// incomplete is told to the user and never passes for whole.

#include "platform/core/error.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace velto {

struct ListPricesOutcome
{
    int32_t done = 0;
    int32_t failed = 0;
    Result error = 0; // a walk or commit that failed: nothing is kept
};

// Called with the position reached and the prices the job goes over, as a status box's gauge takes them.
using ListPricesStep = std::function<void(int32_t position, int32_t total)>;

// One pass over the articles in one transaction: a zero price in the list's currency for each.
ListPricesOutcome make_list_prices(int16_t list_number, std::string_view currency_code,
                                   const ListPricesStep& step = {});
// Every price of the list, including those of articles made after it, in one transaction.
ListPricesOutcome remove_list_prices(int16_t list_number, const ListPricesStep& step = {});

} // namespace velto
