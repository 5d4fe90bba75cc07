#pragma once
// The fatal error print of the counted memory routines: a line on standard
// output, then, when asked, the end of the program through the replaceable
// fatal exit of the error reporter (tests install one that throws).

#include "platform/core/error.h"

namespace velto {

enum ToolErrorFlags : int
{
    tool_error_exit = 1, // end the program with the code
};

// Prints "Tool Error: CODE".
void UTToolError(Result code, int flags);

} // namespace velto
