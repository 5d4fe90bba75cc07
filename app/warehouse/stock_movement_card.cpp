// The card of a stock movement: its header, its article rows a hundred to a
// page, and the details of the row the caret was last on with the
// movement's totals. The card only sends the movement: what it does to the
// stock is the archive's work, on the write and on the delete.
#include "app/warehouse/stock_movement_card.h"

namespace velto {
namespace movement_card {

// Installs the hook through which work rows get their lot marks. It works from this card's own
// lots, found by the row's index in the whole movement and not on the page shown; show_rows calls
// it in that way.
StockMovementCard::StockMovementCard()
{
    movement_row_lots().mark = [this](StockWorkRow& row, const StockMovement& movement, size_t index) {
        mark_row_lots(row, movement, lots_at(index));
    };
}

CardDescription StockMovementCard::description() const
{
    CardDescription card = card_of_archive(StockMovement::tag);
    // Names both forms of a row: the line as the page shows it and the larger work row kept behind
    // it.
    keep_paged_rows<MovementArticleLine, StockWorkRow>(card);
    // Added to the flags already in the description, which must stay set.
    card.flags |= ADF_COMPANY_QUANTITIES;
    return card;
}

// Drops everything the card remembers about the last movement, so that its causal, party, order or
// lots cannot leak into the next one. The marks and the lock go too, since both belonged to that
// movement.
void StockMovementCard::cleared(ArchiveDesc& desc)
{
    figures_row_ = 0;
    causal_.reset();
    kind_ = Kind::load;
    lots_.clear();
    lot_movement_ = 0;
    taken_order_.reset();
    stored_titles_.reset();
    party_.reset();
    party_agent_ = {};
    just_chosen_ = false;
    show_lots_column(desc);
    show_marks(desc, {});
    desc.page1_lock_code = 0;
    if (CardView* view = card_view_of(desc))
        set_card_lock_message(desc, *view, 0);
}

void StockMovementCard::new_record(ArchiveDesc& desc, Param form)
{
    close_movement_fulfilment();
    ArchiveCard::new_record(desc, form);
    // Read again for each movement opened, here and in show_movement; the rows are built with
    // these classes.
    classes_ = read_depot_slot_classes();
    show_figures(desc, 0);
    // The counterparts are those of a stored movement.
    enable_button(desc, item::stock_movement_card::xbu2, false);
}

void StockMovementCard::record_shown(ArchiveDesc& desc)
{
    close_movement_fulfilment();
    ArchiveCard::record_shown(desc);
    show_movement(desc, false);
    // Has to follow show_movement, which takes the kind from the stored record. The same two kinds
    // are tested again in print_counterparts.
    enable_button(desc, item::stock_movement_card::xbu2, kind_ == Kind::load || kind_ == Kind::unload);
}

void StockMovementCard::duplicated(ArchiveDesc& desc)
{
    close_movement_fulfilment();
    ArchiveCard::duplicated(desc);
    show_movement(desc, true);
}

// What is typed on the visible page may not be in the work rows yet, so it is brought there first.
// The stored rows are then rebuilt from all the work rows, not just from the page shown.
void StockMovementCard::form_collected(ArchiveDesc& desc)
{
    ArchiveCard::form_collected(desc);
    keep_shown_lines(desc);
    (void)set_rows(desc, stored_rows_of(company_settings(), WorkRows(desc).all(), master(desc)));
}

// A new row is given the values of clear_mv_work_row instead of being left as raw bytes.
void StockMovementCard::init_row(ArchiveDesc&, unsigned char* row)
{
    StockWorkRow cleared{};
    clear_mv_work_row(cleared);
    WorkRows::fill(row, cleared);
}

void StockMovementCard::notes_title(ArchiveDesc& desc, NotesTitle& title)
{
    StockMovement movement = master(desc);
    set_notes_title(title, std::to_string(movement.header.id), movement.delivery_note_number.view());
}

void StockMovementCard::command(ArchiveDesc& desc, Tag control, int32_t)
{
    // With Ctrl held the summary by counterpart follows the movement.
    bool ctrl = host::desktop() && (host::desktop()->modifier_word() & modifier_ctrl) != 0;
    if (control == Tag("xbut"))
        print_shown_movement(desc, ctrl ? MovementPrintParts::movement_and_counterparts
                                        : MovementPrintParts::movement);
    else if (control == Tag("xbu2"))
        print_counterparts(desc);
    else if (control == item::stock_movement_card::xbu3)
        open_row_lots(desc);
    else if (control == item::stock_movement_card::xbu4)
        print_labels(desc, ctrl);
    else if (control == take_listed_order_command)
        take_listed_order(desc);
}

// Alt with Down opens the row's order, Alt with Up the linked document, and Alt, Shift and Up the
// lot movement. Ctrl with $ or @ reprices the page.
void StockMovementCard::key(ArchiveDesc& desc, int32_t modifiers, int32_t character)
{
    if ((modifiers & (modifier_alt | modifier_right_alt)) != 0 &&
        (character == char_up || character == char_down)) {
        if (character == char_down)
            open_row_order(desc);
        else if ((modifiers & modifier_shift) != 0)
            open_lot_movement(desc);
        else
            open_linked_document(desc);
        // The arrows end here, so they are not tried as a repricing key.
        return;
    }
    CardKey pressed{static_cast<uint8_t>(character), static_cast<uint16_t>(modifiers)};
    if (!pressed.ctrl_with('$') && !pressed.ctrl_with('@'))
        return;
    // The beeps tell the two prices apart by ear: one for the supplier's price, two for the last
    // purchase price.
    reprice_page(desc, character == '$' ? KeyedPrice::supplier : KeyedPrice::last_purchase);
    for (int beeps = character == '$' ? 1 : 2; beeps > 0 && host::desktop(); --beeps)
        host::desktop()->beep();
}

// A dialog that is closed without confirming changes nothing here.
void StockMovementCard::dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed)
{
    if (dialog == kit_dialog && confirmed)
        expand_kit_into_mv_rows(desc, kit_row_, dialog_values().answer);
    if (dialog == lot_entry_tag && confirmed)
        take_row_lots(desc);
}

Result StockMovementCard::check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field)
{
    if (page == header_page) {
        if (field == StockMovementPage::tags::party_code)
            return edit_page<Header>(
                desc, image, [&](const PageEdit<Header>& edit) { return party_typed(desc, edit.page); });
        if (field == StockMovementPage::tags::date) {
            // The general check runs first and its answer is what is returned. The rows are then
            // marked for the date as typed, whatever that answer was, provided the page can be
            // read.
            Result checked = ArchiveCard::check_field(desc, page, image, field);
            if (std::optional<Header> header = read_page<Header>(image))
                mark_rows_for_date(desc, header->date);
            return checked;
        }
        if (field == StockMovementPage::tags::order_to_take)
            return edit_page<Header>(
                desc, image, [&](const PageEdit<Header>& edit) { return order_typed(desc, edit.page); });
        // The causal and the two depot codes are checked together with the rest of the header,
        // because each needs the page and not just its own field.
        if (field == StockMovementPage::tags::causal_code ||
            field == StockMovementPage::tags::entry_depot_code ||
            field == StockMovementPage::tags::exit_depot_code)
            return edit_page<Header>(desc, image, [&](const PageEdit<Header>& edit) {
                return field == StockMovementPage::tags::causal_code ? causal_typed(desc, edit.page)
                                                                     : titles_fit(edit.page);
            });
    }
    // Fields with no rule of their own here get the archive card's usual check.
    return ArchiveCard::check_field(desc, page, image, field);
}

