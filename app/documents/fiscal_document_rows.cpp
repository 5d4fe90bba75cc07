// The rows of a fiscal document: a typed or scanned code, an article sold by
// area, a kit that becomes its components, descriptive rows, a receipt taken
// in, and the lots of each row.
#include "app/documents/fiscal_document_card.h"

namespace velto::fiscal_card {

// ---- Rows

void FiscalDocumentCard::keep_shown_lines(ArchiveDesc& desc)
{
    // The rows page can hold edits the work rows do not have yet. Methods that rewrite rows call
    // this first, since they later redraw the page from the work rows and would lose what was
    // typed. Without a readable page the work rows stay as they are.
    if (std::optional<Lines> lines = read_page<Lines>(desc, lines_page))
        WorkRows(desc).take_lines(first_row_shown(desc), *lines);
}

// The header page comes first because it may hold a discount typed since the master was last
// written; the master answers only when that page cannot be read.
std::string FiscalDocumentCard::general_discount(ArchiveDesc& desc) const
{
    std::optional<Header> header = read_page<Header>(desc, header_page);
    return header ? formula_of(header->general_discount) : formula_of(master(desc).general_discount);
}

FixedText<2> FiscalDocumentCard::rows_warehouse(ArchiveDesc& desc) const
{
    std::optional<Header> header = read_page<Header>(desc, header_page);
    return header ? header->exit_warehouse_code : master(desc).exit_warehouse_code;
}

Result FiscalDocumentCard::line_typed(ArchiveDesc& desc, Lines& lines, size_t row, Tag field)
{
    business::CompanySettings company = company_settings();
    size_t index = first_row_shown(desc) + row;
    WorkRows rows(desc);
    DocWorkRow work = rows.at(index);
    work.line = lines[row];
    Result result = 0;
    bool ask_area = false;
    if (field == line_tags::article_code) {
        // Taken before article_typed, which may clear the row or replace its code.
        bool emptied = !row_has_code(work);
        result = article_typed(desc, work, index);
        // Takes the question and drops the flag in one step, so it cannot be asked again for a
        // later row.
        ask_area = result == 0 && std::exchange(area_pending_, false);
        // With a reader the caret goes on to the next row's code only after a new article.
        if (emptied && scanner_mode())
            GRSetNextFieldStep(0);
        // True means the piece was counted on this row, and the caret moves on by a whole row of
        // fields. False means an earlier row took it; this row is empty again and the caret stays
        // to receive the next code.
        if (result == 0 && is_article_row(work) && (work.flags & DocWorkRow::filled) != 0 && scanner_mode())
            GRSetNextFieldStep(count_read_code(desc, lines, work, index) ? DocumentRowLines::fields_per_row
                                                                         : 0);
    } else if (field == line_tags::unit_price) {
        // Done before the class is updated below, so the class gets the same price, without VAT,
        // that the row keeps.
        if (program_config().document_options.has(ProgramConfig::DocumentOptions::unit_price_less_vat))
            work.line.unit_price =
                price_out_of_vat(company, work.line.unit_price, get_vat_rate(work.line.vat_code.view()));
        // Where the program says so, the customer's class learns the price typed.
        if (program_config().extra_flags.has(ProgramConfig::ExtraFlags::price_updates_discount_class) &&
            document_state().discount_class_id >= 0 && is_article_row(work))
            if (std::optional<Header> header = read_page<Header>(desc, header_page)) {
                // No row of the article in the class is no failure.
                Result kept = update_discount_class_price(work.line.article_code.view(), work.line.unit_price,
                                                          header->customer_code.view());
                if (failed(kept) && kept != -1)
                    report_generic_error(kept);
            }
    } else if (field == line_tags::vat_code) {
        // The flag follows the code: recompute_rows passes over rows that lack it, so a code
        // removed here must take the flag with it.
        bool coded = !is_blank(work.line.vat_code);
        work.stored.vat_rate = coded ? get_vat_rate(work.line.vat_code.view()) : Percent{};
        work.flags = coded ? (work.flags | DocWorkRow::has_vat_code)
                           : (work.flags & static_cast<uint16_t>(~DocWorkRow::has_vat_code));
    } else if (field == line_tags::discount) {
        // A formula that names a table entry is replaced by the entry's own formula. One that
        // cannot be parsed stays in the row as typed, and its failure becomes the result.
        std::string formula = formula_of(work.line.discount);
        if (!formula.empty()) {
            business::ParsedFormula parsed = parse_discount_formula(formula);
            if (failed(parsed.result))
                result = parsed.result;
            else if (parsed.kind() == business::FormulaKind::table_entry)
                work.line.discount.assign_cut(parsed.entry_formula);
        }
    }
    // Asked ahead of the computation below, because accepting the minimum changes the quantity to
    // compute with.
    if (field == line_tags::quantity)
        offer_minimum_quantity(work);
    // Another article's row keeps none of the lots of the one before.
    if (field == line_tags::article_code && work.line.article_code != rows.at(index).line.article_code)
        lots_.at(index).clear();
    // The mark is set after the lots may have been dropped, so that it shows what the row still
    // has. Up to here rows holds the row as it was before the change, which is what lets the code
    // comparison tell a new article from the same one typed again.
    mark_document_row_lots(work, lot_terms(desc), lots_.at(index));
    if (field == line_tags::quantity || field == line_tags::unit_price || field == line_tags::discount ||
        field == line_tags::vat_code) {
        // An article code is not in this list because article_typed has already computed the row
        // it filled. The fiscal quantity and price are copied after the computation, since they
        // follow its figures.
        compute_work_row(company, work, general_discount(desc));
        work.stored.fiscal_quantity = work.line.quantity;
        work.stored.fiscal_unit_price = work.stored.net_unit_price;
    }
    // The line must be in place before place_text_rows, which lays lines back over the work rows
    // and would otherwise bring the old content back.
    lines[row] = work.line;
    rows.put(index, work);
    place_text_rows(desc, lines, index);
    if (field == line_tags::article_code || field == line_tags::quantity)
        show_package_totals(desc);
    if (field == line_tags::article_code || field == line_tags::quantity || field == line_tags::unit_price)
        show_transport_charge(desc);
    show_row_details(desc, index);
    follow_money(desc);
    // The windows come last: they work on the stored rows, so the row has to be written before
    // they open.
    open_pending_description(desc, index);
    // A code read onto an earlier row of its article leaves this one empty: nothing to measure.
    if (ask_area && is_article_row(work))
        ask_area_of(desc, index);
    return result;
}

bool FiscalDocumentCard::scanner_mode()
{
    return company_state().status.barcode_options.has(SystemStatus::BarcodeOptions::scanner);
}

// Adds one to the first row above that has the article just read, or to the row itself if there is
// none. For an article with quantity 3 in row 2 and read again in row 5, row 2 becomes 4, row 5 is
// emptied and the answer is false. Rows below the index are not searched.
bool FiscalDocumentCard::count_read_code(ArchiveDesc& desc, Lines& lines, DocWorkRow& read, size_t index)
{
    business::CompanySettings company = company_settings();
    WorkRows rows(desc);
    size_t earlier = 0;
    for (; earlier < index; ++earlier) {
        const DocWorkRow row = rows.at(earlier);
        if (is_article_row(row) && row.line.article_code == read.line.article_code)
            break;
    }
    DocWorkRow counted = earlier < index ? rows.at(earlier) : read;
    counted.line.quantity = business::add_quantity_to(company, counted.line.quantity, Quantity(1, 0));
    compute_work_row(company, counted, general_discount(desc));
    counted.stored.fiscal_quantity = counted.line.quantity;
    counted.stored.fiscal_unit_price = counted.stored.net_unit_price;
    // The search ran to its end without a match, so the piece stays on the row read; line_typed
    // stores it.
    if (earlier == index) {
        read = counted;
        return true;
    }
    if (host::desktop())
        host::desktop()->beep();
    // article_typed queued the article's text lines for the row read. That row is now empty, so
    // they must go, or line_typed would place them under it a second time.
    text_rows_.clear();
    read = cleared_doc_work_row();
    mark_document_row_lots(counted, lot_terms(desc), lots_.at(earlier));
    // line_typed writes back only the row at index, so the earlier one has to be stored here.
    rows.put(earlier, counted);
    size_t first = first_row_shown(desc);
    if (earlier >= first && earlier - first < lines.size())
        lines[earlier - first] = counted.line;
    return false;
}

// Turns the code in the row into a full row. An empty code clears it, a leading '#' makes it
// descriptive, a kit opens its window, and anything else is looked up and priced. The article is
// built in a separate row and copied over at the end, so a failed lookup or price does not leave
// it half filled. What must follow is only noted, in text_rows_, area_pending_ and
// description_pending_, for the caller to act on once the row is stored.
Result FiscalDocumentCard::article_typed(ArchiveDesc& desc, DocWorkRow& row, size_t index)
{
    area_pending_ = false;
    if (!row_has_code(row)) {
        clear_doc_work_row(row);
        return 0;
    }
    if (row.line.article_code.view().front() == '#') {
        row.line.article_code.assign_cut(descriptive_row_code);
        row.flags |= DocWorkRow::filled;
        // The window cannot open yet because the caller has not stored the row;
        // open_pending_description does it afterwards.
        description_pending_ = true;
        return 0;
    }
    // The lookup works on a local copy, so if it fails the row keeps the code as typed.
    business::ArticleCode code = row.line.article_code;
    Article article{};
    TRY(find_article_stood_for(code, article));
    row.line.article_code = code;
    if (article.kind == Article::Kind::kit) {
        // The kit's window answers later, through expand_kit or clear_kit_row, which find the row
        // again by this index.
        kit_row_ = index;
        dialog_card() = &desc;
        open_card_dialog(kit_window);
        return 0;
    }
    // A code that several articles share asks which, where the program offers the choice.
    ArchiveDesc* card = &desc;
    // An empty answer means there was nothing to ask and the code goes on. Otherwise this call
    // ends here, and the choice returns through take_chosen_article. The callback holds the index
    // and the card's address by value because this call's own variables may be gone when it runs.
    if (std::optional<Result> asked =
            ask_which_article(article, just_chosen_, [this, card, index](std::string_view chosen) {
                take_chosen_article(*card, index, chosen);
            }))
        return *asked;
    // Read again for the document's exit warehouse; the row is filled from this record, not from
    // the one found above.
    db::Found<Article> stocked = find_article_in(code.view(), rows_warehouse(desc));
    if (!stocked)
        return stocked.error_or(msg::code_not_found);
    DocWorkRow filled = article_row(desc, code, *stocked);
    TRY(price_row_from_article(desc, company_settings(), filled, *stocked,
                               document_state().forced_vat_code.view()));
    compute_work_row(company_settings(), filled, general_discount(desc));
    row = filled;
    // Set only after the row has been filled, so a failed article queues neither texts nor a
    // question about measures.
    text_rows_ = article_text_lines(*stocked);
    area_pending_ = asks_area(*stocked);
    return 0;
}

void FiscalDocumentCard::ask_area_of(ArchiveDesc& desc, size_t index)
{
    area_row_ = index;
    dialog_card() = &desc;
    open_card_dialog(area_window);
}

// Takes the answer of the area window for the row remembered by ask_area_of. A substitute article
// replaces the row first, then the measured quantity goes onto whichever article the row now has,
// and the window's text goes in the rows below.
void FiscalDocumentCard::area_given(ArchiveDesc& desc)
{
    keep_shown_lines(desc);
    WorkRows rows(desc);
    // The index was kept while the window was open, so it is checked against the rows there are
    // now.
    if (area_row_ >= rows.size())
        return;
    DocWorkRow row = rows.at(area_row_);
    db::Found<Article> article = find_article_in(row.line.article_code.view(), rows_warehouse(desc));
    if (!article) {
        show_message(article.error_or(msg::code_not_found));
        return;
    }
    AreaOutcome outcome = area_outcome(*article, dialog_values());
    Result typed = 0;
    if (!is_blank(outcome.substitute)) {
        row.line.article_code.assign_cut(outcome.substitute.view());
        // The substitute comes in with one of it, asking no measures of its own.
        typed = article_typed(desc, row, area_row_);
        area_pending_ = false;
        lots_.at(area_row_).clear();
    }
    // A zero quantity leaves the one the row already has, and a substitute that failed gets none.
    if (succeeded(typed) && !outcome.quantity.is_zero()) {
        row.line.quantity = outcome.quantity;
        compute_work_row(company_settings(), row, general_discount(desc));
        row.stored.fiscal_quantity = row.line.quantity;
        row.stored.fiscal_unit_price = row.stored.net_unit_price;
    }
    rows.put(area_row_, row);
    // Replaces the texts article_typed may have queued for the substitute; only the window's text
    // is placed.
    text_rows_ = {outcome.text};
    // The page still has the row as it was. place_text_rows copies the page's lines over the work
    // rows, so the new line goes in first or the change just stored would be undone.
    if (std::optional<Lines> lines = read_page<Lines>(desc, lines_page)) {
        size_t first = first_row_shown(desc);
        if (area_row_ >= first && area_row_ - first < lines->size())
            (*lines)[area_row_ - first] = row.line;
        place_text_rows(desc, *lines, area_row_);
    }
    // place_text_rows empties the queue itself, but it did not run if the page could not be read.
    // A text left here would land under the next row typed.
    text_rows_.clear();
    // The rows are read again because placing the text may have moved them or added a page.
    put_rows(desc, WorkRows(desc).all(), area_row_);
    if (failed(typed))
        show_message(typed);
}

void FiscalDocumentCard::take_chosen_article(ArchiveDesc& desc, size_t index, std::string_view code)
{
    keep_shown_lines(desc);
    WorkRows rows(desc);
    DocWorkRow row = rows.at(index);
    row.line.article_code.assign_cut(code);
    // Tells article_typed that the choice has been made, so the same shared code does not raise
    // the question again. It is dropped right after the call so that the next typed code can ask.
    just_chosen_ = true;
    Result typed = article_typed(desc, row, index);
    just_chosen_ = false;
    lots_.at(index).clear();
    rows.put(index, row);
    if (std::optional<Lines> lines = read_page<Lines>(desc, lines_page)) {
        size_t first = first_row_shown(desc);
        if (index >= first && index - first < lines->size())
            (*lines)[index - first] = row.line;
        place_text_rows(desc, *lines, index);
    }
    text_rows_.clear();
    put_rows(desc, WorkRows(desc).all(), index);
    if (failed(typed))
        show_message(typed);
    // Chosen or typed, an article sold by area asks its measures.
    else if (std::exchange(area_pending_, false) && is_article_row(row))
        ask_area_of(desc, index);
}

DocWorkRow FiscalDocumentCard::article_row(ArchiveDesc& desc, const business::ArticleCode& code,
                                           const Article& stocked)
{
    // Without a readable header the row starts with a blank agent.
    std::optional<Header> header = read_page<Header>(desc, header_page);
    return article_work_row(company_settings(), code, stocked, header ? header->agent_code : FixedText<4>{},
                            document_state().second_description);
}

// ---- Kits

Result FiscalDocumentCard::expand_kit(ArchiveDesc& desc, const Quantity& kits)
{
    // Replaces the kit's row with its components. The work is done on a copy of the rows, and an
    // early return leaves the stored ones as they were until put_rows writes them.
    keep_shown_lines(desc);
    std::vector<DocWorkRow> all = WorkRows(desc).all();
    if (kit_row_ >= all.size())
        return 0;
    FixedText<16> kit_code = all[kit_row_].line.article_code;
    all[kit_row_] = cleared_doc_work_row();
    std::vector<FiscalDocumentRow> kit_rows;
    Result made = document_kit_rows(desc, kit_code, kits, document_state().forced_vat_code.view(), kit_rows);
    // A read that failed leaves the kit's row as typed.
    if (failed(made) && made != db::no_record && is_error_code(made))
        return made;
    // Two cases remain, and both empty the kit's row: a kit without components, which counts as
    // success, and a result that is not an error, which is passed on to the caller.
    if (failed(made)) {
        put_rows(desc, all);
        return made == db::no_record ? Result{0} : made;
    }
    // The components are completed before any of them is placed, so a failure on the third does
    // not leave the first two in the document.
    std::vector<DocWorkRow> placed;
    for (const FiscalDocumentRow& row : kit_rows)
        TRY(kit_work_row(desc, row, placed.emplace_back()));
    TRY(place_rows(desc, all, kit_row_, placed));
    put_rows(desc, all);
    return 0;
}

Result FiscalDocumentCard::clear_kit_row(ArchiveDesc& desc)
{
    keep_shown_lines(desc);
    std::vector<DocWorkRow> all = WorkRows(desc).all();
    if (kit_row_ < all.size())
        all[kit_row_] = cleared_doc_work_row();
    put_rows(desc, all);
    return 0;
}

// Makes a work row from one component row of a kit. A blank code gives an empty row, and a
// descriptive one is copied without price or computation. An article missing from the warehouse is
// still placed, with only what the kit's row says, while a failed read stops the expansion.
Result FiscalDocumentCard::kit_work_row(ArchiveDesc& desc, const FiscalDocumentRow& row, DocWorkRow& work)
{
    business::CompanySettings company = company_settings();
    work = cleared_doc_work_row();
    if (is_blank(row.article_code))
        return 0;
    if (is_descriptive_code(row.article_code.view())) {
        work.line.article_code = row.article_code;
        work.line.description = row.description;
        work.line.lots_mark.assign_cut("- ");
        work.stored = row;
        work.flags = DocWorkRow::filled;
        return 0;
    }
    db::Found<Article> stocked = find_article_in(row.article_code.view(), rows_warehouse(desc));
    TRY(stocked.error);
    if (stocked)
        work = article_row(desc, row.article_code, *stocked);
    // The priced row may bring its own agent, possibly blank. The one from the article's row is
    // kept aside and put back only in that case.
    FixedText<4> agent = work.stored.agent_code;
    work.line.quantity = row.quantity;
    take_priced_row(company, work, row);
    if (is_blank(work.stored.agent_code))
        work.stored.agent_code = agent;
    compute_work_row(company, work, general_discount(desc));
    work.stored.fiscal_quantity = work.line.quantity;
    work.stored.fiscal_unit_price = work.stored.net_unit_price;
    return 0;
}

// Puts the rows in at the given position. If the rows they would cover are free they are simply
// overwritten; otherwise the row at that position is replaced and those after it move down. The
// caller must have emptied that row, as expand_kit does.
Result FiscalDocumentCard::place_rows(ArchiveDesc& desc, std::vector<DocWorkRow>& all, size_t at,
                                      const std::vector<DocWorkRow>& placed)
{
    size_t end = std::min(all.size(), at + placed.size());
    bool free =
        std::none_of(all.begin() + static_cast<ptrdiff_t>(at), all.begin() + static_cast<ptrdiff_t>(end),
                     [](const DocWorkRow& row) { return row_has_code(row); });
    // Counts the rows up to the last one with a code, but at least through the row being replaced,
    // which is empty by now. That row is the one taken off again in the next sum.
    size_t used = all.size();
    while (used > at + 1 && !row_has_code(all[used - 1]))
        --used;
    // With 3 rows to place at 2 and 6 rows used, free space needs 2 + 3 = 5 rows, while moving the
    // others needs 6 + 3 - 1 = 8.
    size_t needed = free ? at + placed.size() : used + placed.size() - 1;
    CardView* view = card_view_of(desc);
    // One page at most is added here; if the rows still do not fit, the placing is refused.
    if (needed > all.size()) {
        if (!view || !add_detail_page_behind(desc, *view))
            return msg::rows_do_not_fit;
        all.resize(WorkRows(desc).size(), cleared_doc_work_row());
        if (needed > all.size())
            return msg::rows_do_not_fit;
    }
    // Keeps the total unchanged. With 10 rows and 3 to place, the erase leaves 9, the insert makes
    // 12 and the resize cuts back to 10. The two rows cut have no code, because the check above
    // made sure that the used ones fit.
    if (!free) {
        all.erase(all.begin() + static_cast<ptrdiff_t>(at));
        all.insert(all.begin() + static_cast<ptrdiff_t>(at), placed.size(), cleared_doc_work_row());
        all.resize(all.size() - placed.size() + 1);
    }
    std::copy(placed.begin(), placed.end(), all.begin() + static_cast<ptrdiff_t>(at));
    // The rows that moved keep their own lots; the placed ones start with none.
    lots_.rows_placed(at, free ? placed.size() : 1, placed.size());
    return 0;
}

// The last step of changes made to several rows: marks their lots, stores them, marks the card
// changed, redraws the page and renews the totals that depend on them. Since the page is redrawn
// from these rows, edits on it must have been taken in beforehand.
void FiscalDocumentCard::put_rows(ArchiveDesc& desc, const std::vector<DocWorkRow>& given, size_t current)
{
    std::vector<DocWorkRow> all = given;
    DocumentLotTerms terms = lot_terms(desc);
    for (size_t n = 0; n < all.size(); ++n)
        mark_document_row_lots(all[n], terms, lots_.at(n));
    WorkRows(desc).put_all(all);
    desc.set(ADF_CHANGED);
    if (CardView* view = card_view_of(desc)) {
        show_detail_page(desc, *view, false);
        view->redisplay_page(lines_page);
    }
    show_package_totals(desc);
    show_transport_charge(desc);
    show_row_details(desc, current);
    follow_money(desc);
}

// ---- The descriptive rows window

void FiscalDocumentCard::open_description_lines(ArchiveDesc& desc, bool from_page)
{
    if (!desc.takes_changes()) {
        if (host::desktop())
            host::desktop()->beep();
        return;
    }
    // Skipped when the window follows a typed '#', where line_typed has just stored the row
    // itself.
    if (from_page)
        keep_shown_lines(desc);
    // Read once, so that the lines taken and the window opened agree even if the key is released
    // meanwhile.
    bool more = ctrl_held();
    std::vector<DocWorkRow> all = WorkRows(desc).all();
    // The rows page holds the rows' texts until the document is collected.
    for (DocWorkRow& row : all)
        row.stored.description = row.line.description;
    // The number of rows taken is kept because apply_description_lines must know how many of them
    // the edited text replaces.
    lines_taken_ = take_description_lines<DocWorkRow>(all, current_row_, more, dialog_values());
    dialog_card() = &desc;
    open_card_dialog(more ? description_text_window : description_lines_window);
}

Result FiscalDocumentCard::apply_description_lines(ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    if (!view)
        return 0;
    keep_shown_lines(desc);
    std::vector<DocWorkRow> all = WorkRows(desc).all();
    // Called when the text needs more rows than there are; it adds a page and hands back the
    // longer set of rows.
    std::function<bool(std::vector<DocWorkRow>&)> make_room = [&](std::vector<DocWorkRow>& grown) {
        if (!add_detail_page_behind(desc, *view))
            return false;
        grown = WorkRows(desc).all();
        return true;
    };
    size_t used = lines_up_to_first_blank(dialog_values().description);
    if (!place_description_lines<DescriptiveRows>(all, current_row_, lines_taken_, dialog_values(),
                                                  make_room))
        return msg::rows_do_not_fit;
    // Lots move only when the text grew. With 2 rows taken and 5 lines written, 3 rows are counted
    // as inserted after the first 2, and the lots below follow their articles.
    if (used > lines_taken_)
        lots_.rows_placed(current_row_ + lines_taken_, 0, used - lines_taken_);
    put_rows(desc, all, current_row_);
    return 0;
}

// Inserts the queued texts under the row. Taking the queue empties it, so the same texts are not
// placed twice. Both the work rows and the caller's lines are updated, since the rows on the page
// may have moved.
void FiscalDocumentCard::place_text_rows(ArchiveDesc& desc, Lines& lines, size_t index)
{
    std::vector<std::string> text = std::exchange(text_rows_, {});
    if (text.empty())
        return;
    size_t first = first_row_shown(desc);
    std::vector<DocWorkRow> all = WorkRows(desc).all();
    // The lines at hand are newer than the stored rows, so they are laid over them before anything
    // moves.
    for (size_t n = 0; n < lines.size() && first + n < all.size(); ++n)
        all[first + n].line = lines[n];
    std::function<bool(std::vector<DocWorkRow>&)> make_room = [&](std::vector<DocWorkRow>& grown) {
        CardView* view = card_view_of(desc);
        // The rows are stored before the page is added, because they are read back afterwards and
        // the lines laid over them would otherwise be lost.
        WorkRows(desc).put_all(grown);
        if (!view || !add_detail_page_behind(desc, *view))
            return false;
        grown = WorkRows(desc).all();
        return true;
    };
    std::optional<size_t> moved =
        insert_text_rows<DescriptiveRows>(all, index, std::span<const std::string>(text), make_room);
    // Only the texts are given up; the row they belong to was stored by the caller before.
    if (!moved) {
        show_message(msg::rows_do_not_fit);
        return;
    }
    if (*moved > 0)
        lots_.rows_placed(index + 1, 0, *moved);
    WorkRows(desc).put_all(all);
    for (size_t n = 0; n < lines.size() && first + n < all.size(); ++n)
        lines[n] = all[first + n].line;
    if (CardView* view = card_view_of(desc))
        show_detail_page(desc, *view, false);
}

void FiscalDocumentCard::open_pending_description(ArchiveDesc& desc, size_t index)
{
    if (!description_pending_)
        return;
    // Dropped before the window opens, so one '#' opens it once.
    description_pending_ = false;
    current_row_ = index;
    open_description_lines(desc, false);
}

// The master with the header page laid over it, field by field by tag, so that decisions follow
// what the user sees and not what was last stored.
FiscalDocument FiscalDocumentCard::shown_master(ArchiveDesc& desc) const
{
    FiscalDocument document = master(desc);
    if (std::optional<Header> header = read_page<Header>(desc, header_page))
        copy_by_tag(*header, document);
    return document;
}

// ---- A receipt taken into the document

Result FiscalDocumentCard::take_receipt(ArchiveDesc& desc)
{
    // Adds a heading row and one row for each receipt item found, after the last row in use. The
    // rows are gathered before the document is touched, so a failed read changes nothing in it.
    const DialogValues& asked = dialog_values();
    ReceiptSales receipt;
    TRY(read_receipt_sales({asked.receipt_number, asked.receipt_date, asked.receipt_register}, receipt));
    business::CompanySettings company = company_settings();
    keep_shown_lines(desc);
    std::vector<DocWorkRow> placed;
    DocWorkRow heading = cleared_doc_work_row();
    heading.line.article_code.assign_cut(descriptive_row_code);
    heading.line.description.assign_cut(receipt.heading);
    heading.stored.article_id = -1;
    heading.flags = DocWorkRow::filled;
    placed.push_back(heading);
    std::string missing;
    Result result = 0;
    for (const business::ReceiptRow& item : receipt.sales) {
        db::Found<Article> sold = article_sold(item.article_code.view());
        TRY(sold.error); // a read that failed takes no row of the receipt
        db::Found<Article> stocked;
        business::ArticleCode code;
        if (sold) {
            code = sold->code;
            // A substitute that does not exist ends the loop but not the method: the heading and
            // the items gathered so far are still placed, and the code is returned at the end.
            Result head = reach_group_head(code, *sold.record, msg::substitute_not_found);
            if (head == msg::substitute_not_found) {
                result = head;
                break;
            }
            TRY(head); // a read that failed takes no row of the receipt
            stocked = find_article_in(code.view(), rows_warehouse(desc));
            TRY(stocked.error);
        }
        // An item without an article, or whose article is not in the warehouse, gets no row; its
        // code and amount are listed for the message shown after the rows are in.
        if (!stocked) {
            missing += "\n" + std::string(item.article_code.view()) + "  " +
                       business::working_half(company, item.amount).text();
            continue;
        }
        DocWorkRow row = article_row(desc, code, *stocked);
        // A price that could not be read takes no row of the receipt into the document.
        TRY(price_row_from_article(desc, company, row, *stocked, document_state().forced_vat_code.view()));
        row.line.quantity = business::add_quantity_to(company, Quantity{}, item.quantity);
        // The price paid on the receipt replaces the article's own. It has to come after the
        // pricing, which would overwrite it, and it needs the row's VAT code to take the tax out.
        row.line.unit_price = unit_price_out_of_vat(company, item.amount, item.quantity,
                                                    get_vat_rate(row.line.vat_code.view()));
        compute_work_row(company, row, general_discount(desc));
        row.stored.fiscal_quantity = row.line.quantity;
        row.stored.fiscal_unit_price = row.stored.net_unit_price;
        placed.push_back(row);
    }
    std::vector<DocWorkRow> all = WorkRows(desc).all();
    // Starts after the last row with a code, so gaps are left alone: with codes in rows 0 to 3 and
    // in row 5, the receipt begins at row 6.
    size_t at = all.size();
    while (at > 0 && !row_has_code(all[at - 1]))
        --at;
    CardView* view = card_view_of(desc);
    // A receipt can need several pages, so they are added until it fits.
    while (at + placed.size() > all.size()) {
        if (!view || !add_detail_page_behind(desc, *view))
            return msg::rows_do_not_fit;
        all.resize(WorkRows(desc).size(), cleared_doc_work_row());
    }
    std::copy(placed.begin(), placed.end(), all.begin() + static_cast<ptrdiff_t>(at));
    lots_.rows_placed(at, placed.size(), placed.size());
    // Its goods moved with the receipt: the document moves none again.
    document_state().flags.set(DocFlag::deferred_invoicing);
    // Both flags are set before put_rows, which marks the lots by terms that include the
    // document's flags.
    document_state().flags.set(DocFlag::from_cash_receipts);
    put_rows(desc, all, at);
    if (!missing.empty())
        (void)run_message_box(dictionary_text(text::receipt_items_missing).value_or("") + missing, 1,
                              buttons::ok);
    return result;
}

void FiscalDocumentCard::recompute_rows(ArchiveDesc& desc, const std::string& formula, Header* editing)
{
    business::CompanySettings company = company_settings();
    WorkRows rows(desc);
    for (size_t index = 0; index < rows.size(); ++index) {
        DocWorkRow row = rows.at(index);
        // Rows without an article or text, or without a VAT code, keep their figures as they are.
        if ((row.flags & DocWorkRow::filled) == 0 || (row.flags & DocWorkRow::has_vat_code) == 0)
            continue;
        compute_work_row(company, row, formula);
        rows.put(index, row);
    }
    follow_money(desc, editing);
    show_row_details(desc, current_row_);
}

void FiscalDocumentCard::show_package_totals(ArchiveDesc& desc)
{
    bool packages = company_state().status.compute_packages_and_weight == 1;
    // Reading the rows and editing the header are spared when neither sum is wanted.
    if (!packages && !sums_categories())
        return;
    std::vector<DocWorkRow> all = WorkRows(desc).all();
    edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
        if (packages) {
            PackageTotals totals = package_totals(company_settings(), all);
            edit.page.package_count = static_cast<int16_t>(totals.packages);
            edit.page.weight_text.assign_cut(totals.weight.text());
        }
        show_category_quantities(edit.page, all);
    });
}

