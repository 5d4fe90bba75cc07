#pragma once
// A company with the archives of customers, banks and accounts, their cards
// registered, and a view of a card's one page that stands in for the window.

#include "../shell/shell_fixture.h"
#include "app/accounts/accounts_area.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_view.h"
#include "records/bank.h"
#include "records/company_bank.h"
#include "records/customer_supplier.h"
#include "records/delivery_terms.h"
#include "records/eu_balance_item.h"
#include "records/ledger_account.h"
#include "records/payee.h"
#include "records/zone.h"
#include "storage/layout/record.h"

#include <map>
#include <memory>

namespace velto::testing {

// The card's one page as its grid would hold it: typing goes through the
// page's field checks, as leaving a field does.
template <class Buffer>
class TypedPageView : public CardView
{
public:
    explicit TypedPageView(ArchiveDesc& desc) : desc_(desc) { RLClearRecord(record_image(page)); }

    bool has_page(int page_number) const override { return page_number == 1; }
    RecordImage page_image(int) override { return record_image(page); }
    void preset_page(int) override
    {
        RLClearRecord(record_image(page));
        (void)card_page_operation(desc_, 1, record_image(page), Tag(), 0);
    }
    void redisplay_page(int) override {}
    void goto_top(int) override {}
    void lock_page(int, Result) override {}
    void close_page(int) override {}
    void open_page(int, int32_t) override {}
    void set_field_option(int, Tag field, uint32_t option) override { options[field] = option; }
    Result collect_fields() override { return 0; }
    void start_input() override {}
    bool end_input(bool) override { return true; }
    bool modified() const override { return changed; }
    void clear_modified() override { changed = false; }
    Param form_data() override { return 0; }
    void show_notes_button(bool, bool) override {}
    void show_page_label(const std::string&, int32_t) override {}
    void show_buttons(int32_t, bool) override {}
    void show_currency(bool) override {}
    std::string title() const override { return "Scheda"; }
    void set_title(const std::string&) override {}
    void select_list_row(int32_t) override {}
    void close_window() override {}

    // The user leaves a field typed into the page: its answer.
    Result leave(Tag field)
    {
        changed = true;
        return card_page_operation(desc_, 1, record_image(page), field, 1);
    }
    Result final_check() { return card_page_operation(desc_, 1, record_image(page), Tag(), -1); }

    Buffer page{};
    std::map<Tag, uint32_t> options;
    bool changed = false;

private:
    ArchiveDesc& desc_;
};

class AccountsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        for (const ArchiveLayout& layout :
             {CustomerSupplier::archive, Bank::archive, CompanyBank::archive, LedgerAccount::archive,
              DeliveryTerms::archive, Zone::archive, Payee::archive, EuBalanceItem::archive})
            db::Server::instance().describe(db::archive_desc(layout));
        register_party_card();
        register_bank_cards();
        register_account_card();
        ASSERT_EQ(open(), 0);
        prompts().show_message = [this](Result code) { messages.push_back(code); };
        prompts().ask_text = [this](std::string_view, Tag) { return answer; };
    }

    template <class Buffer>
    TypedPageView<Buffer>& open_view(Tag archive)
    {
        desc = get_archive_desc(archive);
        EXPECT_NE(desc, nullptr);
        auto view = std::make_unique<TypedPageView<Buffer>>(*desc);
        TypedPageView<Buffer>& typed = *view;
        views_.push_back(std::move(view));
        open_card(*desc, typed);
        return typed;
    }
    void TearDown() override
    {
        if (desc)
            for (auto& view : views_)
                close_card(*desc, *view);
        views_.clear();
        ShellTest::TearDown();
    }

    template <class R>
    R stored(int32_t id)
    {
        R record{};
        EXPECT_TRUE(succeeded(VDXGetRecordFromRecID(R::tag, id, &record, sizeof record)));
        return record;
    }

    ArchiveDesc* desc = nullptr;
    std::vector<Result> messages;
    int32_t answer = 1;

private:
    std::vector<std::unique_ptr<CardView>> views_;
};

inline Amount euros(int64_t cents)
{
    return Amount(cents, 2);
}

} // namespace velto::testing
