#pragma once
// The store keeps key entries in blocks: a row of `entries` holds a run of
// consecutive entries under the stored bytes of its first. A year's postings
// add millions of entries; a row for each cost the store far more than the
// postings themselves, while a block takes a few dozen in one write.
//
// A block holds every entry from its first up to the next block's first.
// Blocks are only split and emptied, never moved: a first key, once stored,
// names its block until the block is empty and goes. A full block is split
// where its list grows, so that the blocks left behind stay full: most lists
// grow at their end, or at the end of a party's or an account's run.
//
// The writer keeps the blocks a transaction changes in memory until `write`,
// with savepoints like the write-back's: undoing one puts every block back as
// it stood when it was set, including those written meanwhile, since the store
// undoes its own part. Written, they stay for the next transactions, up to a
// budget, the ones used least lately going first, unless another connection
// wrote the store meanwhile.
//
// Each row also names the first of the block after it, so that a walk knows
// when the store's own index has skipped a block: every block read is sound
// and in order then, and only the link says that one is missing. A block
// under the empty first lies below every other and is never erased, so that
// even the lowest block has one before it that names it.

#include "database/key_codec.h"
#include "database/sql.h"
#include "platform/core/error.h"

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

struct sqlite3;

namespace velto::db {

class EntryBlocks
{
    struct Block;
    // What a read finds of one block: its first and its entries where the
    // kept block holds them, or as the store gave them. A kept block's stay
    // valid until the blocks' changes move on. A read may be given the row's
    // own first: it is bound before the row is filled.
    struct Row
    {
        bool found = false;
        std::string_view first, entries, next;
        Bytes stored_first, packed, stored_next;
        int64_t row = 0; // the store's id of the row, when the store gave it
        Block* kept = nullptr;
    };

public:
    // Blocks kept, changed or not, some 32 MB of entries; beyond it the coldest
    // are written and dropped.
    static constexpr size_t default_budget = 16384;
    // `keeps`: the writer's, which holds the blocks it changes until `write`.
    EntryBlocks(sqlite3* connection, bool keeps, size_t budget = default_budget);

    // Runs before the store is first written: the call's savepoint.
    void set_guard(std::function<Result()> guard) { guard_ = std::move(guard); }
    // Told the first of a block whose check fails, or that lies out of order:
    // the read then fails with damaged_index.
    void set_damage_hook(std::function<void(std::string_view first)> hook) { damage_hook_ = std::move(hook); }

    // Erases every stored block whose check fails, after writing what is kept,
    // and links the rest again; `dropped` counts them and the links mended. A
    // link mended names a block that is gone: the lists that any of them held
    // must be built again.
    Result drop_damaged(size_t& dropped);
    // Links every stored row to the one after it, in the order of the store's
    // index, under a block of the empty first; `unlinked`: the rows hold their
    // entries and check only, as an earlier layout stored them. `mended`
    // counts the links changed.
    static Result link_rows(sqlite3* connection, bool unlinked = false, size_t* mended = nullptr);

    // A failure when the entry is there already.
    Result add(std::string_view key, std::string_view data);
    // Nothing to do when it is not there.
    Result remove(std::string_view key);
    // Every entry in [low, high).
    Result remove_range(std::string_view low, std::string_view high);
    // One change of a batch: an entry added with its data, or removed. An
    // addition that `replaces` takes the place of the entry of its key, if
    // there is one, as a removal and an addition would.
    struct Change
    {
        std::string_view key, data;
        bool added = false;
        bool replaces = false;
    };
    // Changes in key order, a removal before an addition of the same key, as
    // the same adds and removes one after another would leave the entries. A
    // block is rebuilt once for all the changes that fall in it: an entry
    // replaced takes its new data where it lies, and the entries a whole list
    // gains fill blocks of their own.
    Result apply(std::span<const Change> changes);