void FiscalDocumentCard::show_category_quantities(Header& page, std::span<const DocWorkRow> rows)
{
    // Needed here too, because the caller also comes this way when only the packages are counted.
    if (!sums_categories())
        return;
    CategoryQuantities quantities = category_quantities(company_settings(), rows);
    for (size_t n = 0; n < page.category_quantities.size(); ++n) {
        // Emptied first, so that a category no longer present does not stay on the page. With 2
        // sums the third slot and those after it are blank; sums beyond the page's slots are not
        // shown.
        DocumentCategoryQuantity& shown = page.category_quantities[n];
        shown = {};
        shown.category_code.assign_cut("");
        if (n < quantities.slots().size()) {
            shown.category_code = quantities.slots()[n].category_code;
            shown.quantity = quantities.slots()[n].quantity;
        }
    }
}

void FiscalDocumentCard::offer_minimum_quantity(DocWorkRow& row)
{
    // With a minimum of 10, a quantity of 4 raises the question, while 0, 10 and 12 do not.
    // Declining keeps the 4.
    if (!is_article_row(row) || row.line.quantity.is_zero() || row.minimum_quantity.is_zero() ||
        !(row.line.quantity < row.minimum_quantity))
        return;
    if (ask_user(text::below_minimum_sale, buttons::accept) == 0)
        row.line.quantity = row.minimum_quantity;
}

