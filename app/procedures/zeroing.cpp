/*
 * Sets to zero the running totals of the ledger's sub-accounts, of customers and suppliers, and of
 * the VAT summaries, for whichever of the three the caller's bits select. One transaction spans
 * all the chosen archives, and one Zeroing object carries the progress count through them. Each
 * record passes through the zero overload for its type, which clears it in memory and says whether
 * it must be written back.
 */
#include "app/procedures/zeroing.h"

#include "app/procedures/procedure_support.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "records/customer_supplier.h"
#include "records/ledger_account.h"
#include "records/vat_register_summary.h"
#include "resources/procedures/year_end.h"

#include <type_traits>

namespace velto {

using namespace literals;

namespace {

constexpr Tag zeroing_tag("AZZC");
constexpr int32_t journal_start = 0x10000000, journal_end = 0x20000000;

bool chosen(uint32_t archives, ZeroedArchive archive)
{
    return (archives & static_cast<uint32_t>(archive)) != 0;
}

// Groups and accounts keep their totals: only sub-accounts are posted to.
bool zero(LedgerAccount& account)
{
    // Returning false makes zero_all skip the write, so the stored record is not touched.
    if (account.level != LedgerAccount::Level::sub_account)
        return false;
    account.balances = {};
    account.year_balances = {};
    return true;
}

bool zero(CustomerSupplier& party)
{
    party.balances = {};
    party.year_balances = {};
    party.vat_totals = {};
    return true;
}

bool zero(VatRegisterSummary& summary)
{
    // The totals are named one by one, so a pair added to the record is cleared only if it is
    // added here too.
    for (AmountPair* pair :
         {&summary.taxable, &summary.vat, &summary.non_deductible_vat, &summary.year_taxable,
          &summary.year_vat, &summary.year_non_deductible_vat, &summary.intra_eu_taxable,
          &summary.year_intra_eu_taxable, &summary.eu_self_invoice_taxable, &summary.out_of_scope_taxable,
          &summary.year_eu_self_invoice_taxable, &summary.year_out_of_scope_taxable})
        *pair = {};
    return true;
}

// Clears one archive per call while position_ runs on: with 200 accounts and 50 parties the box
// steps from 1 to 250, the total that records_of gave it.
class Zeroing
{
public:
    explicit Zeroing(const RecordPut& put) : put_(put) {}

    // The activity journal follows the accounts' and the parties' totals;
    // the VAT summaries are cleared without a trace there.
    template <class Record>
    Result archive()
    {
        constexpr bool journaled = !std::is_same_v<Record, VatRegisterSummary>;
        if (journaled)
            (void)VDXAdd2Journal(zeroing_tag, journal_start, int32_t(Record::tag.value), 0, 0, nullptr);
        // The result is held, not returned at once, so that the closing journal line is written
        // after a failure too and carries its code.
        Result result = zero_all<Record>();
        if (journaled)
            (void)VDXAdd2Journal(zeroing_tag, journal_end, int32_t(Record::tag.value), 0, result, nullptr);
        return result;
    }

private:
    template <class Record>
    Result zero_all()
    {
        auto records = db::scan<Record>(1);
        for (Record record : records.records()) {
            // Records that are not written count as well, because the total includes them.
            step_status_box(++position_);
            // The loop works on a copy, so a cleared record reaches the archive only through
            // put_back.
            if (zero(record))
                TRY(put_back(put_, record));
        }
        // A failed read ends the loop without a message; the scan's own error is what tells it
        // from a normal end.
        return records.error();
    }

    // Only a reference is held, so the caller's writer must outlive this object.
    const RecordPut& put_;
    int32_t position_ = 0;
};

Result zero_chosen(uint32_t archives, const RecordPut& put)
{
    db::Transaction transaction;
    TRY(transaction.status());
    Zeroing zeroing(put);
    // The first failure returns from here before the commit, and the archives after it are not
    // started.
    if (chosen(archives, ZeroedArchive::ledger_accounts))
        TRY(zeroing.archive<LedgerAccount>());
    if (chosen(archives, ZeroedArchive::customers_suppliers))
        TRY(zeroing.archive<CustomerSupplier>());
    if (chosen(archives, ZeroedArchive::vat_summaries))
        TRY(zeroing.archive<VatRegisterSummary>());
    return transaction.commit();
}

int32_t records_of(uint32_t archives)
{
    return (chosen(archives, ZeroedArchive::ledger_accounts) ? archive_records(LedgerAccount::tag) : 0) +
           (chosen(archives, ZeroedArchive::customers_suppliers) ? archive_records(CustomerSupplier::tag)
                                                                 : 0) +
           (chosen(archives, ZeroedArchive::vat_summaries) ? archive_records(VatRegisterSummary::tag) : 0);
}

} // namespace

Result zero_progressive_totals(uint32_t archives, const RecordPut& put)
{
    StatusBox* box = show_status_box(procedure_text(text::zeroing_running), records_of(archives));
    Result result = zero_chosen(archives, put);
    // The box is closed before the failure is shown, and on success as well.
    close_status_box(box);
    if (failed(result))
        show_write_failure(result, zeroing_tag, "I progressivi non sono stati azzerati: sono come prima."_w);
    return failed(result) ? result : Result{0};
}

} // namespace velto
