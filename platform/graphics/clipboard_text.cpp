#include "platform/graphics/clipboard_text.h"

#include "platform/core/text.h"

namespace velto {

namespace {

// Every CR LF, lone CR and lone LF becomes `line_end`.
std::string with_line_ends(std::string_view text, std::string_view line_end)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += line_end;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string clipboard_text_out(std::string_view text)
{
    return cp1252_to_utf8(with_line_ends(text, "\n"));
}

std::string clipboard_text_in(std::string_view utf8)
{
    return utf8_to_cp1252(with_line_ends(utf8, "\r\n"));
}

} // namespace velto
