#pragma once
// The framework reports what it cannot handle itself through the application's
// error reporter. Until the shell installs its own, reports go to standard error.

#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <string_view>

namespace velto {

enum ReportFlags : int
{
    report_fatal = 1, // the program ends after the report
};

using ErrorReporter = Result (*)(Result code, Tag context, std::string_view text, int flags);
// Ends the process; tests install one that throws instead.
using FatalExit = void (*)(int exit_code);

void set_error_reporter(ErrorReporter reporter);
void set_fatal_exit(FatalExit fatal_exit);

// Reports through the installed reporter; a fatal report does not return.
Result report_error(Result code, Tag context, std::string_view text, int flags);
// Reports a failure and answers the code, whatever the reporter answered; a success passes.
inline Result reported(Result code, Tag context)
{
    if (failed(code))
        (void)report_error(code, context, {}, 0);
    return code;
}
[[noreturn]] void exit_after_fatal_error(int exit_code);

} // namespace velto
