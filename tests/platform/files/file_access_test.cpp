/*
 * Checks the FA file calls on real files in a TempFolder. FileSpec records name the files,
 * FAOpenFile gives handles, and the tests compare the answers, the recorded last error and the
 * bytes on disk. Reads and writes answer a byte count, so the reason for a short count has to be
 * fetched with FAGetLastError, which also takes null for the latest error without a handle.
 * Several tests depend on the file position left by the previous call, and on closing a handle
 * before the disk is examined.
 */
#include "platform/core/text.h"
#include "platform/files/file_access.h"
#include "platform/files/temp_folder.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velto {
namespace {

using testing::TempFolder;

TEST(FileAccess, CreateWriteReadAndPositions)
{
    TempFolder dir;
    FileSpec spec = dir.spec("nuovo file.txt");
    ASSERT_EQ(FACreateFile(&spec, Tag("????"), Tag("TEXT")), 0);
    // Creating never replaces: a name already taken answers -80.
    EXPECT_EQ(FACreateFile(&spec, Tag(), Tag()), -80);

    FAFileHandle* file = FAOpenFile(&spec, fa_read | fa_write);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FAWriteFile(file, "abcdef", 6, fa_from_start, 0), 6);
    EXPECT_EQ(file->state & (fa_state_written | fa_state_unflushed), fa_state_written | fa_state_unflushed);
    EXPECT_EQ(FAGetFileSize(file), 6);
    EXPECT_EQ(FAGetFilePos(file), 6);

    char out[8] = {};
    // Four bytes before the end of "abcdef" is offset 2, so this reads "cde" and leaves the
    // position at 5. The next read wants 4 bytes, finds only "f", and records the end of the file.
    EXPECT_EQ(FAReadFile(file, out, 3, fa_from_end, -4), 3);
    EXPECT_EQ(std::string(out, 3), "cde");
    EXPECT_EQ(FAReadFile(file, out, 4, fa_from_position, 0), 1);
    EXPECT_EQ(FAGetLastError(file), FA_ERR_EOF);
    EXPECT_EQ(FAGetLastError(nullptr), FA_ERR_EOF);
    EXPECT_EQ(FAReadByte(file), FA_ERR_EOF);
    // The exact form answers 0 or an error instead of a count, so a short read cannot pass for
    // success.
    EXPECT_EQ(FAReadExact(file, out, 2, fa_from_start, 0), 0);
    EXPECT_EQ(FAReadExact(file, out, 8, fa_from_start, 0), FA_ERR_EOF);

    EXPECT_EQ(FASetFileSize(file, 2), 0);
    // Cutting the file to 2 bytes also moves the position to the new end, so the next byte lands
    // right after "ab".
    EXPECT_EQ(FAGetFilePos(file), 2);
    // The byte comes back as 224. Taken as a signed char it would be -32, which callers would read
    // as an error number.
    EXPECT_EQ(FAWriteByte(file, 0xE0), 0xE0);
    EXPECT_EQ(FAFlushFile(file), 0);
    EXPECT_EQ(file->state & fa_state_unflushed, 0);
    EXPECT_EQ(FACloseFile(file), 0);
    EXPECT_EQ(dir.read("nuovo file.txt"), "ab\xE0");

    EXPECT_EQ(FADeleteFile(&spec), 0);
    EXPECT_EQ(FADeleteFile(&spec), 0); // a missing file counts as deleted
}

