#include "platform/host/qt/images.h"

#include "platform/graphics/picture.h"

#include <cstring>
#include <vector>

namespace velto::host {

QImage image_of_dib(const DibRecord& record)
{
    std::vector<uint32_t> pixels = decode_dib(record);
    if (pixels.empty())
        return {};
    int width = record.header.width;
    int height = record.header.rows();
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels.data() + size_t(y) * size_t(width), size_t(width) * 4);
    return image;
}

MemHandle picture_of_image(MemHandle handle, const QImage& image)
{
    QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    PictureInfo info{pixels.width(), pixels.height(), 1, 32};
    std::vector<uint8_t> rows(static_cast<size_t>(info.image_size()));
    for (int y = 0; y < info.height; ++y)
        std::memcpy(rows.data() + size_t(info.height - 1 - y) * size_t(info.row_bytes()),
                    pixels.constScanLine(y), size_t(info.row_bytes()));
    return store_picture(handle, info, {}, rows);
}

bool copy_image(Dc& dc, const QImage& image, const ImageCopy& copy, RasterOp op)
{
    PortPainter painter{dc};
    if (!painter)
        return false;
    painter->setCompositionMode(composition_of(op));
    // A copy at its own size stays sharp on a high-density canvas.
    painter->setRenderHint(QPainter::SmoothPixmapTransform,
                           copy.smooth && copy.target.size() != copy.source.size());
    if (copy.clip)
        painter->setClipRect(*copy.clip, dc.state.clip ? Qt::IntersectClip : Qt::ReplaceClip);
    painter->drawImage(copy.target, image, copy.source);
    return true;
}

} // namespace velto::host
