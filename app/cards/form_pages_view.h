#pragma once
// A card view over a form window whose pages are its grid items FM01 to
// FM04: what the card window and the single-record windows share. Each says
// which of its pages it has and what its own controls show.

#include "app/cards/card_view.h"
#include "ui/forms/form.h"
#include "ui/grid/grid_item.h"

#include <string>

namespace velto {

class FormPagesView : public CardView
{
public:
    // The window's pages are 1 to `pages`; `callback` hears their cells, on every layout opened.
    FormPagesView(WindowId window, FormRecord* form, int pages, CellCallback callback)
        : window_(window), form_(form), pages_(pages), callback_(callback)
    {}

    RecordImage page_image(int page) override;
    void preset_page(int page) override { send(page, WPreset, 0, 0); }
    void redisplay_page(int page) override { send(page, WMFORM_MSG_UPDATE_FIELD, 0, 0); }
    void goto_top(int page) override { send(page, WMFORM_MSG_GOTO_FIELD, 1, 0); }
    void lock_page(int page, Result code) override { send(page, WMFORM_MSG_LOCK, code, 0); }
    void close_page(int page) override { send(page, WClose, 0, 0); }
    // A page opened on another layout (none keeps the one it has).
    void open_page(int page, int32_t form_id) override;
    void set_field_option(int page, Tag field, uint32_t option) override
    {
        send(page, WMFORM_MSG_FIELD_OPT, field.value, option);
    }
    Result collect_fields() override;
    void start_input() override;
    bool end_input(bool abandon) override;
    bool modified() const override;
    void clear_modified() override;
    Param form_data() override { return param_of(form_->record); }
    std::string title() const override;
    void set_title(const std::string& title) override;
    void close_window() override { form_->close_request = -1; }

protected:
    bool is_page(int page) const { return page >= 1 && page <= pages_; }
    void send(int page, int32_t message, Param p1, Param p2);

    WindowId window_;
    FormRecord* form_;

private:
    int pages_;
    CellCallback callback_;
};

} // namespace velto
