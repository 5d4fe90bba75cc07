// The warehouse articles' card: a standard article with its active supplier
// and its price chain, a kit priced from its components, and an article
// associated with a standard one under another code.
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

namespace velto {

using namespace literals;

namespace {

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

// The kinds a new article may take: an associated article only where the program offers them.
int32_t offered_kinds()
{
    bool associated =
        program_config().enabled_modules.has(ProgramConfig::EnabledModules::associated_articles);
    return standard_and_kit | (associated ? associated_kind : 0);
}

int kind_number(Kind kind)
{
    int n = static_cast<int>(kind);
    return n >= 1 && n <= 3 ? n : 1;
}

// The active supplier, 1 to 3; any other value is the first.
int active_supplier_index(const Article& article)
{
    return article.active_supplier >= 1 && article.active_supplier <= 3 ? article.active_supplier - 1 : 0;
}

Result article_code_free(std::string_view code)
{
    return refuse_taken_code(Article::by_code, code, msg::duplicate_code);
}

using CodeOption = SystemStatus::BarcodeOptions;

// A code the company wants numeric holds only digits and becomes an EAN-13 code.
Result numeric_code(business::ArticleCode& code, CodeOption option)
{
    if (!company_state().status.barcode_options.has(option) || code.empty())
        return 0;
    if (!business::is_numeric_code(code.view()))
        return msg::code_not_numeric;
    return business::normalize_ean13(code) < 0 ? msg::code_not_numeric : Result{0};
}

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

// ---- Standard articles

ArticlePrices prices_of(const StandardPage& page)
{
    return {page.list_price, page.purchase_price, page.sale_price, page.sale_price_with_vat, page.net_price};
}

// The VAT rate of the code, zero for none; a read that failed stays in `reads`.
Percent vat_rate_of(const StandardPage& page, Reads& reads)
{
    std::optional<VatCode> vat = reads.named(VatCode::by_code, page.vat_code.view());
    return vat ? vat->rate : Percent{};
}

// The prices that follow the list or purchase price; a table that could not
// be read leaves them as they were.
Result run_price_chain(StandardPage& page, bool purchase_step)
{
    ArticlePrices prices = prices_of(page);
    Reads reads;
    update_price_chain(company_settings(),
                       {page.supplier_discount.view(), page.markup_formula.view(),
                        page.promotional_discount.view(), vat_rate_of(page, reads), purchase_step},
                       prices, discount_table(reads));
    TRY(reads.error());
    page.purchase_price = prices.purchase_price;
    page.sale_price = prices.sale_price;
    page.sale_price_with_vat = prices.sale_price_with_vat;
    page.net_price = prices.net_price;
    return 0;
}

Result chain_from_list_price(StandardPage& page)
{
    return run_price_chain(page, true);
}

Result chain_from_purchase_price(StandardPage& page)
{
    return run_price_chain(page, false);
}

bool typed_with_vat(ProgramConfig::PricesTypedWithVat price)
{
    return program_config().prices_typed_with_vat.has(price);
}

// A list price the program takes with VAT loses it before the chain runs.
Result list_price_typed(StandardPage& page)
{
    if (typed_with_vat(ProgramConfig::PricesTypedWithVat::list_price)) {
        Reads reads;
        Percent rate = vat_rate_of(page, reads);
        TRY(reads.error());
        page.list_price = price_without_vat(company_settings(), page.list_price, rate);
    }
    return chain_from_list_price(page);
}

Result supplier_discount_typed(const PageEdit<StandardPage>& edit)
{
    TRY(discount_formula_typed(edit.page.supplier_discount));
    return chain_from_list_price(edit.page);
}

Result markup_typed(const PageEdit<StandardPage>& edit)
{
    TRY(discount_formula_typed(edit.page.markup_formula));
    return chain_from_purchase_price(edit.page);
}

// The net price follows the sale price as it stands, typed or worked out.
Result net_price_follows(StandardPage& page)
{
    Reads reads;
    AmountPair net = net_sale_price(company_settings(), page.sale_price, page.promotional_discount.view(),
                                    discount_table(reads));
    TRY(reads.error());
    page.net_price = net;
    return 0;
}

Result promotional_discount_typed(const PageEdit<StandardPage>& edit)
{
    TRY(discount_formula_typed(edit.page.promotional_discount));
    return net_price_follows(edit.page);
}

// The price with VAT and the net price follow a sale price or a VAT code.
Result sale_price_follows(StandardPage& page)
{
    ArticlePrices prices = prices_of(page);
    prices.list_price = {};
    prices.purchase_price = {};
    Reads reads;
    update_price_chain(company_settings(),
                       {"", "", page.promotional_discount.view(), vat_rate_of(page, reads), false}, prices,
                       discount_table(reads));
    TRY(reads.error());
    page.sale_price_with_vat = prices.sale_price_with_vat;
    page.net_price = prices.net_price;
    return 0;
}

// A typed sale price is the start of what follows it. Typed with VAT, as the
// program may take it, it stays as the price with VAT and the sale price is
// what it holds without; the company may round the sale price up to its steps.
Result sale_price_typed(StandardPage& page)
{
    business::CompanySettings company = company_settings();
    bool with_vat = typed_with_vat(ProgramConfig::PricesTypedWithVat::sale_price);
    AmountPair typed = page.sale_price;
    if (with_vat) {
        Reads reads;
        Percent rate = vat_rate_of(page, reads);
        TRY(reads.error());
        page.sale_price = price_without_vat(company, typed, rate);
    }
    if (company.round_prices_to_steps)
        page.sale_price = business::compute_price_pair_percent(
            company, page.sale_price, Percent{}, business::price_plus_percent | business::price_to_steps,
            company.price_steps);
    TRY(sale_price_follows(page));
    if (with_vat)
        page.sale_price_with_vat = typed;
    return 0;
}

void receipt_description_follows(StandardPage& page)
{
    if (page.receipt_description.empty())
        page.receipt_description.assign_cut(page.description.view().substr(0, 12));
}

Result unit_factor_typed(const PageEdit<StandardPage>& edit)
{
    return edit.page.unit_factor.is_zero() ? msg::zero_unit_factor : Result{0};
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

// A company that keeps accounts takes an article's counter-accounts from its category, and may type them.
bool company_takes_accounts()
{
    return company_state().status.flags.has(SystemStatus::Flags::keeps_accounts);
}

template <class Page>
Result category_typed(const PageEdit<Page>& edit)
{
    std::optional<ProductCategory> category;
    return category_refused(edit.page, category);
}

Result standard_category_typed(const PageEdit<StandardPage>& edit)
{
    std::optional<ProductCategory> category;
    TRY(category_refused(edit.page, category));
    if (!category)
        return 0;
    StandardPage& page = edit.page;
    page.commission_percentage = category->commission_percentage;
    if (edit.is_new() && category->lot_management == YesNo::yes)
        page.lot_management = YesNo::yes;
    if (company_takes_accounts()) {
        page.sales_account = category->sales_account;
        page.purchase_account = category->purchase_account;
    }
    if (!category->markup_formula.empty() && category->markup_formula.view() != page.markup_formula.view()) {
        page.markup_formula = category->markup_formula;
        TRY(chain_from_purchase_price(page));
    }
    return 0;
}

// Whether a stock-movement row of the article is dated on or after the day.
Result article_has_movements_since(const FixedText<16>& article, DayNumber day, bool& found)
{
    found = false;
    // The key begins with the article code.
    std::string_view code = article.stored();
    std::vector<unsigned char> from(code.begin(), code.end());
    db::Scan<StockMovementRow> rows(StockMovementRow::by_article_code_year_index_date_master_id.number, from);
    for (const StockMovementRow& row : rows.records()) {
        if (row.article_code != article)
            break;
        if (business::is_date_from_start(day, row.date)) {
            found = true;
            break;
        }
    }
    return rows.error();
}

// Lots turned on for an article already moved after lots began would leave
// those movements without their lots.
Result lots_turned_on(const FixedText<16>& article)
{
    using Handling = SystemStatus::LotHandling;
    const SystemStatus& status = company_state().status;
    const std::pair<Handling, DayNumber> starts[] = {{Handling::loads, status.load_lots_start_date},
                                                     {Handling::unloads, status.unload_lots_start_date}};
    for (const auto& [side, start] : starts) {
        if (!status.lot_handling.has(side))
            continue;
        bool moved = false;
        TRY(article_has_movements_since(article, start, moved));
        if (moved)
            return msg::lots_after_movements;
    }
    return 0;
}

// A supplier with a discount class gives its formula as the supplier's discount.
Result supplier_typed(const PageEdit<StandardPage>& edit)
{
    StandardPage& page = edit.page;
    std::optional<CustomerSupplier> supplier =
        linked_record(CustomerSupplier::by_code, page.supplier_code.view());
    if (!supplier || supplier->discount_code.empty())
        return 0;
    std::optional<DiscountCode> discount =
        linked_record(DiscountCode::by_code, supplier->discount_code.view());
    if (!discount)
        return 0;
    page.supplier_discount.assign_cut(discount->discount_formula.view());
    return chain_from_list_price(page);
}

Result account_typed(const FixedText<10>& account)
{
    return account.empty() ? Result{0} : check_ledger_account(account.view());
}

Result purchase_account_typed(const PageEdit<StandardPage>& edit)
{
    return account_typed(edit.page.purchase_account);
}

// The company may keep the supplier's article code as the alternative code too.
void supplier_article_code_follows(StandardPage& page)
{
    if (company_state().status.alternative_code_from_supplier == 1)
        page.alternative_code.assign_cut(page.supplier_article_code.view());
}

// An article whose list price follows another's by its size; the head's
// price scaled by the measures of the two.
Result size_typed(const PageEdit<StandardPage>& edit)
{
    StandardPage& page = edit.page;
    if (page.main_article_code.empty())
        return 0;
    db::Found<Article> head =
        db::find<Article>(Article::by_code.number, db::key_bytes(page.main_article_code.view()));
    if (head.error)
        return head.error;
    if (!head)
        return 0;
    if (std::optional<AmountPair> price =
            list_price_by_size(company_settings(), {page.height, page.across, page.depth},
                               {head->height, head->width, head->depth}, head->list_price))
        page.list_price = *price;
    return 0;
}

void take_up_follows(StandardPage& page)
{
    update_take_up_figures(company_settings(), page);
}

constexpr PageCheck<StandardPage> standard_checks[] = {
    {S::category_code, standard_category_typed},
    {S::supplier_code, supplier_typed},
    {S::code, code_free<StandardPage>},
    {S::barcode, barcode_typed<StandardPage>},
    {S::alternative_code, alternative_code_typed<StandardPage>},
    {S::description, accepting<receipt_description_follows>},
    {S::unit_factor, unit_factor_typed},
    {S::list_price, accepting<list_price_typed>},
    {S::supplier_discount, supplier_discount_typed},
    {S::purchase_price, accepting<chain_from_purchase_price>},
    {S::markup_formula, markup_typed},
    {S::sale_price, accepting<sale_price_typed>},
    {S::promotional_discount, promotional_discount_typed},
    {S::vat_code, accepting<sale_price_follows>},
    {S::purchase_account, purchase_account_typed},
    {S::supplier_article_code, accepting<supplier_article_code_follows>},
    {S::main_article_code, size_typed},
    {S::height, size_typed},
    {S::across, size_typed},
    {S::depth, size_typed},
    {S::analysis_days, accepting<take_up_follows>},
};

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

bool automatic_article_codes()
{
    return company_state().status.article_coding_options.has(
        SystemStatus::ArticleCodingOptions::automatic_codes);
}
bool automatic_barcodes()
{
    return company_state().status.article_coding_options.has(
        SystemStatus::ArticleCodingOptions::automatic_barcodes);
}
bool automatic_distributor_codes()
{
    return program_config().extra_flags.has(ProgramConfig::ExtraFlags::partner_edition);
}

ArticleCodeFormat article_code_format()
{
    const ProgramConfig& config = program_config();
    if (config.flags.has(ProgramConfig::Flags::prefixed_article_codes))
        return ArticleCodeFormat::prefix_and_seven_digits;
    if (config.flags.has(ProgramConfig::Flags::customer_edition))
        return ArticleCodeFormat::prefix_category_and_five_digits;
    return ArticleCodeFormat::six_digits;
}

NextNumbers prepare_numbers()
{
    NextNumbers next;
    if (automatic_article_codes()) {
        // Counters that cannot be read propose nothing, never a number already given.
        if (failed(read_local_status()))
            return next;
        Result common = VDXUpdate_Local_CmmnData(&company_state().common, sizeof company_state().common);
        if (failed(common) && common != db::no_record)
            report_read_failure(common, CommonData::tag);
        else
            next.article = get_last_article_number() + 1;
    }
    const SystemStatus& status = company_state().status;
    if (automatic_barcodes())
        next.barcode = status.last_barcode_number + 1;
    if (automatic_distributor_codes())
        next.distributor = status.last_distributor_code_number + 1;
    return next;
}

// The numbers of a new article are taken: another article started after this check gets the next ones.
void use_up_numbers(const NextNumbers& next)
{
    if (next.article > 0)
        if (Result updated = VDXUpdateULXX(next.article, -1); failed(updated))
            show_write_failure(updated, Article::tag, "Il numero dell'articolo non è stato registrato."_w);
    if (!automatic_barcodes() && !automatic_distributor_codes())
        return;
    // Written back over a status that could not be read, the copy would undo newer counters.
    if (failed(read_local_status()))
        return;
    SystemStatus& status = company_state().status;
    if (automatic_barcodes() && next.barcode > 0 && next.barcode <= 999)
        status.last_barcode_number = static_cast<int16_t>(next.barcode);
    if (automatic_distributor_codes() && next.distributor > 0)
        status.last_distributor_code_number = next.distributor;
    if (Result written = VDXWrite_Systatus(&status, sizeof status); failed(written))
        show_write_failure(written, Article::tag,
                           "I numeri di BarCode e distributore non sono stati registrati."_w);
}

// A prefixed code begins with the producer's internal reference; none, or a
// producer without one, gives zeros; a producer not found changes nothing.
void take_producer_prefix(std::string_view producer_code, NextNumbers& next)
{
    if (article_code_format() == ArticleCodeFormat::six_digits)
        return;
    if (producer_code.find_first_not_of(' ') == std::string_view::npos) {
        next.prefix = "0000";
        return;
    }
    std::optional<CustomerSupplier> producer = linked_record(CustomerSupplier::by_code, producer_code);
    if (!producer)
        return;
    std::string_view reference = producer->internal_reference.view();
    next.prefix = reference.find_first_not_of(' ') == std::string_view::npos
                      ? std::string("0000")
                      : std::string(reference.substr(0, std::min<size_t>(reference.size(), 4)));
}

// A new article's code, barcode and distributor code from its numbers; a page without one of them keeps none.
template <class Page>
void number_codes(Page& page, const NextNumbers& next)
{
    if (next.article > 0)
        page.code.assign_cut(automatic_article_code(article_code_format(), next.prefix,
                                                    page.category_code.view(), next.article));
    if (automatic_barcodes()) {
        if (std::optional<std::string> barcode =
                automatic_barcode(company_state().status.barcode_prefix.view(), next.barcode))
            page.barcode.assign_cut(*barcode);
        else
            show_message(msg::barcodes_used_up);
    }
    if constexpr (requires { page.distributor_code; })
        if (next.distributor > 0)
            page.distributor_code.assign_cut(automatic_distributor_code(next.distributor));
}

// ---- Kits

KitLine line_of(const KitRow& row)
{
    return {!row.article_code.empty(), row.quantity, row.unit_price, row.discount.view()};
}

std::vector<KitLine> lines_of(const KitRowsPage& rows)
{
    std::vector<KitLine> lines;
    for (const KitRow& row : rows)
        lines.push_back(line_of(row));
    return lines;
}

AmountPair total_of(const KitRowsPage& rows, Reads& reads)
{
    return kit_total(company_settings(), lines_of(rows), discount_table(reads));
}

KitComponent component_of(const KitRow& row)
{
    KitComponent component{};
    component.article_code = row.article_code;
    component.quantity = row.quantity;
    component.unit_price = row.unit_price;
    component.discount = row.discount;
    return component;
}

KitRow row_of(const KitComponent& component)
{
    KitRow row{};
    row.article_code = component.article_code;
    row.quantity = component.quantity;
    row.unit_price = component.unit_price;
    row.discount = component.discount;
    if (std::optional<Article> article = shown_record(Article::by_code, component.article_code.view()))
        row.description.assign_cut(article->description.view());
    return row;
}

// What a component's code names: the article's description and prices, or the refusal.
Result component_typed(KitRow& row)
{
    if (row.article_code.empty()) {
        row = KitRow{};
        return 0;
    }
    TRY(numeric_code(row.article_code, CodeOption::article_code));
    db::Found<Article> article =
        db::find<Article>(Article::by_code.number, db::key_bytes(row.article_code.view()));
    if (!article)
        return article.error ? article.error : msg::code_not_found;
    if (article->kind == Kind::kit)
        return msg::component_is_kit;
    row.description.assign_cut(article->description.view());
    row.quantity = Quantity(1, 0);
    row.unit_price = article->sale_price;
    row.discount.assign_cut(article->promotional_discount.view());
    return 0;
}

// The articles a typed code names: by their own code first, then by
// alternative code or barcode; what the found article's other codes name too.
// A read that failed is the answer.
Result articles_named(std::string_view typed, std::vector<Article>& named)
{
    named.clear();
    if (typed.find_first_not_of(' ') == std::string_view::npos)
        return 0;
    db::Found<Article> own = db::find<Article>(Article::by_code.number, db::key_bytes(typed));
    TRY(own.error);
    if (!own)
        return find_articles_by_alt_codes(typed, "", "", named);
    return find_articles_by_alt_codes(own->code.view(), own->alternative_code.view(), own->barcode.view(),
                                      named);
}

// ---- Associated articles

Result head_typed(const PageEdit<AssociatedPage>& edit)
{
    AssociatedPage& page = edit.page;
    if (page.main_article_code.empty()) {
        page.main_description.clear();
        page.category_code.clear();
        return 0;
    }
    TRY(numeric_code(page.main_article_code, CodeOption::article_code));
    db::Found<Article> head =
        db::find<Article>(Article::by_code.number, db::key_bytes(page.main_article_code.view()));
    if (!head)
        return head.error ? head.error : msg::code_not_found;
    if (head->kind != Kind::standard)
        return msg::head_not_standard;
    page.main_description.assign_cut(head->description.view());
    page.category_code = head->category_code;
    return 0;
}

constexpr PageCheck<AssociatedPage> associated_checks[] = {
    {A::code, code_free<AssociatedPage>},
    {A::barcode, barcode_typed<AssociatedPage>},
    {A::alternative_code, alternative_code_typed<AssociatedPage>},
    {A::main_article_code, head_typed},
};

// List `number` on the page: its price of the article shown, its
// description and its currency's symbol; only the number where the
// article has no price in it.
void show_active_list(StandardPage& page, int16_t number, int32_t article_id)
{
    page.list_number = number;
    page.list_description = {};
    page.currency_symbol = {};
    page.active_list_price = {};
    ListPrice::keys::by_list_number_article_id key{number, article_id};
    db::Found<ListPrice> price = db::find<ListPrice>(1, key.bytes());
    db::Found<PriceList> list = db::find<PriceList>(PriceList::by_number.number, db::key_bytes(number));
    for (auto [read, archive] : {std::pair{price.error, ListPrice::tag}, {list.error, PriceList::tag}})
        if (failed(read))
            report_read_failure(read, archive);
    if (!price || !list)
        return;
    page.active_list_price = price->price;
    page.list_description.assign_cut(list->description.view());
    if (std::optional<Currency> currency = shown_record(Currency::by_code, list->currency_code.view()))
        page.currency_symbol = currency->symbol;
}

// ---- The card

class ArticleCard : public ArchiveCard<Article, Article, KitComponent>
{
public:
    CardDescription description() const override
    {
        CardDescription card = card_of_archive(Article::tag);
        card.page_form_ids = {StandardArticlePage::id, KitRows::id, 0, 0};
        card.flags = ADF_FM02_SCROLLER | ADF_PAGE1 | ADF_PAGE2 | ADF_ROWS | ADF_READ_FULL;
        card.rows_tag = KitComponent::tag;
        card.notes_code_len = sizeof Article{}.code;
        return card;
    }
    void created(ArchiveDesc& desc, Param) override
    {
        desc.kind = 1;
        set_card_control_value(desc, kind_popup, 1);
    }
    void kind_changed(ArchiveDesc& desc, int32_t kind) override
    {
        desc.kind = kind;
        set_card_control_value(desc, kind_popup, static_cast<uint32_t>(kind));
    }
    int32_t kind_of_record(ArchiveDesc& desc) override { return kind_number(master(desc).kind); }
    int32_t kind_in_form(ArchiveDesc& desc, Param) override
    {
        auto kind = static_cast<int32_t>(card_control_value(desc, kind_popup));
        return kind >= 1 && kind <= 3 ? kind : desc.kind;
    }
    // Only a kit has rows; the other kinds save none, and their page takes the
    // room the components would.
    void pages_ready(ArchiveDesc& desc) override
    {
        static constexpr int32_t first_pages[] = {StandardArticlePage::id, KitArticlePage::id,
                                                  AssociatedArticlePage::id};
        desc.page_form_ids[0] = first_pages[desc.kind - 1];
        bool kit = desc.kind == 2;
        desc.set(ADF_FM02_SCROLLER, kit);
        for (Tag item : {card_page_tag(rows_page), card_control::rows_scroller})
            send_card_control(desc, item, kit ? WShow : WHide);
        constexpr int32_t margin = 8, top = 64, bottom_over_components = -164, bottom = -36;
        place_card_item(desc, card_page_tag(1),
                        {margin, top, -margin, kit ? bottom_over_components : bottom});
        // Only a standard article has suppliers and list prices.
        offer_suppliers(desc, desc.kind == 1);
        send_card_control(desc, extra_buttons, WEnableParts, 0, desc.kind == 1 ? 1 : 0);
        if (desc.kind != 1)
            offer_article_prints(desc, false);
    }
    void new_record(ArchiveDesc& desc, Param) override
    {
        ArchiveCard::new_record(desc, 0);
        suppliers_ = cleared_record<Article>().suppliers;
        active_ = 1;
        clear_carry_forward_ = false;
        offer_suppliers(desc, desc.kind == 1);
        offer_article_prints(desc, false);
        offer_online_query(desc);
        lock_card_field(desc, S::lot_management, false);
        lock_company_fields(desc);
        send_card_control(desc, kind_popup, WEnableParts, 0, offered_kinds());
    }
    // "Forn.Attivo" changes the record: only while the card may change it.
    void locked(ArchiveDesc& desc) override
    {
        offer_suppliers(desc, desc.kind == 1);
        offer_online_query(desc);
    }
    // A stored article's lots flag changes only once unlocked, with AltGr+Up.
    void record_shown(ArchiveDesc& desc) override
    {
        ArchiveCard::record_shown(desc);
        clear_carry_forward_ = false;
        offer_suppliers(desc, desc.kind == 1 && desc.edit_state == CARD_LOCKED);
        offer_article_prints(desc, desc.kind == 1);
        offer_online_query(desc);
        if (desc.kind == 1)
            lock_card_field(desc, S::lot_management, true);
        lock_company_fields(desc);
        send_card_control(desc, kind_popup, WEnableParts, 0, 0);
        show_record(desc);
    }
    void duplicated(ArchiveDesc& desc) override
    {
        ArchiveCard::duplicated(desc);
        Article article = master(desc);
        article.stock = {};
        article.load_counters = {};
        article.ordered_by_customers = {};
        article.ordered_from_suppliers = {};
        set_master(desc, article);
        show_record(desc);
        numbers_ = prepare_numbers();
        renumber(desc);
        offer_article_prints(desc, false);
        if (desc.kind == 1)
            lock_card_field(desc, S::lot_management, false);
    }
    void form_collected(ArchiveDesc& desc) override;
    // AltGr with 1, 2 or 3 on a new article: that kind, as if chosen in the popup.
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override
    {
        if (ArticleKey command = article_key_of(modifiers, character); command != ArticleKey::none) {
            if (desc.kind == 1)
                standard_key(desc, command);
            return;
        }
        if ((modifiers & (modifier_alt | modifier_right_alt)) == 0 || character < '1' || character > '3')
            return;
        int32_t kind = character - '0';
        CardView* view = card_view_of(desc);
        if (!view || get_card_state(desc) != card_state_new || !(offered_kinds() & (1 << (kind - 1))))
            return;
        set_card_control_value(desc, kind_popup, static_cast<uint32_t>(kind));
        change_card_kind(desc, *view);
    }
    // "Listini": the price list chosen becomes the company's active one, and its price shows.
    // "Forn.Attivo": the three suppliers, while the card may be changed.
    void command(ArchiveDesc& desc, Tag control, int32_t) override
    {
        if (desc.kind != 1)
            return;
        if (std::optional<ArticlePrint> print = article_print_of(control)) {
            if (desc.record_id != 0)
                run_article_print(*print, desc.record_id);
            return;
        }
        if (control == online_query_button) {
            query_distributor(desc);
            return;
        }
        ArchiveDesc* card = &desc;
        if (control == extra_buttons)
            (void)open_active_price_list(
                [this, card](int32_t list_id) { choose_active_list(*card, list_id); });
        else if (control == supplier_button && desc.edit_state != CARD_EDITING &&
                 desc.edit_state != CARD_IDLE)
            open_suppliers(desc);
    }
    void after_save(ArchiveDesc& desc, bool) override;
    // The real mark-up is worked out on the amounts shown.
    void currency_changed(ArchiveDesc& desc, bool) override
    {
        if (desc.kind == 1)
            edit_page<StandardPage>(desc, [](const PageEdit<StandardPage>& edit) {
                update_average_prices(company_settings(), edit.page);
            });
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        Article article = master(desc);
        set_notes_title(title, article.code.view(), article.description.view());
    }

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field) override
    {
        if (page != 1)
            return 0;
        switch (desc.kind) {
        case 1:
            if (field == S::active_list_price)
                edited_list_price_ = true;
            TRY(run_page_check<StandardPage>(desc, record, field, standard_checks));
            if (field == S::lot_management && desc.record_id != 0 && shown_lots_ != YesNo::yes)
                if (std::optional<StandardPage> shown = read_page<StandardPage>(record);
                    shown && shown->lot_management == YesNo::yes)
                    TRY(lots_turned_on(shown->code));
            code_follows(desc, record, field);
            return 0;
        case 2:
            return check_kit_field(desc, record, field);
        default:
            return run_page_check<AssociatedPage>(desc, record, field, associated_checks);
        }
    }
    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& record, Tag field,
                      int32_t cell) override
    {
        if (page != rows_page)
            return ArchiveCard::check_cell(desc, page, record, field, cell);
        if (field != KitRows::tags::article_code)
            return 0;
        std::optional<KitRowsPage> rows = read_page<KitRowsPage>(record);
        size_t row = static_cast<size_t>(cell) / 5;
        if (!rows || row >= rows->size())
            return 0;
        // The rows page stands under every kind, but only a kit keeps components.
        if (desc.kind != 2)
            return (*rows)[row].article_code.empty() ? Result{0} : msg::components_only_in_kits;
        KitRow& typed_row = (*rows)[row];
        std::vector<Article> named;
        TRY(articles_named(typed_row.article_code.view(), named));
        if (named.size() > 1) {
            ArchiveDesc* card = &desc;
            return open_alternative_codes(std::move(named), [this, card, row](std::string_view code) {
                take_component(*card, row, code);
            });
        } else if (named.size() == 1) {
            typed_row.article_code = named.front().code;
        }
        Result typed = component_typed(typed_row);
        // Scanned components: a blank code goes back to its own field, a taken one on to the next row's.
        if (company_state().status.barcode_options.has(CodeOption::scanner) && succeeded(typed))
            GRSetNextFieldStep(typed_row.article_code.empty() ? 0 : KitRows::fields_per_row);
        (void)write_page(record, *rows);
        show_kit_total(desc, *rows);
        if (CardView* view = card_view_of(desc))
            view->redisplay_page(rows_page);
        return typed;
    }
    void put_defaults(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page != 1)
            return;
        // The page of a new article is set up before the card hears of it: its numbers are drawn here.
        if (!desc.has(ADF_COPY))
            numbers_ = prepare_numbers();
        auto numbered = [&]<class Page>(const PageEdit<Page>& edit) {
            if (!edit.desc.has(ADF_COPY))
                number_codes(edit.page, numbers_);
            return Result{0};
        };
        switch (desc.kind) {
        case 1:
            (void)edit_page<StandardPage>(desc, record, [&](const PageEdit<StandardPage>& edit) {
                new_standard_article(edit);
                return numbered(edit);
            });
            break;
        case 2:
            (void)edit_page<KitPage>(desc, record, numbered);
            break;
        default:
            (void)edit_page<AssociatedPage>(desc, record, numbered);
        }
    }
    Result check_before_save(ArchiveDesc& desc) override
    {
        if (desc.kind == 2)
            return 0;
        std::optional<KitRowsPage> rows = read_page<KitRowsPage>(desc, rows_page);
        bool typed = rows && std::any_of(rows->begin(), rows->end(),
                                         [](const KitRow& row) { return !row.article_code.empty(); });
        return typed ? msg::components_only_in_kits : Result{0};
    }
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page != 1)
            return 0;
        switch (desc.kind) {
        case 2:
            return run_final<KitPage>(desc, record);
        case 3:
            return run_final<AssociatedPage>(desc, record);
        default:
            return check_card_record(Article::tag);
        }
    }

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
    static void lock_company_fields(ArchiveDesc& desc)
    {
        if (desc.kind != 1)
            return;
        lock_card_field(desc, S::priced_by_weight, !(offered_kinds() & associated_kind));
        lock_card_field(desc, S::sales_account, !company_takes_accounts());
        lock_card_field(desc, S::purchase_account, !company_takes_accounts());
        static constexpr RightOnField supplier_discount_right[] = {{Tag("MGS1"), S::supplier_discount}};
        apply_rights_to_fields(desc, supplier_discount_right);
    }
    static void offer_suppliers(ArchiveDesc& desc, bool offered)
    {
        send_card_control(desc, supplier_button, WEnableParts, 0, offered ? 1 : 0);
    }
    // The distributor's availability is asked only where the program's options offer it.
    static void offer_online_query(ArchiveDesc& desc)
    {
        bool offered = desc.kind == 1 && program_config().enabled_modules.has(
                                             ProgramConfig::EnabledModules::distributor_queries);
        send_card_control(desc, online_query_button, offered ? WShow : WHide);
        send_card_control(desc, online_query_button, WEnableParts, 0, offered ? 1 : 0);
    }
    void query_distributor(ArchiveDesc& desc);
    void new_standard_article(const PageEdit<StandardPage>& edit);
    void standard_key(ArchiveDesc& desc, ArticleKey command);
    // A copy is a new article: its codes are numbered again.
    void renumber(ArchiveDesc& desc)
    {
        auto numbered = [&]<class Page>(const PageEdit<Page>& edit) {
            if constexpr (requires { edit.page.producer_code; })
                take_producer_prefix(edit.page.producer_code.view(), numbers_);
            number_codes(edit.page, numbers_);
        };
        if (desc.kind == 1)
            edit_page<StandardPage>(desc, numbered);
        else if (desc.kind == 2)
            edit_page<KitPage>(desc, numbered);
        else
            edit_page<AssociatedPage>(desc, numbered);
    }
    // The code may hold the category and the producer's prefix: a new article's is built again.
    void code_follows(ArchiveDesc& desc, const RecordImage& record, Tag field)
    {
        if (desc.record_id != 0 || numbers_.article <= 0 || desc.kind != 1)
            return;
        if (field != S::category_code && field != S::producer_code)
            return;
        (void)edit_page<StandardPage>(desc, record, [&](const PageEdit<StandardPage>& edit) {
            if (field == S::producer_code)
                take_producer_prefix(edit.page.producer_code.view(), numbers_);
            edit.page.code.assign_cut(automatic_article_code(
                article_code_format(), numbers_.prefix, edit.page.category_code.view(), numbers_.article));
            return Result{0};
        });
    }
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

