#pragma once
// The VAT of a period as the journal holds it: each register's entries read
// once, their VAT rows added up by register and VAT code, the deferred and
// cash-accounting VAT that falls due, the takings to ventilate and the
// purchases of goods for resale. The settlement and the register print read
// the journal through these routines.

#include "business/company_settings.h"
#include "business/vat_settlement.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"
#include "records/vat_code.h"
#include "records/vat_register.h"
#include "records/vat_register_summary.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velto {

// The half of a pair in the currency worked in.
Amount& working_half(AmountPair& pair);
const Amount& working_half(const AmountPair& pair);

// The VAT codes the rows name, read once each.
class VatCodes
{
public:
    // Empty when the table lacks the code.
    const std::optional<VatCode>& find(std::string_view code);
    Percent rate(std::string_view code);
    bool out_of_scope(std::string_view code);
    bool requires_reverse_charge(std::string_view code);
    // The first read of the table that failed: what was worked out with it is wrong.
    Result error() const { return error_; }

private:
    std::map<std::string, std::optional<VatCode>, std::less<>> codes_;
    Result error_ = 0;
};

using RegisterCode = std::string;
using VatCodeKey = std::pair<RegisterCode, std::string>; // register and VAT code
using VatTotalsByCode = std::map<VatCodeKey, business::VatRowTotals>;

// One VAT row of an entry, as the accumulation takes it.
business::VatRowInput vat_row_input(const JournalEntry& entry, const JournalRow& row, VatCodes& codes);
// The account a row of a purchase register books the goods on.
std::string_view row_account(const JournalEntry& entry, const JournalRow& row);
bool is_resale_account(std::string_view account);

// What one register gave the period.
struct RegisterVat
{
    VatRegister record{};
    Amount vat;     // net of the non-deductible part
    Amount taxable; // neither intra-EU nor out of scope
    Amount eu_taxable;
    Amount deferred_registered;
    Amount deferred_due;
    Amount cash_registered;
    Amount cash_due;
    Amount split_payment_vat;
};

// A register's VAT summed from its summary records. The intra-EU,
// self-invoice and out-of-scope amounts are no ordinary taxable amount: they
// leave it when the sum is taken.
class RegisterSummaries
{
public:
    explicit RegisterSummaries(const VatRegister& reg);
    // `with_year` adds a progressive's annual pairs to its period ones.
    void add(const VatRegisterSummary& s, bool with_year = false);
    // The taxable amount before the others leave it, such as a ventilation register's takings.
    void set_taxable(const Amount& taxable) { vat_.taxable = taxable; }
    RegisterVat sum() const;

private:
    RegisterVat vat_;
    Amount intra_eu_, self_invoice_, out_of_scope_;
};

struct PeriodVat
{
    std::vector<RegisterVat> registers; // in the table's order
    VatTotalsByCode ordinary;
    VatTotalsByCode intra_eu;
    std::vector<business::ResalePurchase> purchases; // of the year, with the period's
    Amount takings_to_ventilate;
    bool twelve_month_due = false; // cash-accounting VAT older than a year falls due
    int32_t entries_read = 0;
};

struct PeriodRequest
{
    DayNumber from, to;
    DayNumber twelve_month_cutoff;       // null: no twelve-month rule
    std::optional<std::string> activity; // only the registers of this activity
    std::function<bool(int32_t)> step;   // the progress, false to stop
    // Takings count only after the register's last final print, which has
    // already added the earlier ones to the running progressives.
    bool takings_after_printed = false;
};

// The rows of the journal's entries of a period by entry, in their order: one
// walk of the rows by date, where reading each entry's rows apart would cost a
// look-up a row.
using RowsByEntry = std::unordered_map<int32_t, std::vector<JournalRow>>;
Result rows_of_period(DayNumber from, DayNumber to, RowsByEntry& out);

// The stored purchases for resale of a year's settlements up to the one of
// that number, by VAT code.
Result stored_resale_purchases(std::vector<business::ResalePurchase>& out, int16_t year, VatCodes& codes,
                               int32_t up_to_settlement = INT32_MAX);

// The deferred and cash-accounting VAT collected in a period, by register
// code: one walk of the collection rows, whatever the count of registers.
Result collected_vat_by_register(DayNumber from, DayNumber to,
                                 std::map<std::string, Amount, std::less<>>& out);

// The deferred VAT of a period as the deferred-VAT archive holds it: the
// documents with their VAT date in it, and the collections dated in it.
struct DeferredArchiveVat
{
    Amount sales_registered, sales_due, purchase_registered, purchase_due;
};
Result deferred_archive_vat(DayNumber from, DayNumber to, DeferredArchiveVat& out);

// print_stopped when `step` said stop; a failed read ends it.
Result gather_period_vat(const PeriodRequest& request, PeriodVat& out);

} // namespace velto
