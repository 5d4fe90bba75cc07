// A find by a report's extra selection: every record of the archive is judged
// by the same routine the reports use, so that a list shows what a print would.
#include "business/record_filter.h"
#include "database/server_detail.h"
#include "database/vdx.h"

namespace velto::db {

Result Server::find_selected(Tag tag, ConstBuffer selection, DDSBuffer* result, ListEntry* first)
{
    ReadCall call(*this);
    Context ctx;
    const KeyDesc* key = nullptr;
    if (Result state = enter(call, tag, 0, ctx); failed(state))
        return state;
    if (Result valid = key_of(ctx, 1, key); failed(valid))
        return valid;
    std::optional<business::SelectionFilter> filter = business::read_selection_filter(selection);
    if (!result || !filter)
        return bad_argument;
    std::vector<ListEntry> matches;
    Bytes record;
    int32_t rank = 0;
    sql::Use walk(statements_->rank_walk);
    walk->bind(1, tag.value).bind(2, ctx.company).bind(3, 1);
    while (walk->step()) {
        ++rank;
        auto id = static_cast<int32_t>(walk->integer(1));
        if (Result loaded = load_record(ctx, id, record); failed(loaded))
            return loaded;
        if (business::match_record_filter(tag, bytes_of(record), *filter))
            matches.push_back({id, rank});
    }
    if (walk->error())
        return sql::result_of(walk->error());
    return answer_found(matches, result, first);
}

} // namespace velto::db

namespace velto {

Result VDXFindFromSD(Tag tag, const void* selection, int32_t length, DDSBuffer* result, ListEntry* first)
{
    if (!selection || length <= 0)
        return db::bad_argument;
    db::ConstBuffer block{static_cast<const unsigned char*>(selection), static_cast<size_t>(length)};
    return db::Server::instance().find_selected(tag, block, result, first);
}

} // namespace velto
