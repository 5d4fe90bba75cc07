#include "app/warehouse/lot_export.h"

#include "app/shell/report_files.h"
#include "app/shell/settings.h"
#include "platform/dates/dates.h"

namespace velto {

namespace {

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
    return std::string(text, static_cast<size_t>(std::max(length, 0)));
}

} // namespace

std::string lot_export_file_name(int32_t number)
{
    return std::to_string(number) + "_lotti.txt";
}

std::string lot_export_line(const LotExport& movement, const LotExport::Lot& lot)
{
    bool note = !movement.delivery_note_date.is_null();
    bool invoice = !movement.invoice_date.is_null();
    std::string line;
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
    FileSpec spec;
    TRY(program_folder(spec));
    TRY(spec.set_name(name));
    std::unique_ptr<ReportFile> file = open_report_file(spec);
    if (!file->file)
        return GEN_ERR_NOT_READY;
    for (const LotExport::Lot& lot : movement.lots)
        if (Result written = write_report_line(*file, lot_export_line(movement, lot)); failed(written)) {
            close_report_file(std::move(file));
            return written;
        }
    close_report_file(std::move(file));
    return 0;
}

} // namespace velto
