#include "storage/layout/card_layout.h"

#include "storage/layout/field_value.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace velto {

namespace {

enum HeaderWord : size_t
{
    count_word = 4,
    length_word = 8,
    tag_index_word = 36,
    sub_count_word = 56,
    sub_table_word = 60,
};

uint32_t word_at(std::span<const uint8_t> block, size_t at)
{
    uint32_t word = 0;
    if (at <= block.size() && block.size() - at >= sizeof word)
        std::memcpy(&word, block.data() + at, sizeof word);
    return word;
}

void put_word(std::vector<uint8_t>& block, size_t at, uint32_t word)
{
    std::memcpy(block.data() + at, &word, sizeof word);
}

size_t descriptors_of(const CardLayout& layout)
{
    return layout.header + card_header_size;
}

// The list position of a descriptor offset (from the descriptors), if it names one.
std::optional<size_t> position_of(const CardLayout& layout, uint32_t offset)
{
    if (offset % card_desc_size != 0 || offset / card_desc_size >= layout.usable_fields())
        return std::nullopt;
    return offset / card_desc_size;
}

// Binary search of the tag index; each of its entries is checked before use.
std::optional<size_t> by_index(const CardLayout& layout, uint32_t index_at, uint32_t tag)
{
    size_t first = descriptors_of(layout) + index_at;
    if (first > layout.block.size())
        return std::nullopt;
    size_t low = 0, high = std::min<size_t>(layout.usable_fields(), (layout.block.size() - first) / 4);
    while (low < high) {
        size_t middle = (low + high) / 2;
        std::optional<size_t> position = position_of(layout, word_at(layout.block, first + 4 * middle));
        if (!position)
            return std::nullopt;
        uint32_t found = layout.field(*position).tag.value;
        if (found == tag)
            return position;
        if (found < tag)
            low = middle + 1;
        else
            high = middle;
    }
    return std::nullopt;
}

std::optional<size_t> find_card_key(const CardLayout& layout, uint32_t key)
{
    if (key < first_tag_key) {
        if (key >= 1 && key <= layout.usable_fields())
            return key - 1;
        return std::nullopt;
    }
    if (uint32_t index_at = word_at(layout.block, layout.header + tag_index_word))
        return by_index(layout, index_at, key);
    for (size_t i = 0; i < layout.usable_fields(); ++i)
        if (layout.field(i).tag.value == key)
            return i;
    return std::nullopt;
}

bool fits(const CardFieldDesc& desc, uint32_t length)
{
    return desc.end() <= length;
}

FieldRef ref_of(const CardFieldDesc& desc, uint8_t* data, uint16_t extra = 0)
{
    return FieldRef{data + desc.offset, desc.size, desc.type_word, extra};
}

// Clears the fields of one layout whose offsets are shifted by `shift`.
void clear_fields(const CardLayout& layout, uint64_t shift, uint32_t length)
{
    for (size_t i = 0; i < layout.usable_fields(); ++i) {
        CardFieldDesc desc = layout.field(i);
        if (desc.end() + shift > length)
            continue; // a damaged layout must not write outside the record
        uint8_t* at = layout.data + shift + desc.offset;
        if (!desc.is_group()) {
            std::memset(at, is_binary_type(desc.type_word) ? 0 : ' ', uint64_t{desc.size} * desc.count);
            continue;
        }
        std::optional<CardLayout> inner = RLGetCardSubLayout(layout, desc);
        if (!inner || desc.count == 0)
            continue;
        clear_fields(*inner, shift, length);
        for (uint32_t k = 1; k < desc.count; ++k)
            std::memmove(at + uint64_t{k} * desc.size, at, desc.size);
    }
}

void append_layout(std::vector<uint8_t>& block, const CardLayoutSpec& spec)
{
    size_t header = block.size();
    size_t count = spec.fields.size();
    block.resize(header + card_header_size + card_desc_size * count);
    put_word(block, header + count_word, static_cast<uint32_t>(count));
    put_word(block, header + length_word, spec.record_length);
    size_t descriptors = header + card_header_size;
    for (size_t i = 0; i < count; ++i)
        write_card_desc(spec.fields[i], block.data() + descriptors + card_desc_size * i);
    std::vector<uint32_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = static_cast<uint32_t>(i);
    std::ranges::stable_sort(order, {}, [&](uint32_t i) { return spec.fields[i].tag.value; });
    put_word(block, header + tag_index_word, static_cast<uint32_t>(block.size() - descriptors));
    for (uint32_t i : order) {
        block.resize(block.size() + 4);
        put_word(block, block.size() - 4, static_cast<uint32_t>(card_desc_size * i));
    }
    if (spec.sub_layouts.empty())
        return;
    size_t table = block.size();
    put_word(block, header + sub_count_word, static_cast<uint32_t>(spec.sub_layouts.size()));
    put_word(block, header + sub_table_word, static_cast<uint32_t>(table - descriptors));
    block.resize(table + 4 * spec.sub_layouts.size());
    for (size_t n = 0; n < spec.sub_layouts.size(); ++n) {
        put_word(block, table + 4 * n, static_cast<uint32_t>(block.size() - descriptors));
        append_layout(block, spec.sub_layouts[n]);
    }
}

} // namespace

