#pragma once
// The warehouse articles' card, whose pages have files of their own: the
// card itself, a stored article shown and an associated article's page
// (article_card.cpp), a standard article's page with its price chain and
// active supplier (article_standard_page.cpp), a kit's page and its
// components (article_kit_page.cpp), and a new article's automatic numbers
// (article_numbers.cpp).
#include "app/cards/archive_card.h"
#include "app/cards/archive_elements.h"
#include "app/cards/card_controls.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_placement.h"
#include "app/cards/card_registry.h"
#include "app/exchange/distributor_query.h"
#include "app/procedures/stock_checks.h"
#include "app/shell/articles.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/discount_classes.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/warehouse/active_windows.h"
#include "app/warehouse/alternative_codes.h"
#include "app/warehouse/article_commands.h"
#include "app/warehouse/article_prices.h"
#include "app/warehouse/article_stock_page.h"
#include "business/article_codes.h"
#include "business/due_dates.h"
#include "database/db.h"
#include "platform/core/text.h"
#include "platform/dates/dates.h"
#include "platform/graphics/cursors.h"
#include "records/article.h"
#include "records/currency.h"
#include "records/customer_supplier.h"
#include "records/discount_code.h"
#include "records/kit_component.h"
#include "records/list_price.h"
#include "records/price_list.h"
#include "records/product_category.h"
#include "records/stock_movement_row.h"
#include "records/vat_code.h"
#include "resources/orders/order_availability.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/articles.h"
#include "resources/warehouse/warehouse_messages.h"
#include "ui/forms/item_messages.h"
#include "ui/grid/grid.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace velto::article_cards {

using Kind = Article::Kind;
using business::ArticleCodeFormat;
using business::automatic_article_code;
using business::automatic_barcode;
using business::automatic_distributor_code;
using StandardPage = StandardArticlePageBuffer;
using KitPage = KitArticlePageBuffer;
using AssociatedPage = AssociatedArticlePageBuffer;
using KitRowsPage = std::array<KitRow, 100>;
using S = StandardArticlePage::tags;
using K = KitArticlePage::tags;
using A = AssociatedArticlePage::tags;
constexpr Tag kind_popup("TIPO");
constexpr Tag extra_buttons("xbut");
constexpr Tag supplier_button("xbu2");
constexpr Tag online_query_button("LOTQ");
// The distributor's supplier code among the link's settings.
constexpr int distributor_supplier_line = 19;
constexpr int rows_page = 2;
constexpr int32_t standard_and_kit = 0x3, associated_kind = 0x4;

int kind_number(Kind kind);

Result article_code_free(std::string_view code);

using CodeOption = SystemStatus::BarcodeOptions;

Result numeric_code(business::ArticleCode& code, CodeOption option);

template <class Page>
Result code_free(const PageEdit<Page>& edit)
{
    TRY(numeric_code(edit.page.code, CodeOption::article_code));
    return article_code_free(edit.page.code.view());
}

template <class Page>
Result barcode_typed(const PageEdit<Page>& edit)
{
    return numeric_code(edit.page.barcode, CodeOption::barcode);
}

template <class Page>
Result alternative_code_typed(const PageEdit<Page>& edit)
{
    return numeric_code(edit.page.alternative_code, CodeOption::alternative_code);
}

template <class Page>
Result code_given(const PageEdit<Page>& edit)
{
    return edit.page.code.empty() ? msg::blank_code : check_card_record(Article::tag);
}

// A category's own mark-up and lot handling come with it; a group is no category.
template <class Page>
Result category_refused(const Page& page, std::optional<ProductCategory>& category)
{
    if (page.category_code.empty())
        return 0;
    db::Found<ProductCategory> found = db::find<ProductCategory>(
        ProductCategory::by_code.number,
        db::key_bytes(key_text(page.category_code.view(), ProductCategory::by_code.length())));
    if (found.error)
        return found.error;
    if (!found)
        return 0;
    std::string_view code = page.category_code.view();
    if (code.substr(0, code.find_last_not_of(' ') + 1).size() < 3)
        return msg::category_is_group;
    category = *found;
    return 0;
}

template <class Page>
Result category_typed(const PageEdit<Page>& edit)
{
    std::optional<ProductCategory> category;
    return category_refused(edit.page, category);
}

bool company_takes_accounts();

// ---- Standard articles

// The standard page's checks, field by field.
std::span<const PageCheck<StandardPage>> standard_page_checks();
Result net_price_follows(StandardPage& page);
void show_active_list(StandardPage& page, int16_t number, int32_t article_id);

// ---- Automatic numbers

