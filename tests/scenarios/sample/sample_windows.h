#pragma once
// The windows of the sample program: codes (a range grid), a document (a date,
// an amount and a popup), a hundred rows, a list of a million rows and a
// modal question.

#include <cstdint>

namespace velto::sample {

inline constexpr int32_t codes_window = 910;
inline constexpr int32_t document_window = 911;
inline constexpr int32_t rows_window = 912;
inline constexpr int32_t list_window = 913;
inline constexpr int32_t question_window = 914; // modal
inline constexpr int32_t list_rows = 1'000'000;

// Registers their descriptions, templates, grid layouts and the popup's menu.
void register_sample_windows();

} // namespace velto::sample
