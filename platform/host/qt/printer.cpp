/*
 * Runs print jobs and the dialogs that set them up, on top of QPrinter. begin_print_document opens
 * a printer and a painter and attaches a canvas under a window id of its own, so the ordinary port
 * drawing can be used on paper. Pages are then begun and ended one at a time, page_port gives the
 * window to draw to, and end_print_document closes everything. Settings measure paper and margins
 * in thousandths of an inch; configure writes them to a printer and read_back takes them from one.
 */
#include "platform/host/printer.h"

#include "platform/core/text.h"
#include "platform/host/qt/port.h"

#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>
#include <unordered_map>

namespace velto::host {

namespace {

constexpr int pdf_dots_per_inch = 600;
// Printer pages take window ids from here up, far above the desktop's.
constexpr uint32_t first_page_port = 0xFFF00000;

// The painter is declared after the printer it paints on, so it is destroyed first. The canvas is
// attached by address, which is why documents live behind a unique_ptr and are not moved.
struct OpenDocument
{
    std::unique_ptr<QPrinter> printer;
    QPainter painter;
    Canvas canvas;
    int32_t pages = 0;
    bool page_open = false;
};

struct Documents
{
    std::unordered_map<uint32_t, std::unique_ptr<OpenDocument>> open;
    // Starts at 1, so the first document does not get the id 0.
    uint32_t next = 1;
    // Not owned. Null means that the built-in choice in dialogs applies.
    PrinterDialogs* dialogs = nullptr;
};

Documents& documents()
{
    static Documents d;
    return d;
}

OpenDocument* find_document(PrintDocument id)
{
    auto found = documents().open.find(static_cast<uint32_t>(id));
    return found == documents().open.end() ? nullptr : found->second.get();
}

QMarginsF inches(const Rect& thousandths)
{
    return QMarginsF(thousandths.left / 1000.0, thousandths.top / 1000.0, thousandths.right / 1000.0,
                     thousandths.bottom / 1000.0);
}

Rect thousandths(const QMarginsF& inches)
{
    // Adding a half rounds to the nearest whole for values that are not negative, so 0.2499999
    // inch still reads as 250.
    auto t = [](qreal v) { return static_cast<int32_t>(v * 1000 + 0.5); };
    return {t(inches.left()), t(inches.top()), t(inches.right()), t(inches.bottom())};
}

// A printer set up as the settings say; false when the named printer does not exist.
bool configure(QPrinter& printer, const PrinterSettings& s)
{
    // A PDF file takes precedence over a printer name, and a name over the default printer.
    if (!s.pdf_file.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(s.pdf_file));
        printer.setResolution(pdf_dots_per_inch);
    } else if (!s.printer.empty()) {
        printer.setPrinterName(QString::fromStdString(s.printer));
        // The name is read back because an unknown one need not stick; without this the job could
        // go to a different printer.
        if (!printer.isValid() || printer.printerName() != QString::fromStdString(s.printer))
            return false;
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        return false;
    }
    // The paper is given upright and the orientation separately: 8500 by 11000 stays 8.5 by 11
    // inches for landscape too.
    QPageSize paper(QSizeF(s.paper_width / 1000.0, s.paper_height / 1000.0), QPageSize::Inch);
    // The layout gets the smallest margins, not the chosen ones, so the drawable area reaches as
    // far as these allow.
    printer.setPageLayout(QPageLayout(paper, s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      inches(s.min_margins), QPageLayout::Inch));
    printer.setCopyCount(std::max(1, s.copies));
    return true;
}

void read_back(const QPrinter& printer, PrinterSettings& s)
{
    // Choosing a real printer must clear the file name, since configure looks at that first and
    // would go on writing a PDF.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        s.pdf_file = printer.outputFileName().toStdString();
    else
        s.printer = printer.printerName().toStdString(), s.pdf_file.clear();
    QPageLayout layout = printer.pageLayout();
    QSizeF paper = layout.pageSize().size(QPageSize::Inch);
    s.paper_width = static_cast<int32_t>(paper.width() * 1000 + 0.5);
    s.paper_height = static_cast<int32_t>(paper.height() * 1000 + 0.5);
    s.landscape = layout.orientation() == QPageLayout::Landscape;
    s.copies = printer.copyCount();
    Rect chosen = thousandths(layout.margins(QPageLayout::Inch));
    // A chosen margin cannot fall below the smallest one: 250 against a minimum of 400 becomes
    // 400.
    s.margins = {std::max(chosen.left, s.min_margins.left), std::max(chosen.top, s.min_margins.top),
                 std::max(chosen.right, s.min_margins.right), std::max(chosen.bottom, s.min_margins.bottom)};
}

bool has_screen()
{
    // Qt's offscreen and minimal platforms have an application object but nowhere for a user to
    // answer a dialog.
    return qGuiApp && QGuiApplication::platformName() != "offscreen" &&
           QGuiApplication::platformName() != "minimal";
}

// Both dialogs work on a temporary printer, and the settings are written only after the user
// accepts. A cancelled dialog or a printer that is not found leaves them unchanged.
class ScreenPrinterDialogs : public PrinterDialogs
{
public:
    PrinterAnswer print_dialog(PrinterSettings& s, PrintRange& range, std::string_view document) override
    {
        QPrinter printer(QPrinter::HighResolution);
        if (!configure(printer, s))
            return PrinterAnswer::not_found;
        printer.setDocName(QString::fromStdString(cp1252_to_utf8(document)));
        QPrintDialog dialog(&printer);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setMinMax(1, 65535);
        if (dialog.exec() != QDialog::Accepted)
            return PrinterAnswer::cancelled;
        read_back(printer, s);
        bool ranged = printer.printRange() == QPrinter::PageRange;
        // An empty range is returned unless the user picked a range of pages.
        range = ranged ? PrintRange{printer.fromPage(), printer.toPage()} : PrintRange{};
        return PrinterAnswer::ok;
    }

