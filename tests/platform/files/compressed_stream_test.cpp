/*
 * Checks the ZStream calls against zlib itself, in both directions. What ZSWrite produces is
 * unpacked by zlib's raw inflater, and what zlib's raw deflater produces is read back through
 * ZSRead. The helpers make repeatable input, run zlib directly and drain a stream while keeping
 * its last answer. For cut or damaged files zlib's own result serves as the yardstick, so no
 * expected output is written down by hand. Files live in a TempFolder, and a writer is closed
 * before its finished stream is examined.
 */
#include "platform/files/compressed_stream.h"
#include "platform/files/temp_folder.h"

#include <gtest/gtest.h>
#include <random>
#include <zlib.h>

namespace velto {
namespace {

using testing::TempFolder;

// Text that compresses well, followed by noise that does not, so that both sides cross many blocks.
std::string sample_bytes(size_t text_size, size_t noise_size)
{
    std::string bytes;
    // The numbers start over after 977 items, which is 29,200 bytes and so still within deflate's
    // 32 KiB window. The loop overshoots the wanted size, hence the resize.
    for (size_t i = 0; bytes.size() < text_size; ++i)
        bytes += "Fattura " + std::to_string(i % 977) + " del cliente Rossi;";
    bytes.resize(text_size);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (size_t i = 0; i < noise_size; ++i)
        bytes += static_cast<char>(random());
    return bytes;
}

// Packs the whole input in one call. Window bits of -15 ask for a bare deflate stream with no zlib
// header or checksum. The output is sized by deflateBound, which leaves enough room for a single
// Z_FINISH to reach the end; total_out then trims it.
std::string zlib_raw_deflate(const std::string& input, int level)
{
    z_stream zlib{};
    EXPECT_EQ(deflateInit2(&zlib, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&zlib, input.size()), '\0');
    zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    zlib.avail_in = static_cast<uInt>(input.size());
    zlib.next_out = reinterpret_cast<Bytef*>(out.data());
    zlib.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zlib, Z_FINISH), Z_STREAM_END);
    out.resize(zlib.total_out);
    deflateEnd(&zlib);
    return out;
}

// What zlib's own raw inflater makes of `input`; `ended` tells whether the stream was complete.
std::string zlib_raw_inflate(const std::string& input, bool* ended)
{
    z_stream zlib{};
    EXPECT_EQ(inflateInit2(&zlib, -15), Z_OK);
    std::string out;
    zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    zlib.avail_in = static_cast<uInt>(input.size());
    int result = Z_OK;
    // Runs until zlib answers something other than Z_OK: the end of the stream, a data error, or
    // Z_BUF_ERROR when cut input allows no more progress. Output is appended before the answer is
    // tested, so the last partial block is kept.
    while (result == Z_OK) {
        char block[1000];
        zlib.next_out = reinterpret_cast<Bytef*>(block);
        zlib.avail_out = sizeof block;
        result = inflate(&zlib, Z_SYNC_FLUSH);
        out.append(block, sizeof block - zlib.avail_out);
    }
    *ended = result == Z_STREAM_END;
    inflateEnd(&zlib);
    return out;
}

// Reads until the stream answers 0 or less; the number of calls is bounded, so a fault cannot hang.
std::string read_all(ZStream* stream, int32_t chunk, int32_t* last)
{
    std::string out;
    // The caller tells an end from an error by the last answer: 0 for the end, negative for an
    // error. A read may deliver less than a full chunk, so only the answered number of bytes is
    // appended.
    std::vector<char> buffer(chunk);
    for (int calls = 0; calls < 100000; ++calls) {
        *last = ZSRead(stream, buffer.data(), chunk);
        if (*last <= 0)
            break;
        out.append(buffer.data(), *last);
    }
    return out;
}

TEST(CompressedStream, WrittenStreamIsReadByZlibsRawInflater)
{
    TempFolder folder;
    FileSpec spec = folder.spec("copia.bak");
    for (std::string input : {sample_bytes(10000, 0), sample_bytes(200000, 70000)}) {
        ZStream* stream = ZSOpen(&spec, zs_write, Z_DEFAULT_COMPRESSION, Tag("VELT"), Tag("BACK"));
        ASSERT_NE(stream, nullptr);
        // Uneven pieces, so that input and output blocks fall at different places.
        for (size_t at = 0; at < input.size(); at += 3001) {
            // The last piece is shorter: 10,000 bytes make three pieces of 3001 and one of 997.
            auto piece = static_cast<int32_t>(std::min<size_t>(3001, input.size() - at));
            ASSERT_EQ(ZSWrite(stream, input.data() + at, piece), piece);
        }
        // Closing must come before the check, because it completes the stream; without that, zlib
        // would not report an end.
        ASSERT_EQ(ZSClose(stream), 0);
        bool ended = false;
        EXPECT_EQ(zlib_raw_inflate(folder.read("copia.bak"), &ended), input);
        EXPECT_TRUE(ended);
    }
}

