// The stored forms of a layout: the 'prla' header with its section ids and
// second list, and one 'prmd' per section. A reader checks every size and
// offset against the bytes it has, so a damaged resource is refused whole.

#include "platform/graphics/bytes.h"
#include "platform/graphics/stored_bytes.h"
#include "ui/report/layout.h"

#include <cstring>

namespace velto {
namespace {

// Section header offsets.
enum : size_t
{
    sec_id = 0,
    sec_reserved = 4,
    sec_flags = 8,
    // Counts the record buffer as well, so it can exceed the number of stored bytes.
    sec_size = 12,
    // Where the stored part ends and the record buffer would begin; descriptors, items and stream
    // must all lie before it.
    sec_data_offset = 16,
    sec_spec = 20,
    sec_placed = 36,
    sec_line_offset = 52,
    sec_line_height = 54,
    sec_font = 56,
    sec_carried = 60,
    sec_item_count = 68,
    // Counted from the section's first byte, as is the stream's offset; 0 is written when there
    // are none.
    sec_items_at = 72,
    sec_stream_at = 76,
    sec_reserved_80 = 80,
    sec_field_count = 84,
    sec_record_length = 86,
};

// Item offsets.
enum : size_t
{
    item_id = 0,
    item_kind = 4,
    // Counts the item's header, its data and the byte that pads an odd length.
    item_size = 8,
    item_flags = 10,
    item_spec = 12,
    item_format = 28,
    item_look = 32,
    item_reserved = 36,
};

// Layout header offsets.
enum : size_t
{
    lay_first_word = 0,
    lay_version = 4,
    lay_name = 8,
    lay_capacity = 76,
    lay_reserved_80 = 80,
    lay_flags = 84,
    lay_header = 88,
    lay_footer = 92,
    lay_body = 96,
    lay_margins = 100,
    lay_carried = 132,
    lay_page_lines = 144,
    lay_reserved_148 = 148,
    lay_section_count = 152,
    lay_list_count = 156,
};
// Includes the ending zero, so the writer stores 63 characters at most.
constexpr size_t layout_name_size = 64;

// Adds the one compound value the base class is not used for here: a font as number, style, then a
// 16-bit size, the layout font_at reads back.
class Writer : public StoredImage
{
public:
    using StoredImage::StoredImage;

