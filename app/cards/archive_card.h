#pragma once
// Writing an archive's card: one class over its record, the page its grid
// edits and, for a card with rows, the row. The description is data, the
// field checks a table of small named functions, and every other event a
// function that does nothing unless the card overrides it.
//
//     Result code_free(const PageEdit<Bank>& edit) { ... }
//     constexpr PageCheck<Bank> bank_checks[] = {{BankPage::tags::code, code_free}};
//
//     class BankCard : public ArchiveCard<Bank>
//     {
//         CardDescription description() const override { return card_of_archive(Bank::tag); }
//         std::span<const PageCheck<Bank>> checks() const override { return bank_checks; }
//         void defaults(const PageEdit<Bank>& edit) override { edit.page.iban_country.assign_cut("IT"); }
//     };
//
// What the card keeps between events is its own members: one card object
// serves the archive's window.

#include "app/cards/card_controls.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_state.h"
#include "app/cards/card_view.h"
#include "app/cards/page_images.h"
#include "database/vdx.h"
#include "records/record_support.h"
#include "storage/layout/record.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace velto {

// A page of the card's window, typed: none while no window shows it.
template <class Page>
std::optional<Page> read_page(const ArchiveDesc& desc, int number)
{
    CardView* view = card_view_of(desc);
    return view ? read_page<Page>(*view, number) : std::nullopt;
}

// The page shows `value` at once.
template <class Page>
void write_page(const ArchiveDesc& desc, int number, const Page& value)
{
    if (CardView* view = card_view_of(desc))
        write_page(*view, number, value);
}

// A cell typed on a rows page: `typed(rows, row)` answers for the row the cell is in
// (`fields_per_row` cells a row, from 1), and the page shows what it changed.
template <class Rows, class Typed>
Result row_cell_typed(const ArchiveDesc& desc, int page, const RecordImage& image, int32_t cell,
                      int fields_per_row, Typed typed)
{
    auto row = static_cast<size_t>((cell - 1) / fields_per_row);
    Result result =
        edit_page<Rows>(image, [&](Rows& rows) { return row < rows.size() ? typed(rows, row) : Result{0}; });
    if (CardView* view = card_view_of(desc))
        view->redisplay_page(page);
    return result;
}

// The page being edited: a check may change its fields and lock others.
template <class Page>
struct PageEdit
{
    ArchiveDesc& desc;
    Page& page;
    void lock(Tag field, bool locked) const { lock_card_field(desc, field, locked); }
    bool is_new() const { return desc.record_id == 0; }
};

// The check of one field: 0 accepts, a message code refuses.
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
template <class Page>
struct PageWorkedOn<Result (*)(Page&)>
{
    using type = Page;
};

// A check that accepts the field and then works out (or locks) other fields of
// the page; work that answers a Result refuses the field when it failed (a
// read it needed, say).
template <auto Work, class Page = typename PageWorkedOn<decltype(Work)>::type>
Result accepting(const PageEdit<Page>& edit)
{
    if constexpr (std::is_invocable_v<decltype(Work), const PageEdit<Page>&>) {
        Work(edit);
        return 0;
    } else if constexpr (std::is_same_v<decltype(Work(edit.page)), Result>) {
        return Work(edit.page);
    } else {
        Work(edit.page);
        return 0;
    }
}

// Runs a rule over a typed copy of the page; what it changed goes back and is shown.
// No page accepts; a page too short for the type refuses.
template <class Page, class Rule>
Result edit_page(ArchiveDesc& desc, const RecordImage& image, Rule rule)
{
    std::optional<Page> before = read_page<Page>(image);
    if (!before)
        return image.data ? short_page_refused : Result{0};
    Page page = *before;
    Result result = rule(PageEdit<Page>{desc, page});
    if (std::memcmp(&page, &*before, sizeof page) != 0 && write_page(image, page))
        redisplay_card_page(desc);
    return result;
}

// The same over a page the card window shows (the first unless another is
// named), outside a field's check; what changed is shown at once.
template <class Page, class Rule>
void edit_page(ArchiveDesc& desc, int page, Rule rule)
{
    CardView* view = card_view_of(desc);
    if (!view || !view->has_page(page))
        return;
    if (page == 1) {
        (void)edit_page<Page>(desc, view->page_image(1), [&](const PageEdit<Page>& edit) {
            rule(edit);
            return Result{0};
        });
        return;
    }
    std::optional<Page> before = read_page<Page>(*view, page);
    if (!before)
        return;
    Page value = *before;
    rule(PageEdit<Page>{desc, value});
    if (std::memcmp(&value, &*before, sizeof value) != 0)
        write_page(*view, page, value);
}
template <class Page, class Rule>
void edit_page(ArchiveDesc& desc, Rule rule)
{
    edit_page<Page>(desc, 1, rule);
}

