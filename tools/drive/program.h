#pragma once
// What the scenario driver drives: a program as the shell runs it. The driver
// makes the desktop, runs the shell with the program's hook (which builds its
// menus and windows), and after the loop has ended lets the program let go of
// what it holds, so that it can be started again in the same home folder.

#include "platform/shell/app.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velto::drive {

// A count the program keeps for the driver, such as the rows a list has drawn.
struct Figure
{
    std::string name;
    int64_t value = 0;
};

struct Program
{
    AppEventHook hook = nullptr;
    void (*stopped)() = nullptr;
    std::vector<Figure> (*figures)() = nullptr;
};

// Defined by the program linked into the driver.
const Program& driven_program();

} // namespace velto::drive