    PrinterAnswer page_setup(PrinterSettings& s) override
    {
        QPrinter printer(QPrinter::HighResolution);
        if (!configure(printer, s))
            return PrinterAnswer::not_found;
        QPageSetupDialog dialog(&printer);
        if (dialog.exec() != QDialog::Accepted)
            return PrinterAnswer::cancelled;
        read_back(printer, s);
        return PrinterAnswer::ok;
    }
};

PrinterDialogs* dialogs()
{
    static ScreenPrinterDialogs screen;
    // Dialogs that were set explicitly win even when a screen is present. Null is returned only
    // when none were set and there is no screen.
    if (documents().dialogs)
        return documents().dialogs;
    return has_screen() ? &screen : nullptr;
}

} // namespace

void set_printer_dialogs(PrinterDialogs* dialogs)
{
    // Only the pointer is kept, so the object must live until another one or null is set.
    documents().dialogs = dialogs;
}

PrinterAnswer run_print_dialog(PrinterSettings& settings, PrintRange& range, std::string_view document)
{
    PrinterDialogs* answer = dialogs();
    // With nobody to ask, the answer is ok and the settings stay as given, so printing can go on
    // unattended. run_page_setup does the same.
    return answer ? answer->print_dialog(settings, range, document) : PrinterAnswer::ok;
}

PrinterAnswer run_page_setup(PrinterSettings& settings)
{
    PrinterDialogs* answer = dialogs();
    return answer ? answer->page_setup(settings) : PrinterAnswer::ok;
}

std::vector<std::string> printer_names()
{
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names.push_back(name.toStdString());
    return names;
}

std::string default_printer()
{
    return QPrinterInfo::defaultPrinterName().toStdString();
}

