#include "database/compact_bytes.h"
#include "database/server_detail.h"

namespace velto::db {

// One pass over the archive's table, each record completed as a read by id
// completes it: the company's figures over a shared record, the warehouse's part.
Result Server::each_record(Tag tag, int32_t company, const RecordVisit& visit)
{
    ReadCall call(*this);
    Context context;
    TRY(enter(call, tag, 0, context));
    if (keeps_writes())
        return bad_argument; // the store would not hold what the transaction wrote
    if (context.company_number != company) {
        context.company_number = company;
        context.company = company_of(*context.desc, company);
        if (context.desc->warehouse_offset)
            TRY(first_warehouse(company, context.warehouse));
        TRY(set_rolls(context));
    }
    auto [first, last] = rows_of_archive(tag);
    sql::Use walk(statements_->records.of_set(first));
    walk->bind(1, first).bind(2, last).bind(3, context.company);
    Bytes record;
    auto give = [&](int64_t rid, std::span<const unsigned char> stored) -> Result {
        int32_t id = id_of_row_key(rid);
        TRY(expand_checked(stored, record));
        record.resize(context.desc->record_size, '\0');
        shown_years(context, record);
        if (!context.desc->company_parts.empty())
            TRY(read_figures(context, id, record));
        if (context.desc->warehouse_offset)
            TRY(read_stock(context, id, record));
        if (context.desc->tag == status_tag && id == context.company_number)
            fill_status_figures(context, record);
        return visit(id, record);
    };
    return walk_logged(
        *walk, first, last, 1, [&](int64_t set) { return set == context.company; },
        [&](int64_t rid, std::span<const unsigned char> stored, bool&) { return give(rid, stored); });
}

} // namespace velto::db
