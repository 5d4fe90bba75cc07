#pragma once
// The money of a fiscal document: its rows summed by VAT code into eight
// lines with the general discount and the expenses, and the totals that
// follow (taxable, VAT, stamp duty, document total, margin, and what is paid
// by maturities or at once). The card, the posting and the procedures over
// stored documents all call these, so that a document totals the same
// wherever it is worked out.

#include "business/company_settings.h"
#include "business/instalments.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "platform/text/fixed_text.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace velto {
struct FiscalDocumentRow;
}

namespace velto::business {

inline constexpr int vat_summary_lines = 8;

// What the summary reads of a row.
struct SummaryRow
{
    FixedText<4> vat_code;
    AmountPair gross; // unit price by quantity
    AmountPair net;   // after the row discount and surcharge
    AmountPair unit_cost;
    Quantity quantity;
};

// Blanks, or the zero bytes of a code field never written, name no VAT code.
constexpr bool names_vat_code(const FixedText<4>& code)
{
    return code.view().find_first_not_of(std::string_view(" \0", 2)) != std::string_view::npos;
}

struct VatSummaryLine
{
    AmountPair goods_gross;
    AmountPair goods_net;
    AmountPair general_discount;
    AmountPair
        taxable; // goods_net less the general discount, plus the expenses on the one line that takes them
    AmountPair vat;
    FixedText<4> vat_code; // blank: unused; the used lines come first
    bool used() const { return names_vat_code(vat_code); }
};
using VatSummaryLines = std::array<VatSummaryLine, vat_summary_lines>;

// Which line takes the document's expenses; the company may set more than one.
enum ExpensesRule : uint16_t
{
    expenses_on_largest_taxable = 0x1,
    expenses_on_highest_rate = 0x2,
    expenses_on_company_code = 0x4,
};

// The VAT rate of a code of the VAT-codes table; zero for an unknown code.
using VatRates = std::function<Percent(std::string_view vat_code)>;

struct SummarySettings
{
    uint16_t expenses_rule = 0;
    FixedText<4> expenses_vat_code; // the company's, for expenses_on_company_code
    // Documents dated before 17 September 2011 put their expenses on "20".
    bool old_expenses_rate = false;
    // A warehouse causal that only moves VAT: the lines keep their VAT alone,
    // unless the program keeps their whole summary.
    bool vat_only = false;
    bool keep_summary_when_vat_only = false;
    // Where the expenses go when they need a line of the company's code: the
    // documents take the first free line, the orders the last.
    bool expenses_on_last_free_line = false;
};

inline constexpr Result too_many_vat_codes = -985;
inline constexpr Result no_line_for_expenses = -1;

struct VatSummary
{
    VatSummaryLines lines{};
    AmountPair total_cost;
    // The 0-based line that took the expenses, too_many_vat_codes, or
    // no_line_for_expenses. A caller that needs the summary whole (the
    // posting) refuses a negative result.
    Result result = 0;
};

VatSummary compute_vat_summary(const CompanySettings& company, std::span<const SummaryRow> rows,
                               std::string_view general_discount, const AmountPair& expenses,
                               DayNumber document_date, const SummarySettings& settings,
                               const VatRates& rates);

// A stored row as the summary reads it: its price step worked out again.
// None for a descriptive row or a row without a VAT code.
std::optional<SummaryRow> summary_row_of(const CompanySettings& company, const FiscalDocumentRow& row);

// An invoice deducted from the document: its taxable and VAT come off the
// totals when its VAT code is among the summary's.
struct DeductedAdvance
{
    AmountPair taxable;
    FixedText<4> vat_code;
    AmountPair vat;
    AmountPair total; // zero: no advance
};

// What the payment terms of the document say about its money.
struct DocumentTerms
{
    int payment_kind = 0; // 0: no terms
    int installment_count = 0;
    int first_installment_days = 0;
    PaymentTerms installments; // to spread the total over its maturities
};

// Payment kinds whose maturities carry stamp duty.
bool kind_carries_stamp_duty(int payment_kind);

enum class CarriedItemsPaid
{
    at_once,
    with_installments,
};

struct TotalsInput
{
    const VatSummary* summary = nullptr;
    std::array<DeductedAdvance, 2> advances{};
    std::array<AmountPair, 2> carried_items{}; // the open items carried into the document
    CarriedItemsPaid carried_items_paid = CarriedItemsPaid::at_once;
    AmountPair deposit_paid;
    AmountPair cash_on_delivery;
    bool charge_expenses = false;
    DocumentTerms terms;
    DayNumber document_date;
    // The duty as the document holds it, and whether it was worked out here
    // rather than typed: only a worked-out duty goes back to zero when it no
    // longer applies.
    AmountPair stamp_duty;
    bool stamp_duty_worked_out = false;
};

struct DocumentTotals
{
    AmountPair taxable;
    AmountPair vat;
    AmountPair stamp_duty;
    bool stamp_duty_worked_out = false;
    AmountPair total;
    AmountPair cost;
    Percent margin;
    AmountPair advances;      // the deducted invoices' totals
    AmountPair carried_items; // the carried open items' totals
    AmountPair by_maturities;
    AmountPair at_once;
};

DocumentTotals compute_document_totals(const CompanySettings& company, const TotalsInput& input);

struct PaymentSplit
{
    AmountPair by_maturities;
    AmountPair at_once;
};

// The part of the total paid by maturities and the part paid at once.
PaymentSplit compute_payment_split(const CompanySettings& company, const DocumentTerms& terms,
                                   CarriedItemsPaid carried_items_paid, const AmountPair& total,
                                   const AmountPair& carried_items, const AmountPair& deposit_paid,
                                   const AmountPair& cash_on_delivery);

} // namespace velto::business