// Profiles, settings and logs hold the firm's data and links: the files the
// program makes are its user's alone, whatever the process's mask.
TEST(FileAccess, AFileMadeIsReadableByItsOwnerOnly)
{
    TempFolder folder;
    FileSpec spec = folder.spec("impostazioni.cnf");
    // A mask of 022 alone would leave the group and others able to read, so the 0600 found below
    // must come from the call itself.
    mode_t mask = umask(022);
    Result made = FACreateFile(&spec, Tag("????"), Tag("TEXT"));
    // The mask belongs to the whole process, so it is put back before the ASSERT, which leaves the
    // test at once on failure.
    umask(mask);
    ASSERT_EQ(made, 0);
    struct stat info
    {};
    ASSERT_EQ(stat((folder.path() + "/impostazioni.cnf").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(FileAccess, SystemErrorsAreTheNumbersCallersCompare)
{
    TempFolder dir;
    FileSpec missing = dir.spec("assente.dat");
    EXPECT_EQ(FAOpenFile(&missing, fa_read), nullptr);
    EXPECT_EQ(FAGetLastError(nullptr), -2);

    // The missing part here is the folder, not the file, and that has its own number: -3 instead
    // of -2.
    FileSpec no_folder = dir.spec("manca\\assente.dat");
    EXPECT_EQ(FAOpenFile(&no_folder, fa_read), nullptr);
    EXPECT_EQ(FAGetLastError(nullptr), -3);

    std::filesystem::create_directory(dir.path() + "/cartella");
    FileSpec folder = dir.spec("cartella");
    // The name exists but is a folder, which cannot be opened as a file.
    EXPECT_EQ(FAOpenFile(&folder, fa_read), nullptr);
    EXPECT_EQ(FAGetLastError(nullptr), -5);

    EXPECT_EQ(FAOpenFile(nullptr, fa_read), nullptr);
    EXPECT_EQ(FAGetLastError(nullptr), GEN_ERR_BAD_PARAM);
    // A record with another tag is not accepted as an open file. The read answers 0, just as a
    // request for 0 bytes could, so only the last error tells the refusal.
    FAFileHandle forged;
    forged.tag = Tag("XXXX");
    EXPECT_EQ(FAReadFile(&forged, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(FAGetLastError(nullptr), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(FACloseFile(nullptr), GEN_ERR_BAD_PARAM);
}

TEST(FileAccess, AWriterExcludesOtherWriters)
{
    TempFolder dir;
    dir.write("conti.dat", "x");
    FileSpec spec = dir.spec("conti.dat");
    FAFileHandle* writer = FAOpenFile(&spec, fa_read | fa_write);
    ASSERT_NE(writer, nullptr);
    // The second writer fails while the first is open, with -32 as the error. A reader is still
    // let in, and the file counts as available again once the writer is closed.
    EXPECT_EQ(FAOpenFile(&spec, fa_write), nullptr);
    EXPECT_EQ(FAGetLastError(nullptr), -32);
    EXPECT_EQ(FAIsFileAvailable(&spec), 0);

    FAFileHandle* reader = FAOpenFile(&spec, fa_read);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(FACloseFile(reader), 0);
    EXPECT_EQ(FACloseFile(writer), 0);
    EXPECT_EQ(FAIsFileAvailable(&spec), 1);
}

TEST(FileAccess, OpensTheExactNameFirstThenOneIgnoringCase)
{
    TempFolder dir;
    dir.write("RIGHECAR.DAT", "upper");
    dir.write("VeltoDic.tdic", "dic");
    FileSpec spec = dir.spec("righecar.dat");
    FAFileHandle* file = FAOpenFile(&spec, fa_read);
    ASSERT_NE(file, nullptr);
    char out[8] = {};
    // Only the upper-case name exists so far, so this open succeeds by ignoring case.
    EXPECT_EQ(FAReadFile(file, out, 8, fa_from_start, 0), 5);
    EXPECT_EQ(FACloseFile(file), 0);

    dir.write("righecar.dat", "lower");
    file = FAOpenFile(&spec, fa_read);
    ASSERT_NE(file, nullptr);
    // Both files hold 5 bytes, so the count does not tell them apart; the text "lower" proves that
    // the exact name won.
    EXPECT_EQ(FAReadFile(file, out, 8, fa_from_start, 0), 5);
    EXPECT_EQ(std::string(out, 5), "lower");
    EXPECT_EQ(FACloseFile(file), 0);

    spec = dir.spec("VELTODIC.TDIC");
    file = FAOpenFile(&spec, fa_read);
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(FACloseFile(file), 0);
}

TEST(FileAccess, BlanksAccentsAndDeepFolders)
{
    using namespace literals;
    TempFolder dir;
    std::string deep = dir.path();
    // Each folder name is short, but forty of them add 870 bytes to the path, so a small fixed
    // path buffer would not hold it.
    for (int level = 0; level < 40; ++level)
        deep += "/cartella con spazi " + std::to_string(level);
    std::filesystem::create_directories(deep + "/Società");
    FileSpec spec;
    // The folder above was made with plain literals and this path uses the _w ones. Both must lead
    // to the same names on disk, as the last check confirms.
    std::string path = deep + "/" + std::string("Società"_w) + "/" + std::string("Perché è così.txt"_w);
    ASSERT_EQ(FAPathToFileSpec(&spec, path, true), 0);
    ASSERT_EQ(FACreateFile(&spec, Tag(), Tag()), 0);
    FAFileHandle* file = FAOpenFile(&spec, fa_write);
    ASSERT_NE(file, nullptr);
    // Three bytes, because the accented letter takes two in UTF-8.
    EXPECT_EQ(FAWriteExact(file, "sì", 3, fa_from_start, 0), 0);
    EXPECT_EQ(FACloseFile(file), 0);
    EXPECT_TRUE(std::filesystem::exists(deep + "/Società/Perché è così.txt"));
}

TEST(FileAccess, CreateAndOpenAppendsAndDeletesFirst)
{
    TempFolder dir;
    FileSpec spec = dir.spec("log.txt");
    // Without an open flag a new file is made and the answer is a marker, not a handle, so it must
    // not be closed. The same call on an existing file answers null.
    EXPECT_EQ(FACreateAndOpenFile(&spec, Tag(), Tag(), 0), fa_created_not_opened);
    EXPECT_EQ(FACreateAndOpenFile(&spec, Tag(), Tag(), 0), nullptr);
    dir.write("log.txt", "old");

    FAFileHandle* file = FACreateAndOpenFile(&spec, Tag(), Tag(), fa_append | fa_write);
    ASSERT_NE(file, nullptr);
    // Writing at the current position with offset 0 lands after "old", because fa_append leaves
    // the position at the end.
    EXPECT_EQ(FAWriteFile(file, "+", 1, fa_from_position, 0), 1);
    EXPECT_EQ(FACloseFile(file), 0);
    EXPECT_EQ(dir.read("log.txt"), "old+");

    file = FACreateAndOpenFile(&spec, Tag(), Tag(), fa_delete_first | fa_open_after_create);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FAGetFileSize(file), 0);
    EXPECT_EQ(FACloseFile(file), 0);
}

// A pipe, like a printer's device, is written where it stands and only in order.
TEST(FileAccess, APipeIsWrittenInOrderAndNeverReplaced)
{
    TempFolder dir;
    std::string pipe = dir.path() + "/uscita";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reading end is opened first and without blocking. A blocking open would wait for a
    // writer that this same thread has yet to open, and a writer opened first would wait for a
    // reader.
    int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FileSpec spec = dir.spec("uscita");
    FileSpec plain = dir.spec("piano.txt");
    dir.write("piano.txt", "old");
    EXPECT_TRUE(FANamesDevice(&spec));
    EXPECT_FALSE(FANamesDevice(&plain));

    // fa_delete_first must not remove the pipe. Were it replaced by a plain file, the reader
    // opened above would get nothing and the S_ISFIFO check below would fail.
    FAFileHandle* file =
        FACreateAndOpenFile(&spec, Tag(), Tag(), fa_delete_first | fa_open_after_create | fa_write);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FAWriteFile(file, "ab", 2, fa_from_position, 0), 2);
    EXPECT_EQ(FAWriteFile(file, "c", 1, fa_from_position, 0), 1);
    EXPECT_EQ(FAWriteFile(file, "x", 1, fa_from_start, 0), 0) << "a pipe cannot go back";
    EXPECT_LT(FAGetLastError(file), 0);
    EXPECT_EQ(FACloseFile(file), 0);
    char got[8] = {};
    // Both writes are waiting in the pipe, so one read gets all 3 bytes; the refused "x" is not
    // among them. The rest of the array stays zero and ends the string.
    EXPECT_EQ(::read(reader, got, sizeof got), 3);
    ::close(reader);
    EXPECT_EQ(std::string(got), "abc");
    struct stat info = {};
    ASSERT_EQ(::stat(pipe.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(FileAccess, MemoryCopyReadsWritesAndWritesBack)
{
    TempFolder dir;
    dir.write("copia.dat", "0123456789");
    FileSpec spec = dir.spec("copia.dat");
    FAFileHandle* file = FAOpenFile(&spec, fa_read | fa_write | fa_memory);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FAGetFileSize(file), 10);
    char out[16] = {};
    // Starting at offset 7 of 10 leaves 3 bytes, and the short read records the end of the file as
    // it does for a file on disk.
    EXPECT_EQ(FAReadFile(file, out, 16, fa_from_start, 7), 3);
    EXPECT_EQ(FAGetLastError(file), FA_ERR_EOF);
    EXPECT_EQ(FAGetLastError(nullptr), FA_ERR_EOF);
    // With 10 bytes, offset 11 is past the end and -11 from the end is before the start; each has
    // its own error. A mode of 7 is refused as a bad parameter.
    EXPECT_EQ(FASetFilePos(file, fa_from_start, 11), GEN_ERR_PAST_END);
    EXPECT_EQ(FASetFilePos(file, fa_from_end, -11), GEN_ERR_BEFORE_START);
    EXPECT_EQ(FASetFilePos(file, 7, 0), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(FAReadFile(file, out, 1, 7, 0), 0);

    // One byte before the end is offset 9, so "A" replaces the "9" and "B" is added, giving 11
    // bytes.
    EXPECT_EQ(FAWriteFile(file, "AB", 2, fa_from_end, -1), 2); // past the end: the copy grows
    EXPECT_EQ(FAGetFileSize(file), 11);
    EXPECT_EQ(dir.read("copia.dat"), "0123456789"); // nothing on disk yet
    EXPECT_EQ(FAFlushFile(file), 0);
    EXPECT_EQ(dir.read("copia.dat"), "012345678AB");

    // Made shorter: the write-back leaves no old tail on disk.
    EXPECT_EQ(FASetFileSize(file, 4), 0);
    EXPECT_EQ(FAGetFilePos(file), 4);
    // Closing writes the changed copy back without a separate flush.
    EXPECT_EQ(FACloseFile(file), 0);
    EXPECT_EQ(dir.read("copia.dat"), "0123");

    file = FAOpenFile(&spec, fa_read | fa_write | fa_memory | fa_never_write_back);
    ASSERT_NE(file, nullptr);
    // The write succeeds in memory and closing still answers 0, but the change is dropped and the
    // disk keeps "0123".
    EXPECT_EQ(FAWriteFile(file, "zz", 2, fa_from_start, 0), 2);
    EXPECT_EQ(FACloseFile(file), 0);
    EXPECT_EQ(dir.read("copia.dat"), "0123");
}

TEST(FileAccess, AFailedWriteBackIsTheCloseResult)
{
    TempFolder dir;
    dir.write("sola lettura.dat", "abc");
    FileSpec spec = dir.spec("sola lettura.dat");
    // Opened for reading only, the write-back of a changed copy must fail.
    FAFileHandle* file = FAOpenFile(&spec, fa_read | fa_memory);
    ASSERT_NE(file, nullptr);
    // The write only touches the copy in memory, so it succeeds although the file was opened for
    // reading; the failure surfaces at the close.
    EXPECT_EQ(FAWriteFile(file, "x", 1, fa_from_start, 0), 1);
    Result closed = FACloseFile(file);
    EXPECT_LT(closed, 0);
    // The handle is gone after closing, so the error is asked for with null.
    EXPECT_EQ(FAGetLastError(nullptr), closed);
    EXPECT_EQ(dir.read("sola lettura.dat"), "abc");
    // The file was closed all the same: a writer may open it.
    EXPECT_EQ(FAIsFileAvailable(&spec), 1);
}

TEST(FileAccess, OpenIntoACallersRecordAndReopen)
{
    TempFolder dir;
    dir.write("a.dat", "abc");
    FileSpec spec = dir.spec("a.dat");
    FAFileHandle record;
    // The caller owns the record, so the handle is not marked as listed. It still has to be closed
    // before the record goes out of scope.
    ASSERT_EQ(FAOpenFileInto(&record, &spec, fa_read), 0);
    EXPECT_EQ(record.state & fa_state_listed, 0);
    // A refused write answers 0 bytes, and the negative reason is kept in the record. Reopening
    // the same record with fa_write makes the same write succeed.
    EXPECT_EQ(FAWriteFile(&record, "x", 1, fa_from_start, 0), 0);
    EXPECT_LT(FAGetLastError(&record), 0);
    ASSERT_EQ(FAReopenFile(&record, fa_read | fa_write), 0);
    EXPECT_EQ(FAWriteFile(&record, "x", 1, fa_from_start, 0), 1);
    FileSpec back;
    EXPECT_EQ(FAGetFileSpecOfFile(&record, &back), 0);
    EXPECT_EQ(back.name_text(), "a.dat");
    EXPECT_EQ(FACloseFile(&record), 0);
    EXPECT_EQ(dir.read("a.dat"), "xbc");
}

TEST(FileAccess, MovingNeverReplaces)
{
    TempFolder dir;
    dir.write("a.txt", "a");
    dir.write("b.txt", "b");
    FileSpec a = dir.spec("a.txt");
    FileSpec b = dir.spec("b.txt");
    // The target name is taken, so the move answers -80 and "a.txt" stays where it was, ready for
    // the rename below.
    EXPECT_EQ(FAMoveFileSpecs(&a, &b), -80);
    EXPECT_EQ(FARenameFile(&a, "c.txt"), 0);
    EXPECT_EQ(dir.read("c.txt"), "a");
    FAMoveRequest request;
    request.source = dir.spec("c.txt");
    request.destination = dir.spec("d.txt");
    EXPECT_EQ(FAMoveFile(&request), 0);
    // The first move took the source away, so repeating the request answers -2, the number for a
    // missing file, even though the destination now exists too.
    EXPECT_EQ(FAMoveFile(&request), -2);
}

} // namespace
} // namespace velto
