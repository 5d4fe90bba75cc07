// The discount classes' card: a class of one customer or supplier, or of a
// group of them, whose rows give a discount or a net price for an article, a
// category or a producer, a hundred rows to a page. That a party or group
// has one class only is the archive's check.
#include "app/cards/archive_card.h"
#include "app/cards/card_dialogs.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_registry.h"
#include "app/cards/card_state.h"
#include "app/cards/paged_lines.h"
#include "app/shell/articles.h"
#include "app/shell/commands.h"
#include "app/shell/discount_classes.h"
#include "app/shell/grid_fields.h"
#include "app/shell/lookups.h"
#include "app/shell/prompts.h"
#include "app/warehouse/alternative_codes.h"
#include "app/warehouse/discount_class_rows.h"
#include "business/prices.h"
#include "database/db.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/discount_class.h"
#include "records/discount_class_row.h"
#include "records/product_category.h"
#include "resources/cards/cards.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/discount_classes.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_item.h"

#include <string>

namespace velto {

using namespace literals;

namespace {

using Header = DiscountClassPageBuffer;
using Lines = DiscountClassLines::Buffer;
using Kind = DiscountClass::Kind;
using H = DiscountClassPage::tags;
using line_tags = DiscountClassLines::tags;
using WorkRows = PagedRows<DiscountClassLine>;

constexpr int header_page = 1, lines_page = 2;
constexpr Tag kind_popup("TIPO");
// One bit for each kind of the popup. A new or duplicated class enables its parts with this mask,
// while a shown record passes 0.
constexpr int32_t both_kinds = 0x3;

// The numbers 1 and 2 are shared by the card's kind, the popup's value and the Alt keys, so a
// change here must be made in all of them.
int kind_number(Kind kind)
{
    return kind == Kind::group ? 2 : 1;
}

// ---- The header

// The customer's particulars are shown from its card; a code that names
// nothing is left to the archive's check.
void show_party(Header& page)
{
    std::optional<CustomerSupplier> party = linked_record(CustomerSupplier::by_code, page.party_code.view());
    if (!party)
        return;
    page.name = party->name;
    page.name_2 = party->name_2;
    page.address = party->address;
    page.town = party->town;
    page.postcode = party->postcode;
    page.province = party->province;
}

// show_party returns nothing, so it has no way to refuse the code typed; it only brings in the
// particulars when a record is found.
constexpr PageCheck<Header> header_checks[] = {{H::party_code, accepting<show_party>}};

// ---- The card

class DiscountClassCard : public ArchiveCard<DiscountClass, Header, DiscountClassRow>
{
public:
    CardDescription description() const override
    {
        CardDescription card = card_of_archive(DiscountClass::tag);
        // The work rows are kept in the form of the page's lines. The stored form,
        // DiscountClassRow, is made from them in form_collected and turned back into lines in
        // show_rows.
        keep_paged_rows<DiscountClassLine, DiscountClassLine>(card);
        return card;
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        DiscountClass discount_class = master(desc);
        // The kind decides which code to show, because collected blanks the other one.
        set_notes_title(title, std::to_string(discount_class.header.id),
                        discount_class.kind == Kind::group ? discount_class.group_code.view()
                                                           : discount_class.party_code.view());
    }

    // ---- Kind
    void created(ArchiveDesc& desc, Param) override
    {
        // The card's kind and the popup are set together. kind_in_form reads the popup while
        // preset and collected read the card's kind, so letting them differ would lock one code
        // and save the other.
        desc.kind = 1;
        set_card_control_value(desc, kind_popup, 1);
    }
    void kind_changed(ArchiveDesc& desc, int32_t kind) override
    {
        desc.kind = kind;
        set_card_control_value(desc, kind_popup, static_cast<uint32_t>(kind));
    }
    int32_t kind_of_record(ArchiveDesc& desc) override { return kind_number(master(desc).kind); }
    int32_t kind_in_form(ArchiveDesc& desc, Param) override
    {
        auto kind = static_cast<int32_t>(card_control_value(desc, kind_popup));
        // A popup value other than 1 or 2 is not taken as a kind; the card's present one stands
        // instead.
        return kind == 1 || kind == 2 ? kind : desc.kind;
    }
    // Alt with 1 or 2 chooses the kind of a class never saved.
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override
    {
        CardKey pressed{static_cast<uint8_t>(character), static_cast<uint16_t>(modifiers)};
        // The digit's character gives the kind: '2' less '0' is 2. Other characters give other
        // numbers and are turned away below, as is any key on a class that already has a record.
        int32_t kind = character - '0';
        CardView* view = card_view_of(desc);
        if (!view || desc.record_id != 0 || (kind != 1 && kind != 2) ||
            !pressed.alt_with(static_cast<char>(character)))
            return;
        // The popup is set before the change is asked for, so that kind_in_form already answers
        // with the new kind.
        set_card_control_value(desc, kind_popup, static_cast<uint32_t>(kind));
        change_card_kind(desc, *view);
    }

