/*
 * Turns result codes into text and shows that text by one of two routes. Numbered messages go
 * through show_numbered_message, to the installed box or else to a plain alert. Failures go
 * through show_error, which logs them, builds a report from dictionary texts and may end the
 * program. The log, the box and the archive namer are hooks that other code installs, kept in
 * atomics. Where the log or the box is called it is first loaded into a local, so that the null
 * test and the call see the same pointer.
 */
#include "app/shell/messages.h"

#include "app/shell/dictionary.h"
#include "database/results.h"
#include "platform/core/report.h"
#include "platform/graphics/dialogs.h"
#include "platform/host/dialogs.h"
#include "resources/shell/messages.h"
#include "storage/check/check.h"

#include <atomic>
#include <cstdlib>

namespace velto {
namespace {

constexpr int64_t first_error = 2001, first_warning = 4001, last_warning = 5999;
constexpr Tag unknown_message("UNKN");
constexpr Tag shutdown_closing("SHUT");
constexpr Tag continue_closing("ERRW");
constexpr Tag no_context("none");

std::atomic<ErrorLog> error_log{nullptr};
std::atomic<bool> report_shown{false};
std::atomic<NumberedMessageBox> message_box{nullptr};

// Takes the bytes from the highest down, so a value of 0x464D4552 gives "FMER".
std::string tag_letters(Tag tag)
{
    std::string letters;
    for (int shift = 24; shift >= 0; shift -= 8)
        letters += static_cast<char>(tag.value >> shift & 0xFF);
    return letters;
}
std::atomic<ArchiveNamer> archive_namer{tag_letters};

// The message's "{}" is the archive's name.
std::string with_archive_name(std::string text, Tag archive)
{
    // Only the first "{}" is filled in; a text without one comes back unchanged.
    if (size_t at = text.find("{}"); at != std::string::npos)
        text.replace(at, 2, archive_namer.load()(archive));
    return text;
}

int64_t magnitude(Result code)
{
    // Widened before the sign is dropped, because the lowest value of a narrower signed type has
    // no positive counterpart in that type.
    return std::llabs(int64_t{code});
}

bool is_warning(Result code)
{
    return code < 0 && magnitude(code) >= first_warning && magnitude(code) <= last_warning;
}

// The entry of FMER or FMWA for a numbered code; an empty entry is a gap.
std::optional<std::string> message_entry(Result code)
{
    int64_t m = magnitude(code);
    if (m < first_error || m > last_warning)
        return std::nullopt;
    bool error = m < first_warning;
    // Positions count from 1 within each list: -2001 is entry 1 of the errors, -4000 entry 2000,
    // and -4001 starts again at entry 1 of the warnings.
    auto position = static_cast<uint32_t>(m - (error ? first_error : first_warning) + 1);
    std::optional<std::string> text = dictionary_text({error ? error_texts : warning_texts, position});
    return text && !text->empty() ? text : std::nullopt;
}

std::string quoted(const std::string& text)
{
    return "'" + text + "'\n\n";
}

// Its own text, else the context's general text and the text that any context gives the number.
std::string dictionary_part(Tag context, int32_t number)
{
    if (std::optional<std::string> own = context_text(context, number))
        return quoted(*own);
    std::string out;
    // Number 0 holds a context's general text. An empty context has none to look up and goes
    // straight to the texts shared by all contexts.
    if (std::optional<std::string> general = context ? context_text(context, 0) : std::nullopt)
        out += quoted(*general);
    if (std::optional<std::string> any = context_text(no_context, number))
        out += quoted(*any);
    return out;
}

// A closing text of the dictionary's; empty when it has none.
std::string closing_text(Tag tag)
{
    return dictionary_text({general_texts, tag.value}).value_or("");
}

// What the user can do about a failure of the store that its caller did not
// explain. The error log is there only while an archive is open: a record or
// index that does not read then is damage to it, not a file of another kind.
std::string advice_for(Result code, std::string_view text)
{
    std::string_view store_text = db::result_text(code);
    // A caller's text wins, unless it merely repeats what the store says of the code; then the
    // more helpful texts below get their chance.
    if (!text.empty() && text != store_text)
        return std::string(text);
    if (code == db::not_an_archive && error_log.load())
        return numbered_message_text(msg::archive_damaged);
    // With no archive known to be damaged there is no name to fill in, so a damaged index falls
    // through to the store's own text at the end.
    if (code == db::damaged_index && db::damaged_archive().value != 0)
        return with_archive_name(numbered_message_text(msg::index_damaged), db::damaged_archive());
    // A damaged page without a known archive is described as a damaged record, which leaves the
    // next test only pages whose archive can be named.
    if (code == db::damaged_record || (code == db::damaged_page && db::damaged_archive().value == 0))
        return numbered_message_text(msg::record_damaged);
    if (code == db::damaged_page)
        return with_archive_name(numbered_message_text(msg::page_damaged), db::damaged_archive());
    return std::string(store_text);
}

// Fits show_error to the reporter's signature, which has no log argument, by asking for logging
// each time.
Result report_with_log(Result code, Tag context, std::string_view text, int flags)
{
    return show_error(code, context, text, flags, true);
}

} // namespace

int32_t is_error_code(Result code)
{
    // For example -2500 gives -1, -4500 gives 0 as a warning, and -6000 gives -1 because it lies
    // past the warnings.
    return code >= 0 || is_warning(code) ? 0 : -1;
}

bool is_numbered_message(Result code)
{
    return code < 0 && magnitude(code) >= first_error && magnitude(code) <= last_warning;
}

bool is_warning_message(Result code)
{
    return is_warning(code);
}

std::string numbered_message_text(Result code)
{
    if (std::optional<std::string> text = message_entry(code))
        return *text;
    // If the dictionary lacks the unknown-message text too, the code's number stands alone.
    return closing_text(unknown_message) + std::to_string(code);
}

void set_archive_namer(ArchiveNamer namer)
{
    // Null brings back the tag's letters, so the stored pointer is never null and
    // with_archive_name can call it untested.
    archive_namer = namer ? namer : tag_letters;
}

void set_numbered_message_box(NumberedMessageBox box)
{
    message_box = box;
}

int32_t show_numbered_message(Result code)
{
    if (NumberedMessageBox box = message_box.load())
        return box(code);
    std::string text = numbered_message_text(code);
    if (!is_warning(code)) {
        (void)OSAlert(alert_beep | alert_stop, std::string_view(text));
        return 1;
    }
    // Any answer other than OK counts as a refusal.
    int32_t answer = OSAlert(alert_beep | alert_exclamation | alert_ok_cancel, std::string_view(text));
    return answer == host::alert_ok ? 1 : -1;
}

std::string error_report_text(Result code, Tag context, std::string_view closing)
{
    char package[32];
    // The decoded number, not the raw code, is what the report shows and what the dictionary is
    // searched by.
    int32_t number = SHDecodeError(code, nullptr, nullptr, package);
    std::string out = "Errore: " + std::to_string(number) + " / " + (context ? context.text() : "none") +
                      " (" + package + ")\n\n";
    return out + dictionary_part(context, number) + std::string(closing);
}

void set_error_log(ErrorLog log)
{
    error_log = log;
}

void log_error(Tag context, Result code, std::string_view text)
{
    if (ErrorLog write = error_log.load())
        write(context, code, text);
}

Result show_error(Result code, Tag context, std::string_view text, int flags, bool log)
{
    // Logging comes before the test for a report already on screen, so a report that is not shown
    // still reaches the log.
    if (ErrorLog write = error_log.load(); log && write)
        write(context, code, text);
    bool shutdown = (flags & report_fatal) != 0;
    std::string advice = advice_for(code, text);
    std::string ending = closing_text(shutdown ? shutdown_closing : continue_closing);
    // A caller's text drops the general ending. Without one, the advice is followed by the ending,
    // or the ending stands alone when there is no advice.
    std::string closing = !text.empty() ? advice : advice.empty() ? ending : advice + "\n\n" + ending;
    // The exchange tests and sets the flag in one step, so two threads reporting at once cannot
    // both get past it.
    if (report_shown.exchange(true))
        return 0;
    std::string message = error_report_text(code, context, closing);
    int32_t buttons = shutdown ? 0 : alert_yes_no;
    int32_t answer = OSAlert(alert_beep | alert_stop | buttons, std::string_view(message));
    // Lowered before the exit call, so that this flag does not hold back a report raised on the
    // way out.
    report_shown = false;
    if (shutdown || answer == host::alert_no)
        exit_after_fatal_error(-1);
    return 0;
}

void install_error_reporter()
{
    set_error_reporter(report_with_log);
}

} // namespace velto