// The active supplier's entry and the active list's price, which the record keeps elsewhere.
void ArticleCard::show_record(ArchiveDesc& desc)
{
    Article article = master(desc);
    edited_list_price_ = false;
    shown_lots_ = article.lot_management;
    suppliers_ = article.suppliers;
    active_ = active_supplier_index(article) + 1;
    if (desc.kind == 1) {
        edit_page<StandardPage>(desc, [&](const PageEdit<StandardPage>& edit) {
            const SupplierEntry& supplier =
                article.suppliers[static_cast<size_t>(active_supplier_index(article))];
            StandardPage& page = edit.page;
            page.supplier_code = supplier.supplier_code;
            page.supplier_discount = supplier.discount;
            page.purchase_price = supplier.purchase_price;
            page.conditions_date = supplier.conditions_date;
            page.supplier_article_code = supplier.supplier_article_code;
            show_active_list(page, company_state().status.active_price_list, article.header.id);
            // The stored prices stand as they were typed: only the net price is worked out.
            if (Result net = net_price_follows(page); failed(net))
                report_generic_error(net);
            show_article_stock(company_settings(), page, article, read_depot_table());
            show_article_take_up(company_settings(), page, article);
            page.obsolete = article.flags.has(Article::Flags::obsolete) ? YesNo::yes : YesNo::no;
        });
    } else if (desc.kind == 2) {
        KitRowsPage shown{};
        std::vector<KitComponent> components = rows(desc);
        for (size_t n = 0; n < components.size() && n < shown.size(); ++n)
            shown[n] = row_of(components[n]);
        write_page(desc, rows_page, shown);
        show_kit_total(desc, shown);
    } else if (desc.kind == 3) {
        edit_page<AssociatedPage>(desc, [](const PageEdit<AssociatedPage>& edit) { (void)head_typed(edit); });
    }
}

