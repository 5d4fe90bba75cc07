/*
 * Checks data files through record numbers, file sizes and raw bytes. Files with slots must reuse
 * freed records, and plain files must hold records without gaps. Further tests cover names made
 * from the dictionary's pattern, the index container, a file in the other byte order and the bytes
 * of a key. The tests that write records call make_dictionary(), then create and open the file,
 * and close it at the end.
 */
#include "keyed_fixture.h"
#include "platform/core/text.h"
#include "storage/keyed/keys.h"

#include <fstream>

namespace velto::testing {
namespace {

using DataFiles = KeyedTest;

TEST_F(DataFiles, SlotsAreChainedForReuseLastFreedFirst)
{
    // The star is replaced by the name in the spec, so ARCH gives ARCH.dat.
    make_dictionary(dict_entry(100, data_has_slots, "*.dat"));
    ASSERT_EQ(FICreateKeyedFile(dictionary_, 1, spec("ARCH"), Tag("VELT"), Tag("DATI"), false), 0);
    ASSERT_TRUE(std::filesystem::exists(path("ARCH.dat")));
    EXPECT_EQ(std::filesystem::file_size(path("ARCH.dat")), 26u);

    FIKeyedFile file;
    ASSERT_EQ(FIOpenKeyedFile(file, dictionary_, 1, spec("ARCH"), fa_read | fa_write, 0), 0);
    for (uint32_t n = 1; n <= 10; ++n)
        ASSERT_EQ(FIWriteRecord(file, 0, record_of(100, n)), 0);
    // Each slot is a 4-byte word and a 100-byte record: 26 + 10 * 104 = 1066.
    EXPECT_EQ(std::filesystem::file_size(path("ARCH.dat")), 1066u);
    EXPECT_EQ(FICountRecords(file), 10);
    EXPECT_EQ(FINewRecordNumber(file), 11); // its slot word would start at 1066
    EXPECT_EQ(FITestHeaderFlags(file, header_changed), int(header_changed));

    ASSERT_EQ(FIDeleteRecord(file, 3), 0);
    ASSERT_EQ(FIDeleteRecord(file, 7), 0);
    uint32_t word = 0;
    ASSERT_EQ(FIReadSlotWord(file, 7, word), 0);
    // A freed slot's word holds the number of the slot freed before it. The chain runs 7, 3, and
    // the count reports 3 as its last member.
    EXPECT_EQ(word, 3u);
    int32_t last = 0;
    EXPECT_EQ(FICountFreeSlots(file, &last), 2);
    EXPECT_EQ(last, 3);

    Bytes read(100);
    // The link sits in the word ahead of the record, so freeing leaves the record's own bytes
    // alone. The result 1, not the buffer, tells that the slot is free.
    EXPECT_EQ(FIReadFixedRecord(file, 7, read), 1); // free, its stale bytes all the same
    EXPECT_EQ(read, record_of(100, 7));
    // Record number 0 lets the file choose the slot, and it takes the head of the chain: 7 first,
    // then 3.
    ASSERT_EQ(FIWriteRecord(file, 0, record_of(100, 70)), 0);
    EXPECT_EQ(FIGetCurrentRecord(file), 7);
    ASSERT_EQ(FIWriteRecord(file, 0, record_of(100, 30)), 0);
    EXPECT_EQ(FIGetCurrentRecord(file), 3);
    EXPECT_EQ(FICountFreeSlots(file, nullptr), 0);
    ASSERT_EQ(FICloseKeyedFile(file, 0), 0);

    // A clean close clears the changed mark on disk.
    ASSERT_EQ(FIOpenKeyedFile(file, dictionary_, 1, spec("ARCH"), fa_read, 0), 0);
    EXPECT_EQ(FITestHeaderFlags(file, header_changed | header_change_written), 0);
    EXPECT_EQ(FIReadFixedRecord(file, 3, read), 0);
    EXPECT_EQ(read, record_of(100, 30));
    ASSERT_EQ(FICloseKeyedFile(file, 0), 0);
}

TEST_F(DataFiles, PlainFilesHoldRecordsBackToBack)
{
    // With no options set the file has neither header nor slot words, so the header flags and the
    // free chain have nothing to work on. The name has no star, and the x of the spec does not
    // appear in it.
    make_dictionary(dict_entry(10, 0, "righe.dat"));
    ASSERT_EQ(FICreateDataFile(dictionary_, 1, spec("x"), Tag("VELT"), Tag("DATI"), false), 0);
    FIKeyedFile file;
    ASSERT_EQ(FIOpenKeyedFileNoKeys(file, dictionary_, 1, spec("x"), fa_read | fa_write), 0);
    EXPECT_EQ(FITestHeaderFlags(file, 0xFF), GEN_ERR_NOT_FOUND);
    EXPECT_EQ(FICountFreeSlots(file, nullptr), GEN_ERR_UNSUPPORTED);
    EXPECT_EQ(FIWriteFixedRecord(file, 0, record_of(10, 1)), 1);
    EXPECT_EQ(FIWriteFixedRecord(file, 0, record_of(10, 2)), 2);
    // Without a slot word the value lands in the record itself; 0xDEADBEEF stored least
    // significant byte first begins with 0xEF.
    EXPECT_EQ(FIFreeRecordSlot(file, 1, 0xDEADBEEF), 0);
    EXPECT_EQ(FIGetCurrentRecord(file), 1);
    Bytes read(10);
    EXPECT_EQ(FIReadFixedRecord(file, 1, read), 0);
    EXPECT_EQ(std::to_integer<int>(read[0]), 0xEF); // the word over the record's first bytes
    EXPECT_EQ(FIReadFixedRecord(file, 3, read), FA_ERR_EOF);
    ASSERT_EQ(FICloseKeyedFileNoKeys(file), 0);
    EXPECT_EQ(std::filesystem::file_size(path("righe.dat")), 20u);
    ASSERT_EQ(FIDeleteDataFile(dictionary_, 1, spec("x")), 0);
    EXPECT_FALSE(std::filesystem::exists(path("righe.dat")));
}

TEST_F(DataFiles, NamesAreSubstitutedWithinTheirLength)
{
    make_dictionary(dict_entry(8, 0, "*-storico.dat"));
    // Sixty letters fit a spec, but the 12 characters of "-storico.dat" bring the result to 72,
    // which is refused rather than cut short.
    FileSpec long_name = spec(std::string(60, 'a'));
    EXPECT_EQ(FICreateDataFile(dictionary_, 1, long_name, Tag("VELT"), Tag("DATI"), false),
              GEN_ERR_OUT_OF_RANGE);
    EXPECT_TRUE(failed(FICreateDataFile(dictionary_, 2, spec("a"), Tag("VELT"), Tag("DATI"), false)));
}

TEST_F(DataFiles, TheIndexSpecNamesTheContainerTheKeysAreKeptIn)
{
    // The top bit makes the flags negative, which dict_entry() counts as a tree stored for the
    // key.
    StoredKey code{int16_t(0x8000), 0, Tag("CODE"), 4, {{0, 4, 3}}};
    make_dictionary(dict_entry(8, data_has_slots, "*.dad", {code}));
    FileSpec index;
    ASSERT_EQ(FIGetIndexFileSpec(dictionary_, 1, spec("ARCH"), index), 0);
    EXPECT_EQ(index.name_text(), "ARCH.dax");
    EXPECT_EQ(index.folder_text(), location_.folder.folder_text());
    ASSERT_EQ(FICreateKeyedFile(dictionary_, 1, spec("ARCH"), Tag("VELT"), Tag("DATI"), false), 0);
    EXPECT_TRUE(std::filesystem::exists(path("ARCH.dax")));

    // Without keys there is no index, and the answer is an error rather than a name.
    make_dictionary(dict_entry(8, data_has_slots, "*.dad"));
    EXPECT_EQ(FIGetIndexFileSpec(dictionary_, 1, spec("ARCH"), index), GEN_ERR_NOT_FOUND);
    EXPECT_TRUE(failed(FIGetIndexFileSpec(dictionary_, 2, spec("ARCH"), index)));
}

TEST_F(DataFiles, NothingRunsBeforeThePackageIsSetUp)
{
    make_dictionary(dict_entry(8, 0, "a.dat"));
    // The dictionary is opened while the package is still up, so the refusals below come from the
    // package and not from a missing dictionary.
    static_cast<void>(FIExitKeyedFiles());
    FIKeyedFile file;
    EXPECT_EQ(FIOpenKeyedFile(file, dictionary_, 1, spec("a"), fa_read, 0), GEN_ERR_NOT_INITIALISED);
    EXPECT_EQ(FICreateKeyedFile(dictionary_, 1, spec("a"), Tag(), Tag(), false), GEN_ERR_NOT_INITIALISED);
}

// Reads the whole file as binary. A file that does not open gives an empty string, and substr(0,
// 4) of that is empty too, so a comparison fails instead of throwing.
std::string file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(DataFiles, AFileOfTheOtherOrderHoldsItsRecordsTurnedThroughTheFieldList)
{
    // The field list decides how each part is turned: the number at 0 has its bytes reversed,
    // while the text at 4 keeps its order and changes character set.
    std::vector<FieldDesc> fields{{Tag("CODE"), 3, 4, 0, 1}, {Tag("NOME"), 0, 4, 4, 1}};
    StoredKey code{int16_t(0x8000), 0, Tag("CODE"), 4, {{0, 4, 3}}};
    make_dictionary(dict_entry(8, data_has_slots | data_other_order, "mac.dat", {code}, fields));
    ASSERT_EQ(FICreateKeyedFile(dictionary_, 1, spec("x"), Tag("VELT"), Tag("DATI"), false), 0);
    EXPECT_EQ(file_bytes(path("mac.dat")).substr(0, 4), "btag");

    FIKeyedFile file;
    ASSERT_EQ(FIOpenKeyedFile(file, dictionary_, 1, spec("x"), fa_read | fa_write, 0), 0);
    Bytes record = record_of(8, 0x01020304);
    using namespace velto::literals;
    std::string_view name = "àbc "_w;
    std::memcpy(record.data() + 4, name.data(), 4);
    Bytes sent = record;
    ASSERT_EQ(FIWriteRecord(file, 0, record), 0);
    EXPECT_EQ(record, sent) << "the caller's record is left as it was";
    Bytes read(8), stored(8);
    RecordImage image;
    // A plain read turns the record back to the machine's order. With keep_file_order the bytes
    // come as stored, where 0x01020304 begins with 0x01.
    ASSERT_EQ(FIReadFixedRecord(file, 1, read, &image), 0);
    EXPECT_EQ(read, record);
    EXPECT_EQ(image.fields.size(), 2u);
    ASSERT_EQ(FIReadFixedRecord(file, 1, stored, nullptr, keep_file_order), 0);
    EXPECT_EQ(std::to_integer<int>(stored[0]), 0x01);
    EXPECT_EQ(std::to_integer<int>(stored[4]), 0x88) << "the same letter in the Macintosh set";
    FieldDesc desc;
    // The result is the field's place in the list, counted from 1.
    EXPECT_EQ(FIGetRecordField(file, Tag("NOME").value, &desc), 2);
    EXPECT_EQ(desc.offset, 4);
    // The flip works in place and gives back the record first sent, so it matches what a plain
    // read does.
    ASSERT_EQ(FIFlipRecord(file, stored, flip_numbers_mac_to_win), 0);
    EXPECT_EQ(stored, record);
    KeyPosition at;
    ASSERT_EQ(FIReadByKey(file, {}, 1, key_first, at, 0), 0);
    EXPECT_EQ(at.record, 1u);
    ASSERT_EQ(FICloseKeyedFile(file, 0), 0);

    // A file in the machine's order keeps its tag as a number too.
    make_dictionary(dict_entry(8, data_has_slots, "pc.dat"));
    ASSERT_EQ(FICreateKeyedFile(dictionary_, 1, spec("x"), Tag("VELT"), Tag("DATI"), false), 0);
    EXPECT_EQ(file_bytes(path("pc.dat")).substr(0, 4), "gatb");
}

TEST(KeyBytes, NumbersSortMostSignificantByteFirst)
{
    KeyEntryDesc key;
    // The number 02 01 00 00 becomes 00 00 01 02, the text ABC stays, and the decimal field 82 34
    // 12 keeps its first byte and reverses the other two.
    key.segments = {{0, 4, 3}, {4, 3, 0}, {7, 3, decimal_field_type}};
    const unsigned char record[] = {0x02, 0x01, 0, 0, 'A', 'B', 'C', 0x82, 0x34, 0x12};
    std::string bytes;
    ASSERT_TRUE(build_key_bytes(key, std::as_bytes(std::span(record)), bytes));
    // The literal is split because the hex escape before ABC would otherwise take in those letters
    // as digits. The length is given because the leading zero bytes would end the string at once.
    EXPECT_EQ(bytes, std::string("\x00\x00\x01\x02"
                                 "ABC\x82\x12\x34",
                                 10));
    // The last segment covers bytes 7 to 9, so a record of 9 bytes is one short and the build
    // fails.
    EXPECT_FALSE(build_key_bytes(key, std::as_bytes(std::span(record)).first(9), bytes));
}

TEST(IndexNames, ADataExtensionEndingInDBecomesX)
{
    // The last letter changes when the extension has three letters and ends in D, and it keeps its
    // case. The other names get .idx added: "x.dd" has an extension of two letters and "CUST" has
    // none.
    struct Case
    {
        const char* data;
        const char* index;
    } cases[] = {{"CUST.DAD", "CUST.DAX"}, {"cust.dad", "cust.dax"}, {"CUST.DAT", "CUST.DAT.idx"},
                 {"CUST", "CUST.idx"},     {"a.b.ind", "a.b.inx"},   {"x.dd", "x.dd.idx"}};
    for (const Case& c : cases) {
        std::string index;
        ASSERT_EQ(index_file_name(c.data, index), 0);
        EXPECT_EQ(index, c.index) << c.data;
    }
    std::string index;
    // With .idx added the 60 letters become 64 characters, which is too long for a name.
    EXPECT_EQ(index_file_name(std::string(60, 'a'), index), GEN_ERR_DAMAGED);
}

} // namespace
} // namespace velto::testing
