#pragma once
// The raw record writes of the year-end procedures go through one function,
// so that a test can make the n-th of them fail and see the run undone.

#include "database/db.h"
#include "database/vdx.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace velto {

using RecordPut = std::function<Result(Tag tag, int32_t id, void* record, int32_t size)>;

inline Result stored_put(Tag tag, int32_t id, void* record, int32_t size)
{
    return VDXPutRecordFromRecID(tag, id, record, size);
}

// An archive's records rewritten whole by the store, each as `change` leaves
// it, in one call and one pass: all of them or none.
using RecordRewrite = std::function<Result(Tag tag, const db::RecordChange& change)>;

inline Result stored_rewrite(Tag tag, const db::RecordChange& change)
{
    return db::rewrite_each_by_tag(tag, change);
}

// Writes a typed record back by its id.
template <class Record>
Result put_back(const RecordPut& put, Record& record)
{
    return put(Record::tag, record.header.id, &record, sizeof record);
}

// The records of an archive with their ids (rows have none in their bytes),
// read in one pass before any is written back, so that no write moves a scan
// that is still open. `step` is called for each.
template <class Record>
Result read_with_ids(std::vector<std::pair<int32_t, Record>>& out, const std::function<void()>& step = {})
{
    int32_t scan = VDXScanOpen(Record::tag, 1);
    if (failed(scan))
        return scan;
    Record record{};
    KeyPosition position;
    Result read = 0;
    while (succeeded(read = VDXScanNextKey(Record::tag, scan, &record, sizeof record, &position))) {
        out.emplace_back(position.id, record);
        if (step)
            step();
    }
    (void)VDXScanClose(scan);
    return read == db::end_of_scan ? Result{0} : read;
}

} // namespace velto