    // The entries in [low, high) in order, while `visit(key, data)` gives true.
    // `stopped`, when given, takes the last entry given once a visit stops the
    // walk: copied then only, though the visit may have changed where it lay.
    // The key and data given may lie in a block the writer keeps: they hold
    // until the visit changes the entries, so a visit reads what it needs first.
    template <typename Visit>
    Result walk(std::string_view low, std::string_view high, Visit&& visit, Bytes* stopped = nullptr);
    // The last entry in [low, high), or none.
    Result last(std::string_view low, std::string_view high, std::optional<Bytes>& key);
    // The same into `key`, whose room is reused; `found` says whether there is one.
    Result last(std::string_view low, std::string_view high, bool& found, Bytes& key);

    // Writes every changed block.
    Result write();
    // Makes room before the budget is reached, where no savepoint is open: the
    // room made within one copies every page its writes touch.
    Result make_room_ahead() { return blocks_.size() > budget_ - budget_ / 4 ? make_room() : Result{0}; }
    sqlite3* connection() const { return connection_; }
    bool changed() const { return changed_blocks_ > 0; }
    // The store's version as a read that holds the file has just asked it, or
    // none once that read ends: the blocks then ask for themselves.
    void hold_version(std::optional<int64_t> version) { held_version_ = version; }

    void set_savepoint();
    // Its changes stay, and belong to the savepoint beneath.
    void release_savepoint();
    void undo_savepoint();
    // The transaction was undone: nothing stays. The blocks only read may go
    // at any time too.
    void clear();
    // The transaction was committed: what it kept stays.
    void ended() { asked_writing_ = false; }
    void forget_unchanged();

    // One block at a time, read in order. A change meanwhile (by whoever
    // visits the entries) sends it on from the last entry it gave.
    class Cursor;
    // At the first entry at or after `low`.
    Result seek(std::string_view low, Cursor& cursor);

private:
    enum class Reach : uint8_t
    {
        unknown,  // another block may begin anywhere after this one's first
        to_limit, // no other block begins before `limit`
        to_end,   // no other block begins after this one
    };
    struct Block
    {
        Bytes packed;                 // entries in order: key length, key, data length, data
        std::vector<uint32_t> starts; // where each entry begins, once indexed
        bool indexed = false;
        uint32_t placed = 0; // the index the last entry went in at
        Bytes limit;
        Bytes next; // the first of the block after it, kept exact; empty for the last
        Reach reach = Reach::unknown;
        bool changed = false;
        bool stored = false;  // a row of the store holds it under its first
        int64_t row = 0;      // that row's id, when known: its update needs no search of the keys
        bool read = false;    // kept by a read, and not yet changed
        bool settled = false; // split off from the side its list goes on in
        uint32_t splits = 0;  // each cuts its reach
        uint64_t used = 0;    // when a change last asked for it
    };
    // A key's first sixteen bytes as two words that order as the bytes do.
    // Shorter keys end in NULs, so that equal heads leave the bytes to decide.
    struct Head
    {
        uint64_t high = 0, low = 0;
        auto operator<=>(const Head&) const = default;
    };
    static Head head_of(std::string_view key);
    // A block's first with its head beside it, in the map's node: most steps
    // of a search are decided there, without the key's own bytes.
    struct First : Bytes
    {
        explicit First(Bytes bytes) : Bytes(std::move(bytes)), head(head_of(*this)) {}
        explicit First(std::string_view bytes) : First(Bytes(bytes)) {}
        std::string_view view() const { return *this; }
        Head head;
    };
    // What the blocks are searched for.
    struct Probe
    {
        explicit Probe(std::string_view key) : head(head_of(key)), key(key) {}
        Probe(const Head& head, std::string_view key) : head(head), key(key) {}
        std::string_view view() const { return key; }
        Head head;
        std::string_view key;
    };
    struct FirstOrder
    {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const
        {
            return a.head != b.head ? a.head < b.head : a.view() < b.view();
        }
    };
    using Blocks = std::map<First, Block, FirstOrder>;
    // Where a walk stands among the kept blocks: the first at or above the
    // block it read last, while no block has been erased or kept since.
    struct KeptPlace
    {
        Blocks::iterator at;
        uint64_t generation = 0; // none
        size_t kept = 0;
    };

public:
    class Cursor
    {
    public:
        // The next entry; none past the last.
        Result next(bool& found, std::string_view& key, std::string_view& data);
        // The last entry given, as it was given.
        void last_given(Bytes& out) const { out.assign(row_.kept ? std::string_view(resume_) : previous_); }

