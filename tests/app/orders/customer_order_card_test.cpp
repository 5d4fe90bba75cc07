// The customer order card over a real archive, with a view of its three
// pages in place of the window.
#include "../cards/card_test.h"
#include "../shell/damaged_record.h"
#include "app/cards/card_flows.h"
#include "database/cards.h"
#include "records/article.h"
#include "records/customer_order.h"
#include "records/customer_order_row.h"
#include "records/customer_supplier.h"
#include "resources/cards/cards.h"
#include "resources/orders/customer_orders.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Shows one stored customer order twice, first with its customer readable and then with that
// customer's record damaged, and compares the lock the view is given. The fixture puts the
// customer and the article into the archive first, since the order made by stored_order names both
// by code. The card is driven by messages, and the outcome is read from the view's locks and from
// the shared list of reports. The damage must come after the sound showing, which serves as the
// baseline.
class OrderView : public PagesView<PagePreset::blank, CustomerOrderHeaderPageBuffer,
                                   CustomerOrderRowLines::Buffer, CustomerOrderDetailsPageBuffer>
{
public:
    explicit OrderView(ArchiveDesc& desc) : PagesView(desc, "Ordini da Clienti") {}
};

class CustomerOrderCardTest : public OneCardTest<OrderView>
{
protected:
    CustomerOrderCardTest() : OneCardTest(CustomerOrder::tag, every_stored_archive()) {}

    void fill_archive() override
    {
        ShellTest::fill_archive();
        CustomerSupplier party = blank_record<CustomerSupplier>();
        party.code.assign_cut("C00001");
        party.name.assign_cut("Ferramenta Rossi Srl");
        add(party);
        Article article = blank_record<Article>();
        article.code.assign_cut("VITE");
        article.kind = Article::Kind::standard;
        add(article);
    }
    // Returns what add_card gives, which the test uses as the record to show; a value of zero or
    // less means that nothing was stored, so the caller checks it first. Defaults are applied
    // before the codes and the quantity, so that they cannot overwrite them.
    static int32_t stored_order()
    {
        db::CardOf<CustomerOrder, CustomerOrderRow> card;
        card.master.apply_defaults();
        card.master.customer_code.assign_cut("C00001");
        card.master.date = DayNumber::from_date(10, 3, 2026).value();
        CustomerOrderRow row = cleared_record<CustomerOrderRow>();
        row.apply_defaults();
        row.article_code.assign_cut("VITE");
        row.quantity = Quantity::from_text("3", 3);
        card.rows = {row};
        return db::add_card(card);
    }
};

// A stored order whose customer cannot be read is only shown: its prices and
// conditions could not be told from what is stored.
TEST_F(CustomerOrderCardTest, AStoredOrderWhosePartyCannotBeReadIsOnlyShown)
{
    int32_t sound = stored_order();
    ASSERT_GT(sound, 0);
    recount_card_list(*desc);
    card_message(*desc, *view, card_show_record, sound);
    // Without this baseline, an order locked for the same reason from the start would let the
    // later check pass.
    EXPECT_NE(view->locks[1], msg::card_part_not_read);

    ASSERT_EQ(first_record<CustomerSupplier>().code.view(), "C00001") << "the one damaged";
    DamagedRecord damaged(archive_path, CustomerSupplier::tag);
    // The first showing has already read the customer. Its remembered reads are dropped so that
    // the second showing has to go to the damaged record.
    forget_reads_of(CustomerSupplier::archive);
    // Emptied just before the message, so that a report found afterwards comes from this showing.
    reports().clear();
    card_message(*desc, *view, card_show_record, sound);
    EXPECT_EQ(view->locks[1], msg::card_part_not_read);
    EXPECT_FALSE(reports().empty()) << "the failed read is told";
    reports().clear();
}

} // namespace
} // namespace velto::testing
