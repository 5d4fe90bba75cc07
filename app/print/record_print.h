#pragma once
// A record of the open company printed whole, a line for each field that has a
// caption: the system status and the fixed codes.

#include "platform/core/error.h"
#include "records/record_support.h"

#include <string>
#include <utility>
#include <vector>

namespace velto {

// Caption and value of every captioned field; a pair shows its euro amount, a
// repeated field each element with its number.
std::vector<std::pair<std::string, std::string>> captioned_values(std::span<const FieldDesc> fields,
                                                                  std::span<const FieldInfo> info,
                                                                  const uint8_t* data, size_t length);

// The record `archive` (SYST or TBXF) of the open company. 0 when printed,
// -9955 when stopped; a record that cannot be read is reported and not printed.
Result print_company_record(Tag archive);

} // namespace velto