    // ---- Showing and collecting
    void cleared(ArchiveDesc&) override
    {
        // Both belong to the record being left. A row number or a pending choice carried over
        // would be applied to the next record's rows.
        edited_row_ = 0;
        just_chosen_ = false;
    }
    void new_record(ArchiveDesc& desc, Param form) override
    {
        ArchiveCard::new_record(desc, form);
        send_card_control(desc, kind_popup, WEnableParts, 0, both_kinds);
    }
    void record_shown(ArchiveDesc& desc) override
    {
        ArchiveCard::record_shown(desc);
        send_card_control(desc, kind_popup, WEnableParts, 0, 0);
        // The particulars are looked up again from the party's record at each showing, so later
        // changes to it appear here.
        edit_page<Header>(desc, [](const PageEdit<Header>& edit) { show_party(edit.page); });
        show_rows(desc);
    }
    void duplicated(ArchiveDesc& desc) override
    {
        ArchiveCard::duplicated(desc);
        send_card_control(desc, kind_popup, WEnableParts, 0, both_kinds);
        // The copy needs a number of its own, as it would otherwise keep that of the class it was
        // made from.
        edit_page<Header>(
            desc, [](const PageEdit<Header>& edit) { edit.page.number = next_number<DiscountClass>(); });
        show_rows(desc);
    }
    void form_collected(ArchiveDesc& desc) override
    {
        ArchiveCard::form_collected(desc);
        // The rows to store are built from the work rows alone, so the lines on screen must be
        // brought into them first; otherwise the last edits of the shown page would be missing
        // from the save.
        keep_shown_lines(desc);
        (void)set_rows(desc, stored_class_rows(WorkRows(desc).all(), desc.record_id));
    }
    void init_row(ArchiveDesc&, unsigned char* row) override { WorkRows::fill(row, blank_class_line()); }

    // ---- Rows
    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& image, Tag field, int32_t cell) override
    {
        if (page != lines_page)
            return check_field(desc, page, image, field);
        // Cells count from 1 along the rows of the grid. If a row had 7 fields, cell 7 would give
        // (7 - 1) / 7 = 0, the first row, and cell 8 would give the second.
        auto row = static_cast<size_t>((cell - 1) / DiscountClassLines::fields_per_row);
        // The row is turned from a place on the page into one among all the work rows: row 1 of
        // the second page is work row 101. This must be set before the line is checked, because
        // article_typed takes the row from here.
        edited_row_ = first_row_shown(desc) + row;
        Result result = edit_page<Lines>(image, [&](Lines& lines) {
            return row < lines.size() ? line_typed(desc, lines[row], field) : Result{0};
        });
        // The line is read back after the check, which may have filled or altered its other cells,
        // and goes into the work rows even when the check refuses it. The page is then redisplayed
        // from the same state, and the result is returned last.
        if (std::optional<Lines> lines = read_page<Lines>(image); lines && row < lines->size()) {
            WorkRows rows(desc);
            rows.put(edited_row_, (*lines)[row]);
        }
        if (CardView* view = card_view_of(desc))
            view->redisplay_page(lines_page);
        return result;
    }
    void caret_moved(ArchiveDesc& desc, int page, const RecordImage&) override
    {
        FieldGrid* grid = lines_grid(desc);
        // A negative field index means the caret is in no cell; the last row known is then kept.
        if (page == lines_page && grid && GRGetCurrentFieldIndex(grid) >= 0)
            edited_row_ = first_row_shown(desc) + static_cast<size_t>(GRGetCurrentRow(grid));
    }
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& image) override
    {
        if (page != lines_page)
            return ArchiveCard::final_check(desc, page, image);
        // The lines of the image go into the work rows first, so that the search for repeated
        // codes covers them together with the rows of the other pages. A code on row 5 and again
        // on row 105 is found although the two are never on screen together.
        if (std::optional<Lines> lines = read_page<Lines>(image))
            keep_lines(desc, *lines);
        TRY(check_card_record(DiscountClass::tag));
        return has_repeated_codes(WorkRows(desc).all()) ? msg::discount_row_repeated : Result{0};
    }

