#pragma once
// A picture: one memory handle holding a 92-byte header, a colour table and
// the pixel rows of a device-independent bitmap, bottom row first.

#include "platform/core/error.h"
#include "platform/core/memory.h"

#include <cstdint>
#include <span>

namespace velto {

inline constexpr size_t picture_header_size = 92;

struct PictureInfo
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t planes = 1;
    int32_t bits_per_pixel = 32;
    int32_t x_per_metre = 0;
    int32_t y_per_metre = 0;
    int32_t colors = 0;
    int32_t important_colors = 0;

    int32_t row_bytes() const { return (bits_per_pixel * width + 31) / 32 * 4; }
    int32_t image_size() const { return row_bytes() * height; }
};

// The header as stored at the start of a picture.
void write_picture_header(std::span<uint8_t, picture_header_size> out, const PictureInfo& info);
PictureInfo read_picture_header(std::span<const uint8_t, picture_header_size> in);

// Puts header, colour table and rows into `handle` (resized), or a new handle when it is null.
// Answers the handle, or null when memory fails.
MemHandle store_picture(MemHandle handle, const PictureInfo& info, std::span<const uint8_t> table,
                        std::span<const uint8_t> rows);

struct FileSpec;
struct DibRecord;

// A BMP file (with or without its 14-byte file header) into the picture handle,
// resized; answers the picture's size. A file that is damaged, compressed or
// shorter than its headers say is GEN_ERR_BAD_FORMAT.
[[nodiscard]] Result OSReadBMPFile(const FileSpec* spec, MemHandle picture);

// The picture as a device-independent bitmap; GEN_ERR_BAD_FORMAT when the
// handle is shorter than its header says.
[[nodiscard]] Result dib_of_picture(MemHandle picture, DibRecord* out);

} // namespace velto
