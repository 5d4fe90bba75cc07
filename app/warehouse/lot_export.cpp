/*
 * Builds the text lines of two lot lists, both TAB separated, and writes either list to a named
 * file in the program's folder. The caller makes the file name first and hands it to the matching
 * write function, which turns its lots into lines and passes them to write_lines, where the disk
 * is touched. Names and lines are plain string work with no shared state.
 */
#include "app/warehouse/lot_export.h"

#include "app/shell/report_files.h"
#include "app/shell/settings.h"
#include "platform/dates/dates.h"

#include <algorithm>

namespace velto {

namespace {

// Cuts as well as fills, so the result has exactly `width` characters: at width 4, "AB" gets two
// blanks and "ABCDEF" becomes "ABCD".
std::string padded(std::string_view text, size_t width)
{
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string short_date(DayNumber day)
{
    char text[date_text_room] = {};
    int length = DTFormatDate(day, text, date_with_separators);
    // A negative length would turn into a huge size_t in the cast; it counts as empty text
    // instead.
    return std::string(text, static_cast<size_t>(std::max(length, 0)));
}

std::string trimmed(std::string_view text)
{
    // Only blanks at the end go. Empty or all-blank text finds no position and gives an empty
    // string.
    size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string long_date(DayNumber day)
{
    if (day.is_null())
        return "00/00/0000";
    char text[date_text_room] = {};
    int length = DTFormatDate(day, text, date_with_separators | date_four_digit_year);
    std::string shown(text, static_cast<size_t>(std::max(length, 0)));
    // Every character that is not a digit becomes a slash, so the result does not depend on the
    // separator the date format uses.
    std::ranges::replace_if(
        shown, [](char c) { return c < '0' || c > '9'; }, '/');
    return shown;
}

// Ten characters of the customer's order reference, read as a date: where
// they stand depends on the kind of reference, which its first letter says.
std::string reference_date(std::string_view reference)
{
    // Padding to 40 keeps front() and both cuts within the text, the farther one ending at 34. A
    // blank reference gives blanks with the two slashes between them.
    std::string padded_reference = padded(reference, 40);
    std::string date = padded_reference.substr(padded_reference.front() == 'V' ? 24 : 18, 10);
    date[2] = date[5] = '/';
    return date;
}

Result write_lines(std::string_view name, const std::vector<std::string>& lines)
{
    FileSpec spec;
    TRY(program_folder(spec));
    TRY(spec.set_name(name));
    std::unique_ptr<ReportFile> file = open_report_file(spec);
    if (!file->file)
        return GEN_ERR_NOT_READY;
    for (const std::string& line : lines)
        if (Result written = write_report_line(*file, line); failed(written)) {
            // The first line that fails ends the writing, and the file is closed before the error
            // goes back.
            close_report_file(std::move(file));
            return written;
        }
    close_report_file(std::move(file));
    return 0;
}

} // namespace

std::string lot_export_file_name(int32_t number)
{
    return std::to_string(number) + "_lotti.txt";
}

std::string bank_lot_export_file_name(int32_t number, std::string_view delivery_note)
{
    std::string note = trimmed(delivery_note);
    // The cast matters: where char is signed, accented letters are negative and would count as
    // control characters. With number 7, the note "12/A " gives "BNL7_12_A_lotti.txt".
    for (char& c : note)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    std::string name = "BNL" + std::to_string(number);
    if (!note.empty())
        name += "_" + note;
    return name + "_lotti.txt";
}

std::string bank_serial_line(const BankSerialLine& line, std::string_view brand)
{
    // Town and address share one field of 50 characters, so a long address loses its end.
    std::string address =
        padded(trimmed(line.destination_town) + " " + trimmed(line.destination_address), 50);
    std::string out = "Bellarco SpA";
    for (const std::string& field :
         {trimmed(line.delivery_note_number), long_date(line.delivery_note_date),
          trimmed(line.order_reference), reference_date(line.order_reference), std::string(brand),
          trimmed(line.description), trimmed(line.serial_number), address})
        out += '\t' + field;
    out += '\t';
    out += trimmed(line.warehouse_causal) == "9030" ? "Presa visione" : "Acquisto";
    return out;
}

Result write_bank_lot_export(std::span<const BankSerialLine> lines, std::string_view name)
{
    std::vector<std::string> text;
    for (const BankSerialLine& line : lines)
        text.push_back(bank_serial_line(line, "Samsung"));
    return write_lines(name, text);
}

std::string lot_export_line(const LotExport& movement, const LotExport::Lot& lot)
{
    bool note = !movement.delivery_note_date.is_null();
    bool invoice = !movement.invoice_date.is_null();
    std::string line;
    // A blank field keeps its width, so a line always has 99 characters: four fields of 10, then
    // 30 and 24, and five TABs.
    line += padded(note ? short_date(movement.delivery_note_date) : "", 10) + '\t';
    line += padded(note ? movement.delivery_note_number : "", 10) + '\t';
    line += padded(invoice ? short_date(movement.invoice_date) : "", 10) + '\t';
    line += padded(invoice ? movement.invoice_number : "", 10) + '\t';
    line += padded(lot.code, 30) + '\t';
    line += padded(lot.article_description, 24);
    return line;
}

Result write_lot_export(const LotExport& movement, std::string_view name)
{
    std::vector<std::string> lines;
    for (const LotExport::Lot& lot : movement.lots)
        lines.push_back(lot_export_line(movement, lot));
    return write_lines(name, lines);
}

} // namespace velto
