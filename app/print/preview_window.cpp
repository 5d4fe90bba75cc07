/*
 * Records prints into page files and shows them in windows whose pages can be turned, clicked and
 * printed. screen_print_device is the way in for a running print: its start opens a window over a
 * new temporary page file, finished pages update that window, and the end swaps the stop button
 * for the print button. open_print_preview shows a saved file in the same kind of window.
 * previews() holds the state shared by both window procedures, and a form is matched to its
 * Preview through preview_of. Printing from a window replays the recorded file on the printer
 * device rather than running the report again.
 */
#include "app/print/preview_window.h"

#include "app/print/paper.h"
#include "app/print/print_state.h"
#include "app/print/printer_setups.h"
#include "app/shell/commands.h"
#include "app/shell/common_pool.h"
#include "app/shell/config_form.h"
#include "app/shell/dictionary.h"
#include "app/shell/form_controls.h"
#include "app/shell/member_procs.h"
#include "app/shell/messages.h"
#include "app/shell/settings.h"
#include "app/shell/window_members.h"
#include "app/shell/window_openers.h"
#include "app/shell/window_routines.h"
#include "platform/core/report.h"
#include "platform/files/file_info.h"
#include "platform/graphics/color.h"
#include "platform/graphics/cursors.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"
#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/shell/key_characters.h"
#include "platform/shell/window_ops.h"
#include "platform/text/format.h"
#include "resources/print/preview.h"
#include "resources/shell/menus.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/items/control_items.h"
#include "ui/report/devices.h"
#include "ui/report/page_file.h"
#include "ui/report/printer_device.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace velto {

