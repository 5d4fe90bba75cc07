/*
 * Clears, walks and copies record data as a flat list of field descriptors describes it. Offsets
 * of inner fields count from the start of the record and describe the first element of their
 * group; later elements are reached by adding multiples of the group's size. Copying by tag goes
 * through a FieldCopyPlan, which matches the fields of two layouts once and is then kept per
 * thread for reuse.
 */
#include "storage/layout/record.h"

#include "storage/layout/field_value.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace velto {

namespace {

// Fields that reach past the data are left alone: a damaged layout must not write outside it.
bool fits(const FieldDesc& desc, size_t length)
{
    return desc.end() <= length;
}

void clear_list(std::span<const FieldDesc> fields, uint8_t* data, size_t length);

void clear_field(std::span<const FieldDesc> fields, size_t position, uint8_t* data, size_t length)
{
    const FieldDesc& desc = fields[position];
    if (!fits(desc, length))
        return;
    if (!desc.is_group()) {
        std::memset(data + desc.offset, desc.is_binary() ? 0 : ' ', desc.total_size());
        return;
    }
    // Only the first element is cleared field by field; the others are copies of it. A group at
    // offset 10 with size 8 and count 3 is cleared at 10, then copied to 18 and 26.
    clear_list(inner_fields(fields, position), data, length);
    for (uint32_t k = 1; k < desc.count; ++k)
        std::memmove(data + desc.offset + k * desc.size, data + desc.offset, desc.size);
}

void clear_list(std::span<const FieldDesc> fields, uint8_t* data, size_t length)
{
    // next_sibling steps over the inner fields of a group, which clear_field reaches by recursion.
    for (size_t i = 0; i < fields.size(); i = next_sibling(fields, i))
        clear_field(fields, i, data, length);
}

FieldDesc element_of(FieldDesc desc, uint32_t k)
{
    desc.offset = static_cast<uint16_t>(desc.offset + k * desc.size);
    return desc;
}

// The callback sees plain fields, not groups; a group reaches it as the enclosing cursor. Any
// result but 0 ends the walk and becomes its answer.
struct Walk
{
    const RecordImage& record;
    FieldWalkProc proc;
    Param user;

    Result list(std::span<const FieldDesc> fields, uint32_t shift, const FieldCursor* group) const
    {
        for (size_t i = 0; i < fields.size(); i = next_sibling(fields, i))
            if (Result result = field(fields, i, shift, group))
                return result;
        return 0;
    }

    Result field(std::span<const FieldDesc> fields, size_t i, uint32_t shift, const FieldCursor* group) const
    {
        const FieldDesc& desc = fields[i];
        // A field that reaches past the data is skipped with 0, so the walk goes on.
        if (desc.offset + shift + desc.total_size() > record.length)
            return 0;
        for (uint32_t k = 0; k < desc.count; ++k) {
            // Cursors live on the stack, the enclosing ones included, so the callback must not
            // keep their addresses. An inner field at offset 12 in a group of size 8 is found at
            // 20 in the second element.
            FieldCursor cursor{k + 1, &record, record.data + shift + desc.offset + k * desc.size, &desc,
                               group};
            Result result = desc.is_group() ? list(inner_fields(fields, i), shift + k * desc.size, &cursor)
                                            : proc(cursor, user);
            if (result)
                return result;
        }
        return 0;
    }
};

} // namespace

void RLClearRecord(const RecordImage& record)
{
    clear_list(record.fields, record.data, record.length);
}

void RLClearFields(std::span<const FieldDesc> fields, uint8_t* data)
{
    size_t length = 0;
    // With the length taken from the furthest end, the bounds check rejects nothing, so data must
    // really be that long.
    for (const FieldDesc& desc : fields)
        length = std::max<size_t>(length, desc.end());
    clear_list(fields, data, length);
}

FieldCopyPlan::FieldCopyPlan(const RecordImage& source, const RecordImage& destination)
    : source_(source.fields.begin(), source.fields.end()),
      destination_(destination.fields.begin(), destination.fields.end()), source_length_(source.length),
      destination_length_(destination.length)
{
    std::unordered_map<Tag, size_t> first_of_tag;
    // Runs backwards so that the first field of a repeated tag is the one left in the map.
    for (size_t i = destination_.size(); i-- > 0;)
        first_of_tag[destination_[i].tag] = i;
    for (const FieldDesc& from : source_) {
        auto found = first_of_tag.find(from.tag);
        if (found == first_of_tag.end())
            continue;
        const FieldDesc& to = destination_[found->second];
        if (!fits(from, source_length_) || !fits(to, destination_length_))
            continue;
        // Four 2-byte elements against two 4-byte ones are moved as one block of 8 bytes; pairing
        // them would transfer only two.
        bool as_bytes = from.count != to.count && from.is_binary() && to.is_binary() &&
                        from.total_size() == to.total_size();
        steps_.push_back({from, to, as_bytes});
    }
}

bool FieldCopyPlan::describes(const RecordImage& source, const RecordImage& destination) const
{
    // Data pointers are not compared, so one plan serves all records of these two layouts.
    return source.length == source_length_ && destination.length == destination_length_ &&
           std::ranges::equal(source.fields, source_) && std::ranges::equal(destination.fields, destination_);
}

void FieldCopyPlan::copy(const uint8_t* source_data, uint8_t* destination_data) const
{
    for (const Step& step : steps_) {
        if (step.as_bytes) {
            std::memmove(destination_data + step.to.offset, source_data + step.from.offset,
                         step.from.total_size());
            continue;
        }
        // Surplus elements of the longer side are left alone, and a refused transfer does not stop
        // the rest. Bounds need no check here, as the constructor kept only fields that fit.
        for (uint32_t k = 0; k < std::min(step.from.count, step.to.count); ++k)
            (void)RLTransferField(element_of(step.from, k), source_data, element_of(step.to, k),
                                  destination_data);
    }
}

void RLCopyFieldsByTag(const RecordImage& source, const RecordImage& destination)
{
    // Most recently used first; a handful of pairs covers the sections of a print.
    thread_local std::vector<std::unique_ptr<FieldCopyPlan>> plans;
    constexpr size_t kept_plans = 16;
    auto found =
        std::ranges::find_if(plans, [&](const auto& plan) { return plan->describes(source, destination); });
    if (found == plans.end()) {
        // The last plan is the least recently used one, because a hit moves its plan to the front.
        if (plans.size() == kept_plans)
            plans.pop_back();
        found = plans.insert(plans.begin(), std::make_unique<FieldCopyPlan>(source, destination));
    } else {
        // A hit on C in A B C D gives C A B D.
        std::rotate(plans.begin(), found, found + 1);
        found = plans.begin();
    }
    (*found)->copy(source.data, destination.data);
}

Result RLForEachField(const RecordImage& record, FieldWalkProc proc, Param user)
{
    return Walk{record, proc, user}.list(record.fields, 0, nullptr);
}

Result RLSetRecordData(const uint8_t* bytes, const RecordImage& record)
{
    // The caller must supply at least record.length bytes, which may overlap the record's own
    // data.
    std::memmove(record.data, bytes, record.length);
    return record.length;
}

uint8_t* RLGetRecordDataPtr(const RecordImage& record)
{
    return record.data;
}

void RLSetRecordDataPtr(RecordImage& record, uint8_t* data)
{
    // The old buffer is not released and the length stays as it was, so the new data must be at
    // least that long.
    record.data = data;
}

} // namespace velto
