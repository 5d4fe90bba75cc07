#include "platform/resources/entry_io.h"
#include "platform/resources/resource_file.h"
#include "platform/resources/resource_map.h"
#include "platform/resources/stored_field.h"

#include <cstring>
#include <limits>

namespace velto {

using namespace resources;

namespace {

int32_t index_in_map(const RFFile& rf, Tag type, int32_t id)
{
    for (size_t i = 0; i < rf.map.size(); ++i)
        if (rf.map[i].type == type && rf.map[i].id == id)
            return static_cast<int32_t>(i);
    return -1;
}

// Whether the file holds at a map record's place the header the record expects. A map that
// was not written back (a crash before the close) may offer places that now hold others.
bool place_holds(RFFile& rf, const RFMapRecord& record, Tag type, int32_t id)
{
    RFEntryHeader header;
    return succeeded(read_header_at(rf, record.position, &header)) && header.type == type &&
           header.id == id && header.length == record.length;
}

int32_t reusable_room(RFFile& rf, int32_t length)
{
    for (size_t i = 0; i < rf.map.size(); ++i) {
        const RFMapRecord& record = rf.map[i];
        if (record.type == deleted_entry_type && record.length == length &&
            place_holds(rf, record, deleted_entry_type, record.id))
            return static_cast<int32_t>(i);
    }
    return -1;
}

void add_map_record(RFFile& rf, const RFMapRecord& record)
{
    rf.map.push_back(record);
    auto needed = static_cast<int32_t>(rf.map.size()) * map_record_size;
    if (needed > rf.map_capacity)
        rf.map_capacity +=
            (needed - rf.map_capacity + map_growth_step - 1) / map_growth_step * map_growth_step;
    rf.flags |= rf_map_changed;
}

Result write_at(RFFile& rf, int32_t position, const void* data, int32_t length)
{
    TRY(rf.stream->seek(position));
    return length > 0 ? rf.stream->write(data, length) : Result{0};
}

Result write_entry(RFFile& rf, const RFEntryHeader& header, const void* data, int32_t data_bytes)
{
    int32_t position = 0;
    TRY(place_entry(rf, header.type, header.id, header.length, &position));
    TRY(write_header_at(rf, position, header));
    return write_at(rf, position + entry_header_size, data, data_bytes);
}

RFEntryHeader header_of_entry(std::span<const std::byte> entry)
{
    // An entry handed in is in memory, in the machine's order.
    return {Tag(load_field<uint32_t>(entry.data())), load_field<int32_t>(entry.data() + 4),
            load_field<int32_t>(entry.data() + 8), load_field<int32_t>(entry.data() + 12)};
}

} // namespace

namespace resources {

Result place_entry(RFFile& rf, Tag type, int32_t id, int32_t length, int32_t* position)
{
    int32_t end = rf.stream->size();
    *position = end;
    if (rf.map_position == 0)
        return 0;
    if (int32_t held = index_in_map(rf, type, id); held >= 0) {
        RFMapRecord& record = rf.map[static_cast<size_t>(held)];
        if (!place_holds(rf, record, type, id)) {
            // A stale record: its place is someone else's now, so the entry goes to the end.
            record = {type, id, end, length};
            rf.flags |= rf_map_changed;
            return 0;
        }
        if (record.length == length) {
            *position = record.position;
            return 0;
        }
        TRY(mark_deleted(rf, record.position, type, id, held));
    } else if (int32_t room = reusable_room(rf, length); room >= 0) {
        RFMapRecord& record = rf.map[static_cast<size_t>(room)];
        record.type = type;
        record.id = id;
        *position = record.position;
        // The stored map must not go on offering this place for overwriting.
        rf.flags |= rf_map_changed;
        return 0;
    }
    add_map_record(rf, {type, id, end, length});
    return 0;
}

Result mark_deleted(RFFile& rf, int32_t position, Tag type, int32_t id, int32_t record)
{
    RFEntryHeader header;
    TRY(read_header_at(rf, position, &header));
    if (header.type == type && header.id == id) {
        RFEntryHeader deleted{deleted_entry_type, id, static_cast<int32_t>(type.value), header.length};
        TRY(write_header_at(rf, position, deleted));
    }
    if (record >= 0) {
        rf.map[static_cast<size_t>(record)].type = deleted_entry_type;
        rf.flags |= rf_map_changed;
    }
    return 0;
}

Result write_map_back(RFFile& rf)
{
    if (rf.map_position == 0)
        return 0;
    if (rf.map_capacity > rf.map_area_size) {
        TRY(mark_deleted(rf, rf.map_position, map_entry_type, any_resource, -1));
        rf.map_position = rf.stream->size();
        rf.map_area_size = rf.map_capacity;
    }
    TRY(write_header_at(rf, 0, {file_header_type, any_resource, rf.map_position, 0}));
    auto count = static_cast<int32_t>(rf.map.size());
    RFEntryHeader entry{map_entry_type, any_resource, count, rf.map_area_size};
    TRY(write_header_at(rf, rf.map_position, entry));
    std::vector<std::byte> area = encode_map(rf, rf.map_area_size);
    TRY(rf.stream->write(area.data(), rf.map_area_size));
    rf.flags &= ~rf_map_changed;
    return 0;
}

} // namespace resources

Result RFWriteEntry(RFFile& rf, std::span<const std::byte> entry, int32_t flags)
{
    if (!is_open(rf) || entry.size() < static_cast<size_t>(entry_header_size))
        return GEN_ERR_BAD_PARAM;
    RFEntryHeader header = header_of_entry(entry);
    auto data_bytes = static_cast<int32_t>(entry.size()) - entry_header_size;
    if (header.length < 0 || header.length > data_bytes)
        return GEN_ERR_BAD_PARAM; // the block must hold the data its header promises
    int32_t written = (flags & rf_write_header_only) ? 0 : header.length;
    return write_entry(rf, header, entry.data() + entry_header_size, written);
}

Result RFAddResource(RFFile& rf, Tag type, int32_t id, int32_t third, const void* data, int32_t length, Param)
{
    if (!is_open(rf) || length < 0 || (!data && length > 0))
        return GEN_ERR_BAD_PARAM;
    return write_entry(rf, {type, id, third, length}, data, length);
}

Result RFPutResource(RFFile& rf, Tag type, int32_t id, const void* data, int32_t length)
{
    return RFAddResource(rf, type, id, 0, data, length, 0);
}

Result RFUpdateResourceData(RFFile& rf, RFEntryHeader* key, const void* data)
{
    TRY(RFFindEntry(rf, key, rf_find_through_map));
    TRY(rf.stream->write(data, std::max(key->length, 0)));
    return rf.stream->flush();
}

Result RFDeleteResource(RFFile& rf, Tag type, int32_t id)
{
    if (!is_open(rf))
        return GEN_ERR_BAD_PARAM;
    if (is_reserved(type))
        return 0;
    int32_t held = index_in_map(rf, type, id);
    if (held < 0)
        return GEN_ERR_NOT_FOUND;
    return mark_deleted(rf, rf.map[static_cast<size_t>(held)].position, type, id, held);
}

Result RFForEachResource(RFFile& rf, const RFEntryHeader& key, const RFEntryVisitor& visit, Param user)
{
    if (!is_open(rf))
        return GEN_ERR_BAD_PARAM;
    int64_t at = 0;
    while (at <= rf.stream->size() - entry_header_size) {
        RFEntryHeader header;
        if (Result read = read_header_at(rf, static_cast<int32_t>(at), &header); failed(read))
            return read == GEN_ERR_NOT_FOUND ? Result{0} : read;
        int64_t data = at + entry_header_size;
        if (matches(header, key.type, key.id)) {
            TRY(visit(rf, header, static_cast<int32_t>(at), user));
        }
        at = data + std::max(header.length, 0);
    }
    return 0;
}

void RFInitIterator(RFIterator* iterator, Tag type, int32_t id)
{
    *iterator = RFIterator{0, type, id, 0, {}};
}

Result RFNextEntry(RFFile& rf, RFIterator* iterator)
{
    if (!is_open(rf))
        return GEN_ERR_BAD_PARAM;
    while (iterator->position >= 0) {
        int64_t at = int64_t{iterator->position} + iterator->step;
        if (at > std::numeric_limits<int32_t>::max() || at > rf.stream->size() - entry_header_size) {
            iterator->position = -1;
            break;
        }
        iterator->position = static_cast<int32_t>(at);
        TRY(read_header_at(rf, iterator->position, &iterator->header));
        iterator->step = std::max(iterator->header.length, 0) + entry_header_size;
        if (matches(iterator->header, iterator->type, iterator->id))
            return 0;
    }
    return 1;
}

} // namespace velto
