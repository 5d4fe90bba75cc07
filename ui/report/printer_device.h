#pragma once
// The system printer device; the stored printer setup says which printer, or
// which PDF file, it prints to.

#include "ui/report/device.h"

namespace velto {

Result RPPrinterDevice(ReportJob& job, DeviceOp op, Param argument);

} // namespace velto
