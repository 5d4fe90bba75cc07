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
    TRY(enter(call, tag, 0, ctx));
    TRY(key_of(ctx, 1, key));
    std::optional<business::SelectionFilter> filter = business::read_selection_filter(selection);
    if (!result || !filter)
        return bad_argument;
    std::vector<ListEntry> matches;
    Bytes record;
    int32_t rank = 0;
    Result loaded = 0;
    EntryList list(*ctx.desc, ctx.company, 1);
    Result walked = entry_ids(list.begin(), list.end(), [&](int32_t id) {
        ++rank;
        loaded = load_record(ctx, id, record);
        if (succeeded(loaded) && business::match_record_filter(tag, bytes_of(record), *filter))
            matches.push_back({id, rank});
        return succeeded(loaded);
    });
    if (failed(loaded) || failed(walked))
        return failed(loaded) ? loaded : walked;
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
