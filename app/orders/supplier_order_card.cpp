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
#include "app/orders/order_card.h"
#include "app/orders/order_card_flows.h"
#include "app/orders/order_card_parts.h"
#include "app/orders/order_confirmation.h"
#include "app/orders/order_header_checks.h"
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
#include "app/shell/discount_classes.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/shell/text_questions.h"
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
#include "records/vat_code.h"
#include "records/warehouse_causal.h"
#include "resources/documents/document_confirmation.h"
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

// The numbers by which this card asks for its pages: read_page and write_page take them, and
// check_field gets one back to tell which page a typed field belongs to.
constexpr int header_page = 1, lines_page = 2, details_page = 3;
namespace card_items = item::supplier_order_card;

// Turns the warehouse reference of the company's state into its two-character code, the high byte
// being the first character: a reference of 0x3031 gives "01".
FixedText<2> own_warehouse()
{
    FixedText<2> own;
    uint16_t ref = company_state().warehouse_ref;
    own.assign_cut(std::string{static_cast<char>(ref >> 8), static_cast<char>(ref & 0xFF)});
    return own;
}

// ---- The header's own checks

Result billing_typed(const PageEdit<Header>& edit)
{
    return billing_fields(edit.page).take_code(edit.page.billing_code.view());
}

// Fills the destination from a typed code. The second line of the name changes only when a code
// was typed and the party found has such a line of its own, so a blank one never wipes what the
// page already shows.
Result destination_typed(const PageEdit<Header>& edit)
{
    Header& p = edit.page;
    CustomerSupplier party{};
    TRY(destination_fields(p).take_code(p.destination_code.view(), &party));
    if (!is_blank(p.destination_code) && !is_blank(party.destination_name_2))
        copy_text(p.destination_name_2, party.destination_name_2);
    return 0;
}

// Run when the causal is typed and also by type_typed, with the causal the document type brings. A
// blank code is accepted and changes nothing.
Result causal_typed(const PageEdit<Header>& edit)
{
    Header& p = edit.page;
    if (is_blank(p.warehouse_causal_code))
        return 0;
    db::Found<WarehouseCausal> causal =
        find_by_code(WarehouseCausal::by_code, p.warehouse_causal_code.view());
    // A read that failed and a code that isn't in the table both leave `causal` empty. The
    // database's own error goes first, so that a failed read isn't reported as an unknown code.
    if (!causal)
        return causal.error ? causal.error : msg::table_code_not_found;
    // The causal's warehouses must be taken before the blank test below: the company's own
    // warehouse is only the fallback when the entry warehouse is still blank after them.
    take_causal_warehouses(p, *causal);
    if (is_blank(p.entry_warehouse_code))
        p.entry_warehouse_code = own_warehouse();
    return 0;
}

// The agreement is checked against the date and the supplier the page has at this moment, so both
// should be in place before the code is typed. No agreement at all is a valid answer.
Result agreement_typed(const PageEdit<Header>& edit)
{
    if (is_blank(edit.page.agreement_code))
        return 0;
    return check_framework_agreement(edit.page.agreement_code.view(), edit.page.date,
                                     edit.page.supplier_code.view(), true);
}

