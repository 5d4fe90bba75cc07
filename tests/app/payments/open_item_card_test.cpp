// The open-item card over a real archive, with a view of its three pages in
// place of the window.

#include "../cards/card_test.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_view.h"
#include "app/payments/bill_card.h"
#include "app/payments/open_items.h"
#include "database/db.h"
#include "records/accounting_causal.h"
#include "records/customer_supplier.h"
#include "records/open_item.h"
#include "records/open_item_row.h"
#include "resources/cards/open_items.h"
#include "resources/payments/open_items.h"
#include "storage/layout/record.h"

#include <gtest/gtest.h>
#include <map>

namespace velto::testing {
namespace {

using Header = OpenItemComputedPageBuffer;
using Movements = OpenItemMovementRows::Buffer;

// The card's three pages as the window would hold them: header, instalments, movements.
class ItemView : public PagesView<PagePreset::zeroed, Header, OpenItemInstallmentRows::Buffer, Movements>
{
public:
    // The pages start zeroed, so the signs and dates that a test does not write are blank.
    explicit ItemView(ArchiveDesc& desc) : PagesView(desc, "Partite Aperte") {}

    // The three references name the base class's own buffers, so what a test writes through them
    // is what the page images carry.
    Header& header = buffer<1>();
    OpenItemInstallmentRows::Buffer& instalments = buffer<2>();
    Movements& movements = buffer<3>();
};

// Renders the euro figure alone at two decimals, so that amounts held at different scales compare
// equal.
std::string euro_text(const AmountPair& pair)
{
    return pair.euro.with_scale(2, Rounding::half_up).text();
}

class OpenItemCardTest : public OneCardTest<ItemView>
{
protected:
    OpenItemCardTest() : OneCardTest(OpenItem::tag) {}

    // One causal for each way of treating items that the tests tell apart: opening, decreasing,
    // increasing, and none. The customer is the party of the items stored below.
    void fill_archive() override
    {
        ShellTest::fill_archive();
        using Management = AccountingCausal::OpenItemManagement;
        for (auto [code, management] : {std::pair{"FV", Management::new_item},
                                        {"INC", Management::decrease_item},
                                        {"INSO", Management::increase_item},
                                        {"GEN", Management::none}}) {
            AccountingCausal causal = blank_record<AccountingCausal>();
            causal.apply_defaults();
            causal.code.assign_cut(code);
            causal.open_item_management = management;
            add(causal);
        }
        CustomerSupplier customer = blank_record<CustomerSupplier>();
        customer.apply_defaults();
        customer.code.assign_cut("C00001");
        add(customer);
    }

    // The amount is given without a sign; the direction is held in the subtracts flag, as the
    // stored rows hold it.
    static OpenItemRow row(int day, std::string_view causal, int64_t amount, bool minus)
    {
        OpenItemRow made{};
        made.date = DayNumber::from_date(day, 3, 2026).value();
        made.causal_code.assign_cut(causal);
        made.amount = whole_euros(amount);
        made.flags.set(OpenItemRow::Flags::subtracts, minus);
        return made;
    }
    // Row amounts run 1, 2, 3 and so on, so each amount tells which row it came from. The last of
    // 130 rows is 130.
    static int32_t stored_item(int row_count)
    {
        db::CardOf<OpenItem, OpenItemRow> card;
        card.master.party_code.assign_cut("C00001");
        card.master.document_year.assign_cut("26");
        card.master.document_number.assign_cut("12");
        card.master.causal_code.assign_cut("FV");
        card.master.due_date_kind = OpenItem::DueDateKind::computed;
        card.master.taxable = whole_euros(100000);
        card.master.total = whole_euros(100000);
        for (int i = 0; i < row_count; ++i)
            card.rows.push_back(row(1 + i % 28, "INC", 1 + i, true));
        return db::add_card(card);
    }
};

TEST_F(OpenItemCardTest, CausalsAreFitForTheHeaderOrForTheRows)
{
    struct Case
    {
        const char* causal;
        bool header;
        Result result;
        int sign;
    } cases[] = {
        {"FV", true, 0, 0},
        {"INC", true, msg::causal_unfit_for_items, 0},
        {"FV", false, msg::causal_unfit_for_items, 0},
        {"INC", false, 0, -1},
        {"INSO", false, 0, 1},
        {"GEN", false, msg::causal_unfit_for_items, 0},
        {"XX", false, msg::causal_unfit_for_items, 7},
    };
    for (const Case& c : cases) {
        // Seven is a value the check does not give, so finding it afterwards proves that the sign
        // was not written. An unknown causal leaves it so, while a known but unfit one sets zero.
        int sign = 7;
        // Fitness depends on the place: FV opens an item and suits the header, INC and INSO move
        // one and suit the rows, with signs -1 and 1.
        EXPECT_EQ(check_pa_causal(c.causal, c.header, &sign), c.result) << c.causal << c.header;
        EXPECT_EQ(sign, c.sign) << c.causal << " " << c.header;
    }
}

TEST_F(OpenItemCardTest, RowsTakeTheirSignFromTheCausalAndMoveTheBalance)
{
    start_new_record(*desc, *view);
    view->header.taxable = whole_euros(100);
    view->header.vat = whole_euros(22);
    // Typing the VAT recalculates the total, 100 + 22 = 122.
    ASSERT_EQ(view->type(1, OpenItemComputedPage::tags::vat), 0);
    EXPECT_EQ(euro_text(view->header.total), euro_text(whole_euros(122)));

    view->movements[0].date = DayNumber::from_date(10, 3, 2026).value();
    view->movements[0].causal_code.assign_cut("INC");
    view->movements[0].amount = whole_euros(100);
    view->movements[1].date = DayNumber::from_date(11, 3, 2026).value();
    view->movements[1].causal_code.assign_cut("INSO");
    view->movements[1].amount = whole_euros(10);
    view->movements[2].causal_code.assign_cut("INC"); // no date: it does not count
    view->movements[2].amount = whole_euros(1000);
    ASSERT_EQ(view->type(3, OpenItemMovementRows::tags::amount), 0);
    // A dated row with a causal and an amount still moves nothing while its sign is blank, and
    // typing the amount does not fill the sign in.
    EXPECT_EQ(euro_text(view->header.balance), euro_text(whole_euros(122))) << "signs are still blank";
    view->movements[0].sign.assign_cut("--");
    view->movements[1].sign.assign_cut("++");
    ASSERT_EQ(view->type(3, OpenItemMovementRows::tags::amount), 0);
    // 122 - 100 + 10 = 32; the third row's 1000 stays out.
    EXPECT_EQ(euro_text(view->header.balance), euro_text(whole_euros(32)));
    // The row that the balance passed over is still refused when the page is checked, so it cannot
    // go unnoticed.
    EXPECT_EQ(card_page_operation(*desc, 3, view->page_image(3), Tag(), -2), msg::row_without_date);
}

TEST_F(OpenItemCardTest, AnItemWithMoreRowsThanItsPageIsConsultedAndKeepsThemAll)
{
    int32_t id = stored_item(130);
    ASSERT_GT(id, 0);
    // More rows are stored than the page shows, so the header and the movements are both locked
    // against editing.
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(euro_text(view->movements[99].amount), euro_text(whole_euros(100)));
    EXPECT_EQ(view->locks[3], msg::too_many_item_rows);
    EXPECT_EQ(view->locks[1], msg::too_many_item_rows);

    // Collecting the form normally brings the page back into the card's rows. Here it must leave
    // them alone, or the rows beyond the page would be lost.
    collect_card_form(*desc, *view);
    std::vector<OpenItemRow> rows = card_rows<OpenItemRow>(*desc);
    ASSERT_EQ(rows.size(), 130u);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Row numbers start at 1 and follow the stored order, and the amounts prove that none was
        // dropped or swapped.
        EXPECT_EQ(rows[i].row_number, static_cast<int16_t>(i + 1));
        EXPECT_EQ(euro_text(rows[i].amount), euro_text(whole_euros(static_cast<int64_t>(i) + 1))) << i;
    }
}

TEST_F(OpenItemCardTest, AnItemThatFitsItsPageOpensForEditing)
{
    int32_t id = stored_item(3);
    ASSERT_GT(id, 0);
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->locks[3], 0);
    // The stored subtracts flag comes back to the page as a minus sign.
    EXPECT_EQ(view->movements[2].sign.view(), "--");
}

