// The lot movements card over a real archive: rows found by lot code or number,
// the rows written back with their links, and the lots export's lines.

#include "../cards/card_test.h"
#include "../shell/damaged_record.h"
#include "app/cards/card_flows.h"
#include "app/cards/card_handler.h"
#include "app/cards/card_requests.h"
#include "app/cards/card_view.h"
#include "app/warehouse/lot_export.h"
#include "database/db.h"
#include "records/article.h"
#include "records/lot.h"
#include "records/lot_movement.h"
#include "records/lot_movement_row.h"
#include "resources/shell/messages.h"
#include "resources/warehouse/lots.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

using Lines = LotMovementLines::Buffer;
using tags = LotMovementLines::tags;

// Page 1 holds the movement's header and page 2 its lines. Lines are filled through the buffer,
// and type_line then sends the event that makes the card look up the lot.
class LotMovementView : public PagesView<PagePreset::blank, LotMovementPageBuffer, Lines>
{
public:
    explicit LotMovementView(ArchiveDesc& desc) : PagesView(desc, "Movimenti dei Lotti") {}
    // The second page numbers its fields in one run across the rows, so a field's position is row
    // * fields_per_row + column. Row 0 with column 2 gives 2, and row 1 with column 2 gives
    // fields_per_row + 2. The column must match the tag: 1 goes with lot_id and 2 with lot_code.
    Result type_line(size_t row, Tag field, int column)
    {
        return type(2, field, static_cast<int32_t>(row * LotMovementLines::fields_per_row) + column);
    }

    LotMovementPageBuffer& header = buffer<1>();
    Lines& lines = buffer<2>();
};

class LotMovementCardTest : public OneCardTest<LotMovementView>
{
protected:
    LotMovementCardTest()
        : OneCardTest(LotMovement::tag,
                      {LotMovement::archive, LotMovementRow::archive, Lot::archive, Article::archive})
    {}

    // One article and three lots, two of which share the code L1. The article must have its
    // description, because the lines show it beside the lot.
    void fill_archive() override
    {
        ShellTest::fill_archive();
        Article article{};
        article.apply_defaults();
        article.code.assign_cut("TRAP-18");
        article.description.assign_cut("Trapano a percussione 18 V con due batterie");
        add(article);
        // Two articles' lots may share a code: the lower number comes first.
        l1 = add_lot("L1");
        l1_other = add_lot("L1");
        l2 = add_lot("L2");
    }
    static int32_t add_lot(std::string_view code)
    {
        Lot lot{};
        lot.apply_defaults();
        lot.article_code.assign_cut("TRAP-18");
        lot.lot_code.assign_cut(code);
        return add(lot);
    }
    // A load of L1 6 and L2 4 that a stock movement made: its rows carry its number and rows.
    static int32_t stored_load()
    {
        db::CardOf<LotMovement, LotMovementRow> card;
        card.master.apply_defaults();
        card.master.kind = LotMovement::Kind::load;
        card.master.date = *DayNumber::from_date(10, 3, 2026);
        int16_t n = 0;
        for (auto [lot, quantity] : {std::pair{l1, "6"}, std::pair{l2, "4"}}) {
            LotMovementRow row{};
            row.lot_id = lot;
            row.quantity = Quantity::from_text(quantity);
            row.movement_id = 77;
            // L1 gets movement row 1 and L2 gets 2. After L1's row is removed, the 2 shows whether
            // L2 kept its own link or took one by position.
            row.movement_row_number = ++n;
            card.rows.push_back(row);
        }
        return db::add_card(card);
    }
    // A failed read is reported and gives an empty list, so a caller's check on the size stops the
    // test before it reaches for a row.
    static std::vector<LotMovementRow> stored_rows(int32_t id)
    {
        db::FoundCard<LotMovement, LotMovementRow> read = db::read_card<LotMovement, LotMovementRow>(id);
        EXPECT_TRUE(read);
        return read ? read.card->rows : std::vector<LotMovementRow>{};
    }

    // Lot ids set by fill_archive. l1 is added before l1_other, so it is the lower of the two.
    static inline int32_t l1 = 0, l1_other = 0, l2 = 0;
};

