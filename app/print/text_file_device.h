#pragma once
// The character page of a job written into a plain text file: the lines a
// direct printer would print, with a form feed between pages.

#include "platform/files/file_spec.h"
#include "ui/report/device.h"

namespace velto {

// Prints into the output file of the running print (print_state.h). The file is
// replaced; a failed write (a full disk) is the result of the character that met it.
Result text_file_device(ReportJob& job, DeviceOp op, Param argument);
// The same device into `spec`, for a job that runs outside the protocol.
void set_text_file_target(ReportJob& job, const FileSpec& spec);

} // namespace velto