namespace {

namespace pitem = item::print_preview;
namespace jitem = item::page_jump;

constexpr Tag preview_member_id("MPRV");
constexpr Tag preview_creator("VLTO");
constexpr int32_t line_step = 40;
// Room for a text such as 1234/5678, nine characters.
constexpr int32_t page_text_length = 9;
constexpr int32_t page_number_length = 5;
constexpr std::string_view default_preview_name = "Stampa a Video";

// One preview window: the pages it shows and whether a print still records them.
struct Preview
{
    std::shared_ptr<PageFile> pages;
    int32_t member = 0;
    WindowId window = no_window;
    FormRecord* form = nullptr;
    bool recording = false;
};

// The previews are held by unique_ptr so that each stays at its address while the list grows or
// shrinks; opening and the pointers handed out by preview_of rely on it.
struct Previews
{
    std::vector<std::unique_ptr<Preview>> open; // the front one last
    Preview* opening = nullptr;                 // whose window is being made
    CardOpener open_card = open_archive_at_record;
    std::vector<int32_t> members;    // made for previews, reused once their window closed
    FormRecord* jump_from = nullptr; // the preview that opened the page-jump window
    MenuBarState jump_menus{};
};

Previews& previews()
{
    static Previews state;
    return state;
}

Preview* preview_of(const FormRecord* form)
{
    // A Preview whose window is still being made has a null form, so a null argument must not be
    // allowed to match it.
    for (const auto& p : previews().open)
        if (p->form == form && form)
            return p.get();
    return nullptr;
}

// The preview whose page file the job is recording.
Preview* recording_into(ReportJob& job)
{
    // A closed window has left the list, so its print finds nothing here and screen_print_device
    // cancels it.
    PageFile* pages = RPGetJobPageFile(job);
    for (const auto& p : previews().open)
        if (p->recording && p->pages.get() == pages && pages)
            return p.get();
    return nullptr;
}

int32_t free_member()
{
    // A member tree made anew may have given the number to another member.
    for (int32_t member : previews().members)
        if (const Member* m = FMGetMember(member);
            m && m->id == preview_member_id && !FMTestMemberFlags(member, MEMBER_OPEN))
            return member;
    // Reached when no number is free for reuse. Zero or less means no member could be made; it is
    // not remembered, and open_preview_window gives up.
    int32_t made = FMAddMember(root_member, preview_member_id, 0, window_member_class, 0, nullptr, 0);
    if (made > 0)
        previews().members.push_back(made);
    return made;
}

// The document area less a margin; narrowed and centred for a narrow page, lowered for a short one.
host::Rect preview_rect(const Rect* page)
{
    host::Rect area;
    OSGetDesktopRect(&area, 2);
    host::Rect r{area.left + 4, area.top + 45, area.right - 4, area.bottom - 10};
    if (!page)
        return r;
    // A page of 595 by 840 asks for 619 by 884. In an area of 1280 by 1024 starting at 0, 0 the
    // window goes from 330 to 949 across and from 45 to 929 down.
    int32_t width = page->width() + 24, height = page->height() + 44;
    if (width < r.width()) {
        r.left = area.left + (area.width() - width) / 2;
        r.right = r.left + width;
    }
    if (height < r.height())
        r.bottom = r.top + height;
    return r;
}

int32_t page_count(const Preview& p)
{
    return p.pages ? static_cast<int32_t>(p.pages->index.size()) : 0;
}

// Pages count from 1; 0 means that none is loaded.
int32_t shown_page(const Preview& p)
{
    return p.pages ? p.pages->loaded_page : 0;
}

void show_page_buttons(const Preview& p)
{
    int32_t page = shown_page(p);
    // Page 1 of 3 enables next alone, page 3 previous alone; with no page loaded both stay off.
    uint32_t mask =
        (page > 1 ? pitem::prev_bit : 0) | (page > 0 && page < page_count(p) ? pitem::next_bit : 0);
    enable_buttons(p.window, p.form, pitem::xbut, mask);
}

void show_page_number(const Preview& p)
{
    set_bound_text(p.window, p.form, pitem::pags, pitem::pagt_offset, page_text_length,
                   format_text("%ld/%ld", shown_page(p), page_count(p)));
}

// The view scrolls over the page, a line of 40 pixels or a view's height (or width) at a time.
void fit_view_to_page(const Preview& p)
{
    if (!p.pages || !p.pages->job)
        return;
    const Rect& page = p.pages->job->page;
    Rect content{0, 0, page.right, page.bottom};
    FormItem* view = FMGetItemRecord(p.form, pitem::pmvw);
    // Falls back to one line when the view item is not found, so there is still a step to scroll
    // by.
    int32_t view_height = view ? view->rect.height() : line_step;
    int32_t view_width = view ? view->rect.width() : line_step;
    (void)FMSendItemMessage(p.window, p.form, pitem::pmvw, WSetScrollArea, 0, param_of(&content));
    (void)FMSendItemMessage(p.window, p.form, pitem::pmvw, WSetVScrollSteps, line_step, view_height);
    (void)FMSendItemMessage(p.window, p.form, pitem::pmvw, WSetHScrollSteps, line_step, view_width);
}

// Reads the page number from the page file, so a new page must be loaded before this is called.
void refresh_preview(const Preview& p)
{
    show_page_buttons(p);
    show_page_number(p);
    fit_view_to_page(p);
    (void)FMSendItemMessage(p.window, p.form, pitem::pmvw, WRedraw, 1, 0);
}

void show_progress_items(const Preview& p)
{
    (void)FMSendItemMessage(p.window, p.form, pitem::btpr, p.recording ? WHide : WShow, 0, 0);
    (void)FMSendItemMessage(p.window, p.form, pitem::btan, p.recording ? WShow : WHide, 0, 0);
    (void)FMSendItemMessage(p.window, p.form, pitem::indi, p.recording ? WShow : WHide, 0, 0);
    const PrintJobState& job = print_engine().job;
    // scale is tested because it divides; a total of 500 with a scale of 10 presets the indicator
    // to 50.
    if (p.recording && job.scale > 0)
        (void)FMSendItemMessage(p.window, p.form, pitem::indi, WPreset, 0, job.total / job.scale);
}

void preview_opened(WindowId window, FormRecord* form)
{
    // The form cannot be found by preview_of yet; opening says which Preview it belongs to.
    Preview* p = previews().opening;
    if (!p)
        return;
    p->window = window;
    p->form = form;
    if (p->recording)
        print_engine().job.preview_form = form;
    // A recording takes the running print's title; without one, as for a saved file, the title in
    // the page file's header is used.
    if (const std::string& title = print_engine().job.title; p->recording && !title.empty())
        set_window_title(window, title);
    else if (p->pages && !p->pages->header.title.empty())
        set_window_title(window, p->pages->header.title);
    show_progress_items(*p);
    refresh_preview(*p);
}

// Closing the window lets go of its pages, which deletes a temporary spool
// file; a print that still records them stops.
void preview_closed(FormRecord* form)
{
    Previews& all = previews();
    auto found =
        std::find_if(all.open.begin(), all.open.end(), [&](const auto& p) { return p->form == form; });
    if (found == all.open.end())
        return;
    Preview& p = **found;
    if (p.pages)
        (void)RPClosePageFile(*p.pages);
    PrintJobState& job = print_engine().job;
    // The engine must not keep a form that is going away.
    if (job.preview_form == form)
        job.preview_form = nullptr;
    if (p.recording) {
        job.destination = PrintDestination::none;
        job.run = PrintRunState::stopped;
    }
    // The page-jump window acts on the preview it came from, so it closes with it; its closing
    // clears jump_from.
    if (all.jump_from == form)
        (void)close_wcda_window(page_jump_member);
    // Comes last because p refers into this entry.
    all.open.erase(found);
}

Result open_preview_window(std::shared_ptr<PageFile> pages, bool recording, const Rect* page)
{
    int32_t member = free_member();
    if (member <= 0)
        return GEN_ERR_NO_MEMORY;
    Previews& all = previews();
    // Listed before the window opens, since opening it runs preview_opened, which fills in window
    // and form. A form still null afterwards means the window was not made, and the entry is taken
    // out again.
    all.open.push_back(
        std::make_unique<Preview>(Preview{std::move(pages), member, no_window, nullptr, recording}));
    Preview* p = all.open.back().get();
    all.opening = p;
    (void)open_wcda_window_at(member, window::print_preview, preview_rect(page));
    all.opening = nullptr;
    if (!p->form) {
        all.open.pop_back();
        return GEN_ERR_NOT_FOUND;
    }
    return 0;
}

// ---- The screen device

// Each print on the screen records into a spool file of its own, gone with its window.
Result temporary_spool(FileSpec& spec)
{
    FileSpec folder;
    TRY(program_folder(folder));
    TRY(FASetFileSpec(&spec, &folder, set_spec_name, 0, {}, "anteprima.spl"));
    // A name of its own for each spool lets several previews be open at once.
    return FAMakeUniqueFileSpec(&spec, "anteprima", ".spl", 27);
}

Result start_screen(ReportJob& job)
{
    OutputFileDesc out;
    RPInitOutputFileSpec(&out);
    out.creator = preview_creator;
    out.flags = output_disk_file | output_delete_on_close;
    out.title = print_engine().job.title;
    TRY(temporary_spool(out.spec));
    // The device has to start first: the window then shares the page file this start gives the
    // job.
    TRY(RPPageFileDevice(job, RPDEV_START, param_of(&out)));
    return open_preview_window(RPShareJobPageFile(job), true, &job.page);
}

// A page just recorded: the first is shown at once; later ones only count.
void page_recorded(Preview& p)
{
    if (shown_page(p) == 0 && succeeded(RPLoadSpooledPage(*p.pages, false, 1))) {
        refresh_preview(p);
        return;
    }
    // Only the buttons and the page count change, without a redraw, so the page being read stays
    // still.
    if (print_engine().job.destination != PrintDestination::none) {
        show_page_buttons(p);
        show_page_number(p);
    }
}

void recording_ended(Preview& p)
{
    // Cleared first, since show_progress_items goes by this flag.
    p.recording = false;
    show_progress_items(p);
    refresh_preview(p);
}

// ---- Printing the recorded pages

// The print's own name and the day it was made: "Partitari 30-12-2026".
std::string printed_name(const PageFile& pages)
{
    std::string name = pages.header.title;
    if (name.empty() && pages.layout)
        name = pages.layout->name;
    if (name.empty())
        name = default_preview_name;
    // A page file without a day gets no date. The date text, as in the example, takes 11
    // characters and its end mark, within the 16 given.
    if (DayNumber day = pages.header.began.day; !day.is_null()) {
        CalendarDate d = day.date();
        char date[16];
        std::snprintf(date, sizeof date, " %02d-%02d-%04d", d.day, d.month, d.year);
        name += date;
    }
    // The name also becomes a file name in choose_printer, so it goes through safe_file_name
    // whatever the title holds.
    return safe_file_name(name);
}

// The recorded pages keep the screen's small margin; a PDF moves them in to a
// printer's margins, as far as the widest line leaves room.
host::Rect pdf_shift(const PageFile& pages)
{
    const Rect& page = pages.job->page;
    Rect body = pdf_body(page, pages.layout ? layout_width(*pages.layout) : page.width());
    // Points to thousandths of an inch, 72 points to the inch: moving from 5 to 17 is 12 points,
    // and 12 * 1000 / 72 gives 166. A negative difference gives 0, so the body is not moved out
    // towards the edge.
    auto thousandths = [](int32_t points) { return std::max(points, 0) * 1000 / 72; };
    return {thousandths(body.left - pages.job->body.left), thousandths(body.top - pages.job->body.top), 0, 0};
}

Result print_pages(PageFile& pages)
{
    ReportJob& job = *pages.job;
    job.document_name = printed_name(pages); // what a print dialog proposes for a PDF file
    Result result = RPStartJob(job, RPPrinterDevice, false);
    for (int32_t page = 1; !failed(result) && page <= static_cast<int32_t>(pages.index.size()); ++page) {
        if (result = RPBeginPage(job); failed(result))
            break;
        // A skipped page is not drawn, yet its begin and end stay paired.
        if (!job.has(job_page_skipped))
            result = RPPlaySpooledPage(pages, page, nullptr, false);
        // Runs even after a failed replay, so the page is closed; the earlier failure is the one
        // kept.
        if (Result ended = RPEndPage(job); !failed(result))
            result = ended;
    }
    (void)RPEndJob(job);
    return result;
}

// The system printer; on a machine without printers, as for a printer slot, a
// PDF file named after the print in the program's folder.
Result choose_printer(const PageFile& pages)
{
    use_current_setup();
    if (machine_has_printer() || !pages.job)
        return 0;
    FileSpec folder, pdf;
    TRY(program_folder(folder));
    TRY(FASetFileSpec(&pdf, &folder, set_spec_name, 0, {}, printed_name(pages) + ".pdf"));
    const Rect& page = pages.job->page;
    return use_pdf_setup(page.width() > page.height(), pdf, pdf_shift(pages));
}

void print_shown_pages(const Preview& p)
{
    if (!p.pages)
        return;
    Result printed = choose_printer(*p.pages);
    // Opens the file again by its spec instead of using the window's own pages, so the page on
    // view and its drawing device are not disturbed.
    if (!failed(printed))
        printed = print_page_file(p.pages->spec);
    // Cancelling is the user's choice and is not reported as an error.
    if (failed(printed) && printed != GEN_ERR_CANCELLED)
        (void)report_error(printed, context::VP2P, "", 0);
}

// ---- The view

// The page on white paper, as it prints, within the grey of the window.
void draw_page(const Preview& p, const Rect* area)
{
    if (!p.pages || !p.pages->job || shown_page(p) == 0)
        return;
    const Color paper = white;
    // The paper goes first, or it would cover the page's content.
    OSFillRectColor(p.pages->job->page, &paper);
    (void)RPPlaySpooledPage(*p.pages, 0, area, false);
}

bool over_code(const Preview& p, Point at)
{
    FoundItem found;
    // One lookup is enough to know that a click would have a card to try.
    return p.pages && shown_page(p) > 0 && RPFindSpooledItemAt(*p.pages, at, &found) == 1 &&
           !get_coded_field_lookups(found.style, 1).empty();
}

// The code's card, in the first of the archives its rule looks it up in that holds it.
void open_card_of(const FoundItem& found)
{
    constexpr size_t at_most = 2;
    // An answer of -1 ends the search; any other moves on to the next archive, two at the most.
    for (const CodedLookup& lookup : get_coded_field_lookups(found.style, at_most))
        if (previews().open_card(lookup.archive, lookup.key_number, found.bytes.data(), found.size) == -1)
            return;
}

void button_pressed(Preview& p, Tag control, Param value)
{
    // A value that is neither button gives 0, which turn_preview_page ignores.
    if (control == pitem::xbut)
        turn_preview_page(p.form, true, value == pitem::prev_bit ? -1 : value == pitem::next_bit ? 1 : 0);
    else if (control == pitem::gopa) {
        // Set before the window opens, as jump_confirmed has no other way to know which preview to
        // turn.
        previews().jump_from = p.form;
        (void)open_member_window(page_jump_member, window::page_jump);
    } else if (control == pitem::btan)
        print_engine().job.run = PrintRunState::stopped;
    else if (control == pitem::btpr)
        print_shown_pages(p);
}

// The key comes in the low byte of the event's second word, its modifiers above.
bool closes_window(Param word)
{
    auto key = static_cast<char>(word & 0xFF);
    // Either Alt key serves, and w is taken in both cases so that Shift or Caps Lock makes no
    // difference.
    bool alt = OSGetModifierKeys() & (modifier_alt | modifier_right_alt);
    return key == char_escape || (alt && (key == 'w' || key == 'W'));
}

int32_t preview_proc(WindowId window, FormRecord* form, FormItem*, Tag control, int32_t event, Param,
                     Param p2)
{
    // Handled ahead of the lookup, which would fail: the Preview gets its form in preview_opened.
    if (event == form_event_opened) {
        preview_opened(window, form);
        return 0;
    }
    Preview* p = preview_of(form);
    if (!p)
        return 0;
    switch (event) {
    case form_event_key:
        if (!closes_window(p2))
            return 0;
        (void)close_member_window(p->member);
        // A key that was acted on answers 1, others 0. The Preview may be gone by now, so p must
        // not be touched.
        return 1;
    case form_event_activate:
        window_activated(form, p2);
        return 0;
    case form_event_action:
        button_pressed(*p, control, p2);
        return 0;
    case view_event_draw:
        draw_page(*p, pointer_of<const Rect>(p2));
        return 0;
    case view_event_hover:
        return over_code(*p, *pointer_of<const Point>(p2)) ? cursor_finger : cursor_arrow;
    case view_event_click:
        click_preview_page(form, *pointer_of<const Point>(p2),
                           OSGetModifierKeys() & (modifier_ctrl | modifier_right_ctrl));
        return 0;
    case form_event_closed:
        preview_closed(form);
        return 0;
    default:
        return 0;
    }
}

// ---- The page-jump window

void jump_shown(FormRecord* form)
{
    set_bound_text(no_window, form, jitem::pgnr, jitem::page_offset, page_number_length, "");
    // The state saved here is what unlock_menus gets back on closing, so the two calls must stay
    // paired.
    lock_menus_except_comp(previews().jump_menus);
}

void jump_confirmed(WindowId window, FormRecord* form)
{
    FormDataResult checked;
    if (failed(FMGetFormData(window, form, &checked)))
        return;
    std::string typed = bound_text(form, jitem::page_offset, page_number_length);
    // strtol gives 0 for an empty or wordy entry, and goto_preview_page turns that into page 1
    // with a beep.
    int32_t page = static_cast<int32_t>(std::strtol(typed.c_str(), nullptr, 10));
    FormRecord* from = previews().jump_from;
    // A negative answer means there is no preview or no page to go to; the window then stays open.
    if (goto_preview_page(from, page) >= 0)
        (void)close_wcda_window(page_jump_member);
}

int32_t page_jump_proc(WindowId window, FormRecord* form, FormItem*, Tag control, int32_t event, Param,
                       Param p2)
{
    switch (event) {
    case form_event_opened:
        jump_shown(form);
        return 0;
    case form_event_action:
        if (control != jitem::buts)
            return 0;
        if (p2 == jitem::okay_button)
            jump_confirmed(window, form);
        else if (p2 == jitem::annu_button)
            (void)close_wcda_window(page_jump_member);
        return 0;
    case form_event_closed:
        unlock_menus(previews().jump_menus);
        previews().jump_from = nullptr;
        return 0;
    default:
        return 0;
    }
}

} // namespace

