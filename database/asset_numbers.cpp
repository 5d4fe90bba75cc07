// Fixed assets are numbered within the year of their purchase: (year - 1900)
// x 10000 + the year's counter + 1, the VAT year's counter or the next one's.
#include "database/server_detail.h"
#include "records/fixed_asset.h"
#include "records/system_status.h"

namespace velto::db {

namespace {

constexpr int32_t numbers_per_year = 10000;

} // namespace

bool is_numbered_by_year(Tag tag)
{
    return tag == FixedAsset::tag;
}

// With a VAT year of 2024 and a stored counter of 6, an asset bought in 2024 gets base 1240000 and
// counter 7, so number 1240007. A positive proposal is returned as it is, or refused as a
// duplicate, and leaves the counters alone.
Result Server::assign_asset_number(const Context& context, Bytes& record, int32_t proposed)
{
    auto status = archives_.find(status_tag);
    if (status == archives_.end())
        return no_archive;
    Context status_context{&status->second, 0, context.company_number, 0, context.client};
    Bytes counters;
    TRY(load_record(status_context, context.company_number, counters));
    auto in_use = [&](int32_t number) {
        Bytes found;
        return succeeded(load_record(context, number, found));
    };
    if (proposed > 0)
        return in_use(proposed) ? msg::duplicate_code : Result{proposed};
    int vat_year = load_field<int16_t>(counters, offsetof(SystemStatus, vat_year));
    DayNumber bought(load_field<uint16_t>(record, offsetof(FixedAsset, purchase_date)));
    // Without a purchase date the asset is numbered in the VAT year.
    int year = bought.is_null() ? vat_year : bought.date().year;
    size_t counter_offset = year == vat_year ? offsetof(SystemStatus, last_asset_number)
                                             : offsetof(SystemStatus, next_year_last_asset_number);
    int32_t base = (year - 1900) * numbers_per_year;
    int32_t counter = load_field<int32_t>(counters, counter_offset) + 1;
    // Proposed numbers never moved the counter, so the next one may be taken already and is
    // stepped over. Counter 9999 is the last tried: one more would be the following year's base.
    for (; in_use(base + counter); ++counter)
        if (counter >= numbers_per_year - 1)
            return storage_failure; // the year's numbers ran out
    // The counter kept is the one just used, past the numbers skipped, so the next search starts
    // after it.
    Result stored = store_field_of(status_context, context.company_number, counter_offset, counter);
    return failed(stored) ? stored : Result{base + counter};
}

} // namespace velto::db
