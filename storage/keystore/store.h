#pragma once
// The key store: a small tree of named nodes held in memory. A node is a
// directory, a key list or a plain data block, identified in its store by
// (kind, id); directories and key lists also carry a name, so that a path
// such as "/Info/CardDesc" reaches them. A store may name a parent store that
// is searched when a node is missing from it.
//
//     SDStore store;
//     SDInitStore(store, 0, 0);
//     Result list = SDCreateKeyList(store, 7, 0, "CardDesc", 0, 0, 0, 0, 0);

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/tag.h"
#include "storage/keystore/node_layout.h"
#include "storage/keystore/sd_error.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velto {

class KeyIndex;

struct SDEntry
{
    Tag kind;              // 0 in a free slot
    int32_t id = 0;        // 0 in a free slot
    int32_t parent_id = 0; // the directory the node was created under; 0 for the root
    uint16_t flags = 0;
    uint16_t lock_count = 0;
    MemHandle block = null_handle;
    std::byte* locked = nullptr;
    int32_t block_size = 0;
    std::shared_ptr<KeyIndex> key_index; // a key list's lookup index, built on demand

    bool is_free() const { return !kind && id == 0; }
};

struct SDStore
{
    static constexpr Tag open_tag = "sdb_";

    Tag tag; // open_tag once initialised
    uint32_t reserved = 0;
    std::vector<SDEntry> entries; // the slot table; its size is the capacity
    bool has_table = false;
    int32_t slot_count = 0; // slots in use up to the highest used one
    int32_t live_count = 0;
    SDStore* parent = nullptr;
    std::unordered_map<uint64_t, int32_t> slot_of; // (kind, id) to slot

    int32_t capacity() const { return static_cast<int32_t>(entries.size()); }
};

inline constexpr int32_t default_store_capacity = 64;
inline constexpr int32_t store_capacity_step = 32;

[[nodiscard]] Result SDInitStore(SDStore& store, int32_t capacity, int32_t root_size);
[[nodiscard]] Result SDInitChildStore(SDStore& store, int32_t capacity, int32_t root_size, SDStore* parent);
void SDCloseStore(SDStore& store);
int32_t SDIsStoreOpen(const SDStore& store);
void SDClearStore(SDStore& store);

[[nodiscard]] Result SDFindNode(const SDStore& store, Tag kind, int32_t id);
[[nodiscard]] Result SDFindNodeInChain(const SDStore& store, Tag kind, int32_t id,
                                       const SDStore** found_store);
[[nodiscard]] Result SDGetNodeLockCount(const SDStore& store, int32_t index);
std::byte* SDLockNode(SDStore& store, int32_t index);
void SDUnlockNode(SDStore& store, int32_t index, int32_t dispose);

[[nodiscard]] Result SDCreateNode(SDStore& store, Tag kind, int32_t id, int32_t parent_index,
                                  std::string_view name, int32_t size);
[[nodiscard]] Result SDCreateDataNode(SDStore& store, Tag kind, int32_t id, int32_t parent_index,
                                      std::string_view name, const void* data, int32_t length);
[[nodiscard]] Result SDCreateDataNodeFromHandle(SDStore& store, Tag kind, int32_t id, int32_t parent_index,
                                                std::string_view name, MemHandle handle, int32_t size);

[[nodiscard]] Result SDSetNodeData(SDStore& store, int32_t index, const void* data, int32_t length);
[[nodiscard]] Result SDSetNodeDataFromHandle(SDStore& store, int32_t index, MemHandle handle);
[[nodiscard]] Result SDAttachNodeHandle(SDStore& store, int32_t index, MemHandle handle, int32_t size);
[[nodiscard]] Result SDGetNodeData(SDStore& store, int32_t index, void* buffer, int32_t max);
[[nodiscard]] Result SDGetNodeDataCopy(SDStore& store, int32_t index, MemHandle* handle);
[[nodiscard]] Result SDGetNodeHandle(SDStore& store, int32_t index, MemHandle* handle, int32_t* size);

} // namespace velto
