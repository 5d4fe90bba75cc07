/*
 * Works out a period's VAT by register from the journal, the collections of deferred VAT and the
 * stored purchases for resale. gather_period_vat leads: it loads the stored purchases, the VAT
 * falling due and the period's journal rows, then walks each register's entries and joins them to
 * their rows by entry id. One VatCodes cache serves the whole run and keeps its first read error,
 * which is returned at the end. The remaining functions give the same kind of figures from stored
 * summaries or from the deferred archive, and working_half picks the currency wherever an amount
 * is stored in both.
 */
#include "app/vat/period_vat.h"

#include "app/print/print_run.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "database/db.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/record_support.h"
#include "records/resale_purchases.h"

#include <algorithm>
#include <unordered_map>

namespace velto {

namespace {

// Read for every row, so from the status itself rather than through the whole settings.
bool in_euro()
{
    // The year being worked in decides: with previous_year set, that year's currency applies even
    // if the current year has another.
    const CompanyState& state = company_state();
    uint16_t currency =
        state.previous_year ? state.status.previous_year_currency : state.status.current_year_currency;
    return currency == static_cast<uint16_t>(business::Currency::euro);
}

// Zero at the company's working decimals, the starting value of the sums in this file.
Amount zero_amount()
{
    return Amount(0, company_settings().working_amount_decimals());
}

} // namespace

// Returns a reference into the pair, so a caller can write through it. It must not be kept longer
// than the pair.
Amount& working_half(AmountPair& pair)
{
    return in_euro() ? pair.euro : pair.lire;
}

const Amount& working_half(const AmountPair& pair)
{
    return in_euro() ? pair.euro : pair.lire;
}

// Codes are read from the table once and then served from the map. A missing code is stored too,
// as an empty optional, so it isn't searched for again at every row.
const std::optional<VatCode>& VatCodes::find(std::string_view code)
{
    auto found = codes_.find(code);
    if (found != codes_.end())
        return found->second;
    VatCode probe{};
    probe.code.assign_cut(code);
    db::Found<VatCode> read = db::find<VatCode>(VatCode::by_code.number, db::key_bytes(probe.code.stored()));
    // The first failure is kept and later ones don't replace it. The lookup itself goes on, so
    // whoever uses the cache has to check its error when done.
    if (failed(read.error) && succeeded(error_))
        error_ = read.error;
    return codes_.emplace(std::string(code), read.record).first->second;
}

// A missing code has the default Percent, so callers need no test of their own.
Percent VatCodes::rate(std::string_view code)
{
    const std::optional<VatCode>& found = find(code);
    return found ? found->rate : Percent{};
}

// A code missing from the table counts as out of scope, as the lists take it.
bool VatCodes::out_of_scope(std::string_view code)
{
    const std::optional<VatCode>& found = find(code);
    return !found || found->vat_list_kind == VatCode::VatListKind::out_of_scope;
}

// A missing code requires none, though out_of_scope() answers yes for it.
bool VatCodes::requires_reverse_charge(std::string_view code)
{
    const std::optional<VatCode>& found = find(code);
    return found && found->reverse_charge_required == YesNo::yes;
}

// The side comes from the entry's flag and holds for all its VAT rows. vat_row_input instead picks
// the amount by the row's own credit flag, and the two are not interchangeable.
std::string_view row_account(const JournalEntry& entry, const JournalRow& row)
{
    bool credit = entry.flags.has(JournalEntry::Flags::credit_side_vat_rows);
    return credit ? row.credit_account.view() : row.debit_account.view();
}

bool is_resale_account(std::string_view account)
{
    // Without this test a row with no account would match any unfilled place in the list of resale
    // accounts.
    if (account.empty())
        return false;
    for (const auto& resale : company_state().fixed.resale_goods_accounts)
        if (resale.view() == account)
            return true;
    return false;
}

// Gathers what the business rules need to know of a row from four places: the row, its entry, the
// VAT code and the company's fixed causals.
business::VatRowInput vat_row_input(const JournalEntry& entry, const JournalRow& row, VatCodes& codes)
{
    const FixedCodes& fixed = company_state().fixed;
    bool credit = row.flags.has(JournalRow::Flags::credit_side);
    // An unset fixed causal matches nothing. Otherwise entries with no causal would pass for
    // self-invoices or reverse charge.
    auto causal_is = [&](const auto& code) { return !code.empty() && code == entry.causal_code; };
    return {.taxable = row.taxable,
            .vat = row.vat,
            .amount = credit ? row.credit_amount : row.debit_amount,
            .regime = static_cast<int>(entry.vat_management),
            .code_requires_reverse_charge = codes.requires_reverse_charge(row.vat_code.view()),
            .intra_eu_row = row.flags.has(JournalRow::Flags::intra_eu),
            .eu_self_invoice = causal_is(fixed.eu_mirror_causal_code) && !entry.foreign_supplier_code.empty(),
            .reverse_charge_causal = causal_is(fixed.reverse_charge_causal_code),
            .self_invoice_causal = causal_is(fixed.self_invoice_causal_code)};
}

// Reads the period's rows in one scan and groups them by entry, so that the registers' walk needs
// no read per entry. Rows are chosen by their own registration date, both ends included, and are
// added to whatever `out` holds.
Result rows_of_period(DayNumber from, DayNumber to, RowsByEntry& out)
{
    JournalRow probe{};
    probe.registration_date = from;
    auto scan = db::scan<JournalRow>(JournalRow::by_registration_date.number,
                                     key_prefix(JournalRow::by_registration_date, probe, 1));
    for (const JournalRow& row : scan.records()) {
        if (row.registration_date > to)
            break;
        out[row.master_id].push_back(row);
    }
    // The scan follows the date key, which doesn't promise the order of rows inside an entry, so
    // each group is put in row order.
    for (auto& [entry, rows] : out)
        std::sort(rows.begin(), rows.end(),
                  [](const JournalRow& a, const JournalRow& b) { return a.row_number < b.row_number; });
    return scan.error();
}

// Adds up the stored purchases of a VAT year by code, up to and including the given settlement.
// Settlements of 500.00 and 300.00 for one code give a year_amount of 800.00, while period_amount
// stays zero for the caller to fill.
Result stored_resale_purchases(std::vector<business::ResalePurchase>& purchases, int16_t year,
                               VatCodes& codes, int32_t up_to_settlement)
{
    purchases.clear();
    const auto& key = ResalePurchases::by_vat_code_settlement_number;
    return db::each<ResalePurchases>(key.number, [&](const ResalePurchases& stored) {
        // Settlement number 0 holds the register print's progressives, not a settlement, and would
        // count the same purchases twice.
        if (stored.settlement_number == 0 || stored.settlement_number > up_to_settlement ||
            stored.vat_year != year)
            return;
        std::string code(stored.vat_code.view());
        auto found = std::find_if(purchases.begin(), purchases.end(),
                                  [&](const business::ResalePurchase& p) { return p.vat_code == code; });
        if (found == purchases.end())
            found = purchases.insert(purchases.end(), {code, zero_amount(), codes.rate(code), zero_amount()});
        found->year_amount += working_half(stored.taxable);
    });
}

namespace {

// The collection rows of the deferred VAT dated in a period, in their order.
template <class Visit>
Result for_each_collection(DayNumber from, DayNumber to, Visit visit)
{
    DeferredVatRow probe{};
    probe.payable_date = from;
    auto scan = db::scan<DeferredVatRow>(DeferredVatRow::by_payable_date.number,
                                         key_prefix(DeferredVatRow::by_payable_date, probe, 1));
    for (const DeferredVatRow& row : scan.records()) {
        if (row.payable_date > to)
            break;
        // The lower bound is tested as well as used to start the scan, so a row dated before
        // `from` is never visited.
        if (row.payable_date >= from)
            visit(row);
    }
    return scan.error();
}

// The VAT falling due in the period by register, from one walk of the
// collection rows and one of the documents, whatever the count of registers.
struct DueVat
{
    // The two amounts are kept apart by the kind of document. `twelve_month` tells that some of
    // the cash amount fell due by the cutoff and not by collection.
    Amount deferred, cash;
    bool twelve_month = false;
};

// gather() must run before of() or each(), and once per object, since it adds to the amounts
// already there.
class DueByRegister
{
public:
    Result gather(const PeriodRequest& request)
    {
        TRY(collections(request));
        // A null cutoff turns the twelve-month rule off, and only collections count.
        return request.twelve_month_cutoff.is_null() ? Result{0} : twelve_month(request);
    }
    // A register with nothing due gets zeros and isn't added to the map.
    DueVat of(std::string_view code) const
    {
        auto found = due_.find(std::string(code));
        return found == due_.end() ? DueVat{zero_amount(), zero_amount()} : found->second;
    }
    // Visits in the order of a hash map, which is none in particular. A caller that needs an order
    // must make its own.
    template <class Visit>
    void each(Visit visit) const
    {
        for (const auto& [code, due] : due_)
            visit(code, due);
    }

private:
    // The first use of a register creates its zeros, so the callers can add straight away.
    DueVat& due(std::string_view code)
    {
        return due_.try_emplace(std::string(code), DueVat{zero_amount(), zero_amount()}).first->second;
    }
    // Several collections often belong to one document, so each is looked up once and remembered,
    // found or not. The pointer stays valid as the map grows, because an unordered_map doesn't
    // move its elements.
    const DeferredVat* document(int32_t id)
    {
        auto found = documents_.find(id);
        if (found == documents_.end())
            found = documents_.emplace(id, db::find_by_id<DeferredVat>(id).record).first;
        return found->second ? &*found->second : nullptr;
    }
    Result collections(const PeriodRequest& request)
    {
        return for_each_collection(request.from, request.to, [&](const DeferredVatRow& row) {
            const DeferredVat* doc = document(row.master_id);
            if (!doc)
                return;
            DueVat& due = this->due(doc->vat_register_code.view());
            bool cash = doc->kind == DeferredVat::Kind::cash_accounting;
            (cash ? due.cash : due.deferred) += working_half(row.vat);
        });
    }
    // Adds the balance still open on cash-accounting documents dated up to the cutoff, that day
    // included. It comes on top of the collections: VAT of 220.00 with 100.00 collected in the
    // period has a balance of 120.00, so 220.00 falls due in all.
    Result twelve_month(const PeriodRequest& request)
    {
        auto scan = db::scan<DeferredVat>(DeferredVat::by_vat_date.number);
        for (const DeferredVat& doc : scan.records()) {
            // The scan starts at the oldest document, because an open balance counts however old
            // it is, and stops at the first date past the cutoff.
            if (doc.vat_date > request.twelve_month_cutoff)
                break;
            if (doc.kind != DeferredVat::Kind::cash_accounting || doc.balance.euro.is_zero())
                continue;
            DueVat& due = this->due(doc.vat_register_code.view());
            due.twelve_month = true;
            due.cash += working_half(doc.balance);
        }
        return scan.error();
    }