    private:
        friend EntryBlocks;
        Result seek();
        EntryBlocks* blocks_ = nullptr;
        Row row_;
        Bytes resume_; // the last entry given, or where the walk began
        bool resumes_after_ = false;
        // Each entry given lies above the one before: a walk that meets one
        // again, or steps back, stops instead of going round for ever.
        std::string_view previous_;
        Bytes previous_kept_; // the last one of the block before
        Bytes expected_;      // the first the block before links to
        bool gave_ = false;
        size_t at_ = 0;
        uint64_t changes_ = 0; // the blocks' changes when the block was read
        KeptPlace place_;
    };

private:
    // The block each list, and each run of keys that begin alike, was last
    // found in: the adds of a list mostly go on in the same block, or in one
    // for each party or account. With it go the heads of its bounds, which
    // place most keys without the cold memory of the block and its keys.
    // Erasing a block forgets them all; a split, those of the block it cuts.
    // A hint that has seen its block since the last split of any needs no look
    // at the block's own count, whose cold memory a search would otherwise read.
    struct Hint
    {
        uint64_t generation = 0;
        uint64_t split_stamp = 0; // the blocks' splits when it last saw its block's count
        Blocks::iterator block;
        Head first, limit;
        uint32_t splits = 0;
        Reach reach = Reach::unknown;
    };
    // What undoes one change inside a savepoint; the newest is undone first,
    // so each finds the blocks as they stood just after it. A note's bytes lie
    // in one buffer for all, and the blocks that images keep in a stack of
    // their own: a long savepoint's notes cost little more than their keys.
    struct Undo
    {
        enum class Kind : uint8_t
        {
            added,   // the entry under `bytes` goes
            removed, // `bytes`, an entry as packed, goes back
            marked,  // the block under `bytes` was unchanged
            created, // the block under `bytes` goes
            split,   // the block under `bytes` goes back into the one before it
            image,   // the newest image goes back under `bytes` as it stood
        };
        Kind kind = Kind::added;
        uint32_t at = 0, size = 0; // its bytes in `undo_bytes_`
    };
    struct Savepoint
    {
        size_t undos = 0; // where its undos start
        uint32_t serial = 0;
    };