// Sends a typed cell to its page's check: the figures page has its own, the header goes through
// check_field, and on the lines page the cell number is resolved to a row with the help of the
// fields per row.
Result StockMovementCard::check_cell(ArchiveDesc& desc, int page, const RecordImage& image, Tag field,
                                     int32_t cell)
{
    if (page == figures_page)
        return figures_typed(desc, image, field);
    if (page != lines_page)
        return check_field(desc, page, image, field);
    return row_cell_typed<Lines>(
        desc, lines_page, image, cell, MovementArticleLines::fields_per_row,
        [&](Lines& lines, size_t row) { return line_typed(desc, lines, row, field); });
}

void StockMovementCard::caret_moved(ArchiveDesc& desc, int page, const RecordImage&)
{
    FieldGrid* grid = lines_grid(desc);
    // A negative field index means that the caret is in no field, so the grid's row would say
    // nothing.
    if (page != lines_page || !grid || GRGetCurrentFieldIndex(grid) < 0)
        return;
    // The grid counts rows within the page, while figures_row_ counts them in the whole movement.
    // If the page starts at row 100 and the caret is on grid row 4, the index is 104.
    size_t index = first_row_shown(desc) + static_cast<size_t>(GRGetCurrentRow(grid));
    // The figures are redrawn only on a change of row; moving between the fields of one row just
    // refreshes the lots button.
    if (index != figures_row_)
        show_figures(desc, index);
    else
        enable_row_lots(desc);
}

