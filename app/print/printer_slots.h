#pragma once
// The four printer slots of the program settings, the direct (character)
// printers they may name, and the ports those printers are plugged into.

#include "platform/core/error.h"
#include "records/program_config.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velto {

// The lines of a page for a slot's lines word: the word itself, or 7 for a
// word of 0 or less (whose lines are minus the word).
int32_t lines_per_page_code(int16_t word, int32_t* lines);
int32_t slot_columns(const PrintSlot& slot);
bool is_system_printer(const PrintSlot& slot);
// Slot 1 to 4 of the settings; any other number is slot 1.
const PrintSlot& print_slot(int32_t number);
int32_t valid_slot(int32_t number);

// A character printer model, stored as 268 bytes: its key, a further word, its
// name and the control data that the direct-printer device reads.
struct DirectPrinterDef
{
    int32_t key = 0;
    int32_t extra = 0;
    std::string name; // at most 31 characters
    std::array<uint8_t, 228> control{};
};
inline constexpr size_t direct_printer_def_size = 268;

[[nodiscard]] Result read_direct_printer_def(std::span<const uint8_t> bytes, DirectPrinterDef* out);
std::vector<uint8_t> write_direct_printer_def(const DirectPrinterDef& def);

// The definitions of the data dictionary in file order, or the program's own when it has none.
void load_printer_defs();
void free_printer_defs();
const std::vector<DirectPrinterDef>& printer_defs();
// The 1-based position of the first definition with that key, -1 when none.
int16_t find_printer_def(int32_t key);
// The key at a 1-based position; 1 past the last.
int32_t get_printer_def_key(int32_t index);
// What the destination dialog shows for a slot: "Standard", the direct printer's name, or "Diretta".
std::string printer_slot_name(const PrintSlot& slot);

// The port a direct printer slot is plugged into ("COM1", "LPT1"...).
std::string slot_port_name(const PrintSlot& slot);
// The names the settings list for printers, and for serial devices only.
std::span<const std::string_view> printer_port_names();
std::span<const std::string_view> serial_port_names();

} // namespace velto
