#pragma once
// PLU records: the code, description, price, sale flag and department of one
// article in the widths of a driver's PLU format. The register's PLU requests,
// the sale lines of the receipt window and the PC-side table all build their
// records here, so that a register sees one article alike on every road.

#include "app/cashreg/register_interface.h"
#include "records/article.h"
#include "platform/dates/day_number.h"
#include "records/system_status.h"

#include <string>
#include <string_view>

namespace velto::cashreg {

// What a record is built with besides the format.
enum PluCodeFlags : uint32_t
{
    plu_strip_leading_zeros = 0x2,
    plu_ean13_codes = 0x100,
};

inline constexpr int most_plu_record_size = 239;

struct PluFields
{
    std::string_view code;
    std::string_view description;
    std::string_view price_digits;
    std::string_view sale_flag;
    std::string_view department;
};

// The record in `out` (most_plu_record_size bytes or more); returns its size.
int32_t build_plu_record(unsigned char* out, const PluDescriptor& format, uint32_t code_flags,
                         const PluFields& fields);

// The 12 leading digits' check digit.
char ean13_check_digit(std::string_view twelve_digits);
// Rewrites a field of at least 13 characters as a full EAN-13 code followed by
// blanks: -1 for a field too short, -2 (the field left as it was) for more than 12 digits.
[[nodiscard]] Result normalize_ean13_field(char* field, int32_t length);

// The price digits of an article in the smallest unit of the working currency:
// "1250" for 12,50 euro; empty when the company's register price kind names no price.
std::string plu_price_text(const Article& article, const SystemStatus& status, bool lire_year,
                           DayNumber today, const AmountPair* list_price);

// The 16 characters of the article's code that the register knows it by.
std::string register_code_of(const Article& article, const SystemStatus& status);
// The key of the article archive that register codes are looked up by.
int32_t register_code_key(const SystemStatus& status);

} // namespace velto::cashreg
