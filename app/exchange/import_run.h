#pragma once
// What the import engine and the replay of the change file share: one run's
// reports, counters and progress, and the check that tells a new record from
// an update.

#include "app/exchange/import_engine.h"
#include "app/shell/archive_desc.h"
#include "database/db.h"
#include "platform/files/file_access.h"

#include <functional>
#include <optional>
#include <string_view>

namespace velto {

FileSpec report_spec(const FileSpec& file, std::string_view extension);

// Writes a record's lines into a report, in the form the file had.
using LineWriter = std::function<Result(FAFileHandle*)>;

// While it is on, the server keeps the numbers a file gives its records, so
// that a used number is an update and a new one stays; figures are its own.
struct ServerImportMode
{
    ServerImportMode();
    ~ServerImportMode();
    ServerImportMode(const ServerImportMode&) = delete;
    ServerImportMode& operator=(const ServerImportMode&) = delete;
};

class ImportRun
{
public:
    ImportRun(const FileSpec& file, const ImportOptions& options);

    void bind(ArchiveDesc& desc) { desc_ = &desc; }
    ArchiveDesc& desc() { return *desc_; }
    const ImportOptions& options() const { return options_; }
    // The change file names the operation record by record.
    void set_delete_mode(bool on) { options_.delete_mode = on; }

    bool stopped() const;
    // The error report opens with the input file.
    void start(FAFileHandle* input);
    void step(const ExchangeReader& reader);

    // The record in the descriptor checked by `check` (which names the stored
    // id it updates or deletes), then written, deleted, or in a dry run left.
    Result settle(const std::function<Result(int32_t& id)>& check, const LineWriter& lines);
    // A record the run could not take, reported and counted; one counted as
    // imported already (its lots failed after it was written) moves to the errors.
    void refuse(Result code, const LineWriter& lines, bool counted_as_imported = false);

    bool written() const { return written_; }
    bool updated() const { return updated_; }
    const ImportCounts& counts() const { return counts_; }

    // Closes the reports; journals the counts under `journal` and `archive`,
    // or shows them in a box worded by `box`.
    ImportCounts finish(Tag journal, Tag archive, std::string_view box);

private:
    bool windowed() const;
    Result done(int32_t id);
    static void take_server_messages(ReportFile& report);
    void write_record(ReportFile& report, Result code, const LineWriter& lines);

    const FileSpec& file_;
    ServerImportMode import_mode_;
    // A file is written in one transaction; a record refused inside it takes back only its own request.
    std::optional<db::Transaction> transaction_;
    ArchiveDesc* desc_ = nullptr;
    ImportOptions options_;
    ImportReports reports_;
    ImportCounts counts_;
    bool written_ = false;
    bool updated_ = false;
};

// A record whose field took no value from its text, refused: its error line,
// the column and text that were refused, then the record as the file had it.
// True when the reader noted such a field.
bool refuse_unreadable(ImportRun& run, ExchangeReader& reader, const LineWriter& lines);
// The bytes of the file from `from` to where the reader stands, the reader left there.
LineWriter raw_lines(ExchangeReader& reader, int64_t from);

// The record checked as new; when the server answers that it exists, as the
// update of the stored one, after `reread` (when given) has laid the line over it.
[[nodiscard]] Result check_as_new_or_update(ArchiveDesc& desc, int32_t& id,
                                            const std::function<Result()>& reread);
[[nodiscard]] Result check_delete(ArchiveDesc& desc, int32_t& id);
// The stored record of `id` in the master buffer, and a card's rows beside it,
// so that an update from a line of master fields keeps what the line does not name.
[[nodiscard]] Result read_stored_under(ArchiveDesc& desc, int32_t id);

} // namespace velto