    std::unordered_map<std::string, DueVat> due_;
    std::unordered_map<int32_t, std::optional<DeferredVat>> documents_;
};

// Sums the journal entries of one register per call of walk(). Register figures go into the
// RegisterVat passed in, while totals by code, takings and purchases build up in `out_` across all
// the calls.
class RegisterWalk
{
public:
    RegisterWalk(const PeriodRequest& request, PeriodVat& out, VatCodes& codes, const RowsByEntry& rows)
        : request_(request), out_(out), codes_(codes), rows_(rows), settings_(company_settings()),
          zero_(zero_amount())
    {}

    Result walk(RegisterVat& reg)
    {
        JournalEntry probe{};
        probe.vat_register_code = reg.record.code;
        probe.registration_date = request_.from;
        auto scan = db::scan<JournalEntry>(
            JournalEntry::by_vat_register_code_registration_date_vat_protocol.number,
            key_prefix(JournalEntry::by_vat_register_code_registration_date_vat_protocol, probe, 2));
        for (const JournalEntry& entry : scan.records()) {
            // Both tests are needed: the scan starts at this register and date but would run on
            // into later dates and then the next register.
            if (entry.vat_register_code != reg.record.code || entry.registration_date > request_.to)
                break;
            ++out_.entries_read;
            auto rows = rows_.find(entry.header.id);
            // An entry with no rows in the period is still counted in entries_read.
            if (rows == rows_.end())
                continue;
            for (const JournalRow& row : rows->second)
                if (row.flags.has(JournalRow::Flags::vat_row))
                    add_row(reg, entry, row);
        }
        return scan.error();
    }

private:
    void add_row(RegisterVat& reg, const JournalEntry& entry, const JournalRow& row)
    {
        using Kind = VatRegister::Kind;
        // Rows kept out of the register never reach the VAT totals. In a takings register they
        // count gross for ventilation: taxable 100.00 and VAT 22.00 add 122.00.
        if (row.flags.has(JournalRow::Flags::not_in_register)) {
            if (reg.record.kind == Kind::ventilated_takings && takings_count(reg, entry))
                out_.takings_to_ventilate += row.taxable + row.vat;
            return;
        }
        business::VatRowInput input = vat_row_input(entry, row, codes_);
        // Only deductible VAT enters the register's sums: 220.00 with 88.00 non-deductible adds
        // 132.00.
        Amount deductible = row.vat - business::non_deductible_of(input);
        reg.vat += deductible;
        auto regime = static_cast<business::VatRegime>(input.regime);
        // The amounts by regime are parts of reg.vat, which keeps the full sum. Whoever wants VAT
        // without them has to subtract.
        if (regime == business::VatRegime::split_payment)
            reg.split_payment_vat += deductible;
        if (regime == business::VatRegime::deferred)
            reg.deferred_registered += deductible;
        if (regime == business::VatRegime::cash_accounting)
            reg.cash_registered += deductible;
        bool eu_entry = entry.flags.has(JournalEntry::Flags::intra_eu);
        // The entry's flag chooses the set of totals, but the row's own flag, below, decides where
        // its taxable amount goes.
        VatTotalsByCode& totals = eu_entry ? out_.intra_eu : out_.ordinary;
        business::accumulate_vat_row(settings_, totals[{reg.record.code.str(), row.vat_code.str()}], input);
        if (input.intra_eu_row) {
            // A self-invoiced intra-EU row adds to neither taxable sum here, though its VAT is
            // already in reg.vat.
            if (!input.eu_self_invoice)
                reg.eu_taxable += row.taxable;
        } else if (!codes_.out_of_scope(row.vat_code.view())) {
            reg.taxable += row.taxable;
        }
        // Counts the taxable amount toward the resale purchases when the row's account is one of
        // the company's resale accounts, whatever VAT code it has.
        if (reg.record.kind == Kind::purchases && is_resale_account(row_account(entry, row)))
            add_purchase(row);
    }
    bool takings_count(const RegisterVat& reg, const JournalEntry& entry) const
    {
        // With takings_after_printed set, takings up to and including the register's last printed
        // date are left out.
        return !request_.takings_after_printed || reg.record.last_printed_date < entry.registration_date;
    }
    // The list already holds the stored settlements of the year, so a row raises both amounts:
    // with 800.00 stored, a row of 100.00 gives 900.00 for the year and 100.00 for the period.
    void add_purchase(const JournalRow& row)
    {
        std::string code(row.vat_code.view());
        auto found = std::find_if(out_.purchases.begin(), out_.purchases.end(),
                                  [&](const business::ResalePurchase& p) { return p.vat_code == code; });
        if (found == out_.purchases.end())
            found = out_.purchases.insert(out_.purchases.end(), {code, zero_, codes_.rate(code), zero_});
        found->year_amount += row.taxable;
        found->period_amount += row.taxable;
    }

