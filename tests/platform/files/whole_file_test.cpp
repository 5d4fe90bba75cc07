/*
 * Exercises reading whole files, XML documents and resource copies into memory, and formatted
 * output to names, files and buffers. The file tests create their input in a TempFolder, reach it
 * through a FileSpec and compare the result with literal values. The resource and fatal-error
 * tests install hooks and set them back to null at the end, since a hook left behind would still
 * be in place for a later test in the same process.
 */
#include "platform/core/report.h"
#include "platform/files/formatted.h"
#include "platform/files/temp_folder.h"
#include "platform/files/whole_file.h"

#include <cstring>
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <string>

namespace velto {
namespace {

using testing::TempFolder;

// Copies by length, so zero bytes in the buffer survive, and takes the copy before unlocking
// because the pointer is used only while the lock is held.
std::string contents(DDSBuffer& buf)
{
    auto* bytes = static_cast<const char*>(DDSLock(&buf, 0));
    std::string text(bytes, static_cast<size_t>(buf.length));
    DDSUnlock(&buf);
    return text;
}

// The user parameter carries the address of a std::string that must outlive the read. Returning 0
// lets the read go on.
int note_progress(Param user, int32_t done, int32_t)
{
    reinterpret_cast<std::string*>(user)->append(std::to_string(done) + " ");
    return 0;
}

TEST(WholeFiles, ReadInChunksIntoABuffer)
{
    TempFolder dir;
    dir.write("vuoto.txt", "");
    dir.write("otto.txt", "12345678");
    DDSBuffer buf{};
    ASSERT_EQ(DDSInit(&buf), 0);
    BufferGuard guard(buf);
    FileSpec empty = dir.spec("vuoto.txt");
    EXPECT_EQ(UTReadFileToBuffer(&buf, &empty, 0, nullptr, 0), 0);
    EXPECT_EQ(buf.length, 0);

    std::string calls;
    FileSpec eight = dir.spec("otto.txt");
    // With 8 bytes and chunks of 4 the callback gets -1 first, then the running totals 4 and 8,
    // not the size of each chunk.
    EXPECT_EQ(UTReadFileToBuffer(&buf, &eight, 4, note_progress, param_of(&calls)), 0);
    EXPECT_EQ(contents(buf), "12345678");
    EXPECT_EQ(calls, "-1 4 8 ");

    auto stop = [](Param, int32_t, int32_t) { return 1; };
    EXPECT_EQ(UTReadFileToBuffer(&buf, &eight, 0, stop, 0), GEN_ERR_CANCELLED);
    // A cancelled read does not leave the buffer empty: its length is 8, as it was after the read
    // before.
    EXPECT_EQ(buf.length, 8);
    FileSpec missing = dir.spec("assente.txt");
    EXPECT_EQ(UTReadFileToBuffer(&buf, &missing, 0, nullptr, 0), -2);
}

TEST(WholeFiles, XmlDocuments)
{
    TempFolder dir;
    dir.write("ordine.xml", "<?xml version=\"1.0\"?><ordine><riga>12/A</riga></ordine>");
    dir.write("rotto.xml", "<ordine><riga>");
    FileSpec spec = dir.spec("ordine.xml");
    XmlDocument* document = UTXmlReadFile(&spec);
    ASSERT_NE(document, nullptr);
    XmlNode* root = UTXmlGetRoot(document);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "ordine");
    // The XML has no blanks between its tags, so root->children is riga itself and its first child
    // is the text node.
    unsigned char* text = UTXmlNodeText(document, root->children->children, true);
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "12/A");
    UTXmlFreeText(text);
    UTXmlFreeDoc(document);

    FileSpec broken = dir.spec("rotto.xml");
    EXPECT_EQ(UTXmlReadFile(&broken), nullptr);
}

