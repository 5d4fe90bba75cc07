/*
 * Bytes are reversed in place by one helper, behind a null check whose failure is fatal. The entry
 * points differ only in the ranges they pass on. The structure walk also answers its length, which
 * the array form uses as its stride.
 */
#include "platform/core/flip.h"

#include "platform/core/report.h"

#include <algorithm>

namespace velto {

namespace {

bool present(const void* pointer, std::string_view what)
{
    if (!pointer)
        (void)report_error(impossible_state, Tag(), what, report_fatal);
    return pointer != nullptr;
}

void reverse(void* bytes, size_t count)
{
    auto* begin = static_cast<unsigned char*>(bytes);
    std::reverse(begin, begin + count);
}

} // namespace

void FlipW(void* word)
{
    if (present(word, "Flip W"))
        reverse(word, 2);
}

void FlipDW(void* word)
{
    if (present(word, "Flip DW"))
        reverse(word, 4);
}

void FlipCard(void* bytes, size_t count)
{
    if (present(bytes, "Flip Card"))
        reverse(bytes, count);
}

void FlipDWArray(size_t count, void* words)
{
    auto* at = static_cast<unsigned char*>(words);
    for (size_t i = 0; i < count; ++i)
        FlipDW(at + 4 * i);
}

void FlipDecimal(void* decimal, size_t size)
{
    // Byte 0 stays; size 5 reverses bytes 1 to 4. At size 0 the subtraction would wrap to a huge
    // count.
    if (present(decimal, "Flip Card") && size > 1)
        FlipCard(static_cast<unsigned char*>(decimal) + 1, size - 1);
}

size_t FlipStructV(void* data, std::span<const int> sizes)
{
    if (!present(data, "Flip Card"))
        return 0;
    auto* at = static_cast<unsigned char*>(data);
    size_t covered = 0;
    for (int size : sizes) {
        if (size == 0)
            break;
        size_t width = static_cast<size_t>(size < 0 ? -size : size);
        // Sizes {2, 1, -3, 4} flip bytes 0-1 and 6-9, leave 2-5 alone and answer 10.
        if (size > 1)
            FlipCard(at + covered, width);
        covered += width;
    }
    return covered;
}

size_t FlipStruct(void* data, std::initializer_list<int> sizes)
{
    return FlipStructV(data, std::span<const int>(sizes.begin(), sizes.size()));
}

void FlipStructArray(size_t count, void* data, std::initializer_list<int> sizes)
{
    auto* at = static_cast<unsigned char*>(data);
    // The stride is the sum of the widths, so padding between elements needs a negative entry.
    for (size_t i = 0; i < count; ++i)
        at += FlipStruct(at, sizes);
}

} // namespace velto
