// The card of an order from a customer: its header, its hundred rows, and
// the details of the row the caret was last on beside the order's totals.
// The order takes its number when it is confirmed; what has been delivered
// against it is the archive's work, from the documents and movements that
// name its rows. It shares its rows and most of its header's rules with the
// order to a supplier.
#include "app/cards/archive_card.h"
#include "app/cards/card_controls.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_locks.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_registry.h"
#include "app/cards/card_state.h"
#include "app/documents/document_numbers.h"
#include "app/documents/document_state.h"
#include "app/documents/order_kits.h"
#include "app/documents/row_pricing.h"
#include "app/journal/installments_dialog.h"
#include "app/orders/customer_order_print.h"
#include "app/orders/customer_order_rows.h"
#include "app/orders/order_card.h"
#include "app/orders/order_card_flows.h"
#include "app/orders/order_card_parts.h"
#include "app/orders/order_confirmation.h"
#include "app/orders/order_forecast.h"
#include "app/orders/order_fulfilment_window.h"
#include "app/orders/order_header_checks.h"
#include "app/orders/order_situation.h"
#include "app/print/address_lines.h"
#include "app/shell/articles.h"
#include "app/shell/charges.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/discount_classes.h"
#include "app/shell/form_controls.h"
#include "app/shell/grid_fields.h"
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
#include "business/charges.h"
#include "business/discount_formula.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "platform/graphics/cursors.h"
#include "platform/host/desktop.h"
#include "records/agent.h"
#include "records/agreement_row.h"
#include "records/carrier.h"
#include "records/customer_supplier.h"
#include "records/delivery_terms.h"
#include "records/discount_class.h"
#include "records/discount_code.h"
#include "records/document_type.h"
#include "records/fiscal_document.h"
#include "records/framework_agreement.h"
#include "records/payment_terms.h"
#include "records/stock_movement.h"
#include "records/warehouse_causal.h"
#include "resources/documents/document_confirmation.h"
#include "resources/documents/documents.h"
#include "resources/orders/customer_orders.h"
#include "resources/orders/supplier_orders.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "resources/shell/warehouse_messages.h"
#include "resources/tables/table_messages.h"
#include "resources/warehouse/movements.h"
#include "ui/forms/members.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"

#include <unordered_map>
#include <utility>

namespace velto {

namespace {

using Header = CustomerOrderHeaderPageBuffer;
using Lines = CustomerOrderRowLines::Buffer;
using Details = CustomerOrderDetailsPageBuffer;
using header_tags = CustomerOrderHeaderPage::tags;
using line_tags = CustomerOrderRowLines::tags;
using detail_tags = CustomerOrderDetailsPage::tags;
using WorkRows = PagedRows<CustomerOrderWorkRow>;
using OrderFlag = CustomerOrder::Flags;
using TransportBy = CustomerOrder::TransportBy;
using FulfilmentKind = Header::FulfilmentKind;
using CreditStatus = Header::CreditStatus;

constexpr int header_page = 1, lines_page = 2, details_page = 3;
constexpr Tag margins_right("VIMA");
// The windows of a fulfilment into a fiscal document and into a stock movement.
constexpr int32_t document_fulfilment_member = 203, movement_fulfilment_member = 208;
namespace card_items = item::customer_order_card;

bool delivery_forecast_on()
{
    return program_config().extra_flags.has(ProgramConfig::ExtraFlags::delivery_forecast);
}

// ---- The header's own checks

void update_advance_totals(Header& page)
{
    business::CompanySettings company = company_settings();
    page.first_advance_total = business::add_amount_pair_to(company, page.advance_invoices[0].taxable_amount,
                                                            page.advance_invoices[0].vat_amount);
    page.second_advance_total = business::add_amount_pair_to(company, page.advance_invoices[1].taxable_amount,
                                                             page.advance_invoices[1].vat_amount);
}

bool agent_from_destination()
{
    return (company_state().status.flags.bits() & 0x8) != 0;
}

Result destination_typed(const PageEdit<Header>& edit)
{
    Header& p = edit.page;
    if (is_blank(p.destination_code)) {
        destination_fields(p).clear();
        return 0;
    }
    db::Found<CustomerSupplier> party = find_by_code(CustomerSupplier::by_code, p.destination_code.view());
    if (party) {
        take_destination(p, *party);
        if (agent_from_destination())
            copy_text(p.agent_code, party->agent_code);
    }
    return party.error;
}

// The causal's transport reason, warehouses, titles and invoicing; a causal not found leaves them. One
// that does not suit the kind of document the order goes into is refused, as the document would refuse it;
// so is one, or a type, that cannot be read.
Result causal_typed(const PageEdit<Header>& edit)
{
    Header& p = edit.page;
    if (is_blank(p.warehouse_causal_code))
        return 0;
    db::Found<WarehouseCausal> causal =
        find_by_code(WarehouseCausal::by_code, p.warehouse_causal_code.view());
    if (!causal)
        return causal.error;
    if (p.fulfilment_kind != FulfilmentKind::stock_movement && !is_blank(p.document_type_code)) {
        db::Found<DocumentType> type = find_by_code(DocumentType::by_code, p.document_type_code.view());
        TRY(type.error);
        if (type)
            TRY(check_causal_for_doc_kind(static_cast<int>(type->kind), *causal));
    }
    copy_text(p.transport_reason, causal->transport_reason);
    p.exit_warehouse_code = causal->exit_warehouse_code;
    p.entry_warehouse_code = causal->entry_warehouse_code;
    p.exit_depot_code = causal->exit_depot_code;
    p.entry_depot_code = causal->entry_depot_code;
    p.to_be_invoiced = causal->to_be_invoiced;
    return 0;
}

// An earlier document's open item may be referred to only under a causal of kind 3 or more.
void lock_open_item_reference(ArchiveDesc& desc, const Header& page)
{
    if (is_blank(page.accounting_causal_code))
        return;
    int kind = get_tbcc_kind(page.accounting_causal_code.view());
    if (kind >= 0)
        lock_card_field(desc, header_tags::open_item_reference, kind < 3);
}
void lock_corrective_actions(ArchiveDesc& desc, const Header& page)
{
    lock_card_field(desc, header_tags::corrective_actions, page.review_outcome != 1);
}
void lock_document_type(ArchiveDesc& desc, const Header& page)
{
    lock_card_field(desc, header_tags::document_type_code,
                    page.fulfilment_kind == FulfilmentKind::stock_movement);
}

Result agreement_typed(const PageEdit<Header>& edit)
{
    if (is_blank(edit.page.agreement_code))
        return 0;
    return check_framework_agreement(edit.page.agreement_code.view(), edit.page.date,
                                     edit.page.customer_code.view(), false);
}

// The fiscal document of an advance invoice gives its number, date and first VAT line.
Result advance_typed(const PageEdit<Header>& edit, AdvanceInvoice& advance)
{
    TRY(take_advance_invoice(advance));
    update_advance_totals(edit.page);
    return 0;
}

constexpr PageCheck<Header> header_checks[] = {
    {header_tags::destination_code, destination_typed},
    {header_tags::warehouse_causal_code, causal_typed},
    {header_tags::agreement_code, agreement_typed},
    {header_tags::delivery_terms_code, delivery_terms_typed<Header>},
    {header_tags::by_sender, sender_typed<Header>},
    {header_tags::by_recipient, recipient_typed<Header>},
    {header_tags::carrier_name, carrier_typed<Header>},
    {header_tags::second_carrier_name, second_carrier_typed<Header>},
};

// ---- The card

// What the order from a customer is made of: its records and pages, and the
// warehouse its goods leave.
struct CustomerOrderKind
{
    using Order = CustomerOrder;
    using Row = CustomerOrderRow;
    using Header = CustomerOrderHeaderPageBuffer;
    using HeaderPage = CustomerOrderHeaderPage;
    using Lines = CustomerOrderRowLines::Buffer;
    using LinesPage = CustomerOrderRowLines;
    using Details = CustomerOrderDetailsPageBuffer;
    using Work = CustomerOrderWorkRow;
    static constexpr bool paged = false;
    static constexpr Tag confirmed_mark = card_items::conf, fulfilled_mark = card_items::evto;
    static constexpr uint32_t confirmed_bit = card_items::tcnf_bit, fulfilled_bit = card_items::tevt_bit;

