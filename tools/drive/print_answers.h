#pragma once
// Where a driven program's prints go, as a scenario names it: the screen, or
// a disk file of a kind. Both drivers' programs print through app/print.

#include "app/print/destination.h"
#include "app/shell/settings.h"
#include "platform/files/file_spec.h"
#include "platform/ports/port_devices.h"
#include "records/record_support.h"

#include <fstream>
#include <string>

namespace velto::drive {

// The first printer slot becomes a direct printer on a port that writes into
// the file, emptied here: a port opens only what exists, and adds to its end.
inline void print_on_printer_into(const std::string& path)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc);
    PrintSlot& slot = program_config().print_slots[0];
    set_member(slot, &PrintSlot::kind, static_cast<PrintSlot::Kind>(2));
    set_member(slot, &PrintSlot::port, PrintSlot::Port::lpt1);
    set_port_device_path("LPT1", path);
}

inline bool answer_prints_with(const std::string& destination, const std::string& path)
{
    FileSpec file;
    bool without_file = destination == "screen" || destination == "dialog";
    if (!without_file && failed(FAPathToFileSpec(&file, path, true)))
        return false;
    if (destination == "dialog")
        set_destination_answer(nullptr);
    else if (destination == "screen")
        answer_destination_with(PrintDestination::screen, DiskKind::spool, file);
    else if (destination == "text")
        answer_destination_with(PrintDestination::disk, DiskKind::text, file);
    else if (destination == "spool")
        answer_destination_with(PrintDestination::disk, DiskKind::spool, file);
    else if (destination == "printer") {
        print_on_printer_into(path);
        answer_destination_with(PrintDestination::printer, DiskKind::text, file);
    } else if (destination == "pdf")
        answer_destination_with(PrintDestination::disk, DiskKind::pdf, file);
    else
        return false;
    return true;
}

} // namespace velto::drive
