/*
 * Loads bitmap and icon resources as Qt images, keeps each as a BitmapObject behind a DrawObject
 * handle, and draws them. Loading runs from the resource bytes through read_bmp_image and
 * image_of_dib to add_object. Drawing looks the handle up again with image_of, lets bitmap_copy
 * work out the rectangles and passes both to copy_image. Raw one-bit data skips the handles and is
 * coloured from the port's current state.
 */
#include "platform/host/bitmaps.h"

#include "platform/host/qt/images.h"
#include "platform/shell/resources.h"

#include <map>
#include <string>

namespace velto {

using namespace velto::host;

namespace {

QRect qrect(const Rect& r)
{
    // QRect is built from a size because its own right edge is inclusive: left 10 and right 30
    // give a width of 20.
    return QRect(r.left, r.top, r.width(), r.height());
}

// An unknown handle gives a null image, which callers must test for. The returned QImage shares
// its pixels with the object until one of them is changed.
QImage image_of(DrawObject bitmap)
{
    const BitmapObject* object = find<BitmapObject>(bitmap);
    return object ? object->image : QImage();
}

QImage image_of_bmp(std::string_view bytes)
{
    DibRecord record;
    auto data = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (failed(read_bmp_image(&record, data)))
        return {};
    return image_of_dib(record);
}

// A missing resource and one that cannot be read both end as no_object, with nothing registered.
// Each successful call adds another object.
DrawObject load_image(Tag type, int32_t number, const char* name)
{
    const ProgramResource* resource = OSLoadResource(type, number, name);
    QImage image = resource ? image_of_bmp(resource->bytes) : QImage();
    return image.isNull() ? no_object : add_object(BitmapObject{image});
}

// Flag 2 sizes the rectangle to the bitmap; flag 1 stretches the source into it,
// else the bitmap is drawn as it is, clipped to the rectangle.
ImageCopy bitmap_copy(const QImage& image, Rect rect, const Rect* source, int32_t flags)
{
    // This runs before the stretch test, so with both flags the source is stretched to the
    // bitmap's own size.
    if (flags & bitmap_natural_size)
        rect = {rect.left, rect.top, rect.left + image.width(), rect.top + image.height()};
    if (flags & bitmap_stretch) {
        QRect from = source ? qrect(*source) : image.rect();
        return {qrect(rect), from, true, std::nullopt};
    }
    // `source` plays no part without stretching. A 32-wide bitmap in a 20-wide rectangle shows its
    // first 20 columns.
    return {QRect(rect.left, rect.top, image.width(), image.height()), image.rect(), false, qrect(rect)};
}

// Clear bits take the text colour, set ones the background, as a one-bit bitmap copies.
QImage bits_image(std::span<const uint8_t> bits, int32_t width, int32_t height, bool inverted,
                  const DcState& state)
{
    QImage mono(width, height, QImage::Format_Mono);
    QRgb clear = to_qcolor(state.text).rgb();
    QRgb set = to_qcolor(state.back).rgb();
    mono.setColorTable(inverted ? QList<QRgb>{set, clear} : QList<QRgb>{clear, set});
    // Rows that `bits` does not reach keep index 0, drawn like clear bits.
    mono.fill(0);
    // Source rows are padded to 16 bits: width 16 takes 2 bytes, width 17 takes 4. QImage pads its
    // rows to 32 bits, so they are copied one by one.
    size_t row_bytes = (size_t(width) + 15) / 16 * 2;
    // Stops before a row that is not wholly there: 10 bytes at 4 a row fill two rows.
    for (int32_t y = 0; y < height && (size_t(y) + 1) * row_bytes <= bits.size(); ++y)
        std::memcpy(mono.scanLine(y), bits.data() + size_t(y) * row_bytes,
                    std::min<size_t>(row_bytes, mono.bytesPerLine()));
    return mono;
}

} // namespace

DrawObject OSLoadBitmap(int32_t number, const char* name)
{
    return load_image(bitmap_resource_type, number, name);
}

DrawObject OSLoadBitmapResource(int32_t number, const char* name)
{
    return load_image(bitmap_resource_type, number, name);
}

int32_t OSGetBitmapRect(DrawObject bitmap, Rect* rect)
{
    QImage image = image_of(bitmap);
    // The caller's rectangle is left as it was when there is no bitmap.
    if (image.isNull())
        return 0;
    *rect = {0, 0, image.width(), image.height()};
    return 1;
}

int32_t OSDrawBitmap(DrawObject bitmap, const Rect& rect, const Rect* source, int32_t flags)
{
    return OSDrawBitmapInDC(no_dc, bitmap, rect, source, flags, RasterOp::copy);
}

int32_t OSDrawBitmapInDC(DeviceContext dc, DrawObject bitmap, const Rect& rect, const Rect* source,
                         int32_t flags, RasterOp op)
{
    QImage image = image_of(bitmap);
    Dc* target = find_dc(dc);
    // The answer is 1 even if nothing was drawn.
    if (!image.isNull() && target)
        copy_image(*target, image, bitmap_copy(image, rect, source, flags), op);
    return 1;
}

void OSDrawBitmapBits(std::span<const uint8_t> bits, const Rect& rect, int32_t width, int32_t height,
                      int32_t flags)
{
    // A negative size stands for the rectangle's own. Otherwise only its left and top count, since
    // the copy below has no clip.
    width = width < 0 ? rect.width() : width;
    height = height < 0 ? rect.height() : height;
    if (width <= 0 || height <= 0)
        return;
    Dc& dc = port_dc();
    QImage image = bits_image(bits, width, height, flags & bits_inverted, dc.state);
    copy_image(dc, image, {QRect(rect.left, rect.top, width, height), image.rect(), false, std::nullopt},
               RasterOp::copy);
}

MemHandle OSBitmapToPicture(MemHandle handle, DrawObject bitmap)
{
    QImage image = image_of(bitmap);
    return image.isNull() ? null_handle : picture_of_image(handle, image);
}

DrawObject OSLoadSharedIcon(int32_t number, const char* name)
{
    static std::map<std::string, DrawObject> shared;
    std::string key = name ? std::string(name) : "#" + std::to_string(number);
    auto found = shared.find(key);
    // The remembered object may have been deleted since, so its handle is checked and the icon
    // loaded again if it is gone.
    if (found != shared.end() && find<BitmapObject>(found->second))
        return found->second;
    DrawObject icon = load_image(icon_resource_type, number, name);
    // Failures are not remembered, so the next call tries again.
    if (icon != no_object)
        shared[key] = icon;
    return icon;
}

void OSDrawSharedIcon(DrawObject icon, const Rect& rect)
{
    OSDrawIcon(icon, rect);
}

DrawObject OSLoadIcon(int32_t number, const char* name)
{
    return load_image(icon_resource_type, number, name);
}

// Only the rectangle's left and top matter, as the natural size replaces the rest.
void OSDrawIcon(DrawObject icon, const Rect& rect)
{
    (void)OSDrawBitmap(icon, rect, nullptr, bitmap_natural_size);
}

} // namespace velto
