#include "database/request_run.h"
#include "database/rules/typed_store.h"
#include "database/typed_figures.h"
#include "resources/shell/accounting_messages.h"

#include <algorithm>

namespace velto::db {

namespace {

bool is_table(Tag tag)
{
    return tag.value >> 16 == (uint32_t{'T'} << 8 | 'B');
}

bool blank(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == ' ' || c == '\0'; });
}

std::string_view field_of(const Bytes& record, size_t offset, size_t length)
{
    if (offset >= record.size())
        return {};
    return std::string_view(record).substr(offset, length);
}

// Receipts name what the register sold, whatever the archives hold now.
constexpr Tag receipts = Tag("DBSN");
constexpr Tag receipt_lines = Tag("DBRS");
// An import sends an article's rows as they stood in the file it read.
constexpr Tag articles = Tag("DBMG");

// A code that names no record. An import is told which archive lacks it: the
// code carries the last two letters of that archive's tag.
Result missing_code(Tag target, bool importing)
{
    constexpr Result import_missing_code = -0x20000;
    if (importing)
        return import_missing_code + static_cast<Result>(target.value & 0xFFFF);
    return is_table(target) ? msg::table_code_not_found : msg::code_not_found;
}

} // namespace

Result Server::RequestRun::prepare(Tag tag)
{
    TRY(server.context(tag, 0, ctx));
    rule = server.rules_.find(tag);
    if (!ctx.desc->rows)
        return 0;
    return server.context(ctx.desc->rows, 0, rows);
}

// ---- The store a rule sees ------------------------------------------------------

// A rule enters the same few archives again and again in one request. What it
// entered holds until the record sets or the first warehouses may have moved.
Result Server::RequestRun::entered(Tag tag, Context& context)
{
    if (entered_epoch != server.context_epoch_) {
        entered_tags.fill(Tag{});
        entered_epoch = server.context_epoch_;
    }
    // A slot a tag, by a multiplicative hash: a tag that meets another takes its place.
    size_t slot = (tag.value * 0x9E3779B1u) >> (32 - entered_bits);
    if (entered_tags[slot] == tag && tag != Tag{}) {
        context = entered_contexts[slot];
        return 0;
    }
    TRY(server.context(tag, 0, context));
    entered_tags[slot] = tag;
    entered_contexts[slot] = context;
    return 0;
}

Result Server::RequestRun::read(Tag tag, int32_t id, Bytes& record)
{
    Context context;
    TRY(entered(tag, context));
    return loaded_as_held(context, id, record);
}

// A record read through the store with what a watch holds back for it.
Result Server::RequestRun::loaded_as_held(const Context& context, int32_t id, Bytes& record)
{
    TRY(server.load_record(context, id, record));
    if (HeldWrites* held = server.rules_.held_writes(); held && !held->empty())
        held->reveal(*this, context.desc->tag, id, record);
    return 0;
}

Result Server::RequestRun::keyed_context(Tag tag, int32_t key_number, Context& context, const KeyDesc*& desc)
{
    TRY(entered(tag, context));
    return server.key_of(context, key_number, desc);
}

Result Server::RequestRun::find_id(Tag tag, int32_t key_number, std::span<const unsigned char> key,
                                   Context& context, int32_t& id)
{
    const KeyDesc* desc = nullptr;
    TRY(keyed_context(tag, key_number, context, desc));
    Bytes& prefix = server.key_scratch_.search; // a rule finds records by code at every posting
    server.search_key(context, *desc, key, Match::exact, prefix);
    int32_t found = 0;
    TRY(server.first_listed_id(context, key_number, prefix, found));
    if (found == 0)
        return no_record;
    id = found;
    return 0;
}

Result Server::RequestRun::find(Tag tag, int32_t key_number, std::span<const unsigned char> key,
                                Bytes& record, int32_t* id)
{
    Context context;
    int32_t found = 0;
    TRY(find_id(tag, key_number, key, context, found));
    if (id)
        *id = found;
    return loaded_as_held(context, found, record);
}

Result Server::RequestRun::find_id(Tag tag, int32_t key_number, std::span<const unsigned char> key,
                                   int32_t& id)
{
    Context context;
    return find_id(tag, key_number, key, context, id);
}

