#pragma once
// One field value translated into another field of any type: texts are read
// as numbers, dates and times, numbers written as text, integers widened or
// cut. Pairs that make no sense (a date into a decimal) are refused.

#include "storage/layout/field_desc.h"

#include <string_view>

namespace velto {

// The text without its leading and trailing blanks.
std::string_view without_blanks(std::string_view text);

// A count of bytes or characters (what depends on the pair), or GEN_ERR_BAD_PARAM
// with the destination unchanged.
[[nodiscard]] Result RLTransferFieldRef(const FieldRef& source, const FieldRef& destination);
// The same for two descriptors, each over its own record data.
[[nodiscard]] Result RLTransferField(const FieldDesc& source, const uint8_t* source_data,
                                     const FieldDesc& destination, uint8_t* destination_data);

} // namespace velto
