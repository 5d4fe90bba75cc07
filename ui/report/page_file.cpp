// Recording a job into a page file, opening a spool file again, and playing
// its pages; the stored form is page_file_format.cpp's. A spool file is
// checked whole before any page of it is shown.

#include "ui/report/page_file.h"

#include "platform/dates/dates.h"
#include "platform/graphics/bytes.h"
#include "platform/graphics/stored_bytes.h"
#include "platform/host/draw.h"
#include "platform/text/relative_rect.h"
#include "storage/layout/field_text.h"
#include "storage/layout/record.h"
#include "ui/report/devices.h"
#include "ui/report/draw.h"
#include "ui/report/page_file_format.h"

#include <cstring>
#include <limits>

namespace velto {

using namespace report;
using namespace page_format;

namespace {

void append(std::vector<uint8_t>& to, std::span<const uint8_t> bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// ---- What a printed section leaves

ReportItem recorded_text(const ReportItem& item, std::string_view text)
{
    // Starts from a copy, so place, font and flags stay the item's own. The kind becomes text, and
    // the low bits of the format word, cut out by format_width_bits, then hold the text's length.
    // The same constant is the mask and the longest length kept, so a longer text is cut before
    // the count is stored.
    ReportItem out = item;
    out.kind = static_cast<int32_t>(ItemKind::text);
    size_t n = std::min<size_t>(text.size(), format_width_bits);
    out.data.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    out.format = (item.format & ~uint32_t{format_width_bits}) | static_cast<uint32_t>(n);
    return out;
}

// Items whose text depends on the record, the page or the moment of printing. They are turned into
// fixed text while recording, so a replay shows what was printed then.
bool shows_value(const ReportItem& item)
{
    return item.is_field() || item.is(ItemKind::page_number) || item.is(ItemKind::job_date) ||
           item.is(ItemKind::job_time);
}

// What one item of a printed section leaves in the page file; nullopt for nothing.
std::optional<ReportItem> recorded_item(PageFile& pages, ReportJob& job, ReportSection& s,
                                        const ReportItem& item)
{
    if (shows_value(item)) {
        // Formatted without alignment; the recorded format word keeps the alignment for drawing.
        ReportItem plain = item;
        plain.format &= ~uint32_t{format_alignment_bits};
        std::string text;
        if (RPFormatItemField(job, s, plain, &text) < 0)
            return std::nullopt;
        // Drops trailing blanks: in "12.50  " the last other character is at 4, so everything from
        // 5 on goes. For a text of blanks only, npos + 1 wraps to 0 and the whole text is erased,
        // leaving an item with empty text.
        text.erase(text.find_last_not_of(' ') + 1);
        return recorded_text(item, text);
    }
    if (item.is(ItemKind::expression)) {
        // An expression leaves only its effect on the engine's line spacing. The value from before
        // the run is kept for comparison, because a run that changes nothing, or sets the spacing
        // to 0, records nothing.
        int32_t before = engine().spacing;
        (void)RPRunItemExpression(job, s, item);
        if (engine().spacing == before || engine().spacing == 0)
            return std::nullopt;
        ReportItem spacing;
        spacing.kind = static_cast<int32_t>(ItemKind::spacing);
        // Eight bytes: the tag in the first four, the new spacing in the last four, both
        // little-endian.
        spacing.data.resize(8);
        store_le(spacing.data.data(), 0, Tag("__CS").value);
        store_le(spacing.data.data(), 4, engine().spacing);
        return spacing;
    }
    // The job copy exists only after RPWritePageFileJob. Loading the picture through that copy,
    // not through the job being printed, is what matters here, since finish_on_disk builds the
    // table from it.
    if (item.is(ItemKind::picture) && pages.job) {
        MemHandle loaded = null_handle;
        (void)RPGetPicture(*pages.job, item.picture_id(), &loaded); // so that it goes into the picture table
    }
    return item;
}

// ---- File access

Result write_at(PageFile& pages, std::span<const uint8_t> bytes, int method, int32_t offset)
{
    // File calls take an int32_t length, so a larger buffer is refused before the cast could cut
    // it.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return GEN_ERR_TOO_LONG;
    return FAWriteExact(pages.file, bytes.data(), static_cast<int32_t>(bytes.size()), method, offset);
}

Result read_at(FAFileHandle* file, int32_t offset, size_t size, std::vector<uint8_t>* out)
{
    out->resize(size);
    // A size of 0 succeeds without touching the file and leaves an empty buffer. An empty index or
    // picture table therefore reads as no bytes, not as an error.
    return size ? FAReadExact(file, out->data(), static_cast<int32_t>(size), fa_from_start, offset)
                : Result{0};
}

bool ready(const PageFile& pages)
{
    // RPCreatePageFile and RPOpenPageFile set this flag as their last step, so a failed create or
    // open leaves the page file refusing to record, load or play.
    return pages.has(page_file_ready);
}

// Gives up everything the page file holds, and may be called again because each pointer is left
// null. The picture cache is freed while its job still exists, and the job goes before the layout
// it points to. Flags, header and loaded page number are left to the caller.
void release(PageFile& pages)
{
    if (pages.job)
        RPFreePictureCache(*pages.job);
    if (pages.file)
        (void)FACloseFile(pages.file);
    pages.file = nullptr;
    pages.job.reset();
    pages.layout.reset();
    pages.index.clear();
    pages.recording.clear();
    pages.loaded.clear();
}

// Completes a file whose pages are already written: index at the end, picture table behind it,
// then the header again at the start. The header goes last because its positions and sizes are
// known only once the other two are in place.
Result finish_on_disk(PageFile& pages)
{
    PageFileHeader& h = pages.header;
    int32_t size = FAGetFileSize(pages.file);
    if (size < 0)
        return size;
    std::vector<uint8_t> index = index_bytes(pages.index);
    // The size from before the index is written is the index's position. With 5000 bytes in the
    // file and an index of 60, the index is at 5000 and the pictures at 5060.
    h.index_at = size;
    h.index_size = static_cast<int32_t>(index.size());
    TRY(write_at(pages, index, fa_from_start, h.index_at));
    // Building the table also sets the picture count in the header. Without a job the table is
    // empty and the count stays as it was.
    std::vector<uint8_t> table = pages.job ? picture_table(*pages.job, &h.pictures) : std::vector<uint8_t>{};
    h.pictures_at = h.index_at + h.index_size;
    h.pictures_size = static_cast<int32_t>(table.size());
    TRY(write_at(pages, table, fa_from_start, h.pictures_at));
    h.version = page_file_version;
    DTGetNow(&h.finished);
    TRY(write_at(pages, write_header(h), fa_from_start, 0));
    if (pages.has(page_file_close_when_finished)) {
        Result closed = FACloseFile(pages.file);
        // Cleared even when closing fails, so that release does not close the same handle again.
        pages.file = nullptr;
        return closed;
    }
    return FAFlushFile(pages.file);
}

// ---- Opening a spool file: every figure checked against the file

Result read_index(PageFile& pages)
{
    const PageFileHeader& h = pages.header;
    std::vector<uint8_t> bytes;
    TRY(read_at(pages.file, h.index_at, static_cast<size_t>(h.index_size), &bytes));
    // The second argument is the length of the stretch holding the pages, from the first page to
    // the index. It is worked out in 64 bits, so figures read from a file cannot overflow the
    // subtraction.
    return parse_index(bytes, int64_t{h.index_at} - h.pages_at, &pages.index);
}

Result read_pictures(PageFile& pages)
{
    const PageFileHeader& h = pages.header;
    std::vector<uint8_t> bytes;
    TRY(read_at(pages.file, h.pictures_at, static_cast<size_t>(h.pictures_size), &bytes));
    // Fills the job's picture cache, so the job must have been created before this is called.
    return parse_pictures(bytes, h.pictures, *pages.job);
}

Result page_bytes(PageFile& pages, const PageIndexEntry& e, std::vector<uint8_t>* out)
{
    // While recording in memory the pages lie in `recording`, and entry offsets count from its
    // start. On disk or in replay they count from pages_at in the file.
    if (!pages.has(page_file_on_disk) && !pages.has(page_file_replaying)) {
        // Checked before the iterators are formed, since an entry reaching past the buffer would
        // make them invalid.
        if (!inside(e.offset, e.size, 0, static_cast<int64_t>(pages.recording.size())))
            return GEN_ERR_DAMAGED;
        out->assign(pages.recording.begin() + e.offset, pages.recording.begin() + e.offset + e.size);
        return 0;
    }
    if (!pages.file)
        return GEN_ERR_NOT_OPEN;
    // Entry offsets are relative: with pages_at 1200, a page at offset 300 is read from 1500.
    return read_at(pages.file, pages.header.pages_at + e.offset, static_cast<size_t>(e.size), out);
}

// Each page must read as a whole list of section entries, before any is shown.
Result check_pages(PageFile& pages)
{
    for (const PageIndexEntry& e : pages.index) {
        std::vector<uint8_t> bytes;
        // The parsed page is dropped at once. Only the result counts here; RPLoadSpooledPage reads
        // and parses the page again when it is wanted.
        LoadedPage page;
        TRY(page_bytes(pages, e, &bytes));
        TRY(parse_page(bytes, e.sections, &page));
    }
    return 0;
}

// Each step uses what the one before it read: the version decides the header's length, the header
// locates the job and layout, and the index locates the pages. On an error the members are left
// half filled, and RPOpenPageFile releases them.
Result open_stored(PageFile& pages, ReportDeviceProc device)
{
    std::vector<uint8_t> head;
    // The shorter header is read first because both accepted versions have at least that much. The
    // longer one is read again from the start once the version shows that it holds picture
    // figures.
    if (Result r = read_at(pages.file, 0, header_size_without_pictures, &head); failed(r))
        return GEN_ERR_BAD_PARAM;
    StoredBytes first(head);
    if (stored_tag(first) != page_file_tag)
        return GEN_ERR_BAD_PARAM;
    int32_t version = stored_version(first);
    if (version < 0)
        return GEN_ERR_OUT_OF_RANGE;
    if (version != page_file_version && version != page_file_version_without_pictures)
        return GEN_ERR_BAD_PARAM;
    bool with_pictures = version == page_file_version;
    if (with_pictures && failed(read_at(pages.file, 0, header_size, &head)))
        return GEN_ERR_BAD_PARAM;
    pages.header = read_header(StoredBytes(head), with_pictures);
    TRY(check_header(pages.header, FAGetFileSize(pages.file)));
    std::vector<uint8_t> image;
    TRY(read_at(pages.file, pages.header.job_at, static_cast<size_t>(pages.header.job_and_layout_size),
                &image));
    pages.job = std::make_unique<ReportJob>();
    // Job and layout are stored as one block: the first job_image_size bytes are the job, all the
    // rest is the layout.
    std::span<const uint8_t> bytes(image);
    TRY(read_job_image(bytes.first(job_image_size), pages.job.get()));
    TRY(read_layout_image(bytes.subspan(job_image_size), &pages.layout));
    // The job only points to the layout; `pages` owns both, so the layout must be replaced or
    // freed together with this pointer.
    pages.job->layout = pages.layout.get();
    TRY(read_index(pages));
    TRY(check_pages(pages));
    // Pictures that cannot be read do not stop the file from opening. The cache is emptied, so
    // that a partly read table is not used.
    if (with_pictures && failed(read_pictures(pages)))
        RPFreePictureCache(*pages.job);
    RPBindDevice(*pages.job, device);
    return 0;
}

// ---- Replay

ReportSection replay_section(PageFile& pages, RecordedSection& recorded)
{
    // Works on a copy, so the loaded page can be played again unchanged. The recording supplies
    // items and data, while the layout's section of the same id supplies the field descriptions
    // and record length.
    ReportSection s = recorded.section;
    if (ReportSection* own = pages.layout ? pages.layout->find(s.id) : nullptr) {
        s.fields = own->fields;
        s.record_length = own->record_length;
        // The data is brought to the length the layout's fields expect: shorter data is filled up
        // with zeros, longer data is cut.
        s.data.resize(own->record_length);
        own->data = s.data; // what the section's record reads while it is replayed
    }
    return s;
}

Result play_loaded(PageFile& pages, const Rect* update)
{
    ReportJob& job = *pages.job;
    // The job takes on the recorded page's number and time, and an all-zero position, so that
    // sections are placed from the start of a page as in printing.
    job.page_number = pages.loaded_number;
    job.when = pages.loaded_when;
    job.layout = pages.layout.get();
    job.current = {};
    Result first = 0;
    for (RecordedSection& recorded : pages.loaded) {
        Result drawn = 0;
        // A rule recorded with a rectangle is drawn exactly there. One with an all-zero rectangle
        // is worked out again by print_at_place from the current position.
        if (recorded.id == rule_id && !(recorded.section.spec == Rect{})) {
            ReportSection rule = recorded.section;
            rule.placed = rule.spec;
            drawn = RPDrawSection(job, rule, update, 0);
        } else if (recorded.id == rule_id) {
            drawn = print_at_place(job, rule_id, 0);
        } else {
            ReportSection s = replay_section(pages, recorded);
            place_section(job, s, recorded.mode);
            drawn = RPDrawSection(job, s, update, recorded.mode);
        }
        // One failing section does not stop the page: the rest are still drawn, and the first
        // error is the one returned.
        if (failed(drawn) && !failed(first))
            first = drawn;
    }
    return first;
}

bool contains(const Rect& r, Point p)
{
    // Right and bottom edges are outside: with left 10 and right 20, x = 10 is inside and x = 20
    // is not. A point on a shared edge thus belongs to one of two adjoining items.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

PageFile::~PageFile()
{
    (void)RPClosePageFile(*this);
}

// Starts a new recording, in memory or on disk, dropping whatever the page file held before. A
// file spec is needed only when page_file_on_disk is set.
Result RPCreatePageFile(PageFile& pages, Tag creator, Tag type, const FileSpec* spec, uint32_t flags)
{
    release(pages);
    pages.header = PageFileHeader{};
    pages.header.job_at = static_cast<int32_t>(header_size);
    DTGetNow(&pages.header.began);
    // These two flags report progress made here, so a caller cannot pass them in.
    pages.flags = flags & ~uint32_t{page_file_finished | page_file_ready};
    pages.next_page_at = 0;
    pages.loaded_page = 0;
    if (pages.has(page_file_on_disk)) {
        if (!spec)
            return GEN_ERR_BAD_PARAM;
        pages.spec = *spec;
        pages.file = FACreateAndOpenFile(spec, creator, type,
                                         fa_delete_first | fa_open_after_create | fa_read | fa_write);
        // fa_created_not_opened is a marker and not a handle. It is replaced by null so that
        // release never tries to close it.
        if (!pages.file || pages.file == fa_created_not_opened) {
            pages.file = nullptr;
            Result error = FAGetLastError(nullptr);
            return failed(error) ? error : GEN_ERR_NOT_OPEN;
        }
        // Holds the header's place at the start of the file, so that job and pages go behind it.
        // finish_on_disk writes the completed header over it.
        TRY(write_at(pages, write_header(pages.header), fa_from_start, 0));
    }
    pages.flags |= page_file_ready | page_file_buffers;
    return 0;
}

Result RPWritePageFileJob(PageFile& pages, const ReportJob& job, const ReportLayout& layout)
{
    if (!ready(pages))
        return GEN_ERR_NOT_READY;
    // A recorded entry with a size means that a page has begun, even if none is ended yet. Writing
    // the job then would move pages_at under pages already counted.
    if (pages.header.pages > 0 || pages.recording_entry.size > 0)
        return GEN_ERR_BAD_PARAM; // the stored job comes before every page
    pages.job = std::make_unique<ReportJob>();
    ReportJob& copy = *pages.job;
    (void)read_job_image(write_job_image(job), &copy);
    // These two are set apart from the job image, on top of what the copy got by going through its
    // stored form.
    copy.picture_file = job.picture_file;
    copy.document_name = job.document_name;
    pages.layout = std::make_unique<ReportLayout>(layout);
    copy.layout = pages.layout.get();
    std::vector<uint8_t> image = write_job_image(job);
    append(image, write_layout_image(layout));
    // The limit is half the int32_t range, which leaves room for adding the job's position below.
    if (image.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2))
        return GEN_ERR_NO_MEMORY;
    pages.header.job_and_layout_size = static_cast<int32_t>(image.size());
    pages.header.pages_at = pages.header.job_at + pages.header.job_and_layout_size;
    // A recording in memory needs no image written: the job and layout copies above serve the
    // replay directly.
    if (!pages.has(page_file_on_disk))
        return 0;
    return write_at(pages, image, fa_from_start, pages.header.job_at);
}

Result RPBeginSpooledPage(PageFile& pages, const ReportJob& job)
{
    if (!ready(pages))
        return GEN_ERR_NOT_READY;
    // A page's bytes begin with its number and time, so the entry's size starts at page_state_size
    // and not at 0. Sections are appended behind it and add to that size.
    append(pages.recording, write_page_state(job.page_number, job.when));
    pages.recording_entry = {pages.next_page_at, static_cast<int32_t>(page_state_size), 0};
    return 0;
}

Result RPWritePageFileSection(PageFile& pages, ReportJob& job, ReportSection& section, int32_t mode)
{
    if (!ready(pages))
        return GEN_ERR_NOT_READY;
    // Makes this section the job's current one while its items are formatted and their expressions
    // run.
    CurrentSection current(job, section);
    RecordedSection recorded{static_cast<int32_t>(section.id.value), mode, {}};
    ReportSection& s = recorded.section;
    s.flags = section.flags, s.spec = section.spec, s.font = section.font, s.carried = section.carried;
    // A rule is placed by the page it ends, which a replay cannot work out again: it keeps its place.
    if (recorded.id == rule_id)
        s.spec = section.placed;
    // The raw record is kept beside the formatted items, because the two find functions look up
    // field values in it.
    s.data = section.data;
    for (const ReportItem& item : section.items) {
        job.item = &item;
        if (std::optional<ReportItem> kept = recorded_item(pages, job, section, item))
            s.items.push_back(std::move(*kept));
    }
    std::vector<uint8_t> entry = section_entry(recorded);
    append(pages.recording, entry);
    // Size and section count must grow with `recording`: the size locates the next page, and the
    // count is what parse_page is later given.
    pages.recording_entry.size += static_cast<int32_t>(entry.size());
    ++pages.recording_entry.sections;
    return 0;
}

Result RPEndSpooledPage(PageFile& pages)
{
    if (!ready(pages))
        return GEN_ERR_NOT_READY;
    PageIndexEntry entry = pages.recording_entry;
    pages.index.push_back(entry);
    // The sum of all page sizes so far: after pages of 400 and 250 bytes the next begins at 650.
    pages.next_page_at += entry.size;
    pages.recording_entry = {};
    ++pages.header.pages;
    // In memory `recording` is the only copy of the pages and keeps growing. On disk it holds one
    // page at a time and is emptied after each write.
    if (!pages.has(page_file_on_disk))
        return 0;
    // Written at the end of the file, so pages lie one behind the other directly after the job
    // image, which is what the running offsets assume.
    Result written = write_at(pages, pages.recording, fa_from_end, 0);
    pages.recording.clear();
    return written;
}

Result RPFinishPageFile(PageFile& pages)
{
    if (!ready(pages))
        return GEN_ERR_NOT_READY;
    Result finished = 0;
    if (pages.has(page_file_on_disk) && pages.file)
        finished = finish_on_disk(pages);
    else {
        pages.header.version = page_file_version;
        DTGetNow(&pages.header.finished);
    }
    pages.flags |= page_file_finished;
    return finished;
}

Result RPOpenPageFile(PageFile& pages, const FileSpec& spec, ReportDeviceProc device, uint32_t flags)
{
    (void)RPClosePageFile(pages);
    // The caller cannot choose these two: replaying is always set here, and finished only after
    // the whole file has been accepted.
    pages.flags = (flags & ~uint32_t{page_file_replaying | page_file_finished}) | page_file_replaying;
    pages.spec = spec;
    pages.file = FAOpenFile(&spec, fa_read);
    if (!pages.file) {
        Result error = FAGetLastError(nullptr);
        pages.flags = 0;
        return failed(error) ? error : GEN_ERR_NOT_OPEN;
    }
    pages.flags |= page_file_buffers;
    // Any failure undoes the open completely, so the page file is left without a handle, job or
    // flags.
    if (Result bad = open_stored(pages, device); failed(bad)) {
        release(pages);
        pages.flags = 0;
        return bad;
    }
    pages.flags |= page_file_ready | page_file_finished;
    return 0;
}

void RPBindPageFileDevice(PageFile& pages, ReportDeviceProc device)
{
    if (pages.job)
        RPBindDevice(*pages.job, device);
}

Result RPLoadSpooledPage(PageFile& pages, bool relative, int32_t page)
{
    if (!ready(pages))
        return GEN_ERR_NOT_READY;
    // A relative number counts from the loaded page: with page 3 loaded, -1 asks for page 2. Pages
    // are numbered from 1, and the range check comes after the sum.
    if (relative)
        page += pages.loaded_page;
    if (page < 1 || page > static_cast<int32_t>(pages.index.size()))
        return GEN_ERR_BAD_PARAM;
    if (page == pages.loaded_page)
        return 0;
    const PageIndexEntry& e = pages.index[static_cast<size_t>(page - 1)];
    std::vector<uint8_t> bytes;
    LoadedPage loaded;
    TRY(page_bytes(pages, e, &bytes));
    TRY(parse_page(bytes, e.sections, &loaded));
    // Members change only after reading and parsing have succeeded, so a failure leaves the former
    // page loaded and its number correct.
    pages.loaded = std::move(loaded.sections);
    pages.loaded_number = loaded.number;
    pages.loaded_when = loaded.when;
    pages.loaded_entry = e;
    pages.loaded_page = page;
    return 0;
}

Result RPPlaySpooledPage(PageFile& pages, int32_t page, const Rect* update, bool erase)
{
    if (!ready(pages) || !pages.job)
        return GEN_ERR_NOT_READY;
    if (erase)
        OSEraseRect(pages.job->page);
    pages.job->replayed = &pages;
    // Page 0 stands for the page already loaded, or for the first when none is.
    if (page == 0)
        page = pages.loaded_page ? pages.loaded_page : 1;
    TRY(RPLoadSpooledPage(pages, false, page));
    return play_loaded(pages, update);
}

namespace {

// Each recorded section of the loaded page, placed where it was printed, with
// its own section of the layout, until `visit` answers other than 0.
template <class Visit>
Result visit_placed_sections(PageFile& pages, Visit visit)
{
    if (!ready(pages) || !pages.job || !pages.layout)
        return GEN_ERR_NOT_READY;
    ReportJob& job = *pages.job;
    job.current = {};
    for (RecordedSection& recorded : pages.loaded) {
        ReportSection* own = recorded.id == rule_id ? nullptr : pages.layout->find(recorded.section.id);
        if (!own) {
            job.current = {};
            continue;
        }
        place_section(job, *own, recorded.mode);
        // Nothing is drawn during a search, so the position is moved on here for the section that
        // follows.
        job.current = own->placed;
        if (Result answer = visit(*pages.job, recorded, *own); answer != 0)
            return answer;
    }
    // Reached when no visit answered other than 0, which includes a page with no sections loaded.
    return GEN_ERR_NOT_FOUND;
}

} // namespace

Result RPFindSpooledItemAt(PageFile& pages, Point point, FoundItem* found)
{
    return visit_placed_sections(
        pages, [&](ReportJob& job, RecordedSection& recorded, ReportSection& own) -> Result {
            for (const ReportItem& item : own.items) {
                Rect rect;
                OSResolveRelativeRect(item.spec, &rect, own.placed);
                // The item's rectangle is scaled before the test, so the point must be in the same
                // scaled units. Items not marked findable are passed over even when they lie under
                // it.
                if (!(item.flags & item_findable) || !contains(RPScaleRect(job, rect), point))
                    continue;
                FieldDesc desc;
                // An item's kind doubles as the number of its field. The field must lie wholly
                // within the recorded data: offset 40 and size 8 need at least 48 bytes. A failure
                // ends the search here, because the item under the point has already been found.
                if (failed(RLResolveField(own.record(), static_cast<uint32_t>(item.kind), &desc,
                                          item.subscripts())) ||
                    desc.offset + desc.size > recorded.section.data.size())
                    return GEN_ERR_OUT_OF_RANGE;
                const auto* from = recorded.section.data.data() + desc.offset;
                found->field = desc.tag;
                found->bytes.assign(reinterpret_cast<const char*>(from), desc.size);
                found->size = static_cast<int32_t>(desc.size);
                // The upper half of the format word: 0x00030005 gives 3.
                found->style = static_cast<uint16_t>(item.format >> 16);
                // 1 means found and ends the walk; the caller gets it as the result.
                return 1;
            }
            return 0;
        });
}

Result RPFindSpooledItemShowing(PageFile& pages, std::string_view text, Rect* place)
{
    return visit_placed_sections(
        pages, [&](ReportJob& job, RecordedSection& recorded, ReportSection& own) -> Result {
            for (const ReportItem& item : own.items) {
                FieldDesc desc;
                // Unlike the search by point, a field that cannot be resolved is only skipped,
                // since a later item may still match.
                if (!(item.flags & item_findable) ||
                    failed(RLResolveField(own.record(), static_cast<uint32_t>(item.kind), &desc,
                                          item.subscripts())) ||
                    desc.offset + desc.size > recorded.section.data.size())
                    continue;
                std::string_view shown(
                    reinterpret_cast<const char*>(recorded.section.data.data() + desc.offset), desc.size);
                // The field's raw bytes are compared, not its printed form. They end at the first
                // zero byte, if there is one, and lose blanks on both sides, so "  Total " matches
                // "Total". The text searched for is not trimmed.
                shown = shown.substr(0, shown.find('\0'));
                while (!shown.empty() && shown.back() == ' ')
                    shown.remove_suffix(1);
                while (!shown.empty() && shown.front() == ' ')
                    shown.remove_prefix(1);
                if (shown != text)
                    continue;
                Rect rect;
                OSResolveRelativeRect(item.spec, &rect, own.placed);
                *place = RPScaleRect(job, rect);
                return 1;
            }
            return 0;
        });
}

Result RPClosePageFile(PageFile& pages)
{
    // Read before the flags are cleared, since it decides the result. Everything is released even
    // when the page file was not ready.
    bool was_ready = ready(pages);
    // A temporary spool file goes; a device it was written to stays.
    bool remove =
        pages.has(page_file_delete_on_close) && pages.has(page_file_on_disk) && !FANamesDevice(&pages.spec);
    // The file is closed before it is deleted. The spec survives release and still names it.
    release(pages);
    if (remove)
        (void)FADeleteFile(&pages.spec);
    pages.flags = 0;
    pages.loaded_page = 0;
    return was_ready ? Result{0} : GEN_ERR_NOT_READY;
}

Result RPSetPageFileTitle(ReportJob& job, std::string_view title)
{
    PageFile* pages = RPGetJobPageFile(job);
    if (!pages)
        return GEN_ERR_NOT_FOUND;
    // At most title_size - 1 bytes are kept; a shorter title is taken whole.
    pages->header.title = std::string(title.substr(0, title_size - 1));
    return 0;
}

Result RPGetPageFileDates(ReportJob& job, DateTime* began, DateTime* finished)
{
    PageFile* pages = RPGetJobPageFile(job);
    if (!pages)
        return GEN_ERR_NOT_FOUND;
    *began = pages->header.began;
    *finished = pages->header.finished;
    return 0;
}

} // namespace velto
