#pragma once
// A print job: one run of a report. It binds a layout to an output device,
// numbers the pages, and lays every section out below the last one printed,
// breaking to a new column or page when a section does not fit.
//
//     RPInitJob(job, "Elenco banche");
//     RPStartJobDefault(job, device);
//     RPSetJobLayout(job, layout.get());
//     RPBeginPage(job);
//     for (each row) { RPClearSectionRecord(job, 'ROLG', &record); ...; RPPrintSection(job, 'ROLG', 0); }
//     RPFinishPage(job, finish_footer_below, body_section);
//     RPEndPage(job);
//     RPEndJob(job);

#include "platform/core/memory.h"
#include "platform/dates/day_number.h"
#include "platform/graphics/geometry.h"
#include "platform/host/draw.h"
#include "ui/report/device.h"
#include "ui/report/layout.h"

#include <any>
#include <array>
#include <string>
#include <vector>

namespace velto {

struct RFFile;
struct SDStore;

enum JobFlags : uint32_t
{
    job_page_open = 0x001,
    job_replay = 0x002,
    job_section_taken = 0x004, // a device took the section over at begin-section
    job_character_device = 0x008,
    job_device_draws_items = 0x010,
    job_body_preset = 0x020,
    job_page_preset = 0x040,
    job_recording = 0x080,
    job_page_skipped = 0x100, // outside the page range: laid out, not output
    job_sample_mode = 0x200,
    job_keep_pictures = 0x400,
};

inline constexpr Tag job_started_tag("prnt");

// Bits of RPPrintSection's result.
enum PrintSectionResult : int32_t
{
    printed_header = 1,
    finished_page = 2,
    refused_break = 4,
    began_page = 8,
};
// RPPrintSection's flag: fail with refused_break rather than begin a page or print the header.
inline constexpr int32_t print_no_break = 0x01;

enum FinishPageFlags : int32_t
{
    finish_fill = 0x01,         // repeat the given floating section to the body's end, frames only
    finish_footer_below = 0x04, // the footer right below the last section
    finish_rule = 0x08,         // cancel the rest of the page
};

enum TextCursorFlags : uint32_t
{
    cursor_form_feed = 0x1,
    cursor_return_only = 0x2,
    cursor_started = 0x8000, // the devices' own
};

// The character devices' cursor over a page of lines and columns.
struct TextCursor
{
    uint32_t flags = 0;
    int32_t column = 1;
    int32_t line = 1;
    int32_t value = 0; // the character or control number handed to the device
    ReportJob* job = nullptr;
};

struct CachedPicture
{
    int32_t id = 0;
    MemHandle picture = null_handle;
};

struct ReportJob
{
    Tag state;
    uint32_t flags = 0;
    int32_t page_number = 0;
    DateTime when;
    int32_t first_page = 0; // 0: every page
    int32_t last_page = 0;
    int32_t h_resolution = 72;
    int32_t v_resolution = 72;
    Rect page;    // points on page devices, columns and lines on character devices
    Rect body;    // where sections are placed
    Rect current; // the last section printed on this page; all zeros: none yet
    ReportLayout* layout = nullptr;
    ReportDeviceProc device = RPNullDevice;
    int32_t text_columns = 80;
    int32_t text_lines = 66;
    ReportSection* section = nullptr; // being printed, for the evaluator and the devices
    const ReportItem* item = nullptr;
    const void* replayed = nullptr; // the page file being replayed
    PortRecord saved_port;
    RFFile* picture_file = nullptr;
    std::vector<CachedPicture> pictures;
    TextCursor text;
    std::any device_state; // private to the device
    int32_t column_count = 1;
    int32_t column = 1;
    int32_t column_width = 0;
    int32_t first_column_left = 0;
    // Labels: this section's copies go across the columns, a row at a time.
    int32_t across_section = 0;
    int32_t row_top = 0, row_bottom = 0;
    std::string document_name;

