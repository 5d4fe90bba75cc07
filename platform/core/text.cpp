/*
 * Converts text between Windows-1252 and UTF-8, one character at a time by way of its code point.
 * Both directions rest on the header's table for bytes 0x80 to 0x9F; other bytes equal their code
 * points. Only the way back from UTF-8 can need a replacement.
 */
#include "platform/core/text.h"

namespace velto {

char32_t cp1252_to_unicode(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return detail::cp1252_high[byte - 0x80];
    return byte;
}

int unicode_to_cp1252(char32_t code_point)
{
    return detail::to_cp1252(code_point);
}

std::string cp1252_to_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        char32_t cp = cp1252_to_unicode(static_cast<unsigned char>(c));
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            // Byte 0x80 is U+20AC and becomes E2 82 AC. No table entry passes 0xFFFF, so three
            // bytes are the longest form.
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string utf8_to_cp1252(std::string_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t extra = byte < 0x80 ? 0 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
        if (byte >= 0x80 && extra == 0) { // a stray continuation byte
            out += replacement;
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
        // bytes.
        char32_t cp = extra ? byte & (0x3F >> extra) : byte;
        bool well_formed = i + extra < text.size() || extra == 0;
        for (size_t k = 1; well_formed && k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            well_formed = (next & 0xC0) == 0x80;
            cp = cp << 6 | (next & 0x3F);
        }
        if (!well_formed) {
            out += replacement;
            // Only one byte is skipped, so that a valid character right after a broken one is
            // kept; a cut-off E2 82 gives two replacements.
            ++i;
            continue;
        }
        int mapped = unicode_to_cp1252(cp);
        out += mapped < 0 ? replacement : static_cast<char>(mapped);
        i += extra + 1;
    }
    return out;
}

} // namespace velto
