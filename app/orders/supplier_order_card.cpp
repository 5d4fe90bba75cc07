// The card of an order to a supplier: its header, its rows a hundred to a
// page, and the details of the row the caret was last on beside the order's
// totals. The order takes its number only when it is confirmed; what has
// been received against it is the archive's work, from the stock movements
// that name its rows.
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
#include "app/orders/order_availability.h"
#include "app/orders/order_card_flows.h"
#include "app/orders/order_card_parts.h"
#include "app/orders/order_confirmation.h"
#include "app/orders/order_situation.h"
#include "app/orders/supplier_order_files.h"
#include "app/orders/supplier_order_print.h"
#include "app/orders/supplier_order_rows.h"
#include "app/print/address_lines.h"
#include "app/shell/articles.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/counters.h"
#include "app/shell/dictionary.h"
#include "app/shell/discount_classes.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/warehouse/alternative_codes.h"
#include "app/warehouse/stock_movement_rows.h"
#include "business/discount_formula.h"
#include "database/db.h"
#include "platform/dates/dates.h"
#include "platform/graphics/cursors.h"
#include "platform/host/desktop.h"
#include "records/agreement_row.h"
#include "records/carrier.h"
#include "records/customer_supplier.h"
#include "records/delivery_terms.h"
#include "records/discount_class.h"
#include "records/discount_code.h"
#include "records/document_type.h"
#include "records/framework_agreement.h"
#include "records/payment_terms.h"
#include "records/warehouse_causal.h"
#include "resources/documents/documents.h"
#include "resources/orders/supplier_orders.h"
#include "resources/shell/messages.h"
#include "resources/shell/warehouse_messages.h"
#include "resources/tables/table_messages.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"

#include <unordered_map>

namespace velto {

namespace {

using Header = SupplierOrderHeaderPageBuffer;
using Lines = SupplierOrderRowLines::Buffer;
using Details = SupplierOrderDetailsPageBuffer;
using header_tags = SupplierOrderHeaderPage::tags;
using line_tags = SupplierOrderRowLines::tags;
using detail_tags = SupplierOrderDetailsPage::tags;
using WorkRows = PagedRows<SupplierOrderWorkRow>;
using OrderFlag = SupplierOrder::Flags;
using TransportBy = SupplierOrder::TransportBy;

constexpr int header_page = 1, lines_page = 2, details_page = 3;
constexpr Tag confirm_right("COAQ");
namespace card_items = item::supplier_order_card;

size_t first_row_shown(const ArchiveDesc& desc)
{
    return static_cast<size_t>(std::max(desc.page, 0)) * rows_per_page;
}

FixedText<2> own_warehouse()
{
    FixedText<2> own;
    uint16_t ref = company_state().warehouse_ref;
    own.assign_cut(std::string{static_cast<char>(ref >> 8), static_cast<char>(ref & 0xFF)});
    return own;
}

// ---- The header's own checks

void update_expenses_total(Header& page)
{
    business::CompanySettings company = company_settings();
    AmountPair total = business::add_amount_pair_to(company, page.packing_expenses, page.transport_expenses);
    total = business::add_amount_pair_to(company, total, page.collection_expenses);
    page.expenses_total = business::add_amount_pair_to(company, total, page.other_expenses);
}

Result billing_typed(const PageEdit<Header>& edit)
{
    Header& p = edit.page;
    PartyFields billing{p.billing_name, p.billing_name_2,   p.billing_address,
                        p.billing_town, p.billing_postcode, p.billing_province};
    return billing.take_code(p.billing_code.view());
}

Result destination_typed(const PageEdit<Header>& edit)
{
    Header& p = edit.page;
    PartyFields destination{p.destination_name, p.destination_name_2,   p.destination_address,
                            p.destination_town, p.destination_postcode, p.destination_province};
    CustomerSupplier party{};
    TRY(destination.take_code(p.destination_code.view(), &party));
    if (!is_blank(p.destination_code) && !is_blank(party.destination_name_2))
        copy_text(p.destination_name_2, party.destination_name_2);
    return 0;
}

Result causal_typed(const PageEdit<Header>& edit)
{
    Header& p = edit.page;
    if (is_blank(p.warehouse_causal_code))
        return 0;
    db::Found<WarehouseCausal> causal =
        find_by_code(WarehouseCausal::by_code, p.warehouse_causal_code.view());
    if (!causal)
        return causal.error ? causal.error : msg::table_code_not_found;
    p.exit_warehouse_code = causal->exit_warehouse_code;
    p.entry_warehouse_code = causal->entry_warehouse_code;
    p.exit_depot_code = causal->exit_depot_code;
    p.entry_depot_code = causal->entry_depot_code;
    if (is_blank(p.entry_warehouse_code))
        p.entry_warehouse_code = own_warehouse();
    return 0;
}

Result agreement_typed(const PageEdit<Header>& edit)
{
    if (is_blank(edit.page.agreement_code))
        return 0;
    return check_framework_agreement(edit.page.agreement_code.view(), edit.page.date,
                                     edit.page.supplier_code.view(), true);
}

Result delivery_terms_typed(const PageEdit<Header>& edit)
{
    if (is_blank(edit.page.delivery_terms_code))
        return 0;
    if (db::Found<DeliveryTerms> terms =
            find_by_code(DeliveryTerms::by_code, edit.page.delivery_terms_code.view()))
        edit.page.carriage_text.assign_cut(terms->description.view());
    return 0;
}

// Who carries: the sender, the recipient or a carrier, one at a time.
TransportBy transport_shown(const Header& p)
{
    if (!is_blank(p.by_sender))
        return TransportBy::sender;
    if (!is_blank(p.by_recipient))
        return TransportBy::recipient;
    if (!is_blank(p.carrier_name) || !is_blank(p.second_carrier_name))
        return TransportBy::carrier;
    return TransportBy::none;
}

// The field just left names a second party while another is set: refused.
Result transport_typed(const PageEdit<Header>& edit, bool filled)
{
    Header& p = edit.page;
    carrier_by_code(p.carrier_name);
    carrier_by_code(p.second_carrier_name);
    return transport_clash(!is_blank(p.by_sender), !is_blank(p.by_recipient),
                           !is_blank(p.carrier_name) || !is_blank(p.second_carrier_name), filled);
}

Result sender_typed(const PageEdit<Header>& edit)
{
    if (!is_blank(edit.page.by_sender))
        edit.page.by_sender.assign_cut("X");
    return transport_typed(edit, !is_blank(edit.page.by_sender));
}
Result recipient_typed(const PageEdit<Header>& edit)
{
    if (!is_blank(edit.page.by_recipient))
        edit.page.by_recipient.assign_cut("X");
    return transport_typed(edit, !is_blank(edit.page.by_recipient));
}
Result carrier_typed(const PageEdit<Header>& edit)
{
    return transport_typed(edit, !is_blank(edit.page.carrier_name));
}
Result second_carrier_typed(const PageEdit<Header>& edit)
{
    return transport_typed(edit, !is_blank(edit.page.second_carrier_name));
}

constexpr PageCheck<Header> header_checks[] = {
    {header_tags::billing_code, billing_typed},
    {header_tags::destination_code, destination_typed},
    {header_tags::warehouse_causal_code, causal_typed},
    {header_tags::agreement_code, agreement_typed},
    {header_tags::delivery_terms_code, delivery_terms_typed},
    {header_tags::by_sender, sender_typed},
    {header_tags::by_recipient, recipient_typed},
    {header_tags::carrier_name, carrier_typed},
    {header_tags::second_carrier_name, second_carrier_typed},
};

// ---- The card

struct OrderState
{
    std::optional<DocumentType> type;
    FlagSet<OrderFlag> flags;
    FixedText<4> supplier_vat_code; // the supplier's, used in place of the article's
    bool supplier_has_class = false;
    int32_t class_id = -1; // the supplier's discount class the rows were priced with; -1 none
};

class SupplierOrderCard : public ArchiveCard<SupplierOrder, Header, SupplierOrderRow>
{
public:
    CardDescription description() const override
    {
        CardDescription card = card_of_archive(SupplierOrder::tag);
        keep_paged_rows<SupplierOrderRowLine, SupplierOrderWorkRow>(card);
        card.flags |= ADF_COMPANY_QUANTITIES;
        return card;
    }

