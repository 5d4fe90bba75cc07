#pragma once
// What the shell's boxes share. A box is a window description with its form;
// while it is up the desk steps aside and the menus are greyed but the
// editing menu, and a modal box waits for its form's answer. Text items that
// change while the box is up (a message, a progress line) and the picture of
// a message box are kept by the box and drawn over its form.

#include "platform/core/tag.h"
#include "platform/host/geometry.h"
#include "platform/shell/menu.h"
#include "ui/forms/form.h"

#include <memory>
#include <string>
#include <string_view>

namespace velto {

struct BoxSpec
{
    int32_t window_id = 0;
    // Where the box goes, in the document area; empty keeps the description's
    // size, placed `top` pixels down and centred.
    host::Rect rect;
    int32_t top = 80;
    FormProc proc = nullptr;
    Param user_value = 0;
    // A modal box greys the menus while it is up.
    bool modal = true;
};

class BoxWindow
{
public:
    BoxWindow() = default;
    BoxWindow(const BoxWindow&) = delete;
    BoxWindow& operator=(const BoxWindow&) = delete;
    ~BoxWindow() { close(); }

    // False when the window or its form could not be made: nothing is left up.
    bool open(const BoxSpec& spec);
    // Waits for the form's answer (0 or more); a box closed under it answers `gone`.
    int32_t wait(int32_t gone);
    // The answer so far, negative while none.
    int32_t answer() const;
    void close();

    bool is_open() const { return window_ != no_window; }
    WindowId window() const { return window_; }
    FormRecord* form() const { return form_; }
    // The window's place in the document area, as it is now.
    host::Rect place() const;

private:
    WindowId window_ = no_window;
    FormRecord* form_ = nullptr;
    MenuBarState menus_{};
    bool menus_locked_ = false;
    WindowId previous_ = no_window; // in front before the box
};

// A modal box opened, filled by `fill` and waited for; `gone` when it could not open or was closed under it.
template <class Fill>
int32_t run_modal_box(const BoxSpec& spec, int32_t gone, Fill fill)
{
    BoxWindow box;
    if (!box.open(spec))
        return gone;
    fill(box.window(), box.form());
    return box.wait(gone);
}

// The text of a box's text item, drawn over the form's own; shown at once.
void set_box_text(WindowId window, FormRecord* form, Tag item, std::string_view text);
std::string box_text(FormRecord* form, Tag item);
// A picture resource drawn into a box's item.
void set_box_picture(WindowId window, FormRecord* form, Tag item, int32_t picture_id);

// How many boxes are up now, one opened over another counting each.
int32_t boxes_open();

// Paint and activation only: what a box lets through while it waits.
void process_paint_and_activation();

} // namespace velto
