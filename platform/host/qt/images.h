#pragma once
// Inside the Qt host: images between the framework's bitmaps and Qt, and
// copying one into a port.

#include "platform/core/memory.h"
#include "platform/graphics/dib.h"
#include "platform/host/qt/port.h"

#include <QImage>
#include <optional>

namespace velto::host {

// Null when the record cannot be decoded.
QImage image_of_dib(const DibRecord& record);
// The image as a picture (32 bits, bottom row first) in `handle`, resized, or a new one.
MemHandle picture_of_image(MemHandle handle, const QImage& image);

struct ImageCopy
{
    QRect target; // port coordinates
    QRect source; // image pixels
    bool smooth = false;
    std::optional<QRect> clip; // port coordinates, within the clip in force
};
// Draws into the dc's canvas with the raster operation; false when there is no canvas.
bool copy_image(Dc& dc, const QImage& image, const ImageCopy& copy, RasterOp op);

} // namespace velto::host
