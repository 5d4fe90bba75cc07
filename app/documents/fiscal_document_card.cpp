// The card of a fiscal document: its header, its rows a hundred to a page,
// the VAT summary and the totals with the details of the row the caret was
// last on. The card only sends the document: the stock it moves is the
// archive's work on every save and delete, and the number, the journal and
// the bills come with its confirmation.
#include "app/documents/fiscal_document_card.h"

namespace velto {
namespace fiscal_card {

// The flag is added to those already set by the two calls before it; a plain assignment would lose
// them.
CardDescription FiscalDocumentCard::description() const
{
    CardDescription card = card_of_archive(FiscalDocument::tag);
    keep_paged_rows<DocumentRowLine, DocWorkRow>(card);
    card.flags |= ADF_COMPANY_QUANTITIES;
    return card;
}

// Brings the card back to holding no document. The state shared through document_state(), the
// loaded summary, the current row and the lots are all emptied, so nothing of the last document
// can reach the next one.
void FiscalDocumentCard::cleared(ArchiveDesc& desc)
{
    // The user right decides only whether the margin fields are seen; they are locked for
    // everyone.
    bool margins = get_user_right(margins_right, 1) != 0;
    for (Tag field : margin_fields) {
        hide_card_field(desc, totals_page, field, !margins);
        lock_card_field(desc, field, true, totals_page);
    }
    enable_commands(desc, Stage::cleared);
    document_state() = {};
    loaded_summary_.reset();
    current_row_ = 0;
    lots_.clear();
    show_lots_column(desc);
    show_marks(desc, {});
    show_kind_marks(desc, std::nullopt);
    desc.page1_lock_code = 0;
    offer_maturities(desc, {});
    // Showing a confirmed document locks its number fields, and one of another year locks the
    // card. Both locks belong to the window, not to the state emptied above, so they have to be
    // lifted separately.
    if (CardView* view = card_view_of(desc)) {
        set_card_lock_message(desc, *view, 0);
        protect_number_fields(desc, false);
    }
}

// Resets chosen fields of the state after the base class has run, not the whole of it: the type,
// the zone, the customer group and the taken order stay as they are at that point.
void FiscalDocumentCard::new_record(ArchiveDesc& desc, Param form)
{
    close_document_fulfilment();
    ArchiveCard::new_record(desc, form);
    DocumentState& state = document_state();
    state.flags = {};
    state.forced_vat_code = {};
    state.vat_only = false;
    state.discount_class_id = -1;
    state.maturities = {};
    state.stamp_duty_worked_out = false;
    offer_maturities(desc, {});
    show_row_details(desc, 0);
    follow_lot_terms(desc);
    enable_commands(desc, Stage::new_document);
}

// The base class goes first, since show_document reads the master record and the rows from the
// descriptor.
void FiscalDocumentCard::record_shown(ArchiveDesc& desc)
{
    close_document_fulfilment();
    ArchiveCard::record_shown(desc);
    show_document(desc, false);
    enable_commands(desc, Stage::shown);
}

// The `true` makes show_document cut the copy's ties with the original: its invoice number, its
// flags and the orders its rows came from.
void FiscalDocumentCard::duplicated(ArchiveDesc& desc)
{
    close_document_fulfilment();
    ArchiveCard::duplicated(desc);
    show_document(desc, true);
}

// The order matters. The lines on the visible page must reach the work rows before all rows are
// read, and the base class must collect the header before its general discount is turned into the
// formula the stored rows are built with.
void FiscalDocumentCard::form_collected(ArchiveDesc& desc)
{
    keep_shown_lines(desc);
    ArchiveCard::form_collected(desc);
    FiscalDocument document = master(desc);
    (void)set_rows(desc, stored_rows_of(company_settings(), WorkRows(desc).all(),
                                        formula_of(document.general_discount)));
}

// Lots are kept in the card until the document has an id to file them under. Their result is
// returned, so a failure here reaches whoever is saving.
Result FiscalDocumentCard::save_alongside(ArchiveDesc& desc, int32_t id, bool new_record)
{
    return lots_.save(id, WorkRows(desc).all(), lot_terms(desc), new_record);
}

// The price cache is static and outlives the card, so it is emptied here; otherwise a window
// opened later would start with prices read for this one.
void FiscalDocumentCard::closing_window(ArchiveDesc&)
{
    close_document_fulfilment();
    last_prices().forget();
}

void FiscalDocumentCard::notes_title(ArchiveDesc& desc, NotesTitle& title)
{
    FiscalDocument document = master(desc);
    // Six digits and the terminator fit in the eight bytes: 5 March 2024 gives 050324. A document
    // without a date leaves the text empty.
    char ddmmyy[8] = "";
    if (!document.date.is_null()) {
        CalendarDate date = document.date.date();
        std::snprintf(ddmmyy, sizeof ddmmyy, "%02d%02d%02d", date.day, date.month, date.year % 100);
    }
    set_notes_title(title, std::to_string(document.header.id), ddmmyy);
}

// `value` matters only to the command that takes a whole order. The case with Ctrl must stay ahead
// of the plain one for the same button, or it would never be reached.
void FiscalDocumentCard::command(ArchiveDesc& desc, Tag control, int32_t value)
{
    // With Ctrl the button writes the document into an exchange file, which
    // never numbers or posts it; none of those files is made yet.
    if (control == item::fiscal_document_card::xbut && ctrl_held())
        (void)command_not_available();
    else if (control == item::fiscal_document_card::xbut)
        (void)confirm_shown_document(desc);
    else if (control == item::fiscal_document_card::xbu1)
        make_shown_einvoice(desc, WorkRows(desc).all());
    else if (control == item::fiscal_document_card::xbu2)
        open_description_lines(desc);
    else if (control == item::fiscal_document_card::scad)
        open_maturities(desc);
    else if (control == item::fiscal_document_card::poss)
        (void)print_parcel_labels(shown_master(desc));
    else if (control == item::fiscal_document_card::lott)
        open_row_lots(desc);
    else if (control == item::fiscal_document_card::fasc) {
        // The card is noted as the dialog's owner before the window opens, so it is already known
        // when the dialog starts working.
        dialog_card() = &desc;
        open_card_dialog(receipt_invoice_window);
    } else if (control == take_listed_order_command)
        take_listed_order(desc);
    else if (control == take_whole_order_command)
        take_whole_order(desc, value);
}

// Cancelling changes nothing here for every dialog but the kit one, whose row is cleared instead.
// Each dialog has its own branch that returns, so the kit code at the end is reached by its own
// tag alone.
void FiscalDocumentCard::dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed)
{
    if (dialog == installments_dialog_tag) {
        if (confirmed)
            take_maturities(desc);
        return;
    }
    if (dialog == lot_entry_tag) {
        if (confirmed)
            take_row_lots(desc);
        return;
    }
    if (dialog == description_dialog) {
        if (confirmed && failed(apply_description_lines(desc)))
            show_message(msg::rows_do_not_fit);
        return;
    }
    if (dialog == receipt_dialog) {
        if (confirmed)
            if (Result taken = take_receipt(desc); failed(taken))
                show_message(taken);
        return;
    }
    if (dialog == area_dialog) {
        if (confirmed)
            area_given(desc);
        return;
    }
    if (dialog != kit_dialog)
        return;
    Result expanded = confirmed ? expand_kit(desc, dialog_values().answer) : clear_kit_row(desc);
    if (failed(expanded))
        show_message(expanded);
}

// Keys count only with one of the two Alt keys held. Up opens the stock movements of this document
// and Down the customer order of the current row; an unsaved document, or a row that came from no
// order, has id 0 and opens nothing. The asterisk lifts the lock on the number fields, and the
// slash that on the reference cost, if the options allow it.
void FiscalDocumentCard::key(ArchiveDesc& desc, int32_t modifiers, int32_t character)
{
    if ((modifiers & (modifier_alt | modifier_right_alt)) == 0)
        return;
    if (character == char_up)
        open_or_beep(StockMovement::tag, StockMovement::by_document_id.number, desc.record_id);
    else if (character == char_down)
        open_or_beep(CustomerOrder::tag, 1, row_at(desc, current_row_).line.order_id);
    else if (character == '*')
        protect_number_fields(desc, false);
    else if (character == '/' && order_card_options().reference_cost_key)
        lock_card_field(desc, DocumentTotalsPage::tags::row_reference_cost, false, totals_page);
}

// Header fields with consequences go to a handler that may change other fields of the same page;
// the rest fall through to the base class. Type, causal and date are followed by follow_lot_terms
// whatever the result, because lots depend on them; a new field that affects lots needs the same
// call.
Result FiscalDocumentCard::check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field)
{
    if (page == header_page) {
        if (field == header_tags::type_code) {
            Result result = edit_page<Header>(
                desc, image, [&](const PageEdit<Header>& edit) { return type_typed(desc, edit.page); });
            follow_lot_terms(desc);
            return result;
        }
        if (field == header_tags::customer_code)
            return edit_page<Header>(
                desc, image, [&](const PageEdit<Header>& edit) { return customer_typed(desc, edit.page); });
        if (field == header_tags::warehouse_causal_code) {
            Result result = edit_page<Header>(
                desc, image, [&](const PageEdit<Header>& edit) { return take_warehouse_causal(edit.page); });
            follow_lot_terms(desc);
            return result;
        }
        // The date decides whether the rows keep lots.
        if (field == header_tags::date) {
            // The base check comes first, and the lot terms are looked at again once it has run.
            Result result = ArchiveCard::check_field(desc, page, image, field);
            follow_lot_terms(desc);
            return result;
        }
        if (field == header_tags::agent_code)
            return edit_page<Header>(
                desc, image, [&](const PageEdit<Header>& edit) { return agent_typed(desc, edit.page); });
        if (field == header_tags::general_discount)
            return edit_page<Header>(desc, image, [&](const PageEdit<Header>& edit) {
                return general_discount_typed(desc, edit.page);
            });
        if (field == header_tags::taken_order_number)
            return edit_page<Header>(
                desc, image, [&](const PageEdit<Header>& edit) { return order_typed(desc, edit.page); });
        if (field == header_tags::payment_terms_code)
            return edit_page<Header>(desc, image, [&](const PageEdit<Header>& edit) {
                return payment_terms_typed(desc, edit.page);
            });
    }
    if (page == totals_page) {
        // A duty typed by hand stays whatever the terms say later.
        if (field == DocumentTotalsPage::tags::stamp_duty)
            document_state().stamp_duty_worked_out = false;
        return row_detail_typed(desc, image, field);
    }
    return ArchiveCard::check_field(desc, page, image, field);
}

