#pragma once
// Exchange maps: which fields of a record go into which column of a
// tab-separated exchange file, one record per line. A map is an 'iems'
// resource: a 288-byte header with the character classes of the file, then
// the description data with the default field list and numbered record
// descriptions, each a list of field paths.

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/files/file_spec.h"
#include "platform/resources/resource_file.h"
#include "storage/layout/field_desc.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velto {

inline constexpr Tag exchange_map_type = "iems";
inline constexpr size_t exchange_map_header_size = 288;
inline constexpr size_t exchange_path_entry_size = 42;
inline constexpr size_t exchange_path_items = (exchange_path_entry_size - 4) / 4;

enum ExchangeCharClass : uint8_t
{
    exchange_field_end = 1,
    exchange_line_end = 2,
    exchange_ignored = 4,
};

// Choose the default field list, or a numbered record description.
inline constexpr int32_t exchange_default_list = -1;

struct ExchangeMap
{
    std::array<uint8_t, exchange_map_header_size> header{};
    OwnedHandle descriptions; // its id also stands in the header's third word

    uint32_t description_count() const;
    uint8_t char_class(unsigned char c) const { return header[32 + c]; }
    // The paths of the default field list or of description 0..count: GEN_ERR_BAD_PARAM
    // for another number, GEN_ERR_DAMAGED for a list that runs outside the data.
    [[nodiscard]] Result field_list(int32_t description, std::vector<std::vector<uint32_t>>* paths) const;
};

[[nodiscard]] Result RLLoadExchangeMap(ExchangeMap& map, RFFile& rf, int32_t id);
[[nodiscard]] Result RLLoadExchangeMapFromFile(ExchangeMap& map, const FileSpec& spec, int32_t id);
// From the stored form that `make_exchange_map` gives.
[[nodiscard]] Result RLLoadExchangeMapFromBytes(ExchangeMap& map, std::span<const uint8_t> bytes);
void RLFreeExchangeMap(ExchangeMap& map);

// The field of an exchange column. A pair's column names its currency by the
// index variable E, which a print sets to the currency it shows: a line
// carries the euro half (the second) whatever the last print chose, and reads
// it back there.
[[nodiscard]] Result exchange_field_ref(FieldRef* ref, const RecordImage& record, FieldPath path);

// Builds the stored form of a map (the resource's bytes): tab and carriage
// return as separators, the default list, and the numbered descriptions.
std::vector<uint8_t> make_exchange_map(const std::vector<std::vector<uint32_t>>& default_list,
                                       const std::vector<std::vector<std::vector<uint32_t>>>& descriptions);

} // namespace velto
