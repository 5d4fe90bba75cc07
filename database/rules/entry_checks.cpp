// What an entry must be to be written, and what keeps a stored one from changing.
#include "business/codes.h"
#include "database/rules/journal_entries.h"
#include "database/rules/ledger.h"
#include "database/rules/rule_records.h"
#include "database/rules/table_reads.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <array>
#include <vector>

namespace velto::db {

namespace {

using RowFlag = JournalRow::Flags;
using EntryFlag = JournalEntry::Flags;
using RegisterKind = VatRegister::Kind;

// The flag marks rows the server worked out, such as the party's or the VAT account's. The single
// row of daily takings carries it too, although it is also a VAT row.
bool is_derived(const JournalRow& row)
{
    return row.flags.has(RowFlag::not_in_register);
}

bool is_sent_vat_row(const JournalRow& row)
{
    return row.flags.has(RowFlag::vat_row) && !is_derived(row);
}

// ---- Causal and register --------------------------------------------------------

bool causal_fits(EntryKind kind, CausalKind causal)
{
    switch (kind) {
    case EntryKind::general:
        return causal == CausalKind::general;
    case EntryKind::vat_document:
    case EntryKind::eu_document:
        // Relies on the order of CausalKind: a kind added between these two would be accepted for
        // documents as well.
        return causal >= CausalKind::supplier_invoice && causal <= CausalKind::customer_credit_note;
    default:
        return causal == CausalKind::takings;
    }
}

bool register_fits(EntryKind kind, bool sale, RegisterKind book)
{
    switch (kind) {
    case EntryKind::vat_document:
    case EntryKind::eu_document:
        return sale ? book == RegisterKind::sales || book == RegisterKind::takings
                    : book == RegisterKind::purchases;
    case EntryKind::takings_by_vat_code:
        return book == RegisterKind::takings;
    case EntryKind::daily_takings:
        return book == RegisterKind::ventilated_takings;
    default:
        return true;
    }
}

// An empty code means no collection causal was named. One that is named must exist and be of the
// general kind.
[[nodiscard]] Result check_collection_causal(RuleStore& store, const JournalEntry& header)
{
    if (header.collection_causal_code.empty())
        return 0;
    AccountingCausal causal{}; // large: made only when it is read
    if (Result found = find_table_record(store, header.collection_causal_code, causal); failed(found))
        return found == no_record ? msg::table_code_not_found : found;
    return causal.kind == CausalKind::general ? Result{0} : msg::causal_unfit;
}

[[nodiscard]] Result check_causal(RuleStore& store, const StoredEntry& entry, const EntryTerms& terms)
{
    const JournalEntry& header = entry.header;
    if (!causal_fits(header.kind, terms.causal.kind))
        return msg::causal_unfit;
    // load_register reports a register it cannot find as success with vat_register empty. This is
    // where that case is refused, before the dates are compared with the register's.
    if (is_vat_kind(header.kind) && !terms.vat_register)
        return msg::table_code_not_found;
    if (terms.vat_register && !register_fits(header.kind, terms.sale, terms.vat_register->kind))
        return msg::causal_unfit;
    if (!terms.sale && header.vat_management == Regime::split_payment)
        return msg::causal_unfit;
    bool takings = header.kind == EntryKind::takings_by_vat_code || header.kind == EntryKind::daily_takings;
    // The handling is compared as a number: 0 and 1 pass, higher values are refused for takings
    // and mirror sales.
    if ((takings || terms.mirror) && static_cast<int>(terms.causal.open_item_management) > 1)
        return msg::causal_manages_items;
    return check_collection_causal(store, header);
}

// ---- Dates ----------------------------------------------------------------------

[[nodiscard]] Result check_dates(const CompanyBasis& basis, const StoredEntry& entry, const EntryTerms& terms)
{
    const JournalEntry& header = entry.header;
    const SystemStatus& status = basis.status;
    bool previous = header.flags.has(EntryFlag::previous_year);
    if (on_or_before(header.registration_date, status.journal_printed_date))
        return msg::registration_in_printed_journal;
    if (previous && !status.flags.has(SystemStatus::Flags::two_years_open))
        return msg::previous_year_closed;
    // The year start follows the entry's own flag. With years starting on 1 January 2023 and 2024,
    // a registration of 15 December 2023 passes if flagged previous_year and is refused otherwise.
    DayNumber year_start = previous ? basis.company.previous_year_start : basis.company.current_year_start;
    if (header.registration_date.count() < year_start.count())
        return msg::registration_before_fiscal_year;
    // General entries are done here: the remaining limits concern VAT years, registers and
    // settlements.
    if (!is_vat_kind(header.kind))
        return 0;
    int year = header.registration_date.date().year;
    // Two VAT years are workable at once. With a vat_year of 2023, registrations in 2023 and 2024
    // pass, those in 2022 and 2025 do not.
    if (year != status.vat_year && year != status.vat_year + 1)
        return msg::registration_outside_working_years;
    if (terms.vat_register && on_or_before(header.registration_date, terms.vat_register->last_printed_date))
        return msg::register_printed;
    if (on_or_before(header.registration_date, status.last_vat_settlement_date))
        return msg::vat_period_settled;
    return 0;
}

// ---- The party ------------------------------------------------------------------

[[nodiscard]] Result check_party(const StoredEntry& entry, const EntryTerms& terms, Checks level)
{
    const JournalEntry& header = entry.header;
    if (header.kind != EntryKind::vat_document && header.kind != EntryKind::eu_document)
        return 0;
    // Below the full level a document may still lack its party. first_checked_row then leaves the
    // party row out, and check_rows leaves out the balance.
    if (header.party_code.empty())
        return level == Checks::full ? msg::party_required : Result{0};
    auto kind = business::classify_account_code(header.party_code.view());
    // A customer's credit note also wants a customer, because terms.sale is true for it.
    auto wanted = terms.sale ? business::AccountKind::customer : business::AccountKind::supplier;
    return kind == wanted ? Result{0} : msg::party_wrong_side;
}

// ---- Rows -----------------------------------------------------------------------

size_t sent_row_count(const StoredEntry& entry)
{
    if (entry.header.kind == EntryKind::general)
        return entry.rows.size();
    // The size of the list would not do here: a document or takings entry has a party or cash row
    // at the front even when the client sent no rows.
    return size_t(std::count_if(entry.rows.begin(), entry.rows.end(), is_sent_vat_row));
}

enum class AccountClass : uint8_t
{
    // Stands for a side marked "#", and also for a code whose look-up failed, so it has to be read
    // together with the result.
    none,
    party,
    sub_account,
};

// What each account named is; an entry names its accounts more than once, and
// nothing is written while it is checked. An entry names a handful of them, so
// a short list searched in order beats a map.
struct AccountLookup
{
    struct Known
    {
        FixedText<10> code;
        Result result;
        AccountClass kind;
        int32_t id = 0;
    };

