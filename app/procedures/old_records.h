#pragma once
// ELSP: records no longer needed go, from one archive at a time: settled
// deferred VAT up to a date, the fees of a certification year, cost-centre
// movements up to a date. What is still tied to a journal entry stays
// unless the deletion is forced. Whole or nothing: a failed deletion leaves
// every record where it was.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <cstdint>

namespace velto {

enum class OldRecords : uint32_t
{
    deferred_vat = 0x1,
    fees = 0x2,
    cost_centre_movements = 0x4,
};

struct OldRecordsOptions
{
    OldRecords archive = OldRecords::deferred_vat;
    DayNumber up_to;                // deferred VAT and cost-centre movements
    int16_t certification_year = 0; // fees
    bool force = false;             // linked records go too
};

// The number of records deleted, or the failure that kept them all (already shown).
[[nodiscard]] Result delete_old_records(const OldRecordsOptions& options);

} // namespace velto