    bool has(uint32_t bits) const { return (flags & bits) != 0; }
    bool character_device() const { return has(job_character_device); }
};

// The application's routine for sample mode and for pictures it draws itself:
// (job, section, item, device rectangle, value); 0 or less skips the item.
using ItemCallback = int32_t (*)(ReportJob& job, ReportSection& section, const ReportItem& item,
                                 const Rect& rect, Param value);
using ErrorCallback = void (*)(int32_t zero, Result first_error);

Result RPInitEngine(SDStore* pictures, ItemCallback callback);
Result RPInitJob(ReportJob& job, const char* document_name);
void RPSetTextPageSize(ReportJob& job, int32_t columns, int32_t lines);
void RPSetJobRects(ReportJob& job, const Rect* page, const Rect* body);
// `start_argument` goes to the device's start: a file device's OutputFileDesc.
Result RPStartJob(ReportJob& job, ReportDeviceProc device, bool clear_cache, Param start_argument = 0);
Result RPStartJobDefault(ReportJob& job, ReportDeviceProc device);
Result RPSetJobLayout(ReportJob& job, ReportLayout* layout);
// Puts another header or footer of the layout (a tag; -1 keeps) in place of the
// page's own and lays the body out between them, while the page holds nothing yet.
Result RPSetJobBands(ReportJob& job, int32_t header, int32_t footer);
Result RPEndJob(ReportJob& job);

Result RPBeginPage(ReportJob& job);
// -1 body, -2 page header, -3 page footer, a tag or a 1-based position.
Result RPGetSectionRecord(ReportJob& job, int32_t section, RecordImage* record);
Result RPClearSectionRecord(ReportJob& job, int32_t section, RecordImage* record);
Result RPEvaluateSection(ReportJob& job, int32_t section);
Result RPPrintSection(ReportJob& job, int32_t section, int32_t flags);
Result RPCountSectionFits(ReportJob& job, std::span<const int32_t> sections);
Result RPFinishPage(ReportJob& job, int32_t flags, int32_t section);
Result RPEndPage(ReportJob& job);
int32_t RPSetPageNumber(ReportJob& job, int32_t number);
void RPSetPageColumns(ReportJob& job, int32_t count, int32_t width);
// Copies of the section fill a row of the columns before the next row begins below, as labels on a
// sheet do; any other section goes below the row.
void RPSetColumnsAcross(ReportJob& job, int32_t section);
// With columns across: no label waits beside the last one printed, so a row has just ended.
bool RPRowEnded(const ReportJob& job);
Result RPGetFirstError(bool clear);
ErrorCallback RPSetErrorCallback(ErrorCallback callback);
ItemCallback RPSetItemCallback(ItemCallback callback);
RFFile* RPSetPictureFile(ReportJob& job, RFFile* file);
SDStore* RPSetPictureStore(SDStore* store);
// '__S0' to '__S3'.
Result RPSetTextSlot(Tag slot, std::string_view text);
Rect RPGetFreeArea(const ReportJob& job);
// 1 when the placed section starts above the body area, 2 when it ends below it, else 0.
int32_t RPCheckSectionPlace(ReportJob& job, ReportSection& section, int32_t mode);
Result RPDeviceBeginSection(ReportJob& job, int32_t mode);
Result RPDeviceEndSection(ReportJob& job, int32_t mode);
// Sets or clears bold; the section, or null.
ReportSection* RPSetSectionBold(ReportJob& job, int32_t section, bool on);

// Internal to the engine, shared by its files.
namespace report {

struct Engine
{
    SDStore* pictures = nullptr;
    ItemCallback item_callback = nullptr;
    ErrorCallback error_callback = nullptr;
    Result first_error = 0;
    std::array<std::array<uint8_t, 8>, 10> job_registers{};
    std::array<std::array<uint8_t, 8>, 10> page_registers{};
    std::array<std::string, 4> text_slots;
    int32_t rc = 0;
    int32_t spacing = 0; // '__CS'
};
Engine& engine();
void remember_error(Result error);
// The section that a page-cycle id names, its record bound; null when absent.
ReportSection* find_section(ReportJob& job, int32_t id);
void place_section(ReportJob& job, ReportSection& section, int32_t mode);
// Prints a section found by tag or position at its place; -1 prints the rule.
Result print_at_place(ReportJob& job, int32_t id, int32_t mode);
void clear_page_registers();
// The evaluator's callback over the engine's variables and the sections' fields.
void run_expression(ReportJob& job, std::span<const uint8_t> code);

} // namespace report

} // namespace velto
