/*
 * Checks the journal file byte by byte and through its own calls: a 104-byte file header, then
 * entries with a 36-byte header and optional data, then a stop record. Every entry holds its own
 * length and the distance back to the record before it, so a LogCursor can walk both ways. The
 * fixture creates and opens a fresh journal under a fixed clock; tests then append, read the raw
 * bytes from disk, or close the journal, replace its bytes with a damaged copy and open it again.
 * Opening gives 0 for a clean journal and 1 for one that needs LGRecover.
 */
#include "file_size_limit.h"
#include "platform/dates/clock.h"
#include "platform/files/log_file.h"
#include "platform/files/temp_folder.h"
#include "platform/text/checksum.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>

namespace velto {
namespace {

using testing::TempFolder;

// Tuesday 10 March 2026, 09:30:15.250. The fixed time makes the stored dates and checksums
// predictable; the 250 milliseconds do not reach the journal, as the header test shows.
CalendarTime fixed_clock()
{
    return CalendarTime{2026, 3, 2, 10, 9, 30, 15, 250};
}

// Reads four bytes with the highest first: 00 00 00 68 gives 104. The range is not checked, so the
// text must hold at least at + 4 bytes.
uint32_t big_endian_word(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    // The cast to uint8_t matters: where char is signed, a byte of 0x80 or more would otherwise
    // spread its sign over the higher bits.
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The CRC as an independent reader computes it: the image with its numbers turned to native order.
uint32_t native_crc(std::string image, std::initializer_list<std::pair<size_t, size_t>> numbers,
                    size_t covered)
{
    // Each pair is the offset and width of a number. Reversing it turns big-endian into native
    // order on a little-endian machine; the image is a copy, so the caller's bytes stay as they
    // are.
    for (auto [at, width] : numbers)
        std::reverse(image.begin() + static_cast<ptrdiff_t>(at),
                     image.begin() + static_cast<ptrdiff_t>(at + width));
    // The covered length stops before the checksum itself: 100 of the 104 header bytes, and 32 of
    // the 36 in an entry.
    return UTCrc32(0, image.data(), covered);
}

// Only a view: the text must live until the call that uses the span has returned. A temporary
// string inside the same call expression does.
std::span<const std::byte> bytes_of(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

using testing::FileSizeLimit;

// A fresh journal in its own folder, opened.
class Journal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock must be fixed before the file is created, since the header takes its creation
        // time then.
        set_local_clock(fixed_clock);
        ASSERT_EQ(LGCreateFile(&spec, 'OWNR', "Giornale di prova", Tag("VELT"), Tag("#LOG"), 0), 0);
        ASSERT_EQ(LGOpenFile(&log, &spec), 0);
    }
    void TearDown() override { set_local_clock(nullptr); }

    // Reads what is on disk even while the journal is open, so a test can look at the state that a
    // sudden end of the program would leave.
    std::string bytes() const { return folder.read("giornale.log"); }
    void replace_bytes(const std::string& bytes) const { folder.write("giornale.log", bytes); }
    // Reopens the journal from what is on disk now.
    Result reopen()
    {
        (void)LGCloseFile(&log);
        // The result tells how the journal was left: 0 when it was closed cleanly, 1 when it needs
        // recovery.
        return LGOpenFile(&log, &spec);
    }
    std::vector<uint16_t> kinds_forward()
    {
        std::vector<uint16_t> kinds;
        LogCursor cursor;
        Result result;
        // The bound keeps a circular chain from hanging the test; the result is then still 0 and
        // the check for 1 below fails.
        while ((result = LGNextEntry(&log, &cursor)) == 0 && kinds.size() < 1000)
            kinds.push_back(cursor.entry.kind);
        EXPECT_EQ(result, 1);
        return kinds;
    }

    TempFolder folder;
    FileSpec spec = folder.spec("giornale.log");
    LogFile log;
};

TEST_F(Journal, ANewJournalIsItsHeaderAndAStopRecord)
{
    ASSERT_EQ(LGCloseFile(&log), 0);
    std::string file = bytes();
    // 104 bytes of file header and 36 of stop record.
    ASSERT_EQ(file.size(), 140u);
    EXPECT_EQ(file.substr(0, 4), "#LOG");
    EXPECT_EQ(big_endian_word(file, 8), 0u); // closed cleanly
    EXPECT_EQ(big_endian_word(file, 24), uint32_t('OWNR'));
    EXPECT_EQ(file.substr(28, 18), std::string("Giornale di prova") + '\0');
    EXPECT_EQ(big_endian_word(file, 92), 0u);
    // The position of the stop record, which is right behind the header while there are no
    // entries.
    EXPECT_EQ(big_endian_word(file, 96), 104u);
    // Date-times are stored as they are in memory: 10 March 2026 at 09:30:15.
    DateTime created;
    // Copied because a DateTime need not be aligned at offset 12. Unlike the numbers it is not
    // turned, so it is missing from the list given to native_crc.
    std::memcpy(&created, file.data() + 12, 6);
    EXPECT_EQ(created.day, DayNumber::from_date(10, 3, 2026));
    EXPECT_EQ(created.time.milliseconds(), (9 * 3600 + 30 * 60 + 15) * 1000u);
    EXPECT_EQ(big_endian_word(file, 100),
              native_crc(file.substr(0, 104), {{0, 4}, {4, 4}, {8, 4}, {24, 4}, {92, 4}, {96, 4}}, 100));

    std::string stop = file.substr(104);
    EXPECT_EQ(stop.substr(0, 4), "#STP");
    // The distance back to the record before. The first record points back 104 bytes, to the start
    // of the file; the total length after it is 0 in a stop record.
    EXPECT_EQ(big_endian_word(stop, 4), 104u);
    EXPECT_EQ(big_endian_word(stop, 8), 0u);
    EXPECT_EQ(big_endian_word(stop, 32),
              native_crc(stop, {{0, 4}, {4, 4}, {8, 4}, {18, 2}, {20, 4}, {24, 4}, {28, 4}}, 32));

    EXPECT_NE(LGCreateFile(&spec, 0, "", Tag(), Tag(), 0), 0); // exists
    EXPECT_EQ(LGCreateFile(&spec, 0, std::string(80, 'x'), Tag(), Tag(), log_replace_existing), 0);
    // The 80 letters are cut to 63, so that the 64-byte field still ends in a NUL.
    EXPECT_EQ(bytes().substr(28, 64), std::string(63, 'x') + '\0');
}

TEST_F(Journal, AppendingMovesTheStopRecordAndMarksTheFile)
{
    ASSERT_EQ(LGAppendEvent(&log, 'FILS', 7, 12, -5), 0);
    std::string file = bytes();
    // 104 + 36 + 36. The entry takes the place of the old stop record at 104 and a new stop record
    // follows it at 140.
    ASSERT_EQ(file.size(), 176u);
    // The mark stays in the file until a flush or a close; this is how a later open knows that the
    // program ended in between.
    EXPECT_EQ(big_endian_word(file, 8), log_being_written);
    EXPECT_EQ(file.substr(104, 4), "#ENT");
    EXPECT_EQ(big_endian_word(file, 108), 104u);
    EXPECT_EQ(big_endian_word(file, 112), 36u);
    // The kind is two bytes at offset 18 of the entry, 104 + 18 = 122, with the high byte first.
    EXPECT_EQ(file.substr(122, 2), std::string("\0\x0C", 2));
    EXPECT_EQ(big_endian_word(file, 124), 7u);
    EXPECT_EQ(big_endian_word(file, 128), uint32_t('FILS'));
    EXPECT_EQ(big_endian_word(file, 132), uint32_t(-5));
    EXPECT_EQ(file.substr(140, 4), "#STP");
    // The new stop record points back over the 36 bytes of the entry before it.
    EXPECT_EQ(big_endian_word(file, 144), 36u);
    int32_t end = 0;
    ASSERT_EQ(LGGetEndPosition(&log, &end), 0);
    // The end is where the stop record stands, which is also where the next entry will begin.
    EXPECT_EQ(end, 140);

    ASSERT_EQ(LGFlushFile(&log), 0);
    // Flushing clears the mark and brings the stop position in the header up to date, while the
    // journal stays open.
    EXPECT_EQ(big_endian_word(bytes(), 8), 0u);
    EXPECT_EQ(big_endian_word(bytes(), 96), 140u);
}

TEST_F(Journal, EntriesWalkBothWaysAndGiveTheirData)
{
    // The pieces are stored one after another as a single data block of 9 + 13 + 7 = 29 bytes.
    const std::span<const std::byte> pieces[] = {bytes_of("prefisso|"), bytes_of("record nuovo|"),
                                                 bytes_of("vecchio")};
    ASSERT_EQ(LGAppendEntry(&log, 'FILS', 1, 65, pieces), 0);
    int32_t begin = 0;
    ASSERT_EQ(LGAppendMark(&log, log_unit_begin, 'FILS', &begin), 0);
    // Entries follow each other without padding, so this one starts at the odd position 169.
    EXPECT_EQ(begin, 104 + 36 + 29);
    ASSERT_EQ(LGAppendData(&log, 0, 2, 64, bytes_of("solo")), 0);
    ASSERT_EQ(reopen(), 0);

    LogCursor cursor;
    ASSERT_EQ(LGNextEntry(&log, &cursor), 0);
    EXPECT_EQ(cursor.position, 104);
    EXPECT_EQ(cursor.data_length, 29);
    ASSERT_EQ(LGReadEntry(&log, &cursor, 0, log_read_data, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cursor.data), 29), "prefisso|record nuovo|vecchio");
    // The limit also lowers data_length in the cursor. The next step must still pass over all 29
    // bytes, so it cannot rely on that field.
    ASSERT_EQ(LGReadEntry(&log, &cursor, 0, log_read_data, 8), 0);
    EXPECT_EQ(cursor.data_length, 8);
    ASSERT_EQ(LGNextEntry(&log, &cursor), 0);
    // A begin mark stores its own position as its first value, and that position then serves as
    // the number of the unit.
    EXPECT_EQ(cursor.entry.value1, uint32_t(begin));
    EXPECT_EQ(cursor.entry.value2, uint32_t('FILS'));
    // A mark has no data, and asking for some is a wrong call, not an empty result.
    EXPECT_EQ(LGReadEntry(&log, &cursor, 0, log_read_data, 0), GEN_ERR_BAD_PARAM);
    ASSERT_EQ(LGNextEntry(&log, &cursor), 0);
    EXPECT_EQ(LGNextEntry(&log, &cursor), 1);
    EXPECT_EQ(cursor.position, log_past_last);
    // Past the last entry the cursor stays where it is, and stepping back from there gives the
    // last entry again.
    EXPECT_EQ(LGNextEntry(&log, &cursor), 1);