CardFieldDesc read_card_desc(const uint8_t* stored)
{
    CardFieldDesc desc;
    std::memcpy(&desc.tag.value, stored, 4);
    std::memcpy(&desc.type_word, stored + 4, 2);
    std::memcpy(&desc.size, stored + 6, 4);
    std::memcpy(&desc.offset, stored + 10, 4);
    std::memcpy(&desc.count, stored + 14, 4);
    return desc;
}

void write_card_desc(const CardFieldDesc& desc, uint8_t* stored)
{
    std::memcpy(stored, &desc.tag.value, 4);
    std::memcpy(stored + 4, &desc.type_word, 2);
    std::memcpy(stored + 6, &desc.size, 4);
    std::memcpy(stored + 10, &desc.offset, 4);
    std::memcpy(stored + 14, &desc.count, 4);
}

uint32_t CardLayout::field_count() const
{
    return word_at(block, header + count_word);
}

uint32_t CardLayout::record_length() const
{
    return word_at(block, header + length_word);
}

size_t CardLayout::usable_fields() const
{
    size_t first = header + card_header_size;
    if (first > block.size())
        return 0;
    return std::min<size_t>(field_count(), (block.size() - first) / card_desc_size);
}

CardFieldDesc CardLayout::field(size_t index) const
{
    return read_card_desc(block.data() + header + card_header_size + card_desc_size * index);
}

std::vector<uint8_t> make_card_layout(const CardLayoutSpec& spec)
{
    std::vector<uint8_t> block;
    append_layout(block, spec);
    return block;
}

Result RLGetCardFieldRef(FieldRef* ref, const CardLayout& layout, uint32_t key, uint16_t extra)
{
    std::optional<size_t> position = find_card_key(layout, key);
    if (!position || !layout.data)
        return GEN_ERR_BAD_PARAM;
    CardFieldDesc desc = layout.field(*position);
    if (uint64_t{desc.offset} + desc.size > layout.record_length())
        return GEN_ERR_BAD_PARAM;
    *ref = ref_of(desc, layout.data, extra);
    return 0;
}

Result RLFindCardField(const CardLayout& layout, CardFieldDesc* desc, std::span<const int32_t> items)
{
    if (items.empty() || items[0] == -1)
        return GEN_ERR_BAD_PARAM;
    std::optional<size_t> position = find_card_key(layout, static_cast<uint32_t>(items[0]));
    if (!position)
        return GEN_ERR_NOT_FOUND;
    CardFieldDesc found = layout.field(*position);
    items = items.subspan(1);
    if (!found.is_group() && found.count >= 2) {
        if (items.empty() || items[0] < 1 || static_cast<uint32_t>(items[0]) > found.count)
            return GEN_ERR_BAD_PARAM;
        found.offset += static_cast<uint32_t>(items[0] - 1) * found.size;
    } else if (found.is_group() && !items.empty() && items[0] != -1) {
        std::optional<CardLayout> inner = RLGetCardSubLayout(layout, found);
        if (!inner)
            return GEN_ERR_NOT_FOUND;
        return RLFindCardField(*inner, desc, items);
    }
    *desc = found;
    return static_cast<Result>(*position + 1);
}