Result Server::RequestRun::write(Tag tag, int32_t id, Bytes& record)
{
    Context context;
    TRY(entered(tag, context));
    if (id < 0)
        return bad_argument;
    // What a rule derives is no import: its figures and numbers are its own.
    context.importing = false;
    record.resize(context.desc->record_size, '\0');
    if (id == 0)
        return server.add_record(context, record);
    if (HeldWrites* held = server.rules_.held_writes(); held && !held->empty())
        TRY(held->before_write(*this, tag, id, record));
    // The record is what it sends, and what it gets back as stored.
    return server.update_record(context, id, buffer_of(record), record);
}

Result Server::RequestRun::remove(Tag tag, int32_t id)
{
    Context context;
    TRY(entered(tag, context));
    if (HeldWrites* held = server.rules_.held_writes(); held && !held->empty())
        held->forget(*this, tag, id);
    return server.remove_record(context, id);
}

// Put and Kill included: a watch sees every write of its archive, derived ones too.
Result Server::watch_write(const Context& context, const Bytes* before, const Bytes* after)
{
    const RuleTable::WriteWatch* watch = rules_.write_watch(context.desc->tag);
    if (!watch)
        return 0;
    Request request;
    RequestRun run(*this, request);
    run.ctx = context;
    return run.derive([&] { return (*watch)(run, before, after); });
}

Result Server::RequestRun::walk_keys(Tag tag, int32_t key_number, std::span<const unsigned char> key,
                                     const std::function<bool(int32_t)>& take)
{
    Context context;
    const KeyDesc* desc = nullptr;
    TRY(keyed_context(tag, key_number, context, desc));
    Bytes prefix = server.search_key(context, *desc, key, Match::exact);
    EntryList list(*context.desc, context.company, key_number);
    return server.entry_ids(list.from(prefix), list.past(prefix), take);
}

Result Server::RequestRun::list(Tag tag, int32_t key_number, std::span<const unsigned char> key,
                                std::vector<int32_t>& ids)
{
    return walk_keys(tag, key_number, key, [&](int32_t id) {
        ids.push_back(id);
        return true;
    });
}

// A record all in its row comes whole with an entry that carries it, unless
// a watch holds back a write that a read would lay over it.
Result Server::RequestRun::walk_records(Tag tag, int32_t key_number, std::span<const unsigned char> key,
                                        const std::function<bool(int32_t, const Bytes&)>& visit)
{
    Context context;
    const KeyDesc* desc = nullptr;
    TRY(keyed_context(tag, key_number, context, desc));
    const ArchiveDesc& archive = *context.desc;
    HeldWrites* held = server.rules_.held_writes();
    bool carried = desc->covering && !archive.warehouse_offset && archive.company_parts.empty();
    if (!carried || (held && !held->empty())) {
        std::vector<int32_t> ids;
        TRY(list(tag, key_number, key, ids));
        Bytes record;
        for (int32_t id : ids) {
            TRY(loaded_as_held(context, id, record));
            if (!visit(id, record))
                break;
        }
        return 0;
    }
    Bytes prefix = server.search_key(context, *desc, key, Match::exact);
    EntryList list(archive, context.company, key_number);
    Bytes record;
    Result expanded = 0;
    Result walked = server.statements_->entries.walk(list.from(prefix), list.past(prefix),
                                                     [&](std::string_view stored, std::string_view data) {
                                                         record.clear();
                                                         expanded = append_expanded(bytes_of(data), record);
                                                         if (failed(expanded))
                                                             return false;
                                                         record.resize(archive.record_size, '\0');
                                                         server.shown_years(context, record);
                                                         return visit(stored_entry_id(stored), record);
                                                     });
    TRY(server.noted_damage(walked, archive));
    return server.noted_damage(expanded, archive);
}

Result Server::RequestRun::any(Tag tag, int32_t key_number, std::span<const unsigned char> key, bool& found)
{
    found = false;
    return walk_keys(tag, key_number, key, [&](int32_t) {
        found = true;
        return false;
    });
}

// The last entry from `from` through the keys that begin with `through`.
Result Server::RequestRun::last_entry(Tag tag, int32_t key_number, std::span<const unsigned char> from,
                                      std::span<const unsigned char> through, Context& context,
                                      const KeyDesc*& desc, std::string_view& last)
{
    TRY(keyed_context(tag, key_number, context, desc));
    // The bounds in the server's buffers: a rule asks for last entries at every posting.
    KeyScratch& scratch = server.key_scratch_;
    EntryList list(*context.desc, context.company, key_number);
    server.search_key(context, *desc, from, Match::locate, scratch.search);
    list.from(scratch.search, scratch.low);
    server.search_key(context, *desc, through, Match::exact, scratch.search);
    list.past(scratch.search, scratch.high);
    // The entry found goes in the search's buffer, free by then.
    bool found = false;
    TRY(server.statements_->entries.last(scratch.low, scratch.high, found, scratch.search));
    last = scratch.search;
    return found ? Result{0} : no_record;
}