    static constexpr Tag confirm_right{"COOR"};
    static constexpr bool from_supplier = false;
    static constexpr Tag description_button = card_items::xbu5;
    static constexpr Tag reference_cost_field = detail_tags::reference_cost;
    static constexpr bool makes_supplier_orders = true;
    static bool confirmed_at_save() { return company_state().status.confirm_customer_orders_on_save != 0; }
    static Result print(const Order& order, const std::vector<Row>& rows, int32_t number)
    {
        return print_customer_order(order, rows, number);
    }

    static Work cleared_row() { return cleared_customer_order_row(); }
    static void price(const business::CompanySettings& company, Work& row, std::string_view discount)
    {
        price_customer_order_row(company, row, discount);
    }
    static std::optional<Work> work_row(const business::CompanySettings& company, const Row& stored,
                                        const std::optional<Article>& article, std::string_view discount,
                                        RowCopy copy, std::string_view deposit)
    {
        return customer_order_work_row(company, stored, article, discount, copy, deposit);
    }
    static std::vector<Row> stored_rows(const business::CompanySettings& company, std::span<const Work> rows,
                                        std::string_view discount)
    {
        return stored_customer_order_rows(company, rows, discount);
    }
    template <class Of>
    static const auto& party_code(const Of& order)
    {
        return order.customer_code;
    }
    template <class Of>
    static const auto& warehouse(const Of& order)
    {
        return order.exit_warehouse_code;
    }
    template <class Of>
    static const auto& depot(const Of& order)
    {
        return order.exit_depot_code;
    }
};

// What the customer's card keeps beside what every order card does: the
// terms and the maturities worked out from them.
struct OrderState
{
    std::optional<PaymentTerms> terms;
    std::array<Installment, business::max_instalments> installments{};
    AmountPair maturities_taxable, maturities_vat; // the totals the maturities were worked out from
};

class CustomerOrderCard : public OrderCard<CustomerOrderKind>
{
public:
    // The margins' fields are hidden first: showing them again clears their
    // options, so that the shown ones are locked again after, as the page has
    // them, and the reference cost by the order card.
    void cleared(ArchiveDesc& desc) override
    {
        bool margins = get_user_right(margins_right, 1) != 0;
        for (Tag field : {detail_tags::row_margin, detail_tags::purchase_price, detail_tags::reference_cost,
                          detail_tags::row_cost, detail_tags::margin_total, detail_tags::cost_total}) {
            hide_card_field(desc, details_page, field, !margins);
            if (field != detail_tags::reference_cost)
                lock_card_field(desc, field, true, details_page);
        }
        OrderCard::cleared(desc);
        state_ = {};
    }
    void record_shown(ArchiveDesc& desc) override
    {
        OrderCard::record_shown(desc);
        show_order(desc, RowCopy::none);
    }
    void duplicated(ArchiveDesc& desc) override
    {
        OrderCard::duplicated(desc);
        show_order(desc, RowCopy::whole);
    }
    void command(ArchiveDesc& desc, Tag control, int32_t) override
    {
        if (control == card_items::xbut)
            run_confirmation(desc, false);
        else if (control == card_items::xbu5)
            open_description_lines(desc);
        else if (control == card_items::xbu3)
            open_maturities(desc);
        else if (control == card_items::xbu2)
            fulfil(desc);
        else if (control == card_items::xbu1)
            run_confirmation(desc, true);
        else if (control == card_items::xbu4)
            (void)print_order_situation(situation_title(master(desc)));
        else if (control == card_items::xbu6)
            (void)command_not_available(); // the edition's consignment-stock exchange is not built yet
    }
    void dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed) override
    {
        if (dialog == area_dialog && confirmed)
            area_given(desc);
        if (dialog == installments_dialog_tag && confirmed) {
            state_.installments = accepted_installments().table;
            desc.set(ADF_CHANGED);
            edit_page<Header>(desc, [&](const PageEdit<Header>& edit) { show_first_maturities(edit.page); });
        }
        OrderCard::dialog_closed(desc, dialog, confirmed);
    }

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field) override
    {
        if (page == header_page) {
            auto on_header = [&](auto rule) { return edit_page<Header>(desc, image, rule); };
            if (field == header_tags::type_code)
                return on_header([&](const PageEdit<Header>& edit) { return type_typed(desc, edit.page); });
            if (field == header_tags::customer_code)
                return on_header(
                    [&](const PageEdit<Header>& edit) { return customer_typed(desc, edit.page); });
            if (field == header_tags::agent_code)
                return on_header([&](const PageEdit<Header>& edit) { return agent_typed(desc, edit.page); });
            if (field == header_tags::general_discount)
                return on_header([&](const PageEdit<Header>& edit) {
                    TRY(take_general_discount(edit.page.general_discount));
                    recompute_rows(desc, edit.page);
                    apply_payment_terms(desc, edit.page);
                    return Result{0};
                });
            if (field == header_tags::payment_terms_code)
                return on_header([&](const PageEdit<Header>& edit) {
                    TRY(check_rid_payment(edit.page.payment_terms_code.view(),
                                          edit.page.customer_code.view()));
                    apply_payment_terms(desc, edit.page);
                    show_collection_charges(edit.page);
                    enable_commands(desc, desc.record_id != 0);
                    return Result{0};
                });
            if (field == header_tags::charge_expenses)
                return on_header([&](const PageEdit<Header>& edit) {
                    show_collection_charges(edit.page);
                    refresh_totals(desc, &edit.page);
                    return Result{0};
                });
            if (field == header_tags::packing_expenses || field == header_tags::transport_expenses ||
                field == header_tags::collection_expenses || field == header_tags::other_expenses)
                return on_header([&](const PageEdit<Header>& edit) {
                    update_expenses_total(edit.page);
                    refresh_totals(desc, &edit.page);
                    apply_payment_terms(desc, edit.page);
                    return Result{0};
                });
            if (field == Tag("ORN1") || field == Tag("ORN2"))
                return on_header([&](const PageEdit<Header>& edit) {
                    Result taken =
                        advance_typed(edit, edit.page.advance_invoices[field == Tag("ORN1") ? 0 : 1]);
                    refresh_totals(desc, &edit.page);
                    return taken;
                });
            if (field == Tag("ORM1") || field == Tag("ORM2") || field == Tag("ORX1") || field == Tag("ORX2"))
                return on_header([&](const PageEdit<Header>& edit) {
                    update_advance_totals(edit.page);
                    refresh_totals(desc, &edit.page);
                    return Result{0};
                });
            if (field == header_tags::carrier_code)
                return on_header([&](const PageEdit<Header>& edit) {
                    return carrier_code_typed(edit, edit.page.carrier_code, edit.page.carrier_name);
                });
            if (field == header_tags::second_carrier_code)
                return on_header([&](const PageEdit<Header>& edit) {
                    return carrier_code_typed(edit, edit.page.second_carrier_code,
                                              edit.page.second_carrier_name);
                });
            if (field == header_tags::fulfilment_kind || field == header_tags::review_outcome ||
                field == header_tags::accounting_causal_code)
                return on_header([&](const PageEdit<Header>& edit) {
                    lock_document_type(desc, edit.page);
                    lock_corrective_actions(desc, edit.page);
                    lock_open_item_reference(desc, edit.page);
                    return Result{0};
                });
        }
        if (page == details_page)
            return edit_page<Details>(desc, image, [&](const PageEdit<Details>& edit) {
                return detail_typed(desc, edit.page, field);
            });
        return OrderCard::check_field(desc, page, image, field);
    }
    Result check_before_save(ArchiveDesc& desc) override
    {
        keep_shown_lines(desc);
        std::vector<CustomerOrderWorkRow> all = WorkRows(desc).all();
        // The edition's missing cost comes first: a warning gone past on the rows would skip it.
        if (order_card_options().edition)
            TRY(check_reference_costs(all));
        TRY(check_order_rows(company_settings(), std::span<const CustomerOrderWorkRow>(all),
                             msg::entry_without_rows));
        edit_page<Header>(desc,
                          [&](const PageEdit<Header>& edit) { check_customer_credit(desc, edit.page); });
        return 0;
    }
    // Once the checks passed, a warning the user went past included, the
    // company's "confirm at save" gives the order its number.
    void before_save(ArchiveDesc& desc) override { (void)confirm_at_save(desc); }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    std::span<const PageCheck<Header>> checks() const override { return header_checks; }
    void defaults(const PageEdit<Header>& edit) override
    {
        Header& page = edit.page;
        refresh_local_status();
        page.internal_number = next_number<CustomerOrder>();
        if (is_blank(page.type_code))
            if (std::optional<DocumentType> type = first_type_of_kind(DocumentType::Kind::customer_order))
                page.type_code = type->code;
        if (!is_blank(page.type_code))
            (void)type_typed(edit.desc, page);
        if (is_blank(page.document_type_code))
            if (std::optional<DocumentType> type = first_type_of_kind(DocumentType::Kind::delivery_note))
                page.document_type_code = type->code;
        page.date = DTGetToday();
        page.fulfilment_kind = FulfilmentKind::fiscal_document;
        page.credit_status = CreditStatus::within_credit;
        page.group_orders = YesNo::yes;
        page.partial_fulfilment = YesNo::yes;
        page.extra_option = 1;
    }
    void preset(const PageEdit<Header>& edit) override
    {
        if (!edit.is_new())
            edit.page.internal_number = edit.desc.record_id;
        lock_document_type(edit.desc, edit.page);
        lock_corrective_actions(edit.desc, edit.page);
        lock_open_item_reference(edit.desc, edit.page);
    }
    void collected(ArchiveDesc& desc, CustomerOrder& order) override
    {
        if (order_.type && is_blank(order.type_code))
            order.type_code = order_.type->code;
        order.flags = order_.flags; // a new order's are none, unless it was confirmed as it was saved
        order.agreement_markers = {};
        if (order_card_options().edition)
            order.agreement_markers = agreement_markers(order, WorkRows(desc).all());
        if (std::optional<Header> header = read_page<Header>(desc, header_page))
            order.transport_by = transport_shown<TransportBy>(*header);
        if (std::optional<Details> details = read_page<Details>(desc, details_page)) {
            order.total = details->total;
            order.deposit_paid = details->deposit_paid;
            order.cash_on_delivery = details->cash_on_delivery;
            if (state_.terms && (!(details->taxable_total == state_.maturities_taxable) ||
                                 !(details->vat_total == state_.maturities_vat)))
                work_out_maturities(order.date, details->taxable_total, details->vat_total);
        }
        order.installments = state_.installments;
    }

private:
    // ---- The customer edition

