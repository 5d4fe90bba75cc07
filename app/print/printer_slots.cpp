#include "app/print/printer_slots.h"

#include "app/shell/dictionary.h"
#include "app/shell/settings.h"
#include "platform/core/memory.h"
#include "platform/core/text.h"
#include "platform/text/char_class.h"
#include "records/record_support.h"
#include "ui/report/devices.h"

#include <algorithm>
#include <cstring>

namespace velto {

using namespace velto::literals;

namespace {

constexpr Tag direct_printer_type("prde");
constexpr int32_t longest_def_id = 64; // the dictionary numbers its definitions from 1

struct LinesOfCode
{
    int16_t code;
    int32_t lines;
};
constexpr std::array<LinesOfCode, 5> page_lines{{{1, 24}, {2, 33}, {3, 36}, {4, 48}, {6, 72}}};
constexpr int32_t default_page_lines = 66;
constexpr int32_t code_of_counted_lines = 7;

constexpr std::array<std::string_view, 4> printer_ports{"COM1", "COM2", "LPT1", "LPT2"};
constexpr std::array<std::string_view, 4> printer_port_texts{"COM1 (seriale)", "COM2 (seriale)",
                                                             "LPT1 (parallela)", "LPT2 (parallela)"};

struct Definitions
{
    std::vector<DirectPrinterDef> list;
    bool loaded = false;
};

Definitions& definitions_state()
{
    static Definitions d;
    return d;
}

// Read from the dictionary the first time a print asks for them.
std::vector<DirectPrinterDef>& definitions()
{
    if (!definitions_state().loaded)
        load_printer_defs();
    return definitions_state().list;
}

uint32_t le32(std::span<const uint8_t> bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

void put_le32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}

// How the program's own printer writes the letters of Italian text: the small
// accented ones as both common PC code pages have them, the capitals as a
// typist would (E'), the euro spelt out. Keyed by the Macintosh character, as
// the printer device looks them up.
struct Spelling
{
    std::string_view letter; // Windows-1252
    std::string_view bytes;
};
constexpr std::array<Spelling, 15> generic_spellings{{{"à"_w, "\x85"},
                                                      {"è"_w, "\x8a"},
                                                      {"é"_w, "\x82"},
                                                      {"ì"_w, "\x8d"},
                                                      {"ò"_w, "\x95"},
                                                      {"ù"_w, "\x97"},
                                                      {"°"_w, "\xf8"},
                                                      {"À"_w, "A'"},
                                                      {"È"_w, "E'"},
                                                      {"É"_w, "E'"},
                                                      {"Ì"_w, "I'"},
                                                      {"Ò"_w, "O'"},
                                                      {"Ù"_w, "U'"},
                                                      {"€"_w, "EUR"},
                                                      {"£"_w, "L."}}};

void add_spellings(PrinterDefinition& d)
{
    size_t at = 0;
    for (const Spelling& s : generic_spellings) {
        auto win = static_cast<unsigned char>(s.letter.front());
        d.translations[at] = static_cast<uint8_t>(s.bytes.size() + 1);
        d.translations[at + 1] = static_cast<uint8_t>(UTWinToMacChar(win));
        std::ranges::copy(s.bytes, d.translations.begin() + static_cast<std::ptrdiff_t>(at + 2));
        at += 2 + s.bytes.size();
    }
}

// A plain character printer on 80 or 132 columns, for a program whose dictionary
// brings none: no control codes, pages ended by a form feed, and a blank for a
// character it cannot print.
DirectPrinterDef shipped_definition()
{
    PrinterDefinition printer;
    printer.id = 1;
    printer.name = "Stampante a carattere generica";
    printer.options = printer_form_feed | printer_blank_unmapped;
    add_spellings(printer);
    DirectPrinterDef def;
    (void)read_direct_printer_def(write_printer_definition(printer), &def);
    return def;
}

std::optional<DirectPrinterDef> dictionary_definition(int32_t id)
{
    MemHandle handle = null_handle;
    int32_t length = 0;
    if (failed(dictionary_resource(direct_printer_type, Tag(static_cast<uint32_t>(id)), &handle, &length)))
        return std::nullopt;
    OwnedHandle owned(handle);
    HandleLock lock(owned.get());
    DirectPrinterDef def;
    std::span bytes(lock.get<const uint8_t>(), static_cast<size_t>(length));
    if (failed(read_direct_printer_def(bytes, &def)))
        return std::nullopt;
    return def;
}

} // namespace

int32_t lines_per_page_code(int16_t word, int32_t* lines)
{
    if (word <= 0) {
        *lines = -word;
        return code_of_counted_lines;
    }
    auto found = std::ranges::find(page_lines, word, &LinesOfCode::code);
    *lines = found != page_lines.end() ? found->lines : default_page_lines;
    return word;
}

int32_t slot_columns(const PrintSlot& slot)
{
    return get_member(slot, &PrintSlot::width_code) == PrintSlot::WidthCode::columns_132 ? 132 : 80;
}

bool is_system_printer(const PrintSlot& slot)
{
    return slot.kind == PrintSlot::Kind::system_printer;
}

int32_t valid_slot(int32_t number)
{
    return number >= 1 && number <= 4 ? number : 1;
}

const PrintSlot& print_slot(int32_t number)
{
    return program_config().print_slots[static_cast<size_t>(valid_slot(number) - 1)];
}

Result read_direct_printer_def(std::span<const uint8_t> bytes, DirectPrinterDef* out)
{
    if (bytes.size() < direct_printer_def_size)
        return GEN_ERR_DAMAGED;
    out->key = static_cast<int32_t>(le32(bytes, 0));
    out->extra = static_cast<int32_t>(le32(bytes, 4));
    const char* name = reinterpret_cast<const char*>(bytes.data() + 8);
    out->name.assign(name, strnlen(name, 31));
    std::copy_n(bytes.begin() + 40, out->control.size(), out->control.begin());
    return 0;
}

std::vector<uint8_t> write_direct_printer_def(const DirectPrinterDef& def)
{
    std::vector<uint8_t> bytes(direct_printer_def_size, 0);
    put_le32(bytes, 0, static_cast<uint32_t>(def.key));
    put_le32(bytes, 4, static_cast<uint32_t>(def.extra));
    std::copy_n(def.name.begin(), std::min<size_t>(def.name.size(), 31), bytes.begin() + 8);
    std::ranges::copy(def.control, bytes.begin() + 40);
    return bytes;
}

void load_printer_defs()
{
    definitions_state().loaded = true;
    std::vector<DirectPrinterDef>& defs = definitions_state().list;
    defs.clear();
    for (int32_t id = 1; id <= longest_def_id; ++id)
        if (std::optional<DirectPrinterDef> def = dictionary_definition(id))
            defs.push_back(std::move(*def));
    if (defs.empty())
        defs.push_back(shipped_definition());
}

void free_printer_defs()
{
    definitions_state() = Definitions{};
}

const std::vector<DirectPrinterDef>& printer_defs()
{
    return definitions();
}

int16_t find_printer_def(int32_t key)
{
    const std::vector<DirectPrinterDef>& defs = definitions();
    auto found = std::ranges::find(defs, key, &DirectPrinterDef::key);
    return found == defs.end() ? int16_t{-1} : static_cast<int16_t>(found - defs.begin() + 1);
}

int32_t get_printer_def_key(int32_t index)
{
    const std::vector<DirectPrinterDef>& defs = definitions();
    if (index < 1 || static_cast<size_t>(index) > defs.size())
        return 1;
    return defs[static_cast<size_t>(index - 1)].key;
}

std::string printer_slot_name(const PrintSlot& slot)
{
    if (is_system_printer(slot))
        return "Standard";
    int16_t index = find_printer_def(get_member(slot, &PrintSlot::definition_key));
    return index > 0 ? definitions()[static_cast<size_t>(index - 1)].name : "Diretta";
}

std::string slot_port_name(const PrintSlot& slot)
{
    auto port = static_cast<size_t>(get_member(slot, &PrintSlot::port));
    return std::string(port >= 1 && port <= printer_ports.size() ? printer_ports[port - 1]
                                                                 : printer_ports[0]);
}

std::span<const std::string_view> printer_port_names()
{
    return printer_port_texts;
}

std::span<const std::string_view> serial_port_names()
{
    return std::span(printer_port_texts).first(2);
}

} // namespace velto
