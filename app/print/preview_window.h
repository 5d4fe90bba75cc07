#pragma once
// "Stampa a Video": the pages of a print shown one at a time while the print
// records them into a temporary spool file, and afterwards for as long as the
// window stays open. The user turns the pages, jumps to one, prints them on
// the system printer, or clicks a printed code to open its card. A spool file
// saved earlier opens in the same window ("Apri Stampa...").

#include "platform/core/error.h"
#include "platform/files/file_spec.h"
#include "platform/graphics/geometry.h"
#include "platform/shell/window_table.h"
#include "ui/report/device.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace velto {

struct FormRecord;
struct PageFile;

inline constexpr int32_t page_jump_member = 193;

// The device of the screen destination: records the pages and shows them.
// Once its window is closed every operation answers GEN_ERR_CANCELLED.
Result screen_print_device(ReportJob& job, DeviceOp op, Param argument);

// The device of the disk kind "Standard": the pages recorded into the spool
// file the user named, to be opened again in the preview.
Result spool_file_device(ReportJob& job, DeviceOp op, Param argument);
// The device of the disk kind "Dati": the exported sections of the print as
// tab-separated lines in the file the user named.
Result data_file_device(ReportJob& job, DeviceOp op, Param argument);

// A spool file in a preview window on its first page; a file that cannot be
// opened, or is damaged, opens no window and answers why.
[[nodiscard]] Result open_print_preview(const FileSpec& spec);
// Every page of a spool file on the system printer, within the range the
// print dialog asks for; the first error ends it.
[[nodiscard]] Result print_page_file(const FileSpec& spec);
// "Apri Stampa...": a spool file chosen by the user, in the preview.
Result open_spool_file_command();

// What a preview window shows, for its tests: null when no preview is open.
struct PreviewShown
{
    WindowId window = no_window;
    FormRecord* form = nullptr;
    int32_t member = 0;
    PageFile* pages = nullptr;
    int32_t page = 0;  // the page shown, 0 none
    int32_t count = 0; // the pages recorded
    bool recording = false;
};
PreviewShown front_preview();
// Shows another page: relative to the one shown, or absolute; out of range stays.
void turn_preview_page(FormRecord* form, bool relative, int32_t page);
// The page-jump window's answer: a page outside 1..count beeps and shows the nearest.
int32_t goto_preview_page(FormRecord* form, int32_t page);
// A click at a point of the shown page, in its own coordinates.
void click_preview_page(FormRecord* form, Point at, bool with_ctrl);
// What opens the card of a clicked code: -1 when it showed the record. By
// default the archive's windows (open_archive_at_record); null restores it.
using CardOpener = int32_t (*)(Tag archive, int32_t key_number, const void* key, int32_t length);
void set_preview_card_opener(CardOpener opener);

// Where a preview window shows a printed field of this text on its page, in the
// window: for whoever clicks it as a person would. None when no field shows it
// or it is scrolled out of sight.
std::optional<Point> preview_text_spot(WindowId window, std::string_view text);

void register_preview_window();

} // namespace velto
