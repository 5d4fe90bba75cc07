/*
 * Takes one import run from its first record to its result. settle runs the caller's check on a
 * record, passes it to done when the check allows it, counts it and sends a failure to the error
 * report. The run holds server import mode for its whole life and, when it commits, one
 * transaction, which finish commits before it closes the reports and gives out the counts. bind
 * has to come before a committing settle, because done works on the bound descriptor.
 */
#include "app/exchange/import_run.h"

#include "app/cards/card_requests.h"
#include "app/costs/entry_movements.h"
#include "app/exchange/card_lines.h"
#include "app/shell/message_boxes.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "business/exchange/exchange_files.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/dates/clock.h"
#include "platform/text/format.h"
#include "records/archive_catalog.h"
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row_forms.h"
#include "resources/exchange/exchange_messages.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velto {

FileSpec report_spec(const FileSpec& file, std::string_view extension)
{
    FileSpec spec = file;
    std::string name = exchange::report_file_name(
        read_local_clock(), exchange::name_without_extension(file.name_text()), extension);
    (void)spec.set_name(name);
    return spec;
}

ServerImportMode::ServerImportMode()
{
    (void)VDXSetImportMode(1);
}

// The mode goes to 0 whatever it was before, so of two nested objects the inner one ends it for
// both.
ServerImportMode::~ServerImportMode()
{
    (void)VDXSetImportMode(0);
}

// Only a reference to file is kept and start still reads it, so the caller's FileSpec must outlive
// the run. The error report is left for start to open.
ImportRun::ImportRun(const FileSpec& file, const ImportOptions& options)
    : file_(file), options_(options), reports_(file, false)
{
    if (options_.commit)
        transaction_.emplace();
}

// The callers open the progress window of an attended run; a run without one steps nothing.
bool ImportRun::windowed() const
{
    return !options_.unattended && progress_run() == ProgressRun::running;
}

bool ImportRun::stopped() const
{
    return windowed() && is_progress_stopped() != 0;
}

void ImportRun::start(FAFileHandle* input)
{
    reports_.errors = open_report_file(report_spec(file_, ".err"));
    if (windowed())
        set_progress_total(FAGetFileSize(input));
}

void ImportRun::step(const ExchangeReader& reader)
{
    if (windowed())
        step_progress(static_cast<int32_t>(reader.position()));
}

Result ImportRun::settle(const std::function<Result(int32_t& id)>& check, const LineWriter& lines)
{
    int32_t id = 0;
    // Cleared before the check, so that a refused record does not leave the previous one's answers
    // in written() and updated().
    written_ = updated_ = false;
    Result checked = check(id);
    Result outcome = checked;
    if (succeeded(checked) || is_import_warning(checked)) {
        if (is_import_warning(checked)) {
            ++counts_.warnings;
            if (reports_.messages)
                write_record(*reports_.messages, checked, lines);
        }
        // From here the result of done replaces the check's, so the caller does not get the
        // check's warning back. Of two records that succeed, one of them with a warning, the
        // counts become 2 imported, 0 errors, 1 warning.
        outcome = done(id);
        if (succeeded(outcome))
            ++counts_.imported;
        else
            ++counts_.errors; // a record not written is no success, whatever its check said
    } else {
        ++counts_.errors;
    }
    if (failed(outcome) && reports_.errors)
        write_record(*reports_.errors, outcome, lines);
    if (windowed())
        show_progress_code(format_text("OK/ERR: %d/%d", counts_.imported, counts_.errors), 0);
    return outcome;
}

void ImportRun::refuse(Result code, const LineWriter& lines, bool counted_as_imported)
{
    written_ = updated_ = false;
    // With 5 imported and 1 error, a record already counted gives 4 and 2, one not yet counted 5
    // and 2. The test for > 0 keeps the count from going negative.
    if (counted_as_imported && counts_.imported > 0)
        --counts_.imported;
    ++counts_.errors;
    if (reports_.errors)
        write_record(*reports_.errors, code, lines);
}

