#pragma once
// The driver's throw-away folders in the temporary folder. Each is gone when
// the driver ends, however it ends: a watcher process that outlives the driver
// removes whatever a crash, a kill or a timeout left behind.

#include <string>

namespace velto::drive {

// Starts the watcher; call it first in main, before any thread starts.
// Without it the folders are still removed on every path the driver takes itself.
bool watch_folders();
// A new folder for the owner only, empty when none could be made. An unwatched
// one outlives a killed driver.
std::string make_folder(const char* prefix, bool watched = true);
// Removes the folder and forgets it; an empty one is left alone.
void throw_away(std::string& folder);
// Leaves the folder where it is, for inspection.
void keep(std::string& folder);

} // namespace velto::drive
