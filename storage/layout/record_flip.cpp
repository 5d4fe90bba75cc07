/*
 * Reverses the byte order of stored numbers, in whole records and in the field lists, card layouts
 * and key descriptions that go with them. For records, two recursive walks, one over field
 * descriptors and one over a card layout, bring the elements to flip_element, which turns a
 * number, translates a text or does nothing, by type and mode. Descriptions are turned in place,
 * so their counts must be read while in native order: before the flip going to the file, after it
 * coming back.
 */
#include "storage/layout/record_flip.h"

#include "platform/core/flip.h"
#include "platform/core/report.h"
#include "platform/text/char_class.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace velto {

namespace {

constexpr size_t list_header_size = 12;
constexpr size_t key_header_size = 4;
constexpr size_t key_entry_size = 12;
constexpr size_t key_segment_size = 6;

void report_null(std::string_view text)
{
    (void)report_error(impossible_state, Tag(), text, report_fatal);
}

bool flips_numbers(int32_t mode)
{
    return mode != flip_mac_to_win && mode != flip_win_to_mac;
}

void flip_element(uint8_t* element, uint16_t type_word, size_t size, int32_t mode)
{
    if (is_binary_type(type_word)) {
        if (!flips_numbers(mode))
            return;
        if (field_type_of(type_word) == FieldType::decimal)
            FlipDecimal(element, size);
        else
            FlipCard(element, size);
    } else if (mode == flip_numbers_mac_to_win || mode == flip_mac_to_win) {
        UTMacToWinText(reinterpret_cast<char*>(element), size);
    } else if (mode == flip_numbers_win_to_mac || mode == flip_win_to_mac) {
        UTTranslateWinToMacText(reinterpret_cast<char*>(element), size);
    }
}

// Offsets of a group's inner fields count from the start of the record, for the first repetition,
// so only `shift` grows: an inner field at offset 10 in a group of size 8 lies at 10 + 2 * 8 = 26
// in the third.
void flip_card_fields(const CardLayout& layout, uint8_t* data, uint64_t shift, int32_t mode)
{
    uint32_t length = layout.record_length();
    for (size_t i = 0; i < layout.usable_fields(); ++i) {
        CardFieldDesc desc = layout.field(i);
        if (desc.end() + shift > length)
            continue; // a damaged layout must not reach outside the record
        std::optional<CardLayout> inner = RLGetCardSubLayout(layout, desc);
        for (uint32_t k = 0; k < desc.count; ++k) {
            uint64_t at = shift + uint64_t{k} * desc.size;
            if (!desc.is_group())
                flip_element(data + at + desc.offset, desc.type_word, desc.size, mode);
            else if (inner)
                flip_card_fields(*inner, data, at, mode);
        }
    }
}

void flip_list(std::span<const FieldDesc> fields, uint8_t* data, size_t length, uint32_t shift, int32_t mode)
{
    // next_sibling steps over a group's inner fields, which the recursion below reaches; visiting
    // them here too would turn them twice and undo the flip.
    for (size_t i = 0; i < fields.size(); i = next_sibling(fields, i)) {
        const FieldDesc& desc = fields[i];
        if (desc.offset + shift + desc.total_size() > length)
            continue; // a damaged list must not reach outside the record
        for (uint32_t k = 0; k < desc.count; ++k) {
            if (desc.is_group())
                flip_list(inner_fields(fields, i), data, length, shift + k * desc.size, mode);
            else
                flip_element(data + desc.offset + shift + k * desc.size, desc.type_word, desc.size, mode);
        }
    }
}

uint16_t read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// A 16-bit count, taken before the flip going to the file and after it coming from there.
uint16_t flip_count(uint8_t* word, bool to_file)
{
    // Going to the file, a count of 3 lies as 03 00 and reads as 3 before the swap; coming from
    // it, 00 03 would read as 768, so the swap goes first.
    uint16_t before = read16(word);
    FlipW(word);
    return to_file ? before : read16(word);
}

// `used` gets the entry's length, which follows from its own segment count: two segments make 12 +
// 2 * 6 = 24 bytes. False means the entry does not fit in `rest`.
bool flip_key_entry(std::span<uint8_t> rest, bool to_file, size_t* used)
{
    if (rest.size() < key_entry_size)
        return false;
    uint16_t segments = flip_count(rest.data(), to_file);
    *used = key_entry_size + key_segment_size * segments;
    if (rest.size() < *used) {
        FlipW(rest.data()); // leave a short entry as it was
        return false;
    }
    (void)FlipStruct(rest.data() + 2, {2, 2, 4, 2});
    for (size_t s = 0; s < segments; ++s)
        (void)FlipStruct(rest.data() + key_entry_size + key_segment_size * s, {2, 2, 2});
    return true;
}

} // namespace

