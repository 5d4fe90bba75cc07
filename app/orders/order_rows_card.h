#pragma once
// The card of a record whose rows (or pages of them) it keeps as work rows
// beside the rows page: an order of either kind, an offer. It keeps the rows
// page in the work rows, follows the caret to the row's details, and sends the
// header's expenses and the details' fields to the kind.

#include "app/cards/archive_card.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_state.h"
#include "app/orders/order_card_parts.h"
#include "app/orders/order_work_rows.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "records/document_type.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"

#include <optional>
#include <string>

namespace velto {

inline bool alternative_codes_offered()
{
    return order_card_options().alternative_codes;
}

// What either kind of card keeps of the order shown.
template <class Order>
struct OrderShown
{
    std::optional<DocumentType> type;
    FlagSet<typename Order::Flags> flags;
    FixedText<4> party_vat_code; // the party's, used in place of the article's
    bool party_has_class = false;
    int32_t class_id = -1;       // the party's discount class the rows were priced with; -1 none
    FixedText<10> party_account; // in the customer edition, the party's counter account
    Result unread = 0;           // a read that failed as the stored order was shown: it is only shown
    // A failed read is told as it happens; the first one stays.
    void keep_unread(Result read, Tag archive)
    {
        if (!failed(read))
            return;
        report_read_failure(read, archive);
        if (succeeded(unread))
            unread = read;
    }
};

// The card of a record whose hundred rows (or pages of them) it keeps as
// work rows beside the rows page: an order of either kind, an offer.
template <class Kind>
class OrderRowsCard
    : public ArchiveCard<typename Kind::Order, typename Kind::HeaderPage::Buffer, typename Kind::Row>
{
public:
    using Order = typename Kind::Order;
    using Row = typename Kind::Row;
    using Header = typename Kind::HeaderPage::Buffer;
    using Lines = typename Kind::LinesPage::Buffer;
    using Details = typename Kind::DetailsPage::Buffer;
    using Work = typename Kind::Work;
    using WorkRows = PagedRows<Work>;
    using Base = ArchiveCard<Order, Header, Row>;
    using header_tags = typename Kind::HeaderPage::tags;
    using detail_tags = typename Kind::DetailsPage::tags;

    static constexpr int header_page = 1, lines_page = 2, details_page = 3;

    // Every kind keeps its rows page as work rows and shows its quantities at the company's decimals.
    CardDescription description() const override
    {
        CardDescription card = card_of_archive(Order::tag);
        keep_paged_rows<typename Lines::value_type, Work>(card);
        card.flags |= ADF_COMPANY_QUANTITIES;
        return card;
    }

    void form_collected(ArchiveDesc& desc) override
    {
        keep_shown_lines(desc);
        Base::form_collected(desc);
        Order order = this->master(desc);
        (void)this->set_rows(
            desc, Kind::stored_rows(company_settings(), WorkRows(desc).all(), order.general_discount.view()));
    }
    void init_row(ArchiveDesc&, unsigned char* row) override { WorkRows::fill(row, Kind::cleared_row()); }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        Order order = this->master(desc);
        set_notes_title(title, std::to_string(order.header.id), notes_date(order.date));
    }
    // One of the four expenses gives the header its total, then the kind
    // follows it; a details field goes to the kind's rules; a header field to
    // its checks.
    Result check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field) override
    {
        if (page == header_page &&
            (field == header_tags::packing_expenses || field == header_tags::transport_expenses ||
             field == header_tags::collection_expenses || field == header_tags::other_expenses))
            return edit_page<Header>(desc, image, [&](const PageEdit<Header>& edit) {
                update_expenses_total(edit.page);
                expenses_changed(desc, edit.page);
                return Result{0};
            });
        if (page == details_page)
            return edit_page<Details>(desc, image, [&](const PageEdit<Details>& edit) {
                return detail_typed(desc, edit.page, field);
            });
        return Base::check_field(desc, page, image, field);
    }
    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& image, Tag field, int32_t cell) override
    {
        if (page != lines_page)
            return this->check_field(desc, page, image, field);
        return row_cell_typed<Lines>(
            desc, lines_page, image, cell, Kind::LinesPage::fields_per_row,
            [&](Lines& lines, size_t row) { return line_typed(desc, lines, row, field); });
    }
    // The caret on another row shows that row's details; a cell the row keeps is locked.
    void caret_moved(ArchiveDesc& desc, int page, const RecordImage&) override
    {
        FieldGrid* grid = lines_grid(desc);
        if (page != lines_page || !grid)
            return;
        int16_t field = GRGetCurrentFieldIndex(grid);
        if (field < 0)
            return;
        size_t index = first_row_shown(desc) + static_cast<size_t>(GRGetCurrentRow(grid));
        int column = field % Kind::LinesPage::fields_per_row;
        (void)GRSetEditLock(grid, static_cast<int16_t>(cell_lock(desc, index, column)));
        if (index != current_row_)
            show_row_details(desc, index);
    }

protected:
    virtual void show_row_details(ArchiveDesc& desc, size_t index) = 0;
    virtual Result line_typed(ArchiveDesc& desc, Lines& lines, size_t row, Tag field) = 0;
    // What follows the header's expenses total, `page` as typed.
    virtual void expenses_changed(ArchiveDesc& desc, Header& page) = 0;
    // The field of the details page just left, the page as typed.
    virtual Result detail_typed(ArchiveDesc& desc, Details& page, Tag field) = 0;
    // Why the caret may not change the cell of that row and column; 0 when it may.
    virtual Result cell_lock(ArchiveDesc&, size_t, int) const { return 0; }

    static size_t first_row_shown(const ArchiveDesc& desc)
    {
        return Kind::paged ? velto::first_row_shown(desc) : 0;
    }

    // What every kind's details page shows of the row at `index`.
    static void show_row_fields(Details& page, const Work& row, size_t index)
    {
        page.row_position = static_cast<int16_t>(index + 1);
        page.alternative_code = row.figures.alternative_code;
        page.full_description.assign_cut(row.stored.description.view());
        page.row_gross = row.figures.gross;
        page.row_net = row.figures.net;
        page.internal_reference = row.stored.internal_reference;
        page.agreement_code = row.stored.agreement_code;
    }

    // ---- The rows page and the header as typed

    void keep_shown_lines(ArchiveDesc& desc)
    {
        if (std::optional<Lines> lines = read_page<Lines>(desc, lines_page))
            WorkRows(desc).take_lines(first_row_shown(desc), *lines);
    }
    void redisplay_rows(ArchiveDesc& desc)
    {
        if (CardView* view = card_view_of(desc)) {
            show_detail_page(desc, *view, false);
            view->redisplay_page(lines_page);
        }
    }
    // The row on the rows page, when its page is the one shown.
    void show_line(ArchiveDesc& desc, size_t index, const Work& row)
    {
        size_t first = first_row_shown(desc);
        std::optional<Lines> lines = read_page<Lines>(desc, lines_page);
        if (!lines || index < first || index - first >= lines->size())
            return;
        (*lines)[index - first] = row.line;
        write_page(desc, lines_page, *lines);
    }
    Header header_of(ArchiveDesc& desc) const
    {
        std::optional<Header> header = read_page<Header>(desc, header_page);
        return header ? *header : Header{};
    }
    static FieldGrid* lines_grid(const ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        return view && view->window_form() ? FMGetItemGrid(view->window_form(), card_page_tag(lines_page))
                                           : nullptr;
    }

    size_t current_row_ = 0; // the work row the details show, from 0
    size_t typed_row_ = 0;   // the row whose cell is being checked
};

} // namespace velto