Result screen_print_device(ReportJob& job, DeviceOp op, Param argument)
{
    // The start makes the Preview, so it is handled before any lookup.
    if (op == RPDEV_START)
        return start_screen(job);
    Preview* p = recording_into(job);
    if (!p)
        return GEN_ERR_CANCELLED; // the window was closed under the print
    Result result = RPPageFileDevice(job, op, argument);
    if (op == RPDEV_SET_LAYOUT)
        RPBindPageFileDevice(*p->pages, RPNullDevice); // its pages draw wherever the view draws
    else if (op == RPDEV_END_PAGE && !failed(result))
        page_recorded(*p);
    else if (op == RPDEV_END)
        recording_ended(*p);
    return result;
}

Result spool_file_device(ReportJob& job, DeviceOp op, Param argument)
{
    if (op != RPDEV_START)
        return RPPageFileDevice(job, op, argument);
    OutputFileDesc out;
    RPInitOutputFileSpec(&out);
    out.creator = preview_creator;
    // Closed at the end and kept, unlike the screen's spool, which is deleted with its window.
    out.flags = output_disk_file | output_close_at_end;
    out.title = print_engine().job.title;
    out.spec = print_engine().job.output_file;
    return RPPageFileDevice(job, RPDEV_START, param_of(&out));
}

