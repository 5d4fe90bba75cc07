/*
 * Turns one queued receipt into stock movements. The stored lines are first rebuilt into sales and
 * returns; then one transaction covers both postings and the advance of the last posted number.
 * The copy of the system status in memory follows only after the commit, so it never runs ahead of
 * the archive.
 */
#include "app/shell/receipt_posting.h"

#include "app/shell/articles.h"
#include "app/shell/company.h"
#include "app/shell/prompts.h"
#include "database/db.h"
#include "database/vdx.h"
#include "platform/core/text.h"
#include "records/receipt_line.h"
#include "records/system_status.h"

#include <utility>
#include <vector>

namespace velto {

using namespace literals;

namespace {

constexpr std::string_view receipt_not_posted = "Lo scontrino non è stato scaricato dal magazzino."_w;

ReceiptRowsPoster& poster()
{
    static ReceiptRowsPoster installed;
    return installed;
}

// A stored line as the register reported it: the amount without VAT is its second amount.
business::RegisterRow register_row(const ReceiptLine& line)
{
    business::RegisterRow row;
    row.receipt_number = line.master_id;
    row.row_number = line.row_number;
    row.kind = static_cast<int16_t>(line.operation);
    row.article_code = line.article_code;
    row.quantity = line.quantity;
    row.amount = line.amount;
    row.second_amount = line.net_amount;
    row.word_72 = line.lot_id;
    row.word_76 = line.order_id;
    row.word_80 = line.order_row_number;
    return row;
}

business::ReceiptHeaderWords header_words(const Receipt& receipt)
{
    business::ReceiptHeaderWords header;
    header.words[0] = receipt.number;
    header.words[1] = static_cast<int16_t>(receipt.date.count());
    // Exactly one `start` is passed, with the first line; the exchange leaves `next` for all later
    // ones, so the order of the lines matters.
    header.words[2] = receipt.register_number;
    header.customer_code = receipt.customer_code;
    header.agent_code = receipt.agent_code;
    return header;
}

// The receipt's rows as the register gave them; a failed read stops the posting.
Result rebuild(const Receipt& receipt, business::Receipt& built)
{
    business::ReceiptHeaderWords header = header_words(receipt);
    auto mode = business::ReceiptMode::start;
    return db::for_each_detail<ReceiptLine>(receipt.header.id, [&](const ReceiptLine& line) {
        // The first line is built with `start` and every later one with `next`, because the
        // exchange hands out the old mode and leaves the new one behind.
        Result row = build_receipt_row(std::exchange(mode, business::ReceiptMode::next), register_row(line),
                                       header, built);
        return failed(row) ? row : Result{0};
    });
}

Result post_side(std::span<const business::ReceiptRow> rows, const Receipt& receipt, StockSide side)
{
    // A side without rows succeeds even when no poster is installed, so a receipt of sales only
    // never needs the load side.
    if (rows.empty())
        return 0;
    Tag context = side == StockSide::unload ? Tag("SCAR") : Tag("CARI");
    Result posted = poster() ? poster()(rows, receipt, side) : Result{GEN_ERR_NOT_READY};
    if (failed(posted))
        show_write_failure(posted, context, receipt_not_posted);
    return failed(posted) ? posted : Result{0};
}

// The status as the server has it now, with the receipt as the last one posted.
Result advance_last_posted(int32_t receipt, SystemStatus& fresh)
{
    // Begins from the status in memory and has it brought up to date before comparing, since
    // another station may have advanced the number meanwhile.
    fresh = company_state().status;
    TRY(VDXUpdate_Local_Systatus(&fresh, sizeof fresh));
    // The number never goes back: with 120 stored, receipt 118 writes nothing, yet `fresh` still
    // carries the current status to the caller.
    if (receipt <= fresh.last_posted_receipt_number)
        return 0;
    fresh.last_posted_receipt_number = receipt;
    return VDXWrite_Systatus(&fresh, sizeof fresh);
}

} // namespace

void set_receipt_rows_poster(ReceiptRowsPoster installed)
{
    poster() = std::move(installed);
}

Result post_queued_receipt(int32_t receipt_id)
{
    db::Found<Receipt> receipt = db::find_by_id<Receipt>(receipt_id);
    if (!receipt) {
        // A receipt that cannot be read ends the round as a failed posting does, and says so.
        if (failed(receipt.error))
            show_write_failure(receipt.error, Tag("SCAR"), receipt_not_posted);
        // The error is 0 when the receipt is simply gone, so the caller passes over it as if it
        // were posted.
        return receipt.error;
    }
    business::Receipt built;
    // Reading comes before the transaction opens, so a line that cannot be rebuilt fails with no
    // stock touched.
    if (Result read = rebuild(*receipt, built); failed(read))
        return show_write_failure(read, Tag("SCAR"), receipt_not_posted), read;
    db::Transaction transaction;
    TRY(transaction.status());
    TRY(post_side(built.sales, *receipt, StockSide::unload));
    TRY(post_side(built.returns, *receipt, StockSide::load));
    SystemStatus status{};
    if (Result advanced = advance_last_posted(receipt_id, status); failed(advanced))
        return show_write_failure(advanced, Tag("SCAR"), receipt_not_posted), advanced;
    if (Result committed = transaction.commit(); failed(committed))
        return show_write_failure(committed, Tag("SCAR"), receipt_not_posted), committed;
    // Must stay after the commit: set earlier, a failed commit would leave memory naming a receipt
    // the archive does not count as posted.
    company_state().status = status;
    return 0;
}

} // namespace velto
