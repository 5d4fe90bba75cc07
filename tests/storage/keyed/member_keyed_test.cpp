/*
 * A keyed file, its trees and even its dictionary are kept as members of a container instead of as
 * files on disk. The fixture opens the container first and points the dictionary's location at it,
 * so the keyed files created afterwards land inside. Tests compare a walk in key order with an
 * order computed from model_, before and after reopening and after an index rebuild. They also
 * check that no such file appears in the folder.
 */
#include "keyed_fixture.h"
#include "platform/files/location_resources.h"
#include "storage/keyed/keys.h"
#include "storage/member/location_ops.h"
#include "storage/member/member_container.h"

#include <map>
#include <random>

namespace velto::testing {
namespace {

constexpr int32_t record_size = 16;

// A keyed file whose data and trees are members of one member container.
class MemberKeyed : public KeyedTest
{
protected:
    void SetUp() override
    {
        KeyedTest::SetUp();
        // Member streams are registered before the container is used and unregistered after it is
        // closed; TearDown undoes the steps in reverse.
        register_member_streams(true);
        ASSERT_EQ(FICreateMemberContainer(nullptr, spec("archivio.vlt"), Tag("VELT"), Tag("ARCH")), 0);
        FileSpec archive = spec("archivio.vlt");
        ASSERT_EQ(FIOpenContainer(&members_, &archive, 0, false), 1);
        StoredKey code{int16_t(0x8000 | tree_equal_keys), 0, Tag("CODE"), 4, {{0, 4, 3}}};
        // The star in the entry's name is filled from the caller's spec, so "voci" becomes
        // voci.dat.
        make_dictionary(dict_entry(record_size, data_has_slots, "*.dat", {code}));
        // The location has to be set before the file is created, as it decides where the file
        // goes. The dictionary keeps a pointer, so members_ must stay alive and in place.
        dictionary_.location = &members_;
        ASSERT_EQ(FICreateKeyedFile(dictionary_, 1, spec("voci"), Tag("VELT"), Tag("DATI"), false), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(FICloseContainer(&members_), 0);
        register_member_streams(false);
        KeyedTest::TearDown();
    }
    void open(FIKeyedFile& file)
    {
        ASSERT_EQ(FIOpenKeyedFile(file, dictionary_, 1, spec("voci"), fa_read | fa_write, 0), 0);
    }
    // The record numbers in key order, walked from the first key.
    std::vector<uint32_t> by_key(FIKeyedFile& file)
    {
        std::vector<uint32_t> numbers;
        KeyPosition at;
        // The empty record argument asks for positions alone. key_first starts the walk and
        // key_next moves on until a call fails, which ends the loop; an empty tree fails at once
        // and gives an empty list.
        for (Result r = FIReadByKey(file, {}, 1, key_first, at, 0); succeeded(r);
             r = FIReadByKey(file, {}, 1, key_next, at, 0))
            numbers.push_back(at.record);
        return numbers;
    }
    std::vector<uint32_t> expected_order() const
    {
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (const auto& [n, code] : model_)
            pairs.push_back({code, uint32_t(n)});
        // Pairs sort by code and then by record number, so equal keys are expected in record
        // order: records 2 and 5 with code 300 and record 9 with code 10 give 9, 2, 5.
        std::sort(pairs.begin(), pairs.end());
        std::vector<uint32_t> numbers;
        for (const auto& pair : pairs)
            numbers.push_back(pair.second);
        return numbers;
    }

    FILocation members_;
    std::map<int32_t, uint32_t> model_; // record number, code
};

TEST_F(MemberKeyed, RecordsAndTheirKeysLiveInsideTheContainer)
{
    FIKeyedFile file;
    open(file);
    std::mt19937 random(12);
    for (int i = 0; i < 300; ++i) {
        // 300 draws from 1000 codes make repeated keys very likely, which exercises the order
        // among equals.
        uint32_t code = random() % 1000;
        ASSERT_EQ(FIWriteRecord(file, 0, record_of(record_size, code)), 0);
        model_[FIGetCurrentRecord(file)] = code;
        // Every fourth pass deletes, 75 times in all, leaving 225 records. The add just before
        // means model_ is never empty when a victim is picked.
        if (i % 4 == 3) {
            auto it = std::next(model_.begin(), random() % model_.size());
            ASSERT_EQ(FIDeleteRecord(file, it->first), 0);
            model_.erase(it);
        }
    }
    EXPECT_EQ(by_key(file), expected_order());
    ASSERT_EQ(FIFlushKeyedFile(file), 0);
    ASSERT_EQ(FICloseKeyedFile(file, 0), 0);

    open(file);
    EXPECT_EQ(by_key(file), expected_order()) << "the trees were kept in the member's area";
    Bytes record(record_size);
    KeyPosition at;
    uint32_t code = model_.begin()->second;
    ASSERT_GE(FIMakeKey(file, at, 1, {&code}), 0);
    // Several records may share this code. The search may land on any of them, because record_of
    // builds the contents from the code alone and they all compare equal.
    ASSERT_EQ(FIReadByKey(file, record, 1, key_search, at, 0), 0);
    EXPECT_EQ(record, record_of(record_size, code));

    // The rebuild leaves the trees empty and does not refill them; the caller must add the keys of
    // every record itself, as the loop below does.
    ASSERT_EQ(FIRebuildIndex(dictionary_, file, 0), 0);
    EXPECT_TRUE(by_key(file).empty());
    for (const auto& [n, value] : model_)
        ASSERT_EQ(FIAddRecordKeys(file, n, record_of(record_size, value)), 0);
    EXPECT_EQ(by_key(file), expected_order());
    ASSERT_EQ(FICloseKeyedFile(file, 0), 0);

    EXPECT_FALSE(std::filesystem::exists(path("voci.dat")));
    EXPECT_FALSE(std::filesystem::exists(path("voci.dat.idx")));
}

TEST_F(MemberKeyed, TheDictionaryCanLiveInsideTheContainerToo)
{
    // This adapter lets the resource file calls create and open their file as a member of the
    // container.
    LocationResourceFiles files(members_);
    FileSpec inside = spec("interno.dict");
    ASSERT_EQ(RFCreateFileIn(files, inside, Tag("VELT"), dictionary_file_type, 0), 0);
    RFFile rf;
    ASSERT_EQ(RFOpenFileIn(rf, files, inside, 3), 0);
    // Unlike the fixture's key, this one does not set tree_equal_keys.
    StoredKey code{int16_t(0x8000), 0, Tag("CODE"), 4, {{0, 4, 3}}};
    Bytes entry = dict_entry(record_size, data_has_slots, "*.arc", {code});
    // The resource number is the dictionary entry's number: 7 here is the 7 passed to
    // FILoadDictEntry, FICreateKeyedFile and FIOpenKeyedFile below.
    ASSERT_EQ(RFPutResource(rf, dictionary_resource, 7, entry.data(), int32_t(entry.size())), 0);
    // The resource file is closed before the dictionary opens the same member.
    ASSERT_EQ(RFCloseFile(rf), 0);
    EXPECT_FALSE(std::filesystem::exists(path("interno.dict")));

    FIDictionary dictionary;
    ASSERT_EQ(FIOpenDictionary(dictionary, &members_, inside, &members_, 0), 0);
    FIDictEntry loaded;
    ASSERT_EQ(FILoadDictEntry(dictionary, 7, loaded, load_descriptors), 0);
    EXPECT_EQ(loaded.record_size, record_size);
    EXPECT_EQ(loaded.name, "*.arc");
    ASSERT_EQ(FICreateKeyedFile(dictionary, 7, spec("righe"), Tag("VELT"), Tag("DATI"), false), 0);
    FIKeyedFile file;
    ASSERT_EQ(FIOpenKeyedFile(file, dictionary, 7, spec("righe"), fa_read | fa_write, 0), 0);
    ASSERT_EQ(FIWriteRecord(file, 0, record_of(record_size, 42)), 0);
    ASSERT_EQ(FICloseKeyedFile(file, 0), 0);
    EXPECT_EQ(FICloseDictionary(dictionary), 0);

    FIDictionary missing;
    // A missing dictionary is reported with the container's own code, so callers can tell it from
    // other failures.
    EXPECT_EQ(FIOpenDictionary(missing, &members_, spec("nessuno.dict"), &members_, 0), member_not_found);
}

} // namespace
} // namespace velto::testing
