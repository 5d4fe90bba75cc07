// The inventory data's card: an article's closing figures of ten years, a
// line a year from the company's first inventory year. The reports write the
// figures; the card lets the user make and correct them.
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "records/article.h"
#include "records/inventory_data.h"
#include "records/product_category.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/inventory_data.h"

#include <string>

namespace velto {

namespace {

using I = InventoryDataPage::tags;
using YearLines = InventoryYearLines::Buffer;
constexpr int years_page = 2;

// The article's description and, where its category exists, its category.
Result article_typed(const PageEdit<InventoryData>& edit)
{
    InventoryData& page = edit.page;
    TRY(refuse_taken_code(InventoryData::by_article_code, page.article_code.view(), msg::duplicate_code));
    db::Found<Article> article = find_by_code(Article::by_code, page.article_code.view());
    if (!article)
        return article.error_or(msg::code_not_found);
    page.description = article->description;
    db::Found<ProductCategory> category =
        record_named(ProductCategory::by_code, article->category_code.view());
    TRY(category.error);
    if (category)
        page.category_code = article->category_code;
    return 0;
}

constexpr PageCheck<InventoryData> inventory_checks[] = {{I::article_code, article_typed}};

// The lines of the ten years, numbered from the company's first inventory year.
YearLines year_lines(const InventoryData& data)
{
    refresh_local_status();
    int first = company_state().status.first_inventory_year;
    YearLines lines{};
    for (size_t n = 0; n < lines.size() && n < data.years.size(); ++n) {
        const InventoryYear& year = data.years[n];
        InventoryYearLine& line = lines[n];
        line.year = static_cast<int16_t>(first + static_cast<int>(n));
        line.loaded_quantity = year.loaded_quantity;
        line.unloaded_quantity = year.unloaded_quantity;
        line.closing_stock = year.closing_stock;
        line.average_cost = year.average_cost;
        line.last_cost = year.last_cost;
    }
    return lines;
}

// What the lines show goes back into the years; what they do not show stays.
void take_year_lines(InventoryData& data, const YearLines& lines)
{
    for (size_t n = 0; n < lines.size() && n < data.years.size(); ++n) {
        InventoryYear& year = data.years[n];
        const InventoryYearLine& line = lines[n];
        year.loaded_quantity = line.loaded_quantity;
        year.unloaded_quantity = line.unloaded_quantity;
        year.closing_stock = line.closing_stock;
        year.average_cost = line.average_cost;
        year.last_cost = line.last_cost;
    }
}

class InventoryDataCard : public ArchiveCard<InventoryData>
{
public:
    CardDescription description() const override { return card_of_archive(InventoryData::tag); }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        InventoryData data = master(desc);
        set_notes_title(title, data.article_code.view(), data.description.view());
    }
    void new_record(ArchiveDesc& desc, Param form) override
    {
        ArchiveCard::new_record(desc, form);
        write_page(desc, years_page, year_lines(cleared_record<InventoryData>()));
    }
    void record_shown(ArchiveDesc& desc) override
    {
        ArchiveCard::record_shown(desc);
        write_page(desc, years_page, year_lines(master(desc)));
    }
    void duplicated(ArchiveDesc& desc) override
    {
        ArchiveCard::duplicated(desc);
        write_page(desc, years_page, year_lines(master(desc)));
    }
    void form_collected(ArchiveDesc& desc) override
    {
        ArchiveCard::form_collected(desc);
        std::optional<YearLines> lines = read_page<YearLines>(desc, years_page);
        if (!lines)
            return;
        InventoryData data = master(desc);
        take_year_lines(data, *lines);
        set_master(desc, data);
    }

protected:
    // A year's figures that no page shows stay as stored.
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    Tag stored_code_field() const override { return I::article_code; }
    std::span<const PageCheck<InventoryData>> checks() const override { return inventory_checks; }
};

} // namespace

const CardMaker declared_card::inventory_data_card = made_card<InventoryDataCard>;

} // namespace velto
