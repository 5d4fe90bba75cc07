#pragma once
// Cards through the card requests, typed: a master record and its rows go
// to the server together, are checked together and written as one.
//
//     db::CardOf<Entry, EntryRow> card{entry, rows};
//     TRY(db::check_card(card, db::CheckFor::new_card));
//     Result id = db::add_card(card);

#include "database/vdx.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velto::db {

// For masters without rows.
struct NoRows
{
    static constexpr Tag tag{};
};

template <typename Master, typename Row = NoRows>
struct CardOf
{
    Master master{};
    std::vector<Row> rows;
    int16_t variant = 0;
};

enum class CheckFor : uint8_t
{
    new_card,
    stored_card,
};

// What a request answered: its status, a new id, the master and rows as stored.
struct CardAnswer
{
    Result status = 0;
    int32_t new_id = 0;
    int16_t variant = 0;
    Bytes master;
    std::vector<Bytes> rows;
};

// One request over raw bytes; `rows` holds `row_count` rows of `row_size`.
struct CardBytes
{
    Tag tag;
    int32_t id = 0;
    int16_t variant = 0;
    ConstBuffer master;
    ConstBuffer rows;
    int16_t row_count = 0;
    int32_t row_size = 0;
};

[[nodiscard]] CardAnswer send_card(RequestCode code, bool check_only_flag, const CardBytes& card);
[[nodiscard]] CardAnswer read_card_bytes(Tag tag, int32_t id);
// Entries in one key of an archive.
[[nodiscard]] Result count_entries(Tag tag, int32_t key_number);

// Every archive of the open file with its record count and change word, and
// the next message for this client, if any.
struct ArchiveEntry
{
    Tag tag;
    int32_t records = 0;
    uint32_t change_word = 0;
    bool shared = false;
};
struct ArchiveList
{
    Result status = 0;
    std::string file;
    std::string message;
    std::vector<ArchiveEntry> archives;
};
[[nodiscard]] ArchiveList list_archives();

namespace detail {

template <typename Master, typename Row>
CardBytes bytes_of_card(const CardOf<Master, Row>& card, int32_t id)
{
    CardBytes bytes{Master::tag,
                    id,
                    card.variant,
                    {reinterpret_cast<const unsigned char*>(&card.master), sizeof(Master)}};
    if constexpr (!std::is_same_v<Row, NoRows>) {
        bytes.rows = {reinterpret_cast<const unsigned char*>(card.rows.data()),
                      card.rows.size() * sizeof(Row)};
        bytes.row_count = static_cast<int16_t>(card.rows.size());
        bytes.row_size = sizeof(Row);
    }
    return bytes;
}

template <typename Master, typename Row>
void fill_from(CardOf<Master, Row>& card, const CardAnswer& answer)
{
    std::memcpy(&card.master, answer.master.data(), std::min(answer.master.size(), sizeof(Master)));
    if constexpr (!std::is_same_v<Row, NoRows>) {
        card.rows.assign(answer.rows.size(), Row{});
        for (size_t i = 0; i < answer.rows.size(); ++i)
            std::memcpy(&card.rows[i], answer.rows[i].data(), std::min(answer.rows[i].size(), sizeof(Row)));
    }
    card.variant = answer.variant;
}

// After a write the stored form comes back only into a card sent in it; a
// card sent in another variant is read again in the form its reader expects.
template <typename Master, typename Row>
void take_answer(CardOf<Master, Row>& card, const CardAnswer& answer)
{
    if (answer.variant == card.variant)
        fill_from(card, answer);
}

template <typename Master, typename Row>
bool fits(const CardOf<Master, Row>& card)
{
    return card.rows.size() <= static_cast<size_t>(INT16_MAX);
}

} // namespace detail

// The server's checks of a card, without writing: `full` for the check that
// code sends before its own write, otherwise the checks of a card being typed.
template <typename Master, typename Row>
[[nodiscard]] Result check_card(const CardOf<Master, Row>& card, CheckFor kind, int32_t id = 0,
                                bool full = true)
{
    if (!detail::fits(card))
        return bad_argument;
    RequestCode code = kind == CheckFor::new_card ? RequestCode::add_card : RequestCode::update_card;
    return send_card(code, full, detail::bytes_of_card(card, kind == CheckFor::new_card ? 0 : id)).status;
}

// Adds a card: its new id, and the card comes back as stored. `id` is the
// number a writer gives where the archive's numbers are the writers' (a fixed
// asset's carries its year); 0 takes the server's.
template <typename Master, typename Row>
[[nodiscard]] Result add_card(CardOf<Master, Row>& card, int32_t id = 0)
{
    if (!detail::fits(card))
        return bad_argument;
    CardAnswer answer = send_card(RequestCode::add_record, false, detail::bytes_of_card(card, id));
    if (failed(answer.status))
        return answer.status;
    detail::take_answer(card, answer);
    return answer.new_id;
}

// Replaces a stored card's master and all its rows; the card comes back as stored.
template <typename Master, typename Row>
[[nodiscard]] Result update_card(CardOf<Master, Row>& card, int32_t id)
{
    if (!detail::fits(card))
        return bad_argument;
    CardAnswer answer = send_card(RequestCode::update_record, false, detail::bytes_of_card(card, id));
    if (failed(answer.status))
        return answer.status;
    detail::take_answer(card, answer);
    return 0;
}

// A stored card with all its rows; a failure other than "not found" stays in `error`.
template <typename Master, typename Row = NoRows>
struct FoundCard
{
    std::optional<CardOf<Master, Row>> card;
    Result error = 0;
    explicit operator bool() const { return card.has_value(); }
};

template <typename Master, typename Row = NoRows>
FoundCard<Master, Row> read_card(int32_t id)
{
    CardAnswer answer = read_card_bytes(Master::tag, id);
    if (answer.status == no_record)
        return {};
    if (failed(answer.status))
        return {std::nullopt, answer.status};
    CardOf<Master, Row> card;
    detail::fill_from(card, answer);
    return {std::move(card), 0};
}

} // namespace velto::db
