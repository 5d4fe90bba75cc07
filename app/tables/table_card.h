#pragma once
// One card shape for every configuration table: the table's description
// values, its field checks as a table of small functions, its defaults and
// what every preset of the page redoes (the fields one value locks). The code
// of a stored record is protected, a new one's is open.

#include "app/cards/card_handler.h"
#include "app/cards/card_view.h"
#include "app/shell/lookups.h"
#include "app/shell/window_openers.h"
#include "database/vdx.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>

namespace velto {

// What differs between one table's card and another's.
struct TableSpec
{
    int32_t card_window_id = 0;
    int32_t notes_code_len = 0; // 0: the record id keys the notes
    Tag code_field;             // the page's first field
    bool code_fixed_when_stored = true;
};

// The caret skips a locked field; a card without a window ignores it.
void lock_table_field(ArchiveDesc& desc, Tag field, bool locked);
void redisplay_table_page(ArchiveDesc& desc);

// The page being edited: a check may change its fields and lock others.
template <class Master>
struct TableEdit
{
    ArchiveDesc& desc;
    Master& page;
    void lock(Tag field, bool locked) const { lock_table_field(desc, field, locked); }
};

template <class Master>
struct TableCheck
{
    Tag field;
    Result (*check)(const TableEdit<Master>& edit);
};

// A code already in the table refuses a new record.
template <class Master>
Result code_free(const TableEdit<Master>& edit)
{
    return code_exists(Master::by_code, edit.page.code.view()) ? msg::code_in_table : 0;
}

template <class Master>
struct TableRules
{
    std::span<const TableCheck<Master>> checks;
    void (*defaults)(const TableEdit<Master>&) = nullptr;         // a new record, after the declared ones
    void (*preset)(const TableEdit<Master>&) = nullptr;           // every preset, stored records too
    Result (*final_check)(ArchiveDesc&, const Master&) = nullptr; // else the server's
};

template <class Master>
class TableCard : public CardHandler
{
public:
    TableCard(TableSpec spec, TableRules<Master> rules) : spec_(spec), rules_(rules) {}

    CardDescription description() const override
    {
        const ArchiveWindows* windows = archive_windows_of(Master::tag);
        return {.list_member = windows ? windows->list_member : 0,
                .card_member = windows ? windows->card_member : 0,
                .card_window_id = spec_.card_window_id,
                .flags = ADF_PAGE1 | ADF_TABLE,
                .notes_code_len = spec_.notes_code_len};
    }
    void new_record(ArchiveDesc& desc, Param) override { lock_table_field(desc, spec_.code_field, false); }
    void record_shown(ArchiveDesc& desc) override
    {
        if (spec_.code_fixed_when_stored)
            lock_table_field(desc, spec_.code_field, true);
    }
    int32_t find_by_key(ArchiveDesc&, const uint8_t* image) override
    {
        Result id = VDXKey2RecID(Master::tag, 1, image + offsetof(Master, code),
                                 static_cast<int32_t>(Master::by_code.length()));
        return id > 0 ? id : 0;
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        Master record = Card<Master>(desc).master();
        if constexpr (requires { record.description; })
            set_notes_title(title, record.code.view(), record.description.view());
        else
            set_notes_title(title, record.code.view(), {});
    }

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field) override
    {
        if (page != 1)
            return 0;
        for (const TableCheck<Master>& entry : rules_.checks)
            if (entry.field == field)
                return edit(desc, record, [&](const TableEdit<Master>& e) { return entry.check(e); });
        return 0;
    }
    void put_defaults(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page == 1)
            (void)edit(desc, record, [&](const TableEdit<Master>& e) {
                e.page.apply_defaults();
                if (rules_.defaults)
                    rules_.defaults(e);
                return Result{0};
            });
    }
    void page_preset(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page == 1 && rules_.preset)
            (void)edit(desc, record, [&](const TableEdit<Master>& e) {
                rules_.preset(e);
                return Result{0};
            });
    }
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page == 1 && rules_.final_check)
            return rules_.final_check(desc, page_of(record));
        return CardHandler::final_check(desc, page, record);
    }

private:
    static Master page_of(const RecordImage& record)
    {
        Master typed{};
        std::memcpy(static_cast<void*>(&typed), record.data, std::min<size_t>(sizeof typed, record.length));
        return typed;
    }
    // Runs a rule over a typed copy of the page; what it changed goes back and is shown.
    template <class Rule>
    Result edit(ArchiveDesc& desc, const RecordImage& record, Rule rule)
    {
        Master before = page_of(record);
        Master typed = before;
        Result result = rule(TableEdit<Master>{desc, typed});
        if (std::memcmp(&before, &typed, sizeof typed) != 0) {
            std::memcpy(record.data, &typed, std::min<size_t>(sizeof typed, record.length));
            redisplay_table_page(desc);
        }
        return result;
    }

    TableSpec spec_;
    TableRules<Master> rules_;
};

} // namespace velto