// VAT lines are worked out from the rows, so nothing is checked there. Cells of the rows page are
// led to their row; cells of other pages are treated as plain fields.
Result FiscalDocumentCard::check_cell(ArchiveDesc& desc, int page, const RecordImage& image, Tag field,
                                      int32_t cell)
{
    if (page == vat_page)
        return 0;
    if (page != lines_page)
        return check_field(desc, page, image, field);
    return row_cell_typed<Lines>(
        desc, lines_page, image, cell, DocumentRowLines::fields_per_row,
        [&](Lines& lines, size_t row) { return line_typed(desc, lines, row, field); });
}

// A negative field index means the caret is on no field of the grid, and the details shown stay as
// they are.
void FiscalDocumentCard::caret_moved(ArchiveDesc& desc, int page, const RecordImage&)
{
    FieldGrid* grid = lines_grid(desc);
    if (page != lines_page || !grid || GRGetCurrentFieldIndex(grid) < 0)
        return;
    // The grid counts from the top of the visible page, the card from the first row of the
    // document: on the second page of a hundred rows, grid row 4 is document row 104.
    size_t index = first_row_shown(desc) + static_cast<size_t>(GRGetCurrentRow(grid));
    // Details are redrawn only when the row changes; moving within a row just brings the lots
    // button up to date.
    if (index != current_row_)
        show_row_details(desc, index);
    else
        enable_lots_button(desc);
}

