#pragma once
// The File Index package as the program starts it: its locks, and file
// locations and archive targets that know member containers. Until it runs,
// a location can only be a folder and no archive target can be a container.
//
//     if (FIInit() < 0)
//         return false;

#include <cstdint>

namespace velto {

// 1 the first time, 0 afterwards.
int32_t FIInit();
// Takes back what FIInit set up; 0 when it was not set up.
int32_t FIEndPackage();

} // namespace velto