void ArticleCard::choose_active_list(ArchiveDesc& desc, int32_t list_id)
{
    std::optional<PriceList> list = shown_record_by_id<PriceList>(list_id);
    if (!list)
        return;
    int16_t number = list->number;
    edited_list_price_ = false;
    int32_t article_id = desc.record_id;
    edit_page<StandardPage>(
        desc, [&](const PageEdit<StandardPage>& edit) { show_active_list(edit.page, number, article_id); });
    refresh_local_status();
    SystemStatus& status = company_state().status;
    status.active_price_list = number;
    if (Result written = VDXWrite_Systatus(&status, sizeof status); failed(written))
        show_write_failure(written, PriceList::tag, "Il listino attivo non è stato registrato."_w);
}

// The distributor's availability of the article, taken into the card and saved
// with it: the card is put into editing first, and a failed query cancels that.
void ArticleCard::query_distributor(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    if (!view)
        return;
    if (desc.edit_state != CARD_LOCKED)
        press_card_button(desc, *view, card_button_edit);
    std::optional<StandardPage> page = read_page<StandardPage>(desc, 1);
    if (desc.edit_state != CARD_LOCKED || !page)
        return;
    std::string_view code = automatic_article_codes() ? page->alternative_code.view() : page->code.view();
    // The distributor knows its own articles by its code, when the company asks so.
    if (program_config().flags.has(ProgramConfig::Flags::customer_edition) && !page->supplier_code.empty() &&
        page->supplier_code.view() == xopl_line(xopl_config(), distributor_supplier_line))
        code = page->distributor_code.view();
    Quantity available, second;
    Result asked = query_revivudu_article(code, available, second);
    if (asked == msg::distributor_settings_missing) {
        show_message(asked);
        return;
    }
    if (failed(asked)) {
        press_card_button(desc, *view, card_button_cancel);
        (void)ask_text(std::string("Si è verificato un errore: "_w) + std::to_string(asked) + ".",
                       buttons::ok);
        return;
    }
    edit_page<StandardPage>(desc, [&](const PageEdit<StandardPage>& edit) {
        edit.page.distributor_available_quantity = available;
        edit.page.distributor_second_quantity = second;
        edit.page.distributor_availability_date = DTGetToday();
    });
    desc.set(ADF_CHANGED);
    save_card(desc, *view);
}

