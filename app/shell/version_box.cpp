/*
 * Draws a small two-page window whose state sits in one static record, reached through box().
 * show_version_box closes any earlier window, resets the record and creates a new window; from
 * then on version_handler answers its events and paints the page the record names. Opened from the
 * menu, a first click turns to the second page and the next one closes the window; opened
 * otherwise, clicks change nothing.
 */
#include "app/shell/version_box.h"

#include "app/shell/app_hook.h"
#include "app/shell/menus.h"
#include "app/shell/window_routines.h"
#include "platform/core/text.h"
#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "platform/shell/app.h"

#include <utility>

namespace velto {

using namespace literals;

namespace {

constexpr Tag version_tag("WINX");
constexpr int32_t box_width = 480;
constexpr int32_t box_height = 310;
constexpr int32_t text_x = 255;
constexpr int32_t first_line_y = 270;
constexpr int32_t second_line_y = 283;
constexpr uint8_t version_font = 26;
constexpr int16_t version_points = 10;
constexpr int16_t title_points = 28;
constexpr int32_t version_text_flags = 0x83;

struct VersionBox
{
    WindowId window = no_window;
    bool from_menu = false;
    int32_t page = 0;
};

VersionBox& box()
{
    static VersionBox state;
    return state;
}

// OSMovePen takes a distance, not a place, so the pen's position is read first and subtracted:
// from (10, 10) to (32, 40) it moves by (22, 30).
void draw_at(int32_t x, int32_t y, std::string_view text, int32_t flags)
{
    Point pen;
    OSGetPen(&pen);
    OSMovePen(x - pen.x, y - pen.y);
    (void)OSDrawString(text, flags);
}

void with_font(uint8_t face, int16_t points, std::string_view text, int32_t x, int32_t y, int32_t flags)
{
    // The push is matched by the pop below, which gives the caller its font back; a return between
    // them would leave this font pushed.
    SavedFont saved;
    FontSpec spec{face, 0, points};
    (void)OSPushFont(&saved, &spec);
    draw_at(x, y, text, flags);
    OSPopFont(&saved);
}

void paint_page(int32_t page)
{
    Rect all{0, 0, box_width, box_height};
    Color band = 0x8F4A1F; // a deep blue, 0x00BBGGRR
    Color paper = 0xF7F3EF;
    // Painted from back to front: the paper covers everything, the band its upper 120 rows, and
    // the frame comes last so that neither fill hides it.
    OSFillRectColor(all, &paper);
    OSFillRectColor(Rect{0, 0, box_width, 120}, &band);
    OSFrameRect(all);
    if (page == 0) {
        Color white = 0xFFFFFF;
        Color saved;
        OSGetTextColor(&saved);
        OSSetTextColor(&white);
        with_font(keep_face, title_points, "Velto", 32, 40, text_top);
        with_font(keep_face, 12, "Gestione aziendale", 34, 84, text_top);
        // White is for the band alone; without this the version lines, drawn at 270 and 283 on the
        // pale paper, would hardly show.
        OSSetTextColor(&saved);
        with_font(version_font, version_points, version_line(), text_x, first_line_y, version_text_flags);
        with_font(version_font, version_points, build_line(), text_x, second_line_y, version_text_flags);
    } else {
        with_font(keep_face, 12, "Contabilità, IVA, magazzino, documenti e ordini"_w, 34, 150, text_top);
        with_font(keep_face, 12, "per le piccole aziende.", 34, 170, text_top);
    }
}

int32_t version_handler(WindowId window, const WindowInfo&, int32_t event, Param, Param)
{
    switch (event) {
    case window_event_paint:
        paint_page(box().page);
        return 1;
    case window_event_mouse_down:
        if (!box().from_menu)
            return 1;
        if (box().page == 0) {
            box().page = 1;
            (void)OSInvalidateRect(window, nullptr, invalidate | invalidate_erase);
        } else {
            close_version_box();
        }
        return 1;
    case window_event_close:
        close_version_box();
        return 1;
    default:
        return 0;
    }
}

void switch_expert_menus()
{
    bool expert = (app_record().event.modifiers & host::mod_ctrl) != 0;
    // The menus are rebuilt just when the state of Ctrl in the current event differs from the
    // setting.
    if (expert == menu_settings().expert)
        return;
    menu_settings().expert = expert;
    rebuild_menus();
}

} // namespace

std::string version_line()
{
    return "vers. " + std::string(program_version);
}

// The build's date as "28/12/2026": the compiler writes it "Dec 28 2026".
std::string build_line()
{
    static constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::string_view date = __DATE__;
    // For "Dec" find gives 33, and 33 / 3 + 1 is 12; for "Jan" it gives 0, hence 1.
    size_t month = months.find(date.substr(0, 3)) / 3 + 1;
    std::string day(date.substr(4, 2));
    // __DATE__ pads a day below 10 with a blank, so " 5" becomes "05".
    if (day[0] == ' ')
        day[0] = '0';
    std::string number = (month < 10 ? "0" : "") + std::to_string(month);
    return day + "/" + number + "/" + std::string(date.substr(7, 4)) + " - " + __TIME__;
}

void show_version_box(bool from_menu)
{
    if (from_menu)
        switch_expert_menus();
    close_version_box();
    if (!host::desktop())
        return;
    host::Rect rect{0, 0, box_width, box_height};
    place_window_rect(rect, 80, 0);
    // Filled before the window exists, so that an event sent while it is being created already
    // finds the right page and origin.
    box() = VersionBox{no_window, from_menu, 0};
    box().window = OSCreateWindow(rect, "", attr_palette | attr_thin_border | attr_visible, version_tag,
                                  version_handler, 0, 0, no_window);
}

void raise_version_box()
{
    if (box().window != no_window)
        SHSelectWindow(box().window);
}

void close_version_box()
{
    // The handle is cleared before the disposal, so a close event arriving meanwhile, or a second
    // call, finds no_window and does nothing.
    if (WindowId window = std::exchange(box().window, no_window); window != no_window)
        OSDisposeWindow(window);
}

WindowId version_box()
{
    return box().window;
}

int32_t version_box_page()
{
    // Closing leaves the page as it was; it goes back to 0 when the next box is made.
    return box().page;
}

} // namespace velto
