#pragma once
// The stored form of a page file, as bytes: the header, the job and layout
// images, the section entries of a page, the page index and the picture
// table. The readers trust nothing: a size, offset or count that does not fit
// the bytes given is damage. The page-file calls (page_file.h) do the file access.
//
//   header (120 bytes), job image (446), layout image, page data, page index, picture table.

#include "platform/graphics/stored_bytes.h"
#include "ui/report/page_file.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velto::page_format {

inline constexpr size_t header_size = 120;
inline constexpr size_t header_size_without_pictures = 108;
inline constexpr size_t job_image_size = 446;
inline constexpr size_t page_state_size = 10;
inline constexpr size_t index_entry_size = 12;
inline constexpr size_t picture_record_size = 16;
inline constexpr size_t title_size = 64;
inline constexpr int32_t rule_id = -1; // the section id of a recorded rule

// The tag and version of a header, read before the rest of it.
Tag stored_tag(const StoredBytes& r);
int32_t stored_version(const StoredBytes& r);

std::vector<uint8_t> write_header(const PageFileHeader& h);
PageFileHeader read_header(const StoredBytes& r, bool with_pictures);
// Whether the header's parts lie where a file of that size can hold them.
[[nodiscard]] Result check_header(const PageFileHeader& h, int64_t file_size);

// Plain values only: the job's pointers and handles are the reader's to rebuild.
std::vector<uint8_t> write_job_image(const ReportJob& job);
[[nodiscard]] Result read_job_image(std::span<const uint8_t> bytes, ReportJob* job);
std::vector<uint8_t> write_layout_image(const ReportLayout& layout);
[[nodiscard]] Result read_layout_image(std::span<const uint8_t> bytes, std::unique_ptr<ReportLayout>* out);

// The state a page begins with: its number and the moment it was printed.
std::vector<uint8_t> write_page_state(int32_t page_number, const DateTime& when);
std::vector<uint8_t> section_entry(const RecordedSection& r);
struct LoadedPage
{
    int32_t number = 0;
    DateTime when;
    std::vector<RecordedSection> sections;
};
// A page's bytes as a whole list of `sections` entries, and nothing after them.
[[nodiscard]] Result parse_page(std::span<const uint8_t> bytes, int32_t sections, LoadedPage* out);

std::vector<uint8_t> index_bytes(const std::vector<PageIndexEntry>& index);
// Every entry must lie inside the page data of `data_size` bytes.
[[nodiscard]] Result parse_index(std::span<const uint8_t> bytes, int64_t data_size,
                                 std::vector<PageIndexEntry>* out);
std::vector<uint8_t> picture_table(ReportJob& job, int32_t* count);
[[nodiscard]] Result parse_pictures(std::span<const uint8_t> bytes, int32_t count, ReportJob& job);

// Whether [at, at + size) lies inside [from, to).
bool inside(int64_t at, int64_t size, int64_t from, int64_t to);

} // namespace velto::page_format
