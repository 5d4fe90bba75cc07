#pragma once
// Money that follows from a document or a registration: non-deductible VAT,
// withholding and contributions on fees, collection charges, stamp duty,
// transport charges by brackets, depreciation parts, the VAT totals kept per
// customer and supplier, and VAT periods.

#include "business/company_settings.h"
#include "platform/dates/day_number.h"
#include "records/installment.h"

#include <optional>
#include <span>

namespace velto::business {

// The percentage of each half, at the amount decimals of its currency.
AmountPair percent_of_pair(const CompanySettings& company, const Percent& percentage, const AmountPair& base);

// The non-deductible part of a VAT amount in the working currency.
Amount compute_vat_amount(const CompanySettings& company, const Percent& non_deductible, const Amount& vat);
AmountPair compute_withholding(const CompanySettings& company, const Percent& rate,
                               const AmountPair& taxable);

struct FeeSplit
{
    AmountPair non_taxable;
    AmountPair taxable;
};
// Without a causal the whole fee is taxable.
FeeSplit split_fee_by_causal(const CompanySettings& company, const std::optional<Percent>& taxable_percentage,
                             const AmountPair& fee);

struct Contribution
{
    AmountPair total;
    AmountPair payee;
    AmountPair firm;
};
Contribution split_fee_contribution(const CompanySettings& company, const Percent& rate,
                                    const Percent& payee_share, const AmountPair& base);
// All zero without a causal.
Contribution split_fee_contribution_by_causal(const CompanySettings& company, const Percent& rate,
                                              const std::optional<Percent>& payee_share,
                                              const AmountPair& base);

enum class PaymentKind : int
{
    bank_receipt = 2,
    bill = 3,
    direct_debit = 8,
};
// The company's charge for each instalment; nothing for other kinds or modes.
std::optional<AmountPair> compute_collection_charges(const CompanySettings& company, int payment_kind,
                                                     int instalments, int charge_mode);
// Mode 2 by the company's brackets, otherwise per mille on bills.
AmountPair compute_stamp_duty(const CompanySettings& company, int duty_mode,
                              std::span<const Installment> instalments);
// By the first bracket whose euro threshold reaches the amount; nothing when none does.
std::optional<AmountPair> compute_bracket_charge(const CompanySettings& company, const AmountPair& amount);

struct DepreciationShares
{
    Percent normal, anticipated, accelerated;
    AmountPair amount;
};
struct DepreciationSplit
{
    Percent total_percentage;
    AmountPair normal, anticipated, accelerated;
};
DepreciationSplit split_depreciation_amount(const CompanySettings& company, const DepreciationShares& asset);

// p x q / 100, two decimals.
Percent scale_percentage(const Percent& p, const Percent& q);

// A customer's or supplier's VAT totals: taxable of list kinds 2, 3 and 4,
// then the VAT, each for the other year and the given year; then document counts.
#pragma pack(push, 1)
struct CfVatTotals
{
    struct Slot
    {
        Amount other_year;
        Amount given_year;
    };
    Slot slots[4];
    int16_t documents_other_year = 0;
    int16_t documents_given_year = 0;
};
#pragma pack(pop)
static_assert(sizeof(CfVatTotals) == 68);

enum CfVatFlags : int
{
    cf_vat_counts = 0x40,
    cf_vat_excluded = 0x200,
    cf_vat_counts_document = 0x1000,
};
struct CfVatEntry
{
    Amount taxable;
    Amount vat;
    DayNumber date;
    int registration_type = 0;
    int flags = 0;
    int vat_list_kind = 0;
    int sign = 1; // added when positive, subtracted otherwise; also the document count
};
void update_cf_vat_data(const CompanySettings& company, CfVatTotals& totals, const CfVatEntry& entry,
                        int given_year);

struct VatPeriod
{
    std::optional<int> month;   // monthly settlement
    std::optional<int> quarter; // quarterly settlement
    bool first_period = false;
};
VatPeriod get_vat_period(DayNumber date, bool monthly);

// Whole units, half away from zero, scale 0: amounts filed in whole euros.
Amount round_amount_to_units(const Amount& amount);

// msg::direct_debit_not_enabled when direct-debit terms meet a customer not enabled for them; the
// customer's direct-debit field is absent when the customer was not found.
[[nodiscard]] Result check_rid_payment(int payment_kind, std::optional<int> customer_direct_debit);

} // namespace velto::business
