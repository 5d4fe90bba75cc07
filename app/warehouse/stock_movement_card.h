#pragma once
// The card of a stock movement, whose pages have files of their own: the card
// itself and a stored movement shown (stock_movement_card.cpp), the header and
// the orders it takes (stock_movement_header.cpp), the article rows with their
// kits and lots (stock_movement_lines.cpp), and the details of a row with the
// movement's totals (stock_movement_figures.cpp).
#include "app/cards/archive_card.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_locks.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_registry.h"
#include "app/cards/card_state.h"
#include "app/orders/order_fulfilment_window.h"
#include "app/print/label_window.h"
#include "app/shell/articles.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/shell/window_openers.h"
#include "app/warehouse/alternative_codes.h"
#include "app/warehouse/lot_entry.h"
#include "app/warehouse/movement_lots.h"
#include "app/warehouse/movement_orders.h"
#include "app/warehouse/stock_movement_print.h"
#include "app/warehouse/stock_movement_rows.h"
#include "business/amounts.h"
#include "business/prices.h"
#include "database/db.h"
#include "database/kit_rows.h"
#include "database/lots.h"
#include "database/results.h"
#include "platform/core/report.h"
#include "platform/dates/dates.h"
#include "platform/graphics/cursors.h"
#include "platform/host/desktop.h"
#include "records/customer_order.h"
#include "records/customer_supplier.h"
#include "records/fiscal_document.h"
#include "records/lot_movement.h"
#include "records/supplier_order.h"
#include "resources/cards/cards.h"
#include "resources/documents/documents.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"
#include "resources/shell/warehouse_messages.h"
#include "resources/warehouse/movements.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_item.h"

#include <charconv>

namespace velto::movement_card {

using Header = StockMovementPageBuffer;
using Lines = MovementArticleLines::Buffer;
using Figures = MovementRowFiguresBuffer;
using Kind = StockMovement::Kind;
using line_tags = MovementArticleLines::tags;
using figure_tags = MovementRowFigures::tags;
using WorkRows = PagedRows<StockWorkRow>;

constexpr int header_page = 1, lines_page = 2, figures_page = 3;
constexpr Tag kit_dialog{"HMKT"};

class StockMovementCard : public ArchiveCard<StockMovement, Header, StockMovementRow>
{
public:
    StockMovementCard();
    CardDescription description() const override;

    void cleared(ArchiveDesc& desc) override;
    // The fulfilment window lives as long as the new movement it was opened for.
    void new_record(ArchiveDesc& desc, Param form) override;
    void record_shown(ArchiveDesc& desc) override;
    void closing_window(ArchiveDesc&) override { close_movement_fulfilment(); }
    void duplicated(ArchiveDesc& desc) override;
    void form_collected(ArchiveDesc& desc) override;
    void page_changed(ArchiveDesc& desc) override { show_figures(desc, first_row_shown(desc)); }
    void init_row(ArchiveDesc&, unsigned char* row) override;
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override;
    void command(ArchiveDesc& desc, Tag control, int32_t) override;
    // Ctrl with "$" or "@": the rows of the page take the supplier's price or the last purchase's.
    // AltGr with the up arrow: the document the movement came from, with Shift its lots'
    // movement; with the down arrow the order of the row the caret is on.
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override;
    void dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed) override;

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field) override;
    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& image, Tag field,
                      int32_t cell) override;
    // The caret on another row brings that row's details.
    void caret_moved(ArchiveDesc& desc, int page, const RecordImage&) override;
    Result check_before_save(ArchiveDesc& desc) override;
    bool writes_alongside() const override { return true; }
    Result save_alongside(ArchiveDesc& desc, int32_t id, bool new_record) override;
    Result delete_alongside(ArchiveDesc&, int32_t id) override;

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    std::span<const PageCheck<Header>> checks() const override;
    void defaults(const PageEdit<Header>& edit) override;
    // The kind is the causal's; a move between titles stays in its warehouse.
    void collected(ArchiveDesc& desc, StockMovement& movement) override;

