// The stored form of a page file, as bytes.

#include "ui/report/page_file_format.h"

#include "platform/core/memory.h"
#include "platform/graphics/bytes.h"
#include "platform/graphics/stored_bytes.h"
#include "ui/report/layout.h"

#include <cstring>
#include <limits>

namespace velto::page_format {

using namespace report;

namespace {

// Blank bytes written after the last section. read_layout_image stops when its list of lengths
// runs out and never looks at them.
constexpr size_t layout_image_tail = 160;
constexpr size_t section_entry_size = 48;
// No coordinate a report draws comes near this; a larger one is damage.
constexpr int32_t farthest_coordinate = 1 << 20;
constexpr int32_t highest_resolution = 4800;

// Each date takes six bytes (32 to 38, 38 to 44) and the title 64, so a header without pictures
// ends at 108, just where the picture fields begin.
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

// The fields run from 4 to 114. The rest of the 446-byte image is neither filled nor read here, so
// a new field can go there without moving the others.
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

// entry_following counts the record and the items together, and entry_record_length tells where
// the record stops and the items start. The font is two single bytes and then a 16-bit size at 30.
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

class Bytes : public StoredImage
{
public:
    using StoredImage::StoredImage;

    // The date is stored as its raw memory, so the offsets above hold only while DateTime stays
    // six bytes long.
    void when(size_t at, const DateTime& t) { std::memcpy(bytes_.data() + at, &t, sizeof t); }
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
    // Both limits are allowed. Two coordinates that pass differ by at most 2097152, so widths and
    // heights taken from them cannot overflow 32 bits.
    for (int32_t v : {r.left, r.top, r.right, r.bottom})
        if (v < -farthest_coordinate || v > farthest_coordinate)
            return false;
    return true;
}

void append(std::vector<uint8_t>& to, std::span<const uint8_t> bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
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

// One section entry at `at` of a page; its end in `next`.
Result read_section_entry(const StoredBytes& r, size_t at, RecordedSection* out, size_t* next)
{
    // The fixed part must fit before its lengths are read, and the body must fit before it is
    // copied. The record may not exceed the body, or the unsigned subtraction for the items would
    // wrap. With a record of 100 and 260 following, the items take 160 bytes and the next entry
    // starts at + 308.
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
    // The data keeps its full length while this 16-bit field stops at 65535: a record of 70000
    // bytes gives 65535 here.
    s.record_length = static_cast<uint16_t>(std::min<uint32_t>(record, std::numeric_limits<uint16_t>::max()));
    std::span<const uint8_t> items(r.bytes_at(body + record), following - record);
    uint32_t count = r.u32(at + entry_items);
    // An item needs at least its header, so the bytes at hand limit the count. Checking this first
    // keeps a damaged count from reaching the item reader.
    if (count > items.size() / item_header_size || failed(read_report_items(items, count, &s.items)) ||
        !sections_sane(s))
        return GEN_ERR_DAMAGED;
    *next = body + following;
    return 0;
}

} // namespace

Tag stored_tag(const StoredBytes& r)
{
    return r.tag(hdr_tag);
}

int32_t stored_version(const StoredBytes& r)
{
    return r.i32(hdr_version);
}

std::vector<uint8_t> write_page_state(int32_t page_number, const DateTime& when)
{
    Bytes state(page_state_size);
    state.put(0, page_number);
    state.when(4, when);
    return state.take();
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
    // At most 63 of the 64 title bytes are filled. read_header takes the text up to the first
    // zero, or all 64 bytes when there is none.
    std::string title = h.title.substr(0, title_size - 1);
    b.copy(hdr_title, std::span(reinterpret_cast<const uint8_t*>(title.data()), title.size()));
    b.put(hdr_pictures, h.pictures);
    b.put(hdr_pictures_at, h.pictures_at);
    b.put(hdr_pictures_size, h.pictures_size);
    return b.take();
}

PageFileHeader read_header(const StoredBytes& r, bool with_pictures)
{
    // The values are taken as they stand, so check_header has to pass before an offset or size is
    // used. The title is read straight from the bytes, so the caller must supply at least 108 of
    // them, or 120 with pictures.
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
    // Without pictures the three fields keep their zeros, because in the short header the bytes
    // from 108 on already belong to what follows.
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
    // The replay flag is set here and again in read_job_image, so a job that comes out of an image
    // is a replay whatever its stored flags say.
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
    return b.take();
}

Result read_job_image(std::span<const uint8_t> bytes, ReportJob* job)
{
    // The fields are read in one go and judged together at the end. A failure therefore leaves the
    // job already overwritten, and the caller has to discard it.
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
    // The sections are encoded first because the header needs their lengths. Sections of 200 and
    // 340 bytes give the list {200, 340}; the first starts where the header ends, the second 200
    // bytes later, and the 160 blank bytes follow.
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

Result read_layout_image(std::span<const uint8_t> bytes, std::unique_ptr<ReportLayout>* out)
{
    StoredLayoutHeader stored;
    if (Result bad = read_layout_header(bytes, &stored); failed(bad))
        return GEN_ERR_DAMAGED;
    auto layout = std::make_unique<ReportLayout>(std::move(stored.layout));
    // The length of the header is found by writing it again from what was read, so
    // write_layout_header and read_layout_header must agree on the size to the byte. section_ids
    // holds section lengths here, not ids.
    size_t at = write_layout_header(*layout, stored.section_ids).size();
    for (int32_t length : stored.section_ids) {
        // Capping the position at the end keeps the unsigned subtraction from wrapping. With 480
        // bytes and a position of 500 the room is 0, so a positive length is refused.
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

std::vector<uint8_t> section_entry(const RecordedSection& r)
{
    const ReportSection& s = r.section;
    // The items are encoded before the fixed part is filled, since their size goes into
    // entry_following. A 100-byte record with 160 bytes of items gives 260 there and an entry of
    // 308 bytes.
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
    std::vector<uint8_t>& out = b.bytes();
    append(out, s.data);
    append(out, items);
    // `out` refers to the buffer inside `b`; without the move the return would copy it.
    return std::move(out);
}

Result parse_page(std::span<const uint8_t> bytes, int32_t sections, LoadedPage* out)
{
    StoredBytes r(bytes);
    if (bytes.size() < page_state_size || sections < 0)
        return GEN_ERR_DAMAGED;
    out->number = r.i32(0);
    out->when = when_at(r, 4);
    size_t at = page_state_size;
    // Each entry uses up at least 48 bytes or fails, so a count too large for the page ends as
    // damage. Sections read before the failure stay in `out`.
    for (int32_t i = 0; i < sections; ++i) {
        RecordedSection s;
        TRY(read_section_entry(r, at, &s, &at));
        out->sections.push_back(std::move(s));
    }
    // One section of 308 bytes needs a page of exactly 318 with the state in front. Bytes left
    // over mean that the count and the data disagree.
    return at == bytes.size() ? Result{0} : GEN_ERR_DAMAGED;
}

std::vector<uint8_t> picture_table(ReportJob& job, int32_t* count)
{
    std::vector<uint8_t> table;
    *count = 0;
    for (const CachedPicture& cached : job.pictures) {
        // A picture that cannot be locked is left out and not counted, so the count matches the
        // table and may be smaller than the job's list.
        HandleLock lock(cached.picture);
        if (!lock)
            continue;
        size_t size = MHGetHandleSize(cached.picture);
        Bytes record(picture_record_size);
        // The size leaves out the 16-byte record in front: a picture of 1000 bytes takes 1016 in
        // the table.
        record.put(4, static_cast<int32_t>(size));
        record.put(8, cached.id);
        record.put(12, Tag("pict").value);
        append(table, record.bytes());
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
    return b.take();
}

bool inside(int64_t at, int64_t size, int64_t from, int64_t to)
{
    // The 64-bit sum cannot overflow for the 32-bit fields passed here. An empty part that sits
    // right at `to` is still inside.
    return at >= from && size >= 0 && at + size <= to;
}

Result check_header(const PageFileHeader& h, int64_t file_size)
{
    // The parts must come in file order. With the job at 120 and a job and layout size of 2000,
    // the pages start at exactly 2120; for three pages the index is 36 bytes and may not begin
    // before 2120. Gaps are allowed before the index and before the pictures.
    int64_t job_end = int64_t{h.job_at} + h.job_and_layout_size;
    bool ok = h.pages >= 0 && h.job_at >= static_cast<int32_t>(header_size_without_pictures) &&
              h.job_and_layout_size >= static_cast<int32_t>(job_image_size) && h.pages_at == job_end &&
              inside(h.index_at, h.index_size, h.pages_at, file_size) &&
              int64_t{h.index_size} == int64_t{h.pages} * int64_t{index_entry_size};
    // The longer header and the picture fields are checked for this version alone. Each picture
    // needs at least its 16-byte record, which limits the count by the table's size.
    if (ok && h.version == page_file_version)
        ok = h.job_at >= static_cast<int32_t>(header_size) && h.pictures >= 0 &&
             inside(h.pictures_at, h.pictures_size, h.index_at + int64_t{h.index_size}, file_size) &&
             int64_t{h.pictures} * int64_t{picture_record_size} <= h.pictures_size;
    return ok ? Result{0} : GEN_ERR_BAD_PARAM;
}

Result parse_index(std::span<const uint8_t> bytes, int64_t data_size, std::vector<PageIndexEntry>* out)
{
    StoredBytes r(bytes);
    // A remainder shorter than one entry is ignored; check_header rules it out by requiring
    // exactly 12 bytes per page. Offsets count from the start of the page data, so 0 is the lowest
    // valid one.
    for (size_t at = 0; at + index_entry_size <= bytes.size(); at += index_entry_size) {
        PageIndexEntry e{r.i32(at), r.i32(at + 4), r.i32(at + 8)};
        if (!inside(e.offset, e.size, 0, data_size) || e.sections < 0)
            return GEN_ERR_DAMAGED;
        out->push_back(e);
    }
    return 0;
}

Result parse_pictures(std::span<const uint8_t> bytes, int32_t count, ReportJob& job)
{
    StoredBytes r(bytes);
    size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t size = r.u32(at + 4);
        // The record is checked before its size is used for the picture bytes. Pictures added
        // before a failure stay in the job.
        if (!r.fits(at, picture_record_size) || !r.fits(at + picture_record_size, size) ||
            r.tag(at + 12) != Tag("pict"))
            return GEN_ERR_DAMAGED;
        OwnedHandle picture(MHAllocHandle(size));
        if (!picture)
            return GEN_ERR_NO_MEMORY;
        if (size)
            std::memcpy(HandleLock(picture.get()).get(), r.bytes_at(at + picture_record_size), size);
        // Until this point the early returns free the handle; release passes it on to the job's
        // picture list.
        job.pictures.push_back({r.i32(at + 8), picture.release()});
        at += picture_record_size + size;
    }
    return 0;
}

} // namespace velto::page_format
