// The cost-centre movement card over a real archive, with a view of its
// three pages in place of the window.

#include "../cards/card_test.h"
#include "../shell/damaged_record.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_pages.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_view.h"
#include "app/costs/costs_area.h"
#include "app/costs/movement_rows.h"
#include "database/db.h"
#include "records/cost_centre.h"
#include "resources/cards/cards.h"
#include "resources/costs/movements.h"
#include "storage/layout/record.h"

#include <gtest/gtest.h>
#include <map>

namespace velto::testing {
namespace {

using Lines = MovementLines::Buffer;

// Stands in for the card's window. The buffers follow the template's order: page 1 is the header,
// page 2 the lines and page 3 the details of a row. A test writes into a buffer and then calls
// type_line, which runs the field's check as typing would.
class MovementView : public PagesView<PagePreset::blank, MovementPageBuffer, Lines, MovementRowDetailsBuffer>
{
public:
    explicit MovementView(ArchiveDesc& desc) : PagesView(desc, "Movimenti Centri Costo") {}
    void show_page_label(const std::string& label, int32_t) override { page_label = label; }

    // A cell of a row typed: the page's check answers.
    Result type_line(size_t row, Tag field, int column)
    {
        // Cells are counted row after row, so column 1 of row 2 is 2 * fields_per_row + 1. Rows
        // start at 0; the columns used below are 1 for the centre, 3 for the account and 5 for the
        // amount.
        return type(2, field, static_cast<int32_t>(row * MovementLines::fields_per_row) + column);
    }

    std::string page_label;

    // References into the base's own buffers, so what a test writes here is what the card code
    // reads.
    MovementPageBuffer& header = buffer<1>();
    Lines& lines = buffer<2>();
    MovementRowDetailsBuffer& details = buffer<3>();
};

Amount euro(int64_t whole)
{
    // The amount is held in hundredths: euro(100) is 10000 with two decimals.
    return Amount(whole * 100, 2);
}

// As long as the centre's field, so that a description shown cut would be seen.
constexpr std::string_view full_description = "Produzione e confezionamento del reparto";
// Stops the build if an edit changes the length, since a shorter text would no longer reveal a
// cut.
static_assert(full_description.size() == 40);

class MovementCardTest : public OneCardTest<MovementView>
{
protected:
    MovementCardTest() : OneCardTest(CostCentreMovement::tag) {}

    // Adds PROD, the centre that each row of stored_movement names, so the card can find a
    // description for it.
    void fill_archive() override
    {
        ShellTest::fill_archive();
        CostCentre centre = blank_record<CostCentre>();
        centre.code.assign_cut("PROD");
        centre.description.assign_cut(full_description);
        add(centre);
    }

    // A movement a journal entry made: every row tied to a row and side of entry 7.
    static int32_t stored_movement(int row_count)
    {
        // Goes straight to the archive without the card. Row i gets the amount 100 + i, and two
        // rows share each journal row, debit first: i = 3 gives 103, journal row 2, credit.
        db::CardOf<CostCentreMovement, CostCentreMovementRow> card;
        card.master.registration_date = DayNumber::from_date(10, 3, 2026).value();
        card.master.journal_entry_number = 7;
        for (int i = 0; i < row_count; ++i) {
            CostCentreMovementRow row = blank_record<CostCentreMovementRow>();
            row.cost_centre_code.assign_cut("PROD");
            row.amount = euro(100 + i);
            row.journal_entry_number = 7;
            row.journal_row_number = static_cast<int16_t>(i / 2 + 1);
            row.side = i % 2 == 0 ? CostCentreMovementRow::Side::debit : CostCentreMovementRow::Side::credit;
            row.out_of_budget = YesNo::no;
            row.repeatable = YesNo::yes;
            card.rows.push_back(row);
        }
        return db::add_card(card);
    }
};

// Saving keeps of each row what the pages do not show; a row emptied of its centre goes.
TEST_F(MovementCardTest, AMovementOfTwoPagesKeepsItsRowsWithTheirSidesWhenSaved)
{
    // The card shows a hundred rows at a time, so 150 rows need a second page with fifty on it.
    int32_t id = stored_movement(150);
    ASSERT_GT(id, 0);
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->page_label, "Pagina 1/2");
    EXPECT_EQ(view->locks[1], msg::master_page_read_only);
    EXPECT_EQ(view->lines[0].centre_description.view(), full_description);
    EXPECT_EQ(view->details.repeatable, YesNo::yes);
    // Amounts 100 to 199: 100 * 100 + 4950 = 14950.
    EXPECT_EQ(view->header.total, euro(14950)) << "the first page's hundred rows";

