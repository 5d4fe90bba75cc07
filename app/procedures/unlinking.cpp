/*
 * Clears the journal entry number on records whose date falls in a range, for a card type and then
 * its row type. The date_of overloads tell the shared template which field dates each record, so
 * one routine serves four record types. The result is the number of records written, or the first
 * failure, which returns before the commit.
 */
#include "app/procedures/unlinking.h"

#include "app/procedures/procedure_support.h"
#include "app/shell/progress.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/open_item.h"
#include "records/open_item_row.h"
#include "resources/procedures/year_end.h"

namespace velto {

namespace {

DayNumber date_of(const OpenItem& item)
{
    return item.document_date;
}
DayNumber date_of(const OpenItemRow& row)
{
    return row.date;
}
DayNumber date_of(const DeferredVat& card)
{
    return card.vat_date;
}
DayNumber date_of(const DeferredVatRow& row)
{
    return row.payable_date;
}

// Only the records still linked are written.
template <class Record>
Result unlink(DayNumber first, DayNumber last, const RecordPut& put, int32_t& unlinked)
{
    // The box opens with a total of 0, so each pass sets the total of its own archive.
    set_status_box_total(archive_records(Record::tag));
    std::vector<std::pair<int32_t, Record>> records;
    int32_t position = 0;
    // The archive is read whole into memory before the first write, so no record changes while the
    // reading goes on.
    TRY(read_with_ids(records, [&] { step_status_box(++position); }));
    for (auto& [id, record] : records) {
        DayNumber date = date_of(record);
        // Both end days are included. A record whose number is already 0 is neither written nor
        // counted.
        if (date < first || date > last || record.journal_entry_number == 0)
            continue;
        record.journal_entry_number = 0;
        TRY(put(Record::tag, id, &record, sizeof record));
        ++unlinked;
    }
    return 0;
}

template <class Card, class Row>
Result unlink_both(DayNumber first, DayNumber last, const RecordPut& put, TextKey rows_text)
{
    db::Transaction transaction;
    TRY(transaction.status());
    int32_t unlinked = 0;
    // The count runs on through both passes: 3 cards and 5 rows give 8.
    TRY(unlink<Card>(first, last, put, unlinked));
    set_status_box_text(procedure_text(rows_text));
    TRY(unlink<Row>(first, last, put, unlinked));
    TRY(transaction.commit());
    return unlinked;
}

} // namespace

Result unlink_from_journal(JournalLinks links, DayNumber first, DayNumber last, const RecordPut& put)
{
    bool items = links == JournalLinks::open_items;
    StatusBox* box =
        show_status_box(procedure_text(items ? text::unlinking_open_items : text::unlinking_deferred_vat), 0);
    Result result =
        items ? unlink_both<OpenItem, OpenItemRow>(first, last, put, text::unlinking_open_item_rows)
              : unlink_both<DeferredVat, DeferredVatRow>(first, last, put, text::unlinking_deferred_vat_rows);
    close_status_box(box);
    return result;
}

} // namespace velto