std::optional<CardLayout> RLGetCardSubLayout(const CardLayout& layout, const CardFieldDesc& group)
{
    uint32_t number = group.sub_layout();
    if (!group.is_group() || number >= word_at(layout.block, layout.header + sub_count_word))
        return std::nullopt;
    size_t descriptors = descriptors_of(layout);
    size_t entry = descriptors + word_at(layout.block, layout.header + sub_table_word) + 4 * size_t{number};
    size_t header = descriptors + word_at(layout.block, entry);
    // A sub-layout lies after its parent's header, so that nesting always ends.
    if (entry + 4 > layout.block.size() || header <= layout.header || header > layout.block.size() ||
        layout.block.size() - header < card_header_size)
        return std::nullopt;
    return CardLayout{layout.block, header, layout.data};
}

void RLClearCardRecord(const CardLayout& layout)
{
    if (layout.data)
        clear_fields(layout, 0, layout.record_length());
}

void RLCopyCardFieldsByTag(const CardLayout& source, const CardLayout& destination)
{
    if (!source.data || !destination.data)
        return;
    std::unordered_map<uint32_t, size_t> first_of_tag;
    for (size_t i = destination.usable_fields(); i-- > 0;)
        first_of_tag[destination.field(i).tag.value] = i;
    for (size_t i = 0; i < source.usable_fields(); ++i) {
        CardFieldDesc from = source.field(i);
        auto found = first_of_tag.find(from.tag.value);
        if (found == first_of_tag.end())
            continue;
        CardFieldDesc to = destination.field(found->second);
        if (!fits(from, source.record_length()) || !fits(to, destination.record_length()))
            continue;
        for (uint32_t k = 0; k < std::min(from.count, to.count); ++k) {
            FieldRef a{source.data + from.offset + uint64_t{k} * from.size, from.size, from.type_word, 0};
            FieldRef b{destination.data + to.offset + uint64_t{k} * to.size, to.size, to.type_word, 0};
            (void)RLTransferFieldRef(a, b);
        }
    }
}

void RLCardFieldsToText(std::span<const CardFieldDesc> fields, const uint8_t* data, char* text,
                        std::span<const FieldFormat> formats)
{
    for (size_t i = 0; i < fields.size() && i < formats.size(); ++i) {
        (void)RLFieldToText(data, fields[i].type_word, fields[i].size, text, formats[i]);
        data += fields[i].size;
        text += formats[i].width();
    }
}

Result RLSetCardRecordData(const uint8_t* bytes, const CardLayout& layout)
{
    uint32_t length = layout.record_length();
    if (!layout.data || !bytes)
        return GEN_ERR_BAD_PARAM;
    std::memmove(layout.data, bytes, length);
    return static_cast<Result>(length);
}

Result RLTransferFieldEx(const void* source, const uint8_t* source_data, const void* destination,
                         uint8_t* destination_data, int32_t flags)
{
    auto ref = [](const void* desc, const uint8_t* data, bool card) {
        auto* bytes = const_cast<uint8_t*>(data);
        if (card)
            return ref_of(*static_cast<const CardFieldDesc*>(desc), bytes);
        const auto& plain = *static_cast<const FieldDesc*>(desc);
        return FieldRef{bytes + plain.offset, plain.size, plain.type_word, 0};
    };
    return RLTransferFieldRef(ref(source, source_data, flags & transfer_source_is_card),
                              ref(destination, destination_data, flags & transfer_destination_is_card));
}

} // namespace velto
