#pragma once
// Page files: a print job recorded page by page, so that its pages can be
// shown or printed again without the data that made them. A page file lives
// in memory, or in a disk file (a spool file) that can be opened again later.
// Fields are recorded as the texts they printed, so a replay needs nothing but
// the file: the job and its layout travel inside it.
//
//     PageFile pages;
//     RPOpenPageFile(pages, spec, RPPrinterDevice, 0);
//     RPLoadSpooledPage(pages, false, 2);
//     RPPlaySpooledPage(pages, 0, nullptr, false);
//     RPClosePageFile(pages);

#include "platform/dates/day_number.h"
#include "platform/files/file_access.h"
#include "ui/report/job.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

inline constexpr Tag page_file_tag("pmfh");
inline constexpr Tag spool_file_type("PMSP");

enum PageFileFlags : uint32_t
{
    page_file_on_disk = 0x01,
    page_file_replaying = 0x02, // opened from a disk file
    page_file_close_when_finished = 0x04,
    page_file_finished = 0x08,
    page_file_delete_on_close = 0x10,
    page_file_ready = 0x20,
    page_file_buffers = 0x40,
};

inline constexpr int32_t page_file_unfinished = -1;
inline constexpr int32_t page_file_version = 0x10000;
inline constexpr int32_t page_file_version_without_pictures = 0;

struct PageFileHeader
{
    int32_t version = page_file_unfinished;
    int32_t pages = 0;
    int32_t job_at = 0;
    int32_t job_and_layout_size = 0;
    int32_t pages_at = 0;
    int32_t index_at = 0;
    int32_t index_size = 0;
    DateTime began;
    DateTime finished;
    std::string title; // at most 63 characters
    int32_t pictures = 0;
    int32_t pictures_at = 0;
    int32_t pictures_size = 0;
};

// Where a page's data lies, from the start of the page data.
struct PageIndexEntry
{
    int32_t offset = 0;
    int32_t size = 0;
    int32_t sections = 0;
};

// One recorded section of a loaded page: what it printed, ready to draw again.
struct RecordedSection
{
    int32_t id = 0; // -1: the cancel stroke
    int32_t mode = 0;
    ReportSection section;
};

struct PageFile
{
    PageFileHeader header;
    FileSpec spec;
    FAFileHandle* file = nullptr;
    std::unique_ptr<ReportJob> job; // the job copy that replays, with its own layout
    std::unique_ptr<ReportLayout> layout;
    uint32_t flags = 0;
    int32_t next_page_at = 0;
    int32_t loaded_page = 0; // 0: none
    std::vector<PageIndexEntry> index;
    std::vector<uint8_t> recording; // the page being recorded; in memory, every page
    PageIndexEntry recording_entry;
    std::vector<RecordedSection> loaded; // the sections of the loaded page
    PageIndexEntry loaded_entry;
    int32_t loaded_number = 0; // the page state of the loaded page
    DateTime loaded_when;

    PageFile() = default;
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;
    ~PageFile();
    bool has(uint32_t bits) const { return (flags & bits) != 0; }
};

[[nodiscard]] Result RPCreatePageFile(PageFile& pages, Tag creator, Tag type, const FileSpec* spec,
                                      uint32_t flags);
[[nodiscard]] Result RPWritePageFileJob(PageFile& pages, const ReportJob& job, const ReportLayout& layout);
[[nodiscard]] Result RPBeginSpooledPage(PageFile& pages, const ReportJob& job);
// Records the section as `job` prints it now: its fields become the texts they show.
[[nodiscard]] Result RPWritePageFileSection(PageFile& pages, ReportJob& job, ReportSection& section,
                                            int32_t mode);
[[nodiscard]] Result RPEndSpooledPage(PageFile& pages);
[[nodiscard]] Result RPFinishPageFile(PageFile& pages);

// Opens a finished spool file. Every size, offset and length in it is checked
// against the file: a damaged or foreign file is refused whole.
[[nodiscard]] Result RPOpenPageFile(PageFile& pages, const FileSpec& spec, ReportDeviceProc device,
                                    uint32_t flags);
// Binds the job copy of a page file recorded in memory to a device.
void RPBindPageFileDevice(PageFile& pages, ReportDeviceProc device);
[[nodiscard]] Result RPLoadSpooledPage(PageFile& pages, bool relative, int32_t page);
// Page 0 plays the loaded page (page 1 when none is).
[[nodiscard]] Result RPPlaySpooledPage(PageFile& pages, int32_t page, const Rect* update, bool erase);

struct FoundItem
{
    Tag field;
    std::string bytes; // the field's stored bytes as printed
    int32_t size = 0;
    uint16_t style = 0; // the upper half of the item's format word
};
// 1 with the findable field under the point of the loaded page, GEN_ERR_NOT_FOUND when none.
[[nodiscard]] Result RPFindSpooledItemAt(PageFile& pages, Point point, FoundItem* found);
// 1 with the place (as RPFindSpooledItemAt takes points) of the first findable
// field of the loaded page that shows this text, GEN_ERR_NOT_FOUND when none does.
[[nodiscard]] Result RPFindSpooledItemShowing(PageFile& pages, std::string_view text, Rect* place);
Result RPClosePageFile(PageFile& pages);

[[nodiscard]] Result RPSetPageFileTitle(ReportJob& job, std::string_view title);
[[nodiscard]] Result RPGetPageFileDates(ReportJob& job, DateTime* began, DateTime* finished);

} // namespace velto
