#pragma once
// What the key store's operations share: checking a slot, keeping a node's
// block locked for one operation, growing it, and creating or removing nodes.

#include "storage/keystore/store.h"

#include <span>

namespace velto::keystore {

inline constexpr int32_t block_growth_step = 1024;

// The entry at `index`, or null for an index outside the table or a free slot.
SDEntry* entry_at(SDStore& store, int32_t index);
const SDEntry* entry_at(const SDStore& store, int32_t index);

// One lock or unlock of a node's block; the handle itself is locked while the count is above zero.
void lock_entry(SDEntry& entry);
void unlock_entry(SDEntry& entry);

// Locks a node's block for one operation and unlocks it at the end of the scope.
class NodeLock
{
public:
    NodeLock(SDStore& store, int32_t index);
    ~NodeLock();
    NodeLock(const NodeLock&) = delete;
    NodeLock& operator=(const NodeLock&) = delete;

    explicit operator bool() const { return entry_ != nullptr; }
    SDEntry& entry() const { return *entry_; }
    std::byte* data() const { return entry_->locked; }
    int32_t size() const { return entry_->block_size; }
    std::span<std::byte> bytes() const { return {data(), static_cast<size_t>(size())}; }
    // Makes room for `needed` more bytes beyond the node's used bytes (growing in
    // whole steps), provided no one else holds the node locked.
    [[nodiscard]] Result make_room(int32_t used, int32_t needed);

private:
    SDEntry* entry_;
};

struct NodeSpec
{
    Tag kind;
    int32_t id = 0;
    int32_t parent_index = 0;
    std::string_view name;
    uint16_t flags = 0;
    int32_t size = 0;
    bool has_name = true;
};

// Creates a node without linking it into its parent; answers its slot.
[[nodiscard]] Result create_node(SDStore& store, const NodeSpec& spec);
// Creates a node around a block the store takes over.
[[nodiscard]] Result create_node_with_block(SDStore& store, const NodeSpec& spec, MemHandle block,
                                            int32_t size);
void remove_node(SDStore& store, int32_t index);

// Appends (or inserts before a 0-based position) a child record to a directory.
[[nodiscard]] Result insert_child(SDStore& store, int32_t dir_index, int32_t position, std::string_view name,
                                  Tag kind, int32_t id, uint8_t flags);

// The node's key-list index is no longer trustworthy (its block changed hands).
void forget_key_index(SDEntry& entry);

} // namespace velto::keystore
