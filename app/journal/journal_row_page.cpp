// The rows page of each kind: the accounts and amounts a row accepts, the VAT
// it works out, and the totals and names the header shows.
#include "app/accounts/balances.h"
#include "app/journal/journal_window.h"
#include "app/shell/dictionary.h"
#include "app/shell/settings.h"
#include "resources/shell/texts.h"

namespace velto::journal {

namespace {

// The balance of the year worked in, with the previous year's added where the card of the account adds it.
template <class Record>
Amount balance_shown(const Record& record, bool adds_previous)
{
    // When the account adds no previous balance, or has none to add, this stays empty and counts
    // as zero below, so the balance shown is the year's own.
    std::optional<Amount> added =
        adds_previous ? added_previous_balance(record.year_totals(1)) : std::nullopt;
    return shown_balance(record.year_totals(worked_year()).balance, Amount{}, added.value_or(Amount{}));
}

// Only balance-sheet accounts carry the previous year on; a master that cannot be read is reported, and
// answers none.
std::optional<bool> carries_previous_balance(std::string_view account)
{
    // One Result carries either the type or a failure code, so failure is tested before the number
    // is compared. An empty answer is not the same as false: account_shown then shows no balance
    // at all.
    Result type = get_mastro_type(account);
    if (failed(type)) {
        report_read_failure(type, LedgerAccount::tag);
        return std::nullopt;
    }
    return type == 1 || type == 2 || type == 5;
}

} // namespace

// The row is an index within the page shown. The page is kept twice: before the checks, because
// the imbalance is summed from the kept rows and must count the cell just typed, and after them,
// so that what a check filled in, such as the VAT or the credit amount, is kept as well. A row
// outside the page, or a day's takings, runs no check and starts from 0.
Result JournalCard::row_field_accepted(ArchiveDesc& desc, const RecordImage& record, Tag field, int32_t row)
{
    Result result = 0;
    keep_detail_page(desc, record);
    with_rows_page(kind_of(desc), record, [&](auto& page, auto) {
        if (row >= 0 && static_cast<size_t>(row) < page.size())
            result = row_field(desc, page[static_cast<size_t>(row)], field);
    });
    keep_detail_page(desc, record);
    // A refused cell leaves the row's cost centres as they were; a warning still follows its value.
    if (is_error_code(result) == 0)
        if (Result costs = costs_after_cell(desc, record, field, row); costs != 0)
            result = costs;
    // A check may have written cells other than the one typed, so the whole page is shown again.
    refresh_page(desc, 2);
    return result;
}

Result JournalCard::row_field(ArchiveDesc& desc, GeneralPageRow& row, Tag field)
{
    using Check = Result (*)(JournalCard & card, ArchiveDesc & desc, GeneralPageRow & row);
    // A field without an entry here is accepted with 0. The lambdas capture nothing, which lets
    // them be plain function pointers in a constexpr table; the card, the archive and the row
    // reach them as parameters.
    static constexpr std::pair<Tag, Check> checks[] = {
        {GeneralRowTags::debit_account,
         [](JournalCard& card, ArchiveDesc& d, GeneralPageRow& r) -> Result {
             // Being an argument, account_linked finishes before deferred_vat_shown starts, which
             // therefore sees the row as link_open_item left it and the result so far. An emptied
             // account is accepted without a lookup.
             return r.debit_account.empty() ? Result{0}
                                            : card.deferred_vat_shown(d, r, card.account_linked(d, r, 0));
         }},
        {GeneralRowTags::credit_account,
         [](JournalCard& card, ArchiveDesc& d, GeneralPageRow& r) -> Result {
             return r.credit_account.empty() ? Result{0}
                                             : card.deferred_vat_shown(d, r, card.account_linked(d, r, 1));
         }},
        {GeneralRowTags::item_reference,
         [](JournalCard& card, ArchiveDesc& d, GeneralPageRow& r) -> Result {
             return r.item_reference.empty() ? Result{0} : card.deferred_vat_shown(d, r, open_item_typed(r));
         }},
        // A debit typed on a row without a credit takes what the entry still lacks to balance.
        {GeneralRowTags::debit_amount,
         [](JournalCard&, ArchiveDesc& d, GeneralPageRow& r) -> Result {
             // A credit already on the row is left alone.
             if (!r.credit_amount.is_zero())
                 return 0;
             // The sum runs over the rows of all pages, this debit included, as row_field_accepted
             // has already kept the page. With a single row and a debit of 100 the imbalance is
             // 100, which becomes that row's credit.
             Amount imbalance =
                 general_totals(company_settings(), PagedRows<GeneralPageRow>(d).all()).imbalance;
             if (!imbalance.is_zero())
                 r.credit_amount = imbalance;
             return 0;
         }},
    };
    for (const auto& [tag, check] : checks)
        if (tag == field)
            return check(*this, desc, row);
    return 0;
}

// A VAT document's or the takings' row, whichever kind's it is: a field the row lacks has no check.
template <class Row>
Result JournalCard::row_field(ArchiveDesc& desc, Row& row, Tag field)
{
    using Check = Result (*)(JournalCard & card, ArchiveDesc & desc, Row & row, Tag field);
    // Decided at compile time for the row type: a row without a VAT field accepts the cell as it
    // is.
    static constexpr Check vat_typed = [](JournalCard& card, ArchiveDesc&, Row& r, Tag f) -> Result {
        if constexpr (requires { r.vat; })
            return card.put_row_vat(r, f);
        return 0;
    };
    static constexpr std::pair<Tag, Check> checks[] = {
        {DocumentRowTags::account,
         [](JournalCard& card, ArchiveDesc& d, Row& r, Tag) -> Result {
             if (r.account.empty())
                 return 0;
             // The ledger check comes first, so that an account it refuses neither marks the entry
             // nor reaches the header.
             TRY(check_ledger_account(r.account.view()));
             TRY(card.mark_fixed_asset(r.account.view()));
             // The name goes up before the side is checked, so it can be read while the user
             // answers for an unusual side.
             show_account_name(d, r.account.view(), debit_account_shown);
             // A purchase's counter-entries are costs, in debit; the others' revenues, in credit.
             return check_account_side(r.account.view(), card.is_purchase_causal());
         }},
        {DocumentRowTags::foreign_taxable,
         [](JournalCard& card, ArchiveDesc& d, Row& r, Tag f) -> Result {
             // The conversion has to come before the VAT, which is worked out from the taxable it
             // writes.
             if constexpr (requires { r.foreign_taxable; })
                 TRY(in_working_currency(d, r.foreign_taxable, r.taxable));
             return vat_typed(card, d, r, f);
         }},
        {DocumentRowTags::taxable, vat_typed},
        {DocumentRowTags::vat_code, vat_typed},
    };
    for (const auto& [tag, check] : checks)
        if (tag == field)
            return check(*this, desc, row, field);
    return 0;
}

Result JournalCard::account_linked(ArchiveDesc& desc, GeneralPageRow& row, int side)
{
    std::string_view account = side == 0 ? row.debit_account.view() : row.credit_account.view();
    // Only a plain 0 goes on to link an open item: a warning, like a refusal, returns with the
    // row's item untouched.
    Result accepted = account_accepted(desc, account, side == 0 ? debit_account_shown : credit_account_shown);
    if (accepted == 0)
        link_open_item(row, side);
    return accepted;
}

Result JournalCard::account_accepted(ArchiveDesc& desc, std::string_view account, Tag shown_in)
{
    TRY(check_row_account_code(account));
    // The header line asked for also tells the side, so a caller must pass one of the two account
    // lines.
    bool debit = shown_in == debit_account_shown;
    TRY(mark_withholding(account, debit ? EntryFlags::withholding_debit : EntryFlags::withholding_credit,
                         false));
    TRY(mark_fixed_asset(account));
    // A sub-account on its unusual side is a question; what follows waits for the answer.
    TRY(check_account_side(account, debit));
    show_account_name(desc, account, shown_in);
    return 0;
}

template <class Row>
Result JournalCard::put_row_vat(Row& row, Tag field)
{
    // Without a code there is no rate: the taxable and the VAT stay as they are, and the lookup's
    // own result is the answer.
    db::Found<VatCode> code = find_by_code(VatCode::by_code, row.vat_code.view());
    if (!code)
        return code.error;
    // The taxable is written back too, because an amount typed with its VAT is split in two: 122
    // at 22% becomes a taxable of 100 and a VAT of 22.
    RowVat split = split_row_vat(company_settings(), code->rate, row.taxable, typed_with_vat(row, field));
    row.taxable = split.taxable;
    row.vat = split.vat;
    // The amounts are already in the row when this message is answered.
    return !code->non_deductible_percentage.is_zero() && !is_purchase_causal() ? msg::non_deductible_in_sales
                                                                               : Result{0};
}

// Where the program is set so, a VAT document's taxable typed before its VAT code includes the VAT.
template <class Row>
bool JournalCard::typed_with_vat(const Row& row, Tag field)
{
    // An amount in foreign currency is taken as net, whatever the program's setting.
    if constexpr (requires { row.foreign_taxable; })
        return false;
    // The zero VAT keeps an amount from being split twice. After 122 has become 100 and 22,
    // accepting the code again finds a VAT of 22 and takes the 100 as net. A taxable typed after
    // the code is net as well, since the field is then another one.
    return field == DocumentRowTags::vat_code && row.vat.is_zero() &&
           program_config().extra_flags.has(ProgramConfig::ExtraFlags::vat_inclusive_taxable);
}

// A foreign amount at the header currency's rate.
Result JournalCard::in_working_currency(ArchiveDesc& desc, const Amount& foreign, Amount& out)
{
    // With no window or header page to name a currency, the amount stands as typed.
    out = foreign;
    CardView* view = card_view_of(desc);
    if (!view || !view->has_page(1))
        return 0;
    EuHeaderPageBuffer header =
        read_page<EuHeaderPageBuffer>(view->page_image(1)).value_or(EuHeaderPageBuffer{});
    // A currency that cannot be read gives no amount: one taken without its rate would be wrong.
    db::Found<Currency> currency = find_by_code(Currency::by_code, header.currency.view());
    TRY(currency.error);
    out = foreign_in_working_currency(company_settings(), currency ? &*currency : nullptr, foreign);
    return 0;
}

bool JournalCard::is_purchase_causal() const
{
    // Class 0 is a purchase. The answer follows the causal held in the window state, on which both
    // the side expected of a document's accounts and the message on non-deductible codes depend.
    return business::classify_tbcc_kind(static_cast<int>(state_.causal.kind)) == 0;
}

namespace {

struct AccountShown
{
    std::string name;
    Amount balance;
};

// What cannot be read is reported, and shows nothing rather than a balance worked out without it.
AccountShown account_shown(std::string_view account)
{
    if (business::is_party_account(business::classify_account_code(account))) {
        // The party's code is the first six characters, so 12345678 is looked up as 123456; a
        // shorter account is used whole.
        db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, account.substr(0, 6));
        if (party)
            return {party->name.str(), balance_shown(*party, true)};
        // A party that is merely not on file goes on to the ledger lookup below; a failed read
        // stops here.
        if (failed(party.error)) {
            report_read_failure(party.error, CustomerSupplier::tag);
            return {};
        }
    }
    // Such an account has no record to read: it shows a fixed text and a zero balance.
    if (account.starts_with('#'))
        return {dictionary_text(text::various).value_or(""), Amount{}};
    std::optional<LedgerAccount> ledger = shown_record(LedgerAccount::by_code, account);
    if (!ledger)
        return {};
    // If the type cannot be read, the name is withheld along with the balance, although the ledger
    // record was found.
    std::optional<bool> carries = carries_previous_balance(account);
    return carries ? AccountShown{ledger->description.str(), balance_shown(*ledger, *carries)}
                   : AccountShown{};
}

} // namespace