TEST(CompressedStream, ReadsWhatZlibsRawDeflaterMade)
{
    TempFolder folder;
    std::string input = sample_bytes(150000, 20000);
    // Level 0 stores the bytes uncompressed, while 1 and 9 pack them, so the reader meets
    // different kinds of blocks.
    for (int level : {0, 1, 9}) {
        folder.write("dati.z", zlib_raw_deflate(input, level));
        FileSpec spec = folder.spec("dati.z");
        ZStream* stream = ZSOpen(&spec, zs_read, 0, Tag(), Tag());
        ASSERT_NE(stream, nullptr);
        int32_t last = 0;
        EXPECT_EQ(read_all(stream, 777, &last), input) << level;
        EXPECT_EQ(last, 0);
        // Once the end is reached no byte is delivered, so even a null buffer is accepted.
        EXPECT_EQ(ZSRead(stream, nullptr, 10), 0); // stays at the end
        EXPECT_EQ(ZSClose(stream), 0);
    }
}

TEST(CompressedStream, SkipsAHeaderOfTheCallersOwn)
{
    TempFolder folder;
    std::string input = sample_bytes(5000, 100);
    folder.write("backup", std::string(124, 'H') + zlib_raw_deflate(input, 6));
    FileSpec spec = folder.spec("backup");
    ZStream* stream = ZSOpen(&spec, zs_read, 0, Tag(), Tag());
    ASSERT_NE(stream, nullptr);
    // Reading starts at the file's current position, so the seek past the 124 header bytes has to
    // come before the first ZSRead. Otherwise the "H" bytes would be taken for compressed data.
    ASSERT_EQ(FASetFilePos(ZSGetFile(stream), fa_from_start, 124), 0);
    int32_t last = 0;
    EXPECT_EQ(read_all(stream, 4096, &last), input);
    EXPECT_EQ(ZSClose(stream), 0);
}

TEST(CompressedStream, AnEmptyFileHoldsNothing)
{
    TempFolder folder;
    folder.write("vuoto", "");
    FileSpec spec = folder.spec("vuoto");
    ZStream* stream = ZSOpen(&spec, zs_read, 0, Tag(), Tag());
    ASSERT_NE(stream, nullptr);
    char buffer[16];
    // A file of no bytes counts as a normal end, whereas a stream cut to one byte is a data error.
    EXPECT_EQ(ZSRead(stream, buffer, sizeof buffer), 0);
    EXPECT_EQ(ZSClose(stream), 0);
}

TEST(CompressedStream, AFileCutShortGivesItsBytesThenADataError)
{
    TempFolder folder;
    std::string input = sample_bytes(60000, 60000);
    std::string whole = zlib_raw_deflate(input, 6);
    // Cuts after the first byte, in the middle, and just before the last byte.
    for (size_t kept : {size_t{1}, whole.size() / 2, whole.size() - 1}) {
        folder.write("tronco", whole.substr(0, kept));
        FileSpec spec = folder.spec("tronco");
        ZStream* stream = ZSOpen(&spec, zs_read, 0, Tag(), Tag());
        ASSERT_NE(stream, nullptr);
        int32_t last = 0;
        std::string got = read_all(stream, 5000, &last);
        EXPECT_EQ(last, zs_data_error) << kept;
        EXPECT_EQ(got, input.substr(0, got.size()));
        bool ended = true;
        // Everything zlib can still unpack from the cut stream must be delivered before the error;
        // a shorter prefix would pass the check above but not this one.
        EXPECT_EQ(got, zlib_raw_inflate(whole.substr(0, kept), &ended)) << kept;
        char byte;
        // After the data error further reads answer zs_file_error, yet closing still reports the
        // first error.
        EXPECT_EQ(ZSRead(stream, &byte, 1), zs_file_error);
        EXPECT_EQ(ZSClose(stream), zs_data_error);
    }
}

