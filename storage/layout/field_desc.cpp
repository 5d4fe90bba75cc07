#include "storage/layout/field_desc.h"

#include <array>
#include <atomic>
#include <cstring>

namespace velto {

namespace {

std::array<std::atomic<int32_t>, 8> index_variables = {1, 1, 1, 1, 1, 1, 1, 1};
std::array<std::atomic<int32_t>, 2> pair_settings = {0, 0};

uint16_t read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void write16(uint16_t value, uint8_t* p)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

std::atomic<int32_t>* index_variable(int32_t name)
{
    return name >= 'A' && name <= 'H' ? &index_variables[name - 'A'] : nullptr;
}

// A subscript item: its own value, or the value of the index variable it names.
int32_t subscript_value(uint32_t item)
{
    if ((item & 0xFF000000) != index_variable_mark)
        return static_cast<int32_t>(item);
    uint32_t number = item & 0xFFFFFF;
    return RLGetIndexVar(number >= 1 && number <= 8 ? static_cast<int32_t>('A' + number - 1) : 'A');
}

// The 0-based position of a key in a list, or -1.
int32_t find_key(std::span<const FieldDesc> fields, uint32_t key)
{
    if (key < first_tag_key)
        return key >= 1 && key <= fields.size() ? static_cast<int32_t>(key - 1) : -1;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].tag.value == key)
            return static_cast<int32_t>(i);
    return -1;
}

Result resolve(std::span<const FieldDesc> fields, FieldPath path, FieldDesc* out)
{
    int32_t position = path.empty() ? -1 : find_key(fields, path[0]);
    if (position < 0)
        return GEN_ERR_NOT_FOUND;
    FieldDesc desc = fields[static_cast<size_t>(position)];
    path = path.subspan(1);
    int32_t subscript = 1;
    if (desc.count >= 2 && !path.empty()) {
        subscript = subscript_value(path[0]);
        path = path.subspan(1);
        if (subscript < 1 || subscript > desc.count)
            return GEN_ERR_OUT_OF_RANGE;
    }
    uint32_t step = uint32_t{desc.size} * static_cast<uint32_t>(subscript - 1);
    if (desc.is_group() && !path.empty()) {
        Result inner = resolve(inner_fields(fields, static_cast<size_t>(position)), path, &desc);
        if (failed(inner))
            return inner;
        position = inner - 1;
    } else if (desc.is_group()) {
        step = 0;
    }
    desc.offset = static_cast<uint16_t>(desc.offset + step);
    *out = desc;
    return position + 1;
}

// A reference may only point inside the record's data.
Result make_ref(FieldRef* ref, const RecordImage& record, const FieldDesc& desc, uint16_t extra)
{
    if (!record.data || desc.offset + uint32_t{desc.size} > record.length)
        return GEN_ERR_BAD_PARAM;
    *ref = FieldRef{record.data + desc.offset, desc.size, desc.type_word, extra};
    return 0;
}

} // namespace

FieldDesc read_field_desc(const uint8_t* stored)
{
    uint32_t tag;
    std::memcpy(&tag, stored, sizeof tag);
    return FieldDesc{Tag(tag), read16(stored + 4), read16(stored + 6), read16(stored + 8),
                     read16(stored + 10)};
}

void write_field_desc(const FieldDesc& desc, uint8_t* stored)
{
    std::memcpy(stored, &desc.tag.value, sizeof desc.tag.value);
    write16(desc.type_word, stored + 4);
    write16(desc.size, stored + 6);
    write16(desc.offset, stored + 8);
    write16(desc.count, stored + 10);
}

std::span<const FieldDesc> inner_fields(std::span<const FieldDesc> fields, size_t group)
{
    size_t first = group + 1;
    if (first > fields.size())
        return {};
    return fields.subspan(first, std::min<size_t>(fields[group].inner_count(), fields.size() - first));
}

size_t next_sibling(std::span<const FieldDesc> fields, size_t position)
{
    return position + 1 + inner_fields(fields, position).size();
}

Result RLFindField(const RecordImage& record, uint32_t key, FieldDesc* desc)
{
    int32_t position = find_key(record.fields, key);
    if (position < 0)
        return GEN_ERR_NOT_FOUND;
    *desc = record.fields[static_cast<size_t>(position)];
    return position + 1;
}

Result RLFindFieldPath(const RecordImage& record, FieldPath path, FieldDesc* desc)
{
    return resolve(record.fields, path, desc);
}

Result RLResolveField(const RecordImage& record, uint32_t key, FieldDesc* desc,
                      std::span<const uint32_t> subscripts)
{
    std::array<uint32_t, 16> path{key};
    if (subscripts.size() >= path.size())
        return GEN_ERR_BAD_PARAM;
    std::copy(subscripts.begin(), subscripts.end(), path.begin() + 1);
    return resolve(record.fields, FieldPath(path.data(), subscripts.size() + 1), desc);
}

Result RLGetFieldRef(FieldRef* ref, const RecordImage& record, uint32_t key, uint16_t extra)
{
    FieldDesc desc;
    if (failed(RLFindField(record, key, &desc)))
        return GEN_ERR_BAD_PARAM;
    return make_ref(ref, record, desc, extra);
}

Result RLGetFieldRefByPath(FieldRef* ref, const RecordImage& record, FieldPath path, uint16_t extra)
{
    FieldDesc desc;
    if (failed(RLFindFieldPath(record, path, &desc)))
        return GEN_ERR_BAD_PARAM;
    return make_ref(ref, record, desc, extra);
}

int32_t RLSetIndexVar(int32_t name, int32_t value)
{
    std::atomic<int32_t>* variable = index_variable(name);
    return variable ? variable->exchange(value) : -1;
}

int32_t RLGetIndexVar(int32_t name)
{
    std::atomic<int32_t>* variable = index_variable(name);
    return variable ? variable->load() : -1;
}

int32_t RLPairSetting(int32_t selector, int32_t value)
{
    if (selector < 0)
        return pair_settings[selector == -1 ? 0 : 1].load();
    pair_settings[selector == 1 ? 0 : 1] = value;
    return value;
}

uint8_t UTXorBytes(std::span<const uint8_t> bytes)
{
    uint8_t result = 0;
    for (uint8_t byte : bytes)
        result ^= byte;
    return result;
}

} // namespace velto