    // The rows of every page, as the save is asked; the user may go on past the warning.
    Result check_before_save(ArchiveDesc& desc) override
    {
        // The shown page may hold edits that the work rows lack, and the comparison looks at the
        // work rows only.
        keep_shown_lines(desc);
        return has_repeated_codes(WorkRows(desc).all()) ? msg::discount_row_repeated : Result{0};
    }

    // ---- Commands and dialogs
    void command(ArchiveDesc& desc, Tag control, int32_t) override
    {
        namespace items = item::discount_class_card;
        if (control == items::xbut || control == items::xbu2) // the flat EDI files
            (void)command_not_available();
        else if (control == items::xbu3)
            open_search(desc);
    }
    void dialog_closed(ArchiveDesc& desc, Tag dialog, bool confirmed) override
    {
        if (dialog == code_search_dialog && confirmed)
            go_to_article(desc, dialog_values().search_code.view());
    }

protected:
    PageCollect page_collect() const override { return PageCollect::over_record_read; }
    std::span<const PageCheck<Header>> checks() const override { return header_checks; }
    void defaults(const PageEdit<Header>& edit) override
    {
        edit.page.number = next_number<DiscountClass>();
        show_party(edit.page);
    }
    // Each kind names its own party; the other code stays blank.
    void preset(const PageEdit<Header>& edit) override
    {
        bool group = edit.desc.kind == 2;
        // Each call sets both locks, so changing the kind back frees the code that was locked
        // before.
        edit.lock(H::party_code, group);
        edit.lock(H::group_code, !group);
    }
    void collected(ArchiveDesc& desc, DiscountClass& discount_class) override
    {
        // Any kind but 2 is saved as a party. The code of the kind not chosen is blanked, so one
        // typed before the kind was changed does not reach the record.
        discount_class.kind = desc.kind == 2 ? Kind::group : Kind::party;
        if (discount_class.kind == Kind::group)
            discount_class.party_code = {};
        else
            discount_class.group_code = {};
    }

private:
    // Gives null while the card has no view or its view has no form, so callers must test the
    // result.
    static FieldGrid* lines_grid(const ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        return view && view->window_form() ? FMGetItemGrid(view->window_form(), card_page_tag(lines_page))
                                           : nullptr;
    }
    static void keep_lines(ArchiveDesc& desc, const Lines& lines)
    {
        keep_lines_as_rows<DiscountClassLine>(desc, lines);
    }
    static void keep_shown_lines(ArchiveDesc& desc)
    {
        keep_shown_lines_as_rows<DiscountClassLine, Lines>(desc, lines_page);
    }
    // Starts from the record's rows, not from the work rows, and so belongs where a record has
    // just been shown or duplicated. Lines typed since then reach those rows only through
    // form_collected.
    void show_rows(ArchiveDesc& desc)
    {
        show_rows_as_lines<DiscountClassLine>(desc, rows(desc), class_line_of);
    }

