// The page cycle: sections laid out one below the other, a page header on
// every empty page, and a column or page break when a section does not fit.

#include "ui/report/draw.h"
#include "ui/report/job.h"

#include <algorithm>

namespace velto {

using namespace report;

namespace {

// An empty current position, all zeros: a section placed at the page's top edge still counts.
bool nothing_printed(const ReportJob& job)
{
    return job.current == Rect{};
}

bool overflows(const ReportJob& job, const ReportSection& s)
{
    return s.placed.bottom > job.layout->body_area.bottom;
}

bool outside_range(const ReportJob& job)
{
    return job.first_page != 0 && (job.page_number < job.first_page || job.page_number > job.last_page);
}

// The cancel stroke from the last section down to the body's bottom; between
// bands, down to the footer and not over it, which would push the footer of a
// character page onto the next sheet.
ReportSection rule_section(const ReportJob& job)
{
    ReportSection rule;
    rule.id = Tag(static_cast<uint32_t>(-1));
    ReportItem stroke;
    stroke.kind = static_cast<int32_t>(ItemKind::cancel_stroke);
    stroke.spec = {0, 0, 0, 0}; // the whole placed rectangle
    rule.items.push_back(stroke);
    int32_t bottom = job.body.bottom;
    if (job.layout && job.layout->has(layout_bands_bound_body))
        bottom = std::min(bottom, job.layout->body_area.bottom);
    rule.placed = {job.body.left, job.current.bottom, job.body.right, bottom};
    return rule;
}

Result draw_placed(ReportJob& job, ReportSection& s, int32_t mode)
{
    Result drawn = RPDrawSection(job, s, nullptr, mode);
    remember_error(drawn);
    return drawn;
}

Result print_header(ReportJob& job)
{
    return print_at_place(job, static_cast<int32_t>(job.layout->header.value), 0);
}

bool has_header(const ReportJob& job)
{
    return job.layout && job.layout->header;
}

bool goes_across(ReportJob& job, const ReportSection& s)
{
    return job.across_section != 0 && job.column_count > 1 && find_section(job, job.across_section) == &s;
}

// The next column when there is one, else a new page; answers the result bits, or an error.
// Columns filled across break only to a new page: the row's other columns are beside it.
Result break_for(ReportJob& job, ReportSection& s, int32_t flags)
{
    if (job.across_section == 0 && job.column < job.column_count) {
        if (job.column == 1)
            job.first_column_left = job.body.left;
        job.body.left += job.column_width;
        // A new column starts below the page header, as the first one did.
        int32_t top = job.layout->body_area.top;
        job.current = {job.body.left, top, job.body.left + job.column_width, top};
        ++job.column;
        place_section(job, s, 0);
        return 0;
    }
    int32_t bits = 0;
    (void)RPFinishPage(job, 0, 0);
    (void)RPEndPage(job);
    bits |= finished_page;
    if (flags & print_no_break)
        return refused_break;
    if (Result begun = RPBeginPage(job); failed(begun))
        remember_error(begun);
    bits |= began_page;
    if (has_header(job)) {
        TRY(print_header(job));
        bits |= printed_header;
    }
    place_section(job, s, 0);
    return bits;
}

} // namespace

namespace report {

Result print_at_place(ReportJob& job, int32_t id, int32_t mode)
{
    if (id == -1) {
        ReportSection rule = rule_section(job);
        return draw_placed(job, rule, mode);
    }
    ReportSection* s = job.layout ? job.layout->find(Tag(static_cast<uint32_t>(id))) : nullptr;
    if (!s) {
        remember_error(GEN_ERR_NOT_FOUND);
        return GEN_ERR_NOT_FOUND;
    }
    place_section(job, *s, mode);
    return draw_placed(job, *s, mode);
}

} // namespace report

Result RPBeginPage(ReportJob& job)
{
    engine().spacing = 0;
    ++job.page_number;
    job.flags &= ~uint32_t{job_page_skipped};
    // Columns start again on a skipped page too, so that a page range prints the pages a whole print would.
    if (job.column > 1) {
        job.body.left = job.first_column_left;
        job.column = 1;
    }
    if (outside_range(job)) {
        job.flags |= job_page_skipped;
        job.current = {};
        clear_page_registers();
        return 0;
    }
    if (!job.layout)
        return GEN_ERR_BAD_PARAM;
    Result begun = job.device(job, RPDEV_BEGIN_PAGE, 0);
    job.current = {};
    if (begun == 0)
        job.flags |= job_page_open;
    clear_page_registers();
    return begun;
}

namespace {

// Back to the first column, below the highest section of the row.
void end_row(ReportJob& job)
{
    if (job.column == 1)
        return;
    job.body.left = job.first_column_left;
    job.column = 1;
    job.current = {job.body.left, job.row_top, job.body.left + job.column_width, job.row_bottom};
}

// The place beside the last copy of the row, or the next row's first column once the row is full.
void step_across(ReportJob& job, const ReportSection& s)
{
    if (job.column == 1) {
        job.first_column_left = job.body.left;
        job.row_top = s.placed.top;
        job.row_bottom = s.placed.bottom;
    }
    job.row_bottom = std::max(job.row_bottom, s.placed.bottom);
    if (job.column < job.column_count) {
        job.body.left += job.column_width;
        ++job.column;
        job.current = {job.body.left, job.row_top, job.body.left + job.column_width, job.row_top};
    } else {
        end_row(job);
    }
}

} // namespace

Result RPPrintSection(ReportJob& job, int32_t section, int32_t flags)
{
    ReportSection* s = find_section(job, section);
    if (!s) {
        remember_error(GEN_ERR_NOT_FOUND);
        return 0;
    }
    bool across = goes_across(job, *s);
    if (!across && job.across_section != 0)
        end_row(job);
    int32_t bits = 0;
    if (nothing_printed(job) && has_header(job)) {
        if (flags & print_no_break)
            return refused_break;
        TRY(print_header(job));
        bits |= printed_header;
    }
    place_section(job, *s, 0);
    if (overflows(job, *s)) {
        Result broke = break_for(job, *s, flags);
        if (failed(broke) || broke == refused_break)
            return broke == refused_break ? Result{bits | refused_break} : broke;
        bits |= broke;
    }
    (void)draw_placed(job, *s, 0);
    if (across)
        step_across(job, *s);
    return bits;
}

Result RPFinishPage(ReportJob& job, int32_t flags, int32_t section)
{
    if (!job.layout)
        return GEN_ERR_BAD_PARAM;
    if (flags & finish_fill) {
        ReportSection* fill = find_section(job, section);
        // Only a floating section moves down with each copy; any other would be drawn in one place for ever.
        while (fill && fill->has(section_floating)) {
            place_section(job, *fill, 0);
            if (overflows(job, *fill) || fill->placed.height() <= 0)
                break;
            RPDrawSectionFrames(job, *fill);
        }
    }
    int32_t mode = flags & finish_footer_below ? 0x02 : 0;
    Result last = 0;
    bool ruled = false;
    ReportSection* footer = job.layout->footer ? job.layout->find(job.layout->footer) : nullptr;
    if (!nothing_printed(job) && footer) {
        if ((flags & finish_rule) && !footer->has(section_floating) && !(flags & finish_footer_below)) {
            last = print_at_place(job, -1, 0);
            ruled = true;
        }
        last = print_at_place(job, static_cast<int32_t>(job.layout->footer.value), mode);
    }
    if ((flags & finish_rule) && !ruled)
        last = print_at_place(job, -1, 0);
    return last;
}

Result RPEndPage(ReportJob& job)
{
    if (!job.has(job_page_open))
        return job.has(job_page_skipped) ? Result{0} : GEN_ERR_NOT_OPEN;
    // A page that could not be written out (a full disk) is the job's error, polled like a drawing one.
    remember_error(job.device(job, RPDEV_END_PAGE, 0));
    job.flags &= ~uint32_t{job_page_open};
    return 0;
}

Result RPCountSectionFits(ReportJob& job, std::span<const int32_t> sections)
{
    int32_t first_top = 0, sum = 0;
    bool first = true;
    for (int32_t id : sections) {
        if (id == 0)
            break;
        ReportSection* s = find_section(job, id);
        if (!s)
            return GEN_ERR_NOT_FOUND;
        place_section(job, *s, 0);
        if (first)
            first_top = s->placed.top, first = false;
        sum += s->placed.height();
    }
    if (sum == 0)
        return GEN_ERR_NOT_READY;
    return (job.layout->body_area.bottom - first_top) / sum;
}

Result RPEvaluateSection(ReportJob& job, int32_t section)
{
    ReportSection* s = section < 0 ? nullptr : find_section(job, section);
    if (!s)
        return GEN_ERR_NOT_FOUND;
    CurrentSection current(job, *s);
    for (const ReportItem& item : s->items) {
        if (!item.is(ItemKind::expression))
            continue;
        job.item = &item;
        run_expression(job, item.code());
    }
    return 0;
}

} // namespace velto