    std::vector<int32_t> back;
    Result result;
    while ((result = LGPrevEntry(&log, &cursor)) == 0)
        back.push_back(cursor.position);
    // Running out backwards gives 2, where running out forwards gives 1.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(back, (std::vector<int32_t>{begin + 36, begin, 104}));

    ASSERT_EQ(LGAppendMark(&log, log_file_mark, 77), 0);
    LGSeekEnd(&cursor);
    ASSERT_EQ(LGPrevEntry(&log, &cursor), 0);
    ASSERT_EQ(LGReadEntry(&log, &cursor, 0, log_read_data, 0), 0);
    ASSERT_EQ(cursor.data_length, 72);
    EXPECT_EQ(cursor.entry.value1, 77u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cursor.data) + 8), "giornale.log");

    LogCursor direct;
    // With a position given, a fresh cursor can read an entry directly, provided the header is
    // asked for as well as the data.
    ASSERT_EQ(LGReadEntry(&log, &direct, begin + 36, log_read_header | log_read_data, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(direct.data), 4), "solo");
}

// An append whose data could not all be written leaves no torn entry in the chain.
TEST_F(Journal, AFailedAppendLeavesTheChainSound)
{
    ASSERT_EQ(LGAppendEvent(&log, 0, 1, 1, 0), 0);
    {
        // The new entry starts at 140, over the stop record. Below byte 262 there is room for its
        // 36-byte header and 86 of the 500 data bytes. The inner block ends the limit before the
        // next append.
        FileSizeLimit full(176 + 36 + 50); // the header and part of the data fit
        EXPECT_LT(LGAppendData(&log, 0, 2, 64, bytes_of(std::string(500, 'd'))), 0);
    }
    ASSERT_EQ(LGAppendEvent(&log, 0, 3, 3, 0), 0);
    EXPECT_EQ(kinds_forward(), (std::vector<uint16_t>{1, 3}));
    // The next entry takes the place of the torn one, and the leftover data is gone from the end
    // too: 104 + 3 * 36 = 212 bytes.
    EXPECT_EQ(bytes().size(), 104u + 3 * 36);
    EXPECT_EQ(reopen(), 0);
    EXPECT_EQ(kinds_forward(), (std::vector<uint16_t>{1, 3}));
}