// The visible lines are kept first, so the row checks see what was typed last. The checks stop at
// the first failure, and unknown maturities come before all others. A document with no type is
// checked as a delivery note.
Result FiscalDocumentCard::check_before_save(ArchiveDesc& desc)
{
    keep_shown_lines(desc);
    DocumentState& state = document_state();
    Kind kind = state.type ? static_cast<Kind>(state.type->kind) : Kind::delivery_note;
    TRY(state.maturities.terms_failure);
    TRY(check_confirmed_summary(desc, kind));
    TRY(check_agent_given(desc));
    TRY(check_document_rows_lots(WorkRows(desc).all(), lot_terms(desc)));
    TRY(check_document_rows(WorkRows(desc).all(), kind));
    std::optional<Header> header = read_page<Header>(desc, header_page);
    return header ? check_date_in_working_year(header->date) : Result{0};
}

void FiscalDocumentCard::defaults(const PageEdit<Header>& edit)
{
    Header& page = edit.page;
    refresh_local_status();
    const SystemStatus& status = company_state().status;
    // The company's default fills only a blank type. The type is then handled as if typed, so what
    // follows from a type also applies to one the user never touched.
    if (is_blank(page.type_code))
        page.type_code = status.default_document_type_code;
    if (!is_blank(page.type_code))
        (void)type_typed(edit.desc, page);
    // Set after the type has been handled, so today's date stands whatever that did to the field.
    // Transport starts out with the same day.
    page.date = DTGetToday();
    page.transport_start_date = page.date;
    page.transport_start_time = TimeOfDay(DTGetTimeOfDay());
    page.credit_status = Header::CreditStatus::within_credit;
}

