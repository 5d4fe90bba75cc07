#pragma once
// The open instalments of a stored open item, as the maturity lists, the
// statements and the payment runs read them.

#include "app/shell/lookups.h"
#include "business/maturities.h"
#include "records/open_item.h"

#include <string_view>
#include <vector>

namespace velto {

// By the item's preset instalments, else by its payment terms (unknown terms
// give one instalment on the document date; terms that could not be read
// give none, and their failure stays in `reads`). `bank` is the account's
// company bank, for the list by bank.
std::vector<business::MaturityRecord> open_item_maturities(const OpenItem& item, Reads& reads,
                                                           std::string_view bank = {});

} // namespace velto
