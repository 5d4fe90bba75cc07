#pragma once
// What the steps share for the words of a scenario and the texts they report.

#include "platform/core/text.h"

#include <QString>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace velto::drive {

inline bool parse_number(std::string_view text, int64_t* out)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return error == std::errc() && end == text.data() + text.size();
}

// A Windows-1252 text as the driver prints it.
inline std::string utf8(std::string_view cp1252)
{
    return cp1252_to_utf8(cp1252);
}

// A menu entry's or a button's text without its mnemonic marks.
inline QString menu_text(QString text)
{
    return text.remove('&');
}

} // namespace velto::drive