// The credit status is worked out before the base class finishes the page, replacing the
// within-credit value a new document starts with.
Result FiscalDocumentCard::final(const PageEdit<Header>& edit)
{
    TRY(update_credit_status(edit.desc, edit.page));
    return ArchiveCard::final(edit);
}

// Fills the document with what the base collection does not take from the pages. The taken order
// goes first, so the type, flags, amounts and customer codes set further down win over what it
// brought.
void FiscalDocumentCard::collected(ArchiveDesc& desc, FiscalDocument& document)
{
    DocumentState& state = document_state();
    if (state.header_order)
        if (Result carried = carry_order_header(*state.header_order, document); failed(carried))
            report_generic_error(carried);
    if (state.type) {
        document.type_code = state.type->code;
        document.kind = static_cast<Kind>(state.type->kind);
    }
    // A new document builds its flags from nothing and takes over only two from the state, so it
    // can never be saved as already confirmed. A stored one gets back the flags kept in the state.
    if (desc.record_id == 0) {
        document.flags = {};
        document.flags.set(DocFlag::previous_year, company_state().previous_year);
        for (DocFlag taken : {DocFlag::deferred_invoicing, DocFlag::from_cash_receipts})
            document.flags.set(taken, state.flags.has(taken));
        // No page asks them: a new document is neither intra-EU nor about
        // earlier years, unless its order says so.
        for (YesNo* answer : {&document.intra_eu, &document.variation_note})
            if (*answer != YesNo::yes)
                *answer = YesNo::no;
    } else
        document.flags = state.flags;
    // If the page cannot be read, the amounts already in the document stay.
    if (std::optional<Totals> totals = read_page<Totals>(desc, totals_page)) {
        document.taxable_total = totals->taxable_total;
        document.vat_total = totals->vat_total;
        document.total = totals->total;
        document.stamp_duty = totals->stamp_duty;
        document.deposit_paid = totals->deposit_paid;
        document.cash_on_delivery = totals->cash_on_delivery;
    }
    if (std::optional<VatLines> lines = read_page<VatLines>(desc, vat_page); lines && !lines->empty()) {
        document.first_line_taxable_amount = (*lines)[0].taxable;
        document.first_line_vat_code = (*lines)[0].vat_code;
        document.first_line_vat_amount = (*lines)[0].vat;
    }
    if (std::optional<Header> header = read_page<Header>(desc, header_page))
        document.transport_by = transport_shown(*header);
    document.zone_code = state.zone_code;
    document.customer_group_code = state.customer_group_code;
    // The whole table is copied, empty entries included, so maturities that no longer exist are
    // overwritten.
    std::copy(state.maturities.table.begin(), state.maturities.table.end(), document.installments.begin());
}

// One cache, built on first use and shared by all cards of this class; closing_window empties it.
LastPriceCache& FiscalDocumentCard::last_prices()
{
    static LastPriceCache cache;
    return cache;
}