    // Every priced row with VAT has its reference cost, which the edition's margins need.
    static Result check_reference_costs(std::span<const CustomerOrderWorkRow> rows)
    {
        for (const CustomerOrderWorkRow& row : rows)
            if ((row.figures.flags & OrderRowFigures::in_use) != 0 &&
                (row.figures.flags & OrderRowFigures::has_vat_code) != 0 &&
                business::is_amount_pair_nonzero(row.line.unit_price) &&
                !business::is_amount_pair_nonzero(row.stored.reference_cost))
                return msg::reference_cost_missing;
        return 0;
    }
    static FixedText<4> agreement_markers(const CustomerOrder& order,
                                          std::span<const CustomerOrderWorkRow> rows)
    {
        std::vector<std::string> codes;
        for (const CustomerOrderWorkRow& row : rows)
            if (row_has_code(row) && !is_blank(row.stored.agreement_code))
                codes.emplace_back(row.stored.agreement_code.view());
        return velto::agreement_markers(codes, [&](const std::string& code) {
            return check_framework_agreement(code, order.date, order.customer_code.view(), false) ==
                   msg::agreement_for_other_party;
        });
    }
    bool loaded_fulfilled() const
    {
        return order_.flags.has(OrderFlag::fulfilled) || order_.flags.has(OrderFlag::partly_fulfilled);
    }