// The check of the field in a table of checks; 0 for a field without one.
template <class Page>
Result run_page_check(ArchiveDesc& desc, const RecordImage& image, Tag field,
                      std::span<const PageCheck<Page>> checks)
{
    for (const PageCheck<Page>& entry : checks)
        if (entry.field == field)
            return edit_page<Page>(desc, image, entry.check);
    return 0;
}

// The page's fields by tag over `record`; the header stays the card's own.
template <class Record>
void collect_page_over(ArchiveDesc& desc, Record& record)
{
    if (CardView* view = card_view_of(desc); view && view->has_page(1))
        RLCopyFieldsByTag(view->page_image(1), record_image(record));
    record.header = desc.header;
}

// A card whose rows run past one page (ADF_PAGED) keeps every row whole as a `Work` row, of which
// the rows page shows the first `Shown` bytes.
template <class Shown, class Work>
void keep_paged_rows(CardDescription& card)
{
    static_assert(std::is_trivially_copyable_v<Work> && sizeof(Shown) <= sizeof(Work));
    card.flags |= ADF_PAGED;
    card.paged_row_len = static_cast<int32_t>(sizeof(Shown));
    card.paged_row_stride = static_cast<int32_t>(sizeof(Work));
}

// The index of the first row on the card's page in sight.
inline size_t first_row_shown(const ArchiveDesc& desc)
{
    return static_cast<size_t>(std::max(desc.page, 0)) * rows_per_page;
}

// The paged rows of the card, typed, each at the descriptor's stride: a card whose rows differ by
// kind keeps them all at its widest kind's. A type wider than the stride is refused loudly, and
// sees no rows. One past the last is a blank row, and is not kept.
template <class Work>
class PagedRows
{
    static_assert(std::is_trivially_copyable_v<Work>);

public:
    explicit PagedRows(ArchiveDesc& desc) : rows_(desc.paged_rows), stride_(stride_for(desc)) {}

    size_t size() const { return stride_ > 0 ? rows_.size() / stride_ : 0; }
    Work at(size_t index) const
    {
        Work row{};
        if (index < size())
            std::memcpy(static_cast<void*>(&row), rows_.data() + index * stride_, sizeof row);
        return row;
    }
    void put(size_t index, const Work& row)
    {
        if (index < size())
            std::memcpy(rows_.data() + index * stride_, &row, sizeof row);
    }
    std::vector<Work> all() const
    {
        std::vector<Work> rows(size());
        for (size_t index = 0; index < rows.size(); ++index)
            rows[index] = at(index);
        return rows;
    }
    // The rows from the first on; those beyond the card's are not kept.
    void put_all(std::span<const Work> rows)
    {
        for (size_t index = 0; index < rows.size() && index < size(); ++index)
            put(index, rows[index]);
    }
    // The lines of a rows page as typed, into the rows from `first` that
    // keep each its shown line as `line`.
    template <class Lines>
    void take_lines(size_t first, const Lines& lines)
    {
        for (size_t n = 0; n < lines.size() && first + n < size(); ++n) {
            Work row = at(first + n);
            row.line = lines[n];
            put(first + n, row);
        }
    }
    // A row the machinery hands over to be filled, `Work` wide.
    static void fill(unsigned char* row, const Work& value) { std::memcpy(row, &value, sizeof value); }

private:
    static size_t stride_for(const ArchiveDesc& desc)
    {
        auto stride = static_cast<size_t>(std::max(desc.paged_row_stride, 0));
        if (stride >= sizeof(Work))
            return stride;
        (void)short_page_image(stride, sizeof(Work));
        return 0;
    }

    std::vector<unsigned char>& rows_;
    size_t stride_;
};

// How a save makes the record from the card's first page.
enum class PageCollect
{
    // The page is the record, or holds it: the machinery copies it.
    as_record,
    // The page is laid out otherwise: its fields go by tag over the record as read, so that
    // what the page does not carry is written back as it was.
    over_record_read,
};

