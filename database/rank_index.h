#pragma once
// Positions in a key's list without a pass over the archive: the list is cut
// into runs of a few hundred entries whose first entry and length are kept in
// memory, and the store counts only within one run.

#include "database/key_codec.h"
#include "platform/core/error.h"

#include <compare>
#include <functional>
#include <vector>

namespace velto::db {

struct Entry
{
    Bytes key; // stored form
    int32_t id = 0;
    auto operator<=>(const Entry&) const = default;
};

// What the index asks of the store, all within one key's list; each answers
// 0 or the failed read.
struct RankSource
{
    // Entries at or after `from` and before `to` (none: the end).
    std::function<Result(const Entry& from, const Entry* to, int64_t& counted)> count;
    // The entry `offset` places after `from` (0: the first at or after it).
    std::function<Result(const Entry& from, int64_t offset, Entry& found)> at;
    // Every entry in order.
    std::function<Result(const std::function<void(const Entry&)>&)> walk;
};

// A read of the store that fails is kept in `error()`: the answers given since
// are not to be trusted, nor the index itself, which is then built again.
class RankIndex
{
public:
    static constexpr int64_t run_length = 256;

    explicit RankIndex(RankSource source);
    int64_t size() const { return total_; }
    // The number of entries before `entry`.
    int64_t rank(const Entry& entry) const;
    // The entry at 0-based `rank`; rank must be below size().
    Entry at(int64_t rank) const;
    void inserted(const Entry& entry);
    void erased(const Entry& entry);
    Result error() const { return error_; }

private:
    struct Run
    {
        Entry first; // a lower bound, not necessarily stored
        int64_t count = 0;
    };
    size_t run_of(const Entry& entry) const;
    const Entry* next_bound(size_t run) const;
    void keep(Result read) const;

    RankSource source_;
    std::vector<Run> runs_;
    int64_t total_ = 0;
    mutable Result error_ = 0;
};

} // namespace velto::db