// The shown page is taken in first, or the checks would miss what was typed last. The first check
// to fail stops the save.
Result StockMovementCard::check_before_save(ArchiveDesc& desc)
{
    keep_shown_lines(desc);
    std::vector<StockWorkRow> rows = WorkRows(desc).all();
    StockMovement movement = shown_movement(desc);
    // An initial stock is taken as it stands, without its lots.
    if (!causal_ || causal_->type != WarehouseCausal::Type::initial_stock)
        TRY(check_rows_lots(rows, movement));
    TRY(check_rows_without_article(rows));
    return check_date_in_working_year(movement.date);
}

Result StockMovementCard::save_alongside(ArchiveDesc& desc, int32_t id, bool new_record)
{
    StockMovement movement = master(desc);
    // A new movement has just received its id, so the one passed in is set on the copy before the
    // lots are tied to it.
    movement.header.id = id;
    // A copy's lots are its own: the lot movement read belongs to the movement copied.
    int32_t lot_movement = new_record ? 0 : lot_movement_;
    Result saved = save_movement_lots(movement, WorkRows(desc).all(), lots_, lot_movement);
    // On success the result is the id of the lot movement and not zero. It is kept, so that the
    // next save of this movement updates the same one.
    TRY(saved);
    lot_movement_ = saved;
    // Tells print_shown_movement that the save got this far, and under which id.
    saved_id_ = id;
    return 0;
}

Result StockMovementCard::delete_alongside(ArchiveDesc&, int32_t id)
{
    int32_t lot_movement = 0;
    // The lot movement is looked up by the movement's id, not taken from what the card remembers;
    // if the look-up fails, nothing is deleted.
    TRY(db::find_lot_movement_of_movement(id, lot_movement));
    return db::delete_lot_movement(lot_movement);
}

void StockMovementCard::defaults(const PageEdit<Header>& edit)
{
    edit.page.number = next_number<StockMovement>();
    // The status is refreshed before its date is read. A new movement proposes the date of the
    // last one, or today when there is none, and the accounting date starts equal to it.
    refresh_local_status();
    edit.page.date = company_state().status.last_movement_date;
    if (edit.page.date.is_null())
        edit.page.date = DTGetToday();
    edit.page.accounting_date = edit.page.date;
}

void StockMovementCard::collected(ArchiveDesc& desc, StockMovement& movement)
{
    movement.kind = kind_;
    // Without a destination of its own, the movement goes to the party.
    if (is_blank(movement.destination_code))
        movement.destination_code = movement.party_code;
    // A change of title does not leave the warehouse, so the exit code stands for both ends.
    if (kind_ == Kind::between_titles)
        movement.entry_warehouse_code = movement.exit_warehouse_code;
    // The flags are cleared only for a new record: a stored movement keeps its own, such as the
    // automatic one. Clearing has to come before the year flag is set below.
    if (desc.record_id == 0)
        movement.flags = {};
    if (company_state().previous_year && desc.record_id == 0)
        movement.flags.set(StockMovement::Flags::previous_year);
    // show_movement empties party_, so a stored movement keeps its own terms unless party_ has
    // been filled since.
    if (party_)
        take_party_terms(*party_, movement);
    // Comes after the party, so where both set the same term the order's prevails.
    if (taken_order_)
        take_order_terms(*taken_order_, movement);
}

