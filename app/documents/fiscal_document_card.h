#pragma once
// The card of a fiscal document, whose pages have files of their own: the card
// itself and a stored document shown (fiscal_document_card.cpp), the header
// and the customer orders it takes (fiscal_document_header.cpp), the rows with
// their kits, descriptions, receipts and lots (fiscal_document_rows.cpp), and
// the details of the current row on the totals page (fiscal_document_totals.cpp).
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

namespace velto::fiscal_card {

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

inline std::string formula_of(const FixedText<12>& formula)
{
    return std::string(business::formula_text(formula.view()));
}

inline TransportCharging transport_charging()
{
    using Mode = SystemStatus::TransportChargeMode;
    const auto& mode = company_state().status.transport_charge_mode;
    return mode.has(Mode::per_article)   ? TransportCharging::per_article
           : mode.has(Mode::per_bracket) ? TransportCharging::per_bracket
                                         : TransportCharging::per_customer;
}

class FiscalDocumentCard : public ArchiveCard<FiscalDocument, Header, FiscalDocumentRow>
{
public:
    CardDescription description() const override;

    // The margins' fields are hidden first: showing them again clears their
    // options, so that they are locked again after, as the page has them, and
    // the reference cost until AltGr with "/" opens it where the program asks it.
    void cleared(ArchiveDesc& desc) override;
    // The fulfilment window lives as long as the new document it was opened for.
    void new_record(ArchiveDesc& desc, Param form) override;
    void record_shown(ArchiveDesc& desc) override;
    void locked(ArchiveDesc& desc) override { enable_commands(desc, Stage::editing); }
    void duplicated(ArchiveDesc& desc) override;
    void form_collected(ArchiveDesc& desc) override;
    // The lots go with the document, in its save's or its delete's own request;
    // the movement they name is found before the delete takes it away.
    bool writes_alongside() const override { return true; }
    Result save_alongside(ArchiveDesc& desc, int32_t id, bool new_record) override;
    Result before_delete(ArchiveDesc&, int32_t id) override { return lots_.find_before_delete(id); }
    Result delete_alongside(ArchiveDesc&, int32_t) override { return lots_.remove_found(); }
    // What was worked out of this customer's documents no longer holds.
    void after_save(ArchiveDesc&, bool) override { last_prices().forget(); }
    void closing_window(ArchiveDesc&) override;
    void page_changed(ArchiveDesc& desc) override { show_row_details(desc, first_row_shown(desc)); }
    void init_row(ArchiveDesc&, unsigned char* row) override { WorkRows::fill(row, cleared_doc_work_row()); }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override;
    void command(ArchiveDesc& desc, Tag control, int32_t value) override;
    void dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed) override;
    // AltGr with the up arrow: the document's stock movement; with the down
    // arrow: the customer order of the row; with "*": the number opens again;
    // with "/" the row's reference cost, where the program asks it.
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override;

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field) override;
    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& image, Tag field,
                      int32_t cell) override;
    void caret_moved(ArchiveDesc& desc, int page, const RecordImage&) override;
    Result check_before_save(ArchiveDesc& desc) override;

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    std::span<const PageCheck<Header>> checks() const override { return document_header_checks(); }
    void defaults(const PageEdit<Header>& edit) override;
    Result final(const PageEdit<Header>& edit) override;
    // The kind, the flags and the totals the pages hold beside the header.
    void collected(ArchiveDesc& desc, FiscalDocument& document) override;