// What the server sent this station while the file ran goes into the run's
// message report, not into boxes over an import that may run unattended.
void ImportRun::take_server_messages(ReportFile& report)
{
    // The server hands its messages out one with each list of the archives.
    for (;;) {
        db::ArchiveList list = db::list_archives();
        if (failed(list.status) || list.message.empty())
            return;
        (void)write_report_line(report, list.message);
    }
}

ImportCounts ImportRun::finish(Tag journal, Tag archive, std::string_view box)
{
    if (transaction_) {
        if (Result committed = transaction_->commit(); failed(committed)) {
            (void)report_error(committed, Tag("IERR"), {}, 0);
            // With 40 imported and 2 errors a failed commit gives 0 and 42; the warnings stay as
            // counted.
            counts_.errors += counts_.imported; // nothing of the file was kept
            counts_.imported = 0;
        }
        transaction_.reset();
    }
    close_report_file(std::move(reports_.errors));
    if (reports_.messages)
        take_server_messages(*reports_.messages);
    close_report_file(std::move(reports_.messages));
    if (options_.unattended) {
        (void)VDXAdd2Journal(journal, static_cast<int32_t>(archive.value), counts_.imported, counts_.errors,
                             counts_.warnings, "result");
    } else {
        if (windowed())
            finish_progress(0);
        (void)ask_text(format_text(box, counts_.imported, counts_.errors, counts_.warnings), buttons::ok);
    }
    return counts_;
}

namespace {

// The cost-centre movement of an entry just written, from the centres its rows carry.
template <class Header, class Row>
Result entry_movement(ArchiveDesc& desc, int32_t id)
{
    Header header{};
    std::memcpy(&header, desc.master_buf.data(), std::min(sizeof header, desc.master_buf.size()));
    header.header.id = id;
    std::vector<Row> rows(static_cast<size_t>(std::max(desc.row_count, 0)));
    auto length = static_cast<size_t>(exchange_row_length(desc));
    for (size_t n = 0; n < rows.size(); ++n)
        std::memcpy(&rows[n], exchange_row_image(desc, static_cast<int32_t>(n)).data,
                    std::min(sizeof(Row), length));
    return create_mc_from_pn(header, rows, true);
}

Result make_entry_movement(ArchiveDesc& desc, int32_t id)
{
    // The variant picks the header and row types the buffers are read as. An entry of another
    // variant makes no movement, and that counts as success.
    switch (desc.variant) {
    case 1:
        return entry_movement<GeneralEntryHeader, GeneralEntryRow>(desc, id);
    case 2:
        return entry_movement<VatEntryHeader, VatEntryRow>(desc, id);
    case 3:
        return entry_movement<EuEntryHeader, EuEntryRow>(desc, id);
    case 4:
        return entry_movement<TakingsEntryHeader, TakingsEntryRow>(desc, id);
    default:
        return 0;
    }
}

} // namespace

Result ImportRun::done(int32_t id)
{
    // A dry run leaves before written_ is set, so written() stays false though settle counts the
    // record as imported.
    if (!options_.commit)
        return 0;
    Result written =
        options_.delete_mode ? delete_card_record(*desc_, id) : write_card_record(*desc_, id == 0, id, true);
    written_ = succeeded(written) && !options_.delete_mode;
    updated_ = written_ && id != 0;
    // A new entry has no id from its check, so the descriptor's header supplies it.
    if (written_ && desc_->tag == JournalEntry::tag)
        TRY(make_entry_movement(*desc_, id != 0 ? id : desc_->header.id));
    return written;
}

void ImportRun::write_record(ReportFile& report, Result code, const LineWriter& lines)
{
    if (!report.file)
        return;
    (void)write_report_error(report, code, desc_ ? desc_->tag : Tag());
    if (succeeded(lines(report.file)))
        ++report.lines;
}

