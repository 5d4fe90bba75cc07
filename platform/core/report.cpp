/*
 * Sends failures through a replaceable reporter and ends the process through a replaceable exit
 * function. Both hooks are atomic pointers, so they can be swapped while other threads report. A
 * fatal report runs the reporter first, then the exit.
 */
#include "platform/core/report.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace velto {

namespace {

Result report_to_stderr(Result code, Tag context, std::string_view text, int /*flags*/)
{
    char package[32];
    int32_t number = SHDecodeError(code, nullptr, nullptr, package);
    std::string tag = context ? context.text() : "none";
    // The text need not end in a zero byte, so its length is passed to the format.
    std::fprintf(stderr, "Errore: %d / %s (%s) %.*s\n", number, tag.c_str(), package,
                 static_cast<int>(text.size()), text.data());
    return 0;
}

void exit_now(int exit_code)
{
    // _Exit runs no static destructors or atexit handlers.
    std::_Exit(exit_code);
}

std::atomic<ErrorReporter> current_reporter{report_to_stderr};
std::atomic<FatalExit> current_fatal_exit{exit_now};

} // namespace

void set_error_reporter(ErrorReporter reporter)
{
    current_reporter = reporter ? reporter : report_to_stderr;
}

void set_fatal_exit(FatalExit fatal_exit)
{
    current_fatal_exit = fatal_exit ? fatal_exit : exit_now;
}

Result report_error(Result code, Tag context, std::string_view text, int flags)
{
    Result answer = current_reporter.load()(code, context, text, flags);
    if (flags & report_fatal)
        exit_after_fatal_error(-1);
    return answer;
}

void exit_after_fatal_error(int exit_code)
{
    current_fatal_exit.load()(exit_code);
    std::_Exit(exit_code); // a fatal exit that returned must not let the program go on
}

} // namespace velto
