#pragma once
// The framework's formatted printing: printf-like directives plus its own for
// tags (%R), day numbers (%D), times of day (%T), decimal numbers (%F), long
// integers (%B) and runs of tabs or blanks (%t). Arguments are typed, so that
// no directive reads an argument that was not passed: a directive whose
// argument is missing or of another kind is shown as text, like any other
// invalid directive, and the output ends there. It never allocates and never
// writes past the limit it is given.
//
//     char line[80];
//     UTFormat(line, sizeof line - 1, "%#D %#+T %s\r\n", today, now, text);

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/dates/day_number.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velto {

class FormatArg
{
public:
    enum class Kind
    {
        integer,
        floating,
        text,
        pointer,
        count16,
        count32,
        bytes,
    };

    template <std::integral T>
    FormatArg(T value) : kind_(Kind::integer), integer_(static_cast<int64_t>(value)) // NOLINT
    {}
    // A result is the integer it holds, not the double it also converts to.
    FormatArg(Result value) : FormatArg(static_cast<int32_t>(value)) {}                             // NOLINT
    FormatArg(double value) : kind_(Kind::floating), floating_(value) {}                            // NOLINT
    FormatArg(const char* text) : kind_(Kind::text), text_(text), size_(npos) {}                    // NOLINT
    FormatArg(std::string_view text) : kind_(Kind::text), text_(text.data()), size_(text.size()) {} // NOLINT
    FormatArg(const std::string& text) : FormatArg(std::string_view(text)) {}                       // NOLINT
    FormatArg(const void* pointer) : kind_(Kind::pointer), pointer_(pointer) {}                     // NOLINT
    FormatArg(int16_t* count) : kind_(Kind::count16), pointer_(count) {}                            // NOLINT
    FormatArg(int32_t* count) : kind_(Kind::count32), pointer_(count) {}                            // NOLINT
    FormatArg(Tag tag) : FormatArg(tag.value) {}                                                    // NOLINT
    FormatArg(DayNumber day) : FormatArg(day.count()) {}                                            // NOLINT
    FormatArg(TimeOfDay time) : FormatArg(time.milliseconds()) {}                                   // NOLINT
    // The stored bytes of a decimal number (%F) or a long integer (%B).
    static FormatArg bytes(const void* data, size_t size)
    {
        FormatArg arg(data);
        arg.kind_ = Kind::bytes;
        arg.size_ = size;
        return arg;
    }

    Kind kind() const { return kind_; }
    int64_t integer() const { return integer_; }
    double floating() const { return floating_; }
    const void* pointer() const { return pointer_; }
    // A text argument given as a NUL-terminated pointer has no size of its own.
    const char* text() const { return text_; }
    size_t size() const { return size_; }
    static constexpr size_t npos = static_cast<size_t>(-1);

private:
    Kind kind_;
    union {
        int64_t integer_;
        double floating_;
        const char* text_;
        const void* pointer_;
    };
    size_t size_ = 0;
};

using FormatArgs = std::span<const FormatArg>;

// Receives each character; a non-zero answer ends the output.
using FormatSink = int (*)(char c, Param context);

// Without a sink the characters go to the buffer `context` (no terminator),
// and a limit is then required. With a sink a negative limit means none.
// Answers the count of characters produced.
int32_t UTFormatCore(FormatSink sink, Param context, int32_t limit, std::string_view format, FormatArgs args);
// Writes at most `max` characters and a NUL after them (`buffer` holds max + 1
// bytes); max 0 answers GEN_ERR_BAD_PARAM.
int32_t UTVFormat(char* buffer, size_t max, std::string_view format, FormatArgs args);

template <typename... Args>
int32_t UTFormat(char* buffer, size_t max, std::string_view format, const Args&... args)
{
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return UTVFormat(buffer, max, format, list);
}

// The whole text as a string.
std::string format_text(std::string_view format, FormatArgs args);
template <typename... Args>
std::string format_text(std::string_view format, const Args&... args)
{
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return format_text(format, FormatArgs(list));
}

} // namespace velto