void FiscalDocumentCard::show_transport_charge(ArchiveDesc& desc)
{
    // A charge set per customer does not depend on the rows, so the header's amount is left alone.
    TransportCharging charging = transport_charging();
    if (charging == TransportCharging::per_customer)
        return;
    AmountPair charge = transport_charge(company_settings(), WorkRows(desc).all(), charging);
    edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
        edit.page.transport_expenses = charge;
        // The total includes the transport, so it is renewed in the same edit.
        update_expenses_total(edit.page);
    });
}

// ---- Lots

DocumentLotTerms FiscalDocumentCard::lot_terms(ArchiveDesc& desc) const
{
    FiscalDocument document = shown_master(desc);
    // The flags change in the document state, as when a receipt is taken in, and the master's copy
    // may lag behind.
    document.flags = document_state().flags;
    return document_lot_terms(document);
}

void FiscalDocumentCard::show_stored_lots(ArchiveDesc& desc, const FiscalDocument& document, bool copy)
{
    // The lots of the document shown before must go even when this one keeps none and nothing is
    // read.
    lots_.clear();
    FiscalDocument shown = document;
    shown.flags = document_state().flags;
    DocumentLotTerms terms = document_lot_terms(shown);
    WorkRows rows(desc);
    std::vector<DocWorkRow> all = rows.all();
    if (document_keeps_lots(terms))
        if (Result read = lots_.read(document.header.id, all, copy); failed(read))
            report_generic_error(read);
    // Runs after a failed read as well: the failure is reported and the rows are marked by the
    // lots at hand.
    for (size_t n = 0; n < all.size(); ++n) {
        mark_document_row_lots(all[n], terms, lots_.at(n));
        rows.put(n, all[n]);
    }
    show_lots_column(desc, terms);
}

