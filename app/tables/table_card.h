#pragma once
// One card shape for every configuration table: the table's description
// values, its field checks as a table of small functions, its defaults and
// what every preset of the page redoes (the fields one value locks). The code
// of a stored record is protected, a new one's is open.

#include "app/cards/archive_card.h"
#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "app/shell/window_openers.h"
#include "database/vdx.h"
#include "platform/graphics/cursors.h"
#include "platform/text/strings.h"
#include "resources/shell/messages.h"

#include <cstddef>
#include <span>
#include <string>
#include <type_traits>

namespace velto {

// What differs between one table's card and another's.
struct TableSpec
{
    int32_t notes_code_len = 0; // 0: the record id keys the notes
    Tag code_field;             // the page's first field
    bool code_fixed_when_stored = true;
    bool code_opens_with_alt_up = false; // a code the layout protects, opened on purpose
    Tag kind_field;                      // a kind chosen for a new record only
};

// The spec of a table whose page's first field is its code.
template <class Page>
TableSpec table_spec(int32_t notes_code_len, Tag kind_field = Tag())
{
    return {.notes_code_len = notes_code_len, .code_field = Page::tags::code, .kind_field = kind_field};
}

// The selector lists that forms build from the tables, built again after a save; a failure is reported.
void refresh_selector_lists();
// The open company's record, read again after its card saved it.
void refresh_company_record();

// A code already in the table refuses a new record.
template <class Master>
Result code_free(const PageEdit<Master>& edit)
{
    return refuse_taken_code(Master::by_code, edit.page.code.view(), msg::code_in_table);
}
// The same, on a page that shows the record otherwise than it keeps it.
template <class Master, class Page>
Result page_code_free(const PageEdit<Page>& edit)
{
    return refuse_taken_code(Master::by_code, edit.page.code.view(), msg::code_in_table);
}

// A page may show the record's values otherwise than it keeps them: the
// collected page is then packed into the record, and a shown record unpacked.
template <class Master, class Page = Master>
struct TableRules
{
    std::span<const PageCheck<Page>> checks;
    void (*defaults)(const PageEdit<Page>&) = nullptr;          // a new record, after the declared ones
    void (*preset)(const PageEdit<Page>&) = nullptr;            // every preset, stored records too
    Result (*final_check)(ArchiveDesc&, const Page&) = nullptr; // else the server's
    void (*collected)(const Page&, Master&) = nullptr;
    void (*shown)(const Master&, Page&) = nullptr;
    void (*duplicated)(ArchiveDesc&, Master&) = nullptr;       // before the copy is shown
    void (*after_show)(ArchiveDesc&, const Master&) = nullptr; // a stored record on show
    void (*after_save)() = nullptr;                            // what depends on the table is refreshed
    void (*command)(ArchiveDesc&, Tag control) = nullptr;      // a button of the card's own form
};

template <class Master, class Page = Master>
class TableCard : public ArchiveCard<Master, Page>
{
    using Base = ArchiveCard<Master, Page>;

public:
    TableCard(TableSpec spec, TableRules<Master, Page> rules) : spec_(spec), rules_(rules) {}

    CardDescription description() const override
    {
        CardDescription card = card_of_archive(Master::tag);
        card.notes_code_len = spec_.notes_code_len;
        card.notes_code_offset = notes_code_offset();
        return card;
    }
    void new_record(ArchiveDesc& desc, Param) override
    {
        lock_card_field(desc, spec_.code_field, false);
        lock_card_field(desc, spec_.kind_field, false);
    }
    void record_shown(ArchiveDesc& desc) override
    {
        if (spec_.code_fixed_when_stored)
            lock_card_field(desc, spec_.code_field, true);
        lock_card_field(desc, spec_.kind_field, true);
        show_unpacked(desc);
        preset_shown(desc);
        if (rules_.after_show)
            rules_.after_show(desc, Base::master(desc));
    }
    // A copy is a new record: its code is typed afresh.
    void duplicated(ArchiveDesc& desc) override
    {
        lock_card_field(desc, spec_.code_field, false);
        lock_card_field(desc, spec_.kind_field, false);
        if (rules_.duplicated) {
            Master record = Base::master(desc);
            rules_.duplicated(desc, record);
            Base::set_master(desc, record);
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
        std::optional<Page> page = rules_.collected ? read_page<Page>(desc, 1) : std::nullopt;
        if (!page)
            return;
        Master record = Base::master(desc);
        rules_.collected(*page, record);
        Base::set_master(desc, record);
    }
    void command(ArchiveDesc& desc, Tag control, int32_t) override
    {
        if (rules_.command)
            rules_.command(desc, control);
    }
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override
    {
        if (spec_.code_opens_with_alt_up && is_unlock_key(modifiers, character))
            lock_card_field(desc, spec_.code_field, false);
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        Master record = Base::master(desc);
        if constexpr (!requires { record.code; })
            set_notes_title(title, std::to_string(desc.record_id), {});
        else if constexpr (requires { record.description; })
            set_notes_title(title, record.code.view(), record.description.view());
        else
            set_notes_title(title, record.code.view(), {});
    }

protected:
    std::span<const PageCheck<Page>> checks() const override { return rules_.checks; }
    void defaults(const PageEdit<Page>& edit) override
    {
        if constexpr (requires { edit.page.apply_defaults(); })
            edit.page.apply_defaults();
        if (rules_.defaults)
            rules_.defaults(edit);
    }
    void preset(const PageEdit<Page>& edit) override
    {
        if (rules_.preset)
            rules_.preset(edit);
    }
    Result final(const PageEdit<Page>& edit) override
    {
        return rules_.final_check ? rules_.final_check(edit.desc, edit.page) : Base::final(edit);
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
        Master record = Base::master(desc);
        (void)edit_page<Page>(view->page_image(1), [&](Page& page) {
            rules_.shown(record, page);
            return Result{0};
        });
        view->redisplay_page(1);
    }
    // The page was preset before the record reached it: what its values lock is decided again.
    void preset_shown(ArchiveDesc& desc)
    {
        if (rules_.preset)
            edit_page<Page>(desc, [&](const PageEdit<Page>& edit) { preset(edit); });
    }

    TableSpec spec_;
    TableRules<Master, Page> rules_;
};

} // namespace velto
