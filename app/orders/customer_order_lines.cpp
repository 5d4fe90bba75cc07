// The rows page of an order from a customer: what is typed into a row, the
// quantities of an article sold by area, the article's prices, texts and
// commissions, and what the header works out of the rows.
#include "app/orders/customer_order_card.h"

namespace velto::customer_order_card {
namespace {

bool delivery_forecast_on()
{
    return program_config().extra_flags.has(ProgramConfig::ExtraFlags::delivery_forecast);
}

} // namespace

// ---- Rows

Result CustomerOrderCard::line_typed(ArchiveDesc& desc, Lines& lines, size_t row, Tag field)
{
    business::CompanySettings company = company_settings();
    WorkRows rows(desc);
    CustomerOrderWorkRow work = rows.at(row);
    work.line = lines[row];
    Result result = 0;
    typed_row_ = row;
    size_t current = row; // the row whose details show after
    bool ask_area = false;
    if (field == line_tags::article_code) {
        // Text left waiting by an earlier article must not be inserted under this one.
        text_rows_pending_.clear();
        // Taken before article_typed, which may change the code in the row.
        bool emptied = !row_has_code(work);
        result = article_typed(desc, work);
        // With a reader the caret waits at the top for the next reading.
        if (emptied && scanner_mode())
            GRSetNextFieldStep(0);
        // article_filled raises this flag for an article that asks its measures. It is lowered
        // here so that the next field typed does not ask again.
        if (result == 0 && area_pending_) {
            area_pending_ = false;
            // The substitute a small area sends the row to comes in with one of it.
            if (std::exchange(area_replaced_, false))
                work.line.quantity = one_unit();
            else
                ask_area = true;
        }
        if (result == 0 && is_article_row(work))
            place_text_rows(desc, lines, row);
        if (result == 0 && is_article_row(work) && scanner_mode()) {
            // Each code read adds one to the row of its article, which may be another.
            size_t counted = row;
            // The search uses the code as it stands after article_typed and stops at the first
            // other row holding it. If row 1 already has 3 of the article and it is read again on
            // row 4, row 1 goes to 4 and row 4 is emptied.
            for (size_t other = 0; other < lines.size(); ++other)
                if (other != row && lines[other].article_code == work.line.article_code) {
                    counted = other;
                    break;
                }
            Quantity one(1, 0);
            if (counted == row) {
                work.line.quantity = business::add_quantity_to(company, work.line.quantity, one);
                GRSetNextFieldStep(CustomerOrderRowLines::fields_per_row);
            } else {
                if (host::desktop())
                    host::desktop()->beep();
                // The emptied row still goes through the pricing and saving below, which is what
                // blanks it in `lines` and in the work rows.
                work = cleared_customer_order_row();
                CustomerOrderWorkRow same = rows.at(counted);
                same.line = lines[counted];
                same.line.quantity = business::add_quantity_to(company, same.line.quantity, one);
                price_customer_order_row(company, same, general_discount(desc));
                // The row that takes the extra unit is priced and saved here because the common
                // steps below treat `row` alone. A failure leaves before either row has been
                // written.
                TRY(compute_commissions(same));
                update_remaining(company, same);
                lines[counted] = same.line;
                rows.put(counted, same);
                current = counted;
                GRSetNextFieldStep(0);
            }
        }
    } else if (field == line_tags::quantity)
        result = quantity_typed(desc, work);
    else if (field == line_tags::description) {
        if (make_descriptive(work, work.line.description))
            work.figures.article_id = -1;
        // The stored row holds the description separately from the shown line, so both have to
        // take the typed text.
        copy_text(work.stored.description, work.line.description);
    } else if (field == line_tags::delivery_date)
        result = delivery_date_typed(desc, work);
    else if (field == line_tags::discount)
        result = take_row_discount(work.line.discount);
    price_customer_order_row(company, work, general_discount(desc));
    // Neither a description nor a delivery date enters into the commission, so those two fields
    // skip the work.
    if (field != line_tags::description && field != line_tags::delivery_date)
        TRY(compute_commissions(work));
    update_remaining(company, work);
    // Both copies are written before follow_rows and the refreshes below, since follow_rows reads
    // the saved work rows and would otherwise count the old quantity.
    lines[row] = work.line;
    rows.put(row, work);
    // Runs after pricing because it passes on the net unit price worked out there. Its own result
    // is dropped, so a class price that could not be updated does not make the typed price fail.
    if (field == line_tags::unit_price && !result &&
        program_config().extra_flags.has(ProgramConfig::ExtraFlags::price_updates_discount_class) &&
        order_.party_has_class)
        (void)update_discount_class_price(work.line.article_code.view(), work.figures.net_unit_price,
                                          header_of(desc).customer_code.view());
    follow_rows(desc);
    show_row_details(desc, current);
    refresh_totals(desc);
    refresh_maturities(desc);
    open_pending_description(desc, row);
    // Asked last, when the row is already saved, because area_given starts again from the saved
    // work row.
    if (ask_area)
        ask_area_of(desc, row);
    return result;
}

// ---- Quantities by area

void CustomerOrderCard::ask_area_of(ArchiveDesc& desc, size_t index)
{
    // The row is remembered here because area_given receives no index and finds its row through
    // this field.
    area_row_ = index;
    dialog_card() = &desc;
    open_card_dialog(area_window);
}

// Takes the measures given in the dialog for the row kept by ask_area_of. The article is read
// again and area_outcome yields up to three things: a substitute article, a quantity and a text.
// They are applied in that order, then the row is priced, saved and shown as after typing.
void CustomerOrderCard::area_given(ArchiveDesc& desc)
{
    keep_shown_lines(desc);
    WorkRows rows(desc);
    // The remembered index is checked against the present rows, and one past their end is ignored.
    if (area_row_ >= rows.size())
        return;
    CustomerOrderWorkRow row = rows.at(area_row_);
    Header header = header_of(desc);
    db::Found<Article> article = find_article_in(row.line.article_code.view(), header.exit_warehouse_code);
    if (!article) {
        show_message(article.error_or(msg::code_not_found));
        return;
    }
    business::CompanySettings company = company_settings();
    AreaOutcome outcome = area_outcome(*article, dialog_values());
    Result typed = 0;
    if (!is_blank(outcome.substitute)) {
        row.line.article_code.assign_cut(outcome.substitute.view());
        typed_row_ = area_row_;
        // The flag is up just while the substitute is taken. Both flags are lowered right after,
        // so the substitute does not ask for its own measures and a later line_typed does not find
        // them still raised.
        area_replaced_ = true;
        typed = article_typed(desc, row);
        area_pending_ = false;
        area_replaced_ = false;
    }
    // Set after the substitute's article has been taken, so that the quantity from the area is the
    // one that stays. A zero outcome leaves the quantity the row already has.
    if (!outcome.quantity.is_zero())
        row.line.quantity = outcome.quantity;
    if (succeeded(typed) && !row.line.quantity.is_zero())
        typed = quantity_typed(desc, row);
    price_customer_order_row(company, row, general_discount(desc));
    if (Result commissions = compute_commissions(row); failed(commissions))
        return report_generic_error(commissions); // the row stays as it was
    update_remaining(company, row);
    rows.put(area_row_, row);
    // This replaces any text the substitute's article may have left waiting, so the text of the
    // area is what goes under the row.
    text_rows_pending_ = {outcome.text};
    if (std::optional<Lines> lines = read_page<Lines>(desc, lines_page)) {
        (*lines)[area_row_] = row.line;
        place_text_rows(desc, *lines, area_row_);
        write_page(desc, lines_page, *lines);
    }
    text_rows_pending_.clear();
    desc.set(ADF_CHANGED);
    redisplay_rows(desc);
    follow_rows(desc);
    refresh_totals(desc);
    refresh_maturities(desc);
    show_row_details(desc, area_row_);
    // The message comes last: a failed step does not undo the row, which has already been saved
    // and redisplayed.
    if (failed(typed))
        show_message(typed);
}

// Checks the quantity of a row and may change it. A descriptive row refuses anything but zero; a
// row without an article, or with a zero quantity, passes with nothing further to check.
Result CustomerOrderCard::quantity_typed(ArchiveDesc&, CustomerOrderWorkRow& row)
{
    if (is_descriptive_row(row) && !row.line.quantity.is_zero())
        return msg::quantity_on_descriptive_row;
    if (!is_article_row(row) || row.line.quantity.is_zero())
        return 0;
    // A zero minimum means no limit. With a minimum of 10 and 4 typed, answer 0 raises the row to
    // 10, and another answer keeps 4.
    const Quantity& minimum = row.figures.minimum_quantity;
    if (!minimum.is_zero() && row.line.quantity < minimum &&
        ask_user(text::below_minimum_sale, buttons::no_yes) == 0)
        row.line.quantity = minimum;
    // Comes after the minimum has been settled, so the forecast is made for the quantity that
    // stays on the row.
    if (delivery_forecast_on())
        TRY(forecast_order_row_delivery(row.line.article_code.view(), row.line.quantity, row.figures.stock,
                                        row.figures.ordered_by_customers, row.line.delivery_date));
    return 0;
}

bool CustomerOrderCard::scanner_mode()
{
    return company_state().status.barcode_options.has(SystemStatus::BarcodeOptions::scanner);
}

void CustomerOrderCard::place_text_rows(ArchiveDesc& desc, Lines& lines, size_t at)
{
    // The waiting text is taken out before the insertion, so it is gone even when the rows do not
    // fit. The clear() is needed because a moved-from vector is not guaranteed to be empty.
    std::vector<std::string> text = std::move(text_rows_pending_);
    text_rows_pending_.clear();
    if (Result fitted = insert_text_rows(desc, lines, at, text); failed(fitted))
        show_message(fitted);
}

void CustomerOrderCard::chosen_article_placed(ArchiveDesc& desc, size_t index)
{
    WorkRows rows(desc);
    // Lowered before the early return below, so that a row left without an article does not leave
    // the question waiting for another one.
    bool ask_area = std::exchange(area_pending_, false);
    if (!is_article_row(rows.at(index)))
        return;
    std::optional<Lines> lines = read_page<Lines>(desc, lines_page);
    if (!text_rows_pending_.empty() && lines) {
        // The page's lines are brought up to the work rows before text is placed among them. The
        // loop stops at the shorter of the two.
        for (size_t n = 0; n < lines->size() && n < rows.size(); ++n)
            (*lines)[n] = rows.at(n).line;
        place_text_rows(desc, *lines, index);
    }
    // Chosen or typed, an article sold by area asks its measures.
    if (ask_area)
        ask_area_of(desc, index);
}

// Builds a new row for an article in two passes over the same `priced` record, checking the reads
// after each. Everything is gathered in `filled`, and `row` is touched only by put_filled_row at
// the end, so a failed read leaves it as it was.
Result CustomerOrderCard::fill_from_article(ArchiveDesc& desc, CustomerOrderWorkRow& row,
                                            const Article& article, const Header& header)
{
    business::CompanySettings company = company_settings();
    RowPricingContext context;
    context.price_list_number = header.price_list_number;
    context.currency_code = header.currency_code;
    context.customer_code = header.customer_code;
    context.agent_code = header.agent_code;
    context.agreement_code = header.agreement_code;
    // Left unset when the customer has no VAT code of its own, so that nothing is forced on the
    // row.
    if (!is_blank(order_.party_vat_code))
        context.forced_vat_code = order_.party_vat_code;
    context.customer_has_class = order_.party_has_class;
    context.today = DTGetToday();
    FiscalDocumentRow priced{};
    Reads reads;
    FilledRow from_article = fill_row_from_article(article, context, priced, reads);
    TRY(reads.error());
    if (from_article.agreement_row_missing)
        (void)ask_user(text::agreement_row_missing, buttons::go_on);
    complete_row_from_article(article, context, priced, reads);
    TRY(reads.error());
    // Starting from a cleared row keeps anything of the previous article, its quantity included,
    // out of the new one.
    CustomerOrderWorkRow filled = cleared_customer_order_row();
    filled.line.article_code = priced.article_code;
    copy_text(filled.line.description, priced.description);
    copy_text(filled.line.unit, priced.unit);
    filled.line.unit_price = priced.unit_price;
    copy_text(filled.line.discount, priced.discount);
    filled.line.delivery_date = header.delivery_date;
    CustomerOrderRow& kept = filled.stored;
    kept.description = priced.description;
    kept.vat_code = priced.vat_code;
    kept.vat_rate = priced.vat_rate;
    kept.account_code = priced.account_code;
    if (order_card_options().edition)
        kept.account_code = edition_revenue_account(priced.account_code, order_.party_account.view());
    kept.agent_code = priced.agent_code;
    kept.fixed_commission = priced.fixed_commission;
    kept.variable_commission = priced.variable_commission;
    kept.category_code = priced.category_code;
    kept.product_type_code = priced.product_type_code;
    kept.surcharge_percent = priced.surcharge_percent;
    kept.purchase_price = priced.purchase_price;
    kept.sale_price = priced.sale_price;
    kept.agreement_code = priced.agreement_code;
    kept.reference_cost = priced.reference_cost;
    // A zero cost from the pricing counts as unknown and is replaced by the article's own.
    if (!business::is_amount_pair_nonzero(kept.reference_cost))
        kept.reference_cost = article_reference_cost(company, article);
    take_customer_order_article(company, filled, article, header.exit_depot_code.stored());
    // Without this flag the row is passed over by packages_and_weight, transport_charge and the
    // stock count of customer_order_row_stock.
    filled.figures.flags = OrderRowFigures::in_use;
    put_filled_row(desc, row, filled);
    return 0;
}

// Uses the purchase price of the active supplier, and when that is zero the average cost worked
// out from the first stock entry, initial stock included.
AmountPair CustomerOrderCard::article_reference_cost(const business::CompanySettings& company,
                                                     const Article& article)
{
    AmountPair cost = active_supplier(article).purchase_price;
    if (!business::is_amount_pair_nonzero(cost))
        cost = business::compute_average_cost(company, article.stock[0], business::with_initial_stock);
    return cost;
}

// Lends the row to the fiscal document calculation: the fields it needs are copied into a
// temporary row and just the two commissions come back. They are copied after the error check, so
// a failed read leaves the old ones. Rows without an article are left alone and count as success.
Result CustomerOrderCard::compute_commissions(CustomerOrderWorkRow& row)
{
    if (!is_article_row(row))
        return 0;
    FiscalDocumentRow priced{};
    priced.article_code = row.line.article_code;
    priced.quantity = row.line.quantity;
    priced.unit_price = row.line.unit_price;
    priced.discount.assign_cut(row.line.discount.view());
    priced.surcharge_percent = row.stored.surcharge_percent;
    priced.agent_code = row.stored.agent_code;
    priced.reference_cost = row.stored.reference_cost;
    priced.fixed_commission = row.stored.fixed_commission;
    priced.variable_commission = row.stored.variable_commission;
    Reads reads;
    compute_row_commission(priced, std::nullopt, reads);
    TRY(reads.error());
    row.stored.fixed_commission = priced.fixed_commission;
    row.stored.variable_commission = priced.variable_commission;
    return 0;
}

void CustomerOrderCard::follow_rows(ArchiveDesc& desc)
{
    const SystemStatus& status = company_state().status;
    uint16_t charge = status.transport_charge_mode.bits();
    // Bit 0x2 charges by article and bit 0x4 by bracket. With both set (0x6) the charge by article
    // wins, since that is the flag handed to transport_charge.
    bool by_article = (charge & 0x2) != 0, by_bracket = (charge & 0x4) != 0;
    // With nothing to work out, the header page is not edited and keeps the values it has.
    if (status.compute_packages_and_weight != 1 && !by_article && !by_bracket)
        return;
    business::CompanySettings company = company_settings();
    std::vector<CustomerOrderWorkRow> all = WorkRows(desc).all();
    edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
        Header& page = edit.page;
        if (status.compute_packages_and_weight == 1) {
            PackagesAndWeight shipped = packages_and_weight(company, all);
            page.package_count = shipped.packages;
            page.weight_text = shipped.weight;
        }
        if (by_article || by_bracket) {
            page.transport_expenses = transport_charge(company, all, by_article);
            // The expenses total contains the transport just changed, so it is worked out again in
            // the same edit.
            update_expenses_total(page);
        }
    });
}

