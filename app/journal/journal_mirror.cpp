// The sale that mirrors a new purchase under reverse charge, self-invoicing or
// from the EU, written right after the purchase.
#include "app/journal/journal_window.h"
#include "app/shell/prompts.h"
#include "platform/core/text.h"

namespace velto::journal {

using namespace literals;

namespace {

constexpr Tag mirror_context("PUTR");
constexpr std::string_view mirror_not_written =
    "La registrazione di vendita che accompagna l'acquisto non è stata scritta: farla a mano."_w;

} // namespace

// A new purchase under reverse charge, self-invoicing or from the EU is mirrored by a sale to
// the company's own customer for it; a failed mirror leaves the purchase as saved.
void JournalCard::after_save(ArchiveDesc& desc, bool new_record)
{
    // The movement goes first: the mirror is built in the same descriptor.
    write_costs(desc);
    if (!new_record || business::classify_tbcc_kind(static_cast<int>(state_.causal.kind)) != 0)
        return;
    const FixedCodes& fixed = company_state().fixed;
    using Regime = AccountingCausal::VatManagement;
    Regime regime = state_.causal.vat_management;
    if (kind_of(desc) == EntryKind::eu_document)
        post_mirror<EuEntryHeader, EuEntryRow>(desc, fixed.eu_mirror_causal_code,
                                               fixed.eu_mirror_customer_code, false);
    else if (kind_of(desc) == EntryKind::vat_document &&
             (regime == Regime::reverse_charge || regime == Regime::reverse_charge_by_vat_code))
        post_mirror<VatEntryHeader, VatEntryRow>(desc, fixed.reverse_charge_causal_code,
                                                 fixed.reverse_charge_customer_code,
                                                 regime == Regime::reverse_charge_by_vat_code);
    else if (kind_of(desc) == EntryKind::vat_document && regime == Regime::self_invoice)
        post_mirror<VatEntryHeader, VatEntryRow>(desc, fixed.self_invoice_causal_code,
                                                 fixed.self_invoice_customer_code, false);
}

template <class Header, class Row, class Causal, class Customer>
void JournalCard::post_mirror(ArchiveDesc& desc, const Causal& causal_code, const Customer& customer,
                              bool by_vat_code)
{
    AccountingCausal causal{};
    Result kind = causal_code.empty() ? Result{0} : get_tbcc_kind(causal_code.view(), &causal);
    if (failed(kind))
        show_write_failure(kind, mirror_context, mirror_not_written);
    if (kind <= 0)
        return;
    Header entry = card_master<Header>(desc);
    bool credit_note = state_.causal.kind == AccountingCausal::Kind::supplier_credit_note;
    // Only the EU mirror keeps the real supplier beside its own customer.
    if constexpr (std::is_same_v<Header, EuEntryHeader>)
        entry.foreign_supplier_code.assign_cut(entry.party_code.view().substr(0, 6));
    entry.causal_code = causal.code;
    entry.party_code.assign_cut(customer.view());
    if constexpr (std::is_same_v<Header, VatEntryHeader>)
        entry.vat_management = 0;
    ProposedProtocol protocol = propose_protocol(causal, entry.registration_date);
    if (protocol.register_code.empty() && failed(protocol.refused)) {
        show_write_failure(protocol.refused, mirror_context, mirror_not_written);
        return;
    }
    if (protocol.number > 0) {
        entry.vat_register_code.assign_cut(protocol.register_code);
        entry.vat_protocol = protocol.number;
    }
    entry.flags = company_state().previous_year ? flag_bit(EntryFlags::previous_year) : 0;
    std::vector<Row> rows;
    for (Row row : card_rows<Row>(desc)) {
        if (by_vat_code) {
            db::Found<VatCode> code = find_by_code(VatCode::by_code, row.vat_code.view());
            if (failed(code.error)) {
                show_write_failure(code.error, mirror_context, mirror_not_written);
                return;
            }
            if (!needs_reverse_charge(code.record))
                continue;
        }
        row.counter_account.assign_cut(customer.view());
        if (credit_note)
            negate_amounts(row);
        rows.push_back(row);
    }
    set_card_master(desc, entry);
    (void)set_card_rows<Row>(desc, rows);
    desc.record_id = 0;
    // The mirror is checked first: an error stops it, a warning is the user's to accept.
    if (Result checked = write_card_record(desc, true, 0, false); failed(checked)) {
        if (is_error_code(checked) != 0) {
            show_write_failure(checked, mirror_context, mirror_not_written);
            return;
        }
        if (show_numbered_message(checked) != 1)
            return;
    }
    if (Result written = write_card_record(desc, true, 0, true); failed(written))
        show_write_failure(written, mirror_context, mirror_not_written);
}

bool JournalCard::needs_reverse_charge(const std::optional<VatCode>& code)
{
    return !code || code->reverse_charge_required == YesNo::yes;
}

template <class Row>
void JournalCard::negate_amounts(Row& row)
{
    row.taxable = -row.taxable;
    row.vat = -row.vat;
    if constexpr (requires { row.foreign_taxable; })
        row.foreign_taxable = -row.foreign_taxable;
}

} // namespace velto::journal