TEST_F(Journal, RefusesKindsAndClosedJournals)
{
    // These values lie next to the kinds used elsewhere in these tests, which go up to 13 and from
    // 64 to 66.
    for (int kind : {14, 63, 67, -1}) {
        EXPECT_EQ(LGAppendEvent(&log, 0, 0, kind, 0), GEN_ERR_BAD_FORMAT);
        EXPECT_EQ(LGAppendData(&log, 0, 0, kind, bytes_of("x")), GEN_ERR_BAD_FORMAT);
    }
    EXPECT_EQ(LGAppendMark(&log, 9, 0), GEN_ERR_BAD_FORMAT);
    EXPECT_EQ(bytes().size(), 140u); // nothing was written
    const std::span<const std::byte> five[] = {bytes_of("a"), bytes_of("b"), bytes_of("c"), bytes_of("d"),
                                               bytes_of("e")};
    EXPECT_EQ(LGAppendEntry(&log, 0, 0, 64, five), GEN_ERR_BAD_PARAM);
    // Opening an open journal is refused without harming it: the close that follows still
    // succeeds.
    EXPECT_EQ(LGOpenFile(&log, &spec), GEN_ERR_IN_USE);

    ASSERT_EQ(LGCloseFile(&log), 0);
    LogCursor cursor;
    LogStats stats;
    int32_t loss = 0;
    // A closed journal answers each of these calls with the same code, so a caller need not check
    // LGIsOpen before every one.
    EXPECT_FALSE(LGIsOpen(&log));
    EXPECT_EQ(LGCloseFile(&log), GEN_ERR_NOT_OPEN);
    EXPECT_EQ(LGAppendEvent(&log, 0, 0, 1, 0), GEN_ERR_NOT_OPEN);
    EXPECT_EQ(LGNextEntry(&log, &cursor), GEN_ERR_NOT_OPEN);
    EXPECT_EQ(LGPrevEntry(&log, &cursor), GEN_ERR_NOT_OPEN);
    EXPECT_EQ(LGRecover(&log, &loss), GEN_ERR_NOT_OPEN);
    EXPECT_EQ(LGGetStatistics(&log, &stats, {}, nullptr), GEN_ERR_NOT_OPEN);
}