// Guards the VAT figures of a confirmed document that posts to the books; in other cases it
// passes. The comparison is byte by byte over the whole page, so moving 10 of taxable from one VAT
// code to another is refused even if the total is unchanged. A page that cannot be read counts as
// changed.
Result FiscalDocumentCard::check_confirmed_summary(ArchiveDesc& desc, Kind kind) const
{
    if (desc.record_id == 0 || !posts_to_books(kind) || !document_state().flags.has(DocFlag::confirmed) ||
        !loaded_summary_)
        return 0;
    std::optional<VatLines> now = read_page<VatLines>(desc, vat_page);
    bool same = now && std::memcmp(&*now, &*loaded_summary_, sizeof(VatLines)) == 0;
    return same ? Result{0} : msg::confirmed_summary_changed;
}

Result FiscalDocumentCard::check_agent_given(ArchiveDesc& desc)
{
    const ProgramConfig& config = program_config();
    // Either setting alone makes the agent required. If the header page cannot be read, the check
    // passes.
    if (!config.extra_flags.has(ProgramConfig::ExtraFlags::agent_required) &&
        !config.flags.has(ProgramConfig::Flags::customer_edition))
        return 0;
    std::optional<Header> header = read_page<Header>(desc, header_page);
    return header && is_blank(header->agent_code) ? msg::agent_required : Result{0};
}

// ---- Showing a stored document

void FiscalDocumentCard::show_document(ArchiveDesc& desc, bool copy)
{
    // The type and customer data go into the shared state before the rows are shown and the money
    // is followed, so whatever those steps call finds this document's values and not those of the
    // previous one.
    current_row_ = 0;
    FiscalDocument document = master(desc);
    // A copy is of no invoice.
    if (copy) {
        // The change is written back with set_master, because later steps read the master again
        // and would otherwise find the original's invoice.
        document.invoice_number = 0;
        document.invoice_suffix = {};
        set_master(desc, document);
    }
    DocumentState& state = document_state();
    // A copy of a confirmed document starts unconfirmed. Its year mark comes from the year the
    // company is working in now, not from the original.
    state.flags = copy ? FlagSet<DocFlag>{} : document.flags;
    if (copy)
        state.flags.set(DocFlag::previous_year, company_state().previous_year);
    // Without its type or its customer a change could not be numbered or priced as stored: the
    // document is only shown.
    Result unread = 0;
    // The result tells a missing type from a failed read: both leave the state without a type, but
    // only a failed read locks the card further down.
    db::Found<DocumentType> type = find_by_code(DocumentType::by_code, document.type_code.view());
    state.type = type.record;
    show_kind_marks(desc, state.type);
    Reads reads;
    state.vat_only = causal_moves_vat_only(document.warehouse_causal_code.view(), reads);
    if (Result read = reads.error(); failed(read))
        report_generic_error(read);
    // Zone and group come from the document and not from the customer's record, so a later change
    // to the customer does not alter a stored document.
    state.zone_code = document.zone_code;
    state.customer_group_code = document.customer_group_code;
    state.discount_class_id = -1;
    db::Found<CustomerSupplier> party =
        find_by_code(CustomerSupplier::by_code, document.customer_code.view());
    if (party) {
        state.forced_vat_code = party->vat_code;
        state.discount_class_id = discount_class_of(*party).id;
    }
    // Both reads are reported if both fail, and `unread` keeps the last failure. Here it is only
    // remembered; the lock itself is set at the very end.
    for (auto [read, archive] :
         {std::pair{type.error, DocumentType::tag}, {party.error, CustomerSupplier::tag}})
        if (failed(read)) {
            report_read_failure(read, archive);
            unread = read;
        }
    // A stored document brings its own table, which may have been typed by hand, while a copy
    // begins without one.
    state.maturities = copy ? DocumentMaturities{} : stored_maturities(document);
    // The duty of a stored document counts as typed, so it is not put back to zero merely because
    // the terms no longer call for it.
    state.stamp_duty_worked_out = false;
    show_rows(desc, document, copy);
    follow_money(desc);
    offer_maturities(desc, document.payment_terms_code);
    // Taken after follow_money, so it holds the summary as the card itself shows it. Taken
    // earlier, it could differ from the page before the user had changed anything, and
    // check_confirmed_summary would refuse the save.
    loaded_summary_ = read_page<VatLines>(desc, vat_page);
    // Collecting all the rows is left out when no category quantities are summed; an empty list is
    // passed instead.
    std::vector<DocWorkRow> shown_rows = sums_categories() ? WorkRows(desc).all() : std::vector<DocWorkRow>{};
    edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
        update_expenses_total(edit.page);
        update_advance_totals(edit.page);
        show_category_quantities(edit.page, shown_rows);
        show_transport(edit.page, document.transport_by);
        offer_open_item_reference(desc, edit.page);
        if (copy) {
            // This is a proposal read from the counter of the type; without a type it is 0.
            edit.page.number = state.type ? next_number_of_type(*state.type) : 0;
        }
    });
    // A copy stops here: marks, locks and the agreement check concern the stored document.
    if (copy) {
        show_marks(desc, {});
        return;
    }
    Marks marks = marks_of(desc, document);
    show_marks(desc, marks);
    protect_number_fields(desc, document.flags.has(DocFlag::confirmed));
    if (CardView* view = card_view_of(desc); view && marks.other_year)
        set_card_lock_message(desc, *view, msg::previous_year_closed);
    // An agreement that does not hold for the document's date and customer is told, as when typed.
    if (Result agreement = check_framework_agreement(document.agreement_code.view(), document.date,
                                                     document.customer_code.view(), false, nullptr);
        agreement != 0)
        show_message(agreement);
    // Set after the lock for another year, so a part that could not be read is the last message
    // given to the card.
    if (CardView* view = card_view_of(desc); view && failed(unread))
        set_card_lock_message(desc, *view, msg::card_part_not_read);
}