template <class Record, class Page = Record, class Row = db::NoRows>
class ArchiveCard : public CardHandler
{
public:
    // A card with rows carries its row's archive. Notes keyed by the code are found by the code
    // where the page holds it: after the record's header on a page of the record, wherever its
    // own layout puts it on another page.
    CardDescription full_description() const final
    {
        CardDescription card = description();
        if constexpr (!std::is_same_v<Row, db::NoRows>) {
            card.flags |= ADF_ROWS;
            card.rows_tag = Row::tag;
        }
        if constexpr (std::is_standard_layout_v<Page> && requires { Page::code; })
            if (notes_by_code()) {
                card.notes_code_len = static_cast<int32_t>(sizeof(Page::code));
                card.notes_code_offset = static_cast<int32_t>(offsetof(Page, code));
            }
        return card;
    }
    void new_record(ArchiveDesc& desc, Param) override
    {
        read_ = cleared_record<Record>();
        lock_card_field(desc, stored_code_field(), false);
    }
    void record_shown(ArchiveDesc& desc) override
    {
        read_ = master(desc);
        lock_card_field(desc, stored_code_field(), true);
    }
    // A copy is a new record: nothing of the one it was made from is kept.
    void duplicated(ArchiveDesc&) override { read_ = cleared_record<Record>(); }
    void form_collected(ArchiveDesc& desc) override
    {
        if (page_collect() == PageCollect::as_record)
            return;
        Record record = desc.record_id != 0 ? read_ : cleared_record<Record>();
        collect_page_over(desc, record);
        collected(desc, record);
        set_master(desc, record);
    }
    // The stored record with the code of an imported one; in a numbered archive without codes, with
    // its number.
    int32_t find_by_key(ArchiveDesc&, const uint8_t* image) override
    {
        if constexpr (requires { Record::by_code; })
            return stored_by(Record::by_code, image);
        else if constexpr (requires { Record::by_id; })
            return Record::archive.numbered ? stored_by(Record::by_id, image) : 0;
        return 0;
    }

    Result check_field(ArchiveDesc& desc, int page, const RecordImage& image, Tag field) override
    {
        return typed_page(desc, page) ? run_page_check<Page>(desc, image, field, checks()) : Result{0};
    }
    void put_defaults(ArchiveDesc& desc, int page, const RecordImage& image) override
    {
        if (typed_page(desc, page))
            (void)edit_page<Page>(desc, image, [this](const PageEdit<Page>& edit) {
                defaults(edit);
                return Result{0};
            });
    }
    void page_preset(ArchiveDesc& desc, int page, const RecordImage& image) override
    {
        if (typed_page(desc, page))
            (void)edit_page<Page>(desc, image, [this](const PageEdit<Page>& edit) {
                preset(edit);
                return Result{0};
            });
    }
    Result final_check(ArchiveDesc& desc, int page, const RecordImage& image) override
    {
        if (!typed_page(desc, page) || !image.data)
            return CardHandler::final_check(desc, page, image);
        return edit_page<Page>(desc, image, [this](const PageEdit<Page>& edit) { return final(edit); });
    }

protected:
    // The first page's field checks.
    virtual std::span<const PageCheck<Page>> checks() const { return {}; }
    // A new record's page, after the page was cleared.
    virtual void defaults(const PageEdit<Page>&) {}
    // Every preset of the page, a stored record's too, after its defaults.
    virtual void preset(const PageEdit<Page>&) {}
    // The whole page before a save: the server's check by default.
    virtual Result final(const PageEdit<Page>& edit) { return check_card_record(edit.desc.tag); }
    virtual PageCollect page_collect() const { return PageCollect::as_record; }
    // True where the record's code, not its id, keys its notes.
    virtual bool notes_by_code() const { return false; }
    // The record collected over the one read, before it is sent.
    virtual void collected(ArchiveDesc&, Record&) {}
    // The code that a stored record keeps and a new one types; none by default.
    virtual Tag stored_code_field() const { return Tag(); }
    // False while the first page is laid out otherwise than `Page`, as a kind's own page may be:
    // the card then checks and presets that page itself. A page that should be a `Page` and is
    // shorter is a fault, refused loudly.
    virtual bool first_page_is_typed(const ArchiveDesc&) const { return true; }

    // The record as the server last gave it to the card.
    const Record& read() const { return read_; }

    // The stored record whose `key` is the image's; 0 for none, or the look-up that failed.
    static int32_t stored_by(const RecordKey<Record>& key, const uint8_t* image)
    {
        if (!image || key.part_count != 1)
            return 0;
        return VDXKey2RecID(Record::tag, key.number, image + key.parts()[0].offset, key.length());
    }

    // The card's record and rows, typed (card_handler.h).
    static Record master(const ArchiveDesc& desc) { return card_master<Record>(desc); }
    static void set_master(ArchiveDesc& desc, const Record& record) { set_card_master(desc, record); }
    static std::vector<Row> rows(const ArchiveDesc& desc) requires(!std::is_same_v<Row, db::NoRows>)
    {
        return card_rows<Row>(desc);
    }
    // False when the rows do not fit the request's count.
    static bool set_rows(ArchiveDesc& desc,
                         std::span<const Row> rows) requires(!std::is_same_v<Row, db::NoRows>)
    {
        return set_card_rows(desc, rows);
    }

private:
    bool typed_page(const ArchiveDesc& desc, int page) const
    {
        return page == 1 && first_page_is_typed(desc);
    }

    Record read_{};
};

} // namespace velto
