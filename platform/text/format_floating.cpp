/*
 * Turns a double into fixed, exponential or general text. The magnitude is first split into at
 * most fifteen decimal digits and an exponent, then rounded in decimal to what the directive asks,
 * and only then written out. The writers do not check the room left, so the length is estimated
 * and refused before they start. The sign stays out of the body and goes into the prefix, where
 * zero fill can follow it.
 */
#include "platform/text/format_directive.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace velto::format_detail {

namespace {

// A double carries fifteen decimal digits faithfully, so 0.1 shows no stray digits however high
// the precision; the places after them are zeros.
constexpr int significant_digits = 15;

// A magnitude as digits d0.d1d2... times ten to the exponent.
struct Digits
{
    char digit[significant_digits + 1] = {'0'};
    int count = 1;
    int exponent = 0;
    bool zero = true;

    // Places before the first digit and after the last kept one read as '0', so the writers need
    // no range checks.
    char at(int index) const { return index >= 0 && index < count ? digit[index] : '0'; }
};

// Takes a finite magnitude without sign: 1234.5 gives the digits 12345 and the exponent 3.
Digits digits_of(double magnitude)
{
    Digits d;
    if (magnitude == 0)
        return d;
    char text[40];
    auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                significant_digits - 1);
    d.digit[0] = text[0];
    std::memcpy(d.digit + 1, text + 2, significant_digits - 1);
    // to_chars writes no NUL, but scientific form has an 'e' that stops the search. from_chars
    // refuses a leading '+', hence the skip below.
    const char* exponent = std::strchr(text, 'e') + 1;
    std::from_chars(exponent + (*exponent == '+' ? 1 : 0), result.ptr, d.exponent);
    d.count = significant_digits;
    while (d.count > 1 && d.digit[d.count - 1] == '0')
        --d.count;
    d.zero = false;
    return d;
}

void set_single(Digits& d, char digit, int exponent)
{
    d.digit[0] = digit;
    d.count = 1;
    d.exponent = exponent;
    d.zero = digit == '0';
}

// Keeps `n` digits; the next one rounds up from 5, carrying.
void round_to(Digits& d, int n)
{
    if (d.zero || n >= d.count)
        return;
    if (n <= 0) {
        // With n == 0 the first digit itself decides: 0.7 under "%.0f" becomes 1 with exponent 0.
        // With n below 0, as for 0.04, the value is too small to round up and becomes zero.
        bool up = n == 0 && d.digit[0] >= '5';
        set_single(d, up ? '1' : '0', up ? d.exponent + 1 : 0);
        return;
    }
    bool carry = d.digit[n] >= '5';
    d.count = n;
    // The carry runs left through nines. 9.96 kept to two digits turns 99 into 00 with a carry
    // left over, so it becomes a single 1 with exponent 1, shown as 10.0.
    for (int i = n - 1; carry && i >= 0; --i) {
        carry = d.digit[i] == '9';
        d.digit[i] = carry ? '0' : static_cast<char>(d.digit[i] + 1);
    }
    if (carry)
        set_single(d, '1', d.exponent + 1);
}

class TextBuilder
{
public:
    explicit TextBuilder(WorkArea& work) : begin_(work.text), at_(work.text) {}
    void put(char c) { *at_++ = c; }
    void put(std::string_view text)
    {
        for (char c : text)
            put(c);
    }
    std::string_view text() const { return {begin_, static_cast<size_t>(at_ - begin_)}; }

private:
    char* begin_;
    char* at_;
};

void put_fixed(TextBuilder& out, const Digits& d, int precision, bool point, char decimal)
{
    int exponent = d.zero ? 0 : d.exponent;
    if (exponent < 0)
        out.put('0');
    for (int i = 0; i <= exponent; ++i)
        out.put(d.zero ? '0' : d.at(i));
    if (precision > 0 || point)
        out.put(decimal);
    // For 0.05 the exponent is -2, so the first place asks for index -1 and gets '0', the second
    // for index 0 and gets '5'.
    for (int i = 1; i <= precision; ++i)
        out.put(d.zero ? '0' : d.at(exponent + i));
}

