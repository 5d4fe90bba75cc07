#pragma once
// Article labels on the label printer that the program's settings choose: a
// page printer prints each label as a section of the labels layout through
// the print run; a thermal printer on a port is sent a command text.
//
//     LabelJob job{.run = &run};
//     if (run_label_op(LabelOp::open, job) == 1) {
//         job.article = article;
//         (void)print_label_copies(job, 3);
//         (void)run_label_op(LabelOp::finish, job);
//     }
//     (void)run_label_op(LabelOp::close, job);

#include "app/print/label_commands.h"
#include "app/print/print_run.h"
#include "platform/ports/plain_port.h"
#include "records/article.h"
#include "records/customer_order.h"
#include "records/stock_movement.h"

#include <optional>

namespace velto {

enum class LabelOp : int32_t
{
    open = 1,
    print = 2,
    close = 3,
    fill = 4,
    finish = 6,
    separator = 7,
};

// The printer and the look of labels, as the settings and the open company say.
struct LabelSettings
{
    LabelPrinter printer = LabelPrinter::none;
    int16_t port = 0; // 1 COM1, 2 COM2, 3 LPT1
    LabelLook look;
    int16_t barcode_source = 1; // 1 the barcode, 2 the article code, 3 the alternative code
    int16_t across = 1;         // labels side by side on a page; 99: five of 109 points
};
LabelSettings label_settings();

struct LabelJob
{
    LabelSettings settings = label_settings();
    Article article{};
    std::optional<StockMovement> movement;
    std::optional<CustomerOrder> order;
    int32_t copies = 1;
    Quantity quantity{};
    bool from_fulfilment = false; // the fulfilment template
    PrintRun* run = nullptr;      // the page printer's
    // A thermal printer's: its template, read when it opens, and the text of the current article.
    std::optional<std::string> template_text;
    LabelCommand command;
    CPPort port;
    // A label that did not go out: the failure, told where it happened.
    Result output_failure = 0;
};

// Every operation answers 0 when no label printer is chosen. Open answers 1
// when the labels may be printed; print answers 0, -9955 when the user
// stopped, or the port's failure.
Result run_label_op(LabelOp op, LabelJob& job);
// Fills the label of the job's article and prints it `copies` times (as the
// fill leaves the count), a separator between them; 0, or the first failure,
// which ends them.
Result print_label_copies(LabelJob& job, int32_t copies);
// The code the bar code carries: the barcode, the article code or the alternative code.
std::string copy_label_barcode(const Article& article, int16_t source);
// The template a thermal printer's label is built from, in the program's folder.
std::string_view label_template_name(const LabelJob& job);
// The labels layout's body section for label format 1, 2 or 3.
void set_label_body_section(ReportLayout& layout, int16_t format);

} // namespace velto
