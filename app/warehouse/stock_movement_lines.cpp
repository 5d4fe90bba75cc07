// The article rows of a stock movement: a typed or scanned code, its unit and
// price, a kit that becomes its components, and the lots of each row.
#include "app/orders/order_card_parts.h"
#include "app/warehouse/stock_movement_card.h"

namespace velto::movement_card {

// ---- Rows

void StockMovementCard::keep_shown_lines(ArchiveDesc& desc)
{
    // When the page cannot be read, the work rows stay as they are.
    if (std::optional<Lines> lines = read_page<Lines>(desc, lines_page))
        WorkRows(desc).take_lines(first_row_shown(desc), *lines);
}

// Starts from the stored work row, which holds the main unit and agent beside the line, lays the
// typed line over it and lets the changed field's rule recompute the rest. The row goes back to
// both the page's lines and the work rows before the result is returned, so a refused entry stays
// where it was typed. row counts from the top of the page and index from the movement's first row:
// with index 10 shown first, row 2 is index 12.
Result StockMovementCard::line_typed(ArchiveDesc& desc, Lines& lines, size_t row, Tag field)
{
    business::CompanySettings company = company_settings();
    size_t index = first_row_shown(desc) + row;
    WorkRows rows(desc);
    StockWorkRow work = rows.at(index);
    // Has to be read before the typed line covers it. The comparison below runs after the lookup,
    // so typing the same article again keeps its lots.
    business::ArticleCode before = work.line.article_code;
    work.line = lines[row];
    Result result = 0;
    if (field == line_tags::article_code) {
        ArticleTaken taken = ArticleTaken::none;
        result = article_typed(desc, lines, work, index, taken);
        // Another article's row keeps none of the lots of the one before.
        if (work.line.article_code != before || !has_article(work))
            lots_at(index).clear();
        // Follows article_typed, which sets taken and scanned_row_, and comes before the lots mark
        // below, so that the mark is given the quantity with the scanned unit in it.
        if (result == 0)
            count_scan(desc, lines, work, taken);
    } else if (field == line_tags::unit)
        result = unit_typed(company, work);
    else if (field == line_tags::quantity)
        recompute_mv_row(company, work);
    else if (field == line_tags::unit_price)
        unit_price_changed(company, work);
    else if (field == line_tags::total)
        set_unit_value_from_total(company, work);
    if (has_article(work) &&
        (field == line_tags::article_code || field == line_tags::quantity || field == line_tags::unit))
        movement_row_lots().mark(work, shown_movement(desc), index);
    lines[row] = work.line;
    rows.put(index, work);
    show_figures(desc, index);
    return result;
}

// Tries the cases in a fixed order: blank code, reserved code, shared code, repeated scan, kit,
// plain article. taken tells count_scan which one ended it. It keeps the caller's none for a blank
// row, an error or an open question, and nothing is counted then.
Result StockMovementCard::article_typed(ArchiveDesc& desc, const Lines& lines, StockWorkRow& row,
                                        size_t index, ArticleTaken& taken)
{
    std::string_view typed = row.line.article_code.view();
    if (!has_article(row)) {
        clear_mv_work_row(row);
        return 0;
    }
    // front() needs a non-empty view, so this test has to stay below the return for a blank row.
    if (typed.front() == '#')
        return msg::article_code_reserved;
    business::ArticleCode code = row.line.article_code;
    Article article{};
    TRY(find_article_stood_for(code, article));
    // The row takes the code only once the lookup has succeeded, and the merge below compares this
    // same code with the other rows.
    row.line.article_code = code;
    // A code that several articles share asks which one is meant; the chosen one is typed anew.
    ArchiveDesc* card = &desc;
    if (std::optional<Result> asked =
            ask_which_article(article, just_chosen_, [this, card, index](std::string_view chosen) {
                take_chosen_article(*card, index, chosen);
            }))
        return *asked;
    just_chosen_ = false;
    if (scans_merge()) {
        // A code that stands in row 2 and is scanned again in row 5 empties row 5 and leaves 2 in
        // scanned_row_, where count_scan then adds the unit.
        if (std::optional<size_t> earlier = earlier_row_of(rows_as_typed(desc, lines), index, code)) {
            scanned_row_ = *earlier;
            clear_mv_work_row(row);
            taken = ArticleTaken::on_earlier_row;
            return 0;
        }
    }
    // A kit's row is not filled from the article. Its code stays in the line, where
    // expand_kit_into_mv_rows reads it.
    if (article.kind == Article::Kind::kit) {
        open_kit_dialog(desc, index);
        taken = ArticleTaken::kit;
        return 0;
    }
    db::Found<Article> stocked = find_article_in(code.view(), rows_warehouse(desc));
    if (!stocked)
        return stocked.error_or(msg::code_not_found);
    business::CompanySettings company = company_settings();
    fill_mv_row_from_article(company, row, *stocked,
                             get_article_price_for_causal(company, *stocked, causal_, kind_), others_goods(),
                             classes_);
    take_row_agent(row, *stocked);
    taken = ArticleTaken::taken;
    return 0;
}

// Replays the choice as if its code had been typed in the row. The page is read anew and may show
// other rows by now: with indexes 10 to 19 shown, index 7 is dropped and index 12 becomes row 2.
void StockMovementCard::take_chosen_article(ArchiveDesc& desc, size_t index, std::string_view code)
{
    std::optional<Lines> lines = read_page<Lines>(desc, lines_page);
    size_t first = first_row_shown(desc);
    if (!lines || index < first || index - first >= lines->size())
        return;
    size_t row = index - first;
    (*lines)[row].article_code.assign_cut(code);
    // Lets the replayed code pass the question just answered. article_typed clears the flag once
    // past that point; the reset after the call covers its earlier returns.
    just_chosen_ = true;
    Result typed = line_typed(desc, *lines, row, line_tags::article_code);
    just_chosen_ = false;
    write_page(desc, lines_page, *lines);
    desc.set(ADF_CHANGED);
    if (CardView* view = card_view_of(desc))
        view->redisplay_page(lines_page);
    if (failed(typed))
        show_message(typed);
}

void StockMovementCard::take_row_agent(StockWorkRow& row, const Article& article) const
{
    bool by_article = company_state().status.agent_source.has(SystemStatus::AgentSource::article);
    row.stored.agent_code.assign_cut(by_article ? article.agent_code.view() : party_agent_.view());
}

bool StockMovementCard::scans_merge()
{
    return company_state().status.barcode_options.has(SystemStatus::BarcodeOptions::scanner);
}

// Lays the page's lines over a copy of the work rows, so that a search also sees what is typed but
// not yet stored. Lines past the last work row are left out: with 25 rows and a page of 10
// starting at index 20, five are laid over.
std::vector<StockWorkRow> StockMovementCard::rows_as_typed(ArchiveDesc& desc, const Lines& lines) const
{
    std::vector<StockWorkRow> all = WorkRows(desc).all();
    size_t first = first_row_shown(desc);
    for (size_t n = 0; n < lines.size() && first + n < all.size(); ++n)
        all[first + n].line = lines[n];
    return all;
}

void StockMovementCard::count_scan(ArchiveDesc& desc, Lines& lines, StockWorkRow& row, ArticleTaken taken)
{
    if (!scans_merge() || taken == ArticleTaken::none || taken == ArticleTaken::kit)
        return;
    business::CompanySettings company = company_settings();
    if (taken == ArticleTaken::taken) {
        add_one_unit(company, row);
        GRSetNextFieldStep(MovementArticleLines::fields_per_row);
        return;
    }
    WorkRows rows(desc);
    size_t first = first_row_shown(desc);
    bool shown = scanned_row_ >= first && scanned_row_ < first + lines.size();
    // If the earlier row is on the page, its line there is taken first and written back
    // afterwards; otherwise the page would go on holding the old quantity. With index 10 shown
    // first, scanned_row_ 12 is lines[2].
    StockWorkRow earlier = rows.at(scanned_row_);
    if (shown)
        earlier.line = lines[scanned_row_ - first];
    add_one_unit(company, earlier);
    movement_row_lots().mark(earlier, shown_movement(desc), scanned_row_);
    rows.put(scanned_row_, earlier);
    if (shown)
        lines[scanned_row_ - first] = earlier.line;
    // The merge has just emptied the row typed in, so the entry position stays there for the next
    // code.
    GRSetNextFieldStep(grid_step_stay);
    if (host::desktop())
        host::desktop()->beep();
}

Result StockMovementCard::unit_typed(const business::CompanySettings& company, StockWorkRow& row)
{
    std::string_view unit = row.line.unit.view();
    // The second unit counts only if the article has one. Without the empty() test, a blank entry
    // would match a missing second unit and be accepted.
    if (unit != row.main_unit.view() && (row.second_unit.empty() || unit != row.second_unit.view()))
        return msg::unit_not_the_article_s;
    recompute_mv_row(company, row);
    return 0;
}

// Gives the shown rows the chosen price of their article. Rows without an article, or whose
// article has that price at zero, keep the price they have. A read failure ends the loop, but the
// rows already repriced stay stored and are redrawn.
void StockMovementCard::reprice_page(ArchiveDesc& desc, KeyedPrice price)
{
    business::CompanySettings company = company_settings();
    WorkRows rows(desc);
    FixedText<2> warehouse = rows_warehouse(desc);
    size_t first = first_row_shown(desc);
    for (size_t index = first; index < first + rows_per_page && index < rows.size(); ++index) {
        StockWorkRow row = rows.at(index);
        db::Found<Article> article = has_article(row)
                                         ? find_article_in(row.line.article_code.view(), warehouse)
                                         : db::Found<Article>{};
        if (failed(article.error)) {
            report_read_failure(article.error, Article::tag);
            break;
        }
        if (!article || !business::is_amount_pair_nonzero(keyed_price(*article, price)))
            continue;
        row.line.unit_price = keyed_price(*article, price);
        unit_price_changed(company, row);
        rows.put(index, row);
    }
    if (CardView* view = card_view_of(desc)) {
        show_detail_page(desc, *view, false);
        view->redisplay_page(lines_page);
    }
    show_figures(desc, figures_row_);
}

// ---- Kits

void StockMovementCard::open_kit_dialog(ArchiveDesc& desc, size_t index)
{
    kit_row_ = index;
    dialog_card() = &desc;
    open_card_dialog(kit_window);
}

// Replaces the kit's row by its components and moves the later rows down. With 4 rows, the kit at
// index 1 and 3 components, placed gets 1 + 3 + 2 = 6 rows. The work rows are written only near
// the end, so a return before that leaves the kit as it was.
void StockMovementCard::expand_kit_into_mv_rows(ArchiveDesc& desc, size_t index, const Quantity& kits)
{
    business::CompanySettings company = company_settings();
    WorkRows rows(desc);
    std::vector<StockMovementRow> components;
    if (index >= rows.size() ||
        db::kit_movement_rows(company, rows.at(index).line.article_code, kits, components) != 0 ||
        components.empty())
        return;
    std::vector<StockWorkRow> all = rows.all();
    std::vector<StockWorkRow> placed(all.begin(), all.begin() + static_cast<ptrdiff_t>(index));
    FixedText<2> warehouse = rows_warehouse(desc);
    for (const StockMovementRow& component : components) {
        StockWorkRow row{};
        db::Found<Article> article = find_article_in(component.article_code.view(), warehouse);
        if (failed(article.error))
            return report_read_failure(article.error, Article::tag); // the kit's row stays
        if (article) {
            fill_mv_row_from_article(company, row, *article, component.unit_price, others_goods(), classes_);
            take_row_agent(row, *article);
        }
        row.line.quantity = component.quantity;
        unit_price_changed(company, row);
        placed.push_back(row);
    }
    placed.insert(placed.end(), all.begin() + static_cast<ptrdiff_t>(index) + 1, all.end());
    // The rows after the kit keep their own lots where they move to; the components start with none.
    lots_at(all.size());
    // lots_ has to shift exactly as the rows do. In the case of 4 rows, index 1 and 3 components,
    // the list is widened to index 4 for the kit and its components, and the lots of old row 2
    // land at index 4 with their row. The lots_at call above makes sure that an entry exists at
    // index, so the iterators stay in range.
    std::vector<LotList> moved(lots_.begin(), lots_.begin() + static_cast<ptrdiff_t>(index));
    moved.resize(index + components.size());
    moved.insert(moved.end(), lots_.begin() + static_cast<ptrdiff_t>(index) + 1, lots_.end());
    lots_ = std::move(moved);
    // Blank rows at the end are dropped first, so that the card grows no further than the filled
    // rows need, but not below its former size.
    while (!placed.empty() && !has_article(placed.back()) && placed.size() > all.size())
        placed.pop_back();
    CardView* view = card_view_of(desc);
    // Stops as soon as a growth step adds no row; otherwise a card that cannot grow would loop
    // forever.
    while (placed.size() > WorkRows(desc).size() && view && grow_rows(desc, *view))
        ;
    WorkRows(desc).put_all(placed);
    if (view) {
        show_detail_page(desc, *view, false);
        view->redisplay_page(lines_page);
    }
    show_figures(desc, index);
}

// Appends a detail page, then steps back if that moved the card, so the user stays on the page
// shown before. The answer comes from the row count, not from the page change.
bool StockMovementCard::grow_rows(ArchiveDesc& desc, CardView& view)
{
    size_t before = WorkRows(desc).size();
    int32_t page = desc.page;
    change_detail_page(desc, view, detail_page_append);
    if (desc.page != page)
        change_detail_page(desc, view, detail_page_previous);
    return WorkRows(desc).size() > before;
}

// ---- Lots

LotList& StockMovementCard::lots_at(size_t index)
{
    // Lists are created on demand, so a row without lots may have no entry yet. Growing can move
    // the vector, which ends references returned earlier.
    if (index >= lots_.size())
        lots_.resize(index + 1);
    return lots_[index];
}

// The date comes from the header page where it can be read, so lot checks follow a date typed but
// not yet saved; otherwise the master's date stands.
StockMovement StockMovementCard::shown_movement(ArchiveDesc& desc) const
{
    StockMovement movement = master(desc);
    movement.kind = kind_;
    if (std::optional<Header> header = read_page<Header>(desc, header_page))
        movement.date = header->date;
    return movement;
}

bool StockMovementCard::row_takes_lots(ArchiveDesc& desc, const StockWorkRow& row) const
{
    return has_article(row) && row.keeps_lots == static_cast<int16_t>(YesNo::yes) &&
           movement_keeps_lots(shown_movement(desc)) && desc.edit_state != CARD_IDLE;
}

void StockMovementCard::show_lots_column(ArchiveDesc& desc) const
{
    if (CardView* view = card_view_of(desc))
        view->set_field_option(lines_page, line_tags::lots_mark,
                               cell_hidden | (lots_followed_for(kind_) ? 0 : field_opt_set));
}

void StockMovementCard::enable_row_lots(ArchiveDesc& desc)
{
    WorkRows rows(desc);
    // The bound is tested first because figures_row_ can lie past the last work row.
    enable_lots_button(desc, figures_row_ < rows.size() && row_takes_lots(desc, rows.at(figures_row_)));
}

void StockMovementCard::enable_lots_button(ArchiveDesc& desc, bool on)
{
    enable_button(desc, item::stock_movement_card::xbu3, on);
}

void StockMovementCard::enable_button(ArchiveDesc& desc, Tag button, bool on)
{
    static_assert(item::stock_movement_card::xbu2_all == 1 && item::stock_movement_card::xbu3_all == 1);
    if (CardView* view = card_view_of(desc); view && view->window_form())
        (void)FMSendItemMessage(view->window_id(), view->window_form(), button, WEnableParts, 0, on ? 1 : 0);
}

void StockMovementCard::open_row_lots(ArchiveDesc& desc)
{
    keep_shown_lines(desc);
    std::vector<StockWorkRow> rows = WorkRows(desc).all();
    size_t index = figures_row_;
    if (index >= rows.size() || !row_takes_lots(desc, rows[index])) {
        if (host::desktop())
            host::desktop()->beep();
        return;
    }
    const StockWorkRow& row = rows[index];
    StockMovement movement = shown_movement(desc);
    // Widens lots_ to one entry per row before it is copied: 6 rows with 2 lists give 6 lists. The
    // check above has proved rows non-empty, so the subtraction cannot wrap.
    lots_at(rows.size() - 1);
    LotEntryRequest request{.card = &desc,
                            .entry_case = lot_case_of(kind_),
                            .row_position = index,
                            .article_code = std::string(row.line.article_code.view()),
                            .description = std::string(row.description.view()),
                            .quantity = row.line.quantity,
                            .date = movement.date,
                            .lots = lots_at(index),
                            .changed_elsewhere = {}};
    // The callback holds its own copies of rows and lots, so it can still be called after this
    // function has returned.
    std::vector<LotList> lots = lots_;
    request.changed_elsewhere = [rows, lots, index](std::string_view article, std::string_view code) {
        return lots_changed_by_rows(rows, lots, index, article, code);
    };
    // take_row_lots files the accepted lots under this index, whatever row figures_row_ names by
    // then.
    lots_row_ = index;
    open_lot_entry(std::move(request));
}

void StockMovementCard::take_row_lots(ArchiveDesc& desc)
{
    WorkRows rows(desc);
    if (lots_row_ >= rows.size())
        return;
    lots_at(lots_row_) = accepted_lots();
    StockWorkRow row = rows.at(lots_row_);
    // The star marks a row whose whole quantity is covered by lots; with a remainder the mark is
    // blank.
    row.line.lots_mark.assign_cut(quantity_without_lots().is_zero() ? "* " : "  ");
    rows.put(lots_row_, row);
    if (CardView* view = card_view_of(desc)) {
        show_detail_page(desc, *view, false);
        view->redisplay_page(lines_page);
    }
}

} // namespace velto::movement_card
