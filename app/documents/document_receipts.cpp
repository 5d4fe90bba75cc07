/*
 * Finds one register receipt by its date, number and register and turns its lines into the sales a
 * document can take over. A scan of the receipts settles which one is meant; its detail lines then
 * go one at a time into a single receipt being built, whose sales are handed out with a heading.
 * Two helpers look up a sold article and work out its unit price without VAT.
 */
#include "app/documents/document_receipts.h"

#include "app/documents/document_rows.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "business/amounts.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "records/receipt.h"
#include "records/receipt_line.h"
#include "resources/documents/documents.h"

#include <cstring>

namespace velto {

namespace {

business::RegisterRow register_row(const ReceiptLine& line, int32_t receipt_number)
{
    business::RegisterRow row;
    row.receipt_number = receipt_number;
    row.row_number = line.row_number;
    row.kind = static_cast<int16_t>(line.operation);
    row.article_code = line.article_code;
    row.quantity = line.quantity;
    row.amount = line.amount;
    row.second_amount = line.net_amount;
    return row;
}

} // namespace

std::string receipt_heading(int16_t number, DayNumber date, int16_t register_number)
{
    char day[date_text_room] = "";
    DTFormatDate(date, day, date_with_separators);
    std::string text = "Scontrino n." + std::to_string(number) + " del " + day + " (Cassa " +
                       std::to_string(register_number) + ")";
    // The header's sample text is 37 characters long; receipt 12345 at register 3 fills exactly
    // 40, and one more digit loses the closing parenthesis.
    return text.substr(0, 40);
}

Result read_receipt_sales(const ReceiptWanted& wanted, ReceiptSales& out)
{
    // Cleared before anything can fail, so an error leaves no sales of an earlier call behind.
    out = {};
    Receipt::keys::by_date_number key{wanted.date, wanted.number};
    std::optional<Receipt> found;
    auto receipts = db::scan<Receipt>(Receipt::by_date_number.number, key.first(2));
    for (const Receipt& receipt : receipts.records()) {
        // The key sorts by date, then number, so the first receipt that differs ends the
        // candidates.
        if (receipt.date != wanted.date || receipt.number != wanted.number)
            break;
        // Two registers may give the same number on the same day, so the scan goes on until the
        // register matches too.
        if (receipt.register_number == wanted.register_number) {
            found = receipt;
            break;
        }
    }
    // Tested before the missing receipt, or a failed read would be reported as receipt not found.
    TRY(receipts.error());
    if (!found)
        return msg::receipt_not_found;
    business::CompanySettings company = company_settings();
    business::Receipt built;
    business::ReceiptHeaderWords header;
    header.customer_code = found->customer_code;
    header.agent_code = found->agent_code;
    bool first = true;
    TRY(db::for_each_detail<ReceiptLine>(found->header.id, [&](const ReceiptLine& line) {
        business::ReceiptMode mode = first ? business::ReceiptMode::start : business::ReceiptMode::next;
        first = false;
        (void)business::apply_receipt_row(company, mode, register_row(line, found->number), header,
                                          std::nullopt, built);
        return Result{0};
    }));
    out.heading = receipt_heading(found->number, found->date, found->register_number);
    out.sales = std::move(built.sales);
    return 0;
}

db::Found<Article> article_sold(std::string_view code)
{
    FixedText<16> key;
    key.assign_cut(code);
    uint16_t kind = company_state().status.cash_register_code_kind;
    int32_t key_number = kind == 1   ? Article::by_barcode.number
                         : kind == 3 ? Article::by_alternative_code.number
                                     : Article::by_code.number;
    return db::find<Article>(key_number, db::key_bytes(key.stored()));
}

// Divides first and takes the VAT off the single unit: 12.20 for 2 pieces at 22% is 6.10 each,
// less 1.10 of VAT, so 5.00.
AmountPair unit_price_out_of_vat(const business::CompanySettings& company, const AmountPair& amount,
                                 const Quantity& quantity, const Percent& vat_rate)
{
    return price_out_of_vat(company, business::divide_price_pair_by_quantity(company, amount, quantity),
                            vat_rate);
}

} // namespace velto
