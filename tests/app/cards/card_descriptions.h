/*
 * Builds an in-memory store with one key list and points the program's card_descriptions_store()
 * at it for as long as the object lives. A test creates the object, adds its descriptions and then
 * runs the code that looks them up.
 */
#pragma once
// A key store holding card descriptions, as the data dictionary brings them.

#include "app/cards/columns.h"
#include "storage/keystore/directory.h"
#include "storage/keystore/key_list.h"

#include <gtest/gtest.h>
#include <string>

namespace velto::testing {

class CardDescriptions
{
public:
    CardDescriptions()
    {
        EXPECT_EQ(SDInitStore(store, 0, 0), 0);
        EXPECT_EQ(SDCreateDirectory(store, 2, 0, "Info", 0), 1);
        list = SDCreateKeyList(store, 3, 1, "CardDesc", 0, value_format::text, value_format::prefix16, 0, 0);
        EXPECT_GT(list, 0);
        card_descriptions_store() = &store;
    }
    ~CardDescriptions()
    {
        // The shared pointer is cleared before the store closes, so nobody can reach a closed
        // store through it.
        card_descriptions_store() = nullptr;
        SDCloseStore(store);
    }
    CardDescriptions(const CardDescriptions&) = delete;
    CardDescriptions& operator=(const CardDescriptions&) = delete;

    // A field-path text ("PCCD", "GRUP[2].FLDX[1]"), its format word and caption.
    void add(const std::string& path, uint32_t code, const std::string& caption)
    {
        // The format word goes first, highest byte in front: 0x41424344 is stored as "ABCD",
        // followed by the caption and a zero byte.
        std::string value{static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                          static_cast<char>(code >> 8), static_cast<char>(code)};
        value += caption;
        value.push_back('\0');
        EXPECT_EQ(
            SDAddKeyValue(store, list, path.c_str(), 0, value.data(), static_cast<int32_t>(value.size())), 0)
            << path;
    }

    SDStore store;
    int32_t list = 0;
};

} // namespace velto::testing
