#pragma once
// B-tree keys: the caller's key record, the nine key types and their orderings,
// and building a key record for a tree. Each entry of a node is three
// big-endian words (right child, record number, count) followed by the key and
// the tree's data bytes; a key record carries the same in machine order.

#include "platform/core/error.h"
#include "storage/container/area.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace velto {

// Key and data together.
inline constexpr size_t max_key_bytes = 100;
inline constexpr size_t entry_words_size = 12;
inline constexpr size_t max_entry_size = entry_words_size + max_key_bytes;
// The longest text key when the descriptor's key length is 0.
inline constexpr uint8_t default_text_length = 99;

struct KeyPosition
{
    uint32_t child = no_block;
    uint32_t record = 0;
    // The key's 1-based rank in a tree that keeps counts, else 0.
    uint32_t ordinal = 0;
    std::array<std::byte, max_key_bytes> bytes{};
};
static_assert(sizeof(KeyPosition) == max_entry_size);

enum class KeyType : uint8_t
{
    bytes = 0,
    high_bit_descending = 1,
    bytes_2 = 2,
    folded = 3,
    text = 4,
    text_folded = 5,
    high_bit_descending_6 = 6,
    document = 7,
    leading_number = 8,
};

bool is_text_key(uint8_t key_type);
// The longest key of a text tree, or the exact key length of any other.
uint8_t key_capacity(const FITreeDesc& desc);
uint8_t data_bytes(const FITreeDesc& desc);

// Each takes the searched key first; negative, 0, positive for before, equal, after.
int compare_high_bit_descending(const std::byte* a, const std::byte* b, int length);
int compare_folded(const std::byte* a, const std::byte* b, int length);
int compare_text(const std::byte* a, const std::byte* b, int length);
int compare_text_folded(const std::byte* a, const std::byte* b, int length);
int compare_document(const std::byte* a, const std::byte* b, int length);
int compare_leading_number(const std::byte* a, const std::byte* b, int length);

// Sets the handle's comparison routine from its key type.
void prepare_tree_compare(FITreeHandle& tree);
int compare_keys(const FITreeHandle& tree, const std::byte* searched, const std::byte* stored);

// The entry size of a key record, 0 when its text is longer than the tree allows.
size_t key_entry_size(const FITreeHandle& tree, const KeyPosition& key);

// Sets the record number; with key bytes also the key. Returns the entry size without data.
[[nodiscard]] Result FIBuildKey(const FITreeHandle& tree, KeyPosition& key,
                                std::optional<std::string_view> bytes, uint32_t record);
[[nodiscard]] Result FIBuildKeyWithData(const FITreeHandle& tree, KeyPosition& key, std::string_view bytes,
                                        uint32_t record, std::span<const std::byte> data);
inline uint32_t FIGetKeyRecordId(const KeyPosition& key)
{
    return key.record;
}
inline uint32_t FIGetKeyOrdinal(const KeyPosition& key)
{
    return key.ordinal;
}
// Copies the data bytes that follow the key; returns the tree's data length.
[[nodiscard]] Result FIGetEntryData(const FITreeHandle& tree, const KeyPosition& key,
                                    std::span<std::byte> buffer);
// Copies as much of the key (a text key's characters) as fits; returns the count.
[[nodiscard]] Result FIGetKeyText(const FITreeHandle& tree, const KeyPosition& key,
                                  std::span<std::byte> buffer);

} // namespace velto
