/*
 * Sets up report jobs and works out where their sections go. A job is initialised, started on a
 * device, given a layout, and ended; RPSetJobLayout and RPSetJobBands compute the body area that
 * later placement checks measure against. Floating sections follow job.current, the last rectangle
 * drawn, so placing and drawing must alternate. Callbacks, the first error, registers, text slots
 * and the picture store sit in one engine state shared by all jobs.
 */
#include "ui/report/job.h"

#include "platform/dates/dates.h"
#include "platform/text/relative_rect.h"
#include "storage/layout/record.h"
#include "ui/report/draw.h"

#include <utility>

namespace velto {

namespace report {

// Built on first use and kept until the program ends; every caller gets the same object.
Engine& engine()
{
    static Engine state;
    return state;
}

void remember_error(Result error)
{
    Engine& e = engine();
    // Only the first failure is kept and reported. Later ones are dropped without a callback until
    // the stored error is cleared, for instance by RPGetFirstError(true).
    if (!failed(error) || failed(e.first_error))
        return;
    e.first_error = error;
    if (e.error_callback)
        e.error_callback(0, error);
}

ReportSection* find_section(ReportJob& job, int32_t id)
{
    if (!job.layout)
        return nullptr;
    // An id is either one of the three reserved values, replaced by the layout's own tag for that
    // role, or a section tag as it stands. A role the layout leaves unset gives a zero tag and so
    // no section.
    Tag tag(static_cast<uint32_t>(id));
    if (id == body_section)
        tag = job.layout->body;
    else if (id == page_header_section)
        tag = job.layout->header;
    else if (id == page_footer_section)
        tag = job.layout->footer;
    return tag ? job.layout->find(tag) : nullptr;
}

namespace {

// A character device places by lines from the frame's top, or its bottom for a negative offset.
Rect place_by_lines(const ReportSection& s, const Rect& frame)
{
    // In a frame from 0 to 66, offset 5 gives top 5 and offset -3 gives 66 - 3 = 63. A top of 0 is
    // moved to 1.
    int32_t top = s.line_offset >= 0 ? frame.top + s.line_offset : frame.bottom + s.line_offset;
    top = top == 0 ? 1 : top;
    return {frame.left, top, frame.right, top + s.line_height};
}

Rect resolve(const ReportSection& s, const Rect& frame, bool by_lines)
{
    if (by_lines)
        return place_by_lines(s, frame);
    Rect out;
    OSResolveRelativeRect(s.spec, &out, frame);
    return out;
}

void place_band(ReportJob& job, ReportSection& s)
{
    s.placed = resolve(s, job.body, job.character_device() && s.has(section_by_lines));
}

// With the bands bounding it, the body lies between the page header and footer.
void bound_by_bands(ReportJob& job, Rect& area)
{
    ReportLayout& l = *job.layout;
    if (ReportSection* header = l.header ? l.find(l.header) : nullptr) {
        place_band(job, *header);
        area.top = header->placed.bottom;
    }
    if (ReportSection* footer = l.footer ? l.find(l.footer) : nullptr) {
        place_band(job, *footer);
        // A floating footer has no fixed place, so only its height is taken from the area: 700
        // with a footer 40 high leaves 660. A fixed footer at 720 ends the body at 719.
        if (footer->has(section_floating))
            area.bottom -= footer->placed.height();
        else
            area.bottom = footer->placed.top - 1;
    }
}

void compute_body_area(ReportJob& job)
{
    ReportLayout& l = *job.layout;
    // The margins are cleared in the layout itself, so they stay cleared for later use. This must
    // come before they are resolved against job.body.
    if (l.has(layout_clear_margins | layout_bands_bound_body))
        l.margins = {};
    OSResolveRelativeRect(l.margins, &l.body_area, job.body);
    if (l.has(layout_bands_bound_body))
        bound_by_bands(job, l.body_area);
}

} // namespace

void place_section(ReportJob& job, ReportSection& s, int32_t mode)
{
    Rect frame = job.body;
    // On a page that holds nothing yet, not even a header, the body begins
    // within the layout's margins, where the next column begins too.
    if (s.has(section_floating))
        frame.top = job.current == Rect{} && job.layout ? job.layout->body_area.top : job.current.bottom;
    bool by_lines = job.character_device();
    s.placed = by_lines ? place_by_lines(s, frame) : resolve(s, frame, false);
    // Moves the section, size unchanged, to start right below the last one: with current.bottom at
    // 200, a section at 500..540 goes to 200..240.
    if (mode & 0x02)
        s.placed = s.placed.offset(0, job.current.bottom - s.placed.top);
}

void clear_page_registers()
{
    for (auto& r : engine().page_registers)
        r.fill(0);
}

} // namespace report

using namespace report;

Result RPInitEngine(SDStore* pictures, ItemCallback callback)
{
    Engine& e = engine();
    e.first_error = 0;
    e.error_callback = nullptr;
    e.pictures = pictures;
    e.item_callback = callback;
    return 0;
}

Result RPInitJob(ReportJob& job, const char* document_name)
{
    // Everything set on the job before is lost, so page size, rectangles and picture file must be
    // set after this call.
    job = ReportJob{};
    if (document_name)
        job.document_name = std::string(document_name).substr(0, 255);
    engine().first_error = 0;
    // The error callback is shared by all jobs and is dropped here, so RPSetErrorCallback has to
    // come after RPInitJob.
    engine().error_callback = nullptr;
    return 0;
}

void RPSetTextPageSize(ReportJob& job, int32_t columns, int32_t lines)
{
    if (columns > 0)
        job.text_columns = columns;
    if (lines > 0)
        job.text_lines = lines;
}

void RPSetJobRects(ReportJob& job, const Rect* page, const Rect* body)
{
    // A null rectangle leaves the job's own one and its preset flag alone.
    if (page)
        job.page = *page, job.flags |= job_page_preset;
    if (body)
        job.body = *body, job.flags |= job_body_preset;
}

Result RPStartJob(ReportJob& job, ReportDeviceProc device, bool clear_cache, Param start_argument)
{
    if (clear_cache)
        RPFreePictureCache(job);
    RPBindDevice(job, device);
    // The defaults go in before the start call, so that values the device sets there are not
    // overwritten.
    job.h_resolution = job.v_resolution = 72;
    // The time is taken once, so date and time items show the same moment throughout the job.
    DTGetNow(&job.when);
    Result started = job.device(job, RPDEV_START, start_argument);
    if (started == 0)
        job.state = job_started_tag;
    for (auto& r : engine().job_registers)
        r.fill(0);
    engine().rc = 0;
    job.column_count = 1;
    // Computed after the start call, and so from whatever body rectangle the device leaves in the
    // job.
    job.column_width = job.body.width();
    job.column = 1;
    return started;
}

Result RPStartJobDefault(ReportJob& job, ReportDeviceProc device)
{
    return RPStartJob(job, device, true);
}

Result RPEndJob(ReportJob& job)
{
    Result ended = job.device(job, RPDEV_END, 0);
    // The device finishes before the pictures are freed, as it may still use them. The state is
    // cleared even if ending fails.
    if (!job.has(job_keep_pictures))
        RPFreePictureCache(job);
    job.state = Tag();
    return ended;
}

Result RPSetJobLayout(ReportJob& job, ReportLayout* layout)
{
    if (!layout) {
        job.layout = nullptr;
        return 0;
    }
    // Changing to another layout is refused while a page is open, though detaching with null is
    // allowed.
    if (job.has(job_page_open))
        return GEN_ERR_BAD_PARAM;
    job.layout = layout;
    for (ReportSection& s : layout->sections)
        RLClearRecord(s.record());
    Result answer = job.device(job, RPDEV_SET_LAYOUT, param_of(layout));
    // Done after the device has seen the layout, and whatever it answered; a failing answer still
    // leaves the layout set.
    compute_body_area(job);
    return answer;
}

Result RPSetJobBands(ReportJob& job, int32_t header, int32_t footer)
{
    // Bands can change only while nothing is placed on the page, since a new body area would not
    // match sections already there.
    if (!job.layout || !(job.current == Rect{}))
        return GEN_ERR_BAD_PARAM;
    TRY(RPSetLayoutSections(*job.layout, header, footer, -1, -1, Rect{}));
    compute_body_area(job);
    return 0;
}

Result RPGetSectionRecord(ReportJob& job, int32_t section, RecordImage* record)
{
    ReportSection* found = find_section(job, section);
    if (!found)
        return GEN_ERR_NOT_FOUND;
    *record = found->record();
    return 0;
}

Result RPClearSectionRecord(ReportJob& job, int32_t section, RecordImage* record)
{
    Result got = RPGetSectionRecord(job, section, record);
    if (got == 0)
        RLClearRecord(*record);
    return got;
}

int32_t RPSetPageNumber(ReportJob& job, int32_t number)
{
    int32_t previous = job.page_number;
    job.page_number = number;
    return previous;
}

void RPSetPageColumns(ReportJob& job, int32_t count, int32_t width)
{
    if (count <= 0)
        return;
    job.column_count = count;
    // A width that is not positive, or not below the body's right edge, is replaced by an equal
    // share: a body 600 wide with three columns gives 200.
    job.column_width = width <= 0 || width >= job.body.right ? job.body.width() / count : width;
}

void RPSetColumnsAcross(ReportJob& job, int32_t section)
{
    job.across_section = section;
}

bool RPRowEnded(const ReportJob& job)
{
    // Column 1 means the next section starts a new row, which also holds right after RPStartJob.
    return job.column == 1;
}

Result RPGetFirstError(bool clear)
{
    Result first = engine().first_error;
    if (clear)
        engine().first_error = 0;
    return first;
}

ErrorCallback RPSetErrorCallback(ErrorCallback callback)
{
    return std::exchange(engine().error_callback, callback);
}

ItemCallback RPSetItemCallback(ItemCallback callback)
{
    return std::exchange(engine().item_callback, callback);
}

// Returns the previous file so the caller can put it back. While a file is set, RPGetPicture does
// not consult the store.
RFFile* RPSetPictureFile(ReportJob& job, RFFile* file)
{
    return std::exchange(job.picture_file, file);
}

SDStore* RPSetPictureStore(SDStore* store)
{
    return std::exchange(engine().pictures, store);
}

Result RPSetTextSlot(Tag slot, std::string_view text)
{
    std::array<char, 4> c = slot.chars();
    // Accepts just "__S0" to "__S3"; "__S2" selects index 2.
    if (c[0] != '_' || c[1] != '_' || c[2] != 'S' || c[3] < '0' || c[3] > '3')
        return GEN_ERR_NOT_FOUND;
    std::string& into = engine().text_slots[static_cast<size_t>(c[3] - '0')];
    into = std::string(text.substr(0, 150));
    // Slots always hold 150 characters, longer text being cut and shorter text filled with blanks.
    into.resize(150, ' ');
    return 0;
}

Rect RPGetFreeArea(const ReportJob& job)
{
    Rect area = job.layout ? job.layout->body_area : Rect{};
    area.top = job.current.bottom;
    return area;
}

// This also places the section, so section.placed is updated even when it doesn't fit. The result
// is 1 above the body area, 2 below it and 0 otherwise: for an area of 50..700, a section at
// 680..720 gives 2.
int32_t RPCheckSectionPlace(ReportJob& job, ReportSection& section, int32_t mode)
{
    place_section(job, section, mode);
    if (!job.layout)
        return 0;
    if (section.placed.top < job.layout->body_area.top)
        return 1;
    return section.placed.bottom > job.layout->body_area.bottom ? 2 : 0;
}

// Sends the same message as a drawing pass but leaves font scaling alone; the caller has to pair
// it with RPDeviceEndSection.
Result RPDeviceBeginSection(ReportJob& job, int32_t mode)
{
    SectionPass pass{0, mode};
    return job.device(job, RPDEV_BEGIN_SECTION, param_of(&pass));
}

Result RPDeviceEndSection(ReportJob& job, int32_t mode)
{
    SectionPass pass{0, mode};
    return job.device(job, RPDEV_END_SECTION, param_of(&pass));
}

ReportSection* RPSetSectionBold(ReportJob& job, int32_t section, bool on)
{
    ReportSection* found = find_section(job, section);
    // The flag stays on the section until changed, and takes effect where items are drawn here,
    // not by the device.
    if (found)
        found->flags = on ? found->flags | section_bold : found->flags & ~uint32_t{section_bold};
    return found;
}

} // namespace velto