// By article, adds each row's unit charge times its fiscal quantity: 4 units at 2.50 give 10.00.
// By bracket, adds the net amounts first and looks up one charge for the whole: nets of 100 and 50
// are looked up as 150. No bracket charge found gives zero.
AmountPair CustomerOrderCard::transport_charge(const business::CompanySettings& company,
                                               std::span<const CustomerOrderWorkRow> rows, bool by_article)
{
    AmountPair sum{};
    for (const CustomerOrderWorkRow& row : rows) {
        if ((row.figures.flags & OrderRowFigures::in_use) == 0 || row.stored.fiscal_quantity.is_zero())
            continue;
        sum = business::add_amount_pair_to(
            company, sum,
            by_article ? business::multiply_amount_pair_by_quantity(company, row.transport_charge,
                                                                    row.stored.fiscal_quantity)
                       : row.figures.net);
    }
    if (by_article)
        return sum;
    return business::compute_bracket_charge(company, sum).value_or(AmountPair{});
}

// Leaves the article's text and the need for measures waiting. They are used later by line_typed
// or chosen_article_placed, once the row itself is in place.
void CustomerOrderCard::article_filled(CustomerOrderWorkRow&, const Article& article)
{
    text_rows_pending_ = article_text_lines(article);
    area_pending_ = asks_area(article);
}

void CustomerOrderCard::reprice_taken_row(const business::CompanySettings& company, CustomerOrderWorkRow& row,
                                          std::string_view discount)
{
    price_customer_order_row(company, row, discount);
    // A failure is reported but does not stop the work, so the remaining quantity is still brought
    // up to date.
    if (Result commissions = compute_commissions(row); failed(commissions))
        report_generic_error(commissions);
    update_remaining(company, row);
}

void CustomerOrderCard::description_lines_placed(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    if (!view)
        return;
    // Fields are numbered straight through the grid, row after row. If a row had 7 fields and the
    // unit were number 3, row 2 would give 2 * 7 + 3 = 17.
    auto field = static_cast<int32_t>(current_row_ * CustomerOrderRowLines::fields_per_row +
                                      CustomerOrderRowLines::unit);
    focus_grid_field(view->window_id(), view->window_form(), card_page_tag(lines_page), field);
}

} // namespace velto::customer_order_card
