// An entry as its client sent it, turned into the header and rows the archive keeps.
#include "business/amounts.h"
#include "business/charges.h"
#include "business/exact.h"
#include "database/rules/journal_entries.h"
#include "database/rules/rule_records.h"
#include "database/rules/table_reads.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row_forms.h"
#include "records/vat_code.h"
#include "resources/shell/accounting_messages.h"

namespace velto::db {

namespace {

using RowFlag = JournalRow::Flags;
using EntryFlag = JournalEntry::Flags;

// One row as sent, whatever its form.
struct SentRow
{
    FixedText<10> debit_account, credit_account; // general entries
    Amount debit_amount, credit_amount;
    FixedText<10> account; // VAT documents and takings
    // Documents bring taxable and VAT apart. Takings bring the gross alone, and takings_rows
    // splits it.
    Amount taxable, vat, foreign_taxable, gross;
    FixedText<4> vat_code;
    FixedText<12> item;
    FixedText<24> description;
};

// A general entry's row, as sent or as stored: both sides, the item it moves.
template <class Row>
SentRow general_row(const Row& row)
{
    SentRow out;
    out.debit_account = row.debit_account;
    out.credit_account = row.credit_account;
    out.debit_amount = row.debit_amount;
    out.credit_amount = row.credit_amount;
    out.item = row.open_item_reference;
    out.description = row.description;
    return out;
}

// The common shape all variants are read into. A field that a form lacks keeps its empty value,
// which apply_defaults may then fill.
struct SentEntry
{
    JournalEntry header;
    std::vector<SentRow> rows;
    Amount takings; // takings to ventilate
    FixedText<24> takings_description;
};

// The fields every form shares.
template <typename Form>
void take_common(const Form& form, JournalEntry& header)
{
    header.kind = static_cast<EntryKind>(form.kind);
    // The flags are taken as the client sent them. set_server_flags later overwrites those that
    // the server decides, and check_new_entry refuses an entry marked generated.
    header.flags.set_bits(form.flags);
    header.registration_date = form.registration_date;
    header.causal_code = form.causal_code;
}

// Shared by the VAT and EU headers, so both forms need each field named here. A vat_protocol of 0
// asks number_protocol for the register's next number.
template <typename Form>
void take_document(const Form& form, JournalEntry& header)
{
    header.document_number = form.document_number;
    header.document_date = form.document_date;
    header.vat_register_code = form.vat_register_code;
    header.vat_protocol = form.vat_protocol;
    header.payment_terms_code = form.payment_terms_code;
    header.collection_causal_code = form.collection_causal_code;
    header.party_code = form.party_code;
    header.open_item_reference = form.open_item_reference;
    header.agent_code = form.agent_code;
    header.vat_management = static_cast<Regime>(form.vat_management);
    header.deferred_vat_number = form.deferred_vat_number;
    header.installments = form.installments;
    header.payment_state = static_cast<JournalEntry::PaymentState>(form.payment_state);
    header.variation_note = form.variation_note;
    header.traceability_reference = form.traceability_reference;
    header.services = form.services;
    header.foreign_supplier_code = form.foreign_supplier_code;
    header.currency_code = form.currency_code;
}

// This form gives no register, party or protocol, so those stay empty. Its rows already name both
// sides and need no accounts derived.
void take_general(const Card& card, SentEntry& sent)
{
    auto form = record_of<GeneralEntryHeader>(card.master);
    take_common(form, sent.header);
    sent.header.document_number = form.document_number;
    sent.header.document_date = form.document_date;
    sent.header.agent_code = form.agent_code;
    sent.header.payment_state = static_cast<JournalEntry::PaymentState>(form.payment_state);
    sent.header.vat_management = static_cast<Regime>(form.vat_management);
    sent.header.deferred_vat_number = form.deferred_vat_number;
    sent.header.vat_falling_due = form.vat_falling_due;
    sent.header.traceability_reference = form.traceability_reference;
    for (const Bytes& bytes : card.rows) {
        auto row = record_of<GeneralEntryRow>(bytes);
        sent.rows.push_back(general_row(row));
    }
}

// The stored form is taken for general entries only: their rows are as sent.
void take_stored_general(const Card& card, SentEntry& sent)
{
    // The stored header is taken whole, with its id and with fields that the sent form does not
    // carry.
    sent.header = record_of<JournalEntry>(card.master);
    for (const Bytes& bytes : card.rows) {
        auto row = record_of<JournalRow>(bytes);
        sent.rows.push_back(general_row(row));
    }
}

template <typename Form, typename RowForm>
void take_vat_document(const Card& card, SentEntry& sent)
{
    auto form = record_of<Form>(card.master);
    take_common(form, sent.header);
    take_document(form, sent.header);
    for (const Bytes& bytes : card.rows) {
        auto row = record_of<RowForm>(bytes);
        SentRow taken{};
        taken.account = row.counter_account;
        taken.taxable = row.taxable;
        taken.vat = row.vat;
        taken.vat_code = row.vat_code;
        taken.description = row.description;
        // Lets one template serve row forms with and without the field. Where it is missing, the
        // amount stays empty.
        if constexpr (requires { row.foreign_taxable; })
            taken.foreign_taxable = row.foreign_taxable;
        sent.rows.push_back(taken);
    }
}

// Holds what both takings forms share. The party code is left to take_takings, as the daily form
// is not read for one.
template <typename Form>
void take_takings_header(const Form& form, JournalEntry& header)
{
    take_common(form, header);
    header.vat_register_code = form.vat_register_code;
    header.vat_protocol = form.vat_protocol;
    header.collection_causal_code = form.collection_causal_code;
}

void take_takings(const Card& card, SentEntry& sent)
{
    auto form = record_of<TakingsEntryHeader>(card.master);
    take_takings_header(form, sent.header);
    sent.header.party_code = form.party_code;
    for (const Bytes& bytes : card.rows) {
        auto row = record_of<TakingsEntryRow>(bytes);
        SentRow taken{};
        taken.account = row.counter_account;
        taken.gross = row.takings;
        taken.vat_code = row.vat_code;
        taken.description = row.description;
        sent.rows.push_back(taken);
    }
}

void take_daily_takings(const Card& card, SentEntry& sent)
{
    auto form = record_of<DailyTakingsEntry>(card.master);
    take_takings_header(form, sent.header);
    sent.takings = form.takings;
    sent.takings_description = form.description;
}

// The variant says which record layout the bytes have, so it must be known before anything else is
// read from them.
[[nodiscard]] Result take_sent(const Card& card, SentEntry& sent)
{
    switch (card.variant) {
    case 0:
        // The stored rows of other kinds contain derived rows, which would be taken for sent ones
        // and derived a second time.
        if (record_of<JournalEntry>(card.master).kind != EntryKind::general)
            return bad_argument;
        take_stored_general(card, sent);
        return 0;
    case 1:
        take_general(card, sent);
        return 0;
    case 2:
        take_vat_document<VatEntryHeader, VatEntryRow>(card, sent);
        return 0;
    case 3:
        take_vat_document<EuEntryHeader, EuEntryRow>(card, sent);
        return 0;
    case 4:
        take_takings(card, sent);
        return 0;
    case 5:
        take_daily_takings(card, sent);
        return 0;
    default:
        return bad_argument;
    }
}

// ---- The header's defaults ------------------------------------------------------

// The causal decides on the mirror entry, so its regime holds for these.
bool causal_decides(Regime regime)
{
    return regime == Regime::reverse_charge || regime == Regime::self_invoice ||
           regime == Regime::reverse_charge_by_vat_code;
}

// Fills what the client left open, and so must run before the register is loaded for good and
// before the protocol is numbered.
void apply_defaults(const AccountingCausal& causal, JournalEntry& header)
{
    auto causal_regime = static_cast<Regime>(causal.vat_management);
    if (header.document_date.count() == 0)
        header.document_date = header.registration_date;
    if (static_cast<int>(header.payment_state) == 0)
        header.payment_state = JournalEntry::PaymentState::normal;
    if (is_vat_kind(header.kind) && header.vat_register_code.empty())
        header.vat_register_code = causal.vat_register_code;
    // The sent regime stands unless it is 0 or one of the two regimes belongs to the reverse
    // charge group. A sent split_payment stays against a deferred causal, but gives way to a
    // causal with reverse_charge.
    if (static_cast<int>(header.vat_management) == 0 || causal_decides(header.vat_management) ||
        causal_decides(causal_regime))
        header.vat_management = causal_regime;
}

// Sets these flags to true or false whatever was sent. It must follow the step in entry_to_stored
// that restores previous_year from the stored entry, because fiscal_year depends on it.
void set_server_flags(const EntryTerms& terms, JournalEntry& header)
{
    header.flags.set(EntryFlag::general_entry, header.kind == EntryKind::general);
    header.flags.set(EntryFlag::credit_side_vat_rows, is_vat_kind(header.kind) && terms.sale);
    header.flags.set(EntryFlag::intra_eu, header.kind == EntryKind::eu_document);
    header.fiscal_year = header.flags.has(EntryFlag::previous_year) ? 2 : 1;
}

// ---- Rows -----------------------------------------------------------------------

const FixedText<10> no_account = [] {
    FixedText<10> hash;
    hash.assign_cut("#");
    return hash;
}();

// Brings shorter codes, such as a party's six characters, to the width of an account so that they
// can stand on either side of a row.
template <size_t N>
FixedText<10> account_of(const FixedText<N>& code)
{
    FixedText<10> account;
    account.assign_cut(code.view());
    return account;
}

// What every stored row of one entry shares.
struct RowMaker
{
    // The three references are not copies: what they refer to must outlive the maker, and the
    // header must have its final flags and regime before rows are made.
    const CompanyBasis& basis;
    const EntryTerms& terms;
    const JournalEntry& header;
    // Has to stay declared before zero, whose initial value uses it. Members are initialised in
    // order of declaration, so zero gets the decimals handed in for the entry's year.
    int decimals = 2;
    // Every row has a few of it: worked out once.
    Amount zero = business::at(Amount{}, decimals);