TEST_F(Journal, DamagedHeadersAreRefused)
{
    ASSERT_EQ(LGAppendEvent(&log, 0, 1, 1, 0), 0);
    ASSERT_EQ(LGCloseFile(&log), 0);
    std::string sound = bytes();
    struct Case
    {
        // Offset of the byte that is damaged.
        size_t at;
        // What LGOpenFile must return.
        Result open;
        // What the first LGNextEntry must return, used just when the journal could be opened.
        Result next;
    };
    const Case cases[] = {
        {0, GEN_ERR_BAD_SIGNATURE, 0},  // the file header's signature
        {103, GEN_ERR_BAD_CHECKSUM, 0}, // its CRC
        {40, GEN_ERR_BAD_CHECKSUM, 0},  // its name
        {139, 0, GEN_ERR_BAD_CHECKSUM}, // the entry's CRC
        {104, 0, GEN_ERR_BAD_FORMAT},   // the entry's signature
    };
    for (const Case& c : cases) {
        std::string damaged = sound;
        // Flipping one bit changes the byte whatever its value, so no case can leave the file as
        // it was.
        damaged[c.at] ^= 0x40;
        replace_bytes(damaged);
        EXPECT_EQ(LGOpenFile(&log, &spec), c.open) << c.at;
        if (c.open == 0) {
            LogCursor cursor;
            EXPECT_EQ(LGNextEntry(&log, &cursor), c.next) << c.at;
            // 1 means that the entry cannot be read at all, as opposed to 2 for an entry with the
            // wrong time.
            EXPECT_EQ(LGCheckEntryTime(&log, &cursor, 104, nullptr), 1);
            ASSERT_EQ(LGCloseFile(&log), 0);
        }
        EXPECT_FALSE(LGIsOpen(&log));
    }
    // A header cut off by the end of the file is damaged, not a read error.
    replace_bytes(sound.substr(0, 104 + 20));
    // The file header is whole, so the journal opens, but with its stop record gone it needs
    // recovery.
    ASSERT_EQ(LGOpenFile(&log, &spec), 1);
    LogCursor cursor;
    EXPECT_EQ(LGNextEntry(&log, &cursor), GEN_ERR_BAD_FORMAT);
    EXPECT_EQ(LGCheckEntryTime(&log, &cursor, 104, nullptr), 1);
    ASSERT_EQ(LGCloseFile(&log), 0);
    replace_bytes(sound.substr(0, 60));
    // 60 bytes do not even hold the 104-byte file header, and there is nothing to recover from.
    EXPECT_LT(LGOpenFile(&log, &spec), 0);
}