// The numbers a new article is given when it is started; they are used up
// once the card is collected, for a check or for the save.
struct NextNumbers
{
    int32_t article = 0; // 0 while codes are typed
    int32_t barcode = 0;
    int32_t distributor = 0;
    std::string prefix = "0000"; // a prefixed code's first characters, from the producer
};

bool automatic_article_codes();
NextNumbers prepare_numbers();
void use_up_numbers(const NextNumbers& next);

// ---- The card

class ArticleCard : public ArchiveCard<Article, Article, KitComponent>
{
public:
    CardDescription description() const override;
    void created(ArchiveDesc& desc, Param) override;
    void kind_changed(ArchiveDesc& desc, int32_t kind) override;
    int32_t kind_of_record(ArchiveDesc& desc) override { return kind_number(master(desc).kind); }
    int32_t kind_in_form(ArchiveDesc& desc, Param) override;
    // Only a kit has rows; the other kinds save none, and their page takes the
    // room the components would.
    void pages_ready(ArchiveDesc& desc) override;
    void new_record(ArchiveDesc& desc, Param) override;
    // "Forn.Attivo" changes the record: only while the card may change it.
    void locked(ArchiveDesc& desc) override;
    // A stored article's lots flag changes only once unlocked, with AltGr+Up.
    void record_shown(ArchiveDesc& desc) override;
    void duplicated(ArchiveDesc& desc) override;
    void form_collected(ArchiveDesc& desc) override;
    // AltGr with 1, 2 or 3 on a new article: that kind, as if chosen in the popup.
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override;
    // "Listini": the price list chosen becomes the company's active one, and its price shows.
    // "Forn.Attivo": the three suppliers, while the card may be changed.
    void command(ArchiveDesc& desc, Tag control, int32_t) override;
    void after_save(ArchiveDesc& desc, bool) override;
    // The real mark-up is worked out on the amounts shown.
    void currency_changed(ArchiveDesc& desc, bool) override;
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override;

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field) override;
    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& record, Tag field,
                      int32_t cell) override;
    void put_defaults(ArchiveDesc& desc, int page, const RecordImage& record) override;
    Result check_before_save(ArchiveDesc& desc) override;
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& record) override;

protected:
    Tag stored_code_field() const override { return S::code; }
    bool notes_by_code() const override { return true; }
    bool first_page_is_typed(const ArchiveDesc&) const override { return false; }

private:
    template <class Page>
    static Result run_final(ArchiveDesc& desc, const RecordImage& record)
    {
        std::optional<Page> page = read_page<Page>(record);
        if (!page)
            return short_page_refused;
        return code_given(PageEdit<Page>{desc, *page});
    }
    void show_record(ArchiveDesc& desc);
    void take_component(ArchiveDesc& desc, size_t row, std::string_view code);
    void choose_active_list(ArchiveDesc& desc, int32_t list_id);
    void open_suppliers(ArchiveDesc& desc);
    // Priced by weight only where the program offers associated articles; the
    // counter-accounts only in a company that keeps accounts. The user's
    // restriction of the suppliers' discounts holds for the active one's too.
    static void lock_company_fields(ArchiveDesc& desc);
    static void offer_suppliers(ArchiveDesc& desc, bool offered);
    // The distributor's availability is asked only where the program's options offer it.
    static void offer_online_query(ArchiveDesc& desc);
    void query_distributor(ArchiveDesc& desc);
    void new_standard_article(const PageEdit<StandardPage>& edit);
    void standard_key(ArchiveDesc& desc, ArticleKey command);
    // A copy is a new article: its codes are numbered again.
    void renumber(ArchiveDesc& desc);
    // The code may hold the category and the producer's prefix: a new article's is built again.
    void code_follows(ArchiveDesc& desc, const RecordImage& record, Tag field);
    Result check_kit_field(ArchiveDesc& desc, const RecordImage& record, Tag field);
    void show_kit_total(ArchiveDesc& desc, const KitRowsPage& rows);

    struct PendingListPrice
    {
        int16_t list_number;
        AmountPair price;
    };
    bool edited_list_price_ = false;
    bool clear_carry_forward_ = false; // asked with AltGr+/: the next save clears the year's carry-forward
    NextNumbers numbers_;
    YesNo shown_lots_ = YesNo::no; // the lots flag of the stored article as it was shown
    // The article's three suppliers and the active one, as "Fornitore attivo" last left them;
    // the page shows and edits the active one.
    std::array<SupplierEntry, 3> suppliers_{};
    int active_ = 1;
    // Taken when the page is collected for the save, written once it is stored.
    std::optional<PendingListPrice> pending_list_price_;
};

} // namespace velto::article_cards
