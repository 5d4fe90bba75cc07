/*
 * Turns journal rows into changes of account balances and writes each touched account back by
 * difference. A LedgerPosting is built for a request, post() runs over the entry's rows and
 * changes records held in memory, and finish() then settles dates and balances and writes them.
 * Both sides of a row, the party's summary account and its VAT totals go through the same sorted
 * list of accounts, so changes to one account gather on one record. LatestRowDates travels beside
 * this: take_latest_row_dates() hands it to the posting before rows are written, and finish() puts
 * it back for the next entry.
 */
#include "database/rules/ledger.h"

#include "business/party_vat.h"
#include "database/rules/rule_records.h"
#include "database/rules/table_reads.h"
#include "resources/shell/accounting_messages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace velto::db {

namespace {

constexpr int customer_positions = 5;

int year_of(const JournalRow& row)
{
    // Any selector other than 1 counts as year 0 here. The rows' key still lists such a row under
    // its own selector, which is why note_row gives up the kept dates for values outside 0 and 1.
    return row.year_selector == 1 ? 1 : 0;
}

void move_line(BalanceLine& line, const Amount& amount, bool debit, int sign)
{
    // Taking a row off lowers the side it once raised and does not add to the other: a debit of
    // 100 undone brings the debit total down by 100 and leaves the credit as it was.
    Amount& total = debit ? line.debit : line.credit;
    total = sign > 0 ? total + amount : total - amount;
}

// The balance is derived afresh from the two totals, so it must run after the last move_line and
// before the record is written. Debit 300 and credit 120 give 180; a negative balance means credit
// prevails.
void settle_balances(BalanceLine* lines)
{
    for (int i = 0; i < 4; ++i)
        lines[i].balance = lines[i].debit - lines[i].credit;
}

// What is kept of the rows' dates lasts while no row is written or undone, and a
// posting carries it over the rows its own entry adds.
constexpr Tag row_date_sources[] = {JournalRow::tag};

// For the request's one posting, which takes it over.
struct TakenRowDates
{
    std::shared_ptr<LatestRowDates> dates;
};

} // namespace

size_t LatestRowDates::first_slot(const Key& key) const
{
    // The hash reads the key's raw bytes. Without padding, equal keys have equal bytes and so
    // start at the same slot; a new field in Key would break the two copies below, and this stops
    // the build.
    static_assert(sizeof(Key) == 12 && std::has_unique_object_representations_v<Key>);
    uint64_t head = 0;
    uint32_t tail = 0;
    std::memcpy(&head, &key, sizeof head);
    std::memcpy(&tail, reinterpret_cast<const char*>(&key) + sizeof head, sizeof tail);
    // Codes differ in their last characters: every byte must reach the bits the mask keeps.
    uint64_t mixed = head ^ static_cast<uint64_t>(tail) * 0xc2b2ae3d27d4eb4fULL;
    mixed = (mixed ^ mixed >> 30) * 0xbf58476d1ce4e5b9ULL;
    mixed = (mixed ^ mixed >> 27) * 0x94d049bb133111ebULL;
    // The mask works as a remainder only because the number of slots is a power of two: grow()
    // starts at 64 and doubles. It must not be called while there are no slots.
    return size_t(mixed ^ mixed >> 31) & (slots_.size() - 1);
}

// The pointer leads into the slots themselves, so it holds only until a keep() that makes them
// grow.
DayNumber* LatestRowDates::find(const Key& key)
{
    if (slots_.empty())
        return nullptr;
    // The walk goes on past the end to slot 0 and stops at the first unused slot. It ends because
    // keep() leaves at least half of the slots unused, and because no slot is ever emptied singly,
    // which would cut a chain short.
    for (size_t at = first_slot(key); slots_[at].used; at = (at + 1) & (slots_.size() - 1))
        if (slots_[at].key == key)
            return &slots_[at].date;
    return nullptr;
}

