#pragma once
// Where a driven program's prints go, as a scenario names it: the screen, or
// a disk file of a kind. Both drivers' programs print through app/print.

#include "app/print/destination.h"
#include "platform/files/file_spec.h"

#include <string>

namespace velto::drive {

inline bool answer_prints_with(const std::string& destination, const std::string& path)
{
    FileSpec file;
    if (destination != "screen" && failed(FAPathToFileSpec(&file, path, true)))
        return false;
    if (destination == "screen")
        answer_destination_with(PrintDestination::screen, DiskKind::spool, file);
    else if (destination == "text")
        answer_destination_with(PrintDestination::disk, DiskKind::text, file);
    else if (destination == "spool")
        answer_destination_with(PrintDestination::disk, DiskKind::spool, file);
    else if (destination == "pdf")
        answer_destination_with(PrintDestination::disk, DiskKind::pdf, file);
    else
        return false;
    return true;
}

} // namespace velto::drive
