// Keeps a keyed file's trees in step with its records.
#include "storage/btree/tree.h"
#include "storage/keyed/data_file.h"

namespace velto {

namespace {

Result entry_key(FITreeHandle& tree, const KeyEntryDesc& desc, std::span<const std::byte> record,
                 uint32_t number, KeyPosition& key)
{
    std::string bytes;
    if (!build_key_bytes(desc, record, bytes))
        return GEN_ERR_DAMAGED;
    Result built = FIBuildKey(tree, key, bytes, number);
    // A successful build may return something other than 0; it is reduced to 0 so that callers see
    // plain success or an error.
    return failed(built) ? built : Result{0};
}

// Calls visit(tree, entry) for each key entry, the tree advancing at each entry that opens one.
template <typename Visit>
Result for_each_key(FIKeyedFile& file, Visit visit)
{
    const auto& entries = file.entry.keys.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        int tree = tree_of_entry(file.entry.keys, i);
        // A file opened without its trees fails here at its first key entry, while one with no key
        // entries passes through with 0.
        if (tree < 0 || static_cast<size_t>(tree) >= file.trees.size())
            return GEN_ERR_DAMAGED;
        TRY(visit(file.trees[static_cast<size_t>(tree)], entries[i]));
    }
    return 0;
}

} // namespace

// With `old` empty each key is simply inserted. Otherwise old and new keys are built and compared,
// so changing one field touches only the keys cut from it. The first failure stops the walk, and
// trees already updated stay updated.
Result update_record_keys(FIKeyedFile& file, int32_t number, std::span<const std::byte> record,
                          std::span<const std::byte> old)
{
    auto n = static_cast<uint32_t>(number);
    return for_each_key(file, [&](FITreeHandle& tree, const KeyEntryDesc& desc) -> Result {
        KeyPosition key;
        TRY(entry_key(tree, desc, record, n, key));
        if (!old.empty()) {
            KeyPosition before;
            TRY(entry_key(tree, desc, old, n, before));
            // Both keys are built with the same record number, so a difference can come only from
            // the record's bytes.
            if (before.bytes == key.bytes)
                return 0; // this key did not change
            // The result is dropped so that an old key that cannot be deleted does not keep the
            // new one out.
            static_cast<void>(FIDeleteKey(tree, before));
        }
        return FIInsertKey(tree, key);
    });
}

void remove_record_keys(FIKeyedFile& file, int32_t number, std::span<const std::byte> record)
{
    // The visitor returns 0 whatever happens, so a key that cannot be built or deleted does not
    // keep the others from being removed.
    static_cast<void>(for_each_key(file, [&](FITreeHandle& tree, const KeyEntryDesc& desc) -> Result {
        KeyPosition key;
        if (succeeded(entry_key(tree, desc, record, static_cast<uint32_t>(number), key)))
            static_cast<void>(FIDeleteKey(tree, key));
        return 0;
    }));
}

Result FIAddRecordKeys(FIKeyedFile& file, int32_t number, std::span<const std::byte> record)
{
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    // The empty old record makes this a pure insert, with no comparison or deletion of earlier
    // keys.
    return update_record_keys(file, number, record, {});
}

} // namespace velto
