/*
 * Builds, checks and edits device-independent bitmaps kept in one block: a 40-byte header, the
 * colour table or masks, then the rows. A BMP image is split into parts that dib_from_parts checks
 * and copies, while OSNewDib makes its own header and table. Both paths end in set_layout and then
 * fill_block, in that order, because the block is sized from the layout. A failed allocation still
 * answers 0 and shows as an empty block, which later calls test for. Making a palette turns an
 * indexed image's colour table into palette indices, and decoding then goes through that palette.
 */
#include "platform/graphics/dib.h"

#include "platform/graphics/bytes.h"
#include "platform/graphics/dib_pixels.h"

#include <algorithm>
#include <new>

namespace velto {

namespace {

constexpr int32_t size_limit = 32767;
constexpr size_t mask_bytes = 12;

bool known_depth(int32_t bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// What a block can hold and a decoder can read without going astray.
bool drawable_header(const BitmapHeader& h)
{
    if (h.width <= 0 || h.width > size_limit || h.height == 0 || h.rows() > size_limit)
        return false;
    // The record keeps the row length in 16 bits. Rows are multiples of four bytes, so the largest
    // image has 65532 * 32767 = 2147287044 pixel bytes, which still fits the signed 32-bit
    // pixel_size.
    if (!known_depth(h.bit_count) || h.planes != 1 || h.row_bytes() > 65535)
        return false;
    if (h.compression == compression_bit_fields)
        return h.bit_count == 16 || h.bit_count == 32;
    // Pixels of 8 bits or fewer can't index past 256 entries; deeper uncompressed images may carry
    // a table of up to 65535, the most the record's 16-bit count holds.
    return h.compression == compression_none && dib_colour_count(h) <= (h.bit_count <= 8 ? 256 : 65535);
}

// The size field keeps its default of 40 instead of the 12 that was read, so later code treats the
// image as new style; this holds only because the table is widened too. The 16-bit sizes load
// unsigned, so the height can't be negative and the rows count as bottom first.
BitmapHeader core_header(std::span<const uint8_t> in)
{
    BitmapHeader h;
    h.width = load_le<uint16_t>(in.data(), 4);
    h.height = load_le<uint16_t>(in.data(), 6);
    h.planes = load_le<uint16_t>(in.data(), 8);
    h.bit_count = load_le<uint16_t>(in.data(), 10);
    return h;
}

// Three-byte entries of the old style become four-byte ones.
std::vector<uint8_t> widened_table(std::span<const uint8_t> core, int32_t colours)
{
    // The vector starts zeroed, which leaves the fourth byte of each entry 0. Entry 2 moves from
    // bytes 6 to 8 into bytes 8 to 10. The caller has checked that colours * 3 bytes are there.
    std::vector<uint8_t> out(size_t(colours) * 4);
    for (size_t i = 0; i < size_t(colours); ++i)
        std::copy_n(core.data() + i * 3, 3, out.data() + i * 4);
    return out;
}

// Masks are stored red, green, blue, the order raw_masks reads them in. The comparison with 32
// picks the second row; 16 bits gets five, six and five bits.
std::vector<uint8_t> masks_for(int32_t bits)
{
    std::vector<uint8_t> out(mask_bytes);
    const uint32_t masks[2][3] = {{0xF800, 0x07E0, 0x001F}, {0xFF0000, 0xFF00, 0xFF}};
    for (size_t i = 0; i < 3; ++i)
        store_le<uint32_t>(out.data(), i * 4, masks[bits == 32][i]);
    return out;
}

// Must run after drawable_header, whose limits make the row and pixel sizes fit their narrower
// fields. A row of 10 pixels at 24 bits takes (240 + 31) / 32 * 4 = 32 bytes. A rectangle set
// beforehand is kept, so OSNewDib doesn't lose its origin.
void set_layout(DibRecord* record, const BitmapHeader& header)
{
    record->header = header;
    record->row_bytes = static_cast<uint16_t>(header.row_bytes());
    record->colour_count = static_cast<uint16_t>(dib_colour_count(header));
    record->header_and_table_size = static_cast<int32_t>(bitmap_header_size + dib_table_size(header));
    record->pixel_size = static_cast<int32_t>(header.row_bytes() * header.rows());
    if (record->rect.empty())
        record->rect = {0, 0, header.width, header.rows()};
}

// Needs the layout set by set_layout. The block is zeroed first, so when OSNewDib passes no pixels
// the rows come out as zero bytes.
Result fill_block(DibRecord* record, std::span<const uint8_t> table, std::span<const uint8_t> pixels)
{
    try {
        record->block.assign(size_t(record->header_and_table_size + record->pixel_size), 0);
    } catch (const std::bad_alloc&) {
        // The header and sizes stay in the record, so callers can tell this failure from success
        // only by the empty block.
        record->block.clear();
        return 0;
    }
    write_bitmap_header(std::span<uint8_t, bitmap_header_size>(record->block.data(), bitmap_header_size),
                        record->header);
    std::copy(table.begin(), table.end(), record->block.begin() + bitmap_header_size);
    std::copy(pixels.begin(), pixels.end(), record->block.begin() + record->header_and_table_size);
    return 0;
}

// The table is owned because an old-style one has to be rebuilt, but the pixels are a view into
// the caller's data and must not outlive it.
struct BmpParts
{
    BitmapHeader header;
    std::vector<uint8_t> table;
    std::span<const uint8_t> pixels;
};

Result split_bmp(std::span<const uint8_t> data, BmpParts* out)
{
    // The four extra bytes let the information header's own size be read before its style is
    // known.
    if (data.size() < bmp_file_header_size + 4)
        return GEN_ERR_BAD_FORMAT;
    uint32_t file_size = load_le<uint32_t>(data.data(), 2);
    uint32_t bits_at = load_le<uint32_t>(data.data(), 10);
    std::span<const uint8_t> info = data.subspan(bmp_file_header_size);
    uint32_t info_size = load_le<uint32_t>(info.data(), 0);
    bool core = info_size == core_header_size;
    if ((!core && info_size != bitmap_header_size) || info.size() < info_size)
        return GEN_ERR_BAD_FORMAT;
    out->header = core ? core_header(info)
                       : read_bitmap_header(
                             std::span<const uint8_t, bitmap_header_size>(info.data(), bitmap_header_size));
    int32_t colours = dib_colour_count(out->header);
    int64_t table_size = core ? int64_t{colours} * 3 : dib_table_size(out->header);
    std::span<const uint8_t> rest = info.subspan(info_size);
    // Checked before the table is copied; it also keeps the fallback pixel offset below within the
    // data.
    if (int64_t(rest.size()) < table_size)
        return GEN_ERR_BAD_FORMAT;
    out->table =
        core ? widened_table(rest, colours) : std::vector<uint8_t>(rest.begin(), rest.begin() + table_size);
    // An offset that points into the file header or past the data is ignored, and the rows are
    // taken to follow the table. With 256 four-byte colours that is 14 + 40 + 1024 = 1078.
    size_t pixels_at = bits_at > bmp_file_header_size && bits_at <= data.size()
                           ? bits_at
                           : size_t(bmp_file_header_size + info_size + table_size);
    // The stated file size cuts off trailing bytes only when it lies past the pixels and within
    // the data. Rows that come short are left for dib_from_parts to refuse.
    size_t end = file_size > pixels_at && file_size <= data.size() ? file_size : data.size();
    out->pixels = data.subspan(pixels_at, end - pixels_at);
    return 0;
}

} // namespace

BitmapHeader read_bitmap_header(std::span<const uint8_t, bitmap_header_size> in)
{
    const uint8_t* p = in.data();
    // The values fill BitmapHeader by position, so this list must keep the order in which its
    // fields are declared.
    return {load_le<uint32_t>(p, 0),  load_le<int32_t>(p, 4),   load_le<int32_t>(p, 8),
            load_le<uint16_t>(p, 12), load_le<uint16_t>(p, 14), load_le<uint32_t>(p, 16),
            load_le<uint32_t>(p, 20), load_le<int32_t>(p, 24),  load_le<int32_t>(p, 28),
            load_le<uint32_t>(p, 32), load_le<uint32_t>(p, 36)};
}

// Uses the same offsets as read_bitmap_header; the two must change together.
void write_bitmap_header(std::span<uint8_t, bitmap_header_size> out, const BitmapHeader& h)
{
    uint8_t* p = out.data();
    store_le(p, 0, h.size);
    store_le(p, 4, h.width);
    store_le(p, 8, h.height);
    store_le(p, 12, h.planes);
    store_le(p, 14, h.bit_count);
    store_le(p, 16, h.compression);
    store_le(p, 20, h.image_size);
    store_le(p, 24, h.x_per_metre);
    store_le(p, 28, h.y_per_metre);
    store_le(p, 32, h.colors_used);
    store_le(p, 36, h.colors_important);
}

int32_t dib_colour_count(const BitmapHeader& header)
{
    // Old-style headers have no such count, so it is ignored for them. The clamp keeps a huge
    // stored count from turning negative.
    if (header.size != core_header_size && header.colors_used)
        return static_cast<int32_t>(std::min<uint32_t>(header.colors_used, INT32_MAX));
    return header.bit_count <= 8 ? 1 << header.bit_count : 0;
}

// The masks come before the colours and take 12 bytes: a 16-bit bit-field image without colours
// gives 12, a plain 8-bit one 256 * 4 = 1024.
int64_t dib_table_size(const BitmapHeader& header)
{
    int64_t colours = dib_colour_count(header);
    if (header.size == core_header_size)
        return colours * 3;
    return colours * 4 + (header.compression == compression_bit_fields ? int64_t{mask_bytes} : 0);
}

Result OSNewDib(DibRecord* record, const Rect& rect, int32_t bit_count, const Palette* palette)
{
    *record = DibRecord{};
    BitmapHeader h;
    h.width = rect.width();
    h.height = rect.height();
    h.bit_count = static_cast<uint16_t>(bit_count);
    // Bit fields serve 16 and 32 bits only; 24-bit rows carry plain colours.
    h.compression = bit_count == 16 || bit_count == 32 ? compression_bit_fields : compression_none;
    h.image_size = static_cast<uint32_t>(h.row_bytes() * h.rows());
    if (!drawable_header(h))
        return GEN_ERR_BAD_PARAM;
    record->rect = rect;
    set_layout(record, h);
    // Entries the palette doesn't reach stay zero, which is black.
    std::vector<uint8_t> table =
        bit_count > 8 ? std::vector<uint8_t>() : std::vector<uint8_t>(dib_table_size(h));
    // A null palette skips the loop, and so does a deeper image, whose colour count is 0 here.
    // Entries are stored blue, green, red, then a zero byte.
    for (size_t i = 0; palette && i < size_t(record->colour_count) && i < palette->entries.size(); ++i) {
        const PaletteEntry& e = palette->entries[i];
        std::copy_n(std::array<uint8_t, 4>{e.blue, e.green, e.red, 0}.data(), 4, table.data() + i * 4);
    }
    if (h.compression == compression_bit_fields)
        table = masks_for(bit_count);
    return fill_block(record, table, {});
}

// The size is forced to 40, so the table must already have four-byte entries. The record is reset
// first, so the table and pixels must not point into its own block.
Result dib_from_parts(DibRecord* record, const BitmapHeader& header, std::span<const uint8_t> table,
                      std::span<const uint8_t> pixels)
{
    *record = DibRecord{};
    BitmapHeader h = header;
    h.size = bitmap_header_size;
    if (!drawable_header(h))
        return h.compression == compression_rle8 || h.compression == compression_rle4 ? GEN_ERR_UNSUPPORTED
                                                                                      : GEN_ERR_BAD_FORMAT;
    // The size is worked out from the dimensions, replacing whatever the header said, and then
    // serves as the least number of pixel bytes accepted. Extra bytes are dropped below.
    h.image_size = static_cast<uint32_t>(h.row_bytes() * h.rows());
    if (int64_t(table.size()) < dib_table_size(h) || pixels.size() < h.image_size)
        return GEN_ERR_BAD_FORMAT;
    set_layout(record, h);
    return fill_block(record, table.first(size_t(dib_table_size(h))), pixels.first(h.image_size));
}

Result read_bmp_image(DibRecord* record, std::span<const uint8_t> data)
{
    BmpParts parts;
    Result result = split_bmp(data, &parts);
    // dib_from_parts, which otherwise resets the record, isn't reached on this path.
    if (failed(result)) {
        *record = DibRecord{};
        return result;
    }
    return dib_from_parts(record, parts.header, parts.table, parts.pixels);
}

// Swapping with a fresh vector gives the memory back, which clear() need not do. The header and
// sizes stay as they were.
void free_dib_block(DibRecord* record)
{
    std::vector<uint8_t>().swap(record->block);
}

int32_t OSGetDibRowBytes(const DibRecord* record)
{
    return record->row_bytes;
}

// Counts in storage order, so row 0 is the bottom one when the height is positive. The pointer
// lasts until the block is replaced or freed.
uint8_t* OSGetDibRow(DibRecord* record, int32_t n)
{
    if (record->block.empty() || n < 0 || n >= record->header.rows())
        return nullptr;
    return record->pixels().data() + size_t(n) * record->row_bytes;
}

void OSGetDibRect(const DibRecord* record, Rect* out)
{
    *out = record->rect;
}

void OSFlipDibRows(DibRecord* record)
{
    int32_t rows = record->header.rows();
    // Works inward from both ends; with five rows it swaps 0 with 4 and 1 with 3 and leaves row 2
    // alone.
    for (int32_t top = 0, bottom = rows - 1; top < bottom && !record->block.empty(); ++top, --bottom)
        std::swap_ranges(OSGetDibRow(record, top), OSGetDibRow(record, top) + record->row_bytes,
                         OSGetDibRow(record, bottom));
    // Changing the sign along with the row order keeps the picture the same way up. The copy of
    // the height at byte 8 of the block must follow.
    record->header.height = -record->header.height;
    if (!record->block.empty())
        store_le(record->block.data(), 8, record->header.height);
}

std::optional<Palette> OSPaletteForDib(const BitmapHeader& header, std::span<const uint8_t> table,
                                       std::span<const uint8_t> pixels)
{
    if (header.size == core_header_size)
        return std::nullopt;
    // A deep image that carries colours uses them too, without its pixels being counted. The masks
    // are skipped, since they come before the colours.
    if (int32_t colours = dib_colour_count(header); colours > 0) {
        size_t skip = header.compression == compression_bit_fields ? mask_bytes : 0;
        return OSPaletteFromTable(table.size() > skip ? table.subspan(skip) : std::span<const uint8_t>(),
                                  colours);
    }
    if (header.bit_count != 16 && header.bit_count != 24 && header.bit_count != 32)
        return std::nullopt;
    if (!palette_colour_count())
        return OSHalftonePalette();
    return counted_palette(header, table, pixels);
}

Result OSMakeDibPalette(DibRecord* record)
{
    // A second run would read the indices written below as if they were colours.
    if (record->palette)
        return GEN_ERR_DUPLICATE;
    if (record->block.empty())
        return GEN_ERR_NOT_READY;
    record->palette = OSPaletteForDib(record->header, record->table(), record->pixels());
    if (!record->palette)
        return GEN_ERR_DAMAGED;
    // Deeper images keep their masks where the table begins; only indexed ones draw through the palette.
    if (record->header.bit_count <= 8) {
        // The palette had to be taken from the colours before this. Indices are two bytes each, so
        // 256 of them fill the first 512 of 1024 bytes and the rest keeps old colour data.
        std::span<uint8_t> table = record->table();
        for (size_t i = 0; i < record->colour_count && i * 2 + 2 <= table.size(); ++i)
            store_le<uint16_t>(table.data(), i * 2, static_cast<uint16_t>(i));
        record->table_holds_indices = true;
    }
    return 0;
}

std::vector<uint32_t> decode_dib(const DibRecord& record)
{
    if (record.block.empty())
        return {};
    // The palette is passed only once the table holds indices; otherwise the table's own colours
    // or masks are used.
    return decode_pixels(record.header, record.table(), record.pixels(),
                         record.table_holds_indices && record.palette ? &*record.palette : nullptr);
}

} // namespace velto