TEST_F(Journal, EntryTimesAreCheckedWithinTenSeconds)
{
    ASSERT_EQ(LGAppendEvent(&log, 0, 0, 3, 0), 0);
    LogCursor cursor;
    // Ten seconds after the stored 09:30:15, which is still accepted; 09:30:26 is eleven seconds
    // away and is not.
    DateTime when{*DayNumber::from_date(10, 3, 2026), TimeOfDay::from_clock(9, 30, 25)};
    EXPECT_EQ(LGCheckEntryTime(&log, &cursor, 104, &when), 0);
    // Without a time only the entry itself is checked.
    EXPECT_EQ(LGCheckEntryTime(&log, &cursor, 104, nullptr), 0);
    when.time = TimeOfDay::from_clock(9, 30, 26);
    EXPECT_EQ(LGCheckEntryTime(&log, &cursor, 104, &when), 2);
    // The same time of day on the day before: the date counts too.
    when = DateTime{*DayNumber::from_date(9, 3, 2026), TimeOfDay::from_clock(9, 30, 15)};
    EXPECT_EQ(LGCheckEntryTime(&log, &cursor, 104, &when), 2);
}

TEST_F(Journal, ACleanJournalThatWasNotClosedRecoversWithoutLoss)
{
    ASSERT_EQ(LGAppendEvent(&log, 0, 1, 1, 0), 0);
    ASSERT_EQ(LGAppendEvent(&log, 0, 2, 2, 0), 0);
    std::string crashed = bytes(); // the program ended without closing the journal
    ASSERT_EQ(LGCloseFile(&log), 0);
    replace_bytes(crashed);
    ASSERT_EQ(LGOpenFile(&log, &spec), 1);
    // A value recovery would not give here, so the 0 below must have been written by the call.
    int32_t loss = -99;
    ASSERT_EQ(LGRecover(&log, &loss), 0);
    EXPECT_EQ(loss, 0);
    // Recovery adds an entry of its own at the end, so the journal shows that it took place.
    EXPECT_EQ(kinds_forward(), (std::vector<uint16_t>{1, 2, log_recovered}));
    EXPECT_EQ(LGRecover(&log, &loss), 0); // nothing more to do
    EXPECT_EQ(reopen(), 0);
}

