#include "platform/resources/resource_stream.h"

#include "platform/files/file_access.h"

namespace velto {

namespace {

class PlainStream final : public ResourceStream
{
public:
    explicit PlainStream(FAFileHandle* file) : file_(file) {}
    ~PlainStream() override { (void)close(); }

    int32_t read(void* buffer, int32_t count) override
    {
        return FAReadFile(file_, buffer, count, fa_from_position, 0);
    }
    Result write(const void* buffer, int32_t count) override
    {
        return FAWriteExact(file_, buffer, count, fa_from_position, 0);
    }
    Result seek(int32_t position) override { return FASetFilePos(file_, fa_from_start, position); }
    int32_t position() override { return FAGetFilePos(file_); }
    int32_t size() override { return FAGetFileSize(file_); }
    Result flush() override { return FAFlushFile(file_); }
    Result close() override
    {
        Result result = file_ ? FACloseFile(file_) : Result{0};
        file_ = nullptr;
        return result;
    }
    Result last_error() override { return FAGetLastError(file_); }

private:
    FAFileHandle* file_;
};

} // namespace

Result ResourceFiles::open(const FileSpec& spec, int mode, std::unique_ptr<ResourceStream>* stream) const
{
    FAFileHandle* file = FAOpenFile(&spec, mode);
    if (!file)
        return FAGetLastError(nullptr);
    *stream = std::make_unique<PlainStream>(file);
    return 0;
}

Result ResourceFiles::create(const FileSpec& spec, Tag creator, Tag type) const
{
    return FACreateFile(&spec, creator, type);
}

Result ResourceFiles::remove(const FileSpec& spec) const
{
    return FADeleteFile(&spec);
}

const ResourceFiles& plain_resource_files()
{
    static const ResourceFiles files;
    return files;
}

} // namespace velto