// ---- Showing a stored movement

void StockMovementCard::show_movement(ArchiveDesc& desc, bool copy)
{
    // Rebuilds the card's state from the stored record, for showing it or for starting a copy. The
    // kind and the classes are set before show_rows, which builds the work rows from them.
    figures_row_ = 0;
    classes_ = read_depot_slot_classes();
    StockMovement movement = master(desc);
    kind_ = movement.kind;
    show_lots_column(desc);
    causal_.reset();
    db::Found<WarehouseCausal> causal = find_by_code(WarehouseCausal::by_code, movement.causal_code.view());
    if (causal)
        causal_ = *causal;
    stored_titles_.reset();
    if (copy)
        start_copy(desc);
    else {
        lock_as_stored(desc, movement);
        // The titles as stored are remembered for an existing movement only; a copy has none yet
        // and leaves them empty.
        stored_titles_ = {class_of(movement.exit_depot_code), class_of(movement.entry_depot_code)};
    }
    party_.reset();
    party_agent_ = {};
    db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, movement.party_code.view());
    if (party)
        party_agent_.assign_cut(party->agent_code.view());
    // The answer is kept and not returned at once, so the rows are shown even when their lots
    // could not be read.
    Result lots_read = show_rows(desc, movement, copy);
    // Without its causal, its party or its lots a change could not be told from what is stored: it is
    // only shown.
    for (auto [read, archive] : {std::pair{causal.error, WarehouseCausal::tag},
                                 {party.error, CustomerSupplier::tag},
                                 {lots_read, LotMovement::tag}})
        if (failed(read)) {
            // Each failed read is reported under its own archive, but they all lock the card with
            // the same message.
            report_read_failure(read, archive);
            if (CardView* view = card_view_of(desc))
                set_card_lock_message(desc, *view, msg::card_part_not_read);
        }
}

// A copy takes the next free number in the header. The marks of the movement copied are cleared,
// since they describe that one.
void StockMovementCard::start_copy(ArchiveDesc& desc)
{
    if (std::optional<Header> header = read_page<Header>(desc, header_page)) {
        header->number = next_number<StockMovement>();
        write_page(desc, header_page, *header);
    }
    show_marks(desc, {});
}

void StockMovementCard::lock_as_stored(ArchiveDesc& desc, const StockMovement& movement)
{
    Marks marks{};
    marks.automatic = movement.flags.has(StockMovement::Flags::automatic);
    refresh_local_status();
    DayNumber printed = company_state().status.stock_cards_printed_date;
    // The day of the last printing is included: with cards printed up to 31 March, a movement of
    // 31 March is locked and one of 1 April is not. A null date means that nothing was printed, so
    // nothing is locked for it.
    marks.printed = !printed.is_null() && movement.date <= printed;
    // True in both directions: a previous-year movement seen from the current year, and a current
    // one seen from the previous.
    marks.other_year =
        movement.flags.has(StockMovement::Flags::previous_year) != company_state().previous_year;
    show_marks(desc, marks);
    // Worked in the previous year, a movement of the current one lies outside it.
    Result other_year =
        company_state().previous_year ? msg::date_outside_working_year : msg::previous_year_closed;
    // All the marks that apply are shown, but the lock gives one reason. The other year comes
    // first, then the printed cards, then the document: an automatic movement in printed cards is
    // reported as printed.
    Result reason = marks.other_year  ? other_year
                    : marks.printed   ? msg::movement_in_printed_cards
                    : marks.automatic ? msg::movement_from_document
                                      : Result{0};
    if (CardView* view = card_view_of(desc); view && reason != 0)
        set_card_lock_message(desc, *view, reason);
}

