#pragma once
// What an archive adds to the server's own handling of a card: its tests, and
// the records its writes derive. A rule reads and writes through the store it
// is handed, inside the request's transaction, so that everything it derives
// goes or stays with the request.

#include "database/key_codec.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace velto::db {

// A master record with its rows, as sent or as stored.
struct Card
{
    Tag tag;
    int32_t id = 0;
    int16_t variant = 0;
    Bytes master;
    std::vector<Bytes> rows;
    // The card as the client sent it, when the rule turned it into its stored form.
    std::shared_ptr<const Card> sent;
    // The rule found nothing in it to keep: its write succeeds, stores nothing and gives id 0.
    bool nothing_to_store = false;
};

enum class Checks : uint8_t
{
    while_typing, // the field validators' checks: the costly tests wait for the save
    full,
};

// The archives as a rule sees them: the client's company, the request's transaction.
class RuleStore
{
public:
    virtual ~RuleStore() = default;
    virtual Result read(Tag tag, int32_t id, Bytes& record) = 0;
    virtual Result find(Tag tag, int32_t key_number, std::span<const unsigned char> key, Bytes& record,
                        int32_t* id) = 0;
    // The id `find` would give, without reading the record.
    virtual Result find_id(Tag tag, int32_t key_number, std::span<const unsigned char> key, int32_t& id) = 0;
    // Id 0 adds; gives the id. The record comes back as stored.
    virtual Result write(Tag tag, int32_t id, Bytes& record) = 0;
    virtual Result remove(Tag tag, int32_t id) = 0;
    // The ids whose key begins with the raw bytes, in key order.
    virtual Result list(Tag tag, int32_t key_number, std::span<const unsigned char> key,
                        std::vector<int32_t>& ids) = 0;
    // The records whose key begins with the raw bytes, in key order, while
    // `visit(id, record)` gives true: a key whose entries carry their records
    // gives them without a read of each. The visit reads and writes nothing.
    virtual Result walk_records(Tag tag, int32_t key_number, std::span<const unsigned char> key,
                                const std::function<bool(int32_t, const Bytes&)>& visit) = 0;
    // Whether any key begins with the raw bytes; it stops at the first.
    virtual Result any(Tag tag, int32_t key_number, std::span<const unsigned char> key, bool& found) = 0;
    // The last record whose key lies from `from` through the keys that begin with `through`.
    virtual Result find_last(Tag tag, int32_t key_number, std::span<const unsigned char> from,
                             std::span<const unsigned char> through, Bytes& record, int32_t* id) = 0;
    // The same key alone, in the search form `find` takes, the record unread.
    virtual Result find_last_key(Tag tag, int32_t key_number, std::span<const unsigned char> from,
                                 std::span<const unsigned char> through, Bytes& key, int32_t* id) = 0;
    // Bytes a rule keeps beside a record of its archive; they go with the record.
    virtual Result read_aside(Tag tag, int32_t id, Bytes& data) = 0;
    virtual Result write_aside(Tag tag, int32_t id, const Bytes& data) = 0;
    virtual int32_t company() const = 0;
    // A record kept by warehouse, as one warehouse holds it: the calls above
    // see the client's warehouse, a stock movement the ones it names. A write
    // given `as_read`, the record as the read before it gave it with nothing
    // written since, takes that for the stored record instead of reading it again.
    virtual Result read_in_warehouse(Tag tag, int32_t id, uint16_t warehouse, Bytes& record) = 0;
    virtual Result write_in_warehouse(Tag tag, int32_t id, uint16_t warehouse, Bytes& record,
                                      const Bytes* as_read = nullptr) = 0;
    // The client's warehouse, as a number first character high.
    virtual Result client_warehouse(uint16_t& warehouse) = 0;

    // What a rule reads once and keeps for the rest of the request, by its type.
    // It goes with the request; a rule that writes what it keeps writes the copy too.
    // A request keeps a few kinds at most: a short list, made without a table.
    template <typename T>
    T* kept()
    {
        auto found = kept_slot(kind_of<T>());
        return found == kept_.end() ? nullptr : static_cast<T*>(found->second.get());
    }
    template <typename T>
    T& keep(T value)
    {
        return keep(std::make_shared<T>(std::move(value)));
    }
    // The same for a value made in place: a large one is not copied again.
    template <typename T>
    T& keep(std::shared_ptr<T> made)
    {
        const void* type = kind_of<T>();
        if (auto found = kept_slot(type); found != kept_.end())
            found->second = made;
        else {
            if (kept_.empty())
                kept_.reserve(4); // a request keeps a few kinds: room for them at once
            kept_.emplace_back(type, made);
        }
        return *made;
    }

    // What a rule keeps from one request to the next, by its type: the slot is
    // emptied once any of `sources` was written or undone since it was last
    // asked. Null where nothing may last (a read of the committed state).
    template <typename T>
    std::shared_ptr<void>* lasting(std::span<const Tag> sources)
    {
        return lasting_slot(kind_of<T>(), sources);
    }

protected:
    virtual std::shared_ptr<void>* lasting_slot(const void* /*kind*/, std::span<const Tag> /*sources*/)
    {
        return nullptr;
    }

private:
    // A kind is told by the address of a variable of its own: comparing type names cost a string
    // compare for every kind passed over, and the rules ask for what they keep many times a request.
    template <typename T>
    static inline char kind_mark = 0; // not const: constants may be folded into one
    template <typename T>
    static const void* kind_of()
    {
        return &kind_mark<T>;
    }

