#pragma once
// A record of the open company printed whole, a line for each field that has a
// caption: the system status and the fixed codes.

#include "platform/core/error.h"
#include "records/record_support.h"

#include <string>
#include <vector>

namespace velto {

struct CaptionedValue
{
    std::string caption;
    std::string value;
    Tag lookup; // the archive a code names, whose card a click on it opens in the preview
};
// A coded field whose values are named by a code list, or a set of bits
// each named by its value; an unset value is named as the one the program
// takes it for, when it takes it for one.
struct NamedValues
{
    Tag field;
    int32_t list = 0;
    uint16_t unset_as = 0;
    bool bits = false;
};
// Caption and value of every captioned field; a pair shows its euro amount, a
// repeated field each element with its number, a named value its name.
std::vector<CaptionedValue> captioned_values(std::span<const FieldDesc> fields,
                                             std::span<const FieldInfo> info, const uint8_t* data,
                                             size_t length, std::span<const NamedValues> named = {});

// The record `archive` (SYST or TBXF) of the open company. 0 when printed,
// -9955 when stopped; a record that cannot be read is reported and not printed.
Result print_company_record(Tag archive);

} // namespace velto
