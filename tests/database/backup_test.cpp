/*
 * Exercises backup and restore from end to end: copies of an open and of a closed archive, copies
 * that must be refused, file permissions, and the daily automatic run. Most tests add banks with
 * three rows each, write a copy, restore it under another name and open that in place of the
 * fixture's archive to count what came back. The refusal tests forge copies by editing the bytes
 * of a good one, then check that the file at the target kept its contents. The automatic runs are
 * driven by a fixed clock, a settings block and calls to VDXServerIdle().
 */
#include "archive_fixture.h"
#include "database/backup.h"
#include "database/stored_records.h"
#include "earlier_layouts.h"
#include "platform/dates/clock.h"
#include "platform/text/checksum.h"
#include "raw_sql.h"
#include "records/common_data.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <zlib.h>

namespace velto::testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a target that has vanished fails the
// comparison with its expected text.
std::string file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be read straight after.
void write_bytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The third value is the weekday and the fourth the day of the month: 1 for Monday, then 2.
CalendarTime fixed_now()
{
    return CalendarTime{2026, 3, 1, 2, 10, 23, 30, 0}; // Monday 2 March 2026, 10:23:30
}

class Backups : public ArchiveTest
{
protected:
    void TearDown() override
    {
        // The clock and the settings belong to the process, not to the fixture; left in place,
        // they would carry over into the next test.
        set_local_clock(nullptr);
        auto off = settings(false, 0);
        (void)VDXServerSetConfPGM(off.data(), off.size());
        ArchiveTest::TearDown();
    }
    // A bank with three rows, in one request.
    static Result add_bank_with_rows(int n)
    {
        char code[8];
        // Up to 99999 the code has exactly six characters. For 100000 it would be "B100000", which
        // set_text() cuts to "B10000", the code of bank 10000.
        std::snprintf(code, sizeof code, "B%05d", n);
        db::CardOf<Bank, BankRow> card{bank(code), std::vector<BankRow>(3)};
        return db::add_card(card);
    }
    // Opens `file` in place of the test archive.
    void open_instead(const std::string& file)
    {
        db::Server::instance().unload();
        // load() opens whatever file_ names, so the name has to change before the call.
        file_ = file;
        load();
    }
    // Builds a settings block that is zero except for the two values the backup tests need: the
    // switch, a 16-bit value at offset 12, and the time of day in milliseconds since midnight, a
    // 32-bit value at offset 88. Eleven o'clock is 11 * 3600 * 1000 = 39,600,000.
    static std::array<unsigned char, 1202> settings(bool on, uint32_t time)
    {
        std::array<unsigned char, 1202> block{};
        int16_t enabled = on ? 1 : 0;
        std::memcpy(block.data() + 12, &enabled, 2);
        std::memcpy(block.data() + 88, &time, 4);
        return block;
    }
};

TEST_F(Backups, ACopyTakenWhileAnotherThreadWritesRestoresToAConsistentArchive)
{
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    std::thread writer([&] {
        // The writer thread logs in for itself and logs out again when it ends.
        ASSERT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
        for (int n = 1; !stop && n < 100000; ++n)
            if (succeeded(add_bank_with_rows(n)))
                ++written;
        (void)VDXLogout();
    });
    // Waits until there is something to copy, which also gives the lower bound of 20 banks checked
    // after the restore.
    while (written < 20)
        std::this_thread::yield();
    std::string copy = (folder_ / "copy.bkp").string();
    ASSERT_EQ(VDXServerBackup(copy.c_str()), 0);
    // The writer is stopped only once the backup has returned, so it is free to add banks during
    // the whole copy.
    stop = true;
    writer.join();
    EXPECT_EQ(VDXServerBackup(copy.c_str()), db::bad_argument) << "a copy is never overwritten";

    std::string restored = (folder_ / "restored.vtq").string();
    ASSERT_EQ(VDXServerRestore(copy.c_str(), restored.c_str()), 0);
    EXPECT_EQ(VDXServerRestore(copy.c_str(), restored.c_str()), db::bad_argument);
    open_instead(restored);
    int32_t banks = count(Bank::tag);
    EXPECT_GE(banks, 20);
    EXPECT_LT(banks, written.load()) << "the copy is of a moment while the writer went on";
    // Each bank goes in with its three rows in one request, so a copy holding 25 banks must hold
    // 75 rows. Any other number means the copy caught a request half done.
    EXPECT_EQ(count(BankRow::tag), 3 * banks) << "no bank without its rows, no rows without their bank";
    int scanned = 0;
    // Walks the banks through a key and compares with the record count, so that the restored key
    // and the records are seen to agree.
    for (const Bank& b : testing::stored_records<Bank>(1)) {
        (void)b;
        ++scanned;
    }
    EXPECT_EQ(scanned, banks);
}

