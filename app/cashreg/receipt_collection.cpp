/*
 * Moves a register's receipts into the archive through a state machine kept in
 * CashRegisterFrontEnd: the current step, the request in flight, the rows gathered so far and the
 * header. A tick pass returns at once while the request is unfinished; otherwise it runs the
 * current step, which takes the reply, frees the request and may send the next one. Rows gather
 * until an end row builds the header, then the receipt is sent twice, first as a check and then as
 * the write. PLU requests pass through an article read and a category read before their answer.
 * The manual job shares the row and request builders but processes its requests synchronously.
 */
#include "app/cashreg/receipt_collection.h"

#include "app/cashreg/plu_records.h"
#include "app/cashreg/plu_table.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/settings.h"
#include "business/amounts.h"
#include "database/request.h"
#include "platform/core/text.h"
#include "platform/dates/dates.h"
#include "platform/graphics/cursors.h"
#include "platform/graphics/dialogs.h"

#include <cstring>
#include <string>

namespace velto::cashreg {

using namespace literals;

namespace {

constexpr int32_t collection_tick_list = 1;
constexpr int32_t collection_pass_mask = 2;
constexpr Result request_not_appended = -7003;

// The integer a scale-0 amount holds.
int64_t whole_units(const Amount& amount)
{
    // Rounding to scale 0 first leaves text without a decimal part, so stoll reads the complete
    // number; an empty text counts as zero.
    std::string text = amount.with_scale(0, Rounding::half_up).text();
    return text.empty() ? 0 : std::stoll(text);
}

bool lire_year()
{
    return company_settings().get_working_currency() == business::Currency::lire;
}

// A register amount, an integer of the working currency's smallest unit, as the pair the archive keeps.
AmountPair register_amount(const Amount& units)
{
    business::CompanySettings company = company_settings();
    if (lire_year())
        return {units, business::convert_amount_to_euro(company, units)};
    // In euro the register counts cents: 1250 becomes 12.50 here, is rounded to the company's euro
    // decimals, and the lire side is derived from that rounded value.
    Amount cents(whole_units(units), 2);
    Amount euro = cents.with_scale(company.decimals.euro_amounts, Rounding::half_up);
    return {business::convert_amount_to_lire(company, euro), euro};
}

ReceiptLine line_of(const CashRegisterFrontEnd& front, const ReceiptRow& row)
{
    ReceiptLine line{};
    line.operation = static_cast<ReceiptLine::Operation>(row.kind);
    std::string code(row.code_text());
    if (front.code_flags & plu_ean13_codes)
        (void)normalize_ean13_field(code.data(), static_cast<int32_t>(code.size()));
    line.article_code.assign_cut(code);
    // For kind 4 the quantity field of the row carries a percentage, so it goes to the line's
    // percentage and the quantity stays at its initial value.
    if (row.kind == 4)
        line.percentage = Percent::from_text(row.quantity.text());
    else
        line.quantity = row.quantity;
    line.amount = register_amount(row.amount);
    line.net_amount = line.amount;
    // A row without a department is booked on department 1, the same default category_read uses
    // when the category can't be read.
    line.department = row.department == 0 ? int16_t{1} : row.department;
    return line;
}

// Fills gaps in the register's end row and writes the defaults for year and month back into `end`,
// which is why add_receipt_row passes a copy.
Receipt header_of(ReceiptRow& end)
{
    Receipt receipt{};
    // The struct is appended to the request as raw bytes, so the padding between its fields is
    // cleared too.
    std::memset(static_cast<void*>(&receipt), 0, sizeof receipt);
    ReceiptEndFields& fields = end.end;
    CalendarDate today = DTGetToday().date();
    if (fields.year == 0)
        fields.year = static_cast<int16_t>(today.year % 100);
    if (fields.month == 0)
        fields.month = static_cast<uint8_t>(today.month);
    // Two-digit years below 32 fall in the 2000s and the others in the 1900s: 24 gives 2024, 98
    // gives 1998. If day, month and year form no valid date, today's date is used.
    int year = fields.year % 100;
    receipt.register_number =
        fields.register_number != 0 ? fields.register_number : static_cast<int16_t>(get_tbmf_number());
    receipt.number = fields.receipt_number != 0 ? fields.receipt_number : int16_t{9999};
    receipt.operator_number = fields.operator_number;
    receipt.date = DayNumber::from_date(fields.day, fields.month, year < 32 ? 2000 + year : 1900 + year)
                       .value_or(DTGetToday());
    // Milliseconds since midnight: 14:30 gives 50400000 + 1800000 = 52200000.
    receipt.time = TimeOfDay(static_cast<uint32_t>(fields.hour * 3600000 + fields.minute * 60000));
    receipt.customer_code = program_state().fiscal_meter.customer_code;
    receipt.agent_code.clear();
    return receipt;
}

// Builds one master (the header) followed by the collected rows; `code` alone decides whether the
// server checks or stores them. The caller owns the result, and null means that it could not be
// made and nothing is left to free.
VDXRequest* receipt_request(CashRegisterFrontEnd& front, uint16_t code)
{
    SimpleHeader header;
    VDXFillSimpleHeader(&header, Receipt::tag, code, 0);
    header.set_masters(1);
    header.set_master_length(sizeof(Receipt));
    header.set_rows(static_cast<int16_t>(front.receipt_rows.size()));
    header.set_row_length(sizeof(ReceiptLine));
    VDXRequest* request = VDXInitNewReq(&header);
    if (!request)
        return nullptr;
    // The appends run in this order because the header announces one master before the rows. An
    // empty row list skips the second append.
    bool appended =
        VDXAppendData2Req(request, &front.receipt_header, sizeof(Receipt)) &&
        (front.receipt_rows.empty() ||
         VDXAppendData2Req(request, front.receipt_rows.data(),
                           static_cast<int32_t>(front.receipt_rows.size() * sizeof(ReceiptLine))));
    if (!appended) {
        (void)VDXDestroyReq(request);
        return nullptr;
    }
    return request;
}

// Sends a request that the task polls on later passes; -7003 when it could not be made.
Result send_request(CashRegisterFrontEnd& front, VDXRequest* request, CollectionStep next)
{
    // Stored even when null, so after a failure front.request is null and the step is unchanged;
    // the caller decides how to go on.
    front.request = request;
    if (!request)
        return request_not_appended;
    (void)VDXAsyncReq(request);
    front.step = next;
    return 0;
}

// Reads through front.request, so the caller must test it for null first, as the tick task does.
bool request_complete(const CashRegisterFrontEnd& front)
{
    return front.request->header.completion() != 0;
}

// The request's status; the request is gone afterwards.
Result finish_request(CashRegisterFrontEnd& front, int32_t* new_id = nullptr)
{
    // Status and new id are read before the request is destroyed, since they live in its header.
    // Anything else needed from the reply, such as the master record, must also be copied before
    // this call.
    Result status = front.request->header.status();
    if (new_id)
        *new_id = front.request->header.new_id();
    (void)VDXDestroyReq(front.request);
    front.request = nullptr;
    // Back to the top by default; a step that continues the chain sends its next request
    // afterwards, and send_request overwrites this value.
    front.step = CollectionStep::loop_top;
    return status;
}

VDXRequest* read_by_key(Tag tag, int32_t key, std::string_view bytes)
{
    SimpleHeader header;
    VDXFillSimpleHeader(&header, tag, static_cast<uint16_t>(db::RequestCode::read_master), 0);
    header.set_key_number(key);
    VDXRequest* request = VDXInitNewReq(&header);
    if (request && !VDXAppendRAWData2Req(request, bytes.data(), static_cast<int32_t>(bytes.size()))) {
        (void)VDXDestroyReq(request);
        return nullptr;
    }
    return request;
}

void show_lost_receipt(Result status)
{
    (void)OSAlert(alert_stop | alert_beep, "Dreaded Code: %d", static_cast<int32_t>(status));
}

// Drops the rows whether the receipt was stored or lost. Without this the next receipt would start
// with the lines of this one.
void end_receipt(CashRegisterFrontEnd& front)
{
    front.receipt_rows.clear();
    front.step = CollectionStep::loop_top;
}

void queue_for_movements(int32_t id)
{
    using Mode = ProgramConfig::ReceiptMovementMode;
    if (!program_config().receipt_movement_mode.has(Mode::real_time))
        return;
    // A full list leaves the receipt to the next batch run, which takes every
    // receipt not yet turned into movements.
    if (pending_receipt_list().size() < most_pending_receipts)
        pending_receipt_list().push_back(id);
}

// ---- The PLU request

void answer_plu_request(CashRegisterFrontEnd& front)
{
    (void)reg_post_plu_answer(&front.interface, &front.plu_request);
}

// The lookup code, or empty for a blank code, which is answered "not found" at once.
std::string lookup_code(CashRegisterFrontEnd& front)
{
    PluDescriptor& request = front.plu_request;
    std::string code(reinterpret_cast<const char*>(request.record) + request.key_offset, request.key_length);
    // Leading spaces are skipped, so a right-aligned code matches an archive key that starts at
    // its first character.
    size_t first = code.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    if (!(front.code_flags & plu_ean13_codes))
        return code.substr(first);
    std::string field(32, ' ');
    std::memcpy(field.data(), code.data(), code.size());
    (void)normalize_ean13_field(field.data(), request.key_length);
    // Cut to 13 characters, so the fixed positions used below exist.
    field.resize(13);
    const SystemStatus& status = company_state().status;
    if (status.cash_register_options.has(SystemStatus::CashRegisterOptions::scale_codes) && field[0] == '2') {
        // A weighed item: the price in positions 8 to 12, the item in 2 to 6.
        front.weighed_price = Amount(std::stoll(field.substr(7, 5)), 0);
        std::fill(field.begin() + 6, field.begin() + 12, '0');
        field[12] = ean13_check_digit(field);
        front.weighed_item = true;
    }
    return field;
}

// Replaces the article's price, in the working copy only, with the one printed in the scale code.
// In euro 1250 means 12.50; in lire the integer takes the company's lire decimals. The other
// currency is converted from it, so both sides of the pair agree.
void price_weighed_item(CashRegisterFrontEnd& front)
{
    business::CompanySettings company = company_settings();
    AmountPair& price = front.article.sale_price_with_vat;
    int64_t units = whole_units(front.weighed_price);
    if (lire_year()) {
        price.lire = Amount(units, company.decimals.lire_amounts);
        price.euro = business::convert_amount_to_euro(company, price.lire);
    } else {
        price.euro = Amount(units, 2).with_scale(company.decimals.euro_amounts, Rounding::half_up);
        price.lire = business::convert_amount_to_lire(company, price.euro);
    }
}

// ---- The rows

void begin_receipt_write(CashRegisterFrontEnd& front)
{
    // The check request goes first; receipt_checked sends the real write only if it passes. Header
    // and rows stay in the front end until then, because the second request is built from them
    // again.
    front.write_status = 0;
    Result sent =
        send_request(front, receipt_request(front, db::check_only | uint16_t(db::RequestCode::add_card)),
                     CollectionStep::receipt_check);
    if (failed(sent)) {
        show_lost_receipt(sent);
        end_receipt(front);
    }
}

// Journal records the driver had no room for are receipts the register counts as delivered.
void report_lost_records(CashRegisterFrontEnd& front)
{
    int32_t lost = 0;
    if (succeeded(reg_get_lost_records(&front.interface, &lost)) && lost > 0)
        (void)OSAlert(alert_stop | alert_beep,
                      "La cassa ha inviato %d record del giornale che non è stato possibile ricevere.\r"
                      "Controllare gli scontrini sul giornale della cassa."_w,
                      lost);
}

void take_next_row(CashRegisterFrontEnd& front)
{
    Result taken = reg_next_row(&front.interface, &front.current_row);
    // Asked before the failure test, so losses are reported even on a pass that brings no row.
    report_lost_records(front);
    if (failed(taken))
        return;
    if (add_receipt_row(front, front.current_row) == 1)
        begin_receipt_write(front);
}

void loop_top(CashRegisterFrontEnd& front)
{
    // With PLUs served from the archive, a pending PLU request comes before the rows, and a pass
    // that starts an article read takes no row. Without that flag, receipts are collected in
    // batches, and only if automatic reading is on.
    if (front.open_flags & REG_FLAG_PLU_FROM_ARCHIVE) {
        if (reg_get_plu_request(&front.interface, &front.plu_request) == 1) {
            front.weighed_item = false;
            // "Not found" is set in advance, so a blank code, an unsent request or a failed read
            // can post the answer as it stands. Only category_read changes it, once the record is
            // built.
            front.plu_request.state = plu_not_found;
            std::string code = lookup_code(front);
            if (!code.empty()) {
                int32_t key = register_code_key(company_state().status);
                std::string bytes = code;
                // The key is sent as 16 characters, padded with spaces on the right.
                bytes.resize(16, ' ');
                if (succeeded(send_request(front, read_by_key(Article::tag, key, bytes),
                                           CollectionStep::article_read)))
                    return;
            }
            answer_plu_request(front);
        }
        take_next_row(front);
        return;
    }
    // The timer limits batch reading to once a tenth of a second at most, and restarts after the
    // batch has been handled.
    if ((front.options & uint32_t(ProgramConfig::CashRegisterOptions::automatic_receipt_reading)) &&
        TMElapsedTenths(&front.batch_timer) >= 1) {
        Result collected = collect_receipt_batch(front, front.receipt_batch);
        report_lost_records(front);
        if (collected == 1)
            begin_receipt_write(front);
        (void)TMRestartTimeout(&front.batch_timer);
    }
}

void article_read(CashRegisterFrontEnd& front)
{
    // Status and record are taken here because finish_request destroys the request that holds
    // them. The article is overwritten only on a clean read.
    Result status = front.request->header.status();
    if (status == 0)
        std::memcpy(static_cast<void*>(&front.article), VDXGetMasterPtr(front.request), sizeof(Article));
    // An article that can't be read ends the exchange: the register gets the "not found" set in
    // loop_top, and this pass still takes a row.
    if (failed(finish_request(front))) {
        answer_plu_request(front);
        take_next_row(front);
        return;
    }
    std::string category(front.article.category_code.stored());
    if (failed(send_request(front,
                            read_by_key(ProductCategory::tag, ProductCategory::by_code.number, category),
                            CollectionStep::category_read))) {
        // Without a request the tick task doesn't wait, so the next pass enters category_read
        // directly, which skips the reply and answers with department 1.
        front.category.department = 1;
        front.step = CollectionStep::category_read;
        front.request = nullptr;
    }
}

void category_read(CashRegisterFrontEnd& front)
{
    if (front.request) {
        Result status = front.request->header.status();
        if (status == 0)
            std::memcpy(static_cast<void*>(&front.category), VDXGetMasterPtr(front.request),
                        sizeof(ProductCategory));
        if (failed(finish_request(front)))
            front.category.department = 1;
    }
    // Needed for the path without a request, where finish_request did not reset the step. It must
    // come before take_next_row, which may move the step on to receipt_check.
    front.step = CollectionStep::loop_top;
    // The scale price has to replace the archive price before the PLU record is built from the
    // article.
    if (front.weighed_item)
        price_weighed_item(front);
    if (succeeded(plu_record_from_article(front, front.article, false, front.plu_request, true)))
        front.plu_request.state = plu_answered;
    answer_plu_request(front);
    take_next_row(front);
}

void receipt_checked(CashRegisterFrontEnd& front)
{
    front.write_status = finish_request(front);
    if (failed(front.write_status)) {
        show_lost_receipt(front.write_status);
        end_receipt(front);
        return;
    }
    // The same header and rows are sent again, now to be stored. finish_request has already
    // released the check request, so front.request is free to take this one.
    Result sent = send_request(front, receipt_request(front, uint16_t(db::RequestCode::add_record)),
                               CollectionStep::receipt_add);
    if (failed(sent)) {
        front.write_status = sent;
        show_lost_receipt(sent);
        end_receipt(front);
    }
}

// Ends the chain started by begin_receipt_write. Stored or lost, the receipt leaves the front end
// here, so a failed write is shown and counted but not retried.
void receipt_added(CashRegisterFrontEnd& front)
{
    int32_t id = 0;
    front.write_status = finish_request(front, &id);
    if (failed(front.write_status)) {
        // The register issued it: the user must know that the archive does not hold it.
        ++front.receipts_lost;
        show_lost_receipt(front.write_status);
    } else {
        ++front.receipts_stored;
        queue_for_movements(id);
    }
    end_receipt(front);
}

} // namespace

std::vector<int32_t>& pending_receipt_list()
{
    static std::vector<int32_t> list;
    return list;
}

// The task keeps the address of `front`, and the request descriptor points into its record buffer,
// so `front` must neither move nor be destroyed before stop_receipt_collection. The pointer is set
// before installation because lookup_code reads through it.
Result start_receipt_collection(CashRegisterFrontEnd& front)
{
    front.plu_request.record = front.plu_request_record.data();
    return TMInstallTickTask(&front.task, collection_tick_list, 0, 0, collection_pass_mask, 0,
                             &receipt_collection_task, param_of(&front));
}

Result stop_receipt_collection(CashRegisterFrontEnd& front)
{
    // The task is removed first, so no later pass can use the request freed below.
    Result removed = TMRemoveTickTask(&front.task);
    // A request in progress has been answered already (the server runs in this
    // process); what it answered is dropped with it, and the task starts afresh.
    if (front.request) {
        (void)VDXDestroyReq(front.request);
        front.request = nullptr;
    }
    front.step = CollectionStep::loop_top;
    front.receipt_rows.clear();
    return removed;
}

void receipt_collection_task(TickTask*, Param data, int32_t)
{
    auto& front = *reinterpret_cast<CashRegisterFrontEnd*>(data);
    if (!front.batch_timer_started) {
        (void)TMStartTimeout(&front.batch_timer, 1);
        front.batch_timer_started = true;
    }
    // A single request is in flight at a time, so while it runs neither rows nor new PLU requests
    // are taken. A null request passes straight through to the step.
    if (front.request && !request_complete(front))
        return;
    switch (front.step) {
    case CollectionStep::loop_top:
        loop_top(front);
        break;
    case CollectionStep::article_read:
        article_read(front);
        break;
    case CollectionStep::category_read:
        category_read(front);
        break;
    case CollectionStep::receipt_check:
        receipt_checked(front);
        break;
    case CollectionStep::receipt_add:
        receipt_added(front);
        break;
    }
}

// The row number tells the rows apart: negative is ignored, positive is an item and zero is the
// end row. After a return of 1 the header is valid and the rows must be stored or cleared before
// the next receipt.
int32_t add_receipt_row(CashRegisterFrontEnd& front, const ReceiptRow& row)
{
    if (row.row_number < 0)
        return 0;
    if (row.row_number > 0) {
        front.receipt_rows.push_back(line_of(front, row));
        return 0;
    }
    // An end row with no items before it makes no receipt, so an empty one never reaches the
    // archive.
    if (front.receipt_rows.empty())
        return 0;
    ReceiptRow end = row;
    front.receipt_header = header_of(end);
    return 1;
}

Result collect_receipt_batch(CashRegisterFrontEnd& front, ReceiptBatch& batch)
{
    front.receipt_rows.clear();
    for (;;) {
        // Reset before each call, so a driver that succeeds without filling the batch reads as
        // "nothing waiting" and the loop ends.
        batch.count = 0;
        Result taken = reg_next_receipt(&front.interface, &batch);
        if (failed(taken))
            return taken;
        if (batch.count == 0)
            return 0;
        for (int32_t n = 0; n < batch.count; ++n)
            if (add_receipt_row(front, batch.rows[n]) == 1)
                return 1;
    }
}

Result collect_receipts_job(CashRegisterFrontEnd& front)
{
    front.receipt_rows.clear();
    CursorAnimation busy{};
    bool animated = succeeded(OSInitCursorAnimation(&busy, 0, 16, 4, 0));
    if (animated)
        (void)OSSaveCursorForAnimation(&busy);
    Result result = 0;
    while ((result = collect_receipt_batch(front, front.receipt_batch)) == 1) {
        if (animated)
            (void)OSAnimateCursor(&busy);
        // Check first, then store: a failed check breaks out before the write, and the outer loop
        // goes on with the next receipt.
        for (uint16_t code : {uint16_t(db::check_only | uint16_t(db::RequestCode::add_card)),
                              uint16_t(db::RequestCode::add_record)}) {
            VDXRequest* request = receipt_request(front, code);
            Result status = request_not_appended;
            if (request) {
                (void)VDXProcessReq(request);
                // Destroying the request also yields its status, so the outcome is known only
                // after this call.
                status = VDXDestroyReq(request);
            }
            if (failed(status)) {
                show_lost_receipt(status);
                break;
            }
        }
        front.receipt_rows.clear();
    }
    report_lost_records(front);
    if (animated) {
        (void)OSEndCursorAnimation(&busy);
        (void)OSDisposeCursorAnimation(&busy);
    }
    if (failed(result))
        (void)OSAlert(alert_stop | alert_beep, "Operazione terminata con codice: %d",
                      static_cast<int32_t>(result));
    // The driver's error has been shown to the user above, so the caller gets 0 in either case.
    return 0;
}

} // namespace velto::cashreg