void LatestRowDates::keep(const Key& key, DayNumber date)
{
    if (DayNumber* kept = find(key)) {
        *kept = date;
        return;
    }
    // Tested before the slot is chosen, since growing moves every key. With 64 slots the 32nd key
    // still fits (64 is not above 64), and the 33rd makes 66 and doubles them to 128. With no
    // slots yet the first key makes the first 64.
    if (2 * (used_ + 1) > slots_.size())
        grow();
    size_t at = first_slot(key);
    while (slots_[at].used)
        at = (at + 1) & (slots_.size() - 1);
    slots_[at] = {key, date, true};
    ++used_;
}

// Twice the slots, at most half of them used.
void LatestRowDates::grow()
{
    // Built at the new size and then swapped, so that afterwards `old` holds the former slots and
    // slots_ the empty new ones. The count restarts at 0 because keep() counts each key again.
    std::vector<Slot> old(std::max<size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    used_ = 0;
    for (const Slot& slot : old)
        if (slot.used)
            keep(slot.key, slot.date);
}

void take_latest_row_dates(RuleStore& store)
{
    // Without a lasting place nothing is handed over, and the posting asks the rows' key for each
    // date it needs.
    std::shared_ptr<void>* lasting = store.lasting<LatestRowDates>(row_date_sources);
    if (!lasting)
        return;
    if (!*lasting)
        *lasting = std::make_shared<LatestRowDates>();
    store.keep(TakenRowDates{std::static_pointer_cast<LatestRowDates>(*lasting)});
}

LedgerPosting::LedgerPosting(RuleStore& store, const CompanyBasis& basis) : store_(store), basis_(basis)
{
    accounts_.reserve(8); // a sale's party, its summary account and a few others
    // Moved out, so a second posting in the same request finds null here and works without kept
    // dates.
    if (TakenRowDates* taken = store.kept<TakenRowDates>())
        row_dates_ = std::move(taken->dates);
}

LedgerPosting::~LedgerPosting()
{
    // Serves a posting that failed or was never finished: its accounts go back unwritten. After
    // finish() the list is already empty.
    give_back_accounts();
}

std::vector<std::unique_ptr<LedgerPosting::Account>>& LedgerPosting::spare_accounts()
{
    // One list for each thread, so accounts are taken and given back without a lock.
    thread_local std::vector<std::unique_ptr<Account>> spare;
    return spare;
}

std::unique_ptr<LedgerPosting::Account> LedgerPosting::new_account()
{
    std::vector<std::unique_ptr<Account>>& spare = spare_accounts();
    if (spare.empty())
        return std::make_unique_for_overwrite<Account>(); // the records are large, and read over
    std::unique_ptr<Account> taken = std::move(spare.back());
    spare.pop_back();
    // As new, without clearing its records' room first, which is read over.
    std::destroy_at(taken.get());
    ::new (static_cast<void*>(taken.get())) Account;
    return taken;
}

void LedgerPosting::give_back_accounts()
{
    constexpr size_t most_spare = 16; // a few entries' worth
    std::vector<std::unique_ptr<Account>>& spare = spare_accounts();
    // Accounts beyond the limit stay in accounts_ and are freed by the clear below.
    for (std::unique_ptr<Account>& account : accounts_)
        if (spare.size() < most_spare)
            spare.push_back(std::move(account));
    accounts_.clear();
}

FixedText<10> summary_account_code(const FixedCodes& fixed, int position)
{
    if (position >= 1 && position <= customer_positions)
        return fixed.customer_summary_accounts[size_t(position - 1)];
    // Position 7, for example, is the second supplier account: 7 - 5 - 1 gives index 1. Position 0
    // or anything above 10 falls through to a blank code.
    if (position > customer_positions && position <= 2 * customer_positions)
        return fixed.supplier_summary_accounts[size_t(position - customer_positions - 1)];
    return {};
}

// Gives the one Account of a code, reading it at first use. A code that names no account succeeds
// with `found` null, so callers must test both the result and the pointer.
Result LedgerPosting::account(const FixedText<10>& code, Account*& found)
{
    found = nullptr;
    if (names_no_account(code))
        return 0;
    std::string_view name = code.view();
    auto place =
        std::lower_bound(accounts_.begin(), accounts_.end(), name,
                         [](const auto& known, std::string_view name) { return known->name < name; });
    if (place != accounts_.end() && (*place)->name == name) {
        found = place->get();
        return 0;
    }
    std::unique_ptr<Account> taken = new_account();
    taken->looked_up = code;
    // The view points into the Account's own looked_up. It stays good while accounts_ shifts its
    // elements, because only the pointers move and the Account keeps its address.
    taken->name = taken->looked_up.view();
    if (Result read = read_account(code, *taken); failed(read))
        return read == no_record ? msg::code_not_found : read;
    // Taken from the record rather than from the row: the two may differ in bytes, and note_row
    // compares them.
    taken->journal_code.assign_cut(taken->code());
    // `place` is still valid, as reading the account adds nothing to accounts_. A failed read
    // returned earlier, so a half-read account never enters the list.
    found = accounts_.insert(place, std::move(taken))->get();
    return 0;
}

// One the checks found as what the look-up below would find it: a code short
// enough for a party is first looked for among them.
const FoundAccounts::Found* LedgerPosting::found_by_checks(const FixedText<10>& code, bool may_be_party)
{
    const FoundAccounts* found = store_.kept<FoundAccounts>();
    if (!found)
        return nullptr;
    // A short code that the checks found as a ledger account gives null, so that read_account
    // looks for a party of that code first, as it would without the checks.
    for (const FoundAccounts::Found& each : found->accounts)
        if (each.code == code)
            return each.party == may_be_party ? &each : nullptr;
    return nullptr;
}

Result LedgerPosting::read_account(const FixedText<10>& code, Account& taken)
{
    FixedText<6> party_code;
    party_code.assign_cut(code.view());
    bool may_be_party = code.length() <= party_code.capacity;
    if (const FoundAccounts::Found* checked = found_by_checks(code, may_be_party)) {
        taken.id = checked->id;
        taken.party = checked->party;
        return taken.party
                   ? read_record(store_, taken.id, taken.customer.emplace(zeroed_record<CustomerSupplier>()))
                   : read_record(store_, taken.id, taken.ledger.emplace(zeroed_record<LedgerAccount>()));
    }
    Result read = no_record;
    if (may_be_party) {
        read = find_by_code(store_, party_code, taken.customer.emplace(zeroed_record<CustomerSupplier>()),
                            &taken.id);
        taken.party = succeeded(read);
    }
    // Reached for a code too long for a party, or a short one that no party has. Any other failure
    // of the party look-up is returned as it is.
    if (read == no_record)
        read = find_by_kept_id(store_, code, taken.ledger.emplace(zeroed_record<LedgerAccount>()), &taken.id);
    return read;
}

Result LedgerPosting::summary_of(const CustomerSupplier& party, Account*& found)
{
    FixedText<10> code = summary_account_code(basis_.fixed, party.summary_account_position);
    found = nullptr;
    if (code.empty())
        return 0;
    TRY(account(code, found));
    // The mark tells write() not to settle this account's dates from the journal, where the rows
    // name the party instead.
    if (found)
        found->summary = true;
    return 0;
}

Result LedgerPosting::post_side(const JournalRow& row, bool debit, bool opening, int sign)
{
    Account* moved = nullptr;
    if (Result found = account(debit ? row.debit_account : row.credit_account, moved);
        failed(found) || !moved)
        return found;
    const Amount& amount = debit ? row.debit_amount : row.credit_amount;
    int year = year_of(row);
    note_row(*moved, debit ? row.debit_account : row.credit_account, row, sign);
    move_line(moved->year_totals(year), amount, debit, sign);
    moved->years_moved[size_t(year)] = true;
    if (opening) {
        // The opening net is signed, debit positive. Adding a debit or taking off a credit raises
        // it; adding a credit or taking off a debit lowers it.
        Amount& net = moved->years()[year].opening_balance;
        net = (sign > 0) == debit ? net + amount : net - amount;
    }
    if (!moved->party)
        return 0;
    // `moved` stays usable although this look-up may insert another account, since the list holds
    // pointers.
    Account* summary = nullptr;
    if (Result found = summary_of(*moved->customer, summary); failed(found) || !summary)
        return found;
    BalanceLine& line = summary->year_totals(year);
    move_line(line, amount, debit, sign);
    // A summary account's date is only ever raised, and by added rows alone; rows taken off leave
    // it unchanged.
    if (sign > 0 && line.last_date.count() < row.registration_date.count())
        line.last_date = row.registration_date;
    return 0;
}

Result LedgerPosting::list_kind(const FixedText<4>& code, int& kind)
{
    VatCode vat{};
    if (Result found = find_table_record(store_, code, vat); failed(found))
        return found == no_record ? msg::table_code_not_found : found;
    kind = static_cast<int>(vat.vat_list_kind);
    return 0;
}

Result LedgerPosting::post_party_vat(const JournalRow& row, DayNumber document_date, int sign)
{
    if (!business::counts_in_party_vat(row))
        return 0;
    Account* party = nullptr;
    FixedText<10> code;
    code.assign_cut(row.party_code.view());
    if (Result found = account(code, party); failed(found) || !party || !party->party)
        return found;
    int kind = 0;
    TRY(list_kind(row.vat_code, kind));
    business::PartyVatBlocks blocks;
    std::copy_n(party->customer->vat_totals.begin(), blocks.size(), blocks.begin());
    business::post_party_vat_row(basis_.settings, blocks, row, document_date, kind, basis_.status.vat_year,
                                 sign);
    std::copy_n(blocks.begin(), blocks.size(), party->customer->vat_totals.begin());
    return 0;
}

Result LedgerPosting::post(const StoredEntry& entry, int sign)
{
    const FixedText<4>& opening_causal = basis_.fixed.opening_causal_code;
    // With no opening causal set, no entry counts as opening; otherwise entries with a blank
    // causal would match the blank code.
    bool opening = !opening_causal.empty() && entry.header.causal_code == opening_causal;
    for (const JournalRow& row : entry.rows) {
        for (bool debit : {true, false})
            TRY(post_side(row, debit, opening, sign));
        TRY(post_party_vat(row, entry.header.document_date, sign));
    }
    return 0;
}

// A row this request added raises what is kept of its account's dates. One
// taken off, or listed under other bytes than its account's code, could change
// them in a way only the key knows: they are asked of it again from now on.
void LedgerPosting::note_row(const Account& account, const FixedText<10>& named, const JournalRow& row,
                             int sign)
{
    if (!row_dates_)
        return;
    if (sign < 0 || named != account.journal_code || (row.year_selector != 0 && row.year_selector != 1)) {
        // Both holders are cleared: the lasting one, so the next entry starts afresh, and this
        // posting's own, so finish() cannot put the outdated dates back.
        if (std::shared_ptr<void>* lasting = store_.lasting<LatestRowDates>(row_date_sources))
            lasting->reset();
        row_dates_.reset();
        return;
    }
    // Only a date already kept is raised. One not kept is not started from this row, because the
    // key may list a later row; latest_row_date asks for it when the account is settled.
    DayNumber* kept = row_dates_->find({account.journal_code, row.year_selector});
    if (kept && kept->count() < row.registration_date.count())
        *kept = row.registration_date;
}

// The date of the account's latest row that year as the rows' key lists it, or null for none.
Result LedgerPosting::latest_row_date(const LatestRowDates::Key& key, DayNumber& latest)
{
    if (DayNumber* kept = row_dates_ ? row_dates_->find(key) : nullptr) {
        latest = *kept;
        return 0;
    }
    JournalRow::keys::by_account search;
    search.debit_account = key.code;
    search.year_selector = key.year;
    auto bytes = search.first(2);
    ScratchBytes last;
    Result found = store_.find_last_key(JournalRow::tag, JournalRow::by_account.number, bytes, bytes,
                                        last.bytes, nullptr);
    if (failed(found) && found != no_record)
        return found;
    // An account without rows is an answer too: its null date is kept, so the key need not be
    // asked again for it.
    latest = found == no_record ? DayNumber{}
                                : record_of_key(JournalRow::by_account, last.bytes).registration_date;
    if (row_dates_)
        row_dates_->keep(key, latest);
    return 0;
}

// The date of the account's latest row that year, else its starting line's.
// Asked of the journal: the dates on the record may have been typed over. The
// rows' key carries the date, so no row is read.
Result LedgerPosting::settle_last_date(Account& account, int year)
{
    DayNumber latest;
    TRY(latest_row_date({account.journal_code, static_cast<int16_t>(year)}, latest));
    BalanceLine& totals = account.year_totals(year);
    // The date on the totals is replaced, not compared, so it can also move back when the latest
    // row was taken off.
    totals.last_date = account.year_start(year).last_date;
    if (latest.count() > totals.last_date.count())
        totals.last_date = latest;
    return 0;
}

Result LedgerPosting::write(Account& account)
{
    // A year that no row moved keeps the date on its record, while the balances below are settled
    // for all four lines.
    for (int year = 0; year < 2; ++year)
        if (account.years_moved[size_t(year)] && !account.summary)
            TRY(settle_last_date(account, year));
    settle_balances(account.lines());
    Result written = account.party ? write_record_once(store_, account.id, *account.customer)
                                   : write_record_once(store_, account.id, *account.ledger);
    return failed(written) ? written : Result{0};
}

Result LedgerPosting::finish()
{
    // Runs after the entry's rows have been written or removed, since the dates are asked of the
    // journal as it stands. The first failure ends it, leaving the accounts to the destructor.
    for (const auto& account : accounts_)
        TRY(write(*account));
    give_back_accounts();
    keep_latest_row_dates();
    return 0;
}

// The dates as the rows now stand, kept for the next entry. A later posting of
// this request asks the key again: rows may change before it that it never sees.
void LedgerPosting::keep_latest_row_dates()
{
    if (!row_dates_)
        return;
    if (std::shared_ptr<void>* lasting = store_.lasting<LatestRowDates>(row_date_sources))
        *lasting = std::move(row_dates_);
    row_dates_.reset();
}

Result add_to_summary(RuleStore& store, const FixedCodes& fixed, int position, const BalanceLines& lines,
                      int sign)
{
    FixedText<10> code = summary_account_code(fixed, position);
    LedgerAccount summary{};
    int32_t id = 0;
    if (code.empty())
        return 0;
    // A missing summary account is passed over here and nothing is moved, whereas a posting's
    // account() turns a code without a record into msg::code_not_found.
    if (Result found = find_by_code(store, code, summary, &id); failed(found))
        return found == no_record ? Result{0} : found;
    for (size_t i = 0; i < lines.size(); ++i) {
        move_line(summary.balances[i], lines[i].debit, true, sign);
        move_line(summary.balances[i], lines[i].credit, false, sign);
        if (sign > 0 && summary.balances[i].last_date.count() < lines[i].last_date.count())
            summary.balances[i].last_date = lines[i].last_date;
    }
    settle_balances(summary.balances.data());
    Result written = write_record_once(store, id, summary);
    return failed(written) ? written : Result{0};
}

} // namespace velto::db