private:
    bool others_goods() const;
    FixedText<2> rows_warehouse(ArchiveDesc& desc) const;
    // The class of a title; an unknown title counts as class 0.
    int class_of(const FixedText<2>& title) const;
    // The classes of the titles the rows' article leaves and enters, now and as stored.
    MovementTitleClasses title_classes(ArchiveDesc& desc) const;

    Result causal_typed(ArchiveDesc& desc, Header& page);
    // The customer or supplier's terms go with the movement; where agents
    // follow the customer, his agent goes to the rows that have none.
    Result party_typed(ArchiveDesc& desc, const Header& page);
    void spread_party_agent(ArchiveDesc& desc);
    static void take_party_terms(const CustomerSupplier& party, StockMovement& movement);
    // The rows' marks follow the date: lots are kept from their starting date on.
    void mark_rows_for_date(ArchiveDesc& desc, DayNumber date);
    Result titles_fit(const Header& page) const;

    // ---- Taken from an order

    // The order's causal must make a movement of the card's kind; a blank one leaves the card's.
    Result order_causal_fits(const OrderToTake& order, std::optional<WarehouseCausal>& causal) const;

    // The header takes the order's party, causal, warehouses and titles, and the
    // rows its open rows; the terms of delivery and payment go with the movement.
    Result order_typed(ArchiveDesc& desc, Header& page);

    void take_order_header(const OrderToTake& order, const std::optional<WarehouseCausal>& causal,
                           Header& page);

    static void take_order_terms(const OrderToTake& order, StockMovement& movement);

    // How much of the row the stock lets go out, when the company limits fulfilment to it;
    // none when nothing is there to go.
    std::optional<Quantity> quantity_available(const OrderToTake& order, const OrderRowToTake& from,
                                               const Quantity& wanted, const Article& article,
                                               std::span<const StockWorkRow> rows, const Header& page) const;
    // Counted from the first row up to the first row without an article.
    static Quantity quantity_of_article_in_rows(std::span<const StockWorkRow> rows,
                                                const decltype(StockMovementRow::article_code)& code);

    StockWorkRow order_work_row(const OrderToTake& order, const OrderRowToTake& from, const Article& article,
                                const Quantity& quantity) const;

    static std::vector<OrderRowWanted> all_open_rows(const OrderToTake& order);
    static const OrderRowToTake* open_row(const OrderToTake& order, int16_t row_number);

    // Each row wanted that the order still has open goes into the next row
    // without an article; what went in, and how much, is returned.
    std::vector<OrderRowWanted> take_order_rows(ArchiveDesc& desc, const OrderToTake& order,
                                                std::span<const OrderRowWanted> wanted, const Header& page);

    // ---- Taken from the fulfilment window

    static constexpr Tag take_listed_order_command{"EVA1"};

    // The order or the row chosen in the fulfilment window; what it took goes back into the list.
    void take_listed_order(ArchiveDesc& desc);

    // The order's header, unless the movement is another party's and the user
    // keeps it so (false: nothing is taken). An unfit causal leaves the header
    // as it is, and the rows still go in.
    bool take_listed_header(const OrderToTake& order, Header& page);

    static void close_movement_fulfilment();

    // ---- Rows

    void keep_shown_lines(ArchiveDesc& desc);

    Result line_typed(ArchiveDesc& desc, Lines& lines, size_t row, Tag field);

    // What a typed code did to its row.
    enum class ArticleTaken
    {
        none,
        taken,
        kit,            // the kit dialog asks how many
        on_earlier_row, // scanned again: the earlier row takes the unit
    };
    Result article_typed(ArchiveDesc& desc, const Lines& lines, StockWorkRow& row, size_t index,
                         ArticleTaken& taken);
    // The chosen article goes through the row's checks again, as if typed.
    void take_chosen_article(ArchiveDesc& desc, size_t index, std::string_view code);
    // The row's agent is the article's where the company ties agents to articles, else the customer's.
    void take_row_agent(StockWorkRow& row, const Article& article) const;
    // Scanning fills a movement one unit at a time: each code is one unit,
    // and a code scanned again adds its unit to the article's row, the caret
    // staying where the next code is scanned.
    static bool scans_merge();
    std::vector<StockWorkRow> rows_as_typed(ArchiveDesc& desc, const Lines& lines) const;
    void count_scan(ArchiveDesc& desc, Lines& lines, StockWorkRow& row, ArticleTaken taken);
    static Result unit_typed(const business::CompanySettings& company, StockWorkRow& row);

    // An article whose price is zero keeps the row's value.
    void reprice_page(ArchiveDesc& desc, KeyedPrice price);

    // ---- Kits

    void open_kit_dialog(ArchiveDesc& desc, size_t index);
    // The kit's row becomes its components' rows; the rows after it move down.
    void expand_kit_into_mv_rows(ArchiveDesc& desc, size_t index, const Quantity& kits);
    static bool grow_rows(ArchiveDesc& desc, CardView& view);

    // ---- The details and totals

    void show_figures(ArchiveDesc& desc, size_t index);
    Result figures_typed(ArchiveDesc& desc, const RecordImage& image, Tag field);

    // ---- Showing a stored movement

    void show_movement(ArchiveDesc& desc, bool copy);
    // A copy is made by nobody's document and belongs to no order.
    static void start_copy(ArchiveDesc& desc);
    static void lock_as_stored(ArchiveDesc& desc, const StockMovement& movement);
    // The read of the rows' lots that failed, told by the caller.
    Result show_rows(ArchiveDesc& desc, const StockMovement& movement, bool copy);

    struct Marks
    {
        bool automatic = false, printed = false, other_year = false;
    };
    static void show_marks(const ArchiveDesc& desc, Marks marks);
    static FieldGrid* lines_grid(const ArchiveDesc& desc);

    // What is printed is the movement as stored: a changed card is saved first.
    void print_shown_movement(ArchiveDesc& desc, MovementPrintParts parts);

    // ---- What the movement came from

    // A movement a document made names it; one typed names its delivery note or invoice.
    void open_linked_document(ArchiveDesc& desc) const;
    void open_row_order(ArchiveDesc& desc);
    void open_lot_movement(ArchiveDesc& desc) const;

    // ---- Labels

    // Price labels are not made here yet; article labels go to the label printer.
    void print_labels(ArchiveDesc& desc, bool price_labels);
    // The movement as the header page holds it, for what the labels take from it.
    StockMovement shown_header(ArchiveDesc& desc) const;

    // Only a load or an unload has counterparts.
    void print_counterparts(ArchiveDesc& desc);

    // ---- Lots

    LotList& lots_at(size_t index);
    // The movement as the header shows it now: its kind and date decide whether rows keep lots.
    StockMovement shown_movement(ArchiveDesc& desc) const;
    bool row_takes_lots(ArchiveDesc& desc, const StockWorkRow& row) const;
    // The lots mark is hidden where the company follows no lots for the movement's kind.
    void show_lots_column(ArchiveDesc& desc) const;
    // The lots of the row the caret is on, while the movement is being edited.
    void enable_row_lots(ArchiveDesc& desc);
    void enable_lots_button(ArchiveDesc& desc, bool on);
    // The buttons here have one part each, so all of them is 1.
    static void enable_button(ArchiveDesc& desc, Tag button, bool on);
    void open_row_lots(ArchiveDesc& desc);
    // The window's lots become the row's; the mark says whether they make up its quantity.
    void take_row_lots(ArchiveDesc& desc);

    std::optional<WarehouseCausal> causal_;
    Kind kind_ = Kind::load;
    DepotSlotClasses classes_{};
    size_t figures_row_ = 0;                 // the work row the details page shows, from 0
    size_t scanned_row_ = 0;                 // the earlier row a code scanned again adds its unit to
    size_t kit_row_ = 0;                     // the row whose kit the kit dialog asks the number of
    std::vector<LotList> lots_;              // by work row
    int32_t lot_movement_ = 0;               // the lot movement the stored rows' lots are in
    int32_t saved_id_ = 0;                   // the movement the last save wrote
    size_t lots_row_ = 0;                    // the row whose lots the lot window shows
    std::optional<OrderToTake> taken_order_; // the order the header was last filled from
    std::optional<MovementTitleClasses> stored_titles_; // the classes of the stored movement's titles
    std::optional<CustomerSupplier> party_; // the customer or supplier typed, whose terms the movement takes
    FixedText<4> party_agent_;              // the customer's agent, where agents follow the customer
    bool just_chosen_ = false;              // the code typed again was chosen among those a code names
};

} // namespace velto::movement_card
