#pragma once
// What every card test stands on: the small company of the shell tests, its
// archive opened once the cards under test are registered, and views of card
// pages in place of their windows, each card closed again after the test.
//
// A test of one card derives `OneCardTest<View>` and names its archive, whose
// declared card it registers; a test of several opens each view it needs with `open_view`.

#include "../shell/shell_fixture.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_registry.h"
#include "app/cards/card_view.h"
#include "database/db.h"
#include "platform/numbers/decimal_value.h"
#include "records/archive_catalog.h"
#include "test_card_view.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace velto::testing {

// A whole number of euros as a card's pair of amounts holds it: whole, and in cents.
inline AmountPair whole_euros(int64_t whole)
{
    return {Amount(whole, 0), Amount(whole * 100, 2)};
}

// A card procedure that answers every event with success, for a window tested without its card.
inline Result ignore_card_events(ArchiveDesc&, CardEvent, Param, Param)
{
    return 0;
}

// Every archive the program stores, for a card whose rules reach into many of them.
inline std::vector<ArchiveLayout> every_stored_archive()
{
    std::vector<ArchiveLayout> layouts;
    for (const ArchiveLayout* layout : stored_archives())
        layouts.push_back(*layout);
    return layouts;
}

// The cards of `archives`, registered as the program registers them at start.
inline void register_cards_of(std::initializer_list<Tag> archives)
{
    for (Tag archive : archives)
        EXPECT_TRUE(register_declared_card(archive)) << std::string(archive.text());
}

class CardFixture : public ShellTest
{
protected:
    void TearDown() override
    {
        for (Opened& opened : opened_)
            close_card(*opened.desc, *opened.view);
        opened_.clear();
        ShellTest::TearDown();
    }

    // Describes the archives the cards keep beside the company's, registers
    // the cards and opens the archive, as the program does at start.
    void open_with(const std::vector<ArchiveLayout>& archives, const std::function<void()>& register_cards)
    {
        for (const ArchiveLayout& layout : archives)
            EXPECT_EQ(db::Server::instance().describe(db::archive_desc(layout)), 0);
        if (register_cards)
            register_cards();
        ASSERT_EQ(open(), 0);
    }

    // The card of `archive` opened on a view of its pages; its desc becomes `desc`.
    template <class View>
    View& open_view(Tag archive)
    {
        desc = get_archive_desc(archive);
        EXPECT_NE(desc, nullptr) << std::string(archive.text());
        auto made = std::make_unique<View>(*desc);
        View& view = *made;
        opened_.push_back({desc, std::move(made)});
        open_card(*desc, view);
        return view;
    }

    ArchiveDesc* desc = nullptr;

private:
    struct Opened
    {
        ArchiveDesc* desc;
        std::unique_ptr<CardView> view;
    };
    std::vector<Opened> opened_;
};

// One card, opened on its view once the archive is open.
template <class View>
class OneCardTest : public CardFixture
{
protected:
    explicit OneCardTest(Tag archive, std::vector<ArchiveLayout> archives = {})
        : archive_(archive), archives_(std::move(archives))
    {}

    void SetUp() override
    {
        CardFixture::SetUp();
        if (HasFatalFailure())
            return;
        open_with(archives_, [this] { register_cards_of({archive_}); });
        if (HasFatalFailure())
            return;
        ASSERT_NE(get_archive_desc(archive_), nullptr);
        view = &open_view<View>(archive_);
    }

    View* view = nullptr;

private:
    Tag archive_;
    std::vector<ArchiveLayout> archives_;
};

} // namespace velto::testing