    void cleared(ArchiveDesc& desc) override
    {
        state_ = {};
        current_row_ = 0;
        show_marks(desc, false, false);
        if (CardView* view = card_view_of(desc)) {
            set_card_lock_message(desc, *view, 0);
            protect_number_fields(desc, false);
        }
    }
    void new_record(ArchiveDesc& desc, Param form) override
    {
        ArchiveCard::new_record(desc, form);
        state_.flags = {};
        enable_commands(desc, false);
        show_row_details(desc, 0);
    }
    void record_shown(ArchiveDesc& desc) override
    {
        ArchiveCard::record_shown(desc);
        show_order(desc, RowCopy::none);
    }
    void duplicated(ArchiveDesc& desc) override
    {
        ArchiveCard::duplicated(desc);
        show_order(desc, ctrl_held() ? RowCopy::residual : RowCopy::whole);
    }
    void form_collected(ArchiveDesc& desc) override
    {
        keep_shown_lines(desc);
        ArchiveCard::form_collected(desc);
        SupplierOrder order = master(desc);
        (void)set_rows(desc, stored_supplier_order_rows(company_settings(), WorkRows(desc).all(),
                                                        order.general_discount.view()));
    }
    void page_changed(ArchiveDesc& desc) override { show_row_details(desc, first_row_shown(desc)); }
    void init_row(ArchiveDesc&, unsigned char* row) override
    {
        WorkRows::fill(row, cleared_supplier_order_row());
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        SupplierOrder order = master(desc);
        set_notes_title(title, std::to_string(order.header.id), notes_date(order.date));
    }
    void command(ArchiveDesc& desc, Tag control, int32_t) override
    {
        if (control == card_items::xbut)
            run_confirmation(desc, false);
        else if (control == card_items::xbu1)
            run_confirmation(desc, true);
        else if (control == card_items::xbu3)
            open_description_lines(desc);
        else if (control == card_items::xbu2)
            (void)print_order_situation(situation_title(master(desc)));
        else if (control == card_items::xbu4)
            send_files(desc);
        else if (control == card_items::xbu5)
            show_availability(desc);
    }
    void dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed) override
    {
        if (dialog == description_dialog && confirmed && failed(apply_description_lines(desc)))
            show_message(msg::rows_do_not_fit);
        if (dialog == kit_dialog) {
            Result expanded = confirmed ? expand_kit(desc, dialog_values().answer) : clear_kit_row(desc);
            if (failed(expanded))
                show_message(expanded);
        }
    }
    // AltGr (or Alt) with "*": the number of a confirmed order opens again.
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override
    {
        if ((modifiers & (modifier_alt | modifier_right_alt)) != 0 && character == '*')
            protect_number_fields(desc, false);
    }

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field) override
    {
        if (page == header_page) {
            auto on_header = [&](auto rule) { return edit_page<Header>(desc, image, rule); };
            if (field == header_tags::type_code)
                return on_header([&](const PageEdit<Header>& edit) { return type_typed(desc, edit.page); });
            if (field == header_tags::supplier_code)
                return on_header(
                    [&](const PageEdit<Header>& edit) { return supplier_typed(desc, edit.page); });
            if (field == header_tags::general_discount)
                return on_header(
                    [&](const PageEdit<Header>& edit) { return general_discount_typed(desc, edit.page); });
            if (field == header_tags::payment_terms_code)
                return on_header([&](const PageEdit<Header>& edit) {
                    payment_terms_typed(desc, edit.page);
                    return Result{0};
                });
            if (field == header_tags::packing_expenses || field == header_tags::transport_expenses ||
                field == header_tags::collection_expenses || field == header_tags::other_expenses)
                return on_header([&](const PageEdit<Header>& edit) {
                    update_expenses_total(edit.page);
                    refresh_totals(desc, &edit.page);
                    return Result{0};
                });
        }
        if (page == details_page)
            return edit_page<Details>(desc, image, [&](const PageEdit<Details>& edit) {
                return detail_typed(desc, edit.page, field);
            });
        return ArchiveCard::check_field(desc, page, image, field);
    }
    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& image, Tag field, int32_t cell) override
    {
        if (page != lines_page)
            return check_field(desc, page, image, field);
        return row_cell_typed<Lines>(
            desc, lines_page, image, cell, SupplierOrderRowLines::fields_per_row,
            [&](Lines& lines, size_t row) { return line_typed(desc, lines, row, field); });
    }
    // A row partly received, or partly given up, keeps its code and quantity;
    // the rows of a received order keep their codes.
    void caret_moved(ArchiveDesc& desc, int page, const RecordImage&) override
    {
        FieldGrid* grid = lines_grid(desc);
        if (page != lines_page || !grid)
            return;
        int16_t field = GRGetCurrentFieldIndex(grid);
        if (field < 0)
            return;
        size_t index = first_row_shown(desc) + static_cast<size_t>(GRGetCurrentRow(grid));
        int column = field % SupplierOrderRowLines::fields_per_row;
        (void)GRSetEditLock(grid, static_cast<int16_t>(edit_lock(desc, index, column)));
        if (index != current_row_)
            show_row_details(desc, index);
    }
    Result check_before_save(ArchiveDesc& desc) override
    {
        keep_shown_lines(desc);
        TRY(check_supplier_order_rows(company_settings(), WorkRows(desc).all()));
        return confirm_at_save(desc);
    }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    std::span<const PageCheck<Header>> checks() const override { return header_checks; }
    void defaults(const PageEdit<Header>& edit) override
    {
        Header& page = edit.page;
        refresh_local_status();
        page.internal_number = next_number<SupplierOrder>();
        if (is_blank(page.type_code))
            if (std::optional<DocumentType> type = first_type_of_kind(DocumentType::Kind::supplier_order))
                page.type_code = type->code;
        if (!is_blank(page.type_code))
            (void)type_typed(edit.desc, page);
        page.date = DTGetToday();
        const Company& firm = company_state().company;
        copy_text(page.billing_name, firm.name);
        copy_text(page.billing_address, firm.address);
        copy_text(page.billing_town, firm.town);
        copy_text(page.billing_postcode, firm.postcode);
        copy_text(page.billing_province, firm.province);
        // The goods go where the company has them delivered, else to the company itself.
        if (!is_blank(firm.destination_name)) {
            copy_text(page.destination_code, firm.destination_code);
            copy_text(page.destination_name, firm.destination_name);
            copy_text(page.destination_name_2, firm.destination_name_2);
            copy_text(page.destination_address, firm.destination_address);
            copy_text(page.destination_town, firm.destination_town);
            copy_text(page.destination_postcode, firm.destination_postcode);
            copy_text(page.destination_province, firm.destination_province);
        } else {
            copy_text(page.destination_name, firm.name);
            copy_text(page.destination_address, firm.address);
            copy_text(page.destination_town, firm.town);
            copy_text(page.destination_postcode, firm.postcode);
            copy_text(page.destination_province, firm.province);
        }
    }
    void preset(const PageEdit<Header>& edit) override
    {
        if (!edit.is_new())
            edit.page.internal_number = edit.desc.record_id;
    }
    void collected(ArchiveDesc& desc, SupplierOrder& order) override
    {
        if (state_.type)
            order.type_code = state_.type->code;
        order.flags = state_.flags; // a new order's are none, unless it was confirmed as it was saved
        if (std::optional<Header> header = read_page<Header>(desc, header_page))
            order.transport_by = transport_shown(*header);
        if (std::optional<Details> details = read_page<Details>(desc, details_page)) {
            order.stamp_duty = details->stamp_duty;
            order.total = details->total;
        }
    }

