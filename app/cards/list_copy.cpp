/*
 * Opens further windows on an archive's list, each holding the record ids taken when it opened.
 * open_list_copy leaves the archive in waiting_list and sends the open message; the layout event
 * takes it from there, copies the descriptor and reads the rows, and the opened event gives the
 * list item its width and count. Later events find their copy by window id, so several can be open
 * at once. A double click goes back to the archive's own descriptor, which must therefore outlive
 * these windows.
 */
#include "app/cards/list_copy.h"

#include "app/cards/list_elements.h"
#include "app/cards/list_reads.h"
#include "app/cards/list_rows.h"
#include "app/cards/list_window.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/dictionary.h"
#include "app/shell/form_controls.h"
#include "app/shell/messages.h"
#include "app/shell/progress.h"
#include "app/shell/window_openers.h"
#include "database/results.h"
#include "database/vdx.h"
#include "platform/host/desktop.h"
#include "platform/shell/app.h"
#include "platform/shell/window_table.h"
#include "resources/cards/elements.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/forms/members.h"
#include "ui/items/control_items.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace velto {

namespace items = item::list_copy;

namespace {

// `list` is borrowed; `rows` is owned here, and the list item is given its raw pointer, so the
// entry has to stay until the window closes.
struct ListCopy
{
    ArchiveDesc* list = nullptr;       // the archive's own descriptor
    std::unique_ptr<ArchiveDesc> rows; // its copy, whose selection holds the rows
};

// One a window; the next window to open takes the archive waiting here.
std::map<WindowId, ListCopy>& copies()
{
    static std::map<WindowId, ListCopy> open;
    return open;
}
// Set only while open_list_copy is sending its open message, and null otherwise.
ArchiveDesc*& waiting_list()
{
    static ArchiveDesc* list = nullptr;
    return list;
}

ListCopy* copy_of(WindowId window)
{
    auto found = copies().find(window);
    return found == copies().end() ? nullptr : &found->second;
}

std::vector<SelectionEntry> scanned_rows(const ArchiveDesc& list, const std::function<bool(int32_t)>& step)
{
    std::vector<SelectionEntry> rows;
    // A scan that cannot be opened is reported and gives no rows, so the window still opens,
    // empty.
    int32_t scan = VDXScanOpen(list.tag, list.key_no);
    if (failed(scan)) {
        (void)show_numbered_message(scan);
        return rows;
    }
    // At least one byte, so that a length of 0 still gives a real buffer.
    std::vector<unsigned char> record(static_cast<size_t>(std::max(list.max_master_len, 1)));
    KeyPosition position;
    Result read = 0;
    // Reaching the end also comes back as a failed read, told apart below by its code. When `step`
    // stops the loop, `read` is still a success, so a stop shows no message.
    while (succeeded(read = VDXScanNextKey(list.tag, scan, record.data(), static_cast<int32_t>(record.size()),
                                           &position))) {
        // The second number is the record's place in key order, from 1: with two rows already
        // stored, the next gets 3. The record is stored before `step` is asked, so the one it
        // stops at is kept.
        rows.push_back({position.id, static_cast<int32_t>(rows.size()) + 1});
        if (!step(static_cast<int32_t>(rows.size())))
            break;
    }
    (void)VDXScanClose(scan);
    // A read that failed is said, and the copy shows what was read before it.
    if (failed(read) && read != db::end_of_scan)
        (void)show_numbered_message(read);
    return rows;
}

// A long archive is read under a box that shows how far it got and can stop it.
std::vector<SelectionEntry> read_rows(const ArchiveDesc& list)
{
    // A list with a selection needs no scan, so it counts as 0 and never gets the box. Otherwise
    // 100 records are read quietly and 101 bring it up.
    int32_t total = list.sel_count >= 0 ? 0 : count_archive_records(list);
    if (total <= copy_quietly_up_to)
        return list_copy_rows(list, [](int32_t) { return true; });
    std::string text = dictionary_text(text::copy_reading).value_or("") + ": " + std::to_string(total);
    StatusBox* box = open_status_box(nullptr, text, total, status_stoppable);
    std::vector<SelectionEntry> rows = list_copy_rows(list, [box](int32_t read) {
        // Events are processed after each record so that a press on the box can arrive before it
        // is asked whether it was stopped.
        step_status_box(box, read);
        (void)SHProcessEvents(0);
        return is_status_box_stopped(box) == 0;
    });
    close_status_box(box);
    return rows;
}

void created(WindowId window, FormRecord* form)
{
    // Taken and cleared in one step, so that no other window can pick up the same archive. A
    // window opened with nothing waiting closes itself.
    ArchiveDesc* list = std::exchange(waiting_list(), nullptr);
    if (!list) {
        form->close_request = 1;
        return;
    }
    // Reading may process events that open or close other copies; a std::map keeps this reference
    // valid while other entries come and go.
    ListCopy& copy = copies()[window];
    copy.list = list;
    copy.rows = list_copy_of(*list);
    copy.rows->selection = read_rows(*list);
    // A count of 0 or more marks the descriptor as showing a selection, even an empty one; a
    // negative count would mean the whole archive.
    copy.rows->sel_count = static_cast<int32_t>(copy.rows->selection.size());
    copy.rows->list_count = copy.rows->sel_count;
    copy.rows->list_member = 0; // its header sorts it without touching the list
    (void)set_list_item_rows<list_row_proc>(form, items::indx, copy.rows.get());
    const ArchiveWindows* windows = archive_windows_of(list->tag);
    host::desktop()->set_window_title(window, "Copia: " + std::string(windows ? windows->title : ""));
}

void opened(WindowId window, FormRecord* form, const ListCopy& copy)
{
    // The same width of 8 per character as in open_list_copy, so that the content and the window
    // are measured alike.
    int32_t old_width = 0;
    (void)FMSendItemMessage(window, form, items::indx, list_item_content_width, param_of(&old_width),
                            get_list_width(copy.rows->columns, 8));
    (void)FMSendItemMessage(window, form, items::indx, WSet, 0, copy.rows->list_count);
}

// A double click shows the record in the archive's own list and card.
void show_row(WindowId window, FormRecord* form, ListCopy& copy)
{
    int32_t row = selected_list_row(window, form, items::indx);
    // With no row selected, the first is taken.
    int32_t id = get_list_record_id(*copy.rows, std::max(row, 1));
    if (id <= 0)
        return;
    // The rank comes from the entry with this id and not from the row, since the copy can be in
    // another order than the list: a record scanned third keeps rank 3 wherever it is shown. It
    // stays 0 if no entry has the id.
    int32_t rank = 0;
    for (const SelectionEntry& entry : copy.rows->selection)
        if (entry.record_id == id)
            rank = entry.found;
    (void)show_list_record(*copy.list, copy.rows->key_no, ListEntry{id, rank});
}

} // namespace