PrinterSettings default_printer_settings()
{
    PrinterSettings s;
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return s;
    s.printer = info.printerName().toStdString();
    QSizeF paper = info.defaultPageSize().size(QPageSize::Inch);
    // An empty size would give paper of zero width, so the defaults of the settings are kept
    // instead.
    if (!paper.isEmpty())
        s.paper_width = static_cast<int32_t>(paper.width() * 1000 + 0.5),
        s.paper_height = static_cast<int32_t>(paper.height() * 1000 + 0.5);
    return s;
}

Result begin_print_document(const PrinterSettings& settings, const std::string& title, PrintDocument* id,
                            PrinterPage* page)
{
    // Local until everything has succeeded; an early return destroys the printer and painter and
    // leaves no entry behind.
    auto doc = std::make_unique<OpenDocument>();
    doc->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Must come before the painter begins, because output format, printer and resolution have to
    // be fixed by then.
    if (!configure(*doc->printer, settings))
        return GEN_ERR_NOT_FOUND;
    doc->printer->setDocName(QString::fromStdString(cp1252_to_utf8(title)));
    doc->printer->setCreator("Velto");
    if (!doc->painter.begin(doc->printer.get()))
        return GEN_ERR_NOT_OPEN;
    int dpi = doc->printer->resolution();
    // The part of the paper within the margins, in device pixels. At 600 dpi, 8.5 by 11 inch paper
    // with quarter-inch margins gives 4800 by 6300.
    QRect area = doc->printer->pageLayout().paintRectPixels(dpi);
    *page = {dpi, dpi, area.width(), area.height()};
    uint32_t key = documents().next++;
    // The first document gets 0xFFF00001, which keeps its port apart from those of the desktop
    // windows.
    doc->canvas.window = WindowId{first_page_port + key};
    doc->canvas.dots_per_inch = QPoint(dpi, dpi);
    doc->canvas.page_size = area.size();
    doc->canvas.background = Qt::white;
    attach_canvas(doc->canvas);
    // Moving the unique_ptr leaves the document where it is, so the canvas address attached above
    // stays valid.
    documents().open[key] = std::move(doc);
    *id = PrintDocument{key};
    return 0;
}

Result begin_print_page(PrintDocument id)
{
    OpenDocument* doc = find_document(id);
    // Pages do not nest; the previous one has to be ended first.
    if (!doc || doc->page_open)
        return GEN_ERR_BAD_PARAM;
    // The painter's first page is open from the start; later ones are asked for.
    if (doc->pages > 0 && !doc->printer->newPage())
        return GEN_ERR_NOT_READY;
    // Counted only after the new page was granted, so a failed attempt can be repeated.
    ++doc->pages;
    doc->page_open = true;
    // Drawing through the port now uses the document's painter, which stays open from page to
    // page.
    doc->canvas.page = &doc->painter;
    return 0;
}

Result end_print_page(PrintDocument id)
{
    OpenDocument* doc = find_document(id);
    if (!doc || !doc->page_open)
        return GEN_ERR_NOT_OPEN;
    doc->page_open = false;
    // Nothing is sent out here. The next begin asks for the new page, so the last page is not
    // followed by an empty one.
    doc->canvas.page = nullptr;
    return 0;
}

Result end_print_document(PrintDocument id)
{
    OpenDocument* doc = find_document(id);
    if (!doc)
        return GEN_ERR_NOT_OPEN;
    // The port table holds the address of this canvas, so it must be detached before the document
    // is destroyed.
    detach_canvas(doc->canvas.window);
    // Ended here rather than left to the destructor, because only this call tells whether the
    // output was completed. The document is removed either way and its id becomes invalid.
    bool ended = doc->painter.end();
    documents().open.erase(static_cast<uint32_t>(id));
    return ended ? Result{0} : GEN_ERR_NOT_READY;
}

WindowId page_port(PrintDocument id)
{
    OpenDocument* doc = find_document(id);
    // Between pages there is no window to draw to, although the canvas remains attached.
    return doc && doc->page_open ? doc->canvas.window : no_window;
}

} // namespace velto::host