void FiscalDocumentCard::show_rows(ArchiveDesc& desc, const FiscalDocument& document, bool copy)
{
    business::CompanySettings company = company_settings();
    // Must come before the next line, where a local variable named `rows` hides the member
    // function called here.
    std::vector<FiscalDocumentRow> stored = rows(desc);
    WorkRows rows(desc);
    std::string formula = formula_of(document.general_discount);
    // Each article code is looked up once per document. Codes with no article are remembered too,
    // so fifty rows with the same unreadable code give one report, not fifty. The code is enough
    // as a key because the warehouse is the same for all rows.
    std::unordered_map<std::string, std::optional<Article>> articles;
    // Stops at the shorter of the two, so stored rows beyond the card's capacity are not shown.
    for (size_t n = 0; n < stored.size() && n < rows.size(); ++n) {
        FiscalDocumentRow kept = stored[n];
        // Without these three fields the rows of the copy belong to no customer order.
        if (copy) {
            kept.order_id = 0;
            kept.order_row_number = 0;
            kept.order_number = 0;
        }
        std::optional<Article> article;
        // Rows with no code, or with one starting with '#', are never looked up and go on without
        // an article.
        if (!kept.article_code.empty() && kept.article_code.view().front() != '#') {
            std::string code(kept.article_code.view());
            auto found = articles.find(code);
            if (found == articles.end()) {
                db::Found<Article> read = find_article_in(code, document.exit_warehouse_code);
                if (failed(read.error))
                    report_read_failure(read.error, Article::tag);
                found = articles.emplace(code, read.record).first;
            }
            article = found->second;
        }
        rows.put(n, work_row_of(company, kept, article, formula));
    }
    show_stored_lots(desc, document, copy);
    if (CardView* view = card_view_of(desc)) {
        show_detail_page(desc, *view, true);
        show_page_label(desc, *view);
    }
    show_row_details(desc, 0);
}

// An unsaved document has no marks at all, whatever its flags say.
FiscalDocumentCard::Marks FiscalDocumentCard::marks_of(const ArchiveDesc& desc,
                                                       const FiscalDocument& document)
{
    Marks marks;
    if (desc.record_id == 0)
        return marks;
    marks.confirmed = document.flags.has(DocFlag::confirmed);
    marks.invoiced = document.invoice_number != 0;
    // The flag alone is not enough: the mark appears only on invoices.
    marks.deferred = document.flags.has(DocFlag::deferred_invoicing) && document.kind == Kind::invoice;
    // The two sides are compared, so the mark works both ways: a document flagged for the previous
    // year is of another year while the company works in the current one, but not once the company
    // has switched to the previous year too.
    marks.other_year = document.flags.has(DocFlag::previous_year) != company_state().previous_year;
    return marks;
}

