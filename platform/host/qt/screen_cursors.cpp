/*
 * Supplies the host's cursor backend from Qt cursors. A stock kind or a pair of 16 by 16 bit
 * planes becomes a QCursor, stored in a map under a fresh number that serves as its handle.
 * Showing a handle makes that cursor the application's override cursor, which takes precedence
 * over the cursors of single widgets.
 */
#include "platform/host/cursor.h"
#include "platform/host/qt/screen_dialogs.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <map>

namespace velto::host {

namespace {

Qt::CursorShape shape_of(StockCursor kind)
{
    using enum StockCursor;
    switch (kind) {
    case arrow:
        return Qt::ArrowCursor;
    case ibeam:
        return Qt::IBeamCursor;
    case cross:
        return Qt::CrossCursor;
    case wait:
        return Qt::WaitCursor;
    case grabber:
        return Qt::OpenHandCursor;
    case finger:
        return Qt::PointingHandCursor;
    case hdragger:
        return Qt::SplitHCursor;
    case vdragger:
        return Qt::SplitVCursor;
    default:
        return Qt::BusyCursor; // the four frames of the spinning ball
    }
}

// Where AND is clear XOR paints white or black; where it is set XOR inverts or lets the screen through.
QCursor cursor_of_bits(const CursorBits& bits)
{
    QImage image(16, 16, QImage::Format_Mono);
    QImage mask(16, 16, QImage::Format_Mono);
    for (int y = 0; y < 16; ++y)
        for (int byte = 0; byte < 2; ++byte) {
            // A row is two bytes, so row 3 starts at byte 6. The image bit is set where the two
            // planes agree, the mask bit where AND is clear; ~ widens to int and the cast drops
            // the extra high bits.
            uint8_t and_bits = bits.and_plane[size_t(y * 2 + byte)];
            uint8_t xor_bits = bits.xor_plane[size_t(y * 2 + byte)];
            image.scanLine(y)[byte] = static_cast<uchar>((and_bits & xor_bits) | (~and_bits & ~xor_bits));
            mask.scanLine(y)[byte] = static_cast<uchar>(~and_bits);
        }
    return QCursor(QBitmap::fromImage(image), QBitmap::fromImage(mask), bits.hot_x, bits.hot_y);
}

class ScreenCursors final : public CursorBackend
{
public:
    CursorHandle stock(StockCursor kind) override { return keep(QCursor(shape_of(kind))); }
    // The program carries no cursor resources: the fixed slots cover what it shows.
    CursorHandle load(int32_t) override { return no_cursor; }
    CursorHandle from_bits(const CursorBits& bits) override { return keep(cursor_of_bits(bits)); }
    // The override cursor is a copy, so erasing the one on show leaves it on the screen.
    void destroy(CursorHandle cursor) override { cursors_.erase(static_cast<uint32_t>(cursor)); }
    void show(CursorHandle cursor) override
    {
        auto found = cursors_.find(static_cast<uint32_t>(cursor));
        if (found == cursors_.end())
            return;
        // Qt stacks override cursors; replacing the top one keeps the stack from growing with each
        // call.
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(found->second);
        else
            QApplication::setOverrideCursor(found->second);
    }

private:
    CursorHandle keep(const QCursor& cursor)
    {
        // Counts up before use: the first handle is 1, and a destroyed number is not given out
        // again.
        cursors_[++last_] = cursor;
        return CursorHandle{last_};
    }
    std::map<uint32_t, QCursor> cursors_;
    uint32_t last_ = 0;
};

} // namespace

void register_screen_cursors()
{
    static ScreenCursors cursors;
    set_screen_cursor_backend(&cursors);
}

} // namespace velto::host