TEST_F(LotMovementCardTest, ALotIsFoundByItsCodeOrItsNumber)
{
    start_new_record(*desc, *view);
    EXPECT_EQ(view->header.number, 1);
    EXPECT_EQ(view->header.kind, LotMovementPageBuffer::Kind::load);

    // Set before the code is typed, to show that an ambiguous code resets the quantity.
    view->lines[0].quantity = Quantity::from_text("5");
    view->lines[0].lot_code.assign_cut("L1");
    // A code shared by two lots gives a message, yet the line is filled with the first of them and
    // its quantity goes back to zero.
    EXPECT_EQ(view->type_line(0, tags::lot_code, 2), msg::lot_code_not_unique);
    EXPECT_EQ(view->lines[0].lot_id, l1) << "the first lot of the code";
    EXPECT_TRUE(view->lines[0].quantity.is_zero());
    // The line shows the first 24 characters of the article's description.
    EXPECT_EQ(view->lines[0].article_description.view(), "Trapano a percussione 18");

    view->lines[1].quantity = Quantity::from_text("4");
    // A lot number names one lot, so there is no doubt to report: the code is filled in from it
    // and the quantity stays.
    view->lines[1].lot_id = l2;
    EXPECT_EQ(view->type_line(1, tags::lot_id, 1), 0);
    EXPECT_EQ(view->lines[1].lot_code.view(), "L2");
    EXPECT_EQ(view->lines[1].quantity.text(), "4") << "a number typed keeps the quantity";

    view->lines[2].lot_code.assign_cut("NESSUNO");
    EXPECT_EQ(view->type_line(2, tags::lot_code, 2), msg::code_not_found);
    view->lines[2].lot_id = 999;
    EXPECT_EQ(view->type_line(2, tags::lot_id, 1), msg::code_not_found);

    // A lot that cannot be read is told as such, not as a number no lot has.
    DamagedRecord damaged(archive_path, Lot::tag);
    // The lots are damaged this late because the lookups above need them readable. l1 was found
    // before, so an unknown number cannot be the right answer here.
    view->lines[3].lot_id = l1;
    Result typed = view->type_line(3, tags::lot_id, 1);
    EXPECT_TRUE(failed(typed) && typed != msg::code_not_found) << typed;
}

TEST_F(LotMovementCardTest, WrittenBackTheRowsKeepTheirLinksAndLoseTheEmptyOnes)
{
    int32_t id = stored_load();
    ASSERT_GT(id, 0);
    // The stored rows hold lot ids; showing the record fills in the lot codes from them.
    show_stored_record(*desc, *view, id);
    EXPECT_EQ(view->lines[0].lot_code.view(), "L1");
    EXPECT_EQ(view->lines[1].quantity.text(), "4");

    // The first row emptied, the second changed, one added.
    view->lines[0].lot_id = 0;
    // A lot number of 0 is accepted and empties the line; the row is left out when the card is
    // written.
    ASSERT_EQ(view->type_line(0, tags::lot_id, 1), 0);
    view->lines[1].quantity = Quantity::from_text("3");
    // This lot is given by number because its code, L1, would lead to l1 instead.
    view->lines[2].lot_id = l1_other;
    ASSERT_EQ(view->type_line(2, tags::lot_id, 1), 0);
    view->lines[2].quantity = Quantity::from_text("1");
    // The form is collected before the write, so that the changes made in the view's buffers reach
    // the card that is stored.
    collect_card_form(*desc, *view);
    ASSERT_EQ(write_current_card(*desc, false, true), 0);

    std::vector<LotMovementRow> rows = stored_rows(id);
    // Of the three lines the first was emptied, so two rows remain and they are numbered again
    // from 1.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].row_number, 1);
    EXPECT_EQ(rows[0].lot_id, l2);
    EXPECT_EQ(rows[0].quantity.text(), "3");
    EXPECT_EQ(rows[0].movement_id, 77);
    // The link moves with the row. L2 is now the first row of the card but still points to row 2
    // of stock movement 77.
    EXPECT_EQ(rows[0].movement_row_number, 2);
    EXPECT_EQ(rows[1].lot_id, l1_other);
    EXPECT_EQ(rows[1].movement_id, 0) << "a row added in the card belongs to no stock movement";
}

