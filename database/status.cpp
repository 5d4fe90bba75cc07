// The company's status record, its fixed codes and the common record, which
// clients keep local copies of, and the last automatic code numbers.
#include "database/server_detail.h"
#include "records/common_data.h"
#include "records/customer_supplier.h"
#include "records/fixed_codes.h"
#include "records/system_status.h"

#include <cstdio>

namespace velto::db {

namespace {

// A party's automatic code: its letter, then the number's last five digits.
Bytes party_code(char letter, int32_t number)
{
    char code[8];
    std::snprintf(code, sizeof code, "%c%05d", letter, number % 100000);
    return Bytes(code, 6);
}

} // namespace

// The status record and fixed codes are found by the company number; the common record is the one there is.
Result Server::status_record_id(const Context& context, int32_t& id)
{
    if (context.desc->tag != common_tag) {
        id = context.company_number;
        return 0;
    }
    if (keeps_writes())
        TRY(write_kept_records());
    auto [first, last] = rows_of_archive(common_tag);
    sql::Use list(statements_->records.of_set(first));
    list->bind(1, first).bind(2, last).bind(3, 0);
    id = 0;
    return walk_logged(
        *list, first, last, 1, [](int64_t set) { return set == 0; },
        [&](int64_t rid, std::span<const unsigned char>, bool& more) {
            id = id_of_row_key(rid);
            more = false;
            return Result{0};
        });
}

// The id of the client's record of a status archive, found under a read call of its own.
Result Server::find_status_id(Tag tag, int32_t& id)
{
    Context ctx;
    ReadCall call(*this);
    TRY(enter(call, tag, 0, ctx));
    return status_record_id(ctx, id);
}

Result Server::read_status(Tag tag, Buffer out)
{
    int32_t id = 0;
    TRY(find_status_id(tag, id));
    return id ? read_by_id(tag, id, 0, out) : no_record;
}

Result Server::write_status(Tag tag, Buffer record)
{
    int32_t id = 0;
    TRY(find_status_id(tag, id));
    Result written = put(tag, id, 0, record);
    return failed(written) ? written : Result{0};
}

// Stores the last automatic code number, in the company's status and the common record alike.
Result Server::update_last_code(int32_t number, int32_t which)
{
    if (which != 0 && which != -1)
        return bad_argument;
    WriteCall call(*this);
    TRY(call.open());
    Context status, common;
    Result result = context(status_tag, 0, status);
    if (succeeded(result))
        result = context(common_tag, 0, common);
    int32_t common_id = 0;
    if (succeeded(result))
        result = status_record_id(common, common_id);
    Bytes status_record, common_record;
    if (succeeded(result))
        result = load_record(status, status.company_number, status_record);
    if (succeeded(result) && common_id)
        (void)load_record(common, common_id, common_record);
    if (failed(result))
        return call.finish(result);
    bool articles = which == -1;
    size_t in_status =
        articles ? offsetof(SystemStatus, last_article_number) : offsetof(SystemStatus, last_party_number);
    size_t in_common =
        articles ? offsetof(CommonData, last_article_number) : offsetof(CommonData, last_party_number);
    int32_t last = std::max({number, load_field<int32_t>(status_record, in_status),
                             load_field<int32_t>(common_record, in_common)});
    if (!articles)
        result = first_free_party_number(last);
    if (succeeded(result))
        result = store_field_of(status, status.company_number, in_status, last);
    if (succeeded(result) && common_id)
        result = store_field_of(common, common_id, in_common, last);
    return call.finish(failed(result) ? result : Result{0});
}

// The card reads the number back as a code: the first number from `number` on whose code no party has.
Result Server::first_free_party_number(int32_t& number)
{
    Context parties;
    TRY(context(CustomerSupplier::tag, 0, parties));
    const KeyDesc* key = nullptr;
    TRY(key_of(parties, 1, key));
    Result looked = 0;
    auto taken = [&](char letter) {
        Bytes code = party_code(letter, number);
        Bytes prefix = search_prefix(*key, bytes_of(code), Match::exact);
        std::optional<Entry> found;
        looked = first_entry(parties, 1, prefix, prefix_end(prefix), found);
        return found.has_value();
    };
    for (int32_t tries = 0; (taken('C') || (succeeded(looked) && taken('F'))) && tries < 100000; ++tries)
        ++number;
    return looked;
}

Result Server::store_field_of(const Context& context, int32_t id, size_t offset, int32_t value)
{
    Bytes old;
    TRY(load_record(context, id, old));
    Bytes record = old;
    store_field<int32_t>(record, offset, value);
    if (context.desc->has_header)
        store_field<int32_t>(record, header::revision, load_field<int32_t>(old, header::revision) + 1);
    return store_record(context, id, &old, record);
}

} // namespace velto::db
