#pragma once
// Where a resource file's bytes come from. Resource files are plain files
// unless a file location (a folder or a member container) supplies its own
// streams through ResourceFiles; the resource layer sees only this interface.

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
    // Bytes read, fewer at the end of the file; the reason of a short read is last_error().
    virtual int32_t read(void* buffer, int32_t count) = 0;
    // 0 when every byte was written, else the layer's error.
    [[nodiscard]] virtual Result write(const void* buffer, int32_t count) = 0;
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
