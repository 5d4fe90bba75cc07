/*
 * Runs the card's flows against a plain buffer in place of a window and keeps what they did for
 * the tests to compare. Events pass through noting_proc, which appends them to the shared events()
 * list and hands them on to the single bank_card(). CardTest opens the company, registers both,
 * turns the program's prompts into the questions and messages lists, and opens a PageView. The
 * card and the event list are function statics that outlive a test, so the fixture puts back the
 * card's kind and its delete answer and empties the list before each one.
 */
#pragma once
// A company with banks, a bank card whose handler notes every event, and a
// view of the card's one page that stands in for the window.

#include "app/cards/archive_card.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_view.h"
#include "app/shell/prompts.h"
#include "card_test.h"
#include "records/bank.h"
#include "storage/layout/record.h"

#include <map>
#include <optional>
#include <vector>

namespace velto::testing {

// An empty code is the one thing this check refuses. bank_checks ties it to the field BACD, so it
// runs whenever that field is announced, also from PageView::collect_fields during a save.
inline Result bank_code_check(const PageEdit<Bank>& edit)
{
    return edit.page.code.empty() ? msg::code_not_found : Result{0};
}

inline constexpr PageCheck<Bank> bank_checks[] = {{Tag("BACD"), bank_code_check}};

class BankCard : public ArchiveCard<Bank>
{
public:
    CardDescription description() const override
    {
        return {.list_member = 20, .card_member = 21, .card_window_id = 14511, .flags = ADF_PAGE1};
    }

    // The kind the form's TIPO shows.
    int32_t kind_in_form(ArchiveDesc&, Param) override { return form_kind; }
    int32_t form_kind = 1;

    // What the records written with the bank answer, when it has any.
    bool writes_alongside() const override { return alongside.has_value(); }
    // This and delete_alongside read the optional without testing it, so they may be called only
    // while writes_alongside() answers true.
    Result save_alongside(ArchiveDesc&, int32_t, bool) override { return *alongside; }
    Result delete_alongside(ArchiveDesc&, int32_t) override { return *alongside; }
    std::optional<Result> alongside;
    // What the read before a delete answers.
    Result before_delete(ArchiveDesc&, int32_t) override { return read_before_delete; }
    Result read_before_delete = 0;

protected:
    bool notes_by_code() const override { return true; }
    std::span<const PageCheck<Bank>> checks() const override { return bank_checks; }
    void defaults(const PageEdit<Bank>& edit) override { edit.page.iban_country.assign_cut("IT"); }
};

inline std::vector<CardEvent>& events()
{
    static std::vector<CardEvent> seen;
    return seen;
}

inline BankCard& bank_card()
{
    static BankCard card;
    return card;
}

inline Result noting_proc(ArchiveDesc& desc, CardEvent event, Param a, Param b)
{
    // The event is noted before the handler runs, so the list keeps the order of arrival even if
    // the handler raises further events itself.
    events().push_back(event);
    return run_card_handler(bank_card(), desc, event, a, b);
}

// The card's one page, as the window would hold it.
class PageView : public TestCardView
{
public:
    explicit PageView(ArchiveDesc& desc) : TestCardView(&desc, "Banche") {}

    bool has_page(int page) const override { return page == 1; }
    // The parameter has no name, so page here is the member record that the tests fill.
    RecordImage page_image(int) override { return record_image(page); }
    void preset_page(int) override { preset_blank(1); }
    void set_field_option(int page_number, Tag field, uint32_t option) override
    {
        options_given.push_back({page_number, field, option});
    }
    // Checks the bank code again on every collection; a result other than 0 is what makes a save
    // stop.
    Result collect_fields() override { return type(1, Tag("BACD")); }
    void show_notes_button(bool enabled, bool marked) override
    {
        notes_enabled = enabled;
        notes_marked = marked;
    }
    void show_page_label(const std::string& text, int32_t) override { label = text; }
    void show_buttons(int32_t mask, bool template_button) override
    {
        buttons = mask;
        template_enabled = template_button;
    }
    void close_window() override { closed = true; }

    // The user types into the page.
    void type(std::string_view code, std::string_view description)
    {
        page.code.assign_cut(code);
        page.description.assign_cut(description);
        // Writing to the buffer alone does not count as typing: the question asked on leaving a
        // card depends on this mark.
        changed = true;
    }
    using TestCardView::type;

    Bank page{};
    struct Option
    {
        int page;
        Tag field;
        uint32_t value;
        friend bool operator==(const Option&, const Option&) = default;
    };
    std::vector<Option> options_given;
    bool notes_enabled = false, notes_marked = false;
    std::string label;
    int32_t buttons = 0;
    bool template_enabled = false;
    bool closed = false;
};

class CardTest : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        if (HasFatalFailure())
            return;
        open_with({Bank::archive}, [] {
            register_card_handler(Bank::tag, bank_card(), Bank::caption);
            register_archive_proc(Bank::tag, noting_proc);
        });
        if (HasFatalFailure())
            return;
        ASSERT_NE(get_archive_desc(Bank::tag), nullptr);
        // The answer is read when a question comes, so a test can change it between two flows
        // without installing the prompt again.
        prompts().ask = [this](Tag text, Tag, std::string_view detail) {
            questions.push_back({text, std::string(detail)});
            return answer;
        };
        prompts().show_message = [this](Result code) { messages.push_back(code); };
        bank_card().form_kind = 1;
        bank_card().read_before_delete = 0;
        view = &open_view<PageView>(Bank::tag);
        // Cleared last, so that events raised while the view was being opened do not count for the
        // test.
        events().clear();
    }

    // Writes the bank straight to the archive without going through the card. The card's list does
    // not know of it until recount_card_list is called, which is why the tests do that next.
    int32_t stored_bank(std::string_view code, std::string_view description)
    {
        Bank bank = blank_record<Bank>();
        bank.apply_defaults();
        bank.code.assign_cut(code);
        bank.description.assign_cut(description);
        return add(bank);
    }

    // The current user may do only what `rights` allows on banks.
    void limit_bank_rights(std::initializer_list<Right> allowed)
    {
        // The members are read as copies, changed and written back whole. Banks always take the
        // first slot, so a second call replaces the limits of the first instead of adding to them.
        User& user = company_state().user;
        auto tags = get_member(user, &User::right_tags);
        auto words = get_member(user, &User::rights);
        tags[0] = static_cast<int32_t>(Bank::tag.value);
        uint16_t bits = 0;
        for (Right right : allowed)
            bits = static_cast<uint16_t>(bits | static_cast<uint16_t>(right));
        words[0] = bits;
        set_member(user, &User::right_tags, tags);
        set_member(user, &User::rights, words);
    }

    struct Question
    {
        Tag text;
        std::string detail;
    };
    PageView* view = nullptr;
    std::vector<Question> questions;
    std::vector<Result> messages;
    int32_t answer = 0;
};

} // namespace velto::testing
