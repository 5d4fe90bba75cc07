#pragma once
// What the cards of customers, banks and accounts share: a page laid out as
// its own buffer (it shows figures the record keeps elsewhere, or not at
// all), whose checks may change and lock its fields; the card window's own
// controls; and the record as read, over which the page is collected, so that
// what the page does not carry is written back as it was.

#include "app/cards/card_handler.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_view.h"
#include "database/vdx.h"
#include "records/record_support.h"
#include "storage/layout/record.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>

namespace velto {

struct FieldGrid;

// The caret skips a locked field, which is greyed; a card without a window ignores it.
void lock_card_field(ArchiveDesc& desc, Tag field, bool locked);
void redisplay_card_page(ArchiveDesc& desc);

// A user's restriction of one of the archive's fields, put on a field of the
// page that shows it under another tag (the balances the record keeps in lines).
struct RightOnField
{
    Tag restricted;
    Tag shown;
};
void apply_rights_to_fields(ArchiveDesc& desc, std::span<const RightOnField> fields);

// The card window's controls beside its pages, while the window is open.
void send_card_control(const ArchiveDesc& desc, Tag control, int32_t message, Param p1 = 0, Param p2 = 0);
// A popup's entry from 1; 0 without a window.
uint32_t card_control_value(const ArchiveDesc& desc, Tag control);
void set_card_control_value(const ArchiveDesc& desc, Tag control, uint32_t value);
FieldGrid* card_page_grid(const ArchiveDesc& desc);
// The syntax check the page runs on a field when it is left (0: none).
void set_card_field_syntax(const ArchiveDesc& desc, Tag field, uint8_t syntax_kind);

// AltGr (or Alt) with the up arrow: the key that opens protected figures for typing.
bool is_unlock_key(int32_t modifiers, int32_t character);

// The page being edited: a check may change its fields and lock others.
template <class Page>
struct PageEdit
{
    ArchiveDesc& desc;
    Page& page;
    void lock(Tag field, bool locked) const { lock_card_field(desc, field, locked); }
    bool is_new() const { return desc.record_id == 0; }
};

template <class Page>
struct PageCheck
{
    Tag field;
    Result (*check)(const PageEdit<Page>& edit);
};

// The page a routine works on, whether it takes the page or the edit.
template <class Work>
struct PageWorkedOn;
template <class Page>
struct PageWorkedOn<void (*)(Page&)>
{
    using type = Page;
};
template <class Page>
struct PageWorkedOn<void (*)(const PageEdit<Page>&)>
{
    using type = Page;
};

// A check that accepts the field and then works out (or locks) other fields of the page.
template <auto Work, class Page = typename PageWorkedOn<decltype(Work)>::type>
Result accepting(const PageEdit<Page>& edit)
{
    if constexpr (std::is_invocable_v<decltype(Work), const PageEdit<Page>&>)
        Work(edit);
    else
        Work(edit.page);
    return 0;
}

// Runs a rule over a typed copy of the page; what it changed goes back and is shown.
template <class Buffer, class Rule>
Result edit_page(ArchiveDesc& desc, const RecordImage& record, Rule rule)
{
    Buffer before{};
    std::memcpy(static_cast<void*>(&before), record.data, std::min<size_t>(sizeof before, record.length));
    Buffer typed = before;
    Result result = rule(PageEdit<Buffer>{desc, typed});
    if (std::memcmp(&before, &typed, sizeof typed) != 0) {
        std::memcpy(record.data, &typed, std::min<size_t>(sizeof typed, record.length));
        redisplay_card_page(desc);
    }
    return result;
}

// The same over the page the card window shows, outside a field's check.
template <class Buffer, class Rule>
void edit_card_page(ArchiveDesc& desc, Rule rule)
{
    if (CardView* view = card_view_of(desc); view && view->has_page(1))
        (void)edit_page<Buffer>(desc, view->page_image(1), [&](const PageEdit<Buffer>& e) {
            rule(e);
            return Result{0};
        });
}

// The check of the field in a table of checks; 0 for a field without one.
template <class Buffer>
Result run_page_check(ArchiveDesc& desc, const RecordImage& record, Tag field,
                      std::span<const PageCheck<Buffer>> checks)
{
    for (const PageCheck<Buffer>& entry : checks)
        if (entry.field == field)
            return edit_page<Buffer>(desc, record, entry.check);
    return 0;
}

// The page's fields by tag over `record`; the header stays the card's own.
template <class Master>
void collect_page_over(ArchiveDesc& desc, Master& record)
{
    if (CardView* view = card_view_of(desc); view && view->has_page(1))
        RLCopyFieldsByTag(view->page_image(1), record_image(record));
    record.header = desc.header;
}

template <class Master, class Page>
class PageCard : public CardHandler
{
public:
    using Buffer = typename Page::Buffer;

    void new_record(ArchiveDesc& desc, Param) override
    {
        read_ = cleared_record<Master>();
        lock_card_field(desc, Page::Buffer::fields[0].tag, false);
    }
    void record_shown(ArchiveDesc& desc) override
    {
        read_ = Card<Master>(desc).master();
        lock_card_field(desc, Page::Buffer::fields[0].tag, true);
    }
    // A copy is a new record: nothing of the one it was made from is kept.
    void duplicated(ArchiveDesc&) override { read_ = cleared_record<Master>(); }
    void form_collected(ArchiveDesc& desc) override
    {
        Master record = desc.record_id != 0 ? read_ : cleared_record<Master>();
        collect_page_over(desc, record);
        collected(desc, record);
        Card<Master>(desc).set_master(record);
    }
    int32_t find_by_key(ArchiveDesc&, const uint8_t* image) override
    {
        Result id = VDXKey2RecID(Master::tag, 1, image + offsetof(Master, code),
                                 static_cast<int32_t>(Master::by_code.length()));
        return id > 0 ? id : Result{0};
    }

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& record, Tag field) override
    {
        return page == 1 ? run_page_check<Buffer>(desc, record, field, checks()) : Result{0};
    }
    void put_defaults(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page == 1)
            (void)edit_page<Buffer>(desc, record, [this](const PageEdit<Buffer>& e) {
                defaults(e);
                return Result{0};
            });
    }
    void page_preset(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page == 1)
            (void)edit_page<Buffer>(desc, record, [this](const PageEdit<Buffer>& e) {
                preset(e);
                return Result{0};
            });
    }
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& record) override
    {
        if (page != 1)
            return CardHandler::final_check(desc, page, record);
        return edit_page<Buffer>(desc, record, [this](const PageEdit<Buffer>& e) { return final(e); });
    }

protected:
    virtual std::span<const PageCheck<Buffer>> checks() const = 0;
    // A new record's page, after the page was cleared.
    virtual void defaults(const PageEdit<Buffer>&) {}
    // Every preset of the page, a stored record's too, after its defaults.
    virtual void preset(const PageEdit<Buffer>&) {}
    // The whole page before a save: the server's check by default.
    virtual Result final(const PageEdit<Buffer>& edit) { return check_card_record(edit.desc.tag); }
    // The record collected from the page, before it is sent.
    virtual void collected(ArchiveDesc&, Master&) {}

    // The record as the server last gave it to the card.
    const Master& read() const { return read_; }

private:
    Master read_{};
};

} // namespace velto
