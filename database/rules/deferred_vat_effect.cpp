// The deferred VAT a journal entry makes: an invoice under deferred
// payability or cash accounting opens a record of its VAT; an entry under the
// regime where it falls due adds a row to the record it names.

#include "database/rules/entry_reading.h"
#include "database/rules/open_items.h"
#include "records/system_status.h"
#include "records/vat_register.h"

#include <optional>

namespace velto::db {

namespace {

using Regime = JournalEntry::VatManagement;

// What one entry does to deferred VAT, worked out afresh from the entry whenever it is checked,
// posted, undone or updated. An entry either opens a record or adds to one, as its regime cannot
// be of both sorts.
struct VatPlan
{
    std::optional<DeferredVat> opened;
    int32_t falls_due_on = 0; // the record a row is added to
    // May be empty although falls_due_on is set, when the VAT is zero: the entry names a record
    // but has no row on it.
    std::optional<DeferredVatRow> falling;
};

// The parts follow the order of the index by party, year and number, which check_free searches
// with this key.
std::string key_of(const DeferredVat& record)
{
    return document_key(record.party_code.stored(), std::string(record.document_year.stored()) +
                                                        std::string(record.document_number.stored()));
}

Result opened_record(RuleStore& store, const EntryView& entry, std::optional<DeferredVat>& out)
{
    auto kept = find_by_code(store, VatRegister::by_code, entry.entry.vat_register_code.stored());
    if (failed(kept.error))
        return kept.error;
    DeferredVat record{};
    record.party_code = entry.entry.party_code;
    record.document_year.assign_cut(short_year(entry.document_date()));
    record.document_number = entry.entry.document_number;
    record.document_date = entry.document_date();
    record.vat_date = entry.entry.registration_date;
    record.causal_code = entry.entry.causal_code;
    record.vat_register_code = entry.entry.vat_register_code;
    // The register kind is set only when the register was found; otherwise the record keeps its
    // default kind.
    if (kept)
        record.vat_register_kind = static_cast<DeferredVat::VatRegisterKind>(kept->kind);
    record.taxable = entry.pair(vat_rows_taxable(entry));
    record.vat = entry.pair(deductible_vat(entry));
    record.journal_entry_number = entry.id;
    record.vat_protocol = entry.entry.vat_protocol;
    record.kind = entry.regime() == Regime::cash_accounting ? DeferredVat::Kind::cash_accounting
                                                            : DeferredVat::Kind::deferred_payability;
    out = record;
    return 0;
}

// A general entry brings the VAT it states, due at its document's date; a
// document (a credit note on the invoice) its own VAT, due at once.
std::optional<DeferredVatRow> falling_row(const EntryView& entry)
{
    DeferredVatRow row{};
    bool general = entry.kind() == JournalEntry::Kind::general;
    // The sign turns for a document: where deductible_vat gives -22, the row carries 22 and brings
    // a balance of 100 down to 78.
    Amount vat = general ? entry.entry.vat_falling_due : -deductible_vat(entry);
    if (vat.is_zero())
        return std::nullopt;
    row.journal_entry_number = entry.id;
    row.payable_date = general ? entry.document_date() : entry.entry.registration_date;
    row.document_date = entry.document_date();
    row.document_number = entry.entry.document_number;
    row.causal_code = entry.entry.causal_code;
    row.vat = entry.pair(vat);
    return row;
}

Result plan_of(RuleStore& store, const PostedEntry& posted, EntryView& entry, VatPlan& plan)
{
    // regime() reads the entry's master, so id and master are set before it is asked. After the
    // early return below, the view holds nothing more than these two.
    entry.id = posted.stored.id;
    entry.entry = record_of<JournalEntry>(posted.stored.master);
    Regime regime = entry.regime();
    bool opens = regime == Regime::deferred || regime == Regime::cash_accounting;
    bool falls_due = regime == Regime::deferred_falls_due || regime == Regime::cash_vat_falls_due;
    if (!opens && !falls_due)
        return 0; // most entries: nothing more of them is read
    TRY(view_entry(store, posted, entry));
    if (opens && entry.is_document())
        TRY(opened_record(store, entry, plan.opened));
    // Number 0 means that the entry names no record. falls_due_on is set even if falling_row gives
    // nothing, so that update can still take away a row the entry had before.
    if (falls_due && entry.entry.deferred_vat_number != 0 &&
        (entry.is_document() || entry.kind() == JournalEntry::Kind::general)) {
        plan.falls_due_on = entry.entry.deferred_vat_number;
        plan.falling = falling_row(entry);
    }
    return 0;
}

using FoundRecord = FoundWithRows<DeferredVat, DeferredVatRow>;

// Finds the record through its link to the entry that opened it, while find_numbered takes the
// number an entry under a falling-due regime states.
Result find_opened(RuleStore& store, int32_t entry, FoundRecord& out)
{
    return find_with_rows(store, DeferredVat::by_journal_entry_number.number, integer_key(entry), out);
}

Result find_numbered(RuleStore& store, int32_t number, FoundRecord& out)
{
    return find_with_rows(store, DeferredVat::by_id.number, integer_key(number), out);
}

// Rows of the entry itself and of its collection entry are not counted as those of others.
bool others_rows(const FoundRecord& found, const EntryView& entry)
{
    return has_rows_of_others(found, entry.id, entry.entry.collection_entry_number);
}

std::vector<DeferredVatRow> made_rows(const VatPlan& plan)
{
    return plan.falling ? std::vector{*plan.falling} : std::vector<DeferredVatRow>{};
}

// The entry's row on the record it names, in the place its earlier one had.
Result fall_due(RuleStore& store, int32_t entry, int32_t number, const std::vector<DeferredVatRow>& made)
{
    FoundRecord found;
    Result result = find_numbered(store, number, found);
    // A record that is gone matters only if a row is to be added; taking a row away from it has
    // nothing left to do.
    if (result == no_record)
        return made.empty() ? Result{0} : msg::code_not_found;
    if (failed(result))
        return result;
    // With an empty list of made rows, this removes the entry's row and keeps the others; the
    // balance is worked out again in either case.
    return store_deferred_vat(store, found.record, found.rows,
                              rows_replacing(plain_rows(found.rows), entry, made));
}

// Tells whether the rows take more than the record deferred, in the direction of its VAT and
// judged by the euro amounts. VAT of 100 with a balance of -5 passes zero, and so does VAT of -50
// with a balance of 10; a balance of exactly zero does not.
bool passes_zero(const DeferredVat& record, const AmountPair& balance)
{
    return (record.vat.euro.sign() >= 0 && balance.euro.sign() < 0) ||
           (record.vat.euro.sign() < 0 && balance.euro.sign() > 0);
}

class DeferredVatEffect final : public EntryEffect
{
public:
    // Before is null for a new entry and after is null for a deleted one; the plan of a null side
    // stays empty, so the tests below need no cases of their own. Nothing is written here.
    Result check(RuleStore& store, const PostedEntry* before, const PostedEntry* after, Checks) override
    {
        EntryView old_entry, new_entry;
        VatPlan old_plan, new_plan;
        if (before)
            TRY(plan_of(store, *before, old_entry, old_plan));
        if (after)
            TRY(plan_of(store, *after, new_entry, new_plan));
        TRY(check_settled(store, old_plan, new_plan));
        TRY(check_opened(store, old_entry, old_plan, new_plan));
        return new_plan.falls_due_on != 0 ? check_falling(store, new_entry.id, new_plan) : Result{0};
    }

