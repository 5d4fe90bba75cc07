#pragma once
// The pieces of the formatting engine: a parsed directive and the conversions
// that turn one argument into text in a work area.

#include "platform/text/format.h"

#include <optional>

namespace velto::format_detail {

// The longest text a directive may make; one more makes it invalid.
inline constexpr int work_limit = 510;

enum class Justify
{
    right_blanks,
    right_zeros,
    left,
};

enum class SignMode
{
    none,
    plus,
    blank,
};

struct Directive
{
    Justify justify = Justify::right_blanks;
    SignMode sign = SignMode::none;
    bool alternate = false;
    bool has_width = false;
    bool has_precision = false;
    char size = 0; // 'h', 'l', 'L' or none
    char letter = 0;
    int width = 0;
    int precision = 0;
};

// Reads the arguments in order; a missing one is null.
class ArgCursor
{
public:
    explicit ArgCursor(FormatArgs args) : args_(args) {}
    const FormatArg* next() { return next_ < args_.size() ? &args_[next_++] : nullptr; }
    const FormatArg* next(FormatArg::Kind kind)
    {
        const FormatArg* arg = next();
        return arg && arg->kind() == kind ? arg : nullptr;
    }

private:
    FormatArgs args_;
    size_t next_ = 0;
};

// The text of one directive: a prefix (sign, "0x") and a body. With zero fill
// the zeros go between the two when `zeros_inside`, else before both.
struct Piece
{
    std::string_view prefix;
    std::string_view body;
    bool zeros_inside = false;
    bool fill_width = true;
};

// A work area of the engine's size, on the caller's stack.
struct WorkArea
{
    char text[work_limit + 16];
};

// The sign before a number: '-', or what the sign mode puts before others.
inline std::string_view sign_text(bool negative, SignMode mode)
{
    if (negative)
        return "-";
    return mode == SignMode::plus ? "+" : mode == SignMode::blank ? " " : "";
}

// Parses `format` after the '%'; `used` receives the characters read.
std::optional<Directive> parse_directive(std::string_view format, size_t& used, ArgCursor& args);

// Each answers false when the directive is invalid for its argument.
bool convert_integer(const Directive& d, ArgCursor& args, WorkArea& work, Piece& piece);
bool convert_floating(const Directive& d, ArgCursor& args, WorkArea& work, Piece& piece);
bool convert_framework_value(const Directive& d, ArgCursor& args, WorkArea& work, Piece& piece);

} // namespace velto::format_detail
