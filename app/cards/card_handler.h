#pragma once
// An archive's card handler: the events of the card machinery, each a
// function that does nothing by default, and the card's description as data.
// Cards derive `ArchiveCard` (archive_card.h), which checks and presets their
// pages typed; `Card<Master, Row>` reads and writes the card's record typed.

#include "app/cards/card_state.h"
#include "database/cards.h"
#include "storage/layout/field_desc.h"

#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace velto {

// What a card's describe sets, as one value.
struct CardDescription
{
    int32_t list_member = 0;
    int32_t card_member = 0;
    int32_t card_window_id = 0;
    Tag copy_form_tag;
    std::array<int32_t, card_pages> page_form_ids{};
    uint32_t flags = ADF_PAGE1;
    int32_t notes_code_len = 0; // 0: the record id keys the notes
    int32_t notes_code_offset = 0;
    Tag rows_tag;
    int32_t paged_row_len = 0;
    int32_t paged_row_stride = 0;
};
void describe_card(ArchiveDesc& desc, const CardDescription& description);
// An archive's card as its resources declare it: its list and card members, its
// card window, the list's copy, the form's pages with their scroll bars and
// whether it is a table; none for an archive without windows.
CardDescription card_of_archive(Tag archive);

// An archive's card handler as a class: each event is a function that does nothing by default.
class CardHandler
{
public:
    virtual ~CardHandler() = default;

    virtual CardDescription description() const = 0;
    // The description the archive takes: a card base fills in what follows from its types.
    virtual CardDescription full_description() const { return description(); }
    // A negative answer refuses the archive.
    virtual Result described(ArchiveDesc&) { return 0; }
    virtual void created(ArchiveDesc&, Param /*form data*/) {}
    virtual void pages_ready(ArchiveDesc&) {}
    virtual void cleared(ArchiveDesc&) {}
    virtual void new_record(ArchiveDesc&, Param /*form data*/) {}
    virtual void record_shown(ArchiveDesc&) {}
    virtual void form_collected(ArchiveDesc&) {}
    virtual void before_save(ArchiveDesc&) {}
    virtual void after_save(ArchiveDesc&, bool /*new record*/) {}
    virtual void duplicated(ArchiveDesc&) {}
    virtual void locked(ArchiveDesc&) {}
    virtual void before_delete(ArchiveDesc&, int32_t /*id*/) {}
    virtual void after_delete(ArchiveDesc&) {}
    virtual int32_t kind_of_record(ArchiveDesc& desc) { return desc.kind; }
    virtual int32_t kind_in_form(ArchiveDesc& desc, Param /*form data*/) { return desc.kind; }
    virtual void kind_changed(ArchiveDesc&, int32_t /*kind*/) {}
    // The stored record with the key of a record image, < 1 none.
    virtual int32_t find_by_key(ArchiveDesc&, const uint8_t* /*image*/) { return 0; }
    virtual void command(ArchiveDesc&, Tag /*control*/, int32_t /*value*/) {}
    virtual void key(ArchiveDesc&, int32_t /*modifiers*/, int32_t /*character*/) {}
    virtual void dialog_closed(ArchiveDesc&, Tag /*dialog*/, bool /*confirmed*/) {}
    virtual void notes_title(ArchiveDesc&, NotesTitle&) {}
    virtual void closing_window(ArchiveDesc&) {}
    virtual void closing_archive(ArchiveDesc&) {}
    // A paged row to empty, `paged_row_stride` bytes.
    virtual void init_row(ArchiveDesc&, unsigned char* /*row*/) {}
    // The rows page shows another page of the rows (`desc.page`).
    virtual void page_changed(ArchiveDesc&) {}

    // A page's fields: a typed field is checked (0 accepts, a message code
    // refuses); a new card's page gets its defaults.
    virtual Result check_field(ArchiveDesc&, int /*page*/, const RecordImage&, Tag /*field*/) { return 0; }
    // The same for a rows page, which also says the cell: from 1, across all its rows.
    virtual Result check_cell(ArchiveDesc& desc, int page, const RecordImage& record, Tag field,
                              int32_t /*cell*/)
    {
        return check_field(desc, page, record, field);
    }
    virtual void put_defaults(ArchiveDesc&, int /*page*/, const RecordImage&) {}
    // Every preset of a page, a stored record's too, after its defaults.
    virtual void page_preset(ArchiveDesc&, int /*page*/, const RecordImage&) {}
    // The caret came to another field of the page.
    virtual void caret_moved(ArchiveDesc&, int /*page*/, const RecordImage&) {}
    // The page's final check before the card is collected: the server's by default.
    virtual Result final_check(ArchiveDesc& desc, int page, const RecordImage& record);
    // The checks of the whole card once its fields are in, on every save, whichever page holds the caret.
    virtual Result check_before_save(ArchiveDesc&) { return 0; }
};

// The handler answers the archive's card events from now on.
void register_card_handler(Tag tag, CardHandler& handler, std::string_view title);
CardHandler* find_card_handler(Tag tag);
// The events, as a handler class hears them.
Result run_card_handler(CardHandler& handler, ArchiveDesc& desc, CardEvent event, Param a, Param b);

// What a page's grid asks of the card: a field typed (operation >= 1), the
// page preset (0), its final check (-1, -2), the caret entering (-3).
Result card_page_operation(ArchiveDesc& desc, int page, const RecordImage& record, Tag field,
                           int32_t operation);

// A typed view of the card's record in the descriptor; the record is copied in and out.
template <class Master, class Row = db::NoRows>
class Card
{
    static_assert(std::is_trivially_copyable_v<Master>);

public:
    explicit Card(ArchiveDesc& desc) : desc_(desc) {}

    ArchiveDesc& desc() { return desc_; }
    CardState state() const { return get_card_state(desc_); }
    bool is_new() const { return desc_.record_id == 0; }

    Master master() const
    {
        Master record{};
        std::memcpy(static_cast<void*>(&record), desc_.master_buf.data(),
                    std::min(sizeof record, desc_.master_buf.size()));
        return record;
    }
    void set_master(const Master& record)
    {
        std::memcpy(desc_.master_buf.data(), &record, std::min(sizeof record, desc_.master_buf.size()));
    }

    std::vector<Row> rows() const requires(!std::is_same_v<Row, db::NoRows>)
    {
        std::vector<Row> out(static_cast<size_t>(std::max(desc_.row_count, 0)));
        if (!out.empty())
            std::memcpy(static_cast<void*>(out.data()), desc_.rows_buf.data(),
                        std::min(out.size() * sizeof(Row), desc_.rows_buf.size()));
        return out;
    }
    // False when the rows do not fit the request's count.
    bool set_rows(std::span<const Row> rows) requires(!std::is_same_v<Row, db::NoRows>)
    {
        if (rows.size() > static_cast<size_t>(INT16_MAX))
            return false;
        desc_.rows_buf.resize(std::max(desc_.rows_buf.size(), rows.size_bytes()), 0);
        desc_.rows_capacity = std::max(desc_.rows_capacity, static_cast<int32_t>(rows.size()));
        if (!rows.empty())
            std::memcpy(desc_.rows_buf.data(), rows.data(), rows.size_bytes());
        desc_.row_count = static_cast<int32_t>(rows.size());
        return true;
    }

private:
    ArchiveDesc& desc_;
};

} // namespace velto