// The window edits all three suppliers; the page's active one comes first from the page.
void ArticleCard::open_suppliers(ArchiveDesc& desc)
{
    std::optional<StandardPage> page = read_page<StandardPage>(desc, 1);
    if (!page)
        return;
    Reads reads;
    ArticleSuppliers suppliers{page->list_price, active_, suppliers_, vat_rate_of(*page, reads)};
    if (failed(reads.error()))
        return report_generic_error(reads.error());
    SupplierEntry& active = suppliers.entries[static_cast<size_t>(active_ - 1)];
    active.supplier_code = page->supplier_code;
    active.discount = page->supplier_discount;
    active.purchase_price = page->purchase_price;
    active.conditions_date = page->conditions_date;
    active.supplier_article_code = page->supplier_article_code;
    ArchiveDesc* card = &desc;
    (void)open_active_supplier(suppliers, [this, card](const ArticleSuppliers& accepted) {
        suppliers_ = accepted.entries;
        active_ = accepted.active;
        const SupplierEntry& now = suppliers_[static_cast<size_t>(active_ - 1)];
        edit_page<StandardPage>(*card, [&](const PageEdit<StandardPage>& edit) {
            StandardPage& shown = edit.page;
            shown.list_price = accepted.list_price;
            shown.supplier_code = now.supplier_code;
            shown.supplier_discount = now.discount;
            shown.purchase_price = now.purchase_price;
            shown.conditions_date = now.conditions_date;
            shown.supplier_article_code = now.supplier_article_code;
        });
        card->set(ADF_CHANGED);
    });
}