    // Clearing matters because the list belongs to the thread and still holds the answers of the
    // entry checked before. Positions run from 1 to 10 and are stored at 0 to 9.
    AccountLookup(RuleStore& store, const FixedCodes& fixed) : store(store), known(spare_known())
    {
        known.clear();
        for (int position = 1; position <= 10; ++position)
            summaries[size_t(position - 1)] = summary_account_code(fixed, position);
    }

    RuleStore& store;
    std::array<FixedText<10>, 10> summaries;
    // The thread's, cleared: every entry checked made a list of its own. Nothing
    // checks an entry while another is being checked.
    std::vector<Known>& known;

    static std::vector<Known>& spare_known()
    {
        thread_local std::vector<Known> spare;
        return spare;
    }

    bool is_summary(const FixedText<10>& code) const
    {
        return std::find(summaries.begin(), summaries.end(), code) != summaries.end();
    }

    // Refuses an empty code, accepts "#" as no account, and answers the rest from the list or by
    // one look-up. Failures are listed as well, so a code that is named in ten rows is read once.
    // The method can be const because known is a reference to a list outside the object.
    [[nodiscard]] Result classify(const FixedText<10>& code, AccountClass& out) const
    {
        out = AccountClass::none;
        if (code.empty())
            return msg::account_not_postable;
        if (code.view().front() == '#')
            return 0;
        // What is known passed the summaries' test already: an entry names each account a few times.
        auto found = std::find_if(known.begin(), known.end(), [&](const Known& k) { return k.code == code; });
        if (found == known.end()) {
            if (is_summary(code))
                return msg::summary_account_posted;
            // Inserting may move the list's elements, so found has to be taken again from the
            // insertion.
            found = known.insert(known.end(), look_up(code));
        }
        out = found->kind;
        return found->result;
    }