// Marks the rows again after something that decides the lot terms has changed. The lots themselves
// are not touched, only how they are shown.
void FiscalDocumentCard::follow_lot_terms(ArchiveDesc& desc)
{
    keep_shown_lines(desc);
    DocumentLotTerms terms = lot_terms(desc);
    WorkRows rows(desc);
    for (size_t n = 0; n < rows.size(); ++n) {
        DocWorkRow row = rows.at(n);
        mark_document_row_lots(row, terms, lots_.at(n));
        rows.put(n, row);
    }
    show_lots_column(desc, terms);
    if (CardView* view = card_view_of(desc)) {
        show_detail_page(desc, *view, false);
        view->redisplay_page(lines_page);
    }
    show_row_details(desc, current_row_);
}

void FiscalDocumentCard::show_lots_column(ArchiveDesc& desc, const DocumentLotTerms& terms) const
{
    // The hidden option is set when lots are not followed and taken off when they are.
    if (CardView* view = card_view_of(desc))
        view->set_field_option(totals_page, DocumentTotalsPage::tags::row_lots_mark,
                               cell_hidden | (document_lots_followed(terms) ? 0 : field_opt_set));
}

// Both the button and open_row_lots ask here, so a lit button and a window that opens go by the
// same rule. A document that already has an invoice number takes no more lots.
bool FiscalDocumentCard::row_takes_lots(ArchiveDesc& desc, const DocWorkRow& row) const
{
    return desc.takes_changes() && is_article_row(row) && row.lot_kind == 2 &&
           master(desc).invoice_number == 0 && document_keeps_lots(lot_terms(desc));
}

