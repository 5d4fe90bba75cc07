#pragma once
// An archive's card handler: the events of the card machinery, each a
// function that does nothing by default, and the card's description as data.
// Cards derive `ArchiveCard` (archive_card.h), which checks and presets their
// pages typed and reads and writes their record and rows typed.

#include "app/cards/card_state.h"
#include "database/cards.h"
#include "storage/layout/field_desc.h"

#include <algorithm>
#include <array>
#include <cstdint>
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
    // What a delete takes with it is read here; a failed read refuses the delete, which would
    // otherwise leave behind what it could not find.
    virtual Result before_delete(ArchiveDesc&, int32_t /*id*/) { return 0; }
    virtual void after_delete(ArchiveDesc&) {}
    // Records that belong to the card's own (a movement's lots) are written
    // and removed with it, in the same transaction: a failure here undoes the
    // save or the delete, and is the user's to see as the save's.
    virtual bool writes_alongside() const { return false; }
    virtual Result save_alongside(ArchiveDesc&, int32_t /*id*/, bool /*new record*/) { return 0; }
    virtual Result delete_alongside(ArchiveDesc&, int32_t /*id*/) { return 0; }
    virtual int32_t kind_of_record(ArchiveDesc& desc) { return desc.kind; }
    virtual int32_t kind_in_form(ArchiveDesc& desc, Param /*form data*/) { return desc.kind; }
    virtual void kind_changed(ArchiveDesc&, int32_t /*kind*/) {}
    // The stored record with the key of a record image: its id, 0 none, or the failed read, which an
    // import must not take for none.
    virtual int32_t find_by_key(ArchiveDesc&, const uint8_t* /*image*/) { return 0; }
    virtual void command(ArchiveDesc&, Tag /*control*/, int32_t /*value*/) {}
    virtual void key(ArchiveDesc&, int32_t /*modifiers*/, int32_t /*character*/) {}
    // The modifier keys held changed while the card is the front window.
    virtual void modifiers_changed(ArchiveDesc&, int32_t /*held*/) {}
    virtual void dialog_closed(ArchiveDesc&, Tag /*dialog*/, bool /*confirmed*/) {}
    virtual void notes_title(ArchiveDesc&, NotesTitle&) {}
    virtual void closing_window(ArchiveDesc&) {}
    virtual void closing_archive(ArchiveDesc&) {}
    // A paged row to empty, `paged_row_stride` bytes.
    virtual void init_row(ArchiveDesc&, unsigned char* /*row*/) {}
    // The rows page shows another page of the rows (`desc.page`).
    virtual void page_changed(ArchiveDesc&) {}
    // The card now shows its amounts in the other currency (`second`: the euro).
    virtual void currency_changed(ArchiveDesc&, bool /*second*/) {}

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

// The card's record and rows in the descriptor, typed: each call copies them out or back, so
// that no pointer is kept into the descriptor. A card says `master(desc)` (archive_card.h); code
// outside a card names the type.
template <class Master>
Master card_master(const ArchiveDesc& desc)
{
    static_assert(std::is_trivially_copyable_v<Master>);
    Master record{};
    std::memcpy(static_cast<void*>(&record), desc.master_buf.data(),
                std::min(sizeof record, desc.master_buf.size()));
    return record;
}

template <class Master>
void set_card_master(ArchiveDesc& desc, const Master& record)
{
    static_assert(std::is_trivially_copyable_v<Master>);
    std::memcpy(desc.master_buf.data(), &record, std::min(sizeof record, desc.master_buf.size()));
}

template <class Row>
std::vector<Row> card_rows(const ArchiveDesc& desc)
{
    static_assert(std::is_trivially_copyable_v<Row>);
    std::vector<Row> out(static_cast<size_t>(std::max(desc.row_count, 0)));
    if (!out.empty())
        std::memcpy(static_cast<void*>(out.data()), desc.rows_buf.data(),
                    std::min(out.size() * sizeof(Row), desc.rows_buf.size()));
    return out;
}

// False when the rows do not fit the request's count.
template <class Row>
bool set_card_rows(ArchiveDesc& desc, std::span<const Row> rows)
{
    static_assert(std::is_trivially_copyable_v<Row>);
    if (rows.size() > static_cast<size_t>(INT16_MAX))
        return false;
    desc.rows_buf.resize(std::max(desc.rows_buf.size(), rows.size_bytes()), 0);
    desc.rows_capacity = std::max(desc.rows_capacity, static_cast<int32_t>(rows.size()));
    if (!rows.empty())
        std::memcpy(desc.rows_buf.data(), rows.data(), rows.size_bytes());
    desc.row_count = static_cast<int32_t>(rows.size());
    return true;
}

} // namespace velto
