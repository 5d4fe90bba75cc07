/*
 * Formats text first, into a string or a fixed-size buffer, then hands it on as a spec's name, a
 * write to an open file or bytes put into a DDSBuffer.
 */
#include "platform/files/formatted.h"

#include "platform/core/report.h"

namespace velto {

namespace {

constexpr Result name_too_long = -665;
constexpr int32_t own_buffer = 512;
constexpr size_t buffer_text = 511;

} // namespace

Result FASetFileSpecV(FileSpec* out, const FileSpec* base, int parts, int drive, std::string_view folder,
                      std::string_view format, FormatArgs args)
{
    // When set_spec_name is given, the text is a plain name and is passed on unformatted.
    if (!(parts & set_spec_format) || (parts & set_spec_name))
        return FASetFileSpec(out, base, parts, drive, folder, format);
    std::string name = format_text(format, args);
    // name_size counts the NUL: 255 characters fit, 256 are reported.
    if (name.size() >= FileSpec::name_size)
        (void)report_error(name_too_long, Tag(), "FASetFileSpec: NAME TOO LONG", report_fatal);
    return FASetFileSpec(out, base, parts, drive, folder, name);
}

int32_t FAVPrintf(FAFileHandle* handle, std::string_view format, FormatArgs args, char* buffer, int32_t size)
{
    char own[own_buffer + 1];
    // A size of 1 leaves no room for text, so the local buffer serves then too; one byte of the
    // buffer is held back from UTVFormat.
    if (!buffer || size <= 1) {
        buffer = own;
        size = own_buffer + 1;
    }
    int32_t length = UTVFormat(buffer, static_cast<size_t>(size - 1), format, args);
    if (length > 0)
        static_cast<void>(FAWriteFile(handle, buffer, length, fa_from_position, 0));
    return length;
}

Result DDSAppendFormatV(DDSBuffer* buf, std::string_view format, FormatArgs args)
{
    char text[buffer_text + 1];
    int32_t length = UTVFormat(text, buffer_text, format, args);
    // A negative length is returned as the error, before the buffer is touched.
    return length < 0 ? Result{length} : DDSAppendData(buf, text, length);
}

Result DDSInsertFormatV(DDSBuffer* buf, int32_t position, std::string_view format, FormatArgs args)
{
    char text[buffer_text + 1];
    int32_t length = UTVFormat(text, buffer_text, format, args);
    return length < 0 ? Result{length} : DDSInsertData(buf, position, text, length);
}

} // namespace velto
