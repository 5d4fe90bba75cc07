/*
 * Overwrites four bytes of a sound container at a time and requires the damage to be reported,
 * either on opening or on the first read of the default tree's root. Whichever step reports it,
 * the block cache must be gone afterwards. A second test cuts the file short instead.
 */
#include "storage/container/cache.h"
#include "test_files.h"

#include <fstream>

namespace velto::testing {
namespace {

struct Damage
{
    const char* what;
    // Offset from the start of the file; the four bytes replace what is there.
    std::streamoff at;
    std::array<unsigned char, 4> bytes;
};

class DamagedContainer : public ContainerTest, public ::testing::WithParamInterface<Damage>
{};

TEST_P(DamagedContainer, GivesAnError)
{
    FIContainer container;
    ASSERT_EQ(FICreateContainerFile(container, place(), Tag("VELT"), Tag("DATI"), true, 0), 0);
    {
        // Opening for both reading and writing keeps the existing content, and the enclosing
        // braces close the stream so that the bytes reach the file before it is opened as a
        // container.
        std::fstream file(path(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(GetParam().at);
        file.write(reinterpret_cast<const char*>(GetParam().bytes.data()), 4);
    }
    Result opened = FIOpenContainerFile(container, place(), 0);
    if (succeeded(opened)) {
        // What opening could not see, the next block read must.
        std::byte* image = nullptr;
        Result read = FIGetBlock(container, container.default_tree.desc.root, &image, nullptr, 0);
        // Closing comes before the check, so the cache test below holds for this path too.
        static_cast<void>(FICloseContainerFile(container, keep_commit_stamp));
        EXPECT_TRUE(failed(read)) << GetParam().what;
    }
    EXPECT_EQ(FIGetCacheControl(), nullptr) << "the cache was left behind";
}

// The main area starts at 1024 and its first tree descriptor 150 bytes later, with the root 8
// bytes into it, hence 1024 + 158. Unaligned values are no multiple of 1024, such as 0x801 = 2049.
INSTANTIATE_TEST_SUITE_P(
    Bytes, DamagedContainer,
    ::testing::Values(Damage{"block size", 20, {0, 0, 8, 0}}, Damage{"unaligned end", 28, {0, 0, 8, 1}},
                      Damage{"end inside the header", 28, {0, 0, 0, 0}},
                      Damage{"unaligned free head", 24, {0, 0, 9, 9}},
                      Damage{"area tag", 1024, {'*', 'B', 'T', 'R'}},
                      Damage{"area own offset", 1028, {0, 0, 8, 0}},
                      Damage{"tree 0 root outside the file", 1024 + 158, {0x7F, 0, 0, 0}},
                      Damage{"tree 0 root not a block", 1024 + 158, {0, 0, 8, 3}},
                      Damage{"more trees than slots", 1024 + 148, {0, 25, 0, 4}}));

TEST_F(ContainerTest, ATruncatedFileDoesNotOpen)
{
    FIContainer container;
    ASSERT_EQ(FICreateContainerFile(container, place(), Tag("VELT"), Tag("DATI"), false, 0), 0);
    // 100 bytes end inside the header, while 1500 leave the header whole and cut the main area.
    std::filesystem::resize_file(path(), 100);
    EXPECT_TRUE(failed(FIOpenContainerFile(container, place(), container_no_default_tree)));
    std::filesystem::resize_file(path(), 1500);
    EXPECT_TRUE(failed(FIOpenContainerFile(container, place(), container_no_default_tree)));
}

} // namespace
} // namespace velto::testing
