/*
 * Defines how keys are ordered, measured and packed. prepare_tree_compare picks a comparison from
 * the tree's key type, and compare_keys then uses it, or a plain byte comparison, for each pair.
 * The build functions lay out a key record as the key bytes followed directly by the tree's data,
 * and the getters find both parts again from the same sizes. Text keys start with a length byte
 * and vary in size, while other types always take the descriptor's key length.
 */
#include "storage/btree/key.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

// Bytes past the end read as 0, so the comparisons at fixed offsets also work on keys shorter than
// those offsets.
int byte_at(const std::byte* key, int i, int length)
{
    return i < length ? std::to_integer<int>(key[i]) : 0;
}

// Folds ASCII letters only, to lower case. That also decides where the signs between the two cases
// sort: '_' (95) comes before a folded 'B' (98).
int fold(int c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

// The first folded difference over `count` bytes, 0 when there is none.
int compare_folded_run(const std::byte* a, const std::byte* b, int count)
{
    for (int i = 0; i < count; ++i)
        if (int diff = fold(std::to_integer<int>(a[i])) - fold(std::to_integer<int>(b[i])); diff != 0)
            return diff;
    return 0;
}

// The length bytes decide only when the shared part is equal: "ab" against "abc" gives 2 - 3 = -1,
// so a prefix comes first.
int compare_length_prefixed(const std::byte* a, const std::byte* b, bool folded)
{
    int la = std::to_integer<int>(a[0]);
    int lb = std::to_integer<int>(b[0]);
    int common = std::min(la, lb);
    int diff = folded ? compare_folded_run(a + 1, b + 1, common) : std::memcmp(a + 1, b + 1, size_t(common));
    return diff != 0 ? diff : la - lb;
}

// The count is kept beside the value because leading zeros change only the count: "007" is 3
// digits with value 7.
struct DigitRun
{
    int count = 0;
    uint64_t value = 0;
};

// Stops at the first byte that is not a digit, at `limit` digits or at the end of the key,
// whichever comes first.
DigitRun read_digits(const std::byte* key, int from, int limit, int length)
{
    DigitRun run;
    for (int i = from; i < length && run.count < limit && is_digit(byte_at(key, i, length)); ++i, ++run.count)
        run.value = run.value * 10 + uint64_t(byte_at(key, i, length) - '0');
    return run;
}

int compare_numbers(uint64_t a, uint64_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

int document_year(const std::byte* key, int length)
{
    // "99" gives 99 and "05" gives 105, so 05 sorts after 99. "31" is the last to be raised, to
    // 131, and "32" stays 32.
    int year = (byte_at(key, 6, length) - '0') * 10 + (byte_at(key, 7, length) - '0');
    return year < 32 ? year + 100 : year;
}

int compare_folded_at(const std::byte* a, int from_a, const std::byte* b, int from_b, int count, int length)
{
    for (int i = 0; i < count; ++i) {
        int diff = fold(byte_at(a, from_a + i, length)) - fold(byte_at(b, from_b + i, length));
        if (diff != 0)
            return diff;
    }
    return 0;
}

} // namespace

bool is_text_key(uint8_t key_type)
{
    return key_type == key_type_text || key_type == key_type_text_folded;
}

// A text capacity of 99 plus its length byte exactly fills the 100 key bytes of a record.
uint8_t key_capacity(const FITreeDesc& desc)
{
    if (is_text_key(desc.key_type))
        return desc.key_length == 0 ? default_text_length : desc.key_length;
    return desc.key_length;
}

uint8_t data_bytes(const FITreeDesc& desc)
{
    return desc.data_length == no_tree_data ? 0 : uint8_t(std::min<uint16_t>(desc.data_length, 255));
}

// Keys with the top bit of the first byte clear come first, in ascending order. Those with it set
// follow in descending order, which the swapped memcmp arguments give: 0x7F, then 0xFF, then 0x80.
int compare_high_bit_descending(const std::byte* a, const std::byte* b, int length)
{
    if (length < 1)
        return 0;
    bool high_a = (std::to_integer<int>(a[0]) & 0x80) != 0;
    bool high_b = (std::to_integer<int>(b[0]) & 0x80) != 0;
    if (high_a != high_b)
        return high_a ? 1 : -1;
    return high_a ? std::memcmp(b, a, size_t(length)) : std::memcmp(a, b, size_t(length));
}

int compare_folded(const std::byte* a, const std::byte* b, int length)
{
    return compare_folded_run(a, b, length);
}

// The length argument is unused, since each text key brings its own length in its first byte.
int compare_text(const std::byte* a, const std::byte* b, int)
{
    return compare_length_prefixed(a, b, false);
}

int compare_text_folded(const std::byte* a, const std::byte* b, int)
{
    return compare_length_prefixed(a, b, true);
}

// Six letters, a two-digit year (00-31 after 99), then a number and its suffix.
int compare_document(const std::byte* a, const std::byte* b, int length)
{
    if (int diff = compare_folded_at(a, 0, b, 0, 6, length); diff != 0)
        return diff;
    if (int diff = document_year(a, length) - document_year(b, length); diff != 0)
        return diff;
    // Without a digit on both sides there is no number to weigh, so the rest is compared as folded
    // text.
    if (!is_digit(byte_at(a, 8, length)) || !is_digit(byte_at(b, 8, length)))
        return compare_folded_at(a, 8, b, 8, 10, length);
    DigitRun run_a = read_digits(a, 8, 10, length);
    DigitRun run_b = read_digits(b, 8, 10, length);
    if (int diff = compare_numbers(run_a.value, run_b.value); diff != 0)
        return diff;
    // The longer digit run leaves fewer bytes for a suffix. Runs hold 1 to 10 digits, so the
    // result stays between 0 and 9.
    int suffix = 9 - std::abs(run_a.count - run_b.count);
    int diff = compare_folded_at(a, 8 + run_a.count, b, 8 + run_b.count, suffix, length);
    // With all else equal, fewer leading zeros come first: "7" against "007" gives 1 - 3 = -2.
    return diff != 0 ? diff : run_a.count - run_b.count;
}

// A leading number compares by value; the bytes after it do not count.
int compare_leading_number(const std::byte* a, const std::byte* b, int length)
{
    if (length < 1)
        return 0;
    if (!is_digit(byte_at(a, 0, length)) || !is_digit(byte_at(b, 0, length)))
        return std::memcmp(a, b, size_t(length));
    DigitRun run_a = read_digits(a, 0, length, length);
    DigitRun run_b = read_digits(b, 0, length, length);
    if (int diff = compare_numbers(run_a.value, run_b.value); diff != 0)
        return diff;
    // Equal values can still differ in leading zeros: "07" against "7" compares '0' with '7' and
    // comes first. "12ab" and "12cd" agree in both digits and count as equal.
    if (int diff = std::memcmp(a, b, size_t(run_a.count)); diff != 0)
        return diff;
    return run_b.count > run_a.count ? run_b.count - run_a.count : 0;
}

// Must run before compare_keys, which calls `compare` without a test whenever `plain_compare` is
// false. Both are set together here, and the plain byte types and unknown values share the
// default.
void prepare_tree_compare(FITreeHandle& tree)
{
    switch (KeyType(tree.desc.key_type)) {
    case KeyType::high_bit_descending:
    case KeyType::high_bit_descending_6:
        tree.compare = compare_high_bit_descending;
        break;
    case KeyType::folded:
        tree.compare = compare_folded;
        break;
    case KeyType::text:
        tree.compare = compare_text;
        break;
    case KeyType::text_folded:
        tree.compare = compare_text_folded;
        break;
    case KeyType::document:
        tree.compare = compare_document;
        break;
    case KeyType::leading_number:
        tree.compare = compare_leading_number;
        break;
    default:
        tree.compare = nullptr;
        break;
    }
    tree.plain_compare = tree.compare == nullptr;
}

int compare_keys(const FITreeHandle& tree, const std::byte* searched, const std::byte* stored)
{
    int length = tree.desc.key_length;
    if (tree.plain_compare)
        return std::memcmp(searched, stored, size_t(length));
    return tree.compare(searched, stored, length);
}

// Also returns 0 when key and data together exceed the entry limit. A fixed key of 8 bytes with 4
// data bytes gives 12 + 8 + 4 = 24.
size_t key_entry_size(const FITreeHandle& tree, const KeyPosition& key)
{
    size_t key_size = tree.desc.key_length;
    if (is_text_key(tree.desc.key_type)) {
        size_t text = std::to_integer<size_t>(key.bytes[0]);
        if (text > key_capacity(tree.desc))
            return 0;
        key_size = text + 1;
    }
    size_t size = entry_words_size + key_size + data_bytes(tree.desc);
    return size <= max_entry_size ? size : 0;
}

Result FIBuildKey(const FITreeHandle& tree, KeyPosition& key, std::optional<std::string_view> bytes,
                  uint32_t record)
{
    key.record = record;
    // Without key bytes only the record number changes, and the key already in the record stays.
    if (!bytes)
        return Result(tree.desc.key_length + entry_words_size);
    if (!is_text_key(tree.desc.key_type)) {
        if (tree.desc.key_length > max_key_bytes)
            return GEN_ERR_BAD_PARAM;
        // Longer input is cut to the key length, and shorter input keeps the zeros of the fill as
        // padding.
        size_t copied = std::min<size_t>(bytes->size(), tree.desc.key_length);
        std::fill(key.bytes.begin(), key.bytes.end(), std::byte{0});
        std::memcpy(key.bytes.data(), bytes->data(), copied);
        return Result(tree.desc.key_length + entry_words_size);
    }
    // The second bound matters because a descriptor's key length may exceed the 99 characters a
    // record can hold.
    std::string_view text = bytes->substr(0, std::min<size_t>(key_capacity(tree.desc), default_text_length));
    text = text.substr(0, text.find('\0'));
    // Text of spaces only finds nothing, and npos + 1 wraps to 0, which leaves an empty key. "ab"
    // with trailing spaces is stored as 2, 'a', 'b' and returns 2 + 1 + 12 = 15.
    text = text.substr(0, text.find_last_not_of(' ') + 1);
    key.bytes[0] = std::byte(text.size());
    std::memcpy(key.bytes.data() + 1, text.data(), text.size());
    return Result(text.size() + 1 + entry_words_size);
}

Result FIBuildKeyWithData(const FITreeHandle& tree, KeyPosition& key, std::string_view bytes, uint32_t record,
                          std::span<const std::byte> data)
{
    Result built = FIBuildKey(tree, key, bytes, record);
    if (failed(built))
        return built;
    // The data starts right after the key. A fixed 8-byte key gives 20 from FIBuildKey, so the
    // data goes to offset 8, and 4 data bytes make the result 24.
    size_t at = size_t(built) - entry_words_size;
    size_t length = data_bytes(tree.desc);
    if (at + length > max_key_bytes)
        return GEN_ERR_BAD_PARAM;
    std::fill_n(key.bytes.begin() + ptrdiff_t(at), length, std::byte{0});
    std::copy_n(data.begin(), std::min(data.size(), length), key.bytes.begin() + ptrdiff_t(at));
    return Result(built + Result(length));
}

Result FIGetEntryData(const FITreeHandle& tree, const KeyPosition& key, std::span<std::byte> buffer)
{
    size_t size = key_entry_size(tree, key);
    if (size == 0)
        return GEN_ERR_BAD_PARAM;
    // Returns the tree's full data length even when the buffer is smaller and took fewer bytes.
    size_t length = data_bytes(tree.desc);
    size_t at = size - entry_words_size - length;
    std::copy_n(key.bytes.begin() + ptrdiff_t(at), std::min(buffer.size(), length), buffer.begin());
    return Result(length);
}

Result FIGetKeyText(const FITreeHandle& tree, const KeyPosition& key, std::span<std::byte> buffer)
{
    const std::byte* from = key.bytes.data();
    // A fixed key is returned at its full length, zero padding included. A text key gives its
    // characters without the length byte.
    size_t length = std::min<size_t>(tree.desc.key_length, max_key_bytes);
    if (is_text_key(tree.desc.key_type)) {
        length = std::min<size_t>(std::to_integer<size_t>(key.bytes[0]), default_text_length);
        ++from;
    }
    size_t count = std::min(length, buffer.size());
    std::copy_n(from, count, buffer.begin());
    return Result(count);
}

} // namespace velto
