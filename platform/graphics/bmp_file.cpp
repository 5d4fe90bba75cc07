#include "platform/files/file_access.h"
#include "platform/graphics/bytes.h"
#include "platform/graphics/dib.h"
#include "platform/graphics/picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velto {

namespace {

constexpr int32_t indexed_colour_limit = 256;

// Closes on every path.
struct OpenFile
{
    FAFileHandle* file;
    ~OpenFile()
    {
        if (file)
            (void)FACloseFile(file);
    }
};

Result read_exact(FAFileHandle* file, void* out, int64_t count)
{
    if (count < 0 || count > INT32_MAX)
        return GEN_ERR_BAD_FORMAT;
    return FAReadExact(file, out, static_cast<int32_t>(count), fa_from_position, 0) == 0 ? Result{0}
                                                                                         : GEN_ERR_BAD_FORMAT;
}

// The information header in its 40-byte form; a 12-byte one is widened and the
// position goes back to where it ended.
Result read_info_header(FAFileHandle* file, BitmapHeader* out, bool* core)
{
    uint8_t bytes[bitmap_header_size]{};
    int32_t got = FAReadFile(file, bytes, sizeof bytes, fa_from_position, 0);
    uint32_t size = got >= 4 ? load_le<uint32_t>(bytes, 0) : 0;
    *core = size == core_header_size && got >= int32_t(core_header_size);
    if (*core) {
        *out = BitmapHeader{};
        out->width = load_le<uint16_t>(bytes, 4);
        out->height = load_le<uint16_t>(bytes, 6);
        out->planes = load_le<uint16_t>(bytes, 8);
        out->bit_count = load_le<uint16_t>(bytes, 10);
        return FASetFilePos(file, fa_from_position, int32_t(core_header_size) - got);
    }
    if (size != bitmap_header_size || got != int32_t(bitmap_header_size))
        return GEN_ERR_BAD_FORMAT;
    *out = read_bitmap_header(std::span<const uint8_t, bitmap_header_size>(bytes, bitmap_header_size));
    return 0;
}

// Only rows a picture can show: plain pixels, known depths, sizes that fit the file.
bool picture_can_hold(const BitmapHeader& h, int64_t colours, int64_t file_size)
{
    bool plain = h.compression == compression_none ||
                 (h.compression == compression_bit_fields && (h.bit_count == 16 || h.bit_count == 32));
    bool depth = h.bit_count == 1 || h.bit_count == 4 || h.bit_count == 8 || h.bit_count == 16 ||
                 h.bit_count == 24 || h.bit_count == 32;
    return plain && depth && h.width > 0 && h.width <= 32767 && h.height != 0 && h.rows() <= 32767 &&
           colours <= (h.bit_count <= 8 ? indexed_colour_limit : file_size / 4) &&
           h.image_size >= h.row_bytes() * h.rows() && h.image_size <= file_size;
}

std::vector<uint8_t> read_colour_table(FAFileHandle* file, int32_t colours, bool core, Result* result)
{
    size_t entry = core ? 3 : 4;
    std::vector<uint8_t> raw(size_t(colours) * entry);
    *result = read_exact(file, raw.data(), int64_t(raw.size()));
    if (!core || failed(*result))
        return raw;
    std::vector<uint8_t> wide(size_t(colours) * 4);
    for (size_t i = 0; i < size_t(colours); ++i)
        std::copy_n(raw.data() + i * 3, 3, wide.data() + i * 4);
    return wide;
}

PictureInfo info_of(const BitmapHeader& h, int32_t colours)
{
    return {h.width,       h.rows(),      h.planes, h.bit_count,
            h.x_per_metre, h.y_per_metre, colours,  static_cast<int32_t>(h.colors_important)};
}

// Pictures keep the bottom row first.
void put_bottom_up(std::span<uint8_t> rows, int32_t row_bytes, int32_t count)
{
    for (int32_t top = 0, bottom = count - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rows.begin() + int64_t(top) * row_bytes, rows.begin() + int64_t(top + 1) * row_bytes,
                         rows.begin() + int64_t(bottom) * row_bytes);
}

Result read_picture(FAFileHandle* file, MemHandle picture)
{
    int32_t file_size = FAGetFileSize(file);
    uint8_t file_header[bmp_file_header_size]{};
    int32_t got = FAReadFile(file, file_header, sizeof file_header, fa_from_start, 0);
    bool has_file_header =
        got == int32_t(sizeof file_header) && load_le<uint16_t>(file_header, 0) == bmp_signature;
    uint32_t bits_at = has_file_header ? load_le<uint32_t>(file_header, 10) : 0;
    if (!has_file_header && failed(FASetFilePos(file, fa_from_start, 0)))
        return GEN_ERR_BAD_FORMAT;
    BitmapHeader h;
    bool core = false;
    if (Result result = read_info_header(file, &h, &core); failed(result))
        return GEN_ERR_BAD_FORMAT;
    if (h.image_size == 0)
        h.image_size = static_cast<uint32_t>(std::min<int64_t>(h.row_bytes() * h.rows(), UINT32_MAX));
    int64_t colours = h.colors_used && !core ? int64_t{h.colors_used}
                      : h.bit_count <= 8     ? 1 << h.bit_count
                                             : 0;
    if (!picture_can_hold(h, colours, file_size))
        return GEN_ERR_BAD_FORMAT;
    Result result = 0;
    std::vector<uint8_t> table = read_colour_table(file, int32_t(colours), core, &result);
    if (failed(result) || (bits_at && failed(FASetFilePos(file, fa_from_start, int32_t(bits_at)))))
        return GEN_ERR_BAD_FORMAT;
    size_t total = picture_header_size + table.size() + h.image_size;
    TRY(MHResizeHandle(picture, total));
    HandleLock lock(picture);
    std::span<uint8_t> out(lock.get<uint8_t>(), total);
    PictureInfo info = info_of(h, int32_t(colours));
    write_picture_header(out.first<picture_header_size>(), info);
    store_le<int32_t>(out.data(), 24, int32_t(h.image_size));
    store_le<int32_t>(out.data(), 88, int32_t(h.image_size));
    std::copy(table.begin(), table.end(), out.begin() + picture_header_size);
    std::span<uint8_t> rows = out.subspan(picture_header_size + table.size());
    if (failed(read_exact(file, rows.data(), h.image_size)))
        return GEN_ERR_BAD_FORMAT;
    if (h.height < 0)
        put_bottom_up(rows, int32_t(h.row_bytes()), h.rows());
    return static_cast<Result>(total);
}

} // namespace

