/*
 * Looks after the open archive through the one Server instance: it marks single facts in stored
 * records, copies a company's records out to checked dump files and back, writes a status text,
 * rebuilds indexes and runs registered data upgrades. The company operations use the current
 * company's number as the record number in each table they touch. Dumps and the status go through
 * one file writer, which replaces a file only once its new content is complete. Upgrades have to
 * be registered before they are applied, and record 1 of CommonData remembers which are done.
 */
#include "database/maintenance.h"

#include "database/archive_file.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "platform/text/checksum.h"
#include "records/common_data.h"
#include "records/company.h"
#include "records/fixed_codes.h"
#include "records/system_status.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace velto::db {

namespace fs = std::filesystem;

namespace {

Server& server()
{
    return Server::instance();
}

// Writes under a .part name beside the target and renames it only after a complete write, so a
// failed write leaves an earlier file as it was.
Result write_text_file(const fs::path& path, const std::string& bytes)
{
    fs::path part = path.string() + ".part";
    TRY(create_owner_only_file(part.string()));
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Closed before the stream is tested, since a full disk may show only when the last buffered
    // bytes are flushed.
    out.close();
    std::error_code error;
    if (out)
        fs::rename(part, path, error);
    if (!out || error) {
        fs::remove(part, error);
        return storage_failure;
    }
    return 0;
}

} // namespace

Result record_backup_done()
{
    if (server().archive_path().empty())
        return not_loaded;
    return server().set_last_backup_day(DTGetToday());
}

Result set_double_year(int32_t flag)
{
    Result company = server().current_company();
    if (failed(company))
        return company;
    Found<SystemStatus> status = find_by_id<SystemStatus>(company);
    if (!status)
        return failed(status.error) ? status.error : no_record;
    // The whole record is put back, so the flag is changed on a copy of what was just read and the
    // other fields keep their values.
    SystemStatus changed = *status;
    changed.flags.set(SystemStatus::Flags::two_years_open, flag != 0);
    Result written = put(changed, company);
    return failed(written) ? written : Result{0};
}

Result restore_backup(const std::string& backup, const std::string& target)
{
    return server().restore_over(backup, target);
}

// ---- Company dumps: a header of our own, then the record as stored -------------------

namespace {

#pragma pack(push, 1)
// Packed to 20 bytes without gaps, because it is written and read as raw memory with the record
// right behind it. The defaults double as the mark and format that read_dump expects.
struct DumpHeader
{
    char mark[4] = {'V', 'T', 'D', 'P'};
    int32_t format = 1;
    uint32_t tag = 0;
    int32_t size = 0;
    uint32_t crc = 0; // of the record
};
#pragma pack(pop)

struct DumpFile
{
    const char* name;
    Tag tag;
    size_t size;
};

// Sizes come from the structs as compiled, so a dump taken when a record had another size fails
// the size test in read_dump.
constexpr std::array<DumpFile, 3> dump_files = {{{"tbut.dump", Company::tag, sizeof(Company)},
                                                 {"syst.dump", SystemStatus::tag, sizeof(SystemStatus)},
                                                 {"cofix.dump", FixedCodes::tag, sizeof(FixedCodes)}}};

Result read_dump(const fs::path& path, const DumpFile& file, Bytes& record)
{
    std::ifstream in(path, std::ios::binary);
    DumpHeader header, expected;
    if (!in)
        return no_archive;
    record.assign(file.size, '\0');
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header) || !in.read(record.data(), file.size))
        return not_an_archive;
    // The peek must meet the end of the file: for a record of 100 bytes the file is exactly 120,
    // and one byte more refuses it. The checksum is compared over the record as dumped, before
    // read_company_dumps exchanges its header.
    bool sound = std::memcmp(header.mark, expected.mark, 4) == 0 && header.format == expected.format &&
                 header.tag == file.tag.value && header.size == static_cast<int32_t>(file.size) &&
                 header.crc == UTCrc32(0, record.data(), record.size()) && in.peek() == EOF;
    return sound ? Result{0} : not_an_archive;
}

} // namespace

Result dump_company_tables(const std::string& folder)
{
    Result company = server().current_company();
    if (failed(company))
        return company;
    std::error_code error;
    fs::create_directories(folder, error);
    for (const DumpFile& file : dump_files) {
        Bytes record(file.size, '\0');
        TRY(VDXGetRecordFromRecID(file.tag, company, record.data(), static_cast<int32_t>(file.size)));
        DumpHeader header;
        header.tag = file.tag.value;
        header.size = static_cast<int32_t>(file.size);
        header.crc = UTCrc32(0, record.data(), record.size());
        Bytes bytes(reinterpret_cast<const char*>(&header), sizeof header);
        TRY(write_text_file(fs::path(folder) / file.name, bytes + record));
    }
    return 0;
}

// All three are read and checked before anything is written.
Result read_company_dumps(const std::string& folder)
{
    Result company = server().current_company();
    if (failed(company))
        return company;
    std::array<Bytes, dump_files.size()> records;
    for (size_t i = 0; i < dump_files.size(); ++i)
        TRY(read_dump(fs::path(folder) / dump_files[i].name, dump_files[i], records[i]));
    // Every early return below comes before the commit, so a get or put that fails on the second
    // record does not commit the first.
    Transaction transaction;
    if (failed(transaction.status()))
        return transaction.status();
    for (size_t i = 0; i < dump_files.size(); ++i) {
        const DumpFile& file = dump_files[i];
        Bytes stored(file.size, '\0');
        TRY(VDXGetRecordFromRecID(file.tag, company, stored.data(), static_cast<int32_t>(file.size)));
        // The stored header says the dump is up to date, so that every field of it is taken.
        records[i].replace(0, sizeof(RecordHeader), stored, 0, sizeof(RecordHeader));
        TRY(VDXPutRecordFromRecID(file.tag, company, records[i].data(), static_cast<int32_t>(file.size)));
    }
    return transaction.commit();
}

