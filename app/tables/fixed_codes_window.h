#pragma once
// "Codici Fissi": the company's default accounts, causals and charges, a page at a time.

#include <cstdint>

namespace velto {

inline constexpr int32_t fixed_codes_member = 177;

void register_fixed_codes_window();

} // namespace velto
