#include "business/record_list.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace velto::business {

namespace {

uint8_t* record_at(RecordList& list, size_t n)
{
    return list.records.data() + (n - 1) * list.record_size;
}

const uint8_t* record_at(const RecordList& list, size_t n)
{
    return list.records.data() + (n - 1) * list.record_size;
}

bool is_position(const RecordList& list, size_t n)
{
    return n >= 1 && n <= list.count();
}

} // namespace

Result init_record_list(RecordList& list)
{
    list.records.clear();
    return list.record_size > 0 && list.key_size <= list.record_size ? 0 : GEN_ERR_BAD_PARAM;
}

Result append_record_list_item(RecordList& list, std::span<const uint8_t> record)
{
    size_t at = list.records.size();
    try {
        list.records.resize(at + list.record_size, 0);
    } catch (const std::bad_alloc&) {
        return GEN_ERR_NO_MEMORY;
    }
    std::memcpy(list.records.data() + at, record.data(), std::min(record.size(), list.record_size));
    return 0;
}

bool get_record_list_item(const RecordList& list, size_t n, std::span<uint8_t> out)
{
    if (!is_position(list, n))
        return false;
    std::memcpy(out.data(), record_at(list, n), std::min(out.size(), list.record_size));
    return true;
}

bool put_record_list_item(RecordList& list, size_t n, std::span<const uint8_t> record)
{
    if (!is_position(list, n))
        return false;
    std::memcpy(record_at(list, n), record.data(), std::min(record.size(), list.record_size));
    return true;
}

size_t find_record_list_item_from(const RecordList& list, size_t start, std::span<const uint8_t> key)
{
    if (key.size() < list.key_size)
        return 0;
    size_t compared = list.key_size;
    for (size_t n = std::max<size_t>(start, 1); n <= list.count(); ++n)
        if (std::memcmp(record_at(list, n), key.data(), compared) == 0)
            return n;
    return 0;
}

size_t find_record_list_item(const RecordList& list, std::span<const uint8_t> key)
{
    return find_record_list_item_from(list, 1, key);
}

void free_record_list(RecordList& list)
{
    std::vector<uint8_t>().swap(list.records);
}

} // namespace velto::business