Result FlipFieldList(const RecordImage& record, uint8_t* data, int32_t mode)
{
    if (!data)
        data = record.data;
    if (!data) {
        report_null("Flip Card");
        return 0;
    }
    flip_list(record.fields, data, record.length, 0, mode);
    return 0;
}

Result FlipFieldDescList(std::span<uint8_t> list, bool to_file)
{
    if (!list.data() || list.size() < list_header_size) {
        report_null("Flip Image");
        return 0;
    }
    uint16_t count = flip_count(list.data(), to_file);
    FlipW(list.data() + 2);
    // The count comes from the stored bytes, so it is capped by the descriptors there is room for,
    // and the answer may be smaller than the count.
    size_t room = (list.size() - list_header_size) / stored_field_desc_size;
    size_t flipped = std::min<size_t>(count, room);
    for (size_t i = 0; i < flipped; ++i)
        (void)FlipStruct(list.data() + list_header_size + stored_field_desc_size * i, {4, 2, 2, 2, 2});
    return static_cast<Result>(flipped);
}

Result FlipCardRecord(const CardLayout& layout, uint8_t* data, int32_t mode)
{
    if (!data)
        data = layout.data;
    if (!data) {
        report_null("Flip Card");
        return 0;
    }
    flip_card_fields(layout, data, 0, mode);
    return 0;
}

Result FlipCardLayout(std::span<uint8_t> layout, bool to_file)
{
    if (!layout.data() || layout.size() < card_header_size) {
        report_null("Flip Image");
        return 0;
    }
    uint32_t count = 0;
    std::memcpy(&count, layout.data() + 4, sizeof count);
    // Bytes 12 to 23 of the header keep their order. The count at byte 4 is among the words
    // turned, hence the second read below.
    for (size_t word = 0; word < card_header_size; word += 4)
        if (word < 12 || word >= 24)
            FlipDW(layout.data() + word);
    if (!to_file)
        std::memcpy(&count, layout.data() + 4, sizeof count);
    size_t flipped = std::min<size_t>(count, (layout.size() - card_header_size) / card_desc_size);
    for (size_t i = 0; i < flipped; ++i)
        (void)FlipStruct(layout.data() + card_header_size + card_desc_size * i, {4, 2, 4, 4, 4});
    return static_cast<Result>(flipped);
}

Result FlipKeys(std::span<uint8_t> description, bool to_file)
{
    if (!description.data() || description.size() < key_header_size) {
        report_null("FlipKeys");
        return 0;
    }
    uint16_t entries = flip_count(description.data(), to_file);
    FlipW(description.data() + 2);
    size_t at = key_header_size, used = 0;
    int32_t flipped = 0;
    // Entries vary in length, so the next is found only once this one is measured; the first that
    // does not fit ends the walk uncounted.
    for (; flipped < entries && flip_key_entry(description.subspan(at), to_file, &used); ++flipped)
        at += used;
    return flipped;
}

void FlipKeyData(uint8_t* key, std::span<const KeySegment> segments)
{
    if (!key) {
        report_null("FlipKeyData");
        return;
    }
    // Segments lie end to end in the key, so `segment.offset`, a place in the record, plays no
    // part; the key must hold the sum of the lengths.
    for (const KeySegment& segment : segments) {
        flip_element(key, segment.type_word, segment.length, flip_numbers);
        key += segment.length;
    }
}

} // namespace velto