// The header shows the name and balance of the account the caret's row names.
void JournalCard::show_account_name(ArchiveDesc& desc, std::string_view account, Tag shown_in)
{
    CardView* view = card_view_of(desc);
    if (!view || !view->has_page(1))
        return;
    // An empty result is written all the same, so the name and balance of the row left behind do
    // not stay in the header.
    AccountShown shown = account_shown(account);
    RecordImage header = view->page_image(1);
    with_header(kind_of(desc), header, [&](auto& page) {
        bool credit = shown_in == credit_account_shown;
        if constexpr (requires { page.credit_name; }) {
            (credit ? page.credit_name : page.debit_name).assign_cut(shown.name);
            (credit ? page.credit_balance : page.debit_balance) = shown.balance;
        } else if constexpr (requires { page.account_name; }) {
            // This header has a single account line, so the side asked for makes no difference.
            page.account_name.assign_cut(shown.name);
            page.account_balance = shown.balance;
        }
    });
    refresh_page(desc, 1);
}

void JournalCard::show_caret_row(ArchiveDesc& desc, const RecordImage& record)
{
    // The slot counts over all pages, the row within one. If a page held 10 rows, slot 23 would be
    // row 3 of its page and be shown as number 24.
    size_t slot = caret_slot(desc);
    auto row = slot % static_cast<size_t>(rows_per_page);
    show_row_number(desc, static_cast<int32_t>(slot + 1));
    with_rows_page(kind_of(desc), record, [&](const auto& page, auto) {
        if (row >= page.size())
            return;
        if constexpr (requires { page[row].debit_account; }) {
            // Both sides are shown even when one is empty, which clears that side's line.
            show_account_name(desc, page[row].debit_account.view(), debit_account_shown);
            show_account_name(desc, page[row].credit_account.view(), credit_account_shown);
        } else if constexpr (!requires { page[row].takings; }) {
            // A takings row has an account too, but it is not shown as the caret moves.
            show_account_name(desc, page[row].account.view(), debit_account_shown);
        }
    });
}

