// The deferred VAT card over a real archive, with a view of its two pages in
// place of the window.

#include "../cards/card_test.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_view.h"
#include "app/payments/deferred_vat_card.h"
#include "database/db.h"
#include "records/accounting_causal.h"
#include "records/customer_supplier.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "resources/cards/cards.h"
#include "resources/payments/deferred_vat.h"
#include "resources/shell/accounting_messages.h"
#include "storage/layout/record.h"

#include <gtest/gtest.h>
#include <map>
#include <tuple>

namespace velto::testing {
namespace {

using Header = DeferredVatPageBuffer;
using Parts = DeferredVatParts::Buffer;

// Drives the deferred VAT card through two page buffers, the record's own fields on page 1 and its
// rows on page 2. A test fills a buffer, lets the card react with type() on a field, and calls
// collect_card_form to carry the buffers into the descriptor, from which the card is checked,
// written or read. A value set in a buffer without type() skips the field's reaction, which some
// tests rely on. Records tied to a journal entry are put straight into the archive and then shown.
class DeferredVatView : public PagesView<PagePreset::blank, Header, Parts>
{
public:
    explicit DeferredVatView(ArchiveDesc& desc) : PagesView(desc, "IVA Differita") {}

    Header& header = buffer<1>();
    Parts& parts = buffer<2>();
};

DayNumber march(int day)
{
    return DayNumber::from_date(day, 3, 2026).value();
}

class DeferredVatCardTest : public OneCardTest<DeferredVatView>
{
protected:
    DeferredVatCardTest() : OneCardTest(DeferredVat::tag) {}

    void fill_archive() override
    {
        ShellTest::fill_archive();
        using Kind = AccountingCausal::Kind;
        using Management = AccountingCausal::VatManagement;
        // FVDI and FVPC are each fit for one kind of card. FV fails through its normal VAT
        // management; INDI is a general causal with deferred_vat_due, which is not the management
        // a deferred invoice needs.
        for (auto [code, kind, management] : {std::tuple{"FV", Kind::customer_invoice, Management::normal},
                                              {"FVDI", Kind::customer_invoice, Management::deferred_vat},
                                              {"INDI", Kind::general, Management::deferred_vat_due},
                                              {"FVPC", Kind::customer_invoice, Management::cash_vat}}) {
            AccountingCausal causal = blank_record<AccountingCausal>();
            causal.apply_defaults();
            causal.code.assign_cut(code);
            causal.kind = kind;
            causal.vat_management = management;
            add(causal);
        }
        CustomerSupplier customer = blank_record<CustomerSupplier>();
        customer.apply_defaults();
        customer.code.assign_cut("C00001");
        add(customer);
    }

    // Entry 0 stands for a row typed by hand; any other number ties the row to that journal entry.
    static DeferredVatRow part(int day, int64_t vat, int32_t entry = 0)
    {
        DeferredVatRow row = blank_record<DeferredVatRow>();
        row.payable_date = march(day);
        row.vat = whole_euros(vat);
        row.journal_entry_number = entry;
        return row;
    }
    // A record with its rows written as a journal entry leaves them, past the card's rule.
    static int32_t stored_record(std::vector<DeferredVatRow> rows, int32_t entry)
    {
        // The record's VAT is 10000 in every test that uses this, and the balances expected there
        // start from it.
        DeferredVat record = blank_record<DeferredVat>();
        record.party_code.assign_cut("C00001");
        record.document_year.assign_cut("26");
        record.document_number.assign_cut("12");
        record.causal_code.assign_cut("FVDI");
        record.kind = DeferredVat::Kind::deferred_payability;
        record.vat_register_kind = DeferredVat::VatRegisterKind::sales;
        record.vat = whole_euros(10000);
        record.journal_entry_number = entry;
        // The master goes first because its rows need the id it receives. Failure is told as 0,
        // which callers check before showing the record.
        if (failed(db::put(record, 0)))
            return 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].master_id = record.header.id;
            // Row numbers start at 1 and follow the order of the vector.
            rows[i].row_number = static_cast<int16_t>(i + 1);
            rows[i].vat_register_kind = static_cast<uint16_t>(DeferredVat::VatRegisterKind::sales);
            if (failed(db::put(rows[i], 0)))
                return 0;
        }
        return record.header.id;
    }
};

