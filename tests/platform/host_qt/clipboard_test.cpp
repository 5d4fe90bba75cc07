/*
 * Exchanges data with the Qt clipboard in both directions: what the framework puts is read through
 * Qt, and what Qt sets is fetched through the framework. Text must change encoding and line ends
 * on the way, other tagged formats must keep their bytes, and images arrive as pictures with a
 * header.
 */
#include "platform/core/text.h"
#include "platform/graphics/picture.h"
#include "platform/host/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace velto {
namespace {

using namespace velto::literals;

// Takes the length from the handle, so zero bytes inside the data survive.
std::string handle_text(MemHandle handle)
{
    HandleLock lock(handle);
    return std::string(lock.get<char>(), MHGetHandleSize(handle));
}

TEST(Clipboard, TextConvertsCodePageAndLineEnds)
{
    const std::string_view text = "Città\r\nPerché €\r\n"_w;
    ASSERT_EQ(OSPutClipboard(Tag("TEXT"), text.data(), int32_t(text.size()), clipboard_empty_first), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Città\nPerché €\n"));
    // With a null handle nothing is copied and only the size is returned.
    EXPECT_EQ(OSGetClipboard(Tag("TEXT"), null_handle), int32_t(text.size()));

    QGuiApplication::clipboard()->setText(QString::fromUtf8("Unità\nnuova\r\nΩ"));
    OwnedHandle handle(MHAllocHandle(0));
    // Both kinds of line end become CR LF, and the omega, which the code page lacks, becomes a
    // question mark.
    const std::string expected = std::string("Unità\r\nnuova\r\n?"_w);
    EXPECT_EQ(OSGetClipboard(Tag("TEXT"), handle.get()), int32_t(expected.size()));
    EXPECT_EQ(handle_text(handle.get()), expected);

    EXPECT_EQ(OSPutClipboard(Tag("TEXT"), text.data(), 0, 0), 0);
}

TEST(Clipboard, OtherFormatsAndPictures)
{
    ASSERT_EQ(OSPutClipboard(Tag("TEXT"), "a", 1, clipboard_empty_first), 1);
    // Without clipboard_empty_first the text put before stays available.
    ASSERT_EQ(OSPutClipboard(Tag("RIGA"), "\x01\x00\x02", 3, 0), 1);
    OwnedHandle handle(MHAllocHandle(0));
    EXPECT_EQ(OSGetClipboard(Tag("RIGA"), handle.get()), 3);
    EXPECT_EQ(handle_text(handle.get()), std::string("\x01\x00\x02", 3));
    EXPECT_EQ(OSGetClipboard(Tag("TEXT"), null_handle), 1); // kept beside it
    EXPECT_EQ(OSGetClipboard(Tag("PICT"), null_handle), 0);

    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(0, 0, qRgb(0, 0, 255));
    QGuiApplication::clipboard()->setImage(image);
    // Three pixels of three bytes pad to 12, and two rows make 24.
    ASSERT_EQ(OSGetClipboard(Tag("PICT"), handle.get()), int32_t(picture_header_size + 24));
    HandleLock lock(handle.get());
    const auto* bytes = lock.get<uint8_t>();
    PictureInfo info = read_picture_header(std::span<const uint8_t, picture_header_size>(bytes, 92));
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.row_bytes(), 12);
    // The top-left pixel is in the last row, stored blue, green, red.
    EXPECT_EQ(bytes[92 + 12], 255);
    EXPECT_EQ(bytes[92 + 14], 0);
}

} // namespace
} // namespace velto
