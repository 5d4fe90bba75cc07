/*
 * Answers the read requests that process_read dispatches, leaving the result in the request's
 * header and answer buffers. Card answers go through answer(), while the info, list and field
 * answers fill answer_raw directly. The single-archive reads use ctx, which prepare must have
 * filled; archive_list and complete_fields run without it. On a failed result, Server::process
 * clears whatever was already put in the answer buffers.
 */
#include "database/request_run.h"

#include <algorithm>
#include <filesystem>

namespace velto::db {

// A positive id loads that record, zero searches by the key bytes in the request's raw part, and a
// negative id is refused.
Result Server::RequestRun::read_master()
{
    Card card{ctx.desc->tag, request.header.id(), 0, {}, {}};
    if (card.id < 0)
        return bad_argument;
    if (card.id == 0) {
        auto key = std::span(reinterpret_cast<const unsigned char*>(request.raw.data()), request.raw.size());
        // Zero or a negative key number selects key 1.
        int32_t key_number = request.header.key_number() > 0 ? request.header.key_number() : 1;
        TRY(find(card.tag, key_number, key, card.master, &card.id));
    } else if (Result loaded = server.load_record(ctx, card.id, card.master); failed(loaded)) {
        return loaded;
    }
    // After a search by key, this is how the client learns which id was found.
    request.header.set_new_id(card.id);
    answer(card);
    return 0;
}

Result Server::RequestRun::read_card()
{
    Card card;
    if (request.header.id() <= 0)
        return bad_argument;
    TRY(stored_card(request.header.id(), card));
    // The rule must see the card before answer() moves its master into the request.
    TRY(rule ? rule->as_read(*this, card) : Result{0});
    answer(card);
    return 0;
}

Result Server::RequestRun::count_of(const Context& context, int32_t& records)
{
    int64_t count = 0;
    Result counted = server.counted_records(context.desc->tag, context.company, count);
    // Set even when counting failed, so callers test the result first.
    records = static_cast<int32_t>(count);
    return counted;
}

// The raw answer: key number, record count, entries in the key.
Result Server::RequestRun::archive_info()
{
    int32_t key_number = request.header.key_number() > 0 ? request.header.key_number() : 1;
    const KeyDesc* key = nullptr;
    int32_t records = 0;
    TRY(server.key_of(ctx, key_number, key));
    TRY(count_of(ctx, records));
    RankIndex* entries = server.ranks(ctx, key_number);
    if (failed(entries->error()))
        return entries->error();
    ArchiveInfoAnswer answer{key_number, records, static_cast<int32_t>(entries->size())};
    Bytes raw(reinterpret_cast<const char*>(&answer), sizeof answer);
    request.answer_raw = std::move(raw);
    return 0;
}

// The file name, the length of a message for the client (it follows the
// list), then one entry per archive in tag order: tag, record count, change
// word, shared.
Result Server::RequestRun::archive_list()
{
    std::vector<Tag> tags;
    for (const auto& entry : server.archives_)
        tags.push_back(entry.first);
    std::sort(tags.begin(), tags.end(), [](Tag a, Tag b) { return a.value < b.value; });
    ArchiveListHead head;
    std::string name = std::filesystem::path(server.path_).filename().string();
    // A name longer than the field is cut to its size.
    std::copy_n(name.begin(), std::min(name.size(), sizeof head.file), head.file);
    std::vector<ArchiveListEntry> entries;
    for (Tag tag : tags) {
        // Each archive gets its own context, as ctx is not prepared for this request.
        Context context;
        int32_t records = 0;
        TRY(server.context(tag, 0, context));
        TRY(count_of(context, records));
        entries.push_back({tag.value, records, server.change_words_[tag], int16_t{context.company == 0}});
    }
    Bytes message = server.next_message();
    head.message_length = static_cast<int16_t>(message.size());
    request.answer_raw.assign(reinterpret_cast<const char*>(&head), sizeof head);
    request.answer_raw.append(reinterpret_cast<const char*>(entries.data()),
                              entries.size() * sizeof(ArchiveListEntry));
    request.answer_raw += message;
    // The message begins after the head and this many entries.
    request.header.set_entries(static_cast<int32_t>(tags.size()));
    return 0;
}

// The library has nothing to add to a field entry: they come back as they went.
Result Server::RequestRun::complete_fields()
{
    int64_t entries = request.header.entries();
    // The product is taken in 64 bits, so a huge count cannot wrap round to match the size.
    if (entries < 0 || static_cast<int64_t>(request.raw.size()) != entries * int64_t{field_entry_size})
        return bad_argument;
    request.answer_raw = request.raw;
    return 0;
}

} // namespace velto::db