// ---- The database status ------------------------------------------------------------

Result dump_db_status(const std::string& folder)
{
    std::string archive = server().archive_path();
    if (archive.empty())
        return not_loaded;
    std::string text = "Archivio: " + archive + "\r\n";
    Result clients = VDXClientNum();
    text += "Postazioni collegate: " + std::to_string(clients) + "\r\n";
    for (int32_t n = 1; n <= clients; ++n) {
        ClientData data;
        // A client whose data cannot be read gets no line, though the count above still includes
        // it.
        if (succeeded(VDXClientDataFromNum(&data, n, 0)))
            text += "  " + std::to_string(data.id) + "  " + data.name + "  azienda " +
                    std::to_string(data.company) + "  richieste " + std::to_string(data.requests) + "\r\n";
    }
    // A failed list returns before the file is touched, so an earlier _status.txt stays.
    ArchiveList list = list_archives();
    if (failed(list.status))
        return list.status;
    for (const ArchiveEntry& entry : list.archives) {
        char line[96];
        std::snprintf(line, sizeof line, "%s %10d schede  modifica %10u  %s\r\n", entry.tag.text().c_str(),
                      entry.records, entry.change_word, entry.shared ? "comune" : "dell'azienda");
        text += line;
    }
    // The list hands out this station's next message once: the status keeps it.
    if (!list.message.empty())
        text += "Messaggio: " + list.message + "\r\n";
    return write_text_file(fs::path(folder) / "_status.txt", text);
}

// ---- Index rebuilds ------------------------------------------------------------------

std::vector<Tag> rebuild_selection(uint32_t mask)
{
    // Slot 0 only keeps the place of the tables button, so that bit k picks buttons[k] directly.
    // Mask 5, bits 0 and 2, gives DBBA and after it the described tables.
    static constexpr Tag buttons[] = {
        Tag(),       Tag("DBCF"), Tag("DBBA"), Tag("DBBZ"), Tag("DBSK"), Tag("DBPN"), Tag("DBPA"),
        Tag("DBCE"), Tag("DBDR"), Tag("DBMC"), Tag("DBIL"), Tag("DBPE"), Tag("DBPM"), Tag("DBMG"),
        Tag("DBMV"), Tag("DBIN"), Tag("DBLI"), Tag("DBCS"), Tag("DBDF"), Tag("DBEF"), Tag("DBOR"),
        Tag("DBAQ"), Tag("DBAG"), Tag("DBPR"), Tag("DBSN"), Tag("DBFD"), Tag("DBAC"), Tag("DBLO"),
        Tag("DBML"), Tag("DBDI"), Tag("DBOF"), Tag("DBPP")};
    std::vector<Tag> tags;
    // The 32 slots match the 32 bits of the mask, so the shift goes up to 31; one slot more would
    // shift past the width of the type.
    for (size_t k = 1; k < std::size(buttons); ++k)
        if (mask & (1u << k))
            tags.push_back(buttons[k]);
    if (mask & 1u)
        for (Tag table : server().described_tables())
            tags.push_back(table);
    return tags;
}

Result rebuild_indexes(uint32_t mask, bool all_companies, int32_t check_level)
{
    // Level 1 passes false to check_store, 2 and above pass true; 0 or less skips the check.
    if (check_level > 0)
        TRY(server().check_store(check_level > 1));
    std::vector<Tag> tags = rebuild_selection(mask);
    for (Tag rows : server().rows_of_archives(tags))
        tags.push_back(rows);
    return server().rebuild_indexes(tags, all_companies);
}

// ---- One-time data upgrades ----------------------------------------------------------

namespace {

std::vector<DataUpgrade>& upgrades()
{
    // Built on first use, so a registration made while other static objects are still being
    // initialised already finds the list.
    static std::vector<DataUpgrade> list;
    return list;
}

} // namespace

void register_data_upgrade(DataUpgrade upgrade)
{
    upgrades().push_back(std::move(upgrade));
}

Result apply_data_upgrades(const AskQuestion& ask)
{
    Found<CommonData> found = find_by_id<CommonData>(1);
    if (failed(found.error))
        return found.error;
    CommonData common = found ? *found : CommonData{};
    for (const DataUpgrade& upgrade : upgrades()) {
        // Due is asked before the question, so the user is not troubled over an upgrade with
        // nothing to do; it stays unmarked and is looked at again on the next call.
        if ((common.upgrades_done.bits() & upgrade.bit) || (upgrade.due && !upgrade.due()))
            continue;
        // A refusal ends the whole run, while upgrades marked earlier in the loop stay marked.
        // Without a callback the question is passed over and the upgrade goes ahead.
        if (upgrade.question && ask && ask(upgrade.question) != 0)
            return -1;
        // The mark is stored after each successful apply, not once at the end, so a failure leaves
        // only this upgrade and the later ones to do. With bits 1 already done, an upgrade of bit
        // 4 stores 5.
        TRY(upgrade.apply ? upgrade.apply() : Result{0});
        common.upgrades_done.set_bits(common.upgrades_done.bits() | upgrade.bit);
        TRY(put(common, found ? 1 : 0));
        // When the first put has just added the record, found must hold it too; otherwise the next
        // round would pass 0 again instead of updating record 1.
        found.record = common;
    }
    return 0;
}

} // namespace velto::db