// The keys of a standard article: the lots flag unlocked, the year's
// carry-forward cleared by the next save, the article's stock checked.
void ArticleCard::standard_key(ArchiveDesc& desc, ArticleKey command)
{
    switch (command) {
    case ArticleKey::unlock_lots:
        lock_card_field(desc, S::lot_management, false);
        break;
    case ArticleKey::recompute_take_up:
        // The rotation and FIFO figures are worked out by a procedure the program does not have yet.
        if (desc.record_id != 0 && desc.edit_state != CARD_LOCKED)
            (void)command_not_available();
        break;
    case ArticleKey::clear_carry_forward:
        if (desc.edit_state == CARD_LOCKED && carry_forward_clear_confirmed()) {
            clear_carry_forward_ = true;
            desc.set(ADF_CHANGED);
        }
        break;
    case ArticleKey::stock_check:
        if (desc.record_id != 0)
            (void)verify_article_stock_print(desc.record_id);
        break;
    case ArticleKey::none:
        break;
    }
}

void ArticleCard::new_standard_article(const PageEdit<StandardPage>& edit)
{
    StandardPage& page = edit.page;
    if (edit.desc.has(ADF_COPY))
        return;
    page.unit_factor = Quantity(1, 0);
    page.minimum_purchase_quantity = Quantity(1, 0);
    page.minimum_sale_quantity = Quantity(1, 0);
    page.package_count = 1;
    page.lot_management = YesNo::no;
    page.priced_by_weight = YesNo::no;
    page.packed = YesNo::no;
    page.obsolete = YesNo::no;
    for (YesNo* flag : {&page.print_label, &page.fiscal_management, &page.stock_management,
                        &page.print_in_price_list, &page.on_web})
        *flag = YesNo::yes;
    page.list_number = company_state().status.active_price_list;
    show_depot_names(page, read_depot_table());
}

