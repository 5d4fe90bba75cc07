/*
 * Turns a card's page numbers into messages to the grid items of one form window. Page messages go
 * through send, which ignores a page that has_page refuses, while collecting fields and asking for
 * changes address the form as a whole. A page's layout is chosen before it is opened, and its cell
 * callback is set again after each opening.
 */
#include "app/cards/form_pages_view.h"

#include "app/cards/card_state.h"
#include "platform/shell/window_ops.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid.h"

namespace velto {

RecordImage FormPagesView::page_image(int page)
{
    // A page out of range or without a grid gives the default image.
    RecordImage image;
    if (FieldGrid* grid = is_page(page) ? FMGetItemGrid(form_, card_page_tag(page)) : nullptr)
        GRGetImage(grid, &image);
    return image;
}

void FormPagesView::open_page(int page, int32_t form_id)
{
    if (!is_page(page))
        return;
    if (form_id > 0) {
        // The layout id is handed over as the bytes of a 16-bit number, so `form_id` must fit one.
        // It is set before WOpen; zero or less skips this and keeps the present layout.
        auto id = static_cast<int16_t>(form_id);
        (void)FMSetItemData(form_, card_page_tag(page), data_in_type_data, grid_item_data::layout_id,
                            {reinterpret_cast<const uint8_t*>(&id), sizeof id});
    }
    send(page, WOpen, 0, 0);
    FMSetGridCallback(form_, card_page_tag(page), callback_);
}

Result FormPagesView::collect_fields()
{
    return FMGetFormData(window_, form_, nullptr);
}

void FormPagesView::start_input()
{
    if (has_page(1))
        (void)FMMoveFocus(window_, form_, card_page_tag(1), 1);
}

// False at the first page that keeps its input, whose caret stays on the refused field.
bool FormPagesView::end_input(bool abandon)
{
    for (int page = 1; page <= pages_; ++page) {
        // Cleared for each page, so that a negative value after the message can only come from
        // this page.
        form_->focus_error = 0;
        send(page, WEndaccept, abandon ? 1 : 0, 0);
        if (form_->focus_error < 0)
            return false;
    }
    return true;
}

bool FormPagesView::modified() const
{
    return (FMGetFormModified(form_) & modified_grid) != 0;
}

void FormPagesView::clear_modified()
{
    (void)FMSetFormModified(form_, 0);
    // The form's flags and each grid's own are cleared separately.
    for (int page = 1; page <= pages_; ++page)
        send(page, WClearModified, 0, 0);
}

std::string FormPagesView::title() const
{
    return window_title(window_);
}

void FormPagesView::set_title(const std::string& title)
{
    set_window_title(window_, title);
}

void FormPagesView::send(int page, int32_t message, Param p1, Param p2)
{
    if (has_page(page))
        (void)FMSendItemMessage(window_, form_, card_page_tag(page), message, p1, p2);
}

} // namespace velto