    void font(size_t at, const FontSpec& f)
    {
        bytes_[at] = f.number;
        bytes_[at + 1] = f.style;
        put(at + 2, f.size);
    }
};

FontSpec font_at(const StoredBytes& r, size_t at)
{
    // The bytes are reached through pointers, so the range is tested first.
    return r.fits(at, 4) ? FontSpec{*r.bytes_at(at), *r.bytes_at(at + 1), r.i16(at + 2)} : FontSpec{};
}

// One item at `at`; its size must be even, at least the header, and inside `end`.
Result read_item(const StoredBytes& r, size_t at, size_t end, ReportItem* out, size_t* next)
{
    size_t size = r.u16(at + item_size);
    // Needs at <= end, or the subtraction would wrap; the callers start within the end and each
    // accepted item keeps it so. With at 96 and end 140, a size of 44 passes with 4 bytes of data,
    // 43 fails as odd and 46 as too long.
    if (!r.fits(at, item_header_size) || size < item_header_size || (size & 1) || size > end - at)
        return GEN_ERR_DAMAGED;
    ReportItem& item = *out;
    item.id = r.i32(at + item_id);
    item.kind = r.i32(at + item_kind);
    item.flags = r.u16(at + item_flags);
    item.spec = r.rect(at + item_spec);
    item.format = r.u32(at + item_format);
    item.look = r.u32(at + item_look);
    item.reserved = r.u32(at + item_reserved);
    // Padding cannot be told from data: an item written with 5 bytes of data takes 46 and reads
    // back with 6.
    item.data.assign(r.bytes_at(at + item_header_size), r.bytes_at(at + size));
    *next = at + size;
    return 0;
}

Result read_fields(const StoredBytes& r, size_t count, size_t data_offset, std::vector<FieldDesc>* out)
{
    // The descriptors follow the header directly, and the caller has checked data_offset against
    // the bytes, so this one test covers every pointer taken in the loop. The count comes from a
    // 16-bit word, which keeps the product small.
    if (section_header_size + count * stored_field_desc_size > data_offset)
        return GEN_ERR_DAMAGED;
    for (size_t i = 0; i < count; ++i)
        out->push_back(read_field_desc(r.bytes_at(section_header_size + i * stored_field_desc_size)));
    return 0;
}

Result read_items(const StoredBytes& r, size_t count, size_t data_offset, ReportSection* s)
{
    size_t at = r.u32(sec_items_at);
    // Without items the offset is not looked at, so the writer's 0 is accepted.
    if (count && (at < section_header_size || at > data_offset))
        return GEN_ERR_DAMAGED;
    // The count needs no limit of its own: each item takes at least 40 bytes, so a count too large
    // fails in read_item once the room before data_offset is used up.
    for (size_t i = 0; i < count; ++i) {
        ReportItem item;
        TRY(read_item(r, at, data_offset, &item, &at));
        s->items.push_back(std::move(item));
    }
    return 0;
}

// How many bytes a stream command takes, from its introducing byte; 0 when they run past `n`.
size_t command_length(const uint8_t* p, size_t n)
{
    if (n < 2)
        return 0;
    // A code without a case below takes just the introducing byte and itself. This holds for code
    // 0 too, so the zero in 01 00 does not end the stream.
    size_t length = 2;
    switch (p[1]) {
    case 2:
    case 3:
    case 4:
        length = 4;
        break;
    case 5:
        length = 3;
        break;
    case 6:
        length = 8;
        break;
    case 7:
        // Two big-endian lengths, then both operands: 01 07 00 03 00 02 takes 6 + 3 + 2 = 11
        // bytes. When the lengths themselves are cut off, n + 1 makes the last test fail.
        length = n >= 6 ? 6 + (size_t{p[2]} << 8 | p[3]) + (size_t{p[4]} << 8 | p[5]) : n + 1;
        break;
    case 8:
        // The seventh byte counts 4-byte entries, so 2 of them make 15 bytes.
        length = n >= 7 ? 7 + 4 * size_t{p[6]} : n + 1;
        break;
    default:
        break;
    }
    return length <= n ? length : 0;
}

// The stream runs to the 0 byte that ends it: operands may hold zeros, so its commands are walked.
Result read_stream(const StoredBytes& r, size_t data_offset, ReportSection* s)
{
    size_t at = r.u32(sec_stream_at);
    // An offset of 0 means the section has no stream, which is not damage.
    if (at == 0)
        return 0;
    // An offset equal to data_offset is refused too, as not even the ending 0 would fit.
    if (at < section_header_size || at >= data_offset)
        return GEN_ERR_DAMAGED;
    const uint8_t* begin = r.bytes_at(at);
    size_t n = data_offset - at, i = 0;
    while (i < n && begin[i] != 0) {
        // Byte 1 introduces a command and any other byte stands alone. In 41 01 02 00 05 00 the
        // command takes four bytes, its 00 included, and only the last 00 ends the stream.
        size_t step = begin[i] == 1 ? command_length(begin + i, n - i) : 1;
        // A step of 0 would also keep the loop on the same byte for ever.
        if (step == 0)
            return GEN_ERR_DAMAGED;
        i += step;
    }
    if (i >= n)
        return GEN_ERR_DAMAGED;
    // Keeps the ending 0, which stored_size and the writer count as part of the stream; whatever
    // lies between it and data_offset is dropped.
    s->stream.assign(begin, begin + i + 1);
    return 0;
}

// A field's end is tested against the record length because the record buffer is made exactly that
// long.
bool fields_fit(const ReportSection& s)
{
    for (const FieldDesc& f : s.fields)
        if (f.end() > s.record_length)
            return false;
    return true;
}

} // namespace

namespace {

// The header's own words; answers the data offset.
size_t read_section_header(const StoredBytes& r, ReportSection& s)
{
    s.id = r.tag(sec_id);
    s.reserved = r.u32(sec_reserved);
    s.flags = r.u32(sec_flags);
    s.size = r.u32(sec_size);
    size_t data_offset = r.u32(sec_data_offset);
    s.spec = r.rect(sec_spec);
    s.placed = r.rect(sec_placed);
    s.line_offset = r.i16(sec_line_offset);
    s.line_height = r.i16(sec_line_height);
    s.font = font_at(r, sec_font);
    s.carried = r.u32(sec_carried);
    s.reserved_80 = r.u32(sec_reserved_80);
    s.record_length = r.u16(sec_record_length);
    return data_offset;
}

} // namespace

// Works on a local section and moves it out at the very end, so a damaged resource leaves the
// caller's section untouched. The offset checks come first because the three readers below rely on
// them.
Result read_report_section(std::span<const uint8_t> bytes, ReportSection* out)
{
    StoredBytes r(bytes);
    if (bytes.size() < section_header_size)
        return GEN_ERR_DAMAGED;
    ReportSection s;
    size_t data_offset = read_section_header(r, s);
    // size >= data_offset is tested before the subtraction, which would wrap otherwise. With an
    // offset of 200 and a record of 30 the size must be 230 or more, though 200 stored bytes are
    // enough.
    if (data_offset < section_header_size || data_offset > bytes.size() || s.size < data_offset ||
        s.size - data_offset < s.record_length)
        return GEN_ERR_DAMAGED;
    TRY(read_fields(r, r.u16(sec_field_count), data_offset, &s.fields));
    TRY(read_items(r, r.u32(sec_item_count), data_offset, &s));
    TRY(read_stream(r, data_offset, &s));
    if (!fields_fit(s))
        return GEN_ERR_DAMAGED;
    s.data.assign(s.record_length, 0);
    *out = std::move(s);
    return 0;
}

// Must agree with what write_report_section lays down, since it sizes the image and becomes the
// data offset.
uint32_t ReportSection::stored_size() const
{
    size_t n = section_header_size + fields.size() * stored_field_desc_size + stream.size();
    for (const ReportItem& item : items)
        n += item.stored_size();
    return static_cast<uint32_t>(n);
}

namespace {

void write_section_header(Writer& w, const ReportSection& s, uint32_t stored)
{
    w.put(sec_id, s.id.value);
    w.put(sec_reserved, s.reserved);
    w.put(sec_flags, s.flags);
    // A larger size is kept; a section built in memory with size 0 gets the least that works, 230
    // for 200 stored bytes and a record of 30.
    w.put(sec_size, std::max<uint32_t>(s.size, stored + s.record_length));
    w.put(sec_data_offset, stored);
    w.rect(sec_spec, s.spec);
    w.rect(sec_placed, s.placed);
    w.put(sec_line_offset, s.line_offset);
    w.put(sec_line_height, s.line_height);
    w.font(sec_font, s.font);
    w.put(sec_carried, s.carried);
    // The items' and stream's offsets are not written here: write_report_section learns them as it
    // packs.
    w.put(sec_item_count, static_cast<uint32_t>(s.items.size()));
    w.put(sec_reserved_80, s.reserved_80);
    w.put(sec_field_count, static_cast<uint16_t>(s.fields.size()));
    w.put(sec_record_length, s.record_length);
}

size_t write_item(Writer& w, size_t at, const ReportItem& item)
{
    w.put(at + item_id, item.id);
    w.put(at + item_kind, item.kind);
    w.put(at + item_size, static_cast<uint16_t>(item.stored_size()));
    w.put(at + item_flags, item.flags);
    w.rect(at + item_spec, item.spec);
    w.put(at + item_format, item.format);
    w.put(at + item_look, item.look);
    w.put(at + item_reserved, item.reserved);
    w.copy(at + item_header_size, item.data);
    // Steps by the padded size, so the next item begins where read_item will look for it.
    return at + item.stored_size();
}

} // namespace

// Descriptors, then the items, then the stream; the data buffer is not stored.
std::vector<uint8_t> write_report_section(const ReportSection& s)
{
    uint32_t stored = s.stored_size();
    Writer w(stored);
    write_section_header(w, s, stored);
    size_t at = section_header_size;
    std::vector<uint8_t> desc(stored_field_desc_size);
    for (const FieldDesc& f : s.fields) {
        write_field_desc(f, desc.data());
        w.copy(at, desc);
        at += stored_field_desc_size;
    }
    w.put(sec_items_at, static_cast<uint32_t>(s.items.empty() ? 0 : at));
    for (const ReportItem& item : s.items)
        at = write_item(w, at, item);
    // After the items, at has moved past them; without items the stream follows the descriptors. 0
    // tells read_stream there is none.
    w.put(sec_stream_at, static_cast<uint32_t>(s.stream.empty() ? 0 : at));
    w.copy(at, s.stream);
    return w.take();
}

// Fills the result as it goes and appends to its lists, so it must be given a fresh one, and after
// a failure the contents are to be thrown away.
Result read_layout_header(std::span<const uint8_t> bytes, StoredLayoutHeader* out)
{
    StoredBytes r(bytes);
    if (bytes.size() < layout_header_size)
        return GEN_ERR_DAMAGED;
    ReportLayout& l = out->layout;
    l.first_word = r.u32(lay_first_word);
    l.version = r.i32(lay_version);
    const char* name = reinterpret_cast<const char*>(r.bytes_at(lay_name));
    // strnlen stops at the field's 64 bytes, so a name without an ending zero does not run on into
    // the words after it.
    l.name.assign(name, strnlen(name, layout_name_size));
    l.wanted_capacity = r.i32(lay_capacity);
    // The stored number is kept apart from the working capacity, so a stored 0 works as 512, may
    // grow, and is still written back as 0.
    l.capacity = l.wanted_capacity > 0 ? l.wanted_capacity : default_layout_capacity;
    l.reserved_80 = r.u32(lay_reserved_80);
    l.flags = r.u32(lay_flags);
    l.header = r.tag(lay_header);
    l.footer = r.tag(lay_footer);
    l.body = r.tag(lay_body);
    l.margins = r.rect(lay_margins);
    for (size_t i = 0; i < l.carried.size(); ++i)
        l.carried[i] = r.u32(lay_carried + 4 * i);
    l.page_lines = r.i32(lay_page_lines);
    l.reserved_148 = r.u32(lay_reserved_148);
    uint32_t count = r.u32(lay_section_count);
    // Dividing the room instead of multiplying the count avoids overflow; 200 bytes leave room for
    // (200 - 160) / 4 = 10 ids.
    if (count > (bytes.size() - layout_header_size) / 4)
        return GEN_ERR_DAMAGED;
    size_t at = layout_header_size;
    for (uint32_t i = 0; i < count; ++i, at += 4)
        out->section_ids.push_back(r.i32(at));
    // The second list has no offset of its own: it begins right after the last id, where at now
    // stands.
    uint32_t entries = r.u32(lay_list_count);
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t n = r.u32(at);
        // An entry is 9 + 2n words, n being its first: n = 3 takes 15 words, 60 bytes. The first
        // test bounds n so that the size in the second cannot overflow.
        if (n > bytes.size() / 8 || !r.fits(at, (9 + 2 * size_t{n}) * 4))
            return GEN_ERR_DAMAGED;
        std::vector<uint32_t> entry;
        for (size_t w = 0; w < 9 + 2 * size_t{n}; ++w, at += 4)
            entry.push_back(r.u32(at));
        // The count word stays in the entry as its first element, so the writer can put the words
        // back unchanged.
        l.extra_list.push_back(std::move(entry));
    }
    // Bytes after the last entry are ignored, unlike in read_report_items.
    return r.ran_short() ? GEN_ERR_DAMAGED : Result{0};
}