Result ArticleCard::check_kit_field(ArchiveDesc& desc, const RecordImage& record, Tag field)
{
    static constexpr PageCheck<KitPage> kit_checks[] = {
        {K::code, code_free<KitPage>},
        {K::category_code, category_typed<KitPage>},
        {K::barcode, barcode_typed<KitPage>},
        {K::alternative_code, alternative_code_typed<KitPage>},
    };
    if (field != K::wanted_total && field != K::variation)
        return run_page_check<KitPage>(desc, record, field, kit_checks);
    std::optional<KitRowsPage> rows = read_page<KitRowsPage>(desc, rows_page);
    std::optional<KitPage> page = read_page<KitPage>(record);
    if (!rows || !page)
        return 0;
    std::vector<KitLine> lines = lines_of(*rows);
    business::CompanySettings company = company_settings();
    bool euro = company.get_working_currency() == business::Currency::euro;
    Amount wanted = euro ? page->wanted_total.euro : page->wanted_total.lire;
    if (field == K::variation) {
        if (page->variation.empty())
            return 0;
        TRY(discount_formula_typed(page->variation));
        business::ParsedFormula parsed = parse_discount_formula(page->variation.view());
        if (parsed.result < 0)
            return parsed.result;
        Reads reads;
        AmountPair total = total_of(*rows, reads);
        TRY(reads.error());
        Amount current = euro ? total.euro : total.lire;
        // A percentage raises the prices (a leading minus lowers them); "=n" asks the kit for n.
        wanted = parsed.kind() == business::FormulaKind::unit_amount
                     ? parsed.value
                     : business::add_amount_to(
                           company, current,
                           business::divide_amount_by(
                               company, business::multiply_amount_by(company, current, parsed.value),
                               Amount(100, 0)));
    }
    if (wanted.is_zero())
        return 0;
    Reads reads;
    spread_kit_total(company, lines, wanted, discount_table(reads));
    TRY(reads.error());
    for (size_t n = 0; n < rows->size(); ++n)
        (*rows)[n].unit_price = lines[n].unit_price;
    AmountPair total = total_of(*rows, reads);
    TRY(reads.error());
    write_page(desc, rows_page, *rows);
    page->kit_total = total;
    (void)write_page(record, *page);
    redisplay_card_page(desc);
    return 0;
}

