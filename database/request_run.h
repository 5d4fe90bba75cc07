#pragma once
// One request inside the server's lock, shared by the files that answer the
// requests: its archive's contexts, and the store the archive's rule reads and
// writes through.

#include "database/server_detail.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace velto::db {

inline Buffer buffer_of(Bytes& bytes)
{
    return {reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()};
}

struct Server::RequestRun final : RuleStore
{
    RequestRun(Server& server, Request& request) : server(server), request(request) {}

    Result prepare(Tag tag);
    // The archive's context as the request first entered it.
    Result entered(Tag tag, Context& context);
    Result read(Tag tag, int32_t id, Bytes& record) override;
    Result find(Tag tag, int32_t key_number, std::span<const unsigned char> key, Bytes& record,
                int32_t* id) override;
    Result find_id(Tag tag, int32_t key_number, std::span<const unsigned char> key, int32_t& id) override;
    Result find_id(Tag tag, int32_t key_number, std::span<const unsigned char> key, Context& context,
                   int32_t& id);
    Result write(Tag tag, int32_t id, Bytes& record) override;
    Result remove(Tag tag, int32_t id) override;
    Result list(Tag tag, int32_t key_number, std::span<const unsigned char> key,
                std::vector<int32_t>& ids) override;
    Result walk_records(Tag tag, int32_t key_number, std::span<const unsigned char> key,
                        const std::function<bool(int32_t, const Bytes&)>& visit) override;
    Result any(Tag tag, int32_t key_number, std::span<const unsigned char> key, bool& found) override;
    // The ids whose key begins with the raw bytes, in key order, while `take` asks for more.
    // The archive's context and its key of that number.
    Result loaded_as_held(const Context& context, int32_t id, Bytes& record);
    Result keyed_context(Tag tag, int32_t key_number, Context& context, const KeyDesc*& desc);
    Result walk_keys(Tag tag, int32_t key_number, std::span<const unsigned char> key,
                     const std::function<bool(int32_t)>& take);
    Result find_last(Tag tag, int32_t key_number, std::span<const unsigned char> from,
                     std::span<const unsigned char> through, Bytes& record, int32_t* id) override;
    Result find_last_key(Tag tag, int32_t key_number, std::span<const unsigned char> from,
                         std::span<const unsigned char> through, Bytes& key, int32_t* id) override;
    Result last_entry(Tag tag, int32_t key_number, std::span<const unsigned char> from,
                      std::span<const unsigned char> through, Context& context, const KeyDesc*& desc,
                      std::string_view& last);
    Result read_aside(Tag tag, int32_t id, Bytes& data) override;
    Result write_aside(Tag tag, int32_t id, const Bytes& data) override;
    int32_t company() const override { return ctx.company_number; }
    Result read_in_warehouse(Tag tag, int32_t id, uint16_t warehouse, Bytes& record) override;
    Result write_in_warehouse(Tag tag, int32_t id, uint16_t warehouse, Bytes& record,
                              const Bytes* as_read = nullptr) override;
    Result client_warehouse(uint16_t& warehouse) override;
    std::shared_ptr<void>* lasting_slot(const void* kind, std::span<const Tag> sources) override;

    Result sent_card(Card& card);
    Result stored_card(int32_t id, Card& card);
    Card prospective(Card sent, const Card* stored) const;
    Result checks(const Card& card, const Card* stored, Checks level);
    Result check_blank_code(const Card& card);
    // The codes one check found named, by target archive and key; the values
    // lie in the card checked. When it is full, codes are looked up again.
    class NamedCodes
    {
    public:
        bool holds(const Link& link, std::string_view value) const
        {
            return std::any_of(codes_.begin(), codes_.begin() + count_, [&](const Named& named) {
                return named.target == link.target && named.key == link.key && named.value == value;
            });
        }
        void add(const Link& link, std::string_view value)
        {
            if (count_ < codes_.size())
                codes_[count_++] = {link.target, link.key, value};
        }

    private:
        struct Named
        {
            Tag target;
            uint8_t key = 0;
            std::string_view value;
        };
        std::array<Named, 16> codes_{};
        size_t count_ = 0;
    };
    Result check_links(const Context& context, const Bytes& record, const Bytes* stored, NamedCodes& named);
    Result check_code_change(const Card& card, const Card& stored);
    bool in_use(const Card& stored);
    Result typed_figures(const Card* stored, Bytes& master);
    // While a card is added, the counters its numbers move wait to be written once;
    // a failed add drops them with the rest of what it did.
    class CountersHeld
    {
    public:
        explicit CountersHeld(Server& server) : server_(server) { ++server_.holding_counters_; }
        ~CountersHeld()
        {
            if (--server_.holding_counters_ == 0)
                server_.held_counters_.reset();
        }
        CountersHeld(const CountersHeld&) = delete;
        CountersHeld& operator=(const CountersHeld&) = delete;
        Result write() { return server_.holding_counters_ == 1 ? server_.write_held_counters() : Result{0}; }

    private:
        Server& server_;
    };
    Result add(Card& card);
    Result update(Card& card, const Card& stored, bool with_rows);
    Result add_rows(Card& card);
    Result attach_pending_notes(Card& card);
    Result remove_rows(const Card& stored);
    Result locked(int32_t id) const;
    Result mark_for_deletion(const Card& stored);
    Result undeletable(int32_t id);
    Result remove_card(int32_t id);
    void answer(Card& card);
    template <typename Work>
    Result derive(Work work)
    {
        HeldWrites* held = server.rules_.held_writes();
        if (held)
            held->enter();
        ++server.deriving_;
        Result result = work();
        --server.deriving_;
        return held ? held->leave(*this, result) : result;
    }

    Result process_write();
    Result written_whole();
    Result write_card();
    Result process_read();
    Result check_card();
    Result read_master();
    Result read_card();
    Result count_of(const Context& context, int32_t& records);
    Result archive_info();
    Result archive_list();
    Result complete_fields();

    Server& server;
    Request& request;
    Context ctx, rows;
    Rule* rule = nullptr;
    bool notes_attached = false;
    // A posted sale enters some fifteen archives.
    static constexpr int entered_bits = 5;
    std::array<Tag, size_t{1} << entered_bits> entered_tags{};
    std::array<Context, size_t{1} << entered_bits> entered_contexts{};
    uint64_t entered_epoch = 0;
};

} // namespace velto::db
