/*
 * Prepares what the account card tests share: SetUp() opens the archives and registers four cards,
 * open_view() gives a typed page for one of them, and stored() reads a record back from the
 * archive. The card's prompts are answered from the fixture, so messages collect in a list and
 * questions get the reply held in a member.
 */
#pragma once
// A company with the archives of customers, banks and accounts, their cards
// registered, and a view of a card's one page that stands in for the window.

#include "../cards/card_test.h"
#include "../cards/test_card_view.h"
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

class AccountsTest : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        // A fatal failure in the base only returns from the base's own SetUp(), so it has to be
        // looked for here before going on.
        if (HasFatalFailure())
            return;
        open_with(
            {CustomerSupplier::archive, Bank::archive, CompanyBank::archive, LedgerAccount::archive,
             DeliveryTerms::archive, Zone::archive, Payee::archive, EuBalanceItem::archive},
            [] {
                register_cards_of({CustomerSupplier::tag, Bank::tag, CompanyBank::tag, LedgerAccount::tag});
            });
        if (HasFatalFailure())
            return;
        prompts().show_message = [this](Result code) { messages.push_back(code); };
        prompts().ask_text = [this](std::string_view, Tag) { return answer; };
    }

    template <class Buffer>
    TypedPageView<Buffer>& open_view(Tag archive)
    {
        return CardFixture::open_view<TypedPageView<Buffer>>(archive);
    }

    template <class R>
    R stored(int32_t id)
    {
        R record{};
        // A failed read fails the test without stopping it, and the caller gets a zeroed record.
        EXPECT_TRUE(succeeded(VDXGetRecordFromRecID(R::tag, id, &record, sizeof record)));
        return record;
    }

    std::vector<Result> messages;
    // Given to each question the card asks; 0 is yes, so a test that wants consent sets it before
    // the save.
    int32_t answer = 1;
};

// The argument is in cents, despite the name: euros(10000) is 100.00.
inline Amount euros(int64_t cents)
{
    return Amount(cents, 2);
}

} // namespace velto::testing
