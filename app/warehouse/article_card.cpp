// The card of a warehouse article: its three kinds and their pages, a stored
// article shown and collected for the save, its keys and buttons, and the
// checks of an associated article's page.
#include "app/warehouse/article_card.h"

namespace velto {
namespace article_cards {

// A stored kind outside 1 to 3 counts as 1, a standard article, because the card picks its page
// with kind minus one. A record holding 0 or 9 therefore opens on the standard page.
int kind_number(Kind kind)
{
    int n = static_cast<int>(kind);
    return n >= 1 && n <= 3 ? n : 1;
}

Result article_code_free(std::string_view code)
{
    // code_free calls this after numeric_code, so the code looked up is the one the page will
    // keep, already normalised where the company wants that.
    return refuse_taken_code(Article::by_code, code, msg::duplicate_code);
}

// A code the company wants numeric holds only digits and becomes an EAN-13 code.
Result numeric_code(business::ArticleCode& code, CodeOption option)
{
    // A blank code passes here; a missing article code is refused by code_given at the final check
    // instead.
    if (!company_state().status.barcode_options.has(option) || code.empty())
        return 0;
    if (!business::is_numeric_code(code.view()))
        return msg::code_not_numeric;
    // The page's own field is rewritten in place, so later checks and the save see the normalised
    // code.
    return business::normalize_ean13(code) < 0 ? msg::code_not_numeric : Result{0};
}

namespace {

// The kinds a new article may take: an associated article only where the program offers them.
int32_t offered_kinds()
{
    bool associated =
        program_config().enabled_modules.has(ProgramConfig::EnabledModules::associated_articles);
    // Kind k is bit k - 1: the mask is 3 for standard and kit, 7 with the associated kind. The
    // popup and the Alt keys both go by this mask.
    return standard_and_kit | (associated ? associated_kind : 0);
}

// The active supplier, 1 to 3; any other value is the first.
int active_supplier_index(const Article& article)
{
    // The record counts suppliers from 1 and the array from 0: a stored 2 gives index 1, while 0
    // or 5 gives index 0.
    return article.active_supplier >= 1 && article.active_supplier <= 3 ? article.active_supplier - 1 : 0;
}

// Whether a stock-movement row of the article is dated on or after the day.
Result article_has_movements_since(const FixedText<16>& article, DayNumber day, bool& found)
{
    found = false;
    // The key begins with the article code.
    std::string_view code = article.stored();
    std::vector<unsigned char> from(code.begin(), code.end());
    // The starting key holds the code alone, so the scan begins at the article's first movement,
    // whatever its year.
    db::Scan<StockMovementRow> rows(StockMovementRow::by_article_code_year_index_date_master_id.number, from);
    for (const StockMovementRow& row : rows.records()) {
        // Rows come in key order, so the first row of another article ends this one's; without the
        // break the scan would run through the articles that follow.
        if (row.article_code != article)
            break;
        if (business::is_date_from_start(day, row.date)) {
            found = true;
            break;
        }
    }
    // The loop also ends when a read fails, so found is to be trusted only when this answer is 0.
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
        // Loads and unloads start handling lots on dates of their own; the date of a side that
        // handles none is not looked at.
        if (!status.lot_handling.has(side))
            continue;
        bool moved = false;
        TRY(article_has_movements_since(article, start, moved));
        if (moved)
            return msg::lots_after_movements;
    }
    return 0;
}

KitComponent component_of(const KitRow& row)
{
    // The row's description is not carried over: it belongs to the component's own article, and
    // row_of reads it again whenever the kit is shown.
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
    // A component whose article can't be found still gets its row, with quantity and price but a
    // blank description.
    if (std::optional<Article> article = shown_record(Article::by_code, component.article_code.view()))
        row.description.assign_cut(article->description.view());
    return row;
}

// ---- Associated articles

Result head_typed(const PageEdit<AssociatedPage>& edit)
{
    AssociatedPage& page = edit.page;
    // Clearing the head's code is accepted, and takes away the description and category that came
    // from the previous head.
    if (page.main_article_code.empty()) {
        page.main_description.clear();
        page.category_code.clear();
        return 0;
    }
    TRY(numeric_code(page.main_article_code, CodeOption::article_code));
    db::Found<Article> head =
        db::find<Article>(Article::by_code.number, db::key_bytes(page.main_article_code.view()));
    // A failed read is answered as itself, so that it isn't mistaken for a code that doesn't
    // exist.
    if (!head)
        return head.error ? head.error : msg::code_not_found;
    // Neither a kit nor another associated article can be a head, so associations never form a
    // chain.
    if (head->kind != Kind::standard)
        return msg::head_not_standard;
    // The page takes these only after every check has passed; a refused code leaves the earlier
    // description and category in place.
    page.main_description.assign_cut(head->description.view());
    page.category_code = head->category_code;
    return 0;
}

// The category has no check of its own here, since head_typed copies it from the head article.
constexpr PageCheck<AssociatedPage> associated_checks[] = {
    {A::code, code_free<AssociatedPage>},
    {A::barcode, barcode_typed<AssociatedPage>},
    {A::alternative_code, alternative_code_typed<AssociatedPage>},
    {A::main_article_code, head_typed},
};

} // namespace

CardDescription ArticleCard::description() const
{
    CardDescription card = card_of_archive(Article::tag);
    // The first slot is only a starting value: pages_ready puts the page of the card's kind there.
    // The second holds a kit's components.
    card.page_form_ids = {StandardArticlePage::id, KitRows::id, 0, 0};
    card.flags = ADF_FM02_SCROLLER | ADF_PAGE1 | ADF_PAGE2 | ADF_ROWS | ADF_READ_FULL;
    card.rows_tag = KitComponent::tag;
    card.notes_code_len = sizeof Article{}.code;
    return card;
}

void ArticleCard::created(ArchiveDesc& desc, Param)
{
    // The kind stands both in desc and in the popup, and kind_in_form reads the popup first, so
    // the two are set together.
    desc.kind = 1;
    set_card_control_value(desc, kind_popup, 1);
}

void ArticleCard::kind_changed(ArchiveDesc& desc, int32_t kind)
{
    desc.kind = kind;
    set_card_control_value(desc, kind_popup, static_cast<uint32_t>(kind));
}

int32_t ArticleCard::kind_in_form(ArchiveDesc& desc, Param)
{
    auto kind = static_cast<int32_t>(card_control_value(desc, kind_popup));
    // A popup value outside 1 to 3 leaves the card with the kind it already has.
    return kind >= 1 && kind <= 3 ? kind : desc.kind;
}

void ArticleCard::pages_ready(ArchiveDesc& desc)
{
    static constexpr int32_t first_pages[] = {StandardArticlePage::id, KitArticlePage::id,
                                              AssociatedArticlePage::id};
    // The index isn't checked here: desc.kind must already be 1 to 3, as created, kind_in_form and
    // kind_number keep it.
    desc.page_form_ids[0] = first_pages[desc.kind - 1];
    bool kit = desc.kind == 2;
    desc.set(ADF_FM02_SCROLLER, kit);
    for (Tag item : {card_page_tag(rows_page), card_control::rows_scroller})
        send_card_control(desc, item, kit ? WShow : WHide);
    constexpr int32_t margin = 8, top = 64, bottom_over_components = -164, bottom = -36;
    // The first page ends at -164 above a kit's components and at -36 otherwise, so the other
    // kinds gain 128 units of height.
    place_card_item(desc, card_page_tag(1), {margin, top, -margin, kit ? bottom_over_components : bottom});
    // Only a standard article has suppliers and list prices.
    offer_suppliers(desc, desc.kind == 1);
    send_card_control(desc, extra_buttons, WEnableParts, 0, desc.kind == 1 ? 1 : 0);
    // Prints are only turned off here; record_shown turns them on, once a stored standard article
    // is on the card.
    if (desc.kind != 1)
        offer_article_prints(desc, false);
}

void ArticleCard::new_record(ArchiveDesc& desc, Param)
{
    ArchiveCard::new_record(desc, 0);
    // The suppliers live in the card object, outside the page. Left as they were, the new article
    // would be collected with those of the article shown before.
    suppliers_ = cleared_record<Article>().suppliers;
    active_ = 1;
    clear_carry_forward_ = false;
    offer_suppliers(desc, desc.kind == 1);
    offer_article_prints(desc, false);
    offer_online_query(desc);
    // A new article has no movements yet, so its lots flag can be set freely; record_shown locks
    // it for a stored one.
    lock_card_field(desc, S::lot_management, false);
    lock_company_fields(desc);
    send_card_control(desc, kind_popup, WEnableParts, 0, offered_kinds());
}

void ArticleCard::locked(ArchiveDesc& desc)
{
    // record_shown offers the suppliers only if the card is already locked for changes; this turns
    // them on when the lock comes afterwards.
    offer_suppliers(desc, desc.kind == 1);
    offer_online_query(desc);
}

void ArticleCard::record_shown(ArchiveDesc& desc)
{
    ArchiveCard::record_shown(desc);
    clear_carry_forward_ = false;
    offer_suppliers(desc, desc.kind == 1 && desc.edit_state == CARD_LOCKED);
    offer_article_prints(desc, desc.kind == 1);
    offer_online_query(desc);
    if (desc.kind == 1)
        lock_card_field(desc, S::lot_management, true);
    lock_company_fields(desc);
    // An empty mask disables all the popup's choices: the kind of a stored article can't be
    // changed.
    send_card_control(desc, kind_popup, WEnableParts, 0, 0);
    show_record(desc);
}

void ArticleCard::duplicated(ArchiveDesc& desc)
{
    ArchiveCard::duplicated(desc);
    Article article = master(desc);
    // Stock, counters and orders belong to the original, so the copy starts with them at zero.
    // They go back through set_master before show_record, which reads the master again.
    article.stock = {};
    article.load_counters = {};
    article.ordered_by_customers = {};
    article.ordered_from_suppliers = {};
    set_master(desc, article);
    show_record(desc);
    // Fresh numbers must be ready before renumber; form_collected later uses up the same set.
    numbers_ = prepare_numbers();
    renumber(desc);
    offer_article_prints(desc, false);
    if (desc.kind == 1)
        lock_card_field(desc, S::lot_management, false);
}

void ArticleCard::key(ArchiveDesc& desc, int32_t modifiers, int32_t character)
{
    // An article command is consumed for every kind, though it acts only on a standard article, so
    // it never falls through to the choice of kind.
    if (ArticleKey command = article_key_of(modifiers, character); command != ArticleKey::none) {
        if (desc.kind == 1)
            standard_key(desc, command);
        return;
    }
    if ((modifiers & (modifier_alt | modifier_right_alt)) == 0 || character < '1' || character > '3')
        return;
    int32_t kind = character - '0';
    CardView* view = card_view_of(desc);
    // The digit is tested against the offered mask: '3' gives 1 << 2, or 4, which is in 7 but not
    // in 3, so the key does nothing where associated articles aren't offered.
    if (!view || get_card_state(desc) != card_state_new || !(offered_kinds() & (1 << (kind - 1))))
        return;
    // The popup is set before the change is asked for, because kind_in_form takes the kind from
    // it.
    set_card_control_value(desc, kind_popup, static_cast<uint32_t>(kind));
    change_card_kind(desc, *view);
}

void ArticleCard::command(ArchiveDesc& desc, Tag control, int32_t)
{
    if (desc.kind != 1)
        return;
    if (std::optional<ArticlePrint> print = article_print_of(control)) {
        // The prints read the stored article by its id, so an article not yet saved has nothing to
        // print.
        if (desc.record_id != 0)
            run_article_print(*print, desc.record_id);
        return;
    }
    if (control == online_query_button) {
        query_distributor(desc);
        return;
    }
    // The callback keeps this pointer and the card object, so both must still exist when a list is
    // chosen.
    ArchiveDesc* card = &desc;
    if (control == extra_buttons)
        (void)open_active_price_list([this, card](int32_t list_id) { choose_active_list(*card, list_id); });
    else if (control == supplier_button && desc.edit_state != CARD_EDITING && desc.edit_state != CARD_IDLE)
        open_suppliers(desc);
}

void ArticleCard::notes_title(ArchiveDesc& desc, NotesTitle& title)
{
    Article article = master(desc);
    set_notes_title(title, article.code.view(), article.description.view());
}

Result ArticleCard::check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field)
{
    if (page != 1)
        return 0;
    switch (desc.kind) {
    case 1:
        // Noted before the check runs, so that form_collected knows the price was touched and
        // keeps it for writing after the save.
        if (field == S::active_list_price)
            edited_list_price_ = true;
        TRY(run_page_check<StandardPage>(desc, record, field, standard_page_checks()));
        // Only a change from off to on in a stored article is tested. A new article has no
        // movements, and one shown with lots already on isn't scanned again.
        if (field == S::lot_management && desc.record_id != 0 && shown_lots_ != YesNo::yes)
            if (std::optional<StandardPage> shown = read_page<StandardPage>(record);
                shown && shown->lot_management == YesNo::yes)
                TRY(lots_turned_on(shown->code));
        // Reached only when the checks above have passed, so the code isn't rebuilt from a refused
        // value.
        code_follows(desc, record, field);
        return 0;
    case 2:
        return check_kit_field(desc, record, field);
    default:
        return run_page_check<AssociatedPage>(desc, record, field, associated_checks);
    }
}