TEST_F(Journal, RecoveryCutsBackToTheLastSoundEntry)
{
    ASSERT_EQ(LGAppendEvent(&log, 0, 1, 1, 0), 0);
    ASSERT_EQ(LGAppendData(&log, 0, 2, 64, bytes_of(std::string(3000, 'd'))), 0);
    ASSERT_EQ(LGAppendData(&log, 0, 3, 65, bytes_of(std::string(500, 'e'))), 0);
    ASSERT_EQ(LGCloseFile(&log), 0);
    std::string sound = bytes();
    // Position of the third entry: file header, first entry, and the second with its 3000 bytes of
    // data, which gives 3176.
    const int32_t third = 104 + 36 + 3036;
    struct Case
    {
        // How many bytes of the sound file are left.
        size_t kept;
        // 0 would mean no loss and 1 that only the stop record was gone. A negative value is the
        // start of the last sound entry minus the file size.
        int32_t loss;
        std::vector<uint16_t> kinds;
    };
    // The sound file has 3176 + 536 + 36 = 3748 bytes. Cutting 100 leaves 3648, which tears the
    // third entry; the last sound one starts at 140, so the loss is 140 - 3648 = -3508. In the
    // last case the second entry is torn, and the loss is 104 - 1640 = -1536.
    const std::vector<Case> cases = {
        {sound.size() - 36, 1, {1, 64, 65, log_recovered}}, // only the stop record is gone
        {sound.size() - 100, 140 - int32_t(sound.size() - 100), {1, 64, log_recovered}}, // the last data torn
        {size_t(third) + 20, 140 - (third + 20), {1, 64, log_recovered}},                // its header torn
        {104 + 36 + 1500, 104 - (104 + 36 + 1500), {1, log_recovered}},
    };
    for (const Case& c : cases) {
        replace_bytes(sound.substr(0, c.kept));
        ASSERT_EQ(LGOpenFile(&log, &spec), 1) << c.kept;
        int32_t loss = 0;
        ASSERT_EQ(LGRecover(&log, &loss), 0) << c.kept;
        EXPECT_EQ(loss, c.loss) << c.kept;
        EXPECT_EQ(kinds_forward(), c.kinds) << c.kept;
        ASSERT_EQ(LGCloseFile(&log), 0);
        // A recovered and closed journal must open as clean, with no second recovery.
        EXPECT_EQ(LGOpenFile(&log, &spec), 0) << c.kept;
        ASSERT_EQ(LGCloseFile(&log), 0);
    }
    // Only 26 of the first entry's 36 header bytes are left, so there is no sound entry to cut
    // back to.
    replace_bytes(sound.substr(0, 130)); // nothing sound is left
    ASSERT_EQ(LGOpenFile(&log, &spec), 1);
    int32_t loss = 0;
    EXPECT_EQ(LGRecover(&log, &loss), GEN_ERR_BAD_FORMAT);
}

