#pragma once
// A report's layout, from the data dictionary or from the custom print module
// that may replace it, and the output device that the chosen destination binds.

#include "platform/core/error.h"
#include "ui/report/device.h"
#include "ui/report/layout.h"

#include <memory>

namespace velto {

struct ReportJob;

inline constexpr std::string_view custom_module_name = "NorvMod.edic";

// Devices that live beside the protocol and are given to it at start-up; a
// destination whose device is not given cannot be chosen.
struct OutputDevices
{
    ReportDeviceProc direct_printer = nullptr;
    ReportDeviceProc screen = nullptr;
    ReportDeviceProc spool_file = nullptr;
    ReportDeviceProc data_file = nullptr;
};
OutputDevices& output_devices();

// 0 or more when the layout is loaded and the job bound to its device; -1 when
// there is no layout, else the binding's error (already reported).
[[nodiscard]] Result load_print_layout(int32_t layout_id, int32_t lines_per_page,
                                       std::unique_ptr<ReportLayout>& layout, ReportJob& job);
// Ends the job, frees the layout and closes the custom module opened for it.
void free_print_layout(std::unique_ptr<ReportLayout>& layout, ReportJob& job);
// `layout_width` places the columns of a PDF page between its margins.
[[nodiscard]] Result bind_print_device(ReportJob& job, uint32_t layout_flags, int32_t lines_per_page,
                                       int32_t layout_width);
// -1 when the layout was replaced by the module's, 0 when the standard one
// stays (also when the module is missing, damaged or of another version).
int32_t custom_layout_in_use();

} // namespace velto