    Result post(RuleStore& store, const PostedEntry& posted) override
    {
        EntryView entry;
        VatPlan plan;
        TRY(plan_of(store, posted, entry, plan));
        if (plan.opened)
            TRY(store_deferred_vat(store, *plan.opened, {}, {}));
        // Asks for the row and not for the number, so an entry with zero VAT leaves the record it
        // names untouched.
        if (plan.falling)
            return fall_due(store, entry.id, plan.falls_due_on, made_rows(plan));
        return 0;
    }

    Result undo(RuleStore& store, const PostedEntry& before) override
    {
        EntryView entry;
        VatPlan plan;
        TRY(plan_of(store, before, entry, plan));
        if (plan.opened) {
            FoundRecord found;
            Result result = find_opened(store, entry.id, found);
            // An opened record that is no longer linked to the entry is passed over, as in
            // check_opened and reopen.
            if (failed(result) && result != no_record)
                return result;
            // The record goes with all its rows; check_opened has refused the deletion if some of
            // them belong to others.
            if (succeeded(result))
                TRY(remove_with_rows(store, found));
        }
        if (plan.falls_due_on != 0)
            return fall_due(store, entry.id, plan.falls_due_on, {});
        return 0;
    }

    // The record keeps its number and the rows of others; the entry's row keeps its place.
    Result update(RuleStore& store, const PostedEntry& before, const PostedEntry& after) override
    {
        EntryView old_entry, new_entry;
        VatPlan old_plan, new_plan;
        TRY(plan_of(store, before, old_entry, old_plan));
        TRY(plan_of(store, after, new_entry, new_plan));
        TRY(reopen(store, old_entry, old_plan, new_plan));
        // When an entry moves from record 7 to record 9, its row is taken off 7 here and put on 9
        // below. If the number stays the same, the call below replaces the row by itself.
        if (old_plan.falls_due_on != 0 && old_plan.falls_due_on != new_plan.falls_due_on)
            TRY(fall_due(store, old_entry.id, old_plan.falls_due_on, {}));
        // Asks for the number and not for the row, unlike post: if the VAT has become zero, the
        // empty list removes the earlier row.
        if (new_plan.falls_due_on != 0)
            return fall_due(store, new_entry.id, new_plan.falls_due_on, made_rows(new_plan));
        return 0;
    }

private:
    static bool settled(const SystemStatus& status, const VatPlan& plan)
    {
        // The settlement date itself counts as settled. A plan without a row is not held back,
        // whatever its dates.
        return plan.falling && on_or_before(plan.falling->payable_date, status.last_vat_settlement_date);
    }

