#pragma once
// One card shape for every configuration table: the table's description
// values, its field checks as a table of small functions, its defaults and
// what every preset of the page redoes (the fields one value locks). The code
// of a stored record is protected, a new one's is open.

#include "app/cards/card_handler.h"
#include "app/cards/card_state.h"
#include "app/cards/card_view.h"
#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "app/shell/window_openers.h"
#include "database/vdx.h"
#include "platform/graphics/cursors.h"
#include "platform/text/strings.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

namespace velto {

// What differs between one table's card and another's.
struct TableSpec
{
    int32_t card_window_id = 0;
    int32_t notes_code_len = 0; // 0: the record id keys the notes
    Tag code_field;             // the page's first field
    bool code_fixed_when_stored = true;
    bool code_opens_with_alt_up = false; // a code the layout protects, opened on purpose
    Tag kind_field;                      // a kind chosen for a new record only
};

// The spec of a table whose page's first field is its code.
template <class Page>
TableSpec table_spec(int32_t card_window, int32_t notes_code_len, Tag kind_field = Tag())
{
    return {.card_window_id = card_window,
            .notes_code_len = notes_code_len,
            .code_field = Page::tags::code,
            .kind_field = kind_field};
}

// The selector lists that forms build from the tables, built again after a save; a failure is reported.
void refresh_selector_lists();
// The open company's record, read again after its card saved it.
void refresh_company_record();

// The caret skips a locked field; a card without a window ignores it.
void lock_table_field(ArchiveDesc& desc, Tag field, bool locked);
void redisplay_table_page(ArchiveDesc& desc);

// The page being edited: a check may change its fields and lock others.
template <class Page>
struct TableEdit
{
    ArchiveDesc& desc;
    Page& page;
    void lock(Tag field, bool locked) const { lock_table_field(desc, field, locked); }
};

template <class Page>
struct TableCheck
{
    Tag field;
    Result (*check)(const TableEdit<Page>& edit);
};

// A formula that names a table entry is replaced by that entry's formula.
template <size_t N>
Result discount_formula_typed(FixedText<N>& formula)
{
    business::ParsedFormula parsed = parse_discount_formula(formula.view());
    if (parsed.result < 0)
        return parsed.result;
    if (parsed.kind() == business::FormulaKind::table_entry)
        formula.assign_cut(parsed.entry_formula);
    return 0;
}

// A code already in the table refuses a new record.
template <class Master>
Result code_free(const TableEdit<Master>& edit)
{
    return refuse_taken_code(Master::by_code, edit.page.code.view(), msg::code_in_table);
}
// The same, on a page that shows the record otherwise than it keeps it.
template <class Master, class Page>
Result page_code_free(const TableEdit<Page>& edit)
{
    return refuse_taken_code(Master::by_code, edit.page.code.view(), msg::code_in_table);
}

// A page may show the record's values otherwise than it keeps them: the
// collected page is then packed into the record, and a shown record unpacked.
template <class Master, class Page = Master>
struct TableRules
{
    std::span<const TableCheck<Page>> checks;
    void (*defaults)(const TableEdit<Page>&) = nullptr;         // a new record, after the declared ones
    void (*preset)(const TableEdit<Page>&) = nullptr;           // every preset, stored records too
    Result (*final_check)(ArchiveDesc&, const Page&) = nullptr; // else the server's
    void (*collected)(const Page&, Master&) = nullptr;
    void (*shown)(const Master&, Page&) = nullptr;
    void (*duplicated)(ArchiveDesc&, Master&) = nullptr;       // before the copy is shown
    void (*after_show)(ArchiveDesc&, const Master&) = nullptr; // a stored record on show
    void (*after_save)() = nullptr;                            // what depends on the table is refreshed
};

template <class Master, class Page = Master>
class TableCard : public CardHandler
{
public:
    TableCard(TableSpec spec, TableRules<Master, Page> rules) : spec_(spec), rules_(rules) {}