    // ---- Fulfilment

    // A fulfilment already under way in its window is finished first.
    static bool fulfilment_under_way()
    {
        if (order_fulfilment_window_open())
            return true;
        for (int32_t member : {document_fulfilment_member, movement_fulfilment_member})
            if (Member* open = FMGetMember(member); open && open->window != no_window)
                return true;
        return false;
    }

    // A new stock movement, or fiscal document, for the order; with the
    // company's "propose all rows" it takes the order's open rows at once.
    void fulfil(ArchiveDesc& desc)
    {
        refresh_local_status();
        if (fulfilment_under_way()) {
            (void)ask_user(text::fulfilment_window_open, buttons::go_on);
            return;
        }
        Header header = header_of(desc);
        if (header.fulfilment_kind != FulfilmentKind::stock_movement) {
            if (save_shown_order(desc))
                (void)fulfil_customer_order(master(desc));
            return;
        }
        ArchiveDesc* movement = get_archive_desc(StockMovement::tag);
        if (!movement ||
            open_archive_window(movement->list_member, list_window_of(*movement), movement->card_member) == 0)
            return;
        (void)open_card_window(*movement);
        CardView* view = card_view_of(*movement);
        if (!view || !archive_window_hooks().tell_card)
            return;
        archive_window_hooks().tell_card(*movement, card_msg_new_record, 0);
        CardHandler* handler = find_card_handler(StockMovement::tag);
        if (!handler || movement->record_id != 0)
            return;
        // The movement is an unload by the order's causal, which decides its kind.
        auto type_in_movement = [&](Tag field, auto put) {
            edit_page<StockMovementPageBuffer>(
                *movement, [&](const PageEdit<StockMovementPageBuffer>& edit) { put(edit.page); });
            return handler->check_field(*movement, 1, view->page_image(1), field);
        };
        Result typed =
            type_in_movement(StockMovementPage::tags::causal_code, [&](StockMovementPageBuffer& page) {
                page.causal_code.assign_cut(header.warehouse_causal_code.view());
            });
        if (succeeded(typed) && company_state().status.propose_all_order_rows != 0) {
            // As the movement looks it up: by the progressive number only when the company says so.
            bool by_internal_number = company_state().status.customer_order_recall != 2;
            int32_t number = by_internal_number ? desc.record_id : header.number;
            typed = type_in_movement(StockMovementPage::tags::order_to_take,
                                     [&](StockMovementPageBuffer& page) { page.order_to_take = number; });
        }
        view->redisplay_page(1);
        if (failed(typed))
            show_message(typed);
        bool rows_taken = company_state().status.propose_all_order_rows != 0;
        if (succeeded(typed))
            (void)open_order_fulfilment_window(master(desc), false, rows_taken);
    }

    // ---- Maturities

    // The maturities the terms give for the totals as they are now, changed by hand in their window.
    void open_maturities(ArchiveDesc& desc)
    {
        std::optional<Details> details = read_page<Details>(desc, details_page);
        Header header = header_of(desc);
        if (!details || !state_.terms)
            return;
        if (!(details->taxable_total == state_.maturities_taxable) ||
            !(details->vat_total == state_.maturities_vat))
            work_out_maturities(header.date, details->taxable_total, details->vat_total);
        PresetInstallments preset;
        preset.taxable = details->taxable_total;
        preset.vat = details->vat_total;
        preset.table = state_.installments;
        update_preset_totals(company_settings(), preset);
        open_installments_dialog(desc, preset);
    }

    // ---- Header follow-ups

    Result type_typed(ArchiveDesc& desc, Header& page)
    {
        db::Found<DocumentType> type = find_by_code(DocumentType::by_code, page.type_code.view());
        if (!type)
            return type.error ? type.error : msg::table_code_not_found;
        order_.type = *type;
        if (desc.record_id == 0) {
            page.number = next_number_of_type(*type);
            page.suffix = type->suffix;
        }
        page.warehouse_causal_code = type->warehouse_causal_code;
        page.accounting_causal_code = type->accounting_causal_code;
        (void)causal_typed(PageEdit<Header>{desc, page});
        lock_open_item_reference(desc, page);
        return 0;
    }