    Amount money(const Amount& amount) const { return business::at(amount, decimals); }

    JournalRow base() const
    {
        JournalRow row{};
        bool previous = header.flags.has(EntryFlag::previous_year);
        row.registration_date = header.registration_date;
        // Rows write the previous year as 1 and the current one as 0, unlike the header's
        // fiscal_year, which uses 2 and 1.
        row.year_selector = previous ? 1 : 0;
        row.flags.set(RowFlag::previous_year, previous);
        row.flags.set(RowFlag::special_mark, header.flags.has(EntryFlag::special_mark));
        bool general = header.kind == EntryKind::general;
        row.flags.set(RowFlag::general_entry, general);
        row.flags.set(RowFlag::description_not_printed, !general);
        // Tells that the entry is a sale, not which side this row is on: the party's debit row of
        // a sale has the flag too.
        row.flags.set(RowFlag::credit_side, !general && terms.sale);
        row.flags.set(RowFlag::intra_eu, header.kind == EntryKind::eu_document);
        // Both sides start as "#" with zero, so a maker that fills one side leaves the other in
        // the form the checks accept.
        row.debit_account = row.credit_account = no_account;
        row.debit_amount = row.credit_amount = zero;
        return row;
    }

    // A row of one amount on one side; the other side is "#".
    JournalRow one_sided(const FixedText<10>& account, const Amount& amount, bool debit) const
    {
        JournalRow row = base();
        (debit ? row.debit_account : row.credit_account) = account;
        (debit ? row.debit_amount : row.credit_amount) = money(amount);
        return row;
    }
};

// Keeps one row for each sent row, in the same order, because check_item_parties gives the first
// row a meaning of its own. Accounts are copied as sent, so one left empty replaces "#" and is
// refused later.
std::vector<JournalRow> general_rows(const RowMaker& maker, const SentEntry& sent)
{
    std::vector<JournalRow> rows;
    for (const SentRow& line : sent.rows) {
        JournalRow row = maker.base();
        row.debit_account = line.debit_account;
        row.credit_account = line.credit_account;
        row.debit_amount = maker.money(line.debit_amount);
        row.credit_amount = maker.money(line.credit_amount);
        row.open_item_reference = line.item;
        row.description = line.description;
        rows.push_back(row);
    }
    return rows;
}

// The customer whose mirror sale brings back the VAT that does not pass.
FixedText<10> mirror_customer(const CompanyBasis& basis, const JournalEntry& header)
{
    // The EU kind is asked first and wins over the regime. Regimes other than self_invoice fall
    // through to the reverse charge customer.
    if (header.kind == EntryKind::eu_document)
        return account_of(basis.fixed.eu_mirror_customer_code);
    if (header.vat_management == Regime::self_invoice)
        return account_of(basis.fixed.self_invoice_customer_code);
    return account_of(basis.fixed.reverse_charge_customer_code);
}

// The VAT that does not pass between us and the party.
bool vat_does_not_pass(const EntryTerms& terms, const JournalEntry& header, const VatCode& code)
{
    Regime regime = header.vat_management;
    if (terms.sale)
        return regime == Regime::split_payment;
    // With reverse_charge_by_vat_code the answer may differ from row to row of one document, so it
    // is asked for each VAT code and not once for the entry.
    return header.kind == EntryKind::eu_document || regime == Regime::reverse_charge ||
           regime == Regime::self_invoice ||
           (regime == Regime::reverse_charge_by_vat_code && code.reverse_charge_required == YesNo::yes);
}

// Sums that become the derived rows: what the party owes or is owed, what goes to the VAT account,
// and the VAT that a purchase passes to the mirror customer.
struct VatDocumentTotals
{
    Amount party, vat, not_passing;
};

// Builds one sent row and adds its share to the totals. Take a purchase of 100.00 with 22.00 VAT,
// 40 per cent of it not deductible: the row is debited 108.80, the VAT total grows by 13.20 and
// the party total by 122.00. The row's own taxable and vat still say 100.00 and 22.00.
[[nodiscard]] Result vat_document_row(RuleStore& store, const RowMaker& maker, const SentRow& line,
                                      bool first, JournalRow& row, VatDocumentTotals& totals)
{
    const EntryTerms& terms = maker.terms;
    VatCode code{};
    if (Result found = find_table_record(store, line.vat_code, code); failed(found) && found != no_record)
        return found;
    // A credit note keeps the sides of its invoice and turns the signs: 100.00 plus 22.00 is
    // stored as -100.00 and -22.00.
    bool negate = terms.credit_note;
    Amount taxable = maker.money(negate ? -line.taxable : line.taxable);
    Amount vat = maker.money(negate ? -line.vat : line.vat);
    // Non-deductible VAT becomes part of the cost on the counter account. Sales have none.
    Amount non_deductible = terms.sale ? maker.zero
                                       : maker.money(business::compute_vat_amount(
                                             maker.basis.settings, code.non_deductible_percentage, vat));
    Amount not_passing = vat_does_not_pass(terms, maker.header, code) ? vat : maker.zero;
    row = maker.one_sided(account_of(line.account), taxable + non_deductible, !terms.sale);
    row.flags.set(RowFlag::vat_row);
    // Just the first sent row of the document carries this mark.
    row.flags.set(RowFlag::in_party_vat_totals, first);
    row.vat_code = line.vat_code;
    row.taxable = taxable;
    row.vat = vat;
    row.foreign_taxable = maker.money(negate ? -line.foreign_taxable : line.foreign_taxable);
    row.description = line.description;
    totals.party += taxable + vat - not_passing;
    // In a split payment sale of 100.00 plus 22.00, the VAT leaves both totals: the party owes
    // 100.00 and the VAT account gets 0. In a reverse charge purchase the party gets 100.00, while
    // the VAT account still takes the deductible 22.00.
    totals.vat += terms.sale ? vat - not_passing : vat - non_deductible;
    totals.not_passing += not_passing;
    return 0;
}

// The order is the party's row, the sent rows, the VAT account's and the mirror customer's.
// first_checked_row counts on the party's being first.
[[nodiscard]] Result vat_document_rows(RuleStore& store, const RowMaker& maker, const SentEntry& sent,
                                       std::vector<JournalRow>& rows)
{
    const EntryTerms& terms = maker.terms;
    const FixedCodes& fixed = maker.basis.fixed;
    VatDocumentTotals totals{maker.zero, maker.zero, maker.zero};
    rows.reserve(sent.rows.size() + 3); // the party's, the VAT's and the mirror customer's besides
    rows.push_back({});                 // the party's, once the totals are known
    for (size_t i = 0; i < sent.rows.size(); ++i)
        TRY(vat_document_row(store, maker, sent.rows[i], i == 0, rows.emplace_back(), totals));
    FixedText<10> party = account_of(maker.header.party_code);
    // The party stands opposite the sent rows: debit for a sale, credit for a purchase.
    rows[0] = maker.one_sided(party, totals.party, terms.sale);
    rows[0].flags.set(RowFlag::not_in_register);
    // No row is made for a zero total, as with split payment or when all the VAT is
    // non-deductible.
    if (!totals.vat.is_zero()) {
        const FixedText<10>& account = terms.sale ? fixed.sales_vat_account : fixed.purchase_vat_account;
        rows.push_back(maker.one_sided(account, totals.vat, !terms.sale));
        rows.back().flags.set(RowFlag::not_in_register);
    }
    // Credits the mirror customer with the VAT the supplier was not credited with. For 100.00 plus
    // 22.00 under reverse charge, debits of 100.00 and 22.00 meet credits of 100.00 and 22.00. A
    // split payment sale balances without this row.
    if (!totals.not_passing.is_zero() && !terms.sale) {
        rows.push_back(
            maker.one_sided(mirror_customer(maker.basis, maker.header), totals.not_passing, false));
        rows.back().flags.set(RowFlag::not_in_register);
    }
    for (JournalRow& row : rows)
        row.party_code = maker.header.party_code;
    return 0;
}

// What takings are debited to: the causal's first debit account, else the cash account.
FixedText<10> takings_account(const CompanyBasis& basis, const EntryTerms& terms)
{
    const FixedText<10>& proposed = terms.causal.proposed_accounts[0].debit_account;
    return proposed.empty() ? basis.fixed.collection_account : proposed;
}

// Splits each gross amount by the rate of its VAT code. Takings of 122.00 at 22 per cent give a
// row of 100.00 with 22.00 VAT; the first row then debits 122.00 and the last credits 22.00 to the
// VAT account.
[[nodiscard]] Result takings_rows(RuleStore& store, const RowMaker& maker, const SentEntry& sent,
                                  std::vector<JournalRow>& rows)
{
    const business::CompanySettings& settings = maker.basis.settings;
    bool euro = settings.get_working_currency() == business::Currency::euro;
    Amount gross_total = maker.zero, vat_total = maker.zero;
    rows.push_back({});
    for (const SentRow& line : sent.rows) {
        VatCode code{};
        if (Result found = find_table_record(store, line.vat_code, code); failed(found) && found != no_record)
            return found;
        Amount gross = maker.money(line.gross);
        Amount vat = maker.money(business::compute_vat_from_gross(settings, code.rate, gross, euro, false));
        // The taxable part is what remains of the gross after VAT, not a second calculation, so
        // rounding cannot make the two differ from the gross.
        JournalRow& row = rows.emplace_back(maker.one_sided(account_of(line.account), gross - vat, false));
        row.flags.set(RowFlag::vat_row);
        row.vat_code = line.vat_code;
        row.taxable = gross - vat;
        row.vat = vat;
        row.description = line.description;
        gross_total += gross;
        vat_total += vat;
    }
    rows[0] = maker.one_sided(takings_account(maker.basis, maker.terms), gross_total, true);
    rows[0].flags.set(RowFlag::not_in_register);
    if (!vat_total.is_zero()) {
        rows.push_back(maker.one_sided(maker.basis.fixed.takings_vat_account, vat_total, false));
        rows.back().flags.set(RowFlag::not_in_register);
    }
    return 0;
}

// Makes a single row with the same amount on both sides, which therefore balances by itself. The
// whole takings stand as taxable with zero VAT. An empty credit account in the causal is caught by
// check_derived_accounts.
std::vector<JournalRow> daily_takings_rows(const RowMaker& maker, const SentEntry& sent)
{
    JournalRow row = maker.base();
    row.debit_account = takings_account(maker.basis, maker.terms);
    row.credit_account = maker.terms.causal.proposed_accounts[0].credit_account;
    row.debit_amount = row.credit_amount = row.taxable = maker.money(sent.takings);
    row.vat = maker.zero;
    row.description = sent.takings_description;
    // With both flags set, the row counts as a VAT row yet not as one sent by the client, so the
    // checks of counter account and VAT code pass over it.
    row.flags.set(RowFlag::vat_row);
    row.flags.set(RowFlag::not_in_register);
    return {row};
}

[[nodiscard]] Result stored_rows(RuleStore& store, const RowMaker& maker, const SentEntry& sent,
                                 std::vector<JournalRow>& rows)
{
    switch (maker.header.kind) {
    case EntryKind::general:
        rows = general_rows(maker, sent);
        return 0;
    case EntryKind::vat_document:
    case EntryKind::eu_document:
        return vat_document_rows(store, maker, sent, rows);
    case EntryKind::takings_by_vat_code:
        return takings_rows(store, maker, sent, rows);
    case EntryKind::daily_takings:
        rows = daily_takings_rows(maker, sent);
        return 0;
    }
    // Reached when the kind is none of the values above, which can happen because it is cast from
    // the number in the form.
    return msg::causal_unfit;
}

// ---- Protocols ------------------------------------------------------------------

bool same_protocol_year(const CompanyBasis& basis, const JournalEntry& a, const JournalEntry& b)
{
    return in_next_vat_year(basis, a) == in_next_vat_year(basis, b) &&
           a.registration_date.date().year == b.registration_date.date().year;
}

// Whether another entry of the register and year has the protocol.
[[nodiscard]] Result protocol_taken(RuleStore& store, const CompanyBasis& basis, const JournalEntry& entry,
                                    int32_t own_id, bool& taken)
{
    std::vector<int32_t> ids;
    int32_t protocol = entry.vat_protocol; // the key must outlive the span over it
    auto key = key_bytes(protocol);
    // The index knows the protocol number alone, so entries of other registers and years are
    // listed too and have to be sorted out below. Number 12 in one register does not clash with
    // number 12 in another.
    TRY(store.list(JournalEntry::tag, JournalEntry::by_vat_protocol.number, key, ids));
    taken = false;
    for (int32_t id : ids) {
        JournalEntry other{};
        // An entry being changed does not clash with itself and may keep its number.
        if (id == own_id)
            continue;
        TRY(read_record(store, id, other));
        taken = taken || (other.vat_register_code == entry.vat_register_code && is_vat_kind(other.kind) &&
                          same_protocol_year(basis, other, entry));
    }
    return 0;
}

// The register's counter for the entry, once its stored form has given back
// the number it holds there, as a delete does: a change renumbers as an addition.
int32_t counter_for(const CompanyBasis& basis, const VatRegister& book, const JournalEntry& entry,
                    const JournalEntry* stored)
{
    bool next_year = in_next_vat_year(basis, entry);
    int32_t last = next_year ? book.next_year_last_protocol : book.last_protocol;
    // Say the register's last number is 15. If the stored entry holds 15 in the same register and
    // year, 14 is returned and the entry gets 15 again. If it holds 12, the answer stays 15 and
    // the next number is 16.
    bool holds_it = stored && is_vat_kind(stored->kind) &&
                    stored->vat_register_code == entry.vat_register_code &&
                    in_next_vat_year(basis, *stored) == next_year && stored->vat_protocol == last;
    return holds_it ? last - 1 : last;
}

// Protocol 0 takes the register's next; another is kept unless the register
// already gave it that year.
[[nodiscard]] Result number_protocol(RuleStore& store, const CompanyBasis& basis, const EntryTerms& terms,
                                     const JournalEntry* stored, int32_t own_id, JournalEntry& entry)
{
    // Numbers the entry but does not write the register's counter. If the next number is 16, a
    // sent 0 becomes 16, a sent 40 stays 40 when free, and a sent 9 already in use becomes 16.
    if (!is_vat_kind(entry.kind) || !terms.vat_register)
        return 0;
    int32_t next = counter_for(basis, *terms.vat_register, entry, stored) + 1;
    bool taken = entry.vat_protocol == 0;
    if (!taken)
        TRY(protocol_taken(store, basis, entry, own_id, taken));
    if (taken)
        entry.vat_protocol = next;
    return 0;
}

// A sale whose rows all name its own customer: the mirror of a purchase.
bool names_own_customer(const SentEntry& sent, const EntryTerms& terms)
{
    const FixedText<6>& party = sent.header.party_code;
    // Without rows the test below would be true of anything, so an empty entry is ruled out here,
    // as is one without a party.
    if (!terms.sale || party.empty() || sent.rows.empty() || sent.header.kind == EntryKind::general)
        return false;
    return std::all_of(sent.rows.begin(), sent.rows.end(),
                       [&](const SentRow& row) { return row.account.view() == party.view(); });
}

// A mirror sale of a purchase none of whose VAT codes needs it: the client
// sends it all the same, and nothing of it is kept.
bool is_empty_mirror(const CompanyBasis& basis, const SentEntry& sent)
{
    const FixedCodes& fixed = basis.fixed;
    const FixedText<4>& causal = sent.header.causal_code;
    bool document = sent.header.kind == EntryKind::vat_document || sent.header.kind == EntryKind::eu_document;
    bool mirror_causal = causal == fixed.reverse_charge_causal_code ||
                         causal == fixed.eu_mirror_causal_code || causal == fixed.self_invoice_causal_code;
    // The causal must not be empty, because a fixed code that is not filled in would otherwise
    // match it.
    return document && sent.rows.empty() && !causal.empty() && mirror_causal;
}

} // namespace

// Turns the card from the sent form to the stored one: read the form, load the terms, fill
// defaults, bring over what an update keeps, number the protocol, then make the rows. Each step
// uses what the earlier ones settled in the header. Failures return before the card is changed, so
// it still holds the form as sent.
[[nodiscard]] Result entry_to_stored(RuleStore& store, const CompanyBasis& basis, Card& card)
{
    SentEntry sent{};
    TRY(take_sent(card, sent));
    JournalEntry& header = sent.header;
    EntryTerms terms;
    TRY(load_terms(store, header, terms));
    // Remembers which register load_terms has read, so that it is read again only if the defaults
    // put in another.
    FixedText<2> sent_register = header.vat_register_code;
    apply_defaults(terms.causal, header);
    if (is_empty_mirror(basis, sent)) {
        // Returns before a protocol is given out. The card keeps its sent form, and the mark tells
        // the caller that there is nothing to write.
        card.nothing_to_store = true;
        return 0;
    }
    if (names_own_customer(sent, terms)) // a mirror follows its causal
        header.vat_management = static_cast<Regime>(terms.causal.vat_management);
    std::optional<JournalEntry> stored;
    if (card.id > 0) { // an update keeps the year it was posted in, and its collection entry
        JournalEntry read_back{};
        if (Result read = read_record(store, card.id, read_back); succeeded(read)) {
            stored = read_back;
            header.flags.set(EntryFlag::previous_year, stored->flags.has(EntryFlag::previous_year));
            header.collection_entry_number = stored->collection_entry_number;
        }
    }
    if (header.vat_register_code != sent_register) // the causal's register
        TRY(load_register(store, header, terms));
    set_server_flags(terms, header);
    TRY(number_protocol(store, basis, terms, stored ? &*stored : nullptr, card.id, header));
    bool previous = header.flags.has(EntryFlag::previous_year);
    RowMaker maker{basis, terms, header,
                   basis.settings.amount_decimals(previous ? basis.settings.previous_year
                                                           : basis.settings.current_year)};
    // Copies the header, so flags, register, regime and protocol must be final by now.
    StoredEntry entry{header, {}};
    TRY(stored_rows(store, maker, sent, entry.rows));
    entry.header.header.id = record_of<JournalEntry>(card.master).header.id; // an import keeps it
    // Moves the header and rows out of the card, which is why the id was read from card.master
    // just before. encode_entry fills both again. Variant 0 is already the stored form and leaves
    // no sent one behind.
    if (card.variant != 0) // the sent form moves aside: the stored one takes its place
        card.sent =
            std::make_shared<const Card>(Card{card.tag, card.id, card.variant, std::move(card.master),
                                              std::move(card.rows), card.sent, card.nothing_to_store});
    // Uses the header after its defaults, since load_checked_terms compares these codes with those
    // of the stored header.
    keep_sent_terms(store, header, terms);
    encode_entry(entry, card);
    return 0;
}

// ---- The image of the entry as sent ---------------------------------------------

namespace {

// Stands at the front of an image, followed by the header bytes and then the rows end to end. It
// is copied byte for byte, so changing its fields or their order makes images written before
// unreadable.
struct ImageHead
{
    int16_t variant = 0;
    int32_t master_length = 0;
    int32_t row_length = 0;
    int32_t rows = 0;
};

// Where each form keeps the fields that later writes of the stored entry change.
struct FormState
{
    // Offsets into the form's header. A protocol or state of 0 means the form has none, which is
    // unambiguous because the id lies at offset 0.
    size_t flags, protocol, state;
};

std::optional<FormState> state_of_form(int16_t variant)
{
    switch (variant) {
    case 1:
        return FormState{offsetof(GeneralEntryHeader, flags), 0, offsetof(GeneralEntryHeader, payment_state)};
    case 2:
        return FormState{offsetof(VatEntryHeader, flags), offsetof(VatEntryHeader, vat_protocol),
                         offsetof(VatEntryHeader, payment_state)};
    case 3:
        return FormState{offsetof(EuEntryHeader, flags), offsetof(EuEntryHeader, vat_protocol),
                         offsetof(EuEntryHeader, payment_state)};
    case 4:
        return FormState{offsetof(TakingsEntryHeader, flags), offsetof(TakingsEntryHeader, vat_protocol), 0};
    case 5:
        return FormState{offsetof(DailyTakingsEntry, flags), offsetof(DailyTakingsEntry, vat_protocol), 0};
    // For the stored form and unknown variants show_stored_state writes the id and nothing else.
    default:
        return std::nullopt;
    }
}

// Overwrites bytes in place without ever lengthening the record. A value that would not fit is
// left out: four bytes at offset 98 of a 100-byte record are not written. T must have the width of
// the field it replaces.
template <typename T>
void put_at(Bytes& bytes, size_t offset, const T& value)
{
    if (offset + sizeof value <= bytes.size())
        std::memcpy(bytes.data() + offset, &value, sizeof value);
}

} // namespace

// Writes one row length for the whole image, taken from the first row, so the rows must all be
// equally long for card_of_image to cut them apart.
Bytes image_of(const Card& sent)
{
    ImageHead head{sent.variant, static_cast<int32_t>(sent.master.size()),
                   sent.rows.empty() ? 0 : static_cast<int32_t>(sent.rows[0].size()),
                   static_cast<int32_t>(sent.rows.size())};
    Bytes image;
    image.reserve(sizeof head + sent.master.size() + size_t(head.row_length) * sent.rows.size());
    image.assign(reinterpret_cast<const char*>(&head), sizeof head);
    image += sent.master;
    for (const Bytes& row : sent.rows)
        image += row;
    return image;
}

std::optional<Card> card_of_image(const Bytes& image)
{
    ImageHead head;
    if (image.size() < sizeof head)
        return std::nullopt;
    std::memcpy(&head, image.data(), sizeof head);
    size_t length = sizeof head + size_t(head.master_length) + size_t(head.row_length) * size_t(head.rows);
    // The length must match exactly. With a header of 100 bytes and 3 rows of 40, an image has 220
    // bytes after its head, and its third row starts 180 bytes after the head. Negative sizes are
    // refused before anything is cut.
    if (head.master_length < 0 || head.row_length < 0 || head.rows < 0 || image.size() != length)
        return std::nullopt;
    // The card gets id 0, as the image does not record it. show_stored_state puts the number into
    // the header bytes, not into the card.
    Card card{JournalEntry::tag, 0, head.variant, image.substr(sizeof head, size_t(head.master_length)), {}};
    for (int32_t i = 0; i < head.rows; ++i)
        card.rows.push_back(image.substr(
            sizeof head + size_t(head.master_length) + size_t(i * head.row_length), size_t(head.row_length)));
    return card;
}

// Number, flags, protocol and state are the stored entry's: later writes change them.
void show_stored_state(const JournalEntry& stored, Card& sent)
{
    put_at(sent.master, 0, stored.header.id);
    auto state = state_of_form(sent.variant);
    if (!state)
        return;
    put_at(sent.master, state->flags, stored.flags.bits());
    // The cast fixes the width at four bytes, whatever type the stored field has.
    if (state->protocol)
        put_at(sent.master, state->protocol, int32_t{stored.vat_protocol});
    if (state->state)
        put_at(sent.master, state->state, stored.payment_state);
}

namespace {

// Reads the header as its form, replaces all twelve places in both lists and writes it back.
// Places without an installment are overwritten too, so nothing of the sent plan remains.
template <typename Form>
void take_installments(Card& sent, const std::array<Installment, 12>& installments, bool negate)
{
    auto form = record_of<Form>(sent.master);
    for (size_t i = 0; i < installments.size(); ++i) {
        Installment shown = installments[i];
        // Both currencies change sign together, and the exchange list below takes the euro amount
        // already turned.
        if (negate)
            shown.amount = {-shown.amount.lire, -shown.amount.euro};
        form.installments[i] = shown;
        form.exchange_installments[i] = {shown.due_date, shown.amount.euro};
    }
    Bytes bytes = bytes_of_record(form);
    // Replaces no more bytes than both sides have, so the header keeps its length even if it
    // differs from the size of the form.
    sent.master.replace(0, std::min(sent.master.size(), bytes.size()), bytes, 0,
                        std::min(sent.master.size(), bytes.size()));
}

} // namespace

// Applies to the two document forms; a card of another variant is left as it is.
void show_installments(Card& sent, const std::array<Installment, 12>& installments, bool negate)
{
    if (sent.variant == 2)
        take_installments<VatEntryHeader>(sent, installments, negate);
    else if (sent.variant == 3)
        take_installments<EuEntryHeader>(sent, installments, negate);
}

} // namespace velto::db
