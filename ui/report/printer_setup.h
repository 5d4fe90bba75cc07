#pragma once
// The stored printer setup: which printer (or PDF file), the paper, the
// orientation and the margins, kept by the application as an opaque block.
// It is either a '#wps' record (the printer's block with the page-setup
// margins) or the printer's block alone.

#include "platform/core/memory.h"
#include "platform/core/tag.h"
#include "platform/host/printer.h"

#include <optional>
#include <span>
#include <vector>

namespace velto {

inline constexpr Tag printer_setup_tag("#wps");
inline constexpr size_t printer_setup_size = 8276;
inline constexpr size_t printer_block_size = 660; // what this program's printer block holds

struct PrinterSetup
{
    host::PrinterSettings settings;
    bool has_margins = false; // a '#wps' record; a plain block has none
};

std::vector<uint8_t> write_printer_block(const host::PrinterSettings& settings);
std::vector<uint8_t> write_printer_setup(const host::PrinterSettings& settings);
// Either form; nullopt for bytes that are neither.
std::optional<PrinterSetup> read_printer_setup(std::span<const uint8_t> bytes);

// A copy of the stored setup in a new handle, or null.
MemHandle RPGetPrinterSetup();
// Replaces the stored setup with a copy of the handle's bytes; null clears it.
void RPSetPrinterSetup(MemHandle setup);
Result RPFreePrinterSetup();
// The stored setup, or the default printer's block when none is stored; null when neither exists.
MemHandle RPGetCurrentPrinterSetup();
// The printer block of a setup; its margins in thousandths of an inch (any
// unit flag: the dialogs here work in thousandths). A plain block gives margins whose top is -1.
MemHandle RPGetSetupDeviceMode(MemHandle setup, Rect* margins, Rect* min_margins, int32_t unit_flag);
MemHandle RPMakePrinterSetup(const host::PrinterSettings& chosen);
void RPUsePageSetupMargins(bool on);
bool page_setup_margins_used();
// The stored setup as settings, or the default printer's.
std::optional<PrinterSetup> current_printer_setup();

} // namespace velto