Result Server::RequestRun::find_last(Tag tag, int32_t key_number, std::span<const unsigned char> from,
                                     std::span<const unsigned char> through, Bytes& record, int32_t* id)
{
    Context context;
    const KeyDesc* desc = nullptr;
    std::string_view last;
    TRY(last_entry(tag, key_number, from, through, context, desc, last));
    int32_t found_id = stored_entry_id(last);
    if (id)
        *id = found_id;
    return loaded_as_held(context, found_id, record);
}

Result Server::RequestRun::find_last_key(Tag tag, int32_t key_number, std::span<const unsigned char> from,
                                         std::span<const unsigned char> through, Bytes& key, int32_t* id)
{
    Context context;
    const KeyDesc* desc = nullptr;
    std::string_view last;
    TRY(last_entry(tag, key_number, from, through, context, desc, last));
    if (id)
        *id = stored_entry_id(last);
    if (!search_form(*desc, stored_entry_key(last), key))
        return bad_argument;
    server.shown_key(context, *desc, key);
    return 0;
}

std::shared_ptr<void>* Server::RequestRun::lasting_slot(const void* kind, std::span<const Tag> sources)
{
    return server.lasting_slot(kind, ctx.company_number, sources);
}

Result Server::RequestRun::read_aside(Tag tag, int32_t id, Bytes& data)
{
    Context context;
    TRY(entered(tag, context));
    data.clear();
    Result read = server.read_part(server.figures_key(context, id), rule_aside_slot, data);
    return read == no_record ? Result{0} : read;
}

Result Server::RequestRun::write_aside(Tag tag, int32_t id, const Bytes& data)
{
    Context context;
    TRY(entered(tag, context));
    return server.keep_part(server.figures_key(context, id), rule_aside_slot, data);
}

// ---- Cards ----------------------------------------------------------------------

// The master, then the rows, as the header counts them.
Result Server::RequestRun::sent_card(Card& card)
{
    const SimpleHeader& header = request.header;
    int64_t master_length = header.master_length(), row_length = header.row_length();
    int64_t row_count = header.rows();
    if (header.masters() != 1 || master_length <= 0 || row_count < 0 || row_length < 0)
        return bad_argument;
    if (row_count > 0 && (!ctx.desc->rows || row_length < row_prefix_size))
        return bad_argument;
    if (static_cast<int64_t>(request.data.size()) != master_length + row_count * row_length)
        return bad_argument;
    // A new card has no id yet, whatever it was duplicated from.
    auto code = static_cast<RequestCode>(header.code() & ~check_only);
    bool adding = code == RequestCode::add_record || code == RequestCode::add_card;
    card = Card{
        ctx.desc->tag, adding ? 0 : header.id(), header.variant(), request.data.substr(0, master_length), {}};
    card.rows.reserve(static_cast<size_t>(row_count));
    for (int64_t i = 0; i < row_count; ++i)
        card.rows.push_back(request.data.substr(master_length + i * row_length, row_length));
    return rule ? rule->to_stored(*this, card) : Result{0};
}

Result Server::RequestRun::stored_card(int32_t id, Card& card)
{
    card = Card{ctx.desc->tag, id, 0, {}, {}};
    TRY(server.load_record(ctx, id, card.master));
    if (!ctx.desc->rows)
        return 0;
    std::vector<int32_t> ids;
    TRY(server.rows_of(rows, id, ids));
    for (int32_t row : ids) {
        TRY(server.load_record(rows, row, card.rows.emplace_back()));
    }
    return 0;
}

