// The store a rule sees, for records kept by warehouse: a stock movement posts
// to the warehouses it names, whichever one its client works in.

#include "database/request_run.h"
#include "records/article.h"

namespace velto::db {

// Read for the write that follows, which is given it: not kept with the recent reads.
Result Server::RequestRun::read_in_warehouse(Tag tag, int32_t id, uint16_t warehouse, Bytes& record)
{
    Context context;
    TRY(server.context(tag, warehouse, context));
    TRY(server.load_record(context, id, record, Remember::no));
    if (HeldWrites* held = server.rules_.held_writes(); held && !held->empty())
        held->reveal(*this, tag, id, record);
    return 0;
}

Result Server::RequestRun::write_in_warehouse(Tag tag, int32_t id, uint16_t warehouse, Bytes& record,
                                              const Bytes* as_read)
{
    Context context;
    TRY(server.context(tag, warehouse, context));
    if (id <= 0 || !context.desc->warehouse_offset)
        return bad_argument;
    context.importing = false;
    record.resize(context.desc->record_size, '\0');
    // The header names the warehouse whose part the record carries.
    store_field<int16_t>(record, header::warehouse, static_cast<int16_t>(context.warehouse));
    // What a watch holds back was laid over the record read: it is not the stored one.
    if (HeldWrites* held = server.rules_.held_writes(); held && !held->empty()) {
        as_read = nullptr;
        TRY(held->before_write(*this, tag, id, record));
    }
    return server.update_record(context, id, buffer_of(record), record, as_read);
}

Result Server::RequestRun::client_warehouse(uint16_t& warehouse)
{
    Context context;
    TRY(entered(Article::tag, context));
    warehouse = context.warehouse;
    return 0;
}

} // namespace velto::db
