// The deletion of closed open items over a few items of March 2026 with a
// threshold of 0,05: what goes, what stays, and the write-off entry of each
// residual that goes.
#include "app/procedures/closed_items.h"
#include "app/shell/company.h"
#include "database/cards.h"
#include "database/stored_records.h"
#include "procedures_fixture.h"
#include "records/open_item_row.h"
#include "resources/procedures/closed_items.h"

namespace velto {
namespace {

using namespace velto::testing;

// Nine open items are stored before each test. A test runs the procedure over them and then
// compares plain strings read back from the archive: the items still stored, and the entries
// posted for the residuals.
class ClosedItems : public ProceduresTest
{
protected:
    void SetUp() override
    {
        ProceduresTest::SetUp();
        add_item("C00001", "1", "0,03");             // a customer's small residual: debits the write-off
        add_item("C00002", "2", "0,00");             // settled: goes without an entry
        add_item("C00002", "8", "-0,02");            // a customer's overpayment: credits the write-off
        add_item("C00003", "3", "0,05");             // just at the threshold
        add_item("C00003", "4", "0,06");             // above it
        add_item("C00003", "5", "0,00", day(20, 3)); // after the cut-off
        add_item("F00001", "6", "0,04");             // a supplier's: credits the write-off
        add_item("F00002", "9", "-0,01");            // a supplier paid too much: debits the write-off
        add_item("F00002", "7", "0,00", day(10, 3), true); // a payment still tied to its entry
    }

    // The residual left by a payment row; a row linked to its entry comes from a payment posted.
    void add_item(std::string_view party, std::string_view number, std::string_view residual,
                  DayNumber date = day(10, 3), bool linked_row = false)
    {
        // A failed assertion here leaves add_item alone, not SetUp, so the remaining items are
        // still added and the failure names the item's number.
        db::CardOf<OpenItem, OpenItemRow> card;
        card.master.party_code.assign_cut(party);
        card.master.document_year.assign_cut("26");
        card.master.document_number.assign_cut(number);
        card.master.document_date = date;
        card.master.total = card.master.balance = {eur("100"), eur("100")};
        // An unlinked item gets its residual directly, with a subtracting row that accounts for
        // the rest: "0,03" stores a balance of 0,03 and a row of 99,97, while "-0,02" stores a row
        // of 100,02. A linked item ignores `residual` and starts with its whole 100 open, which
        // the payment posted below then closes.
        if (!linked_row) {
            card.master.balance = {eur(residual), eur(residual)};
            OpenItemRow row{};
            row.date = date;
            row.causal_code.assign_cut("INC");
            row.amount = {eur("100") - eur(residual), eur("100") - eur(residual)};
            row.flags.set(OpenItemRow::Flags::subtracts, true);
            card.rows.push_back(row);
        }
        Result id = db::add_card(card);
        ASSERT_GT(id, 0) << number;
        if (linked_row) {
            // The payment names the item by year and number run together, so item 7 of year 26 is
            // "267".
            post(general_entry("PAG", date, {{party, bank, "100", "26" + std::string(number)}}));
            OpenItemRow paid{};
            // The item's first row is read back to make sure that posting tied it to the journal
            // entry. Without that link, item 7 would not exercise the rule that keeps it.
            ASSERT_EQ(VDXGetNthDetail(OpenItemRow::tag, id, 1, &paid, sizeof paid), 0);
            ASSERT_NE(paid.journal_entry_number, 0);
        }
    }

    // The cut-off of 15 March takes in the items of the 10th and leaves out that of the 20th. The
    // entries get a later date of their own, the 31st, so an item's date and its entry's date
    // can't be confused.
    static ClosedItemsOptions options(bool definitive, bool write_offs = true)
    {
        return {.definitive = definitive,
                .write_offs = write_offs,
                .up_to = day(15, 3),
                .threshold = {eur("0,05"), eur("0,05")},
                .entry_date = day(31, 3)};
    }

    static std::vector<std::string> items_left()
    {
        std::vector<std::string> out;
        // Key 2 gives the items by party and then number, whatever order they were added in:
        // F00002/7 comes before F00002/9 although it is stored after it.
        for (const OpenItem& item : testing::stored_records<OpenItem>(2))
            out.push_back(item.party_code.str() + "/" + item.document_number.str());
        return out;
    }