// The card as a write would store it, for the checks: a new one blank where
// nothing was sent, a stored one keeping what was not sent. Built in the room
// of the sent card, which the caller no longer needs.
Card Server::RequestRun::prospective(Card card, const Card* stored) const
{
    const ArchiveDesc& desc = *ctx.desc;
    size_t size = desc.record_size;
    size_t from = std::min<size_t>(desc.has_header ? header_size : 0, size);
    size_t end = std::max(from, std::min(card.master.size(), size)); // what was sent: [from, end)
    card.master.resize(size, '\0');
    // Bytes [at, to) as stored, blank past its end; blank for a new card.
    auto as_stored = [&](size_t at, size_t to) {
        auto first = card.master.begin();
        size_t held = stored ? std::clamp(stored->master.size(), at, to) : at;
        if (stored)
            std::copy(stored->master.begin() + static_cast<ptrdiff_t>(at),
                      stored->master.begin() + static_cast<ptrdiff_t>(held),
                      first + static_cast<ptrdiff_t>(at));
        std::fill(first + static_cast<ptrdiff_t>(held), first + static_cast<ptrdiff_t>(to), '\0');
    };
    as_stored(0, from);
    as_stored(end, size);
    // A new card has no id yet, whatever its header says: else its unique keys
    // would be checked against every record but the one whose id it carries.
    card.id = stored ? stored->id : 0;
    if (!stored && desc.number_offset)
        store_field<int32_t>(card.master, desc.number_offset, 0); // the add assigns it
    for (Bytes& row : card.rows)
        row.resize(rows.desc->record_size, '\0');
    return card;
}

Result Server::RequestRun::check_blank_code(const Card& card)
{
    const auto& keys = ctx.desc->keys;
    if (keys.empty() || !keys[0].unique || ctx.desc->number_offset)
        return 0;
    bool by_code = std::all_of(keys[0].segments.begin(), keys[0].segments.end(), [](const KeySegment& s) {
        return s.kind == SegmentKind::code || s.kind == SegmentKind::text;
    });
    return by_code && blank(raw_key(keys[0], bytes_of(card.master))) ? msg::blank_code : Result{0};
}

// Each code field that is filled in, and new or changed, names a record. The
// rows of one card name the same few codes again: a code found once in a check
// is not looked up again.
namespace {

// A row whose article code begins with "#" carries a text and names no article.
bool describes_only(const Link& link, std::string_view value)
{
    return link.target == articles && value.front() == '#';
}

} // namespace

Result Server::RequestRun::check_links(const Context& context, const Bytes& record, const Bytes* stored,
                                       NamedCodes& named)
{
    if (context.desc->tag == receipts || context.desc->tag == receipt_lines)
        return 0;
    for (const Link& link : context.desc->links) {
        std::string_view value = field_of(record, link.offset, link.length);
        if (blank(value) || (stored && field_of(*stored, link.offset, link.length) == value) ||
            named.holds(link, value) || describes_only(link, value))
            continue;
        Context target;
        const KeyDesc* key = nullptr;
        if (failed(entered(link.target, target)) || failed(server.key_of(target, link.key, key)))
            continue; // an archive this store does not keep yet
        Bytes& prefix = server.key_scratch_.search;
        search_prefix(*key, {reinterpret_cast<const unsigned char*>(value.data()), value.size()},
                      Match::exact, prefix);
        int32_t found = 0;
        TRY(server.first_listed_id(target, link.key, prefix, found));
        if (found == 0)
            return missing_code(link.target, context.importing);
        named.add(link, value);
    }
    return 0;
}

// Whether another record's code field names this one.
// Named by another record, holding figures or having lower levels: the store's
// test; then whatever the archive's rule adds.
bool Server::RequestRun::in_use(const Card& stored)
{
    return (rule && rule->in_use(*this, stored)) || server.deletion_check(ctx, stored.id) == in_use_answer;
}

Result Server::RequestRun::check_code_change(const Card& card, const Card& stored)
{
    if (ctx.desc->keys.empty())
        return 0;
    const KeyDesc& key = ctx.desc->keys[0];
    if (raw_key(key, bytes_of(card.master)) == raw_key(key, bytes_of(stored.master)))
        return 0;
    return in_use(stored) ? msg::fixed_while_in_use : Result{0};
}

// The general tests, in the order an import relies on, then the archive's own.
Result Server::RequestRun::checks(const Card& card, const Card* stored, Checks level)
{
    // A new card's id is not handed out yet: no record holds it.
    TRY(server.check_unique(ctx, card.id, card.master, stored ? &stored->master : nullptr,
                            stored ? Fresh::nothing : Fresh::id));
    TRY(check_blank_code(card));
    NamedCodes codes;
    TRY(check_links(ctx, card.master, stored ? &stored->master : nullptr, codes));
    for (size_t i = 0; i < card.rows.size(); ++i) {
        const Bytes* before = stored && i < stored->rows.size() ? &stored->rows[i] : nullptr;
        TRY(check_links(rows, card.rows[i], before, codes));
    }
    if (stored)
        TRY(check_code_change(card, *stored));
    return rule ? rule->check(*this, card, stored, level) : Result{0};
}