// The checks that need nothing but the header page. Type, supplier, general discount and payment
// terms are not in this table, because they also touch the card's state or its rows; check_field
// of the card takes those before it hands the rest on.
constexpr PageCheck<Header> header_checks[] = {
    {header_tags::billing_code, billing_typed},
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

// What the order to a supplier is made of: its records and pages, and the
// warehouse its goods come into.
struct SupplierOrderKind
{
    using Order = SupplierOrder;
    using Row = SupplierOrderRow;
    using HeaderPage = SupplierOrderHeaderPage;
    using LinesPage = SupplierOrderRowLines;
    using DetailsPage = SupplierOrderDetailsPage;
    using Work = SupplierOrderWorkRow;
    static constexpr bool paged = true;
    static constexpr Tag confirmed_mark = card_items::conf, fulfilled_mark = card_items::evto;
    static constexpr uint32_t confirmed_bit = card_items::tcnf_bit, fulfilled_bit = card_items::tevt_bit;

    static constexpr Tag confirm_right{"COAQ"};
    static constexpr bool from_supplier = true;
    static constexpr Tag description_button = card_items::xbu3;
    // Asked anew at each call, so a change of the company's setting counts for the next save
    // without the card being reopened.
    static bool confirmed_at_save() { return company_state().status.confirm_supplier_orders_on_save != 0; }
    static Result print(const Order& order, const std::vector<Row>& rows, int32_t number)
    {
        return print_supplier_order(order, rows, number);
    }

    // References to the supplier versions of the row functions, by which the shared order card can
    // reach them through its kind without knowing their names.
    static constexpr auto& cleared_row = cleared_supplier_order_row;
    static constexpr auto& price = price_supplier_order_row;
    static constexpr auto& work_row = supplier_order_work_row;
    static constexpr auto& stored_rows = stored_supplier_order_rows;
    // These accessors are templates so that one name serves every type with the same field, be it
    // a stored order or a page buffer. They return a reference and copy nothing, so the result
    // lives only as long as the object passed in.
    template <class Of>
    static const auto& party_code(const Of& order)
    {
        return order.supplier_code;
    }
    template <class Of>
    static const auto& warehouse(const Of& order)
    {
        return order.entry_warehouse_code;
    }
    template <class Of>
    static const auto& depot(const Of& order)
    {
        return order.entry_depot_code;
    }
};

// Adds to the shared order card what is particular to purchases: how a price is found, how
// agreements apply, and how repeated bar code readings merge. The work rows hold the whole order
// while the lines page holds only the part shown, so a change to a row has to reach both.
class SupplierOrderCard : public OrderCard<SupplierOrderKind>
{
public:
    void record_shown(ArchiveDesc& desc) override
    {
        OrderCard::record_shown(desc);
        show_order(desc, RowCopy::none);
    }
    void duplicated(ArchiveDesc& desc) override
    {
        OrderCard::duplicated(desc);
        // Ctrl is read at the moment of duplication: held, the copy is asked for with the residual
        // rows, otherwise with the rows whole.
        show_order(desc, ctrl_held() ? RowCopy::residual : RowCopy::whole);
    }
    // Another page of rows leaves the caret's old row out of sight, so the details move to the
    // first row of the page now shown.
    void page_changed(ArchiveDesc& desc) override { show_row_details(desc, first_row_shown(desc)); }
    void command(ArchiveDesc& desc, Tag control, int32_t) override
    {
        // The confirmation button and the print button share run_confirmation: the flag is false
        // here and true when print_or_transmit calls it.
        if (control == card_items::xbut)
            run_confirmation(desc, false);
        else if (control == card_items::xbu1)
            print_or_transmit(desc);
        else if (control == card_items::xbu3)
            open_description_lines(desc);
        else if (control == card_items::xbu2)
            (void)print_order_situation(situation_title(master(desc)));
        else if (control == card_items::xbu4)
            send_files(desc);
        else if (control == card_items::xbu5)
            show_availability(desc);
    }

    // Takes first the header fields whose rules change the order's state or reprice its rows.
    // Every other field, on this page or another, goes to the base class.
    Result check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field) override
    {
        if (page == header_page) {
            // Wraps a rule so that it works on the header as an editable page built from the image
            // being checked; each rule then sees the value just typed.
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
                    // The terms never refuse the field here: payment_terms_typed returns nothing,
                    // and the result is a plain zero.
                    payment_terms_typed(desc, edit.page);
                    return Result{0};
                });
        }
        return OrderCard::check_field(desc, page, image, field);
    }
    Result check_before_save(ArchiveDesc& desc) override
    {
        // The rows on screen are taken over into the work rows first. Without this step the check
        // below would run on the rows as they were before the latest typing.
        keep_shown_lines(desc);
        return check_supplier_order_rows(company_settings(), WorkRows(desc).all());
    }
    // Once the checks passed, a warning about a row included, the company's
    // "confirm at save" gives the order its number.
    void before_save(ArchiveDesc& desc) override { (void)confirm_at_save(desc); }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    std::span<const PageCheck<Header>> checks() const override { return header_checks; }
    void defaults(const PageEdit<Header>& edit) override
    {
        Header& page = edit.page;
        // The local status is refreshed before anything is proposed, since the numbers, the type
        // and the company's data that follow should rest on current settings.
        refresh_local_status();
        page.internal_number = next_number<SupplierOrder>();
        propose_first_type(page.type_code, DocumentType::Kind::supplier_order);
        // Runs the same rule as a typed type, so a new order gets its number, suffix, causal and
        // entry warehouse from the proposed one. The result is dropped on purpose of opening the
        // card: a type that is refused leaves the page to be filled by hand.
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
            // The destination name alone decides this branch. All the destination fields then come
            // from the company's delivery address, blank ones included, so that the two addresses
            // are never mixed.
            copy_text(page.destination_code, firm.destination_code);
            copy_text(page.destination_name, firm.destination_name);
            copy_text(page.destination_name_2, firm.destination_name_2);
            copy_text(page.destination_address, firm.destination_address);
            copy_text(page.destination_town, firm.destination_town);
            copy_text(page.destination_postcode, firm.destination_postcode);
            copy_text(page.destination_province, firm.destination_province);
        } else {
            // The company's own address has no destination code and no second name line to give,
            // so those two fields are left as they are.
            copy_text(page.destination_name, firm.name);
            copy_text(page.destination_address, firm.address);
            copy_text(page.destination_town, firm.town);
            copy_text(page.destination_postcode, firm.postcode);
            copy_text(page.destination_province, firm.province);
        }
    }
    void preset(const PageEdit<Header>& edit) override
    {
        // A stored order's internal number is its record id. A new one has no id yet and keeps the
        // number that defaults proposed.
        if (!edit.is_new())
            edit.page.internal_number = edit.desc.record_id;
    }
    void collected(ArchiveDesc& desc, SupplierOrder& order) override
    {
        // The type code is that of the type last accepted by type_typed or loaded with the order,
        // held in the card's state. With no type there, the order keeps the code it came with.
        if (order_.type)
            order.type_code = order_.type->code;
        order.flags = order_.flags; // a new order's are none, unless it was confirmed as it was saved
        // The means of transport is derived from several controls of the header rather than from
        // one field, so it is read here. If the page can't be read, the record keeps its value.
        if (std::optional<Header> header = read_page<Header>(desc, header_page))
            order.transport_by = transport_shown<TransportBy>(*header);
        // The stamp duty and the total are saved as the details page shows them. This is why every
        // change to rows or header has to end in refresh_totals: a stale page would store a stale
        // total.
        if (std::optional<Details> details = read_page<Details>(desc, details_page)) {
            order.stamp_duty = details->stamp_duty;
            order.total = details->total;
        }
    }

