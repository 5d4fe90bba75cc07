/*
 * Writes one archive to a text file and reads such a file back, within the user's rights. An
 * export takes one of two paths: archives with rows go card by card through a map loaded for them,
 * while articles and rowless archives go record by record through the caller's map. Both paths
 * fill the same count and share the scan helpers, so an unreadable card is passed over while a
 * broken scan ends the export. The file is closed before a failure deletes it. An import checks
 * the rights, or leaves that to the mixed replay, and hands the file over.
 */
#include "app/exchange/manual_exchange.h"

#include "app/cards/card_requests.h"
#include "app/exchange/mixed_import.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/shell/users.h"
#include "business/exchange/exchange_maps.h"
#include "database/results.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/files/file_access.h"
#include "platform/text/format.h"
#include "records/article.h"
#include "records/fiscal_document.h"
#include "records/fixed_codes.h"
#include "records/journal_entry.h"
#include "records/open_item.h"
#include "records/program_config.h"
#include "records/stock_movement.h"
#include "storage/exchange/exchange_text.h"

#include <cstring>
#include <vector>

namespace velto {

using namespace literals;

namespace {

// A negative answer counts as granted. Otherwise the whole mask must come back, so a right
// answered only in part is refused.
bool granted(Tag archive, Right right)
{
    int32_t mask = static_cast<int32_t>(right);
    int32_t given = get_user_right(archive, mask);
    return given < 0 || given == mask;
}

void report(Result code, Tag context)
{
    (void)report_error(code, context, {}, 0);
}

// A new file in place of any of that name.
Result create_export_file(const FileSpec& file, FAFileHandle*& handle)
{
    (void)FADeleteFile(&file);
    if (Result created = FACreateFile(&file, Tag("????"), Tag("TEXT")); failed(created)) {
        report(created, Tag("filc"));
        return created;
    }
    handle = FAOpenFile(&file, fa_read | fa_write);
    if (!handle) {
        Result failure = FAGetLastError(nullptr);
        report(failure, Tag("filc"));
        // The last error may hold no failure although no handle came back; GEN_ERR_NOT_FOUND then
        // takes its place, so that the caller cannot take a null handle for success.
        return failed(failure) ? failure : Result{GEN_ERR_NOT_FOUND};
    }
    return 0;
}

// Journal entries the program generated and open items of an entry go out only when all are asked.
bool left_out(const ArchiveDesc& desc, bool all_records)
{
    // With an empty master there is nothing to judge by, so the record stays in the export.
    if (all_records || desc.master_buf.empty())
        return false;
    if (desc.tag == JournalEntry::tag) {
        JournalEntry entry{};
        // A master shorter than the type leaves the remaining fields zero, and the copy does not
        // run past the buffer.
        std::memcpy(&entry, desc.master_buf.data(), std::min(desc.master_buf.size(), sizeof entry));
        return entry.flags.has(JournalEntry::Flags::generated);
    }
    if (desc.tag == OpenItem::tag) {
        OpenItem item{};
        std::memcpy(&item, desc.master_buf.data(), std::min(desc.master_buf.size(), sizeof item));
        // Zero means the item belongs to no entry and goes out; one with entry number 15, say, is
        // held back.
        return item.journal_entry_number != 0;
    }
    return false;
}

// Asked by export_records whatever all_records says. A master shorter than an Article is not
// examined and counts as no kit.
bool is_kit(const ArchiveDesc& desc)
{
    if (desc.tag != Article::tag || desc.master_buf.size() < sizeof(Article))
        return false;
    Article article{};
    std::memcpy(&article, desc.master_buf.data(), sizeof article);
    return static_cast<int>(article.kind) == 2;
}

// Shows nothing unless a progress run is going on. Callers raise the count in the argument itself,
// so it advances either way.
void show_count(std::string_view format, int32_t count)
{
    if (progress_run() == ProgressRun::running)
        show_progress_code(format_text(format, count), 0);
}

// Without a running progress there is nothing to stop, and the export goes on until its scan ends
// or a write fails.
bool stopped()
{
    return progress_run() == ProgressRun::running && is_progress_stopped() != 0;
}

// Keeps the first failure only: after three unreadable cards unread is 3 and unread_cause still
// holds the first one's code.
void passed_over(ManualExportCount& count, Result cause)
{
    if (count.unread++ == 0)
        count.unread_cause = cause;
}

// A scan's step: true with a record, false at the end. A scan that fails
// cannot say what follows the record it could not read: the export ends, and
// says how far it came.
bool scanned(Result step, const ManualExportCount& count, Result& outcome)
{
    if (succeeded(step))
        return true;
    // The end of the scan leaves outcome as it was. Any other failure is stored there, which later
    // makes export_archive_to_file delete the file.
    if (step != db::end_of_scan) {
        (void)report_error(
            step, Tag("IEXP"),
            format_text("Esportazione interrotta dopo %d schede: una scheda non si legge."_w, count.written),
            0);
        outcome = step;
    }
    return false;
}

// A card archive: each card's lines, by key 1.
Result export_cards(ArchiveDesc& desc, FAFileHandle* file, const ManualExportOptions& options,
                    ManualExportCount& count)
{
    ExchangeMap map;
    if (Result loaded = exchange::load_archive_exchange_map(desc.tag, map); failed(loaded)) {
        report(loaded, Tag("IEMO"));
        return loaded;
    }
    // From here on the map is loaded and must be freed, so later failures go into outcome and fall
    // through to the end instead of returning.
    Result outcome = 0;
    if (options.heading_lines) {
        // Descriptions count from 1, and the loop ends at the first one for which the map has no
        // field list. With repeat_master the odd ones, 1 and 3 for instance, are flagged as lines
        // that go on.
        for (int32_t description = 1; succeeded(outcome); ++description) {
            std::vector<std::vector<uint32_t>> paths;
            if (failed(map.field_list(description, &paths)))
                break;
            bool goes_on = options.repeat_master && description % 2 == 1;
            outcome =
                RLWriteExchangeHeaderEx(map, file, description, goes_on ? exchange_line_goes_on : 0, nullptr);
        }
    }
    CardLineOptions lines{.all_rows = options.all_records,
                          .lot_lines = options.lot_lines,
                          .repeat_master = options.repeat_master};
    // After a failed heading no scan is opened; the -1 is not taken for a scan failure because the
    // next test looks at outcome first.
    int32_t scan = succeeded(outcome) ? VDXScanOpen(desc.tag, 1) : Result{-1};
    if (succeeded(outcome) && failed(scan))
        outcome = scan;
    if (succeeded(outcome)) {
        // At least 64 bytes, so that a small or zero master length in the descriptor still gives
        // the scan some room.
        std::vector<unsigned char> record(static_cast<size_t>(std::max(desc.max_master_len, 64)));
        db::KeyPosition position{};
        auto next = [&] {
            return VDXScanNextKey(desc.tag, scan, record.data(), static_cast<int32_t>(record.size()),
                                  &position);
        };
        for (Result step = next(); !stopped() && scanned(step, count, outcome); step = next()) {
            int32_t number = 0;
            // The first four bytes of the scanned record are its number, by which read_card_record
            // then fills desc.
            std::memcpy(&number, record.data(), sizeof number);
            // One bad card costs only itself: the scan has already moved past it and can go on,
            // unlike after a failed scan step.
            if (Result read = read_card_record(desc, number); failed(read)) {
                passed_over(count, read);
                continue;
            }
            if ((options.filter && !options.filter(desc)) || left_out(desc, options.all_records))
                continue;
            if (outcome = write_card_exchange_lines(desc, map, file, 0, lines); failed(outcome)) {
                report(outcome, Tag("IEXP"));
                break;
            }
            show_count("Exp. : %d", ++count.written);
        }
        (void)VDXScanClose(scan);
    }
    RLFreeExchangeMap(map);
    return outcome;
}

// An archive without rows, and the articles: each record by the map of the chosen fields.
Result export_records(ArchiveDesc& desc, FAFileHandle* file, const ExchangeMap& map,
                      const ManualExportOptions& options, ManualExportCount& count)
{
    if (options.heading_lines)
        TRY(RLWriteExchangeHeader(map, file, nullptr));
    // These records go out as variant 0; export_archive_to_file puts the caller's variant back.
    desc.variant = 0;
    fit_exchange_card(desc, 0);
    // The reads below fill this image while the filter and is_kit look at desc, so the image has
    // to lie over desc's own buffers.
    RecordImage master = exchange_master_image(desc);
    auto write_one = [&]() -> Result {
        if (Result written = RLWriteExchangeRecord(map, file, master, nullptr, 0); failed(written)) {
            report(written, desc.tag == FixedCodes::tag ? Tag("exxf") : Tag("IEXP"));
            return written;
        }
        show_count("Exp.: %d", ++count.written);
        return 0;
    };
    // The fixed codes are a single record, read under id 1: no scan is opened and the filter is
    // not asked.
    if (desc.tag == FixedCodes::tag) {
        if (Result read = VDXGetRecordFromRecID(desc.tag, 1, master.data, master.length); failed(read)) {
            report(read, Tag("exxf"));
            return read;
        }
        return write_one();
    }
    int32_t scan = VDXScanArchOpen(desc.tag, 1);
    TRY(scan);
    Result outcome = 0;
    auto next = [&] { return VDXScanArchNext(desc.tag, scan, master.data, master.length); };
    for (Result step = next(); !stopped() && scanned(step, count, outcome); step = next()) {
        if ((options.filter && !options.filter(desc)) || is_kit(desc))
            continue;
        if (outcome = write_one(); failed(outcome))
            break;
    }
    (void)VDXScanClose(scan);
    return outcome;
}

} // namespace

bool may_export_archive(Tag archive)
{
    return granted(archive, Right::consult);
}

// An imported file may bring new records as well as known ones, so both rights are needed at once;
// deleting asks for neither of them.
bool may_import_into_archive(Tag archive, bool delete_mode)
{
    if (delete_mode)
        return granted(archive, Right::remove);
    return granted(archive, Right::add) && granted(archive, Right::modify);
}

bool export_offers_lot_lines(Tag archive)
{
    const auto& handling = company_state().status.lot_handling;
    uint32_t bits = handling.bits();
    // Bit 0x1 offers lot lines for movements alone, bit 0x2 for movements and documents. With bits
    // 1 a fiscal document gets no question; with 2 or 3 both archives do.
    return (archive == StockMovement::tag && (bits & 0x1)) ||
           ((archive == StockMovement::tag || archive == FiscalDocument::tag) && (bits & 0x2));
}

// With 120 written and 2 unread the text has two lines, the second giving the first failure's
// code; with none unread it has only the first line.
std::string manual_export_outcome(const ManualExportCount& count)
{
    std::string text = format_text("Schede esportate: %d", count.written);
    if (count.unread > 0)
        text += format_text("\nNon esportate perché illeggibili: %d (errore %d)."_w, count.unread,
                            count.unread_cause);
    return text;
}

Result export_archive_to_file(ArchiveDesc& desc, const FileSpec& file, const ExchangeMap& map,
                              const ManualExportOptions& options, ManualExportCount& count)
{
    count = {};
    // Refused before the file is created, so an existing file of that name survives.
    if (!may_export_archive(desc.tag)) {
        show_message(msg::right_missing);
        return msg::right_missing;
    }
    // The supermarket chain's article file replaces the articles' export alone.
    if (desc.tag == Article::tag &&
        program_config().extra_flags.has(ProgramConfig::ExtraFlags::supermarket_files))
        return command_not_available();
    FAFileHandle* handle = nullptr;
    TRY(create_export_file(file, handle));
    int variant = desc.variant;
    // Articles go to export_records even when they have rows, because the caller's map reaches
    // only that path; export_cards loads its own.
    Result outcome = desc.has(ADF_ROWS) && desc.tag != Article::tag
                         ? export_cards(desc, handle, options, count)
                         : export_records(desc, handle, map, options, count);
    desc.variant = variant;
    // A failed close counts as a failed export, since the last data may not have been written. It
    // is reported only when nothing failed earlier, so the first cause is the one answered.
    if (Result closed = FACloseFile(handle); succeeded(outcome) && failed(closed)) {
        report(closed, Tag("IEXP"));
        outcome = closed;
    }
    // A file cut short must not travel as if it were whole.
    if (failed(outcome))
        (void)FADeleteFile(&file);
    return outcome;
}

ImportCounts import_archive_from_file(const FileSpec& file, ArchiveDesc* desc, const ExchangeMap* map,
                                      ImportOptions options, bool mixed)
{
    // Forced on whatever the caller passed, so that a mixed import tests the rights for each
    // record's archive.
    options.user_rights = true;
    // Decided before desc is looked at, since a mixed file comes without descriptor or map.
    if (mixed)
        return import_mixed_exchange_file(file, options);
    if (!desc || !may_import_into_archive(desc->tag, options.delete_mode)) {
        show_message(msg::right_missing);
        return {};
    }
    return import_exchange_file(file, *desc, map, options);
}

} // namespace velto