TEST_F(Backups, ADamagedCopyIsRefusedAndTheFileItWouldReplaceIsUntouched)
{
    ASSERT_GT(add_bank_with_rows(1), 0);
    std::string copy = (folder_ / "copy.bkp").string();
    ASSERT_EQ(VDXServerBackup(copy.c_str()), 0);
    std::string good = file_bytes(copy);
    fs::path target = folder_ / "kept.vtq";
    // Plain text stands in for the file to be replaced; a single changed byte shows in the
    // comparison.
    write_bytes(target, "the bookkeeper's archive");

    struct Case
    {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good, truncated = good.substr(0, good.size() - 10), marked = good, newer = good;
    // A few bytes, not one: one bit of a compressed stream may decode to the same bytes.
    for (size_t i = good.size() / 2; i < good.size() / 2 + 8; ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0xFF);
    marked[0] = 'X';
    newer[8] = 99; // the archive's version
    Case cases[] = {{"bytes of the stream changed", flipped},
                    {"cut short", truncated},
                    {"not our mark", marked},
                    {"a later version", newer},
                    {"shorter than a header", good.substr(0, 50)}};
    for (const Case& c : cases) {
        write_bytes(folder_ / "bad.bkp", c.bytes);
        EXPECT_EQ(db::restore_backup_file((folder_ / "bad.bkp").string(), target.string(), true),
                  db::not_an_archive)
            << c.what;
        EXPECT_EQ(file_bytes(target), "the bookkeeper's archive") << c.what;
        // The restore's working file beside the target must be gone after a refusal too.
        EXPECT_FALSE(fs::exists(target.string() + ".restoring")) << c.what;
    }
    // A copy of an earlier layout would put an archive in place that cannot be opened.
    std::string older = good;
    db::BackupHeader header;
    std::memcpy(&header, older.data(), sizeof header);
    header.archive_version = db::one_records_table_version - 1;
    // The header's CRC covers the bytes before the header_crc field. It is computed again after
    // the version is changed, so the header is sound but for its age and the answer is
    // older_archive, not not_an_archive.
    header.header_crc = UTCrc32(0, &header, offsetof(db::BackupHeader, header_crc));
    std::memcpy(older.data(), &header, sizeof header);
    write_bytes(folder_ / "older.bkp", older);
    EXPECT_EQ(db::restore_backup_file((folder_ / "older.bkp").string(), target.string(), true),
              db::older_archive);
    EXPECT_EQ(file_bytes(target), "the bookkeeper's archive");
    EXPECT_EQ(db::Server::instance().restore_over(copy, file_), db::open_elsewhere)
        << "never the open archive";
    // The same target is now replaced by the good copy, which shows that the refusals above came
    // from the copies and not from the target.
    ASSERT_EQ(db::restore_backup_file(copy, target.string(), true), 0);
    open_instead(target.string());
    EXPECT_EQ(count(Bank::tag), 1);
}

// A copy whose header and stream disagree: the stream expands to far more than
// the header says, or the header's length or CRC is not the stream's. With the
// files of this process held to 1 MiB, a restore that wrote first would fail
// on the limit; it must refuse the copy before it writes.
TEST_F(Backups, ACopyWhoseHeaderAndStreamDisagreeIsRefusedBeforeAnythingIsWritten)
{
    ASSERT_GT(add_bank_with_rows(1), 0);
    std::string copy = (folder_ / "copy.bkp").string();
    ASSERT_EQ(VDXServerBackup(copy.c_str()), 0);
    std::string good = file_bytes(copy);
    db::BackupHeader sound;
    std::memcpy(&sound, good.data(), sizeof sound);
    std::string stream = good.substr(sizeof sound);

    // 64 MiB of zeros, a raw deflate stream of some 64 KiB.
    std::string zeros(64 << 20, '\0'), bomb(compressBound(zeros.size()), '\0');
    z_stream z{};
    // Negative window bits make zlib write a raw deflate stream, without its own header and
    // trailer.
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(bomb.data());
    z.avail_out = static_cast<uInt>(bomb.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    bomb.resize(z.total_out);
    deflateEnd(&z);

    // Joins a header to a stream, setting the stream length and the header's CRC to match. Each
    // forged copy is thus wrong only in the field its case is about, and is not turned away
    // earlier for a bad header CRC.
    auto with = [&](db::BackupHeader header, const std::string& body) {
        header.stream_length = static_cast<int64_t>(body.size());
        header.header_crc = UTCrc32(0, &header, offsetof(db::BackupHeader, header_crc));
        return std::string(reinterpret_cast<const char*>(&header), sizeof header) + body;
    };
    db::BackupHeader longer = sound, other_crc = sound, small = sound;
    longer.length += 1;
    other_crc.crc ^= 1;
    // The header promises 4096 bytes while the stream expands to 64 MiB, or 67,108,864.
    small.length = 4096;
    small.crc = 0;
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {{"a stream far longer than its header", with(small, bomb)},
                          {"a header one byte longer than its stream", with(longer, stream)},
                          {"another CRC", with(other_crc, stream)},
                          {"a stream length that is not the file's", good + "x"}};
    fs::path target = folder_ / "kept.vtq";
    write_bytes(target, "the bookkeeper's archive");
    ASSERT_LT(good.size(), 1u << 20);

    // By default SIGXFSZ ends the process when a write passes the file size limit. Ignored, it
    // leaves the write to fail with an error the test can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    for (const Case& c : cases) {
        write_bytes(folder_ / "bad.bkp", c.bytes);
        rlimit limited = before;
        // Only the soft limit is lowered, so the process may raise it again afterwards. It is in
        // force for the restore alone: the forged copy is written before it, and the checks run
        // after it is lifted.
        limited.rlim_cur = 1 << 20;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        Result restored = db::restore_backup_file((folder_ / "bad.bkp").string(), target.string(), true);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
        EXPECT_EQ(restored, db::not_an_archive) << c.what;
        EXPECT_EQ(file_bytes(target), "the bookkeeper's archive") << c.what;
        EXPECT_FALSE(fs::exists(target.string() + ".restoring")) << c.what;
    }
    signal(SIGXFSZ, SIG_DFL);
}

// The books are nobody else's to read: an archive made, its log, a copy and an
// archive restored from it are the owner's alone, whatever the process's mask.
TEST_F(Backups, ArchivesTheirLogsAndCopiesAreReadableByTheirOwnerOnly)
{
    // With this mask a file created in the usual way would be readable by everyone (0644), so
    // owner-only permissions have to come from the code that makes the files.
    mode_t mask = umask(022);
    std::string made = (folder_ / "nuova.vtqm").string();
    ASSERT_EQ(db::Server::create_archive(made), 0);
    // A write to the open archive, so that its -wal log is there to be checked.
    ASSERT_GT(add_bank_with_rows(1), 0);
    std::string copy = (folder_ / "copia.bkp").string(), restored = (folder_ / "ripristinata.vtqm").string();
    ASSERT_EQ(VDXServerBackup(copy.c_str()), 0);
    ASSERT_EQ(db::restore_backup_file(copy, restored, false), 0);
    umask(mask);
    for (const std::string& path : {made, file_, file_ + "-wal", copy, restored}) {
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << path;
    }
}

TEST_F(Backups, TheAutomaticBackupRunsOnceADayAfterItsTimeKeepsSevenAndNotesTheDay)
{
    set_local_clock(fixed_now);
    // The day of the last backup is kept in the CommonData record, whose archive is not among
    // those of test_archives().
    EXPECT_EQ(db::Server::instance().describe(db::archive_desc_of<CommonData>()), 0);
    fs::path folder = folder_ / "archive_Backup";
    fs::create_directories(folder);
    for (int day = 1; day <= 8; ++day)
        write_bytes(folder /
                        ("archive_202602" + std::string(day < 10 ? "0" : "") + std::to_string(day) + ".bkp"),
                    "old");
    write_bytes(folder / "notes.txt", "not a copy");

    // Eleven o'clock is still ahead of the fixed clock's 10:23:30. Idle answers 0 whether or not
    // it made a copy, so the file itself has to be looked for.
    auto late = settings(true, (11 * 3600) * 1000);
    ASSERT_EQ(VDXServerSetConfPGM(late.data(), late.size()), 0);
    EXPECT_EQ(VDXServerIdle(0), 0);
    EXPECT_FALSE(fs::exists(folder / "archive_20260302.bkp")) << "before its time";

    // Ten o'clock is 36,000,000 ms and the clock stands at 37,410,000, so the backup is due.
    auto due = settings(true, (10 * 3600) * 1000);
    ASSERT_EQ(VDXServerSetConfPGM(due.data(), due.size()), 0);
    ASSERT_EQ(VDXServerIdle(0), 0);
    ASSERT_TRUE(fs::exists(folder / "archive_20260302.bkp"));
    db::BackupHeader header;
    EXPECT_EQ(db::read_backup_header((folder / "archive_20260302.bkp").string(), header), 0);
    EXPECT_EQ(header.day, DayNumber::from_date(2, 3, 2026)->count());

    int copies = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        copies += entry.path().extension() == ".bkp";
    // Eight old copies and the new one make nine; keeping seven removes those of 1 and 2 February.
    // The check on 2 February is therefore the edge of what goes, and notes.txt is no copy and
    // stays.
    EXPECT_EQ(copies, 7);
    EXPECT_FALSE(fs::exists(folder / "archive_20260202.bkp")) << "the oldest go";
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));

    CommonData common;
    ASSERT_EQ(VDXGetRecordFromRecID(CommonData::tag, 1, &common, sizeof common), 0);
    EXPECT_EQ(common.last_backup_date, DayNumber::from_date(2, 3, 2026));
    // A block cut to 36 bytes ends before the time at offset 88 and is refused.
    EXPECT_EQ(VDXServerSetConfPGM(due.data(), 36), db::bad_argument);
}

