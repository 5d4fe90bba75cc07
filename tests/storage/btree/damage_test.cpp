// Trees with damaged bytes give errors: no hang, no read outside a block.
#include "tree_fixture.h"

#include <fstream>
#include <random>

namespace velto::testing {
namespace {

using DamagedTrees = TreeTest;

// Writes random bytes at random places from first_node to the end, leaving everything before it
// whole. The file must be longer than first_node, or the remainder would divide by zero.
void scramble(const std::filesystem::path& path, std::mt19937& random, uint32_t first_node, int flips)
{
    // Opened for reading as well as writing, because writing alone would empty the file.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    uint32_t size = uint32_t(std::filesystem::file_size(path));
    for (int i = 0; i < flips; ++i) {
        file.seekp(first_node + random() % (size - first_node));
        char byte = char(random());
        file.write(&byte, 1);
    }
}

Result touch_everything(FITreeHandle& tree, std::mt19937& random)
{
    KeyPosition key;
    // The trees hold 400 keys, so 3000 steps are ample, and damage that leads the walk in a circle
    // cannot keep it going.
    for (int step = 0; step < 3000 && FINextKey(tree, key) == 0; ++step) {
    }
    for (int i = 0; i < 200; ++i) {
        // Bare numbers never equal the stored keys, which all carry a suffix, so the inserts bring
        // new texts.
        std::string text = std::to_string(random() % 400);
        static_cast<void>(FIBuildKey(tree, key, text, 1));
        switch (random() % 4) {
        case 0:
            static_cast<void>(FIInsertKey(tree, key));
            break;
        case 1:
            static_cast<void>(FIDeleteKey(tree, key));
            break;
        case 2:
            // Ordinals from 0 to 499 also fall outside the tree.
            static_cast<void>(FIGetKeyAtOrdinal(tree, int32_t(random() % 500), key));
            break;
        default:
            static_cast<void>(FISearchKeyGE(tree, key));
            static_cast<void>(FIPrevKey(tree, key));
        }
    }
    return 0;
}

TEST_F(DamagedTrees, EveryOperationEndsWithAResult)
{
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        open_tree(tree_ordinals | tree_equal_keys, key_type_text_folded, 30);
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ(insert(std::to_string(i) + "-chiave-di-prova", uint32_t(i)), 0);
        ASSERT_EQ(FICloseTree(tree, 0), 0);
        ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);
        // Done while the container is closed, sparing the first three blocks so that it must still
        // open below. The damage grows from 4 bytes in the first round to 48 in the last.
        scramble(path(), random, 3 * block_size, 4 + round * 4);
        ASSERT_EQ(FIOpenContainerFile(container, place(), container_no_default_tree), 0);
        // From here on the results are dropped, since random damage may or may not touch what a
        // call reads; the test asks only that each call returns.
        static_cast<void>(FICheckTreeBasic(container, 0, 0, check_past_problems, nullptr));
        static_cast<void>(FIWalkTree(container, 0, 0, nullptr, 0));
        if (succeeded(FIOpenTree(container, nullptr, &tree, 0, 0))) {
            static_cast<void>(touch_everything(tree, random));
            static_cast<void>(FICloseTree(tree, 0));
        }
        static_cast<void>(FIRecountTree(container, 0, 0));
        static_cast<void>(FIDeleteTree(container, nullptr, 0, nullptr, 0));
        static_cast<void>(FICloseContainerFile(container, keep_commit_stamp));
    }
}

} // namespace
} // namespace velto::testing
