/*
 * Takes a container and its tree through creation, use, reopening and closing for the tests
 * derived from it. open_tree has to come first, since the helpers work on the open handle: key()
 * turns text into the tree's form, and insert and remove pass that on. The tree is closed before
 * its container and opened after it.
 */
#pragma once
// A container with one tree in slot 0 of its main area, opened in a handle.

#include "storage/btree/check.h"
#include "storage/btree/tree.h"
#include "storage/container/test_files.h"

#include <string>

namespace velto::testing {

class TreeTest : public ContainerTest
{
protected:
    // A failed ASSERT ends only this method, and the calling test runs on.
    void open_tree(uint8_t tree_flags, uint8_t key_type, uint8_t key_length,
                   uint16_t data_length = no_tree_data)
    {
        ASSERT_EQ(FICreateContainerFile(container, place(), Tag("VELT"), Tag("DATI"), false, 0), 0);
        ASSERT_EQ(FIOpenContainerFile(container, place(), container_no_default_tree), 0);
        ASSERT_EQ(FICreateTree(container, nullptr, 0, tree_flags, key_type, key_length, data_length), 0);
        ASSERT_EQ(FIOpenTree(container, nullptr, &tree, 0, 0), 0);
    }
    void reopen()
    {
        ASSERT_EQ(FICloseTree(tree, 0), 0);
        ASSERT_EQ(FICloseContainerFile(container, keep_commit_stamp), 0);
        ASSERT_EQ(FIOpenContainerFile(container, place(), container_no_default_tree), 0);
        ASSERT_EQ(FIOpenTree(container, nullptr, &tree, 0, 0), 0);
    }
    void TearDown() override
    {
        if (container.file) {
            // The results are dropped because a test may have closed the tree itself or seen it
            // refuse to open.
            static_cast<void>(FICloseTree(tree, 0));
            static_cast<void>(FICloseContainerFile(container, keep_commit_stamp));
        }
        ContainerTest::TearDown();
    }
    KeyPosition key(std::string_view text, uint32_t record = 0)
    {
        KeyPosition built;
        // EXPECT rather than ASSERT, which cannot be used in a method that returns a value.
        EXPECT_TRUE(succeeded(FIBuildKey(tree, built, text, record)));
        return built;
    }
    Result insert(std::string_view text, uint32_t record = 0)
    {
        KeyPosition built = key(text, record);
        return FIInsertKey(tree, built);
    }
    Result remove(std::string_view text, uint32_t record = 0)
    {
        KeyPosition built = key(text, record);
        return FIDeleteKey(tree, built);
    }
    std::string text_of(const KeyPosition& found)
    {
        char buffer[max_key_bytes];
        Result n = FIGetKeyText(tree, found, std::as_writable_bytes(std::span(buffer)));
        // The length comes from the call, so zero bytes within the text are kept.
        return std::string(buffer, size_t(n));
    }
    // Detaches the tree so the checks may look at it.
    Result check(uint32_t flags = 0)
    {
        EXPECT_EQ(FICloseTree(tree, 0), 0);
        Result result = FICheckTreeBasic(container, 0, 0, flags, nullptr);
        // Opened again so that the test can go on with the same handle.
        EXPECT_EQ(FIOpenTree(container, nullptr, &tree, 0, 0), 0);
        return result;
    }

    FIContainer container;
    FITreeHandle tree;
};

} // namespace velto::testing
