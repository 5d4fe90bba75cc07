// The card of a cost-centre movement: its header, its rows a hundred to a
// page, and the details of the row the caret was last on. Each work row
// keeps the stored row beside what the pages show, so that a save writes
// back what the card does not show (the journal row and side a journal entry
// finds its allocation by) as it was read.
#include "app/cards/archive_card.h"
#include "app/cards/card_locks.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_registry.h"
#include "app/costs/movement_rows.h"
#include "app/shell/company.h"
#include "app/shell/form_controls.h"
#include "app/shell/lookups.h"
#include "app/shell/window_openers.h"
#include "business/codes.h"
#include "database/vdx.h"
#include "platform/host/desktop.h"
#include "records/cost_centre.h"
#include "records/journal_entry.h"
#include "records/ledger_account.h"
#include "resources/cards/cards.h"
#include "resources/costs/movements.h"
#include "resources/shell/messages.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_item.h"

#include <cstring>

namespace velto {

namespace {

using Header = MovementPageBuffer;
using Lines = MovementLines::Buffer;
using Details = MovementRowDetailsBuffer;
using line_tags = MovementLines::tags;

// The numbers by which read_page, write_page and the handler's page arguments know the pages.
constexpr int header_page = 1, lines_page = 2, details_page = 3;
constexpr Tag from_journal_mark = item::movement_card::auto_;

// ---- Work rows

using WorkRows = PagedRows<MovementWorkRow>;

// The rows page's lines go back into the work rows of the page shown.
void keep_lines(ArchiveDesc& desc, const Lines& lines)
{
    WorkRows(desc).take_lines(first_row_shown(desc), lines);
}

// The page shown may hold edits the work rows do not have yet, so this must run before the work
// rows are read as a whole, as on collecting and before a save.
void keep_shown_lines(ArchiveDesc& desc)
{
    if (CardView* view = card_view_of(desc))
        if (std::optional<Lines> lines = read_page<Lines>(*view, lines_page))
            keep_lines(desc, *lines);
}

// ---- The details page

Details details_of(const MovementWorkRow& row, size_t index)
{
    // The page counts rows from 1, so work row 0 shows as 1.
    Details details{};
    details.row_number = static_cast<int32_t>(index + 1);
    details.description = row.stored.description;
    details.valid_from = row.stored.valid_from;
    details.valid_to = row.stored.valid_to;
    details.out_of_budget = row.stored.out_of_budget;
    details.repeatable = row.stored.repeatable;
    details.job_code = row.stored.job_code;
    details.contract = row.stored.contract;
    details.grouping = row.stored.grouping;
    details.project = row.stored.project;
    details.share_count = row.stored.share_count;
    return details;
}

// The counterpart of details_of: a field added to one belongs in the other, or what is typed in it
// is lost. The row number is not taken back, since stored_rows_of numbers the rows anew.
void take_details(MovementWorkRow& row, const Details& details)
{
    row.stored.description = details.description;
    row.stored.valid_from = details.valid_from;
    row.stored.valid_to = details.valid_to;
    row.stored.out_of_budget = details.out_of_budget;
    row.stored.repeatable = details.repeatable;
    row.stored.job_code = details.job_code;
    row.stored.contract = details.contract;
    row.stored.grouping = details.grouping;
    row.stored.project = details.project;
    row.stored.share_count = details.share_count;
}

void show_details(ArchiveDesc& desc, size_t index)
{
    if (CardView* view = card_view_of(desc))
        write_page(*view, details_page, details_of(WorkRows(desc).at(index), index));
}

// ---- The header

void show_total(ArchiveDesc& desc, const Lines& lines)
{
    // The header page is read, given its new total and written back whole, so that the other
    // fields keep what has been typed in them.
    CardView* view = card_view_of(desc);
    std::optional<Header> header = view ? read_page<Header>(*view, header_page) : std::nullopt;
    if (!header)
        return;
    header->total = lines_total(lines);
    write_page(*view, header_page, *header);
}

void show_from_journal(const ArchiveDesc& desc, bool from_journal)
{
    // A view can be there without its window form, and the mark can be set only on the form.
    if (CardView* view = card_view_of(desc); view && view->window_form())
        set_control_value(view->window_id(), view->window_form(), from_journal_mark,
                          from_journal ? item::movement_card::auto_bit : 0);
}

// ---- The rows' checks

Result centre_typed(MovementLine& line)
{
    // An emptied centre empties the line; check_line then does the same to the work row behind it.
    if (line.cost_centre_code.empty()) {
        clear_movement_line(line);
        return 0;
    }
    db::Found<CostCentre> centre = find_by_code(CostCentre::by_code, line.cost_centre_code.view());
    // A failed read gives its own error, a code that is not there gives code_not_found.
    if (!centre)
        return centre.error_or(msg::code_not_found);
    line.centre_description.assign_cut(centre->description.view());
    return 0;
}

Result account_typed(MovementLine& line)
{
    // Blanked first, so that a refused code does not keep the previous account's description. An
    // empty account is accepted.
    line.account_description.assign_cut("");
    if (line.account_code.empty())
        return 0;
    TRY(business::check_three_level_account(line.account_code.view()));
    Result type = get_mastro_type(line.account_code.view());
    TRY(type);
    // The master type comes back as the Result's own value once TRY has let it through; only cost
    // and revenue accounts can take a centre.
    if (type != static_cast<int>(LedgerAccount::MasterType::costs) &&
        type != static_cast<int>(LedgerAccount::MasterType::revenues))
        return msg::account_not_cost_or_revenue;
    db::Found<LedgerAccount> account = find_by_code(LedgerAccount::by_code, line.account_code.view());
    if (!account)
        return account.error_or(msg::code_not_found);
    line.account_description.assign_cut(account->description.view());
    return 0;
}

// The line goes into its work row even when the check refuses the code, so that page and work row
// agree; the refusal is returned at the end.
Result check_line(ArchiveDesc& desc, Lines& lines, size_t row, Tag field)
{
    Result result = 0;
    if (field == line_tags::cost_centre_code)
        result = centre_typed(lines[row]);
    else if (field == line_tags::account_code)
        result = account_typed(lines[row]);
    WorkRows rows(desc);
    // A copy is changed and put back, which keeps the stored part of the row through an edit of
    // its line.
    MovementWorkRow work = rows.at(first_row_shown(desc) + row);
    work.line = lines[row];
    // A row without a centre is emptied whole, its details too.
    if (work.line.cost_centre_code.empty() && field == line_tags::cost_centre_code)
        clear_work_row(work);
    rows.put(first_row_shown(desc) + row, work);
    // Emptying the centre also zeroes the line's amount, so either field can change the total.
    if (field == line_tags::amount || field == line_tags::cost_centre_code)
        show_total(desc, lines);
    return result;
}

// Null while the card has no view or no window form; callers must test it.
FieldGrid* lines_grid(const ArchiveDesc& desc)
{
    CardView* view = card_view_of(desc);
    return view && view->window_form() ? FMGetItemGrid(view->window_form(), card_page_tag(lines_page))
                                       : nullptr;
}

// ---- Showing and collecting

void show_rows(ArchiveDesc& desc, bool copy)
{
    std::vector<CostCentreMovementRow> rows = card_rows<CostCentreMovementRow>(desc);
    WorkRows work(desc);
    for (size_t n = 0; n < rows.size() && n < work.size(); ++n) {
        // Detached before the work row is made, because work_row_of copies the stored row whole
        // and a save writes that copy back.
        if (copy)
            detach_from_journal(rows[n]);
        work.put(n, work_row_of(rows[n]));
    }
    if (CardView* view = card_view_of(desc)) {
        show_detail_page(desc, *view, true);
        show_page_label(desc, *view);
        // The total is worked out from the page as read back, so the page has to be shown before
        // this.
        if (std::optional<Lines> lines = read_page<Lines>(*view, lines_page))
            show_total(desc, *lines);
    }
    show_details(desc, 0);
}

void show_movement(ArchiveDesc& desc, bool copy)
{
    CostCentreMovement movement = card_master<CostCentreMovement>(desc);
    // The entry number is zeroed before from_journal is worked out below, so a copy of a journal
    // movement is neither marked as automatic nor locked. Card master and header page are both
    // changed, to keep them in step.
    if (copy) {
        movement.journal_entry_number = 0;
        set_card_master(desc, movement);
        if (CardView* view = card_view_of(desc))
            if (std::optional<Header> header = read_page<Header>(*view, header_page)) {
                header->journal_entry_number = 0;
                header->number = next_number<CostCentreMovement>();
                write_page(*view, header_page, *header);
            }
    }
    bool from_journal = movement.journal_entry_number != 0;
    show_from_journal(desc, from_journal);
    // A movement that belongs to an entry has its header page read-only. The code is set on each
    // showing, also to 0, or the lock of the record shown before would stay.
    desc.page1_lock_code = from_journal ? msg::master_page_read_only : Result{0};
    show_rows(desc, copy);
}

std::vector<CostCentreMovementRow> collected_rows(ArchiveDesc& desc)
{
    // Goes through the work rows of all pages, not just the one shown; rows without a centre drop
    // out in stored_rows_of.
    WorkRows rows(desc);
    std::vector<MovementWorkRow> work(rows.size());
    for (size_t n = 0; n < work.size(); ++n)
        work[n] = rows.at(n);
    return stored_rows_of(work, desc.record_id);
}

// A record's rows become work rows when it is shown, each checked cell changes its work row, and
// form_collected turns the work rows back into stored ones. The details page has no index of its
// own: details_row_ says which work row it belongs to, and must change together with what the page
// shows.
class MovementCardHandler : public ArchiveCard<CostCentreMovement, Header, CostCentreMovementRow>
{
public:
    CardDescription description() const override
    {
        CardDescription card = card_of_archive(CostCentreMovement::tag);
        // The type given here must be the one WorkRows reads and init_row fills, as the rows are
        // handed over as raw bytes.
        keep_paged_rows<MovementLine, MovementWorkRow>(card);
        return card;
    }

