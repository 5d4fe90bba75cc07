#pragma once
// The card of an order from a customer, whose pages have files of their own:
// the card itself, its fulfilment and a stored order shown
// (customer_order_card.cpp), the header and what its customer, terms and
// maturities bring (customer_order_header.cpp), the rows with their areas,
// articles and commissions (customer_order_lines.cpp), and the details of a
// row with the order's totals (customer_order_details.cpp).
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

namespace velto::customer_order_card {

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
namespace card_items = item::customer_order_card;

inline void update_advance_totals(Header& page)
{
    business::CompanySettings company = company_settings();
    page.first_advance_total = business::add_amount_pair_to(company, page.advance_invoices[0].taxable_amount,
                                                            page.advance_invoices[0].vat_amount);
    page.second_advance_total = business::add_amount_pair_to(company, page.advance_invoices[1].taxable_amount,
                                                             page.advance_invoices[1].vat_amount);
}

// ---- The card

// What the order from a customer is made of: its records and pages, and the
// warehouse its goods leave.
struct CustomerOrderKind
{
    using Order = CustomerOrder;
    using Row = CustomerOrderRow;
    using HeaderPage = CustomerOrderHeaderPage;
    using LinesPage = CustomerOrderRowLines;
    using DetailsPage = CustomerOrderDetailsPage;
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

    static constexpr auto& cleared_row = cleared_customer_order_row;
    static constexpr auto& price = price_customer_order_row;
    static constexpr auto& work_row = customer_order_work_row;
    static constexpr auto& stored_rows = stored_customer_order_rows;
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
    void cleared(ArchiveDesc& desc) override;
    void record_shown(ArchiveDesc& desc) override;
    void duplicated(ArchiveDesc& desc) override;
    void command(ArchiveDesc& desc, Tag control, int32_t) override;
    void dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed) override;

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field) override;
    Result check_before_save(ArchiveDesc& desc) override;
    // Once the checks passed, a warning the user went past included, the
    // company's "confirm at save" gives the order its number.
    void before_save(ArchiveDesc& desc) override { (void)confirm_at_save(desc); }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    std::span<const PageCheck<Header>> checks() const override;
    void defaults(const PageEdit<Header>& edit) override;
    void preset(const PageEdit<Header>& edit) override;
    void collected(ArchiveDesc& desc, CustomerOrder& order) override;

private:
    // ---- The customer edition

    // Every priced row with VAT has its reference cost, which the edition's margins need.
    static Result check_reference_costs(std::span<const CustomerOrderWorkRow> rows);
    static FixedText<4> agreement_markers(const CustomerOrder& order,
                                          std::span<const CustomerOrderWorkRow> rows);
    bool loaded_fulfilled() const;

    // ---- Fulfilment

    // A fulfilment already under way in its window is finished first.
    static bool fulfilment_under_way();

    // A new stock movement, or fiscal document, for the order; with the
    // company's "propose all rows" it takes the order's open rows at once.
    void fulfil(ArchiveDesc& desc);

    // ---- Maturities

    // The maturities the terms give for the totals as they are now, changed by hand in their window.
    void open_maturities(ArchiveDesc& desc);

    // ---- Header follow-ups

    Result type_typed(ArchiveDesc& desc, Header& page);

    Result customer_typed(ArchiveDesc& desc, Header& p);

    Result agent_typed(ArchiveDesc& desc, const Header& p);

    // Over its credit, or blocked, the order waits for an authorisation; one given is never taken back here.
    void check_customer_credit(ArchiveDesc& desc, Header& p, const CustomerSupplier* given = nullptr);

    // The terms' discount is the order's when it has none; the maturities follow the totals.
    void apply_payment_terms(ArchiveDesc& desc, Header& p);
    void work_out_maturities(DayNumber date, const AmountPair& taxable, const AmountPair& vat);
    // The maturities follow the totals while the terms work them out.
    void refresh_maturities(ArchiveDesc& desc);
    void show_first_maturities(Header& p) const;
    void show_collection_charges(Header& p) const;

    // ---- Rows

    Result line_typed(ArchiveDesc& desc, Lines& lines, size_t row, Tag field) override;

    // ---- Quantities by area

    void ask_area_of(ArchiveDesc& desc, size_t index);

    // The measures given: the row's quantity or its substitute, then the
    // row's figures again and the measures under it.
    void area_given(ArchiveDesc& desc);

    Result quantity_typed(ArchiveDesc&, CustomerOrderWorkRow& row);

    static bool scanner_mode();

    // The pending text lines as descriptive rows under row `at`, the rows page being `lines`.
    void place_text_rows(ArchiveDesc& desc, Lines& lines, size_t at);
    void chosen_article_placed(ArchiveDesc& desc, size_t index) override;

    // The row is priced as a document's row of the same article would be: the
    // promotion or the price list, the customer's class, the agreement; then
    // it keeps the article's agent, accounts, costs and stock figures.
    Result fill_from_article(ArchiveDesc& desc, CustomerOrderWorkRow& row, const Article& article,
                             const Header& header) override;

    // What a row of the article is measured against without an agreement:
    // its active supplier's price, else the year's average cost.
    static AmountPair article_reference_cost(const business::CompanySettings& company,
                                             const Article& article);

    // The row's commissions by the company's rule, worked out on it as on a
    // document's row; a read that failed leaves them as they were.
    [[nodiscard]] static Result compute_commissions(CustomerOrderWorkRow& row);

    // What the header works out of the rows, where the company asks it to:
    // packages and weight, and the transport charged by article or by bracket.
    void follow_rows(ArchiveDesc& desc);
    static AmountPair transport_charge(const business::CompanySettings& company,
                                       std::span<const CustomerOrderWorkRow> rows, bool by_article);

    void article_filled(CustomerOrderWorkRow&, const Article& article) override;

    // ---- The details page

    Result detail_typed(ArchiveDesc& desc, Details& page, Tag field) override;

    void show_row_figures(Details& page, const std::vector<CustomerOrderWorkRow>& all,
                          size_t index) const override;

    void refresh_totals(ArchiveDesc& desc, const Header* given = nullptr) override;
    void expenses_changed(ArchiveDesc& desc, Header& page) override
    {
        refresh_totals(desc, &page);
        apply_payment_terms(desc, page);
    }

    // ---- Showing a stored order

    void show_order(ArchiveDesc& desc, RowCopy copy);

    // "Conferma" while a stored order is not confirmed; "Evasione" until it is fulfilled; the situation once
    // stored.
    void enable_commands(const ArchiveDesc& desc, bool stored) const override;

    // A kit's components also take their commissions.
    void reprice_taken_row(const business::CompanySettings& company, CustomerOrderWorkRow& row,
                           std::string_view discount) override;
    void rows_changed(ArchiveDesc& desc) override { follow_rows(desc); }
    // The text written, the row's unit comes next.
    void description_lines_placed(ArchiveDesc& desc) override;
    void totals_changed(ArchiveDesc& desc) override { refresh_maturities(desc); }

    OrderState state_;
    std::vector<std::string> text_rows_pending_; // the article's lines to follow its row
    static constexpr Tag area_dialog{"SAMU"};
    bool area_pending_ = false;  // the article typed is sold by area
    bool area_replaced_ = false; // its code is the substitute a small area sent the row to
    size_t area_row_ = 0;
};

} // namespace velto::customer_order_card
