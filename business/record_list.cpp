/*
 * Keeps fixed-size records in one byte vector beside a hash index from key bytes to ascending
 * positions. Appending and replacing change both together, and searches read only the index. The
 * two sizes must be set before init_record_list and stay as they are while the list holds records,
 * since every position is computed from them.
 */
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

std::string key_of(const RecordList& list, size_t n)
{
    return std::string(reinterpret_cast<const char*>(record_at(list, n)), list.key_size);
}

void index_position(RecordList& list, const std::string& key, size_t n)
{
    std::vector<size_t>& at = list.positions[key];
    // Sorted insertion matters when a replaced record takes a key that others have: 3 goes between
    // 1 and 5, and the search relies on that order.
    at.insert(std::lower_bound(at.begin(), at.end(), n), n);
}

void unindex_position(RecordList& list, const std::string& key, size_t n)
{
    auto found = list.positions.find(key);
    if (found == list.positions.end())
        return;
    std::vector<size_t>& at = found->second;
    auto it = std::lower_bound(at.begin(), at.end(), n);
    if (it != at.end() && *it == n)
        at.erase(it);
    if (at.empty())
        list.positions.erase(found);
}

} // namespace

Result init_record_list(RecordList& list)
{
    // The list is emptied even when its sizes are then refused.
    list.records.clear();
    list.positions.clear();
    return list.record_size > 0 && list.key_size <= list.record_size ? Result{0} : GEN_ERR_BAD_PARAM;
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
    size_t n = list.count();
    try {
        index_position(list, key_of(list, n), n);
    } catch (const std::bad_alloc&) {
        // Takes the record back out, so that none is left that a search could not find.
        list.records.resize(at);
        return GEN_ERR_NO_MEMORY;
    }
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
    // The old key must be saved first: the copy may overwrite it, and without it the old index
    // entry could not be found.
    std::string before = key_of(list, n);
    std::memcpy(record_at(list, n), record.data(), std::min(record.size(), list.record_size));
    if (std::string after = key_of(list, n); after != before) {
        unindex_position(list, before, n);
        index_position(list, after, n);
    }
    return true;
}

size_t find_record_list_item_from(const RecordList& list, size_t start, std::span<const uint8_t> key)
{
    if (key.size() < list.key_size)
        return 0;
    auto found = list.positions.find(std::string(reinterpret_cast<const char*>(key.data()), list.key_size));
    if (found == list.positions.end())
        return 0;
    const std::vector<size_t>& at = found->second;
    // Passing the last hit plus one walks through duplicates: with positions 2, 5 and 9, start 6
    // gives 9 and start 10 gives 0. A start of 0 counts as 1.
    auto it = std::lower_bound(at.begin(), at.end(), std::max<size_t>(start, 1));
    return it == at.end() ? 0 : *it;
}

size_t find_record_list_item(const RecordList& list, std::span<const uint8_t> key)
{
    return find_record_list_item_from(list, 1, key);
}

void free_record_list(RecordList& list)
{
    // clear would keep the memory; swapping with an empty vector releases it.
    std::vector<uint8_t>().swap(list.records);
    list.positions.clear();
}

} // namespace velto::business
