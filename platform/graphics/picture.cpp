/*
 * Packs a bitmap's header, colour table and rows into one memory block, and reads the header back.
 * store_picture sizes the handle first, then locks it and fills it, the header through
 * write_picture_header. Row bytes and image size are written but not read back, because
 * PictureInfo works them out from its other members.
 */
#include "platform/graphics/picture.h"

#include "platform/graphics/bytes.h"

#include <algorithm>

namespace velto {

namespace {

enum HeaderOffset : size_t
{
    at_width = 4,
    at_height = 8,
    at_row_bytes = 12,
    at_planes = 16,
    at_bits = 20,
    at_image_size = 24,
    at_x_per_metre = 40,
    at_y_per_metre = 44,
    at_colors = 48,
    at_important = 52,
    at_image_size_again = 88,
};

void put32(uint8_t* out, size_t at, int32_t value)
{
    store_le<int32_t>(out, at, value);
}

int32_t get32(const uint8_t* in, size_t at)
{
    return load_le<int32_t>(in, at);
}

} // namespace

void write_picture_header(std::span<uint8_t, picture_header_size> out, const PictureInfo& info)
{
    // Offsets 0, 28 to 39 and 56 to 87 get no value below, so this is what makes them zero.
    std::memset(out.data(), 0, out.size());
    put32(out.data(), at_width, info.width);
    put32(out.data(), at_height, info.height);
    put32(out.data(), at_row_bytes, info.row_bytes());
    put32(out.data(), at_planes, info.planes);
    put32(out.data(), at_bits, info.bits_per_pixel);
    // Five pixels of 24 bits take 120 bits, rounded up to 16 bytes a row; three rows give 48.
    put32(out.data(), at_image_size, info.image_size());
    put32(out.data(), at_x_per_metre, info.x_per_metre);
    put32(out.data(), at_y_per_metre, info.y_per_metre);
    put32(out.data(), at_colors, info.colors);
    put32(out.data(), at_important, info.important_colors);
    put32(out.data(), at_image_size_again, info.image_size());
}

PictureInfo read_picture_header(std::span<const uint8_t, picture_header_size> in)
{
    const uint8_t* p = in.data();
    // The values are matched to PictureInfo by position, so their order must follow its members.
    return {get32(p, at_width),       get32(p, at_height),      get32(p, at_planes), get32(p, at_bits),
            get32(p, at_x_per_metre), get32(p, at_y_per_metre), get32(p, at_colors), get32(p, at_important)};
}

// Table and rows must stay valid through the resize, since they are copied only after it.
MemHandle store_picture(MemHandle handle, const PictureInfo& info, std::span<const uint8_t> table,
                        std::span<const uint8_t> rows)
{
    size_t size = picture_header_size + table.size() + rows.size();
    bool fresh = is_null(handle);
    if (fresh)
        handle = MHAllocHandle(size);
    else if (failed(MHResizeHandle(handle, size)))
        return null_handle;
    HandleLock lock(handle);
    if (!lock)
        return null_handle;
    uint8_t* out = lock.get<uint8_t>();
    write_picture_header(std::span<uint8_t, picture_header_size>(out, picture_header_size), info);
    std::copy(table.begin(), table.end(), out + picture_header_size);
    std::copy(rows.begin(), rows.end(), out + picture_header_size + table.size());
    return handle;
}

} // namespace velto