TEST_F(DeferredVatCardTest, TheCausalManagesVatAsTheKindSays)
{
    using Kind = DeferredVat::Kind;
    // Management and kind must agree: deferred_vat with deferred_payability, cash_vat with
    // cash_accounting. A code that is not in the archive gets the same answer as an unfit one.
    struct Case
    {
        const char* causal;
        Kind kind;
        Result result;
    } cases[] = {
        {"FVDI", Kind::deferred_payability, 0},
        {"FVPC", Kind::cash_accounting, 0},
        {"FVDI", Kind::cash_accounting, msg::causal_unfit},
        {"FVPC", Kind::deferred_payability, msg::causal_unfit},
        {"FV", Kind::deferred_payability, msg::causal_unfit},
        {"INDI", Kind::deferred_payability, msg::causal_unfit},
        {"NONE", Kind::deferred_payability, msg::causal_unfit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_deferred_causal(c.causal, c.kind), c.result) << c.causal;
}

TEST_F(DeferredVatCardTest, OnlyRowsWithAPayabilityDateLowerTheBalanceAndAreSaved)
{
    start_new_record(*desc, *view);
    EXPECT_EQ(view->header.kind, Header::Kind::deferred_payability);
    // The document year is the last two digits of the date, with the zero kept: 2007 gives "07".
    view->header.document_date = DayNumber::from_date(2, 3, 2007).value();
    ASSERT_EQ(view->type(1, DeferredVatPage::tags::document_date), 0);
    EXPECT_EQ(view->header.document_year.view(), "07");
    view->header.vat = whole_euros(220);
    ASSERT_EQ(view->type(1, DeferredVatPage::tags::vat), 0);
    view->parts[0].payable_date = march(10);
    view->parts[0].vat = whole_euros(100);
    // The 50 has no payability date, so it does not count yet: 220 - 100 = 120.
    view->parts[1].vat = whole_euros(50); // no date
    ASSERT_EQ(view->type(2, DeferredVatParts::tags::vat), 0);
    EXPECT_EQ(view->header.balance.euro, whole_euros(120).euro);
    // Saving is refused while an amount lacks its date, although collecting the form below would
    // simply leave that row out.
    EXPECT_EQ(find_card_handler(DeferredVat::tag)->check_before_save(*desc), msg::part_without_date);

    collect_card_form(*desc, *view);
    std::vector<DeferredVatRow> rows = card_rows<DeferredVatRow>(*desc);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].vat.euro, whole_euros(100).euro);
}

TEST_F(DeferredVatCardTest, AKindChangedAfterItsCausalIsRefusedOnSaving)
{
    start_new_record(*desc, *view);
    // This is accepted because a new record starts as deferred_payability, the kind FVDI is meant
    // for.
    view->header.causal_code.assign_cut("FVDI");
    ASSERT_EQ(view->type(1, DeferredVatPage::tags::causal_code), 0);
    CardHandler* handler = find_card_handler(DeferredVat::tag);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->check_before_save(*desc), 0);
    // The kind changes without type(), so no field reaction sees it. The check before saving has
    // to compare causal and kind again.
    view->header.kind = Header::Kind::cash_accounting;
    EXPECT_EQ(handler->check_before_save(*desc), msg::causal_unfit);
}