TEST(WholeFiles, ResourceCopies)
{
    EXPECT_EQ(OSLoadResourceCopy(Tag("MENU"), 7, nullptr), nullptr); // no table linked in
    // The bytes are static because the span returned only points at them. Number 7 arrives here as
    // the name "#7"; anything else gets an empty span, which makes the load return null.
    set_resource_lookup([](Tag type, std::string_view name) {
        static const std::byte bytes[3] = {std::byte{1}, std::byte{2}, std::byte{3}};
        return type == Tag("MENU") && name == "#7" ? std::span<const std::byte>(bytes)
                                                   : std::span<const std::byte>();
    });
    void* copy = OSLoadResourceCopy(Tag("MENU"), 7, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, "\1\2\3", 3), 0);
    EXPECT_EQ(OSResizeResourceCopy(copy, 2), copy);
    copy = OSResizeResourceCopy(copy, 4096); // grows, moving when it must
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(MHGetPtrSize(copy), 4096u);
    // The copy was cut to 2 bytes before it grew, so only the first two are still sure to hold
    // their values.
    EXPECT_EQ(std::memcmp(copy, "\1\2", 2), 0);
    OSFreeResourceCopy(copy);
    EXPECT_EQ(OSLoadResourceCopy(Tag("MENU"), 8, nullptr), nullptr);
    set_resource_lookup(nullptr);
}

TEST(Formatted, NamesFilesAndBuffers)
{
    TempFolder dir;
    FileSpec base = dir.spec();
    FileSpec spec;
    ASSERT_EQ(FASetFileSpec(&spec, &base, set_spec_format, 0, {}, "fattura %05d.pdf", 12), 0);
    EXPECT_EQ(spec.name_text(), "fattura 00012.pdf");
    EXPECT_EQ(spec.folder_text(), base.folder_text());

    ASSERT_EQ(FACreateFile(&spec, Tag(), Tag()), 0);
    FAFileHandle* file = FAOpenFile(&spec, fa_write);
    ASSERT_NE(file, nullptr);
    // 6 characters, a semicolon, 2 digits and CR LF make 11.
    EXPECT_EQ(FAPrintf(file, "%s;%d\r\n", "B00001", 42), 11);
    char small[6];
    // The 6-byte buffer keeps one place for the terminator, so "abcdefgh" is cut to "abcde" both
    // in the count and in the file.
    EXPECT_EQ(FAVPrintf(file, "%s", std::array<FormatArg, 1>{FormatArg("abcdefgh")}, small, sizeof small), 5);
    EXPECT_EQ(FACloseFile(file), 0);
    EXPECT_EQ(dir.read("fattura 00012.pdf"), "B00001;42\r\nabcde");

    DDSBuffer buf{};
    ASSERT_EQ(DDSInit(&buf), 0);
    BufferGuard guard(buf);
    EXPECT_EQ(DDSAppendFormat(&buf, "%d-%d", 1, 3), 0);
    // Inserting at offset 1 turns "1-3" into "12-3", 4 characters long.
    EXPECT_EQ(DDSInsertFormat(&buf, 1, "%c", '2'), 0);
    // Appending returns the offset where the new text starts, 0 for the first call and 4 here; the
    // 600 characters are cut to 511.
    EXPECT_EQ(DDSAppendFormat(&buf, "%s", std::string(600, 'x')), 4);
    EXPECT_EQ(buf.length, 4 + 511);
}

// Throwing is how this hook leaves without returning and without ending the process, so the test
// can go on.
[[noreturn]] void throw_on_fatal(int code)
{
    throw code;
}

TEST(Formatted, ANameTooLongIsFatalNeverCut)
{
    set_fatal_exit(throw_on_fatal);
    set_error_reporter([](Result, Tag, std::string_view, int) { return Result{0}; });
    FileSpec spec;
    // A name of exactly name_size characters is already too long, and the spec's name stays empty
    // instead of holding a shortened one.
    EXPECT_ANY_THROW(static_cast<void>(
        FASetFileSpec(&spec, nullptr, set_spec_format, 0, {}, "%s", std::string(FileSpec::name_size, 'n'))));
    EXPECT_EQ(spec.name_text(), "");
    set_error_reporter(nullptr);
    set_fatal_exit(nullptr);
}

} // namespace
} // namespace velto
