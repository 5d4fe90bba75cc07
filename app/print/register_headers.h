#pragma once
// "Intestazione dei Registri Bollati": the numbered header pages of the bound
// registers, one page for each number from the first to the last.

#include "platform/core/error.h"
#include "resources/print/register_headers.h"

namespace velto {

inline constexpr int32_t register_headers_member = 64;

// The form's year: that of the working fiscal year's start.
RegisterHeaderPageBuffer register_header_defaults();
// 0 when printed, -9955 when stopped; msg::page_range_invalid, with the
// message shown, for a last page of 0 or below the first.
Result print_register_headers(const RegisterHeaderPageBuffer& form);

void register_register_headers();

} // namespace velto