    // The total is the page's, and the details those of the page's first row.
    void page_changed(ArchiveDesc& desc) override
    {
        if (CardView* view = card_view_of(desc))
            if (std::optional<Lines> lines = read_page<Lines>(*view, lines_page))
                show_total(desc, *lines);
        show_row_details(desc, first_row_shown(desc));
    }
    void cleared(ArchiveDesc& desc) override
    {
        // Row index, journal mark and lock would otherwise carry over from the record shown
        // before.
        details_row_ = 0;
        show_from_journal(desc, false);
        desc.page1_lock_code = 0;
        if (CardView* view = card_view_of(desc))
            set_card_lock_message(desc, *view, 0);
    }
    void new_record(ArchiveDesc& desc, Param) override { show_row_details(desc, 0); }
    // The details shown are the first row's.
    void record_shown(ArchiveDesc& desc) override
    {
        // show_rows writes the first row's details without touching the index. Were it not reset
        // here, details typed next would go to the row last visited in the previous record.
        details_row_ = 0;
        show_movement(desc, false);
    }
    void duplicated(ArchiveDesc& desc) override
    {
        details_row_ = 0;
        show_movement(desc, true);
    }
    void form_collected(ArchiveDesc& desc) override
    {
        keep_shown_lines(desc);
        (void)set_rows(desc, collected_rows(desc));
    }
    void key(ArchiveDesc& desc, int32_t modifiers, int32_t character) override
    {
        if (!is_unlock_key(modifiers, character))
            return;
        // A movement without an entry has number 0, for which the call beeps instead of opening.
        int32_t entry = master(desc).journal_entry_number;
        open_archive_at_record_or_beep(JournalEntry::tag, 1, &entry, sizeof entry, entry != 0);
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        CostCentreMovement movement = master(desc);
        set_notes_title(title, std::to_string(movement.header.id), movement.document_number.view());
    }
    void init_row(ArchiveDesc&, unsigned char* row) override
    {
        // New rows start like emptied ones, with blank texts and both flags at no.
        MovementWorkRow cleared{};
        clear_work_row(cleared);
        WorkRows::fill(row, cleared);
    }