// The header page passed in is ignored; the marks come from the master record, not from what is
// being typed.
FiscalDocumentCard::Marks FiscalDocumentCard::marks_of(const ArchiveDesc& desc, const Header&)
{
    return marks_of(desc, card_master<FiscalDocument>(desc));
}

// Each control is written either way, with its bit or with 0, so passing empty marks clears all
// four.
void FiscalDocumentCard::show_marks(const ArchiveDesc& desc, Marks marks)
{
    CardView* view = card_view_of(desc);
    if (!view || !view->window_form())
        return;
    namespace card = item::fiscal_document_card;
    set_control_value(view->window_id(), view->window_form(), card::stdf,
                      marks.confirmed ? card::tstd_bit : 0);
    set_control_value(view->window_id(), view->window_form(), card::fatt,
                      marks.invoiced ? card::tfat_bit : 0);
    set_control_value(view->window_id(), view->window_form(), card::diff,
                      marks.deferred ? card::tidf_bit : 0);
    set_control_value(view->window_id(), view->window_form(), card::ales,
                      marks.other_year ? card::tale_bit : 0);
}

// The invoiced and deferred marks take turns: one is shown and the other hidden. A document
// without a type is treated as a delivery note.
void FiscalDocumentCard::show_kind_marks(const ArchiveDesc& desc, const std::optional<DocumentType>& type)
{
    CardView* view = card_view_of(desc);
    if (!view || !view->window_form())
        return;
    bool delivery_note = !type || type->kind == DocumentType::Kind::delivery_note;
    show_item(view->window_id(), view->window_form(), item::fiscal_document_card::fatt, delivery_note);
    show_item(view->window_id(), view->window_form(), item::fiscal_document_card::diff, !delivery_note);
}

// Unlocking frees all six fields whatever the type. Locking always covers the four that identify
// the document, but the two accounting ones only when the type posts to the books, so the type
// must be in the state before this is called.
void FiscalDocumentCard::protect_number_fields(ArchiveDesc& desc, bool protect)
{
    for (Tag field : {header_tags::type_code, header_tags::number, header_tags::suffix, header_tags::date})
        lock_card_field(desc, field, protect);
    const std::optional<DocumentType>& type = document_state().type;
    bool posting = type && posts_to_books(static_cast<Kind>(type->kind));
    for (Tag field : {header_tags::accounting_causal_code, header_tags::open_item_reference})
        lock_card_field(desc, field, protect && posting);
}

void FiscalDocumentCard::enable_commands(const ArchiveDesc& desc, Stage stage) const
{
    CardView* view = card_view_of(desc);
    if (!view || !view->window_form())
        return;
    namespace card = item::fiscal_document_card;
    // posted_and_confirmed is asked only where a stored document can be on the card; a cleared
    // card or a new document counts as not posted.
    bool posted = (stage == Stage::shown || stage == Stage::editing) && posted_and_confirmed(desc);
    bool changing = stage == Stage::new_document || stage == Stage::editing;
    // A cleared card is left with just the one button that is on at every stage.
    for (auto [button, on] :
         {std::pair{card::xbu1, posted}, std::pair{card::xbu2, changing}, std::pair{card::fasc, changing},
          std::pair{card::poss, stage == Stage::shown || stage == Stage::editing},
          std::pair{card::xbut, true}})
        enable_item(view->window_id(), view->window_form(), button, on);
}

// A key of 0 stands for no record and is passed on as a false condition. The key goes by address
// and size, so it must keep the exact type the index expects.
void FiscalDocumentCard::open_or_beep(Tag archive, int32_t key_number, int32_t key)
{
    open_archive_at_record_or_beep(archive, key_number, &key, sizeof key, key != 0);
}

// Null when the card has no window or form yet, so callers must test the result as caret_moved
// does.
FieldGrid* FiscalDocumentCard::lines_grid(const ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    return view && view->window_form() ? FMGetItemGrid(view->window_form(), card_page_tag(lines_page))
                                       : nullptr;
}

} // namespace fiscal_card

const CardMaker declared_card::fiscal_document_card = made_card<fiscal_card::FiscalDocumentCard>;

} // namespace velto
