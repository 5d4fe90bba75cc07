// Recording a job into a page file, and the stored form of a page file:
//   header (120 bytes), job image (446), layout image, page data, page index, picture table.
// The reader trusts nothing in a file: every offset, size, count and length
// is checked against the bytes the file has before it is used, and only plain
// values are taken from the stored job; its pointers and handles are rebuilt.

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

#include <cstring>
#include <limits>

namespace velto {

using namespace report;

namespace {

constexpr size_t header_size = 120;
constexpr size_t header_size_without_pictures = 108;
constexpr size_t job_image_size = 446;
constexpr size_t layout_image_tail = 160;
constexpr size_t page_state_size = 10;
constexpr size_t section_entry_size = 48;
constexpr size_t index_entry_size = 12;
constexpr size_t picture_record_size = 16;
constexpr size_t title_size = 64;
constexpr int32_t rule_id = -1;
// No coordinate a report draws comes near this; a larger one is damage.
constexpr int32_t farthest_coordinate = 1 << 20;
constexpr int32_t highest_resolution = 4800;

enum : size_t
{
    hdr_tag = 0,
    hdr_version = 4,
    hdr_pages = 8,
    hdr_job_at = 12,
    hdr_job_size = 16,
    hdr_pages_at = 20,
    hdr_index_at = 24,
    hdr_index_size = 28,
    hdr_began = 32,
    hdr_finished = 38,
    hdr_title = 44,
    hdr_pictures = 108,
    hdr_pictures_at = 112,
    hdr_pictures_size = 116,
};

enum : size_t
{
    job_state = 4,
    job_flags = 8,
    job_page_number = 12,
    job_when = 16,
    job_first_page = 22,
    job_last_page = 26,
    job_h_resolution = 30,
    job_v_resolution = 34,
    job_page = 38,
    job_body = 54,
    job_current = 70,
    job_text_columns = 106,
    job_text_lines = 110,
};

enum : size_t
{
    entry_id = 0,
    entry_mode = 4,
    entry_flags = 8,
    entry_spec = 12,
    entry_font = 28,
    entry_further = 32,
    entry_items = 36,
    entry_record_length = 40,
    entry_following = 44,
};

class Bytes
{
public:
    explicit Bytes(size_t size) : bytes_(size) {}
    template <typename T>
    void put(size_t at, T value)
    {
        store_le(bytes_.data(), at, value);
    }
    void rect(size_t at, const Rect& r)
    {
        for (int32_t v : {r.left, r.top, r.right, r.bottom})
            put(at, v), at += 4;
    }
    void when(size_t at, const DateTime& t) { std::memcpy(bytes_.data() + at, &t, sizeof t); }
    void copy(size_t at, std::span<const uint8_t> from)
    {
        if (!from.empty())
            std::memcpy(bytes_.data() + at, from.data(), from.size());
    }
    std::vector<uint8_t>& get() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

DateTime when_at(const StoredBytes& r, size_t at)
{
    DateTime t;
    if (r.fits(at, sizeof t))
        std::memcpy(&t, r.bytes_at(at), sizeof t);
    return t;
}

bool sane(const Rect& r)
{
    for (int32_t v : {r.left, r.top, r.right, r.bottom})
        if (v < -farthest_coordinate || v > farthest_coordinate)
            return false;
    return true;
}

void append(std::vector<uint8_t>& to, std::span<const uint8_t> bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// ---- Header

std::vector<uint8_t> write_header(const PageFileHeader& h)
{
    Bytes b(header_size);
    b.put(hdr_tag, page_file_tag.value);
    b.put(hdr_version, h.version);
    b.put(hdr_pages, h.pages);
    b.put(hdr_job_at, h.job_at);
    b.put(hdr_job_size, h.job_and_layout_size);
    b.put(hdr_pages_at, h.pages_at);
    b.put(hdr_index_at, h.index_at);
    b.put(hdr_index_size, h.index_size);
    b.when(hdr_began, h.began);
    b.when(hdr_finished, h.finished);
    std::string title = h.title.substr(0, title_size - 1);
    b.copy(hdr_title, std::span(reinterpret_cast<const uint8_t*>(title.data()), title.size()));
    b.put(hdr_pictures, h.pictures);
    b.put(hdr_pictures_at, h.pictures_at);
    b.put(hdr_pictures_size, h.pictures_size);
    return std::move(b.get());
}

PageFileHeader read_header(const StoredBytes& r, bool with_pictures)
{
    PageFileHeader h;
    h.version = r.i32(hdr_version);
    h.pages = r.i32(hdr_pages);
    h.job_at = r.i32(hdr_job_at);
    h.job_and_layout_size = r.i32(hdr_job_size);
    h.pages_at = r.i32(hdr_pages_at);
    h.index_at = r.i32(hdr_index_at);
    h.index_size = r.i32(hdr_index_size);
    h.began = when_at(r, hdr_began);
    h.finished = when_at(r, hdr_finished);
    const char* title = reinterpret_cast<const char*>(r.bytes_at(hdr_title));
    h.title.assign(title, strnlen(title, title_size));
    if (with_pictures) {
        h.pictures = r.i32(hdr_pictures);
        h.pictures_at = r.i32(hdr_pictures_at);
        h.pictures_size = r.i32(hdr_pictures_size);
    }
    return h;
}

// ---- Job image: plain values only

std::vector<uint8_t> write_job_image(const ReportJob& job)
{
    Bytes b(job_image_size);
    b.put(job_state, job.state.value);
    b.put(job_flags, job.flags | job_replay);
    b.put(job_page_number, job.page_number);
    b.when(job_when, job.when);
    b.put(job_first_page, job.first_page);
    b.put(job_last_page, job.last_page);
    b.put(job_h_resolution, job.h_resolution);
    b.put(job_v_resolution, job.v_resolution);
    b.rect(job_page, job.page);
    b.rect(job_body, job.body);
    b.rect(job_current, job.current);
    b.put(job_text_columns, job.text_columns);
    b.put(job_text_lines, job.text_lines);
    return std::move(b.get());
}

Result read_job_image(std::span<const uint8_t> bytes, ReportJob* job)
{
    StoredBytes r(bytes);
    job->state = r.tag(job_state);
    job->flags = r.u32(job_flags) | job_replay;
    job->page_number = r.i32(job_page_number);
    job->when = when_at(r, job_when);
    job->first_page = r.i32(job_first_page);
    job->last_page = r.i32(job_last_page);
    job->h_resolution = r.i32(job_h_resolution);
    job->v_resolution = r.i32(job_v_resolution);
    job->page = r.rect(job_page);
    job->body = r.rect(job_body);
    job->current = r.rect(job_current);
    job->text_columns = r.i32(job_text_columns);
    job->text_lines = r.i32(job_text_lines);
    bool resolution_ok = job->h_resolution > 0 && job->h_resolution <= highest_resolution &&
                         job->v_resolution > 0 && job->v_resolution <= highest_resolution;
    if (r.ran_short() || !resolution_ok || !sane(job->page) || !sane(job->body) || !sane(job->current))
        return GEN_ERR_DAMAGED;
    return 0;
}

// ---- Layout image: the header with each section's length as its list, then the sections

std::vector<uint8_t> write_layout_image(const ReportLayout& layout)
{
    std::vector<std::vector<uint8_t>> sections;
    std::vector<int32_t> lengths;
    for (const ReportSection& s : layout.sections) {
        sections.push_back(write_report_section(s));
        lengths.push_back(static_cast<int32_t>(sections.back().size()));
    }
    std::vector<uint8_t> image = write_layout_header(layout, lengths);
    for (const auto& s : sections)
        append(image, s);
    image.resize(image.size() + layout_image_tail);
    return image;
}

bool sections_sane(const ReportSection& s)
{
    if (!sane(s.spec))
        return false;
    for (const ReportItem& item : s.items)
        if (!sane(item.spec))
            return false;
    return true;
}

Result read_layout_image(std::span<const uint8_t> bytes, std::unique_ptr<ReportLayout>* out)
{
    StoredLayoutHeader stored;
    if (Result bad = read_layout_header(bytes, &stored); failed(bad))
        return GEN_ERR_DAMAGED;
    auto layout = std::make_unique<ReportLayout>(std::move(stored.layout));
    size_t at = write_layout_header(*layout, stored.section_ids).size();
    for (int32_t length : stored.section_ids) {
        if (length <= 0 || static_cast<size_t>(length) > bytes.size() - std::min(at, bytes.size()))
            return GEN_ERR_DAMAGED;
        ReportSection s;
        if (failed(read_report_section(bytes.subspan(at, static_cast<size_t>(length)), &s)) ||
            !sections_sane(s))
            return GEN_ERR_DAMAGED;
        if (failed(RPAppendSection(*layout, std::move(s))))
            return GEN_ERR_DAMAGED;
        at += static_cast<size_t>(length);
    }
    *out = std::move(layout);
    return 0;
}

// ---- Section entries

ReportItem recorded_text(const ReportItem& item, std::string_view text)
{
    ReportItem out = item;
    out.kind = static_cast<int32_t>(ItemKind::text);
    size_t n = std::min<size_t>(text.size(), format_width_bits);
    out.data.assign(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    out.format = (item.format & ~uint32_t{format_width_bits}) | static_cast<uint32_t>(n);
    return out;
}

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
        text.erase(text.find_last_not_of(' ') + 1);
        return recorded_text(item, text);
    }
    if (item.is(ItemKind::expression)) {
        int32_t before = engine().spacing;
        (void)RPRunItemExpression(job, s, item);
        if (engine().spacing == before || engine().spacing == 0)
            return std::nullopt;
        ReportItem spacing;
        spacing.kind = static_cast<int32_t>(ItemKind::spacing);
        spacing.data.resize(8);
        store_le(spacing.data.data(), 0, Tag("__CS").value);
        store_le(spacing.data.data(), 4, engine().spacing);
        return spacing;
    }
    if (item.is(ItemKind::picture) && pages.job) {
        MemHandle loaded = null_handle;
        (void)RPGetPicture(*pages.job, item.picture_id(), &loaded); // so that it goes into the picture table
    }
    return item;
}

std::vector<uint8_t> section_entry(const RecordedSection& r)
{
    const ReportSection& s = r.section;
    std::vector<uint8_t> items = write_report_items(s.items);
    Bytes b(section_entry_size);
    b.put(entry_id, r.id);
    b.put(entry_mode, r.mode);
    b.put(entry_flags, s.flags);
    b.rect(entry_spec, s.spec);
    b.copy(entry_font, std::array<uint8_t, 2>{s.font.number, s.font.style});
    b.put(entry_font + 2, s.font.size);
    b.put(entry_further, s.carried);
    b.put(entry_items, static_cast<uint32_t>(s.items.size()));
    b.put(entry_record_length, static_cast<uint32_t>(s.data.size()));
    b.put(entry_following, static_cast<uint32_t>(s.data.size() + items.size()));
    std::vector<uint8_t>& out = b.get();
    append(out, s.data);
    append(out, items);
    return std::move(out);
}

// One section entry at `at` of a page; its end in `next`.
Result read_section_entry(const StoredBytes& r, size_t at, RecordedSection* out, size_t* next)
{
    if (!r.fits(at, section_entry_size))
        return GEN_ERR_DAMAGED;
    uint32_t following = r.u32(at + entry_following), record = r.u32(at + entry_record_length);
    size_t body = at + section_entry_size;
    if (!r.fits(body, following) || record > following)
        return GEN_ERR_DAMAGED;
    out->id = r.i32(at + entry_id);
    out->mode = r.i32(at + entry_mode);
    ReportSection& s = out->section;
    s.id = Tag(static_cast<uint32_t>(out->id));
    s.flags = r.u32(at + entry_flags);
    s.spec = r.rect(at + entry_spec);
    s.font = {*r.bytes_at(at + entry_font), *r.bytes_at(at + entry_font + 1), r.i16(at + entry_font + 2)};
    s.carried = r.u32(at + entry_further);
    s.data.assign(r.bytes_at(body), r.bytes_at(body + record));
    s.record_length = static_cast<uint16_t>(std::min<uint32_t>(record, std::numeric_limits<uint16_t>::max()));
    std::span<const uint8_t> items(r.bytes_at(body + record), following - record);
    uint32_t count = r.u32(at + entry_items);
    if (count > items.size() / item_header_size || failed(read_report_items(items, count, &s.items)) ||
        !sections_sane(s))
        return GEN_ERR_DAMAGED;
    *next = body + following;
    return 0;
}

struct LoadedPage
{
    int32_t number = 0;
    DateTime when;
    std::vector<RecordedSection> sections;
};

Result parse_page(std::span<const uint8_t> bytes, int32_t sections, LoadedPage* out)
{
    StoredBytes r(bytes);
    if (bytes.size() < page_state_size || sections < 0)
        return GEN_ERR_DAMAGED;
    out->number = r.i32(0);
    out->when = when_at(r, 4);
    size_t at = page_state_size;
    for (int32_t i = 0; i < sections; ++i) {
        RecordedSection s;
        if (Result bad = read_section_entry(r, at, &s, &at); failed(bad))
            return bad;
        out->sections.push_back(std::move(s));
    }
    return at == bytes.size() ? 0 : GEN_ERR_DAMAGED;
}

// ---- File access

Result write_at(PageFile& pages, std::span<const uint8_t> bytes, int method, int32_t offset)
{
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return GEN_ERR_TOO_LONG;
    return FAWriteExact(pages.file, bytes.data(), static_cast<int32_t>(bytes.size()), method, offset);
}

Result read_at(FAFileHandle* file, int32_t offset, size_t size, std::vector<uint8_t>* out)
{
    out->resize(size);
    return size ? FAReadExact(file, out->data(), static_cast<int32_t>(size), fa_from_start, offset) : 0;
}

bool ready(const PageFile& pages)
{
    return pages.has(page_file_ready);
}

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

std::vector<uint8_t> picture_table(ReportJob& job, int32_t* count)
{
    std::vector<uint8_t> table;
    *count = 0;
    for (const CachedPicture& cached : job.pictures) {
        HandleLock lock(cached.picture);
        if (!lock)
            continue;
        size_t size = MHGetHandleSize(cached.picture);
        Bytes record(picture_record_size);
        record.put(4, static_cast<int32_t>(size));
        record.put(8, cached.id);
        record.put(12, Tag("pict").value);
        append(table, record.get());
        append(table, std::span(lock.get<uint8_t>(), size));
        ++*count;
    }
    return table;
}

std::vector<uint8_t> index_bytes(const std::vector<PageIndexEntry>& index)
{
    Bytes b(index.size() * index_entry_size);
    size_t at = 0;
    for (const PageIndexEntry& e : index) {
        b.put(at, e.offset), b.put(at + 4, e.size), b.put(at + 8, e.sections);
        at += index_entry_size;
    }
    return std::move(b.get());
}

Result finish_on_disk(PageFile& pages)
{
    PageFileHeader& h = pages.header;
    int32_t size = FAGetFileSize(pages.file);
    if (size < 0)
        return size;
    std::vector<uint8_t> index = index_bytes(pages.index);
    h.index_at = size;
    h.index_size = static_cast<int32_t>(index.size());
    if (Result r = write_at(pages, index, fa_from_start, h.index_at); failed(r))
        return r;
    std::vector<uint8_t> table = pages.job ? picture_table(*pages.job, &h.pictures) : std::vector<uint8_t>{};
    h.pictures_at = h.index_at + h.index_size;
    h.pictures_size = static_cast<int32_t>(table.size());
    if (Result r = write_at(pages, table, fa_from_start, h.pictures_at); failed(r))
        return r;
    h.version = page_file_version;
    DTGetNow(&h.finished);
    if (Result r = write_at(pages, write_header(h), fa_from_start, 0); failed(r))
        return r;
    if (pages.has(page_file_close_when_finished)) {
        Result closed = FACloseFile(pages.file);
        pages.file = nullptr;
        return closed;
    }
    return FAFlushFile(pages.file);
}

// ---- Opening a spool file: every figure checked against the file

bool inside(int64_t at, int64_t size, int64_t from, int64_t to)
{
    return at >= from && size >= 0 && at + size <= to;
}

Result check_header(const PageFileHeader& h, int64_t file_size)
{
    int64_t job_end = int64_t{h.job_at} + h.job_and_layout_size;
    bool ok = h.pages >= 0 && h.job_at >= static_cast<int32_t>(header_size_without_pictures) &&
              h.job_and_layout_size >= static_cast<int32_t>(job_image_size) && h.pages_at == job_end &&
              inside(h.index_at, h.index_size, h.pages_at, file_size) &&
              int64_t{h.index_size} == int64_t{h.pages} * int64_t{index_entry_size};
    if (ok && h.version == page_file_version)
        ok = h.job_at >= static_cast<int32_t>(header_size) && h.pictures >= 0 &&
             inside(h.pictures_at, h.pictures_size, h.index_at + int64_t{h.index_size}, file_size) &&
             int64_t{h.pictures} * int64_t{picture_record_size} <= h.pictures_size;
    return ok ? 0 : GEN_ERR_BAD_PARAM;
}

Result read_index(PageFile& pages)
{
    const PageFileHeader& h = pages.header;
    std::vector<uint8_t> bytes;
    if (Result r = read_at(pages.file, h.index_at, static_cast<size_t>(h.index_size), &bytes); failed(r))
        return r;
    StoredBytes r(bytes);
    int64_t data_size = int64_t{h.index_at} - h.pages_at;
    for (size_t at = 0; at < bytes.size(); at += index_entry_size) {
        PageIndexEntry e{r.i32(at), r.i32(at + 4), r.i32(at + 8)};
        if (!inside(e.offset, e.size, 0, data_size) || e.sections < 0)
            return GEN_ERR_DAMAGED;
        pages.index.push_back(e);
    }
    return 0;
}

Result read_pictures(PageFile& pages)
{
    const PageFileHeader& h = pages.header;
    std::vector<uint8_t> bytes;
    if (Result r = read_at(pages.file, h.pictures_at, static_cast<size_t>(h.pictures_size), &bytes);
        failed(r))
        return r;
    StoredBytes r(bytes);
    size_t at = 0;
    for (int32_t i = 0; i < h.pictures; ++i) {
        uint32_t size = r.u32(at + 4);
        if (!r.fits(at, picture_record_size) || !r.fits(at + picture_record_size, size) ||
            r.tag(at + 12) != Tag("pict"))
            return GEN_ERR_DAMAGED;
        OwnedHandle picture(MHAllocHandle(size));
        if (!picture)
            return GEN_ERR_NO_MEMORY;
        if (size)
            std::memcpy(HandleLock(picture.get()).get(), r.bytes_at(at + picture_record_size), size);
        pages.job->pictures.push_back({r.i32(at + 8), picture.release()});
        at += picture_record_size + size;
    }
    return 0;
}

Result page_bytes(PageFile& pages, const PageIndexEntry& e, std::vector<uint8_t>* out)
{
    if (!pages.has(page_file_on_disk) && !pages.has(page_file_replaying)) {
        if (!inside(e.offset, e.size, 0, static_cast<int64_t>(pages.recording.size())))
            return GEN_ERR_DAMAGED;
        out->assign(pages.recording.begin() + e.offset, pages.recording.begin() + e.offset + e.size);
        return 0;
    }
    if (!pages.file)
        return GEN_ERR_NOT_OPEN;
    return read_at(pages.file, pages.header.pages_at + e.offset, static_cast<size_t>(e.size), out);
}

// Each page must read as a whole list of section entries, before any is shown.
Result check_pages(PageFile& pages)
{
    for (const PageIndexEntry& e : pages.index) {
        std::vector<uint8_t> bytes;
        LoadedPage page;
        if (Result r = page_bytes(pages, e, &bytes); failed(r))
            return r;
        if (Result bad = parse_page(bytes, e.sections, &page); failed(bad))
            return bad;
    }
    return 0;
}

Result open_stored(PageFile& pages, ReportDeviceProc device)
{
    std::vector<uint8_t> head;
    if (Result r = read_at(pages.file, 0, header_size_without_pictures, &head); failed(r))
        return GEN_ERR_BAD_PARAM;
    StoredBytes first(head);
    if (first.tag(hdr_tag) != page_file_tag)
        return GEN_ERR_BAD_PARAM;
    int32_t version = first.i32(hdr_version);
    if (version < 0)
        return GEN_ERR_OUT_OF_RANGE;
    if (version != page_file_version && version != page_file_version_without_pictures)
        return GEN_ERR_BAD_PARAM;
    bool with_pictures = version == page_file_version;
    if (with_pictures && failed(read_at(pages.file, 0, header_size, &head)))
        return GEN_ERR_BAD_PARAM;
    pages.header = read_header(StoredBytes(head), with_pictures);
    if (Result bad = check_header(pages.header, FAGetFileSize(pages.file)); failed(bad))
        return bad;
    std::vector<uint8_t> image;
    if (Result r = read_at(pages.file, pages.header.job_at,
                           static_cast<size_t>(pages.header.job_and_layout_size), &image);
        failed(r))
        return r;
    pages.job = std::make_unique<ReportJob>();
    std::span<const uint8_t> bytes(image);
    if (Result bad = read_job_image(bytes.first(job_image_size), pages.job.get()); failed(bad))
        return bad;
    if (Result bad = read_layout_image(bytes.subspan(job_image_size), &pages.layout); failed(bad))
        return bad;
    pages.job->layout = pages.layout.get();
    if (Result bad = read_index(pages); failed(bad))
        return bad;
    if (Result bad = check_pages(pages); failed(bad))
        return bad;
    if (with_pictures && failed(read_pictures(pages)))
        RPFreePictureCache(*pages.job);
    RPBindDevice(*pages.job, device);
    return 0;
}

// ---- Replay

ReportSection replay_section(PageFile& pages, RecordedSection& recorded)
{
    ReportSection s = recorded.section;
    if (ReportSection* own = pages.layout ? pages.layout->find(s.id) : nullptr) {
        s.fields = own->fields;
        s.record_length = own->record_length;
        s.data.resize(own->record_length);
        own->data = s.data; // what the section's record reads while it is replayed
    }
    return s;
}

Result play_loaded(PageFile& pages, const Rect* update)
{
    ReportJob& job = *pages.job;
    job.page_number = pages.loaded_number;
    job.when = pages.loaded_when;
    job.layout = pages.layout.get();
    job.current = {};
    Result first = 0;
    for (RecordedSection& recorded : pages.loaded) {
        Result drawn = 0;
        if (recorded.id == rule_id) {
            drawn = print_at_place(job, rule_id, 0);
        } else {
            ReportSection s = replay_section(pages, recorded);
            place_section(job, s, recorded.mode);
            drawn = RPDrawSection(job, s, update, recorded.mode);
        }
        if (failed(drawn) && !failed(first))
            first = drawn;
    }
    return first;
}

bool contains(const Rect& r, Point p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

PageFile::~PageFile()
{
    (void)RPClosePageFile(*this);
}

Result RPCreatePageFile(PageFile& pages, Tag creator, Tag type, const FileSpec* spec, uint32_t flags)
{
    release(pages);
    pages.header = PageFileHeader{};
    pages.header.job_at = static_cast<int32_t>(header_size);
    DTGetNow(&pages.header.began);
    pages.flags = flags & ~uint32_t{page_file_finished | page_file_ready};
    pages.next_page_at = 0;
    pages.loaded_page = 0;
    if (pages.has(page_file_on_disk)) {
        if (!spec)
            return GEN_ERR_BAD_PARAM;
        pages.spec = *spec;
        pages.file = FACreateAndOpenFile(spec, creator, type,
                                         fa_delete_first | fa_open_after_create | fa_read | fa_write);
        if (!pages.file || pages.file == fa_created_not_opened) {
            pages.file = nullptr;
            Result error = FAGetLastError(nullptr);
            return failed(error) ? error : GEN_ERR_NOT_OPEN;
        }
        if (Result r = write_at(pages, write_header(pages.header), fa_from_start, 0); failed(r))
            return r;
    }
    pages.flags |= page_file_ready | page_file_buffers;
    return 0;
}

Result RPWritePageFileJob(PageFile& pages, const ReportJob& job, const ReportLayout& layout)
{
    if (!ready(pages))
        return GEN_ERR_NOT_READY;
    if (pages.header.pages > 0 || pages.recording_entry.size > 0)
        return GEN_ERR_BAD_PARAM; // the stored job comes before every page
    pages.job = std::make_unique<ReportJob>();
    ReportJob& copy = *pages.job;
    (void)read_job_image(write_job_image(job), &copy);
    copy.picture_file = job.picture_file;
    copy.document_name = job.document_name;
    pages.layout = std::make_unique<ReportLayout>(layout);
    copy.layout = pages.layout.get();
    std::vector<uint8_t> image = write_job_image(job);
    append(image, write_layout_image(layout));
    if (image.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2))
        return GEN_ERR_NO_MEMORY;
    pages.header.job_and_layout_size = static_cast<int32_t>(image.size());
    pages.header.pages_at = pages.header.job_at + pages.header.job_and_layout_size;
    if (!pages.has(page_file_on_disk))
        return 0;
    return write_at(pages, image, fa_from_start, pages.header.job_at);
}

Result RPBeginSpooledPage(PageFile& pages, const ReportJob& job)
{
    if (!ready(pages))
        return GEN_ERR_NOT_READY;
    Bytes state(page_state_size);
    state.put(0, job.page_number);
    state.when(4, job.when);
    append(pages.recording, state.get());
    pages.recording_entry = {pages.next_page_at, static_cast<int32_t>(page_state_size), 0};
    return 0;
}

Result RPWritePageFileSection(PageFile& pages, ReportJob& job, ReportSection& section, int32_t mode)
{
    if (!ready(pages))
        return GEN_ERR_NOT_READY;
    CurrentSection current(job, section);
    RecordedSection recorded{static_cast<int32_t>(section.id.value), mode, {}};
    ReportSection& s = recorded.section;
    s.flags = section.flags, s.spec = section.spec, s.font = section.font, s.carried = section.carried;
    s.data = section.data;
    for (const ReportItem& item : section.items) {
        job.item = &item;
        if (std::optional<ReportItem> kept = recorded_item(pages, job, section, item))
            s.items.push_back(std::move(*kept));
    }
    std::vector<uint8_t> entry = section_entry(recorded);
    append(pages.recording, entry);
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
    pages.next_page_at += entry.size;
    pages.recording_entry = {};
    ++pages.header.pages;
    if (!pages.has(page_file_on_disk))
        return 0;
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
    pages.flags = (flags & ~uint32_t{page_file_replaying | page_file_finished}) | page_file_replaying;
    pages.spec = spec;
    pages.file = FAOpenFile(&spec, fa_read);
    if (!pages.file) {
        Result error = FAGetLastError(nullptr);
        pages.flags = 0;
        return failed(error) ? error : GEN_ERR_NOT_OPEN;
    }
    pages.flags |= page_file_buffers;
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
    if (relative)
        page += pages.loaded_page;
    if (page < 1 || page > static_cast<int32_t>(pages.index.size()))
        return GEN_ERR_BAD_PARAM;
    if (page == pages.loaded_page)
        return 0;
    const PageIndexEntry& e = pages.index[static_cast<size_t>(page - 1)];
    std::vector<uint8_t> bytes;
    LoadedPage loaded;
    if (Result r = page_bytes(pages, e, &bytes); failed(r))
        return r;
    if (Result bad = parse_page(bytes, e.sections, &loaded); failed(bad))
        return bad;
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
    if (page == 0)
        page = pages.loaded_page ? pages.loaded_page : 1;
    if (Result loaded = RPLoadSpooledPage(pages, false, page); failed(loaded))
        return loaded;
    return play_loaded(pages, update);
}

Result RPFindSpooledItemAt(PageFile& pages, Point point, FoundItem* found)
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
        job.current = own->placed;
        for (const ReportItem& item : own->items) {
            Rect rect;
            OSResolveRelativeRect(item.spec, &rect, own->placed);
            if (!(item.flags & item_findable) || !contains(RPScaleRect(job, rect), point))
                continue;
            FieldDesc desc;
            if (failed(RLResolveField(own->record(), static_cast<uint32_t>(item.kind), &desc,
                                      item.subscripts())) ||
                desc.offset + desc.size > recorded.section.data.size())
                return GEN_ERR_OUT_OF_RANGE;
            const auto* from = recorded.section.data.data() + desc.offset;
            found->field = desc.tag;
            found->bytes.assign(reinterpret_cast<const char*>(from), desc.size);
            found->size = static_cast<int32_t>(desc.size);
            found->style = static_cast<uint16_t>(item.format >> 16);
            return 1;
        }
    }
    return GEN_ERR_NOT_FOUND;
}

Result RPClosePageFile(PageFile& pages)
{
    bool was_ready = ready(pages);
    bool remove = pages.has(page_file_delete_on_close) && pages.has(page_file_on_disk);
    release(pages);
    if (remove)
        (void)FADeleteFile(&pages.spec);
    pages.flags = 0;
    pages.loaded_page = 0;
    return was_ready ? 0 : GEN_ERR_NOT_READY;
}

Result RPSetPageFileTitle(ReportJob& job, std::string_view title)
{
    PageFile* pages = RPGetJobPageFile(job);
    if (!pages)
        return GEN_ERR_NOT_FOUND;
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
