#pragma once
// The card of an order of either kind, written once over the kind's data: its
// records, pages, work row, marks and the warehouse its articles are read in.
// What the two kinds do alike with their rows lives here (the rows page kept
// in the work rows, the caret's locks, kits, the descriptive rows window, the
// discount class, the marks and the protected number); each card keeps the
// checks, pricing, totals and commands of its own kind.
//
// A kind gives:
//   Order, Row, HeaderPage, LinesPage (the rows page), DetailsPage, Work
//   paged              rows run past one page of the window
//   confirmed_mark, confirmed_bit, fulfilled_mark, fulfilled_bit
//   cleared_row()      an empty work row
//   price(company, work, general_discount)
//   work_row(company, stored, article, general_discount, copy, deposit)
//   stored_rows(company, rows, general_discount)
//   party_code(header), warehouse(order or header), depot(order or header)
//   description_button  the button of the descriptive rows window
// and may give:
//   reference_cost_field  a details field that AltGr with "/" opens, where the program asks it
//   makes_supplier_orders AltGr with "=" makes supplier orders of the order, in the customer edition

#include "app/cards/archive_card.h"
#include "app/cards/card_controls.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_locks.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_state.h"
#include "app/cards/card_titles.h"
#include "app/documents/document_state.h"
#include "app/documents/order_kits.h"
#include "app/documents/row_pricing.h"
#include "app/orders/order_card_flows.h"
#include "app/orders/order_card_parts.h"
#include "app/orders/order_header_checks.h"
#include "app/orders/order_rows_card.h"
#include "app/orders/order_situation.h"
#include "app/orders/order_work_rows.h"
#include "app/shell/articles.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/discount_classes.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/message_boxes.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/shell/text_questions.h"
#include "app/warehouse/alternative_codes.h"
#include "business/discount_formula.h"
#include "platform/graphics/cursors.h"
#include "records/document_type.h"
#include "resources/cards/cards.h"
#include "resources/orders/supplier_orders.h"
#include "resources/shell/warehouse_messages.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"
#include "ui/items/button_group.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velto {

template <class Kind>
class OrderCard : public OrderRowsCard<Kind>
{
public:
    using Rows = OrderRowsCard<Kind>;
    using typename Rows::Base;
    using typename Rows::detail_tags;
    using typename Rows::Details;
    using typename Rows::Header;
    using typename Rows::header_tags;
    using typename Rows::Lines;
    using typename Rows::Order;
    using typename Rows::Row;
    using typename Rows::Work;
    using typename Rows::WorkRows;
    using OrderFlag = typename Order::Flags;
    using Rows::details_page;
    using Rows::header_page;
    using Rows::lines_page;

    void cleared(ArchiveDesc& desc) override
    {
        order_ = {};
        current_row_ = 0;
        show_marks(desc, false, false);
        if (CardView* view = card_view_of(desc)) {
            set_card_lock_message(desc, *view, 0);
            protect_number_fields(desc, false);
        }
        if constexpr (requires { Kind::reference_cost_field; })
            lock_card_field(desc, Kind::reference_cost_field, true, details_page);
    }
    void new_record(ArchiveDesc& desc, Param form) override
    {
        Base::new_record(desc, form);
        order_.flags = {};
        enable_commands(desc, false);
        show_row_details(desc, 0);
    }
    void dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed) override
    {
        if (dialog == description_dialog && confirmed) {
            if (failed(apply_description_lines(desc)))
                show_message(msg::rows_do_not_fit);
            else
                description_lines_placed(desc);
        }
        if (dialog == kit_dialog) {
            Result expanded = confirmed ? expand_kit(desc, dialog_values().answer) : clear_kit_row(desc);
            if (failed(expanded))
                show_message(expanded);
        }
    }
    // AltGr (or Alt) with "*": the number of a confirmed order opens again;
    // with "/" the reference cost, where the program asks it; with "=" the
    // customer edition makes supplier orders of the order.
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override
    {
        if ((modifiers & (modifier_alt | modifier_right_alt)) == 0)
            return;
        OrderCardOptions options = order_card_options();
        if (character == '*')
            protect_number_fields(desc, false);
        if constexpr (requires { Kind::reference_cost_field; })
            if (character == '/' && options.reference_cost_key)
                lock_card_field(desc, Kind::reference_cost_field, false, details_page);
        if constexpr (requires { Kind::makes_supplier_orders; })
            if (character == '=' && options.edition)
                (void)command_not_available(); // supplier orders made from customer orders are not built yet
    }
    // While Ctrl is held the descriptive rows button says that it takes the descriptive rows below too.
    void modifiers_changed(ArchiveDesc& desc, int32_t held) override
    {
        if (captions_.usual.empty())
            captions_ = load_ctrl_captions();
        const std::string& caption = (held & modifier_ctrl) != 0 ? captions_.with_ctrl : captions_.usual;
        if (!caption.empty())
            send_card_control(desc, Kind::description_button, buttons_set_text, 1, param_of(caption.c_str()));
    }

