#pragma once
// Bitmaps, device-independent bitmaps, packed bitmaps and pictures drawn into
// the current port. Program bitmaps and icons are resources holding BMP files.

#include "platform/core/error.h"
#include "platform/core/memory.h"
#include "platform/core/tag.h"
#include "platform/graphics/color.h"
#include "platform/graphics/dib.h"
#include "platform/host/draw.h"

#include <cstdint>
#include <span>

namespace velto {

inline constexpr Tag bitmap_resource_type("BMP ");
inline constexpr Tag icon_resource_type("ICON");

// ---- Bitmaps ---------------------------------------------------------------
// A program bitmap by name, or by number when the name is null; none when missing or damaged.
DrawObject OSLoadBitmap(int32_t number, const char* name);
DrawObject OSLoadBitmapResource(int32_t number, const char* name);
int32_t OSGetBitmapRect(DrawObject bitmap, Rect* rect);

enum BitmapDrawFlags : int32_t
{
    bitmap_stretch = 0x1,      // the source's size stretched into the rectangle
    bitmap_natural_size = 0x2, // the rectangle takes the bitmap's size first
    picture_clip = 0x4,        // pictures: clipped to the rectangle
};
// `source` null is the whole bitmap.
int32_t OSDrawBitmap(DrawObject bitmap, const Rect& rect, const Rect* source, int32_t flags);
int32_t OSDrawBitmapInDC(DeviceContext dc, DrawObject bitmap, const Rect& rect, const Rect* source,
                         int32_t flags, RasterOp op);
// One bit per pixel, rows padded to 16 bits, a set bit black; a negative size takes the rectangle's.
void OSDrawBitmapBits(std::span<const uint8_t> bits, const Rect& rect, int32_t width, int32_t height,
                      int32_t flags);
enum BitmapBitsFlags : int32_t
{
    bits_inverted = 0x1,
};

// ---- Pictures ---------------------------------------------------------------
// The bitmap as a picture in `handle` (resized) or a new handle; null when memory fails.
MemHandle OSBitmapToPicture(MemHandle handle, DrawObject bitmap);
// GEN_ERR_BAD_FORMAT for a damaged picture, which draws nothing.
Result OSDrawPicture(MemHandle picture, const Rect& rect, const Rect* source, int32_t flags);
// Scaled from the picture's resolution to the port's; `target_dpi` (screens only) scales further.
Result OSDrawPictureScaled(MemHandle picture, const Rect& rect, int32_t target_dpi, int32_t flags);

// ---- Device-independent bitmaps ---------------------------------------------------
enum ReadBmpFlags : int32_t
{
    bmp_no_device_bitmap = 0x2,
};
[[nodiscard]] Result OSReadBmp(DibRecord* record, std::span<const uint8_t> data, int32_t flags);
enum DibFromBitmapFlags : int32_t
{
    dib_without_palette = 0x4,
};
// The bitmap is deleted.
[[nodiscard]] Result OSDibFromBitmap(DibRecord* record, DrawObject bitmap, int32_t flags);
[[nodiscard]] Result OSMakeDeviceBitmap(DibRecord* record);
void OSDisposeDib(DibRecord* record);

// OSDrawDib's rectangle arguments: a rectangle, or one of these.
inline const Rect* const rect_of_destination = nullptr; // also -2
inline const Rect* const rect_of_image = reinterpret_cast<const Rect*>(intptr_t{-1});
inline const Rect* const rect_of_bitmap = reinterpret_cast<const Rect*>(intptr_t{-2});
void OSDrawDib(const DibRecord* destination, const Rect* destination_rect, DibRecord* image,
               const Rect* source);

// ---- Packed bitmaps: header, colour table and rows in one handle ----------------------
// `bit_count` 0 keeps the bitmap's; indexed depths take the nearest colours of the palette
// (the halftone one when null).
MemHandle OSPackBitmap(DrawObject bitmap, int32_t compression, int32_t bit_count, const Palette* palette);
Result OSDisposePackedDib(MemHandle packed);
std::optional<Palette> OSPaletteForPackedDib(MemHandle packed);
int32_t OSDrawPackedDib(DeviceContext dc, int32_t x, int32_t y, int32_t width, int32_t height,
                        MemHandle packed, RasterOp op);
int32_t OSStretchPackedDib(DeviceContext dc, const Rect& destination, MemHandle packed, const Rect& source,
                           RasterOp op);

// ---- Icons ------------------------------------------------------------------------
// Shared: the caller never frees them.
DrawObject OSLoadSharedIcon(int32_t number, const char* name);
void OSDrawSharedIcon(DrawObject icon, const Rect& rect);
DrawObject OSLoadIcon(int32_t number, const char* name);
void OSDrawIcon(DrawObject icon, const Rect& rect);

} // namespace velto