std::vector<SelectionEntry> list_copy_rows(const ArchiveDesc& list, const std::function<bool(int32_t)>& step)
{
    if (list.sel_count < 0)
        return scanned_rows(list, step);
    // The selection is copied without calling `step`. The smaller of the two sizes is used: 5
    // entries with a count of 3 give 3 rows, and a count above the stored entries stops at their
    // end.
    return {list.selection.begin(),
            list.selection.begin() +
                std::min<size_t>(list.selection.size(), static_cast<size_t>(list.sel_count))};
}

int32_t list_copy_proc(WindowId window, FormRecord* form, FormItem*, Tag tag, int32_t event, Param p1, Param)
{
    // The layout event creates the copy, so it is handled before the lookup; a window that got
    // none ignores its other events.
    if (event == form_event_layout) {
        created(window, form);
        return 0;
    }
    ListCopy* copy = copy_of(window);
    if (!copy)
        return 0;
    if (event == form_event_opened)
        opened(window, form, *copy);
    else if (event == form_event_action && tag == items::indx && p1 != 0)
        show_row(window, form, *copy);
    else if (event == form_event_closed)
        copies().erase(window);
    return 0;
}

// Beside the list, as wide as its columns and as tall as the desktop allows.
Result open_list_copy(ArchiveDesc& list)
{
    if (list.copy_form_tag == Tag())
        return command_not_available();
    WindowDesc window;
    TRY(FMLoadWindowDesc(window::list_copy, &window));
    host::Rect desktop;
    OSGetDesktopRect(&desktop, 0);
    constexpr int32_t left = 4, top = 45, edge = 16, margin = 8, below = 55, list_char_width = 8;
    // Columns 400 wide give a window of 416, but on a desktop 800 wide never more than 792.
    int32_t width =
        std::min(get_list_width(list.columns, list_char_width) + edge, desktop.right - desktop.left - margin);
    // On a desktop 600 high the window runs from 45 to 545 below its top. On one 150 high the
    // bottom stays at 145, which keeps the window 100 tall.
    window.rect = {desktop.left + left, desktop.top + top, desktop.left + left + width,
                   desktop.top + std::max(top + 100, desktop.bottom - desktop.top - below)};
    int32_t member = FMAddMember(1, list.copy_form_tag, 0, window_member_class, MEMBER_TEMPORARY, nullptr, 0);
    if (member <= 0)
        return member;
    // Set just before the message, because the layout event takes it while the window opens, and
    // cleared afterwards in case the opening failed before that event.
    waiting_list() = &list;
    Result opened = FMSendMemberMessage(member, MEMBER_MSG_OPEN, open_with_desc, param_of(&window));
    waiting_list() = nullptr;
    return opened;
}

} // namespace velto