    // A block's row: put, updated, or erased when `packed` is null. The row
    // holds the entries and then their check, which covers the first too.
    // `row` takes the id of the row written.
    Result write_block(const Bytes& first, const Block* block, bool stored, int64_t& row);
    // A change of a batch on its own, as `add` and `remove` make it.
    Result apply_one(const Change& change);
    // What a read fails with when a block is damaged; the hook hears of it.
    Result refuse_damaged(std::string_view first);
    // Forgets what is kept when another connection wrote the store since it
    // was last asked.
    Result check_store();
    // Writes or drops what grew past the blocks kept.
    Result before_change();
    Result make_room();
    // Lowest first: the order in which blocks go when room is made.
    static uint64_t eviction_order(const Block& block)
    {
        uint64_t rank = !block.changed ? 0 : block.settled ? 1 : 2;
        return rank << 56 | block.used;
    }
    Result write_one(Blocks::iterator block);
    // The reader's changes, had it any, go to the store at once.
    Result write_through();
    // The block holding `key`, kept for a change, once what grew past the
    // budget is written or dropped; end() when every block begins above it.
    Result block_for_change(std::string_view key, Blocks::iterator& out);
    // A block the store gave, kept from now on; `read` when a read keeps it, unchanged.
    Blocks::iterator keep_stored(Row& row, bool read);
    // The same for a row read that stays the reader's own, unchanged.
    void keep_copy(const Row& row);
    // The block of the empty first, in an empty store.
    Result new_block(Blocks::iterator& out);
    // An emptied block goes at once, and the block before it links past it.
    Result unlink(Blocks::iterator block);
    // The block before `block`, kept; it must link to it.
    Result block_before(Blocks::iterator block, Blocks::iterator& out);
    // A kept block's reach from its link, which is exact.
    static void reach_by_link(Block& block);
    Result set_reach(Block& block, std::string_view first, Blocks::const_iterator next_kept);
    static bool covers(const Block& block, std::string_view key)
    {
        return block.reach == Reach::to_end || (block.reach == Reach::to_limit && key < block.limit);
    }
    // Where `key` lies or would lie among a block's entries; `damaged` where
    // the bytes before it do not read as entries.
    static constexpr size_t damaged = SIZE_MAX;
    static size_t position_of(std::string_view packed, std::string_view key, bool& there);
    struct Place
    {
        size_t index = 0; // among the entries
        size_t at = 0;    // in the bytes
        bool there = false;
        bool damaged = false; // the block's bytes do not read as entries
    };
    Place place_in(Block& block, std::string_view key);
    // An entry's bytes put in or taken out at a place that `place_in` found.
    static char* room_at(Block& block, const Place& place, size_t size);
    static void insert_at(Block& block, const Place& place, std::string_view entry);
    static void erase_at(Block& block, const Place& place);
    static std::string_view key_at(std::string_view packed, size_t at);
    static std::string_view entry_at(std::string_view packed, size_t at);
    // The block split off, or end() when there is none.
    Blocks::iterator split(Blocks::iterator block, bool at_end);
    // The changes of a batch that fall in the block, merged into its entries;
    // `taken` counts them.
    Result merge_into(Blocks::iterator block, std::span<const Change> changes, size_t& taken);
    // A block that a batch grew past its room, its entries `packed`, is cut
    // into full blocks, in order.
    void cut_full(Blocks::iterator block, const Bytes& packed);
    static size_t cut_of(const Block& block, bool at_end);
    static void keep_outside(Bytes& packed, std::string_view low, std::string_view high);
    void mark_changed(Blocks::iterator block);
    void now_changed(std::string_view first);
    Blocks::iterator used(Blocks::iterator block)
    {
        block->second.used = ++uses_;
        return block;
    }
    uint32_t savepoint_serial() const { return savepoints_.empty() ? 0 : savepoints_.back().serial; }
    // Inside a savepoint, each change notes what undoes it; a block about to
    // be written or changed as a whole is copied.
    void note(Undo::Kind kind, std::string_view bytes)
    {
        if (!savepoints_.empty())
            next_undo(kind, bytes);
    }
    void image(Blocks::iterator block);
    Block& next_image(std::string_view first);
    void next_undo(Undo::Kind kind, std::string_view bytes);
    std::string_view bytes_of(const Undo& step) const
    {
        return std::string_view(undo_bytes_).substr(step.at, step.size);
    }
    void undo(const Undo& step);
    void merge_into_previous(Blocks::iterator right);
    Blocks::iterator holding(std::string_view key);
    void forget_undos();

    // The kept block holding `key`, or else the one below it, or end().
    Blocks::iterator kept_holding(std::string_view key, bool& holds_key);
    template <size_t size>
    static Hint& hint_for(std::array<Hint, size>& hints, std::string_view key, size_t length);
    bool holds(Hint& hint, std::string_view key, const Head& head) const;
    void point(Hint& hint, Blocks::iterator block) const;
    void hint_at(std::string_view key, Blocks::iterator block);
    void erased()
    {
        ++generation_;
        ++changes_;
    }

    // The kept and the stored blocks as one: the block holding `key`, and the
    // one after or before the block that begins with `first`.
    // `keep`: a block the store gives is kept, unchanged, while the budget has
    // room. An account's or a party's last entry is asked again and again.
    // A block the store gives must link above `key`, or the index skipped one.
    Result read_holding(std::string_view key, Row& out, bool keep = false);
    // `place`: a walk's, which spares the search of the kept blocks.
    Result read_after(std::string_view first, Row& out, KeptPlace* place = nullptr);
    Result read_before(std::string_view first, Row& out);
    // Where the row a statement finds must lie from the key it is given; a
    // damaged index of the store may give one elsewhere.
    enum class Side : uint8_t
    {
        at_or_below,
        above,
        below,
    };
    Result read_row(sql::Statement& statement, std::string_view key, Row& out, Side side);
    // The row a statement stands on, found from `bound`.
    Result take_row(sql::Statement& statement, std::string_view bound, Row& out, Side side);
    // Inside a walk the block after `first` is the next row of one statement
    // kept stepping, rather than a search of the store's index for each block.
    Result read_following(std::string_view first, Row& out);
    void stop_following();
    static void take(Blocks::iterator kept, Row& out);
    Result last_below(Row& row, std::string_view high, std::optional<std::string_view>& below);