// A save gives back the rows an entry made as they are stored, so the server takes it.
TEST_F(DeferredVatCardTest, ARecordOfAnEntryTakesRowsByHandBesideTheEntrysOwn)
{
    // Record and rows both belong to entry 7, which locks the first page; the rows page still
    // takes new rows.
    int32_t id = stored_record({part(5, 1000, 7), part(6, 500, 7)}, 7);
    ASSERT_GT(id, 0);
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(desc->page1_lock_code, msg::master_page_read_only);
    EXPECT_EQ(view->parts[0].journal_entry_number, 7);
    // Index 2 is the first free row after the entry's two. Its entry number is left alone and must
    // be stored as 0.
    view->parts[2].payable_date = march(20);
    view->parts[2].vat = whole_euros(300);
    collect_card_form(*desc, *view);
    ASSERT_EQ(write_current_card(*desc, false, true), 0);

    // Read again from the archive, so the checks see what was stored and not what the card still
    // holds.
    db::FoundCard<DeferredVat, DeferredVatRow> read = db::read_card<DeferredVat, DeferredVatRow>(id);
    ASSERT_TRUE(read);
    ASSERT_EQ(read.card->rows.size(), 3u);
    EXPECT_EQ(int32_t{read.card->rows[1].journal_entry_number}, 7);
    EXPECT_EQ(int32_t{read.card->rows[2].journal_entry_number}, 0);
    // The stored balance follows the new row even though the first page is locked: 10000 - 1000 -
    // 500 - 300 = 8200.
    EXPECT_EQ(read.card->master.balance.euro, whole_euros(8200).euro);
}

TEST_F(DeferredVatCardTest, ACopyOfARecordOfAnEntryIsItsOwn)
{
    int32_t id = stored_record({part(5, 1000, 7)}, 7);
    ASSERT_GT(id, 0);
    show_stored_record(*desc, *view, id);
    // The copy keeps the row but loses entry number 7 in both record and row, and with it the lock
    // on the first page. Had the number stayed, the copy would pass for part of an entry that did
    // not make it.
    duplicate_card(*desc, *view);
    EXPECT_EQ(desc->page1_lock_code, 0);
    EXPECT_EQ(view->parts[0].journal_entry_number, 0);
    collect_card_form(*desc, *view);
    EXPECT_EQ(card_master<DeferredVat>(*desc).journal_entry_number, 0);
    std::vector<DeferredVatRow> rows = card_rows<DeferredVatRow>(*desc);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(int32_t{rows[0].journal_entry_number}, 0);
}

TEST_F(DeferredVatCardTest, ARecordWithMoreRowsThanItsPageIsConsultedAndKeepsThemAll)
{
    std::vector<DeferredVatRow> rows;
    // Days run from 1 to 28 and start over, which keeps them valid in March, while the amounts run
    // from 1 to 130 so that each row can be told from the others.
    for (int i = 0; i < 130; ++i)
        rows.push_back(part(1 + i % 28, 1 + i));
    int32_t id = stored_record(rows, 0);
    ASSERT_GT(id, 0);
    show_stored_record(*desc, *view, id);
    // Both pages are locked, since the rows page cannot show the whole record and must not be
    // edited in part.
    EXPECT_EQ(view->locks[1], msg::too_many_deferred_rows);
    EXPECT_EQ(view->locks[2], msg::too_many_deferred_rows);
    // Makes the card work out the balance again. It has to count the rows that do not fit on the
    // page too: 10000 - 8515 = 1485.
    ASSERT_EQ(view->type(1, DeferredVatPage::tags::vat), 0);
    // 10000 less 1 + 2 + ... + 130.
    EXPECT_EQ(view->header.balance.euro, whole_euros(10000 - 130 * 131 / 2).euro);

    // Collecting must not cut the rows down to those the page holds, or the rest would be missing
    // from the card's data. The last one shows it, with amount and row number both 130.
    collect_card_form(*desc, *view);
    std::vector<DeferredVatRow> collected = card_rows<DeferredVatRow>(*desc);
    ASSERT_EQ(collected.size(), 130u);
    EXPECT_EQ(collected[129].vat.euro, whole_euros(130).euro);
    EXPECT_EQ(collected[129].row_number, 130);
}

} // namespace
} // namespace velto::testing
