// The last price of an article to a customer, from the customer's delivery
// notes and invoices before a date: worked out again for another customer or
// date, and once a document is saved.

#include "../shell/shell_fixture.h"
#include "app/documents/last_prices.h"
#include "database/db.h"
#include "records/article.h"
#include "records/customer_supplier.h"
#include "records/fiscal_document.h"
#include "records/fiscal_document_row.h"

#include <gtest/gtest.h>

namespace velto::testing {
namespace {

DayNumber day(int d)
{
    return DayNumber::from_date(d, 3, 2026).value();
}
AmountPair price(std::string_view text)
{
    AmountPair pair;
    pair.euro = Amount::from_text(text, 4);
    return pair;
}

class LastPriceTest : public ShellTest
{
protected:
    void fill_archive() override
    {
        ShellTest::fill_archive();
        for (std::string_view code : {"C00001", "C00002"}) {
            CustomerSupplier party = blank_record<CustomerSupplier>();
            party.code.assign_cut(code);
            party.name.assign_cut("Cliente");
            add(party);
        }
        Article article = blank_record<Article>();
        article.code.assign_cut("VITE");
        add(article);
    }
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_EQ(open(), 0);
    }
    static void add_document(std::string_view customer, FiscalDocument::Kind kind, DayNumber date,
                             std::string_view unit_price)
    {
        db::CardOf<FiscalDocument, FiscalDocumentRow> card;
        card.master = FiscalDocument{};
        card.master.customer_code.assign_cut(customer);
        card.master.kind = kind;
        card.master.date = date;
        FiscalDocumentRow row{};
        row.article_code.assign_cut("VITE");
        row.unit_price = price(unit_price);
        card.rows.push_back(row);
        ASSERT_GT(db::add_card(card), 0);
    }
};

TEST_F(LastPriceTest, LatestNoteOrInvoiceBeforeTheDate)
{
    add_document("C00001", FiscalDocument::Kind::delivery_note, day(2), "10");
    add_document("C00001", FiscalDocument::Kind::invoice, day(5), "12");
    add_document("C00001", FiscalDocument::Kind::credit_note, day(6), "99"); // credit notes give no price
    add_document("C00002", FiscalDocument::Kind::invoice, day(4), "20");
    LastPriceCache cache;
    std::optional<LastPrice> last = cache.find("VITE", "C00001", day(9));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->unit_price, price("12"));
    EXPECT_EQ(last->date, day(5));
    // An earlier limit and another customer are worked out again, each once.
    EXPECT_EQ(cache.find("VITE", "C00001", day(5))->unit_price, price("10"));
    EXPECT_EQ(cache.find("VITE", "C00002", day(9))->unit_price, price("20"));
    EXPECT_EQ(cache.find("VITE", "C00002", day(9))->unit_price, price("20"));
    EXPECT_EQ(cache.builds(), 3);
    EXPECT_FALSE(cache.find("VITE", "C00001", day(2)));
    EXPECT_FALSE(cache.find("VITE", "", day(9)));
    EXPECT_FALSE(cache.find("", "C00001", day(9)));

    // A document saved since counts once the card has said so.
    EXPECT_EQ(cache.find("VITE", "C00002", day(9))->unit_price, price("20"));
    add_document("C00002", FiscalDocument::Kind::delivery_note, day(8), "21");
    EXPECT_EQ(cache.find("VITE", "C00002", day(9))->unit_price, price("20"));
    cache.forget();
    EXPECT_EQ(cache.find("VITE", "C00002", day(9))->unit_price, price("21"));
}

} // namespace
} // namespace velto::testing