private:
    // ---- Confirmation and print

    static std::optional<db::CardOf<SupplierOrder, SupplierOrderRow>> saved_order(ArchiveDesc& desc)
    {
        // The card is saved first and the order is then read back from the database, so the caller
        // works on what is stored and not on what is on screen. An empty result means stop.
        if (!save_shown_order(desc))
            return std::nullopt;
        db::FoundCard<SupplierOrder, SupplierOrderRow> found =
            db::read_card<SupplierOrder, SupplierOrderRow>(desc.record_id);
        if (!found.card) {
            // The read can fail with an error or simply find no order; the user gets the
            // database's error in the first case and a message of its own in the second.
            show_message(found.error ? found.error : msg::order_not_stored);
            return std::nullopt;
        }
        return *found.card;
    }

    // The rows of the page shown, as the card holds them now.
    void show_availability(ArchiveDesc& desc)
    {
        WorkRows rows(desc);
        std::vector<OrderedArticle> asked;
        size_t first = first_row_shown(desc);
        // The upper bound is the smaller of the row count and the end of the page. With 130 rows
        // and the second page starting at 100, the loop runs from 100 to 129 instead of to 199.
        for (size_t n = first; n < std::min(rows.size(), first + static_cast<size_t>(rows_per_page)); ++n) {
            SupplierOrderWorkRow row = rows.at(n);
            asked.push_back({trimmed(row.line.article_code.view()), row.line.quantity});
        }
        Header header = header_of(desc);
        (void)print_order_availability(situation_title(master(desc)), asked,
                                       header.entry_warehouse_code.view());
    }

    // In the customer edition, "Stampa" with Ctrl held transmits the order as
    // stored in place of printing it; a changed card transmits nothing.
    void print_or_transmit(ArchiveDesc& desc)
    {
        // Both conditions are needed to leave the print path: without Ctrl, or in another edition,
        // the order goes through the confirmation with printing asked for.
        if (!ctrl_held() || !program_config().flags.has(ProgramConfig::Flags::customer_edition)) {
            run_confirmation(desc, true);
            return;
        }
        if (CardView* view = card_view_of(desc); view && desc.record_id != 0 && !is_card_changed(desc, *view))
            (void)command_not_available();
    }

    void send_files(ArchiveDesc& desc)
    {
        // Nothing is sent when the save or the reading back failed, as saved_order then returns no
        // order.
        if (std::optional<db::CardOf<SupplierOrder, SupplierOrderRow>> order = saved_order(desc))
            send_order_files(order->master, order->rows);
    }

    // ---- Header follow-ups

    Result type_typed(ArchiveDesc& desc, Header& page)
    {
        // The lookup and the test of the kind come before any assignment, so a refused code leaves
        // the card's type, number and causal untouched.
        db::Found<DocumentType> type = find_by_code(DocumentType::by_code, page.type_code.view());
        if (!type)
            return type.error ? type.error : msg::table_code_not_found;
        if (type->kind != DocumentType::Kind::supplier_order)
            return msg::type_not_for_supplier_orders;
        // Kept for collected, which writes this type's code into the record.
        order_.type = *type;
        // Until it is confirmed, the order shows the next number and the suffix of the type it has now.
        if (desc.record_id == 0 || !order_.flags.has(OrderFlag::confirmed)) {
            // This is only a proposal shown on the page. A stored and confirmed order skips it and
            // keeps the number it was given, even when its type is typed again.
            page.number = next_number_of_type(*type);
            page.suffix = type->suffix;
        }
        // The type's causal replaces the one on the page, blank or not. causal_typed must follow
        // to bring in its warehouses, and an unknown causal comes back as the result of the type
        // field.
        page.warehouse_causal_code = type->warehouse_causal_code;
        return causal_typed(PageEdit<Header>{desc, page});
    }

    // Carries a supplier's conditions into the header and reprices the rows. The order counts: the
    // party's conditions first, then the payment terms they may have left on the page, then the
    // discount class, and the rows only when all of these are settled.
    Result supplier_typed(ArchiveDesc& desc, Header& p)
    {
        std::optional<CustomerSupplier> named;
        // Leaves on a refused code and also when no party came of it, for then there are no
        // conditions to take over.
        if (Result typed = party_typed(p, named); typed != 0 || !named)
            return typed;
        const CustomerSupplier& party = *named;
        take_party_conditions(desc, p, party, true);
        p.transport_mode = static_cast<int16_t>(party.transport_mode);
        payment_terms_typed(desc, p);
        TRY(class_changed(desc, p, discount_class_of(party)));
        recompute_rows(desc, p);
        // Asked last, when the page and the rows already follow the new supplier, so its answer
        // decides only the result of the field.
        return tax_ids_warning(party);
    }

    // A supplier without its tax code or VAT number is let through once the user accepts.
    static Result tax_ids_warning(const CustomerSupplier& party)
    {
        // The check depends on a company option; with the option off, missing numbers raise no
        // question at all.
        if (!company_state().status.document_options.has(SystemStatus::DocumentOptions::check_tax_numbers))
            return 0;
        return check_doc_tax_ids(party);
    }

    // The terms' discount is the order's when it has none of its own.
    void payment_terms_typed(ArchiveDesc& desc, Header& p)
    {
        // A discount already on the order wins: with "5" on the page, terms that carry "2" change
        // nothing. Once copied, the terms' discount counts as the order's own too, so later terms
        // don't replace it.
        if (is_blank(p.payment_terms_code) || !is_blank(p.general_discount))
            return;
        if (std::optional<PaymentTerms> terms =
                shown_record(PaymentTerms::by_code, p.payment_terms_code.view()))
            if (!is_blank(terms->discount_formula)) {
                copy_text(p.general_discount, terms->discount_formula);
                // The general discount enters into the price of every row, so the rows are
                // recomputed, and only when it did change.
                recompute_rows(desc, p);
            }
    }

    Result general_discount_typed(ArchiveDesc& desc, Header& page)
    {
        // A formula that isn't accepted leaves here, before the rows could be repriced with it.
        TRY(take_general_discount(page.general_discount));
        recompute_rows(desc, page);
        return 0;
    }

    // ---- Rows

    Result line_typed(ArchiveDesc& desc, Lines& lines, size_t row, Tag field) override
    {
        business::CompanySettings company = company_settings();
        // The page counts its rows from zero while the work rows run through the whole order. The
        // fifth line of a page that starts at row 100 is row 104.
        size_t index = first_row_shown(desc) + row;
        WorkRows rows(desc);
        SupplierOrderWorkRow work = rows.at(index);
        // Only the visible part of the row comes from the page. The stored part and the figures,
        // such as the minimum quantity, stay as the work row has them.
        work.line = lines[row];
        Result result = 0;
        typed_row_ = index;
        if (field == line_tags::article_code) {
            // Both members are set by article_filled during article_typed. They are cleared first
            // so that what an earlier code left behind isn't taken for this one.
            filled_ = false;
            text_rows_.clear();
            // Has to be noted before article_typed runs, because that may put an article into the
            // row.
            bool emptied = !row_has_code(work);
            result = article_typed(desc, work);
            if (filled_ && adds_equal_articles())
                add_to_earlier_row(desc, lines, index, work);
            // With a reader the caret waits at the top for the next reading.
            if (emptied && adds_equal_articles())
                GRSetNextFieldStep(0);
        } else if (field == line_tags::quantity)
            result = quantity_typed(work);
        else if (field == line_tags::description) {
            (void)make_descriptive(work, work.line.description);
            // The stored part has a description of its own beside the visible one; both are set so
            // that they don't drift apart.
            copy_text(work.stored.description, work.line.description);
        } else if (field == line_tags::delivery_date)
            result = delivery_date_typed(desc, work);
        else if (field == line_tags::discount)
            result = take_row_discount(work.line.discount);
        // Runs after every field, and on a refused one too, so price and remaining quantity always
        // match what the row now holds. The remaining quantity comes after the price.
        price_supplier_order_row(company, work, general_discount(desc));
        update_remaining(company, work);
        // The page buffer and the work rows each get the result. If only one did, the next reading
        // of the other would bring the old row back.
        lines[row] = work.line;
        rows.put(index, work);
        // The text rows are placed from the article's index, so they wait until the article's own
        // row has been put back there.
        if (field == line_tags::article_code && is_article_row(work))
            place_text_rows(desc, lines, index);
        // From here on the rows are final, text rows included, so the details and the totals are
        // computed from the finished order.
        show_row_details(desc, index);
        refresh_totals(desc);
        open_pending_description(desc, index);
        return result;
    }

    // The article's text under its row, the rows page being `lines`.
    void place_text_rows(ArchiveDesc& desc, Lines& lines, size_t index)
    {
        // The lines are moved out and the member is emptied at once, so the same text can't be
        // inserted twice. The explicit clear is needed because a moved-from vector isn't
        // guaranteed to be empty.
        std::vector<std::string> text = std::move(text_rows_);
        text_rows_.clear();
        if (Result fitted = insert_text_rows(desc, lines, index, text); failed(fitted))
            show_message(fitted);
    }
    // Places the text of an article that was chosen rather than typed. No page buffer is passed in
    // here, so the lines page is read and brought up to date from the work rows before the
    // insertion.
    void chosen_article_placed(ArchiveDesc& desc, size_t index) override
    {
        WorkRows rows(desc);
        std::optional<Lines> lines = read_page<Lines>(desc, lines_page);
        if (text_rows_.empty() || !lines || !is_article_row(rows.at(index)))
            return;
        size_t first = first_row_shown(desc);
        // Stops at the end of the page or of the order, whichever comes first, since the last page
        // is usually not full.
        for (size_t n = 0; n < lines->size() && first + n < rows.size(); ++n)
            (*lines)[n] = rows.at(first + n).line;
        place_text_rows(desc, *lines, index);
    }

    Result quantity_typed(SupplierOrderWorkRow& row)
    {
        // A zero quantity is let through, as a row of text has none; only an actual amount on it
        // is refused.
        if (is_descriptive_row(row) && !row.line.quantity.is_zero())
            return msg::quantity_on_descriptive_row;
        const Quantity& minimum = row.figures.minimum_quantity;
        // With a minimum of 10 and 6 typed, the user is asked: answer 0 raises the quantity to 10,
        // any other keeps 6. A typed 0, or 10 and more, raises no question, and the field is
        // accepted either way.
        if (is_article_row(row) && !row.line.quantity.is_zero() && !minimum.is_zero() &&
            row.line.quantity < minimum && ask_user(text::below_minimum_purchase, buttons::no_yes) == 0)
            row.line.quantity = minimum;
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
        // Looks only at the rows above the typed one and stops at the first with the same code. If
        // row 0 has 3 pieces and row 5 reads the same article with 1, row 0 ends with 4 and row 5
        // is cleared.
        for (size_t earlier = 0; earlier < index; ++earlier) {
            SupplierOrderWorkRow row = rows.at(earlier);
            if (!is_article_row(row) || row.line.article_code.view() != typed.line.article_code.view())
                continue;
            business::CompanySettings company = company_settings();
            row.line.quantity = business::add_quantity_to(company, row.line.quantity, typed.line.quantity);
            // The larger quantity changes the amount and what remains of that row, so it is priced
            // again before it is put back.
            price_supplier_order_row(company, row, general_discount(desc));
            update_remaining(company, row);
            rows.put(earlier, row);
            size_t first = first_row_shown(desc);
            // The earlier row may lie on a page before the one shown. It is then changed in the
            // work rows only, as the buffer has no line for it.
            if (earlier >= first && earlier - first < lines.size())
                lines[earlier - first] = row.line;
            // The caller's row is emptied through the reference; line_typed then writes it back to
            // the page and to the work rows.
            typed = cleared_supplier_order_row();
            host::desktop()->beep();
            GRSetNextFieldStep(0);
            return;
        }
        // No earlier row has this code, so the typed row stands and the caret steps over as many
        // fields as one row has.
        GRSetNextFieldStep(SupplierOrderRowLines::fields_per_row);
    }

    // The price by the company's purchase price rule, then the promotion or
    // the price list, the supplier's discount class and the agreement.
    Result fill_from_article(ArchiveDesc& desc, SupplierOrderWorkRow& row, const Article& article,
                             const Header& header) override
    {
        // Collects failures of the reads below, which are tested at the points where a wrong price
        // could otherwise be built on them. The new row is assembled in `filled` and handed over
        // only at the end, so an early return leaves the typed row as it was.
        Reads reads;
        business::CompanySettings company = company_settings();
        SupplierOrderWorkRow filled = cleared_supplier_order_row();
        filled.line.article_code = row.line.article_code;
        copy_text(filled.line.description, article.description);
        copy_text(filled.stored.description, article.description);
        copy_text(filled.line.unit, article.unit);
        // The article numbers its suppliers from 1 to 3 and the array starts at zero. A value
        // outside is pulled to the nearest end: 0 gives the first entry, 2 the second, 7 the
        // third.
        int active = std::clamp<int>(article.active_supplier, 1, 3) - 1;
        const SupplierEntry& entry = article.suppliers[static_cast<size_t>(active)];
        // Picks the starting price and discount. With a list price of 100, a purchase price of 80
        // and a discount of "20", source 1 gives 100 less 20 and source 2 gives 80 flat. Any other
        // source gives 100 less 20, or 80 when the supplier has no discount.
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
        // Both days count as within the promotion: one from the 1st to the 10th still holds on the
        // 10th. Without a start date there is none.
        bool promotion = !article.purchase_promotion_start.is_null() &&
                         !(today < article.purchase_promotion_start) &&
                         !(article.purchase_promotion_end < today);
        // A promotion takes the place of the price list, but the discount chosen above stays on
        // the row. Without one, the price found so far is passed along to the price list lookup.
        if (promotion)
            filled.line.unit_price = article.promotional_purchase_price;
        else
            filled.line.unit_price =
                get_price_list_price(header.price_list_number, article.header.id, header.currency_code.view(),
                                     filled.line.unit_price, reads);
        TRY(reads.error());
        // Comes after promotion and price list, so a condition of the discount class overrides
        // them. A net price replaces both price and discount; a formula replaces the discount and
        // leaves the price.
        if (order_.party_has_class) {
            business::ClassAnswer answer;
            TRY(find_discount_class_price(article.code.view(), header.supplier_code.view(), answer));
            if (answer.found == business::ClassCondition::net_price) {
                filled.line.unit_price = answer.net_price;
                filled.line.discount.assign_cut(alternative_codes_offered() ? "0" : "");
            } else if (answer.found == business::ClassCondition::formula)
                filled.line.discount.assign_cut(answer.formula);
        }
        // The agreement is applied last and so has the final word on the price. With no agreement
        // on the header the lookup is skipped and the row counts as agreed.
        filled.stored.agreement_code.assign_cut(header.agreement_code.view());
        bool agreed =
            is_blank(header.agreement_code) || take_agreement_price(filled, article.code.view(), reads);
        // Tested before the question below, so that a failed read ends the filling and isn't
        // presented to the user as a missing agreement row.
        TRY(reads.error());
        if (!agreed) {
            (void)ask_user(text::agreement_row_missing, buttons::go_on);
            // The row goes on with the price already found, and drops the agreement code so that
            // it doesn't claim a price it didn't get.
            filled.stored.agreement_code = {};
        }
        filled.line.delivery_date = header.delivery_date;
        Quantity minimum = article.minimum_purchase_quantity;
        // A new row starts with the article's minimum purchase quantity, or with one piece, at the
        // company's number of decimals, when there is no minimum.
        filled.line.quantity =
            minimum.is_zero() ? Quantity::from_text("1", company.decimals.quantities) : minimum;
        // Completing the row: VAT code, surcharge, stock figures.
        filled.stored.vat_code = is_blank(order_.party_vat_code) ? article.vat_code : order_.party_vat_code;
        std::optional<VatCode> vat = reads.named(VatCode::by_code, filled.stored.vat_code.view());
        TRY(reads.error());
        // A blank or unknown code gives a rate of zero; a failed read has already left above.
        filled.stored.vat_rate = vat ? vat->rate : Percent{};
        filled.stored.surcharge_percent = article.surcharge_percent;
        take_order_article(company, filled.figures, article, minimum, header.entry_depot_code.stored());
        // Only the loaded mark is carried over from the row being replaced. Any other flag
        // belonged to the former article and is dropped.
        filled.figures.flags = OrderRowFigures::in_use | (row.figures.flags & OrderRowFigures::loaded);
        put_filled_row(desc, row, filled);
        return 0;
    }

    // The agreement's price and discount for the article; false when the agreement has no row for it
    // (a read that failed is no missing row: it stays in `reads`).
    static bool take_agreement_price(SupplierOrderWorkRow& row, std::string_view article_code, Reads& reads)
    {
        db::Found<FrameworkAgreement> agreement =
            find_by_code(FrameworkAgreement::by_code, row.stored.agreement_code.view());
        reads.keep_failure(agreement.error);
        // An agreement that isn't found, or can't be read, gives true: the price stays as it is
        // and the caller doesn't report a missing row.
        if (!agreement)
            return true;
        // The key joins the article with the id of this agreement, so a row for the same article
        // under another agreement isn't taken.
        AgreementRow::keys::by_article_code_master_id key{};
        key.article_code.assign_cut(article_code);
        key.master_id = agreement->header.id;
        db::Found<AgreementRow> agreed =
            db::find<AgreementRow>(AgreementRow::by_article_code_master_id.number, key.bytes());
        reads.keep_failure(agreed.error);
        // True if the read failed, false if the agreement just has no such row. Only the second
        // makes fill_from_article tell the user.
        if (!agreed)
            return failed(agreed.error);
        row.line.unit_price = agreed->purchase_price;
        // The discount is replaced together with the price, even by a blank one, so a discount
        // meant for another price isn't applied to the agreed one.
        copy_text(row.line.discount, agreed->purchase_discount);
        return true;
    }

    // A typed article brings its notes and extended description as rows of text, as the company asks.
    void article_filled(SupplierOrderWorkRow&, const Article& article) override
    {
        // Only notes what is to be done: the row isn't in place yet, and line_typed or
        // chosen_article_placed inserts the text once it is.
        filled_ = true;
        text_rows_ = article_text_lines(article);
    }

    // ---- The details page

    Result detail_typed(ArchiveDesc& desc, Details& page, Tag field) override
    {
        business::CompanySettings company = company_settings();
        WorkRows rows(desc);
        // The details belong to the current row, whichever page the caret left it on. This is a
        // copy, so an early return below changes nothing in the order.
        SupplierOrderWorkRow row = rows.at(current_row_);
        Result result = 0;
        if (field == detail_tags::agreement_code) {
            Header header = header_of(desc);
            if (!is_blank(page.agreement_code)) {
                result = check_framework_agreement(page.agreement_code.view(), header.date,
                                                   header.supplier_code.view(), true);
                // Another supplier's agreement is only a warning; a failed read or a date outside it is not
                // taken.
                if (result == 0 || result == msg::agreement_for_other_party) {
                    // The code is kept also when the result is the warning, which is still
                    // returned at the end for the user to see.
                    row.stored.agreement_code = page.agreement_code;
                    // Rows of text keep the code without a price. For an article the agreed price
                    // and discount are taken at once, and if the agreement has no row for it the
                    // present ones remain.
                    if (is_article_row(row)) {
                        Reads reads;
                        (void)take_agreement_price(row, row.line.article_code.view(), reads);
                        TRY(reads.error());
                    }
                }
            } else
                row.stored.agreement_code = {};
        } else
            (void)take_row_detail(row, page, field);
        // Run for each detail field, since an agreement, like other details, may change what the
        // row costs.
        price_supplier_order_row(company, row, general_discount(desc));
        detail_row_changed(desc, rows, row, page);
        return result;
    }

    void show_row_figures(Details& page, const std::vector<SupplierOrderWorkRow>& all,
                          size_t index) const override
    {
        page.row_discount = all[index].figures.discount;
        // The stock helper gets all the rows by index through two small functions, so it can weigh
        // the whole order and needs no knowledge of the card's row type.
        OrderRowStock stock = order_row_stock(
            company_settings(), all.size(), index,
            [&](size_t i) -> const OrderRowFigures& { return all[i].figures; },
            [&](size_t i) { return all[i].line.quantity; });
        page.stock = stock.stock;
        page.available = stock.available;
        page.ordered_by_customers = stock.ordered_by_customers;
        page.ordered_from_suppliers = stock.ordered_from_suppliers;
        page.future_available = stock.future;
    }

    // Passes on the header being edited, so the totals use the expenses just typed and not those
    // read from the card.
    void expenses_changed(ArchiveDesc& desc, Header& page) override { refresh_totals(desc, &page); }
    void refresh_totals(ArchiveDesc& desc, const Header* given = nullptr) override
    {
        std::optional<Details> shown = read_page<Details>(desc, details_page);
        if (!shown)
            return;
        Header header = given ? *given : header_of(desc);
        // Computed from every work row of the order, not only from the page of rows on screen.
        business::OrderMoney money = supplier_order_money(WorkRows(desc).all(), header);
        // Works on a copy of the page as shown and writes all of it back, so the fields that
        // show_money doesn't set keep their values.
        Details page = *shown;
        show_money(page, header, money);
        write_page(desc, details_page, page);
    }

    // ---- Showing a stored order

    void show_order(ArchiveDesc& desc, RowCopy copy)
    {
        SupplierOrder order = master(desc);
        // The card's state is set first, because the header and the commands shown after it depend
        // on the order's type and flags.
        take_shown_order(order, copy);
        show_rows(desc, order, copy);
        edit_page<Header>(
            desc, [&](const PageEdit<Header>& edit) { show_order_header(desc, edit.page, order, copy); });
        edit_page<Details>(desc, details_page,
                           [&](const PageEdit<Details>& edit) { edit.page.stamp_duty = order.stamp_duty; });
        // Reads rows, header and details page from the card, so it has to come after all three
        // were filled above.
        refresh_totals(desc);
        show_row_details(desc, 0);
        show_state(desc, copy);
    }

    // "Conferma" while a stored order is not confirmed; the rest once it is stored.
    void enable_commands(const ArchiveDesc& desc, bool stored) const override
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->window_form())
            return;
        bool confirmed = order_.flags.has(OrderFlag::confirmed);
        // A new order can't be confirmed by the button until it is stored, nor a confirmed one a
        // second time.
        enable_item(view->window_id(), view->window_form(), card_items::xbut, stored && !confirmed);
        enable_item(view->window_id(), view->window_form(), card_items::xbu2, stored);
        bool distributor =
            program_config().enabled_modules.has(ProgramConfig::EnabledModules::distributor_queries);
        // These two commands follow the enabled module alone. They are open on an order not yet
        // stored as well: sending files saves it first, and availability works from the rows on
        // screen.
        enable_item(view->window_id(), view->window_form(), card_items::xbu4, distributor);
        enable_item(view->window_id(), view->window_form(), card_items::xbu5, distributor);
    }

    bool filled_ = false;                // the code just typed filled its row from the article
    std::vector<std::string> text_rows_; // the lines of text that follow its row
};

} // namespace

// The class itself is hidden in the unnamed namespace; this maker is the one way for the rest of
// the program to create the card.
const CardMaker declared_card::supplier_order_card = made_card<SupplierOrderCard>;

} // namespace velto
