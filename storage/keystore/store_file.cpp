#include "storage/keystore/store_file.h"

#include "platform/files/file_access.h"
#include "storage/keystore/directory.h"
#include "storage/keystore/key_list_layout.h"
#include "storage/keystore/node_access.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace velto {

using namespace keystore;

namespace {

// Reverses what a big-endian file holds reversed; `to_file` says whether counts are read before.
void flip_block(std::span<std::byte> block, bool to_file)
{
    if (block.size() < static_cast<size_t>(node_header_size))
        return;
    NodeHeader native = NodeHeader::read(block.data());
    flip_node_header(block.data());
    if (!to_file)
        native = NodeHeader::read(block.data());
    if (native.flags & node_flag::directory)
        flip_directory(block, native.used);
    else if (native.flags & node_flag::key_list)
        flip_key_list(block, to_file);
}

bool node_is_sound(uint32_t flags, std::span<const std::byte> block)
{
    bool directory = flags & node_flag::directory;
    bool key_list = flags & node_flag::key_list;
    if (directory && key_list)
        return false;
    if (directory)
        return directory_is_sound(block);
    return !key_list || key_list_is_sound(block);
}

// Reads the named node stored as resource (type, id).
Result load_named_node(SDStore& store, RFFile& rf, Tag type, int32_t id, bool flip)
{
    MemHandle handle = null_handle;
    int32_t length = 0;
    TRY(RFGetResourceHandle(rf, type, id, &handle, &length));
    OwnedHandle block(handle);
    if (length < node_header_size)
        return GEN_ERR_BAD_PARAM;
    HandleLock lock(handle);
    std::span bytes(lock.get(), static_cast<size_t>(length));
    if (flip)
        flip_block(bytes, false);
    NodeHeader header = NodeHeader::read(bytes.data());
    header.block_size = length;
    header.write(bytes.data());
    if (!node_is_sound(header.flags, bytes))
        return GEN_ERR_DAMAGED;
    Result parent = header.id == root_id ? Result{0} : SDFindNode(store, directory_kind, header.parent_id);
    if (failed(parent))
        return SD_ERR_NO_NODE;
    NodeSpec spec{header.kind, header.id, parent, header.name_view(), static_cast<uint16_t>(header.flags),
                  length};
    Result index = create_node_with_block(store, spec, handle, length);
    if (succeeded(index))
        block.release();
    return index;
}

Result load_data_node(SDStore& store, RFFile& rf, const SDChildRecord& child, int32_t dir_index)
{
    MemHandle handle = null_handle;
    int32_t length = 0;
    TRY(RFGetResourceHandle(rf, child.kind, child.id, &handle, &length));
    OwnedHandle block(handle);
    NodeSpec spec{child.kind, child.id, dir_index, child.name_view(), node_flag::data, length, false};
    Result index = create_node_with_block(store, spec, handle, length);
    if (succeeded(index))
        block.release();
    return index;
}

std::vector<SDChildRecord> children_of(SDStore& store, int32_t dir_index)
{
    std::vector<SDChildRecord> children;
    SDChildIterator walk;
    if (failed(SDBeginChildren(store, &walk, dir_index, 0)))
        return children;
    while (succeeded(SDNextChild(store, &walk)))
        children.push_back(walk.record);
    return children;
}

// Loads the nodes below the root, directory by directory, without recursion.
Result load_children(SDStore& store, RFFile& rf, bool flip)
{
    std::vector<int32_t> pending{0};
    while (!pending.empty()) {
        int32_t dir_index = pending.back();
        pending.pop_back();
        for (const SDChildRecord& child : children_of(store, dir_index)) {
            uint16_t kinds = node_flag::directory | node_flag::key_list | node_flag::data;
            if (!(child.flags & kinds))
                continue;
            TRY((child.flags & node_flag::data) ? load_data_node(store, rf, child, dir_index)
                                                : load_named_node(store, rf, child.kind, child.id, flip));
            if (child.flags & node_flag::directory)
                if (Result found = SDFindNode(store, directory_kind, child.id); succeeded(found))
                    pending.push_back(found);
        }
    }
    return 0;
}

// The bytes written for a node: its block, squeezed to its used bytes when asked.
std::vector<std::byte> node_image(const SDEntry& entry, std::span<const std::byte> block, int32_t flags)
{
    bool compact = (flags & sd_write_compact) && (entry.flags & node_flag::named);
    if (compact && (entry.flags & node_flag::key_list) && key_list_is_sound(block))
        return compact_key_list(block);
    std::vector<std::byte> image(block.begin(), block.end());
    if (compact && (entry.flags & node_flag::directory) && directory_is_sound(block)) {
        image.resize(static_cast<size_t>(node_used(block.data())));
        set_node_block_size(image.data(), static_cast<int32_t>(image.size()));
    }
    return image;
}

Result write_node(SDStore& store, RFFile& rf, int32_t index, int32_t flags)
{
    NodeLock node(store, index);
    if (!node)
        return SD_ERR_NO_NODE;
    std::vector<std::byte> image = node_image(node.entry(), node.bytes(), flags);
    if (rf.big_endian() && (node.entry().flags & node_flag::named))
        flip_block(image, true);
    bool root = index == 0 && node.entry().id == root_id;
    Tag type = root ? root_resource_type : node.entry().kind;
    int32_t id = root ? 0 : node.entry().id;
    return RFPutResource(rf, type, id, image.data(), static_cast<int32_t>(image.size()));
}

Result write_subtree(SDStore& store, RFFile& rf, int32_t dir_index, bool recurse, int32_t flags,
                     std::unordered_set<int32_t>& written)
{
    if (!written.insert(dir_index).second)
        return 0;
    for (const SDChildRecord& child :
         recurse ? children_of(store, dir_index) : std::vector<SDChildRecord>{}) {
        Result index = SDFindNode(store, child.kind, child.id);
        if (failed(index))
            continue;
        Result result =
            (child.flags & node_flag::directory) && child.kind == directory_kind
                ? write_subtree(store, rf, index, true, flags, written)
                : (written.insert(index).second ? write_node(store, rf, index, flags) : Result{0});
        if (failed(result))
            return result;
    }
    return write_node(store, rf, dir_index, flags);
}

} // namespace