Result ArticleCard::final_check(ArchiveDesc& desc, int page, const RecordImage& record)
{
    if (page != 1)
        return 0;
    // Kits and associated articles pass through code_given, which refuses a blank code before
    // check_card_record; a standard article goes to check_card_record directly.
    switch (desc.kind) {
    case 2:
        return run_final<KitPage>(desc, record);
    case 3:
        return run_final<AssociatedPage>(desc, record);
    default:
        return check_card_record(Article::tag);
    }
}

void ArticleCard::lock_company_fields(ArchiveDesc& desc)
{
    // The S tags are fields of the standard page, which the other kinds don't show.
    if (desc.kind != 1)
        return;
    lock_card_field(desc, S::priced_by_weight, !(offered_kinds() & associated_kind));
    lock_card_field(desc, S::sales_account, !company_takes_accounts());
    lock_card_field(desc, S::purchase_account, !company_takes_accounts());
    static constexpr RightOnField supplier_discount_right[] = {{Tag("MGS1"), S::supplier_discount}};
    apply_rights_to_fields(desc, supplier_discount_right);
}

void ArticleCard::offer_suppliers(ArchiveDesc& desc, bool offered)
{
    send_card_control(desc, supplier_button, WEnableParts, 0, offered ? 1 : 0);
}

