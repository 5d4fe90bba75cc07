#pragma once
// Fixed-size records kept one after the other and found by their leading key
// bytes: the small tables that reports and procedures build as they go.
// Positions are 1-based. Records change through the calls below only, which
// keep an index of the keys: reports find before each append, and a search
// through the whole list each time would grow with the square of its size.

#include "platform/core/error.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace velto::business {

struct RecordList
{
    size_t record_size = 0;
    size_t key_size = 0; // the key is the record's first key_size bytes
    std::vector<uint8_t> records;
    // The positions of each key, in ascending order.
    std::unordered_map<std::string, std::vector<size_t>> positions = {};

    size_t count() const { return record_size ? records.size() / record_size : 0; }
};

// Empties the list; its sizes stay.
[[nodiscard]] Result init_record_list(RecordList& list);
// A record shorter than the list's size is padded with zeros, a longer one cut.
[[nodiscard]] Result append_record_list_item(RecordList& list, std::span<const uint8_t> record);
// False, leaving `out` or the list untouched, when n is not a position of the list.
bool get_record_list_item(const RecordList& list, size_t n, std::span<uint8_t> out);
bool put_record_list_item(RecordList& list, size_t n, std::span<const uint8_t> record);
// The first position whose key bytes equal `key`, 0 when none.
size_t find_record_list_item(const RecordList& list, std::span<const uint8_t> key);
size_t find_record_list_item_from(const RecordList& list, size_t start, std::span<const uint8_t> key);
void free_record_list(RecordList& list);

} // namespace velto::business
