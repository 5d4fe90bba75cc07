#include "storage/keystore/store.h"

#include "storage/keystore/node_access.h"

#include <algorithm>
#include <cstring>

namespace velto {

using namespace keystore;

namespace {

uint64_t node_key(Tag kind, int32_t id)
{
    return uint64_t{kind.value} << 32 | static_cast<uint32_t>(id);
}

void free_block(SDEntry& entry)
{
    if (!is_null(entry.block))
        MHUnlockAndFreeHandle(entry.block);
    entry = SDEntry{};
}

void free_every_block(SDStore& store)
{
    for (SDEntry& entry : store.entries)
        free_block(entry);
    store.slot_of.clear();
    store.slot_count = 0;
    store.live_count = 0;
}

int32_t minimum_block_size(uint16_t flags)
{
    if (flags & node_flag::directory)
        return empty_directory_size;
    if (flags & node_flag::key_list)
        return empty_key_list_size;
    return (flags & node_flag::data) ? 0 : node_header_size;
}

int32_t initial_used(uint16_t flags)
{
    return std::max(minimum_block_size(flags), node_header_size);
}

// A slot for a new node: the first free one below the slot count, else the next, growing the table.
int32_t take_slot(SDStore& store)
{
    if (store.live_count < store.slot_count)
        for (int32_t i = 0; i < store.slot_count; ++i)
            if (store.entries[static_cast<size_t>(i)].is_free())
                return i;
    if (store.slot_count == store.capacity())
        store.entries.resize(store.entries.size() + store_capacity_step);
    return store.slot_count++;
}

// Trailing free slots leave the slot count.
void shrink_slot_count(SDStore& store)
{
    while (store.slot_count > 0 && store.entries[static_cast<size_t>(store.slot_count - 1)].is_free())
        --store.slot_count;
}

void write_new_header(std::byte* block, const NodeSpec& spec, int32_t parent_id, int32_t size)
{
    NodeHeader header;
    header.flags = spec.flags;
    header.set_name(spec.name);
    header.kind = spec.kind;
    header.id = spec.id;
    header.parent_id = parent_id;
    header.block_size = size;
    header.used = initial_used(spec.flags);
    header.write(block);
}

// The checks every creation makes before it touches the table; the parent id on success.
Result check_new_node(const SDStore& store, const NodeSpec& spec, int32_t size, int32_t* parent_id)
{
    if (size < minimum_block_size(spec.flags))
        return GEN_ERR_BUFFER_TOO_SMALL;
    if (store.slot_of.contains(node_key(spec.kind, spec.id)))
        return GEN_ERR_DUPLICATE;
    *parent_id = 0;
    if (spec.id == root_id)
        return 0;
    const SDEntry* parent = entry_at(store, spec.parent_index);
    if (!parent)
        return SD_ERR_NO_NODE;
    *parent_id = parent->id;
    return 0;
}

int32_t place_node(SDStore& store, const NodeSpec& spec, int32_t parent_id, MemHandle block, int32_t size)
{
    int32_t slot = take_slot(store);
    SDEntry& entry = store.entries[static_cast<size_t>(slot)];
    entry = SDEntry{spec.kind, spec.id, parent_id, spec.flags, 0, block, nullptr, size, nullptr};
    store.slot_of[node_key(spec.kind, spec.id)] = slot;
    ++store.live_count;
    return slot;
}

// A data node is listed in its parent, or removed again when that fails.
Result link_data_node(SDStore& store, int32_t index, int32_t parent_index, std::string_view name)
{
    const SDEntry& entry = store.entries[static_cast<size_t>(index)];
    Result linked = insert_child(store, parent_index, -1, name, entry.kind, entry.id, node_flag::data);
    if (failed(linked)) {
        remove_node(store, index);
        return linked;
    }
    return index;
}

} // namespace

namespace keystore {

SDEntry* entry_at(SDStore& store, int32_t index)
{
    if (index < 0 || index >= store.slot_count)
        return nullptr;
    SDEntry& entry = store.entries[static_cast<size_t>(index)];
    return entry.is_free() ? nullptr : &entry;
}

const SDEntry* entry_at(const SDStore& store, int32_t index)
{
    return entry_at(const_cast<SDStore&>(store), index);
}

void lock_entry(SDEntry& entry)
{
    if (entry.lock_count++ == 0)
        entry.locked = static_cast<std::byte*>(MHLockHandle(entry.block));
}

void unlock_entry(SDEntry& entry)
{
    if (entry.lock_count > 0 && --entry.lock_count == 0) {
        MHUnlockHandle(entry.block);
        entry.locked = nullptr;
    }
}

NodeLock::NodeLock(SDStore& store, int32_t index) : entry_(entry_at(store, index))
{
    if (entry_)
        lock_entry(*entry_);
}

NodeLock::~NodeLock()
{
    if (entry_)
        unlock_entry(*entry_);
}

Result NodeLock::make_room(int32_t used, int32_t needed)
{
    int32_t shortfall = needed - (entry_->block_size - used);
    if (shortfall <= 0)
        return 0;
    if (entry_->lock_count > 1)
        return SD_ERR_NODE_LOCKED;
    int32_t grown =
        entry_->block_size + (shortfall + block_growth_step - 1) / block_growth_step * block_growth_step;
    MHUnlockHandle(entry_->block);
    Result result = MHResizeHandleZeroed(entry_->block, static_cast<size_t>(grown));
    entry_->locked = static_cast<std::byte*>(MHLockHandle(entry_->block));
    if (failed(result))
        return result;
    entry_->block_size = grown;
    if (entry_->flags & node_flag::named)
        set_node_block_size(entry_->locked, grown);
    return 0;
}

Result create_node(SDStore& store, const NodeSpec& spec)
{
    int32_t size = spec.size == 0 ? default_block_size : spec.size;
    int32_t parent_id = 0;
    TRY(check_new_node(store, spec, size, &parent_id));
    MemHandle block = MHAllocHandleZeroed(static_cast<size_t>(size));
    if (is_null(block))
        return GEN_ERR_NO_MEMORY;
    if (spec.has_name) {
        HandleLock lock(block);
        write_new_header(lock.get(), spec, parent_id, size);
    }
    return place_node(store, spec, parent_id, block, size);
}

Result create_node_with_block(SDStore& store, const NodeSpec& spec, MemHandle block, int32_t size)
{
    int32_t parent_id = 0;
    TRY(check_new_node(store, spec, size, &parent_id));
    return place_node(store, spec, parent_id, block, size);
}

void remove_node(SDStore& store, int32_t index)
{
    SDEntry* entry = entry_at(store, index);
    if (!entry)
        return;
    store.slot_of.erase(node_key(entry->kind, entry->id));
    free_block(*entry);
    --store.live_count;
    shrink_slot_count(store);
}

void forget_key_index(SDEntry& entry)
{
    entry.key_index.reset();
}

} // namespace keystore

Result SDInitStore(SDStore& store, int32_t capacity, int32_t root_size)
{
    SDCloseStore(store);
    store = SDStore{};
    store.entries.resize(static_cast<size_t>(capacity > 0 ? capacity : default_store_capacity));
    store.has_table = true;
    NodeSpec root{directory_kind, root_id, 0, "", directory_node_flags, root_size};
    TRY(create_node(store, root));
    store.tag = SDStore::open_tag;
    return 0;
}

Result SDInitChildStore(SDStore& store, int32_t capacity, int32_t root_size, SDStore* parent)
{
    Result result = SDInitStore(store, capacity, root_size);
    store.parent = parent;
    return result;
}

void SDCloseStore(SDStore& store)
{
    free_every_block(store);
    store.entries = {};
    store.has_table = false;
}

int32_t SDIsStoreOpen(const SDStore& store)
{
    return store.has_table ? 1 : 0;
}

void SDClearStore(SDStore& store)
{
    free_every_block(store);
}

Result SDFindNode(const SDStore& store, Tag kind, int32_t id)
{
    auto found = store.slot_of.find(node_key(kind, id));
    return found == store.slot_of.end() ? GEN_ERR_NOT_FOUND : Result{found->second};
}

Result SDFindNodeInChain(const SDStore& store, Tag kind, int32_t id, const SDStore** found_store)
{
    const SDStore* searched = &store;
    Result result = SDFindNode(store, kind, id);
    while (result <= 0 && searched->parent) {
        searched = searched->parent;
        result = SDFindNode(*searched, kind, id);
    }
    if (found_store)
        *found_store = searched;
    return result;
}

Result SDGetNodeLockCount(const SDStore& store, int32_t index)
{
    const SDEntry* entry = entry_at(store, index);
    return entry ? Result{entry->lock_count} : SD_ERR_NO_NODE;
}

std::byte* SDLockNode(SDStore& store, int32_t index)
{
    SDEntry* entry = entry_at(store, index);
    if (!entry)
        return nullptr;
    // The caller may write through the pointer: a key list's index is rebuilt afterwards.
    forget_key_index(*entry);
    lock_entry(*entry);
    return entry->locked;
}

void SDUnlockNode(SDStore& store, int32_t index, int32_t dispose)
{
    SDEntry* entry = entry_at(store, index);
    if (!entry)
        return;
    unlock_entry(*entry);
    if (dispose == 1)
        remove_node(store, index);
}

Result SDCreateNode(SDStore& store, Tag kind, int32_t id, int32_t parent_index, std::string_view name,
                    int32_t size)
{
    return create_node(store, NodeSpec{kind, id, parent_index, name, node_flag::named, size});
}

Result SDCreateDataNode(SDStore& store, Tag kind, int32_t id, int32_t parent_index, std::string_view name,
                        const void* data, int32_t length)
{
    NodeSpec spec{kind, id, parent_index, name, node_flag::data, length, false};
    Result index = create_node(store, spec);
    if (failed(index))
        return index;
    if (data && length > 0)
        std::memcpy(NodeLock(store, index).data(), data, static_cast<size_t>(length));
    return link_data_node(store, index, parent_index, name);
}

Result SDCreateDataNodeFromHandle(SDStore& store, Tag kind, int32_t id, int32_t parent_index,
                                  std::string_view name, MemHandle handle, int32_t size)
{
    auto available = static_cast<int32_t>(MHGetHandleSize(handle));
    if (is_null(handle) || size > available)
        return GEN_ERR_BAD_PARAM;
    NodeSpec spec{kind, id, parent_index, name, node_flag::data, 0, false};
    Result index = create_node_with_block(store, spec, handle, size < 0 ? available : size);
    if (failed(index))
        return index;
    return link_data_node(store, index, parent_index, name);
}

Result SDSetNodeData(SDStore& store, int32_t index, const void* data, int32_t length)
{
    SDEntry* entry = entry_at(store, index);
    if (!entry)
        return SD_ERR_NO_NODE;
    if (entry->lock_count > 0)
        return SD_ERR_NODE_LOCKED;
    length = std::max(length, 0);
    if (length != entry->block_size) {
        TRY(MHResizeHandle(entry->block, static_cast<size_t>(length)));
        entry->block_size = length;
    }
    forget_key_index(*entry);
    if (data && length > 0)
        std::memcpy(NodeLock(store, index).data(), data, static_cast<size_t>(length));
    return index;
}

Result SDSetNodeDataFromHandle(SDStore& store, int32_t index, MemHandle handle)
{
    HandleLock source(handle);
    return SDSetNodeData(store, index, source.get(), static_cast<int32_t>(MHGetHandleSize(handle)));
}

Result SDAttachNodeHandle(SDStore& store, int32_t index, MemHandle handle, int32_t size)
{
    SDEntry* entry = entry_at(store, index);
    if (!entry)
        return SD_ERR_NO_NODE;
    if (entry->lock_count > 0)
        return SD_ERR_NODE_LOCKED;
    MemHandle block = is_null(handle) ? entry->block : handle;
    auto available = static_cast<int32_t>(MHGetHandleSize(block));
    if (size > available)
        return GEN_ERR_BAD_PARAM; // a recorded size beyond the block would let reads run past it
    if (!is_null(handle) && handle != entry->block) {
        MHFreeHandle(entry->block);
        entry->block = handle;
    }
    entry->block_size = size < 0 ? available : size;
    forget_key_index(*entry);
    return index;
}

Result SDGetNodeData(SDStore& store, int32_t index, void* buffer, int32_t max)
{
    NodeLock node(store, index);
    if (!node)
        return SD_ERR_NO_NODE;
    if (buffer && max > 0)
        std::memcpy(buffer, node.data(), static_cast<size_t>(std::min(node.size(), max)));
    return node.size();
}

Result SDGetNodeDataCopy(SDStore& store, int32_t index, MemHandle* handle)
{
    NodeLock node(store, index);
    if (!node)
        return SD_ERR_NO_NODE;
    MemHandle copy = MHAllocHandle(static_cast<size_t>(node.size()));
    if (is_null(copy))
        return GEN_ERR_NO_MEMORY;
    std::memcpy(HandleLock(copy).get(), node.data(), static_cast<size_t>(node.size()));
    *handle = copy;
    return node.size();
}

Result SDGetNodeHandle(SDStore& store, int32_t index, MemHandle* handle, int32_t* size)
{
    SDEntry* entry = entry_at(store, index);
    if (!entry)
        return SD_ERR_NO_NODE;
    forget_key_index(*entry); // the caller may change the block through its handle
    if (handle)
        *handle = entry->block;
    if (size)
        *size = entry->block_size;
    return 0;
}

} // namespace velto