// Same pattern as spool_file_device, but the steps go to the tab file device and the file is typed
// as text.
Result data_file_device(ReportJob& job, DeviceOp op, Param argument)
{
    if (op != RPDEV_START)
        return RPTabFileDevice(job, op, argument);
    OutputFileDesc out;
    RPInitOutputFileSpec(&out);
    out.creator = preview_creator;
    out.file_type = Tag("TEXT");
    out.flags = output_disk_file | output_close_at_end;
    out.title = print_engine().job.title;
    out.spec = print_engine().job.output_file;
    return RPTabFileDevice(job, RPDEV_START, param_of(&out));
}

Result open_print_preview(const FileSpec& spec)
{
    auto pages = std::make_shared<PageFile>();
    TRY(RPOpenPageFile(*pages, spec, RPNullDevice, 0));
    // A file without pages has no page 1 to load; that failure is let through and the window opens
    // empty. With pages in the index the failure counts.
    if (Result loaded = RPLoadSpooledPage(*pages, false, 1); failed(loaded) && !pages->index.empty())
        return loaded;
    // Copied before the pages are moved into the call; the rectangle is needed to size the window.
    Rect page = pages->job->page;
    return open_preview_window(std::move(pages), false, &page);
}

Result print_page_file(const FileSpec& spec)
{
    PageFile pages;
    TRY(RPOpenPageFile(pages, spec, RPPrinterDevice, 0));
    // The printer device is bound to a PageFile of its own, which is closed after a failed print
    // too.
    Result printed = print_pages(pages);
    (void)RPClosePageFile(pages);
    return printed;
}