void ArticleCard::offer_online_query(ArchiveDesc& desc)
{
    bool offered = desc.kind == 1 &&
                   program_config().enabled_modules.has(ProgramConfig::EnabledModules::distributor_queries);
    send_card_control(desc, online_query_button, offered ? WShow : WHide);
    send_card_control(desc, online_query_button, WEnableParts, 0, offered ? 1 : 0);
}

// The active supplier's entry and the active list's price, which the record keeps elsewhere.
void ArticleCard::show_record(ArchiveDesc& desc)
{
    Article article = master(desc);
    // What the card remembers is reset for each record shown. A flag left over would write the
    // price typed for one article to the next, and shown_lots_ is the value check_field compares
    // with.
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
        // The page has 100 rows, so later components aren't shown. Rows past the last component
        // stay blank, which also wipes those of the kit shown before.
        for (size_t n = 0; n < components.size() && n < shown.size(); ++n)
            shown[n] = row_of(components[n]);
        write_page(desc, rows_page, shown);
        show_kit_total(desc, shown);
    } else if (desc.kind == 3) {
        // This fills in the head's description and category. The answer is dropped, so a head that
        // has since been removed doesn't stop the card from showing.
        edit_page<AssociatedPage>(desc, [](const PageEdit<AssociatedPage>& edit) { (void)head_typed(edit); });
    }
}

