/*
 * Turns dates, numbers and texts into the fixed forms of flat exchange files and writes them to a
 * file the caller has opened. The formatters build strings and the write functions pass theirs
 * through one text writer, whose result they return. Two readers take their input from text files
 * in the program's folder, a target path and a list of holidays. Those readers answer -1 for
 * success and 0 for nothing found, unlike the writers, where a negative result is a failure.
 */
#include "app/shell/export_writers.h"

#include "business/due_dates.h"
#include "platform/core/report.h"
#include "platform/dates/dates.h"
#include "platform/files/folders.h"
#include "platform/numbers/bigint.h"
#include "platform/numbers/decimal.h"
#include "platform/text/file_line_reader.h"
#include "platform/text/intl.h"

#include <algorithm>
#include <cstdio>

namespace velto {

namespace {

constexpr size_t most_line_bytes = 256;

std::string decimal_text(int size, const uint8_t* decimal)
{
    char text[64];
    int length = DNDecimalToText(size, decimal, text, sizeof text);
    // A negative length gives an empty text, and one beyond the buffer is held to 63 characters.
    return std::string(text, static_cast<size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1)));
}

// The first line of a file, cut to `room` bytes; nothing when it cannot be read.
std::optional<std::string> first_line(const FileSpec& spec)
{
    FAFileHandle* file = FAOpenFile(&spec, fa_read);
    if (!file)
        return std::nullopt;
    std::string line;
    // The result is kept until the file is closed, so the handle is released whether or not the
    // read succeeded.
    Result read = FileLineReader(file).next(line, most_line_bytes);
    (void)FACloseFile(file);
    return read < 0 ? std::nullopt : std::optional(line);
}

[[nodiscard]] Result program_folder_file(std::string_view name, FileSpec* spec)
{
    FileSpec program;
    if (Result found = FAGetProgramFileSpec(&program); found < 0)
        return found;
    return FASetFileSpec(spec, &program, set_spec_name, 0, {}, name);
}

// DD/MM/YYYY and the rest of the line, or nothing for any other shape.
std::optional<DayNumber> holiday_of(std::string_view line)
{
    // Ten characters are needed before the fixed positions below can be read: "25/12/2026" gives
    // the digits "25122026", and what follows the year is ignored.
    if (line.size() <= 9 || line[2] != '/' || line[5] != '/')
        return std::nullopt;
    std::string digits =
        std::string(line.substr(0, 2)) + std::string(line.substr(3, 2)) + std::string(line.substr(6, 4));
    DayNumber day;
    if (DTParseDate(digits, 0, &day) < 0 || day.is_null())
        return std::nullopt;
    // A date that does not exist (31/02) would otherwise roll into the next month.
    CalendarDate date = day.date();
    auto two_digits = [&](size_t at) { return (digits[at] - '0') * 10 + (digits[at + 1] - '0'); };
    // If 31/02/2026 came back as 3 March, its day 3 would differ from the typed 31 and the line
    // would be refused.
    if (date.day != two_digits(0) || date.month != two_digits(2))
        return std::nullopt;
    return day;
}

} // namespace

std::string format_date_iso_text(DayNumber day)
{
    return business::format_date_iso(day);
}

std::string format_date_yyyymmdd(DayNumber day)
{
    std::string iso = format_date_iso_text(day);
    iso.erase(std::remove(iso.begin(), iso.end(), '-'), iso.end());
    return iso;
}

// For example 42 in width 5 gives "00042", and 12345 in width 3 gives "123". A width of zero or
// less gives an empty text.
std::string format_zero_padded_int(int64_t value, int width)
{
    std::string digits = std::to_string(value);
    size_t field = static_cast<size_t>(std::max(width, 0));
    if (digits.size() >= field)
        return digits.substr(0, field);
    return std::string(field - digits.size(), '0') + digits;
}