TEST_F(LotMovementCardTest, ACopyBelongsToNoStockMovement)
{
    int32_t id = stored_load();
    show_stored_record(*desc, *view, id);
    // The copy takes a number of its own, while the lines still come from a card whose rows belong
    // to movement 77.
    duplicate_card(*desc, *view);
    EXPECT_NE(view->header.number, id);
    collect_card_form(*desc, *view);
    // With true as the second argument the write makes a new record and returns its number. In the
    // test above, false writes over the stored card and returns 0.
    Result copy = write_current_card(*desc, true, true);
    ASSERT_GT(copy, id);
    std::vector<LotMovementRow> rows = stored_rows(copy);
    ASSERT_EQ(rows.size(), 2u);
    for (const LotMovementRow& row : rows)
        EXPECT_EQ(row.movement_id, 0);
}

TEST(LotExport, ALineHoldsTheDocumentsOnlyWhereTheyHaveADate)
{
    // The delivery note has a number but no date, and the invoice has both. That shows that the
    // date decides: A15 is left out and its two columns are ten spaces each.
    LotExport movement;
    movement.number = 12;
    movement.delivery_note_number = "A15";
    movement.invoice_date = *DayNumber::from_date(5, 3, 2026);
    movement.invoice_number = "7";
    LotExport::Lot lot{"L1", "Trapano a percussione 18"};
    EXPECT_EQ(lot_export_file_name(12), "12_lotti.txt");
    // Columns are padded to a fixed width and parted by tabs: 10 characters for each date and
    // number, 30 for the lot code (two letters and 28 spaces). The description comes last without
    // padding.
    EXPECT_EQ(lot_export_line(movement, lot), std::string(10, ' ') + "\t" + std::string(10, ' ') + "\t" +
                                                  "05/03/26  \t7         \tL1" + std::string(28, ' ') +
                                                  "\tTrapano a percussione 18");
}

// A typed or imported delivery-note number names no other folder and no odd file.
TEST(LotExport, TheBankFileNameKeepsToTheProgramsFolder)
{
    // A blank note drops its part of the name together with the underscore. Slashes, backslashes,
    // tabs and line ends each become an underscore while dots stay, so "A\tB\n" turns into "A_B_"
    // and the name has two underscores before "lotti".
    struct Case
    {
        std::string_view note, name;
    } cases[] = {
        {"A15", "BNL12_A15_lotti.txt"},
        {"", "BNL12_lotti.txt"},
        {"   ", "BNL12_lotti.txt"},
        {"12/A", "BNL12_12_A_lotti.txt"},
        {"..\\x/y", "BNL12_.._x_y_lotti.txt"},
        {"A\tB\n", "BNL12_A_B__lotti.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bank_lot_export_file_name(12, c.note), c.name) << c.note;
}

TEST(LotExport, ABankLineNamesTheOrderItWasDeliveredFor)
{
    BankSerialLine line{.delivery_note_date = *DayNumber::from_date(10, 3, 2026),
                        .delivery_note_number = "A15",
                        .serial_number = "SN-0001",
                        .description = "Avvitatore 12 V",
                        .destination_address = "Via Roma 1",
                        .destination_town = "Verona",
                        .order_reference = "ORD. CLIENTE 0007 10-03-2026",
                        .warehouse_causal = "9030"};
    // The town goes before the address, and the two together are padded to 50 characters: 17 of
    // text and 33 spaces. With a warehouse causal of 9030 the line ends in "Presa visione".
    EXPECT_EQ(bank_serial_line(line, "Samsung"),
              std::string("Bellarco SpA\tA15\t10/03/2026\tORD. CLIENTE 0007 10-03-2026\t10/03/2026") +
                  "\tSamsung\tAvvitatore 12 V\tSN-0001\tVerona Via Roma 1" + std::string(33, ' ') +
                  "\tPresa visione");
    // The same line without causal, note date and dated order reference shows what stands in for
    // each of them.
    line.warehouse_causal.clear();
    line.delivery_note_date = {};
    line.order_reference = "V";
    std::string plain = bank_serial_line(line, "Samsung");
    // The two dates are blank in different ways: the delivery note's is printed as zeros, the one
    // after the order reference as spaces between slashes.
    EXPECT_NE(plain.find("\t00/00/0000\tV\t  /  /    \t"), std::string::npos) << plain;
    EXPECT_TRUE(plain.ends_with("\tAcquisto")) << plain;
}

} // namespace
} // namespace velto::testing