    // The amount was 101. Writing the buffer alone is not enough: type_line hands the change to
    // the card.
    view->lines[1].amount = euro(999);
    ASSERT_EQ(view->type_line(1, MovementLines::tags::amount, 5), 0);
    view->lines[2].cost_centre_code.assign_cut("");
    ASSERT_EQ(view->type_line(2, MovementLines::tags::cost_centre_code, 1), 0);
    // Changing page before saving shows that the edits made on the first page are kept while the
    // second is on view.
    change_detail_page(*desc, *view, detail_page_next);
    // Amounts 200 to 249: 50 * 200 + 1225 = 11225.
    EXPECT_EQ(view->header.total, euro(11225)) << "the second page's fifty rows";
    EXPECT_EQ(view->details.row_number, 101);
    // Takes the form into the card's descriptor, from which the write below works, so it has to
    // come first.
    collect_card_form(*desc, *view);
    ASSERT_EQ(write_current_card(*desc, false, true), 0);

    db::FoundCard<CostCentreMovement, CostCentreMovementRow> read =
        db::read_card<CostCentreMovement, CostCentreMovementRow>(id);
    ASSERT_TRUE(read);
    const std::vector<CostCentreMovementRow>& rows = read.card->rows;
    ASSERT_EQ(rows.size(), 149u);
    EXPECT_EQ(rows[1].amount, euro(999));
    EXPECT_EQ(rows[1].side, CostCentreMovementRow::Side::credit);
    // The third stored row went: the fourth is now third, with its own links.
    EXPECT_EQ(rows[2].amount, euro(103));
    // The position is renumbered from 4 to 3, while the journal row stays 2, as 3 / 2 + 1 gave it.
    EXPECT_EQ(rows[2].row_number, 3);
    EXPECT_EQ(rows[2].journal_row_number, 2);
    EXPECT_EQ(rows[2].side, CostCentreMovementRow::Side::credit);
    EXPECT_EQ(rows[148].amount, euro(249));
    EXPECT_EQ(rows[148].journal_entry_number, 7);
    // stored_movement dates only the master, yet after the save the rows carry the same date.
    EXPECT_EQ(rows[148].registration_date, read.card->master.registration_date);
    EXPECT_EQ(int32_t{read.card->master.journal_entry_number}, 7);
}

// A copy keeps the three rows but drops the link to entry 7 from the header, the master and each
// row. With the link goes the lock on the first page, which a stored movement of an entry has.
TEST_F(MovementCardTest, ACopyBelongsToNoJournalEntry)
{
    int32_t id = stored_movement(3);
    ASSERT_GT(id, 0);
    show_stored_record(*desc, *view, id);
    duplicate_card(*desc, *view);
    EXPECT_EQ(view->header.journal_entry_number, 0);
    EXPECT_EQ(desc->page1_lock_code, 0);
    collect_card_form(*desc, *view);
    // Read from the card in memory; the copy is never saved in this test.
    std::vector<CostCentreMovementRow> rows = card_rows<CostCentreMovementRow>(*desc);
    ASSERT_EQ(rows.size(), 3u);
    for (const CostCentreMovementRow& row : rows) {
        EXPECT_EQ(row.journal_entry_number, 0);
        EXPECT_EQ(row.journal_row_number, 0);
    }
    EXPECT_EQ(int32_t{card_master<CostCentreMovement>(*desc).journal_entry_number}, 0);
}

TEST_F(MovementCardTest, ARowNamesAnExistingCentreAndACostOrRevenueSubAccount)
{
    start_new_record(*desc, *view);
    view->lines[0].cost_centre_code.assign_cut("NOCE");
    EXPECT_EQ(view->type_line(0, MovementLines::tags::cost_centre_code, 1), msg::code_not_found);
    {
        // One that cannot be read is neither taken nor said to be missing.
        FixedText<16> damaged_code = first_record<CostCentre>().code;
        // The code was read just before this line, while the record could still be read.
        DamagedRecord damaged(archive_path, CostCentre::tag);
        forget_reads_of(CostCentre::archive);
        view->lines[0].cost_centre_code = damaged_code;
        Result typed = view->type_line(0, MovementLines::tags::cost_centre_code, 1);
        EXPECT_TRUE(failed(typed)) << typed;
    }
    // A master code has one level only, so it is refused before the question of cost or revenue
    // arises.
    view->lines[0].account_code.assign_cut("07");
    EXPECT_EQ(view->type_line(0, MovementLines::tags::account_code, 3), msg::not_a_three_level_account);
    // Three levels, so the form is right and the refusal is about the account's kind.
    view->lines[0].account_code.assign_cut("01.01.001");
    EXPECT_EQ(view->type_line(0, MovementLines::tags::account_code, 3), msg::account_not_cost_or_revenue);

    // A row with an amount and no centre is dropped by a save, which says so first.
    start_new_record(*desc, *view);
    CardHandler* handler = find_card_handler(CostCentreMovement::tag);
    // An untouched new card passes, so the message further down is due to row 4 alone.
    EXPECT_EQ(handler->check_before_save(*desc), 0);
    view->lines[4].amount = euro(20);
    ASSERT_EQ(view->type_line(4, MovementLines::tags::amount, 5), 0);
    EXPECT_EQ(handler->check_before_save(*desc), msg::line_without_centre);
}

} // namespace
} // namespace velto::testing
