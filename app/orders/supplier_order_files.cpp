/*
 * Writes a supplier order as a text file of semicolon segments in the partner's outgoing folder
 * and tells the user what came of it. send_order_files looks at the program's options and calls
 * write_po_segments_file, which refreshes the system status, takes the next file number, builds
 * the text in memory and then puts it on disk. The number's counter is kept both in the stored
 * status and in company_state(), and keep_po_file_number updates the two after the attempt.
 * Failures come back as a Result inside OrderFileOutcome.
 */
#include "app/orders/supplier_order_files.h"

#include "app/exchange/exchange_folders.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "business/partner_order_file.h"
#include "database/vdx.h"
#include "platform/files/file_access.h"
#include "platform/graphics/dialogs.h"
#include "records/article.h"
#include "resources/orders/supplier_orders.h"

#include <vector>

namespace velto {

namespace {

std::string text_of(std::string_view stored)
{
    return std::string(stored);
}

// The designated initialisers must follow the order in which PoOrder declares its members, so a
// field added there goes in at the same place here.
business::PoOrder po_order(const SupplierOrder& order)
{
    return {.type_code = text_of(order.type_code.view()),
            .number = order.number,
            .date = order.date,
            .note = text_of(order.notes.view()),
            .destination_code = text_of(order.destination_code.view()),
            .destination_name = text_of(order.destination_name.view()),
            .destination_address = text_of(order.destination_address.view()),
            .destination_town = text_of(order.destination_town.view()),
            .destination_province = text_of(order.destination_province.view()),
            .destination_postcode = text_of(order.destination_postcode.view())};
}

// The rows of articles the archive knows, named as the partner reads them.
Result po_lines(std::span<const SupplierOrderRow> rows, std::vector<business::PoLine>& lines)
{
    for (const SupplierOrderRow& row : rows) {
        std::string_view code = row.article_code.view();
        // Rows without a code, or whose code starts with '#', name no article and are left out.
        if (code.empty() || code.front() == '#')
            continue;
        db::Found<Article> article = record_named(Article::by_code, code);
        TRY(article.error);
        // A code the archive does not find drops its row without a message, while a failed read
        // ends the whole list.
        if (!article)
            continue;
        // An article "A100" with foreign description "X-9" and quantity 5 goes out as "X-9", 5;
        // with that description empty it goes out as "A100", 5.
        bool foreign = !article->foreign_description.empty();
        lines.push_back(
            {text_of(foreign ? article->foreign_description.view() : article->code.view()), row.quantity});
    }
    return 0;
}

// The whole text, or no file at all.
Result write_text_file(const FileSpec& spec, std::string_view text)
{
    FAFileHandle* file =
        FACreateAndOpenFile(&spec, Tag("VELT"), Tag("TEXT"), fa_delete_first | fa_open_after_create);
    // Creation can fail in two ways: a null handle, or the special value for a file made but not
    // opened, which is not null and must not be written to.
    if (!file || file == fa_created_not_opened)
        return msg::order_file_not_written;
    Result written = FAWriteExact(file, text.data(), static_cast<int32_t>(text.size()), fa_from_start, 0);
    // The file is closed even after a failed write, so that the handle is released before the
    // delete. A failed close counts as a failure too, but the write's own error comes first.
    Result closed = FACloseFile(file);
    if (failed(written) || failed(closed)) {
        (void)FADeleteFile(&spec);
        return failed(written) ? written : closed;
    }
    return 0;
}

Result keep_po_file_number(int32_t number)
{
    SystemStatus status = company_state().status;
    // The whole status record is written back, so it is read again first: the other fields keep
    // their latest values and the counter alone changes.
    TRY(VDXUpdate_Local_Systatus(&status, sizeof status));
    status.purchase_order_file_counter = number;
    TRY(VDXWrite_Systatus(&status, sizeof status));
    // The copy in memory follows once the write has succeeded, so it never holds a number the
    // archive did not take.
    company_state().status = status;
    return 0;
}

void tell_po_file(const OrderFileOutcome& outcome)
{
    if (failed(outcome.result))
        show_message(msg::order_file_not_written);
    else
        (void)OSAlert(alert_information, "E' stato generato il file %s", outcome.name);
}

} // namespace

OrderFileOutcome write_po_segments_file(const SupplierOrder& order, std::span<const SupplierOrderRow> rows)
{
    OrderFileOutcome outcome;
    SystemStatus status = company_state().status;
    // This return and the one after po_lines come before the number is kept, so they leave the
    // counter as it was.
    if (Result refreshed = VDXUpdate_Local_Systatus(&status, sizeof status); failed(refreshed)) {
        outcome.result = refreshed;
        return outcome;
    }
    int32_t number = business::next_po_file_number(status.purchase_order_file_counter);
    const ProfileTexts& texts = profile_texts();
    business::PoPartner partner{texts.purchase_order_prefix, texts.purchase_order_account};
    std::vector<business::PoLine> lines;
    if (Result read = po_lines(rows, lines); failed(read)) {
        outcome.result = read;
        return outcome;
    }
    std::string text = business::po_segments_text(company_settings(), partner, po_order(order), lines);
    std::string name = business::po_segments_file_name(number, order.header.id);
    std::optional<FileSpec> folder = partner_out_folder();
    FileSpec spec;
    // The first step to fail sets the result and skips the rest; the name replaces its default
    // text once the file is written.
    if (!folder)
        outcome.result = msg::order_file_not_written;
    else if (Result named = file_in(*folder, name, spec); failed(named))
        outcome.result = named;
    else if (Result written = write_text_file(spec, text); failed(written))
        outcome.result = written;
    else
        outcome.name = name;
    // The partner takes a missing number for a file lost on the way: no number is given twice.
    if (Result kept = keep_po_file_number(number); failed(kept) && !failed(outcome.result))
        outcome.result = kept;
    return outcome;
}

void send_order_files(const SupplierOrder& order, std::span<const SupplierOrderRow> rows)
{
    const ProgramConfig& config = program_config();
    // Remembers whether an option asked for a file, so that the "no files" message appears when
    // none did.
    bool any = false;
    if (config.extra_flags.has(ProgramConfig::ExtraFlags::purchase_order_file)) {
        any = true;
        tell_po_file(write_po_segments_file(order, rows));
    }
    // The distributor's transmission, the retailer's XML order and the logistics
    // partner's transfer are not in the program yet.
    if (config.flags.has(ProgramConfig::Flags::customer_edition) ||
        config.extra_flags.has(ProgramConfig::ExtraFlags::retailer_xml_order) ||
        config.extra_flags.has(ProgramConfig::ExtraFlags::partner_edition)) {
        // The three options share one message, shown once even when several of them are set.
        any = true;
        (void)command_not_available();
    }
    if (!any)
        show_message(msg::no_order_files);
}

} // namespace velto
