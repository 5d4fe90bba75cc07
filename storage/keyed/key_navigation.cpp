// Moving along a key's tree and reading the records it names.
#include "storage/btree/tree.h"
#include "storage/keyed/data_file.h"

#include <optional>

namespace velto {

namespace {

// Seeking only places the tree at its start; the step forward is what fetches the first key into
// `at`. last_key mirrors this from the end.
Result first_key(FITreeHandle& tree, KeyPosition& at)
{
    Result sought = FISeekStart(tree);
    return failed(sought) ? sought : FINextKey(tree, at);
}

Result last_key(FITreeHandle& tree, KeyPosition& at)
{
    Result sought = FISeekEnd(tree);
    return failed(sought) ? sought : FIPrevKey(tree, at);
}

// The move's result, or nothing for an operation that does not move.
std::optional<Result> move(FITreeHandle& tree, int32_t op, KeyPosition& at, int32_t count)
{
    switch (op) {
    case key_first:
        return first_key(tree, at);
    case key_last:
        return last_key(tree, at);
    case key_next:
        return FINextKey(tree, at);
    case key_previous:
        return FIPrevKey(tree, at);
    // `count` is used by two operations: here it is how far to skip, and for key_ordinal it is the
    // ordinal itself.
    case key_skip:
        return FISkipKeys(tree, at, count);
    case key_search:
        return FISearchKey(tree, at);
    case key_search_ge:
        return FISearchKeyGE(tree, at);
    case key_next_after:
        return FIFindNextAfter(tree, at);
    case key_ordinal:
        return FIGetKeyAtOrdinal(tree, count, at);
    // An empty optional keeps an unknown operation apart from a move that returned 0.
    default:
        return std::nullopt;
    }
}

Result ask(const KeyMoveHook& hook, int phase, FIKeyedFile& file, int32_t number)
{
    return hook.callback ? hook.callback(phase, hook.first, hook.second, file, number) : Result{0};
}

// Calls the hook with phase 1 before the read and phase 2 after it. A failure in phase 1 does not
// stop the read or the second call.
Result read_named_record(FIKeyedFile& file, std::span<std::byte> record, int32_t number, bool keep_order,
                         const KeyMoveHook& hook)
{
    Result before = ask(hook, 1, file, number);
    Result read = FIReadFixedRecord(file, number, record, nullptr, keep_order ? keep_file_order : 0);
    Result after = ask(hook, 2, file, number);
    if (failed(read))
        return read;
    // A read error comes first, then phase 1, then phase 2. When only the hook fails, the record
    // has been read all the same although an error is returned.
    return failed(before) ? before : failed(after) ? after : read;
}

Result move_on_key(FIKeyedFile& file, std::span<std::byte> record, KeyName key, int32_t operation,
                   KeyPosition& at, int32_t count, const KeyMoveHook& hook)
{
    FITreeHandle* tree = nullptr;
    TRY(key_tree(file, key, &tree, nullptr));
    // The operation's number shares its word with the option bits, so it is masked out before the
    // move; the options are tested on the full word below.
    std::optional<Result> moved = move(*tree, operation & key_move_op_bits, at, count);
    // An unknown operation ends here with 0, and a failed move with its error. In both cases no
    // key is turned back and no record is read.
    if (!moved || failed(*moved))
        return moved.value_or(0);
    // Either bit is enough. Afterwards `at` holds stored order, which a search in the tree does
    // not expect, so its bytes need turning again before they serve as a search key.
    if (operation & (key_move_unflip | key_move_unflip_too))
        static_cast<void>(FIUnflipKey(file, key, 0, at));
    // An empty record asks for the position alone, and the move's own result is returned.
    if (record.empty())
        return *moved;
    // The move has left the number of the record the key belongs to in `at`; that is the record to
    // read.
    auto number = static_cast<int32_t>(at.record);
    return read_named_record(file, record, number, operation & key_move_keep_order, hook);
}

} // namespace

Result FIMoveOnKey(FIKeyedFile& file, std::span<std::byte> record, KeyName key, int32_t operation,
                   KeyPosition& at, int32_t count, KeyMoveHook hook, bool take_lock)
{
    // Without take_lock the locking is left to the caller. With it, the lock is held across the
    // move, the read and both hook calls.
    if (!take_lock)
        return move_on_key(file, record, key, operation, at, count, hook);
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    return move_on_key(file, record, key, operation, at, count, hook);
}

Result FIReadByKey(FIKeyedFile& file, std::span<std::byte> record, KeyName key, int32_t operation,
                   KeyPosition& at, int32_t count)
{
    return FIMoveOnKey(file, record, key, operation, at, count, {}, true);
}

Result FIMoveOnKeyUnlocked(FIKeyedFile& file, std::span<std::byte> record, KeyName key, int32_t operation,
                           KeyPosition& at, int32_t count)
{
    return move_on_key(file, record, key, operation, at, count, {});
}

Result FIReadKeyList(FIKeyedFile& file, KeyName key, const KeyPosition* start, std::span<KeyPosition> out)
{
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    FITreeHandle* tree = nullptr;
    Result found = key_tree(file, key, &tree, nullptr);
    // key_tree returns a positive tree number on success, so only its failure may be passed on as
    // the result.
    return failed(found) ? found : FIReadKeys(*tree, start, out);
}

Result FIGetKeyBytes(FIKeyedFile& file, KeyName key, const KeyPosition& at, std::span<std::byte> buffer)
{
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    FITreeHandle* tree = nullptr;
    Result found = key_tree(file, key, &tree, nullptr);
    return failed(found) ? found : FIGetKeyText(*tree, at, buffer);
}

Result FIGetKeyedFileInfo(FIKeyedFile& file, KeyName key, KeyedFileInfo& info)
{
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    // Filled in before the key is looked at, so a caller passing key 0 still gets the record size
    // and tree count along with GEN_ERR_BAD_PARAM. The key count stays 0 until the tree has
    // answered.
    info = {file.record_size(), file.entry.tree_count, 0};
    if (key == 0)
        return GEN_ERR_BAD_PARAM;
    FITreeHandle* tree = nullptr;
    TRY(key_tree(file, key, &tree, nullptr));
    Result count = FIGetEntryCount(*tree);
    if (failed(count))
        return count;
    info.key_count = count;
    return 0;
}

} // namespace velto