private:
    // ---- Confirmation and print

    static std::optional<db::CardOf<SupplierOrder, SupplierOrderRow>> saved_order(ArchiveDesc& desc)
    {
        if (!save_shown_order(desc))
            return std::nullopt;
        db::FoundCard<SupplierOrder, SupplierOrderRow> found =
            db::read_card<SupplierOrder, SupplierOrderRow>(desc.record_id);
        if (!found.card) {
            show_message(found.error ? found.error : msg::order_not_stored);
            return std::nullopt;
        }
        return *found.card;
    }

    static OrderSituationTitle situation_title(const SupplierOrder& order)
    {
        return situation_title_of(true, order.header.id, order.number, order.date, order.supplier_code.view(),
                                  order.party_name.view());
    }

    // The rows of the page shown, as the card holds them now.
    void show_availability(ArchiveDesc& desc)
    {
        WorkRows rows(desc);
        std::vector<OrderedArticle> asked;
        size_t first = first_row_shown(desc);
        for (size_t n = first; n < std::min(rows.size(), first + static_cast<size_t>(rows_per_page)); ++n) {
            SupplierOrderWorkRow row = rows.at(n);
            asked.push_back({trimmed(row.line.article_code.view()), row.line.quantity});
        }
        Header header = header_of(desc);
        (void)print_order_availability(situation_title(master(desc)), asked,
                                       header.entry_warehouse_code.view());
    }

    void send_files(ArchiveDesc& desc)
    {
        if (std::optional<db::CardOf<SupplierOrder, SupplierOrderRow>> order = saved_order(desc))
            send_order_files(order->master, order->rows);
    }

    void run_confirmation(ArchiveDesc& desc, bool print_first)
    {
        run_order_confirmation<SupplierOrder, SupplierOrderRow>(
            desc, confirm_right, print_first,
            [](const SupplierOrder& order, const std::vector<SupplierOrderRow>& rows, int32_t number) {
                return print_supplier_order(order, rows, number);
            });
    }

    // With the company's "confirm at save", a new or unconfirmed order takes its number as it is saved.
    Result confirm_at_save(ArchiveDesc& desc)
    {
        if (company_state().status.confirm_supplier_orders_on_save == 0 ||
            state_.flags.has(OrderFlag::confirmed) || !state_.type)
            return 0;
        std::optional<Header> header = read_page<Header>(desc, header_page);
        if (!header)
            return 0;
        std::optional<int32_t> number = take_number_at_save(state_.type->code.view(), header->date);
        if (!number)
            return 0;
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) { edit.page.number = *number; });
        state_.flags.set(OrderFlag::confirmed);
        return 0;
    }

    // ---- Header follow-ups

    Result type_typed(ArchiveDesc& desc, Header& page)
    {
        db::Found<DocumentType> type = find_by_code(DocumentType::by_code, page.type_code.view());
        if (!type)
            return type.error ? type.error : msg::table_code_not_found;
        if (type->kind != DocumentType::Kind::supplier_order)
            return msg::type_not_for_supplier_orders;
        state_.type = *type;
        if (desc.record_id == 0) {
            page.number = next_number_of_type(*type);
            page.suffix = type->suffix;
        }
        page.warehouse_causal_code = type->warehouse_causal_code;
        return causal_typed(PageEdit<Header>{desc, page});
    }

    Result supplier_typed(ArchiveDesc& desc, Header& p)
    {
        if (is_blank(p.supplier_code)) {
            PartyFields{p.party_name, p.party_name_2,   p.party_address,
                        p.party_town, p.party_postcode, p.party_province}
                .clear();
            p.party_vat_number = {};
            state_.supplier_vat_code = {};
            return 0;
        }
        db::Found<CustomerSupplier> found = find_by_code(CustomerSupplier::by_code, p.supplier_code.view());
        if (!found)
            return found.error ? found.error : msg::code_not_found;
        const CustomerSupplier& party = *found;
        state_.supplier_vat_code = party.vat_code;
        PartyFields{p.party_name, p.party_name_2,   p.party_address,
                    p.party_town, p.party_postcode, p.party_province}
            .take(party);
        copy_text(p.party_vat_number, party.vat_number);
        copy_text(p.payment_terms_code, party.payment_terms_code);
        copy_text(p.bank_code, party.bank_code);
        copy_text(p.company_bank_code, party.company_bank_code);
        copy_text(p.currency_code, party.currency_code);
        p.general_discount = {};
        if (db::Found<DiscountCode> code = find_by_code(DiscountCode::by_code, party.discount_code.view()))
            copy_text(p.general_discount, code->discount_formula);
        p.charge_expenses = party.charge_expenses;
        p.transport_expenses = party.transport_expenses;
        update_expenses_total(p);
        copy_text(p.delivery_terms_code, party.delivery_terms_code);
        (void)delivery_terms_typed(PageEdit<Header>{desc, p});
        if (db::Found<Carrier> carrier = find_by_code(Carrier::by_code, party.carrier_code.view())) {
            p.carrier_name.assign_cut(carrier->description.view());
            p.by_sender = {}, p.by_recipient = {};
        }
        p.price_list_number = party.price_list_number;
        p.transport_mode = static_cast<int16_t>(party.transport_mode);
        payment_terms_typed(desc, p);
        state_.supplier_has_class = customer_has_discount_class(party.code.view());
        class_changed(desc, p, party_class_id(party));
        recompute_rows(desc, p);
        return tax_ids_warning(party);
    }

    // A supplier without its tax code or VAT number is let through once the user accepts.
    static Result tax_ids_warning(const CustomerSupplier& party)
    {
        if (!company_state().status.document_options.has(SystemStatus::DocumentOptions::check_tax_numbers))
            return 0;
        return check_doc_tax_ids(party);
    }

    // Another class, or none now: the rows take its conditions once the user agrees.
    void class_changed(ArchiveDesc& desc, const Header& header, int32_t class_id)
    {
        if (class_id == state_.class_id)
            return;
        state_.class_id = class_id;
        WorkRows rows(desc);
        std::vector<SupplierOrderWorkRow> all = rows.all();
        bool priced =
            std::any_of(all.begin(), all.end(), [](const auto& row) { return is_article_row(row); });
        if (priced &&
            ask_text(dictionary_text(text::discount_class_changed).value_or(""), buttons::no_yes) != 0)
            return;
        apply_class_to_rows(all, header.supplier_code.view(), class_id, alternative_codes_offered());
        rows.put_all(all);
        if (CardView* view = card_view_of(desc)) {
            show_detail_page(desc, *view, false);
            view->redisplay_page(lines_page);
        }
    }

    // The terms' discount is the order's when it has none of its own.
    void payment_terms_typed(ArchiveDesc& desc, Header& p)
    {
        if (is_blank(p.payment_terms_code) || !is_blank(p.general_discount))
            return;
        if (db::Found<PaymentTerms> terms = find_by_code(PaymentTerms::by_code, p.payment_terms_code.view()))
            if (!is_blank(terms->discount_formula)) {
                copy_text(p.general_discount, terms->discount_formula);
                recompute_rows(desc, p);
            }
    }

    Result general_discount_typed(ArchiveDesc& desc, Header& page)
    {
        TRY(take_general_discount(page.general_discount));
        recompute_rows(desc, page);
        return 0;
    }

    // ---- Rows

    SupplierOrderWorkRow row_at(ArchiveDesc& desc, size_t index) const { return WorkRows(desc).at(index); }

    void keep_shown_lines(ArchiveDesc& desc)
    {
        std::optional<Lines> lines = read_page<Lines>(desc, lines_page);
        if (!lines)
            return;
        WorkRows rows(desc);
        for (size_t n = 0; n < lines->size(); ++n) {
            SupplierOrderWorkRow row = rows.at(first_row_shown(desc) + n);
            row.line = (*lines)[n];
            rows.put(first_row_shown(desc) + n, row);
        }
    }

    std::string general_discount(ArchiveDesc& desc) const
    {
        std::optional<Header> header = read_page<Header>(desc, header_page);
        SupplierOrder order = master(desc);
        return std::string(
            business::formula_text(header ? header->general_discount.view() : order.general_discount.view()));
    }
    Header header_of(ArchiveDesc& desc) const
    {
        std::optional<Header> header = read_page<Header>(desc, header_page);
        return header ? *header : Header{};
    }

    Result edit_lock(ArchiveDesc& desc, size_t index, int column) const
    {
        bool fulfilled =
            state_.flags.has(OrderFlag::fulfilled) || state_.flags.has(OrderFlag::partly_fulfilled);
        return order_row_edit_lock(WorkRows(desc).at(index), column, fulfilled);
    }

    Result line_typed(ArchiveDesc& desc, Lines& lines, size_t row, Tag field)
    {
        business::CompanySettings company = company_settings();
        size_t index = first_row_shown(desc) + row;
        WorkRows rows(desc);
        SupplierOrderWorkRow work = rows.at(index);
        work.line = lines[row];
        Result result = 0;
        typed_row_ = index;
        if (field == line_tags::article_code) {
            filled_ = false;
            result = article_typed(desc, work);
            if (filled_ && adds_equal_articles())
                add_to_earlier_row(desc, lines, index, work);
        } else if (field == line_tags::quantity)
            result = quantity_typed(work);
        else if (field == line_tags::description) {
            if (!row_has_code(work) && !is_blank(work.line.description)) {
                work.line.article_code.assign_cut(descriptive_order_code);
                work.figures.flags |= OrderRowFigures::in_use;
            }
            copy_text(work.stored.description, work.line.description);
        } else if (field == line_tags::delivery_date) {
            Header header = header_of(desc);
            if (!work.line.delivery_date.is_null() && work.line.delivery_date < header.date)
                result = msg::delivery_before_order;
        } else if (field == line_tags::discount) {
            std::string formula(business::formula_text(work.line.discount.view()));
            if (!formula.empty()) {
                business::ParsedFormula parsed =
                    business::parse_discount_formula(company, formula, discount_table());
                if (failed(parsed.result))
                    result = parsed.result;
                else if (parsed.kind() == business::FormulaKind::table_entry)
                    work.line.discount.assign_cut(parsed.entry_formula);
            }
        }
        price_supplier_order_row(company, work, general_discount(desc));
        update_remaining(company, work);
        lines[row] = work.line;
        rows.put(index, work);
        show_row_details(desc, index);
        refresh_totals(desc);
        if (description_pending_) {
            description_pending_ = false;
            current_row_ = index;
            open_description_lines(desc, false);
        }
        return result;
    }

    Result quantity_typed(SupplierOrderWorkRow& row)
    {
        if (is_descriptive_row(row) && !row.line.quantity.is_zero())
            return msg::quantity_on_descriptive_row;
        const Quantity& minimum = row.figures.minimum_quantity;
        if (is_article_row(row) && !row.line.quantity.is_zero() && !minimum.is_zero() &&
            row.line.quantity < minimum &&
            ask_text(dictionary_text(text::below_minimum_purchase).value_or(""), buttons::no_yes) == 0)
            row.line.quantity = minimum;
        return 0;
    }

    Result article_typed(ArchiveDesc& desc, SupplierOrderWorkRow& row)
    {
        refresh_local_status();
        if (!row_has_code(row)) {
            row = cleared_supplier_order_row();
            return 0;
        }
        if (row.line.article_code.view().front() == '#') {
            row.line.article_code.assign_cut(descriptive_order_code);
            row.figures.flags |= OrderRowFigures::in_use;
            row.figures.article_id = -1;
            description_pending_ = true;
            return 0;
        }
        business::ArticleCode code = row.line.article_code;
        Article article{};
        if (!find_article_by_code(code, article))
            return msg::code_not_found;
        // An associated article stands for its group head, which may itself be associated.
        for (int hops = 0; article.kind == Article::Kind::associated; ++hops) {
            business::ArticleCode head = article.main_article_code;
            if (hops == 16 || !find_article_by_code(head, article))
                return msg::substitute_not_found;
            code = head;
        }
        row.line.article_code = code;
        if (article.kind == Article::Kind::kit) {
            kit_row_ = typed_row_;
            dialog_card() = &desc;
            open_card_dialog(kit_window);
            return 0;
        }
        if (!just_chosen_ && alternative_codes_offered()) {
            std::vector<Article> named = find_articles_by_alt_codes(
                article.code.view(), article.alternative_code.view(), article.barcode.view());
            if (named.size() >= 2) {
                ArchiveDesc* card = &desc;
                size_t index = typed_row_;
                return open_alternative_codes(std::move(named), [this, card, index](std::string_view chosen) {
                    take_chosen_article(*card, index, chosen);
                });
            }
        }
        just_chosen_ = false;
        Header header = header_of(desc);
        std::optional<Article> stocked = read_article_in(code.view(), header.entry_warehouse_code);
        if (!stocked)
            return msg::code_not_found;
        fill_from_article(desc, row, *stocked, header);
        filled_ = true;
        return 0;
    }

    // With a reader of bar codes every reading is one more of the article: a code
    // the order already has adds to that row, and the caret waits for the next.
    static bool adds_equal_articles()
    {
        return company_state().status.barcode_options.has(SystemStatus::BarcodeOptions::scanner);
    }
    void add_to_earlier_row(ArchiveDesc& desc, Lines& lines, size_t index, SupplierOrderWorkRow& typed)
    {
        WorkRows rows(desc);
        for (size_t earlier = 0; earlier < index; ++earlier) {
            SupplierOrderWorkRow row = rows.at(earlier);
            if (!is_article_row(row) || row.line.article_code.view() != typed.line.article_code.view())
                continue;
            business::CompanySettings company = company_settings();
            row.line.quantity = business::add_quantity_to(company, row.line.quantity, typed.line.quantity);
            price_supplier_order_row(company, row, general_discount(desc));
            update_remaining(company, row);
            rows.put(earlier, row);
            size_t first = first_row_shown(desc);
            if (earlier >= first && earlier - first < lines.size())
                lines[earlier - first] = row.line;
            typed = cleared_supplier_order_row();
            host::desktop()->beep();
            GRSetNextFieldStep(0);
            return;
        }
        GRSetNextFieldStep(SupplierOrderRowLines::fields_per_row);
    }

    static bool alternative_codes_offered() { return (program_config().offer_alternative_codes & 0x1) != 0; }

    // The article chosen among those a code names goes through the row's checks again, as if typed.
    void take_chosen_article(ArchiveDesc& desc, size_t index, std::string_view code)
    {
        just_chosen_ = true;
        WorkRows rows(desc);
        SupplierOrderWorkRow row = rows.at(index);
        row.line.article_code.assign_cut(code);
        typed_row_ = index;
        Result typed = article_typed(desc, row);
        just_chosen_ = false;
        rows.put(index, row);
        desc.set(ADF_CHANGED);
        if (CardView* view = card_view_of(desc)) {
            show_detail_page(desc, *view, false);
            view->redisplay_page(lines_page);
        }
        refresh_totals(desc);
        show_row_details(desc, index);
        if (failed(typed))
            show_message(typed);
    }

    // The price by the company's purchase price rule, then the promotion or
    // the price list, the supplier's discount class and the agreement.
    void fill_from_article(ArchiveDesc& desc, SupplierOrderWorkRow& row, const Article& article,
                           const Header& header)
    {
        business::CompanySettings company = company_settings();
        SupplierOrderWorkRow filled = cleared_supplier_order_row();
        filled.line.article_code = row.line.article_code;
        copy_text(filled.line.description, article.description);
        copy_text(filled.stored.description, article.description);
        copy_text(filled.line.unit, article.unit);
        int active = std::clamp<int>(article.active_supplier, 1, 3) - 1;
        const SupplierEntry& entry = article.suppliers[static_cast<size_t>(active)];
        switch (company_state().status.purchase_price_source) {
        case 1:
            filled.line.unit_price = article.list_price;
            filled.line.discount = entry.discount;
            break;
        case 2:
            filled.line.unit_price = entry.purchase_price;
            break;
        default:
            if (is_blank(entry.discount))
                filled.line.unit_price = entry.purchase_price;
            else {
                filled.line.unit_price = article.list_price;
                filled.line.discount = entry.discount;
            }
        }
        DayNumber today = DTGetToday();
        bool promotion = !article.purchase_promotion_start.is_null() &&
                         !(today < article.purchase_promotion_start) &&
                         !(article.purchase_promotion_end < today);
        if (promotion)
            filled.line.unit_price = article.promotional_purchase_price;
        else
            filled.line.unit_price =
                get_price_list_price(header.price_list_number, article.header.id, header.currency_code.view(),
                                     filled.line.unit_price);
        if (state_.supplier_has_class) {
            business::ClassAnswer answer =
                find_discount_class_price(article.code.view(), header.supplier_code.view());
            if (answer.found == business::ClassCondition::net_price) {
                filled.line.unit_price = answer.net_price;
                filled.line.discount.assign_cut(alternative_codes_offered() ? "0" : "");
            } else if (answer.found == business::ClassCondition::formula)
                filled.line.discount.assign_cut(answer.formula);
        }
        filled.stored.agreement_code.assign_cut(header.agreement_code.view());
        if (!is_blank(header.agreement_code) && !take_agreement_price(filled, article.code.view())) {
            (void)ask_user(Tag("NOAC"), buttons::go_on);
            filled.stored.agreement_code = {};
        }
        filled.line.delivery_date = header.delivery_date;
        Quantity minimum = article.minimum_purchase_quantity;
        filled.line.quantity =
            minimum.is_zero() ? Quantity::from_text("1", company.decimals.quantities) : minimum;
        // Completing the row: VAT code, surcharge, stock figures.
        filled.stored.vat_code =
            is_blank(state_.supplier_vat_code) ? article.vat_code : state_.supplier_vat_code;
        filled.stored.vat_rate = get_vat_rate(filled.stored.vat_code.view());
        filled.stored.surcharge_percent = article.surcharge_percent;
        take_order_article(company, filled.figures, article, minimum, header.entry_depot_code.stored());
        filled.figures.flags = OrderRowFigures::in_use;
        if (!is_blank(filled.stored.vat_code))
            filled.figures.flags |= OrderRowFigures::has_vat_code;
        filled.figures.loaded_article_id = row.figures.loaded_article_id;
        filled.figures.loaded_quantity = row.figures.loaded_quantity;
        price_supplier_order_row(company, filled, general_discount(desc));
        update_remaining(company, filled);
        row = filled;
    }

    // The agreement's price and discount for the article; false when the agreement has no row for it.
    static bool take_agreement_price(SupplierOrderWorkRow& row, std::string_view article_code)
    {
        db::Found<FrameworkAgreement> agreement =
            find_by_code(FrameworkAgreement::by_code, row.stored.agreement_code.view());
        if (!agreement)
            return true;
        AgreementRow::keys::by_article_code_master_id key{};
        key.article_code.assign_cut(article_code);
        key.master_id = agreement->header.id;
        db::Found<AgreementRow> agreed =
            db::find<AgreementRow>(AgreementRow::by_article_code_master_id.number, key.bytes());
        if (!agreed)
            return false;
        row.line.unit_price = agreed->purchase_price;
        copy_text(row.line.discount, agreed->purchase_discount);
        return true;
    }

    void recompute_rows(ArchiveDesc& desc, const Header& header)
    {
        business::CompanySettings company = company_settings();
        WorkRows rows(desc);
        std::string formula(business::formula_text(header.general_discount.view()));
        for (size_t index = 0; index < rows.size(); ++index) {
            SupplierOrderWorkRow row = rows.at(index);
            if ((row.figures.flags & OrderRowFigures::in_use) == 0)
                continue;
            price_supplier_order_row(company, row, formula);
            rows.put(index, row);
        }
        refresh_totals(desc, &header);
        show_row_details(desc, current_row_);
    }

    // ---- The details page

    Result detail_typed(ArchiveDesc& desc, Details& page, Tag field)
    {
        business::CompanySettings company = company_settings();
        WorkRows rows(desc);
        SupplierOrderWorkRow row = rows.at(current_row_);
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
            }
        } else if (field == detail_tags::agreement_code) {
            Header header = header_of(desc);
            if (!is_blank(page.agreement_code)) {
                result = check_framework_agreement(page.agreement_code.view(), header.date,
                                                   header.supplier_code.view(), true);
                if (result != msg::agreement_not_valid_on_date) {
                    row.stored.agreement_code = page.agreement_code;
                    if (is_article_row(row))
                        (void)take_agreement_price(row, row.line.article_code.view());
                }
            } else
                row.stored.agreement_code = {};
        } else if (field == detail_tags::not_fulfillable)
            row.stored.cancelled_quantity = page.not_fulfillable;
        else if (field == detail_tags::internal_reference)
            row.stored.internal_reference = page.internal_reference;
        price_supplier_order_row(company, row, general_discount(desc));
        update_remaining(company, row);
        rows.put(current_row_, row);
        show_line(desc, current_row_, row);
        refresh_totals(desc);
        show_row_details(desc, current_row_);
        if (std::optional<Details> shown = read_page<Details>(desc, details_page))
            page = *shown;
        return result;
    }

    // The row on the rows page, when its page is the one shown.
    void show_line(ArchiveDesc& desc, size_t index, const SupplierOrderWorkRow& row)
    {
        size_t first = first_row_shown(desc);
        if (index < first || index >= first + rows_per_page)
            return;
        std::optional<Lines> lines = read_page<Lines>(desc, lines_page);
        if (!lines)
            return;
        (*lines)[index - first] = row.line;
        write_page(desc, lines_page, *lines);
    }

    void show_row_details(ArchiveDesc& desc, size_t index)
    {
        current_row_ = index;
        std::optional<Details> shown = read_page<Details>(desc, details_page);
        if (!shown)
            return;
        Details page = *shown;
        std::vector<SupplierOrderWorkRow> all = WorkRows(desc).all();
        if (index >= all.size())
            return;
        const SupplierOrderWorkRow& row = all[index];
        page.row_position = static_cast<int16_t>(index + 1);
        page.alternative_code = row.figures.alternative_code;
        page.full_description.assign_cut(row.stored.description.view());
        page.row_gross = row.figures.gross;
        page.row_discount = row.figures.discount;
        page.row_net = row.figures.net;
        page.internal_reference = row.stored.internal_reference;
        page.agreement_code = row.stored.agreement_code;
        page.surcharge = row.stored.surcharge_percent;
        page.vat_code = row.stored.vat_code;
        page.not_fulfillable = row.stored.cancelled_quantity;
        page.row_fulfilled = row.line.fulfilled_quantity;
        OrderRowStock stock = order_row_stock(
            company_settings(), all.size(), index,
            [&](size_t i) -> const OrderRowFigures& { return all[i].figures; },
            [&](size_t i) { return all[i].line.quantity; });
        page.stock = stock.stock;
        page.available = stock.available;
        page.ordered_by_customers = stock.ordered_by_customers;
        page.ordered_from_suppliers = stock.ordered_from_suppliers;
        page.future_available = stock.future;
        write_page(desc, details_page, page);
    }

    void refresh_totals(ArchiveDesc& desc, const Header* given = nullptr)
    {
        std::optional<Details> shown = read_page<Details>(desc, details_page);
        if (!shown)
            return;
        Header header = given ? *given : header_of(desc);
        business::OrderMoney money = supplier_order_money(WorkRows(desc).all(), header);
        Details page = *shown;
        page.expenses_total = header.expenses_total;
        page.fulfilled_quantity = money.totals.fulfilled_quantity;
        page.fulfilled_value = money.totals.fulfilled_amount;
        page.remaining_quantity = money.totals.remaining_quantity;
        page.remaining_value = money.totals.remaining_amount;
        page.taxable_total = money.taxable;
        page.vat_total = money.vat;
        page.total = money.total;
        write_page(desc, details_page, page);
    }

    // ---- Showing a stored order

    void show_order(ArchiveDesc& desc, RowCopy copy)
    {
        current_row_ = 0;
        SupplierOrder order = master(desc);
        state_.flags = copy == RowCopy::none ? order.flags : FlagSet<OrderFlag>{};
        state_.type.reset();
        if (db::Found<DocumentType> type = find_by_code(DocumentType::by_code, order.type_code.view()))
            state_.type = *type;
        state_.supplier_vat_code = {};
        state_.supplier_has_class = false;
        state_.class_id = -1;
        if (db::Found<CustomerSupplier> party =
                find_by_code(CustomerSupplier::by_code, order.supplier_code.view())) {
            state_.supplier_vat_code = party->vat_code;
            state_.supplier_has_class = customer_has_discount_class(party->code.view());
            state_.class_id = party_class_id(*party);
        }
        show_rows(desc, order, copy);
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) {
            Header& page = edit.page;
            update_expenses_total(page);
            page.by_sender.assign_cut(order.transport_by == TransportBy::sender ? "X" : "");
            page.by_recipient.assign_cut(order.transport_by == TransportBy::recipient ? "X" : "");
            page.internal_number = copy == RowCopy::none ? desc.record_id : next_number<SupplierOrder>();
            if (copy != RowCopy::none && state_.type)
                page.number = next_number_of_type(*state_.type);
        });
        edit_page<Details>(desc,
                           [&](const PageEdit<Details>& edit) { edit.page.stamp_duty = order.stamp_duty; });
        refresh_totals(desc);
        show_row_details(desc, 0);
        bool stored = copy == RowCopy::none && desc.record_id != 0;
        bool confirmed = stored && state_.flags.has(OrderFlag::confirmed);
        show_marks(desc, confirmed, stored && state_.flags.has(OrderFlag::fulfilled));
        protect_number_fields(desc, confirmed);
        enable_commands(desc, stored);
    }

    // One read of each article however many rows name it.
    void show_rows(ArchiveDesc& desc, const SupplierOrder& order, RowCopy copy)
    {
        business::CompanySettings company = company_settings();
        std::vector<SupplierOrderRow> stored = rows(desc);
        WorkRows rows(desc);
        std::string formula(business::formula_text(order.general_discount.view()));
        std::unordered_map<std::string, std::optional<Article>> articles;
        size_t n = 0;
        for (const SupplierOrderRow& kept : stored) {
            std::optional<Article> article;
            if (!is_blank(kept.article_code) && kept.article_code.view().front() != '#') {
                std::string code(kept.article_code.view());
                auto found = articles.find(code);
                if (found == articles.end())
                    found = articles.emplace(code, read_article_in(code, order.entry_warehouse_code)).first;
                article = found->second;
            }
            std::optional<SupplierOrderWorkRow> row = supplier_order_work_row(
                company, kept, article, formula, copy, order.entry_depot_code.stored());
            if (row && n < rows.size())
                rows.put(n++, *row);
        }
        for (; n < stored.size() && n < rows.size(); ++n)
            rows.put(n, cleared_supplier_order_row());
        if (CardView* view = card_view_of(desc)) {
            show_detail_page(desc, *view, true);
            show_page_label(desc, *view);
        }
    }

    void show_marks(const ArchiveDesc& desc, bool confirmed, bool fulfilled) const
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->window_form())
            return;
        set_control_value(view->window_id(), view->window_form(), card_items::conf,
                          confirmed ? card_items::tcnf_bit : 0);
        set_control_value(view->window_id(), view->window_form(), card_items::evto,
                          fulfilled ? card_items::tevt_bit : 0);
    }
    // "Conferma" while a stored order is not confirmed; the rest once it is stored.
    void enable_commands(const ArchiveDesc& desc, bool stored) const
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->window_form())
            return;
        bool confirmed = state_.flags.has(OrderFlag::confirmed);
        enable_item(view->window_id(), view->window_form(), card_items::xbut, stored && !confirmed);
        enable_item(view->window_id(), view->window_form(), card_items::xbu2, stored);
        bool distributor =
            program_config().enabled_modules.has(ProgramConfig::EnabledModules::distributor_queries);
        enable_item(view->window_id(), view->window_form(), card_items::xbu4, distributor);
        enable_item(view->window_id(), view->window_form(), card_items::xbu5, distributor);
    }
    // A confirmed order keeps its type and number.
    static void protect_number_fields(ArchiveDesc& desc, bool protect)
    {
        for (Tag field : {header_tags::type_code, header_tags::number, header_tags::suffix})
            lock_card_field(desc, field, protect);
    }
    static FieldGrid* lines_grid(const ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        return view && view->window_form() ? FMGetItemGrid(view->window_form(), card_page_tag(lines_page))
                                           : nullptr;
    }

    // ---- Kits

    // The kit's row gives way to its components' rows, within the page of rows shown.
    Result expand_kit(ArchiveDesc& desc, const Quantity& kits)
    {
        keep_shown_lines(desc);
        std::vector<SupplierOrderWorkRow> all = WorkRows(desc).all();
        size_t first = first_row_shown(desc);
        if (kit_row_ < first || kit_row_ >= all.size())
            return 0;
        FixedText<16> kit_code = all[kit_row_].line.article_code;
        all[kit_row_] = cleared_supplier_order_row();
        size_t page_end = std::min(all.size(), first + static_cast<size_t>(rows_per_page));
        std::array<bool, rows_per_page> used{};
        for (size_t index = first; index < page_end; ++index)
            used[index - first] = row_has_code(all[index]);
        size_t current = kit_row_ - first;
        Result room =
            check_order_kit_room(kit_code, std::span<const bool>(used.data(), page_end - first), current);
        if (failed(room)) {
            put_rows(desc, all, kit_row_);
            return room;
        }
        std::vector<SupplierOrderWorkRow> filled;
        std::vector<SupplierOrderRow> kit_rows;
        TRY(order_kit_rows(kit_code, kits, kit_pricing(desc, filled), kit_rows));
        std::vector<SupplierOrderWorkRow> placed = kit_work_rows(desc, kit_rows, filled);
        place_in_page(all, first, page_end, kit_row_, placed, cleared_supplier_order_row(),
                      [](const SupplierOrderWorkRow& row) { return row_has_code(row); });
        put_rows(desc, all, kit_row_);
        return 0;
    }
    Result clear_kit_row(ArchiveDesc& desc)
    {
        keep_shown_lines(desc);
        std::vector<SupplierOrderWorkRow> all = WorkRows(desc).all();
        if (kit_row_ < all.size())
            all[kit_row_] = cleared_supplier_order_row();
        put_rows(desc, all, kit_row_);
        return 0;
    }

    // Each component is priced as if its code were typed; the kit's own prices go over that.
    OrderKitPricing<SupplierOrderRow> kit_pricing(ArchiveDesc& desc,
                                                  std::vector<SupplierOrderWorkRow>& filled)
    {
        OrderKitPricing<SupplierOrderRow> pricing;
        Header header = header_of(desc);
        pricing.fill_row = [this, &desc, &filled, header](const Article& article, SupplierOrderRow& row) {
            SupplierOrderWorkRow work = cleared_supplier_order_row();
            work.line.article_code = article.code;
            if (std::optional<Article> stocked =
                    read_article_in(article.code.view(), header.entry_warehouse_code))
                fill_from_article(desc, work, *stocked, header);
            filled.push_back(work);
            row.article_code = work.line.article_code;
            row.unit_price = work.line.unit_price;
            row.discount = work.line.discount;
        };
        pricing.list_price = [header](const Article& article) -> std::optional<AmountPair> {
            if (header.price_list_number == 0)
                return std::nullopt;
            AmountPair none{};
            AmountPair listed = get_price_list_price(header.price_list_number, article.header.id,
                                                     header.currency_code.view(), none);
            return business::is_amount_pair_nonzero(listed) ? std::optional(listed) : std::nullopt;
        };
        pricing.party_code = header.supplier_code;
        pricing.party_has_class = state_.supplier_has_class;
        pricing.net_price_with_zero_discount = alternative_codes_offered();
        return pricing;
    }

    // The work rows of the kit's rows: the components as filled, with the
    // kit's quantity, price and discount; the text rows as descriptive rows.
    std::vector<SupplierOrderWorkRow> kit_work_rows(ArchiveDesc& desc, std::span<const SupplierOrderRow> rows,
                                                    std::span<const SupplierOrderWorkRow> filled)
    {
        business::CompanySettings company = company_settings();
        std::string discount = general_discount(desc);
        return kit_order_work_rows<SupplierOrderWorkRow, SupplierOrderRow>(
            rows, filled, [&](SupplierOrderWorkRow& work) {
                price_supplier_order_row(company, work, discount);
                update_remaining(company, work);
            });
    }

    void put_rows(ArchiveDesc& desc, const std::vector<SupplierOrderWorkRow>& all, size_t current)
    {
        WorkRows(desc).put_all(all);
        desc.set(ADF_CHANGED);
        if (CardView* view = card_view_of(desc)) {
            show_detail_page(desc, *view, false);
            view->redisplay_page(lines_page);
        }
        refresh_totals(desc);
        current_row_ = current;
        show_row_details(desc, current);
    }

    static constexpr Tag kit_dialog{"HMKT"};

    // ---- The descriptive rows window

    // The current row's description, and with Ctrl the descriptive rows that follow it.
    void open_description_lines(ArchiveDesc& desc, bool from_page = true)
    {
        if (from_page)
            keep_shown_lines(desc);
        bool more = ctrl_held();
        std::vector<SupplierOrderWorkRow> all = WorkRows(desc).all();
        lines_taken_ = take_description_lines<SupplierOrderWorkRow>(all, current_row_, more, dialog_values());
        dialog_card() = &desc;
        open_card_dialog(more ? description_text_window : description_lines_window);
    }

    // The window's lines over the rows taken, more rows made below them or
    // the ones left over emptied.
    Result apply_description_lines(ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        if (!view)
            return 0;
        keep_shown_lines(desc);
        std::vector<SupplierOrderWorkRow> all = WorkRows(desc).all();
        TRY(place_description_lines<SupplierOrderWorkRow>(all, current_row_, lines_taken_, dialog_values(),
                                                          [&](std::vector<SupplierOrderWorkRow>& grown) {
                                                              if (!add_detail_page_behind(desc, *view))
                                                                  return false;
                                                              grown = WorkRows(desc).all();
                                                              return true;
                                                          }));
        WorkRows(desc).put_all(all);
        show_detail_page(desc, *view, false);
        view->redisplay_page(lines_page);
        refresh_totals(desc);
        show_row_details(desc, current_row_);
        return 0;
    }

    static constexpr Tag description_dialog{"DESC"};
    static constexpr uint32_t print_every_paper = 0xF;

    OrderState state_;
    size_t current_row_ = 0; // the work row the details show, from 0
    size_t lines_taken_ = 0; // by the descriptive rows window, from the current row on
    bool description_pending_ = false;
    size_t typed_row_ = 0;     // the row whose cell is being checked
    size_t kit_row_ = 0;       // the row whose kit the kit window asks the number of
    bool just_chosen_ = false; // its code came from the alternative codes' window
    bool filled_ = false;      // the code just typed filled its row from the article
};

} // namespace

const CardMaker declared_card::supplier_order_card = made_card<SupplierOrderCard>;

} // namespace velto