// The article chosen among those a typed code named takes the row.
void ArticleCard::take_component(ArchiveDesc& desc, size_t row, std::string_view code)
{
    std::optional<KitRowsPage> rows = read_page<KitRowsPage>(desc, rows_page);
    if (!rows || row >= rows->size())
        return;
    (*rows)[row].article_code.assign_cut(code);
    if (Result typed = component_typed((*rows)[row]); failed(typed))
        show_message(typed);
    write_page(desc, rows_page, *rows);
    show_kit_total(desc, *rows);
    desc.set(ADF_CHANGED);
}

void ArticleCard::show_kit_total(ArchiveDesc& desc, const KitRowsPage& rows)
{
    if (std::optional<KitPage> page = read_page<KitPage>(desc, 1)) {
        Reads reads;
        page->kit_total = total_of(rows, reads);
        if (failed(reads.error()))
            return report_generic_error(reads.error());
        write_page(desc, 1, *page);
    }
}

void ArticleCard::form_collected(ArchiveDesc& desc)
{
    Article article = desc.record_id != 0 ? read() : cleared_record<Article>();
    Article as_read = article;
    collect_page_over(desc, article);
    article.kind = static_cast<Kind>(desc.kind);
    // The figures of the year and the warehouse are the server's; the minimum by title is typed here.
    article.stock = as_read.stock;
    article.load_counters = as_read.load_counters;
    if (desc.kind != 1)
        article.depot_minimum_stock = as_read.depot_minimum_stock;
    if (clear_carry_forward_ && desc.record_id != 0)
        article.stock[static_cast<size_t>(worked_year_block() + 1)] = {};
    if (desc.kind == 1) {
        if (std::optional<StandardPage> page = read_page<StandardPage>(desc, 1)) {
            article.suppliers = suppliers_;
            int active = active_ >= 1 && active_ <= 3 ? active_ - 1 : 0;
            article.active_supplier = static_cast<int16_t>(active + 1);
            SupplierEntry& supplier = article.suppliers[static_cast<size_t>(active)];
            supplier.supplier_code = page->supplier_code;
            supplier.discount = page->supplier_discount;
            supplier.purchase_price = page->purchase_price;
            supplier.conditions_date = page->conditions_date;
            supplier.supplier_article_code = page->supplier_article_code;
            article.rotation = as_read.rotation;
            article.fifo_valuation = as_read.fifo_valuation;
            store_article_take_up(*page, article);
            article.flags.set(Article::Flags::obsolete, page->obsolete == YesNo::yes);
        }
    }
    set_master(desc, article);
    if (desc.record_id == 0)
        use_up_numbers(numbers_);
    pending_list_price_.reset();
    if (desc.kind == 1 && edited_list_price_)
        if (std::optional<StandardPage> page = read_page<StandardPage>(desc, 1);
            page && page->list_number != 0)
            pending_list_price_ = PendingListPrice{page->list_number, page->active_list_price};
    std::vector<KitComponent> components;
    if (desc.kind == 2)
        if (std::optional<KitRowsPage> rows = read_page<KitRowsPage>(desc, rows_page))
            for (const KitRow& row : *rows)
                if (!row.article_code.empty())
                    components.push_back(component_of(row));
    (void)set_rows(desc, components);
}