protected:
    using Rows::current_row_;
    using Rows::first_row_shown;
    using Rows::header_of;
    using Rows::keep_shown_lines;
    using Rows::line_typed;
    using Rows::lines_grid;
    using Rows::redisplay_rows;
    using Rows::show_line;
    using Rows::show_row_fields;
    using Rows::typed_row_;

    // What the kind's card works out for itself.
    virtual void refresh_totals(ArchiveDesc& desc, const Header* given = nullptr) = 0;
    // What the details page shows of the row at `index` beside what every kind does.
    virtual void show_row_figures(Details& page, const std::vector<Work>& all, size_t index) const = 0;
    virtual void enable_commands(const ArchiveDesc& desc, bool stored) const = 0;
    // What the kind takes from the article a typed code filled its row from.
    virtual void article_filled(Work&, const Article&) {}
    // What the kind's card does once the descriptive rows window's lines are in the rows.
    virtual void description_lines_placed(ArchiveDesc&) {}
    // A read that failed on the way is the answer, and leaves the row as it was.
    [[nodiscard]] virtual Result fill_from_article(ArchiveDesc& desc, Work& row, const Article& article,
                                                   const Header& header) = 0;
    // The row filled anew from its article in place of `row`: it keeps the
    // figures the order was read with, marks its VAT code, and is priced.
    void put_filled_row(ArchiveDesc& desc, Work& row, Work filled)
    {
        if (!is_blank(filled.stored.vat_code))
            filled.figures.flags |= OrderRowFigures::has_vat_code;
        filled.figures.loaded_article_id = row.figures.loaded_article_id;
        filled.figures.loaded_quantity = row.figures.loaded_quantity;
        business::CompanySettings company = company_settings();
        Kind::price(company, filled, general_discount(desc));
        update_remaining(company, filled);
        row = filled;
    }
    // A row a kit made, priced over the kind's own rules.
    virtual void reprice_taken_row(const business::CompanySettings& company, Work& row,
                                   std::string_view discount)
    {
        Kind::price(company, row, discount);
        update_remaining(company, row);
    }
    // What follows the row of an article chosen in the alternative codes' window, as after a typed code.
    virtual void chosen_article_placed(ArchiveDesc&, size_t) {}
    // What the header follows of the rows once they changed together, and
    // what follows the totals then.
    virtual void rows_changed(ArchiveDesc&) {}
    virtual void totals_changed(ArchiveDesc&) {}
    // A row partly fulfilled, or partly given up, keeps its code and quantity;
    // the rows of a fulfilled order keep their codes.
    Result cell_lock(ArchiveDesc& desc, size_t index, int column) const override
    {
        return edit_lock(desc, index, column);
    }

    // ---- The rows and the details page

    // A delivery date before the order's own is refused.
    Result delivery_date_typed(ArchiveDesc& desc, const Work& row) const
    {
        Header header = header_of(desc);
        if (!row.line.delivery_date.is_null() && row.line.delivery_date < header.date)
            return msg::delivery_before_order;
        return 0;
    }

    // The row at `index` becomes the one the details page shows.
    void show_row_details(ArchiveDesc& desc, size_t index) override
    {
        current_row_ = index;
        std::optional<Details> shown = read_page<Details>(desc, details_page);
        if (!shown)
            return;
        Details page = *shown;
        std::vector<Work> all = WorkRows(desc).all();
        if (index >= all.size())
            return;
        const Work& row = all[index];
        show_row_fields(page, row, index);
        page.surcharge = row.stored.surcharge_percent;
        page.vat_code = row.stored.vat_code;
        page.not_fulfillable = row.stored.cancelled_quantity;
        page.row_fulfilled = row.line.fulfilled_quantity;
        show_row_figures(page, all, index);
        write_page(desc, details_page, page);
    }

    // The details fields every kind's row takes alike: the surcharge, the VAT
    // code, the full description, what will not be fulfilled and the internal
    // reference. True when the description made the row a descriptive one.
    static bool take_row_detail(Work& row, const Details& page, Tag field)
    {
        if (field == detail_tags::surcharge)
            row.stored.surcharge_percent = page.surcharge;
        else if (field == detail_tags::vat_code) {
            row.stored.vat_code = page.vat_code;
            bool coded = !is_blank(page.vat_code);
            row.stored.vat_rate = coded ? get_vat_rate(page.vat_code.view()) : Percent{};
            mark_vat_code(row.figures, coded);
        } else if (field == detail_tags::full_description) {
            copy_text(row.stored.description, page.full_description);
            copy_text(row.line.description, page.full_description);
            return make_descriptive(row, page.full_description);
        } else if (field == detail_tags::not_fulfillable)
            row.stored.cancelled_quantity = page.not_fulfillable;
        else if (field == detail_tags::internal_reference)
            row.stored.internal_reference = page.internal_reference;
        return false;
    }

    // The caret's row once a details field changed it and the kind priced it:
    // what remains of it, its line, the totals, and the details as now shown.
    void detail_row_changed(ArchiveDesc& desc, WorkRows& rows, Work& row, Details& page)
    {
        update_remaining(company_settings(), row);
        rows.put(current_row_, row);
        show_line(desc, current_row_, row);
        refresh_totals(desc);
        totals_changed(desc);
        show_row_details(desc, current_row_);
        if (std::optional<Details> shown = read_page<Details>(desc, details_page))
            page = *shown;
    }

    // The order's money on the details page, beside the header's expenses.
    static void show_money(Details& page, const Header& header, const business::OrderMoney& money)
    {
        page.expenses_total = header.expenses_total;
        page.fulfilled_quantity = money.totals.fulfilled_quantity;
        page.fulfilled_value = money.totals.fulfilled_amount;
        page.remaining_quantity = money.totals.remaining_quantity;
        page.remaining_value = money.totals.remaining_amount;
        page.taxable_total = money.taxable;
        page.vat_total = money.vat;
        page.total = money.total;
    }

    std::string general_discount(ArchiveDesc& desc) const
    {
        std::optional<Header> header = read_page<Header>(desc, header_page);
        Order order = this->master(desc);
        return std::string(
            business::formula_text(header ? header->general_discount.view() : order.general_discount.view()));
    }
    Result edit_lock(ArchiveDesc& desc, size_t index, int column) const
    {
        bool fulfilled =
            order_.flags.has(OrderFlag::fulfilled) || order_.flags.has(OrderFlag::partly_fulfilled);
        return order_row_edit_lock(WorkRows(desc).at(index), column, fulfilled);
    }
    void recompute_rows(ArchiveDesc& desc, const Header& header)
    {
        business::CompanySettings company = company_settings();
        WorkRows rows(desc);
        std::string formula(business::formula_text(header.general_discount.view()));
        for (size_t index = 0; index < rows.size(); ++index) {
            Work row = rows.at(index);
            if ((row.figures.flags & OrderRowFigures::in_use) == 0)
                continue;
            Kind::price(company, row, formula);
            rows.put(index, row);
        }
        refresh_totals(desc, &header);
        show_row_details(desc, current_row_);
    }

    // ---- Showing a stored order

    // The type, flags and party's conditions of the order shown.
    void take_shown_order(const Order& order, RowCopy copy)
    {
        current_row_ = 0;
        order_.flags = copy == RowCopy::none ? order.flags : FlagSet<OrderFlag>{};
        order_.type.reset();
        order_.unread = 0;
        // Without its type or its party's conditions a change could not be priced or numbered as
        // stored: the order is only shown.
        db::Found<DocumentType> type = find_by_code(DocumentType::by_code, order.type_code.view());
        order_.keep_unread(type.error, DocumentType::tag);
        order_.type = type.record;
        order_.party_vat_code = {};
        order_.party_has_class = false;
        order_.class_id = -1;
        db::Found<CustomerSupplier> party =
            find_by_code(CustomerSupplier::by_code, Kind::party_code(order).view());
        order_.keep_unread(party.error, CustomerSupplier::tag);
        if (party) {
            order_.party_vat_code = party->vat_code;
            CustomerClass party_class = discount_class_of(*party);
            order_.keep_unread(party_class.error, DiscountClass::tag);
            order_.party_has_class = party_class.has_class();
            order_.class_id = party_class.id;
            if (order_card_options().edition)
                order_.party_account = party->counter_account_code;
        }
    }
    // One read of each article however many rows name it.
    void show_rows(ArchiveDesc& desc, const Order& order, RowCopy copy)
    {
        business::CompanySettings company = company_settings();
        std::vector<Row> stored = this->rows(desc);
        WorkRows rows(desc);
        std::string formula(business::formula_text(order.general_discount.view()));
        std::unordered_map<std::string, std::optional<Article>> articles;
        size_t n = 0;
        for (const Row& kept : stored) {
            std::optional<Article> article;
            if (!is_blank(kept.article_code) && kept.article_code.view().front() != '#') {
                std::string code(kept.article_code.view());
                auto found = articles.find(code);
                if (found == articles.end()) {
                    db::Found<Article> read = find_article_in(code, Kind::warehouse(order));
                    if (failed(read.error))
                        report_read_failure(read.error, Article::tag);
                    found = articles.emplace(code, read.record).first;
                }
                article = found->second;
            }
            std::optional<Work> row =
                Kind::work_row(company, kept, article, formula, copy, Kind::depot(order).stored());
            if (row && n < rows.size())
                rows.put(n++, *row);
        }
        for (; n < stored.size() && n < rows.size(); ++n)
            rows.put(n, Kind::cleared_row());
        if (CardView* view = card_view_of(desc)) {
            show_detail_page(desc, *view, true);
            if (Kind::paged)
                show_page_label(desc, *view);
        }
    }
    // The party the header's code names: its name, address and payment on the
    // page, and its VAT code for the rows. A blank code clears them and names none.
    Result party_typed(Header& p, std::optional<CustomerSupplier>& named)
    {
        named.reset();
        if (is_blank(Kind::party_code(p))) {
            party_fields(p).clear();
            p.party_vat_number = {};
            order_.party_vat_code = {};
            return 0;
        }
        db::Found<CustomerSupplier> found =
            find_by_code(CustomerSupplier::by_code, Kind::party_code(p).view());
        if (!found)
            return found.error ? found.error : msg::code_not_found;
        named = *found;
        order_.party_vat_code = found->vat_code;
        take_party(p, *found);
        return 0;
    }

    // The header of the order shown: its expenses, its transport marks and its
    // numbers, which a copy takes anew.
    void show_order_header(const ArchiveDesc& desc, Header& page, const Order& order, RowCopy copy) const
    {
        update_expenses_total(page);
        show_transport_marks(page, order.transport_by);
        page.internal_number = copy == RowCopy::none ? desc.record_id : next_number<Order>();
        if (copy != RowCopy::none && order_.type)
            page.number = next_number_of_type(*order_.type);
    }
    // The marks, the protected number and the commands of the order shown.
    void show_state(ArchiveDesc& desc, RowCopy copy)
    {
        bool stored = copy == RowCopy::none && desc.record_id != 0;
        bool confirmed = stored && order_.flags.has(OrderFlag::confirmed);
        show_marks(desc, confirmed, stored && order_.flags.has(OrderFlag::fulfilled));
        protect_number_fields(desc, confirmed);
        enable_commands(desc, stored);
        if (CardView* view = card_view_of(desc); view && failed(order_.unread))
            set_card_lock_message(desc, *view, msg::card_part_not_read);
    }
    void show_marks(const ArchiveDesc& desc, bool confirmed, bool fulfilled) const
    {
        CardView* view = card_view_of(desc);
        if (!view || !view->window_form())
            return;
        set_control_value(view->window_id(), view->window_form(), Kind::confirmed_mark,
                          confirmed ? Kind::confirmed_bit : 0);
        set_control_value(view->window_id(), view->window_form(), Kind::fulfilled_mark,
                          fulfilled ? Kind::fulfilled_bit : 0);
    }
    // A confirmed order keeps its type and number.
    static void protect_number_fields(ArchiveDesc& desc, bool protect)
    {
        for (Tag field : {header_tags::type_code, header_tags::number, header_tags::suffix})
            lock_card_field(desc, field, protect);
    }

    // ---- Confirmation

    // Saves a changed card, then confirms the stored order, printing it first when asked.
    void run_confirmation(ArchiveDesc& desc, bool print_first)
    {
        run_order_confirmation<Order, Row>(desc, Kind::confirm_right, print_first, &Kind::print);
    }

    // With the company's "confirm at save", an unconfirmed order takes its number as it is saved.
    Result confirm_at_save(ArchiveDesc& desc)
    {
        if (!Kind::confirmed_at_save() || order_.flags.has(OrderFlag::confirmed) || !order_.type)
            return 0;
        std::optional<Header> header = read_page<Header>(desc, header_page);
        if (!header)
            return 0;
        std::optional<int32_t> number = take_number_at_save(order_.type->code.view(), header->date);
        if (!number)
            return 0;
        edit_page<Header>(desc, [&](const PageEdit<Header>& edit) { edit.page.number = *number; });
        order_.flags.set(OrderFlag::confirmed);
        return 0;
    }

    static OrderSituationTitle situation_title(const Order& order)
    {
        return situation_title_of(Kind::from_supplier, order.header.id, order.number, order.date,
                                  Kind::party_code(order).view(), order.party_name.view());
    }

    // ---- The party's discount class

    // Another class, or none now: the rows take its conditions once the user
    // agrees. A class that could not be read leaves them as they were.
    [[nodiscard]] Result class_changed(ArchiveDesc& desc, const Header& header,
                                       const CustomerClass& party_class)
    {
        TRY(party_class.error);
        order_.party_has_class = party_class.has_class();
        if (party_class.id == order_.class_id)
            return 0;
        WorkRows rows(desc);
        std::vector<Work> all = rows.all();
        bool priced =
            std::any_of(all.begin(), all.end(), [](const auto& row) { return is_article_row(row); });
        if (!priced || ask_user(text::discount_class_changed, buttons::no_yes) == 0) {
            TRY(apply_class_to_rows(all, Kind::party_code(header).view(), party_class.id,
                                    alternative_codes_offered()));
            rows.put_all(all);
            redisplay_rows(desc);
        }
        order_.class_id = party_class.id;
        return 0;
    }

    // ---- A typed article code

    // A descriptive row's code waits for its text; an article's code is the
    // article it stands for, a kit asks how many, a code several articles
    // share asks which; else the row is filled from the article.
    Result article_typed(ArchiveDesc& desc, Work& row)
    {
        refresh_local_status();
        if (!row_has_code(row)) {
            row = Kind::cleared_row();
            return 0;
        }
        if (row.line.article_code.view().front() == '#') {
            row.line.article_code.assign_cut(descriptive_row_code);
            row.figures.flags |= OrderRowFigures::in_use;
            row.figures.article_id = -1;
            description_pending_ = true;
            return 0;
        }
        business::ArticleCode code = row.line.article_code;
        Article article{};
        TRY(find_article_stood_for(code, article));
        row.line.article_code = code;
        if (article.kind == Article::Kind::kit) {
            ask_kits(desc);
            return 0;
        }
        ArchiveDesc* card = &desc;
        size_t index = typed_row_;
        if (std::optional<Result> asked =
                ask_which_article(article, just_chosen_, [this, card, index](std::string_view chosen) {
                    take_chosen_article(*card, index, chosen);
                }))
            return *asked;
        just_chosen_ = false;
        Header header = header_of(desc);
        db::Found<Article> stocked = find_article_in(code.view(), Kind::warehouse(header));
        if (!stocked)
            return stocked.error_or(msg::code_not_found);
        TRY(fill_from_article(desc, row, *stocked, header));
        article_filled(row, *stocked);
        return 0;
    }

    // ---- An article chosen among those a code names

    // It goes through the row's checks again, as if typed.
    void take_chosen_article(ArchiveDesc& desc, size_t index, std::string_view code)
    {
        just_chosen_ = true;
        WorkRows rows(desc);
        Work row = rows.at(index);
        row.line.article_code.assign_cut(code);
        typed_row_ = index;
        Result typed = article_typed(desc, row);
        just_chosen_ = false;
        rows.put(index, row);
        if (succeeded(typed))
            chosen_article_placed(desc, index);
        desc.set(ADF_CHANGED);
        redisplay_rows(desc);
        refresh_totals(desc);
        show_row_details(desc, index);
        if (failed(typed))
            show_message(typed);
    }

    // ---- Kits

    // The kit's row gives way to its components' rows, within the page of rows shown.
    Result expand_kit(ArchiveDesc& desc, const Quantity& kits)
    {
        keep_shown_lines(desc);
        std::vector<Work> all = WorkRows(desc).all();
        size_t first = first_row_shown(desc);
        if (kit_row_ < first || kit_row_ >= all.size())
            return 0;
        FixedText<16> kit_code = all[kit_row_].line.article_code;
        all[kit_row_] = Kind::cleared_row();
        size_t page_end = std::min(all.size(), first + static_cast<size_t>(rows_per_page));
        std::array<bool, rows_per_page> used{};
        for (size_t index = first; index < page_end; ++index)
            used[index - first] = row_has_code(all[index]);
        Result room = check_order_kit_room(kit_code, std::span<const bool>(used.data(), page_end - first),
                                           kit_row_ - first);
        if (failed(room)) {
            put_rows(desc, all, kit_row_);
            return room;
        }
        std::vector<Work> filled;
        std::vector<Row> kit_rows;
        TRY(order_kit_rows(kit_code, kits, kit_pricing(desc, filled), kit_rows));
        std::vector<Work> placed = kit_work_rows(desc, kit_rows, filled);
        place_in_page(all, first, page_end, kit_row_, placed, Kind::cleared_row(),
                      [](const Work& row) { return row_has_code(row); });
        put_rows(desc, all, kit_row_);
        return 0;
    }
    Result clear_kit_row(ArchiveDesc& desc)
    {
        keep_shown_lines(desc);
        std::vector<Work> all = WorkRows(desc).all();
        if (kit_row_ < all.size())
            all[kit_row_] = Kind::cleared_row();
        put_rows(desc, all, kit_row_);
        return 0;
    }

    // Each component is priced as if its code were typed; the kit's own prices go over that.
    OrderKitPricing<Row> kit_pricing(ArchiveDesc& desc, std::vector<Work>& filled)
    {
        OrderKitPricing<Row> pricing;
        Header header = header_of(desc);
        pricing.fill_row = [this, &desc, &filled, header](const Article& article, Row& row) {
            Work work = Kind::cleared_row();
            work.line.article_code = article.code;
            db::Found<Article> stocked = find_article_in(article.code.view(), Kind::warehouse(header));
            TRY(stocked.error);
            if (stocked)
                TRY(fill_from_article(desc, work, *stocked, header));
            filled.push_back(work);
            row.article_code = work.line.article_code;
            row.unit_price = work.line.unit_price;
            row.discount = work.line.discount;
            return Result{0};
        };
        // With the kit's fixed prices the components take no price list.
        pricing.list_price = [header](const Article& article, Reads& reads) -> std::optional<AmountPair> {
            if (header.price_list_number == 0)
                return std::nullopt;
            AmountPair none{};
            AmountPair listed = get_price_list_price(header.price_list_number, article.header.id,
                                                     header.currency_code.view(), none, reads);
            return business::is_amount_pair_nonzero(listed) ? std::optional(listed) : std::nullopt;
        };
        pricing.party_code = Kind::party_code(header);
        pricing.party_has_class = order_.party_has_class;
        pricing.net_price_with_zero_discount = alternative_codes_offered();
        return pricing;
    }

    // The work rows of the kit's rows: the components as filled, with the
    // kit's quantity, price and discount; the text rows as descriptive rows.
    std::vector<Work> kit_work_rows(ArchiveDesc& desc, std::span<const Row> rows,
                                    std::span<const Work> filled)
    {
        business::CompanySettings company = company_settings();
        std::string discount = general_discount(desc);
        return kit_order_work_rows<Work, Row>(
            rows, filled, [&](Work& work) { reprice_taken_row(company, work, discount); });
    }

    void put_rows(ArchiveDesc& desc, const std::vector<Work>& all, size_t current)
    {
        WorkRows(desc).put_all(all);
        desc.set(ADF_CHANGED);
        rows_changed(desc);
        redisplay_rows(desc);
        refresh_totals(desc);
        totals_changed(desc);
        current_row_ = current;
        show_row_details(desc, current);
    }

    // A kit's code opens the window that asks how many kits.
    void ask_kits(ArchiveDesc& desc)
    {
        kit_row_ = typed_row_;
        dialog_card() = &desc;
        open_card_dialog(kit_window);
    }

    // ---- Text rows under a typed article

    // The lines as descriptive rows after row `at`: into the empty rows that
    // follow it, else with the rows below moving down; `lines` is the rows page
    // being typed. A paged card takes a new page when the free rows at the end
    // are too few; otherwise the lines do not fit.
    Result insert_text_rows(ArchiveDesc& desc, Lines& lines, size_t at, const std::vector<std::string>& text)
    {
        if (text.empty())
            return 0;
        size_t first = first_row_shown(desc);
        std::vector<Work> all = WorkRows(desc).all();
        for (size_t n = 0; n < lines.size() && first + n < all.size(); ++n)
            all[first + n].line = lines[n];
        std::function<bool(std::vector<Work>&)> make_room;
        if (CardView* view = card_view_of(desc); Kind::paged && view)
            make_room = [&desc, view](std::vector<Work>& grown) {
                WorkRows(desc).put_all(grown);
                if (!add_detail_page_behind(desc, *view))
                    return false;
                grown = WorkRows(desc).all();
                return true;
            };
        if (!velto::insert_text_rows<OrderDescriptiveRows<Work>>(all, at, std::span<const std::string>(text),
                                                                 make_room))
            return msg::rows_do_not_fit;
        WorkRows(desc).put_all(all);
        for (size_t n = 0; n < lines.size() && first + n < all.size(); ++n)
            lines[n] = all[first + n].line;
        return 0;
    }

    // ---- The descriptive rows window

    // The current row's description, and with Ctrl the descriptive rows that follow it.
    void open_description_lines(ArchiveDesc& desc, bool from_page = true)
    {
        if (from_page)
            keep_shown_lines(desc);
        bool more = ctrl_held();
        std::vector<Work> all = WorkRows(desc).all();
        lines_taken_ = take_description_lines<Work>(all, current_row_, more, dialog_values());
        dialog_card() = &desc;
        open_card_dialog(more ? description_text_window : description_lines_window);
    }

    // The window's lines over the rows taken, more rows made below them or the
    // ones left over emptied. A paged card makes a new page when the rows are
    // full; otherwise lines the rows cannot hold change nothing.
    Result apply_description_lines(ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        if (!view)
            return 0;
        keep_shown_lines(desc);
        std::vector<Work> all = WorkRows(desc).all();
        std::function<bool(std::vector<Work>&)> make_room;
        if (Kind::paged)
            make_room = [&](std::vector<Work>& grown) {
                if (!add_detail_page_behind(desc, *view))
                    return false;
                grown = WorkRows(desc).all();
                return true;
            };
        if (!place_description_lines<OrderDescriptiveRows<Work>>(all, current_row_, lines_taken_,
                                                                 dialog_values(), make_room))
            return msg::rows_do_not_fit;
        WorkRows(desc).put_all(all);
        show_detail_page(desc, *view, false);
        view->redisplay_page(lines_page);
        refresh_totals(desc);
        show_row_details(desc, current_row_);
        return 0;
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

    static constexpr Tag kit_dialog{"HMKT"};
    static constexpr Tag description_dialog{"DESC"};

    OrderShown<Order> order_;
    CtrlCaptions captions_;
    size_t lines_taken_ = 0; // by the descriptive rows window, from the current row on
    bool description_pending_ = false;
    size_t kit_row_ = 0;       // the row whose kit the kit window asks the number of
    bool just_chosen_ = false; // its code came from the alternative codes' window
};

} // namespace velto