    Result customer_typed(ArchiveDesc& desc, Header& p)
    {
        if (is_blank(p.customer_code)) {
            party_fields(p).clear();
            p.party_vat_number = {};
            p.destination_code = {};
            destination_fields(p).clear();
            order_.party_vat_code = {};
            order_.party_account = {};
            return 0;
        }
        db::Found<CustomerSupplier> found = find_by_code(CustomerSupplier::by_code, p.customer_code.view());
        if (!found)
            return found.error ? found.error : msg::code_not_found;
        const CustomerSupplier& party = *found;
        order_.party_vat_code = party.vat_code;
        if (order_card_options().edition)
            order_.party_account = party.counter_account_code;
        party_fields(p).take(party);
        copy_text(p.party_vat_number, party.vat_number);
        if (!agent_from_destination())
            copy_text(p.agent_code, party.agent_code);
        copy_text(p.payment_terms_code, party.payment_terms_code);
        copy_text(p.bank_code, party.bank_code);
        copy_text(p.company_bank_code, party.company_bank_code);
        copy_text(p.currency_code, party.currency_code);
        copy_text(p.einvoice_office_code, party.einvoice_office_code);
        p.general_discount = {};
        if (std::optional<DiscountCode> code =
                shown_record(DiscountCode::by_code, party.discount_code.view()))
            copy_text(p.general_discount, code->discount_formula);
        p.charge_expenses = party.charge_expenses;
        p.group_delivery_notes = party.group_delivery_notes;
        if (company_state().status.transport_charge_mode.bits() <= 1)
            p.transport_expenses = party.transport_expenses;
        update_expenses_total(p);
        copy_text(p.delivery_terms_code, party.delivery_terms_code);
        (void)delivery_terms_typed<Header>(PageEdit<Header>{desc, p});
        if (std::optional<Carrier> carrier = shown_record(Carrier::by_code, party.carrier_code.view())) {
            p.carrier_code = carrier->code;
            p.carrier_name.assign_cut(carrier->description.view());
            p.by_sender = {}, p.by_recipient = {};
        }
        p.price_list_number = party.price_list_number;
        p.transport_mode = static_cast<Header::TransportMode>(party.transport_mode);
        if (is_blank(p.destination_code)) {
            p.destination_code = party.code;
            take_destination(p, party);
            if (agent_from_destination())
                copy_text(p.agent_code, party.agent_code);
        }
        TRY(class_changed(desc, p, discount_class_of(party)));
        recompute_rows(desc, p);
        apply_payment_terms(desc, p);
        show_collection_charges(p);
        check_customer_credit(desc, p, &party);
        if ((company_state().status.flags.bits() & 0x4) != 0)
            return check_doc_tax_ids(party);
        return 0;
    }

    Result agent_typed(ArchiveDesc& desc, const Header& p)
    {
        if (is_blank(p.agent_code) || !find_by_code(Agent::by_code, p.agent_code.view()))
            return 0;
        WorkRows rows(desc);
        for (size_t index = 0; index < rows.size(); ++index) {
            CustomerOrderWorkRow row = rows.at(index);
            if ((row.figures.flags & OrderRowFigures::in_use) == 0 || !is_blank(row.stored.agent_code))
                continue;
            row.stored.agent_code.assign_cut(p.agent_code.view());
            TRY(compute_commissions(row));
            rows.put(index, row);
        }
        show_row_details(desc, current_row_);
        return 0;
    }

    // Over its credit, or blocked, the order waits for an authorisation; one given is never taken back here.
    void check_customer_credit(ArchiveDesc& desc, Header& p, const CustomerSupplier* given = nullptr)
    {
        if (p.credit_status == CreditStatus::authorised)
            return;
        std::optional<CustomerSupplier> read;
        if (!given) {
            db::Found<CustomerSupplier> found =
                find_by_code(CustomerSupplier::by_code, p.customer_code.view());
            if (failed(found.error)) {
                // A customer whose credit cannot be read is not one within it: the order waits.
                report_read_failure(found.error, CustomerSupplier::tag);
                p.credit_status = CreditStatus::to_authorise;
                return;
            }
            read = found.record;
        }
        const CustomerSupplier* party = given ? given : (read ? &*read : nullptr);
        if (!party) {
            p.credit_status = CreditStatus::within_credit;
            return;
        }
        if (party->credit_rating == CustomerSupplier::CreditRating::blocked) {
            p.credit_status = CreditStatus::to_authorise;
            return;
        }
        if (business::working_half(company_settings(), party->credit_limit).is_zero()) {
            p.credit_status = CreditStatus::within_credit;
            return;
        }
        business::CompanySettings company = company_settings();
        AmountPair left =
            business::subtract_amount_pair_from(company, party->credit_limit, party->open_items_exposure);
        left = business::subtract_amount_pair_from(company, left, party->bills_exposure);
        left = business::subtract_amount_pair_from(company, left, party->uninvoiced_exposure);
        std::optional<Details> details = read_page<Details>(desc, details_page);
        if (details)
            left = business::subtract_amount_pair_from(company, left, details->total);
        p.credit_status = business::working_half(company, left) < Amount{} ? CreditStatus::to_authorise
                                                                           : CreditStatus::within_credit;
    }