Result StockMovementCard::show_rows(ArchiveDesc& desc, const StockMovement& movement, bool copy)
{
    business::CompanySettings company = company_settings();
    // Read before the next line, where `rows` becomes the name of the work rows.
    std::vector<StockMovementRow> stored = rows(desc);
    WorkRows rows(desc);
    FixedText<2> warehouse = article_warehouse(movement);
    StoredMovementLots lots;
    Result lots_read = read_movement_lots(movement.header.id, stored.size(), lots);
    // The lots have to be in place before the loop below, because the marking hook finds a row's
    // lots on the card by index.
    lots_ = std::move(lots.rows);
    lot_movement_ = copy ? 0 : lots.lot_movement;
    // A copy moves its lots anew: none of them is stored yet.
    if (copy)
        for (LotList& list : lots_)
            for (LotEntry& entry : list) {
                entry.stored_code = {};
                entry.stored_quantity = Quantity(0, 0);
            }
    // Bounded by both lists, so that neither is read or written past its end.
    for (size_t n = 0; n < stored.size() && n < rows.size(); ++n) {
        if (copy) {
            // The order rows stay with the movement that was copied; the copy is not linked to
            // them.
            stored[n].order_link = 0;
            stored[n].order_row_number = 0;
            stored[n].order_number = 0;
        }
        StockWorkRow row = stock_row_of(company, stored[n], warehouse, others_goods(), classes_);
        // Marked before the stored article id of a copy is cleared, and put back into the work
        // rows only after both steps.
        movement_row_lots().mark(row, movement, n);
        // A copy moves the stock anew: none of it is the stored movement's.
        if (copy)
            row.stored_article_id = 0;
        rows.put(n, row);
    }
    if (CardView* view = card_view_of(desc)) {
        show_detail_page(desc, *view, true);
        show_page_label(desc, *view);
    }
    show_figures(desc, 0);
    return lots_read;
}

// Each control gets its bit or zero, so empty marks switch off what an earlier movement left on.
// Without a window there is nothing to draw.
void StockMovementCard::show_marks(const ArchiveDesc& desc, Marks marks)
{
    CardView* view = card_view_of(desc);
    if (!view || !view->window_form())
        return;
    set_control_value(view->window_id(), view->window_form(), item::stock_movement_card::auto_,
                      marks.automatic ? item::stock_movement_card::tuto_bit : 0);
    set_control_value(view->window_id(), view->window_form(), item::stock_movement_card::defi,
                      marks.printed ? item::stock_movement_card::tdef_bit : 0);
    set_control_value(view->window_id(), view->window_form(), item::stock_movement_card::altr,
                      marks.other_year ? item::stock_movement_card::tltr_bit : 0);
}

// Null while the card has no view or form, so callers must test it, as caret_moved does.
FieldGrid* StockMovementCard::lines_grid(const ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    return view && view->window_form() ? FMGetItemGrid(view->window_form(), card_page_tag(lines_page))
                                       : nullptr;
}

void StockMovementCard::print_shown_movement(ArchiveDesc& desc, MovementPrintParts parts)
{
    CardView* view = card_view_of(desc);
    if (!view)
        return;
    // Printing works from the stored movement by its id, so a new or changed card is saved first.
    if (desc.record_id == 0 || view->modified()) {
        bool new_record = desc.record_id == 0;
        // Zeroed before the save so that only this save can fill it. An id left from an earlier
        // one would print another movement.
        saved_id_ = 0;
        save_card(desc, *view);
        // A card still modified, or an id still zero, means that the save did not go through;
        // nothing is printed then.
        if (view->modified() || saved_id_ == 0)
            return;
        // A new movement saved leaves the card on the next new one: it prints by the id it was given.
        if (new_record) {
            (void)print_stock_movement(saved_id_, parts);
            return;
        }
    }
    (void)print_stock_movement(desc.record_id, parts);
}

// ---- What the movement came from

