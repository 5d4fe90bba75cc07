#pragma once
// Text in memory and in files is Windows-1252; sources are UTF-8. Literals are
// converted at compile time with _w, everything else at the host's edge.
//
//     using namespace velto::literals;
//     show_message("Codice già esistente."_w);

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace velto {

// The Unicode code point of a Windows-1252 byte (the five unassigned bytes map to themselves).
char32_t cp1252_to_unicode(unsigned char byte);
// The Windows-1252 byte of a code point, or -1 when the code page has none.
int unicode_to_cp1252(char32_t code_point);

std::string cp1252_to_utf8(std::string_view text);
// Characters the code page lacks become `replacement`; malformed UTF-8 too.
std::string utf8_to_cp1252(std::string_view text, char replacement = '?');

namespace detail {

// The upper half of the code page, 0x80 to 0x9F, where it differs from Latin-1.
inline constexpr char32_t cp1252_high[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
};

constexpr int to_cp1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (cp1252_high[i] == cp)
            return 0x80 + i;
    return -1;
}

template <size_t N>
struct Utf8Literal
{
    char bytes[N]{};
    consteval Utf8Literal(const char (&text)[N]) // NOLINT(google-explicit-constructor)
    {
        for (size_t i = 0; i < N; ++i)
            bytes[i] = text[i];
    }
};

template <size_t N>
struct Cp1252Literal
{
    std::array<char, N> bytes{};
    size_t size = 0;
};

template <size_t N>
consteval Cp1252Literal<N> convert(const Utf8Literal<N>& source)
{
    Cp1252Literal<N> out;
    for (size_t i = 0; i + 1 < N;) {
        auto byte = static_cast<unsigned char>(source.bytes[i]);
        char32_t cp = byte;
        size_t extra = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
        if (extra)
            cp = byte & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(source.bytes[i + k]) & 0x3F);
        int mapped = to_cp1252(cp);
        if (mapped < 0)
            throw "the text has a character that Windows-1252 lacks";
        out.bytes[out.size++] = static_cast<char>(mapped);
        i += extra + 1;
    }
    return out;
}

template <Utf8Literal S>
inline constexpr auto cp1252_literal = convert(S);

} // namespace detail

namespace literals {
// "già"_w: the Windows-1252 bytes of a UTF-8 literal, made by the compiler.
template <detail::Utf8Literal S>
constexpr std::string_view operator""_w()
{
    return {detail::cp1252_literal<S>.bytes.data(), detail::cp1252_literal<S>.size};
}
} // namespace literals

} // namespace velto
