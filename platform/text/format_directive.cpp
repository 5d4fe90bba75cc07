/*
 * Turns the characters after a '%' into a Directive, reading flags, width, precision, size and
 * letter in that order. The readers share one position, which each moves past what it took, and
 * one argument cursor, from which a '*' takes its value before the conversion takes its own. A
 * directive that fails part way has still used up those arguments. Defaults are filled in last,
 * when the letter is known.
 */
#include "platform/text/format_directive.h"

#include <cstring>

namespace velto::format_detail {

namespace {

constexpr std::string_view integer_letters = "diuoxXp";
constexpr std::string_view floating_letters = "eEfgG";
constexpr std::string_view framework_letters = "BDFRTt";
constexpr std::string_view all_letters = "%diuoxXpcsneEfgGBDFRTt";

bool is_one_of(char c, std::string_view letters)
{
    return c != '\0' && letters.find(c) != std::string_view::npos;
}

void read_flags(std::string_view format, size_t& at, Directive& d)
{
    for (; at < format.size(); ++at) {
        switch (format[at]) {
        case '-':
            d.justify = Justify::left;
            break;
        case '0':
            // Left wins over zeros in either order: "%-05d" and "%0-5d" both end up
            // left-justified.
            if (d.justify != Justify::left)
                d.justify = Justify::right_zeros;
            break;
        case '+':
            d.sign = SignMode::plus;
            break;
        case ' ':
            if (d.sign != SignMode::plus)
                d.sign = SignMode::blank;
            break;
        case '#':
            d.alternate = true;
            break;
        default:
            return;
        }
    }
}

// Digits, capped well above any valid value so that a long run cannot overflow.
int read_number(std::string_view format, size_t& at)
{
    int value = 0;
    // Further digits are skipped once the value has six, so "1234567" reads as 123456; no digits
    // at all read as 0.
    for (; at < format.size() && format[at] >= '0' && format[at] <= '9'; ++at)
        value = value < 100000 ? value * 10 + (format[at] - '0') : value;
    return value;
}

// A '*' takes an int argument; false when there is none.
bool read_star(ArgCursor& args, int& value)
{
    const FormatArg* arg = args.next(FormatArg::Kind::integer);
    if (!arg)
        return false;
    value = static_cast<int32_t>(arg->integer());
    return true;
}

bool read_width(std::string_view format, size_t& at, ArgCursor& args, Directive& d)
{
    if (at < format.size() && format[at] == '*') {
        ++at;
        if (!read_star(args, d.width))
            return false;
        // A negative width from '*' means left-justified: -8 acts as "%-8d". INT32_MIN has no
        // positive int, so it becomes work_limit, which the check below refuses.
        if (d.width < 0) {
            d.justify = Justify::left;
            d.width = d.width == INT32_MIN ? work_limit : -d.width;
        }
    } else {
        d.width = read_number(format, at);
    }
    d.has_width = d.width > 0;
    return d.width < work_limit;
}

bool read_precision(std::string_view format, size_t& at, ArgCursor& args, Directive& d)
{
    if (at >= format.size() || format[at] != '.')
        return true;
    ++at;
    d.has_precision = true;
    if (at < format.size() && format[at] == '*') {
        ++at;
        if (!read_star(args, d.precision))
            return false;
        // A negative precision from '*' counts as none given, and apply_defaults then replaces it.
        d.has_precision = d.precision >= 0;
    } else {
        d.precision = read_number(format, at);
    }
    return true;
}

// Sizes and precisions that a letter refuses.
bool size_allowed(const Directive& d)
{
    if (d.size == 'L')
        return is_one_of(d.letter, "eEfgGp");
    if (d.size == 'h' || d.size == 'l')
        return !is_one_of(d.letter, "eEfgGcs");
    return true;
}

void apply_defaults(Directive& d)
{
    bool counted = is_one_of(d.letter, integer_letters) || is_one_of(d.letter, framework_letters);
    // A precision already sets the leading zeros, so zero fill gives way: "%08.3d" of 5 is "005"
    // after five blanks.
    if (counted && d.has_precision && d.justify == Justify::right_zeros)
        d.justify = Justify::right_blanks;
    if (!d.has_precision)
        d.precision = is_one_of(d.letter, floating_letters) ? 6 : 1;
    if ((d.letter == 'g' || d.letter == 'G') && d.precision == 0)
        d.precision = 1;
    if (d.letter == 'p')
        d.size = 'l';
}

} // namespace

std::optional<Directive> parse_directive(std::string_view format, size_t& used, ArgCursor& args)
{
    Directive d;
    size_t at = 0;
    read_flags(format, at, d);
    if (!read_width(format, at, args, d) || !read_precision(format, at, args, d))
        return std::nullopt;
    if (at < format.size() && is_one_of(format[at], "hlL"))
        d.size = format[at++];
    if (at >= format.size() || !is_one_of(format[at], all_letters))
        return std::nullopt;
    d.letter = format[at++];
    // Set before the last checks, so a refused size or precision still reports its length; the
    // earlier failures leave `used` as it was.
    used = at;
    if (!size_allowed(d) || (d.letter == 'c' && d.has_precision))
        return std::nullopt;
    apply_defaults(d);
    return d;
}

} // namespace velto::format_detail
