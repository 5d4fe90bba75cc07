#pragma once
// Numbered messages and the error reporter. A numbered message is a Result
// whose magnitude is 2001 to 4000 (an error, its text in FMER) or 4001 to
// 5999 (a warning the user may accept, its text in FMWA). The reporter shows
// what went wrong, where (its context tag) and what the dictionary says of it.

#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <string>
#include <string_view>

namespace velto {

// -1 for an error, 0 for success and for a warning.
int32_t is_error_code(Result code);
// An error or a warning with a text of its own: what a check or a rule answers,
// as against a failure of the program or of the store.
bool is_numbered_message(Result code);
// A numbered warning: the user may accept it, and what it warns of goes on.
bool is_warning_message(Result code);
// The message's text, or the unknown-message text followed by the code.
std::string numbered_message_text(Result code);
// Where numbered messages are shown once the program's boxes are up; until
// then (and in tests) the framework's alert.
using NumberedMessageBox = int32_t (*)(Result code);
// What a message calls an archive: its cards' title, once the cards know it.
using ArchiveNamer = std::string (*)(Tag tag);
void set_archive_namer(ArchiveNamer namer);
void set_numbered_message_box(NumberedMessageBox box);
// Shows the message and beeps: 1 for an error shown or a warning accepted, -1 for a warning refused.
int32_t show_numbered_message(Result code);

enum ErrorWindowKind
{
    error_window_continue, // the user may go on or end the program
    error_window_shutdown, // the program ends after the report
};
// "Errore: number / context (package)", then what the dictionary says, then the closing text.
std::string error_report_text(Result code, Tag context, std::string_view closing);

// Writes a report into the open archive's error log; installed while an archive is open.
using ErrorLog = void (*)(Tag context, Result code, std::string_view text);
void set_error_log(ErrorLog log);
// Writes to that log without showing anything; nothing without an open archive.
void log_error(Tag context, Result code, std::string_view text);

// Shows the report (one at a time: a report while another is shown returns 0
// at once), logged when `log` is set. Ends the program for report_fatal, or
// when the user chooses to.
Result show_error(Result code, Tag context, std::string_view text, int flags, bool log);
// Makes show_error, with logging, the framework's reporter (platform/core/report.h).
void install_error_reporter();

} // namespace velto
