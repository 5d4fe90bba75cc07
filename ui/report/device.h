#pragma once
// Output devices: the report engine never writes or draws output itself.
// Every effect that leaves it goes through the job's device, one procedure
// answering numbered operations; a device answers 0 to those it does not use.

#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <cstdint>

namespace velto {

struct ReportJob;
struct PrinterDefinition;
struct DevicePortRecord;

enum DeviceOp : int32_t
{
    RPDEV_START = 0, // argument: an OutputFileDesc of the file devices, or null
    RPDEV_END = 1,
    RPDEV_BEGIN_PAGE = 2,
    RPDEV_END_PAGE = 3,      // its result is not used
    RPDEV_BEGIN_SECTION = 4, // argument: a SectionPass
    RPDEV_END_SECTION = 5,   // the same
    RPDEV_PAGE_SETUP = 6,
    RPDEV_PRINT_DIALOG = 7,
    RPDEV_SET_LAYOUT = 8, // argument: the attached ReportLayout
    RPDEV_PUT_CHAR = 9,   // the character is in the job's text cursor
    RPDEV_PUT_CONTROL = 10,
    RPDEV_DRAW_ITEM = 11,   // argument: the item's device Rect; section and item are current
    RPDEV_DRAW_FRAME = 12,  // the same, frames only
    RPDEV_ORIENTATION = 13, // argument: 0 portrait wanted, 1 landscape
    RPDEV_SET_PORT = 14,
    RPDEV_SET_PRINTER = 15,
    RPDEV_SET_PAGE_SIZE = 16, // argument: a TextPageSize
    RPDEV_SET_LINE = 17,
    RPDEV_RESTART_PRINTER = 18,
    RPDEV_VALIDATE_SETUP = 19,
};

// What RPDEV_ORIENTATION answers.
enum OrientationAnswer : int32_t
{
    orientation_matches = 0,
    printer_in_portrait = 1,  // landscape wanted
    printer_in_landscape = 2, // portrait wanted
};

// The argument of begin-section and end-section.
struct SectionPass
{
    int32_t frames_only = 0;
    int32_t mode = 0; // drawing mode bit 0x02: below the last section printed
};

struct TextPageSize
{
    int32_t lines = -1; // below 0 keeps
    int32_t columns = -1;
};

using ReportDeviceProc = Result (*)(ReportJob& job, DeviceOp op, Param argument);

// Answers 0 to everything: bound when a job is given no device.
Result RPNullDevice(ReportJob& job, DeviceOp op, Param argument);
void RPBindDevice(ReportJob& job, ReportDeviceProc device);
Result RPRunPageSetup(ReportJob& job, ReportDeviceProc device);
// Through `device`, leaving the job bound to its own.
Result RPCheckOrientation(ReportJob& job, ReportDeviceProc device, int32_t landscape);
Result RPValidatePrinterSetup(ReportJob& job, ReportDeviceProc device);
// Six words; the sixth is the device's answer.
struct SerialLineSettings
{
    int32_t baud = 9600;
    int32_t data_bits = 8;
    int32_t parity = 'N';
    int32_t stop_bits = 1;
    int32_t line_flags = 0;
    int32_t result = 0;
};
Result RPSetDeviceLine(ReportJob& job, ReportDeviceProc device, SerialLineSettings* settings);
// A character printer takes its definition as read from the stored record
// (read_printer_definition), never the record's bytes.
Result RPSetDevicePrinter(ReportJob& job, ReportDeviceProc device, const PrinterDefinition* definition);
Result RPSetDevicePort(ReportJob& job, ReportDeviceProc device, const DevicePortRecord* port);
Result RPSetDevicePageSize(ReportJob& job, ReportDeviceProc device, const TextPageSize* size);
double RPGetScaleX(const ReportJob& job);
double RPGetScaleY(const ReportJob& job);

} // namespace velto
