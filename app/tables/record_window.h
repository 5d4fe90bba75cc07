#pragma once
// A company's single record (the fixed codes, the system status) edited in a
// window of its own, one page at a time. While the window is open the record
// is locked by this user; a save releases the lock and takes it again. The
// two windows differ only by the data below.

#include "app/cards/archive_card.h"
#include "app/shell/archive_desc.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "storage/layout/field_desc.h"
#include "ui/forms/form.h"

#include <memory>
#include <span>
#include <string_view>

namespace velto {

class CardView;

struct RecordWindowSpec
{
    Tag archive;
    int32_t member = 0;
    int32_t window_id = 0;
    int32_t page_grid_base = 0; // page n's grid is this + n
    int pages = 1;
    Tag read_context; // of a failed read when a page is shown
    // The page's values from the record just read.
    void (*show_page)(int page, const RecordImage& record, const RecordImage& typed) = nullptr;
    // Writes the typed page: 0 saved, 1 the user declined, else the failure (reported).
    Result (*save_page)(ArchiveDesc& desc, int page, const RecordImage& typed) = nullptr;
    // A field of the page typed (operation >= 1), the page preset (0) or checked whole (-1, -2).
    Result (*check_page)(int page, const RecordImage& typed, Tag field, int32_t operation) = nullptr;
    // The page's fields that skip the caret until AltGr+Up opens them.
    std::span<const Tag> (*protected_fields)(int page) = nullptr;
    // The items that only some pages show.
    void (*page_items)(WindowId window, FormRecord* form, int page) = nullptr;
    // The page's layouts colour cells by the grid's colour slots 5 and 11.
    bool grid_colours = false;
    // A control of the window other than the page, the buttons and the grid.
    void (*command)(Tag control, Param value) = nullptr;
};

// The page's Accept: the typed values collected and saved; only a good save
// clears the changed marks and takes the record's lock again.
void save_record_page(const RecordWindowSpec& spec, ArchiveDesc& desc, CardView& view, int page);

int32_t record_window_proc(const RecordWindowSpec& spec, WindowId window, FormRecord* form, Tag control,
                           int32_t event, Param p1, Param p2);
[[nodiscard]] Result open_record_window(const RecordWindowSpec& spec);

// The record's card: it gives the record its descriptor, through which the window's reads, writes
// and lock go. Its pages are the window's own, which the window checks itself.
template <class Record>
class RecordWindowArchive : public ArchiveCard<Record>
{
public:
    explicit RecordWindowArchive(const RecordWindowSpec& spec) : spec_(spec) {}
    CardDescription description() const override
    {
        return {.card_window_id = spec_.window_id, .flags = ADF_PAGE1 | ADF_TABLE};
    }

private:
    const RecordWindowSpec& spec_;
};

// Registered when the company opens.
template <class Record>
void register_record_window_archive(const RecordWindowSpec& spec, std::string_view title)
{
    static std::unique_ptr<RecordWindowArchive<Record>> handler;
    handler = std::make_unique<RecordWindowArchive<Record>>(spec);
    register_card_handler(spec.archive, *handler, title);
}

} // namespace velto
