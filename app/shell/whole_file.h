#pragma once
// A file that a bank or a partner will read whole: it is written under a
// hidden name beside its own and takes its name only once every byte is
// down, so that a failed or abandoned run never leaves half a file where
// the last good one stood.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/files/file_spec.h"

#include <memory>
#include <string_view>

namespace velto {

struct FAFileHandle;

class WholeFile
{
public:
    // Null, with the reason in `error`, when the file cannot be made.
    static std::unique_ptr<WholeFile> create(const FileSpec& spec, Tag creator, Tag type, Result* error);
    // Abandons a file not finished.
    ~WholeFile();

    // The bytes and, when asked, CR LF.
    [[nodiscard]] Result write(std::string_view bytes, bool line_end);
    // Closes the file and puts it in place of any older one of its name.
    [[nodiscard]] Result finish();
    // Closes and deletes what was written.
    void abandon();

    const FileSpec& spec() const { return spec_; }

private:
    WholeFile(const FileSpec& spec, const FileSpec& part, FAFileHandle* file);

    FileSpec spec_;
    FileSpec part_;
    FAFileHandle* file_;
};

} // namespace velto
