// The card descriptions the compiler writes into the dictionary: one entry for
// each element of each captioned field, keyed by the path the list windows ask for.
#include "compile.h"
#include "storage/keystore/directory.h"
#include "storage/keystore/key_list.h"
#include "storage/keystore/store_file.h"

#include <gtest/gtest.h>

namespace velto::test {
namespace {

// Runs the resource compiler into a dictionary file, loads that file into store_ and reads its
// card description list. compile_descriptions has to come first, because keys and entry work on
// the list_ it finds.
class CardDescriptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps two test runs at the same time out of each other's folder.
        folder_ = fs::temp_directory_path() / ("velto-rc-cards-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        SDCloseStore(store_);
        fs::remove_all(folder_);
    }

    // Compiles the source and reads the key list back from the dictionary it writes.
    void compile_descriptions(const std::string& source)
    {
        // Each temporary stream is closed at the end of its statement, so the sources are written
        // out before the compiler starts.
        std::ofstream(folder_ / "header.vr") << header_source;
        std::ofstream(folder_ / "cards.vr") << source;
        fs::path dictionary = folder_ / "VeltoDic.tdic";
        std::string command = std::string(VELTO_RC) + " --out " + (folder_ / "out").string() + " --root " +
                              folder_.string() + " --dictionary " + dictionary.string() + " " +
                              (folder_ / "header.vr").string() + " " + (folder_ / "cards.vr").string();
        // ASSERT_EQ returns from the function it stands in, which is why this one has to be void.
        ASSERT_EQ(std::system(command.c_str()), 0);
        FileSpec spec;
        ASSERT_EQ(FAPathToFileSpec(&spec, dictionary.string(), true), 0);
        ASSERT_EQ(SDInitStore(store_, 0, 0), 0);
        ASSERT_EQ(SDLoadStoreFromFile(store_, spec, 0), 0);
        SDPathResult node;
        ASSERT_GE(SDResolvePath(store_, "/Info/CardDesc", &node), 0);
        list_ = SDFindNode(store_, node.kind, node.id);
        ASSERT_GE(list_, 0);
    }
    std::vector<std::string> keys()
    {
        std::vector<std::string> out;
        SDKeyIterator walk;
        EXPECT_GE(SDBeginKeyValues(store_, &walk, list_, 0), 0);
        while (SDNextKeyValue(store_, &walk) > 0) // text keys end with their NUL
            out.emplace_back(reinterpret_cast<const char*>(walk.key),
                             static_cast<size_t>(walk.key_length) - 1);
        (void)SDEndKeyValues(store_, &walk);
        return out;
    }
    // The width in the format word and the caption after it.
    std::pair<uint32_t, std::string> entry(const std::string& key)
    {
        int32_t length = 0;
        Result position = SDFindKey(store_, list_, key.c_str(), 0, &length);
        if (position < 0)
            return {0, "missing"};
        char value[256] = {};
        EXPECT_GT(SDGetKeyValueAt(store_, list_, position, 1, value, sizeof value), 4);
        // The format word is the first four bytes and its last byte is the width; the cast keeps a
        // width above 127 positive where char is signed.
        return {static_cast<uint8_t>(value[3]), std::string(value + 4)};
    }

    fs::path folder_;
    SDStore store_;
    // Negative until compile_descriptions has found the list in the store.
    int32_t list_ = -1;
};

TEST_F(CardDescriptions, EachElementOfARepeatedGroupAndOfAnArray)
{
    // The sizes have to add up: Rate is 2 for the day, 2 x 2 for days and 4 spare, 10 in all; Plan
    // is the 26 of the header, 6, 2 and 3 x 10, which makes 64.
    compile_descriptions("group Rate \"Rata\" size 10\n"
                         "    due day RTDU \"Scadenza\"\n"
                         "    days[2] i16 RTGG \"Giorni\"\n"
                         "    spare 4\n"
                         "record Plan DBPL \"Piani\" size 64\n"
                         "    26 code text 6 PLCD \"Codice\"\n"
                         "    notes text 2 PLNO\n"
                         "    rates[3] Rate PLRA \"Rate\"\n");
    // Field by field, as the column chooser lists them.
    EXPECT_EQ(keys(), (std::vector<std::string>{"PLCD", "PLRA[1].RTDU", "PLRA[2].RTDU", "PLRA[3].RTDU",
                                                "PLRA[1].RTGG[1]", "PLRA[1].RTGG[2]", "PLRA[2].RTGG[1]",
                                                "PLRA[2].RTGG[2]", "PLRA[3].RTGG[1]", "PLRA[3].RTGG[2]"}))
        << "a field without a caption has no description";
    // The width is in characters and follows the type: 6 for text 6, also 6 for an i16, enough for
    // -32768, and 8 for a day. Element numbers in the keys count from 1.
    EXPECT_EQ(entry("PLCD"), std::pair(6u, std::string("Codice")));
    EXPECT_EQ(entry("PLRA[2].RTGG[2]"), std::pair(6u, std::string("Giorni")));
    EXPECT_EQ(entry("PLRA[3].RTDU"), std::pair(8u, std::string("Scadenza")));
}

} // namespace
} // namespace velto::test
