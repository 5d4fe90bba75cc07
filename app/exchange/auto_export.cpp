/*
 * Appends records to one exchange file per archive and keeps, in the system status, the number of
 * the last one exported. ExchangeAppender does the writing: open, any number of appends, close. A
 * single card goes through it from its descriptor, or from bytes lent to the archive's shared
 * descriptor for the time of the call. The pending export walks the keys after the mark, sends
 * each card through one appender and then stores how far it got.
 */
#include "app/exchange/auto_export.h"

#include "app/cards/card_requests.h"
#include "app/exchange/card_lines.h"
#include "app/exchange/exchange_folders.h"
#include "app/idocs/idoc_exports.h"
#include "app/shell/company.h"
#include "app/shell/settings.h"
#include "business/exchange/exchange_files.h"
#include "business/exchange/exchange_maps.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "records/journal_entry.h"
#include "records/program_config.h"
#include "records/stock_movement.h"
#include "storage/exchange/exchange_text.h"

#include <cstring>

namespace velto {

namespace {

void report(Result code, Tag context)
{
    (void)report_error(code, context, {}, 0);
}

// Beside the archive when the outgoing folder cannot be made.
FileSpec exchange_file_spec(Tag archive)
{
    FileSpec place = get_archive_spec();
    if (std::optional<FileSpec> folder = outgoing_folder(true))
        place = *folder;
    FileSpec file;
    (void)file_in(place, exchange::exchange_file_name(archive), file);
    return file;
}

bool sends_entries_as_idocs(Tag archive)
{
    // Only journal entries can go out as IDocs, and only with the program's flag on; other
    // archives use their exchange map.
    return archive == JournalEntry::tag && program_config().flags.has(ProgramConfig::Flags::idoc_exports);
}

// The status as the server holds it now with the archive's mark at `number`.
Result store_mark(Tag archive, int32_t number)
{
    SystemStatus fresh = company_state().status;
    // The whole status is written back, so it is refreshed first: otherwise an old local copy
    // would overwrite what changed on the server since. The local copy is replaced only once the
    // write has succeeded.
    TRY(VDXUpdate_Local_Systatus(&fresh, sizeof fresh));
    int32_t* mark = last_exported(fresh, archive);
    if (!mark || *mark == number)
        return 0;
    *mark = number;
    TRY(VDXWrite_Systatus(&fresh, sizeof fresh));
    company_state().status = fresh;
    return 0;
}

} // namespace

// Points into the status passed in, so writing through it changes that copy alone and it must not
// outlive it. Null for an archive that keeps no mark.
int32_t* last_exported(SystemStatus& status, Tag archive)
{
    struct Mark
    {
        Tag archive;
        int32_t SystemStatus::*word;
    };
    static constexpr Mark marks[] = {
        {Tag("DBPN"), &SystemStatus::last_exported_journal_number},
        {Tag("DBMV"), &SystemStatus::last_exported_movement_number},
        {Tag("DBDF"), &SystemStatus::last_exported_document_number},
        {Tag("DBOR"), &SystemStatus::last_exported_customer_order_number},
        {Tag("DBAQ"), &SystemStatus::last_exported_supplier_order_number},
        {Tag("DBSN"), &SystemStatus::last_exported_receipt_number},
        {Tag("DBLO"), &SystemStatus::last_exported_lot_number},
        {Tag("DBOF"), &SystemStatus::last_exported_offer_number},
    };
    for (const Mark& mark : marks)
        if (mark.archive == archive)
            return &(status.*mark.word);
    return nullptr;
}

// Covers the early returns between open and close, so that the file and the map are released there
// too.
ExchangeAppender::~ExchangeAppender()
{
    (void)close();
}

Result ExchangeAppender::open(Tag archive)
{
    idocs_ = sends_entries_as_idocs(archive);
    FileSpec spec = exchange_file_spec(archive);
    // An existing file is opened as it is, keeping the records already in it; one is created only
    // when that fails, and then opened in turn.
    file_ = FAOpenFile(&spec, fa_read | fa_write);
    if (!file_) {
        if (Result created = FACreateFile(&spec, Tag("????"), Tag("TEXT")); failed(created)) {
            report(created, Tag("filc"));
            return created;
        }
        file_ = FAOpenFile(&spec, fa_read | fa_write);
        if (!file_) {
            Result failure = FAGetLastError(nullptr);
            report(failure, Tag("filc"));
            return failed(failure) ? failure : Result{GEN_ERR_NOT_FOUND};
        }
    }
    // New records go after those already there; from the start they would overwrite them.
    if (Result end = FASetFilePos(file_, fa_from_end, 0); failed(end)) {
        report(end, Tag("fieo"));
        return end;
    }
    // IDocs need no map, so `map_loaded_` stays false and `close` has no map to free.
    if (idocs_)
        return 0;
    if (Result loaded = exchange::load_archive_exchange_map(archive, map_); failed(loaded)) {
        report(loaded, Tag("IEMO"));
        return loaded;
    }
    map_loaded_ = true;
    return 0;
}

Result ExchangeAppender::append(ArchiveDesc& desc)
{
    if (!file_ || (!map_loaded_ && !idocs_))
        return GEN_ERR_NOT_READY;
    Result written = 0;
    if (idocs_) {
        written = write_entry_idoc(desc, file_);
    } else if (desc.has(ADF_ROWS)) {
        written = write_card_exchange_lines(desc, map_, file_, 0, {});
    } else {
        // The variant is zero only while the master is written. It is put back before the result
        // is looked at, so a failed write leaves the descriptor as it was.
        int variant = desc.variant;
        desc.variant = 0;
        written = RLWriteExchangeRecord(map_, file_, exchange_master_image(desc), nullptr, 0);
        desc.variant = variant;
    }
    if (failed(written))
        report(written, Tag("IEXP"));
    return written;
}

// May be called twice: the flag and the handle are cleared, so the destructor's call after an
// explicit close finds nothing to do and returns 0.
Result ExchangeAppender::close()
{
    if (map_loaded_)
        RLFreeExchangeMap(map_);
    map_loaded_ = false;
    Result closed = file_ ? FACloseFile(file_) : Result{0};
    file_ = nullptr;
    if (failed(closed))
        report(closed, Tag("IEXP"));
    return closed;
}

Result append_exchange_record(ArchiveDesc& desc)
{
    ExchangeAppender appender;
    TRY(appender.open(desc.tag));
    TRY(appender.append(desc));
    // Closed here rather than by the destructor, so that a failure in closing reaches the caller.
    return appender.close();
}

namespace {

// The card the descriptor holds, put back after the descriptor served another.
class CardHeld
{
public:
    explicit CardHeld(ArchiveDesc& desc)
        : desc_(desc), variant_(desc.variant), master_(desc.master_buf), rows_(desc.rows_buf),
          row_count_(desc.row_count), record_id_(desc.record_id)
    {}
    // Runs on every way out of the function that holds the card, so a failed export also gives the
    // descriptor back.
    ~CardHeld()
    {
        desc_.variant = variant_;
        desc_.master_buf = std::move(master_);
        desc_.rows_buf = std::move(rows_);
        desc_.row_count = row_count_;
        desc_.record_id = record_id_;
    }
    CardHeld(const CardHeld&) = delete;
    CardHeld& operator=(const CardHeld&) = delete;

private:
    ArchiveDesc& desc_;
    int32_t variant_;
    std::vector<unsigned char> master_, rows_;
    int32_t row_count_, record_id_;
};

} // namespace

Result append_built_card(Tag archive, int16_t variant, std::span<const unsigned char> master,
                         std::span<const unsigned char> rows, size_t row_size)
{
    ArchiveDesc* desc = get_archive_desc(archive);
    if (!desc || variant < 0 || variant >= max_record_variants || row_size == 0)
        return GEN_ERR_BAD_PARAM;
    CardHeld held(*desc);
    auto index = static_cast<size_t>(variant);
    desc->variant = variant;
    desc->record_id = 0;
    // The buffer is at least the archive's master length, filled up with zeros: 100 bytes given
    // for a length of 128 leave 28 zero bytes at the end.
    desc->master_buf.assign(
        std::max<size_t>(master.size(), static_cast<size_t>(std::max(desc->master_len[index], 0))), 0);
    std::copy(master.begin(), master.end(), desc->master_buf.begin());
    // Rows lie at the archive's own row size, which may differ from the built ones'.
    size_t stride = desc->row_len[index] > 0 ? static_cast<size_t>(desc->row_len[index]) : row_size;
    // Bytes that do not fill a whole row are dropped. With 120 bytes in rows of 40 and a stride of
    // 48, 3 rows take 144 bytes, each ending in 8 zeros; with a smaller stride each row is cut to
    // it.
    size_t count = rows.size() / row_size;
    desc->rows_buf.assign(count * stride, 0);
    for (size_t i = 0; i < count; ++i)
        std::copy_n(rows.begin() + static_cast<ptrdiff_t>(i * row_size), std::min(row_size, stride),
                    desc->rows_buf.begin() + static_cast<ptrdiff_t>(i * stride));
    desc->row_count = static_cast<int32_t>(count);
    return append_exchange_record(*desc);
}

Result export_pending_records(Tag archive)
{
    SystemStatus fresh = company_state().status;
    TRY(VDXUpdate_Local_Systatus(&fresh, sizeof fresh));
    company_state().status = fresh;
    int32_t* mark = last_exported(fresh, archive);
    ArchiveDesc* desc = get_archive_desc(archive);
    if (!mark || !desc)
        return 0;
    int32_t exported = *mark;
    Result outcome = 0;
    int32_t scan = VDXScanOpen(archive, 1);
    if (succeeded(scan)) {
        ExchangeAppender appender;
        // At least 4 bytes, as the record's number is copied from its first four.
        std::vector<unsigned char> record(static_cast<size_t>(std::max(desc->master_len[0], 4)));
        // A mark of 120 starts the search at 121.
        int32_t from = exported + 1;
        db::KeyPosition position{};
        Result step = VDXScanLocateKey(archive, scan, &from, sizeof from, record.data(),
                                       static_cast<int32_t>(record.size()), &position);
        bool opened = false;
        for (; succeeded(step); step = VDXScanNextKey(archive, scan, record.data(),
                                                      static_cast<int32_t>(record.size()), &position)) {
            int32_t number = 0;
            std::memcpy(&number, record.data(), sizeof number);
            StockMovement movement{};
            if (archive == StockMovement::tag) {
                std::memcpy(&movement, record.data(), std::min(record.size(), sizeof movement));
                if (movement.flags.has(StockMovement::Flags::automatic)) {
                    exported = number; // the receiver makes it again from its document
                    continue;
                }
            }
            // The scanned record serves only for the number and the movement's flags; the card to
            // send is read afresh into the descriptor.
            if (Result read = read_card_record(*desc, number); failed(read)) {
                report(read, Tag("xxxx"));
                outcome = read;
                break;
            }
            // The file is opened at the first card to send, so a run with nothing to send does not
            // create one.
            if (!opened) {
                if (outcome = appender.open(archive); failed(outcome))
                    break;
                opened = true;
            }
            if (outcome = appender.append(*desc); failed(outcome))
                break;
            // Moves on only after the card was appended. If 121 and 122 go out and 123 fails, the
            // mark becomes 122 and the next run begins again at 123.
            exported = number;
        }
        if (opened && succeeded(outcome))
            outcome = appender.close();
        (void)VDXScanClose(scan);
    }
    // Stored even when the loop stopped on a failure, or the cards already appended would be sent
    // again. That failure is still the answer, ahead of one in storing.
    Result stored = store_mark(archive, exported);
    return failed(outcome) ? outcome : stored;
}

} // namespace velto
