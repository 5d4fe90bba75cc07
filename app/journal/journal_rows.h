#pragma once
// The journal entry's rows as the rows page holds them, apart from any window:
// which rows are sent, the header totals they keep, and the final checks.

#include "business/company_settings.h"
#include "platform/core/error.h"
#include "records/journal_row_forms.h"
#include "resources/journal/journal.h"
#include "resources/shell/accounting_messages.h"

#include <span>
#include <vector>

namespace velto {

// The kinds of entry, as the stored entry and the TIPO popup number them.
enum class EntryKind : int32_t
{
    general = 1,
    vat_document = 2,
    eu_document = 3,
    takings = 4,
    daily_takings = 5,
};
inline constexpr int32_t entry_kinds = 5;

// A page row is sent when its first account is filled in.
inline bool row_is_blank(const GeneralPageRow& row)
{
    return row.debit_account.empty();
}
template <class Row>
bool row_is_blank(const Row& row)
{
    return row.account.empty();
}

// The rows to send, in page order, blank rows left out.
template <class SentRow, class PageRow>
std::vector<SentRow> rows_to_send(std::span<const PageRow> page)
{
    std::vector<SentRow> out;
    for (const PageRow& row : page) {
        if (row_is_blank(row))
            continue;
        SentRow sent{};
        copy_by_tag(row, sent);
        out.push_back(sent);
    }
    return out;
}

// Stored rows back onto the page, one page row each.
template <class PageRow, class SentRow>
void rows_to_page(std::span<const SentRow> sent, std::span<PageRow> page)
{
    for (size_t i = 0; i < sent.size() && i < page.size(); ++i) {
        page[i] = PageRow{};
        copy_by_tag(sent[i], page[i]);
    }
}

struct GeneralTotals
{
    Amount debit, credit, imbalance;
};
struct DocumentTotals
{
    Amount taxable, vat, total;
    Amount foreign; // the EU document's taxable in its currency
};

GeneralTotals general_totals(const business::CompanySettings& company, std::span<const GeneralPageRow> rows);
DocumentTotals document_totals(const business::CompanySettings& company, std::span<const VatPageRow> rows);
DocumentTotals document_totals(const business::CompanySettings& company, std::span<const EuPageRow> rows);
Amount takings_total(const business::CompanySettings& company, std::span<const TakingsPageRow> rows);

// A row with an account and no VAT code stops the save.
template <class Row>
Result vat_codes_given(std::span<const Row> rows)
{
    for (const Row& row : rows)
        if (!row_is_blank(row) && row.vat_code.empty())
            return msg::vat_code_missing;
    return 0;
}

// Amounts typed on a row; what the causal proposes (accounts, a description) are none.
inline bool row_has_figures(const GeneralPageRow& row)
{
    return !row.debit_amount.is_zero() || !row.credit_amount.is_zero();
}
template <class Row>
bool row_has_figures(const Row& row)
{
    if constexpr (requires { row.takings; })
        return !row.takings.is_zero();
    else
        return !row.taxable.is_zero() || !row.vat.is_zero();
}

// A row is sent only with its first account: one with figures and none would
// be dropped unseen, so the save stops on it, as on an entry with no row at all.
template <class Row>
Result rows_have_accounts(std::span<const Row> rows)
{
    bool any = false;
    for (const Row& row : rows) {
        if (row_is_blank(row) && row_has_figures(row))
            return msg::account_not_postable;
        any = any || !row_is_blank(row);
    }
    return any ? Result{0} : msg::entry_without_rows;
}

// A control total typed and different from the document's is a warning.
Result control_total_matches(const Amount& control, const Amount& total);

// Every check has run: an error outranks a warning, the first of each kind wins.
[[nodiscard]] Result worst_of(std::span<const Result> findings);

} // namespace velto