// Splits the number's text at the locale's decimal separator and lays the two halves into fixed
// positions. With width 5, two decimals and a sign, -12.5 has six integer positions: "000012",
// then "50" makes "00001250", and the sign takes the first zero, giving "-0001250".
std::optional<std::string> format_implied_decimal_field(const Decimal<24>& value, int width, int decimals,
                                                        bool with_sign)
{
    std::string text = value.text();
    bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.erase(0, 1);
    // Without a separator the search gives npos, so the whole text is the integer part and the
    // fraction stays empty.
    size_t comma = text.find(decimal_point());
    std::string whole = text.substr(0, comma);
    std::string fraction = comma == std::string::npos ? "" : text.substr(comma + 1);
    size_t integer_positions = static_cast<size_t>(std::max(width, 0) + (with_sign ? 1 : 0));
    // With a sign its position takes no figure.
    size_t figures = with_sign ? integer_positions - 1 : integer_positions;
    if (whole.size() > figures) {
        (void)report_error(GEN_ERR_TOO_LONG, Tag("EXPF"), text, 0);
        return std::nullopt;
    }
    std::string field(integer_positions, '0');
    field.replace(integer_positions - whole.size(), whole.size(), whole);
    // Pads a short fraction with zeros and cuts a long one without rounding: with two decimals,
    // "5" becomes "50" and "999" becomes "99".
    fraction.resize(static_cast<size_t>(std::max(decimals, 0)), '0');
    field += fraction;
    if (with_sign && !field.empty())
        field[0] = negative ? '-' : '+';
    return field;
}

// The figures and the extension are tested one after the other, each with a byte for the
// terminator. Prefix "INV", number 42 and capacity 12 give "INV0000042": the figures need 11
// bytes, but the extension would need 15.
std::optional<std::string> build_numbered_file_name(std::string_view prefix, int64_t number, size_t capacity)
{
    if (prefix.size() + 1 > capacity)
        return std::nullopt;
    std::string name(prefix);
    std::string figures = format_zero_padded_int(number, 7);
    if (figures.size() < 7)
        figures.insert(0, 7 - figures.size(), '0');
    if (name.size() + figures.size() + 1 <= capacity)
        name += figures;
    if (name.size() + 4 + 1 <= capacity)
        name += ".txt";
    return name;
}

Result write_file_text(FAFileHandle* file, std::string_view text)
{
    return FAWriteExact(file, text.data(), static_cast<int32_t>(text.size()), fa_from_position, 0);
}

Result write_file_line(FAFileHandle* file, std::string_view text)
{
    // A failed text write returns before the line ending; if only the ending fails, the text is
    // already in the file.
    if (Result written = write_file_text(file, text); written < 0)
        return written;
    return write_file_text(file, "\r\n");
}

Result write_file_integer(FAFileHandle* file, int size, const uint8_t* integer)
{
    char text[40];
    int length = DNBigToText(size, integer, text, 33);
    // The length is held between 0 and 32, so a negative one writes an empty text.
    return write_file_text(file, std::string_view(text, static_cast<size_t>(std::clamp(length, 0, 32))));
}

Result write_file_decimal(FAFileHandle* file, int size, const uint8_t* decimal)
{
    return write_file_text(file, decimal_text(size, decimal));
}

Result write_file_decimal_point(FAFileHandle* file, int size, const uint8_t* decimal)
{
    std::string text = decimal_text(size, decimal);
    std::replace(text.begin(), text.end(), ',', '.');
    return write_file_text(file, text);
}

Result write_file_date_iso(FAFileHandle* file, DayNumber day)
{
    return write_file_text(file, format_date_iso_text(day));
}

// Callers must not apply the usual test for a negative failure here, since -1 means the folder was
// found. The folder is assigned only at the end, so every 0 leaves the caller's value untouched.
Result read_path_file(FileSpec* folder, std::string_view file_name)
{
    FileSpec spec;
    if (program_folder_file(file_name, &spec) < 0)
        return 0;
    std::optional<std::string> line = first_line(spec);
    FileSpec found;
    if (!line || line->empty())
        return 0;
    // The path is to name a folder, so a separator is added unless the line already ends in either
    // kind.
    if (line->back() != '/' && line->back() != '\\')
        *line += '/';
    if (FAPathToFileSpec(&found, *line, true) < 0)
        return 0;
    *folder = found;
    return -1;
}

Result read_holiday_dates(std::vector<DayNumber>& holidays)
{
    FileSpec spec;
    if (program_folder_file(holiday_file_name, &spec) < 0)
        return 0;
    FAFileHandle* file = FAOpenFile(&spec, fa_read);
    if (!file)
        return 0;
    FileLineReader lines(file);
    std::string line;
    bool any = false;
    // Lines that are not valid dates are skipped without ending the loop. Dates are added after
    // what the vector already holds, neither sorted nor checked for duplicates.
    while (lines.next(line, most_line_bytes) >= 0)
        if (std::optional<DayNumber> day = holiday_of(line)) {
            holidays.push_back(*day);
            any = true;
        }
    (void)FACloseFile(file);
    return any ? -1 : 0;
}

} // namespace velto