// The ids come from the caller and not from the layout's sections, so the two must be kept in step
// by whoever writes the resources. The working capacity and the body area are not stored.
std::vector<uint8_t> write_layout_header(const ReportLayout& l, std::span<const int32_t> ids)
{
    size_t size = layout_header_size + ids.size() * 4;
    for (const auto& entry : l.extra_list)
        size += entry.size() * 4;
    Writer w(size);
    w.put(lay_first_word, l.first_word);
    w.put(lay_version, l.version);
    std::vector<uint8_t> name(l.name.begin(), l.name.begin() + std::min(l.name.size(), layout_name_size - 1));
    w.copy(lay_name, name);
    w.put(lay_capacity, l.wanted_capacity);
    w.put(lay_reserved_80, l.reserved_80);
    w.put(lay_flags, l.flags);
    w.put(lay_header, l.header.value);
    w.put(lay_footer, l.footer.value);
    w.put(lay_body, l.body.value);
    w.rect(lay_margins, l.margins);
    for (size_t i = 0; i < l.carried.size(); ++i)
        w.put(lay_carried + 4 * i, l.carried[i]);
    w.put(lay_page_lines, l.page_lines);
    w.put(lay_reserved_148, l.reserved_148);
    w.put(lay_section_count, static_cast<uint32_t>(ids.size()));
    w.put(lay_list_count, static_cast<uint32_t>(l.extra_list.size()));
    size_t at = layout_header_size;
    for (int32_t id : ids)
        w.put(at, id), at += 4;
    // No lengths are added here: an entry must hold 9 + 2n words for its own first word n, or the
    // reader will split the list wrongly.
    for (const auto& entry : l.extra_list)
        for (uint32_t word : entry)
            w.put(at, word), at += 4;
    return w.take();
}

// The sizes are added up first because the image is made in one piece. The number of items is not
// in the bytes, so it must be kept elsewhere for reading them back.
std::vector<uint8_t> write_report_items(std::span<const ReportItem> items)
{
    size_t size = 0;
    for (const ReportItem& item : items)
        size += item.stored_size();
    Writer w(size);
    size_t at = 0;
    for (const ReportItem& item : items)
        at = write_item(w, at, item);
    return w.take();
}

// Appends to the list given, so after a failure it still holds the items read before the damage.
Result read_report_items(std::span<const uint8_t> bytes, size_t count, std::vector<ReportItem>* out)
{
    StoredBytes r(bytes);
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        ReportItem item;
        TRY(read_item(r, at, bytes.size(), &item, &at));
        out->push_back(std::move(item));
    }
    // Left-over bytes count as damage, which catches a count that is too small; one too large has
    // already failed in read_item.
    return at == bytes.size() ? Result{0} : GEN_ERR_DAMAGED;
}

} // namespace velto
