/*
 * Works out amounts that follow from documents and registrations, such as percentages, fee splits,
 * stamp duty, depreciation parts and VAT totals. Amounts mostly travel as lire and euro pairs, and
 * each half is computed from its own base, not converted from the other. Where an amount is
 * divided into parts, one part is found by subtraction or takes the rounding remainder, so that
 * the parts add up to the whole. No state is kept between calls; update_cf_vat_data writes into
 * totals its caller passes in.
 */
#include "business/charges.h"

#include "business/amounts.h"
#include "business/exact.h"
#include "resources/shell/messages.h"

namespace velto::business {

AmountPair percent_of_pair(const CompanySettings& company, const Percent& percentage, const AmountPair& base)
{
    return {compute_percent_lire(company, percentage, base.lire),
            compute_percent_euro(company, percentage, base.euro)};
}

namespace {

AmountPair times_count(const CompanySettings& company, const AmountPair& each, int count)
{
    Amount n(count, 0);
    return {times(each.lire, n, company.decimals.lire_amounts, Rounding::half_up),
            times(each.euro, n, company.decimals.euro_amounts, Rounding::half_up)};
}

} // namespace

Amount compute_vat_amount(const CompanySettings& company, const Percent& non_deductible, const Amount& vat)
{
    if (vat.is_zero())
        return Amount(0, company.working_amount_decimals());
    return compute_percent_of_price(company, non_deductible, vat, false);
}

AmountPair compute_withholding(const CompanySettings& company, const Percent& rate, const AmountPair& taxable)
{
    return percent_of_pair(company, rate, taxable);
}

FeeSplit split_fee_by_causal(const CompanySettings& company, const std::optional<Percent>& taxable_percentage,
                             const AmountPair& fee)
{
    // An absent percentage makes the whole fee taxable, while a percentage of 0 makes none of it
    // taxable.
    if (!taxable_percentage)
        return {{}, fee};
    AmountPair taxable = percent_of_pair(company, *taxable_percentage, fee);
    return {subtract_amount_pair_from(company, fee, taxable), taxable};
}

// The payee's share is a percentage of the contribution, not of the base, and the firm bears the
// rest. At two decimals, 30% of 1000 is 300.00; a payee share of 33.33% is 99.99, leaving the firm
// 200.01.
Contribution split_fee_contribution(const CompanySettings& company, const Percent& rate,
                                    const Percent& payee_share, const AmountPair& base)
{
    AmountPair total = percent_of_pair(company, rate, base);
    AmountPair payee = percent_of_pair(company, payee_share, total);
    AmountPair firm = subtract_amount_pair_from(company, total, payee);
    return {add_amount_pair_to(company, payee, firm), payee, firm};
}

Contribution split_fee_contribution_by_causal(const CompanySettings& company, const Percent& rate,
                                              const std::optional<Percent>& payee_share,
                                              const AmountPair& base)
{
    if (!payee_share)
        return {};
    return split_fee_contribution(company, rate, *payee_share, base);
}

std::optional<AmountPair> compute_collection_charges(const CompanySettings& company, int payment_kind,
                                                     int instalments, int charge_mode)
{
    if (charge_mode != 2)
        return std::nullopt;
    const CollectionCharges& charges = company.collection_charges;
    switch (static_cast<PaymentKind>(payment_kind)) {
    case PaymentKind::bank_receipt:
        return times_count(company, charges.bank_receipt, instalments);
    case PaymentKind::bill:
        return times_count(company, charges.bill, instalments);
    case PaymentKind::direct_debit:
        return times_count(company, charges.direct_debit, instalments);
    }
    return std::nullopt;
}

namespace {

// The first bracket in stored order whose threshold reaches the amount wins, so brackets must be
// in ascending order. An amount equal to a threshold belongs to that bracket; one above them all
// has no duty.
Amount bracket_duty(const CompanySettings& company, const Amount& amount, bool euro)
{
    for (const StampBracket& b : company.stamp_brackets) {
        const Amount& threshold = euro ? b.threshold.euro : b.threshold.lire;
        if (threshold >= amount)
            return euro ? b.duty.euro : b.duty.lire;
    }
    return Amount{};
}

// Per mille, cut down to whole euros or hundreds of lire.
Amount per_mille_duty(const CompanySettings& company, const Amount& amount, bool euro)
{
    const Percent& rate = company.bill_stamp_per_mille;
    // The product keeps all decimals of both factors, so nothing is lost before the division;
    // 1290.00 at 12 per mille gives 15.48, cut to 15 euros.
    Amount product = times(amount, rate, amount.scale() + rate.scale(), Rounding::toward_zero);
    Amount duty = over(product, Amount(1000, 0), product.scale(), Rounding::toward_zero);
    Amount unit = euro ? Amount(1, 0) : Amount(100, 0);
    duty = round_amount_to_step(StepRounding::down, duty, unit);
    return at(duty, company.amount_decimals(euro ? Currency::euro : Currency::lire));
}

// The duty is due on the instalment with its own duty added, which may reach the next bracket.
Amount instalment_duty(const CompanySettings& company, int mode, const Amount& amount, bool euro)
{
    auto duty_of = [&](const Amount& a) {
        return mode == 2 ? bracket_duty(company, a, euro) : per_mille_duty(company, a, euro);
    };
    // With brackets of duty 2 up to 100 and 4 up to 200, an amount of 99 first gives 2, then 101
    // gives 4. The duty is added once, not repeated until it settles.
    return duty_of(amount + duty_of(amount));
}

} // namespace

AmountPair compute_stamp_duty(const CompanySettings& company, int duty_mode,
                              std::span<const Installment> instalments)
{
    AmountPair total;
    for (const Installment& i : instalments) {
        AmountPair duty{instalment_duty(company, duty_mode, i.amount.lire, false),
                        instalment_duty(company, duty_mode, i.amount.euro, true)};
        total = add_amount_pair_to(company, total, duty);
    }
    return total;
}

std::optional<AmountPair> compute_bracket_charge(const CompanySettings& company, const AmountPair& amount)
{
    for (const TransportBracket& b : company.transport_brackets) {
        // The euro threshold picks the bracket for both halves; the lire threshold is not
        // consulted. A nonzero fixed charge takes precedence over the percentage.
        if (b.threshold.euro < amount.euro)
            continue;
        if (is_amount_pair_nonzero(b.fixed_charge))
            return b.fixed_charge;
        return percent_of_pair(company, b.percentage, amount);
    }
    return std::nullopt;
}

namespace {

AmountPair part_of(const CompanySettings& company, const AmountPair& amount, const Percent& share,
                   const Percent& whole)
{
    auto one = [&](const Amount& a, int decimals) {
        Amount product = times(a, share, a.scale() + share.scale(), Rounding::toward_zero);
        return over(product, whole, decimals, Rounding::half_up);
    };
    return {one(amount.lire, company.decimals.lire_prices), one(amount.euro, company.decimals.euro_prices)};
}

} // namespace

DepreciationSplit split_depreciation_amount(const CompanySettings& company, const DepreciationShares& asset)
{
    DepreciationSplit out;
    out.total_percentage = asset.normal + asset.anticipated + asset.accelerated;
    // With nothing beyond the normal share the whole amount is normal; this also keeps a total of
    // zero from reaching the division in part_of.
    if (out.total_percentage <= asset.normal) {
        out.normal = asset.amount;
        return out;
    }
    out.normal = part_of(company, asset.amount, asset.normal, out.total_percentage);
    out.anticipated = part_of(company, asset.amount, asset.anticipated, out.total_percentage);
    // The last part in use absorbs the rounding difference. At two decimals, 100.00 in three equal
    // shares gives 33.33 each, 99.99 in all, so the last becomes 33.34.
    AmountPair* last = &out.anticipated;
    if (!asset.accelerated.is_zero()) {
        out.accelerated = part_of(company, asset.amount, asset.accelerated, out.total_percentage);
        last = &out.accelerated;
    }
    AmountPair parts{out.normal.lire + out.anticipated.lire + out.accelerated.lire,
                     out.normal.euro + out.anticipated.euro + out.accelerated.euro};
    *last = {last->lire + (asset.amount.lire - parts.lire), last->euro + (asset.amount.euro - parts.euro)};
    return out;
}

Percent scale_percentage(const Percent& p, const Percent& q)
{
    // 33.33 by 50 gives 1666.5000, then 16.665, rounded half up to 16.67.
    Amount product = times(resize<8>(p), q, 4, Rounding::toward_zero);
    return resize<4>(over(product, Amount(100, 0), 2, Rounding::half_up));
}

namespace {

// Kinds 5 and 6 are totalled with kind 2, and kind 7 with kind 3; others keep their number.
int slot_of_list_kind(int kind)
{
    if (kind == 5 || kind == 6)
        return 2;
    if (kind == 7)
        return 3;
    return kind;
}

void add_to(const CompanySettings& company, Amount& total, const Amount& amount, bool add)
{
    total = add ? add_amount_to(company, total, amount) : subtract_amount_from(company, total, amount);
}

} // namespace

void update_cf_vat_data(const CompanySettings& company, CfVatTotals& totals, const CfVatEntry& entry,
                        int given_year)
{
    bool given = entry.date.date().year == given_year;
    auto year = [given](CfVatTotals::Slot& slot) -> Amount& {
        return given ? slot.given_year : slot.other_year;
    };
    bool counts =
        (entry.flags & cf_vat_counts) && !(entry.flags & cf_vat_excluded) && entry.registration_type != 3;
    // Kind 2 lands in slot 0 and kind 4 in slot 2, while the VAT of all three goes to slot 3. A
    // kind outside that range adds neither taxable nor VAT.
    int kind = slot_of_list_kind(entry.vat_list_kind);
    if (counts && kind >= 2 && kind <= 4) {
        add_to(company, year(totals.slots[kind - 2]), entry.taxable, entry.sign > 0);
        add_to(company, year(totals.slots[3]), entry.vat, entry.sign > 0);
    }
    // The document count has its own flag, so an entry left out of the VAT totals can still be
    // counted; a negative sign lowers the count.
    if (entry.registration_type == 2 && (entry.flags & cf_vat_counts_document)) {
        int16_t& documents = given ? totals.documents_given_year : totals.documents_other_year;
        documents = static_cast<int16_t>(documents + entry.sign);
    }
}

// May gives quarter (5 - 1) / 3 + 1 = 2. Only one of month and quarter is set, and the first
// period is January or the first quarter.
VatPeriod get_vat_period(DayNumber date, bool monthly)
{
    int month = date.date().month;
    VatPeriod out;
    if (monthly)
        out.month = month;
    else
        out.quarter = (month - 1) / 3 + 1;
    out.first_period = month <= (monthly ? 1 : 3);
    return out;
}

Amount round_amount_to_units(const Amount& amount)
{
    return at(amount, 0, Rounding::half_up);
}

Result check_rid_payment(int payment_kind, std::optional<int> customer_direct_debit)
{
    // An absent customer field passes the check, and 2 is the one value accepted as enabled.
    if (payment_kind == static_cast<int>(PaymentKind::direct_debit) && customer_direct_debit &&
        *customer_direct_debit != 2)
        return msg::direct_debit_not_enabled;
    return 0;
}

} // namespace velto::business