Result SDReadStore(SDStore& store, RFFile& rf, int32_t, int32_t flip)
{
    remove_node(store, 0);
    TRY(load_named_node(store, rf, root_resource_type, 0, flip != 0));
    return load_children(store, rf, flip != 0);
}

Result SDLoadStore(SDStore& store, RFFile& rf, int32_t options)
{
    return SDReadStore(store, rf, options, 0);
}

Result SDLoadStoreFromFileEx(SDStore& store, const FileSpec& spec, int32_t options, uint32_t open_mode,
                             int32_t flip)
{
    RFFile rf;
    TRY(RFOpenFile(rf, spec, open_mode));
    Result read = SDReadStore(store, rf, options, flip);
    Result closed = RFCloseFile(rf);
    return failed(read) ? read : closed;
}

Result SDLoadStoreFromFile(SDStore& store, const FileSpec& spec, int32_t options)
{
    return SDLoadStoreFromFileEx(store, spec, options, 1, 0);
}

Result SDWriteStore(SDStore& store, RFFile& rf, int32_t flags)
{
    for (int32_t index = 0; index < store.slot_count; ++index) {
        if (!entry_at(store, index))
            continue;
        TRY(write_node(store, rf, index, flags));
    }
    return 0;
}

Result SDWriteSubtree(SDStore& store, RFFile& rf, int32_t dir_index, int32_t recurse, int32_t flags)
{
    std::unordered_set<int32_t> written;
    return write_subtree(store, rf, dir_index, recurse != 0, flags, written);
}

Result SDSaveStoreToFile(SDStore& store, const FileSpec& spec, Tag creator, Tag type, int32_t flags)
{
    Result result = RFCreateFile(spec, creator, type, rf_create_replace);
    RFFile rf;
    if (succeeded(result))
        result = RFOpenFile(rf, spec, 3);
    if (succeeded(result)) {
        Result written = SDWriteStore(store, rf, flags);
        Result closed = RFCloseFile(rf);
        result = failed(written) ? written : closed;
    }
    if (failed(result))
        (void)FADeleteFile(&spec);
    return result;
}

Result SDIsStoreFile(const FileSpec& spec, uint32_t open_mode)
{
    RFFile rf;
    TRY(RFOpenFile(rf, spec, open_mode));
    RFEntryHeader key{root_resource_type, 0};
    Result found = RFFindEntry(rf, &key, rf_find_through_map);
    (void)RFCloseFile(rf);
    return found;
}

Result SDGetResourceSize(RFFile& rf, Tag kind, int32_t id)
{
    RFEntryHeader key{kind, id};
    Result found = RFFindEntry(rf, &key, rf_find_through_map);
    return failed(found) ? found : Result{key.length};
}

} // namespace velto