Result open_spool_file_command()
{
    std::array<uint8_t, 128> list{};
    (void)OSInitFileTypeList(list, 1);
    (void)OSAddFileType(list.data(), spool_file_type, "Spool File", "spl");
    FileDialogReply reply;
    std::string prompt = dictionary_text(text::open_spool_prompt).value_or("Apri una stampa:");
    // 0 means that no file was chosen, which is no failure.
    if (OSAskOpenFile(&reply, list.data(), 0, prompt) == 0)
        return 0;
    FileSpec spec;
    TRY(OSGetReplyFileSpec(&reply, &spec));
    if (Result opened = open_print_preview(spec); failed(opened)) {
        (void)show_numbered_message(msg::spool_file_refused);
        return opened;
    }
    return 0;
}

PreviewShown front_preview()
{
    if (previews().open.empty())
        return {};
    const Preview& p = *previews().open.back();
    // The form and the pages are handed out as plain pointers, good only while the window stays
    // open.
    return {p.window, p.form, p.member, p.pages.get(), shown_page(p), page_count(p), p.recording};
}

void turn_preview_page(FormRecord* form, bool relative, int32_t page)
{
    Preview* p = preview_of(form);
    // Relative steps count from the page shown: -1 on page 3 loads page 2. When a page fails to
    // load, the window is not refreshed.
    if (!p || !p->pages || (relative && page == 0))
        return;
    if (succeeded(RPLoadSpooledPage(*p->pages, relative, page)))
        refresh_preview(*p);
}

