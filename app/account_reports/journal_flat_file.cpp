/*
 * Builds the journal's flat file: fixed-width fields with a tab between them, one line for each
 * non-zero side of a row, under a line of headings. flat_file_records() turns a row into records,
 * and FlatFile writes them one at a time as the print goes on. Creating a FlatFile opens the file
 * and writes the headings, and destroying it closes the file. After a failure it holds no file and
 * ignores further records, so the caller needs no check.
 */
#include "app/account_reports/journal_flat_file.h"

#include "app/shell/settings.h"
#include "business/codes.h"
#include "platform/core/report.h"

#include <cstdio>
#include <numeric>

namespace velto {

namespace {

constexpr size_t amount_room = 15;
constexpr size_t record_length =
    std::accumulate(flat_field_widths.begin(), flat_field_widths.end(), size_t{0});
// A change to a field's width does not compile until this total is changed too. The tabs are not
// counted: line() adds them.
static_assert(record_length == 125);

// Has to follow the order of FlatField, since line() writes the fields by their index and nothing
// else ties a heading to its column.
constexpr std::array<std::string_view, flat_field_count> headings{
    "MOPN \\ Numero interno",  "MOND \\ Numero Documento",     "RNXX \\ Codice PdC",
    "RNID \\ Importo Dare",    "RNIA \\ Importo Avere",        "RNSA \\ Saldo",
    "MODC \\ Data Competenza", "MODT \\ Data Registrazione",   "MODD \\ Data Documento",
    "MOCA \\ Cod. Causale",    "RBCR \\ Cod. Centro di Costo", "RNCF \\ Cod. Cliente-Forn.",
};

// The sum of the widths before the field: after fields of 10 and 20 characters, the third would
// start at 30.
size_t offset_of(FlatField field)
{
    auto index = static_cast<size_t>(field);
    return std::accumulate(flat_field_widths.begin(), flat_field_widths.begin() + static_cast<long>(index),
                           size_t{0});
}

size_t width_of(FlatField field)
{
    return flat_field_widths[static_cast<size_t>(field)];
}

// The entry's number as the file shows it: plain decimal, cut to its field by the record.
std::string put_number_text(int32_t number)
{
    return std::to_string(number);
}

bool is_party(std::string_view account)
{
    return business::is_party_account(business::classify_account_code(account));
}

// What every line of a row carries: the entry's number, document, dates and causal, and the row's party.
FlatFileRecord entry_record(const JournalEntry& entry, const JournalRow& row)
{
    FlatFileRecord record;
    record.set(FlatField::entry, put_number_text(get_member(entry.header, &RecordHeader::id)));
    record.set(FlatField::document, entry.document_number.view());
    record.set(FlatField::accrual_date, flat_date_text(entry.registration_date));
    record.set(FlatField::registration_date, flat_date_text(entry.registration_date));
    record.set(FlatField::document_date, flat_date_text(entry.document_date));
    record.set(FlatField::causal, entry.causal_code.view());
    record.set(FlatField::party, row.party_code.view());
    return record;
}

} // namespace

FlatFileRecord::FlatFileRecord() : bytes_(record_length, ' ') {}

// Cuts or pads the text to exactly the field's width, so the fields after it do not move. In a
// field of 4, "FV" becomes "FV" and two blanks. The padding also wipes a longer earlier value,
// which matters when a record is filled again for the credit side.
void FlatFileRecord::set(FlatField field, std::string_view text)
{
    size_t width = width_of(field);
    std::string shown(text.substr(0, std::min(text.size(), width)));
    shown.resize(width, ' ');
    bytes_.replace(offset_of(field), width, shown);
}

// A view into the record's own bytes: it shows later changes and must not outlive the record.
std::string_view FlatFileRecord::field(FlatField field) const
{
    return std::string_view(bytes_).substr(offset_of(field), width_of(field));
}

std::string FlatFileRecord::line() const
{
    std::string out;
    for (size_t i = 0; i < flat_field_count; ++i)
        out.append(i == 0 ? "" : "\t").append(field(static_cast<FlatField>(i)));
    return out;
}

std::string flat_file_heading()
{
    std::string out;
    for (std::string_view heading : headings)
        out.append(out.empty() ? "" : "\t").append(heading);
    return out;
}

// Keeps the first 15 characters, so a longer text loses its end, not its beginning.
std::string put_amount_text(const Amount& amount)
{
    std::string text = amount.text();
    return text.substr(0, std::min(text.size(), amount_room));
}

std::string flat_date_text(DayNumber day)
{
    if (day.is_null())
        return "";
    CalendarDate date = day.date();
    char text[16];
    // Day, month and year without separators: 5 March 2026 gives "05032026".
    std::snprintf(text, sizeof text, "%02d%02d%04d", date.day % 100, date.month % 100, date.year % 10000);
    return text;
}

std::vector<FlatFileRecord> flat_file_records(const JournalEntry& entry, const JournalRow& row,
                                              const CostOrRevenue& cost_or_revenue)
{
    std::vector<FlatFileRecord> records;
    FlatFileRecord record = entry_record(entry, row);
    // A party found on the debit side stays in the record for the credit side.
    auto side = [&](std::string_view account, const Amount& amount, bool credit) {
        record.set(FlatField::account, account);
        if (is_party(account))
            record.set(FlatField::party, account);
        record.set(credit ? FlatField::credit : FlatField::debit, put_amount_text(amount));
        // The other column needs its "0" written each time; without it, the credit record would
        // still show the debit amount set before it.
        record.set(credit ? FlatField::debit : FlatField::credit, "0");
        // A debit is positive and a credit negative, the other way round on costs and revenues.
        bool reversed = !is_party(account) && cost_or_revenue(account);
        // A debit of 100 gives 100 on a customer's account but -100 on a cost; a credit of 100
        // gives -100 on the customer's account but 100 on a revenue.
        record.set(FlatField::balance, put_amount_text(credit != reversed ? -amount : amount));
        records.push_back(record);
    };
    // Debit first, and no record for a zero side: the print matches records to its lines by this
    // order.
    if (!row.debit_amount.is_zero())
        side(row.debit_account.view(), row.debit_amount, false);
    if (!row.credit_amount.is_zero())
        side(row.credit_account.view(), row.credit_amount, true);
    return records;
}

FlatFile::FlatFile()
{
    FileSpec spec;
    Result found = program_folder(spec);
    if (succeeded(found))
        found = spec.set_name(flat_file_name);
    if (failed(found)) {
        (void)report_error(found, Tag("CRFE"), {}, 0);
        return;
    }
    file_ = open_report_file(spec);
    // Whichever step fails, file_ ends up empty, and that is the sign the later writes go by.
    if (!file_->file)
        file_.reset(); // reported by the open
    else if (Result written = write_flat_file_heading(); failed(written))
        drop(written);
}

FlatFile::~FlatFile()
{
    // After a failure this hands over an empty file_, so close_report_file() has to accept one.
    close_report_file(std::move(file_));
}

Result FlatFile::write_flat_file_heading()
{
    return write_report_line(*file_, flat_file_heading());
}

void FlatFile::write_flat_file_record(const FlatFileRecord& record)
{
    if (file_)
        if (Result written = write_report_line(*file_, record.line()); failed(written))
            drop(written);
}

// The program that imports the file would take one cut short for whole: it
// goes, and the print goes on without it.
void FlatFile::drop(Result failure)
{
    (void)report_error(failure, Tag("WRFE"), {}, 0);
    // The spec is copied first, because reset() does away with the object that holds it and the
    // delete still needs it.
    FileSpec spec = file_->spec;
    file_.reset();
    (void)FADeleteFile(&spec);
}

} // namespace velto
