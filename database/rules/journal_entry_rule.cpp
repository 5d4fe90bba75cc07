// Journal entries: stored in their own form beside the one they were sent in,
// checked, and posted to balances, VAT totals and register counters; a VAT
// document with a collection causal brings its collection entry along.
#include "database/rules/journal_entry_rule.h"

#include "database/rules/entry_reading.h"
#include "database/rules/ledger.h"
#include "database/rules/rule_records.h"
#include "database/rules/table_reads.h"
#include "records/deferred_vat.h"
#include "records/open_item.h"

namespace velto::db {

namespace {

using EntryFlag = JournalEntry::Flags;
using RowFlag = JournalRow::Flags;

// ---- Register counters ----------------------------------------------------------

// The register's packed fields are reached by member, never by a pointer into the record.
struct Counter
{
    // Both are pointers to members of VatRegister, so the same raising and releasing code serves
    // the current-year pair and the next-year pair; get_member and set_member copy the values in
    // and out.
    int32_t VatRegister::*last;
    DayNumber VatRegister::*date;
};

// Picks which of the register's two counters the entry's protocol belongs to. Last number and date
// are returned together, so a caller cannot pair the number of one year with the date of the
// other.
Counter counter_of(const CompanyBasis& basis, const JournalEntry& entry)
{
    if (in_next_vat_year(basis, entry))
        return {&VatRegister::next_year_last_protocol, &VatRegister::next_year_last_protocol_date};
    return {&VatRegister::last_protocol, &VatRegister::last_protocol_date};
}

// Raising and releasing both ask this first, so an entry that did not move a counter does not give
// one back either. A general entry or one with a blank register code leaves the registers alone.
bool numbers_protocol(const JournalEntry& entry)
{
    return is_vat_kind(entry.kind) && !entry.vat_register_code.empty();
}

// Key 5 from a register and a date: its first two parts.
using RegisterKey = JournalEntry::keys::by_vat_register_code_registration_date_vat_protocol;
// The protocol, the third part, is left out of searches, so a range or a list covers all protocols
// of a register on the given dates.
constexpr size_t register_and_date = 2;

DayNumber year_end(DayNumber date)
{
    return DayNumber::from_date(31, 12, date.date().year).value_or(date);
}

// The latest registration date of the register's other entries of that year.
[[nodiscard]] Result latest_other_date(RuleStore& store, const JournalEntry& entry, DayNumber& latest)
{
    // The range runs from 1 January to 31 December of the entry's own year, within its register.
    // If the first day cannot be built, the entry's own date stands in for it.
    RegisterKey from{
        entry.vat_register_code,
        DayNumber::from_date(1, 1, entry.registration_date.date().year).value_or(entry.registration_date)};
    RegisterKey through{entry.vat_register_code, year_end(entry.registration_date)};
    // Blank is the answer when the register has no other entry in that year; release_counter then
    // stores a blank date.
    latest = DayNumber{};
    // Two passes are enough. The first may land on the entry itself; the second ends on the day
    // before the entry's date, so it can only meet another one.
    for (int pass = 0; pass < 2; ++pass) {
        Bytes found;
        int32_t id = 0;
        Result last = store.find_last(
            JournalEntry::tag, JournalEntry::by_vat_register_code_registration_date_vat_protocol.number,
            from.first(register_and_date), through.first(register_and_date), found, &id);
        if (last == no_record)
            return 0;
        if (failed(last))
            return last;
        auto other = record_of<JournalEntry>(found);
        if (id != entry.header.id) {
            latest = other.registration_date;
            return 0;
        }
        // The last record found is the entry itself, but another may share its day under a lower
        // key. Two ids listed for that day mean one of them is another entry, so the day still
        // counts.
        std::vector<int32_t> same_day; // the entry itself is still stored when it goes
        RegisterKey day{entry.vat_register_code, other.registration_date};
        TRY(store.list(JournalEntry::tag,
                       JournalEntry::by_vat_register_code_registration_date_vat_protocol.number,
                       day.first(register_and_date), same_day));
        if (same_day.size() > 1) {
            latest = other.registration_date;
            return 0;
        }
        // Nothing earlier is left in the range when the entry sits on its first day, and a blank
        // date has no day before it.
        if (other.registration_date.count() == 0 ||
            other.registration_date.count() <= from.registration_date.count())
            return 0;
        // An entry alone on 10 March makes the second pass search 1 January to 9 March.
        through.registration_date = other.registration_date.plus_days(-1);
    }
    return 0;
}

// Gives the register and its id, which the callers need to write it back. The id remembered from
// turning the entry into its stored form saves the search by code; a register that does not exist
// comes back as table_code_not_found, which release_counter tells apart from other failures.
[[nodiscard]] Result read_register(RuleStore& store, const JournalEntry& entry, VatRegister& book,
                                   int32_t& id)
{
    id = sent_register_id(store, entry.vat_register_code);
    Result found =
        id > 0 ? read_record(store, id, book) : find_by_code(store, entry.vat_register_code, book, &id);
    return found == no_record ? msg::table_code_not_found : found;
}

// Counter and date rise to the entry's.
[[nodiscard]] Result raise_counter(RuleStore& store, const CompanyBasis& basis, const JournalEntry& entry)
{
    VatRegister book{};
    int32_t id = 0;
    if (!numbers_protocol(entry))
        return 0;
    TRY(read_register(store, entry, book, id));
    Counter counter = counter_of(basis, entry);
    int32_t last = get_member(book, counter.last);
    DayNumber date = get_member(book, counter.date);
    // Both must already be high enough to skip the write: a lower protocol can still carry a later
    // date.
    if (last >= entry.vat_protocol && date.count() >= entry.registration_date.count())
        return 0;
    // Number and date rise separately. With the counter at 9 on 5 March, an entry with protocol 7
    // on 10 March leaves the 9 and moves the date to 10 March.
    set_member(book, counter.last, std::max(last, int32_t{entry.vat_protocol}));
    if (date.count() < entry.registration_date.count())
        set_member(book, counter.date, entry.registration_date);
    // A successful write answers the record's id; callers here expect 0 for success, so the id is
    // dropped.
    Result written = write_record(store, id, book);
    return failed(written) ? written : Result{0};
}

// The entry that holds the counter's value gives it back.
[[nodiscard]] Result release_counter(RuleStore& store, const CompanyBasis& basis, const JournalEntry& entry)
{
    VatRegister book{};
    int32_t id = 0;
    if (!numbers_protocol(entry))
        return 0;
    // A register that is gone has no counter to give back, so this counts as done and does not
    // stop the entry from being changed or deleted.
    if (Result read = read_register(store, entry, book, id); failed(read))
        return read == msg::table_code_not_found ? Result{0} : read;
    Counter counter = counter_of(basis, entry);
    // Only the highest number can be given back. With the counter at 9, releasing 9 leaves 8,
    // while releasing 7 changes nothing, since 8 and 9 may be in use.
    if (get_member(book, counter.last) != entry.vat_protocol)
        return 0;
    set_member(book, counter.last, get_member(book, counter.last) - 1);
    DayNumber latest = get_member(book, counter.date);
    TRY(latest_other_date(store, entry, latest));
    set_member(book, counter.date, latest);
    Result written = write_record(store, id, book);
    return failed(written) ? written : Result{0};
}

// True when an update leaves the protocol where it was: same register, same number and same
// counter. The year matters because number 12 of this VAT year and number 12 of the next are
// counted in different fields.
bool same_protocol(const CompanyBasis& basis, const JournalEntry& a, const JournalEntry& b)
{
    return a.vat_register_code == b.vat_register_code && a.vat_protocol == b.vat_protocol &&
           in_next_vat_year(basis, a) == in_next_vat_year(basis, b);
}

// ---- The latest registration date -----------------------------------------------

[[nodiscard]] Result raise_last_registration(RuleStore& store, CompanyBasis& basis, const JournalEntry& entry)
{
    // A reference into the request's shared basis, so the raised date is seen by whatever reads
    // the basis later in the request, as well as being written to the store.
    SystemStatus& status = basis.status;
    bool previous = entry.flags.has(EntryFlag::previous_year);
    DayNumber& last = previous ? status.previous_last_registration_date : status.last_registration_date;
    // The date only rises here. Entries of the previous year have a date of their own, so posting
    // one does not touch the current year's.
    if (last.count() >= entry.registration_date.count())
        return 0;
    last = entry.registration_date;
    Result written = write_record(store, store.company(), status);
    return failed(written) ? written : Result{0};
}

// ---- The collection entry -------------------------------------------------------

FixedText<12> item_reference(const JournalEntry& entry)
{
    FixedText<12> reference; // the key of the item the document opened, after its party
    reference.assign_cut(short_year(entry.document_date) + std::string(entry.document_number.stored()));
    return reference;
}

// The collection takes all of the document's deferred VAT with it.
[[nodiscard]] Result collect_deferred_vat(RuleStore& store, const CompanyBasis& basis,
                                          const JournalEntry& parent, JournalEntry& entry)
{
    // Only these two regimes leave VAT to be collected later; for others the entry keeps the
    // regime its causal gave it.
    bool deferred = parent.vat_management == Regime::deferred;
    if (!deferred && parent.vat_management != Regime::cash_accounting)
        return 0;
    int32_t parent_id = parent.header.id, id = 0;
    auto key = key_bytes(parent_id);
    Bytes bytes;
    // Having no record, or no archive of such records at all, is normal: there is nothing to take
    // along, and the entry's regime stays unchanged.
    Result found = store.find(DeferredVat::tag, DeferredVat::by_journal_entry_number.number, key, bytes, &id);
    if (found == no_record || found == no_archive)
        return 0;
    if (failed(found))
        return found;
    auto vat = record_of<DeferredVat>(bytes).vat;
    entry.vat_management = deferred ? Regime::deferred_falls_due : Regime::cash_vat_falls_due;
    entry.deferred_vat_number = id;
    bool previous = parent.flags.has(JournalEntry::Flags::previous_year);
    // The record holds the VAT in both currencies; the half taken is that of the year the parent
    // belongs to, as the collection is posted in the same year.
    entry.vat_falling_due =
        half_in(vat, previous ? basis.settings.previous_year : basis.settings.current_year);
    return 0;
}

// The general entry that collects (or pays) the document at once, or none.
[[nodiscard]] Result collection_of(RuleStore& store, const CompanyBasis& basis, const StoredEntry& parent,
                                   std::optional<StoredEntry>& collection)
{
    collection.reset();
    const JournalEntry& header = parent.header;
    // The test for empty rows also guards the use of rows[0] below. An empty result with success
    // means that no collection is wanted.
    if (!is_vat_kind(header.kind) || header.collection_causal_code.empty() || parent.rows.empty())
        return 0;
    AccountingCausal causal{};
    EntryTerms terms;
    if (Result found = find_table_record(store, header.collection_causal_code, causal); failed(found))
        return found == no_record ? msg::table_code_not_found : found;
    // The parent is passed with its rows because load_terms can tell a mirror only from the whole
    // entry.
    TRY(load_terms(store, header, terms, &parent));
    if (terms.mirror) // it moves nothing between us and the party
        return 0;
    const JournalRow& first = parent.rows[0];
    // Money comes in for a sale, so the cash account is on the debit side; for a purchase it goes
    // out, on the credit side. A causal that proposes no account falls back to the company's
    // collection account.
    const FixedText<10>& proposed =
        terms.sale ? causal.proposed_accounts[0].debit_account : causal.proposed_accounts[0].credit_account;
    FixedText<10> cash = proposed.empty() ? basis.fixed.collection_account : proposed;
    const FixedText<10>& party = terms.sale ? first.debit_account : first.credit_account;
    // Debiting and crediting the same account would move nothing, so no entry is made.
    if (cash == party)
        return 0;
    StoredEntry made{};
    JournalEntry& entry = made.header;
    entry.kind = EntryKind::general;
    entry.registration_date = header.registration_date;
    entry.causal_code = header.collection_causal_code;
    entry.document_number = header.document_number;
    entry.document_date = header.document_date;
    entry.flags.set(EntryFlag::generated);
    entry.flags.set(EntryFlag::general_entry);
    entry.flags.set(EntryFlag::previous_year, header.flags.has(EntryFlag::previous_year));
    entry.fiscal_year = header.fiscal_year;
    entry.payment_state = JournalEntry::PaymentState::normal;
    // Set before collect_deferred_vat, which replaces it when the parent has deferred VAT to
    // collect; the other way round the causal's value would win.
    entry.vat_management = static_cast<Regime>(causal.vat_management);
    TRY(collect_deferred_vat(store, basis, header, entry));
    // Starts as a copy of the document's first row, so fields not reset below carry over. Flags
    // are cleared first and only the two that apply are set again.
    JournalRow row = first;
    row.flags.set_bits(0);
    row.flags.set(RowFlag::general_entry);
    row.flags.set(RowFlag::previous_year, first.flags.has(RowFlag::previous_year));
    row.debit_account = terms.sale ? cash : party;
    row.credit_account = terms.sale ? party : cash;
    // One amount fills both sides, so the row balances. A sale whose first row debits the customer
    // 122.00 gives a row that debits cash 122.00 and credits the customer 122.00.
    row.debit_amount = row.credit_amount = terms.sale ? first.debit_amount : first.credit_amount;
    row.vat_code = {};
    row.taxable = row.vat = row.foreign_taxable = Amount{};
    row.party_code = {};
    row.description = {};
    // Names the item the document opened, so that the payment can be matched to it.
    row.open_item_reference = item_reference(header);
    made.rows.push_back(row);
    collection = made;
    return 0;
}

// Takes the ids in one list before removing any, so the removals do not disturb the search. The
// header stays, which lets a collection entry keep its number.
[[nodiscard]] Result remove_rows_of(RuleStore& store, int32_t master)
{
    std::vector<int32_t> ids;
    auto key = key_bytes(master);
    TRY(store.list(JournalRow::tag, JournalRow::by_master_id_row_number.number, key, ids));
    for (int32_t id : ids)
        TRY(store.remove(JournalRow::tag, id));
    return 0;
}

// Adds the rows as new records, so the master's old ones must have been removed first. The
// master's id is also set in the caller's rows.
[[nodiscard]] Result write_rows_of(RuleStore& store, int32_t master, std::vector<JournalRow>& rows)
{
    for (JournalRow& row : rows) {
        row.master_id = master;
        TRY(write_record(store, 0, row));
    }
    return 0;
}

[[nodiscard]] Result read_entry(RuleStore& store, int32_t id, StoredEntry& entry)
{
    TRY(read_record(store, id, entry.header));
    std::vector<int32_t> ids;
    auto key = key_bytes(id);
    TRY(store.list(JournalRow::tag, JournalRow::by_master_id_row_number.number, key, ids));
    entry.rows.clear();
    for (int32_t row : ids)
        TRY(read_record(store, row, entry.rows.emplace_back()));
    return 0;
}

// The card carries no sent form, so as_sent looks for an image and otherwise gives the effects the
// stored form.
Card card_of(const StoredEntry& entry)
{
    Card card{JournalEntry::tag, entry.header.header.id, 0, {}, {}};
    encode_entry(entry, card);
    return card;
}

} // namespace

// ---- One write of an entry: what goes, what comes --------------------------------

class JournalEntryRule::Posting
{
public:
    Posting(JournalEntryRule& rule, RuleStore& store, CompanyBasis& basis)
        : rule_(rule), store_(store), basis_(basis), ledger_(store, basis)
    {}
    // The entry's own postings, with the effects' work between what goes and what comes.
    // A template: a std::function of the callers' lambdas was an allocation at every entry.
    template <typename Effects>
    [[nodiscard]] Result run(const Card* before, const Card* after, const Effects& effects);

private:
    [[nodiscard]] Result counters(const StoredEntry* before, const StoredEntry* after);
    [[nodiscard]] Result retract_collection(const StoredEntry* before, int32_t& number);
    [[nodiscard]] Result post_collection(const StoredEntry* after, int32_t number);
    [[nodiscard]] Result note_collection(int32_t parent_id, int32_t number);

