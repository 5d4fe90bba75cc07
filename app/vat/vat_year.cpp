/*
 * Reads each archive whole, then shifts and writes back its records one by one, customers and
 * suppliers before VAT registers, with one progress count across both. Every run shifts again, so
 * it belongs once to each closed year.
 */
#include "app/vat/vat_year.h"

#include "app/procedures/procedure_support.h"
#include "app/shell/message_boxes.h"
#include "app/shell/progress.h"
#include "database/db.h"
#include "records/customer_supplier.h"
#include "records/vat_register.h"
#include "resources/vat/vat_year.h"

#include <algorithm>

namespace velto {

namespace {

// The current year's two blocks take the next year's, which start empty.
void roll_over(CustomerSupplier& party)
{
    auto& totals = party.vat_totals;
    // The copy comes before the clearing, which would otherwise wipe the next year's totals
    // unread.
    std::copy(totals.begin() + 2, totals.end(), totals.begin());
    std::fill(totals.begin() + 2, totals.end(), VatTotals{});
}

// The next year's protocol date stays: the next entries of that year are checked against it.
void roll_over(VatRegister& reg)
{
    reg.last_protocol = reg.next_year_last_protocol;
    reg.last_protocol_date = reg.next_year_last_protocol_date;
    reg.next_year_last_protocol = 0;
}

template <class Record>
Result roll_over_all(TextKey not_written, int32_t& position)
{
    // Gathered first, so nothing is written while the archive is still being read, and a failed
    // read leaves it untouched.
    std::vector<Record> records;
    TRY(db::each<Record>(1, [&](const Record& record) { records.push_back(record); }));
    Result outcome = 0;
    for (Record& record : records) {
        step_status_box(++position);
        roll_over(record);
        if (Result written = db::put(record, record.header.id); failed(written)) {
            (void)run_message_box(procedure_text(not_written, record.code.str().c_str()), 1, buttons::go_on);
            outcome = written;
        }
    }
    return outcome;
}

} // namespace

Result roll_over_vat_year()
{
    int32_t total = archive_records(CustomerSupplier::tag) + archive_records(VatRegister::tag);
    (void)show_status_box(dictionary_text(text::vat_year_rollover).value_or(""), total);
    // Carried from one archive to the next: after 300 parties the first register is step 301.
    int32_t position = 0;
    Result parties = roll_over_all<CustomerSupplier>(text::party_not_rolled_over, position);
    Result registers = roll_over_all<VatRegister>(text::register_not_rolled_over, position);
    close_default_status_box();
    // The registers are rolled over even when a party failed; the parties' failure is the one
    // returned.
    return failed(parties) ? parties : registers;
}

} // namespace velto
