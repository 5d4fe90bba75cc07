#pragma once
// The checks of the journal entry's pages, one small function each: which
// causal suits a kind of entry, which accounts a row may move, which party a
// document names, and what a stored document keeps of its instalments.

#include "app/journal/journal_rows.h"
#include "business/company_settings.h"
#include "records/accounting_causal.h"
#include "records/currency.h"
#include "records/installment.h"
#include "records/payment_terms.h"

#include <array>
#include <string_view>

namespace velto {

// The causal must exist and be of the entry's kind: general movements take
// general causals, documents those of invoices and credit notes, takings their own.
[[nodiscard]] Result check_causal_for_kind(std::string_view code, EntryKind kind,
                                           AccountingCausal* copy = nullptr);

// A general row moves a sub-account, a customer or supplier, or "#" for an empty side.
[[nodiscard]] Result check_row_account_code(std::string_view account);
// A warning when the sub-account usually moves on the other side; any other code passes.
[[nodiscard]] Result check_account_side(std::string_view account, bool debit);
// A document's customer for a sale, its supplier for a purchase.
[[nodiscard]] Result check_header_party(std::string_view party, const AccountingCausal& causal);
// A supplier whose fees bear withholding tax; a document's own supplier must also name its payee.
// 1 when it does, 0 when not, or the failed read.
[[nodiscard]] Result bears_withholding(std::string_view account, bool needs_payee);
// A sub-account whose movements change the fixed assets: 1, 0, or the failed read.
[[nodiscard]] Result moves_fixed_assets(std::string_view account);

// How a causal treats open items and VAT, to notice a stored entry changing them; none for a
// blank causal. It is worked out from the causal as read, whose failed read its reader reports.
struct CausalClasses
{
    int item_class = -1;
    int regime = -1;
};
CausalClasses causal_classes(const AccountingCausal& causal);
// A stored entry may not take a causal that treats its open items or deferred VAT otherwise.
[[nodiscard]] Result check_causal_classes_kept(const CausalClasses& stored, const CausalClasses& chosen);

// A stored document's instalments, kept while its totals stay those it was stored with.
struct StoredInstallments
{
    std::array<Installment, 12> table{};
    DocumentTotals totals;
    bool totals_match(const DocumentTotals& now) const
    {
        return now.taxable == totals.taxable && now.vat == totals.vat;
    }
};

// A document that opens no item for later and is paid at once is collected as it is entered, under
// a collection causal; terms are none when the document has none.
bool collection_causal_in_use(const AccountingCausal& causal, const PaymentTerms* terms);
// Causals that make deferred or cash VAT fall due name the deferred-VAT record they settle.
bool settles_deferred_vat(const AccountingCausal& causal);
// The real supplier of an EU entry is named only when the entry is made out to the company's EU customer.
bool names_foreign_supplier(std::string_view party, std::string_view eu_customer);
// A deferred-VAT reference, when given, names a record on file.
[[nodiscard]] Result check_deferred_vat_number(int32_t number);
// A deferred VAT record that belongs to a party other than this one: 1, 0, or the failed read.
[[nodiscard]] Result deferred_vat_of_other_party(int32_t number, std::string_view party);

// The protocol the causal's register proposes for a date; 0 when it has no register. A date the
// register is printed up to is refused, with the number it would have had; a register that could
// not be read is refused with the failure, and no number.
struct ProposedProtocol
{
    Result refused = 0; // the register is printed up to the date
    int32_t number = 0;
    std::string register_code;
};
ProposedProtocol propose_protocol(const AccountingCausal& causal, DayNumber date);

// Warnings before a VAT document is stored, which the user may confirm: another document of the same
// sales register and year carries its number; another entry of its register is dated later in the year.
// `entry` is the document's own number, so that a stored one does not find itself.
[[nodiscard]] Result check_sales_number_unused(std::string_view register_code, std::string_view number,
                                               DayNumber document_date, int32_t entry);
[[nodiscard]] Result check_register_order(std::string_view register_code, DayNumber date, int32_t entry);

// The VAT of a document row at its code's rate; a taxable typed with VAT gives up the VAT it holds.
struct RowVat
{
    Amount taxable;
    Amount vat;
};
RowVat split_row_vat(const business::CompanySettings& company, const Percent& rate, const Amount& taxable,
                     bool typed_with_vat);

// A foreign amount in the working currency; without its currency it only takes the working decimals.
Amount foreign_in_working_currency(const business::CompanySettings& company, const Currency* currency,
                                   const Amount& foreign);

} // namespace velto
