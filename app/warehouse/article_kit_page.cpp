// A kit's page: its components typed or chosen by code, and its total
// spread over their prices.
#include "app/warehouse/article_card.h"

namespace velto::article_cards {
namespace {

// A row holds an article only if its code is not empty. The line's discount is a view of the row's
// own text, so the row must stay in place and unchanged while the line is used.
KitLine line_of(const KitRow& row)
{
    return {!row.article_code.empty(), row.quantity, row.unit_price, row.discount.view()};
}

// Blank rows get a line too, so line n stands for row n. check_kit_field relies on this when it
// copies the spread prices back by position.
std::vector<KitLine> lines_of(const KitRowsPage& rows)
{
    std::vector<KitLine> lines;
    for (const KitRow& row : rows)
        lines.push_back(line_of(row));
    return lines;
}

// A discount table that could not be read shows only in `reads`, not in the amount returned, so
// callers check its error before they use the total.
AmountPair total_of(const KitRowsPage& rows, Reads& reads)
{
    return kit_total(company_settings(), lines_of(rows), discount_table(reads));
}

// What a component's code names: the article's description and prices, or the refusal.
Result component_typed(KitRow& row)
{
    if (row.article_code.empty()) {
        // A blank code is accepted and empties the whole row, so the description, quantity and
        // price of the component removed do not stay in the total.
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
    // Each accepted code starts again from quantity 1 and the article's present price and
    // discount, replacing what the row held, even when the same code is typed again.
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
    // A failed read must leave here, or it would pass below for an article that does not exist and
    // start the search by alternative codes.
    TRY(own.error);
    if (!own)
        return find_articles_by_alt_codes(typed, "", "", named);
    return find_articles_by_alt_codes(own->code.view(), own->alternative_code.view(), own->barcode.view(),
                                      named);
}

} // namespace

Result ArticleCard::check_cell(ArchiveDesc& desc, int page, const RecordImage& record, Tag field,
                               int32_t cell)
{
    if (page != rows_page)
        return ArchiveCard::check_cell(desc, page, record, field, cell);
    if (field != KitRows::tags::article_code)
        return 0;
    std::optional<KitRowsPage> rows = read_page<KitRowsPage>(record);
    // Cells are counted through the rows, five to a row: cell 12 is in row 12 / 5 = 2, counted
    // from zero. A negative cell becomes a huge row and fails the range check below.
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
        // The choice comes back through take_component, perhaps after this call has returned, so
        // the callback takes the card's address and the row number, not a reference to the local
        // rows. The card must outlive the window.
        return open_alternative_codes(
            std::move(named), [this, card, row](std::string_view code) { take_component(*card, row, code); });
    } else if (named.size() == 1) {
        // The typed text may be a barcode or an alternative code, while component_typed looks up
        // by the article's code only, so the code found takes its place first.
        typed_row.article_code = named.front().code;
    }
    // The result is kept until the end so that the page is written, the total worked out and the
    // view redrawn for a refused code too.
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

Result ArticleCard::check_before_save(ArchiveDesc& desc)
{
    // Only a kit may be saved with components. For any other kind a single row with a code stops
    // the save.
    if (desc.kind == 2)
        return 0;
    std::optional<KitRowsPage> rows = read_page<KitRowsPage>(desc, rows_page);
    bool typed = rows && std::any_of(rows->begin(), rows->end(),
                                     [](const KitRow& row) { return !row.article_code.empty(); });
    return typed ? msg::components_only_in_kits : Result{0};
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
    // A variation is turned into a wanted total, so both fields share the spreading below. With a
    // total of 200, a parsed percentage of 10 gives 200 + 200 * 10 / 100 = 220, and "=250" gives
    // 250.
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
    // Zero stands for no request, so an emptied wanted total, or a percentage of a kit that totals
    // zero, leaves the prices alone.
    if (wanted.is_zero())
        return 0;
    Reads reads;
    spread_kit_total(company, lines, wanted, discount_table(reads));
    // The spreading has changed only the local lines so far, so a failed table read leaves here
    // with the card's prices untouched.
    TRY(reads.error());
    for (size_t n = 0; n < rows->size(); ++n)
        (*rows)[n].unit_price = lines[n].unit_price;
    // The total is worked out again from the new prices instead of copying `wanted`, so the page
    // shows what its rows really add up to.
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
    // The rows are read afresh and the row checked again, since the page may have changed while
    // the choice was open.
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
        // The total goes into a local copy of page 1, which is written only if the discount table
        // was read. Otherwise the card keeps the total it had.
        page->kit_total = total_of(rows, reads);
        if (failed(reads.error()))
            return report_generic_error(reads.error());
        write_page(desc, 1, *page);
    }
}

} // namespace velto::article_cards
