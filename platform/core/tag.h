#pragma once
// A four-character code in a 32-bit integer, first character in the most
// significant byte: 'DBCF'. Tags name archives, commands, fields, sections,
// resources and error contexts.

#include <array>
#include <compare>
#include <cstdint>
#include <string>

namespace velto {

struct Tag
{
    uint32_t value = 0;

    constexpr Tag() = default;
    constexpr explicit Tag(uint32_t raw) : value(raw) {}
    // Tag("DBCF"): exactly four characters, checked at compile time.
    consteval Tag(const char (&text)[5]) // NOLINT(google-explicit-constructor)
        : value(static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
                static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
                static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
                static_cast<uint32_t>(static_cast<unsigned char>(text[3])))
    {
        if (text[4] != '\0')
            throw "a tag has four characters";
    }

    // From run-time text: the first four bytes, blank-filled when shorter.
    static constexpr Tag from_text(std::string_view text)
    {
        uint32_t raw = 0;
        for (size_t i = 0; i < 4; ++i)
            raw = raw << 8 | static_cast<unsigned char>(i < text.size() ? text[i] : ' ');
        return Tag(raw);
    }

    constexpr std::array<char, 4> chars() const
    {
        return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                static_cast<char>(value)};
    }
    std::string text() const
    {
        auto c = chars();
        return std::string(c.data(), c.size());
    }

    constexpr explicit operator bool() const { return value != 0; }
    constexpr auto operator<=>(const Tag&) const = default;
};

static_assert(sizeof(Tag) == 4);

namespace literals {
consteval Tag operator""_tag(const char* text, size_t length)
{
    if (length != 4)
        throw "a tag has four characters";
    return Tag::from_text(std::string_view(text, length));
}
} // namespace literals

} // namespace velto

template <>
struct std::hash<velto::Tag>
{
    size_t operator()(velto::Tag tag) const noexcept { return std::hash<uint32_t>{}(tag.value); }
};
