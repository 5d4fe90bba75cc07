/*
 * Writes report, import and export lines, moves used files aside and reads settings files. A
 * report is opened, written line by line and closed through `close_report_file`, which also
 * removes it when nothing was written. Report and import errors share the same text lines but go
 * to different kinds of handle.
 */
#include "app/shell/report_files.h"

#include "app/shell/export_writers.h"
#include "platform/core/report.h"
#include "platform/dates/dates.h"
#include "platform/files/file_info.h"
#include "platform/files/folders.h"
#include "platform/text/format.h"
#include "resources/texts.h"

#include <algorithm>
#include <vector>

namespace velto {

namespace {

constexpr size_t most_line_bytes = 256;

std::string_view message_text(Result code)
{
    for (const MessageText& message : message_texts())
        if (message.code == code)
            return message.text;
    return {};
}

// Takes the highest byte first, so the characters come out in reading order.
std::string tag_text(Tag tag)
{
    return {static_cast<char>(tag.value >> 24), static_cast<char>(tag.value >> 16),
            static_cast<char>(tag.value >> 8), static_cast<char>(tag.value)};
}

} // namespace

ReportFile::~ReportFile()
{
    if (file)
        (void)FACloseFile(file);
}

// Never answers null: when the file cannot be made the error is reported and `file` stays null,
// after which each write gives `GEN_ERR_NOT_READY`. An existing file of that name is deleted
// first.
std::unique_ptr<ReportFile> open_report_file(const FileSpec& spec)
{
    auto report = std::make_unique<ReportFile>();
    report->spec = spec;
    (void)FADeleteFile(&spec);
    Result created = FACreateFile(&spec, Tag(), Tag("TEXT"));
    if (!failed(created))
        report->file = FAOpenFile(&spec, fa_read | fa_write);
    if (!report->file)
        (void)report_error(failed(created) ? created : FAGetLastError(nullptr), Tag("CRFE"), {}, 0);
    return report;
}

Result write_report_line(ReportFile& report, std::string_view text)
{
    if (!report.file)
        return GEN_ERR_NOT_READY;
    Result written = write_file_line(report.file, text);
    if (!failed(written))
        ++report.lines;
    return written;
}

namespace {

// The two lines of an error: where and which, then what the dictionary says of it.
std::vector<std::string> error_lines(Result code, Tag archive)
{
    int32_t number = 0;
    char package[32] = {};
    (void)SHDecodeError(code, &number, nullptr, package);
    char line[160];
    int32_t length = UTFormat(line, sizeof line - 1, "// Archivio: %s errore = %d %s ** err = %d **",
                              tag_text(archive), number, std::string_view(package), code);
    // A negative length from the formatter becomes an empty line rather than a huge size.
    std::vector<std::string> lines{std::string(line, static_cast<size_t>(std::max(length, 0)))};
    if (std::string text = get_error_code_text(code); !text.empty())
        lines.push_back("// " + text);
    return lines;
}

} // namespace

Result write_report_error(ReportFile& report, Result code, Tag archive)
{
    Result written = 0;
    for (const std::string& line : error_lines(code, archive))
        if (written = write_report_line(report, line); failed(written))
            break;
    return written;
}

// Writes to a bare handle, so unlike `write_report_error` it counts no lines.
Result write_import_error(FAFileHandle* file, Tag archive, Result code)
{
    Result written = 0;
    for (const std::string& line : error_lines(code, archive))
        if (written = write_file_line(file, line); failed(written))
            break;
    return written;
}

void close_report_file(std::unique_ptr<ReportFile> report)
{
    if (!report || !report->file)
        return;
    (void)FACloseFile(report->file);
    // Cleared so the destructor does not close the handle a second time.
    report->file = nullptr;
    FileInfo info;
    if (!failed(FAGetFileInfo(&report->spec, &info)) && info.size_low == 0)
        (void)FADeleteFile(&report->spec);
}

std::string get_error_code_text(Result code)
{
    // Codes from -0x20000 up to -0x10001 carry two characters in their low 16 bits. For -113850
    // the sum is 0x4346, so the text ends in "XXCF". Every other code is looked up among the
    // messages and gives an empty string when it is not there.
    if (code + 0x20000 > 0xFFFF)
        return std::string(message_text(code));
    auto chars = static_cast<uint16_t>(code + 0x20000);
    std::string text = "Codice non trovato archivio/tabella XXXX";
    text[text.size() - 2] = static_cast<char>(chars >> 8);
    text[text.size() - 1] = static_cast<char>(chars);
    return text;
}

Result move_file_to_old_folder(const FileSpec& spec)
{
    // Only the name is replaced, so the "Old" folder lies next to the file; the moved file gets
    // today's date and the time in front of its own name.
    FileSpec beside = spec;
    TRY(beside.set_name("Old"));
    FileSpec old;
    TRY(FACreateFolder(&beside, true, &old));
    char name[FileSpec::name_size];
    int32_t length =
        UTFormat(name, sizeof name - 1, "%#D%#+T%s", DTGetToday(), DTGetTimeOfDay(), spec.name_text());
    FileSpec destination = old;
    TRY(destination.set_name(std::string_view(name, static_cast<size_t>(std::max(length, 0)))));
    return FAMoveFileSpecs(&spec, &destination);
}

Result write_file_record(FAFileHandle* file, std::string_view data, bool line_end, Tag context)
{
    Result written = line_end ? write_file_line(file, data) : write_file_text(file, data);
    if (failed(written))
        (void)report_error(written, context, {}, 0);
    // The caller must know: an export that took a failed write for done would leave a short file.
    return failed(written) ? written : Result{0};
}

SettingsFile::~SettingsFile()
{
    if (file)
        (void)FACloseFile(file);
}

std::unique_ptr<SettingsFile> open_settings_file(const FileSpec& spec, int open_flags, Result* result)
{
    FAFileHandle* file = FAOpenFile(&spec, open_flags);
    // The error is fetched straight after the open, before another file call can replace it.
    if (result)
        *result = file ? Result{0} : FAGetLastError(nullptr);
    if (!file)
        return nullptr;
    auto settings = std::make_unique<SettingsFile>();
    settings->file = file;
    settings->lines = FileLineReader(file);
    return settings;
}

void close_settings_file(std::unique_ptr<SettingsFile> settings)
{
    settings.reset();
}

Result read_settings_line(SettingsFile& settings, std::string& line, size_t room)
{
    // Skips lines that begin with '#'. An empty line is no comment and comes back as length 0, so
    // 0 does not mean the end of the file; a failure of the reader is passed on as it is.
    do {
        TRY(settings.lines.next(line, most_line_bytes));
    } while (!line.empty() && line.front() == '#');
    // A longer line is cut without an error: 14 characters with a room of 10 give 10, and the rest
    // is lost.
    if (line.size() > room)
        line.resize(room);
    return static_cast<Result>(line.size());
}

Result write_settings_line(SettingsFile& settings, std::string_view text)
{
    Result written = write_file_line(settings.file, text);
    return failed(written) ? written : Result{0};
}

std::optional<std::string> copy_trimmed_text(std::string_view text, size_t room)
{
    size_t end = text.find_last_not_of(' ');
    // `room` includes one place beyond the text: "AB12  " trims to four characters, which fit a
    // room of 5 but not of 4. Text that is empty or all spaces is refused as well; leading spaces
    // are kept.
    if (end == std::string_view::npos || end + 1 >= room)
        return std::nullopt;
    return std::string(text.substr(0, end + 1));
}

} // namespace velto
