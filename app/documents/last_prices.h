#pragma once
// The last price each article was sold at to one customer, from the
// customer's delivery notes and invoices dated before a limit. It is worked
// out once for a customer and a limit, again whenever either changes, and
// forgotten when a document is saved, so that a document saved since counts.

#include "platform/dates/day_number.h"
#include "platform/numbers/decimal_value.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velto {

struct LastPrice
{
    AmountPair unit_price;
    int32_t document_id = 0; // the internal number of the document it comes from
    DayNumber date;
};

class LastPriceCache
{
public:
    // None when either code is blank or the customer never had the article.
    std::optional<LastPrice> find(std::string_view article, std::string_view customer, DayNumber limit);
    // A document was saved: what was worked out may be out of date.
    void forget();
    // How many times the documents were read, for the tests of when that happens.
    int builds() const { return builds_; }

private:
    void build(std::string_view customer, DayNumber limit);

    bool built_ = false;
    std::string customer_;
    DayNumber limit_;
    std::unordered_map<std::string, LastPrice> prices_;
    int builds_ = 0;
};

} // namespace velto
