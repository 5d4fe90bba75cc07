#pragma once
// The parts of the journal entry rule: what posting an entry reads of the
// company, the entry turned from the form it was sent in into its stored
// header and rows, and the checks.

#include "business/company_settings.h"
#include "database/rules/entry_effect.h"
#include "database/rules/zeroed_record.h"
#include "records/accounting_causal.h"
#include "records/company.h"
#include "records/fixed_codes.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"
#include "records/system_status.h"
#include "records/vat_register.h"

#include <optional>
#include <vector>

namespace velto::db {

using EntryKind = JournalEntry::Kind;
using Regime = JournalEntry::VatManagement;
using CausalKind = AccountingCausal::Kind;
using ItemHandling = AccountingCausal::OpenItemManagement;

// What every entry of the company is posted against, read once per request.
struct CompanyBasis
{
    // Read over as a whole.
    SystemStatus status = zeroed_record<SystemStatus>();
    FixedCodes fixed = zeroed_record<FixedCodes>();
    Company company = zeroed_record<Company>();
    business::CompanySettings settings;
};
[[nodiscard]] Result load_company_basis(RuleStore& store, CompanyBasis& basis);
// Whether the date falls in a period closed up to `limit` (none while it is blank).
inline bool on_or_before(DayNumber date, DayNumber limit)
{
    return limit.count() != 0 && date.count() <= limit.count();
}

// The half of a pair in the currency given: an entry's figures are in the currency of its year.
inline Amount half_in(const AmountPair& pair, business::Currency currency)
{
    return currency == business::Currency::euro ? pair.euro : pair.lire;
}
// The request's basis: read by the first entry rule or effect that asks, kept for the others.
// The codes, the company and the euro's rate last from one request to the next while
// they are not written; the status is read again each request.
[[nodiscard]] Result company_basis(RuleStore& store, CompanyBasis*& basis);
// The decimals and currencies of the company, by its status.
[[nodiscard]] Result company_settings_of(RuleStore& store, const SystemStatus& status,
                                         business::CompanySettings& out);
// The same but the euro's rate, which is left as it is.
void status_settings_of(const SystemStatus& status, business::CompanySettings& out);

// An entry's causal and register, and what they make of it.
struct EntryTerms
{
    AccountingCausal causal;
    std::optional<VatRegister> vat_register;
    int32_t register_id = 0;
    bool sale = false;
    bool credit_note = false;
    bool mirror = false; // a sale whose rows all name its own customer
};

// A stored entry, decoded.
struct StoredEntry
{
    JournalEntry header;
    std::vector<JournalRow> rows;
};
StoredEntry decode_entry(const Card& card);
void encode_entry(const StoredEntry& entry, Card& card);

bool is_vat_kind(EntryKind kind);
// The protocol's year: the VAT year, or the next one.
bool in_next_vat_year(const CompanyBasis& basis, const JournalEntry& entry);
// Blank, or "#" and what follows: no account.
bool names_no_account(const FixedText<10>& code);

// With `entry`, it also knows whether the entry is a mirror.
[[nodiscard]] Result load_terms(RuleStore& store, const JournalEntry& header, EntryTerms& terms,
                                const StoredEntry* entry = nullptr);
// The terms of an entry just turned into its stored form, kept for its checks,
// which come before anything is written.
void keep_sent_terms(RuleStore& store, const JournalEntry& header, const EntryTerms& terms);
// The id of the register the request's entry was turned into its stored form
// with, while `code` names it, else 0: a register keeps its id.
int32_t sent_register_id(RuleStore& store, const FixedText<2>& code);
// As load_terms with the entry; those kept are taken once, while the header
// names their causal, kind and register.
[[nodiscard]] Result load_checked_terms(RuleStore& store, const StoredEntry& entry, EntryTerms& terms);
// The register alone, once the header names another.
[[nodiscard]] Result load_register(RuleStore& store, const JournalEntry& header, EntryTerms& terms);

// The entry as its client sent it (variants 1 to 5, or the stored form of a
// general entry) turned into its stored header and rows.
[[nodiscard]] Result entry_to_stored(RuleStore& store, const CompanyBasis& basis, Card& card);

// The image of the entry as sent, kept beside it, and the card a full read answers from it.
Bytes image_of(const Card& sent);
std::optional<Card> card_of_image(const Bytes& image);
void show_stored_state(const JournalEntry& stored, Card& sent);
// A VAT document's instalments as its open item now holds them, signed as the document was sent.
void show_installments(Card& sent, const std::array<Installment, 12>& installments, bool negate);

// The checks of an entry to be written, and of one stored that would change or go.
[[nodiscard]] Result check_new_entry(RuleStore& store, const CompanyBasis& basis, const StoredEntry& entry,
                                     const EntryTerms& terms, Checks level);
[[nodiscard]] Result check_stored_entry(RuleStore& store, const CompanyBasis& basis,
                                        const StoredEntry& stored);
[[nodiscard]] Result check_change(RuleStore& store, const StoredEntry& before, const StoredEntry& after);

} // namespace velto::db
