#include "storage/keystore/key_list.h"

#include "storage/keystore/node_access.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

namespace velto {

using namespace keystore;

// The first position of every key, so that a look-up in a list that holds every
// field of every archive does not compare its way through all of them. Pairs
// are only ever appended, so the index catches up with new ones as it is used.
class KeyIndex
{
public:
    // The position of the first pair whose key has `content`, 0 when none;
    // GEN_ERR_DAMAGED when a pair cannot be read.
    Result find(std::span<const std::byte> block, std::string_view content)
    {
        TRY(catch_up(block));
        auto found = first_.find(std::string(content));
        return found == first_.end() ? 0 : found->second;
    }

private:
    Result catch_up(std::span<const std::byte> block)
    {
        int32_t count = KeyListHeader::read(block.data()).count;
        if (count < covered_) {
            first_.clear();
            covered_ = 0;
        }
        for (; covered_ < count; ++covered_) {
            auto pair = pair_at(block, covered_ + 1);
            if (!pair)
                return GEN_ERR_DAMAGED;
            first_.try_emplace(std::string(pair->key.content()), covered_ + 1);
        }
        return 0;
    }

    std::unordered_map<std::string, int32_t> first_;
    int32_t covered_ = 0;
};

namespace {

Result check_key_list(const SDStore& store, int32_t index)
{
    const SDEntry* entry = entry_at(store, index);
    if (!entry)
        return SD_ERR_NO_NODE;
    if (!(entry->flags & node_flag::key_list))
        return SD_ERR_NOT_KEY_LIST;
    // Its bytes may have been replaced wholesale: never read a header that is not there.
    return entry->block_size < empty_key_list_size ? GEN_ERR_DAMAGED : Result{0};
}

// Copies min(length, size) bytes, or all of them for a negative size; answers the length.
int32_t copy_item(const StoredItem& item, void* buffer, int32_t size)
{
    if (buffer) {
        int32_t count = size < 0 ? item.length : std::min(item.length, size);
        if (count > 0)
            std::memcpy(buffer, item.data, static_cast<size_t>(count));
    }
    return item.length;
}

// Moves the pair data from the end of a block of `old_size` bytes to the end of the grown block.
void move_heap_to_end(const NodeLock& list, int32_t old_size, int32_t heap)
{
    if (list.size() != old_size && heap > 0)
        std::memmove(list.data() + list.size() - heap, list.data() + old_size - heap,
                     static_cast<size_t>(heap));
}

void append_pair(const NodeLock& list, KeyListHeader& header, const ItemToStore& key,
                 const ItemToStore& value)
{
    std::byte* end = list.data() + list.size();
    std::byte* value_at = end - header.heap - value.stored_size();
    std::byte* key_at = value_at - key.stored_size();
    write_item(value_at, value);
    write_item(key_at, key);
    header.heap += key.stored_size() + value.stored_size();
    std::memcpy(list.data() + key_list_table_offset + 4 * header.count, &header.heap, 4);
    ++header.count;
    header.write(list.data());
}

// Whether the header, the table and the pair data account for the used bytes within the block;
// a caller may have changed them through the node.
bool counts_agree(const NodeLock& list, const KeyListHeader& header)
{
    int64_t used = node_used(list.data());
    return header.count >= 0 && header.heap >= 0 &&
           used == key_list_table_offset + int64_t{4} * header.count + header.heap && used <= list.size();
}

Result step_iterator(SDStore& store, SDKeyIterator* iterator, int32_t step)
{
    if (!iterator->begun)
        return SD_ERR_NOT_LOCKED;
    NodeLock list(store, iterator->list_index);
    if (!list)
        return SD_ERR_NO_NODE;
    int32_t count = KeyListHeader::read(list.data()).count;
    int32_t position = iterator->position + step;
    if (position < 1 || position > count) {
        iterator->position = position < 1 ? 0 : count + 1;
        return GEN_ERR_PAST_END;
    }
    auto pair = pair_at(list.bytes(), position);
    if (!pair)
        return GEN_ERR_DAMAGED;
    iterator->position = position;
    iterator->key_length = pair->key.length;
    iterator->key = pair->key.data;
    iterator->value_length = pair->value.length;
    iterator->value = pair->value.data;
    return position;
}

} // namespace

Result SDCreateKeyList(SDStore& store, int32_t id, int32_t parent_index, std::string_view name, int32_t size,
                       SDValueFormat key_format, SDValueFormat value_format, uint8_t byte68, uint8_t byte64)
{
    Result index =
        create_node(store, NodeSpec{key_list_kind, id, parent_index, name, key_list_node_flags, size});
    if (failed(index))
        return index;
    KeyListHeader header;
    header.creator_byte64 = byte64;
    header.key_format = key_format;
    header.value_format = value_format;
    header.creator_byte68 = byte68;
    header.write(NodeLock(store, index).data());
    // The list exists even when the parent could not take its record.
    (void)insert_child(store, parent_index, -1, name, key_list_kind, id, key_list_node_flags);
    return index;
}

Result SDAddKeyValue(SDStore& store, int32_t index, const void* key, int32_t key_length, const void* value,
                     int32_t value_length)
{
    TRY(check_key_list(store, index));
    NodeLock list(store, index);
    KeyListHeader header = KeyListHeader::read(list.data());
    if (!counts_agree(list, header))
        return GEN_ERR_DAMAGED;
    ItemToStore key_item;
    ItemToStore value_item;
    TRY(encode_item(header.key_format, key, key_length, &key_item));
    TRY(encode_item(header.value_format, value, value_length, &value_item));
    int32_t used = node_used(list.data());
    int64_t pair_size = int64_t{key_item.stored_size()} + value_item.stored_size() + 4;
    if (pair_size > INT32_MAX - int64_t{list.size()} - block_growth_step)
        return GEN_ERR_TOO_LONG; // the block's size is a 32-bit word
    auto needed = static_cast<int32_t>(pair_size);
    int32_t old_size = list.size();
    TRY(list.make_room(used, needed));
    move_heap_to_end(list, old_size, header.heap);
    append_pair(list, header, key_item, value_item);
    set_node_used(list.data(), used + needed);
    return 0;
}

Result SDFindKey(SDStore& store, int32_t index, const void* key, int32_t key_length, int32_t* value_length)
{
    TRY(check_key_list(store, index));
    NodeLock list(store, index);
    KeyListHeader header = KeyListHeader::read(list.data());
    ItemToStore wanted;
    TRY(encode_item(header.key_format, key, key_length, &wanted));
    SDEntry& entry = list.entry();
    if (!entry.key_index)
        entry.key_index = std::make_shared<KeyIndex>();
    Result position = entry.key_index->find(list.bytes(), wanted.content());
    if (failed(position))
        return position;
    set_key_list_current(list.data(), position);
    if (position == 0)
        return GEN_ERR_NOT_FOUND;
    if (value_length)
        *value_length = pair_at(list.bytes(), position)->value.length;
    return position;
}

Result SDGetCurrentKeyValue(SDStore& store, int32_t index, SDKeyValueRequest* request)
{
    TRY(check_key_list(store, index));
    NodeLock list(store, index);
    int32_t current = KeyListHeader::read(list.data()).current;
    if (current == 0)
        return GEN_ERR_NOT_FOUND;
    auto pair = pair_at(list.bytes(), current);
    if (!pair)
        return GEN_ERR_NOT_FOUND;
    request->key_size = copy_item(pair->key, request->key, request->key_size);
    request->value_size = copy_item(pair->value, request->value, request->value_size);
    return current;
}

Result SDGetKeyValueAt(SDStore& store, int32_t index, int32_t position, int32_t which, void* buffer,
                       int32_t max)
{
    TRY(check_key_list(store, index));
    NodeLock list(store, index);
    int32_t count = KeyListHeader::read(list.data()).count;
    if (position < 1 || position > count)
        return GEN_ERR_OUT_OF_RANGE;
    auto pair = pair_at(list.bytes(), position);
    if (!pair)
        return GEN_ERR_DAMAGED;
    return copy_item(which == 0 ? pair->key : pair->value, buffer, max);
}

Result SDBeginKeyValues(SDStore& store, SDKeyIterator* iterator, int32_t index, int32_t from_end)
{
    TRY(check_key_list(store, index));
    *iterator = SDKeyIterator{};
    iterator->list_index = index;
    SDEntry& entry = *entry_at(store, index);
    lock_entry(entry);
    int32_t count = KeyListHeader::read(entry.locked).count;
    iterator->position = (from_end & 1) ? count + 1 : 0;
    iterator->begun = true;
    return 0;
}

Result SDNextKeyValue(SDStore& store, SDKeyIterator* iterator)
{
    return step_iterator(store, iterator, 1);
}

Result SDPrevKeyValue(SDStore& store, SDKeyIterator* iterator)
{
    return step_iterator(store, iterator, -1);
}

Result SDEndKeyValues(SDStore& store, SDKeyIterator* iterator)
{
    if (!iterator->begun)
        return SD_ERR_NOT_LOCKED;
    iterator->begun = false;
    if (SDEntry* entry = entry_at(store, iterator->list_index))
        unlock_entry(*entry);
    return 0;
}

} // namespace velto
