/*
 * Gives the database tests their record layouts, the matching archive descriptions and a gtest
 * fixture that opens an archive with them. The structs mirror stored records byte for byte, and
 * test_archives() names key segments by offsets into those same bytes, so a struct and its
 * description must change together. SetUp() creates the file and leaves the rest to load(), which
 * opens whatever file_ names, describes the archives and logs in. The server is one shared
 * instance, so a derived test that switches files has to unload it, set file_ and then call load()
 * again.
 */
#pragma once
// A fresh archive in a temporary folder, loaded and logged in, with a few
// archives described by hand: banks (a master with rows and a covering key),
// numbered entries and the company status record.

#include "database/db.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace velto::testing {

// The fields follow each other without padding, which keeps them at the offsets the key segments
// use: code at 26, description at 32, town at 72 and abi at 190.
struct Bank
{
    static constexpr Tag tag = Tag("DBBA");
    int32_t id = 0;
    int32_t revision = 0;
    int16_t warehouse = 0;
    uint16_t flags = 0;
    int32_t added_at = 0;
    unsigned char header_rest[10]{};
    char code[6]{};
    char description[40]{};
    int32_t town = 0;
    unsigned char filler[114]{};
    char abi[6]{};
    unsigned char tail[24]{};
};
static_assert(sizeof(Bank) == 220 && offsetof(Bank, abi) == 190 && offsetof(Bank, town) == 72);

struct BankRow
{
    static constexpr Tag tag = Tag("DBBR");
    int32_t master = 0;
    int16_t number = 0;
    char text[10]{};
};
static_assert(sizeof(BankRow) == 16);

struct Entry
{
    static constexpr Tag tag = Tag("DBPN");
    unsigned char header[26]{};
    int16_t pad = 0;
    int32_t number = 0;
    char text[8]{};
};
static_assert(sizeof(Entry) == 40 && offsetof(Entry, number) == 28);

inline constexpr uint16_t entry_counter = 26;

// The span only points at the text, so the text has to outlive it.
inline std::span<const unsigned char> key_bytes(std::string_view text)
{
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Pads with spaces and writes no terminator; text longer than the field is cut. "B1" in a six-byte
// field becomes B1 and four spaces, while "B00001" fills it exactly.
inline void set_text(char* field, size_t size, std::string_view text)
{
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

inline Bank bank(std::string_view code, std::string_view description = "", std::string_view abi = "")
{
    Bank b;
    set_text(b.code, sizeof b.code, code);
    set_text(b.description, sizeof b.description, description);
    set_text(b.abi, sizeof b.abi, abi);
    return b;
}

inline std::vector<db::ArchiveDesc> test_archives()
{
    using db::KeySegment;
    using db::SegmentKind;
    db::ArchiveDesc banks{Tag("DBBA"), 220, true, Tag("DBBR")};
    banks.keys = {{{KeySegment{26, 6, SegmentKind::code}}, true},
                  {{KeySegment{32, 40, SegmentKind::text}}},
                  {{KeySegment{190, 6, SegmentKind::code}}, false, true, true},
                  {{KeySegment{72, 4, SegmentKind::integer}, KeySegment{26, 6, SegmentKind::code}}}};
    db::ArchiveDesc rows{Tag("DBBR"), 16, false};
    rows.is_rows = true;
    // Master comes before number, so the rows of one master lie together in the order of this key.
    rows.keys = {{{KeySegment{0, 4, SegmentKind::integer}, KeySegment{4, 2, SegmentKind::integer}}, true}};
    db::ArchiveDesc entries{Tag("DBPN"), 40, true};
    entries.sharing = db::Sharing::per_company;
    entries.number_offset = 28;
    entries.counter_offset = entry_counter;
    entries.keys = {{{KeySegment{28, 4, SegmentKind::integer}}, true}};
    db::ArchiveDesc status{db::status_tag, 946, true};
    status.keys = {{{KeySegment{0, 4, SegmentKind::integer}}, true}};
    db::ArchiveDesc table{Tag("TBVA"), 60, true};
    table.keys = {{{KeySegment{26, 4, SegmentKind::code}}, true}};
    return {banks, rows, entries, status, table};
}

class ArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test programs running at the same time out of
        // each other's folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("velto-db-" + std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        file_ = (folder_ / "archive.vtq").string();
        ASSERT_EQ(VDXServerCreateArchive(file_.c_str()), 0);
        load();
    }
    void TearDown() override
    {
        // The server lets go of the file before its folder is deleted.
        db::Server::instance().unload();
        std::filesystem::remove_all(folder_);
    }
    // A failed ASSERT in here ends load() only; the test that called it goes on.
    void load()
    {
        ASSERT_EQ(VDXServerLoadCompanyEx(file_.c_str(), 0, 0, 0), 0);
        for (db::ArchiveDesc& desc : test_archives())
            EXPECT_EQ(db::Server::instance().describe(std::move(desc)), 0);
        int32_t client = 0;
        ASSERT_GT(VDXInternalLogin(0, 0, 0, &client), 0);
    }
    int32_t add(Bank b)
    {
        Result id = VDXPutRecordFromRecID(Bank::tag, 0, &b, sizeof b);
        EXPECT_GT(id, 0);
        return id;
    }
    int32_t count(Tag tag)
    {
        DBStatus status;
        EXPECT_EQ(VDXGetDBStatus(tag, 0, &status), 0);
        return status.records;
    }

    std::filesystem::path folder_;
    std::string file_;
};

} // namespace velto::testing