    // Does not return failure directly but puts it in the result, so that classify can list it.
    // Party codes are cut to six characters and sought among customers and suppliers, and the
    // others among the ledger accounts.
    Known look_up(const FixedText<10>& code) const
    {
        Known looked{code, 0, AccountClass::party};
        if (business::is_party_account(business::classify_account_code(code.view()))) {
            FixedText<6> party_code;
            party_code.assign_cut(code.view());
            // A party's record is large, and only its being there counts.
            Result found = find_id_by_code<CustomerSupplier>(store, party_code, looked.id);
            looked.result = found == no_record ? msg::code_not_found : found;
            return looked;
        }
        LedgerAccount account{};
        if (Result found = find_by_kept_id(store, code, account, &looked.id); failed(found))
            return {code, found == no_record ? msg::code_not_found : found, AccountClass::none};
        // Set before the level is tested: an account above sub-account level gets this class
        // together with a failed result.
        looked.kind = AccountClass::sub_account;
        looked.result =
            account.level == LedgerAccount::Level::sub_account ? Result{0} : msg::account_not_postable;
        return looked;
    }

    // For the posting that follows the checks.
    void keep_found() const
    {
        // Reuses the list already kept in the store, and its memory, after clearing out the
        // accounts of the previous entry. Codes that failed are left out, and "#" was not listed
        // in the first place.
        FoundAccounts* kept = store.kept<FoundAccounts>();
        if (!kept) {
            kept = &store.keep(FoundAccounts{});
            kept->accounts.reserve(known.size());
        }
        kept->accounts.clear();
        for (const Known& each : known)
            if (succeeded(each.result) && each.kind != AccountClass::none)
                kept->accounts.push_back({each.code, each.id, each.kind == AccountClass::party});
    }
};

// A side marked "#" must carry no amount: "#" with zero passes, "#" with 50.00 is refused.
[[nodiscard]] Result check_side(const AccountLookup& lookup, const FixedText<10>& code, const Amount& amount,
                                AccountClass& kind)
{
    TRY(lookup.classify(code, kind));
    return kind == AccountClass::none && !amount.is_zero() ? msg::account_not_postable : Result{0};
}

// A VAT document typed without its party yet has a party row of no account.
size_t first_checked_row(const StoredEntry& entry)
{
    bool document =
        entry.header.kind == EntryKind::vat_document || entry.header.kind == EntryKind::eu_document;
    return document && entry.header.party_code.empty() ? 1 : 0;
}

// A derived row whose fixed code or causal account is missing cannot be posted.
[[nodiscard]] Result check_derived_accounts(const AccountLookup& lookup, const StoredEntry& entry)
{
    // Runs before the row checks so that a missing fixed code or causal account gets its own
    // message, not that of a mistyped code. The row of daily takings is included because its
    // accounts come from the causal or the fixed codes.
    for (size_t i = first_checked_row(entry); i < entry.rows.size(); ++i) {
        const JournalRow& row = entry.rows[i];
        if (!is_derived(row) && entry.header.kind != EntryKind::daily_takings)
            continue;
        // The unused side of a derived row holds "#" and passes classify. An empty code here means
        // that a setting has not been filled in.
        for (const FixedText<10>* code : {&row.debit_account, &row.credit_account}) {
            AccountClass kind;
            if (code->empty() || failed(lookup.classify(*code, kind)))
                return msg::journal_window_closed;
        }
    }
    return 0;
}

// The counter account of a sent VAT row.
const FixedText<10>& counter_account(const JournalRow& row, bool sale)
{
    return sale ? row.credit_account : row.debit_account;
}

// Reports in parties how many of the two sides name a customer or supplier, from 0 to 2, for
// check_item_parties to judge once the rows have been read.
[[nodiscard]] Result check_row(const AccountLookup& lookup, const StoredEntry& entry, const EntryTerms& terms,
                               const JournalRow& row, int& parties)
{
    AccountClass debit, credit;
    TRY(check_side(lookup, row.debit_account, row.debit_amount, debit));
    TRY(check_side(lookup, row.credit_account, row.credit_amount, credit));
    parties = (debit == AccountClass::party) + (credit == AccountClass::party);
    if (!is_sent_vat_row(row) || entry.header.kind == EntryKind::daily_takings)
        return 0;
    // Compares addresses, not texts, to learn which side counter_account picked, since both sides
    // of a row could hold the same code.
    AccountClass counter = &counter_account(row, terms.sale) == &row.debit_account ? debit : credit;
    // A mirror sale has its own customer as counter account, so a party is accepted there.
    if (counter != AccountClass::sub_account && !terms.mirror)
        return msg::not_a_ledger_account;
    return row.vat_code.empty() ? msg::vat_code_missing : Result{0};
}

// With open items, each general row names at most one party, and an item opened names it in row 1 only.
[[nodiscard]] Result check_item_parties(const EntryTerms& terms, const std::vector<int>& parties)
{
    auto handling = terms.causal.open_item_management;
    if (handling != ItemHandling::new_item && handling != ItemHandling::increase_item &&
        handling != ItemHandling::decrease_item)
        return 0;
    for (size_t i = 0; i < parties.size(); ++i) {
        if (parties[i] > 1)
            return msg::party_rows_unfit;
        // For a new item, party counts of 1, 0, 0 pass, while 0, 1 and 1, 1 are refused. For an
        // increase or decrease, 0, 1, 1 would pass.
        if (handling == ItemHandling::new_item && (i == 0 ? parties[i] == 0 : parties[i] > 0))
            return msg::party_rows_unfit;
    }
    return 0;
}

// Checks derived accounts first, then each row while summing both sides, then the balance and the
// item rules. An entry without sent rows stops early: it is refused at the full level and accepted
// below it, without the accounts being looked at.
[[nodiscard]] Result check_rows(RuleStore& store, const CompanyBasis& basis, const StoredEntry& entry,
                                const EntryTerms& terms, Checks level)
{
    bool needs_rows = entry.header.kind != EntryKind::daily_takings;
    if (needs_rows && sent_row_count(entry) == 0)
        return level == Checks::full ? msg::entry_without_rows : Result{0};
    AccountLookup lookup(store, basis.fixed);
    TRY(check_derived_accounts(lookup, entry));
    thread_local std::vector<int> parties; // its memory is reused
    parties.clear();
    Amount debits, credits;
    size_t first = first_checked_row(entry);
    for (size_t i = first; i < entry.rows.size(); ++i) {
        const JournalRow& row = entry.rows[i];
        // The new element starts at 0 and is filled by check_row before the next one is added. For
        // general entries, first is 0, so parties and rows share their indexes.
        TRY(check_row(lookup, entry, terms, row, parties.emplace_back()));
        debits += row.debit_amount;
        credits += row.credit_amount;
    }
    // Reached when all checked rows have passed. The accounts are kept before the balance is
    // judged, so they are there even if the entry is then refused.
    lookup.keep_found();
    // A document without its party has lost one side of its sum with the skipped row, so its
    // totals cannot be expected to agree.
    if (first == 0 && debits != credits)
        return msg::entry_not_balanced;
    return entry.header.kind == EntryKind::general ? check_item_parties(terms, parties) : Result{0};
}

// Classes of open-item handling: none, opening an item, moving one.
int handling_class(ItemHandling handling)
{
    // Raising and lowering an item share a class, which lets check_change accept a move from one
    // to the other but not from either to opening an item.
    switch (handling) {
    case ItemHandling::new_item:
        return 1;
    case ItemHandling::increase_item:
    case ItemHandling::decrease_item:
        return 2;
    default:
        return 0;
    }
}

bool is_deferred(Regime regime)
{
    return regime == Regime::deferred || regime == Regime::deferred_falls_due ||
           regime == Regime::cash_accounting || regime == Regime::cash_vat_falls_due;
}

// The deferred VAT that a collection makes fall due must exist.
[[nodiscard]] Result check_deferred_vat(RuleStore& store, const JournalEntry& header)
{
    bool falls_due = header.vat_management == Regime::deferred_falls_due ||
                     header.vat_management == Regime::cash_vat_falls_due;
    DeferredVat deferred{};
    // A number of 0 means the entry points at no deferred VAT record, so there is nothing to look
    // for.
    if (!falls_due || header.deferred_vat_number == 0)
        return 0;
    Result found = read_record(store, header.deferred_vat_number, deferred);
    // Having no archive of deferred VAT at all is accepted, whereas an archive without the named
    // record is refused.
    if (found == no_archive)
        return 0;
    return found == no_record ? msg::code_not_found : found;
}

// Deferred VAT that fell due through the entry in a settled period keeps it as it is.
[[nodiscard]] Result check_settled_due(RuleStore& store, const CompanyBasis& basis, int32_t entry)
{
    std::vector<int32_t> ids;
    auto key = key_bytes(entry);
    Result listed = store.list(DeferredVatRow::tag, DeferredVatRow::by_journal_entry_number.number, key, ids);
    if (listed == no_archive)
        return 0;
    if (failed(listed))
        return listed;
    for (int32_t id : ids) {
        DeferredVatRow row{};
        TRY(read_record(store, id, row));
        // One row payable in a settled period is enough to hold the whole entry.
        if (on_or_before(row.payable_date, basis.status.last_vat_settlement_date))
            return msg::vat_period_settled;
    }
    return 0;
}

} // namespace

// The order matters: check_causal makes sure a VAT entry has its register before check_dates reads
// the register's printed date. The rows come last, as they need the most reading, and leave the
// accounts found for the posting.
Result check_new_entry(RuleStore& store, const CompanyBasis& basis, const StoredEntry& entry,
                       const EntryTerms& terms, Checks level)
{
    if (entry.header.flags.has(EntryFlag::generated))
        return msg::entry_generated;
    TRY(check_causal(store, entry, terms));
    TRY(check_dates(basis, entry, terms));
    TRY(check_party(entry, terms, level));
    TRY(check_deferred_vat(store, entry.header));
    return check_rows(store, basis, entry, terms, level);
}

// Judges the entry as it is stored, by its own dates and not by those a change would give it.
// General entries need no terms and end after the journal and deferred VAT limits.
Result check_stored_entry(RuleStore& store, const CompanyBasis& basis, const StoredEntry& stored)
{
    const JournalEntry& header = stored.header;
    if (header.flags.has(EntryFlag::generated))
        return msg::entry_generated;
    if (on_or_before(header.registration_date, basis.status.journal_printed_date))
        return msg::entry_in_printed_journal;
    TRY(check_settled_due(store, basis, header.header.id));
    if (!is_vat_kind(header.kind))
        return 0;
    EntryTerms terms;
    // A causal that can no longer be found does not stop the check. The terms then have no
    // register, and the settlement date alone decides below.
    if (Result loaded = load_terms(store, header, terms); failed(loaded) && loaded != msg::causal_unfit)
        return loaded;
    bool printed =
        terms.vat_register && on_or_before(header.registration_date, terms.vat_register->last_printed_date);
    if (printed || on_or_before(header.registration_date, basis.status.last_vat_settlement_date))
        return msg::vat_period_settled;
    return 0;
}

// Compares the two versions on what cannot be altered in place: the kind, the class of item
// handling and, if either regime is deferred, the regime itself. Going from increase_item to
// decrease_item passes; going from deferred to split_payment is refused.
Result check_change(RuleStore& store, const StoredEntry& before, const StoredEntry& after)
{
    if (before.header.kind != after.header.kind)
        return msg::causal_unfit;
    AccountingCausal was{}, now{};
    if (Result found = find_table_record(store, before.header.causal_code, was);
        failed(found) && found != no_record)
        return found;
    if (Result found = find_table_record(store, after.header.causal_code, now);
        failed(found) && found != no_record)
        return found;
    if (handling_class(was.open_item_management) != handling_class(now.open_item_management))
        return msg::item_handling_changed;
    Regime old_regime = before.header.vat_management, new_regime = after.header.vat_management;
    bool deferred = is_deferred(old_regime) || is_deferred(new_regime);
    return deferred && old_regime != new_regime ? msg::deferred_vat_changed : Result{0};
}

} // namespace velto::db