void JournalCard::show_row_number(ArchiveDesc& desc, int32_t number)
{
    CardView* view = card_view_of(desc);
    if (!view || !view->has_page(1))
        return;
    // This changes the record without redrawing it; in show_caret_row the names that follow
    // refresh the header page.
    with_header(kind_of(desc), view->page_image(1), [&](auto& page) {
        if constexpr (requires { page.row_number; })
            page.row_number = static_cast<int16_t>(number);
    });
}

void JournalCard::show_totals(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    if (!view || !view->has_page(1))
        return;
    RecordImage header = view->page_image(1);
    const business::CompanySettings company = company_settings();
    with_header(kind_of(desc), header, [&](auto& page) {
        // The header type is recognised by its fields, and the order of the tests matters: an EU
        // header also has total_taxable, so it must be caught by foreign_total first or its
        // currency totals would not be filled.
        if constexpr (requires { page.imbalance; }) {
            // The rows of all pages are summed as they were last kept, so a changed page must be
            // kept before the totals are shown.
            GeneralTotals totals = general_totals(company, PagedRows<GeneralPageRow>(desc).all());
            page.total_debit = totals.debit;
            page.total_credit = totals.credit;
            page.imbalance = totals.imbalance;
        } else if constexpr (requires { page.foreign_total; }) {
            DocumentTotals totals = document_totals(company, PagedRows<EuPageRow>(desc).all());
            page.total_taxable = totals.taxable;
            page.total_vat = totals.vat;
            page.total = totals.total;
            // Both currency fields take the same sum, as the rows hold no VAT in the foreign
            // currency.
            page.foreign_taxable = totals.foreign;
            page.foreign_total = totals.foreign;
        } else if constexpr (requires { page.total_taxable; }) {
            DocumentTotals totals = document_totals(company, PagedRows<VatPageRow>(desc).all());
            page.total_taxable = totals.taxable;
            page.total_vat = totals.vat;
            page.total = totals.total;
        } else if constexpr (requires { page.control_total; }) {
            page.total = takings_total(company, PagedRows<TakingsPageRow>(desc).all());
        }
    });
    refresh_page(desc, 1);
}

} // namespace velto::journal