// An edited price of the active list is written to its row, which an article
// made after the list lacks: the row is made then.
void ArticleCard::after_save(ArchiveDesc& desc, bool)
{
    clear_carry_forward_ = false;
    std::optional<PendingListPrice> pending = pending_list_price_;
    pending_list_price_.reset();
    edited_list_price_ = false;
    if (!pending)
        return;
    int32_t article_id = desc.record_id;
    ListPrice::keys::by_list_number_article_id key{pending->list_number, article_id};
    db::Found<ListPrice> stored = db::find<ListPrice>(1, key.bytes());
    if (stored.error)
        return show_write_failure(stored.error, ListPrice::tag,
                                  "Il prezzo del listino non è stato registrato."_w);
    ListPrice price = stored ? *stored : ListPrice{pending->list_number, article_id, {}, {}};
    Result id = stored ? VDXKey2RecID(ListPrice::tag, 1, key.bytes().data(), 6) : Result{0};
    if (!stored) {
        // A list removed since it became the active one takes no prices.
        db::Found<PriceList> list =
            db::find<PriceList>(PriceList::by_number.number, db::key_bytes(pending->list_number));
        if (!list)
            return show_write_failure(list.error ? list.error : db::no_record, PriceList::tag,
                                      "Il prezzo del listino non è stato registrato."_w);
        price.currency_code = list->currency_code;
    }
    price.price = pending->price;
    if (Result written = db::put(price, std::max(id, Result{0})); failed(written))
        show_write_failure(written, ListPrice::tag, "Il prezzo del listino non è stato registrato."_w);
}

} // namespace

const CardMaker declared_card::article_card = made_card<ArticleCard>;

} // namespace velto
