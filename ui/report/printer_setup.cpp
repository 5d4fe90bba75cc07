/*
 * Keeps one printer setup for the whole program as raw bytes and converts between those bytes and
 * the host's printer settings. The bytes come in two forms: a bare printer block, or a larger
 * tagged record that holds such a block with paper size and margins. Setting a setup stores a copy
 * unchecked; it is decoded anew each time the settings are asked for. While nothing is stored, the
 * calls for the current setup use the host's default printer. Handles given out are fresh copies,
 * so changing one does not change the stored setup.
 */
#include "ui/report/printer_setup.h"

#include "platform/graphics/bytes.h"
#include "platform/graphics/stored_bytes.h"

#include <cstring>

namespace velto {

namespace {

// The printer block.
enum : size_t
{
    block_size_at = 0, // the size the block declares
    block_orientation = 4,
    block_copies = 8,
    block_printer = 12,
    block_pdf_file = 268,
};
constexpr size_t printer_name_room = 256;
// The file name takes all that is left of the block after the printer name, which ends at 12 + 256
// = 268.
constexpr size_t pdf_file_room = printer_block_size - block_pdf_file;
constexpr int32_t portrait = 1;
constexpr int32_t landscape = 2;

// The '#wps' record around it.
enum : size_t
{
    // Paper takes 8 bytes and each margin rectangle 16, so the first set runs from 8196 to 8236
    // and the second, in inches, from there to 8276.
    wps_block = 4,
    wps_paper = 8196,
    wps_margins = 8204,
    wps_min_margins = 8220,
    wps_paper_inch = 8236,
    wps_margins_inch = 8244,
    wps_min_margins_inch = 8260,
};
constexpr size_t wps_block_room = 8192;

// Empty bytes mean that no setup is stored. The margins switch is separate and outlives a cleared
// setup.
struct Stored
{
    std::vector<uint8_t> bytes;
    bool margins_switch = true;
};

Stored& stored()
{
    static Stored s;
    return s;
}

void put_text(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t room)
{
    // One byte of the room is left alone as the closing zero, so a printer name is cut at 255
    // bytes. This relies on `out` starting as zeros.
    std::memcpy(out.data() + at, text.data(), std::min(text.size(), room - 1));
}

std::string text_at(const StoredBytes& r, size_t at, size_t room)
{
    const char* s = reinterpret_cast<const char*>(r.bytes_at(at));
    return {s, strnlen(s, room)};
}

void put_rect(std::vector<uint8_t>& out, size_t at, const Rect& r)
{
    for (int32_t v : {r.left, r.top, r.right, r.bottom})
        store_le(out.data(), at, v), at += 4;
}

std::optional<host::PrinterSettings> read_block(const StoredBytes& r, size_t at, size_t room)
{
    // The block must fit both the bytes given and the room its container grants. It must also
    // declare exactly the expected size and a known orientation; otherwise it is refused.
    if (!r.fits(at, printer_block_size) || room < printer_block_size)
        return std::nullopt;
    int32_t declared = r.i32(at + block_size_at);
    int32_t orientation = r.i32(at + block_orientation);
    if (declared != static_cast<int32_t>(printer_block_size) ||
        (orientation != portrait && orientation != landscape))
        return std::nullopt;
    host::PrinterSettings s;
    s.landscape = orientation == landscape;
    // A stored count of zero or less becomes one copy.
    s.copies = std::max(1, r.i32(at + block_copies));
    s.printer = text_at(r, at + block_printer, printer_name_room);
    s.pdf_file = text_at(r, at + block_pdf_file, pdf_file_room);
    return s;
}

MemHandle handle_of(std::span<const uint8_t> bytes)
{
    MemHandle h = MHAllocHandle(bytes.size());
    if (is_null(h))
        return h;
    HandleLock lock(h);
    std::memcpy(lock.get(), bytes.data(), bytes.size());
    return h;
}

std::vector<uint8_t> bytes_of(MemHandle h)
{
    HandleLock lock(h);
    // A handle that cannot be locked gives no bytes, so setting it clears the stored setup.
    if (!lock)
        return {};
    const auto* begin = lock.get<uint8_t>();
    return {begin, begin + MHGetHandleSize(h)};
}

} // namespace

std::vector<uint8_t> write_printer_block(const host::PrinterSettings& s)
{
    std::vector<uint8_t> out(printer_block_size);
    store_le(out.data(), block_size_at, static_cast<int32_t>(printer_block_size));
    store_le(out.data(), block_orientation, s.landscape ? landscape : portrait);
    store_le(out.data(), block_copies, s.copies);
    put_text(out, block_printer, s.printer, printer_name_room);
    put_text(out, block_pdf_file, s.pdf_file, pdf_file_room);
    return out;
}

std::vector<uint8_t> write_printer_setup(const host::PrinterSettings& s)
{
    std::vector<uint8_t> out(printer_setup_size);
    store_le(out.data(), 0, printer_setup_tag.value);
    std::vector<uint8_t> block = write_printer_block(s);
    // The block fills only the start of its 8192-byte room; the rest stays zero.
    std::memcpy(out.data() + wps_block, block.data(), block.size());
    // The dialogs here work in thousandths of an inch, so both sets hold the same values.
    for (size_t paper : {wps_paper, wps_paper_inch}) {
        store_le(out.data(), paper, s.paper_width);
        store_le(out.data(), paper + 4, s.paper_height);
    }
    put_rect(out, wps_margins, s.margins);
    put_rect(out, wps_margins_inch, s.margins);
    put_rect(out, wps_min_margins, s.min_margins);
    put_rect(out, wps_min_margins_inch, s.min_margins);
    return out;
}

std::optional<PrinterSetup> read_printer_setup(std::span<const uint8_t> bytes)
{
    StoredBytes r(bytes);
    // Size and tag must both match for the full record; other bytes are tried as a bare block,
    // which carries no margins. From the record only the inch set is read back.
    if (bytes.size() == printer_setup_size && r.tag(0) == printer_setup_tag) {
        std::optional<host::PrinterSettings> s = read_block(r, wps_block, wps_block_room);
        if (!s)
            return std::nullopt;
        s->paper_width = r.i32(wps_paper_inch);
        s->paper_height = r.i32(wps_paper_inch + 4);
        s->margins = r.rect(wps_margins_inch);
        s->min_margins = r.rect(wps_min_margins_inch);
        return PrinterSetup{*s, true};
    }
    std::optional<host::PrinterSettings> s = read_block(r, 0, bytes.size());
    return s ? std::optional(PrinterSetup{*s, false}) : std::nullopt;
}

MemHandle RPGetPrinterSetup()
{
    return stored().bytes.empty() ? null_handle : handle_of(stored().bytes);
}

void RPSetPrinterSetup(MemHandle setup)
{
    stored().bytes = is_null(setup) ? std::vector<uint8_t>{} : bytes_of(setup);
}

Result RPFreePrinterSetup()
{
    stored().bytes.clear();
    return 0;
}

MemHandle RPGetCurrentPrinterSetup()
{
    // The stored bytes go out in whichever form they were set, while the default printer gives a
    // bare block.
    if (!stored().bytes.empty())
        return handle_of(stored().bytes);
    if (host::default_printer().empty())
        return null_handle;
    return handle_of(write_printer_block(host::default_printer_settings()));
}

MemHandle RPGetSetupDeviceMode(MemHandle setup, Rect* margins, Rect* min_margins, int32_t)
{
    std::optional<PrinterSetup> read = read_printer_setup(bytes_of(setup));
    if (!read)
        return null_handle;
    // A top of -1 tells a setup without margins from one whose margins are all zero.
    Rect none{0, -1, 0, 0};
    if (margins)
        *margins = read->has_margins ? read->settings.margins : none;
    if (min_margins)
        *min_margins = read->has_margins ? read->settings.min_margins : none;
    return handle_of(write_printer_block(read->settings));
}

MemHandle RPMakePrinterSetup(const host::PrinterSettings& chosen)
{
    return handle_of(write_printer_setup(chosen));
}

void RPUsePageSetupMargins(bool on)
{
    stored().margins_switch = on;
}

bool page_setup_margins_used()
{
    return stored().margins_switch;
}

std::optional<PrinterSetup> current_printer_setup()
{
    // A stored setup that cannot be read gives no result; the default printer does not step in for
    // it.
    if (!stored().bytes.empty())
        return read_printer_setup(stored().bytes);
    if (host::default_printer().empty())
        return std::nullopt;
    return PrinterSetup{host::default_printer_settings(), false};
}

} // namespace velto