private:
    static LastPriceCache& last_prices();

    // A confirmed document that reached the journal keeps the VAT summary it was posted with.
    Result check_confirmed_summary(ArchiveDesc& desc, Kind kind) const;

    // Where the program asks for it, no document goes without its agent.
    static Result check_agent_given(ArchiveDesc& desc);

    // ---- Header follow-ups

    Result type_typed(ArchiveDesc& desc, Header& page);

    Result customer_typed(ArchiveDesc& desc, Header& page);

    // Another discount class: the rows take its conditions, unless the user
    // keeps those they have. A class that could not be read changes nothing.
    Result class_changed(ArchiveDesc& desc, Header& page, const CustomerClass& party_class);

    Result payment_terms_typed(ArchiveDesc& desc, Header& page);

    // Terms with a discount of their own give it to a document without one;
    // the collection charges, the totals and the maturities follow them.
    // Terms that could not be read leave the discount and the charges as they
    // were, and the maturities unknown, which the save refuses.
    Result apply_payment_terms(ArchiveDesc& desc, Header& page);

    // The maturities window on the maturities as they stand for the document's totals now.
    void open_maturities(ArchiveDesc& desc);
    void take_maturities(ArchiveDesc& desc);

    // The rows without an agent, on every page, take the document's, with
    // their commissions where the agent's rates give them.
    Result agent_typed(ArchiveDesc& desc, const Header& page);

    // A net price is no discount of the whole document; a class names its formula.
    Result general_discount_typed(ArchiveDesc& desc, Header& page);

    // Within credit, over it, or authorised by hand and left so. A confirmed
    // document is in the customer's exposure already, and is not counted twice.
    // A customer that cannot be read is the answer, never one without a limit.
    [[nodiscard]] Result update_credit_status(ArchiveDesc& desc, Header& page,
                                              const CustomerSupplier* given = nullptr);

    // ---- Customer orders

    static void close_document_fulfilment();

    // The order typed: the whole of what it still has to deliver.
    Result order_typed(ArchiveDesc& desc, Header& page);

    // The order or the row chosen in the fulfilment window; what it took goes back into the list.
    void take_listed_order(ArchiveDesc& desc);

    // The order's card starts the fulfilment with all of the order's rows in the new document.
    void take_whole_order(ArchiveDesc& desc, int32_t order_id);

    Result take_order(ArchiveDesc& desc, Header& page, const CustomerOrder& order,
                      const std::optional<std::vector<OrderRowWanted>>& wanted,
                      std::vector<OrderRowWanted>* taken = nullptr);

    // The carriage text the document will keep: that of the order whose header it took, else its own.
    FixedText<30> carriage_text(ArchiveDesc& desc) const;

    // A stored invoice, or note, that is confirmed has reached the books: no order goes into it.
    bool posted_and_confirmed(const ArchiveDesc& desc) const;
    static bool posts_to_books(Kind kind);

    // When the company checks them, a customer without the tax ids its kind needs is told;
    // accepting the notice leaves the order out, so that the card can be completed first.
    static bool tax_ids_accepted(const CustomerOrder& order);

    // A document without customer takes the order's header, and its type when it names one.
    void take_order_header(ArchiveDesc& desc, Header& page, const CustomerOrder& order);

    static size_t trimmed_size(const FixedText<6>& code);

    static constexpr Tag take_listed_order_command{"EVA1"}, take_whole_order_command{"EVA2"};

    // ---- Rows

    DocWorkRow row_at(ArchiveDesc& desc, size_t index) const { return WorkRows(desc).at(index); }

    void keep_shown_lines(ArchiveDesc& desc);

    std::string general_discount(ArchiveDesc& desc) const;
    FixedText<2> rows_warehouse(ArchiveDesc& desc) const;

    Result line_typed(ArchiveDesc& desc, Lines& lines, size_t row, Tag field);

    static bool scanner_mode();

    // Each code read adds a piece: to the first earlier row of its article, on
    // any page, the row just read being emptied again; else to the row read,
    // and then the answer is true.
    bool count_read_code(ArchiveDesc& desc, Lines& lines, DocWorkRow& read, size_t index);

    Result article_typed(ArchiveDesc& desc, DocWorkRow& row, size_t index);

    void ask_area_of(ArchiveDesc& desc, size_t index);

    // The measures given: the row's quantity or its substitute, then the
    // row's figures again and the measures under it.
    void area_given(ArchiveDesc& desc);
    static constexpr Tag area_dialog{"SAMU"};

    // The article chosen among those a code names goes through the row's checks again, as if typed.
    void take_chosen_article(ArchiveDesc& desc, size_t index, std::string_view code);

    // A row of the article before it is priced: its texts and its stock figures.
    DocWorkRow article_row(ArchiveDesc& desc, const business::ArticleCode& code, const Article& stocked);

    // ---- Kits

    // The kit's row gives way to its components' rows; the rows after it move
    // down when they are in the way, onto a page added when the rows run out.
    Result expand_kit(ArchiveDesc& desc, const Quantity& kits);
    Result clear_kit_row(ArchiveDesc& desc);

    // The work row of a row made elsewhere; its article's failed read is the answer.
    Result kit_work_row(ArchiveDesc& desc, const FiscalDocumentRow& row, DocWorkRow& work);

    // The rows from `at` on; the rows after move down unless the ones the kit takes are free.
    Result place_rows(ArchiveDesc& desc, std::vector<DocWorkRow>& all, size_t at,
                      const std::vector<DocWorkRow>& placed);

    void put_rows(ArchiveDesc& desc, const std::vector<DocWorkRow>& all) { put_rows(desc, all, kit_row_); }
    void put_rows(ArchiveDesc& desc, const std::vector<DocWorkRow>& given, size_t current);

    static constexpr Tag kit_dialog{"HMKT"};

    // ---- The descriptive rows window

    struct DescriptiveRows
    {
        static DocWorkRow blank() { return cleared_doc_work_row(); }
        static void mark_in_use(DocWorkRow& row) { row.flags |= DocWorkRow::filled; }
        static DocWorkRow text_row(std::string_view text)
        {
            DocWorkRow row = blank();
            row.line.article_code.assign_cut(descriptive_row_code);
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
    void open_description_lines(ArchiveDesc& desc, bool from_page = true);
    // The window's lines over the rows taken, more rows made below them (on a
    // new page when the rows are full) or the ones left over emptied.
    Result apply_description_lines(ArchiveDesc& desc);
    // The article's notes and long description, where the company takes them,
    // as descriptive rows under its row; `lines` is the rows page being typed.
    void place_text_rows(ArchiveDesc& desc, Lines& lines, size_t index);

    // After a descriptive row's code, the window for its text opens once the cell is checked.
    void open_pending_description(ArchiveDesc& desc, size_t index);

    // The document as the card holds it: the stored record under the header page.
    FiscalDocument shown_master(ArchiveDesc& desc) const;
    static constexpr Tag receipt_dialog{"FASC"};

    // ---- A receipt taken into the document

    // A descriptive row naming the receipt, then a row for each item sold, after
    // the last row used. An item whose article is not found is left out, and
    // the user is told which.
    Result take_receipt(ArchiveDesc& desc);

    void recompute_rows(ArchiveDesc& desc, const std::string& formula, Header* editing = nullptr);

    void show_package_totals(ArchiveDesc& desc);
    static bool sums_categories() { return (company_state().status.quantity_subtotals & 1) != 0; }
    // Computed, never stored: a document shows them again from its rows when it is read.
    static void show_category_quantities(Header& page, std::span<const DocWorkRow> rows);

    // Below the article's minimum sale the user may take the minimum.
    static void offer_minimum_quantity(DocWorkRow& row);

    // The transport the company charges by article or by bracket follows the rows.
    void show_transport_charge(ArchiveDesc& desc);

    // ---- The details of the current row

    void show_row_details(ArchiveDesc& desc, size_t index);

    // Goods come back on a credit note: its rows add to the stock.
    static bool goods_come_back();

    // "price - document date" of the customer's last sale of the article before the document's date.
    std::string last_price_text(ArchiveDesc& desc, const DocWorkRow& row);

    // The details of the current row typed on the totals page go into its work row.
    Result row_detail_typed(ArchiveDesc& desc, const RecordImage& image, Tag field);

    Result recompute_commission(ArchiveDesc& desc, DocWorkRow& row);

    // ---- Showing a stored document

    void show_document(ArchiveDesc& desc, bool copy);

    // One read of each article however many rows name it: the document and its
    // rows came in the card's own request.
    void show_rows(ArchiveDesc& desc, const FiscalDocument& document, bool copy);

    // ---- Lots

    // The document as the header shows it now decides whether its rows keep lots.
    DocumentLotTerms lot_terms(ArchiveDesc& desc) const;
    // The lots of a stored document are looked for only where its rows keep lots.
    void show_stored_lots(ArchiveDesc& desc, const FiscalDocument& document, bool copy);
    // A change of causal or date: the mark column, every row's mark and the button follow.
    void follow_lot_terms(ArchiveDesc& desc);
    // The row's mark shows where the company follows lots for the causal's way of moving goods.
    void show_lots_column(ArchiveDesc& desc, const DocumentLotTerms& terms = {}) const;
    // The current row's lots, while the document can change and its rows keep lots:
    // not on a deferred invoice, nor on a delivery note an invoice has taken.
    bool row_takes_lots(ArchiveDesc& desc, const DocWorkRow& row) const;
    void enable_lots_button(ArchiveDesc& desc);
    void open_row_lots(ArchiveDesc& desc);
    // The window's lots become the row's; the mark says whether they make up its quantity.
    void take_row_lots(ArchiveDesc& desc);

    struct Marks
    {
        bool confirmed = false, invoiced = false, deferred = false, other_year = false;
    };
    static Marks marks_of(const ArchiveDesc& desc, const FiscalDocument& document);
    static Marks marks_of(const ArchiveDesc& desc, const Header&);
    static void show_marks(const ArchiveDesc& desc, Marks marks);
    // A delivery note is marked when an invoice took it, an invoice when it took delivery notes.
    static void show_kind_marks(const ArchiveDesc& desc, const std::optional<DocumentType>& type);
    // A confirmed document keeps its type, number and date, and one that went
    // into the books the causal and the earlier document it was posted with.
    static void protect_number_fields(ArchiveDesc& desc, bool protect);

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
    void enable_commands(const ArchiveDesc& desc, Stage stage) const;
    static constexpr Tag margins_right{"VIMA"};
    static constexpr Tag margin_fields[] = {DocumentTotalsPage::tags::row_margin,
                                            DocumentTotalsPage::tags::row_purchase_price,
                                            DocumentTotalsPage::tags::row_reference_cost,
                                            DocumentTotalsPage::tags::row_cost,
                                            DocumentTotalsPage::tags::margin,
                                            DocumentTotalsPage::tags::total_cost};
    static void open_or_beep(Tag archive, int32_t key_number, int32_t key);
    static FieldGrid* lines_grid(const ArchiveDesc& desc);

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

} // namespace velto::fiscal_card
