#pragma once
// The card's window as the card tests stand it in: a view whose calls do
// nothing but keep what the tests look at (the pages' locks, the fields'
// options, the title, whether the user changed something). A test's own view
// gives its pages, as typed buffers in `PagesView`, and overrides what else it watches.

#include "app/cards/card_handler.h"
#include "app/cards/card_view.h"
#include "storage/layout/record.h"
#include "ui/grid/grid_item.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace velto::testing {

class TestCardView : public CardView
{
public:
    explicit TestCardView(ArchiveDesc* desc = nullptr, std::string title = {})
        : window_title(std::move(title)), desc_(desc)
    {}

    // As a grid does before the card shows a record: the page emptied, then told it was preset.
    void preset_page(int page) override
    {
        RecordImage image = page_image(page);
        std::fill(image.data, image.data + image.length, 0);
        told_preset(page);
    }
    void redisplay_page(int) override {}
    void goto_top(int) override {}
    void lock_page(int page, Result code) override { locks[page] = code; }
    void close_page(int) override {}
    void open_page(int, int32_t) override {}
    void set_field_option(int, Tag field, uint32_t option) override { options[field] = option; }
    Result collect_fields() override { return refusal; }
    void start_input() override {}
    bool end_input(bool) override { return true; }
    bool modified() const override { return changed; }
    void clear_modified() override { changed = false; }
    Param form_data() override { return 0; }
    void show_notes_button(bool, bool) override {}
    void show_page_label(const std::string&, int32_t) override {}
    void show_buttons(int32_t, bool) override {}
    void show_currency(bool) override {}
    std::string title() const override { return window_title; }
    void set_title(const std::string& text) override { window_title = text; }
    void select_list_row(int32_t) override {}
    void close_window() override {}

    // A field of a page typed and left, or a row's cell: the page's check answers.
    Result type(int page, Tag field, int32_t cell = 1)
    {
        return card_page_operation(*desc_, page, page_image(page), field, cell);
    }
    bool locked(Tag field) const
    {
        auto found = options.find(field);
        return found != options.end() && (found->second & field_opt_set) != 0;
    }

    std::map<int, Result> locks;
    std::map<Tag, uint32_t> options;
    bool changed = false;
    Result refusal = 0; // what collecting the fields answers
    std::string window_title;

protected:
    // The card's handler hears that the page was preset, as from its grid.
    void told_preset(int page)
    {
        if (desc_)
            (void)card_page_operation(*desc_, page, page_image(page), Tag(), 0);
    }
    // As a grid presets a page of text fields: texts blank, figures zero.
    void preset_blank(int page)
    {
        RLClearRecord(page_image(page));
        told_preset(page);
    }
    ArchiveDesc& desc() const { return *desc_; }
    // A page of rows as the grid holds it: the rows' bytes, with no layout of its own.
    template <class Rows>
    static RecordImage rows_image(Rows& rows)
    {
        return {{}, static_cast<uint16_t>(sizeof rows), reinterpret_cast<uint8_t*>(&rows)};
    }

private:
    ArchiveDesc* desc_;
};

// How a view's grids preset a page: emptied to zeros, or as a grid of text fields does it
// (texts blank, figures zero).
enum class PagePreset
{
    zeroed,
    blank,
};

// The image of a page buffer. A page that also shows fields its record does not keep
// inherits two field lists; its test gives an overload of its own, found where the
// view is made.
template <class Buffer>
RecordImage page_buffer_image(Buffer& buffer)
{
    return record_image(buffer);
}

// A view whose pages are typed buffers, page n the nth of `Pages`: a record, or a page of rows
// (an array of them).
template <PagePreset preset, class... Pages>
class PagesView : public TestCardView
{
public:
    PagesView(ArchiveDesc& desc, std::string title) : TestCardView(&desc, std::move(title)) {}

    bool has_page(int page) const override { return page >= 1 && page <= static_cast<int>(sizeof...(Pages)); }
    RecordImage page_image(int page) override
    {
        RecordImage image;
        each_page([&](int number, auto& buffer) {
            if (number == page)
                image = image_of(buffer);
        });
        return image;
    }
    void preset_page(int page) override
    {
        if constexpr (preset == PagePreset::zeroed)
            return TestCardView::preset_page(page);
        each_page([&](int number, auto& buffer) {
            if (number == page)
                blank(buffer);
        });
        told_preset(page);
    }

    // The buffer of page `number`, from 1.
    template <size_t number>
    auto& buffer()
    {
        return std::get<number - 1>(pages_);
    }

private:
    template <class Buffer>
    static constexpr bool is_rows = requires(Buffer rows)
    {
        rows.size();
        rows[0];
    };

    template <class Buffer>
    static RecordImage image_of(Buffer& buffer)
    {
        if constexpr (is_rows<Buffer>)
            return rows_image(buffer);
        else
            return page_buffer_image(buffer);
    }
    template <class Buffer>
    static void blank(Buffer& buffer)
    {
        if constexpr (is_rows<Buffer>)
            for (auto& row : buffer)
                RLClearRecord(record_image(row));
        else
            RLClearRecord(page_buffer_image(buffer));
    }
    template <class Visit>
    void each_page(Visit visit)
    {
        int number = 1;
        std::apply([&](auto&... buffer) { (visit(number++, buffer), ...); }, pages_);
    }

    std::tuple<Pages...> pages_{};
};

// A card of one page as its grid holds it: typing goes through the page's field checks, as
// leaving a field does.
template <class Buffer>
class TypedPageView : public PagesView<PagePreset::blank, Buffer>
{
public:
    explicit TypedPageView(ArchiveDesc& desc, std::string title = "Scheda")
        : PagesView<PagePreset::blank, Buffer>(desc, std::move(title))
    {
        RLClearRecord(page_buffer_image(page));
    }

    // The user leaves a field typed into the page: its answer.
    Result leave(Tag field)
    {
        this->changed = true;
        return this->type(1, field);
    }
    Result final_check() { return this->type(1, Tag(), -1); }

    Buffer& page = this->template buffer<1>();
};

} // namespace velto::testing