Result OSReadBMPFile(const FileSpec* spec, MemHandle picture)
{
    if (is_null(picture))
        return GEN_ERR_NULL_POINTER;
    OpenFile open{FAOpenFile(spec, fa_read)};
    if (!open.file)
        return GEN_ERR_NOT_FOUND;
    return read_picture(open.file, picture);
}

Result dib_of_picture(MemHandle picture, DibRecord* out)
{
    *out = DibRecord{};
    size_t size = MHGetHandleSize(picture);
    HandleLock lock(picture);
    if (!lock || size < picture_header_size)
        return GEN_ERR_BAD_FORMAT;
    std::span<const uint8_t> bytes(lock.get<uint8_t>(), size);
    PictureInfo info = read_picture_header(bytes.first<picture_header_size>());
    if (info.colors < 0 || info.colors > indexed_colour_limit || info.width <= 0 || info.height <= 0)
        return GEN_ERR_BAD_FORMAT;
    BitmapHeader h;
    h.width = info.width;
    h.height = info.height;
    h.planes = static_cast<uint16_t>(info.planes);
    h.bit_count = static_cast<uint16_t>(info.bits_per_pixel);
    h.x_per_metre = info.x_per_metre;
    h.y_per_metre = info.y_per_metre;
    h.colors_used = static_cast<uint32_t>(info.colors);
    h.colors_important = static_cast<uint32_t>(std::max(info.important_colors, 0));
    std::span<const uint8_t> rest = bytes.subspan(picture_header_size);
    size_t table = std::min(rest.size(), size_t(info.colors) * 4);
    return dib_from_parts(out, h, rest.first(table), rest.subspan(table));
}

} // namespace velto
