#pragma once
// The map each archive's records travel by, made from the record declarations
// so that a field added to a record travels without anyone writing a map.
//
// Every archive's default list is its stored record's exchange columns. An
// archive with rows numbers its lines: for a card of variant v the master is
// line 2v-1 and each row 2v (variant 0 uses 1 and 2), each variant in the form
// its cards are read and written in. An archive without rows has its master
// as description 1 as well, which the article lines of the change file name.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "storage/exchange/exchange_map.h"
#include "storage/layout/field_desc.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velto::exchange {

// The description a lot line carries: never a record of the archive itself.
inline constexpr int32_t lot_line_number = 99;

// The map's stored form; nothing for a tag no record declares.
std::optional<std::vector<uint8_t>> archive_exchange_map(Tag archive);
// GEN_ERR_NOT_FOUND for a tag no record declares.
[[nodiscard]] Result load_archive_exchange_map(Tag archive, ExchangeMap& map);

// The fields of a form in which the archive's records travel; empty when none.
std::span<const FieldDesc> exchange_form_fields(Tag archive, int variant);
// The variants in which the archive's cards travel: 0 alone, or 1 to n.
int last_exchange_variant(Tag archive);

// The master's and row's description of a card of variant v.
constexpr int32_t master_description(int variant)
{
    return variant == 0 ? 1 : 2 * variant - 1;
}
constexpr int32_t row_description(int variant)
{
    return master_description(variant) + 1;
}
// The variant of a master line's number, for an archive with variants.
constexpr int variant_of_master_line(int32_t number)
{
    return number / 2 + 1;
}

} // namespace velto::exchange
