/*
 * Answers positions by adding run lengths held in memory and asking the store to count or step
 * within a single run. The constructor fills the runs from one full walk; afterwards each
 * insertion and removal has to be reported, or the lengths drift from the store.
 */
#include "database/rank_index.h"

#include <algorithm>
#include <limits>

namespace velto::db {

RankIndex::RankIndex(RankSource source) : source_(std::move(source))
{
    // The first run starts below any entry, with an empty key and the lowest id, so run_of always
    // has a run to return.
    runs_.push_back({Entry{{}, std::numeric_limits<int32_t>::min()}, 0});
    keep(source_.walk([this](const Entry& entry) {
        if (runs_.back().count == run_length)
            runs_.push_back({entry, 0});
        ++runs_.back().count;
        ++total_;
    }));
}

void RankIndex::keep(Result read) const
{
    if (failed(read) && succeeded(error_))
        error_ = read;
}

size_t RankIndex::run_of(const Entry& entry) const
{
    auto after = std::upper_bound(runs_.begin(), runs_.end(), entry,
                                  [](const Entry& e, const Run& run) { return e < run.first; });
    return static_cast<size_t>(after - runs_.begin()) - 1;
}

const Entry* RankIndex::next_bound(size_t run) const
{
    return run + 1 < runs_.size() ? &runs_[run + 1].first : nullptr;
}

int64_t RankIndex::rank(const Entry& entry) const
{
    size_t run = run_of(entry);
    int64_t before = 0;
    for (size_t i = 0; i < run; ++i)
        before += runs_[i].count;
    int64_t within = 0;
    keep(source_.count(runs_[run].first, &entry, within));
    return before + within;
}

Entry RankIndex::at(int64_t rank) const
{
    size_t run = 0;
    // With runs of 256 and 300 entries, rank 260 skips the first and becomes offset 4 in the
    // second.
    while (run + 1 < runs_.size() && rank >= runs_[run].count)
        rank -= runs_[run++].count;
    Entry found;
    keep(source_.at(runs_[run].first, rank, found));
    return found;
}

void RankIndex::inserted(const Entry& entry)
{
    size_t run = run_of(entry);
    ++total_;
    if (++runs_[run].count < 2 * run_length)
        return;
    // A run reaching 512 splits into 256 and 256. Its count already includes the new entry, so the
    // store must hold that entry before this call.
    int64_t half = runs_[run].count / 2;
    Run upper{{}, runs_[run].count - half};
    keep(source_.at(runs_[run].first, half, upper.first));
    runs_[run].count = half;
    runs_.insert(runs_.begin() + static_cast<ptrdiff_t>(run) + 1, std::move(upper));
}

void RankIndex::erased(const Entry& entry)
{
    size_t run = run_of(entry);
    --total_;
    // The first run stays even when empty, as run_of relies on its bound.
    if (--runs_[run].count == 0 && run > 0)
        runs_.erase(runs_.begin() + static_cast<ptrdiff_t>(run));
}

} // namespace velto::db
