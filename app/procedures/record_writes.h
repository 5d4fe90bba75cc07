#pragma once
// The raw record writes of the year-end procedures go through one function,
// so that a test can make the n-th of them fail and see the run undone.

#include "database/vdx.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <functional>

namespace velto {

using RecordPut = std::function<Result(Tag tag, int32_t id, void* record, int32_t size)>;

inline Result stored_put(Tag tag, int32_t id, void* record, int32_t size)
{
    return VDXPutRecordFromRecID(tag, id, record, size);
}

// Writes a typed record back by its id.
template <class Record>
Result put_back(const RecordPut& put, Record& record)
{
    return put(Record::tag, record.header.id, &record, sizeof record);
}

} // namespace velto
