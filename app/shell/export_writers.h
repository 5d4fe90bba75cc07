#pragma once
// What the exporters share: dates and numbers in the fixed forms that flat
// exchange files want, texts written to an open file, numbered file names,
// the one-line path files that say where a file goes, and the holidays that
// move the dates of the exchanges.

#include "platform/dates/day_number.h"
#include "platform/files/file_access.h"
#include "platform/numbers/decimal_value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// "2026-03-10"; day 0 gives "0000-00-00".
std::string format_date_iso_text(DayNumber day);
// "20260310"; day 0 gives "00000000".
std::string format_date_yyyymmdd(DayNumber day);
// The value right-aligned and zero-filled in `width`; a longer text keeps its first characters.
std::string format_zero_padded_int(int64_t value, int width);
// A number without separator: the integer part zero-filled in width (+1 with a
// sign) positions, then `decimals` figures. A negative value without the sign
// position is written by its magnitude. An integer part too wide for its
// positions is reported and gives nothing: cutting it would export another amount.
std::optional<std::string> format_implied_decimal_field(const Decimal<24>& value, int width, int decimals,
                                                        bool with_sign);
// prefix + the number in 7 figures + ".txt", each part only while the whole
// still fits `capacity` with a terminator; nothing when even the prefix does not.
std::optional<std::string> build_numbered_file_name(std::string_view prefix, int64_t number, size_t capacity);

[[nodiscard]] Result write_file_text(FAFileHandle* file, std::string_view text);
[[nodiscard]] Result write_file_line(FAFileHandle* file, std::string_view text);
// A little-endian integer of `size` bytes, as decimal text.
[[nodiscard]] Result write_file_integer(FAFileHandle* file, int size, const uint8_t* integer);
// A stored decimal as the locale writes it, or with a point in place of the comma.
[[nodiscard]] Result write_file_decimal(FAFileHandle* file, int size, const uint8_t* decimal);
[[nodiscard]] Result write_file_decimal_point(FAFileHandle* file, int size, const uint8_t* decimal);
[[nodiscard]] Result write_file_date_iso(FAFileHandle* file, DayNumber day);

// The folder named by the first line of a path file of the program's folder:
// -1 and the folder's spec, or 0 when the file is missing or unreadable.
[[nodiscard]] Result read_path_file(FileSpec* folder, std::string_view file_name);
// Appends the dates of the holiday file (DD/MM/YYYY, one a line) in file
// order: -1 when at least one was read, else 0.
[[nodiscard]] Result read_holiday_dates(std::vector<DayNumber>& holidays);

inline constexpr std::string_view holiday_file_name = "EDIEL-DATE-FESTE.TXT";
// The path files of the exporters of stock reports, products, invoices and delivery advices.
inline constexpr std::string_view stock_report_path_file = "INVRPT-PATH.TXT";
inline constexpr std::string_view products_path_file = "ANPROD-PATH.TXT";
inline constexpr std::string_view invoices_path_file = "INVOIC-PATH.TXT";
inline constexpr std::string_view despatch_advice_path_file = "DESADV-PATH.TXT";

} // namespace velto
