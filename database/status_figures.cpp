// The status record's fields that the rules work out on each read. Clients
// read the status very often, so the result is kept until a source changes;
// inside a transaction it is worked out afresh, as others may not see it yet.
#include "database/request_run.h"

namespace velto::db {

namespace {

uint32_t word_of(const std::unordered_map<Tag, uint32_t>& words, Tag tag)
{
    auto found = words.find(tag);
    return found == words.end() ? 0 : found->second;
}

} // namespace

void Server::fill_status_figures(const Context& context, Bytes& record)
{
    const RuleTable::StatusFigures* figures = rules_.status_figures();
    if (!figures)
        return;
    std::vector<uint32_t> words{word_of(change_words_, status_tag)};
    for (Tag source : figures->sources)
        words.push_back(word_of(change_words_, source));
    StatusFiguresCache& cached = status_figures_cache_[context.company_number];
    if (depth_ == 0 && cached.words == words && cached.record.size() == record.size() &&
        load_field<int32_t>(cached.record, header::revision) ==
            load_field<int32_t>(record, header::revision)) {
        record = cached.record;
        return;
    }
    Request request;
    RequestRun run(*this, request);
    run.ctx = context;
    Bytes filled = record;
    if (failed(figures->fill(run, filled)))
        return;
    record = std::move(filled);
    if (depth_ == 0)
        cached = {std::move(words), record};
}

} // namespace velto::db
