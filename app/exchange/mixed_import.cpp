/*
 * Replays a change file in which a header line with operation, archive and company index comes
 * before each record's fields. The loop reads a header, finds the descriptor and map, reads the
 * fields into the descriptor's buffers and lets the run settle the deletion, addition or update.
 * The reader's position ties the steps together: a branch that goes on must leave it at the next
 * header, and one that cannot ends the replay.
 */
#include "app/exchange/mixed_import.h"

#include "app/cards/card_requests.h"
#include "app/exchange/card_lines.h"
#include "app/exchange/import_run.h"
#include "app/exchange/manual_exchange.h"
#include "app/shell/company.h"
#include "business/exchange/exchange_maps.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/text/strings.h"
#include "records/article.h"
#include "resources/shell/messages.h"

#include <map>

namespace velto {

namespace {

// Four characters of a header; false at the end.
bool read_chars(ExchangeReader& file, std::string& out, size_t count)
{
    out.clear();
    while (out.size() < count) {
        Result c = file.next();
        if (failed(c))
            return false;
        out += static_cast<char>(c);
    }
    return true;
}

// Past the next line end; false at the file's end.
bool skip_line(ExchangeReader& file)
{
    // Stops at the carriage return; a line feed after it stays unread until
    // read_mixed_record_header skips it.
    for (Result c = file.next();; c = file.next()) {
        if (failed(c))
            return false;
        if (c == '\r')
            return true;
    }
}

// Switches this client's own recording off for the whole replay.
struct RecordingOff
{
    // The replay declares this object first, so it is destroyed last and recording stays off until
    // the run and the maps are gone, on an early return too.
    RecordingOff() { (void)VDXSetAutoExpMode(0); }
    ~RecordingOff() { (void)VDXSetAutoExpMode(-1); }
};

// The maps of the archives met, each loaded once.
class Maps
{
public:
    ~Maps()
    {
        for (auto& [tag, map] : maps_)
            RLFreeExchangeMap(map);
    }
    const ExchangeMap* of(Tag archive)
    {
        auto found = maps_.find(archive.value);
        if (found != maps_.end())
            return &found->second;
        // The entry is made first and filled in place. A map that fails to load is erased, so the
        // destructor does not free it and a later record tries again. Pointers already given out
        // stay valid, since std::map does not move its elements.
        ExchangeMap& map = maps_[archive.value];
        if (failed(exchange::load_archive_exchange_map(archive, map))) {
            maps_.erase(archive.value);
            return nullptr;
        }
        return &map;
    }

private:
    std::map<uint32_t, ExchangeMap> maps_;
};

} // namespace

// A line "#MOD", tab, four characters of archive, tab, "2" and a carriage return gives operation
// "#MOD" and company_index 2. Line feeds left from the line before are skipped first. A missing
// second tab gives -1, though the rest of the line is still consumed.
Result read_mixed_record_header(ExchangeReader& file, MixedRecordHeader& header)
{
    Result c = file.next();
    while (c == '\n')
        c = file.next();
    if (failed(c) || c != '#')
        return -1;
    std::string rest;
    if (!read_chars(file, rest, 3))
        return -1;
    header.operation = "#" + rest;
    if (file.next() != '\t')
        return -1;
    std::string tag;
    if (!read_chars(file, tag, 4))
        return -1;
    header.archive = Tag::from_text(tag);
    Result result = file.next() == '\t' ? Result{0} : Result{-1};
    std::string index;
    for (c = file.next(); succeeded(c) && c != '\r'; c = file.next())
        if (c != '\n')
            index += static_cast<char>(c);
    header.company_index = UTParseInteger(index, nullptr, 0);
    return result;
}

// With company 1 open, a record marked 2 is passed over in an archive kept per company but applied
// in a shared one.
bool applies_to_open_company(Tag archive, int32_t index)
{
    return index == company_state().company_index || !archive_per_company(archive);
}

ImportCounts import_mixed_exchange_file(const FileSpec& file, const ImportOptions& options)
{
    RecordingOff recording_off;
    ImportRun run(file, options);
    FAFileHandle* input = FAOpenFile(&file, fa_read);
    if (!input) {
        (void)report_error(FAGetLastError(nullptr), Tag("filo"), {}, 0);
        return run.finish(Tag("IMAU"), Tag(), "Schede importate: %d, Errori: %d, Warning: %d");
    }
    run.start(input);
    ExchangeReader reader(input);
    Maps maps;
    MixedRecordHeader header;
    while (!run.stopped() && read_mixed_record_header(reader, header) >= 0) {
        ArchiveDesc* desc = applies_to_open_company(header.archive, header.company_index)
                                ? get_archive_desc(header.archive)
                                : nullptr;
        const ExchangeMap* map = desc ? maps.of(header.archive) : nullptr;
        if (!map) {
            // The header is already read; one more line is passed over and the next header is
            // expected right after it.
            if (!skip_line(reader))
                break;
            continue;
        }
        run.bind(*desc);
        desc->variant = 0;
        desc->row_count = 0;
        fit_exchange_card(*desc, 0);
        RecordImage master = exchange_master_image(*desc);
        RLClearRecord(master);
        int32_t description = exchange_default_list;
        if (header.archive == Article::tag) {
            // For an article, a number ahead of the fields chooses their description. It is read
            // before start is taken, so that reread can return to start with the same description.
            description = RLReadExchangeRecordNumber(*map, reader);
            if (description < 1)
                break;
        }
        int64_t start = reader.position();
        reader.clear_refusal();
        if (failed(RLReadExchangeRecordAs(*map, reader, master, nullptr, nullptr, description)))
            break;
        run.step(reader);
        if (refuse_unreadable(run, reader, raw_lines(reader, start)))
            continue;
        // Loads the stored record, then reads the file's fields again, so that they land on it
        // instead of on the cleared one. The reader ends past the record once more, where the next
        // header is expected.
        auto reread = [&]() -> Result {
            TRY(read_stored_under(*desc, stored_id_of(*desc)));
            TRY(reader.seek(start));
            return RLReadExchangeRecordAs(*map, reader, master, nullptr, nullptr, description);
        };
        const std::string& operation = header.operation;
        // An unknown operation is ignored only after its fields were read, so the reader is
        // already past them.
        if (operation != "#ADD" && operation != "#MOD" && operation != "#DEL")
            continue;
        run.set_delete_mode(operation == "#DEL");
        // Tested per record because the archive can change with each header; a refusal does not
        // stop the replay.
        if (options.user_rights && !may_import_into_archive(header.archive, operation == "#DEL")) {
            run.refuse(msg::right_missing, [&](FAFileHandle* out) {
                return RLWriteExchangeRecord(*map, out, master, nullptr, 0);
            });
            continue;
        }
        (void)run.settle(
            [&](int32_t& id) -> Result {
                if (operation == "#DEL")
                    return check_delete(*desc, id);
                // An addition is written from the cleared record and the file's fields; only a
                // modification is given reread.
                if (operation == "#ADD")
                    return write_card_record(*desc, true, 0, false);
                return check_as_new_or_update(*desc, id, reread);
            },
            [&](FAFileHandle* out) { return RLWriteExchangeRecord(*map, out, master, nullptr, 0); });
    }
    (void)FACloseFile(input);
    return run.finish(Tag("IMAU"), Tag(), "Schede importate: %d, Errori: %d, Warning: %d");
}

} // namespace velto