void ArticleCard::form_collected(ArchiveDesc& desc)
{
    // A stored article is read again and the page laid over it, so fields that no page shows keep
    // their stored values.
    Article article = desc.record_id != 0 ? read() : cleared_record<Article>();
    Article as_read = article;
    collect_page_over(desc, article);
    article.kind = static_cast<Kind>(desc.kind);
    // The figures of the year and the warehouse are the server's; the minimum by title is typed here.
    article.stock = as_read.stock;
    article.load_counters = as_read.load_counters;
    // Only the standard page types this minimum; the other kinds get the stored one back.
    if (desc.kind != 1)
        article.depot_minimum_stock = as_read.depot_minimum_stock;
    // This must follow the return of the stored stock above, which would undo the clearing. With a
    // worked year in block 0, stock[1] is emptied.
    if (clear_carry_forward_ && desc.record_id != 0)
        article.stock[static_cast<size_t>(worked_year_block() + 1)] = {};
    if (desc.kind == 1) {
        if (std::optional<StandardPage> page = read_page<StandardPage>(desc, 1)) {
            // All three entries come from the card's copy, then the active one is overwritten from
            // the page: with active_ at 2, entry 1 takes the typed values and entries 0 and 2 stay
            // as they were.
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
    // Numbers are used up only for a new article; a stored one already has its codes.
    if (desc.record_id == 0)
        use_up_numbers(numbers_);
    // Cleared at every collection, so a price from an earlier one isn't written again. List number
    // 0 means no list is shown, and nothing is kept.
    pending_list_price_.reset();
    if (desc.kind == 1 && edited_list_price_)
        if (std::optional<StandardPage> page = read_page<StandardPage>(desc, 1);
            page && page->list_number != 0)
            pending_list_price_ = PendingListPrice{page->list_number, page->active_list_price};
    // Blank rows are dropped and the gaps closed: with rows 1 and 3 filled, two components are
    // set. For the other kinds the list stays empty, so no rows are saved.
    std::vector<KitComponent> components;
    if (desc.kind == 2)
        if (std::optional<KitRowsPage> rows = read_page<KitRowsPage>(desc, rows_page))
            for (const KitRow& row : *rows)
                if (!row.article_code.empty())
                    components.push_back(component_of(row));
    (void)set_rows(desc, components);
}

} // namespace article_cards

const CardMaker declared_card::article_card = made_card<article_cards::ArticleCard>;

} // namespace velto
