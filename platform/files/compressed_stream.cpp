/*
 * Packs and unpacks files in raw deflate form through zlib, moving file bytes through one
 * 4096-byte block per stream. A read aims zlib's output at the caller's buffer and refills the
 * block from the file; a write aims zlib's input at the caller's data and sends the block out when
 * it is full. Both directions share one status, and a negative value there stops reading for good.
 * A written stream must end in ZSClose, because its last bytes may still be in zlib or in the
 * block until then.
 */
#include "platform/files/compressed_stream.h"

#include <algorithm>
#include <array>
#include <new>
#include <zlib.h>

namespace velto {

namespace {

constexpr int32_t block_size = 4096;
constexpr int window_bits = -15; // negative: a raw stream, no wrapper
constexpr int memory_level = 8;

} // namespace

// zlib keeps pointers into `block` between calls, so a stream in use must stay where it was
// allocated and not be copied.
struct ZStream
{
    z_stream zlib{};
    int32_t status = zs_ok;
    bool input_ended = false;
    FAFileHandle* file = nullptr;
    std::array<Bytef, block_size> block{}; // input when reading, output when writing
    int mode = 0;
    bool zlib_ready = false;
    bool error_reported = false;

    bool writing() const { return (mode & zs_write) != 0; }
    bool passing_through() const { return (mode & zs_pass_through) != 0; }
};

namespace {

// Takes down a stream at any stage of its setup, releasing only what `zlib_ready` and `file` show
// as present. The null result lets ZSOpen return it directly.
ZStream* discard(ZStream* stream)
{
    if (stream->zlib_ready)
        stream->writing() ? deflateEnd(&stream->zlib) : inflateEnd(&stream->zlib);
    if (stream->file)
        (void)FACloseFile(stream->file);
    delete stream;
    return nullptr;
}

bool start_writing(ZStream& stream, const FileSpec& spec, int level, Tag creator, Tag type)
{
    // zlib is set up before the file is touched, so a level it refuses does not cost an existing
    // file.
    if (deflateInit2(&stream.zlib, level, Z_DEFLATED, window_bits, memory_level, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    stream.zlib_ready = true;
    stream.zlib.next_out = stream.block.data();
    stream.zlib.avail_out = block_size;
    stream.file =
        FACreateAndOpenFile(&spec, creator, type, fa_delete_first | fa_open_after_create | fa_write);
    return stream.file && stream.file != fa_created_not_opened;
}

bool start_reading(ZStream& stream, const FileSpec& spec)
{
    if (inflateInit2(&stream.zlib, window_bits) != Z_OK)
        return false;
    stream.zlib_ready = true;
    stream.file = FAOpenFile(&spec, fa_read);
    return stream.file != nullptr;
}

// Refills the empty input block from the file's current position.
void fill_input(ZStream& stream)
{
    int32_t got = FAReadFile(stream.file, stream.block.data(), block_size, fa_from_position, 0);
    stream.zlib.next_in = stream.block.data();
    stream.zlib.avail_in = static_cast<uInt>(got > 0 ? got : 0);
    // The end is noticed one read late: a 5000-byte file gives 4096, then 904, then 0, and only
    // the 0 sets `input_ended`.
    if (got > 0)
        return;
    stream.input_ended = true;
    Result last = FAGetLastError(stream.file);
    if (last != 0 && last != FA_ERR_EOF)
        stream.status = zs_file_error;
}

// One step of the inflater; false once reading must stop.
bool inflate_step(ZStream& stream)
{
    if (stream.zlib.avail_in == 0 && !stream.input_ended)
        fill_input(stream);
    if (stream.status < 0)
        return false;
    // This also runs with no input left, since zlib may still hold expanded bytes that did not fit
    // the last buffer.
    int result = inflate(&stream.zlib, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
        stream.status = zs_stream_end;
        return false;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) {
        stream.status = result;
        return false;
    }
    // Free output space shows that zlib has nothing more to give; with a full buffer the verdict
    // waits for the next read.
    if (stream.input_ended && stream.zlib.avail_in == 0 && stream.zlib.avail_out > 0) {
        // The file ended inside the deflate data. An empty file simply holds nothing.
        if (stream.zlib.total_in > 0)
            stream.status = zs_data_error;
        return false;
    }
    return true;
}

int32_t read_through(ZStream& stream, Bytef* buffer, int32_t count)
{
    auto buffered = static_cast<int32_t>(std::min<uInt>(stream.zlib.avail_in, static_cast<uInt>(count)));
    std::copy_n(stream.zlib.next_in, buffered, buffer);
    stream.zlib.next_in += buffered;
    stream.zlib.avail_in -= static_cast<uInt>(buffered);
    if (buffered == count)
        return count;
    int32_t got = FAReadFile(stream.file, buffer + buffered, count - buffered, fa_from_position, 0);
    Result last = FAGetLastError(stream.file);
    if (got == 0 && buffered == 0 && last != 0 && last != FA_ERR_EOF)
        stream.status = zs_file_error;
    return buffered + got;
}

// A failure is answered with its own status once, then as a file error.
int32_t failure_answer(ZStream& stream)
{
    if (stream.error_reported)
        return zs_file_error;
    stream.error_reported = true;
    return stream.status;
}

// Writes the compressed bytes waiting in the output block; false on a short write.
bool write_pending(ZStream& stream)
{
    // With 1000 bytes of the block still free, 4096 - 1000 = 3096 bytes are waiting.
    auto pending = static_cast<int32_t>(block_size - stream.zlib.avail_out);
    if (pending > 0 &&
        FAWriteFile(stream.file, stream.block.data(), pending, fa_from_position, 0) != pending) {
        stream.status = zs_file_error;
        return false;
    }
    stream.zlib.next_out = stream.block.data();
    stream.zlib.avail_out = block_size;
    return true;
}

} // namespace

ZStream* ZSOpen(const FileSpec* spec, int mode, int level, Tag creator, Tag type)
{
    if (!spec)
        return nullptr;
    auto* stream = new (std::nothrow) ZStream;
    if (!stream)
        return nullptr;
    stream->mode = mode;
    bool opened = stream->writing() ? start_writing(*stream, *spec, level, creator, type)
                                    : start_reading(*stream, *spec);
    if (!opened) {
        // The marker is not a real address, and discard would pass it to FACloseFile, which reads
        // the handle's tag.
        if (stream->file == fa_created_not_opened)
            stream->file = nullptr;
        return discard(stream);
    }
    return stream;
}

int32_t ZSRead(ZStream* stream, void* buffer, int32_t count)
{
    if (!stream || stream->writing())
        return zs_state_error;
    if (stream->status < 0)
        return failure_answer(*stream);
    if (stream->status == zs_stream_end || count <= 0)
        return 0;
    auto* out = static_cast<Bytef*>(buffer);
    if (stream->passing_through()) {
        int32_t got = read_through(*stream, out, count);
        return stream->status < 0 ? failure_answer(*stream) : got;
    }
    stream->zlib.next_out = out;
    stream->zlib.avail_out = static_cast<uInt>(count);
    while (stream->zlib.avail_out > 0 && inflate_step(*stream)) {
    }
    auto produced = static_cast<int32_t>(static_cast<uInt>(count) - stream->zlib.avail_out);
    // Bytes expanded before a failure are delivered first. If 600 of 1000 come out before damaged
    // data, this read gives 600, the next zs_data_error and later ones zs_file_error.
    if (produced == 0 && stream->status < 0)
        return failure_answer(*stream);
    return produced;
}

int32_t ZSWrite(ZStream* stream, const void* data, int32_t count)
{
    if (!stream || !stream->writing())
        return zs_state_error;
    if (count <= 0)
        return 0;
    stream->zlib.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    stream->zlib.avail_in = static_cast<uInt>(count);
    while (stream->zlib.avail_in > 0) {
        if (stream->zlib.avail_out == 0 && !write_pending(*stream))
            break;
        int result = deflate(&stream->zlib, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_BUF_ERROR) {
            stream->status = result;
            break;
        }
    }
    // Counts what zlib has taken, not what has reached the file.
    return count - static_cast<int32_t>(stream->zlib.avail_in);
}

Result ZSFlush(ZStream* stream, int kind)
{
    if (!stream || !stream->writing())
        return zs_state_error;
    int result = Z_OK;
    // While zlib fills the block completely, more output may be waiting, so it is called again
    // with the same kind. Emptying the block first gives each pass the full 4096 bytes.
    do {
        if (!write_pending(*stream))
            return zs_file_error;
        result = deflate(&stream->zlib, kind);
        if (result == Z_BUF_ERROR)
            result = Z_OK; // nothing left to do
        stream->status = result;
    } while (result == Z_OK && stream->zlib.avail_out == 0);
    // What the last pass produced goes out too; the stream would otherwise lose its end.
    if (result >= 0 && !write_pending(*stream))
        return zs_file_error;
    if (failed(FAFlushFile(stream->file)))
        return stream->status = zs_file_error;
    return result == Z_STREAM_END ? 0 : result;
}

Result ZSClose(ZStream* stream)
{
    if (!stream)
        return zs_state_error;
    // The result can be dropped because a failed flush also leaves its error in `status`, read
    // below.
    if (stream->writing())
        (void)ZSFlush(stream, zs_finish);
    Result closed = FACloseFile(stream->file);
    // Cleared so that discard does not close the file a second time.
    stream->file = nullptr;
    Result status = stream->status;
    discard(stream);
    if (failed(closed))
        return zs_file_error;
    return status < 0 ? status : Result{0};
}

// The stream keeps ownership of the handle. Once a read has filled the block, the file position
// runs ahead of the expanded data, so position the file before the first ZSRead.
FAFileHandle* ZSGetFile(ZStream* stream)
{
    return stream ? stream->file : nullptr;
}

} // namespace velto