    // VAT that fell due in a settled period stays as it was settled.
    static Result check_settled(RuleStore& store, const VatPlan& before, const VatPlan& after)
    {
        CompanyBasis* basis = nullptr;
        TRY(company_basis(store, basis));
        // Both sides are tested, so a row can neither leave a settled period nor enter one.
        return settled(basis->status, before) || settled(basis->status, after) ? msg::vat_period_settled
                                                                               : Result{0};
    }

    // A record with rows of others stays while its invoice keeps its key; a
    // new one must not find its key taken.
    static Result check_opened(RuleStore& store, const EntryView& entry, const VatPlan& before,
                               const VatPlan& after)
    {
        FoundRecord found;
        // An entry that opened nothing before has no record to find, so found.id stays 0 and only
        // the test for a free key applies.
        Result result = before.opened ? find_opened(store, entry.id, found) : no_record;
        if (before.opened && result == no_record)
            return 0; // its links were cleared: the record is left alone
        if (failed(result) && result != no_record)
            return result;
        // The record goes if the entry no longer opens one or if its party, year or number
        // changes. Another amount under the same key is accepted even with rows of others.
        bool goes = !after.opened || key_of(*after.opened) != key_of(found.record);
        if (found.id != 0 && goes && others_rows(found, entry))
            return msg::payments_on_document;
        return after.opened ? check_free(store, key_of(*after.opened), found.id) : Result{0};
    }

