/*
 * Decides whether a journal entry's causal, accounts, VAT register and numbers can be accepted,
 * and works out the protocol, the row VAT and foreign amounts. The checks give 0 to accept, a
 * message code to refuse and the read's own failure when a record cannot be read. Changes of
 * causal are judged by comparing classes, and the two register checks walk the same index by date,
 * each with its own test for stopping.
 */
#include "app/journal/journal_checks.h"

#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "business/codes.h"
#include "platform/text/strings.h"
#include "records/customer_supplier.h"
#include "records/deferred_vat.h"
#include "records/journal_entry.h"
#include "records/ledger_account.h"
#include "records/vat_register.h"
#include "resources/tables/table_messages.h"

namespace velto {

namespace {

using CausalKind = AccountingCausal::Kind;

bool kind_suits(CausalKind causal, EntryKind entry)
{
    switch (entry) {
    case EntryKind::general:
        return causal == CausalKind::general;
    case EntryKind::vat_document:
    case EntryKind::eu_document:
        return causal != CausalKind::general && causal != CausalKind::takings;
    case EntryKind::takings:
    case EntryKind::daily_takings:
        return causal == CausalKind::takings;
    }
    return false;
}

bool purchase_class(const AccountingCausal& causal)
{
    // Class 0 is the purchase side; check_header_party then wants a supplier, and a customer for
    // the other classes.
    return business::classify_tbcc_kind(static_cast<int>(causal.kind)) == 0;
}

// Managements in the same class may replace one another on a stored entry: 0 to 1 stays in class
// 1, while 1 to 2 changes class and check_causal_classes_kept refuses it.
int item_class_of(int management)
{
    switch (management) {
    case 0:
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
    case 4:
        return 3;
    default:
        return 0;
    }
}

bool deferred_regime(int regime)
{
    return regime == 3 || regime == 4 || regime == 8 || regime == 9;
}

} // namespace

Result check_causal_for_kind(std::string_view code, EntryKind kind, AccountingCausal* copy)
{
    AccountingCausal causal{};
    // A causal that is not on file suits no kind of entry.
    Result found = get_tbcc_kind(code, &causal);
    if (failed(found))
        return found;
    if (found == 0 || !kind_suits(causal.kind, kind))
        return msg::causal_unfit;
    // Filled only when the causal suits, so a refused code leaves the caller's copy as it was.
    if (copy)
        *copy = causal;
    return 0;
}

Result check_account_side(std::string_view account, bool debit)
{
    using Side = LedgerAccount::PostingSide;
    Result side = get_account_movement_type(account);
    if (failed(side))
        return side;
    auto moves = static_cast<Side>(static_cast<int32_t>(side));
    // An account not tied to one side may be posted on either.
    if (moves != Side::debit && moves != Side::credit)
        return 0;
    return moves == (debit ? Side::debit : Side::credit) ? Result{0} : msg::account_other_side;
}

Result check_row_account_code(std::string_view account)
{
    using business::AccountKind;
    AccountKind kind = business::classify_account_code(account);
    if (kind != AccountKind::customer && kind != AccountKind::supplier && kind != AccountKind::three_level &&
        kind != AccountKind::hash)
        return msg::account_not_postable;
    return find_cf_summary_account(account) != 0 ? msg::summary_account_posted : Result{0};
}

Result check_header_party(std::string_view party, const AccountingCausal& causal)
{
    business::AccountKind wanted =
        purchase_class(causal) ? business::AccountKind::supplier : business::AccountKind::customer;
    return business::classify_account_code(party) == wanted ? Result{0} : msg::party_wrong_side;
}

Result bears_withholding(std::string_view account, bool needs_payee)
{
    if (business::classify_account_code(account) != business::AccountKind::supplier)
        return 0;
    db::Found<CustomerSupplier> supplier = find_by_code(CustomerSupplier::by_code, account.substr(0, 6));
    TRY(supplier.error);
    // An absent supplier answers 0, and with needs_payee one without a payee code does too.
    return supplier && supplier->subject_to_withholding == YesNo::yes &&
           (!needs_payee || !supplier->payee_code.empty());
}

Result moves_fixed_assets(std::string_view account)
{
    if (account.empty() || business::is_party_account(business::classify_account_code(account)))
        return 0;
    db::Found<LedgerAccount> ledger = find_by_code(LedgerAccount::by_code, account);
    TRY(ledger.error);
    return ledger && ledger->moves_fixed_assets == YesNo::yes;
}

CausalClasses causal_classes(const AccountingCausal& causal)
{
    // Without this, an empty causal whose management is 0 would count as item class 1.
    if (causal.code.empty())
        return {};
    return {item_class_of(static_cast<int>(causal.open_item_management)),
            static_cast<int>(causal.vat_management)};
}

Result check_causal_classes_kept(const CausalClasses& stored, const CausalClasses& chosen)
{
    if (stored.item_class >= 0 && chosen.item_class != stored.item_class)
        return msg::item_handling_changed;
    // Leaving a deferred regime is refused, even for another deferred one: 3 to 4 fails, while 0
    // to 3 passes.
    if (deferred_regime(stored.regime) && chosen.regime != stored.regime)
        return msg::deferred_vat_changed;
    return 0;
}

bool collection_causal_in_use(const AccountingCausal& causal, const PaymentTerms* terms)
{
    using Management = AccountingCausal::OpenItemManagement;
    bool opens_nothing_to_pay = causal.open_item_management == Management::none ||
                                causal.open_item_management == Management::new_item;
    return !causal.code.empty() && opens_nothing_to_pay && terms && !terms->code.empty() &&
           terms->payment_kind == PaymentMethod::paid;
}

bool settles_deferred_vat(const AccountingCausal& causal)
{
    using Management = AccountingCausal::VatManagement;
    return causal.vat_management == Management::deferred_vat_due ||
           causal.vat_management == Management::cash_vat_due;
}

bool names_foreign_supplier(std::string_view party, std::string_view eu_customer)
{
    // Two blank codes are no match.
    return !party.empty() && party == eu_customer;
}

Result check_deferred_vat_number(int32_t number)
{
    if (number == 0)
        return 0;
    Result found = VDXKeyExists(DeferredVat::tag, 1, &number, sizeof number);
    // A failure is passed on, an answer above 0 accepts, and 0 means the number is not on file.
    return failed(found) ? found : found > 0 ? Result{0} : msg::code_not_found;
}

Result deferred_vat_of_other_party(int32_t number, std::string_view party)
{
    if (number == 0)
        return 0;
    db::Found<DeferredVat> found = db::find<DeferredVat>(1, db::key_bytes(number));
    TRY(found.error);
    // A number not on file answers 0 here; check_deferred_vat_number is the one that refuses it.
    return found && found->party_code.view() != party;
}

namespace {

using RegisterKey = JournalEntry::keys::by_vat_register_code_registration_date_vat_protocol;
constexpr int32_t register_order_key =
    JournalEntry::by_vat_register_code_registration_date_vat_protocol.number;

DayNumber first_of_year(int year)
{
    return DayNumber::from_date(1, 1, year).value_or(DayNumber{});
}

// The register's entries from a date to the end of a year, in date order, until `stop` says so.
template <class Visit>
Result walk_register(std::string_view register_code, DayNumber from, int last_year, Visit&& stop)
{
    RegisterKey key{};
    key.vat_register_code.assign_cut(register_code);
    key.registration_date = from;
    // The scan starts from register and date, leaving the protocol out, and could run on into the
    // next register; the test in the loop ends it there or after the last year.
    auto scan = db::scan<JournalEntry>(register_order_key, key.first(2));
    for (const JournalEntry& entry : scan.records()) {
        if (entry.vat_register_code != key.vat_register_code ||
            entry.registration_date.date().year > last_year)
            break;
        if (stop(entry))
            break;
    }
    // Returned after the loop, so a read that failed is not taken for the end of the entries.
    return scan.error();
}

} // namespace

Result check_sales_number_unused(std::string_view register_code, std::string_view number,
                                 DayNumber document_date, int32_t entry)
{
    db::Found<VatRegister> book = record_named(VatRegister::by_code, register_code);
    TRY(book.error);
    std::string_view wanted = trimmed_field(number);
    if (!book || book->kind != VatRegister::Kind::sales || wanted.empty() || document_date.is_null())
        return 0;
    // A December invoice may be registered in January.
    int year = document_date.date().year;
    bool used = false;
    // For a document of 28 December 2023 the walk covers registrations from 1 January 2023 to the
    // end of 2024. Entries with document dates of another year do not count, nor does the entry
    // itself, which may be saved again under its own number.
    TRY(walk_register(register_code, first_of_year(year), year + 1, [&](const JournalEntry& other) {
        used = other.header.id != entry && other.document_date.date().year == year &&
               other.document_number.view() == wanted;
        return used;
    }));
    return used ? msg::sales_number_used : Result{0};
}

Result check_register_order(std::string_view register_code, DayNumber date, int32_t entry)
{
    if (register_code.empty() || date.is_null())
        return 0;
    bool later = false;
    // An entry of 10 May is checked against 11 May to 31 December: others of the same day are no
    // obstacle, and those of next year are not looked at. The entry's own stored record is
    // skipped.
    TRY(walk_register(register_code, date.plus_days(1), date.date().year, [&](const JournalEntry& other) {
        later = other.header.id != entry;
        return later;
    }));
    return later ? msg::entry_before_register_last : Result{0};
}

ProposedProtocol propose_protocol(const AccountingCausal& causal, DayNumber date)
{
    db::Found<VatRegister> found = find_by_code(VatRegister::by_code, causal.vat_register_code.view());
    // A register that is not on file gives no refusal and no number; a failed read comes back in
    // refused.
    if (!found)
        return {.refused = found.error_or(0)};
    bool printed = !found->last_printed_date.is_null() && date <= found->last_printed_date;
    // Registers count protocols by VAT year, which may lag the fiscal year until its annual settlement;
    // the server numbers them so too.
    refresh_local_status();
    // With VAT year 2023, a date in 2024 continues the next year's count, so 17 there proposes 18;
    // a date in another year continues last_protocol. The status is refreshed first because a
    // stale VAT year would pick the wrong count.
    bool following = date.date().year == company_state().status.vat_year + 1;
    int32_t last = following ? found->next_year_last_protocol : found->last_protocol;
    return {.refused = printed ? msg::register_printed : Result{0},
            .number = last + 1,
            .register_code = std::string(found->code.view())};
}

RowVat split_row_vat(const business::CompanySettings& company, const Percent& rate, const Amount& taxable,
                     bool typed_with_vat)
{
    if (!typed_with_vat)
        return {taxable, business::compute_percent_of_amount(company, rate, taxable)};
    bool euro = company.get_working_currency() == business::Currency::euro;
    // At 22 percent a gross 122 holds 22 of VAT, and the taxable is what remains, 100. Subtracting
    // keeps the two parts equal to the typed amount, which two separate roundings might not.
    Amount vat = business::compute_vat_from_gross(company, rate, taxable, euro, false);
    return {subtract(taxable, vat, company.working_amount_decimals(), Rounding::half_up), vat};
}

// A euro year divides by the units for one euro, a lira year multiplies by the lire for one unit.
Amount foreign_in_working_currency(const business::CompanySettings& company, const Currency* currency,
                                   const Amount& foreign)
{
    int decimals = company.working_amount_decimals();
    // In lire, 100 units at 1800 make 180000; in euro, 110 units at 1.1 to the euro make 100.
    if (currency && company.get_working_currency() == business::Currency::lire)
        return multiply(foreign, currency->lire_rate, decimals, Rounding::half_up);
    // Without a currency or a rate there is nothing to divide by; subtracting zero just rounds the
    // amount to the working decimals.
    if (!currency || currency->euro_rate.is_zero())
        return subtract(foreign, Amount{}, decimals, Rounding::half_up);
    return divide(foreign, currency->euro_rate, decimals, Rounding::half_up);
}

} // namespace velto