int32_t goto_preview_page(FormRecord* form, int32_t page)
{
    Preview* p = preview_of(form);
    if (!p || page_count(*p) == 0)
        return -1;
    // With 8 pages, 12 becomes 8 and 0 becomes 1, each with a beep.
    int32_t valid = std::clamp(page, 1, page_count(*p));
    if (valid != page && host::desktop())
        host::desktop()->beep();
    turn_preview_page(form, false, valid);
    return 0;
}

void click_preview_page(FormRecord* form, Point at, bool with_ctrl)
{
    Preview* p = preview_of(form);
    FoundItem found;
    if (!p || with_ctrl || !p->pages || shown_page(*p) == 0 ||
        RPFindSpooledItemAt(*p->pages, at, &found) != 1)
        return;
    (void)OSSetCursor(cursor_arrow);
    open_card_of(found);
}

std::optional<Point> preview_text_spot(WindowId window, std::string_view text)
{
    for (const auto& p : previews().open) {
        Rect place;
        FormItem* view = p->window == window ? FMGetItemRecord(p->form, pitem::pmvw) : nullptr;
        // The middle of the found text, turned from page to window coordinates: a place from 100
        // to 140 across gives 120 before the turn.
        if (view && p->pages && shown_page(*p) > 0 && RPFindSpooledItemShowing(*p->pages, text, &place) == 1)
            return FMViewContentToWindow(*view,
                                         {(place.left + place.right) / 2, (place.top + place.bottom) / 2});
    }
    return std::nullopt;
}

void set_preview_card_opener(CardOpener opener)
{
    // Null puts the standard opener back, so open_card can be called without a test.
    previews().open_card = opener ? opener : open_archive_at_record;
}

void register_preview_window()
{
    set_form_proc(proc_slot::preview, preview_proc);
    set_form_proc(proc_slot::page_jump, page_jump_proc);
    register_command(menu::item::APST, CommandGate::everyone, open_spool_file_command);
}

} // namespace velto