TEST_F(Journal, StatisticsAgreeWhateverTheWorkBuffer)
{
    // The lengths jump about between 0 and 296, the largest coming at i = 8, so entries fall
    // differently across the edges of each work buffer.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(LGAppendData(&log, 0, i, 64, bytes_of(std::string(static_cast<size_t>(i * 37 % 300), 'r'))),
                  0);
    ASSERT_EQ(LGAppendEvent(&log, 0, 0, 13, 0), 0);
    std::vector<std::byte> work(4096);
    LogStats reference;
    std::vector<int32_t> reference_positions;
    // The run without a work buffer is the reference for the others.
    ASSERT_EQ(LGGetStatistics(&log, &reference, {}, &reference_positions), 0);
    EXPECT_EQ(reference.entries, 41);
    EXPECT_EQ(reference.largest_data, 39 * 37 % 300 > 296 ? 0 : 296);
    EXPECT_EQ(reference.file_size, static_cast<int32_t>(bytes().size()));
    EXPECT_EQ(reference_positions.front(), 104);
    // From room for exactly one entry header, through sizes that cut entries at odd places, to a
    // buffer that holds many entries at once.
    for (size_t size : {size_t{36}, size_t{50}, size_t{333}, size_t{4096}}) {
        LogStats stats;
        std::vector<int32_t> positions;
        ASSERT_EQ(LGGetStatistics(&log, &stats, std::span(work).first(size), &positions), 0);
        EXPECT_EQ(stats.entries, reference.entries) << size;
        EXPECT_EQ(stats.largest_data, reference.largest_data) << size;
        EXPECT_EQ(positions, reference_positions) << size;
    }
}

TEST_F(Journal, CollectsTheUnitsBackToACommit)
{
    int32_t first = 0;
    int32_t second = 0;
    int32_t stamp = 0;
    // The marks build one unit before a commit and one after it. Positions run 104, 140, 176 and
    // 212 for the second unit, then 248 for its data and 288 for its mark; the end is at 324.
    ASSERT_EQ(LGAppendMark(&log, log_unit_begin, 'FILS', &first), 0);
    ASSERT_EQ(LGAppendMark(&log, log_commit_begin, 'FILS', &stamp), 0);
    ASSERT_EQ(LGAppendMark(&log, log_commit_done, static_cast<uint32_t>(stamp)), 0);
    ASSERT_EQ(LGAppendMark(&log, log_unit_begin, 'FILS', &second), 0);
    ASSERT_EQ(LGAppendData(&log, 'FILS', static_cast<uint32_t>(second), 64, bytes_of("riga")), 0);
    ASSERT_EQ(LGAppendMark(&log, log_unit_mark, static_cast<uint32_t>(second)), 0);
    int32_t end = 0;
    ASSERT_EQ(LGGetEndPosition(&log, &end), 0);

    LogCursor cursor;
    std::vector<LogUnitMarks> units;
    // Goes back from the end and stops at the commit with this stamp, so the unit begun before the
    // commit is left out.
    EXPECT_EQ(LGCollectMarks(&log, &cursor, static_cast<uint32_t>(stamp), &units), 0);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].value, uint32_t(second));
    EXPECT_EQ(units[0].begin_position, second);
    // The unit ends at its mark, the last entry, which starts 36 bytes before the end.
    EXPECT_EQ(units[0].end_position, end - 36);
    EXPECT_EQ(units[0].seen, log_seen_begin | log_seen_mark);
    EXPECT_EQ(units[0].entries, 2);

    units.clear();
    // With no commit to stop at, the search reaches the start of the journal, says so with 2, and
    // finds both units.
    EXPECT_EQ(LGCollectMarks(&log, &cursor, 12345, &units), 2); // no such commit: to the start
    EXPECT_EQ(units.size(), 2u);
    // The list must be empty on entry; results are never added to an earlier collection.
    EXPECT_EQ(LGCollectMarks(&log, &cursor, 12345, &units), GEN_ERR_ID_IN_USE); // already filled
}

