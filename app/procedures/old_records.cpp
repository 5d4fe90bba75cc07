/*
 * Deletes the records of one archive that meet the given options, in two steps. A scan first
 * collects the ids that an overload of goes() accepts for that record type, then a single
 * transaction deletes them. Nothing is deleted until the scan has ended without error, so a failed
 * read leaves the archive untouched.
 */
#include "app/procedures/old_records.h"

#include "app/procedures/procedure_support.h"
#include "app/shell/messages.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "database/cards.h"
#include "database/db.h"
#include "records/cost_centre_movement.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/fee_or_payment.h"
#include "resources/procedures/year_end.h"

#include <vector>

namespace velto {

namespace {

constexpr Tag deletion_tag("ELSP");

bool settled(const DeferredVat& card)
{
    // Both currencies must be at zero; a balance left in either one keeps the card.
    return card.balance.lire.is_zero() && card.balance.euro.is_zero();
}

bool goes(const OldRecordsOptions& options, const DeferredVat& card)
{
    // An open balance or a later date keeps the card even when the deletion is forced; force only
    // lifts the journal checks below.
    if (!settled(card) || card.document_date > options.up_to)
        return false;
    if (options.force)
        return true;
    if (card.journal_entry_number != 0)
        return false;
    // The rows carry journal entry numbers of their own, so the whole card is read, but only once
    // the cheaper tests have passed. A card that can't be read stays.
    auto found = db::read_card<DeferredVat, DeferredVatRow>(card.header.id);
    if (!found)
        return false;
    for (const DeferredVatRow& row : found.card->rows)
        if (row.journal_entry_number != 0)
            return false;
    return true;
}

bool goes(const OldRecordsOptions& options, const FeeOrPayment& fee)
{
    // Only the year counts for fees: the date limit and force play no part.
    return fee.certification_year == options.certification_year;
}

bool goes(const OldRecordsOptions& options, const CostCentreMovement& movement)
{
    // The limit day itself is included.
    return movement.registration_date <= options.up_to &&
           (options.force || movement.journal_entry_number == 0);
}

template <class Record>
Result chosen(const OldRecordsOptions& options, std::vector<int32_t>& ids)
{
    int32_t position = 0;
    auto records = db::scan<Record>(1);
    for (const Record& record : records.records()) {
        step_status_box(++position);
        if (goes(options, record))
            ids.push_back(record.header.id);
    }
    return records.error();
}

Tag tag_of(OldRecords archive)
{
    // Must choose the same archive as chosen_records, default included, because the ids collected
    // there are deleted under this tag.
    switch (archive) {
    case OldRecords::fees:
        return FeeOrPayment::tag;
    case OldRecords::cost_centre_movements:
        return CostCentreMovement::tag;
    default:
        return DeferredVat::tag;
    }
}

Result chosen_records(const OldRecordsOptions& options, std::vector<int32_t>& ids)
{
    switch (options.archive) {
    case OldRecords::fees:
        return chosen<FeeOrPayment>(options, ids);
    case OldRecords::cost_centre_movements:
        return chosen<CostCentreMovement>(options, ids);
    default:
        return chosen<DeferredVat>(options, ids);
    }
}

// A record goes with its rows.
Result delete_all(Tag tag, const std::vector<int32_t>& ids)
{
    // The first failed deletion returns before the commit, so the earlier ones do not last either.
    db::Transaction transaction;
    TRY(transaction.status());
    for (int32_t id : ids)
        TRY(VDXKillArchFromRecID(tag, id));
    return transaction.commit();
}

} // namespace

Result delete_old_records(const OldRecordsOptions& options)
{
    // Without a year the fees of year 0 would go: those not yet certified.
    if (options.archive == OldRecords::fees && options.certification_year == 0) {
        (void)show_numbered_message(msg::old_records_year_missing);
        return msg::old_records_year_missing;
    }
    Tag tag = tag_of(options.archive);
    StatusBox* box = show_status_box(procedure_text(text::old_records_running), archive_records(tag));
    std::vector<int32_t> ids;
    Result result = chosen_records(options, ids);
    if (succeeded(result))
        result = delete_all(tag, ids);
    close_status_box(box);
    if (failed(result)) {
        show_write_failure(result, deletion_tag, "Nessuna scheda è stata eliminata.");
        return result;
    }
    // The count is 0 when no record qualified, which is a success and not a failure.
    return int32_t(ids.size());
}

} // namespace velto
