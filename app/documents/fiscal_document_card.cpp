// The card of a fiscal document: its header, its rows a hundred to a page,
// the VAT summary and the totals with the details of the row the caret was
// last on. The card only sends the document: the stock it moves is the
// archive's work on every save and delete, and the number, the journal and
// the bills come with its confirmation.
#include "app/cards/archive_card.h"
#include "app/cards/card_controls.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_locks.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_registry.h"
#include "app/cards/card_state.h"
#include "app/cards/description_rows.h"
#include "app/documents/document_hand_overs.h"
#include "app/documents/document_header.h"
#include "app/documents/document_kits.h"
#include "app/documents/document_lots.h"
#include "app/documents/document_maturities.h"
#include "app/documents/document_orders.h"
#include "app/documents/document_receipts.h"
#include "app/documents/document_rows.h"
#include "app/documents/document_state.h"
#include "app/documents/document_totals_page.h"
#include "app/documents/last_prices.h"
#include "app/documents/parcel_labels.h"
#include "app/documents/row_pricing.h"
#include "app/journal/installments_dialog.h"
#include "app/orders/order_card_parts.h"
#include "app/orders/order_fulfilment_window.h"
#include "app/shell/articles.h"
#include "app/shell/charges.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/dictionary.h"
#include "app/shell/discount_classes.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/shell/text_questions.h"
#include "app/shell/users.h"
#include "app/shell/window_openers.h"
#include "app/warehouse/alternative_codes.h"
#include "app/warehouse/stock_movement_rows.h"
#include "business/discount_formula.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "platform/graphics/cursors.h"
#include "platform/host/desktop.h"
#include "records/agent.h"
#include "records/carrier.h"
#include "records/currency.h"
#include "records/customer_order.h"
#include "records/customer_supplier.h"
#include "records/discount_code.h"
#include "records/document_type.h"
#include "records/open_item.h"
#include "records/stock_movement.h"
#include "records/warehouse_causal.h"
#include "resources/cards/cards.h"
#include "resources/cards/open_items.h"
#include "resources/documents/document_confirmation.h"
#include "resources/documents/document_orders.h"
#include "resources/documents/document_totals.h"
#include "resources/documents/documents.h"
#include "resources/orders/supplier_orders.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "resources/tables/table_messages.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_item.h"

#include <cstring>
#include <unordered_map>

namespace velto {

namespace {

using Header = DocumentHeaderPageBuffer;
using Lines = DocumentRowLines::Buffer;
using VatLines = DocumentVatSummary::Buffer;
using Totals = DocumentTotalsPageBuffer;
using header_tags = DocumentHeaderPage::tags;
using line_tags = DocumentRowLines::tags;
using WorkRows = PagedRows<DocWorkRow>;
using Kind = FiscalDocument::Kind;
using DocFlag = FiscalDocument::Flags;
using TransportBy = FiscalDocument::TransportBy;

constexpr int header_page = 1, lines_page = 2, vat_page = 3, totals_page = 4;

size_t first_row_shown(const ArchiveDesc& desc)
{
    return static_cast<size_t>(std::max(desc.page, 0)) * rows_per_page;
}

std::string formula_of(const FixedText<12>& formula)
{
    return std::string(business::formula_text(formula.view()));
}

TransportCharging transport_charging()
{
    using Mode = SystemStatus::TransportChargeMode;
    const auto& mode = company_state().status.transport_charge_mode;
    return mode.has(Mode::per_article)   ? TransportCharging::per_article
           : mode.has(Mode::per_bracket) ? TransportCharging::per_bracket
                                         : TransportCharging::per_customer;
}

// ---- The card

class FiscalDocumentCard : public ArchiveCard<FiscalDocument, Header, FiscalDocumentRow>
{
public:
    CardDescription description() const override
    {
        CardDescription card = card_of_archive(FiscalDocument::tag);
        keep_paged_rows<DocumentRowLine, DocWorkRow>(card);
        card.flags |= ADF_COMPANY_QUANTITIES;
        return card;
    }

