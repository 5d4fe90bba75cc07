/*
 * Sorts arrays of raw fixed-size elements and searches them by halving or by a linear walk. The
 * public routines wrap the caller's compare procedure, or a default one, in a function object and
 * hand it to one shared sort or one of two shared searches. Procedures see pointers into the
 * caller's array and the untouched `user` value. Halving needs an array already in ascending order
 * under the same comparison; the linear walk takes any order.
 */
#include "platform/text/sort.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

namespace velto {

namespace {

// Compares element i with the key: the sign of (element - key).
using KeyOrder = std::function<int(size_t index)>;
using ElementOrder = std::function<int(const unsigned char* a, const unsigned char* b)>;

// Sorts the elements by index, then moves them into place through one copy.
void stable_sort_elements(void* base, size_t count, size_t size, const ElementOrder& order)
{
    // Elements are moved as plain bytes, so they must be types that memcpy may copy. The array
    // stays unchanged until the last step, so the compare procedure sees intact elements
    // throughout.
    auto* bytes = static_cast<unsigned char*>(base);
    std::vector<size_t> index(count);
    std::iota(index.begin(), index.end(), size_t{0});
    // Asks whether b sorts after a, which is the one answer the procedures promise by a positive
    // result. A procedure that answers just 1 or 0 therefore sorts correctly, and equal elements
    // keep their order because neither sorts after the other.
    std::stable_sort(index.begin(), index.end(),
                     [&](size_t a, size_t b) { return order(bytes + b * size, bytes + a * size) > 0; });
    std::vector<unsigned char> sorted(count * size);
    // Keys 30, 10, 20 give the index 1, 2, 0, so slot 0 receives element 1.
    for (size_t i = 0; i < count; ++i)
        std::memcpy(sorted.data() + i * size, bytes + index[i] * size, size);
    std::memcpy(bytes, sorted.data(), sorted.size());
}

// Any mode answers the first equal element it meets. The first and last modes
// go on halving past an equal element, so that they find the bound without
// walking over a run of equal keys; their answer is the same found or not.
size_t binary_search(size_t count, int mode, const KeyOrder& order)
{
    // An empty array answers 0 in every mode, search_first included.
    if (count == 0)
        return 0;
    // Signed positions let `high` reach -1 when the key sorts before the first element.
    int64_t low = 0, high = static_cast<int64_t>(count) - 1;
    while (low <= high) {
        int64_t middle = (low + high) / 2;
        // Unlike the sorts, the search needs a negative answer for smaller elements; a 0 there
        // would pass for a match.
        int sign = order(static_cast<size_t>(middle));
        if (sign == 0 && mode != search_first && mode != search_last)
            return static_cast<size_t>(middle + 1);
        bool go_left = sign > 0 || (sign == 0 && mode == search_first);
        (go_left ? high : low) = go_left ? middle - 1 : middle + 1;
    }
    // In 1, 3, 3, 5 the key 3 ends with low 1 and high 0 for search_first, answering 2, and with
    // low 3 and high 2 for search_last, answering 3. The missing key 4 answers 4 and 3, and a key
    // above all elements gives count + 1 for search_first.
    return mode == search_first  ? static_cast<size_t>(low + 1)
           : mode == search_last ? static_cast<size_t>(high + 1)
                                 : 0;
}

// A missing key answers 0 in every mode; search_first gives no insertion place here. With
// search_last the walk runs to the end, and later matches replace earlier ones.
size_t linear_search(size_t count, int mode, const KeyOrder& order)
{
    size_t found = 0;
    for (size_t i = 0; i < count; ++i) {
        if (order(i) != 0)
            continue;
        found = i + 1;
        if (mode != search_last)
            break;
    }
    return found;
}

// Byte order is not number order for little-endian integers: 256 stored as 00 01 sorts before 1
// stored as 01 00.
RecordCompare byte_order()
{
    return [](Param, const void* a, const void* b, size_t length) { return std::memcmp(a, b, length); };
}

template <typename T>
ValueCompare signed_order()
{
    // Comparing instead of subtracting avoids overflow between values far apart, such as the
    // lowest int32_t and 1.
    return [](Param, const void* a, const void* b, size_t) {
        T x, y;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        return x < y ? -1 : x > y ? 1 : 0;
    };
}

template <typename T>
void sort_values(T* values, size_t count, ValueCompare compare, Param user)
{
    // Fewer than two values are never touched, so `values` may then be null.
    if (count < 2)
        return;
    ValueCompare order = compare ? compare : signed_order<T>();
    stable_sort_elements(values, count, sizeof(T), [&](const unsigned char* a, const unsigned char* b) {
        return order(user, a, b, sizeof(T));
    });
}

// The result holds `key` by reference, so it must not outlive the caller's variable; the public
// searches use it up within the same call.
template <typename T>
KeyOrder value_key_order(const T* values, const T& key, ValueCompare compare, Param user)
{
    ValueCompare order = compare ? compare : signed_order<T>();
    return [=, &key](size_t i) { return order(user, values + i, &key, sizeof(T)); };
}

// Passes the element first and the key second, the direction binary_search relies on. `key` points
// at the key itself, not at a record containing it.
KeyOrder record_key_order(const void* base, const void* key, size_t record_size, size_t key_length,
                          RecordCompare compare, Param user)
{
    RecordCompare order = compare ? compare : byte_order();
    auto* bytes = static_cast<const unsigned char*>(base);
    return [=](size_t i) { return order(user, bytes + i * record_size, key, key_length); };
}

} // namespace

Result UTSortRecords(void* base, size_t count, size_t record_size, size_t key_length, RecordCompare compare,
                     Param user, void* /*swap*/)
{
    // This comes before the parameter checks, so a null base with 0 or 1 records succeeds.
    if (count < 2)
        return 0;
    // With a compare procedure key_length is just handed on, and its meaning is up to that
    // procedure.
    if (!base || record_size == 0 || (!compare && key_length > record_size))
        return GEN_ERR_BAD_PARAM; // a byte key past its record would be read from the next one
    RecordCompare order = compare ? compare : byte_order();
    stable_sort_elements(base, count, record_size, [&](const unsigned char* a, const unsigned char* b) {
        return order(user, a, b, key_length);
    });
    return 0;
}

Result UTSortRecordsByField(void* base, size_t count, size_t record_size, size_t key_offset, int key_length,
                            void* /*swap*/)
{
    if (count < 2)
        return 0;
    // The offset is tested first so that the subtraction cannot wrap. In a 20-byte record with
    // offset 12, a byte key of 8 is accepted and one of 9 refused.
    if (!base || record_size == 0 || key_offset >= record_size ||
        (key_length > 0 && static_cast<size_t>(key_length) > record_size - key_offset))
        return GEN_ERR_BAD_PARAM;
    // A text key ends at its NUL or at the end of the record, whichever comes first.
    size_t room = key_length < 1 ? record_size - key_offset : static_cast<size_t>(key_length);
    bool text = key_length < 1;
    stable_sort_elements(base, count, record_size, [&](const unsigned char* a, const unsigned char* b) {
        const char* x = reinterpret_cast<const char*>(a + key_offset);
        const char* y = reinterpret_cast<const char*>(b + key_offset);
        // Byte keys are compared over their full length, so bytes after a NUL still count; in a
        // text key they do not.
        return text ? std::strncmp(x, y, room) : std::memcmp(x, y, room);
    });
    return 0;
}

void UTSortShorts(int16_t* values, size_t count, ValueCompare compare, Param user)
{
    sort_values(values, count, compare, user);
}

void UTSortInts(int32_t* values, size_t count, ValueCompare compare, Param user)
{
    sort_values(values, count, compare, user);
}

// The array must be sorted by the same procedure, key_length and `user` meaning, or halving may
// miss a key that is there.
size_t UTSearchSortedRecords(const void* base, const void* key, size_t count, size_t record_size,
                             size_t key_length, int mode, RecordCompare compare, Param user)
{
    return binary_search(count, mode, record_key_order(base, key, record_size, key_length, compare, user));
}

size_t UTSearchShorts(const int16_t* values, int16_t key, size_t count, int mode, ValueCompare compare,
                      Param user)
{
    return binary_search(count, mode, value_key_order(values, key, compare, user));
}

size_t UTSearchInts(const int32_t* values, int32_t key, size_t count, int mode, ValueCompare compare,
                    Param user)
{
    return binary_search(count, mode, value_key_order(values, key, compare, user));
}

// Calls the procedure once per record up to the match, so an unsorted array will do and the
// procedure need only answer 0 for equality.
size_t UTFindRecord(const void* base, const void* key, size_t count, size_t record_size, size_t key_length,
                    int mode, RecordCompare compare, Param user)
{
    return linear_search(count, mode, record_key_order(base, key, record_size, key_length, compare, user));
}

size_t UTFindShort(const int16_t* values, int16_t key, size_t count, int mode, ValueCompare compare,
                   Param user)
{
    return linear_search(count, mode, value_key_order(values, key, compare, user));
}

size_t UTFindInt(const int32_t* values, int32_t key, size_t count, int mode, ValueCompare compare, Param user)
{
    return linear_search(count, mode, value_key_order(values, key, compare, user));
}

} // namespace velto