TEST(CompressedStream, DamagedBytesEndInAnError)
{
    TempFolder folder;
    std::string whole = zlib_raw_deflate(sample_bytes(40000, 40000), 6);
    std::mt19937 random(11);
    for (int trial = 0; trial < 20; ++trial) {
        std::string damaged = whole;
        // Eight random places are overwritten; a place may be hit twice or receive the value it
        // already had.
        for (int i = 0; i < 8; ++i)
            damaged[random() % damaged.size()] = static_cast<char>(random());
        if (trial % 4 == 0) // or nothing but noise
            for (char& byte : damaged)
                byte = static_cast<char>(random());
        folder.write("rovinato", damaged);
        FileSpec spec = folder.spec("rovinato");
        ZStream* stream = ZSOpen(&spec, zs_read, 0, Tag(), Tag());
        ASSERT_NE(stream, nullptr);
        int32_t last = 0;
        // The bytes are ignored, since damaged input may unpack to anything; only the last answer
        // is compared with zlib's verdict.
        read_all(stream, 4096, &last);
        bool ended = false;
        zlib_raw_inflate(damaged, &ended);
        // Damage rarely leaves a valid stream; when it does, it must end normally.
        EXPECT_EQ(last, ended ? 0 : zs_data_error) << trial;
        (void)ZSClose(stream);
    }
}

TEST(CompressedStream, PassThroughAndFlushing)
{
    TempFolder folder;
    folder.write("chiaro.txt", "non compresso");
    FileSpec plain = folder.spec("chiaro.txt");
    ZStream* reader = ZSOpen(&plain, zs_read | zs_pass_through, 0, Tag(), Tag());
    ASSERT_NE(reader, nullptr);
    int32_t last = 0;
    // The 13 bytes come back unchanged, in reads of 5, 5 and 3.
    EXPECT_EQ(read_all(reader, 5, &last), "non compresso");
    EXPECT_EQ(ZSClose(reader), 0);

    // After a sync flush the file already holds everything written so far.
    FileSpec spec = folder.spec("parziale.z");
    ZStream* writer = ZSOpen(&spec, zs_write, 6, Tag(), Tag());
    ASSERT_NE(writer, nullptr);
    std::string first = sample_bytes(30000, 9000);
    ASSERT_EQ(ZSWrite(writer, first.data(), static_cast<int32_t>(first.size())),
              static_cast<int32_t>(first.size()));
    EXPECT_EQ(ZSFlush(writer, zs_sync_flush), 0);
    // zlib's deflate answers Z_BUF_ERROR to a repeated flush without new input; ZSFlush must not
    // pass that on as a failure.
    EXPECT_EQ(ZSFlush(writer, zs_sync_flush), 0); // nothing new: still no error
    bool ended = true;
    EXPECT_EQ(zlib_raw_inflate(folder.read("parziale.z"), &ended), first);
    // A sync flush brings out the data but does not end the stream, so more can be written. The
    // end appears only after ZSClose.
    EXPECT_FALSE(ended);
    EXPECT_EQ(ZSWrite(writer, "fine", 4), 4);
    EXPECT_EQ(ZSClose(writer), 0);
    EXPECT_EQ(zlib_raw_inflate(folder.read("parziale.z"), &ended), first + "fine");
    EXPECT_TRUE(ended);
}

TEST(CompressedStream, WrongUseIsRefused)
{
    TempFolder folder;
    FileSpec missing = folder.spec("manca");
    EXPECT_EQ(ZSOpen(nullptr, zs_read, 0, Tag(), Tag()), nullptr);
    EXPECT_EQ(ZSOpen(&missing, zs_read, 0, Tag(), Tag()), nullptr);
    EXPECT_EQ(ZSOpen(&missing, zs_write, 42, Tag(), Tag()), nullptr); // no such level

    // Opening for writing creates the file, which is why the same name can be opened for reading
    // further down.
    ZStream* writer = ZSOpen(&missing, zs_write, 1, Tag(), Tag());
    ASSERT_NE(writer, nullptr);
    char byte = 0;
    EXPECT_EQ(ZSRead(writer, &byte, 1), zs_state_error);
    // The refused read leaves no error behind: closing still answers 0. The same holds for the
    // reader after its refused write and flush.
    EXPECT_EQ(ZSClose(writer), 0);
    ZStream* reader = ZSOpen(&missing, zs_read, 0, Tag(), Tag());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ZSWrite(reader, &byte, 1), zs_state_error);
    EXPECT_EQ(ZSFlush(reader, zs_finish), zs_state_error);
    EXPECT_EQ(ZSClose(reader), 0);
    EXPECT_EQ(ZSRead(nullptr, &byte, 1), zs_state_error);
    EXPECT_EQ(ZSClose(nullptr), zs_state_error);
}

} // namespace
} // namespace velto
