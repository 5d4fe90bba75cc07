/*
 * Damages a dictionary entry, a data file and a journal at chosen bytes and checks that the calls
 * which read them answer with an error. The first test patches an entry in memory before the
 * dictionary is written. The other two let the library write a good file, close it, patch it on
 * disk through overwrite() and open it again. The offsets depend on the layout dict_entry() writes
 * and on the 26-byte header and 12-byte slots of the data file, so a change to either moves them.
 */
#include "keyed_fixture.h"
#include "storage/keyed/keyed_journal.h"

#include <fstream>

namespace velto::testing {
namespace {

using DamagedKeyedFiles = KeyedTest;

void overwrite(const std::filesystem::path& file, std::streamoff at, std::string_view bytes)
{
    // Opening for reading as well as writing keeps the rest of the file; a stream opened for
    // output alone would truncate it.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(at);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

TEST_F(DamagedKeyedFiles, DictionaryEntriesThatRunPastTheirBytesAreRefused)
{
    // The name ends at 116 and the empty field list takes 12 bytes, so the key description starts
    // at 128 and its one segment at 144. A segment offset of 18 with length 4 would end at 22 in a
    // record of 20.
    Bytes entry = dict_entry(20, data_has_slots, "a.dat", {{-1, 0, Tag("CODE"), 4, {{0, 4, 3}}}});
    struct Damage
    {
        const char* what;
        size_t at;
        uint32_t value;
    } damages[] = {{"field list size", 40, 0x7FFFFFF0},
                   {"key description size", 44, 0xFFFFFFFF},
                   {"tree count", 32, 5000},
                   {"negative tree count", 32, 0xFFFFFFFF},
                   {"segment past the record", 116 + 12 + 16, 18},
                   {"key entry count", 116 + 12, 300}};
    for (const Damage& damage : damages) {
        Bytes damaged = entry;
        // From 116 on the patched fields are 16 bits wide; copying four bytes there would change
        // the neighbouring field too.
        std::memcpy(damaged.data() + damage.at, &damage.value, damage.at >= 116 ? 2 : 4);
        make_dictionary(damaged);
        FIDictEntry loaded;
        EXPECT_EQ(FILoadDictEntry(dictionary_, 1, loaded, load_descriptors), GEN_ERR_DAMAGED) << damage.what;
    }
    // The name occupies bytes 52 to 115, so a cut at 100 falls inside it.
    make_dictionary(Bytes(entry.begin(), entry.begin() + 100));
    FIDictEntry loaded;
    EXPECT_EQ(FILoadDictEntry(dictionary_, 1, loaded, 0), GEN_ERR_DAMAGED);
}

TEST_F(DamagedKeyedFiles, DataFilesWithAWrongHeaderOrChainGiveAnError)
{
    make_dictionary(dict_entry(8, data_has_slots, "a.dat"));
    ASSERT_EQ(FICreateKeyedFile(dictionary_, 1, spec("a"), Tag("VELT"), Tag("DATI"), false), 0);
    FIKeyedFile file;
    ASSERT_EQ(FIOpenKeyedFile(file, dictionary_, 1, spec("a"), fa_read | fa_write, 0), 0);
    for (uint32_t n = 1; n <= 4; ++n)
        ASSERT_EQ(FIWriteRecord(file, 0, record_of(8, n)), 0);
    ASSERT_EQ(FIDeleteRecord(file, 2), 0);
    ASSERT_EQ(FIDeleteRecord(file, 4), 0);
    ASSERT_EQ(FICloseKeyedFile(file, 0), 0);

    // Slot 4 was freed last, so it heads the chain and its word, at 62, held 2. With 4 there, a
    // walk along the chain comes back to the same slot.
    overwrite(path("a.dat"), 26 + 3 * 12, "\x04\x00\x00\x00"); // slot 4 now chains to itself
    ASSERT_EQ(FIOpenKeyedFile(file, dictionary_, 1, spec("a"), fa_read | fa_write, 0), 0);
    EXPECT_EQ(FICountFreeSlots(file, nullptr), GEN_ERR_BROKEN_CHAIN);
    EXPECT_EQ(FIWriteRecord(file, 0, record_of(8, 9)), keyed_err_broken_chain);
    EXPECT_EQ(FIWriteRecord(file, 0, record_of(8, 9)), 0); // the chain is gone: the file grows
    EXPECT_EQ(FIGetCurrentRecord(file), 5);
    ASSERT_EQ(FICloseKeyedFile(file, 0), 0);

    overwrite(path("a.dat"), 0, "xxxx");
    EXPECT_EQ(FIOpenKeyedFile(file, dictionary_, 1, spec("a"), fa_read, 0), GEN_ERR_BAD_PARAM);
    // Ten bytes are less than the 26-byte header.
    std::filesystem::resize_file(path("a.dat"), 10);
    EXPECT_TRUE(failed(FIOpenKeyedFile(file, dictionary_, 1, spec("a"), fa_read, 0)));
}

TEST_F(DamagedKeyedFiles, ADamagedJournalEndsTheReplayWithAnError)
{
    make_dictionary(dict_entry(8, data_has_slots, "a.dat"));
    ASSERT_EQ(FICreateKeyedFile(dictionary_, 1, spec("a"), Tag("VELT"), Tag("DATI"), false), 0);
    FileSpec log_spec = spec("g.log");
    ASSERT_EQ(LGCreateFile(&log_spec, 0, "g", Tag("VELT"), Tag("LOGF"), 0), 0);
    {
        LogFile log;
        ASSERT_EQ(LGOpenFile(&log, &log_spec), 0);
        ASSERT_EQ(FIInitKeyedFiles(&log), 0);
        FIKeyedFile file;
        ASSERT_EQ(FIOpenKeyedFile(file, dictionary_, 1, spec("a"), fa_read | fa_write, 0), 0);
        ASSERT_EQ(FISetKeyedFileOwner(file, 1, 2), 0);
        for (uint32_t n = 1; n <= 20; ++n)
            ASSERT_EQ(FIWriteRecord(file, 0, record_of(8, n)), 0);
        ASSERT_EQ(FICloseKeyedFile(file, 0), 0);
        EXPECT_EQ(LGCloseFile(&log), 0);
    }
    auto size = std::filesystem::file_size(path("g.log"));
    int replayed = 0;
    for (std::streamoff at : {std::streamoff(110), std::streamoff(size / 2), std::streamoff(size - 30)}) {
        // Each pass starts from an intact copy of the log, so damage does not add up from one
        // position to the next. The data file is shared by the passes.
        std::filesystem::copy_file(path("g.log"), path("d.log"),
                                   std::filesystem::copy_options::overwrite_existing);
        overwrite(path("d.log"), at, "\xFF\x7F\x00\x80");
        FileSpec damaged = spec("d.log");
        LogFile log;
        Result opened = LGOpenFile(&log, &damaged);
        // A log that cannot be opened has no replay to test; the count checked after the loop
        // makes sure at least one position got that far.
        if (failed(opened))
            continue;
        ASSERT_EQ(FIInitKeyedFiles(&log), 0);
        FIKeyedFile file;
        ASSERT_EQ(FIOpenKeyedFile(file, dictionary_, 1, spec("a"), fa_read | fa_write, 0), 0);
        ASSERT_EQ(FISetKeyedFileOwner(file, 1, 2), 0);
        EXPECT_TRUE(failed(FIReplayJournal(nullptr))) << "damage at " << at;
        ++replayed;
        ASSERT_EQ(FICloseKeyedFile(file, 0), 0);
        // The log is local to this pass and the package was given its address, so that is replaced
        // by null before the log goes away.
        static_cast<void>(FIInitKeyedFiles(nullptr));
        static_cast<void>(LGCloseFile(&log));
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
} // namespace velto::testing