    using Kept = std::vector<std::pair<const void*, std::shared_ptr<void>>>;
    Kept::iterator kept_slot(const void* type)
    {
        return std::find_if(kept_.begin(), kept_.end(), [&](const auto& slot) { return slot.first == type; });
    }

    Kept kept_;
};

class Rule
{
public:
    virtual ~Rule() = default;
    // A card sent in a variant of its own, turned into the form it is stored
    // in; it runs before every check, which all look at the stored form.
    virtual Result to_stored(RuleStore&, Card& /*card*/) { return 0; }
    // The card a full read answers, from the stored one: an archive that keeps
    // its cards as they were sent answers them in their variant.
    virtual Result as_read(RuleStore&, Card& /*card*/) { return 0; }
    // `stored` is the card as it is now, or null for a new one.
    virtual Result check(RuleStore&, const Card& /*card*/, const Card* /*stored*/, Checks) { return 0; }
    virtual Result added(RuleStore&, const Card& /*card*/) { return 0; }
    virtual Result updated(RuleStore&, const Card& /*before*/, const Card& /*after*/) { return 0; }
    virtual Result deleted(RuleStore&, const Card& /*before*/) { return 0; }
    // The card about to be written, after its checks: what the archive keeps
    // of the stored one, and the figures it derives from the card itself.
    virtual Result before_write(RuleStore&, Card& /*card*/, const Card* /*stored*/) { return 0; }
    // A card that may not go at all, asked before a delete and by the question before it.
    virtual Result check_delete(RuleStore&, const Card& /*stored*/) { return 0; }
    // Lower levels or figures that keep the record's code from changing.
    virtual bool in_use(RuleStore&, const Card&) { return false; }
};

// Writes a watch holds back while a rule runs, since the rule mostly writes the
// same records again a moment later and can take them along: a read through
// the store sees them, a write of the record through the store carries them or
// has them written first, and what is left goes when the outermost rule ends.
class HeldWrites
{
public:
    virtual ~HeldWrites() = default;
    bool empty() const { return held_ == 0; }
    void enter() { ++depth_; }
    // The end of a rule's work: at the outermost, what is held is written, or dropped with a failure.
    Result leave(RuleStore& store, Result outcome)
    {
        return --depth_ == 0 && !empty() ? settle(store, outcome) : outcome;
    }
    // The record as a read through the store finds it.
    virtual void reveal(RuleStore& store, Tag tag, int32_t id, Bytes& record) const = 0;
    // Before a write of the record through the store: `sent` made to carry what is held.
    virtual Result before_write(RuleStore& store, Tag tag, int32_t id, Bytes& sent) = 0;
    // The record goes: what is held for it goes too.
    virtual void forget(RuleStore& store, Tag tag, int32_t id) = 0;

protected:
    virtual Result settle(RuleStore& store, Result outcome) = 0;
    int32_t held_ = 0; // records held
    int32_t depth_ = 0;
};

// One rule per archive tag; an archive without one has only the general rules.
class RuleTable
{
public:
    void add(Tag tag, std::unique_ptr<Rule> rule) { rules_[tag] = std::move(rule); }
    void remove(Tag tag) { rules_.erase(tag); }
    Rule* find(Tag tag) const
    {
        auto found = rules_.find(tag);
        return found == rules_.end() ? nullptr : found->second.get();
    }

    // What follows every write and removal of an archive's records, raw ones
    // included; `before` is null for an add, `after` for a removal.
    using WriteWatch = std::function<Result(RuleStore&, const Bytes* before, const Bytes* after)>;
    void on_write(Tag tag, WriteWatch watch) { write_watches_[tag] = std::move(watch); }
    const WriteWatch* write_watch(Tag tag) const
    {
        auto found = write_watches_.find(tag);
        return found == write_watches_.end() || !found->second ? nullptr : &found->second;
    }

    void hold_writes(std::unique_ptr<HeldWrites> held) { held_writes_ = std::move(held); }
    HeldWrites* held_writes() const { return held_writes_.get(); }

    // What clearing a set common flag does (the end of a carry-forward).
    using FlagCleared = std::function<Result(RuleStore&)>;
    void on_flag_cleared(uint32_t flag, FlagCleared work) { flag_cleared_[flag] = std::move(work); }
    const FlagCleared* flag_cleared(uint32_t flag) const
    {
        auto found = flag_cleared_.find(flag);
        return found == flag_cleared_.end() ? nullptr : &found->second;
    }

    // Fields of the status record worked out whenever a client reads it, from the archives named;
    // what clients write to them counts for nothing.
    struct StatusFigures
    {
        std::vector<Tag> sources;
        std::function<Result(RuleStore&, Bytes& status)> fill;
    };
    void on_status_read(StatusFigures figures) { status_figures_ = std::move(figures); }
    const StatusFigures* status_figures() const { return status_figures_.fill ? &status_figures_ : nullptr; }

private:
    std::unordered_map<Tag, std::unique_ptr<Rule>> rules_;
    StatusFigures status_figures_;
    std::unordered_map<uint32_t, FlagCleared> flag_cleared_;
    std::unordered_map<Tag, WriteWatch> write_watches_;
    std::unique_ptr<HeldWrites> held_writes_;
};

} // namespace velto::db
