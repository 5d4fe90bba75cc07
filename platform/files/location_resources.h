#pragma once
// Resource files kept in a file location: in a member container each is a
// member, in a folder a plain file of it. The location must stay open while a
// resource file opened through it is.
//
//     LocationResourceFiles files(location);
//     Result r = RFOpenFileIn(dictionary, files, spec, fa_read);

#include "platform/files/location.h"
#include "platform/resources/resource_stream.h"

namespace velto {

class LocationResourceFiles final : public ResourceFiles
{
public:
    explicit LocationResourceFiles(FILocation& location) : location_(location) {}

    [[nodiscard]] Result open(const FileSpec& spec, int mode,
                              std::unique_ptr<ResourceStream>* stream) const override;
    [[nodiscard]] Result create(const FileSpec& spec, Tag creator, Tag type) const override;
    [[nodiscard]] Result remove(const FileSpec& spec) const override;

private:
    FILocation& location_;
};

} // namespace velto
