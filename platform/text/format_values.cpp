#include "platform/dates/dates.h"
#include "platform/text/format_directive.h"
#include "platform/text/strings.h"

#include <cstring>

namespace velto::format_detail {

namespace {

constexpr int longest_run = work_limit - 1;

int32_t low_bits(const FormatArg& arg)
{
    return static_cast<int32_t>(arg.integer());
}

void convert_date(const Directive& d, const FormatArg& arg, WorkArea& work, Piece& piece)
{
    int flags = d.alternate ? 0 : date_with_separators;
    DayNumber day(static_cast<uint16_t>(arg.integer()));
    piece.body = std::string_view(work.text, static_cast<size_t>(DTFormatDate(day, work.text, flags)));
}

void convert_time(const Directive& d, const FormatArg& arg, WorkArea& work, Piece& piece)
{
    int flags = (d.alternate ? 0 : time_with_separators) | (d.sign == SignMode::plus ? time_with_seconds : 0);
    auto milliseconds = static_cast<uint32_t>(arg.integer());
    piece.body =
        std::string_view(work.text, static_cast<size_t>(DTFormatTime(milliseconds, work.text, flags)));
}

void convert_tag(const Directive& d, const FormatArg& arg, WorkArea& work, Piece& piece)
{
    int flags = tag_no_terminator | (d.alternate ? tag_show_unprintable : tag_blank_fill);
    Tag tag(static_cast<uint32_t>(arg.integer()));
    piece.body = std::string_view(work.text, UTFormatTag(tag, work.text, flags));
}

// A run of tabs, blanks with '#', or with a width of the character whose code it is.
bool convert_run(const Directive& d, const FormatArg& arg, WorkArea& work, Piece& piece)
{
    int32_t count = low_bits(arg);
    if (count > longest_run)
        return false;
    char fill = d.has_width ? static_cast<char>(d.width) : d.alternate ? ' ' : '\t';
    size_t length = count > 0 ? static_cast<size_t>(count) : 0;
    std::memset(work.text, fill, length);
    piece.body = std::string_view(work.text, length);
    piece.fill_width = !d.has_width;
    return true;
}

} // namespace

bool convert_framework_value(const Directive& d, ArgCursor& args, WorkArea& work, Piece& piece)
{
    if (d.letter == 'B' || d.letter == 'F')
        return false; // the number texts come with the decimal package
    const FormatArg* arg = args.next(FormatArg::Kind::integer);
    if (!arg)
        return false;
    switch (d.letter) {
    case 'D':
        convert_date(d, *arg, work, piece);
        return true;
    case 'T':
        convert_time(d, *arg, work, piece);
        return true;
    case 'R':
        convert_tag(d, *arg, work, piece);
        return true;
    default:
        return convert_run(d, *arg, work, piece);
    }
}

} // namespace velto::format_detail
