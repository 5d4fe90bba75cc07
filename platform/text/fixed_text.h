#pragma once
// A text field of a stored record: exactly N bytes, filled with blanks on the
// right; its text is what comes before the trailing blanks.
//
//     FixedText<6> code;
//     if (failed(code.assign(input)))   // refuses what does not fit
//         return msg::code_too_long;
//     code.assign_cut(description);     // or cut it, where that is meant

#include "platform/core/error.h"

#include <algorithm>
#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace velto {

template <size_t N>
class FixedText
{
public:
    static constexpr size_t capacity = N;

    constexpr FixedText() { std::fill(bytes_, bytes_ + N, ' '); }

    // GEN_ERR_TOO_LONG, leaving the field as it was, when the text is longer than N.
    [[nodiscard]] constexpr Result assign(std::string_view text)
    {
        if (text.size() > N)
            return GEN_ERR_TOO_LONG;
        assign_cut(text);
        return 0;
    }
    // Takes at most the first N characters.
    constexpr void assign_cut(std::string_view text)
    {
        size_t copied = std::min(text.size(), N);
        std::copy_n(text.data(), copied, bytes_);
        std::fill(bytes_ + copied, bytes_ + N, ' ');
    }
    constexpr void clear() { assign_cut({}); }

    constexpr size_t length() const
    {
        size_t length = N;
        while (length > 0 && bytes_[length - 1] == ' ')
            --length;
        return length;
    }
    constexpr bool empty() const { return length() == 0; }
    constexpr std::string_view view() const { return {bytes_, length()}; }
    std::string str() const { return std::string(view()); }
    // All N stored bytes, blanks included.
    constexpr std::string_view stored() const { return {bytes_, N}; }

    friend constexpr bool operator==(const FixedText& a, const FixedText& b)
    {
        return a.stored() == b.stored();
    }
    friend constexpr std::strong_ordering operator<=>(const FixedText& a, const FixedText& b)
    {
        return a.stored() <=> b.stored();
    }
    friend constexpr bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }

private:
    char bytes_[N];
};

static_assert(sizeof(FixedText<40>) == 40 && alignof(FixedText<40>) == 1);
static_assert(std::is_trivially_copyable_v<FixedText<6>>);

} // namespace velto
