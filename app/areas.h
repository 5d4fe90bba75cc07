#pragma once
// Every area's part of the program, registered with the shell before the
// program starts: whatever plays the shell (the program's main, the scenario
// driver) calls this first.

namespace velto {

void register_program_areas();

} // namespace velto
