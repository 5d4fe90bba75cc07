// Confirming a stored supplier order on the starter company: the number and
// the order move together with the type's counter, or not at all.

#include "../print/archive_print_fixture.h"
#include "app/orders/order_confirmation.h"
#include "app/shell/lookups.h"
#include "database/db.h"
#include "records/document_type.h"
#include "records/supplier_order.h"
#include "records/supplier_order_row.h"
#include "resources/orders/supplier_orders.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Runs confirm_order and print_and_confirm_order on a supplier order stored in the archive, with
// scripted answers in place of the user. The steps given to them work on the fixture: read loads
// the order into a member, the other steps look at that copy, and store_confirmed writes it back.
// The results are checked against the archive itself, by reading the order and its type's counter
// again.
class OrderConfirmationTest : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        ArchivePrintTest::SetUp();
        // With no answer left the reply is 1, a no, so a question that a test did not foresee
        // confirms nothing.
        prompts().ask_text = [this](std::string_view, Tag) { return answers.empty() ? 1 : next_answer(); };
        SupplierOrder order = cleared_record<SupplierOrder>();
        order.type_code.assign_cut("10");
        order.supplier_code.assign_cut("C99901");
        SupplierOrderRow row = cleared_record<SupplierOrderRow>();
        row.article_code.assign_cut("#");
        db::CardOf<SupplierOrder, SupplierOrderRow> card{order, {row}};
        Result added = db::add_card(card);
        ASSERT_GT(added, 0);
        id = added;
    }

    // The answer is taken off the list, so successive questions get successive answers. The list
    // must not be empty here; the prompt handler checks that before calling.
    int32_t next_answer()
    {
        int32_t a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    static int32_t counter() { return find_by_code(DocumentType::by_code, "10")->last_number[0]; }
    // Reads the archive afresh instead of using the member read, which store_confirmed changes
    // before its write is known to have worked.
    SupplierOrder stored() const { return *db::find_by_id<SupplierOrder>(id); }

    // The steps capture the fixture, so they are valid only while it lives. The read step has to
    // run before those that give the flag, type, date and number, since these look at the copy it
    // fills.
    OrderConfirmationSteps steps()
    {
        return {.archive = SupplierOrder::tag,
                .right = Tag("COAQ"),
                .question = text::confirm_order,
                .after_print = text::confirm_printed_order,
                .read =
                    [this] {
                        read = stored();
                        return Result{0};
                    },
                .confirmed = [this] { return read.flags.has(SupplierOrder::Flags::confirmed); },
                .type_code = [this] { return std::string(read.type_code.view()); },
                .date = [this] { return read.date; },
                .own_number = [this] { return read.number; },
                .print =
                    [this](int32_t number) {
                        printed.push_back(number);
                        return Result{0};
                    },
                .store_confirmed =
                    [this](int32_t number) {
                        // The set failure returns before the copy or the archive is touched, which
                        // stands for a store that wrote nothing.
                        if (failed(store_result))
                            return store_result;
                        read.number = number;
                        read.flags.set(SupplierOrder::Flags::confirmed);
                        return db::put(read, id);
                    }};
    }

    int32_t id = 0;
    SupplierOrder read{};
    std::vector<int32_t> answers; // 0 yes, 1 no, in the order asked
    std::vector<int32_t> printed;
    Result store_result = 0;
};

TEST_F(OrderConfirmationTest, ConfirmedTheOrderTakesTheNextNumberAndTheCounterMoves)
{
    int32_t before = counter();
    answers = {0};
    EXPECT_EQ(confirm_order(id, steps()), OrderConfirmation::confirmed);
    EXPECT_EQ(stored().number, before + 1);
    EXPECT_TRUE(stored().flags.has(SupplierOrder::Flags::confirmed));
    EXPECT_EQ(counter(), before + 1);
    // Confirmed once, it is only printed again, with its own number.
    EXPECT_EQ(print_and_confirm_order(id, steps()), OrderConfirmation::reprinted);
    // A single number is listed: confirm_order printed nothing, and the reprint used the order's
    // own number without reserving another.
    EXPECT_EQ(printed, std::vector<int32_t>{before + 1});
    EXPECT_EQ(confirm_order(id, steps()), OrderConfirmation::refused);
}

// Printed with the number reserved for it and not confirmed, the number stays
// free; printed again and confirmed, the order takes that same number.
TEST_F(OrderConfirmationTest, PrintedAndDeclinedTheNumberStaysFree)
{
    int32_t before = counter();
    answers = {1};
    EXPECT_EQ(print_and_confirm_order(id, steps()), OrderConfirmation::printed);
    EXPECT_EQ(counter(), before);
    EXPECT_FALSE(stored().flags.has(SupplierOrder::Flags::confirmed));
    answers = {0};
    EXPECT_EQ(print_and_confirm_order(id, steps()), OrderConfirmation::confirmed);
    // Both prints carry the same number because the first, declined, did not move the counter:
    // with a counter at 5, each would print 6 and the confirmed order would keep 6.
    EXPECT_EQ(printed, (std::vector<int32_t>{before + 1, before + 1}));
    EXPECT_EQ(stored().number, before + 1);
}

TEST_F(OrderConfirmationTest, AFailedStoreLeavesTheOrderAndTheCounterAsTheyWere)
{
    int32_t before = counter();
    store_result = db::no_memory;
    answers = {0};
    EXPECT_EQ(confirm_order(id, steps()), OrderConfirmation::failed);
    EXPECT_EQ(counter(), before);
    EXPECT_FALSE(stored().flags.has(SupplierOrder::Flags::confirmed));
    EXPECT_EQ(stored().number, 0);
    // Declined at the question, nothing is reserved at all.
    answers = {1};
    // The store is still set to fail, so getting refused and not failed shows that a no ends the
    // matter before anything is stored.
    EXPECT_EQ(confirm_order(id, steps()), OrderConfirmation::refused);
    EXPECT_EQ(counter(), before);
}

} // namespace
} // namespace velto::testing