TEST_F(Backups, AFailedAutomaticBackupIsLoggedToldAndNotRetriedThatDay)
{
    set_local_clock(fixed_now);
    fs::path folder = folder_ / "archive_Backup";
    // A plain file under the folder's name keeps the folder from being made, so the backup fails.
    write_bytes(folder, "a file where the folder should be");
    // Midnight has passed at any time of day, so the backup is due at once.
    auto due = settings(true, 0);
    ASSERT_EQ(VDXServerSetConfPGM(due.data(), due.size()), 0);
    EXPECT_TRUE(failed(VDXServerIdle(0)));
    EXPECT_EQ(VDXServerIdle(0), 0) << "not retried the same day";
    // Two idle calls leave one error record, which confirms that the second did not try again.
    EXPECT_EQ(count(Tag("IERR")), 1);

    SimpleHeader header;
    VDXFillSimpleHeader(&header, Tag(), 18, 0);
    VDXRequest* request = VDXInitNewReq(&header);
    ASSERT_EQ(VDXProcessReq(request), 0);
    auto raw = static_cast<const char*>(VDXGetRAWDataPtr(request));
    int16_t length = 0;
    std::memcpy(&length, raw + 32, 2);
    // The text follows a table of 14-byte entries that starts at offset 34, and its length is the
    // 16-bit value at 32. With no entries it starts at 34, with two at 62. It is copied into a
    // string, as raw points into data of the request destroyed below.
    std::string message(raw + 34 + 14 * request->header.entries(), static_cast<size_t>(length));
    EXPECT_NE(message.find("Backup automatico non riuscito"), std::string::npos) << message;
    (void)VDXDestroyReq(request);
}

