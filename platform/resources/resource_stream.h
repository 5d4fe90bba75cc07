#pragma once
// Where a resource file's bytes come from. Resource files are plain files
// unless a file location (a folder or a member container) supplies its own
// streams through ResourceFiles; the resource layer sees only this interface.
//
// The file locations sit above this layer, so they hand their implementation
// down: RFCreateFileIn and RFOpenFileIn take it, the plain calls use
// plain_resource_files(). An implementation for member containers must keep
// what the plain files do, because the resource layer relies on it:
// - open() gives a stream standing at offset 0, or the location's error with
//   no stream; a missing file answers host::sys_file_not_found (-2), which is
//   what makes preference files be created.
// - create() makes an empty file (it fails when one exists; the caller
//   removes it first when it means to replace it); creator and type may be
//   dropped. remove() deletes it.
// - A stream is used by one RFFile at a time and closed once, by close() or
//   by its destructor; it must outlive no container it reads from.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/files/file_spec.h"

#include <cstdint>
#include <memory>

namespace velto {

class ResourceStream
{
public:
    virtual ~ResourceStream() = default;
    // Bytes read, fewer at the end of the file; the reason of a short read is last_error()
    // (FA_ERR_EOF at the end), and 0 bytes at the end exactly is no fault.
    virtual int32_t read(void* buffer, int32_t count) = 0;
    // 0 when every byte was written, else the layer's error.
    [[nodiscard]] virtual Result write(const void* buffer, int32_t count) = 0;
    // Seeking to the end of the file, or past it before a write, must work.
    [[nodiscard]] virtual Result seek(int32_t position) = 0;
    virtual int32_t position() = 0;
    virtual int32_t size() = 0;
    [[nodiscard]] virtual Result flush() = 0;
    [[nodiscard]] virtual Result close() = 0;
    virtual Result last_error() = 0;
};

class ResourceFiles
{
public:
    virtual ~ResourceFiles() = default;
    // Open modes as for File Access: 1 read, 2 write, 0 or 3 both.
    [[nodiscard]] virtual Result open(const FileSpec& spec, int mode,
                                      std::unique_ptr<ResourceStream>* stream) const;
    [[nodiscard]] virtual Result create(const FileSpec& spec, Tag creator, Tag type) const;
    [[nodiscard]] virtual Result remove(const FileSpec& spec) const;
};

// Plain files named by their spec.
const ResourceFiles& plain_resource_files();

} // namespace velto