namespace {

// A numbered archive's record that carries a number: the server checks a new
// record without its number, so a number in use is looked up here.
bool carries_number(const ArchiveDesc& desc)
{
    for (const ArchiveLayout* layout : stored_archives())
        if (layout->tag == desc.tag) {
            // The whole number must lie within the buffer: at offset 8 it needs at least 12 bytes.
            if (!layout->numbered || desc.master_buf.size() < layout->number_offset + sizeof(int32_t))
                return false;
            int32_t number = 0;
            std::memcpy(&number, desc.master_buf.data() + layout->number_offset, sizeof number);
            return number != 0;
        }
    return false;
}

} // namespace

// Leaves in id what done goes by: 0 for a new record, else the stored one. A record with number
// 120 stored under id 57 skips the check as new and is checked as an update of 57. One without a
// number is checked as new, and looked up only if the server answers that it exists.
Result check_as_new_or_update(ArchiveDesc& desc, int32_t& id, const std::function<Result()>& reread)
{
    id = carries_number(desc) ? stored_id_of(desc) : 0;
    if (failed(id)) { // taken for none, the line would be added beside the record it names
        Result read = id;
        id = 0;
        return read;
    }
    if (id == 0) {
        Result checked = write_card_record(desc, true, 0, false);
        if (!is_duplicate_answer(checked))
            return checked;
        id = stored_id_of(desc);
        // The server said the record exists but no id was found: the server's answer goes back
        // with id 0, not the lookup's code.
        if (id < 1) {
            id = 0;
            return checked;
        }
    }
    if (reread)
        TRY(reread());
    return write_card_record(desc, false, id, false);
}

bool refuse_unreadable(ImportRun& run, ExchangeReader& reader, const LineWriter& lines)
{
    // A copy, because the reader's note is cleared next so that it does not fall on the following
    // record, while the error line still needs the column and text.
    ExchangeReader::Refusal refusal = reader.refusal();
    reader.clear_refusal();
    if (refusal.column == 0)
        return false;
    run.refuse(msg::field_unreadable, [&](FAFileHandle* out) -> Result {
        std::string line = "// Colonna " + std::to_string(refusal.column) + ": \"" + refusal.text + "\"\r\n";
        TRY(FAWriteExact(out, line.data(), static_cast<int32_t>(line.size()), fa_from_position, 0));
        return lines(out);
    });
    return true;
}

// The reader is taken back to from and then returned to where it stood. The writer handed back
// owns a copy of the bytes, so it can still run after the reader has moved on.
LineWriter raw_lines(ExchangeReader& reader, int64_t from)
{
    int64_t to = reader.position();
    std::string bytes;
    if (succeeded(reader.seek(from)))
        for (int64_t at = from; at < to; ++at) {
            Result c = reader.next();
            if (failed(c))
                break;
            bytes += static_cast<char>(c);
        }
    (void)reader.seek(to);
    // The line alone, with the line end a record of the file has.
    size_t first = bytes.find_first_not_of("\r\n");
    // Line ends are cut at the two ends only: CR LF, A, CR LF, CR LF becomes A, CR LF, and bytes
    // of nothing but line ends become empty.
    size_t last = bytes.find_last_not_of("\r\n");
    bytes = first == std::string::npos ? std::string() : bytes.substr(first, last - first + 1) + "\r\n";
    return [bytes](FAFileHandle* out) {
        return FAWriteExact(out, bytes.data(), static_cast<int32_t>(bytes.size()), fa_from_position, 0);
    };
}

Result read_stored_under(ArchiveDesc& desc, int32_t id)
{
    if (!desc.has(ADF_ROWS))
        return VDXGetArchFromRecID(desc.tag, id, desc.master_buf.data(),
                                   static_cast<int32_t>(desc.master_buf.size()));
    TRY(read_card_record(desc, id));
    desc.variant = 0;
    return 0;
}

Result check_delete(ArchiveDesc& desc, int32_t& id)
{
    id = stored_id_of(desc);
    // A negative id is a failed lookup and goes back as its own code; 0 means none was found and
    // becomes the message that the record is missing.
    if (id < 1)
        return id < 0 ? Result{id} : msg::record_to_delete_missing;
    return VDXAskDelete(desc.tag, id);
}

} // namespace velto