// ---- Writing cards --------------------------------------------------------------

Result Server::RequestRun::add_rows(Card& card)
{
    for (size_t i = 0; i < card.rows.size(); ++i) {
        Bytes& row = card.rows[i];
        row.resize(rows.desc->record_size, '\0');
        store_field<int32_t>(row, row_prefix::master, card.id);
        store_field<int16_t>(row, row_prefix::number, static_cast<int16_t>(i + 1));
        // The master is new, or its rows went just before.
        TRY(server.add_record(rows, row, Fresh::id_and_row));
    }
    return 0;
}

Result Server::RequestRun::remove_rows(const Card& stored)
{
    std::vector<int32_t> ids;
    if (!ctx.desc->rows)
        return 0;
    TRY(server.rows_of(rows, stored.id, ids));
    for (int32_t id : ids)
        TRY(server.remove_record(rows, id));
    return 0;
}

Result Server::RequestRun::add(Card& card)
{
    CountersHeld held(server);
    Result id = server.add_record(ctx, card.master);
    if (failed(id))
        return id;
    card.id = id;
    TRY(add_rows(card));
    TRY(attach_pending_notes(card));
    TRY(rule ? derive([&] { return rule->added(*this, card); }) : Result{0});
    TRY(held.write());
    TRY(server.record_card_change(ctx, CardChange::added, card));
    return id;
}

// The notes this client wrote for a card not yet added go to the card it adds.
Result Server::RequestRun::attach_pending_notes(Card& card)
{
    Client* client = server.current_client();
    auto pending = client->pending_notes.find(ctx.desc->tag);
    if (pending == client->pending_notes.end())
        return 0;
    const Bytes& notes = pending->second;
    notes_attached = true; // they are forgotten once the add is committed
    if (notes.empty())
        return 0;
    TRY(server.store_notes(ctx, card.id, notes));
    change_header_flags(card.master, header::has_notes, 0);
    return 0;
}

Result Server::RequestRun::update(Card& card, const Card& stored, bool with_rows)
{
    Bytes sent = card.master;
    TRY(server.update_record(ctx, stored.id, buffer_of(sent), card.master));
    if (with_rows) {
        TRY(remove_rows(stored));
        TRY(add_rows(card));
    }
    TRY(rule ? derive([&] { return rule->updated(*this, stored, card); }) : Result{0});
    return server.record_card_change(ctx, CardChange::updated, card);
}

// Figures typed over on a card, judged against the record as its client read
// it: a group that changed since then was not typed, and stays as stored.
Result Server::RequestRun::typed_figures(const Card* stored, Bytes& master)
{
    Tag tag = ctx.desc->tag;
    if (!has_typed_figures(tag) || ctx.importing) // an import carries no figures
        return 0;
    if (!stored) {
        take_typed_figures(tag, Bytes(master.size(), '\0'), master);
        return 0;
    }
    Bytes typed = stored->master;
    size_t sent = std::min(master.size(), typed.size());
    typed.replace(0, sent, master, 0, sent);
    int32_t read_at = load_field<int32_t>(master, header::revision);
    TRY(server.keep_newer_groups(ctx, stored->id, read_at, stored->master, typed));
    take_typed_figures(tag, stored->master, typed);
    master = std::move(typed);
    return 0;
}

Result Server::RequestRun::locked(int32_t id) const
{
    auto lock = server.locks_.find({ctx.desc->tag, id});
    return lock != server.locks_.end() && lock->second != ctx.client ? msg::record_in_use : Result{0};
}

// The card's master moves into the answer: the request ends with it.
void Server::RequestRun::answer(Card& card)
{
    SimpleHeader& header = request.header;
    header.set_master_length(static_cast<int32_t>(card.master.size()));
    request.answer_master = std::move(card.master);
    request.answer_rows.clear();
    request.answer_rows.reserve(card.rows.empty() ? 0 : card.rows.size() * card.rows[0].size());
    for (const Bytes& row : card.rows)
        request.answer_rows += row;
    header.set_variant(card.variant);
    header.set_masters(1);
    header.set_rows(static_cast<int16_t>(card.rows.size()));
    header.set_row_length(card.rows.empty() ? 0 : static_cast<int32_t>(card.rows[0].size()));
}

// ---- The requests ---------------------------------------------------------------

namespace {

RequestCode plain_code(const SimpleHeader& header)
{
    return static_cast<RequestCode>(header.code() & ~check_only);
}

bool writes(const SimpleHeader& header)
{
    RequestCode code = plain_code(header);
    bool checking = header.code() & check_only;
    return !checking && (code == RequestCode::write_record || code == RequestCode::add_record ||
                         code == RequestCode::update_record);
}

} // namespace

