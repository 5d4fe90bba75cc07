#pragma once
// Products and quotients rounded on their magnitude, so that a negative amount
// rounds as its positive counterpart does (a credit note mirrors its invoice).
// The framework's arithmetic truncates negatives and computes no quotient digit
// below its working scale; these compute every digit the rounding needs.

#include "platform/numbers/decimal_value.h"

namespace velto::business {

template <int N>
Decimal<N> magnitude(const Decimal<N>& d)
{
    return d.sign() < 0 ? -d : d;
}

template <int N>
Decimal<N> with_sign(const Decimal<N>& d, bool negative)
{
    return negative ? -d : d;
}

// a x b at `scale`, the result of a's size.
template <int N, int M>
Decimal<N> times(const Decimal<N>& a, const Decimal<M>& b, int scale, Rounding rounding)
{
    bool negative = (a.sign() < 0) != (b.sign() < 0);
    Decimal<N> product = multiply(magnitude(a), magnitude(b), scale, rounding);
    return with_sign(product, negative && !product.is_zero());
}

// a / b at `scale`; zero for a zero divisor, which callers with a meaning for it test first.
template <int N, int M>
Decimal<N> over(const Decimal<N>& a, const Decimal<M>& b, int scale, Rounding rounding)
{
    if (b.is_zero())
        return Decimal<N>(0, scale);
    bool negative = (a.sign() < 0) != (b.sign() < 0);
    Decimal<N> top = magnitude(a);
    Decimal<M> bottom = magnitude(b);
    int digits = scale + 1 > max_scale ? max_scale : scale + 1;
    Decimal<N> quotient = divide(top, bottom, digits, Rounding::toward_zero);
    if (rounding == Rounding::away_from_zero) {
        Decimal<N> down = quotient.with_scale(scale, Rounding::toward_zero);
        int product_scale = scale + bottom.scale() > max_scale ? max_scale : scale + bottom.scale();
        bool exact = multiply(down, bottom, product_scale, Rounding::toward_zero) == top;
        quotient = exact ? down : down + Decimal<N>(1, scale);
    } else {
        quotient = quotient.with_scale(scale, rounding);
    }
    return with_sign(quotient, negative && !quotient.is_zero());
}

// The value at `scale`, rounded on its magnitude.
template <int N>
Decimal<N> at(const Decimal<N>& d, int scale, Rounding rounding = Rounding::half_up)
{
    return d.with_scale(scale, rounding);
}

template <int To, int From>
Decimal<To> resize(const Decimal<From>& d)
{
    Decimal<To> out;
    DNCopyDecimal(d.data(), From, out.data(), To);
    return out;
}

} // namespace velto::business