    // The terms' discount is the order's when it has none; the maturities follow the totals.
    void apply_payment_terms(ArchiveDesc& desc, Header& p)
    {
        state_.terms.reset();
        state_.installments = {};
        if (is_blank(p.payment_terms_code)) {
            show_first_maturities(p);
            return;
        }
        db::Found<PaymentTerms> terms = find_by_code(PaymentTerms::by_code, p.payment_terms_code.view());
        if (!terms) {
            if (failed(terms.error))
                report_read_failure(terms.error, PaymentTerms::tag); // no maturities from terms unread
            show_first_maturities(p);
            return;
        }
        state_.terms = *terms;
        if (!is_blank(terms->discount_formula) && is_blank(p.general_discount)) {
            copy_text(p.general_discount, terms->discount_formula);
            recompute_rows(desc, p);
        }
        if (std::optional<Details> details = read_page<Details>(desc, details_page))
            work_out_maturities(p.date, details->taxable_total, details->vat_total);
        show_first_maturities(p);
    }
    void work_out_maturities(DayNumber date, const AmountPair& taxable, const AmountPair& vat)
    {
        state_.maturities_taxable = taxable;
        state_.maturities_vat = vat;
        state_.installments = state_.terms ? compute_installment_table(date, taxable, vat, *state_.terms)
                                           : std::array<Installment, business::max_instalments>{};
    }
    // The maturities follow the totals while the terms work them out.
    void refresh_maturities(ArchiveDesc& desc)
    {
        std::optional<Details> details = read_page<Details>(desc, details_page);
        if (!state_.terms || !details)
            return;
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
            work_out_maturities(edit.page.date, details->taxable_total, details->vat_total);
            show_first_maturities(edit.page);
        });
    }
    void show_first_maturities(Header& p) const
    {
        p.first_due_date = state_.installments[0].due_date;
        p.first_due_amount = state_.installments[0].amount;
        p.second_due_date = state_.installments[1].due_date;
        p.second_due_amount = state_.installments[1].amount;
        p.third_due_date = state_.installments[2].due_date;
        p.third_due_amount = state_.installments[2].amount;
    }
    void show_collection_charges(Header& p) const
    {
        AmountPair charges{};
        if (state_.terms)
            if (std::optional<AmountPair> due = business::compute_collection_charges(
                    company_settings(), static_cast<int>(state_.terms->payment_kind),
                    static_cast<int>(state_.terms->installment_count), static_cast<int>(p.charge_expenses)))
                charges = *due;
        p.collection_expenses = charges;
        update_expenses_total(p);
    }

    // ---- Rows

    Result line_typed(ArchiveDesc& desc, Lines& lines, size_t row, Tag field) override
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
            text_rows_pending_.clear();
            bool emptied = !row_has_code(work);
            result = article_typed(desc, work);
            // With a reader the caret waits at the top for the next reading.
            if (emptied && scanner_mode())
                GRSetNextFieldStep(0);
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
                    work = cleared_customer_order_row();
                    CustomerOrderWorkRow same = rows.at(counted);
                    same.line = lines[counted];
                    same.line.quantity = business::add_quantity_to(company, same.line.quantity, one);
                    price_customer_order_row(company, same, general_discount(desc));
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
            if (!row_has_code(work) && !is_blank(work.line.description)) {
                work.line.article_code.assign_cut(descriptive_order_code);
                work.figures.flags |= OrderRowFigures::in_use;
                work.figures.article_id = -1;
            }
            copy_text(work.stored.description, work.line.description);
        } else if (field == line_tags::delivery_date) {
            Header header = header_of(desc);
            if (!work.line.delivery_date.is_null() && work.line.delivery_date < header.date)
                result = msg::delivery_before_order;
        } else if (field == line_tags::discount)
            result = take_row_discount(work.line.discount);
        price_customer_order_row(company, work, general_discount(desc));
        if (field != line_tags::description && field != line_tags::delivery_date)
            TRY(compute_commissions(work));
        update_remaining(company, work);
        lines[row] = work.line;
        rows.put(row, work);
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
        if (ask_area)
            ask_area_of(desc, row);
        return result;
    }

    // ---- Quantities by area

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
        CustomerOrderWorkRow row = rows.at(area_row_);
        Header header = header_of(desc);
        db::Found<Article> article =
            find_article_in(row.line.article_code.view(), header.exit_warehouse_code);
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
            area_replaced_ = true;
            typed = article_typed(desc, row);
            area_pending_ = false;
            area_replaced_ = false;
        }
        if (!outcome.quantity.is_zero())
            row.line.quantity = outcome.quantity;
        if (succeeded(typed) && !row.line.quantity.is_zero())
            typed = quantity_typed(desc, row);
        price_customer_order_row(company, row, general_discount(desc));
        if (Result commissions = compute_commissions(row); failed(commissions))
            return report_generic_error(commissions); // the row stays as it was
        update_remaining(company, row);
        rows.put(area_row_, row);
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
        if (failed(typed))
            show_message(typed);
    }

    Result quantity_typed(ArchiveDesc&, CustomerOrderWorkRow& row)
    {
        if (is_descriptive_row(row) && !row.line.quantity.is_zero())
            return msg::quantity_on_descriptive_row;
        if (!is_article_row(row) || row.line.quantity.is_zero())
            return 0;
        const Quantity& minimum = row.figures.minimum_quantity;
        if (!minimum.is_zero() && row.line.quantity < minimum &&
            ask_user(text::below_minimum_sale, buttons::no_yes) == 0)
            row.line.quantity = minimum;
        if (delivery_forecast_on())
            TRY(forecast_order_row_delivery(row.line.article_code.view(), row.line.quantity,
                                            row.figures.stock, row.figures.ordered_by_customers,
                                            row.line.delivery_date));
        return 0;
    }

    static bool scanner_mode()
    {
        return company_state().status.barcode_options.has(SystemStatus::BarcodeOptions::scanner);
    }

    // The pending text lines as descriptive rows under row `at`, the rows page being `lines`.
    void place_text_rows(ArchiveDesc& desc, Lines& lines, size_t at)
    {
        std::vector<std::string> text = std::move(text_rows_pending_);
        text_rows_pending_.clear();
        if (Result fitted = insert_text_rows(desc, lines, at, text); failed(fitted))
            show_message(fitted);
    }
    void chosen_article_placed(ArchiveDesc& desc, size_t index) override
    {
        WorkRows rows(desc);
        bool ask_area = std::exchange(area_pending_, false);
        if (!is_article_row(rows.at(index)))
            return;
        std::optional<Lines> lines = read_page<Lines>(desc, lines_page);
        if (!text_rows_pending_.empty() && lines) {
            for (size_t n = 0; n < lines->size() && n < rows.size(); ++n)
                (*lines)[n] = rows.at(n).line;
            place_text_rows(desc, *lines, index);
        }
        // Chosen or typed, an article sold by area asks its measures.
        if (ask_area)
            ask_area_of(desc, index);
    }

    // The row is priced as a document's row of the same article would be: the
    // promotion or the price list, the customer's class, the agreement; then
    // it keeps the article's agent, accounts, costs and stock figures.
    Result fill_from_article(ArchiveDesc& desc, CustomerOrderWorkRow& row, const Article& article,
                             const Header& header) override
    {
        business::CompanySettings company = company_settings();
        RowPricingContext context;
        context.price_list_number = header.price_list_number;
        context.currency_code = header.currency_code;
        context.customer_code = header.customer_code;
        context.agent_code = header.agent_code;
        context.agreement_code = header.agreement_code;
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
        if (!business::is_amount_pair_nonzero(kept.reference_cost))
            kept.reference_cost = article_reference_cost(company, article);
        take_customer_order_article(company, filled, article, header.exit_depot_code.stored());
        filled.figures.flags = OrderRowFigures::in_use;
        if (!is_blank(kept.vat_code))
            filled.figures.flags |= OrderRowFigures::has_vat_code;
        filled.figures.loaded_article_id = row.figures.loaded_article_id;
        filled.figures.loaded_quantity = row.figures.loaded_quantity;
        price_customer_order_row(company, filled, general_discount(desc));
        update_remaining(company, filled);
        row = filled;
        return 0;
    }

    // What a row of the article is measured against without an agreement:
    // its active supplier's price, else the year's average cost.
    static AmountPair article_reference_cost(const business::CompanySettings& company, const Article& article)
    {
        AmountPair cost = active_supplier(article).purchase_price;
        if (!business::is_amount_pair_nonzero(cost))
            cost = business::compute_average_cost(company, article.stock[0], business::with_initial_stock);
        return cost;
    }

    // The row's commissions by the company's rule, worked out on it as on a
    // document's row; a read that failed leaves them as they were.
    [[nodiscard]] static Result compute_commissions(CustomerOrderWorkRow& row)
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

    // What the header works out of the rows, where the company asks it to:
    // packages and weight, and the transport charged by article or by bracket.
    void follow_rows(ArchiveDesc& desc)
    {
        const SystemStatus& status = company_state().status;
        uint16_t charge = status.transport_charge_mode.bits();
        bool by_article = (charge & 0x2) != 0, by_bracket = (charge & 0x4) != 0;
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
                update_expenses_total(page);
            }
        });
    }
    static AmountPair transport_charge(const business::CompanySettings& company,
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

    void article_filled(CustomerOrderWorkRow&, const Article& article) override
    {
        text_rows_pending_ = article_text_lines(article);
        area_pending_ = asks_area(article);
    }

    // ---- The details page

    Result detail_typed(ArchiveDesc& desc, Details& page, Tag field)
    {
        business::CompanySettings company = company_settings();
        WorkRows rows(desc);
        CustomerOrderWorkRow row = rows.at(current_row_);
        Result result = 0;
        if (field == detail_tags::surcharge)
            row.stored.surcharge_percent = page.surcharge;
        else if (field == detail_tags::vat_code) {
            row.stored.vat_code = page.vat_code;
            bool coded = !is_blank(page.vat_code);
            row.stored.vat_rate = coded ? get_vat_rate(page.vat_code.view()) : Percent{};
            row.figures.flags =
                coded ? (row.figures.flags | OrderRowFigures::has_vat_code)
                      : (row.figures.flags & static_cast<uint16_t>(~OrderRowFigures::has_vat_code));
        } else if (field == detail_tags::full_description) {
            copy_text(row.stored.description, page.full_description);
            copy_text(row.line.description, page.full_description);
            if (!row_has_code(row) && !is_blank(page.full_description)) {
                row.line.article_code.assign_cut(descriptive_order_code);
                row.figures.flags |= OrderRowFigures::in_use;
                row.figures.article_id = -1;
            }
        } else if (field == detail_tags::agreement_code) {
            Header header = header_of(desc);
            if (!is_blank(page.agreement_code)) {
                if (order_card_options().edition && loaded_fulfilled())
                    return msg::order_fulfilled;
                result = check_framework_agreement(page.agreement_code.view(), header.date,
                                                   header.customer_code.view(), false);
                if (is_error_code(result) == 0) {
                    row.stored.agreement_code = page.agreement_code;
                    if (is_article_row(row)) {
                        FiscalDocumentRow typed{};
                        typed.article_code = row.line.article_code;
                        typed.agreement_code = page.agreement_code;
                        Reads reads;
                        bool taken = take_agreement_row(typed, typed, reads);
                        TRY(reads.error());
                        if (!taken)
                            result = msg::article_not_in_agreement;
                        else {
                            if (business::is_amount_pair_nonzero(typed.unit_price))
                                row.line.unit_price = typed.unit_price;
                            if (!is_blank(typed.discount))
                                copy_text(row.line.discount, typed.discount);
                            row.stored.reference_cost = typed.reference_cost;
                        }
                    }
                }
            } else {
                row.stored.agreement_code = {};
                row.stored.reference_cost = {};
                if (is_article_row(row)) {
                    db::Found<Article> article =
                        find_article_in(row.line.article_code.view(), header.exit_warehouse_code);
                    TRY(article.error);
                    if (article)
                        row.stored.reference_cost = article_reference_cost(company, *article);
                }
            }
        } else if (field == detail_tags::not_fulfillable)
            row.stored.cancelled_quantity = page.not_fulfillable;
        else if (field == detail_tags::internal_reference)
            row.stored.internal_reference = page.internal_reference;
        else if (field == detail_tags::fixed_commission)
            row.stored.fixed_commission = page.fixed_commission;
        else if (field == detail_tags::variable_commission)
            row.stored.variable_commission = page.variable_commission;
        else if (field == detail_tags::reference_cost)
            row.stored.reference_cost = page.reference_cost;
        else if (field == detail_tags::agent_code) {
            row.stored.agent_code = page.agent_code;
            int mode = company_state().status.commission_mode;
            if (!is_blank(page.agent_code) && (mode == 1 || mode == 2))
                TRY(compute_commissions(row));
        } else if (field == detail_tags::account_code) {
            if (!is_blank(page.account_code) &&
                failed(business::check_three_level_account(page.account_code.view())))
                return msg::not_a_three_level_account;
            copy_text(row.stored.account_code, page.account_code);
        }
        price_customer_order_row(company, row, general_discount(desc));
        if (field == detail_tags::surcharge || field == detail_tags::vat_code ||
            field == detail_tags::agreement_code)
            TRY(compute_commissions(row));
        update_remaining(company, row);
        rows.put(current_row_, row);
        show_line(desc, current_row_, row);
        refresh_totals(desc);
        refresh_maturities(desc);
        show_row_details(desc, current_row_);
        if (std::optional<Details> shown = read_page<Details>(desc, details_page))
            page = *shown;
        return result;
    }

    void show_row_details(ArchiveDesc& desc, size_t index) override
    {
        current_row_ = index;
        std::optional<Details> shown = read_page<Details>(desc, details_page);
        if (!shown)
            return;
        Details page = *shown;
        std::vector<CustomerOrderWorkRow> all = WorkRows(desc).all();
        if (index >= all.size())
            return;
        business::CompanySettings company = company_settings();
        const CustomerOrderWorkRow& row = all[index];
        page.row_position = static_cast<int16_t>(index + 1);
        page.alternative_code = row.figures.alternative_code;
        page.full_description.assign_cut(row.stored.description.view());
        page.agent_code = row.stored.agent_code;
        page.fixed_commission = row.stored.fixed_commission;
        page.variable_commission = row.stored.variable_commission;
        page.row_gross = row.figures.gross;
        page.row_net = row.figures.net;
        page.internal_reference = row.stored.internal_reference;
        page.agreement_code = row.stored.agreement_code;
        page.reference_cost = row.stored.reference_cost;
        page.purchase_price = row.stored.purchase_price;
        page.row_cost =
            business::multiply_amount_pair_by_quantity(company, row.stored.reference_cost, row.line.quantity);
        page.row_margin = business::compute_discount_percent(
            business::working_half(company, page.row_cost), business::working_half(company, row.figures.net));
        page.surcharge = row.stored.surcharge_percent;
        copy_text(page.account_code, row.stored.account_code);
        page.vat_code = row.stored.vat_code;
        page.not_fulfillable = row.stored.cancelled_quantity;
        page.row_fulfilled = row.line.fulfilled_quantity;
        CustomerOrderStock stock = customer_order_row_stock(company, all, index);
        page.available = stock.available;
        page.free = stock.free;
        page.ordered_by_customers = stock.ordered_by_customers;
        page.ordered_from_suppliers = stock.ordered_from_suppliers;
        page.projected = stock.projected;
        write_page(desc, details_page, page);
    }

    void refresh_totals(ArchiveDesc& desc, const Header* given = nullptr) override
    {
        std::optional<Details> shown = read_page<Details>(desc, details_page);
        if (!shown)
            return;
        business::CompanySettings company = company_settings();
        Header header = given ? *given : header_of(desc);
        std::vector<CustomerOrderWorkRow> all = WorkRows(desc).all();
        business::OrderMoney money =
            customer_order_money(all, header.general_discount.view(), header.expenses_total);
        AmountPair cost{};
        for (const CustomerOrderWorkRow& row : all)
            if (summary_row_of(row).row.vat_code != FixedText<4>{})
                cost =
                    business::add_amount_pair_to(company, cost,
                                                 business::multiply_amount_pair_by_quantity(
                                                     company, row.stored.reference_cost, row.line.quantity));
        Details page = *shown;
        page.expenses_total = header.expenses_total;
        page.fulfilled_quantity = money.totals.fulfilled_quantity;
        page.fulfilled_value = money.totals.fulfilled_amount;
        page.remaining_quantity = money.totals.remaining_quantity;
        page.remaining_value = money.totals.remaining_amount;
        page.taxable_total = money.taxable;
        page.vat_total = money.vat;
        page.total = money.total;
        page.cost_total = cost;
        page.margin_total = business::compute_discount_percent(
            business::working_half(company, cost), business::working_half(company, money.taxable));
        page.advances =
            business::add_amount_pair_to(company, header.first_advance_total, header.second_advance_total);
        page.still_to_pay = business::subtract_amount_pair_from(
            company, business::subtract_amount_pair_from(company, money.total, page.advances),
            page.deposit_paid);
        write_page(desc, details_page, page);
    }

    // ---- Showing a stored order

    void show_order(ArchiveDesc& desc, RowCopy copy)
    {
        CustomerOrder order = master(desc);
        take_shown_order(order, copy);
        db::Found<PaymentTerms> terms = find_by_code(PaymentTerms::by_code, order.payment_terms_code.view());
        order_.keep_unread(terms.error, PaymentTerms::tag);
        state_.terms = terms.record;
        state_.installments = order.installments;
        show_rows(desc, order, copy);
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
            Header& page = edit.page;
            // The expenses total is the four expenses, never the stamp duty the order also keeps.
            update_expenses_total(page);
            update_advance_totals(page);
            show_first_maturities(page);
            show_transport_marks(page, order.transport_by);
            page.internal_number = copy == RowCopy::none ? desc.record_id : next_number<CustomerOrder>();
            if (copy != RowCopy::none && order_.type)
                page.number = next_number_of_type(*order_.type);
        });
        edit_page<Details>(desc, details_page, [&](const PageEdit<Details>& edit) {
            edit.page.stamp_duty = order.stamp_duty;
            edit.page.deposit_paid = order.deposit_paid;
            edit.page.cash_on_delivery = order.cash_on_delivery;
        });
        refresh_totals(desc);
        if (std::optional<Details> details = read_page<Details>(desc, details_page)) {
            state_.maturities_taxable = details->taxable_total;
            state_.maturities_vat = details->vat_total;
        }
        show_row_details(desc, 0);
        show_state(desc, copy);
    }

    // "Conferma" while a stored order is not confirmed; "Evasione" until it is fulfilled; the situation once
    // stored.
    void enable_commands(const ArchiveDesc& desc, bool stored) const override
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->window_form())
            return;
        bool confirmed = order_.flags.has(OrderFlag::confirmed);
        bool fulfilled = order_.flags.has(OrderFlag::fulfilled);
        enable_item(view->window_id(), view->window_form(), card_items::xbut, stored && !confirmed);
        enable_item(view->window_id(), view->window_form(), card_items::xbu2, stored && !fulfilled);
        enable_item(view->window_id(), view->window_form(), card_items::xbu4, stored);
        show_item(view->window_id(), view->window_form(), card_items::xbu6, order_card_options().edition);
        bool by_hand = state_.terms && state_.terms->interval_kind == PaymentTerms::IntervalKind::custom;
        enable_item(view->window_id(), view->window_form(), card_items::xbu3, by_hand);
    }

    // A kit's components also take their commissions.
    void reprice_taken_row(const business::CompanySettings& company, CustomerOrderWorkRow& row,
                           std::string_view discount) override
    {
        price_customer_order_row(company, row, discount);
        if (Result commissions = compute_commissions(row); failed(commissions))
            report_generic_error(commissions);
        update_remaining(company, row);
    }
    void rows_changed(ArchiveDesc& desc) override { follow_rows(desc); }
    // The text written, the row's unit comes next.
    void description_lines_placed(ArchiveDesc& desc) override
    {
        CardView* view = card_view_of(desc);
        if (!view)
            return;
        auto field = static_cast<int32_t>(current_row_ * CustomerOrderRowLines::fields_per_row +
                                          CustomerOrderRowLines::unit);
        focus_grid_field(view->window_id(), view->window_form(), card_page_tag(lines_page), field);
    }
    void totals_changed(ArchiveDesc& desc) override { refresh_maturities(desc); }

    OrderState state_;
    std::vector<std::string> text_rows_pending_; // the article's lines to follow its row
    static constexpr Tag area_dialog{"SAMU"};
    bool area_pending_ = false;  // the article typed is sold by area
    bool area_replaced_ = false; // its code is the substitute a small area sent the row to
    size_t area_row_ = 0;
};

} // namespace

const CardMaker declared_card::customer_order_card = made_card<CustomerOrderCard>;

} // namespace velto
