#pragma once
// Sorting and searching arrays of fixed-size records. The sorts are stable,
// so that equal keys keep their order in reports, and take O(n log n) time.
// Positions answered by the searches are 1-based; 0 is none.

#include "platform/core/error.h"

#include <cstddef>
#include <cstdint>

namespace velto {

// Greater than 0 when `a` sorts after `b` (for the searches: the record after the key).
using RecordCompare = int (*)(Param user, const void* a, const void* b, size_t key_length);
// The same for 16-bit and 32-bit values, with width 2 or 4.
using ValueCompare = int (*)(Param user, const void* a, const void* b, size_t width);

enum SearchMode : int
{
    search_any = 0,   // any equal record; 0 when none
    search_first = 1, // the first equal record, or where the key would be inserted
    search_last = 2,  // the last equal record, or the last smaller one (0 when none)
};

// Without a procedure the first key_length bytes are compared as unsigned bytes;
// a key longer than the record is refused.
// The swap buffer is not needed and may be null at any record size.
[[nodiscard]] Result UTSortRecords(void* base, size_t count, size_t record_size, size_t key_length,
                                   RecordCompare compare, Param user, void* swap);
// A key_length below 1 compares the keys as NUL-terminated texts; a byte key
// that runs past the end of the record is refused.
[[nodiscard]] Result UTSortRecordsByField(void* base, size_t count, size_t record_size, size_t key_offset,
                                          int key_length, void* swap);
// Without a procedure the values compare as signed numbers.
void UTSortShorts(int16_t* values, size_t count, ValueCompare compare, Param user);
void UTSortInts(int32_t* values, size_t count, ValueCompare compare, Param user);

size_t UTSearchSortedRecords(const void* base, const void* key, size_t count, size_t record_size,
                             size_t key_length, int mode, RecordCompare compare, Param user);
size_t UTSearchShorts(const int16_t* values, int16_t key, size_t count, int mode, ValueCompare compare,
                      Param user);
size_t UTSearchInts(const int32_t* values, int32_t key, size_t count, int mode, ValueCompare compare,
                    Param user);

// Linear searches: the first equal element (the last with search_last).
size_t UTFindRecord(const void* base, const void* key, size_t count, size_t record_size, size_t key_length,
                    int mode, RecordCompare compare, Param user);
size_t UTFindShort(const int16_t* values, int16_t key, size_t count, int mode, ValueCompare compare,
                   Param user);
size_t UTFindInt(const int32_t* values, int32_t key, size_t count, int mode, ValueCompare compare,
                 Param user);

} // namespace velto