    JournalEntryRule& rule_;
    RuleStore& store_;
    CompanyBasis& basis_;
    // One ledger serves the whole run: the old collection, the entry itself and the new collection
    // all post through it, and run finishes it once at the end.
    LedgerPosting ledger_;
};

// The old protocol is released before the new one is raised, so an entry moved from 9 to 10 takes
// the counter to 8 and then to 10. A protocol that is kept is not released, and a deletion stops
// after the release.
Result JournalEntryRule::Posting::counters(const StoredEntry* before, const StoredEntry* after)
{
    bool kept = before && after && same_protocol(basis_, before->header, after->header);
    if (before && !kept)
        TRY(release_counter(store_, basis_, before->header));
    if (!after)
        return 0;
    TRY(raise_counter(store_, basis_, after->header));
    return raise_last_registration(store_, basis_, after->header);
}

// The collection entry keeps its number while its parent lives: its postings
// go first, and come again once the parent's own effects have run.
Result JournalEntryRule::Posting::retract_collection(const StoredEntry* before, int32_t& number)
{
    // Handed on to post_collection, which reuses the number; 0 means that there is no collection
    // entry to reuse.
    number = before ? before->header.collection_entry_number : 0;
    StoredEntry old;
    if (number == 0)
        return 0;
    // A parent may name a collection that no longer exists. The number is then forgotten, and
    // post_collection adds a new entry if one is still wanted.
    if (Result read = read_entry(store_, number, old); failed(read)) {
        number = 0;
        return read == no_record ? Result{0} : read;
    }
    Card old_card = card_of(old);
    TRY(rule_.undo_effects(store_, old_card));
    TRY(ledger_.post(old, -1));
    return remove_rows_of(store_, number);
}

// Settles the collection after the parent: an existing number is written over, a missing one is
// added, and one no longer wanted is removed. retract_collection must have taken back its old rows
// and postings before this.
Result JournalEntryRule::Posting::post_collection(const StoredEntry* after, int32_t number)
{
    std::optional<StoredEntry> wanted;
    if (after)
        TRY(collection_of(store_, basis_, *after, wanted));
    if (!wanted) {
        if (number == 0)
            return 0;
        TRY(store_.remove(JournalEntry::tag, number));
        // When the parent itself is going, there is no record left to note the change in.
        return after ? note_collection(after->header.header.id, 0) : Result{0};
    }
    Result id = number > 0 ? Result{number} : write_record(store_, 0, wanted->header);
    if (failed(id))
        return id;
    // Must be set before the header is written over and before card_of, which takes the card's id
    // from it.
    wanted->header.header.id = id;
    if (number > 0)
        TRY(write_record(store_, number, wanted->header));
    TRY(write_rows_of(store_, id, wanted->rows));
    TRY(ledger_.post(*wanted, 1));
    Card card = card_of(*wanted);
    TRY(rule_.post_effects(store_, card));
    // The parent is written again only when the number is new to it.
    return number == id ? Result{0} : note_collection(after->header.header.id, id);
}

// The parent learns the number of its collection entry, or that it has none.
Result JournalEntryRule::Posting::note_collection(int32_t parent_id, int32_t number)
{
    // Read afresh from the store, so anything written to the parent since its card was decoded is
    // kept.
    JournalEntry parent{};
    TRY(read_record(store_, parent_id, parent));
    parent.collection_entry_number = number;
    Result written = write_record(store_, parent_id, parent);
    return failed(written) ? written : Result{0};
}

// Takes back the old entry and posts the new one, where a null card means there is none on that
// side: no before for an addition, no after for a deletion. The first failure ends the run.
template <typename Effects>
Result JournalEntryRule::Posting::run(const Card* before, const Card* after, const Effects& effects)
{
    std::optional<StoredEntry> old, now;
    int32_t collection = 0;
    if (before)
        old = decode_entry(*before);
    if (after)
        now = decode_entry(*after);
    TRY(retract_collection(old ? &*old : nullptr, collection));
    TRY(effects());
    if (old && !now)
        TRY(remove_rows_of(store_, old->header.header.id));
    // Old figures go out whole and new ones come in whole: a row changed from 100 to 120 posts
    // -100 and then +120, leaving 20.
    if (old)
        TRY(ledger_.post(*old, -1));
    if (now)
        TRY(ledger_.post(*now, 1));
    TRY(counters(old ? &*old : nullptr, now ? &*now : nullptr));
    // Comes last because it looks up the deferred VAT by the parent's number, and so needs the
    // parent's effects to be finished.
    TRY(post_collection(now ? &*now : nullptr, collection));
    return ledger_.finish();
}

// ---- The rule -------------------------------------------------------------------

JournalEntryRule::JournalEntryRule(std::vector<std::unique_ptr<EntryEffect>> effects)
    : effects_(std::move(effects))
{}

JournalEntryRule::~JournalEntryRule() = default;

Result JournalEntryRule::to_stored(RuleStore& store, Card& card)
{
    CompanyBasis* basis = nullptr;
    take_latest_row_dates(store); // first thing: nothing of the request is written yet
    TRY(company_basis(store, basis));
    return entry_to_stored(store, *basis, card);
}

// Replaces the stored form with the one the client sent, updated with what has changed since.
// Without an image, or with one that cannot be turned into a card, the stored form is the answer.
Result JournalEntryRule::as_read(RuleStore& store, Card& card)
{
    Bytes image;
    if (Result read = store.read_aside(JournalEntry::tag, card.id, image); failed(read) || image.empty())
        return read;
    std::optional<Card> sent = card_of_image(image);
    if (!sent)
        return 0;
    auto stored = record_of<JournalEntry>(card.master);
    show_stored_state(stored, *sent);
    TRY(show_item_installments(store, stored, *sent));
    sent->id = card.id;
    // The caller's card is replaced only here, so a failure above leaves it as it was.
    card = std::move(*sent);
    return 0;
}

// The instalments are the open item's, which its own card may have changed since.
Result JournalEntryRule::show_item_installments(RuleStore& store, const JournalEntry& stored, Card& sent)
{
    Bytes bytes;
    int32_t id = stored.header.id;
    if (sent.variant != 2 && sent.variant != 3)
        return 0;
    auto key = key_bytes(id);
    Result found = store.find(OpenItem::tag, OpenItem::by_journal_entry_number.number, key, bytes, nullptr);
    if (found == no_record || found == no_archive)
        return 0;
    if (failed(found))
        return found;
    EntryTerms terms;
    TRY(load_terms(store, stored, terms));
    // The credit note term decides the sign, so the instalments read back with the sign the client
    // used.
    show_installments(sent, record_of<OpenItem>(bytes).installments, terms.credit_note);
    return 0;
}

// The card as its client sent it: the image kept beside it, else the stored form.
// A card just sent carries it, and it is shared rather than copied.
std::shared_ptr<const Card> JournalEntryRule::as_sent(RuleStore& store, const Card& card)
{
    if (card.sent)
        return card.sent;
    auto shown = std::make_shared<Card>(card);
    if (failed(as_read(store, *shown)))
        return std::make_shared<const Card>(card);
    return shown;
}

// The stored entry must first be open to change, then the change itself allowed, and only then is
// the new content checked. The effects are asked last, with a null before for a new entry.
Result JournalEntryRule::check(RuleStore& store, const Card& card, const Card* stored, Checks level)
{
    CompanyBasis* basis = nullptr;
    EntryTerms terms;
    StoredEntry entry = decode_entry(card);
    TRY(company_basis(store, basis));
    if (stored) {
        StoredEntry before = decode_entry(*stored);
        TRY(check_stored_entry(store, *basis, before));
        TRY(check_change(store, before, entry));
    }
    TRY(load_checked_terms(store, entry, terms));
    TRY(check_new_entry(store, *basis, entry, terms, level));
    std::shared_ptr<const Card> sent = as_sent(store, card), old_sent;
    if (stored)
        old_sent = as_sent(store, *stored);
    PostedEntry after{*sent, card};
    std::optional<PostedEntry> before;
    if (stored)
        before.emplace(PostedEntry{*old_sent, *stored});
    for (const auto& effect : effects_)
        TRY(effect->check(store, before ? &*before : nullptr, &after, level));
    return 0;
}

// A card without a sent form writes empty bytes, which as_read takes as no image; this also clears
// the image of an earlier write.
Result JournalEntryRule::keep_image(RuleStore& store, const Card& card)
{
    return store.write_aside(JournalEntry::tag, card.id, card.sent ? image_of(*card.sent) : Bytes());
}

Result JournalEntryRule::post_effects(RuleStore& store, const Card& card)
{
    std::shared_ptr<const Card> sent = as_sent(store, card);
    for (const auto& effect : effects_)
        TRY(effect->post(store, PostedEntry{*sent, card}));
    return 0;
}

// Runs the effects in the reverse of their posting order, so one that builds on an earlier effect
// is undone before it.
Result JournalEntryRule::undo_effects(RuleStore& store, const Card& card)
{
    std::shared_ptr<const Card> sent = as_sent(store, card);
    for (auto effect = effects_.rbegin(); effect != effects_.rend(); ++effect)
        TRY((*effect)->undo(store, PostedEntry{*sent, card}));
    return 0;
}

Result JournalEntryRule::added(RuleStore& store, const Card& card)
{
    CompanyBasis* basis = nullptr;
    TRY(company_basis(store, basis));
    Posting posting(*this, store, *basis);
    TRY(keep_image(store, card));
    return posting.run(nullptr, &card, [&] { return post_effects(store, card); });
}

Result JournalEntryRule::updated(RuleStore& store, const Card& before, const Card& after)
{
    CompanyBasis* basis = nullptr;
    TRY(company_basis(store, basis));
    Posting posting(*this, store, *basis);
    // Must come before keep_image, which writes over the image under the same id; afterwards the
    // old sent form could no longer be read.
    std::shared_ptr<const Card> old_sent = as_sent(store, before);
    TRY(keep_image(store, after));
    // Taken after keep_image, so a card without a sent form does not pick up the image of the
    // entry it replaces.
    std::shared_ptr<const Card> new_sent = as_sent(store, after);
    return posting.run(&before, &after, [&]() -> Result {
        for (const auto& effect : effects_)
            TRY(effect->update(store, PostedEntry{*old_sent, before}, PostedEntry{*new_sent, after}));
        return 0;
    });
}

// Asked before the user confirms a delete, and again by the delete itself.
Result JournalEntryRule::check_delete(RuleStore& store, const Card& stored)
{
    CompanyBasis* basis = nullptr;
    TRY(company_basis(store, basis));
    TRY(check_stored_entry(store, *basis, decode_entry(stored)));
    std::shared_ptr<const Card> sent = as_sent(store, stored);
    PostedEntry going{*sent, stored};
    // A null after tells each effect that the entry is going.
    for (const auto& effect : effects_)
        TRY(effect->check(store, &going, nullptr, Checks::full));
    return 0;
}

Result JournalEntryRule::deleted(RuleStore& store, const Card& before)
{
    CompanyBasis* basis = nullptr;
    TRY(company_basis(store, basis));
    Posting posting(*this, store, *basis);
    // Checked before run, so a refused deletion has not taken back any postings or effects.
    TRY(check_delete(store, before));
    return posting.run(&before, nullptr, [&] { return undo_effects(store, before); });
}

} // namespace velto::db
