#pragma once
// A sales receipt built row by row from what a cash register sends: sales and
// returns, cancellations, and discounts or surcharges on the last row or on the
// subtotal. Finding the article and checking the customer and agent read the
// archive; the caller does that and hands over what it found.

#include "business/article_codes.h"
#include "business/company_settings.h"

#include <optional>
#include <vector>

namespace velto::business {

// What the register reports for one row; the three words are the driver's own
// and are carried unchanged.
struct RegisterRow
{
    int32_t receipt_number = 0;
    int16_t row_number = 0;
    int16_t kind = 0; // 1 sale, 2 return, 3 cancels a sale, 4 to 6 on the last row, 7 to 9 on the subtotal,
                      // 10 drops the last row
    ArticleCode article_code;
    Quantity quantity;
    AmountPair amount;
    AmountPair second_amount;
    int32_t word_72 = 0;
    int32_t word_76 = 0;
    int16_t word_80 = 0;
};

struct ReceiptHeaderWords
{
    int16_t words[3] = {};
    FixedText<6> customer_code;
    FixedText<4> agent_code;
};

// The article a row's code names, as the caller found it.
struct SoldArticle
{
    ArticleCode code;
    bool priced_by_weight = false;
    Amount price; // in the working currency
};

struct ReceiptRow
{
    int32_t receipt_number = 0;
    int16_t row_number = 0;
    int16_t side = 0; // 2 a sale, 1 a return
    ArticleCode article_code;
    Quantity quantity;
    AmountPair amount;
    AmountPair second_amount;
    AmountPair unit_price;
    ReceiptHeaderWords header;
    int32_t word_72 = 0;
    int32_t word_76 = 0;
    int16_t word_80 = 0;
};

struct Receipt
{
    std::vector<ReceiptRow> sales;
    std::vector<ReceiptRow> returns;
    // Sales less returns, as the rows stand now.
    AmountPair total;
    AmountPair second_total;
};

enum class ReceiptMode
{
    start, // a new receipt: the rows and totals so far are dropped
    next,
};

// Adds one register row and answers its kind. A new receipt takes only sales and
// returns; a correction with no row to act on changes nothing.
int apply_receipt_row(const CompanySettings& company, ReceiptMode mode, const RegisterRow& row,
                      const ReceiptHeaderWords& header, const std::optional<SoldArticle>& article,
                      Receipt& receipt);

// The customer when it exists, else the fiscal meter's default one; the agent when it exists, else blank.
void settle_receipt_parties(ReceiptHeaderWords& header, bool customer_found, bool agent_found,
                            const FixedText<6>& meter_customer);

} // namespace velto::business
