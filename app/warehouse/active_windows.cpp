/*
 * Runs two dialogs that each keep their state in one static object: the opener fills it, the
 * window's procedure works on it, and the closing event resets it. In the supplier window an
 * accepted cell has the page compared with the one last worked out, and names, discounts and
 * prices are recalculated from what differs. The price list window picks a row from its own copy
 * of the list. In both, accepting calls the opener's callback before asking the window to close,
 * because closing drops that callback.
 */
#include "app/warehouse/active_windows.h"

#include "app/cards/list_elements.h"
#include "app/cards/list_reads.h"
#include "app/cards/list_rows.h"
#include "app/cards/list_window.h"
#include "app/shell/archive_desc.h"
#include "app/shell/company_settings.h"
#include "app/shell/discount_classes.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/member_procs.h"
#include "app/shell/settings.h"
#include "app/shell/window_routines.h"
#include "app/warehouse/article_prices.h"
#include "database/db.h"
#include "records/customer_supplier.h"
#include "records/discount_code.h"
#include "records/price_list.h"
#include "resources/warehouse/articles.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/grid/grid_item.h"
#include "ui/items/control_items.h"

#include <memory>
#include <utility>

namespace velto {

namespace {

using Page = ActiveSupplierPageBuffer;
constexpr Tag page_grid("FM01");

// ---- "Fornitore attivo"

struct ActiveSupplierState
{
    std::function<void(const ArticleSuppliers&)> take;
    Percent vat_rate;
    Page shown{}; // the page as last worked out, to tell what the user changed
};
// Shared by the opener, the cell callback and the window procedure, so it serves one supplier
// window at a time.
ActiveSupplierState& supplier_state()
{
    static ActiveSupplierState state;
    return state;
}

// The page's three lines, each as a line of the same fields.
template <class PageRef, class Visit>
void for_each_line(PageRef& page, Visit visit)
{
    visit(0, page.code1, page.name1, page.article1, page.discount1, page.price1, page.date1);
    visit(1, page.code2, page.name2, page.article2, page.discount2, page.price2, page.date2);
    visit(2, page.code3, page.name3, page.article3, page.discount3, page.price3, page.date3);
}

Page page_of(const ArticleSuppliers& suppliers)
{
    Page page{};
    page.list_price = suppliers.list_price;
    page.active = static_cast<int16_t>(suppliers.active);
    for_each_line(page, [&](size_t n, auto& code, auto& name, auto& article, auto& discount, auto& price,
                            auto& date) {
        const SupplierEntry& entry = suppliers.entries[n];
        code = entry.supplier_code;
        // The name is not part of the entry; a code with no supplier leaves it blank.
        if (std::optional<CustomerSupplier> supplier = shown_record(CustomerSupplier::by_code, code.view()))
            name = supplier->name;
        article = entry.supplier_article_code;
        discount = entry.discount;
        price = entry.purchase_price;
        date = entry.conditions_date;
    });
    return page;
}

// The names stay behind, and vat_rate is not filled in, so a receiver must not read the rate from
// the result.
ArticleSuppliers suppliers_of(const Page& page)
{
    ArticleSuppliers suppliers;
    suppliers.list_price = page.list_price;
    // An active number outside 1 to 3 falls back to the first supplier: 0 or 4 gives 1.
    suppliers.active = page.active >= 1 && page.active <= 3 ? page.active : 1;
    for_each_line(page, [&](size_t n, const auto& code, const auto&, const auto& article,
                            const auto& discount, const auto& price, const auto& date) {
        SupplierEntry& entry = suppliers.entries[n];
        entry.supplier_code = code;
        entry.supplier_article_code = article;
        entry.discount = discount;
        entry.purchase_price = price;
        entry.conditions_date = date;
    });
    return suppliers;
}

// What follows from the fields the user changed since the page was last worked out.
Page worked_out(const Page& before, Page page)
{
    bool list_changed = !(page.list_price.euro == before.list_price.euro) ||
                        !(page.list_price.lire == before.list_price.lire);
    // VAT comes off only when the list price differs from the last page. At 22% a typed 122
    // becomes 100, and the next call compares 100 with 100 and leaves it; without this test each
    // accepted field would take VAT off again.
    if (list_changed &&
        program_config().prices_typed_with_vat.has(ProgramConfig::PricesTypedWithVat::list_price))
        page.list_price = price_without_vat(company_settings(), page.list_price, supplier_state().vat_rate);
    Page old = before;
    for_each_line(old, [&](size_t n, auto& old_code, auto&, auto&, auto& old_discount, auto&, auto&) {
        // The inner visit pairs line n of the old page with line n of the new one and skips the
        // other two.
        for_each_line(page, [&](size_t m, auto& code, auto& name, auto&, auto& discount, auto& price, auto&) {
            if (m != n)
                return;
            SupplierLine line{code, name, discount, price};
            bool code_changed = code.view() != old_code.view();
            // The supplier comes first because it may replace the discount, from which the price
            // is then worked out.
            if (code_changed)
                supplier_code_changed(line);
            // A purchase price typed by hand survives while list price, code and discount stay the
            // same; a change in one of them may overwrite it.
            if (list_changed || code_changed || line.discount.view() != old_discount.view())
                reprice_supplier_line(line, page.list_price);
            name = line.name;
            discount = line.discount;
            price = line.price;
        });
    });
    return page;
}

// Each field accepted works out what follows from it.
Result supplier_cell(FieldGrid* grid, uint8_t* record, Tag, int32_t operation, Param, int32_t)
{
    if (operation < 1)
        return 0;
    ActiveSupplierState& state = supplier_state();
    RecordImage image = cell_page(grid, record);
    std::optional<Page> page = read_page<Page>(image);
    if (!page)
        return 0;
    // The result becomes the new point of comparison, so a discount or price just worked out does
    // not count as a user change next time.
    state.shown = worked_out(state.shown, *page);
    (void)write_page(image, state.shown);
    GRRefreshFields(grid);
    return 0;
}

int32_t active_supplier_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                             Param p2)
{
    namespace items = item::active_supplier;
    ActiveSupplierState& state = supplier_state();
    switch (event) {
    case form_event_opened:
        FMSetGridCallback(form, page_grid, supplier_cell);
        write_grid_buffer(form, page_grid, state.shown);
        (void)FMMoveFocus(window, form, page_grid, 1);
        break;
    // Accept is enabled only once the form has been modified; Cancel is enabled regardless.
    case form_event_idle:
        (void)FMSendItemMessage(window, form, items::buts, WEnableParts, 0,
                                items::esca_bit | (FMGetFormModified(form) ? items::acce_bit : 0));
        break;
    case form_event_action:
        if (tag == items::buts && p2 == items::acce_button) {
            if (failed(FMGetFormData(window, form, nullptr)))
                break;
            // Worked out once more for a field that has not yet passed through the cell callback;
            // if nothing differs from the last page, nothing is recalculated.
            Page page = worked_out(state.shown, read_grid_buffer<Page>(form, page_grid));
            if (state.take)
                state.take(suppliers_of(page));
            form->close_request = 1;
        } else if (tag == items::buts && p2 == items::esca_button) {
            form->close_request = 1;
        }
        break;
    case form_event_closed:
        // Releases the callback with whatever it captured.
        state = ActiveSupplierState{};
        break;
    default:
        break;
    }
    return 0;
}

// ---- "Listino Attivo"

struct ActiveListState
{
    std::function<void(int32_t)> take;
    std::unique_ptr<ArchiveDesc> list; // the price lists, in a list of the window's own
};
ActiveListState& list_state()
{
    static ActiveListState state;
    return state;
}

void choose_list(WindowId window, FormRecord* form)
{
    ActiveListState& state = list_state();
    int32_t row = selected_list_row(window, form, item::active_price_list::list);
    // Rows count from 1; with no list or no selected row the id is 0 and the window stays open.
    int32_t id = state.list && row > 0 ? get_list_record_id(*state.list, row) : 0;
    if (id <= 0)
        return;
    if (state.take)
        state.take(id);
    form->close_request = 1;
}

int32_t active_price_list_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param p1,
                               Param p2)
{
    namespace items = item::active_price_list;
    ActiveListState& state = list_state();
    switch (event) {
    case form_event_layout:
        // Without the price lists' archive the window has an empty list.
        if (ArchiveDesc* lists = get_archive_desc(PriceList::tag)) {
            // The key and the count are set on the copy, not on the shared descriptor. The rows
            // below get a plain pointer to it, so the state has to own it for as long as the
            // window shows them.
            state.list = list_copy_of(*lists);
            set_list_key(*state.list, 1);
            recount_list(*state.list);
            (void)set_list_item_rows<list_row_proc>(form, items::list, state.list.get());
        }
        break;
    case form_event_opened:
        if (state.list)
            (void)FMSendItemMessage(window, form, items::list, WSet, 0, state.list->list_count);
        break;
    case form_event_action:
        if ((tag == items::buts && p2 == items::acce_button) || (tag == items::list && p1 != 0))
            choose_list(window, form);
        else if (tag == items::buts && p2 == items::esca_button)
            form->close_request = 1;
        break;
    case form_event_closed:
        state = ActiveListState{};
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

// An unknown code clears the name but leaves the discount alone, and a supplier whose discount
// code is not found keeps the line's discount too. The price is not touched here: worked_out
// reprices the line afterwards.
void supplier_code_changed(SupplierLine& line)
{
    std::optional<CustomerSupplier> supplier = shown_record(CustomerSupplier::by_code, line.code.view());
    if (!supplier) {
        line.name = {};
        return;
    }
    line.name = supplier->name;
    if (std::optional<DiscountCode> discount =
            shown_record(DiscountCode::by_code, supplier->discount_code.view()))
        line.discount.assign_cut(discount->discount_formula.view());
}

void reprice_supplier_line(SupplierLine& line, const AmountPair& list_price)
{
    // An amount in either currency is enough to reprice; with both at zero a typed purchase price
    // is kept.
    if (list_price.euro.is_zero() && list_price.lire.is_zero())
        return;
    Reads reads;
    AmountPair price =
        supplier_purchase_price(company_settings(), list_price, line.discount.view(), discount_table(reads));
    // Read errors gather in reads while the price is being worked out, so the result is used only
    // after this check.
    if (failed(reads.error()))
        return report_read_failure(reads.error(), DiscountCode::tag);
    line.price = price;
}

Result open_active_supplier(const ArticleSuppliers& suppliers,
                            std::function<void(const ArticleSuppliers&)> take)
{
    // The state is complete before the window opens, since its opening event writes the page to
    // the grid.
    ActiveSupplierState& state = supplier_state();
    state.take = std::move(take);
    state.shown = page_of(suppliers);
    state.vat_rate = suppliers.vat_rate;
    Result member = open_dialog_window(window::active_supplier);
    // A positive result means the window is open and is turned into 0; a failure passes through.
    return member > 0 ? Result{0} : member;
}

Result open_active_price_list(std::function<void(int32_t list_id)> take)
{
    // Only the callback is needed beforehand; the list itself is built by the layout event.
    list_state().take = std::move(take);
    Result member = open_dialog_window(window::active_price_list);
    return member > 0 ? Result{0} : member;
}

void register_active_windows()
{
    set_form_proc(proc_slot::active_supplier, active_supplier_proc);
    set_form_proc(proc_slot::active_price_list, active_price_list_proc);
}

} // namespace velto
