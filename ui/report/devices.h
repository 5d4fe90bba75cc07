#pragma once
// The output devices besides the system printer: the character page that
// every line-by-line device shares, the direct printer on a plain port, the
// plain-text and tab-separated files, the page-file recorder and the preview
// window, which records the pages in memory and shows the current one.
//
//     OutputFileDesc out;
//     RPInitOutputFileSpec(&out);
//     (void)FAMakeFileSpecFromPath(&out.spec, path, true);
//     RPStartJob(job, RPTabFileDevice, true, param_of(&out));

#include "platform/files/file_spec.h"
#include "platform/host/window.h"
#include "ui/report/device.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velto {

struct PageFile;
struct WindowInfo;
struct FAFileHandle;

enum OutputFileFlags : uint32_t
{
    output_disk_file = 0x01,      // page files: record into a file on disk
    output_close_at_end = 0x04,   // page files: close and free the page file at the end of the job
    output_delete_on_close = 0x10 // page files: the disk file goes with the page file
};

// What a file device writes to; the optional argument of its start.
struct OutputFileDesc
{
    Tag creator;
    Tag file_type; // none: the device's own
    uint32_t flags = 0;
    std::string title; // at most 63 characters are kept
    FileSpec spec;
};
// Creator 'PMLB', no type, no flags, no title, a file "temp" in no folder.
void RPInitOutputFileSpec(OutputFileDesc* description);

// A direct printer's definition, as its stored 'prde' record keeps it.
enum PrinterLineFlags : int32_t
{
    printer_hardware_handshake = 1,
    printer_xon_xoff = 2,
};
enum PrinterOptions : uint32_t
{
    printer_form_feed = 1,
    printer_return_only = 2,
    printer_blank_unmapped = 4, // characters from 0x80 without a translation print as a blank
};
struct PrinterDefinition
{
    int32_t id = 0;
    uint32_t carried_4 = 0;
    std::string name; // at most 31 characters
    int32_t baud = 9600;
    int16_t data_bits = 8;
    int16_t parity = 'N';
    int16_t stop_bits = 1;
    int16_t line_flags = 0;
    uint32_t options = 0;
    uint32_t carried_56 = 0;
    // Entry n (1..15) is where sequence n starts in `sequences`; 0 none.
    std::array<uint8_t, 16> sequence_at{};
    // At each start a length byte, then that many bytes.
    std::array<uint8_t, 96> sequences{};
    // Entries of a length byte L, the (Macintosh) character, then L - 1 bytes; a length 0 ends them.
    std::array<uint8_t, 96> translations{};
};
inline constexpr size_t printer_definition_size = 268;
[[nodiscard]] Result read_printer_definition(std::span<const uint8_t> bytes, PrinterDefinition* out);
std::vector<uint8_t> write_printer_definition(const PrinterDefinition& definition);

// The argument of the port operation: its first word is the port letter
// ('A'..'H' COM1..COM8, '1'..'8' LPT1..LPT8); the rest is kept, not read.
struct DevicePortRecord
{
    int32_t port_letter = 'A';
    std::array<uint8_t, 128> rest{};
};

// The character page: a cursor of lines and columns, the printer start
// sequence on the first page, pages ended by a form feed or line feeds.
Result RPTextPageDevice(ReportJob& job, DeviceOp op, Param argument);
// The character page on a plain port, through the printer definition.
Result RPCharPrinterDevice(ReportJob& job, DeviceOp op, Param argument);
// The character page written as it stands into a text file; pages end with a form feed.
Result RPTextFileDevice(ReportJob& job, DeviceOp op, Param argument);
// One line a printed export section: its items' texts, trimmed, tab-separated, ended by a carriage return.
Result RPTabFileDevice(ReportJob& job, DeviceOp op, Param argument);
// Records the pages into a page file; nothing is drawn.
Result RPPageFileDevice(ReportJob& job, DeviceOp op, Param argument);
// Records the pages in memory and draws them into a window of its own, where
// they stay to be shown again; closing the window frees them.
Result RPPreviewDevice(ReportJob& job, DeviceOp op, Param argument);
int32_t RPPreviewWindowProc(WindowId window, const WindowInfo& info, int32_t event, Param p1, Param p2);
// The pages a preview window shows; null once it is closed.
PageFile* RPGetPreviewPageFile(WindowId window);
// The page file a recording job keeps; null when its device keeps none.
PageFile* RPGetJobPageFile(ReportJob& job);
// The same, shared, for a window that shows the pages while the job records them and after it.
std::shared_ptr<PageFile> RPShareJobPageFile(ReportJob& job);

namespace report {
// Creates (replacing) and opens the file a description names, the default one when null.
[[nodiscard]] Result create_output_file(const OutputFileDesc* given, Tag default_type, FAFileHandle** out);
} // namespace report

// How long a direct printer may refuse data before the alert, in tenths of a second.
int32_t RPSetPrinterTimeout(int32_t tenths);

} // namespace velto
