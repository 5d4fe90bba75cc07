// What posting an entry reads of the company, of its causal and register.
#include "database/archive_desc.h"
#include "database/rules/journal_entries.h"
#include "database/rules/rule_records.h"
#include "database/rules/table_reads.h"
#include "records/currency.h"
#include "resources/shell/accounting_messages.h"

namespace velto::db {

namespace {

// Takings count as sales along with customer documents. The answer becomes terms.sale, which
// decides the side an entry's VAT rows stand on and whether a document's party must be a customer.
bool is_sale_causal(CausalKind kind)
{
    return kind == CausalKind::customer_invoice || kind == CausalKind::customer_credit_note ||
           kind == CausalKind::takings;
}

} // namespace

// The three records share the company's number as their key. A failure midway leaves basis partly
// filled, which is why company_basis keeps nothing until this has succeeded.
Result load_company_basis(RuleStore& store, CompanyBasis& basis)
{
    int32_t company = store.company();
    TRY(read_record(store, company, basis.status));
    TRY(read_record(store, company, basis.fixed));
    TRY(read_record(store, company, basis.company));
    // The settings come last because they are worked out from the status just read.
    return company_settings_of(store, basis.status, basis.settings);
}

namespace {

// The status alone changes at every numbered record's add: it is not among them.
constexpr Tag lasting_sources[] = {FixedCodes::tag, Company::tag, Currency::tag};

// Refreshes a lasting basis in place: the fixed codes and the company stay as loaded, while the
// status is read again and the settings are brought in line with it.
Result reload_status(RuleStore& store, CompanyBasis& basis)
{
    TRY(read_record(store, store.company(), basis.status));
    status_settings_of(basis.status, basis.settings);
    return 0;
}

} // namespace

// Tries the basis already kept in the store, then the lasting copy with a fresh status, then a
// full load. On failure basis stays null, since it is set again only at the end.
Result company_basis(RuleStore& store, CompanyBasis*& basis)
{
    basis = store.kept<CompanyBasis>();
    if (basis)
        return 0;
    std::shared_ptr<void>* lasting = store.lasting<CompanyBasis>(lasting_sources);
    std::shared_ptr<CompanyBasis> read_now;
    if (lasting && *lasting) {
        read_now = std::static_pointer_cast<CompanyBasis>(*lasting);
        if (Result read = reload_status(store, *read_now); failed(read)) {
            // A failed reload may leave status and settings out of step, so the shared copy is
            // dropped and a later call loads the basis whole.
            lasting->reset();
            return read;
        }
    } else {
        read_now = std::make_shared<CompanyBasis>();
        TRY(load_company_basis(store, *read_now));
        if (lasting)
            *lasting = read_now;
    }
    basis = &store.keep(std::move(read_now));
    return 0;
}

namespace {

// A sale whose VAT rows all name its own customer.
bool is_mirror(const StoredEntry& entry, const EntryTerms& terms)
{
    const FixedText<6>& party = entry.header.party_code;
    bool any = false;
    if (!terms.sale || party.empty() || entry.header.kind == EntryKind::daily_takings)
        return false;
    for (const JournalRow& row : entry.rows) {
        // Derived rows name the party or a VAT account, not the counter account, so they say
        // nothing about a mirror. If no other row is left, the entry is not one.
        if (!row.flags.has(JournalRow::Flags::vat_row) || row.flags.has(JournalRow::Flags::not_in_register))
            continue;
        any = true;
        if (row.credit_account.view() != party.view())
            return false;
    }
    return any;
}

Result load_terms_of(RuleStore& store, const JournalEntry& entry, EntryTerms& terms)
{
    if (Result found = find_table_record(store, entry.causal_code, terms.causal); failed(found))
        return found == no_record ? msg::causal_unfit : found;
    CausalKind kind = terms.causal.kind;
    terms.sale = is_sale_causal(kind);
    terms.credit_note = kind == CausalKind::supplier_credit_note || kind == CausalKind::customer_credit_note;
    return load_register(store, entry, terms);
}

} // namespace

// Clears the register first, so that terms used twice cannot show an earlier one. register_id
// means something only while vat_register holds a value.
Result load_register(RuleStore& store, const JournalEntry& entry, EntryTerms& terms)
{
    terms.vat_register.reset();
    if (!is_vat_kind(entry.kind) || entry.vat_register_code.empty())
        return 0;
    VatRegister book{};
    Result found = find_by_kept_id(store, entry.vat_register_code, book, &terms.register_id);
    if (succeeded(found))
        terms.vat_register = book;
    return found == no_record ? Result{0} : found; // the checks refuse a missing register
}

Result load_terms(RuleStore& store, const JournalEntry& entry, EntryTerms& terms, const StoredEntry* stored)
{
    TRY(load_terms_of(store, entry, terms));
    terms.mirror = stored && is_mirror(*stored, terms);
    return 0;
}

namespace {

struct SentTerms
{
    bool valid = false;
    FixedText<4> causal_code;
    EntryKind kind{};
    FixedText<2> vat_register_code;
    EntryTerms terms;
};

} // namespace

void keep_sent_terms(RuleStore& store, const JournalEntry& header, const EntryTerms& terms)
{
    store.keep(SentTerms{true, header.causal_code, header.kind, header.vat_register_code, terms});
}

int32_t sent_register_id(RuleStore& store, const FixedText<2>& code)
{
    const SentTerms* sent = store.kept<SentTerms>();
    bool same = sent && sent->terms.vat_register && sent->vat_register_code == code;
    return same ? sent->terms.register_id : 0;
}

// Spares the second reading of causal and register when the header still has the kind and codes
// the kept terms were loaded for. The mirror mark is worked out again, because it depends on the
// stored rows.
Result load_checked_terms(RuleStore& store, const StoredEntry& entry, EntryTerms& terms)
{
    const JournalEntry& header = entry.header;
    SentTerms* sent = store.kept<SentTerms>();
    if (!sent || !sent->valid || sent->causal_code != header.causal_code || sent->kind != header.kind ||
        sent->vat_register_code != header.vat_register_code)
        return load_terms(store, header, terms, &entry);
    sent->valid = false; // later reads may follow writes of the register
    terms = sent->terms;
    terms.mirror = is_mirror(entry, terms);
    return 0;
}

StoredEntry decode_entry(const Card& card)
{
    StoredEntry entry{record_of<JournalEntry>(card.master), {}};
    entry.rows.reserve(card.rows.size());
    for (const Bytes& row : card.rows)
        entry.rows.push_back(record_of<JournalRow>(row));
    return entry;
}

// Overwrites the variant, the header and the rows, so whoever still needs the form as sent must
// move it away first, as entry_to_stored does.
void encode_entry(const StoredEntry& entry, Card& card)
{
    card.variant = 0;
    card.master = bytes_of_record(entry.header);
    card.rows.clear();
    card.rows.reserve(entry.rows.size());
    for (const JournalRow& row : entry.rows)
        card.rows.push_back(bytes_of_record(row));
}

bool is_vat_kind(EntryKind kind)
{
    return kind != EntryKind::general;
}

// With a vat_year of 2023, a registration in 2024 gives true, while 2023 and 2025 give false.
// Register counters are chosen by this.
bool in_next_vat_year(const CompanyBasis& basis, const JournalEntry& entry)
{
    return entry.registration_date.date().year == basis.status.vat_year + 1;
}

bool names_no_account(const FixedText<10>& code)
{
    return code.empty() || code.view().front() == '#';
}

} // namespace velto::db
