/*
 * Moves data between the framework and the toolkit's clipboard: text goes as plain text, a picture
 * is read from the clipboard's image, and other tags travel as raw bytes under a private MIME
 * type. Writing fills a new QMimeData, which may start as a copy of what is there, and hands it
 * over whole. Reading fills the caller's handle, or only reports the size when the handle is null.
 */
#include "platform/host/clipboard.h"

#include "platform/graphics/clipboard_text.h"
#include "platform/graphics/picture.h"
#include "platform/host/qt/images.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>
#include <vector>

namespace velto {

namespace {

constexpr Tag text_format("TEXT");
constexpr Tag picture_format("PICT");

QString mime_of(Tag format)
{
    return QStringLiteral("application/x-velto-") + QString::fromLatin1(format.text().c_str());
}

QClipboard* clipboard()
{
    // Without a running QGuiApplication there is no clipboard, so both entry points check for null
    // and return 0.
    return qGuiApp ? QGuiApplication::clipboard() : nullptr;
}

// What is there now, to be kept unless the caller empties it.
QMimeData* current_copy(QClipboard* board, bool keep)
{
    // Always a new object: the clipboard owns the one it returns, and setMimeData needs one it can
    // take over.
    auto* copy = new QMimeData;
    const QMimeData* now = board->mimeData();
    if (keep && now)
        for (const QString& kind : now->formats())
            copy->setData(kind, now->data(kind));
    return copy;
}

int32_t copy_out(MemHandle handle, const void* data, size_t size)
{
    if (is_null(handle))
        return static_cast<int32_t>(size);
    if (failed(MHResizeHandle(handle, size)))
        return 0;
    HandleLock lock(handle);
    std::memcpy(lock.get(), data, size);
    return static_cast<int32_t>(size);
}

// A temporary handle when the caller gives none: only the size is wanted.
int32_t picture_from_image(const QImage& image, MemHandle handle)
{
    OwnedHandle temporary;
    if (is_null(handle))
        temporary.reset(handle = MHAllocHandle(0));
    if (is_null(host::picture_of_image(handle, image)))
        return 0;
    return static_cast<int32_t>(MHGetHandleSize(handle));
}

} // namespace

int32_t OSPutClipboard(Tag format, const void* data, int32_t length, int32_t flags)
{
    QClipboard* board = clipboard();
    // The length is tested first, so a call that only empties the clipboard passes null data with
    // a positive length.
    if (length <= 0 || !board)
        return 0;
    QMimeData* mime = current_copy(board, !(flags & clipboard_empty_first));
    if (!data) {
        if (flags & clipboard_empty_first)
            board->clear();
        // Never handed to the clipboard, so it is still ours to free.
        delete mime;
        return 1;
    }
    std::string_view bytes(static_cast<const char*>(data), static_cast<size_t>(length));
    // Text stops at the first NUL: "ab\0cd" with length 5 puts "ab". Without a NUL, find gives
    // npos and substr takes everything.
    if (format == text_format)
        mime->setText(QString::fromStdString(clipboard_text_out(bytes.substr(0, bytes.find('\0')))));
    else
        mime->setData(mime_of(format), QByteArray(bytes.data(), length));
    board->setMimeData(mime);
    return 1;
}

int32_t OSGetClipboard(Tag format, MemHandle handle)
{
    QClipboard* board = clipboard();
    const QMimeData* mime = board ? board->mimeData() : nullptr;
    if (!mime)
        return 0;
    if (format == text_format) {
        if (!mime->hasText())
            return 0;
        std::string text = clipboard_text_in(mime->text().toStdString());
        return copy_out(handle, text.data(), text.size());
    }
    if (format == picture_format)
        return mime->hasImage() ? picture_from_image(qvariant_cast<QImage>(mime->imageData()), handle) : 0;
    if (!mime->hasFormat(mime_of(format)))
        return 0;
    QByteArray data = mime->data(mime_of(format));
    return copy_out(handle, data.constData(), size_t(data.size()));
}

} // namespace velto
