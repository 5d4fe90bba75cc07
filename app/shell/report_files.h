#pragma once
// Plain-text report files of imports and maintenance runs, the move of a
// processed exchange file out of the way, and the settings text files read
// and written a line at a time.

#include "platform/core/tag.h"
#include "platform/files/file_access.h"
#include "platform/text/file_line_reader.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velto {

struct ReportFile
{
    FAFileHandle* file = nullptr; // null when the file could not be made
    int32_t lines = 0;
    FileSpec spec{};

    ~ReportFile();
};

// A new file in place of any older one; a failure to make it is reported, and
// the report is still given so that writing to it fails quietly.
std::unique_ptr<ReportFile> open_report_file(const FileSpec& spec);
[[nodiscard]] Result write_report_line(ReportFile& report, std::string_view text);
// "// Archivio: DBCF errore = …" and, when the code has a text, "// " and the text.
[[nodiscard]] Result write_report_error(ReportFile& report, Result code, Tag archive);
// The error line of an import log, written to an open file as a report's is.
[[nodiscard]] Result write_import_error(FAFileHandle* file, Tag archive, Result code);
// Closes the file, deleting it when nothing was written.
void close_report_file(std::unique_ptr<ReportFile> report);

// The text of a code: a numbered message, or for a code made of -0x20000 and
// two characters "Codice non trovato archivio/tabella XX" and those two.
std::string get_error_code_text(Result code);

// Moves a processed file into "Old" beside it, renamed to the date, the time and its name.
[[nodiscard]] Result move_file_to_old_folder(const FileSpec& spec);
// Writes the bytes and, when asked, CR LF; a failure is reported under `context` and answered.
[[nodiscard]] Result write_file_record(FAFileHandle* file, std::string_view data, bool line_end, Tag context);

// A settings text file, read or written a line at a time.
struct SettingsFile
{
    FAFileHandle* file = nullptr;
    FileLineReader lines{nullptr};

    ~SettingsFile();
};
// Null, with the open's result in `result`, when it cannot be opened.
std::unique_ptr<SettingsFile> open_settings_file(const FileSpec& spec, int open_flags, Result* result);
void close_settings_file(std::unique_ptr<SettingsFile> settings);
// The next line that does not begin with '#', cut to `room`: its length, or
// FA_ERR_EOF after the last.
[[nodiscard]] Result read_settings_line(SettingsFile& settings, std::string& line, size_t room);
[[nodiscard]] Result write_settings_line(SettingsFile& settings, std::string_view text);
// A fixed-width text without its trailing blanks; nothing when it is blank or does not fit `room`.
std::optional<std::string> copy_trimmed_text(std::string_view text, size_t room);

} // namespace velto