    CardDescription description() const override
    {
        const ArchiveWindows* windows = archive_windows_of(Master::tag);
        return {.list_member = windows ? windows->list_member : 0,
                .card_member = windows ? windows->card_member : 0,
                .card_window_id = spec_.card_window_id,
                .flags = ADF_PAGE1 | ADF_TABLE,
                .notes_code_len = spec_.notes_code_len,
                .notes_code_offset = notes_code_offset()};
    }
    void new_record(ArchiveDesc& desc, Param) override
    {
        lock_table_field(desc, spec_.code_field, false);
        lock_table_field(desc, spec_.kind_field, false);
    }
    void record_shown(ArchiveDesc& desc) override
    {
        if (spec_.code_fixed_when_stored)
            lock_table_field(desc, spec_.code_field, true);
        lock_table_field(desc, spec_.kind_field, true);
        show_unpacked(desc);
        preset_shown(desc);
        if (rules_.after_show)
            rules_.after_show(desc, Card<Master>(desc).master());
    }
    // A copy is a new record: its code is typed afresh.
    void duplicated(ArchiveDesc& desc) override
    {
        lock_table_field(desc, spec_.code_field, false);
        lock_table_field(desc, spec_.kind_field, false);
        if (rules_.duplicated) {
            Card<Master> card(desc);
            Master record = card.master();
            rules_.duplicated(desc, record);
            card.set_master(record);
        }
        show_unpacked(desc);
        preset_shown(desc);
    }
    void after_save(ArchiveDesc&, bool) override
    {
        if (rules_.after_save)
            rules_.after_save();
    }
    void form_collected(ArchiveDesc& desc) override
    {
        CardView* view = card_view_of(desc);
        if (!rules_.collected || !view || !view->has_page(1))
            return;
        Card<Master> card(desc);
        Master record = card.master();
        rules_.collected(page_of(view->page_image(1)), record);
        card.set_master(record);
    }
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override
    {
        constexpr int32_t up_arrow = 30;
        bool alt = (modifiers & (modifier_alt | modifier_right_alt)) != 0;
        if (spec_.code_opens_with_alt_up && alt && character == up_arrow)
            lock_table_field(desc, spec_.code_field, false);
    }
    // Tables numbered by the system, or keyed by several fields, are not found by an import.
    int32_t find_by_key(ArchiveDesc&, const uint8_t* image) override
    {
        if constexpr (requires { Master::by_code; }) {
            Result id = VDXKey2RecID(Master::tag, 1, image + offsetof(Master, code),
                                     static_cast<int32_t>(Master::by_code.length()));
            return id > 0 ? id : Result{0};
        }
        return 0;
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        Master record = Card<Master>(desc).master();
        if constexpr (!requires { record.code; })
            set_notes_title(title, std::to_string(desc.record_id), {});
        else if constexpr (requires { record.description; })
            set_notes_title(title, record.code.view(), record.description.view());
        else
            set_notes_title(title, record.code.view(), {});
    }

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field) override
    {
        if (page != 1)
            return 0;
        for (const TableCheck<Page>& entry : rules_.checks)
            if (entry.field == field)
                return edit(desc, record, [&](const TableEdit<Page>& e) { return entry.check(e); });
        return 0;
    }
    void put_defaults(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page == 1)
            (void)edit(desc, record, [&](const TableEdit<Page>& e) {
                if constexpr (requires { e.page.apply_defaults(); })
                    e.page.apply_defaults();
                if (rules_.defaults)
                    rules_.defaults(e);
                return Result{0};
            });
    }
    void page_preset(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page == 1 && rules_.preset)
            (void)edit(desc, record, [&](const TableEdit<Page>& e) {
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
    // The notes are keyed by the code where the page holds it, after the header of a record's page.
    static constexpr int32_t notes_code_offset()
    {
        if constexpr (std::is_base_of_v<Master, Page> && requires { Master::code; })
            return static_cast<int32_t>(offsetof(Master, code)); // a record's page with shown fields
        else if constexpr (requires { Page::code; })
            return static_cast<int32_t>(offsetof(Page, code));
        return 0;
    }
    // The page shows the record as the rules unpack it.
    void show_unpacked(ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        if (!rules_.shown || !view || !view->has_page(1))
            return;
        RecordImage image = view->page_image(1);
        Page page = page_of(image);
        rules_.shown(Card<Master>(desc).master(), page);
        std::memcpy(image.data, &page, std::min<size_t>(sizeof page, image.length));
        view->redisplay_page(1);
    }
    // The page was preset before the record reached it: what its values lock is decided again.
    void preset_shown(ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        if (rules_.preset && view && view->has_page(1))
            (void)edit(desc, view->page_image(1), [&](const TableEdit<Page>& e) {
                rules_.preset(e);
                return Result{0};
            });
    }
    static Page page_of(const RecordImage& record)
    {
        Page typed{};
        std::memcpy(static_cast<void*>(&typed), record.data, std::min<size_t>(sizeof typed, record.length));
        return typed;
    }
    // Runs a rule over a typed copy of the page; what it changed goes back and is shown.
    template <class Rule>
    Result edit(ArchiveDesc& desc, const RecordImage& record, Rule rule)
    {
        Page before = page_of(record);
        Page typed = before;
        Result result = rule(TableEdit<Page>{desc, typed});
        if (std::memcmp(&before, &typed, sizeof typed) != 0) {
            std::memcpy(record.data, &typed, std::min<size_t>(sizeof typed, record.length));
            redisplay_table_page(desc);
        }
        return result;
    }

    TableSpec spec_;
    TableRules<Master, Page> rules_;
};

} // namespace velto