    Result check_cell(ArchiveDesc& desc, int page, const RecordImage& image, Tag field, int32_t cell) override
    {
        // Any field checked on the details page takes the whole page back into its work row.
        if (page == details_page)
            return details_typed(desc, image);
        if (page != lines_page)
            return 0;
        // Cells are numbered from 1 across the page. If a row had 5 fields, cell 11 would give (11
        // - 1) / 5 = 2, the third line.
        auto row = static_cast<size_t>((cell - 1) / MovementLines::fields_per_row);
        Result result = edit_page<Lines>(image, [&](Lines& lines) {
            return row < lines.size() ? check_line(desc, lines, row, field) : Result{0};
        });
        // The check may have filled in descriptions or emptied the line, which the window does not
        // show until the page is drawn again.
        if (CardView* view = card_view_of(desc))
            view->redisplay_page(lines_page);
        return result;
    }
    void put_defaults(ArchiveDesc&, int page, const RecordImage& image) override
    {
        if (page == header_page)
            (void)edit_page<Header>(image, [](Header& header) {
                header.number = next_number<CostCentreMovement>();
                return Result{0};
            });
    }
    void page_preset(ArchiveDesc& desc, int page, const RecordImage& image) override
    {
        // The lines come from the image handed in rather than from the window.
        if (page == lines_page)
            if (std::optional<Lines> lines = read_page<Lines>(image))
                show_total(desc, *lines);
    }
    // The caret on another row brings that row's details.
    void caret_moved(ArchiveDesc& desc, int page, const RecordImage&) override
    {
        FieldGrid* grid = lines_grid(desc);
        if (page != lines_page || !grid || GRGetCurrentFieldIndex(grid) < 0)
            return;
        // The grid counts rows within the page: its row 4 on the second page is work row 104.
        size_t index = first_row_shown(desc) + static_cast<size_t>(GRGetCurrentRow(grid));
        // Moving along the same row writes nothing; only a change of row replaces the details
        // page.
        if (index != details_row_)
            show_row_details(desc, index);
    }

    // A row that will be dropped, on any page, is pointed out.
    Result check_before_save(ArchiveDesc& desc) override
    {
        keep_shown_lines(desc);
        WorkRows rows(desc);
        for (size_t n = 0; n < rows.size(); ++n)
            if (holds_data_without_centre(rows.at(n)))
                return msg::line_without_centre;
        return 0;
    }

private:
    void show_row_details(ArchiveDesc& desc, size_t index)
    {
        details_row_ = index;
        show_details(desc, index);
    }
    Result details_typed(ArchiveDesc& desc, const RecordImage& image) const
    {
        std::optional<Details> details = read_page<Details>(image);
        if (!details)
            return 0;
        // Only the stored part of the work row changes, so centre, account and amount stay as the
        // rows page has them. Details that cannot be read leave the row as it was.
        WorkRows rows(desc);
        MovementWorkRow row = rows.at(details_row_);
        take_details(row, *details);
        rows.put(details_row_, row);
        return 0;
    }

    size_t details_row_ = 0; // the work row the details page shows, from 0
};

} // namespace

// The handler is local to this unit, and this maker is how the rest of the program gets at it.
const CardMaker declared_card::movement_card = made_card<MovementCardHandler>;

} // namespace velto
