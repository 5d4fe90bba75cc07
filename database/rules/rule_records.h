#pragma once
// Declared records read and written through a rule's store: a struct names its
// archive and is stored as its bytes.

#include "database/results.h"
#include "database/rules/rule.h"
#include "platform/text/fixed_text.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace velto::db {

template <typename R>
R record_of(const Bytes& bytes)
{
    static_assert(std::is_trivially_copyable_v<R>);
    R record{};
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
}

template <typename R>
Bytes bytes_of_record(const R& record)
{
    return Bytes(reinterpret_cast<const char*>(&record), sizeof record);
}

template <typename R>
[[nodiscard]] Result read_record(RuleStore& store, int32_t id, R& record)
{
    Bytes bytes;
    if (Result read = store.read(R::tag, id, bytes); failed(read))
        return read;
    record = record_of<R>(bytes);
    return 0;
}

template <size_t N>
std::span<const unsigned char> key_of_text(const FixedText<N>& text)
{
    return {reinterpret_cast<const unsigned char*>(text.stored().data()), N};
}

// By key 1, the code; no_record when none has it.
template <typename R, size_t N>
[[nodiscard]] Result find_by_code(RuleStore& store, const FixedText<N>& code, R& record,
                                  int32_t* id = nullptr)
{
    if (code.empty())
        return no_record;
    Bytes bytes;
    if (Result found = store.find(R::tag, 1, key_of_text(code), bytes, id); failed(found))
        return found;
    record = record_of<R>(bytes);
    return 0;
}

// Id 0 adds; gives the id, and the record as stored.
template <typename R>
[[nodiscard]] Result write_record(RuleStore& store, int32_t id, R& record)
{
    Bytes bytes = bytes_of_record(record);
    Result written = store.write(R::tag, id, bytes);
    if (succeeded(written))
        record = record_of<R>(bytes);
    return written;
}

} // namespace velto::db
