/*
 * Prints the code and flushes before any exit, so the line is out even if the exit throws.
 */
#include "platform/text/tool_error.h"

#include "platform/core/report.h"

#include <cstdio>

namespace velto {

void UTToolError(Result code, int flags)
{
    std::printf("Tool Error: %d\n", static_cast<int32_t>(code));
    std::fflush(stdout);
    if (flags & tool_error_exit)
        exit_after_fatal_error(code);
}

} // namespace velto
