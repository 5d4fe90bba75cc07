#pragma once
// What the card's flows do to the window that shows it. The card window
// gives one over its form and grid pages; anything else that drives a card
// (a test, a procedure) may give its own. Pages are numbered 1 to 4 (FM01 to
// FM04); a call on a page the card does not have does nothing.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/host/window.h"
#include "storage/layout/field_desc.h"

#include <string>

namespace velto {

struct FormRecord;

class CardView
{
public:
    virtual ~CardView() = default;

    virtual bool has_page(int page) const = 0;
    // The page's record as its grid holds it.
    virtual RecordImage page_image(int page) = 0;
    virtual void preset_page(int page) = 0;
    virtual void redisplay_page(int page) = 0;
    // The caret to the page's first field, its scroller to the top.
    virtual void goto_top(int page) = 0;
    // 0 opens the page for typing; a message code keeps it read-only with that message.
    virtual void lock_page(int page, Result code) = 0;
    virtual void close_page(int page) = 0;
    virtual void open_page(int page, int32_t form_id) = 0;
    virtual void set_field_option(int page, Tag field, uint32_t option) = 0;

    // Every field gives its value; a refusing field keeps the caret and answers its code.
    virtual Result collect_fields() = 0;
    virtual void start_input() = 0;
    // False when a page refused to end its input.
    virtual bool end_input(bool abandon) = 0;
    virtual bool modified() const = 0;
    virtual void clear_modified() = 0;

    // The data buffer of the window's form, as handlers receive it.
    virtual Param form_data() = 0;
    virtual void show_notes_button(bool enabled, bool has_notes) = 0;
    virtual void show_page_label(const std::string& label, int32_t page_buttons) = 0;
    virtual void show_buttons(int32_t buttons, bool template_button) = 0;
    virtual void show_currency(bool second) = 0;
    // The kind control shows the record's kind; a card without one ignores it.
    virtual void show_kind(int32_t) {}
    virtual std::string title() const = 0;
    virtual void set_title(const std::string& title) = 0;
    // The list window's row follows the card; 0 clears it.
    virtual void select_list_row(int32_t position) = 0;
    virtual void close_window() = 0;
    // The window and form behind the view, for a handler with controls of its own; none for other views.
    virtual WindowId window_id() const { return no_window; }
    virtual FormRecord* window_form() const { return nullptr; }
};

} // namespace velto
