#pragma once
// An archive's first record made unreadable on disk for a test's scope.

#include "database/archive_desc.h"
#include "database/entry_keys.h"
#include "database/key_entries.h"
#include "database/raw_sql.h"
#include "database/server_detail.h"
#include "database/stored_records.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace velto::testing {

// The record of the lowest id, which a DamagedRecord reaches, by the key
// given (the code's by default).
template <class R>
R first_record(int32_t key_number = R::by_code.number)
{
    std::optional<R> first;
    for (const R& record : stored_records<R>(key_number))
        if (!first || record.header.id < first->header.id)
            first = record;
    EXPECT_TRUE(first);
    return first.value_or(R{});
}

// What the server has read of an archive so far forgotten, as a program that
// opens the damaged file has read nothing of it yet: the archive described again.
inline void forget_reads_of(const ArchiveLayout& layout)
{
    EXPECT_EQ(db::Server::instance().describe(db::stored_archive_desc(layout)), 0);
}

// The first record of an archive left unreadable on disk, as a damaged sector
// would leave it, until the end of the scope: its row, and the copies that
// the entries of covering keys carry.
class DamagedRecord
{
public:
    DamagedRecord(std::string path, Tag tag)
        : path_(std::move(path)), tag_(tag), table_("records_" + tag.text()),
          rid_((merged_rows(path_), run_raw(path_, "SELECT min(rid) FROM " + table_))),
          data_(run_raw(path_, "SELECT hex(data) FROM " + table_ + " WHERE rid = " + rid_))
    {
        run_raw(path_, "UPDATE " + table_ + " SET data = x'00' WHERE rid = " + rid_);
        int32_t id = db::id_of_row_key(std::stoll(rid_));
        with_entries([&](db::KeyEntries& entries) {
            auto [from, end] = db::archive_entries(tag_);
            EXPECT_EQ(entries.walk(from, end,
                                   [&](std::string_view key, std::string_view data) {
                                       if (!data.empty() && db::stored_entry_id(key) == id)
                                           carried_.emplace_back(key, data);
                                       return true;
                                   }),
                      0);
            for (const auto& [key, data] : carried_)
                EXPECT_TRUE(succeeded(entries.remove(key)) &&
                            succeeded(entries.add(key, std::string(1, '\0'))));
        });
    }
    ~DamagedRecord()
    {
        run_raw(path_, "UPDATE " + table_ + " SET data = x'" + data_ + "' WHERE rid = " + rid_);
        with_entries([&](db::KeyEntries& entries) {
            for (const auto& [key, data] : carried_)
                EXPECT_TRUE(succeeded(entries.remove(key)) && succeeded(entries.add(key, data)));
        });
    }

private:
    // The rows' log in its tables first, where the damage lies.
    static bool merged_rows(const std::string& path)
    {
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        {
            db::KeyEntries entries(raw, true);
            EXPECT_EQ(entries.merge_rows(), 0);
        }
        sqlite3_close(raw);
        return true;
    }

    void with_entries(const std::function<void(db::KeyEntries&)>& change) const
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
        {
            // The server reads the log and the blocks again once this commits.
            ASSERT_EQ(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
            db::KeyEntries entries(raw, true);
            change(entries);
            EXPECT_EQ(entries.write(), 0);
            ASSERT_EQ(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(raw);
    }

    std::string path_;
    Tag tag_;
    std::string table_, rid_, data_;
    std::vector<std::pair<std::string, std::string>> carried_;
};

} // namespace velto::testing
