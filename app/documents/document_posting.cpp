/*
 * Turns a stored document into accounting registrations. Its rows, expenses and stamp duty are
 * gathered into items by VAT code and account, the items are made to agree with the document's VAT
 * summary, and the advances already invoiced are taken off. The items then become the rows of a
 * sales registration, where amounts in a foreign currency are translated, and the total of those
 * rows feeds a second registration for the payment when the terms call for one. Both go to the
 * same target; in the books they share one transaction. Lookups collect their failures in a Reads,
 * which has to be asked for its error before their answers are relied on.
 */
#include "app/documents/document_posting.h"

#include "app/costs/entry_movements.h"
#include "app/documents/document_totals_page.h"
#include "app/exchange/auto_export.h"
#include "app/procedures/posting.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "database/db.h"
#include "records/company_bank.h"
#include "records/journal_entry.h"
#include "records/journal_entry_forms.h"
#include "records/journal_row_forms.h"
#include "records/payment_terms.h"
#include "records/vat_code.h"
#include "records/warehouse_causal.h"
#include "resources/documents/document_confirmation.h"

#include <algorithm>
#include <cstdio>

namespace velto {

namespace {

using Kind = FiscalDocument::Kind;

// Spaces and zeros both count as nothing, and so does an empty text. The length 2 is given because
// the zero would otherwise end the literal after the space.
bool blank(std::string_view text)
{
    return text.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

// An amount of the document in the company's working currency: a document in
// a foreign currency carries the currency's rates, the lire one multiplying
// and the euro one dividing.
class Translation
{
public:
    // A document counts as foreign when it names a currency at all. The settings are kept by
    // reference and must outlive the Translation; the rate is a copy.
    Translation(const business::CompanySettings& company, const FiscalDocument& document)
        : company_(company), foreign_(!blank(document.currency_code.stored())), rate_(document.exchange_rate)
    {}
    Amount operator()(const AmountPair& pair) const
    {
        return (*this)(business::working_half(company_, pair));
    }
    Amount operator()(const Amount& amount) const
    {
        // A document without a currency code is already in the working currency. For a foreign
        // one, 100.00 becomes 150,000 at a lire rate of 1,500, and 80.00 at a euro rate of 1.25.
        if (!foreign_)
            return amount;
        if (company_.get_working_currency() == business::Currency::lire)
            return business::multiply_amount_by(company_, amount, rate_.lire);
        // A euro rate of zero would mean dividing by zero, so the amount is then passed on as it
        // is.
        return rate_.euro.is_zero() ? amount : business::divide_amount_by(company_, amount, rate_.euro);
    }

private:
    const business::CompanySettings& company_;
    bool foreign_;
    AmountPair rate_;
};

void add_item(std::vector<PostingItem>& items, std::string_view vat_code, std::string_view account,
              const Amount& taxable, bool stamp_duty = false)
{
    PostingItem key;
    // The texts are put into the item's own fields before the search, so that one longer than its
    // field is compared as it would be stored.
    key.vat_code.assign_cut(vat_code);
    key.account.assign_cut(account);
    auto same = std::find_if(items.begin(), items.end(), [&](const PostingItem& item) {
        return item.vat_code == key.vat_code && item.account == key.account && item.stamp_duty == stamp_duty;
    });
    if (same == items.end()) {
        key.taxable = taxable;
        key.stamp_duty = stamp_duty;
        items.push_back(key);
    } else {
        same->taxable += taxable;
    }
}

// The item of the code with the largest figure (strictly positive; the first of equals), or none.
PostingItem* largest(std::vector<PostingItem>& items, const FixedText<4>& vat_code,
                     Amount PostingItem::*figure)
{
    // The pointer goes into the vector and holds only until an item is added. Stamp duty items are
    // passed over, so no correction ever lands on them, and the answer is null when every figure
    // of the code is zero or negative.
    PostingItem* found = nullptr;
    for (PostingItem& item : items)
        if (!item.stamp_duty && item.vat_code == vat_code && (item.*figure).sign() > 0 &&
            (!found || item.*figure > found->*figure))
            found = &item;
    return found;
}

bool has_item_of(const std::vector<PostingItem>& items, const FixedText<4>& vat_code)
{
    return std::any_of(items.begin(), items.end(), [&](const PostingItem& item) {
        return !item.stamp_duty && item.vat_code == vat_code;
    });
}

// A failed read shows only in `reads`, so the caller checks its error before acting on the answer.
bool vat_only(const FiscalDocument& document, Reads& reads)
{
    return causal_moves_vat_only(document.warehouse_causal_code.view(), reads);
}

// What the items of one VAT code add up to, to be held against the document's own summary line for
// that code.
struct SummaryTotals
{
    FixedText<4> vat_code;
    Amount taxable, vat;
};

// Shared by the domestic and the EU header, which name these fields alike. The document must have
// at least as many instalments as the header, whose size sets the loop.
template <class Header>
void fill_registration(Header& header, const FiscalDocument& document)
{
    header.registration_date = header.document_date = document.date;
    header.causal_code = document.accounting_causal_code;
    header.document_number.assign_cut(document_number_text(document));
    header.payment_terms_code = document.payment_terms_code;
    header.party_code = document.customer_code;
    header.open_item_reference = document.open_item_reference;
    header.agent_code = document.agent_code;
    for (size_t n = 0; n < header.installments.size(); ++n)
        header.installments[n] = document.installments[n];
    header.variation_note = document.variation_note;
    header.traceability_reference = document.traceability_reference;
    if (company_state().previous_year)
        header.flags |= static_cast<uint32_t>(JournalEntry::Flags::previous_year);
}

// Where a posting's entries go: into the books, or out through the exchange
// file when the company passes its postings to another system, which makes
// their cost-centre movements as it imports them.
enum class PostingTarget
{
    books,
    exchange_file,
};

template <class Header, class Row>
Result write_registration(db::CardOf<Header, Row>& card, uint16_t kind, PostingTarget target)
{
    // The kind is written twice, on the card and in its header, and the two must agree.
    card.variant = static_cast<int16_t>(kind);
    card.master.kind = kind;
    if (target == PostingTarget::exchange_file) {
        // The file carries the instalments in euro only, as an import reads them back.
        for (size_t i = 0; i < std::size(card.master.installments); ++i)
            card.master.exchange_installments[i] = {card.master.installments[i].due_date,
                                                    card.master.installments[i].amount.euro};
        return append_built_card(JournalEntry::tag, card);
    }
    // The request checks the card as it writes it: a refusal writes nothing.
    Result written = db::add_card(card);
    if (failed(written))
        return written;
    // A successful write answers the new entry's id. The header needs it before the cost-centre
    // movements are made from the card. If that step fails the entry has already been written, so
    // for the books this must run inside the caller's transaction.
    card.master.header.id = written;
    TRY(create_mc_from_pn(card.master, card.rows, false));
    return written;
}

// Writes one row per item and answers through `total` what the registration adds up to. The total
// is summed from the translated rows, not translated by itself, so the payment posted afterwards
// matches these rows to the cent.
Result sales_registration(const StoredDocument& document, const std::vector<PostingItem>& items,
                          const Translation& translate, Amount& total, PostingTarget target)
{
    const FiscalDocument& master = document.master;
    bool intra_eu = master.intra_eu == YesNo::yes;
    Reads reads;
    // Under a causal that moves VAT only, the rows carry a zero taxable and the total is the VAT
    // alone: 100.00 plus 22.00 of VAT gives a total of 22.00 instead of 122.00.
    bool zero_taxable = vat_only(master, reads);
    TRY(reads.error());
    business::CompanySettings company = company_settings();
    total = Amount();
    auto add_total = [&](const Amount& taxable, const Amount& vat) {
        total = business::add_amount_to(company, business::add_amount_to(company, total, taxable), vat);
    };
    if (intra_eu) {
        db::CardOf<EuEntryHeader, EuEntryRow> card;
        fill_registration(card.master, master);
        card.master.currency_code = master.currency_code;
        for (const PostingItem& item : items) {
            EuEntryRow& row = card.rows.emplace_back();
            row.counter_account = item.account;
            row.vat_code = item.vat_code;
            // The EU entry keeps the taxable twice: here in the document's currency, and below in
            // the working one.
            row.foreign_taxable = zero_taxable ? Amount() : item.taxable;
            row.taxable = zero_taxable ? Amount() : translate(item.taxable);
            row.vat = translate(item.vat);
            add_total(row.taxable, row.vat);
        }
        return write_registration(card, 3, target);
    }
    db::CardOf<VatEntryHeader, VatEntryRow> card;
    fill_registration(card.master, master);
    for (const PostingItem& item : items) {
        VatEntryRow& row = card.rows.emplace_back();
        row.counter_account = item.account;
        row.vat_code = item.vat_code;
        row.taxable = zero_taxable ? Amount() : translate(item.taxable);
        row.vat = translate(item.vat);
        add_total(row.taxable, row.vat);
    }
    return write_registration(card, 2, target);
}

// Where the payment of the document goes, when the company posts it with the invoice.
struct PaymentPosting
{
    std::string causal, account;
};

// None means that no payment is posted with the invoice: the terms are missing, the document is a
// credit note, or the company does not post this method. None also follows from a failed read,
// which the caller tells apart through `reads`.
std::optional<PaymentPosting> payment_posting(const FiscalDocument& document, Reads& reads)
{
    const SystemStatus& status = company_state().status;
    const FixedCodes& fixed = company_state().fixed;
    std::optional<PaymentTerms> terms =
        reads.named(PaymentTerms::by_code, document.payment_terms_code.view());
    if (!terms || document.kind == Kind::credit_note)
        return std::nullopt;
    using Method = PaymentMethod;
    Method method = terms->payment_kind;
    // Each method has its own causal and account among the fixed codes, with drafts and promissory
    // notes sharing one pair. A method not listed falls through to the cash test below.
    if (status.post_bill_transfer != 0) {
        if (method == Method::rid)
            return PaymentPosting{fixed.direct_debit_causal_code.str(), fixed.direct_debit_account.str()};
        if (method == Method::bank_receipt)
            return PaymentPosting{fixed.bill_transfer_causal_code.str(), fixed.riba_transfer_account.str()};
        if (method == Method::draft || method == Method::promissory_note)
            return PaymentPosting{fixed.bill_transfer_causal_code.str(), fixed.draft_transfer_account.str()};
    }
    if (status.post_cash_payment != 0 && method == Method::paid) {
        PaymentPosting cash{fixed.cash_causal_code.str(), fixed.cash_account.str()};
        // The bank's account replaces the cash account only when the document's bank is found and
        // has one; otherwise the payment stays on cash.
        if (status.use_bank_account_for_cash != 0)
            if (std::optional<CompanyBank> bank =
                    reads.named(CompanyBank::by_code, document.company_bank_code.view());
                bank && !bank->account_code.empty())
                cash.account = bank->account_code.str();
        return cash;
    }
    return std::nullopt;
}

// `total` must be the one sales_registration has filled, already in the working currency.
Result payment_registration(const FiscalDocument& document, const PaymentPosting& payment,
                            const Amount& total, PostingTarget target)
{
    JournalEntry entry = generated_entry(payment.causal, document.date);
    entry.document_number.assign_cut(document_number_text(document));
    entry.traceability_reference = document.traceability_reference;
    JournalRow row = generated_row(payment.account, document.customer_code.view(), total, "");
    int year = document.date.date().year % 100;
    // The open item is named by the two digits of the year followed by the document number: number
    // 57/A of 2017 gives "1757/A". The digits are made one by one so that 2005 gives "05" and not
    // "5".
    std::string item = {char('0' + year / 10), char('0' + year % 10)};
    row.open_item_reference.assign_cut(item + std::string(entry.document_number.stored()));
    if (target == PostingTarget::exchange_file) {
        db::CardOf<GeneralEntryHeader, GeneralEntryRow> card;
        TRY(compose_general_card(entry, std::span(&row, 1), card));
        return append_built_card(JournalEntry::tag, card);
    }
    return post_registration_quietly(entry, std::span(&row, 1));
}

} // namespace

// Gives "57", or "57/A" with a suffix. Both registrations take their number from here, so they
// carry the same text.
std::string document_number_text(const FiscalDocument& document)
{
    std::string text = std::to_string(document.number);
    if (!document.suffix.empty())
        text += "/" + document.suffix.str();
    return text;
}

// Works in the working half of the document's amounts, before any translation. The steps build on
// each other: the items are gathered, their VAT is computed and summed by code, the differences
// from the summary are placed, and the advances come off last.
Result posting_items(const StoredDocument& document, std::vector<PostingItem>& items)
{
    const FiscalDocument& master = document.master;
    const FixedCodes& fixed = company_state().fixed;
    business::CompanySettings company = company_settings();
    auto working = [&](const AmountPair& pair) { return business::working_half(company, pair); };
    items.clear();

    // A row without a VAT code, an account or a price has nothing to post, which also leaves out
    // pure text rows.
    for (const FiscalDocumentRow& row : document.rows) {
        if (row.vat_code.empty() || row.account_code.empty() || working(row.fiscal_unit_price).is_zero())
            continue;
        add_item(items, row.vat_code.view(), row.account_code.view(),
                 working(business::multiply_amount_pair_by_quantity(company, row.fiscal_unit_price,
                                                                    row.fiscal_quantity)));
    }
    const DocumentFigures& figures = document.figures;
    // The expenses take the VAT code of the summary line the document's figures point to. The
    // index is checked at both ends, and one outside the summary adds no expense items.
    if (figures.expenses_line >= 0 && figures.expenses_line < int(figures.vat_summary.size())) {
        std::string_view code = figures.vat_summary[size_t(figures.expenses_line)].vat_code.view();
        std::pair<const AmountPair&, const FixedText<10>&> expenses[] = {
            {master.packing_expenses, fixed.packing_expenses_account},
            {master.transport_expenses, fixed.transport_expenses_account},
            {master.collection_expenses, fixed.collection_expenses_account},
            {master.other_expenses, fixed.other_expenses_account}};
        for (const auto& [amount, account] : expenses)
            if (!working(amount).is_zero())
                add_item(items, code, account.view(), working(amount));
    }
    // Marked as stamp duty so that the matching with the summary leaves it alone.
    if (!working(master.stamp_duty).is_zero())
        add_item(items, fixed.stamp_duty_vat_code.view(), fixed.stamp_duty_account.view(),
                 working(master.stamp_duty), true);

    // Each item's VAT at its code's rate; the summary, which never holds the
    // stamp duty, is then matched code by code.
    std::vector<SummaryTotals> summed;
    // One entry for each summary line with a code, under the same test as the matching loop below,
    // which therefore finds its entry without checking for the end.
    for (const VatSummaryLine& line : figures.vat_summary)
        if (!line.vat_code.empty())
            summed.push_back({line.vat_code, Amount(), Amount()});
    Reads reads;
    for (PostingItem& item : items) {
        // An item whose code is not found keeps a VAT of zero; a failed read is caught by the
        // check after the loop.
        if (std::optional<VatCode> code = reads.named(VatCode::by_code, item.vat_code.view()))
            item.vat = business::compute_percent_of_amount(company, code->rate, item.taxable);
        if (item.stamp_duty)
            continue;
        for (SummaryTotals& line : summed)
            if (line.vat_code == item.vat_code) {
                line.taxable = business::add_amount_to(company, line.taxable, item.taxable);
                line.vat = business::add_amount_to(company, line.vat, item.vat);
                break;
            }
    }
    bool only_vat = vat_only(master, reads);
    TRY(reads.error());
    for (const VatSummaryLine& line : figures.vat_summary) {
        if (line.vat_code.empty())
            continue;
        const SummaryTotals& sum = *std::find_if(summed.begin(), summed.end(), [&](const SummaryTotals& s) {
            return s.vat_code == line.vat_code;
        });
        Amount taxable = working(line.taxable_amount), vat = working(line.vat_amount);
        // A summary line without any item has no account to go to. With amounts on it the posting
        // is refused, while a line of zeros is passed over.
        if (!has_item_of(items, line.vat_code)) {
            if (!taxable.is_zero() || !vat.is_zero())
                return msg::vat_code_without_revenue;
            continue;
        }
        // VAT rounded item by item can miss the VAT of the whole. At 22%, two items of 10.02 give
        // 2.20 each, 4.40 together, while the summary has 4.41 on 20.04; the missing 0.01 goes to
        // the largest VAT, here the first item, which becomes 2.21.
        if (vat != sum.vat)
            if (PostingItem* item = largest(items, line.vat_code, &PostingItem::vat))
                item->vat = business::add_amount_to(company, item->vat,
                                                    business::subtract_amount_from(company, vat, sum.vat));
        // The taxable is matched the same way: items adding up to 100.00 against a summary of
        // 90.00 take 10.00 off the largest. Under a VAT-only causal the taxable is posted as zero,
        // so its difference does not matter.
        if (!only_vat && taxable != sum.taxable)
            if (PostingItem* item = largest(items, line.vat_code, &PostingItem::taxable))
                item->taxable = business::add_amount_to(
                    company, item->taxable, business::subtract_amount_from(company, taxable, sum.taxable));
    }
    // Taken off after the matching: subtracted before the sums, an advance would show as a
    // difference and be added back. Taxable and VAT come off the same item, so 1,000.00 with
    // 220.00, less an advance of 300.00 with 66.00, leaves 700.00 with 154.00.
    for (const AdvanceInvoice& advance : master.advance_invoices) {
        if (working(advance.taxable_amount).is_zero())
            continue;
        if (PostingItem* item = largest(items, advance.vat_code, &PostingItem::taxable)) {
            item->taxable =
                business::subtract_amount_from(company, item->taxable, working(advance.taxable_amount));
            item->vat = business::subtract_amount_from(company, item->vat, working(advance.vat_amount));
        }
    }
    return 0;
}

// Answers 0 when there is nothing to post, either because the company keeps no accounts here or
// because the document yields no items; otherwise the result of the sales registration.
Result post_document(const StoredDocument& document)
{
    const SystemStatus& status = company_state().status;
    if (!status.flags.has(SystemStatus::Flags::keeps_accounts))
        return 0;
    PostingTarget target = status.posting_destination.has(SystemStatus::PostingDestination::export_as_text)
                               ? PostingTarget::exchange_file
                               : PostingTarget::books;
    std::vector<PostingItem> items;
    // Worked out before the transaction is opened, so a document whose VAT summary cannot be
    // matched is refused without one.
    TRY(posting_items(document, items));
    if (items.empty())
        return 0;

    std::optional<db::Transaction> transaction;
    // Only the books need a transaction; the exchange file is written without it.
    if (target == PostingTarget::books) {
        transaction.emplace();
        TRY(transaction->status());
    }
    business::CompanySettings company = company_settings();
    Translation translate(company, document.master);
    Amount total;
    // Comes before the payment, which needs the total this call fills in.
    Result registered = sales_registration(document, items, translate, total, target);
    if (failed(registered))
        return registered;
    Reads reads;
    std::optional<PaymentPosting> payment = payment_posting(document.master, reads);
    TRY(reads.error());
    if (payment)
        TRY(payment_registration(document.master, *payment, total, target));
    // Committed once both registrations have succeeded, so the books never receive the invoice
    // without the payment that belongs to it.
    if (transaction)
        TRY(transaction->commit());
    return registered;
}

} // namespace velto