    const PeriodRequest& request_;
    PeriodVat& out_;
    VatCodes& codes_;
    const RowsByEntry& rows_;
    business::CompanySettings settings_;
    Amount zero_;
};

// The zeros are given by position, one for each Amount after the record. An Amount added to
// RegisterVat needs one more here.
RegisterVat zero_register(const VatRegister& record)
{
    Amount zero = zero_amount();
    return {record, zero, zero, zero, zero, zero, zero, zero, zero};
}

} // namespace

RegisterSummaries::RegisterSummaries(const VatRegister& reg)
    : vat_(zero_register(reg)), intra_eu_(zero_amount()), self_invoice_(zero_amount()),
      out_of_scope_(zero_amount())
{}

// Adds one stored summary, with its year amounts on top of the period's when `with_year` is set.
// Nothing is netted until sum().
void RegisterSummaries::add(const VatRegisterSummary& s, bool with_year)
{
    auto amount = [&](const AmountPair& period, const AmountPair& year) {
        return with_year ? working_half(period) + working_half(year) : working_half(period);
    };
    vat_.vat += amount(s.vat, s.year_vat);
    vat_.taxable += amount(s.taxable, s.year_taxable);
    intra_eu_ += amount(s.intra_eu_taxable, s.year_intra_eu_taxable);
    self_invoice_ += amount(s.eu_self_invoice_taxable, s.year_eu_self_invoice_taxable);
    out_of_scope_ += amount(s.out_of_scope_taxable, s.year_out_of_scope_taxable);
}

RegisterVat RegisterSummaries::sum() const
{
    RegisterVat out = vat_;
    // The stored taxable includes the three parts tracked apart, so they come off here: 1000.00
    // with 200.00 intra-EU, 100.00 self-invoiced and 50.00 out of scope leaves 650.00, and
    // eu_taxable is 300.00. The work is done on a copy, so add() may be called again afterwards.
    out.taxable -= intra_eu_ + self_invoice_ + out_of_scope_;
    out.eu_taxable = intra_eu_ + self_invoice_;
    return out;
}

// The request has no cutoff, so this is collected VAT alone. Registers without collections get no
// entry, and other entries already in `out` stay as they are.
Result collected_vat_by_register(DayNumber from, DayNumber to,
                                 std::map<std::string, Amount, std::less<>>& out)
{
    DueByRegister due;
    TRY(due.gather({.from = from, .to = to}));
    due.each([&](const std::string& code, const DueVat& vat) { out[code] = vat.deferred + vat.cash; });
    return 0;
}

// Sets VAT registered, by document date, beside VAT fallen due, by collection date, for sales and
// purchases. The two needn't concern the same documents.
Result deferred_archive_vat(DayNumber from, DayNumber to, DeferredArchiveVat& out)
{
    out = {zero_amount(), zero_amount(), zero_amount(), zero_amount()};
    using Kind = DeferredVat::VatRegisterKind;
    // A collection may belong to a document dated before the period, which the first scan doesn't
    // meet, so the side is looked up by document id and remembered here.
    std::unordered_map<int32_t, bool> purchase_document;
    DeferredVat probe{};
    probe.vat_date = from;
    auto documents = db::scan<DeferredVat>(DeferredVat::by_vat_date.number,
                                           key_prefix(DeferredVat::by_vat_date, probe, 1));
    for (const DeferredVat& doc : documents.records()) {
        if (doc.vat_date > to)
            break;
        if (doc.vat_date < from)
            continue;
        (doc.vat_register_kind == Kind::purchases ? out.purchase_registered : out.sales_registered) +=
            working_half(doc.vat);
    }
    TRY(documents.error());
    // The visitor can't stop the walk, so a failed document read is noted here and returned at the
    // end. The amounts in `out` don't count then.
    Result unread = 0;
    TRY(for_each_collection(from, to, [&](const DeferredVatRow& row) {
        auto found = purchase_document.find(row.master_id);
        if (found == purchase_document.end()) {
            db::Found<DeferredVat> doc = db::find_by_id<DeferredVat>(row.master_id);
            if (failed(doc.error))
                unread = doc.error;
            found = purchase_document.emplace(row.master_id, doc && doc->vat_register_kind == Kind::purchases)
                        .first;
        }
        (found->second ? out.purchase_due : out.sales_due) += working_half(row.vat);
    }));
    return unread;
}

// Expects a fresh `out`, because registers and totals are added to it. A failure may leave it
// partly filled.
Result gather_period_vat(const PeriodRequest& request, PeriodVat& out)
{
    VatCodes codes;
    out.takings_to_ventilate = zero_amount();
    // Comes before the walk, since it empties the list of purchases that the walk then adds to.
    // The VAT year is that of the period's last day.
    TRY(stored_resale_purchases(out.purchases, static_cast<int16_t>(request.to.date().year), codes));
    DueByRegister due;
    TRY(due.gather(request));
    RowsByEntry rows;
    TRY(rows_of_period(request.from, request.to, rows));
    RegisterWalk walk(request, out, codes, rows);
    int32_t position = 0;
    TRY(db::each<VatRegister>(VatRegister::by_code.number, [&](const VatRegister& record) -> Result {
        // Called for every register read, including those the activity filter then drops, so the
        // position follows the whole table. A false answer ends the walk with print_stopped.
        if (request.step && !request.step(++position))
            return print_stopped;
        if (request.activity && record.activity_code.view() != *request.activity)
            return 0;
        RegisterVat reg = zero_register(record);
        TRY(walk.walk(reg));
        DueVat falling = due.of(record.code.view());
        reg.deferred_due = falling.deferred;
        reg.cash_due = falling.cash;
        // One register with VAT due by the cutoff is enough to set it for the whole period.
        out.twelve_month_due = out.twelve_month_due || falling.twelve_month;
        out.registers.push_back(reg);
        return 0;
    }));
    // Failed code lookups don't interrupt the walk, so they surface here, after all the registers.
    return codes.error();
}

} // namespace velto