TEST_F(Backups, AClosedArchiveCanBeCopiedTooAndItsCopySaysItsLayout)
{
    ASSERT_GT(add_bank_with_rows(1), 0);
    db::Server::instance().unload();
    std::string copy = (folder_ / "closed.bkp").string();
    ASSERT_EQ(db::write_backup(file_, copy), 0);
    // Gathers all names that begin with the copy's name, so a leftover with any suffix, such as a
    // log or a journal, would show up in the list.
    std::vector<std::string> beside;
    for (const auto& file : fs::directory_iterator(folder_))
        if (file.path().filename().string().starts_with("closed.bkp"))
            beside.push_back(file.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"closed.bkp"})
        << "nothing of the work is left beside the copy";
    std::string restored = (folder_ / "restored.vtq").string();
    ASSERT_EQ(db::restore_backup_file(copy, restored, false), 0);
    open_instead(restored);
    EXPECT_EQ(count(BankRow::tag), 3);

    // One of a layout no longer read is refused at the restore, not at the opening.
    db::Server::instance().unload();
    std::string older = (folder_ / "older.vtq").string();
    fs::copy_file(file_, older);
    // Only the version number is lowered; the contents stay as they are. That is enough for the
    // restore to refuse the copy.
    run_raw(older, "PRAGMA user_version = " + std::to_string(db::one_records_table_version - 1));
    std::string older_copy = (folder_ / "older.bkp").string();
    ASSERT_EQ(db::write_backup(older, older_copy), 0);
    EXPECT_EQ(db::restore_backup_file(older_copy, (folder_ / "put_back.vtq").string(), false),
              db::older_archive);

    // One of the layout before is put back as it was and converted at its opening.
    std::string before = (folder_ / "before.vtq").string(), before_copy = (folder_ / "before.bkp").string();
    fs::copy_file(file_, before);
    to_key_ordered_entries(before);
    ASSERT_EQ(db::write_backup(before, before_copy), 0);
    std::string put_back = (folder_ / "put_back.vtq").string();
    ASSERT_EQ(db::restore_backup_file(before_copy, put_back, false), 0);
    // Still in the earlier layout after the restore and no longer after the opening, so it is the
    // opening that converts. The rows, the key and the store check below then show that the
    // conversion lost nothing.
    EXPECT_TRUE(entries_by_key_alone(put_back));
    open_instead(put_back);
    EXPECT_FALSE(entries_by_key_alone(put_back));
    EXPECT_EQ(count(BankRow::tag), 3);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 1, "B00001", 6), 1);
    EXPECT_EQ(db::Server::instance().check_store(true), 0);
}

} // namespace
} // namespace velto::testing