    sqlite3* connection_;
    bool keeps_;
    size_t budget_;
    std::function<Result()> guard_;
    std::function<void(std::string_view)> damage_hook_;
    sql::Statement at_or_below_, after_, before_, next_first_, put_, update_, update_row_, erase_,
        erase_range_, data_version_, following_;
    // The stepping statement: what it was bound to, the first of the row it
    // stands on, and the connection's changes then (any change ends its use).
    bool following_open_ = false;
    Bytes following_key_, following_at_, following_bound_;
    int64_t following_changes_ = 0;
    size_t following_passed_ = 0; // kept blocks taken by their links since it last stepped
    Blocks blocks_;
    std::array<Hint, 256> list_hints_{};
    std::array<Hint, 4096> near_hints_{};
    uint64_t generation_ = 1;
    uint64_t split_stamp_ = 0; // every split of a block moves it
    uint64_t changes_ = 0;     // to the kept blocks' entries, or which blocks are kept
    size_t changed_blocks_ = 0;
    std::vector<Bytes> dirty_, still_dirty_; // the firsts of blocks changed since they were written
    uint64_t uses_ = 0;
    int64_t store_version_ = -1; // as other connections' commits left it
    std::optional<int64_t> held_version_;
    uint32_t asked_in_ = 0;      // the savepoint of the call that asked it last
    bool asked_writing_ = false; // in the write transaction still open
    std::vector<uint64_t> stamps_;
    std::vector<Blocks::iterator> in_order_;
    std::vector<Undo> undos_;
    Bytes undo_bytes_;
    std::vector<Block> images_; // beyond `images_used_`, room for the next
    size_t images_used_ = 0;
    std::vector<Savepoint> savepoints_;
    uint32_t serial_ = 0;
    Row row_;      // a read of the store, for a change
    Bytes key_;    // a bound key
    Bytes link_;   // the first a block before must link to
    Bytes stored_; // a block's row as written: its entries and their check
    // What a change puts in or takes out, copied first where a caller may hand
    // views of a kept block (a walk's visit, a cursor's entry), which the change
    // moves or drops. A load's adds hand the writer's own bytes, and copying
    // each cost about as much as placing it in its block.
    Bytes changing_key_, changing_data_;
    Bytes merged_; // a batch's block as rebuilt
    Cursor cursor_;
    bool walking_ = false;
    bool cursor_given_ = false; // a cursor outside a walk: its entries may be handed at any time
    bool may_hand_kept() const { return walking_ || cursor_given_; }
};

template <typename Visit>
Result EntryBlocks::walk(std::string_view low, std::string_view high, Visit&& visit, Bytes* stopped)
{
    sql::ReadTransaction reading(connection_);
    // The kept cursor keeps its room from one walk to the next; a walk inside
    // another's visit takes one of its own.
    Cursor own;
    Cursor& cursor = walking_ ? own : cursor_;
    struct Walking
    {
        EntryBlocks& blocks;
        bool& flag;
        bool outer = !flag;
        explicit Walking(EntryBlocks& blocks) : blocks(blocks), flag(blocks.walking_) { flag = true; }
        ~Walking()
        {
            blocks.stop_following();
            flag = !outer;
        }
    } walking(*this);
    TRY(seek(low, cursor));
    for (;;) {
        bool found = false;
        std::string_view key, data;
        TRY(cursor.next(found, key, data));
        if (!found || key >= high)
            return 0;
        if (!visit(key, data)) {
            if (stopped)
                cursor.last_given(*stopped);
            return 0;
        }
    }
}

} // namespace velto::db
