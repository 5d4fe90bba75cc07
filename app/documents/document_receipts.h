#pragma once
// A receipt taken into a document: the customer who paid at the register
// asks for an invoice. The receipt is found by its date, number and register,
// its lines give the items sold, and each item becomes a row at its price out
// of VAT. The goods moved with the receipt; the document made from it moves
// none again.

#include "business/company_settings.h"
#include "business/receipt_rows.h"
#include "database/db.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "records/article.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

struct ReceiptWanted
{
    int16_t number = 0;
    DayNumber date;
    int16_t register_number = 0;
};

struct ReceiptSales
{
    std::string heading; // the descriptive row that names the receipt
    std::vector<business::ReceiptRow> sales;
};

// The receipt of that register with that date and number, its sales less what
// was cancelled or discounted; msg::receipt_not_found when there is none.
[[nodiscard]] Result read_receipt_sales(const ReceiptWanted& wanted, ReceiptSales& out);

// "Scontrino n.12 del 05/05/17 (Cassa 3)", cut at 40 characters.
std::string receipt_heading(int16_t number, DayNumber date, int16_t register_number);

// The article an item's code names by the code the company's registers use:
// its barcode, its alternative code or its own code; a failed read in `error`.
db::Found<Article> article_sold(std::string_view code);

// The unit price out of VAT of an item sold for `amount`, VAT included, over `quantity`.
AmountPair unit_price_out_of_vat(const business::CompanySettings& company, const AmountPair& amount,
                                 const Quantity& quantity, const Percent& vat_rate);

} // namespace velto
