// The card of an allocation rule: its code and description, and the cost
// centres with their shares, which must total 100.
#include "app/cards/archive_card.h"
#include "app/cards/card_registry.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "business/amounts.h"
#include "database/vdx.h"
#include "records/allocation_rule.h"
#include "records/allocation_rule_row.h"
#include "records/cost_centre.h"
#include "records/ledger_account.h"
#include "records/system_status.h"
#include "resources/costs/allocation_rules.h"
#include "resources/shell/messages.h"

#include <string>

namespace velto {

namespace {

using Header = AllocationRulePageBuffer;
using Lines = AllocationRuleLines::Buffer;
using Total = AllocationRuleTotalBuffer;

// Numbers of the card's pages, by which the checks and presets below tell which image they were
// handed.
constexpr int header_page = 1;
constexpr int lines_page = 2;
constexpr int total_page = 3;

template <class Buffer>
Buffer page_of(const RecordImage& image)
{
    // A page that cannot be read counts as an empty one, so callers need no separate error path;
    // for check_whole that means a total of 0, which is refused.
    return read_page<Buffer>(image).value_or(Buffer{});
}

template <class Buffer>
void put_page(CardView& view, int page, const Buffer& typed)
{
    // The page is drawn again only after its image was written, and a page the view lacks is
    // passed over.
    if (view.has_page(page) && write_page(view.page_image(page), typed))
        view.redisplay_page(page);
}

std::string centre_description(std::string_view code)
{
    std::optional<CostCentre> centre = shown_record(CostCentre::by_code, code);
    // A centre that is missing or cannot be read gives an empty text here. This serves display;
    // settle_lines is where such a centre is reported.
    return centre ? std::string(centre->description.view()) : std::string();
}

Percent lines_total(const Lines& lines)
{
    Percent total(0, 2);
    for (const AllocationRuleLine& line : lines)
        if (!line.cost_centre_code.empty())
            total = business::add_percent(total, line.share_percent);
    return total;
}

void show_total(ArchiveDesc& desc, const Lines& lines)
{
    if (CardView* view = card_view_of(desc))
        put_page(*view, total_page, Total{.total = lines_total(lines)});
}

void clear_line(AllocationRuleLine& line)
{
    line = cleared_record<AllocationRuleLine>();
}

// Every line names a centre that exists and shows its description; a
// line without a centre is emptied. A centre that cannot be read refuses the
// lines as one that is missing does, with the failure.
Result settle_lines(Lines& lines)
{
    Result result = 0;
    for (AllocationRuleLine& line : lines) {
        if (line.cost_centre_code.empty()) {
            clear_line(line);
            continue;
        }
        db::Found<CostCentre> centre = find_by_code(CostCentre::by_code, line.cost_centre_code.view());
        // The loop goes on after a bad line, so the remaining lines still get their descriptions.
        // A result that counts as failed is kept against later ones; any other is replaced by the
        // next bad line's.
        if (!centre)
            result = failed(result) ? result : centre.error_or(msg::code_not_found);
        else
            line.description.assign_cut(centre->description.view());
    }
    return result;
}

Lines lines_of_rows(const std::vector<AllocationRuleRow>& rows)
{
    Lines lines{};
    for (AllocationRuleLine& line : lines)
        clear_line(line);
    // The card has a fixed number of lines, so the copy stops at whichever ends first, the rows or
    // the lines.
    for (size_t n = 0; n < rows.size() && n < lines.size(); ++n) {
        lines[n].cost_centre_code = rows[n].cost_centre_code;
        lines[n].description.assign_cut(centre_description(rows[n].cost_centre_code.view()));
        lines[n].share_percent = rows[n].share_percent;
    }
    return lines;
}

std::vector<AllocationRuleRow> rows_of_lines(const Lines& lines)
{
    std::vector<AllocationRuleRow> rows;
    for (const AllocationRuleLine& line : lines) {
        if (line.cost_centre_code.empty())
            continue;
        AllocationRuleRow row{};
        // Numbers follow the rows kept, not the lines on the card: with the first and third lines
        // filled, the rows are numbered 1 and 2.
        row.row_number = static_cast<int16_t>(rows.size() + 1);
        row.cost_centre_code = line.cost_centre_code;
        row.share_percent = line.share_percent;
        rows.push_back(row);
    }
    return rows;
}

// A code that is a sub-account's proposes its description.
void propose_account_description(Header& header)
{
    // A description already typed is kept; the account's is proposed only into an empty field, and
    // accounts of other levels propose nothing.
    if (!header.description.empty())
        return;
    std::optional<LedgerAccount> account = shown_record(LedgerAccount::by_code, header.code.view());
    if (account && account->level == LedgerAccount::Level::sub_account)
        header.description.assign_cut(account->description.view());
}

Result check_header(ArchiveDesc& desc, const RecordImage& image, Tag field)
{
    if (field != AllocationRulePage::tags::code)
        return 0;
    // The proposal is written and shown before the code is checked, so it appears even when the
    // code is then refused as taken.
    Header header = page_of<Header>(image);
    propose_account_description(header);
    (void)write_page(image, header);
    redisplay_card_page(desc);
    return refuse_taken_code(AllocationRule::by_code, header.code.view(), msg::duplicate_code);
}

Result check_lines(ArchiveDesc& desc, const RecordImage& image)
{
    Lines lines = page_of<Lines>(image);
    // The settled lines are written back and shown whatever the result, while the total is renewed
    // only if every centre was found; until then the previous total stays on the card.
    Result result = settle_lines(lines);
    (void)write_page(image, lines);
    if (CardView* view = card_view_of(desc))
        view->redisplay_page(lines_page);
    if (result == 0)
        show_total(desc, lines);
    return result;
}

Result check_whole(const RecordImage& image)
{
    // The comparison is exact: 33.33 three times makes 99.99 and is refused, while 33.33, 33.33
    // and 33.34 pass.
    return lines_total(page_of<Lines>(image)) == Percent(10000, 2) ? Result{0} : msg::shares_not_whole;
}

// Connects the rule's record and rows with the card's three pages. `read_` keeps the record as it
// was loaded, for form_collected to build on, so each way of filling the card has to set it: to
// the master for a stored rule, to a cleared record for a new or copied one.
class AllocationRuleCard : public ArchiveCard<AllocationRule, Header, AllocationRuleRow>
{
public:
    CardDescription description() const override { return card_of_archive(AllocationRule::tag); }
    void new_record(ArchiveDesc& desc, Param) override
    {
        read_ = cleared_record<AllocationRule>();
        // The code can be typed on a new or copied rule and is locked once a stored one is shown.
        lock_card_field(desc, AllocationRulePage::tags::code, false);
    }
    void record_shown(ArchiveDesc& desc) override
    {
        read_ = master(desc);
        show_rule(desc);
        lock_card_field(desc, AllocationRulePage::tags::code, true);
    }
    // A copy keeps the lines and takes a new number when saved.
    void duplicated(ArchiveDesc& desc) override
    {
        read_ = cleared_record<AllocationRule>();
        show_rule(desc);
        lock_card_field(desc, AllocationRulePage::tags::code, false);
    }
    void form_collected(ArchiveDesc& desc) override
    {
        CardView* view = card_view_of(desc);
        if (!view)
            return;
        // A stored rule starts from the record as loaded and the page is laid over it, so fields
        // the page does not carry survive the save. A record id of 0 means a rule not stored yet,
        // which starts cleared.
        AllocationRule rule = desc.record_id != 0 ? read_ : cleared_record<AllocationRule>();
        collect_page_over(desc, rule);
        set_master(desc, rule);
        // Without the lines page the rows are left as they are, instead of being replaced by an
        // empty list.
        if (view->has_page(lines_page))
            (void)set_rows(desc, rows_of_lines(page_of<Lines>(view->page_image(lines_page))));
    }
    // A rule is found by its number, not by the code other records name it by.
    int32_t find_by_key(ArchiveDesc&, const uint8_t* image) override
    {
        return stored_by(AllocationRule::by_id, image);
    }
    void notes_title(ArchiveDesc& desc, NotesTitle& title) override
    {
        AllocationRule rule = master(desc);
        set_notes_title(title, std::to_string(rule.header.id), rule.description.view());
    }

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field) override
    {
        if (page == header_page)
            return check_header(desc, image, field);
        return page == lines_page ? check_lines(desc, image) : Result{0};
    }
    void put_defaults(ArchiveDesc&, int page, const RecordImage& image) override
    {
        if (page != header_page)
            return;
        (void)edit_page<Header>(image, [](Header& header) {
            header.number = next_number<AllocationRule>();
            return Result{0};
        });
    }
    void page_preset(ArchiveDesc& desc, int page, const RecordImage& image) override
    {
        // The total is worked out from the image being prepared, so it agrees with the lines about
        // to be shown.
        if (page == lines_page)
            show_total(desc, page_of<Lines>(image));
    }
    // The total's page checks the shares: it never holds the caret, and
    // the page that does is not asked.
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& image) override
    {
        CardView* view = card_view_of(desc);
        // The shares are read from the lines page, not from `image`, which belongs to the total's
        // page. A refusal returns before the general check is run.
        if (page == total_page && view && view->has_page(lines_page))
            TRY(check_whole(view->page_image(lines_page)));
        return CardHandler::final_check(desc, page, image);
    }

private:
    void show_rule(ArchiveDesc& desc)
    {
        CardView* view = card_view_of(desc);
        if (!view)
            return;
        AllocationRule rule = master(desc);
        if (view->has_page(header_page)) {
            // The header is read from its page and just the number is changed, so the other fields
            // stay as the page has them. A record without an id shows the next free number in
            // place of a stored one.
            Header header = page_of<Header>(view->page_image(header_page));
            header.number = desc.record_id != 0 ? rule.header.id : next_number<AllocationRule>();
            put_page(*view, header_page, header);
        }
        // The lines come from the descriptor's rows, and the total from those same lines, so both
        // pages agree without reading an image back.
        Lines lines = lines_of_rows(rows(desc));
        put_page(*view, lines_page, lines);
        show_total(desc, lines);
    }

    AllocationRule read_{};
};

} // namespace

const CardMaker declared_card::allocation_rule_card = made_card<AllocationRuleCard>;

} // namespace velto