// Headers with a sound CRC but impossible links must end a walk, never loop on it.
TEST_F(Journal, ImpossibleLinksEndTheWalk)
{
    ASSERT_EQ(LGAppendEvent(&log, 0, 1, 1, 0), 0);
    ASSERT_EQ(LGCloseFile(&log), 0);
    std::string sound = bytes();
    // A total of 0 would step forward onto the same entry, and 20 is less than the 36-byte header.
    // Going back, 0 stays in place and 500 from position 104 would land before the start of the
    // file.
    for (auto [total, back] : {std::pair{0, 104}, std::pair{20, 104}, std::pair{36, 0}, std::pair{36, 500}}) {
        LogEntryHeader entry;
        entry.total = total;
        entry.back = back;
        entry.kind = 1;
        // Encoding gives the entry a valid checksum, so nothing but the checks on its links can
        // stop the walk.
        LogEntryImage image = encode_log_entry(entry);
        std::string damaged = sound;
        std::memcpy(damaged.data() + 104, image.data(), image.size());
        // The stop record points back at it, so both directions meet it.
        replace_bytes(damaged);
        ASSERT_EQ(LGOpenFile(&log, &spec), 0);
        LogCursor cursor;
        Result forward = LGNextEntry(&log, &cursor);
        // A bad backward link need not stop the first step forward; the second must then end the
        // walk, if only at the stop record.
        if (forward == 0)
            forward = LGNextEntry(&log, &cursor);
        EXPECT_NE(forward, 0) << total;
        LGSeekEnd(&cursor);
        Result backward = 0;
        // The journal has a single entry, so five steps are ample for any walk that ends.
        for (int steps = 0; steps < 5 && backward == 0; ++steps)
            backward = LGPrevEntry(&log, &cursor);
        EXPECT_NE(backward, 0) << back;
        LogStats stats;
        std::vector<std::byte> work(4096);
        EXPECT_LE(LGGetStatistics(&log, &stats, work, nullptr), 0);
        EXPECT_LE(LGGetStatistics(&log, &stats, {}, nullptr), 0);
        ASSERT_EQ(LGCloseFile(&log), 0);
    }
}

TEST_F(Journal, RandomDamageGivesErrorsNotHangs)
{
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(LGAppendData(&log, 'FILS', i, 64 + i % 3,
                               bytes_of(std::string(static_cast<size_t>(i * 50), 'x'))),
                  0);
    ASSERT_EQ(LGCloseFile(&log), 0);
    std::string sound = bytes();
    // The fixed seed damages the same bytes on every run, so a failing trial can be repeated.
    std::mt19937 random(3);
    for (int trial = 0; trial < 60; ++trial) {
        std::string damaged = sound;
        // One to five bytes are changed, and every third trial also cuts the file. Nothing before
        // byte 104 is touched, which is why the open below must always succeed with 0 or 1.
        for (int i = 0; i < 1 + trial % 5; ++i)
            damaged[104 + random() % (damaged.size() - 104)] = static_cast<char>(random());
        if (trial % 3 == 0)
            damaged.resize(104 + random() % (damaged.size() - 104));
        replace_bytes(damaged);
        Result opened = LGOpenFile(&log, &spec);
        ASSERT_GE(opened, 0) << trial;
        int32_t loss = 0;
        if (opened == 1)
            (void)LGRecover(&log, &loss);
        LogCursor cursor;
        // Results are ignored from here on, because damage may stop a call at any point. What
        // matters is that each call returns and that the journal can still be closed.
        for (int steps = 0; steps < 100 && LGNextEntry(&log, &cursor) == 0; ++steps)
            if (cursor.data_length > 0)
                (void)LGReadEntry(&log, &cursor, 0, log_read_data, 0);
        LGSeekEnd(&cursor);
        for (int steps = 0; steps < 100 && LGPrevEntry(&log, &cursor) == 0; ++steps) {
        }
        LogStats stats;
        std::vector<std::byte> work(256);
        (void)LGGetStatistics(&log, &stats, work, nullptr);
        std::vector<LogUnitMarks> units;
        (void)LGCollectMarks(&log, &cursor, 1, &units);
        ASSERT_EQ(LGCloseFile(&log), 0);
    }
}

} // namespace
} // namespace velto
