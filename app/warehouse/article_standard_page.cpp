// A standard article's page: the checks of its fields, the price chain that
// follows a typed price, its active supplier and price list, the
// distributor's availability, and the list price written after the save.
#include "app/warehouse/article_card.h"

namespace velto::article_cards {

using namespace literals;

namespace {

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

} // namespace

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

namespace {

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

} // namespace

// A company that keeps accounts takes an article's counter-accounts from its category, and may type them.
bool company_takes_accounts()
{
    return company_state().status.flags.has(SystemStatus::Flags::keeps_accounts);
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

std::span<const PageCheck<StandardPage>> standard_page_checks()
{
    return standard_checks;
}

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

void ArticleCard::currency_changed(ArchiveDesc& desc, bool)
{
    if (desc.kind == 1)
        edit_page<StandardPage>(desc, [](const PageEdit<StandardPage>& edit) {
            update_average_prices(company_settings(), edit.page);
        });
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

} // namespace velto::article_cards
