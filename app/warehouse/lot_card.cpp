// The lots card: a lot's code and dates, and its quantities, which its
// movements keep and which are typed only once unlocked.
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/warehouse/lot_prints.h"
#include "database/db.h"
#include "records/article.h"
#include "records/lot.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/lots.h"

namespace velto {

namespace {

using Page = LotPageBuffer;
using Edit = PageEdit<Page>;
using L = LotPage::tags;

constexpr Tag quantity_fields[] = {L::loaded_quantity, L::unloaded_quantity, L::stock_quantity};

// As the server keeps it from the lot's movements.
void show_stock(Page& page)
{
    page.stock_quantity = page.loaded_quantity - page.unloaded_quantity;
}

// The first characters of the article's description; nothing for an article not on file.
void show_article(Page& page)
{
    std::optional<Article> article = linked_record(Article::by_code, page.article_code.view());
    page.article_description.assign_cut(article ? article->description.view() : std::string_view());
}

// An article that did not read is told as such, not as a code that names none.
Result article_typed(const Edit& edit)
{
    db::Found<Article> article = record_named(Article::by_code, edit.page.article_code.view());
    TRY(article.error);
    if (!article && !edit.page.article_code.empty())
        return msg::code_not_found;
    edit.page.article_description.assign_cut(article ? article->description.view() : std::string_view());
    return 0;
}

constexpr PageCheck<Page> lot_checks[] = {
    {L::article_code, article_typed},
    {L::loaded_quantity, accepting<show_stock>},
    {L::unloaded_quantity, accepting<show_stock>},
};

// What the company requires of every lot, then the dates' order.
Result lot_complete(const Page& page)
{
    using Required = SystemStatus::LotRequiredFields;
    auto required = company_state().status.lot_required_fields;
    if (page.article_code.empty())
        return msg::blank_code;
    if (required.has(Required::identifier) && page.lot_code.empty())
        return msg::lot_code_required;
    if (required.has(Required::expiry_date) && page.expiry_date.is_null())
        return msg::lot_expiry_required;
    if (required.has(Required::production_date) && page.production_date.is_null())
        return msg::lot_production_required;
    if (!page.expiry_date.is_null() && page.production_date > page.expiry_date)
        return msg::lot_expires_before_made;
    return 0;
}

class LotCard : public ArchiveCard<Lot, Page>
{
public:
    CardDescription description() const override { return card_of_archive(Lot::tag); }
    void new_record(ArchiveDesc& desc, Param form) override
    {
        ArchiveCard::new_record(desc, form);
        lock_card_field(desc, L::article_code, false);
    }
    // A stored lot stays the article's: its movements name both.
    void record_shown(ArchiveDesc& desc) override
    {
        ArchiveCard::record_shown(desc);
        lock_card_field(desc, L::article_code, true);
        edit_page<Page>(desc, [](const Edit& edit) { show_article(edit.page); });
    }
    void duplicated(ArchiveDesc& desc) override
    {
        ArchiveCard::duplicated(desc);
        edit_page<Page>(desc, [](const Edit& edit) {
            edit.page.number = next_number<Lot>();
            show_article(edit.page);
        });
    }
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override
    {
        if (is_unlock_key(modifiers, character))
            for (Tag field : quantity_fields)
                lock_card_field(desc, field, false);
    }
    void command(ArchiveDesc& desc, Tag item, int32_t) override
    {
        if (item == item::lot_card::xbut && desc.record_id != 0)
            (void)print_lot_card(master(desc).header.id);
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        Lot lot = master(desc);
        set_notes_title(title, std::to_string(lot.header.id), lot.lot_code.view());
    }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    std::span<const PageCheck<Page>> checks() const override { return lot_checks; }
    void defaults(const Edit& edit) override { edit.page.number = next_number<Lot>(); }
    void preset(const Edit& edit) override
    {
        show_stock(edit.page);
        for (Tag field : quantity_fields)
            edit.lock(field, true);
    }
    Result final(const Edit& edit) override
    {
        if (Result refused = lot_complete(edit.page); refused != 0)
            return refused;
        return check_card_record(edit.desc.tag);
    }
};

} // namespace

const CardMaker declared_card::lot_card = made_card<LotCard>;

} // namespace velto