    // A field with no rule here is accepted as typed. Only the article code needs the card as
    // well, since its check can lead to a choice that comes back to it.
    Result line_typed(ArchiveDesc& desc, DiscountClassLine& line, Tag field)
    {
        if (field == line_tags::producer_code)
            return producer_typed(line);
        if (field == line_tags::category_code)
            return category_typed(line);
        if (field == line_tags::article_code)
            return article_typed(desc, line);
        if (field == line_tags::discount)
            return discount_typed(line);
        if (field == line_tags::net_price)
            return net_price_typed(line);
        return 0;
    }
    // The article typed may be named by other articles' codes too: with the
    // company's choice of alternative codes, the user picks among them.
    Result article_typed(ArchiveDesc& desc, DiscountClassLine& line)
    {
        // The flag is taken and cleared at once, so it holds for a single pass even if that pass
        // ends early on an error. Without it, a code just chosen would offer its alternatives
        // again.
        bool chosen = just_chosen_;
        just_chosen_ = false;
        // An emptied code is no error: the line is described anew without an article.
        if (line.article_code.empty()) {
            describe_class_line(line);
            return 0;
        }
        // A row is either for an article or for a producer or category, so an article is refused
        // while one of those codes is filled in.
        if (!line.producer_code.empty() || !line.category_code.empty())
            return msg::discount_row_has_parts;
        std::string typed(line.article_code.view());
        business::ArticleCode code = line.article_code;
        Article article{};
        TRY(find_article_named(code, article, msg::code_not_found));
        // The line takes the code as the lookup leaves it, which need not be what was typed. A
        // failed lookup has returned before this point, with the line's code as typed.
        line.article_code.assign_cut(code.view());
        describe_class_line(line, article.description.view());
        if (chosen)
            return 0;
        ArchiveDesc* card = &desc;
        // The row is copied for the callback, because edited_row_ follows the caret and may point
        // elsewhere when the choice is made. The callback also holds the card and this object by
        // pointer, so both must outlive the choice.
        size_t row = edited_row_;
        TRY(offer_articles_sharing_codes(article, [this, card, row](std::string_view chosen_code) {
            take_chosen_article(*card, row, chosen_code);
        }));
        return 0;
    }
    // The chosen code goes through the row's checks again, as if typed.
    void take_chosen_article(ArchiveDesc& desc, size_t row, std::string_view code)
    {
        // Must be set before article_typed runs below, which uses it up.
        just_chosen_ = true;
        WorkRows rows(desc);
        DiscountClassLine line = rows.at(row);
        line.article_code.assign_cut(code);
        Result typed = article_typed(desc, line);
        // The line goes back even when its check failed, so the user sees the chosen code on the
        // page along with the message.
        rows.put(row, line);
        // The choice changes the row outside the check of a typed cell, so the card is marked as
        // changed here.
        desc.set(ADF_CHANGED);
        if (CardView* view = card_view_of(desc))
            show_detail_page(desc, *view, false);
        if (failed(typed))
            show_message(typed);
    }

    void open_search(ArchiveDesc& desc)
    {
        // Edits on the shown page are put in the work rows before the dialog takes over.
        keep_shown_lines(desc);
        // The dialog finds its card through this, so it is set before the window opens.
        dialog_card() = &desc;
        open_card_dialog(code_search_window);
    }
    // The caret goes to the first row, among those last shown or saved, whose article begins with the
    // code; without one the search says so and stays open.
    void go_to_article(ArchiveDesc& desc, std::string_view code)
    {
        std::optional<size_t> found = find_article_row(rows(desc), code);
        CardView* view = card_view_of(desc);
        if (!found || !view) {
            dialog_values().search_missed = true;
            return;
        }
        // The lines of the page being left must be kept before the page number changes, or what
        // was typed there would be lost when the other page is drawn.
        keep_shown_lines(desc);
        // With a hundred rows to a page, row 237 counted from 0 is on page 2, also from 0, at row
        // 37. Its first cell is 37 times the fields of a row, plus 1, the reverse of the count in
        // check_cell.
        desc.page = static_cast<int32_t>(*found / rows_per_page);
        show_detail_page(desc, *view, false);
        show_page_label(desc, *view);
        int32_t field = static_cast<int32_t>(*found % rows_per_page) * DiscountClassLines::fields_per_row + 1;
        focus_grid_field(view->window_id(), view->window_form(), card_page_tag(lines_page), field);
    }

    size_t edited_row_ = 0;    // the work row the caret was last in, from 0
    bool just_chosen_ = false; // the row's article was just chosen among its alternatives
};

} // namespace

const CardMaker declared_card::discount_class_card = made_card<DiscountClassCard>;

} // namespace velto
