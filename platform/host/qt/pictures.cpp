/*
 * Decodes pictures and device-independent bitmaps into QImage, draws them, and converts between
 * records, bitmap objects and packed memory blocks. Most drawing ends in copy_image, given a
 * target rectangle and a source rectangle. Pictures are sized by their stored resolution against
 * the port's; packed bitmaps are taken apart by unpack before use and built row by row by
 * OSPackBitmap. A record can also carry a device bitmap, which OSDrawDib prefers to decoding the
 * record again.
 */
#include "platform/graphics/picture.h"
#include "platform/host/bitmaps.h"
#include "platform/host/draw_state.h"
#include "platform/host/qt/images.h"

#include <cmath>

namespace velto {

using namespace velto::host;

namespace {

constexpr double unknown_resolution = 3779.53; // pixels per metre at 96 dots per inch

QRect qrect(const Rect& r)
{
    return QRect(r.left, r.top, r.width(), r.height());
}

// Gives device pixels per picture pixel. A picture of 11811 pixels per metre on a 96 dpi device
// scales by 3779.53 / 11811, about 0.32. A resolution of zero or less counts as 96 dpi, so on a
// 600 dpi page such a picture grows by 6.25.
double axis_scale(int32_t device_dpi, int32_t picture_per_metre)
{
    double device_per_metre = device_dpi * 100 / 2.54;
    return device_per_metre / (picture_per_metre > 0 ? picture_per_metre : unknown_resolution);
}

// Files store whole pixels per metre, so a 96 dpi picture marked 3780 gives slightly less than 1.
// Within two per cent it is copied pixel for pixel instead of being resampled.
bool near_one(double scale)
{
    return scale >= 0.98 && scale <= 1.02;
}

// The port is clipped to the rectangle for the call, inside the clip in force.
void draw_clipped(const QImage& image, const ImageCopy& copy, const Rect& rect, bool clip)
{
    if (!clip) {
        copy_image(port_dc(), image, copy, RasterOp::copy);
        return;
    }
    // The scope has to be a named variable: it must last until the copy below is done.
    DrawStateScope scope(origin_current, region_none, &rect, within_current_clip | rect_less_current);
    copy_image(port_dc(), image, copy, RasterOp::copy);
}

// Hands back the record as well as the image, because the caller may need the resolution in its
// header.
Result decoded_picture(MemHandle picture, DibRecord* dib, QImage* image)
{
    TRY(dib_of_picture(picture, dib));
    *image = image_of_dib(*dib);
    return image->isNull() ? GEN_ERR_BAD_FORMAT : Result{0};
}

// Splits a memory block laid out as header, colour table, pixels. The lock stays held while the
// spans into the block are in use.
Result unpack(MemHandle packed, DibRecord* out)
{
    size_t size = MHGetHandleSize(packed);
    HandleLock lock(packed);
    // Must be tested before the header is read, since taking a fixed-size part of a shorter span
    // is undefined.
    if (!lock || size < bitmap_header_size)
        return GEN_ERR_BAD_FORMAT;
    std::span<const uint8_t> bytes(lock.get<uint8_t>(), size);
    BitmapHeader h = read_bitmap_header(bytes.first<bitmap_header_size>());
    std::span<const uint8_t> rest = bytes.subspan(bitmap_header_size);
    // The table size comes from the header and may not fit the block. If it asks for 1024 bytes
    // and 600 remain, the table gets 600 and the pixels none; a negative size becomes 0 instead of
    // a huge unsigned number.
    size_t table = size_t(std::clamp<int64_t>(dib_table_size(h), 0, int64_t(rest.size())));
    return dib_from_parts(out, h, rest.first(table), rest.subspan(table));
}

// Failure shows as a null image, which the callers test for.
QImage packed_image(MemHandle packed)
{
    DibRecord dib;
    return succeeded(unpack(packed, &dib)) ? image_of_dib(dib) : QImage();
}

// Compares squared distances in red, green and blue; at most 3 * 255 * 255, so an int is enough.
// On a tie the earlier entry wins, and an empty palette gives 0. The search stops at 256 entries
// because the result is one byte.
uint8_t nearest_index(QRgb colour, const Palette& palette)
{
    size_t best = 0;
    int best_distance = INT32_MAX;
    for (size_t i = 0; i < palette.entries.size() && i < 256; ++i) {
        const PaletteEntry& e = palette.entries[i];
        int dr = qRed(colour) - e.red, dg = qGreen(colour) - e.green, db = qBlue(colour) - e.blue;
        if (int d = dr * dr + dg * dg + db * db; d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

void put_pixel(uint8_t* row, int32_t x, int32_t bits, QRgb colour, const Palette& palette)
{
    switch (bits) {
    case 1:
    case 4:
    case 8: {
        // The leftmost pixel sits in the highest bits. With 4 bits, x 2 goes to the upper half of
        // byte 1 and x 3 to the lower half. The value is combined by OR, so the row must start
        // cleared and each pixel be put only once.
        int32_t per_byte = 8 / bits, shift = (per_byte - 1 - x % per_byte) * bits;
        row[x / per_byte] = static_cast<uint8_t>(row[x / per_byte] | nearest_index(colour, palette) << shift);
        return;
    }
    case 16: {
        // Five bits for each colour, with the top bit clear. Red 255, green 128, blue 8 become 31,
        // 16 and 1, which pack to 32257.
        auto v = static_cast<uint16_t>((qRed(colour) >> 3) << 10 | (qGreen(colour) >> 3) << 5 |
                                       qBlue(colour) >> 3);
        std::memcpy(row + x * 2, &v, 2);
        return;
    }
    default: {
        // For 24 and 32 bits the byte order is blue, green, red; at 32 bits the fourth byte is
        // left as it was.
        int32_t step = bits / 8;
        row[x * step] = uint8_t(qBlue(colour));
        row[x * step + 1] = uint8_t(qGreen(colour));
        row[x * step + 2] = uint8_t(qRed(colour));
    }
    }
}

} // namespace

Result OSDrawPicture(MemHandle picture, const Rect& rect, const Rect* source, int32_t flags)
{
    if (!source)
        return OSDrawPictureScaled(picture, rect, 0, flags);
    DibRecord dib;
    QImage image;
    TRY(decoded_picture(picture, &dib, &image));
    // OSDrawBitmap takes a handle, so the image gets a temporary object, removed right after. The
    // result reports only whether the picture could be decoded, not how the drawing went.
    DrawObject section = add_object(BitmapObject{image});
    (void)OSDrawBitmap(section, rect, source, flags);
    remove_object(section);
    return 0;
}

Result OSDrawPictureScaled(MemHandle picture, const Rect& rect, int32_t target_dpi, int32_t flags)
{
    DibRecord dib;
    QImage image;
    TRY(decoded_picture(picture, &dib, &image));
    QPoint dpi = port_dots_per_inch();
    double sx = axis_scale(dpi.x(), dib.header.x_per_metre);
    double sy = axis_scale(dpi.y(), dib.header.y_per_metre);
    if (port_is_screen()) {
        flags |= picture_clip;
        // The port's own resolution cancels out here. At 96 dpi a 300 dpi picture has scale 0.32;
        // a target of 72 multiplies that by 0.75, giving 0.24, which is 72 / 300. On a printer
        // page the target is ignored.
        if (target_dpi) {
            sx *= double(target_dpi) / dpi.x();
            sy *= double(target_dpi) / dpi.y();
        }
    }
    QPoint at(rect.left, rect.top);
    if (!near_one(sx) || !near_one(sy)) {
        // Stretching takes the size of the rectangle and ignores the scale; otherwise an 800 pixel
        // width at 0.32 becomes 256.
        QSize size = flags & bitmap_stretch
                         ? qrect(rect).size()
                         : QSize(int(std::lround(image.width() * sx)), int(std::lround(image.height() * sy)));
        draw_clipped(image, {QRect(at, size), image.rect(), true, std::nullopt}, rect, flags & picture_clip);
    } else if (flags & bitmap_stretch) {
        // The image fills exactly the rectangle here, so clipping to it would change nothing.
        draw_clipped(image, {qrect(rect), image.rect(), true, std::nullopt}, rect, false);
    } else {
        // Pixels are copied one to one. The width is cut to the rectangle here, but the height is
        // not: only picture_clip holds back what runs past the bottom.
        int width = std::min(image.width(), rect.width());
        draw_clipped(image,
                     {QRect(at, QSize(width, image.height())), QRect(0, 0, width, image.height()), false,
                      std::nullopt},
                     rect, flags & picture_clip);
    }
    return 0;
}

Result OSReadBmp(DibRecord* record, std::span<const uint8_t> data, int32_t flags)
{
    Result result = read_bmp_image(record, data);
    if (failed(result) || (flags & bmp_no_device_bitmap))
        return result;
    // If this step fails the error is returned although the record has already been read.
    return OSMakeDeviceBitmap(record);
}

Result OSDibFromBitmap(DibRecord* record, DrawObject bitmap, int32_t flags)
{
    const BitmapObject* object = find<BitmapObject>(bitmap);
    QImage image = object ? object->image.convertToFormat(QImage::Format_RGB32) : QImage();
    // The bitmap is consumed, even if a later step fails. The QImage above shares or owns its
    // pixels and so outlives the object.
    remove_object(bitmap);
    TRY(OSNewDib(record, {0, 0, image.width(), image.height()}, 32, nullptr));
    for (int y = 0; y < image.height() && !record->block.empty(); ++y)
        std::memcpy(OSGetDibRow(record, image.height() - 1 - y), image.constScanLine(y),
                    size_t(image.width()) * 4);
    if (!(flags & dib_without_palette))
        (void)OSMakeDibPalette(record);
    return 0;
}

Result OSMakeDeviceBitmap(DibRecord* record)
{
    // A record holds at most one device bitmap; replacing it here would lose the handle of the
    // first.
    if (record->device_bitmap != no_object)
        return GEN_ERR_DUPLICATE;
    if (!record->palette)
        TRY(OSMakeDibPalette(record));
    QImage image = image_of_dib(*record);
    if (image.isNull())
        return GEN_ERR_DAMAGED;
    record->device_bitmap = add_object(BitmapObject{image});
    return 0;
}

void OSDisposeDib(DibRecord* record)
{
    free_dib_block(record);
    record->palette.reset();
    if (record->device_bitmap != no_object)
        remove_object(record->device_bitmap);
    // Cleared so that the handle is not removed twice and OSMakeDeviceBitmap accepts the record
    // again.
    record->device_bitmap = no_object;
}

void OSDrawDib(const DibRecord* destination, const Rect* destination_rect, DibRecord* image,
               const Rect* source)
{
    const BitmapObject* made = find<BitmapObject>(image->device_bitmap);
    QImage pixels = made ? made->image : image_of_dib(*image);
    if (pixels.isNull())
        return;
    Rect own{0, 0, pixels.width(), pixels.height()};
    // The rect_of names are markers recognised by their address, so they are compared before the
    // pointer is followed. The destination record only lends its rectangle; the pixels go to the
    // current port. Without a destination the image's own size is used.
    Rect to = destination_rect == rect_of_image ? image->rect
              : destination_rect == rect_of_destination || destination_rect == rect_of_bitmap
                  ? (destination ? destination->rect : own)
                  : *destination_rect;
    Rect from = source == rect_of_bitmap                       ? own
                : source == nullptr || source == rect_of_image ? image->rect
                                                               : *source;
    copy_image(port_dc(), pixels, {qrect(to), qrect(from), true, std::nullopt}, RasterOp::copy);
}

MemHandle OSPackBitmap(DrawObject bitmap, int32_t /*compression*/, int32_t bit_count, const Palette* palette)
{
    const BitmapObject* object = find<BitmapObject>(bitmap);
    if (!object || object->image.isNull())
        return null_handle;
    QImage image = object->image.convertToFormat(QImage::Format_RGB32);
    // Kept in a local because the reference below may refer to it until the function ends.
    Palette halftone = OSHalftonePalette();
    const Palette& colours = palette ? *palette : halftone;
    DibRecord dib;
    if (failed(OSNewDib(&dib, {0, 0, image.width(), image.height()}, bit_count ? bit_count : 32, &colours)) ||
        dib.block.empty())
        return null_handle;
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* row = OSGetDibRow(&dib, image.height() - 1 - y);
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // The depth is read from the new record, since an argument of 0 was turned into 32.
        for (int x = 0; x < image.width(); ++x)
            put_pixel(row, x, dib.header.bit_count, line[x], colours);
    }
    MemHandle packed = MHAllocHandle(dib.block.size());
    if (HandleLock lock(packed); lock)
        std::memcpy(lock.get(), dib.block.data(), dib.block.size());
    return packed;
}

Result OSDisposePackedDib(MemHandle packed)
{
    if (!is_null(packed))
        MHFreeHandle(packed);
    return 0;
}

std::optional<Palette> OSPaletteForPackedDib(MemHandle packed)
{
    DibRecord dib;
    if (failed(unpack(packed, &dib)))
        return std::nullopt;
    return OSPaletteForDib(dib.header, dib.table(), dib.pixels());
}

int32_t OSDrawPackedDib(DeviceContext dc, int32_t x, int32_t y, int32_t width, int32_t height,
                        MemHandle packed, RasterOp op)
{
    QImage image = packed_image(packed);
    Dc* target = find_dc(dc);
    if (image.isNull() || !target)
        return 1;
    // Nothing is scaled. An 80 pixel wide image drawn into width 50 loses its right 30 columns;
    // the full height is copied, and the requested rectangle goes along with the copy. The result
    // is 1 whether or not anything was drawn.
    int shown = std::min(width, image.width());
    copy_image(*target, image,
               {QRect(x, y, shown, image.height()), QRect(0, 0, shown, image.height()), false,
                QRect(x, y, width, height)},
               op);
    return 1;
}

int32_t OSStretchPackedDib(DeviceContext dc, const Rect& destination, MemHandle packed, const Rect& source,
                           RasterOp op)
{
    QImage image = packed_image(packed);
    Dc* target = find_dc(dc);
    if (image.isNull() || !target)
        return 0;
    // Unlike OSDrawPackedDib, this scales the source to the destination and reports whether the
    // copy succeeded.
    return copy_image(*target, image, {qrect(destination), qrect(source), true, std::nullopt}, op) ? 1 : 0;
}

} // namespace velto