    static std::vector<std::string> write_offs()
    {
        std::vector<std::string> out;
        for (const JournalEntry& entry : testing::stored_records<JournalEntry>(1)) {
            // The payment that SetUp posts under "PAG" is also in the journal, and is skipped here
            // along with whatever else is not a write-off.
            if (entry.causal_code != "ABA" && entry.causal_code != "ABP")
                continue;
            JournalRow row{};
            // EXPECT and not ASSERT, because a function that returns a value can't use the fatal
            // form. After a failed read the blank row still goes into the list and shows up in the
            // comparison.
            EXPECT_EQ(VDXGetNthDetail(JournalRow::tag, entry.header.id, 1, &row, sizeof row), 0);
            out.push_back(entry.causal_code.str() + " " + row_text(row) + " " + row.description.str());
        }
        return out;
    }
};

TEST_F(ClosedItems, TheThresholdTheCutOffAndTheLinksChooseTheItems)
{
    std::vector<OpenItem> found;
    ASSERT_EQ(find_closed_items(options(false), found), 0);
    std::vector<std::string> chosen;
    for (const OpenItem& item : found)
        chosen.push_back(item.party_code.str() + "/" + item.document_number.str());
    // Missing are C00003/4 with 0,06, C00003/5 dated after the cut-off and F00002/7 with its
    // linked row. The threshold is inclusive and looks at the size of the residual, so 0,05 and
    // -0,02 both qualify.
    EXPECT_EQ(chosen, (std::vector<std::string>{"C00001/1", "C00002/2", "C00002/8", "C00003/3", "F00001/6",
                                                "F00002/9"}));

    ClosedItemsOptions range = options(false);
    range.from_party.assign_cut("C00003");
    range.to_party.assign_cut("C00002");
    // `found` still holds the six items of the first search, so an empty list also proves that the
    // search clears what it is given. An inverted range is no error.
    ASSERT_EQ(find_closed_items(range, found), 0);
    EXPECT_TRUE(found.empty()) << "a last code before the first ends the scan at once";
}

TEST_F(ClosedItems, AProvisionalRunPrintsTheListAndChangesNothing)
{
    const std::vector<std::string> before = items_left();
    ASSERT_EQ(delete_closed_open_items(options(false)), 0);
    // One heading for each of the six items chosen.
    EXPECT_EQ(count_of(printed(), "Ditta "), 6) << printed();
    EXPECT_NE(printed().find("Stampa provvisoria"), std::string::npos);
    EXPECT_EQ(items_left(), before);
    EXPECT_EQ(write_offs(), std::vector<std::string>{});
}

TEST_F(ClosedItems, ADefinitiveRunWritesOffEachResidualAndDeletesTheItems)
{
    ASSERT_EQ(delete_closed_open_items(options(true)), 0);
    EXPECT_EQ(items_left(), (std::vector<std::string>{"C00003/4", "C00003/5", "F00002/7"}));
    // Five entries for six deleted items, since C00002/2 has nothing to write off. A customer's
    // positive residual debits 07.05.002 under ABP, and a negative one credits 08.03.001 under
    // ABA; for suppliers the two are reversed. The description ends with the item's date, 10
    // March, not the entry's.
    EXPECT_EQ(write_offs(), (std::vector<std::string>{
                                "ABP 07.05.002 / C00001 0,03 0x2 Fatt. 1       100326",
                                "ABA C00002 / 08.03.001 0,02 0x2 Fatt. 8       100326",
                                "ABP 07.05.002 / C00003 0,05 0x2 Fatt. 3       100326",
                                "ABA F00001 / 08.03.001 0,04 0x2 Fatt. 6       100326",
                                "ABP 07.05.002 / F00002 0,01 0x2 Fatt. 9       100326",
                            }));
    EXPECT_EQ(messages(), std::vector<Result>{});
}

// The fault: a residual whose write-off is refused stays on an item.
TEST_F(ClosedItems, AnItemWhoseWriteOffIsRefusedIsKept)
{
    // An account, not a subaccount: the server refuses the entries that debit it.
    change(company_state().fixed, [](FixedCodes& f) { f.debit_write_off_account.assign_cut("07.05"); });
    // Refused entries don't make the run fail: it goes on to the next item and still answers 0.
    ASSERT_EQ(delete_closed_open_items(options(true)), 0);
    // C00001/1, C00003/3 and F00002/9 need the debit account and stay, beside the three that no
    // definitive run takes.
    EXPECT_EQ(items_left(), (std::vector<std::string>{"C00001/1", "C00003/3", "C00003/4", "C00003/5",
                                                      "F00002/7", "F00002/9"}))
        << "the settled item and those that credit the write-off went all the same";
    EXPECT_EQ(write_offs(),
              (std::vector<std::string>{"ABA C00002 / 08.03.001 0,02 0x2 Fatt. 8       100326",
                                        "ABA F00001 / 08.03.001 0,04 0x2 Fatt. 6       100326"}));
    EXPECT_EQ(messages().size(), 3u) << "each refusal is shown";
    EXPECT_EQ(count_of(printed(), "non eliminata"), 3) << printed();
}

TEST_F(ClosedItems, WriteOffsNeedTheirAccountsAndCausals)
{
    // One blank code is enough to stop the run before it touches anything, even the settled item
    // that needs no entry.
    change(company_state().fixed, [](FixedCodes& f) { f.debit_write_off_causal_code.assign_cut(""); });
    EXPECT_EQ(delete_closed_open_items(options(true)), msg::write_off_codes_missing);
    EXPECT_EQ(messages(), std::vector<Result>{msg::write_off_codes_missing});
    EXPECT_EQ(printed(), "") << "nothing printed";
    EXPECT_EQ(items_left().size(), 9u);

    // The causal is still blank here. With write-offs turned off, the residuals go without an
    // entry and the same number of items remains as after a full run.
    ASSERT_EQ(delete_closed_open_items(options(true, false)), 0) << "without write-offs none are needed";
    EXPECT_EQ(items_left().size(), 3u);
    EXPECT_EQ(write_offs(), std::vector<std::string>{});
}

} // namespace
} // namespace velto
