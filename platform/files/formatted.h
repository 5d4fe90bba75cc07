#pragma once
// Formatted text into file names, open files and buffers, with the
// framework's formatted printing.
//
//     FAPrintf(file, "%s;%d\r\n", code, count);

#include "platform/files/buffer.h"
#include "platform/files/file_access.h"
#include "platform/text/format.h"

#include <array>

namespace velto {

// FASetFileSpec whose name is the formatted text (set_spec_format). A name
// too long for the spec is a fatal internal error: it is never cut.
[[nodiscard]] Result FASetFileSpecV(FileSpec* out, const FileSpec* base, int parts, int drive,
                                    std::string_view folder, std::string_view format, FormatArgs args);
template <typename First, typename... Rest>
[[nodiscard]] Result FASetFileSpec(FileSpec* out, const FileSpec* base, int parts, int drive,
                                   std::string_view folder, std::string_view format, const First& first,
                                   const Rest&... rest)
{
    const std::array<FormatArg, 1 + sizeof...(Rest)> list{FormatArg(first), FormatArg(rest)...};
    return FASetFileSpecV(out, base, parts, drive, folder, format, list);
}

// Formats into `buffer` (size bytes), or into 512 characters of its own when
// null, and writes the text at the position. The characters formatted; a
// write failure is left in the last results.
[[nodiscard]] int32_t FAVPrintf(FAFileHandle* handle, std::string_view format, FormatArgs args, char* buffer,
                                int32_t size);
template <typename... Args>
int32_t FAPrintf(FAFileHandle* handle, std::string_view format, const Args&... args)
{
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return FAVPrintf(handle, format, list, nullptr, 0);
}

// At most 511 characters, without a terminator; results as DDSAppendData
// and DDSInsertData.
[[nodiscard]] Result DDSAppendFormatV(DDSBuffer* buf, std::string_view format, FormatArgs args);
[[nodiscard]] Result DDSInsertFormatV(DDSBuffer* buf, int32_t position, std::string_view format,
                                      FormatArgs args);
template <typename... Args>
[[nodiscard]] Result DDSAppendFormat(DDSBuffer* buf, std::string_view format, const Args&... args)
{
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return DDSAppendFormatV(buf, format, list);
}
template <typename... Args>
[[nodiscard]] Result DDSInsertFormat(DDSBuffer* buf, int32_t position, std::string_view format,
                                     const Args&... args)
{
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return DDSInsertFormatV(buf, position, format, list);
}

} // namespace velto