Result Server::process(Request& request)
{
    RequestRun run(*this, request);
    Result status = writes(request.header) ? run.process_write() : run.process_read();
    if (failed(status)) {
        request.answer_master.clear();
        request.answer_rows.clear();
        request.answer_raw.clear();
    }
    request.header.set_status(status);
    request.header.set_completion(1);
    return status;
}

Result Server::RequestRun::process_write()
{
    WriteCall call(server);
    TRY(call.open());
    server.note_activity();
    if (Result prepared = prepare(request.header.tag()); failed(prepared))
        return call.finish(prepared);
    Result result = call.finish(written_whole());
    if (succeeded(result) && notes_attached)
        server.current_client()->pending_notes.erase(ctx.desc->tag);
    return result;
}

// A figure that did not fit its field would be stored as its low-order digits:
// the whole card is refused instead.
Result Server::RequestRun::written_whole()
{
    OverflowWatch watch;
    Result written = write_card();
    return succeeded(written) && watch.overflowed() ? msg::amount_too_large : written;
}

Result Server::RequestRun::write_card()
{
    RequestCode code = plain_code(request.header);
    bool adding = code == RequestCode::add_record;
    bool single = code == RequestCode::write_record;
    Card sent, stored;
    TRY(sent_card(sent));
    if (single && !sent.rows.empty())
        return bad_argument;
    if (sent.nothing_to_store && adding) {
        request.header.set_new_id(0);
        return 0;
    }
    if (!adding) {
        if (sent.id <= 0)
            return bad_argument;
        TRY(locked(sent.id));
        TRY(stored_card(sent.id, stored));
    }
    ScratchBytes sent_master; // the checks see the card as it would be stored, the write what was sent
    sent_master.bytes.assign(sent.master);
    Card card = prospective(std::move(sent), adding ? nullptr : &stored);
    bool keeps_rows = single || (ctx.importing && !adding && ctx.desc->tag == articles);
    if (keeps_rows)
        card.rows = stored.rows;
    TRY(checks(card, adding ? nullptr : &stored, Checks::full));
    card.master.assign(sent_master.bytes); // the store decides what of it is kept
    if (adding)
        card.master.resize(ctx.desc->record_size, '\0');
    TRY(typed_figures(adding ? nullptr : &stored, card.master));
    TRY(rule ? rule->before_write(*this, card, adding ? nullptr : &stored) : Result{0});
    std::optional<Bytes> ciphered;
    TRY(server.enciphered_copy(ctx, bytes_of(card.master), ciphered));
    bool enciphered = ciphered.has_value();
    if (enciphered)
        card.master = std::move(*ciphered);
    TRY(adding ? add(card) : update(card, stored, !keeps_rows));
    if (enciphered) {
        TRY(server.mark_enciphered(ctx, card.id));
        (void)server.load_record(ctx, card.id, card.master);
    }
    if (adding)
        request.header.set_new_id(card.id);
    card.variant = 0; // the answer is the card as stored
    answer(card);
    return 0;
}

Result Server::RequestRun::process_read()
{
    ReadCall call(server);
    TRY(call.ready());
    server.note_activity();
    RequestCode code = plain_code(request.header);
    if (code == RequestCode::archive_list)
        return archive_list();
    if (code == RequestCode::complete_fields)
        return complete_fields();
    TRY(prepare(request.header.tag()));
    switch (code) {
    case RequestCode::read_master:
        return read_master();
    case RequestCode::read_card:
        return read_card();
    case RequestCode::add_card:
    case RequestCode::update_card:
        return check_card();
    case RequestCode::archive_info:
        return archive_info();
    default:
        return bad_argument;
    }
}

// A check writes nothing and takes no number.
Result Server::RequestRun::check_card()
{
    bool adding = plain_code(request.header) == RequestCode::add_card;
    Card sent, stored;
    TRY(sent_card(sent));
    if (sent.nothing_to_store && adding)
        return 0;
    if (!adding) {
        if (sent.id <= 0)
            return bad_argument;
        TRY(stored_card(sent.id, stored));
    }
    Card card = prospective(std::move(sent), adding ? nullptr : &stored);
    Checks level = request.header.code() & check_only ? Checks::full : Checks::while_typing;
    return checks(card, adding ? nullptr : &stored, level);
}

} // namespace velto::db