    // The margins' fields are hidden first: showing them again clears their
    // options, so that they are locked again after, as the page has them, and
    // the reference cost until AltGr with "/" opens it where the program asks it.
    void cleared(ArchiveDesc& desc) override
    {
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
        if (CardView* view = card_view_of(desc)) {
            set_card_lock_message(desc, *view, 0);
            protect_number_fields(desc, false);
        }
    }
    // The fulfilment window lives as long as the new document it was opened for.
    void new_record(ArchiveDesc& desc, Param form) override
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
    void record_shown(ArchiveDesc& desc) override
    {
        close_document_fulfilment();
        ArchiveCard::record_shown(desc);
        show_document(desc, false);
        enable_commands(desc, Stage::shown);
    }
    void locked(ArchiveDesc& desc) override { enable_commands(desc, Stage::editing); }
    void duplicated(ArchiveDesc& desc) override
    {
        close_document_fulfilment();
        ArchiveCard::duplicated(desc);
        show_document(desc, true);
    }
    void form_collected(ArchiveDesc& desc) override
    {
        keep_shown_lines(desc);
        ArchiveCard::form_collected(desc);
        FiscalDocument document = master(desc);
        (void)set_rows(desc, stored_rows_of(company_settings(), WorkRows(desc).all(),
                                            formula_of(document.general_discount)));
    }
    // The lots go with the document, in its save's or its delete's own request;
    // the movement they name is found before the delete takes it away.
    bool writes_alongside() const override { return true; }
    Result save_alongside(ArchiveDesc& desc, int32_t id, bool new_record) override
    {
        return lots_.save(id, WorkRows(desc).all(), lot_terms(desc), new_record);
    }
    Result before_delete(ArchiveDesc&, int32_t id) override { return lots_.find_before_delete(id); }
    Result delete_alongside(ArchiveDesc&, int32_t) override { return lots_.remove_found(); }
    // What was worked out of this customer's documents no longer holds.
    void after_save(ArchiveDesc&, bool) override { last_prices().forget(); }
    void closing_window(ArchiveDesc&) override
    {
        close_document_fulfilment();
        last_prices().forget();
    }
    void page_changed(ArchiveDesc& desc) override { show_row_details(desc, first_row_shown(desc)); }
    void init_row(ArchiveDesc&, unsigned char* row) override { WorkRows::fill(row, cleared_doc_work_row()); }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        FiscalDocument document = master(desc);
        char ddmmyy[8] = "";
        if (!document.date.is_null()) {
            CalendarDate date = document.date.date();
            std::snprintf(ddmmyy, sizeof ddmmyy, "%02d%02d%02d", date.day, date.month, date.year % 100);
        }
        set_notes_title(title, std::to_string(document.header.id), ddmmyy);
    }
    void command(ArchiveDesc& desc, Tag control, int32_t value) override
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
            dialog_card() = &desc;
            open_card_dialog(receipt_invoice_window);
        } else if (control == take_listed_order_command)
            take_listed_order(desc);
        else if (control == take_whole_order_command)
            take_whole_order(desc, value);
    }
    void dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed) override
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
    // AltGr with the up arrow: the document's stock movement; with the down
    // arrow: the customer order of the row; with "*": the number opens again;
    // with "/" the row's reference cost, where the program asks it.
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override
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

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field) override
    {
        if (page == header_page) {
            if (field == header_tags::type_code) {
                Result result = edit_page<Header>(
                    desc, image, [&](const PageEdit<Header>& edit) { return type_typed(desc, edit.page); });
                follow_lot_terms(desc);
                return result;
            }
            if (field == header_tags::customer_code)
                return edit_page<Header>(desc, image, [&](const PageEdit<Header>& edit) {
                    return customer_typed(desc, edit.page);
                });
            if (field == header_tags::warehouse_causal_code) {
                Result result = edit_page<Header>(desc, image, [&](const PageEdit<Header>& edit) {
                    return take_warehouse_causal(edit.page);
                });
                follow_lot_terms(desc);
                return result;
            }
            // The date decides whether the rows keep lots.
            if (field == header_tags::date) {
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
    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& image, Tag field, int32_t cell) override
    {
        if (page == vat_page)
            return 0;
        if (page != lines_page)
            return check_field(desc, page, image, field);
        return row_cell_typed<Lines>(
            desc, lines_page, image, cell, DocumentRowLines::fields_per_row,
            [&](Lines& lines, size_t row) { return line_typed(desc, lines, row, field); });
    }
    void caret_moved(ArchiveDesc& desc, int page, const RecordImage&) override
    {
        FieldGrid* grid = lines_grid(desc);
        if (page != lines_page || !grid || GRGetCurrentFieldIndex(grid) < 0)
            return;
        size_t index = first_row_shown(desc) + static_cast<size_t>(GRGetCurrentRow(grid));
        if (index != current_row_)
            show_row_details(desc, index);
        else
            enable_lots_button(desc);
    }
    Result check_before_save(ArchiveDesc& desc) override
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

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    std::span<const PageCheck<Header>> checks() const override { return document_header_checks(); }
    void defaults(const PageEdit<Header>& edit) override
    {
        Header& page = edit.page;
        refresh_local_status();
        const SystemStatus& status = company_state().status;
        if (is_blank(page.type_code))
            page.type_code = status.default_document_type_code;
        if (!is_blank(page.type_code))
            (void)type_typed(edit.desc, page);
        page.date = DTGetToday();
        page.transport_start_date = page.date;
        page.transport_start_time = TimeOfDay(DTGetTimeOfDay());
        page.credit_status = Header::CreditStatus::within_credit;
    }
    Result final(const PageEdit<Header>& edit) override
    {
        TRY(update_credit_status(edit.desc, edit.page));
        return ArchiveCard::final(edit);
    }
    // The kind, the flags and the totals the pages hold beside the header.
    void collected(ArchiveDesc& desc, FiscalDocument& document) override
    {
        DocumentState& state = document_state();
        if (state.header_order)
            if (Result carried = carry_order_header(*state.header_order, document); failed(carried))
                report_generic_error(carried);
        if (state.type) {
            document.type_code = state.type->code;
            document.kind = static_cast<Kind>(state.type->kind);
        }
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
        std::copy(state.maturities.table.begin(), state.maturities.table.end(),
                  document.installments.begin());
    }

private:
    static LastPriceCache& last_prices()
    {
        static LastPriceCache cache;
        return cache;
    }

    // A confirmed document that reached the journal keeps the VAT summary it was posted with.
    Result check_confirmed_summary(ArchiveDesc& desc, Kind kind) const
    {
        if (desc.record_id == 0 || !posts_to_books(kind) || !document_state().flags.has(DocFlag::confirmed) ||
            !loaded_summary_)
            return 0;
        std::optional<VatLines> now = read_page<VatLines>(desc, vat_page);
        bool same = now && std::memcmp(&*now, &*loaded_summary_, sizeof(VatLines)) == 0;
        return same ? Result{0} : msg::confirmed_summary_changed;
    }

    // Where the program asks for it, no document goes without its agent.
    static Result check_agent_given(ArchiveDesc& desc)
    {
        const ProgramConfig& config = program_config();
        if (!config.extra_flags.has(ProgramConfig::ExtraFlags::agent_required) &&
            !config.flags.has(ProgramConfig::Flags::customer_edition))
            return 0;
        std::optional<Header> header = read_page<Header>(desc, header_page);
        return header && is_blank(header->agent_code) ? msg::agent_required : Result{0};
    }

    // ---- Header follow-ups

    Result type_typed(ArchiveDesc& desc, Header& page)
    {
        db::Found<DocumentType> type = find_by_code(DocumentType::by_code, page.type_code.view());
        if (!type)
            return type.error ? type.error : msg::table_code_not_found;
        DocumentState& state = document_state();
        state.type = *type;
        if (desc.record_id == 0) {
            page.number = next_number_of_type(*type);
            page.suffix = type->suffix;
        }
        TRY(take_type_causals(page, *type));
        offer_open_item_reference(desc, page);
        bool delivery_note = type->kind == DocumentType::Kind::delivery_note;
        lock_card_field(desc, header_tags::to_be_invoiced, !delivery_note);
        lock_card_field(desc, header_tags::group_delivery_notes, !delivery_note);
        show_kind_marks(desc, state.type);
        show_marks(desc, marks_of(desc, page));
        return 0;
    }

    Result customer_typed(ArchiveDesc& desc, Header& page)
    {
        DocumentState& state = document_state();
        if (is_blank(page.customer_code)) {
            for (auto* text : {&page.party_name, &page.party_name_2, &page.party_address, &page.party_town})
                *text = {};
            page.party_postcode = {};
            page.party_province = {};
            page.party_vat_number = {};
            page.destination_code = {};
            blank_destination(page);
            state.zone_code = {};
            state.customer_group_code = {};
            return 0;
        }
        db::Found<CustomerSupplier> found =
            find_by_code(CustomerSupplier::by_code, page.customer_code.view());
        if (!found)
            return found.error ? found.error : msg::code_not_found;
        const CustomerSupplier& party = *found;
        state.forced_vat_code = party.vat_code;
        take_customer(page, party);
        // The customer's carrier carries the goods.
        if (!is_blank(party.carrier_code)) {
            copy_text(page.carrier_code, party.carrier_code);
            if (std::optional<Carrier> carrier = shown_record(Carrier::by_code, party.carrier_code.view()))
                page.carrier_name.assign_cut(carrier->description.view());
            show_transport(page, TransportBy::carrier);
        }
        // Charged per customer: the customer's own transport expenses.
        if (transport_charging() == TransportCharging::per_customer) {
            page.transport_expenses = party.transport_expenses;
            update_expenses_total(page);
        }
        state.zone_code = party.zone_code;
        state.customer_group_code = party.group_code;
        // The customer's discount is the document's, or none.
        page.general_discount = {};
        db::Found<DiscountCode> discount = record_named(DiscountCode::by_code, party.discount_code.view());
        TRY(discount.error);
        if (discount)
            copy_text(page.general_discount, discount->discount_formula);
        recompute_rows(desc, formula_of(page.general_discount), &page);
        TRY(apply_payment_terms(desc, page));
        TRY(class_changed(desc, page, discount_class_of(party)));
        (void)update_credit_status(desc, page, &party); // the party given: nothing to read
        if (company_state().status.document_options.has(SystemStatus::DocumentOptions::check_tax_numbers))
            return check_doc_tax_ids(party);
        return 0;
    }

    // Another discount class: the rows take its conditions, unless the user
    // keeps those they have. A class that could not be read changes nothing.
    Result class_changed(ArchiveDesc& desc, Header& page, const CustomerClass& party_class)
    {
        TRY(party_class.error);
        DocumentState& state = document_state();
        if (party_class.id == state.discount_class_id)
            return 0;
        keep_shown_lines(desc);
        WorkRows rows(desc);
        std::vector<DocWorkRow> all = rows.all();
        bool priced =
            std::any_of(all.begin(), all.end(), [](const DocWorkRow& row) { return is_article_row(row); });
        if (!priced || ask_user(text::discount_class_changed, buttons::no_yes) == 0) {
            std::vector<FiscalDocumentRow> lines(all.size());
            for (size_t n = 0; n < all.size(); ++n)
                copy_by_tag(all[n].line, lines[n]);
            TRY(reprice_rows_for_class(lines, page.customer_code.stored(), party_class.has_class()));
            for (size_t n = 0; n < all.size(); ++n) {
                all[n].line.unit_price = lines[n].unit_price;
                all[n].line.discount = lines[n].discount;
                if (is_article_row(all[n]))
                    compute_work_row(company_settings(), all[n], formula_of(page.general_discount));
            }
            rows.put_all(all);
            if (CardView* view = card_view_of(desc)) {
                show_detail_page(desc, *view, false);
                view->redisplay_page(lines_page);
            }
            follow_money(desc, &page);
            show_row_details(desc, current_row_);
        }
        state.discount_class_id = party_class.id;
        return 0;
    }

    Result payment_terms_typed(ArchiveDesc& desc, Header& page)
    {
        TRY(check_rid_payment(page.payment_terms_code.view(), page.customer_code.view()));
        return apply_payment_terms(desc, page);
    }

    // Terms with a discount of their own give it to a document without one;
    // the collection charges, the totals and the maturities follow them.
    // Terms that could not be read leave the discount and the charges as they
    // were, and the maturities unknown, which the save refuses.
    Result apply_payment_terms(ArchiveDesc& desc, Header& page)
    {
        Result read = 0;
        if (!page.payment_terms_code.empty() && page.general_discount.empty()) {
            db::Found<PaymentTerms> terms = get_tbpg_record(page.payment_terms_code.view());
            read = terms.error;
            if (terms && !terms->discount_formula.empty()) {
                page.general_discount.assign_cut(terms->discount_formula.view());
                recompute_rows(desc, formula_of(page.general_discount), &page);
            }
        }
        if (succeeded(read))
            read = update_collection_charges(page);
        follow_money(desc, &page);
        offer_maturities(desc, page.payment_terms_code);
        return read;
    }

    // The maturities window on the maturities as they stand for the document's totals now.
    void open_maturities(ArchiveDesc& desc)
    {
        if (!desc.takes_changes()) {
            if (host::desktop())
                host::desktop()->beep();
            return;
        }
        keep_shown_lines(desc);
        follow_money(desc);
        const DocumentMaturities& maturities = document_state().maturities;
        PresetInstallments preset{};
        preset.taxable = maturities.total;
        preset.vat = maturities.vat;
        preset.table = maturities.table;
        update_preset_totals(company_settings(), preset);
        open_installments_dialog(desc, preset);
    }
    void take_maturities(ArchiveDesc& desc)
    {
        take_typed_maturities(document_state().maturities, accepted_installments().table);
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
            show_first_maturities(edit.page, document_state().maturities);
        });
        desc.set(ADF_CHANGED);
    }

    // The rows without an agent, on every page, take the document's, with
    // their commissions where the agent's rates give them.
    Result agent_typed(ArchiveDesc& desc, const Header& page)
    {
        if (is_blank(page.agent_code))
            return 0;
        db::Found<Agent> agent = find_by_code(Agent::by_code, page.agent_code.view());
        if (!agent)
            return agent.error;
        int mode = static_cast<int>(company_state().status.commission_mode);
        WorkRows rows(desc);
        for (size_t index = 0; index < rows.size(); ++index) {
            DocWorkRow row = rows.at(index);
            if ((row.flags & DocWorkRow::filled) == 0 || !is_blank(row.stored.agent_code))
                continue;
            row.stored.agent_code = page.agent_code;
            if ((mode == 1 || mode == 2) && is_article_row(row))
                TRY(recompute_commission(desc, row));
            rows.put(index, row);
        }
        show_row_details(desc, current_row_);
        return 0;
    }

    // A net price is no discount of the whole document; a class names its formula.
    Result general_discount_typed(ArchiveDesc& desc, Header& page)
    {
        std::string formula = formula_of(page.general_discount);
        if (!formula.empty()) {
            if (formula.front() == '=')
                return msg::net_price_not_a_discount;
            business::ParsedFormula parsed = parse_discount_formula(formula);
            if (failed(parsed.result))
                return parsed.result;
            if (parsed.kind() == business::FormulaKind::table_entry)
                page.general_discount.assign_cut(parsed.entry_formula);
        }
        recompute_rows(desc, formula_of(page.general_discount), &page);
        return 0;
    }

    // Within credit, over it, or authorised by hand and left so. A confirmed
    // document is in the customer's exposure already, and is not counted twice.
    // A customer that cannot be read is the answer, never one without a limit.
    [[nodiscard]] Result update_credit_status(ArchiveDesc& desc, Header& page,
                                              const CustomerSupplier* given = nullptr)
    {
        if (page.credit_status == Header::CreditStatus::authorised)
            return 0;
        db::Found<CustomerSupplier> read;
        if (!given)
            read = record_named(CustomerSupplier::by_code, page.customer_code.view());
        TRY(read.error);
        const CustomerSupplier* party = given ? given : (read ? &*read : nullptr);
        std::optional<Totals> totals = read_page<Totals>(desc, totals_page);
        bool confirmed = desc.record_id != 0 && document_state().flags.has(DocFlag::confirmed);
        page.credit_status = static_cast<Header::CreditStatus>(
            credit_status_of(party, totals ? totals->total : AmountPair{}, confirmed, company_settings()));
        return 0;
    }

    // ---- Customer orders

    static void close_document_fulfilment()
    {
        if (order_fulfilment_window_serves(FiscalDocument::tag))
            close_order_fulfilment_window();
    }

    // The order typed: the whole of what it still has to deliver.
    Result order_typed(ArchiveDesc& desc, Header& page)
    {
        if (page.taken_order_number == 0)
            return 0;
        if (posted_and_confirmed(desc))
            return msg::order_into_confirmed_invoice;
        CustomerOrder order{};
        TRY(find_order_for_document(page.taken_order_number, order));
        return take_order(desc, page, order, std::nullopt);
    }

    // The order or the row chosen in the fulfilment window; what it took goes back into the list.
    void take_listed_order(ArchiveDesc& desc)
    {
        std::optional<ListedOrderRows> listed = chosen_fulfilment_rows();
        if (!listed)
            return;
        db::Found<CustomerOrder> order = db::find_by_id<CustomerOrder>(listed->order_id);
        if (!order) {
            if (order.error)
                report_generic_error(order.error);
            return;
        }
        std::vector<OrderRowWanted> taken;
        Result result = 0;
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
            result = take_order(desc, edit.page, *order, listed->rows, &taken);
        });
        if (failed(result))
            show_message(result);
        record_fulfilment_taken(taken);
    }

    // The order's card starts the fulfilment with all of the order's rows in the new document.
    void take_whole_order(ArchiveDesc& desc, int32_t order_id)
    {
        db::Found<CustomerOrder> order = db::find_by_id<CustomerOrder>(order_id);
        if (!order) {
            if (order.error)
                report_generic_error(order.error);
            return;
        }
        Result result = 0;
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
            edit.page.taken_order_number =
                company_state().status.customer_order_recall == 2 ? order->number : order_id;
            result = take_order(desc, edit.page, *order, std::nullopt);
        });
        if (failed(result))
            show_message(result);
    }

    Result take_order(ArchiveDesc& desc, Header& page, const CustomerOrder& order,
                      const std::optional<std::vector<OrderRowWanted>>& wanted,
                      std::vector<OrderRowWanted>* taken = nullptr)
    {
        if (trimmed_size(page.customer_code) < 2) {
            if (!tax_ids_accepted(order))
                return 0;
            take_order_header(desc, page, order);
        } else if (page.customer_code == order.customer_code) {
            if (!accept_order_header(order, page, carriage_text(desc).view()))
                return 0;
        } else if (show_numbered_message(msg::order_of_another_customer) != 1)
            return 0;
        keep_shown_lines(desc);
        std::vector<DocWorkRow> all = WorkRows(desc).all();
        OrderRowsTaken rows;
        TRY(order_rows_for_document(company_settings(), order, wanted,
                                    stored_rows_of(company_settings(), all, general_discount(desc)),
                                    document_state().last_referenced_order, rows));
        std::vector<DocWorkRow> placed;
        for (const FiscalDocumentRow& row : rows.rows)
            TRY(kit_work_row(desc, row, placed.emplace_back()));
        size_t at = all.size();
        while (at > 0 && !row_has_code(all[at - 1]))
            --at;
        TRY(place_rows(desc, all, at, placed));
        kit_row_ = at;
        put_rows(desc, all);
        if (taken)
            *taken = rows.taken;
        return 0;
    }

    // The carriage text the document will keep: that of the order whose header it took, else its own.
    FixedText<30> carriage_text(ArchiveDesc& desc) const
    {
        const DocumentState& state = document_state();
        return state.header_order ? state.header_order->carriage_text : master(desc).carriage_text;
    }

    // A stored invoice, or note, that is confirmed has reached the books: no order goes into it.
    bool posted_and_confirmed(const ArchiveDesc& desc) const
    {
        const DocumentState& state = document_state();
        if (desc.record_id == 0 || !state.flags.has(DocFlag::confirmed) || !state.type)
            return false;
        return posts_to_books(static_cast<Kind>(state.type->kind));
    }
    static bool posts_to_books(Kind kind)
    {
        return kind == Kind::invoice || kind == Kind::credit_note || kind == Kind::debit_note ||
               kind == Kind::invoice_receipt;
    }

    // When the company checks them, a customer without the tax ids its kind needs is told;
    // accepting the notice leaves the order out, so that the card can be completed first.
    static bool tax_ids_accepted(const CustomerOrder& order)
    {
        if (!company_state().status.document_options.has(SystemStatus::DocumentOptions::check_tax_numbers))
            return true;
        db::Found<CustomerSupplier> party =
            find_by_code(CustomerSupplier::by_code, order.customer_code.view());
        if (!party) {
            if (party.error)
                report_generic_error(party.error);
            return !party.error;
        }
        Result missing = check_doc_tax_ids(*party);
        return missing == 0 || show_numbered_message(missing) != 1;
    }

    // A document without customer takes the order's header, and its type when it names one.
    void take_order_header(ArchiveDesc& desc, Header& page, const CustomerOrder& order)
    {
        if (document_state().flags.has(DocFlag::confirmed) == false &&
            order.fulfilment_kind == CustomerOrder::FulfilmentKind::fiscal_document &&
            !is_blank(order.document_type_code)) {
            page.type_code = order.document_type_code;
            (void)type_typed(desc, page);
        }
        copy_order_header(order, page);
        DocumentState& state = document_state();
        state.header_order = order;
        db::Found<CustomerSupplier> party =
            find_by_code(CustomerSupplier::by_code, page.customer_code.view());
        if (party) {
            state.forced_vat_code = party->vat_code;
            state.zone_code = party->zone_code;
            state.customer_group_code = party->group_code;
            (void)update_credit_status(desc, page, &*party); // the party given: nothing to read
        } else if (party.error)
            report_generic_error(party.error);
    }

    static size_t trimmed_size(const FixedText<6>& code)
    {
        std::string_view text = code.view();
        size_t count = 0;
        for (char c : text)
            count += c != ' ' && c != '\0';
        return count;
    }

    static constexpr Tag take_listed_order_command{"EVA1"}, take_whole_order_command{"EVA2"};

    // ---- Rows

    DocWorkRow row_at(ArchiveDesc& desc, size_t index) const { return WorkRows(desc).at(index); }

    void keep_shown_lines(ArchiveDesc& desc)
    {
        std::optional<Lines> lines = read_page<Lines>(desc, lines_page);
        if (!lines)
            return;
        WorkRows rows(desc);
        for (size_t n = 0; n < lines->size(); ++n) {
            DocWorkRow row = rows.at(first_row_shown(desc) + n);
            row.line = (*lines)[n];
            rows.put(first_row_shown(desc) + n, row);
        }
    }

    std::string general_discount(ArchiveDesc& desc) const
    {
        std::optional<Header> header = read_page<Header>(desc, header_page);
        return header ? formula_of(header->general_discount) : formula_of(master(desc).general_discount);
    }
    FixedText<2> rows_warehouse(ArchiveDesc& desc) const
    {
        std::optional<Header> header = read_page<Header>(desc, header_page);
        return header ? header->exit_warehouse_code : master(desc).exit_warehouse_code;
    }

    Result line_typed(ArchiveDesc& desc, Lines& lines, size_t row, Tag field)
    {
        business::CompanySettings company = company_settings();
        size_t index = first_row_shown(desc) + row;
        WorkRows rows(desc);
        DocWorkRow work = rows.at(index);
        work.line = lines[row];
        Result result = 0;
        bool ask_area = false;
        if (field == line_tags::article_code) {
            bool emptied = !row_has_code(work);
            result = article_typed(desc, work, index);
            ask_area = result == 0 && std::exchange(area_pending_, false);
            // With a reader the caret goes on to the next row's code only after a new article.
            if (emptied && scanner_mode())
                GRSetNextFieldStep(0);
            if (result == 0 && is_article_row(work) && (work.flags & DocWorkRow::filled) != 0 &&
                scanner_mode())
                GRSetNextFieldStep(
                    count_read_code(desc, lines, work, index) ? DocumentRowLines::fields_per_row : 0);
        } else if (field == line_tags::unit_price) {
            if (program_config().document_options.has(ProgramConfig::DocumentOptions::unit_price_less_vat))
                work.line.unit_price =
                    price_out_of_vat(company, work.line.unit_price, get_vat_rate(work.line.vat_code.view()));
            // Where the program says so, the customer's class learns the price typed.
            if (program_config().extra_flags.has(ProgramConfig::ExtraFlags::price_updates_discount_class) &&
                document_state().discount_class_id >= 0 && is_article_row(work))
                if (std::optional<Header> header = read_page<Header>(desc, header_page)) {
                    // No row of the article in the class is no failure.
                    Result kept = update_discount_class_price(
                        work.line.article_code.view(), work.line.unit_price, header->customer_code.view());
                    if (failed(kept) && kept != -1)
                        report_generic_error(kept);
                }
        } else if (field == line_tags::vat_code) {
            bool coded = !is_blank(work.line.vat_code);
            work.stored.vat_rate = coded ? get_vat_rate(work.line.vat_code.view()) : Percent{};
            work.flags = coded ? (work.flags | DocWorkRow::has_vat_code)
                               : (work.flags & static_cast<uint16_t>(~DocWorkRow::has_vat_code));
        } else if (field == line_tags::discount) {
            std::string formula = formula_of(work.line.discount);
            if (!formula.empty()) {
                business::ParsedFormula parsed = parse_discount_formula(formula);
                if (failed(parsed.result))
                    result = parsed.result;
                else if (parsed.kind() == business::FormulaKind::table_entry)
                    work.line.discount.assign_cut(parsed.entry_formula);
            }
        }
        if (field == line_tags::quantity)
            offer_minimum_quantity(work);
        // Another article's row keeps none of the lots of the one before.
        if (field == line_tags::article_code && work.line.article_code != rows.at(index).line.article_code)
            lots_.at(index).clear();
        mark_document_row_lots(work, lot_terms(desc), lots_.at(index));
        if (field == line_tags::quantity || field == line_tags::unit_price || field == line_tags::discount ||
            field == line_tags::vat_code) {
            compute_work_row(company, work, general_discount(desc));
            work.stored.fiscal_quantity = work.line.quantity;
            work.stored.fiscal_unit_price = work.stored.net_unit_price;
        }
        lines[row] = work.line;
        rows.put(index, work);
        place_text_rows(desc, lines, index);
        if (field == line_tags::article_code || field == line_tags::quantity)
            show_package_totals(desc);
        if (field == line_tags::article_code || field == line_tags::quantity ||
            field == line_tags::unit_price)
            show_transport_charge(desc);
        show_row_details(desc, index);
        follow_money(desc);
        open_pending_description(desc, index);
        // A code read onto an earlier row of its article leaves this one empty: nothing to measure.
        if (ask_area && is_article_row(work))
            ask_area_of(desc, index);
        return result;
    }

    static bool scanner_mode()
    {
        return company_state().status.barcode_options.has(SystemStatus::BarcodeOptions::scanner);
    }

    // Each code read adds a piece: to the first earlier row of its article, on
    // any page, the row just read being emptied again; else to the row read,
    // and then the answer is true.
    bool count_read_code(ArchiveDesc& desc, Lines& lines, DocWorkRow& read, size_t index)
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
        if (earlier == index) {
            read = counted;
            return true;
        }
        if (host::desktop())
            host::desktop()->beep();
        text_rows_.clear();
        read = cleared_doc_work_row();
        mark_document_row_lots(counted, lot_terms(desc), lots_.at(earlier));
        rows.put(earlier, counted);
        size_t first = first_row_shown(desc);
        if (earlier >= first && earlier - first < lines.size())
            lines[earlier - first] = counted.line;
        return false;
    }

    Result article_typed(ArchiveDesc& desc, DocWorkRow& row, size_t index)
    {
        area_pending_ = false;
        if (!row_has_code(row)) {
            clear_doc_work_row(row);
            return 0;
        }
        if (row.line.article_code.view().front() == '#') {
            row.line.article_code.assign_cut(descriptive_code);
            row.flags |= DocWorkRow::filled;
            description_pending_ = true;
            return 0;
        }
        business::ArticleCode code = row.line.article_code;
        Article article{};
        TRY(find_article_named(code, article, msg::code_not_found));
        TRY(reach_group_head(code, article, msg::substitute_not_found));
        row.line.article_code = code;
        if (article.kind == Article::Kind::kit) {
            kit_row_ = index;
            dialog_card() = &desc;
            open_card_dialog(kit_window);
            return 0;
        }
        // A code that several articles share asks which, where the program offers the choice.
        if (!just_chosen_) {
            ArchiveDesc* card = &desc;
            Result offered =
                offer_articles_sharing_codes(article, [this, card, index](std::string_view chosen) {
                    take_chosen_article(*card, index, chosen);
                });
            if (offered != 0)
                return offered > 0 ? Result{0} : offered;
        }
        db::Found<Article> stocked = find_article_in(code.view(), rows_warehouse(desc));
        if (!stocked)
            return stocked.error_or(msg::code_not_found);
        DocWorkRow filled = article_row(desc, code, *stocked);
        TRY(price_row_from_article(desc, company_settings(), filled, *stocked,
                                   document_state().forced_vat_code.view()));
        compute_work_row(company_settings(), filled, general_discount(desc));
        row = filled;
        text_rows_ = article_text_lines(*stocked);
        area_pending_ = asks_area(*stocked);
        return 0;
    }

    void ask_area_of(ArchiveDesc& desc, size_t index)
    {
        area_row_ = index;
        dialog_card() = &desc;
        open_card_dialog(area_window);
    }

    // The measures given: the row's quantity or its substitute, then the
    // row's figures again and the measures under it.
    void area_given(ArchiveDesc& desc)
    {
        keep_shown_lines(desc);
        WorkRows rows(desc);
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
        if (succeeded(typed) && !outcome.quantity.is_zero()) {
            row.line.quantity = outcome.quantity;
            compute_work_row(company_settings(), row, general_discount(desc));
            row.stored.fiscal_quantity = row.line.quantity;
            row.stored.fiscal_unit_price = row.stored.net_unit_price;
        }
        rows.put(area_row_, row);
        text_rows_ = {outcome.text};
        if (std::optional<Lines> lines = read_page<Lines>(desc, lines_page)) {
            size_t first = first_row_shown(desc);
            if (area_row_ >= first && area_row_ - first < lines->size())
                (*lines)[area_row_ - first] = row.line;
            place_text_rows(desc, *lines, area_row_);
        }
        text_rows_.clear();
        put_rows(desc, WorkRows(desc).all(), area_row_);
        if (failed(typed))
            show_message(typed);
    }
    static constexpr Tag area_dialog{"SAMU"};

    // The article chosen among those a code names goes through the row's checks again, as if typed.
    void take_chosen_article(ArchiveDesc& desc, size_t index, std::string_view code)
    {
        keep_shown_lines(desc);
        WorkRows rows(desc);
        DocWorkRow row = rows.at(index);
        row.line.article_code.assign_cut(code);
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

    // A row of the article before it is priced: its texts and its stock figures.
    DocWorkRow article_row(ArchiveDesc& desc, const business::ArticleCode& code, const Article& stocked)
    {
        std::optional<Header> header = read_page<Header>(desc, header_page);
        return article_work_row(company_settings(), code, stocked,
                                header ? header->agent_code : FixedText<4>{},
                                document_state().second_description);
    }

    // ---- Kits

    // The kit's row gives way to its components' rows; the rows after it move
    // down when they are in the way, onto a page added when the rows run out.
    Result expand_kit(ArchiveDesc& desc, const Quantity& kits)
    {
        keep_shown_lines(desc);
        std::vector<DocWorkRow> all = WorkRows(desc).all();
        if (kit_row_ >= all.size())
            return 0;
        FixedText<16> kit_code = all[kit_row_].line.article_code;
        all[kit_row_] = cleared_doc_work_row();
        std::vector<FiscalDocumentRow> kit_rows;
        Result made =
            document_kit_rows(desc, kit_code, kits, document_state().forced_vat_code.view(), kit_rows);
        // A read that failed leaves the kit's row as typed.
        if (failed(made) && made != db::no_record && is_error_code(made))
            return made;
        if (failed(made)) {
            put_rows(desc, all);
            return made == db::no_record ? Result{0} : made;
        }
        std::vector<DocWorkRow> placed;
        for (const FiscalDocumentRow& row : kit_rows)
            TRY(kit_work_row(desc, row, placed.emplace_back()));
        TRY(place_rows(desc, all, kit_row_, placed));
        put_rows(desc, all);
        return 0;
    }
    Result clear_kit_row(ArchiveDesc& desc)
    {
        keep_shown_lines(desc);
        std::vector<DocWorkRow> all = WorkRows(desc).all();
        if (kit_row_ < all.size())
            all[kit_row_] = cleared_doc_work_row();
        put_rows(desc, all);
        return 0;
    }

    // The work row of a row made elsewhere; its article's failed read is the answer.
    Result kit_work_row(ArchiveDesc& desc, const FiscalDocumentRow& row, DocWorkRow& work)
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

    // The rows from `at` on; the rows after move down unless the ones the kit takes are free.
    Result place_rows(ArchiveDesc& desc, std::vector<DocWorkRow>& all, size_t at,
                      const std::vector<DocWorkRow>& placed)
    {
        size_t end = std::min(all.size(), at + placed.size());
        bool free =
            std::none_of(all.begin() + static_cast<ptrdiff_t>(at), all.begin() + static_cast<ptrdiff_t>(end),
                         [](const DocWorkRow& row) { return row_has_code(row); });
        size_t used = all.size();
        while (used > at + 1 && !row_has_code(all[used - 1]))
            --used;
        size_t needed = free ? at + placed.size() : used + placed.size() - 1;
        CardView* view = card_view_of(desc);
        if (needed > all.size()) {
            if (!view || !add_detail_page_behind(desc, *view))
                return msg::rows_do_not_fit;
            all.resize(WorkRows(desc).size(), cleared_doc_work_row());
            if (needed > all.size())
                return msg::rows_do_not_fit;
        }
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

    void put_rows(ArchiveDesc& desc, const std::vector<DocWorkRow>& all) { put_rows(desc, all, kit_row_); }
    void put_rows(ArchiveDesc& desc, const std::vector<DocWorkRow>& given, size_t current)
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

    static constexpr Tag kit_dialog{"HMKT"};

    // ---- The descriptive rows window

    struct DescriptiveRows
    {
        static DocWorkRow blank() { return cleared_doc_work_row(); }
        static void mark_in_use(DocWorkRow& row) { row.flags |= DocWorkRow::filled; }
        static DocWorkRow text_row(std::string_view text)
        {
            DocWorkRow row = blank();
            row.line.article_code.assign_cut(descriptive_code);
            row.line.description.assign_cut(text);
            row.line.lots_mark.assign_cut("- ");
            row.stored.description.assign_cut(text);
            mark_in_use(row);
            return row;
        }
    };
    static constexpr Tag description_dialog{"DESC"};

    // The current row's description, and with Ctrl the descriptive rows that
    // follow it, while the document can change.
    void open_description_lines(ArchiveDesc& desc, bool from_page = true)
    {
        if (!desc.takes_changes()) {
            if (host::desktop())
                host::desktop()->beep();
            return;
        }
        if (from_page)
            keep_shown_lines(desc);
        bool more = ctrl_held();
        std::vector<DocWorkRow> all = WorkRows(desc).all();
        // The rows page holds the rows' texts until the document is collected.
        for (DocWorkRow& row : all)
            row.stored.description = row.line.description;
        lines_taken_ = take_description_lines<DocWorkRow>(all, current_row_, more, dialog_values());
        dialog_card() = &desc;
        open_card_dialog(more ? description_text_window : description_lines_window);
    }
    // The window's lines over the rows taken, more rows made below them (on a
    // new page when the rows are full) or the ones left over emptied.
    Result apply_description_lines(ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        if (!view)
            return 0;
        keep_shown_lines(desc);
        std::vector<DocWorkRow> all = WorkRows(desc).all();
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
        if (used > lines_taken_)
            lots_.rows_placed(current_row_ + lines_taken_, 0, used - lines_taken_);
        put_rows(desc, all, current_row_);
        return 0;
    }
    // The article's notes and long description, where the company takes them,
    // as descriptive rows under its row; `lines` is the rows page being typed.
    void place_text_rows(ArchiveDesc& desc, Lines& lines, size_t index)
    {
        std::vector<std::string> text = std::exchange(text_rows_, {});
        if (text.empty())
            return;
        size_t first = first_row_shown(desc);
        std::vector<DocWorkRow> all = WorkRows(desc).all();
        for (size_t n = 0; n < lines.size() && first + n < all.size(); ++n)
            all[first + n].line = lines[n];
        std::function<bool(std::vector<DocWorkRow>&)> make_room = [&](std::vector<DocWorkRow>& grown) {
            CardView* view = card_view_of(desc);
            WorkRows(desc).put_all(grown);
            if (!view || !add_detail_page_behind(desc, *view))
                return false;
            grown = WorkRows(desc).all();
            return true;
        };
        std::optional<size_t> moved =
            insert_text_rows<DescriptiveRows>(all, index, std::span<const std::string>(text), make_room);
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

    // After a descriptive row's code, the window for its text opens once the cell is checked.
    void open_pending_description(ArchiveDesc& desc, size_t index)
    {
        if (!description_pending_)
            return;
        description_pending_ = false;
        current_row_ = index;
        open_description_lines(desc, false);
    }

    // The document as the card holds it: the stored record under the header page.
    FiscalDocument shown_master(ArchiveDesc& desc) const
    {
        FiscalDocument document = master(desc);
        if (std::optional<Header> header = read_page<Header>(desc, header_page))
            copy_by_tag(*header, document);
        return document;
    }
    static constexpr Tag receipt_dialog{"FASC"};

    // ---- A receipt taken into the document

    // A descriptive row naming the receipt, then a row for each item sold, after
    // the last row used. An item whose article is not found is left out, and
    // the user is told which.
    Result take_receipt(ArchiveDesc& desc)
    {
        const DialogValues& asked = dialog_values();
        ReceiptSales receipt;
        TRY(read_receipt_sales({asked.receipt_number, asked.receipt_date, asked.receipt_register}, receipt));
        business::CompanySettings company = company_settings();
        keep_shown_lines(desc);
        std::vector<DocWorkRow> placed;
        DocWorkRow heading = cleared_doc_work_row();
        heading.line.article_code.assign_cut(descriptive_code);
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
                Result head = reach_group_head(code, *sold.record, msg::substitute_not_found);
                if (head == msg::substitute_not_found) {
                    result = head;
                    break;
                }
                TRY(head); // a read that failed takes no row of the receipt
                stocked = find_article_in(code.view(), rows_warehouse(desc));
                TRY(stocked.error);
            }
            if (!stocked) {
                missing += "\n" + std::string(item.article_code.view()) + "  " +
                           business::working_half(company, item.amount).text();
                continue;
            }
            DocWorkRow row = article_row(desc, code, *stocked);
            // A price that could not be read takes no row of the receipt into the document.
            TRY(price_row_from_article(desc, company, row, *stocked,
                                       document_state().forced_vat_code.view()));
            row.line.quantity = business::add_quantity_to(company, Quantity{}, item.quantity);
            row.line.unit_price = unit_price_out_of_vat(company, item.amount, item.quantity,
                                                        get_vat_rate(row.line.vat_code.view()));
            compute_work_row(company, row, general_discount(desc));
            row.stored.fiscal_quantity = row.line.quantity;
            row.stored.fiscal_unit_price = row.stored.net_unit_price;
            placed.push_back(row);
        }
        std::vector<DocWorkRow> all = WorkRows(desc).all();
        size_t at = all.size();
        while (at > 0 && !row_has_code(all[at - 1]))
            --at;
        CardView* view = card_view_of(desc);
        while (at + placed.size() > all.size()) {
            if (!view || !add_detail_page_behind(desc, *view))
                return msg::rows_do_not_fit;
            all.resize(WorkRows(desc).size(), cleared_doc_work_row());
        }
        std::copy(placed.begin(), placed.end(), all.begin() + static_cast<ptrdiff_t>(at));
        lots_.rows_placed(at, placed.size(), placed.size());
        // Its goods moved with the receipt: the document moves none again.
        document_state().flags.set(DocFlag::deferred_invoicing);
        document_state().flags.set(DocFlag::from_cash_receipts);
        put_rows(desc, all, at);
        if (!missing.empty())
            (void)run_message_box(dictionary_text(text::receipt_items_missing).value_or("") + missing, 1,
                                  buttons::ok);
        return result;
    }

    void recompute_rows(ArchiveDesc& desc, const std::string& formula, Header* editing = nullptr)
    {
        business::CompanySettings company = company_settings();
        WorkRows rows(desc);
        for (size_t index = 0; index < rows.size(); ++index) {
            DocWorkRow row = rows.at(index);
            if ((row.flags & DocWorkRow::filled) == 0 || (row.flags & DocWorkRow::has_vat_code) == 0)
                continue;
            compute_work_row(company, row, formula);
            rows.put(index, row);
        }
        follow_money(desc, editing);
        show_row_details(desc, current_row_);
    }

    void show_package_totals(ArchiveDesc& desc)
    {
        bool packages = company_state().status.compute_packages_and_weight == 1;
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
    static bool sums_categories() { return (company_state().status.quantity_subtotals & 1) != 0; }
    // Computed, never stored: a document shows them again from its rows when it is read.
    static void show_category_quantities(Header& page, std::span<const DocWorkRow> rows)
    {
        if (!sums_categories())
            return;
        CategoryQuantities quantities = category_quantities(company_settings(), rows);
        for (size_t n = 0; n < page.category_quantities.size(); ++n) {
            DocumentCategoryQuantity& shown = page.category_quantities[n];
            shown = {};
            shown.category_code.assign_cut("");
            if (n < quantities.slots().size()) {
                shown.category_code = quantities.slots()[n].category_code;
                shown.quantity = quantities.slots()[n].quantity;
            }
        }
    }

    // Below the article's minimum sale the user may take the minimum.
    static void offer_minimum_quantity(DocWorkRow& row)
    {
        if (!is_article_row(row) || row.line.quantity.is_zero() || row.minimum_quantity.is_zero() ||
            !(row.line.quantity < row.minimum_quantity))
            return;
        if (ask_user(text::below_minimum_sale, buttons::accept) == 0)
            row.line.quantity = row.minimum_quantity;
    }

    // The transport the company charges by article or by bracket follows the rows.
    void show_transport_charge(ArchiveDesc& desc)
    {
        TransportCharging charging = transport_charging();
        if (charging == TransportCharging::per_customer)
            return;
        AmountPair charge = transport_charge(company_settings(), WorkRows(desc).all(), charging);
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
            edit.page.transport_expenses = charge;
            update_expenses_total(edit.page);
        });
    }

    // ---- The details of the current row

    void show_row_details(ArchiveDesc& desc, size_t index)
    {
        current_row_ = index;
        CardView* view = card_view_of(desc);
        if (!view || !view->has_page(totals_page))
            return;
        std::optional<Totals> shown = read_page<Totals>(desc, totals_page);
        if (!shown)
            return;
        Totals totals = *shown;
        WorkRows rows(desc);
        DocWorkRow row = rows.at(index);
        if (program_config().extra_flags.has(ProgramConfig::ExtraFlags::customer_last_price) &&
            is_article_row(row)) {
            row.stored.internal_reference.assign_cut(last_price_text(desc, row));
            rows.put(index, row);
        }
        business::CompanySettings company = company_settings();
        totals.row_position = static_cast<int16_t>(index + 1);
        totals.row_unit.assign_cut(row.line.unit.view());
        totals.row_lots_mark = row.line.lots_mark;
        totals.row_alternative_code = row.alternative_code;
        totals.row_description = row.line.description;
        totals.row_gross = row.gross;
        totals.row_discount = row.discount;
        totals.row_net = row.net;
        totals.row_reference_cost = row.stored.reference_cost;
        totals.row_purchase_price = row.stored.purchase_price;
        totals.row_cost =
            business::multiply_amount_pair_by_quantity(company, row.stored.reference_cost, row.line.quantity);
        totals.row_margin = business::compute_discount_percent(
            business::working_half(company, totals.row_cost), business::working_half(company, row.net));
        DocumentRowStock figures = document_row_stock(company, rows.all(), row, goods_come_back());
        totals.row_stock = figures.stock;
        totals.row_customer_ordered = figures.ordered_by_customers;
        totals.row_available = figures.available;
        totals.row_supplier_ordered = figures.ordered_from_suppliers;
        totals.row_projected = figures.projected;
        totals.row_agent = row.stored.agent_code;
        totals.row_agreement = row.stored.agreement_code;
        totals.row_account = row.stored.account_code;
        totals.row_reference = row.stored.internal_reference;
        totals.row_surcharge = row.stored.surcharge_percent;
        totals.row_fixed_commission = row.stored.fixed_commission;
        totals.row_variable_commission = row.stored.variable_commission;
        write_page(*view, totals_page, totals);
        view->redisplay_page(totals_page);
        enable_lots_button(desc);
    }

    // Goods come back on a credit note: its rows add to the stock.
    static bool goods_come_back()
    {
        const std::optional<DocumentType>& type = document_state().type;
        return type && static_cast<Kind>(type->kind) == Kind::credit_note;
    }

    // "price - document date" of the customer's last sale of the article before the document's date.
    std::string last_price_text(ArchiveDesc& desc, const DocWorkRow& row)
    {
        std::optional<Header> header = read_page<Header>(desc, header_page);
        std::optional<LastPrice> last =
            header
                ? last_prices().find(row.line.article_code.view(), header->customer_code.view(), header->date)
                : std::nullopt;
        if (!last)
            return std::string(30, '.');
        char date[date_text_room] = "";
        DTFormatDate(last->date, date, date_with_separators);
        return last->unit_price.euro.text() + " - " + std::to_string(last->document_id) + " " + date;
    }

    // The details of the current row typed on the totals page go into its work row.
    Result row_detail_typed(ArchiveDesc& desc, const RecordImage& image, Tag field)
    {
        using tags = DocumentTotalsPage::tags;
        std::optional<Totals> page = read_page<Totals>(image);
        if (!page)
            return 0;
        business::CompanySettings company = company_settings();
        keep_shown_lines(desc);
        WorkRows rows(desc);
        DocWorkRow row = rows.at(current_row_);
        Result result = 0;
        bool reprice = false;
        if (field == tags::row_reference_cost) {
            row.stored.reference_cost = page->row_reference_cost;
        } else if (field == tags::row_fixed_commission) {
            row.stored.fixed_commission = page->row_fixed_commission;
        } else if (field == tags::row_variable_commission) {
            row.stored.variable_commission = page->row_variable_commission;
        } else if (field == tags::row_agreement) {
            std::optional<Header> header = read_page<Header>(desc, header_page);
            result = header ? check_framework_agreement(page->row_agreement.view(), header->date,
                                                        header->customer_code.view(), false, nullptr)
                            : Result{0};
            if (is_error_code(result))
                return result;
            row.stored.agreement_code = page->row_agreement;
            if (!page->row_agreement.empty() && is_article_row(row)) {
                FiscalDocumentRow agreed = row.stored;
                agreed.article_code = row.line.article_code;
                Reads reads;
                bool taken = take_agreement_row(agreed, agreed, reads);
                TRY(reads.error());
                if (taken) {
                    row.line.unit_price = agreed.unit_price;
                    row.line.discount = agreed.discount;
                    row.stored.reference_cost = agreed.reference_cost;
                    reprice = true;
                }
            }
        } else if (field == tags::row_surcharge) {
            row.stored.surcharge_percent = page->row_surcharge;
            reprice = true;
        } else if (field == tags::row_description) {
            row.line.description = page->row_description;
            // A description typed for an empty row makes it a descriptive row.
            if (!row_has_code(row)) {
                row.line.article_code.assign_cut(descriptive_code);
                row.flags |= DocWorkRow::filled;
            }
        } else if (field == tags::row_agent) {
            row.stored.agent_code = page->row_agent;
            int mode = static_cast<int>(company_state().status.commission_mode);
            if (!page->row_agent.empty() && (mode == 1 || mode == 2) && is_article_row(row))
                TRY(recompute_commission(desc, row));
        } else if (field == tags::row_account) {
            if (!page->row_account.empty())
                TRY(business::check_three_level_account(page->row_account.view()));
            row.stored.account_code = page->row_account;
        } else if (field == tags::row_reference) {
            row.stored.internal_reference = page->row_reference;
        } else {
            follow_money(desc);
            return 0;
        }
        if (reprice && is_article_row(row)) {
            compute_work_row(company, row, general_discount(desc));
            row.stored.fiscal_quantity = row.line.quantity;
            row.stored.fiscal_unit_price = row.stored.net_unit_price;
            TRY(recompute_commission(desc, row));
        }
        rows.put(current_row_, row);
        if (CardView* view = card_view_of(desc)) {
            show_detail_page(desc, *view, false);
            view->redisplay_page(lines_page);
        }
        show_row_details(desc, current_row_);
        follow_money(desc);
        return result;
    }

    Result recompute_commission(ArchiveDesc& desc, DocWorkRow& row)
    {
        FiscalDocumentRow priced = row.stored;
        copy_by_tag(row.line, priced);
        Reads reads;
        db::Found<Article> article = find_article_in(row.line.article_code.view(), rows_warehouse(desc));
        TRY(article.error);
        compute_row_commission(priced, article.record, reads);
        TRY(reads.error());
        row.stored.fixed_commission = priced.fixed_commission;
        row.stored.variable_commission = priced.variable_commission;
        return 0;
    }

    // ---- Showing a stored document

    void show_document(ArchiveDesc& desc, bool copy)
    {
        current_row_ = 0;
        FiscalDocument document = master(desc);
        // A copy is of no invoice.
        if (copy) {
            document.invoice_number = 0;
            document.invoice_suffix = {};
            set_master(desc, document);
        }
        DocumentState& state = document_state();
        state.flags = copy ? FlagSet<DocFlag>{} : document.flags;
        if (copy)
            state.flags.set(DocFlag::previous_year, company_state().previous_year);
        // Without its type or its customer a change could not be numbered or priced as stored: the
        // document is only shown.
        Result unread = 0;
        db::Found<DocumentType> type = find_by_code(DocumentType::by_code, document.type_code.view());
        state.type = type.record;
        show_kind_marks(desc, state.type);
        Reads reads;
        state.vat_only = causal_moves_vat_only(document.warehouse_causal_code.view(), reads);
        if (Result read = reads.error(); failed(read))
            report_generic_error(read);
        state.zone_code = document.zone_code;
        state.customer_group_code = document.customer_group_code;
        state.discount_class_id = -1;
        db::Found<CustomerSupplier> party =
            find_by_code(CustomerSupplier::by_code, document.customer_code.view());
        if (party) {
            state.forced_vat_code = party->vat_code;
            state.discount_class_id = discount_class_of(*party).id;
        }
        for (auto [read, archive] :
             {std::pair{type.error, DocumentType::tag}, {party.error, CustomerSupplier::tag}})
            if (failed(read)) {
                report_read_failure(read, archive);
                unread = read;
            }
        state.maturities = copy ? DocumentMaturities{} : stored_maturities(document);
        state.stamp_duty_worked_out = false;
        show_rows(desc, document, copy);
        follow_money(desc);
        offer_maturities(desc, document.payment_terms_code);
        loaded_summary_ = read_page<VatLines>(desc, vat_page);
        std::vector<DocWorkRow> shown_rows =
            sums_categories() ? WorkRows(desc).all() : std::vector<DocWorkRow>{};
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
            update_expenses_total(edit.page);
            update_advance_totals(edit.page);
            show_category_quantities(edit.page, shown_rows);
            show_transport(edit.page, document.transport_by);
            offer_open_item_reference(desc, edit.page);
            if (copy) {
                edit.page.number = state.type ? next_number_of_type(*state.type) : 0;
            }
        });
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
        if (CardView* view = card_view_of(desc); view && failed(unread))
            set_card_lock_message(desc, *view, msg::card_part_not_read);
    }

    // One read of each article however many rows name it: the document and its
    // rows came in the card's own request.
    void show_rows(ArchiveDesc& desc, const FiscalDocument& document, bool copy)
    {
        business::CompanySettings company = company_settings();
        std::vector<FiscalDocumentRow> stored = rows(desc);
        WorkRows rows(desc);
        std::string formula = formula_of(document.general_discount);
        std::unordered_map<std::string, std::optional<Article>> articles;
        for (size_t n = 0; n < stored.size() && n < rows.size(); ++n) {
            FiscalDocumentRow kept = stored[n];
            if (copy) {
                kept.order_id = 0;
                kept.order_row_number = 0;
                kept.order_number = 0;
            }
            std::optional<Article> article;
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

    // ---- Lots

    // The document as the header shows it now decides whether its rows keep lots.
    DocumentLotTerms lot_terms(ArchiveDesc& desc) const
    {
        FiscalDocument document = shown_master(desc);
        document.flags = document_state().flags;
        return document_lot_terms(document);
    }
    // The lots of a stored document are looked for only where its rows keep lots.
    void show_stored_lots(ArchiveDesc& desc, const FiscalDocument& document, bool copy)
    {
        lots_.clear();
        FiscalDocument shown = document;
        shown.flags = document_state().flags;
        DocumentLotTerms terms = document_lot_terms(shown);
        WorkRows rows(desc);
        std::vector<DocWorkRow> all = rows.all();
        if (document_keeps_lots(terms))
            if (Result read = lots_.read(document.header.id, all, copy); failed(read))
                report_generic_error(read);
        for (size_t n = 0; n < all.size(); ++n) {
            mark_document_row_lots(all[n], terms, lots_.at(n));
            rows.put(n, all[n]);
        }
        show_lots_column(desc, terms);
    }
    // A change of causal or date: the mark column, every row's mark and the button follow.
    void follow_lot_terms(ArchiveDesc& desc)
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
    // The row's mark shows where the company follows lots for the causal's way of moving goods.
    void show_lots_column(ArchiveDesc& desc, const DocumentLotTerms& terms = {}) const
    {
        if (CardView* view = card_view_of(desc))
            view->set_field_option(totals_page, DocumentTotalsPage::tags::row_lots_mark,
                                   cell_hidden | (document_lots_followed(terms) ? 0 : field_opt_set));
    }
    // The current row's lots, while the document can change and its rows keep lots:
    // not on a deferred invoice, nor on a delivery note an invoice has taken.
    bool row_takes_lots(ArchiveDesc& desc, const DocWorkRow& row) const
    {
        return desc.takes_changes() && is_article_row(row) && row.lot_kind == 2 &&
               master(desc).invoice_number == 0 && document_keeps_lots(lot_terms(desc));
    }
    void enable_lots_button(ArchiveDesc& desc)
    {
        WorkRows rows(desc);
        bool on = current_row_ < rows.size() && row_takes_lots(desc, rows.at(current_row_));
        send_card_control(desc, item::fiscal_document_card::lott, WEnableParts, 0,
                          on ? item::fiscal_document_card::lott_all : 0);
    }
    void open_row_lots(ArchiveDesc& desc)
    {
        keep_shown_lines(desc);
        std::vector<DocWorkRow> all = WorkRows(desc).all();
        if (current_row_ >= all.size() || !row_takes_lots(desc, all[current_row_])) {
            if (host::desktop())
                host::desktop()->beep();
            return;
        }
        lots_.open_for(desc, all, current_row_, lot_terms(desc));
    }
    // The window's lots become the row's; the mark says whether they make up its quantity.
    void take_row_lots(ArchiveDesc& desc)
    {
        size_t index = 0;
        WorkRows rows(desc);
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

    struct Marks
    {
        bool confirmed = false, invoiced = false, deferred = false, other_year = false;
    };
    static Marks marks_of(const ArchiveDesc& desc, const FiscalDocument& document)
    {
        Marks marks;
        if (desc.record_id == 0)
            return marks;
        marks.confirmed = document.flags.has(DocFlag::confirmed);
        marks.invoiced = document.invoice_number != 0;
        marks.deferred = document.flags.has(DocFlag::deferred_invoicing) && document.kind == Kind::invoice;
        marks.other_year = document.flags.has(DocFlag::previous_year) != company_state().previous_year;
        return marks;
    }
    static Marks marks_of(const ArchiveDesc& desc, const Header&)
    {
        return marks_of(desc, card_master<FiscalDocument>(desc));
    }
    static void show_marks(const ArchiveDesc& desc, Marks marks)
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
    // A delivery note is marked when an invoice took it, an invoice when it took delivery notes.
    static void show_kind_marks(const ArchiveDesc& desc, const std::optional<DocumentType>& type)
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->window_form())
            return;
        bool delivery_note = !type || type->kind == DocumentType::Kind::delivery_note;
        show_item(view->window_id(), view->window_form(), item::fiscal_document_card::fatt, delivery_note);
        show_item(view->window_id(), view->window_form(), item::fiscal_document_card::diff, !delivery_note);
    }
    // A confirmed document keeps its type, number and date, and one that went
    // into the books the causal and the earlier document it was posted with.
    static void protect_number_fields(ArchiveDesc& desc, bool protect)
    {
        for (Tag field :
             {header_tags::type_code, header_tags::number, header_tags::suffix, header_tags::date})
            lock_card_field(desc, field, protect);
        const std::optional<DocumentType>& type = document_state().type;
        bool posting = type && posts_to_books(static_cast<Kind>(type->kind));
        for (Tag field : {header_tags::accounting_causal_code, header_tags::open_item_reference})
            lock_card_field(desc, field, protect && posting);
    }

    // What the card's buttons may do with the document as it stands. A
    // document that went into the books makes its electronic invoice; while
    // it can change, rows come from receipts and descriptions; a stored one
    // prints its parcel labels.
    enum class Stage
    {
        cleared,
        new_document,
        shown,
        editing,
    };
    void enable_commands(const ArchiveDesc& desc, Stage stage) const
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->window_form())
            return;
        namespace card = item::fiscal_document_card;
        bool posted = (stage == Stage::shown || stage == Stage::editing) && posted_and_confirmed(desc);
        bool changing = stage == Stage::new_document || stage == Stage::editing;
        for (auto [button, on] :
             {std::pair{card::xbu1, posted}, std::pair{card::xbu2, changing}, std::pair{card::fasc, changing},
              std::pair{card::poss, stage == Stage::shown || stage == Stage::editing},
              std::pair{card::xbut, true}})
            enable_item(view->window_id(), view->window_form(), button, on);
    }
    static constexpr Tag margins_right{"VIMA"};
    static constexpr Tag margin_fields[] = {DocumentTotalsPage::tags::row_margin,
                                            DocumentTotalsPage::tags::row_purchase_price,
                                            DocumentTotalsPage::tags::row_reference_cost,
                                            DocumentTotalsPage::tags::row_cost,
                                            DocumentTotalsPage::tags::margin,
                                            DocumentTotalsPage::tags::total_cost};
    static void open_or_beep(Tag archive, int32_t key_number, int32_t key)
    {
        open_archive_at_record_or_beep(archive, key_number, &key, sizeof key, key != 0);
    }
    static FieldGrid* lines_grid(const ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        return view && view->window_form() ? FMGetItemGrid(view->window_form(), card_page_tag(lines_page))
                                           : nullptr;
    }

    size_t current_row_ = 0;                 // the work row the details show, from 0
    size_t kit_row_ = 0;                     // the row whose kit the kit window asks the number of
    size_t lines_taken_ = 0;                 // by the descriptive rows window, from the current row on
    bool description_pending_ = false;       // a descriptive row's code waits for its text
    std::vector<std::string> text_rows_;     // the article's text, for the rows under the one typed
    bool just_chosen_ = false;               // the code came from the alternative codes' window
    bool area_pending_ = false;              // the article typed is sold by area
    size_t area_row_ = 0;                    // the row whose base and height the window asks
    std::optional<VatLines> loaded_summary_; // the VAT summary as the document was shown
    DocumentLots lots_;                      // of the rows, by work row
};

} // namespace

const CardMaker declared_card::fiscal_document_card = made_card<FiscalDocumentCard>;

} // namespace velto
