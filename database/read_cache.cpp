// The writer's recent reads. Only this process writes the archive, and every
// write passes here, so what the writer read stays true until the server
// itself changes it; a call that reads the last committed state while another
// thread's transaction is open never uses what that transaction read.
#include "database/server_detail.h"

namespace velto::db {

bool Server::reads_cached() const
{
    // True only while the statements in use are the writer's own. Otherwise the functions that
    // find or keep reads answer null or do nothing, while those that forget work regardless.
    return statements_ == writer_statements_.get();
}

const Bytes* Server::cached_record(const Context& context, int32_t id) const
{
    auto archive = cached_records_.find(context.desc->tag);
    if (!reads_cached() || archive == cached_records_.end())
        return nullptr;
    // The company, its number and the warehouse go in beside the id exactly as cache_record passes
    // them; the two must change together, or kept records are missed.
    return archive->second.find(id, {context.company, context.company_number, context.warehouse});
}

void Server::cache_record(const Context& context, int32_t id, const Bytes& record)
{
    if (reads_cached())
        cached_records_[context.desc->tag].keep(
            id, {context.company, context.company_number, context.warehouse}, record);
}

void Server::forget_record(Tag tag, int32_t id)
{
    // Looked up with find, so forgetting in an archive with nothing kept adds no empty cache for
    // it.
    if (auto archive = cached_records_.find(tag); archive != cached_records_.end())
        archive->second.forget(id);
}

void Server::forget_revisions(Tag tag, int32_t id)
{
    if (auto archive = cached_revisions_.find(tag); archive != cached_revisions_.end())
        archive->second.forget(id);
}

std::vector<int32_t>* Server::cached_revisions(const Context& context, int32_t id, int64_t slot)
{
    auto archive = cached_revisions_.find(context.desc->tag);
    if (!reads_cached() || archive == cached_revisions_.end())
        return nullptr;
    return archive->second.find(id, {figures_key(context, id), slot});
}

std::vector<int32_t>* Server::cache_revisions(const Context& context, int32_t id, int64_t slot,
                                              const std::vector<int32_t>& revisions)
{
    // Null tells the caller that nothing was kept, so it has to go on with its own list.
    if (!reads_cached())
        return nullptr;
    return cached_revisions_[context.desc->tag].keep(id, {figures_key(context, id), slot}, revisions);
}

namespace {

// The record set, the key and the range, unambiguous as one string.
// A range that ends past its prefix needs no bound: `from` says it all.
void build_lookup_slot(Bytes& slot, int64_t company, int32_t key_number, const Bytes& from, char until,
                       const Bytes* bound)
{
    auto from_length = static_cast<uint32_t>(from.size());
    // The length of `from` goes in ahead of it because key bytes may take any value: without it,
    // two different pairs of start and bound could give the same string. A start of 3 bytes and a
    // bound of 2 take 16 + 3 + 1 + 2 = 22 bytes.
    constexpr size_t fixed = sizeof company + sizeof key_number + sizeof from_length;
    // Sized once and written in place: every look-up of the rules builds one.
    slot.resize(fixed + from.size() + 1 + (bound ? bound->size() : 0));
    char* at = slot.data();
    std::memcpy(at, &company, sizeof company);
    std::memcpy(at + sizeof company, &key_number, sizeof key_number);
    std::memcpy(at + sizeof company + sizeof key_number, &from_length, sizeof from_length);
    at += fixed;
    if (!from.empty())
        std::memcpy(at, from.data(), from.size());
    at[from.size()] = until;
    if (bound && !bound->empty())
        std::memcpy(at + from.size() + 1, bound->data(), bound->size());
}

} // namespace

// Null means the look-up is not kept; a pointer to an empty optional means it is kept and found no
// entry. Callers must tell the two apart, or they repeat reads whose answer is known.
const std::optional<Entry>* Server::cached_lookup(const Context& context, int32_t key_number,
                                                  const Bytes& from, RangeEnd until, const Bytes* bound) const
{
    auto archive = cached_lookups_.find(context.desc->tag);
    if (!reads_cached() || archive == cached_lookups_.end())
        return nullptr;
    // The bound counts only when the range ends at it, so a bound passed with another kind of end
    // does not make equal ranges look different.
    build_lookup_slot(lookup_slot_, context.company, key_number, from, static_cast<char>(until),
                      until == RangeEnd::bound ? bound : nullptr);
    auto found = archive->second.find(lookup_slot_);
    return found == archive->second.end() ? nullptr : &found->second;
}

void Server::cache_lookup(const Context& context, int32_t key_number, const Bytes& from, RangeEnd until,
                          const Bytes* bound, const std::optional<Entry>& found)
{
    if (!reads_cached())
        return;
    // Built again here, since other look-ups may have overwritten the shared buffer after the one
    // that missed.
    build_lookup_slot(lookup_slot_, context.company, key_number, from, static_cast<char>(until),
                      until == RangeEnd::bound ? bound : nullptr);
    cached_lookups_[context.desc->tag].keep(lookup_slot_, found);
}

namespace {

// A tag without a word yet counts as 0, so its first nonzero word already shows as a change.
uint32_t word_in(const std::unordered_map<Tag, uint32_t>& words, Tag tag)
{
    auto found = words.find(tag);
    return found == words.end() ? 0 : found->second;
}

} // namespace

// Gives the place for a value worked out from the source archives, one for each kind and company.
// The sources' change words are kept beside it: while they match, the value stands; when one
// differs, it is emptied and the caller has to fill it again. With 4 and 7 kept, a second source
// now at 8 empties it.
std::shared_ptr<void>* Server::lasting_slot(const void* kind, int64_t company, std::span<const Tag> sources)
{
    if (!reads_cached())
        return nullptr;
    auto slot = std::find_if(lasting_.begin(), lasting_.end(), [&](const Lasting& lasting) {
        return lasting.kind == kind && lasting.company == company;
    });
    if (slot == lasting_.end())
        slot = lasting_.insert(lasting_.end(), Lasting{kind, company, {}, nullptr});
    bool same = slot->words.size() == sources.size();
    // Compared place by place, so the same sources in another order also empty the value.
    for (size_t n = 0; same && n < sources.size(); ++n)
        same = slot->words[n] == std::pair{sources[n], word_in(change_words_, sources[n])};
    if (!same) {
        slot->value.reset();
        slot->words.clear();
        for (Tag source : sources)
            slot->words.emplace_back(source, word_in(change_words_, source));
    }
    return &slot->value;
}

// Drops what is kept by archive. The values in lasting_ stay, because lasting_slot checks them
// against the change words when they are next asked for.
void Server::forget_reads(Tag tag)
{
    cached_records_.erase(tag);
    cached_lookups_.erase(tag);
    cached_revisions_.erase(tag);
    free_numbers_.erase(tag);
}

} // namespace velto::db
