#include "storage/keystore/directory.h"

#include "storage/keystore/node_access.h"

#include <cstring>

namespace velto {

using namespace keystore;

namespace {

// The child records of a locked directory, read with their bounds checked.
class ChildRecords
{
public:
    explicit ChildRecords(const NodeLock& dir) : block_(dir.data())
    {
        int32_t used = node_used(block_);
        sound_ = used >= empty_directory_size && used <= dir.size();
        used_ = sound_ ? used : empty_directory_size;
        count_ = sound_ ? directory_count(block_) : 0;
    }

    bool sound() const { return sound_; }
    uint16_t count() const { return count_; }
    int32_t used() const { return used_; }

    // The byte offset of the record at the 0-based `position`; the end of the records past the last.
    Result offset_before(int32_t position) const
    {
        int32_t offset = used_;
        int32_t seen = 0;
        Result walked = find([&](const SDChildRecord&, int32_t at) {
            offset = at;
            return seen++ == position;
        });
        if (failed(walked))
            return walked;
        return walked == 0 ? used_ : offset;
    }

    // Visits records in order until `visit(position, record, offset)` answers true;
    // the position it stopped at, 0 when it never did, or GEN_ERR_DAMAGED.
    template <typename Visit>
    Result find(Visit visit) const
    {
        int32_t offset = directory_records_offset;
        for (int32_t position = 1; position <= count_; ++position) {
            auto record = read_child_record(block_ + offset, block_ + used_);
            if (!record)
                return GEN_ERR_DAMAGED;
            if (visit(*record, offset))
                return position;
            offset += child_record_fixed + record->name_length + (record->flags & node_flag::padded);
        }
        return 0;
    }

private:
    const std::byte* block_;
    int32_t used_ = 0;
    uint16_t count_ = 0;
    bool sound_ = false;
};

Result check_directory(const SDStore& store, int32_t index)
{
    const SDEntry* entry = entry_at(store, index);
    if (!entry)
        return SD_ERR_NO_NODE;
    if (!(entry->flags & node_flag::directory))
        return SD_ERR_NOT_DIRECTORY;
    return entry->block_size < empty_directory_size ? GEN_ERR_DAMAGED : Result{0};
}

template <typename Match>
Result find_child(SDStore& store, int32_t dir_index, SDChildRecord* out, Match match)
{
    TRY(check_directory(store, dir_index));
    NodeLock dir(store, dir_index);
    ChildRecords records(dir);
    if (!records.sound())
        return GEN_ERR_DAMAGED;
    Result position = records.find([&](const SDChildRecord& record, int32_t) {
        if (!match(record))
            return false;
        if (out)
            *out = record;
        return true;
    });
    return position == 0 ? GEN_ERR_BAD_PARAM : position;
}

// The 1-based child at `position` of the iterator's directory.
Result copy_child_at(SDStore& store, SDChildIterator* iterator, int32_t position)
{
    NodeLock dir(store, iterator->dir_index);
    ChildRecords records(dir);
    if (position < 1 || position > records.count())
        return GEN_ERR_OUT_OF_RANGE;
    int32_t seen = 0;
    Result found = records.find([&](const SDChildRecord& record, int32_t) {
        iterator->record = record;
        return ++seen == position;
    });
    return found < 0 ? found : Result{position};
}

Result directory_count_of(SDStore& store, int32_t dir_index)
{
    TRY(check_directory(store, dir_index));
    NodeLock dir(store, dir_index);
    return ChildRecords(dir).count();
}

// The next path element and what follows it, or an error for an empty or overlong element.
Result split_element(std::string_view& rest, std::string_view* element)
{
    size_t slash = rest.find('/');
    *element = rest.substr(0, slash);
    if (element->empty() || element->size() > max_node_name)
        return GEN_ERR_BAD_PARAM;
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    return 0;
}

} // namespace

namespace keystore {

Result insert_child(SDStore& store, int32_t dir_index, int32_t position, std::string_view name, Tag kind,
                    int32_t id, uint8_t flags)
{
    TRY(check_directory(store, dir_index));
    if (position < -1)
        return GEN_ERR_BAD_PARAM;
    NodeLock dir(store, dir_index);
    ChildRecords records(dir);
    if (!records.sound())
        return GEN_ERR_DAMAGED;
    if (records.count() == UINT16_MAX)
        return GEN_ERR_OUT_OF_RANGE; // the count is a 16-bit word
    int32_t before = position < 0 || position > records.count() ? records.count() : position;
    Result offset = records.offset_before(before);
    if (failed(offset))
        return offset;
    int32_t size = child_record_size(std::min(name.substr(0, name.find('\0')).size(), max_node_name));
    TRY(dir.make_room(records.used(), size));
    std::byte* block = dir.data();
    std::memmove(block + offset + size, block + offset, static_cast<size_t>(records.used() - offset));
    write_child_record(block + offset, flags, name, kind, id);
    set_node_used(block, records.used() + size);
    set_directory_count(block, static_cast<uint16_t>(records.count() + 1));
    return 0;
}

} // namespace keystore

Result SDCreateDirectory(SDStore& store, int32_t id, int32_t parent_index, std::string_view name,
                         int32_t size)
{
    Result index =
        create_node(store, NodeSpec{directory_kind, id, parent_index, name, directory_node_flags, size});
    if (failed(index))
        return index;
    // The directory exists even when the parent could not take its record.
    (void)insert_child(store, parent_index, -1, name, directory_kind, id, directory_node_flags);
    return index;
}

Result SDFindChildByName(SDStore& store, int32_t dir_index, std::string_view name, SDChildRecord* record)
{
    return find_child(store, dir_index, record,
                      [&](const SDChildRecord& child) { return child.name_view() == name; });
}

Result SDFindChildById(SDStore& store, int32_t dir_index, Tag kind, int32_t id, SDChildRecord* record)
{
    return find_child(store, dir_index, record,
                      [&](const SDChildRecord& child) { return child.kind == kind && child.id == id; });
}

Result SDInsertChild(SDStore& store, int32_t dir_index, int32_t position, std::string_view name, Tag kind,
                     int32_t id, uint8_t flags)
{
    auto kept = static_cast<uint8_t>(flags & ~(node_flag::named | node_flag::directory));
    return insert_child(store, dir_index, position, name, kind, id, kept);
}

Result SDResolvePath(SDStore& store, std::string_view path, SDPathResult* result)
{
    if (path.empty() || path.front() != '/')
        return GEN_ERR_BAD_PARAM;
    int32_t dir_index = 0;
    std::string_view rest = path.substr(1);
    for (;;) {
        std::string_view element;
        TRY(split_element(rest, &element));
        SDChildRecord child;
        Result found = SDFindChildByName(store, dir_index, element, &child);
        if (failed(found))
            return found == GEN_ERR_BAD_PARAM ? GEN_ERR_NOT_FOUND : found;
        bool is_directory = (child.flags & node_flag::directory) != 0;
        if (is_directory && rest.size() > 1) {
            Result next = SDFindNode(store, directory_kind, child.id);
            if (failed(next))
                return next;
            dir_index = next;
            rest.remove_prefix(1);
            continue;
        }
        if (!rest.empty() && !(is_directory && rest == "/"))
            return SD_ERR_BAD_PATH;
        if (result)
            *result = SDPathResult{child.flags, child.kind, child.id, dir_index};
        return dir_index;
    }
}

Result SDBeginChildren(SDStore& store, SDChildIterator* iterator, int32_t dir_index, int32_t from_end)
{
    Result count = directory_count_of(store, dir_index);
    if (failed(count))
        return count;
    *iterator = SDChildIterator{};
    iterator->dir_index = dir_index;
    iterator->position = (from_end & 1) ? count + 1 : 0;
    return 0;
}

Result SDNextChild(SDStore& store, SDChildIterator* iterator)
{
    Result count = directory_count_of(store, iterator->dir_index);
    if (failed(count))
        return count;
    if (iterator->position >= count) {
        iterator->position = count + 1;
        return GEN_ERR_PAST_END;
    }
    Result copied = copy_child_at(store, iterator, iterator->position + 1);
    if (succeeded(copied))
        iterator->position = copied;
    return copied;
}

Result SDPrevChild(SDStore& store, SDChildIterator* iterator)
{
    Result count = directory_count_of(store, iterator->dir_index);
    if (failed(count))
        return count;
    if (iterator->position <= 1) {
        iterator->position = 0;
        return GEN_ERR_BEFORE_START;
    }
    Result copied = copy_child_at(store, iterator, std::min<int32_t>(iterator->position - 1, count));
    if (succeeded(copied))
        iterator->position = copied;
    return copied;
}

Result SDEndChildren(SDStore&, SDChildIterator*)
{
    return 0;
}

} // namespace velto
