#pragma once
// Maturities: the open instalments of an open item, and the order the maturity
// lists read them in.

#include "business/company_settings.h"
#include "records/installment.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::business {

// One instalment of an open item still to be paid or collected.
struct MaturityRecord
{
    DayNumber due_date;
    int number = 0;       // 1-based position among the item's instalments
    AmountPair scheduled; // the instalment as the schedule has it
    AmountPair open;      // the part still open, in the residual's sign
    int entry = 0;        // index of the item's entry in the report's list
    std::string document_number;
    std::string bank;  // the account's company bank, for the list by bank
    std::string party; // customer or supplier code
};

// The instalments of a schedule still open when `total` has come down to
// `balance`. Payments settle the earliest instalments first. The open amounts
// carry the balance's sign and add up to it, so that a credit note never comes
// out as an amount to pay.
std::vector<MaturityRecord> open_instalments(const CompanySettings& company,
                                             std::span<const Installment> schedule, const AmountPair& total,
                                             const AmountPair& balance);

// Document numbers in the order a clerk expects: 9 before 10, 10A after 10,
// letters without regard to case. Only the first `length` characters count.
int compare_document_numbers(std::string_view a, std::string_view b, size_t length = 10);

// Due date, then account, then document number.
bool maturity_before(const MaturityRecord& a, const MaturityRecord& b);
// Company bank, then due date, then document number.
bool bank_maturity_before(const MaturityRecord& a, const MaturityRecord& b);

} // namespace velto::business
