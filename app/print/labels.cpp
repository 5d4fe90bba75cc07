/*
 * Carries out the steps of printing article labels on whichever printer the settings name.
 * run_label_op sends each step to the page printer, which works through the print run and its
 * layout, or to a thermal printer, which is sent command text over a port. The state lives in the
 * LabelJob: fill turns the current article into the body section's fields or into job.command, and
 * print sends out what fill left. Open therefore comes first, and an article is filled before its
 * copies print; print_label_copies keeps that second order.
 */
#include "app/print/labels.h"

#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "platform/core/report.h"
#include "platform/files/whole_file.h"
#include "records/product_category.h"
#include "records/record_support.h"
#include "resources/print/labels.h"
#include "storage/layout/record.h"

#include <cstring>

namespace velto {

namespace {

constexpr Tag port_context("ETPO");
constexpr int16_t five_across = 99;
constexpr int32_t five_across_width = 109;
constexpr int32_t line_handshake = cp_dtr_dsr | cp_rts_cts;

LabelSource label_source(LabelJob& job)
{
    LabelSource source{record_image(job.article)};
    if (job.movement)
        source.movement = record_image(*job.movement);
    if (job.order)
        source.order = record_image(*job.order);
    source.quantity = job.quantity;
    source.barcode = copy_label_barcode(job.article, job.settings.barcode_source);
    // The text is split into its first 20 bytes and the next 20; the rest is left off. substr
    // throws when its start lies past the end, so the stored text must hold at least 20 bytes.
    std::string_view description = job.article.description.stored();
    source.description_1 = std::string(description.substr(0, 20));
    source.description_2 = std::string(description.substr(20, 20));
    source.price = job.article.sale_price_with_vat.euro;
    source.vat_code = std::string(job.article.vat_code.view());
    return source;
}

// ---- The page printer

Tag body_section_of(int16_t format)
{
    using Sections = ArticleLabels::sections;
    return format == 2 ? Sections::medium : format == 3 ? Sections::large : Sections::small;
}

int16_t category_department(const Article& article)
{
    std::optional<ProductCategory> category =
        shown_record(ProductCategory::by_code, article.category_code.view());
    return category ? category->department : 0;
}

void fill_page_label(LabelJob& job)
{
    RecordImage body;
    // Without a body record large enough for LabelFields nothing is written, since the copies
    // below would run past its end.
    if (failed(RPClearSectionRecord(job.run->job(), body_section, &body)) || !body.data ||
        body.length < sizeof(LabelFields))
        return;
    RLCopyFieldsByTag(record_image(job.article), body);
    LabelFields fields;
    // Copied out after the fields by tag are in place, so the write back at the end keeps those
    // not set here.
    std::memcpy(&fields, body.data, sizeof fields);
    LabelSource source = label_source(job);
    fields.description_1.assign_cut(source.description_1);
    fields.description_2.assign_cut(source.description_2);
    fields.price = source.price;
    fields.printed_code.assign_cut(source.barcode);
    fields.department = category_department(job.article);
    std::memcpy(body.data, &fields, sizeof fields);
}

void open_page_labels(LabelJob& job)
{
    ReportJob& report = job.run->job();
    int16_t across = job.settings.across;
    // 99 gives five columns 109 wide; other values above 1, such as 3, give that many with width
    // 0; 1 or less leaves the columns alone.
    if (across == five_across)
        RPSetPageColumns(report, 5, five_across_width);
    else if (across > 1)
        RPSetPageColumns(report, across, 0);
    if (report.layout)
        set_label_body_section(*report.layout, job.settings.look.format);
}

// A separator between labels when it fits; else the next label finds its own column or page.
Result separate_page_labels(LabelJob& job)
{
    ReportJob& report = job.run->job();
    const int32_t separator[] = {static_cast<int32_t>(ArticleLabels::sections::separator.value)};
    if (RPCountSectionFits(report, separator) <= 0)
        return 0;
    return job.run->print(ArticleLabels::sections::separator) ? Result{0} : job.run->result();
}

Result page_label_op(LabelOp op, LabelJob& job)
{
    // Without a working run open answers 0, which callers take as not ready to print.
    if (!job.run || !*job.run)
        return 0;
    switch (op) {
    case LabelOp::open:
        open_page_labels(job);
        return 1;
    case LabelOp::print:
        if (job.run->print(body_section))
            return 0;
        // Kept so that end_labels does not report it a second time; a stop is no failure to keep.
        if (job.run->result() != print_stopped)
            job.output_failure = job.run->result(); // the run told it
        return job.run->result();
    case LabelOp::fill:
        fill_page_label(job);
        return 0;
    case LabelOp::separator:
        return separate_page_labels(job);
    case LabelOp::close:
    case LabelOp::finish:
        return 0; // the run ends the page and frees the layout
    }
    return 0;
}

// ---- The thermal printers

// Without a template file the built-in label prints.
std::optional<std::string> read_label_template(const LabelJob& job)
{
    std::string text;
    FileSpec file;
    if (failed(program_folder(file)) || failed(file.set_name(label_template_name(job))) ||
        failed(read_file_text(file, text)))
        return std::nullopt;
    return text;
}

int32_t port_letter(int16_t port)
{
    // 0 marks a port number other than 1, 2 or 3, and open_label_port then gives up before
    // touching a port.
    return port == 1 ? 'A' : port == 2 ? 'B' : port == 3 ? '1' : 0;
}

Result open_label_port(LabelJob& job)
{
    int32_t letter = port_letter(job.settings.port);
    if (!letter)
        return 0;
    CPInitPort(&job.port);
    CPSetLine(&job.port, false, letter, 9600, 8, 'N', 1);
    if (job.settings.printer == LabelPrinter::line_language)
        (void)CPSetHandshake(&job.port, line_handshake);
    // The failure is shown here and turned into 0, so callers see just that the printer did not
    // open.
    if (Result opened = CPOpenPort(&job.port); failed(opened)) {
        (void)report_error(opened, port_context, "", 0);
        return 0;
    }
    // Read once per opening; the printer kind and from_fulfilment must be settled by now, as they
    // choose the file.
    job.template_text = read_label_template(job);
    return 1;
}

Result send_label(LabelJob& job)
{
    if (job.run && job.run->stop_asked())
        return print_stopped;
    const std::string& text = job.command.text;
    int32_t length = static_cast<int32_t>(text.size());
    // A short write counts as a failure, since the printer has then received part of a command.
    if (CPWrite(&job.port, text.data(), length) == length)
        return 0;
    (void)report_error(GEN_ERR_INCOMPLETE, port_context, "", 0);
    job.output_failure = GEN_ERR_INCOMPLETE;
    return GEN_ERR_INCOMPLETE;
}

void fill_thermal_label(LabelJob& job)
{
    LabelSource source = label_source(job);
    std::optional<std::string_view> template_text;
    if (job.template_text)
        template_text = *job.template_text;
    job.command = label_command(job.settings.printer, job.settings.look, source, job.copies, template_text);
    // The count that comes back with the command replaces the one asked for and sets how often the
    // text is sent: asked for 3 and given back 1, print_label_copies sends it once.
    job.copies = job.command.copies;
}

Result thermal_label_op(LabelOp op, LabelJob& job)
{
    switch (op) {
    case LabelOp::open:
        return open_label_port(job);
    case LabelOp::print:
        return send_label(job);
    case LabelOp::close:
        // Lets close be sent even when open failed.
        if (job.port.is_open())
            (void)CPClosePort(&job.port);
        return 0;
    case LabelOp::fill:
        fill_thermal_label(job);
        return 0;
    case LabelOp::finish:
    case LabelOp::separator:
        return 0;
    }
    return 0;
}

} // namespace

LabelSettings label_settings()
{
    const ProgramConfig& config = program_config();
    const SystemStatus& status = company_state().status;
    LabelSettings settings;
    auto printer = static_cast<int16_t>(config.label_printer_kind);
    // Any other kind leaves the printer at none, for which run_label_op answers 0 to each
    // operation.
    if (printer >= 1 && printer <= 3)
        settings.printer = static_cast<LabelPrinter>(printer);
    settings.port = static_cast<int16_t>(config.label_printer_port);
    settings.look = {static_cast<int16_t>(status.label_format), status.label_barcode_kind == 2};
    settings.barcode_source = static_cast<int16_t>(status.label_barcode_source);
    settings.across = status.labels_per_row;
    return settings;
}

Result run_label_op(LabelOp op, LabelJob& job)
{
    switch (job.settings.printer) {
    case LabelPrinter::page:
        return page_label_op(op, job);
    case LabelPrinter::header_language:
    case LabelPrinter::line_language:
        return thermal_label_op(op, job);
    case LabelPrinter::none:
        return 0;
    }
    return 0;
}

Result print_label_copies(LabelJob& job, int32_t copies)
{
    job.copies = copies;
    Result result = run_label_op(LabelOp::fill, job);
    // Reads job.copies, not the parameter, because fill may have changed it. Zero or less prints
    // nothing.
    for (int32_t copy = 0; copy < job.copies && succeeded(result); ++copy) {
        if (copy > 0)
            (void)run_label_op(LabelOp::separator, job);
        result = run_label_op(LabelOp::print, job);
    }
    return result;
}

std::string copy_label_barcode(const Article& article, int16_t source)
{
    if (source == 2)
        return std::string(article.code.stored());
    if (source == 3)
        return std::string(article.alternative_code.stored());
    // Values other than 2 and 3 take the barcode.
    return std::string(article.barcode.stored());
}

std::string_view label_template_name(const LabelJob& job)
{
    // This kind has one template, for fulfilment too.
    if (job.settings.printer == LabelPrinter::line_language)
        return "compact200";
    return job.from_fulfilment ? "ez4_evasione" : "ez4";
}

void set_label_body_section(ReportLayout& layout, int16_t format)
{
    // Other formats leave the layout's own body section, so the fallback in body_section_of is not
    // reached from here.
    if (format >= 1 && format <= 3)
        layout.body = body_section_of(format);
}

} // namespace velto