TEST_F(OpenItemCardTest, AnUnpaidBillMovesItsInvoicesItemsAndLeavesTheOpenCardAlone)
{
    // This item stays open in the card while another of the same customer and year is moved.
    int32_t shown = stored_item(2);
    ASSERT_GT(shown, 0);
    db::CardOf<OpenItem, OpenItemRow> invoice;
    invoice.master.party_code.assign_cut("C00001");
    invoice.master.document_year.assign_cut("26");
    invoice.master.document_number.assign_cut("15");
    invoice.master.causal_code.assign_cut("FV");
    invoice.master.total = whole_euros(500);
    int32_t moved_id = db::add_card(invoice);
    ASSERT_GT(moved_id, 0);
    show_stored_record(*desc, *view, shown);
    // A copy of the open card's record, compared byte by byte after the move.
    std::vector<unsigned char> master_before = desc->master_buf;

    Bill bill{};
    bill.header.id = 7;
    bill.customer_code.assign_cut("C00001");
    bill.due_date = DayNumber::from_date(30, 4, 2026).value();
    // This document matches the stored invoice by number, year and customer, so its 200 goes onto
    // that item.
    bill.documents[0].document_number.assign_cut("15");
    bill.documents[0].document_date = DayNumber::from_date(2, 3, 2026).value();
    bill.documents[0].amount_due = whole_euros(200);
    bill.documents[1].document_number.assign_cut("99"); // no item: skipped
    bill.documents[1].document_date = DayNumber::from_date(2, 3, 2026).value();
    std::vector<MovedOpenItem> moved = move_open_items_for_bill(bill, "INSO", "insoluto del ");

    // The result lists just the items that were moved, so the document without an item leaves no
    // entry.
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].number, moved_id);
    EXPECT_EQ(desc->record_id, shown);
    EXPECT_EQ(desc->master_buf, master_before);
    db::FoundCard<OpenItem, OpenItemRow> read = db::read_card<OpenItem, OpenItemRow>(moved_id);
    ASSERT_TRUE(read);
    ASSERT_EQ(read.card->rows.size(), 1u);
    const OpenItemRow& row = read.card->rows[0];
    // INSO increases the item, so the new row must not subtract.
    EXPECT_FALSE(row.flags.has(OpenItemRow::Flags::subtracts));
    // The row carries the bill's own number, 7, and not the invoice's; the description is the
    // given text followed by the bill's due date.
    EXPECT_EQ(row.document_number.view(), "7");
    EXPECT_EQ(row.description.view(), "insoluto del 30/04/26");
    // No balance was set on the invoice above: 700 is its total of 500 plus the 200 that is due
    // again.
    EXPECT_EQ(euro_text(read.card->master.balance), euro_text(whole_euros(700)));
}

} // namespace
} // namespace velto::testing
