#pragma once
// The system's printers, and PDF files printed as a printer would. A document
// opened here lends a drawing port: while a page is open, drawing into the
// window `page_port` goes onto that page in the document's own units.

#include "platform/core/error.h"
#include "platform/graphics/geometry.h"
#include "platform/host/window.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto::host {

// What a stored printer setup keeps: which printer, the paper and the margins.
struct PrinterSettings
{
    std::string printer;        // empty: the system's default printer
    std::string pdf_file;       // not empty: a PDF file in place of a printer, as the file system spells it
    int32_t paper_width = 8268; // thousandths of an inch (A4)
    int32_t paper_height = 11693;
    bool landscape = false;
    Rect margins;     // thousandths of an inch, each side
    Rect min_margins; // what the printer cannot print on
    int32_t copies = 1;
};

struct PrintRange
{
    int32_t first = 0; // 0: every page
    int32_t last = 0;
};

enum class PrinterAnswer : int32_t
{
    ok,
    cancelled,
    not_found, // no such printer
};

// Who answers the print and page-setup dialogs: the screen's own, or a test's.
class PrinterDialogs
{
public:
    virtual ~PrinterDialogs() = default;
    // `document` (Windows-1252) names the print; a dialog proposes it as the name of a PDF file.
    virtual PrinterAnswer print_dialog(PrinterSettings& settings, PrintRange& range,
                                       std::string_view document) = 0;
    virtual PrinterAnswer page_setup(PrinterSettings& settings) = 0;
};
// With none installed, the screen's dialogs answer when there is a screen,
// and without one the settings are taken as they stand.
void set_printer_dialogs(PrinterDialogs* dialogs);
PrinterAnswer run_print_dialog(PrinterSettings& settings, PrintRange& range, std::string_view document);
PrinterAnswer run_page_setup(PrinterSettings& settings);

std::vector<std::string> printer_names();
// The default printer's name, or "" when the system has none.
std::string default_printer();
// What the system's default printer starts from.
PrinterSettings default_printer_settings();

enum class PrintDocument : uint32_t
{};
inline constexpr PrintDocument no_document{};

struct PrinterPage
{
    int32_t dots_per_inch_x = 72;
    int32_t dots_per_inch_y = 72;
    int32_t width = 0; // the printable area, in dots
    int32_t height = 0;
};

// Opens a document for `title`; GEN_ERR_NOT_FOUND for a missing printer,
// GEN_ERR_CANCELLED or a file error when the output cannot be opened.
[[nodiscard]] Result begin_print_document(const PrinterSettings& settings, const std::string& title,
                                          PrintDocument* document, PrinterPage* page);
[[nodiscard]] Result begin_print_page(PrintDocument document);
[[nodiscard]] Result end_print_page(PrintDocument document);
[[nodiscard]] Result end_print_document(PrintDocument document);
// The port that draws on the document's open page; no_window when none is open.
WindowId page_port(PrintDocument document);

} // namespace velto::host