void StockMovementCard::open_linked_document(ArchiveDesc& desc) const
{
    StockMovement movement = master(desc);
    // An automatic movement holds the id of its document and opens it directly. Others are matched
    // by date and number, from the delivery note if it has a number and otherwise from the
    // invoice.
    if (movement.flags.has(StockMovement::Flags::automatic)) {
        int32_t id = movement.document_id;
        open_archive_at_record_or_beep(FiscalDocument::tag, 1, &id, sizeof id, id != 0);
        return;
    }
    bool by_note = !is_blank(movement.delivery_note_number);
    std::string_view number = by_note ? movement.delivery_note_number.view() : movement.invoice_number.view();
    FiscalDocument::keys::by_date_number key{by_note ? movement.delivery_note_date : movement.invoice_date,
                                             0};
    // Leading blanks are skipped, as from_chars does not accept them. An all-blank number becomes
    // empty text instead of an invalid position, and then fails to convert.
    number = number.substr(std::min(number.find_first_not_of(' '), number.size()));
    // Reading stops at the first character that is not a digit: "  123/A" gives 123. Text that
    // does not start with a number ends in the beep.
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), key.number);
    open_archive_at_record_or_beep(FiscalDocument::tag, FiscalDocument::by_date_number.number,
                                   key.bytes().data(), static_cast<int32_t>(key.bytes().size()),
                                   error == std::errc{} && end != number.data());
}

void StockMovementCard::open_row_order(ArchiveDesc& desc)
{
    keep_shown_lines(desc);
    WorkRows rows(desc);
    // The row is the one the figures are on. If it is past the rows or has no order, the number is
    // 0 and the beep answers.
    int32_t order = figures_row_ < rows.size() ? rows.at(figures_row_).line.order_number : 0;
    // A load is followed to a supplier order, every other kind to a customer order.
    open_archive_at_record_or_beep(kind_ == Kind::load ? SupplierOrder::tag : CustomerOrder::tag, 1, &order,
                                   sizeof order, order != 0);
}

void StockMovementCard::open_lot_movement(ArchiveDesc& desc) const
{
    int32_t lot_movement = 0;
    // An unsaved movement has no lot movement to look up. A failed look-up is reset to 0 and
    // treated as none.
    if (desc.record_id != 0 && failed(db::find_lot_movement_of_movement(desc.record_id, lot_movement)))
        lot_movement = 0;
    open_archive_at_record_or_beep(LotMovement::tag, 1, &lot_movement, sizeof lot_movement,
                                   lot_movement != 0);
}

// ---- Labels

void StockMovementCard::print_labels(ArchiveDesc& desc, bool price_labels)
{
    if (price_labels) {
        (void)command_not_available();
        return;
    }
    // Labels follow what is on the card, saved or not. Rows without an article are passed over.
    keep_shown_lines(desc);
    std::vector<MovementLabelRow> labelled;
    for (const StockWorkRow& row : WorkRows(desc).all())
        if (has_article(row))
            labelled.push_back({std::string(row.line.article_code.view()), row.line.quantity});
    (void)print_movement_labels(shown_header(desc), labelled);
}

// The movement with what is typed in the header laid over it, so that labels can be printed before
// a save. If the header page cannot be read, the movement is returned as it was.
StockMovement StockMovementCard::shown_header(ArchiveDesc& desc) const
{
    StockMovement movement = shown_movement(desc);
    if (std::optional<Header> header = read_page<Header>(desc, header_page)) {
        // The typed number stands in for the id, which a new movement does not have yet.
        movement.header.id = header->number;
        movement.causal_code = header->causal_code;
        movement.delivery_note_number = header->delivery_note_number;
        movement.delivery_note_date = header->delivery_note_date;
        movement.invoice_number = header->invoice_number;
        movement.invoice_date = header->invoice_date;
        movement.exit_warehouse_code = header->exit_warehouse_code;
        movement.exit_depot_code = header->exit_depot_code;
        movement.entry_warehouse_code = header->entry_warehouse_code;
        movement.entry_depot_code = header->entry_depot_code;
        movement.party_code = header->party_code;
    }
    return movement;
}

void StockMovementCard::print_counterparts(ArchiveDesc& desc)
{
    // Only loads and unloads have this print; other kinds just beep. The kind is tested here
    // because the command can still arrive in cases where record_shown has not set the button.
    if (kind_ == Kind::load || kind_ == Kind::unload)
        print_shown_movement(desc, MovementPrintParts::counterparts_only);
    else if (host::desktop())
        host::desktop()->beep();
}

} // namespace movement_card

const CardMaker declared_card::stock_movement_card = made_card<movement_card::StockMovementCard>;

} // namespace velto