void put_exponential(TextBuilder& out, const Digits& d, int precision, bool point, char decimal, char letter)
{
    out.put(d.at(0));
    if (precision > 0 || point)
        out.put(decimal);
    for (int i = 1; i <= precision; ++i)
        out.put(d.at(i));
    int exponent = d.zero ? 0 : d.exponent;
    out.put(letter);
    out.put(exponent < 0 ? '-' : '+');
    char number[8];
    auto end = std::to_chars(number, number + sizeof number, exponent < 0 ? -exponent : exponent).ptr;
    if (end - number < 2)
        out.put('0');
    out.put(std::string_view(number, static_cast<size_t>(end - number)));
}

// Rough length of the text, to refuse what would not fit the work area.
int fixed_length(const Digits& d, int precision)
{
    // The 2 leaves room for the point and for a digit gained by a carry.
    return (d.zero || d.exponent < 0 ? 1 : d.exponent + 1) + precision + 2;
}

// Without '#' the general form leaves out the fraction's trailing zeros.
int trimmed_precision(const Digits& d, int precision, int first_fraction_digit)
{
    while (precision > 0 && (d.zero || d.at(first_fraction_digit + precision) == '0'))
        --precision;
    return precision;
}

void build_general(const Directive& d, Digits& digits, TextBuilder& out, char decimal)
{
    // Rounding comes first because a carry can change the form: 999999.5 at precision 6 becomes 1
    // with exponent 6, and so "1e+06".
    round_to(digits, d.precision);
    int exponent = digits.zero ? 0 : digits.exponent;
    bool exponential = exponent < -4 || exponent >= d.precision;
    int precision = exponential ? d.precision - 1 : d.precision - 1 - exponent;
    if (!d.alternate)
        precision = trimmed_precision(digits, precision, exponential ? 0 : exponent);
    if (exponential)
        put_exponential(out, digits, precision, d.alternate, decimal, d.letter == 'g' ? 'e' : 'E');
    else
        put_fixed(out, digits, precision, d.alternate, decimal);
}

void build(const Directive& d, Digits digits, TextBuilder& out)
{
    const char decimal = '.';
    char letter = d.letter;
    if (letter == 'e' || letter == 'E') {
        round_to(digits, d.precision + 1);
        put_exponential(out, digits, d.precision, d.alternate, decimal, letter);
    } else if (letter == 'f') {
        // Digits before the point plus the precision: 123.456 under "%.1f" keeps 2 + 1 + 1 = 4
        // digits, 123.5.
        round_to(digits, (digits.zero ? 0 : digits.exponent) + 1 + d.precision);
        put_fixed(out, digits, d.precision, d.alternate, decimal);
    } else {
        build_general(d, digits, out, decimal);
    }
}

} // namespace

bool convert_floating(const Directive& d, ArgCursor& args, WorkArea& work, Piece& piece)
{
    const FormatArg* arg = args.next(FormatArg::Kind::floating);
    if (!arg)
        return false;
    double value = arg->floating();
    // These have no digits or exponent for digits_of to split, so they must leave before it.
    if (std::isinf(value) || std::isnan(value)) {
        piece.body = std::isnan(value) ? "NaN" : "Inf";
        return true;
    }
    Digits digits = digits_of(std::fabs(value));
    int length = d.letter == 'f' ? fixed_length(digits, d.precision) : d.precision + 8;
    if (length >= work_limit - 8)
        return false;
    TextBuilder out(work);
    build(d, digits, out);
    piece.body = out.text();
    // `build` rounded its own copy, so the sign follows the value before rounding: -0.001 under
    // "%.2f" gives "-0.00", while a negative zero gets no minus.
    piece.prefix = sign_text(!digits.zero && value < 0, d.sign);
    piece.zeros_inside = true;
    return true;
}

} // namespace velto::format_detail
