#pragma once
// Finding records of a keyed file by key. A key is named by its 1-based
// number (the trees in the order the key description opens them) or by its
// tag. Search keys are built from values with FIMakeKey, so that they sort
// as the keys built from records do:
//
//     KeyPosition at;
//     int32_t code = 258;
//     if (succeeded(FIMakeKey(file, at, Tag("CODE").value, {&code})))
//         for (Result r = FIReadByKey(file, record, 1, key_search_ge, at, 0); succeeded(r);
//              r = FIReadByKey(file, record, 1, key_next, at, 0))
//             show(record);

#include "storage/btree/key.h"
#include "storage/keyed/keyed_file.h"

#include <initializer_list>

namespace velto {

// A key number below first_tag_key, else a key tag.
using KeyName = uint32_t;

// The low byte of a FIMoveOnKey operation.
enum KeyMove : int32_t
{
    key_first = 1,
    key_last = 2,
    key_next = 3,
    key_previous = 4,
    key_skip = 5,       // `count` keys forward
    key_search = 6,     // the key in the KeyPosition
    key_search_ge = 7,  // it or the next greater one
    key_next_after = 8, // the key after the key and record number given
    key_ordinal = 9,    // the key of rank `count` in a counted tree
};
// Added to a move: the key found is turned back to machine order (either bit),
// and the record read stays in the file's byte order.
inline constexpr int32_t key_move_op_bits = 0xFF;
inline constexpr int32_t key_move_unflip = 0x2000;
inline constexpr int32_t key_move_unflip_too = 0x4000;
inline constexpr int32_t key_move_keep_order = 0x8000;

// Phase 1 before the record is read, 2 after; a negative answer becomes the result.
using KeyMoveCallback = Result (*)(int phase, Param first, Param second, FIKeyedFile& file, int32_t record);

struct KeyMoveHook
{
    KeyMoveCallback callback = nullptr;
    Param first = 0;
    Param second = 0;
};

struct KeyedFileInfo
{
    int32_t record_size = 0;
    int32_t tree_count = 0;
    int32_t key_count = 0; // in the tree of the key asked about
};

// FIMakeKeyPart and FIUnflipKey turn numbers with flags 0 to 2; others leave them.
inline constexpr int key_flip_flags_limit = 2;
inline constexpr int key_leave_numbers = 4;

// ---- Under the package lock ----------------------------------------------------

// Positions on a key and, when positioned and `record` is not empty, reads
// its record. The lock is taken only with `take_lock`.
[[nodiscard]] Result FIMoveOnKey(FIKeyedFile& file, std::span<std::byte> record, KeyName key,
                                 int32_t operation, KeyPosition& at, int32_t count, KeyMoveHook hook,
                                 bool take_lock);
[[nodiscard]] Result FIReadByKey(FIKeyedFile& file, std::span<std::byte> record, KeyName key,
                                 int32_t operation, KeyPosition& at, int32_t count);
// The keys after `start` (or from the first); how many were copied.
[[nodiscard]] Result FIReadKeyList(FIKeyedFile& file, KeyName key, const KeyPosition* start,
                                   std::span<KeyPosition> out);
[[nodiscard]] Result FIGetKeyBytes(FIKeyedFile& file, KeyName key, const KeyPosition& at,
                                   std::span<std::byte> buffer);
// GEN_ERR_BAD_PARAM for key 0, after filling the record size and tree count.
[[nodiscard]] Result FIGetKeyedFileInfo(FIKeyedFile& file, KeyName key, KeyedFileInfo& info);
// Inserts every key of a record; stops at the first error.
[[nodiscard]] Result FIAddRecordKeys(FIKeyedFile& file, int32_t number, std::span<const std::byte> record);
// Deletes every tree, creates them again empty and reopens them.
[[nodiscard]] Result FIRebuildIndex(FIDictionary& dictionary, FIKeyedFile& file, int options);

// ---- Without the lock -------------------------------------------------------

[[nodiscard]] Result FIMoveOnKeyUnlocked(FIKeyedFile& file, std::span<std::byte> record, KeyName key,
                                         int32_t operation, KeyPosition& at, int32_t count);
// The key number, and the entry that opens its tree when `entry` is given.
[[nodiscard]] Result FIFindKey(const FIKeyedFile& file, KeyName key, const KeyEntryDesc** entry);
// The sum of the key's segment lengths; with a buffer also the segments' bytes of `record`, unflipped.
[[nodiscard]] Result FIGetKeyLength(const FIKeyedFile& file, KeyName key, std::span<const std::byte> record,
                                    std::span<std::byte> buffer);
// One value per segment: texts (field type 0) NUL-terminated, other values raw.
[[nodiscard]] Result FIMakeKey(FIKeyedFile& file, KeyPosition& at, KeyName key,
                               std::initializer_list<const void*> values);
// The first `given` segments (0: all) from values, the rest zero.
[[nodiscard]] Result FIMakeKeyPart(FIKeyedFile& file, KeyPosition& at, int flags, int given, KeyName key,
                                   std::initializer_list<const void*> values);
// The text fitted into the first segment of an otherwise zero key.
[[nodiscard]] Result FIMakeKeyFromText(FIKeyedFile& file, KeyPosition& at, KeyName key,
                                       std::string_view text);
// Turns the numbers of a key read from a tree back to the machine's order.
[[nodiscard]] Result FIUnflipKey(const FIKeyedFile& file, KeyName key, int flags, KeyPosition& at);

} // namespace velto
