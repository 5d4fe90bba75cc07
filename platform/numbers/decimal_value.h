#pragma once
// Decimal values as records keep them: exactly their stored bytes, trivially
// copyable and byte-aligned, so that they sit inside packed records as members.
//
//     Amount total = Amount::from_text("12,50") + Amount(350, 2);  // 16,00
//     Amount vat = divide(multiply(total, rate, 4, Rounding::toward_zero), Percent(100, 0), 2,
//                         Rounding::half_up);
//
// Addition and subtraction are exact (at the larger scale); where digits can be
// lost, multiply and divide take the result scale and rounding explicitly.

#include "platform/numbers/decimal.h"

#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace velto {

template <int N>
struct Decimal
{
    static_assert(N >= 2 && N <= max_decimal_bytes);
    static constexpr int size = N;

    std::array<uint8_t, N> bytes{};

    constexpr Decimal() = default;
    // `units` of the last place: Decimal<8>(123456, 2) is 1234,56.
    Decimal(int64_t units, int scale)
    {
        uint8_t integer[sizeof units];
        std::memcpy(integer, &units, sizeof integer);
        DNFromBig(0, integer, sizeof integer, data(), N);
        DNSetScaleNibble(data(), scale);
    }
    // Plain text ("-1234,56"); scale -1 keeps the text's own decimals.
    static Decimal from_text(std::string_view text, int scale = -1, Rounding rounding = Rounding::half_up)
    {
        Decimal d;
        DNTextToDecimal(N, scale, rounding, text, d.data());
        return d;
    }

    uint8_t* data() { return bytes.data(); }
    const uint8_t* data() const { return bytes.data(); }

    int scale() const { return DNGetScale(data()); }
    // -1, 0 or 1; a signed zero counts as zero here.
    int sign() const { return is_zero() ? 0 : DNSignDecimal(N, data()); }
    bool is_zero() const
    {
        for (int i = 1; i < N; ++i)
            if (bytes[i])
                return false;
        return true;
    }
    Decimal with_scale(int new_scale, Rounding rounding) const
    {
        Decimal d = *this;
        DNSetScale(N, new_scale, rounding, d.data());
        return d;
    }
    std::string text() const
    {
        char out[64];
        return std::string(out, DNDecimalToText(N, data(), out, sizeof out));
    }

    Decimal operator-() const
    {
        Decimal d = *this;
        DNNegateDecimal(N, d.data());
        return d;
    }
    Decimal& operator+=(const Decimal& other)
    {
        DNAddDecimal(N, larger_scale, Rounding::toward_zero, other.data(), data());
        return *this;
    }
    Decimal& operator-=(const Decimal& other)
    {
        DNSubtractDecimal(N, larger_scale, Rounding::toward_zero, other.data(), data());
        return *this;
    }
    friend Decimal operator+(Decimal a, const Decimal& b) { return a += b; }
    friend Decimal operator-(Decimal a, const Decimal& b) { return a -= b; }

    friend bool operator==(const Decimal& a, const Decimal& b)
    {
        return DNCompareDecimal(N, a.data(), b.data()) == 0;
    }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b)
    {
        return DNCompareDecimal(N, a.data(), b.data()) <=> 0;
    }
};

// Money: 8 bytes at the working amount scale.
using Amount = Decimal<8>;
// A quantity: 6 bytes at the quantity scale.
using Quantity = Decimal<6>;
// A percentage or rate: 4 bytes.
using Percent = Decimal<4>;

// The form in which records keep money: lire first, then euro.
struct AmountPair
{
    Amount lire;
    Amount euro;
    friend bool operator==(const AmountPair&, const AmountPair&) = default;
};

static_assert(sizeof(Amount) == 8 && alignof(Amount) == 1 && std::is_trivially_copyable_v<Amount>);
static_assert(sizeof(Quantity) == 6 && sizeof(Percent) == 4);
static_assert(sizeof(AmountPair) == 16 && alignof(AmountPair) == 1 &&
              std::is_trivially_copyable_v<AmountPair>);

// Watches the arithmetic of a scope for a result that did not fit. Watches
// nest: an inner one sees only its own scope, and what it saw counts for the outer.
//
//     OverflowWatch watch;
//     balance += amount;
//     if (watch.overflowed())
//         return msg::amount_too_large;
class OverflowWatch
{
public:
    OverflowWatch() : outer_(DNOverflowed()) { DNSetOverflowed(false); }
    ~OverflowWatch() { DNSetOverflowed(outer_ || DNOverflowed()); }
    OverflowWatch(const OverflowWatch&) = delete;
    OverflowWatch& operator=(const OverflowWatch&) = delete;

    bool overflowed() const { return DNOverflowed(); }

private:
    bool outer_;
};

namespace detail {

template <int To, int From>
Decimal<To> resized(const Decimal<From>& d)
{
    Decimal<To> out;
    DNCopyDecimal(d.data(), From, out.data(), To);
    return out;
}

// Runs one of the four operations at the larger of the two sizes and cuts the result to a's.
template <int N, int M, typename Operation>
Decimal<N> mixed(const Decimal<N>& a, const Decimal<M>& b, Operation operation)
{
    constexpr int wide = N > M ? N : M;
    Decimal<wide> dst = resized<wide>(a), src = resized<wide>(b);
    operation(wide, src.data(), dst.data());
    return resized<N>(dst);
}

} // namespace detail

// a x b at `scale` (0 to 15 or a ScaleMode), rounded; the result has a's size.
template <int N, int M>
Decimal<N> multiply(const Decimal<N>& a, const Decimal<M>& b, int scale, Rounding rounding)
{
    return detail::mixed(a, b, [&](int size, const uint8_t* src, uint8_t* dst) {
        DNMultiplyDecimal(size, scale, rounding, src, dst);
    });
}

// a / b; the caller tests b for zero first.
template <int N, int M>
Decimal<N> divide(const Decimal<N>& a, const Decimal<M>& b, int scale, Rounding rounding)
{
    return detail::mixed(a, b, [&](int size, const uint8_t* src, uint8_t* dst) {
        DNDivideDecimal(size, scale, rounding, src, dst);
    });
}

template <int N, int M>
Decimal<N> add(const Decimal<N>& a, const Decimal<M>& b, int scale, Rounding rounding)
{
    return detail::mixed(a, b, [&](int size, const uint8_t* src, uint8_t* dst) {
        DNAddDecimal(size, scale, rounding, src, dst);
    });
}

template <int N, int M>
Decimal<N> subtract(const Decimal<N>& a, const Decimal<M>& b, int scale, Rounding rounding)
{
    return detail::mixed(a, b, [&](int size, const uint8_t* src, uint8_t* dst) {
        DNSubtractDecimal(size, scale, rounding, src, dst);
    });
}

} // namespace velto