    static Result check_free(RuleStore& store, const std::string& key, int32_t own)
    {
        int32_t id = 0;
        Result result =
            find_record_id(store, DeferredVat::by_party_code_document_year_document_number, key, id);
        if (result == no_record)
            return 0;
        if (failed(result))
            return result;
        // The entry's own record may hold the key, so an invoice can be saved again unchanged. For
        // a new invoice own is 0, and a record found under the key refuses it.
        return id == own ? Result{0} : msg::document_already_open;
    }

    static Result check_falling(RuleStore& store, int32_t entry, const VatPlan& plan)
    {
        FoundRecord found;
        Result result = find_numbered(store, plan.falls_due_on, found);
        if (failed(result))
            return result == no_record ? msg::code_not_found : result;
        // The entry's earlier row is replaced before the balance is tested, or it would count
        // twice. With VAT of 100, 60 taken by others and this row going from 30 to 50, the balance
        // would be -10 and the entry is refused; at 40 it is 0 and passes.
        std::vector<DeferredVatRow> rows = rows_replacing(plain_rows(found.rows), entry, made_rows(plan));
        return passes_zero(found.record, deferred_vat_balance(found.record, rows)) ? msg::vat_over_deferred
                                                                                   : Result{0};
    }

    static Result reopen(RuleStore& store, const EntryView& entry, const VatPlan& before,
                         const VatPlan& after)
    {
        if (!before.opened) {
            // store_deferred_vat writes the balance into the record it is given, so it needs a
            // copy that can change.
            DeferredVat record = after.opened.value_or(DeferredVat{});
            return after.opened ? store_deferred_vat(store, record, {}, {}) : Result{0};
        }
        FoundRecord found;
        Result result = find_opened(store, entry.id, found);
        if (result == no_record)
            return 0; // its links were cleared: the record is left alone
        if (failed(result))
            return result;
        if (!after.opened)
            return remove_with_rows(store, found);
        DeferredVat record = *after.opened;
        // The stored header is what makes this a rewrite of the found record, under its number,
        // instead of a new one.
        record.header = found.record.header;
        // The rows stay as they are, but are passed on as rows to write so that the balance
        // follows the new VAT and they take the record's register kind.
        return store_deferred_vat(store, record, found.rows, plain_rows(found.rows));
    }
};

} // namespace

// What is still deferred: the record's VAT less its rows, in lire and euro separately, with no
// conversion between them. A record without rows has its whole VAT as balance.
AmountPair deferred_vat_balance(const DeferredVat& record, const std::vector<DeferredVatRow>& rows)
{
    AmountPair balance = record.vat;
    for (const DeferredVatRow& row : rows) {
        balance.lire -= row.vat.lire;
        balance.euro -= row.vat.euro;
    }
    return balance;
}

// Both the rows' register kind and the balance are derived here, so what the caller left in those
// fields is overwritten. now holds the rows already stored, empty for a new record, and rows those
// it shall have afterwards. Records written around this function would keep an old balance.
Result store_deferred_vat(RuleStore& store, DeferredVat& record,
                          const std::vector<StoredRow<DeferredVatRow>>& now,
                          const std::vector<DeferredVatRow>& rows)
{
    std::vector<DeferredVatRow> kept = rows;
    for (DeferredVatRow& row : kept)
        row.vat_register_kind = static_cast<uint16_t>(record.vat_register_kind);
    record.balance = deferred_vat_balance(record, kept);
    return write_with_rows(store, record, now, kept);
}

std::unique_ptr<EntryEffect> make_deferred_vat_effect()
{
    return std::make_unique<DeferredVatEffect>();
}

// The list given to the journal entry rule, which owns the effects from then on: open items first,
// then deferred VAT.
std::vector<std::unique_ptr<EntryEffect>> make_item_effects()
{
    std::vector<std::unique_ptr<EntryEffect>> effects;
    effects.push_back(make_open_item_effect());
    effects.push_back(make_deferred_vat_effect());
    return effects;
}

} // namespace velto::db