void FiscalDocumentCard::enable_lots_button(ArchiveDesc& desc)
{
    WorkRows rows(desc);
    // The bound is checked first because current_row_ may lie beyond the rows of the document now
    // shown.
    bool on = current_row_ < rows.size() && row_takes_lots(desc, rows.at(current_row_));
    send_card_control(desc, item::fiscal_document_card::lott, WEnableParts, 0,
                      on ? item::fiscal_document_card::lott_all : 0);
}

void FiscalDocumentCard::open_row_lots(ArchiveDesc& desc)
{
    // The test below and the window must see the article and quantity as typed, not as last
    // stored.
    keep_shown_lines(desc);
    std::vector<DocWorkRow> all = WorkRows(desc).all();
    if (current_row_ >= all.size() || !row_takes_lots(desc, all[current_row_])) {
        if (host::desktop())
            host::desktop()->beep();
        return;
    }
    lots_.open_for(desc, all, current_row_, lot_terms(desc));
}

void FiscalDocumentCard::take_row_lots(ArchiveDesc& desc)
{
    size_t index = 0;
    WorkRows rows(desc);
    // The index is that of the row the window was opened for, which need not be the current one
    // any more. Nothing is done if the window was not accepted or the row is gone.
    if (!lots_.take_accepted(index) || index >= rows.size())
        return;
    DocWorkRow row = rows.at(index);
    mark_document_row_lots(row, lot_terms(desc), lots_.at(index));
    rows.put(index, row);
    if (CardView* view = card_view_of(desc)) {
        show_detail_page(desc, *view, false);
        view->redisplay_page(lines_page);
    }
    show_row_details(desc, index);
}

} // namespace velto::fiscal_card
