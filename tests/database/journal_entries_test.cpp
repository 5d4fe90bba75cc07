/*
 * Checks what posting an accounting entry does to the database. A test builds a card as a client
 * would send it, hands it to post, add or update, then reads back the stored rows and the figures
 * derived from them: account and party balances, VAT totals, open items, protocol counters and
 * latest dates. Six parties are added before each fixture test, and entries build on one another,
 * so the order of the posts fixes ids, protocols and residuals. Many later tests change the data
 * between two entries, to prove that the next one relies on nothing remembered and stale.
 */
#include "database/rules/ledger.h"
#include "journal_fixture.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/open_item.h"
#include "records/vat_code.h"
#include "resources/cards/open_items.h"
#include "resources/shell/accounting_messages.h"

#include <functional>
#include <random>
#include <thread>

namespace velto::testing {
namespace {

// Accounts of the starter chart.
constexpr std::string_view sales = "08.01.001", costs = "07.01.001", bank = "03.02.001", cash = "03.01.001";
constexpr std::string_view sales_vat = "05.02.001", purchase_vat = "02.02.001", takings_vat = "05.02.002";
constexpr std::string_view customers = "02.01.001", suppliers = "05.01.001";
// The customers of the mirror sales: reverse charge, EU purchases.
constexpr std::string_view reverse_charge = "C99901", eu = "C99902";

class JournalEntries : public JournalTest
{
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        // The number given with each party is the position of its summary account: 1 puts the
        // customers under 02.01.001 and 6 the suppliers under 05.01.001, where the worked examples
        // find their sums.
        for (std::string_view customer : {"C00001", "C00002", "C00003"})
            add_party(customer, 1);
        for (std::string_view supplier : {"F00001", "F00002", "F00003"})
            add_party(supplier, 6);
    }
};

// January 2025, all figures zero before: every kind of document, its rows as
// stored, and the ledger and VAT totals they leave.
TEST_F(JournalEntries, TheWorkedExamplesPostTheirRowsBalancesAndVatTotals)
{
    // A row reads as debit account / credit account, amount, then taxable and VAT in brackets
    // where it has them, then its flags in hex; # stands where a row has no account on that side.
    // The customer owes 1000 + 220 + 500 + 50 = 1770, matched by credits of 1000, 500 and 270, the
    // last being the VAT of both lines in one row.
    int32_t sale = post(vat_document("FV", "C00001", jan(10), "1",
                                     {{sales, "1000", "22", "220"}, {sales, "500", "10", "50"}}));
    EXPECT_EQ(rows_of(sale), (std::vector<std::string>{
                                 "C00001 / # 1770,00 0x304",
                                 "# / 08.01.001 1000,00 (1000,00, 220,00) 0x1144",
                                 "# / 08.01.001 500,00 (500,00, 50,00) 0x144",
                                 "# / 05.02.001 270,00 0x304",
                             }));
    // Of the 220 VAT, 60 % or 132 raises the cost to 1132, and the remaining 88 goes to the VAT
    // account. The supplier is still owed the full 1220, and the cost row keeps the original 1000
    // and 220 in its brackets.
    int32_t purchase = post(vat_document("FA", "F00001", jan(11), "A1", {{costs, "1000", "22A", "220"}}));
    EXPECT_EQ(rows_of(purchase), (std::vector<std::string>{
                                     "# / F00001 1220,00 0x204",
                                     "07.01.001 / # 1132,00 (1000,00, 220,00) 0x1044",
                                     "02.02.001 / # 88,00 0x204",
                                 }))
        << "60 % of the VAT is not deductible: it goes to the cost";
    add_causal_like("NCV", "NCP", AccountingCausal::OpenItemManagement::decrease_item);
    VatCard paying_note = vat_document("NCP", "C00001", jan(12), "2", {{sales, "100", "22", "22"}});
    // An open item is named by the year's two digits and the document number, so 251 is invoice 1
    // of 2025. The causal copied above decreases an item instead of opening one, which is why the
    // note must name the invoice it pays back.
    paying_note.master.open_item_reference.assign_cut("251");
    int32_t note = post(paying_note);
    EXPECT_EQ(rows_of(note), (std::vector<std::string>{
                                 "C00001 / # -122,00 0x304",
                                 "# / 08.01.001 -100,00 (-100,00, -22,00) 0x1144",
                                 "# / 05.02.001 -22,00 0x304",
                             }))
        << "a credit note keeps the sides of an invoice";
    // The last field of a general row is the item it settles. After this payment invoice 251
    // stands at 1770 - 122 - 648 = 1000, the residual checked further down.
    int32_t payment = post(general_entry("INC", jan(13), {{bank, "C00001", "648", "251"}}));
    EXPECT_EQ(rows_of(payment), (std::vector<std::string>{"03.02.001 / C00001 648,00 0x2"}));

    int32_t charged = post(vat_document("FARC", "F00002", jan(14), "R1", {{costs, "400", "22", "88"}}));
    EXPECT_EQ(rows_of(charged), (std::vector<std::string>{
                                    "# / F00002 400,00 0x204",
                                    "07.01.001 / # 400,00 (400,00, 88,00) 0x1044",
                                    "02.02.001 / # 88,00 0x204",
                                    "# / C99901 88,00 0x204",
                                }))
        << "reverse charge: the VAT does not pass to the supplier";
    // The mirror closes the loop that the purchase opened. The purchase credited C99901 with 88,
    // the mirror debits it with 488 and credits it with 400, so the mirror customer ends at 488 on
    // both sides while the VAT reaches the sales VAT account.
    int32_t mirror = post(vat_document("IRC", std::string(reverse_charge), jan(14), "R1",
                                       {{reverse_charge, "400", "22", "88"}}));
    EXPECT_EQ(rows_of(mirror), (std::vector<std::string>{
                                   "C99901 / # 488,00 0x304",
                                   "# / C99901 400,00 (400,00, 88,00) 0x1144",
                                   "# / 05.02.001 88,00 0x304",
                               }));
    EXPECT_EQ(stored(mirror).master.vat_register_code, "05") << "the mirror causal's register";

    int32_t eu_purchase = post(eu_document("FAUE", "F00003", jan(15), "E1", {{costs, "200", "22", "44"}}));
    EXPECT_EQ(rows_of(eu_purchase), (std::vector<std::string>{
                                        "# / F00003 200,00 0x4204",
                                        "07.01.001 / # 200,00 (200,00, 44,00) 0x5044",
                                        "02.02.001 / # 44,00 0x4204",
                                        "# / C99902 44,00 0x4204",
                                    }));
    // The EU pair works like the reverse charge one: 44 from the purchase and 200 from the mirror
    // balance the debit of 244. The mirror's party is the fixed customer C99902, so the real
    // supplier survives only in this header field, which must be stored with the entry.
    EuCard eu_mirror = eu_document("IUE", std::string(eu), jan(15), "E1", {{eu, "200", "22", "44"}});
    eu_mirror.master.foreign_supplier_code.assign_cut("F00003");
    int32_t eu_sale = post(eu_mirror);
    EXPECT_EQ(rows_of(eu_sale), (std::vector<std::string>{
                                    "C99902 / # 244,00 0x4304",
                                    "# / C99902 200,00 (200,00, 44,00) 0x5144",
                                    "# / 05.02.001 44,00 0x4304",
                                }));
    EXPECT_EQ(stored(eu_sale).master.foreign_supplier_code, "F00003");

    int32_t split = post(vat_document("FVSP", "C00002", jan(16), "3", {{sales, "2000", "22SP", "440"}}));
    EXPECT_EQ(rows_of(split), (std::vector<std::string>{
                                  "C00002 / # 2000,00 0x304",
                                  "# / 08.01.001 2000,00 (2000,00, 440,00) 0x1144",
                              }))
        << "split payment: the customer pays no VAT to us";
    // Takings are sent gross and without VAT, so the posting splits them by the rate: 610 / 1.22 =
    // 500 taxable and 110 VAT. The cash account takes the whole 610.
    int32_t day = post(takings(jan(17), {{sales, "610", "22", ""}}));
    EXPECT_EQ(rows_of(day), (std::vector<std::string>{
                                "03.01.001 / # 610,00 0x304",
                                "# / 08.01.001 500,00 (500,00, 110,00) 0x144",
                                "# / 05.02.002 110,00 0x304",
                            }));
    int32_t cash_sale = post(vat_document("FVPC", "C00003", jan(18), "4", {{sales, "1000", "22", "220"}}));
    // The key stays in a named variable because the lookup is given a bare pointer to its bytes
    // and a length. A temporary string passed in its place could not be measured as well as
    // pointed to.
    std::string key = db::document_key("C00003", "254");
    auto deferred =
        db::find<DeferredVat>(2, {reinterpret_cast<const unsigned char*>(key.data()), key.size()});
    ASSERT_TRUE(deferred) << "cash accounting defers the sale's VAT";
    EXPECT_EQ(deferred->journal_entry_number, cash_sale);
    // Half of the sale's 1220 is collected, so half of its 220 VAT falls due. The header names the
    // deferred VAT card, and posting must add a row of 110 to that card and bring its balance down
    // from 220 to 110, leaving the original VAT figure alone.
    GeneralCard half = general_entry("IPC", jan(19), {{bank, "C00003", "610", "254"}});
    half.master.deferred_vat_number = deferred->header.id;
    half.master.vat_falling_due = eur("110");
    post(half);
    // The card is read again because the copy found before the payment still holds the old
    // balance.
    auto after = db::read_card<DeferredVat, DeferredVatRow>(deferred->header.id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after.card->master.vat.euro, eur("220"));
    EXPECT_EQ(after.card->master.balance.euro, eur("110"));
    ASSERT_EQ(after.card->rows.size(), 1u);
    EXPECT_EQ(after.card->rows[0].vat.euro, eur("110"));

    struct Expected
    {
        std::string_view account;
        Totals totals;
    };
    // Each line sums the entries above. C00001 is debited 1770 - 122 = 1648, the costs take 1132 +
    // 400 + 200 = 1732, and the sales VAT account 270 - 22 + 88 + 44 + 220 = 600. The customers'
    // account holds the sum of its parties, mirror customers included: 1648 + 2000 + 1220 + 488 +
    // 244 = 5600. Changing one document above means redoing several of these lines.
    for (const Expected& line : std::initializer_list<Expected>{
             {"C00001", {"1648,00", "648,00"}},
             {"C00002", {"2000,00", "0"}},
             {"C00003", {"1220,00", "610,00"}},
             {reverse_charge, {"488,00", "488,00"}},
             {eu, {"244,00", "244,00"}},
             {"F00001", {"0,00", "1220,00"}},
             {"F00002", {"0,00", "400,00"}},
             {"F00003", {"0,00", "200,00"}},
             {customers, {"5600,00", "1990,00"}},
             {suppliers, {"0,00", "1820,00"}},
             {costs, {"1732,00", "0,00"}},
             {bank, {"1258,00", "0,00"}},
             {cash, {"610,00", "0,00"}},
             {purchase_vat, {"220,00", "0,00"}},
             {sales, {"0,00", "4900,00"}},
             {sales_vat, {"0,00", "600,00"}},
             {takings_vat, {"0,00", "110,00"}},
         })
        EXPECT_EQ(totals(line.account), line.totals) << line.account;

    struct VatExpected
    {
        std::string_view party;
        std::string taxable, vat;
        int documents;
    };
    // VAT totals follow the documents and not what is owed. C00001 has 1500 - 100 = 1400 taxable
    // from two documents, as the note counts as one; C00002 shows the 440 it does not pay us;
    // F00001 shows the whole 220, although only 88 of it is deductible.
    for (const VatExpected& line : std::initializer_list<VatExpected>{
             {"C00001", "1400,00", "248,00", 2},
             {"C00002", "2000,00", "440,00", 1},
             {"C00003", "1000,00", "220,00", 1},
             {reverse_charge, "400,00", "88,00", 1},
             {eu, "200,00", "44,00", 1},
             {"F00001", "1000,00", "220,00", 1},
             {"F00002", "400,00", "88,00", 1},
             {"F00003", "200,00", "44,00", 1},
         }) {
        VatTotals running = party(line.party).vat_totals[0];
        EXPECT_EQ(running.taxable.text(), line.taxable) << line.party;
        EXPECT_EQ(running.vat.text(), line.vat) << line.party;
        EXPECT_EQ(running.document_count, line.documents) << line.party;
    }
    struct ItemExpected
    {
        std::string_view party, document, residual, exposure;
    };
    // The exposure of a party equals its single residual here, since each party has one item left
    // open. C00002 and F00002 owe or are owed the amount without VAT, as their rows show, and
    // C00003 has 1220 - 610 left.
    for (const ItemExpected& line : std::initializer_list<ItemExpected>{
             {"C00001", "251", "1000,00", "1000,00"},
             {"C00002", "253", "2000,00", "2000,00"},
             {"C00003", "254", "610,00", "610,00"},
             {"F00001", "25A1", "1220,00", "1220,00"},
             {"F00002", "25R1", "400,00", "400,00"},
             {"F00003", "25E1", "200,00", "200,00"},
         }) {
        std::optional<OpenItem> item = open_item(line.party, line.document);
        ASSERT_TRUE(item) << line.party << " " << line.document;
        EXPECT_EQ(item->balance.euro, eur(line.residual)) << line.party;
        EXPECT_EQ(party(line.party).open_items_exposure.euro, eur(line.exposure)) << line.party;
    }
    for (std::string_view mirror_customer : {reverse_charge, eu}) {
        EXPECT_EQ(party(mirror_customer).open_items_exposure.euro, eur("0")) << mirror_customer;
        // Both document numbers are tried on both mirror customers, so an item opened under the
        // wrong mirror would fail too.
        EXPECT_FALSE(open_item(mirror_customer, "25R1") || open_item(mirror_customer, "25E1"))
            << "a mirror opens no item";
    }
    EXPECT_FALSE(open_item("C00001", "252")) << "the note pays back on the invoice";
    EXPECT_EQ(party("C00001").year_totals(0).last_date, jan(13)) << "the date of its latest row";
    EXPECT_EQ(party("C00001").year_totals(0).balance.text(), "1000,00");
    EXPECT_EQ(status().last_registration_date, jan(19));
}

// Reverse charge by VAT code: only the codes that need it keep their VAT from the supplier.
TEST_F(JournalEntries, ReverseChargeByVatCodeClearsOnlyItsCodesVat)
{
    // The supplier is owed 400 + 100 + 22 = 522: only the 88 of the 22RC line is withheld and
    // credited to the mirror customer. The VAT account still takes 88 + 22 = 110 in one row.
    int32_t id = post(vat_document("FARV", "F00001", jan(14), "V1",
                                   {{costs, "400", "22RC", "88"}, {costs, "100", "22", "22"}}));
    EXPECT_EQ(rows_of(id), (std::vector<std::string>{
                               "# / F00001 522,00 0x204",
                               "07.01.001 / # 400,00 (400,00, 88,00) 0x1044",
                               "07.01.001 / # 100,00 (100,00, 22,00) 0x44",
                               "02.02.001 / # 110,00 0x204",
                               "# / C99901 88,00 0x204",
                           }));
}

// The mirror of a purchase whose VAT codes need none arrives without rows.
TEST_F(JournalEntries, AMirrorWithoutRowsStoresNothing)
{
    VatCard empty = vat_document("IRC", std::string(reverse_charge), jan(14), "R1", {});
    // The answer 0 is neither an id nor an error: the card is accepted and nothing is written,
    // which the record count confirms. The same empty card under the causal of a plain sale must
    // be refused.
    EXPECT_EQ(db::add_card(empty), 0);
    DBStatus entries{};
    ASSERT_EQ(VDXGetDBStatus(JournalEntry::tag, 0, &entries), 0);
    EXPECT_EQ(entries.records, 0);
    EXPECT_EQ(add(vat_document("FV", "C00001", jan(14), "1", {})), msg::entry_without_rows)
        << "any other sale";
}

// Takings to ventilate are one row, both sides the day's total.
TEST_F(JournalEntries, TakingsToVentilateAreOneRowOfTheDaysTotal)
{
    db::CardOf<DailyTakingsEntry> card;
    fill_header(card, 5, "CORV", jan(20));
    card.master.takings = eur("610");
    int32_t id = post(card);
    // With no VAT split off yet, the whole 610 stands as taxable with 0 VAT, and debit and credit
    // share the one row. Compare the ordinary takings of the worked examples, where 610 becomes
    // three rows.
    EXPECT_EQ(rows_of(id), (std::vector<std::string>{"03.01.001 / 08.01.004 610,00 (610,00, 0,00) 0x344"}));
    EXPECT_EQ(totals("08.01.004"), (Totals{"0,00", "610,00"}));
}

// The first sale of the year: number 1, protocol 1, and the customer with its
// summary account owing the whole invoice.
TEST_F(JournalEntries, AFirstSaleTakesNumberAndProtocolOne)
{
    VatCard sale = vat_document("FV", "C00001", jan(10), "1", {{sales, "1000", "22", "220"}});
    int32_t id = post(sale);
    EXPECT_EQ(id, 1);
    StoredCard stored_sale = stored(id);
    EXPECT_EQ(int32_t{stored_sale.master.vat_protocol}, 1);
    EXPECT_EQ(stored_sale.master.document_date, jan(10)) << "a blank document date is the registration's";
    EXPECT_EQ(stored_sale.master.vat_management, JournalEntry::VatManagement::normal) << "the causal's";
    EXPECT_EQ(totals("C00001"), (Totals{"1220,00", "0,00"}));
    EXPECT_EQ(totals(customers), (Totals{"1220,00", "0,00"}));
    VatRegister book = vat_register("01");
    // The unary plus turns the stored field into a plain number before the macro compares and
    // prints it.
    EXPECT_EQ(+book.last_protocol, 1);
    EXPECT_EQ(book.last_protocol_date, jan(10));

    VatCard second = vat_document("FV", "C00002", jan(11), "2", {{sales, "100", "22", "22"}});
    // Protocol 1 went to the first sale, so asking for it again is no error: the entry is numbered
    // with the next one, 2.
    second.master.vat_protocol = 1;
    EXPECT_EQ(+stored(post(second)).master.vat_protocol, 2) << "a protocol the register already gave";
    VatCard chosen = vat_document("FV", "C00002", jan(12), "3", {{sales, "100", "22", "22"}});
    chosen.master.vat_protocol = 9;
    int32_t ninth = post(chosen);
    EXPECT_EQ(+stored(ninth).master.vat_protocol, 9) << "a free protocol is kept";
    EXPECT_EQ(+vat_register("01").last_protocol, 9);
    // The counter steps back by one, from 9 to 8, and does not fall to 2, the highest protocol
    // still in use. The date behaves differently: it is looked up again among the entries left,
    // which gives the second sale's day.
    ASSERT_EQ(VDXDeleteArc(JournalEntry::tag, ninth), 0);
    EXPECT_EQ(+vat_register("01").last_protocol, 8) << "the entry that held the counter gives it back";
    EXPECT_EQ(vat_register("01").last_protocol_date, jan(11)) << "the latest remaining date";
}

// A register's protocol counter and its date.
struct Counter
{
    int32_t last;
    DayNumber date;
    // Number and date are compared together, so a counter given back with the wrong date fails as
    // well.
    friend bool operator==(const Counter&, const Counter&) = default;
    // The test framework prints a failed comparison through this operator; without it the message
    // would show raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const Counter& c)
    {
        return out << c.last << " on day " << c.date.count();
    }
};

// A change that takes an entry off its register, protocol or VAT year is, for the
// counters, a delete and an addition: the old counter is given back as a delete
// gives it, and the new one counts the entry as an addition does.
TEST_F(JournalEntries, AChangedEntryGivesItsOldCounterBack)
{
    // Both readers fetch the register anew at each call, because each update in this test moves
    // the counters. The register holds two pairs, one for the current VAT year and one for the
    // next.
    auto counter = [&](std::string_view code) {
        VatRegister book = vat_register(code);
        return Counter{book.last_protocol, book.last_protocol_date};
    };
    auto next_year = [&](std::string_view code) {
        VatRegister book = vat_register(code);
        return Counter{book.next_year_last_protocol, book.next_year_last_protocol_date};
    };
    auto protocol = [&](int32_t id) { return int32_t{stored(id).master.vat_protocol}; };
    post(vat_document("FV", "C00001", jan(10), "1", {{sales, "100", "22", "22"}}));
    VatCard moved = vat_document("FV", "C00002", jan(11), "2", {{sales, "100", "22", "22"}});
    int32_t id = post(moved);
    ASSERT_EQ(counter("01"), (Counter{2, jan(11)}));

    // Protocol 0 asks for the next free number. Register 05 has given none yet, so the entry
    // becomes 1 there, while 01 returns to 1 and to the day of the first sale.
    moved.master.vat_register_code.assign_cut("05");
    moved.master.vat_protocol = 0;
    ASSERT_EQ(update(moved, id), 0);
    EXPECT_EQ(protocol(id), 1) << "numbered by the other register";
    EXPECT_EQ(counter("01"), (Counter{1, jan(10)})) << "to another register";
    EXPECT_EQ(counter("05"), (Counter{1, jan(11)}));

    // The same card is sent again with only these fields changed, so each step starts from where
    // the one before left the entry. Protocol 1 of register 01 belongs to the first sale, hence 2;
    // register 05 is left empty, with a blank date.
    moved.master.vat_register_code.assign_cut("01");
    moved.master.vat_protocol = 1;
    ASSERT_EQ(update(moved, id), 0);
    EXPECT_EQ(protocol(id), 2) << "back, where 1 is taken";
    EXPECT_EQ(counter("05"), (Counter{0, DayNumber{}}));
    EXPECT_EQ(counter("01"), (Counter{2, jan(11)}));

    // The old number has to be given back before the new one is drawn: the counter goes from 2 to
    // 1 and up to 2 again. In the opposite order the entry would become 3 and leave a gap.
    moved.master.vat_protocol = 0;
    ASSERT_EQ(update(moved, id), 0);
    EXPECT_EQ(protocol(id), 2) << "numbered anew on its own register, it takes back the number it gives up";
    EXPECT_EQ(counter("01"), (Counter{2, jan(11)}));

    // Only the year changes the counter here: number 2 is asked for and kept, but it now counts in
    // the next year's pair, and the current year falls back to the first sale.
    moved.master.registration_date = jan(11, 2026);
    moved.master.vat_protocol = 2;
    ASSERT_EQ(update(moved, id), 0);
    EXPECT_EQ(protocol(id), 2) << "free in the next VAT year";
    EXPECT_EQ(counter("01"), (Counter{1, jan(10)})) << "into the next VAT year";
    EXPECT_EQ(next_year("01"), (Counter{2, jan(11, 2026)}));

    // A change within the next year touches that pair alone, from 2 to 5, and the current year's
    // counter must stay as it was.
    moved.master.vat_protocol = 5;
    ASSERT_EQ(update(moved, id), 0);
    EXPECT_EQ(next_year("01"), (Counter{5, jan(11, 2026)})) << "another protocol";
    EXPECT_EQ(counter("01"), (Counter{1, jan(10)}));
}

// A full read answers the entry in the form it was sent in, with its number and protocol.
TEST_F(JournalEntries, AFullReadAnswersTheEntryAsSent)
{
    VatCard sale = vat_document("FV", "C00001", jan(10), "1", {{sales, "1000", "22", "220"}});
    sale.rows[0].description.assign_cut("Merce varia");
    int32_t id = post(sale);
    // Three rows are stored for this sale: customer, revenue and VAT. The read has to leave out
    // the two that the posting made and rebuild the single line the client sent.
    auto read = db::read_card<VatEntryHeader, VatEntryRow>(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.card->variant, 2);
    EXPECT_EQ(read.card->master.header.id, id);
    EXPECT_EQ(read.card->master.vat_protocol, 1);
    ASSERT_EQ(read.card->rows.size(), 1u) << "no party row and no VAT row";
    EXPECT_EQ(read.card->rows[0].description, "Merce varia");
    EXPECT_EQ(read.card->rows[0].taxable.text(), "1000,00");

    // Here the causal is NCV itself and not the copy that decreases an item, so the note gets an
    // item of its own, 252, pointing back at the entry.
    int32_t note = post(vat_document("NCV", "C00001", jan(11), "2", {{sales, "100", "22", "22"}}));
    std::optional<OpenItem> item = open_item("C00001", "252");
    ASSERT_TRUE(item) << "the note opens a negative item";
    EXPECT_EQ(+item->journal_entry_number, note);
    item->installments[0] = {jan(31), {eur("0"), eur("-122")}}; // as its own card leaves it
    // The record is written straight to the archive, so that the read meets installments which the
    // posting did not make. The item holds -122 and the card must show 122, in both installment
    // tables, because a note is sent with positive amounts.
    ASSERT_GT(VDXPutRecordFromRecID(OpenItem::tag, item->header.id, &*item, sizeof *item), 0);
    auto note_read = db::read_card<VatEntryHeader, VatEntryRow>(note);
    ASSERT_TRUE(note_read);
    EXPECT_EQ(note_read.card->master.installments[0].due_date, jan(31));
    EXPECT_EQ(note_read.card->master.installments[0].amount.euro, eur("122"))
        << "signed as the note was sent";
    EXPECT_EQ(note_read.card->master.exchange_installments[0].euro_amount, eur("122"));
}

// Balances, VAT totals, counters, the latest dates, residuals and exposures
// equal what the rows left give, after any run of posts, updates and deletes.
TEST_F(JournalEntries, UpdatesAndDeletesRestoreEveryFigureExactly)
{
    add_causal_like("NCV", "NCP", AccountingCausal::OpenItemManagement::decrease_item);
    // A fixed seed makes the generator yield the same numbers on each run, so a failure can be
    // repeated. The numbers are reduced with a plain remainder, as the results of the standard
    // distributions may differ between libraries.
    std::mt19937 random(20250101);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto amount = [&] { return std::to_string(100 + pick(900)); };
    // Days 1 to 28 of January come in no order, so an entry posted later is often dated earlier.
    // That is what puts the latest dates and the counters' dates to the test.
    auto some_date = [&] { return jan(1 + pick(28)); };
    // A document opens the item of its own number; a payment or a credit note moves the one it names.
    enum class What
    {
        sale,
        purchase,
        payment,
        note
    };
    // The test's own record of an entry still posted. It keeps only the identity of the entry, no
    // amounts: the expected figures are summed at the end from the stored rows.
    struct Live
    {
        int32_t id;
        What what;
        std::string party, item;
    };
    // About a third of the sales name a collection causal, which makes a second entry that the
    // sale refers to by number. Whole euros are enough for the VAT: a taxable amount of 105 sends
    // 23.
    auto some_sale = [&](const std::string& customer, const std::string& number) {
        std::string taxable = amount();
        VatCard card = vat_document("FV", customer, some_date(), number,
                                    {{sales, taxable, "22", std::to_string(std::stoi(taxable) * 22 / 100)}});
        if (pick(3) == 0)
            card.master.collection_causal_code.assign_cut("INCC");
        return card;
    };
    // The VAT sent is a fifth of the taxable amount under either code, 100 on 500 for instance.
    // The final checks add up the rows as stored, so they do not depend on the rate. Code 22A
    // brings in the part that is not deductible.
    auto some_purchase = [&](const std::string& supplier, const std::string& number) {
        std::string taxable = amount();
        return vat_document(
            "FA", supplier, some_date(), number,
            {{costs, taxable, pick(2) ? "22" : "22A", std::to_string(std::stoi(taxable) / 5)}});
    };
    // Notes run from 10 to 99 euro taxable. The number is the item's with an N before it, while
    // the reference ties the note to the item of the sale.
    auto some_note = [&](const std::string& customer, const std::string& item) {
        std::string taxable = std::to_string(10 + pick(90));
        VatCard card = vat_document("NCP", customer, some_date(), "N" + item,
                                    {{sales, taxable, "22", std::to_string(std::stoi(taxable) * 22 / 100)}});
        card.master.open_item_reference.assign_cut(item);
        return card;
    };
    // A customer's payment debits the bank and credits the party; a supplier's does the reverse.
    // The amount ignores what is still owed, so an item may well go below zero, and the residual
    // must follow it there.
    auto some_payment = [&](const std::string& party_code, const std::string& item) {
        if (party_code.front() == 'C')
            return general_entry("INC", some_date(), {{bank, party_code, amount(), item}});
        return general_entry("PAG", some_date(), {{party_code, bank, amount(), item}});
    };
    // The item's name without its first two characters is the document number: item 2517 belongs
    // to document 17. Updates use the same cut, so a changed document keeps its item.
    auto document_of = [&](const Live& entry, What what) {
        return what == What::sale ? post(some_sale(entry.party, entry.item.substr(2)))
                                  : post(some_purchase(entry.party, entry.item.substr(2)));
    };

    std::vector<Live> live;
    std::vector<Live> gone; // documents deleted: their items go with them
    int next_number = 1, updates = 0, deletes = 0, refused = 0, moves = 0;
    // Returns pointers into the vector of live entries. They hold only until that vector next
    // grows or shrinks, so the list is built afresh for each payment or note.
    auto open_documents = [&](bool sales_only) {
        std::vector<const Live*> out;
        for (const Live& entry : live)
            if (entry.what == What::sale || (!sales_only && entry.what == What::purchase))
                out.push_back(&entry);
        return out;
    };
    for (int step = 0; step < 100; ++step) {
        // Actions 0 and 1 post a sale or a purchase, 2 a payment, 3 a credit note on a sale, 4 an
        // update and 5 a delete. With nothing posted only the first two are possible.
        int action = live.empty() ? pick(2) : pick(6);
        if (action <= 1) {
            What what = action == 0 ? What::sale : What::purchase;
            Live entry{0, what, (action == 0 ? "C0000" : "F0000") + std::to_string(1 + pick(3)),
                       "25" + std::to_string(next_number++)};
            entry.id = document_of(entry, what);
            live.push_back(entry);
            continue;
        }
        if (action <= 3) {
            std::vector<const Live*> open = open_documents(action == 3);
            if (open.empty())
                continue;
            const Live& document = *open[size_t(pick(int(open.size())))];
            // Party and item are copied out of the document before the new entry is appended,
            // since appending may move the vector's elements and leave the reference dangling.
            Live entry{0, action == 2 ? What::payment : What::note, document.party, document.item};
            entry.id = action == 2 ? post(some_payment(entry.party, entry.item))
                                   : post(some_note(entry.party, entry.item));
            live.push_back(entry);
            ++moves;
            continue;
        }
        size_t at = size_t(pick(int(live.size())));
        // A copy, because a delete removes the element from the vector and the entry is still
        // needed for the list of gone documents.
        Live entry = live[at];
        if (action == 5) {
            bool document = entry.what == What::sale || entry.what == What::purchase;
            // A document may not go while another live entry moves its item, so the refusal is
            // expected exactly then. A collection made by the sale itself is not in the list and
            // must not block the delete.
            bool paid =
                document && std::any_of(live.begin(), live.end(), [&](const Live& other) {
                    return other.id != entry.id && other.item == entry.item && other.party == entry.party;
                });
            if (paid) {
                ASSERT_EQ(VDXDeleteArc(JournalEntry::tag, entry.id), msg::payments_on_document);
                ++refused;
                continue;
            }
            ASSERT_EQ(VDXDeleteArc(JournalEntry::tag, entry.id), 0);
            if (document)
                gone.push_back(entry);
            live.erase(live.begin() + ptrdiff_t(at));
            ++deletes;
            continue;
        }
        // An update sends a wholly new card with the same party and item but another date and
        // amount, and for a sale perhaps with a collection gained or lost. Documents that already
        // have payments are changed too, and this must succeed.
        Result changed =
            entry.what == What::sale ? update(some_sale(entry.party, entry.item.substr(2)), entry.id)
            : entry.what == What::purchase
                ? update(some_purchase(entry.party, entry.item.substr(2)), entry.id)
            : entry.what == What::payment ? update(some_payment(entry.party, entry.item), entry.id)
                                          : update(some_note(entry.party, entry.item), entry.id);
        ASSERT_EQ(changed, 0);
        ++updates;
    }
    // These bounds guard the test itself: a change to the random choices could otherwise leave an
    // action almost unused and the checks below would pass without proving anything.
    EXPECT_GT(updates, 5);
    EXPECT_GT(deletes, 5);
    EXPECT_GT(refused, 0);
    EXPECT_GT(moves, 10);

    // What each item is owed, from the rows alone: debit - credit of a customer, credit - debit of a
    // supplier.
    std::map<std::pair<std::string, std::string>, Amount> residual;
    std::map<std::string, Amount> exposure;
    // A customer's invoice of 122 with a payment of 100 gives 122 - 100 = 22. For a supplier the
    // signs are turned, so that a purchase raises what is owed. Rows that do not touch the party,
    // such as revenue or VAT, count as zero.
    auto owed = [&](const Live& entry, int32_t id) {
        for (const JournalRow& row : stored(id).rows) {
            Amount by_row = row.debit_account == entry.party    ? row.debit_amount
                            : row.credit_account == entry.party ? -row.credit_amount
                                                                : Amount{};
            if (entry.party.front() == 'F')
                by_row = -by_row;
            residual[{entry.party, entry.item}] += by_row;
            exposure[entry.party] += by_row;
        }
    };
    for (const Live& entry : live) {
        owed(entry, entry.id);
        // The collection is an entry of its own, so its rows must be read separately, yet it pays
        // the item of the sale that made it.
        if (int32_t collection = stored(entry.id).master.collection_entry_number)
            owed(entry, collection);
    }
    for (const auto& [item_of, owing] : residual) {
        std::optional<OpenItem> item = open_item(item_of.first, item_of.second);
        ASSERT_TRUE(item) << item_of.first << " " << item_of.second;
        EXPECT_EQ(item->balance.euro, owing) << item_of.first << " " << item_of.second;
    }
    for (const Live& document : gone)
        EXPECT_FALSE(open_item(document.party, document.item)) << "deleted: " << document.item;
    for (std::string_view party_code : {"C00001", "C00002", "C00003", "F00001", "F00002", "F00003"})
        EXPECT_EQ(party(party_code).open_items_exposure.euro, exposure[std::string(party_code)])
            << party_code;

    // Four expected tables are built from the rows left: debit and credit by account code, the
    // latest row date by account, and the VAT and number of documents by party. They are compared
    // with figures that the program kept up step by step.
    std::map<std::string, std::pair<Amount, Amount>> expected;
    std::map<std::string, DayNumber> latest;
    std::map<std::string, Amount> vat_of;
    std::map<std::string, int> documents;
    auto add_rows = [&](int32_t id) {
        for (const JournalRow& row : stored(id).rows) {
            expected[row.debit_account.str()].first += row.debit_amount;
            expected[row.credit_account.str()].second += row.credit_amount;
            for (const auto* account : {&row.debit_account, &row.credit_account})
                if (latest[account->str()].count() < row.registration_date.count())
                    latest[account->str()] = row.registration_date;
            // The two flags are read apart: VAT is summed from the rows flagged as VAT rows, while
            // a document is counted through the rows flagged for the party's totals. Counting VAT
            // rows would count a document once for each of its VAT lines.
            if (row.flags.has(JournalRow::Flags::vat_row))
                vat_of[row.party_code.str()] += row.vat;
            if (row.flags.has(JournalRow::Flags::in_party_vat_totals))
                ++documents[row.party_code.str()];
        }
    };
    for (const Live& entry : live) {
        add_rows(entry.id);
        if (int32_t collection = stored(entry.id).master.collection_entry_number)
            add_rows(collection);
    }
    // The mark for an empty side has collected amounts like an account, but there is no ledger
    // account to compare it with.
    expected.erase("#");
    for (std::string_view party_code : {"C00001", "C00002", "C00003", "F00001", "F00002", "F00003"}) {
        std::string code_text(party_code);
        auto [debit, credit] = expected[code_text];
        CustomerSupplier figures = party(party_code);
        EXPECT_EQ(figures.year_totals(0).debit, debit) << party_code;
        EXPECT_EQ(figures.year_totals(0).credit, credit) << party_code;
        EXPECT_EQ(figures.year_totals(0).balance, debit - credit) << party_code;
        EXPECT_EQ(figures.year_totals(0).last_date, latest[code_text]) << party_code;
        EXPECT_EQ(figures.vat_totals[0].vat, vat_of[code_text]) << party_code;
        EXPECT_EQ(figures.vat_totals[0].document_count, documents[code_text]) << party_code;
        // Rows name the party and never add to its summary account in this sum, so the party's
        // totals are carried over by hand. Its own code is then erased, which leaves only ledger
        // accounts for the loop that follows.
        std::string summary(party_code.front() == 'C' ? customers : suppliers);
        expected[summary].first += debit;
        expected[summary].second += credit;
        expected.erase(code_text);
    }
    for (const auto& [account_code, sides] : expected) {
        BalanceLine line = account(account_code).year_totals(0);
        EXPECT_EQ(line.debit, sides.first) << account_code;
        EXPECT_EQ(line.credit, sides.second) << account_code;
    }
    for (std::string_view sub_account : {sales, costs, bank, cash})
        EXPECT_EQ(account(sub_account).year_totals(0).last_date, latest[std::string(sub_account)])
            << sub_account;
    int32_t protocols = 0;
    for (const Live& entry : live)
        if (stored(entry.id).master.vat_register_code == "01")
            protocols = std::max(protocols, +stored(entry.id).master.vat_protocol);
    // Equality cannot be asked for: deleting the entry that held the counter lowers it by one
    // only, so it may stay above the highest protocol in use. It must not fall below it, or a
    // number would be given twice.
    EXPECT_GE(+vat_register("01").last_protocol, protocols);
}

// A posting knows the dates of the rows its entries add; whatever else moves
// the rows between two entries, the next one finds its accounts' latest row.
TEST_F(JournalEntries, ALastDateIsTheLatestRowsWhateverMovedTheRowsBetweenEntries)
{
    int number = 0;
    auto sale = [&](DayNumber date) {
        return post(
            vat_document("FV", "C00001", date, std::to_string(++number), {{sales, "100", "22", "22"}}));
    };
    auto date_party_row = [](int32_t entry, DayNumber date) {
        struct
        {
            int32_t master;
            int16_t number;
        } key{entry, 1}; // the party's row
        // The key's length is the sum of its two fields, 6 bytes, and not the size of the struct,
        // which the compiler may pad to 8. The padding bytes would not belong to the key.
        int32_t id = VDXKey2RecID(JournalRow::tag, 1, &key, sizeof key.master + sizeof key.number);
        ASSERT_GT(id, 0);
        JournalRow row{};
        ASSERT_EQ(VDXGetRecordFromRecID(JournalRow::tag, id, &row, sizeof row), 0);
        row.registration_date = date;
        ASSERT_GT(db::put(row, id), 0);
    };
    // Entries of the 10th and 12th come first. The sale that follows each step is dated the 11th,
    // so a later expected date can come only from the rows already there.
    sale(jan(10));
    int32_t latest = sale(jan(12));
    struct Step
    {
        const char* what;
        std::function<void()> change;
        DayNumber expected;
    };
    for (const Step& step : std::initializer_list<Step>{
             {"a row's date edited", [&] { date_party_row(latest, jan(25)); }, jan(25)},
             {"another client's edit",
              [&] {
                  // The thread logs in and chooses the company for itself, acting as a second
                  // client, and is joined before the next sale. The date moves back from the 25th
                  // to the 13th, so keeping the highest date seen would fail.
                  std::thread([&] {
                      ASSERT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
                      ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
                      date_party_row(latest, jan(13));
                      EXPECT_EQ(VDXLogout(), 0);
                  }).join();
              },
              jan(13)},
             {"an undone entry",
              [&] {
                  db::Transaction outer;
                  {
                      // The inner transaction ends without a commit, which undoes the sale of the
                      // 28th, while the outer one goes on and commits. The 28th must then be
                      // forgotten.
                      db::Transaction inner;
                      sale(jan(28));
                  }
                  EXPECT_EQ(outer.commit(), 0);
              },
              jan(13)},
             {"a deleted entry", [&] { ASSERT_EQ(VDXDeleteArc(JournalEntry::tag, latest), 0); }, jan(11)},
         }) {
        step.change();
        sale(jan(11));
        EXPECT_EQ(party("C00001").year_totals(0).last_date, step.expected) << step.what;
    }
}

// Whatever else wrote the accounts and parties or undid a write between two
// entries of a load, the next entry adds onto their figures as they stand.
TEST_F(JournalEntries, AnEntryAddsOntoTheBalancesAsTheyStandWhateverWroteThemBetweenEntries)
{
    FixedCodes fixed{};
    ASSERT_EQ(VDXGetRecordFromRecID(FixedCodes::tag, 1, &fixed, sizeof fixed), 0);
    std::string first = fixed.customer_summary_accounts[0].str(),
                second = fixed.customer_summary_accounts[1].str();
    // If the two accounts were the same, moving the party between them would change nothing and
    // the test would prove nothing.
    ASSERT_NE(first, second);
    int32_t moved = add_party("C00004", 1);
    add_party("C00005", 2);
    int number = 0;
    std::map<std::string, Amount> owed; // by party, as the sales that stayed leave it
    Amount sold;
    auto sale = [&](std::string_view party_code) {
        // The sums kept beside each post are the expected figures: 100 of revenue and 122 owed by
        // the party for each sale that stays.
        post(vat_document("FV", party_code, jan(10), std::to_string(++number), {{sales, "100", "22", "22"}}));
        owed[std::string(party_code)] += eur("122");
        sold += eur("100");
    };
    auto move_to_second = [&] {
        db::CardOf<CustomerSupplier> party;
        ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, moved, &party.master, sizeof party.master), 0);
        // Positions count from 1, so 2 is the second entry of the table read above. Updating the
        // party must carry its balance of 122 from the first summary account to the second.
        party.master.summary_account_position = 2;
        ASSERT_EQ(update(party, moved), 0);
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    db::Transaction load; // one transaction, as a load runs
    sale("C00005");
    sale("C00004");
    for (const Step& step : std::initializer_list<Step>{
             {"a party moved to another summary account", move_to_second},
             {"an undone entry",
              [&] {
                  db::Transaction inner;
                  sale("C00004");
                  sale("C00005");
                  // The helper has already counted both sales, so their amounts are taken off
                  // again by hand, as the transaction around them is about to be undone.
                  owed["C00004"] -= eur("122");
                  owed["C00005"] -= eur("122");
                  sold -= eur("200");
              }},
             {"a refused entry",
              [&] {
                  // The refusal happens inside the load's transaction, which must remain usable:
                  // the sales that follow are posted and committed with the rest.
                  VatCard refused = vat_document("FV", "C00005", jan(10), "x", {{sales, "100", "22", "22"}});
                  refused.rows[0].vat_code.assign_cut("XX");
                  EXPECT_EQ(add(refused), msg::table_code_not_found);
              }},
         }) {
        step.change();
        sale("C00004");
        sale("C00005");
        // After the move each party owes 244, so the second summary account holds 488 and the
        // first is back at zero. Each later step adds one sale per party, to 366 and then 488,
        // whatever was undone or refused in between.
        Amount both = owed["C00004"] + owed["C00005"];
        EXPECT_EQ(totals("C00004"), (Totals{owed["C00004"], eur("0")})) << step.what;
        EXPECT_EQ(totals("C00005"), (Totals{owed["C00005"], eur("0")})) << step.what;
        EXPECT_EQ(totals(second), (Totals{both, eur("0")})) << step.what;
        EXPECT_EQ(totals(first), (Totals{eur("0"), eur("0")})) << step.what;
        EXPECT_EQ(totals(sales), (Totals{eur("0"), sold})) << step.what;
    }
    EXPECT_EQ(load.commit(), 0);
    EXPECT_EQ(totals("C00004"), (Totals{owed["C00004"], eur("0")})) << "committed";
}

// Entries find their accounts where the code was found before: whatever took
// the code away between entries, the next one posts to the account that has it now.
TEST_F(JournalEntries, AnEntryPostsToTheAccountThatNowHasItsCode)
{
    auto add_account = [](std::string_view text) {
        db::CardOf<LedgerAccount> card;
        card.master.code.assign_cut(text);
        card.master.description.assign_cut("Ricavi " + std::string(text));
        card.master.level = LedgerAccount::Level::sub_account;
        Result id = db::add_card(card);
        // This lambda returns a value, so it must use the check that carries on; the fatal one
        // returns without a value and would not compile here.
        EXPECT_GT(id, 0) << text;
        return int32_t{id};
    };
    int number = 0;
    auto sale = [&](std::string_view revenue) {
        return add(
            vat_document("FV", "C00001", jan(10), std::to_string(++number), {{revenue, "100", "22", "22"}}));
    };
    constexpr std::string_view moved_away = "08.01.788";
    struct Step
    {
        const char* what;
        std::string_view revenue, other;        // the code taken away and given again, and another account's
        std::function<void(int32_t)> take_code; // from the account of this id, as a raw write does
    };
    db::Transaction load; // one transaction, as a load runs
    for (const Step& step : std::initializer_list<Step>{
             {"killed", "08.01.777", "08.01.776",
              [](int32_t id) { ASSERT_EQ(VDXKillArchFromRecID(LedgerAccount::tag, id), 0); }},
             {"given another code", "08.01.787", "08.01.786",
              [&](int32_t id) {
                  LedgerAccount account{};
                  ASSERT_EQ(VDXGetRecordFromRecID(LedgerAccount::tag, id, &account, sizeof account), 0);
                  account.code.assign_cut(moved_away);
                  ASSERT_GT(db::put(account, id), 0);
              }},
         }) {
        int32_t first = add_account(step.revenue);
        ASSERT_GT(sale(step.revenue), 0) << step.what;
        // The first sale has just found the account by its code. The code is now taken away by a
        // raw write that does not pass through the rules for accounts, so a remembered id would
        // point to a missing or renamed account.
        step.take_code(first);
        add_account(step.other); // the code's next account takes another id
        int32_t now = add_account(step.revenue);
        ASSERT_NE(now, first) << step.what;
        ASSERT_GT(sale(step.revenue), 0) << step.what;
        EXPECT_EQ(account(step.revenue).header.id, now) << step.what;
        // Exactly 100: the second sale alone. The first sale's 100 stays with the account that had
        // the code then, so 200 here would mean that the balances were mixed.
        EXPECT_EQ(totals(step.revenue), (Totals{eur("0"), eur("100")})) << step.what;
    }
    EXPECT_EQ(totals(moved_away), (Totals{eur("0"), eur("100")})) << "the account that gave its code up";
    EXPECT_EQ(load.commit(), 0);
}

// Entries read a VAT code once for many; its rate as it now stands is what the next takings use.
TEST_F(JournalEntries, TakingsUseTheVatRateAsItStandsWhateverChangedItBetweenEntries)
{
    auto set_rate = [](std::string_view rate) {
        auto found = db::find<VatCode>(1, key_of(code<4>("22")));
        ASSERT_TRUE(found);
        VatCode vat = *found;
        vat.rate = Percent::from_text(rate, 2);
        ASSERT_GT(db::put(vat, vat.header.id), 0);
    };
    // This local name hides the account constant above it. The second row is the revenue row, the
    // one that carries taxable and VAT, so its VAT shows which rate was used.
    auto takings_vat = [&] {
        int32_t id = post(takings(jan(17), {{sales, "110", "22", ""}}));
        return stored(id).rows.at(1).vat.text();
    };
    // The gross amount stays at 110: at 22 % it holds 19,84 of VAT, at 10 % exactly 10,00 and at 4
    // % it holds 4,23, so each figure tells the rates apart.
    EXPECT_EQ(takings_vat(), "19,84");
    set_rate("10");
    EXPECT_EQ(takings_vat(), "10,00") << "a rate edited";
    {
        db::Transaction undone;
        set_rate("4");
        // Inside the transaction the new rate already counts, although it is never committed.
        // After the closing brace both the rate and this entry are undone, and the next takings
        // must be back at 10 %.
        EXPECT_EQ(takings_vat(), "4,23");
    }
    EXPECT_EQ(takings_vat(), "10,00") << "a rate undone with its transaction";
}

// A company that gives up its own causals reads the shared ones from its next entry on.
TEST_F(JournalEntries, AnEntryReadsTheCausalsOfTheSetTheCompanyNowUses)
{
    auto set_sharing = [](uint16_t sharing) {
        SystemStatus status{};
        ASSERT_EQ(VDXGetRecordFromRecID(SystemStatus::tag, 1, &status, sizeof status), 0);
        status.per_company_archives.set_bits(sharing);
        // The put answers the id of the record written, which is 1 for the status record.
        ASSERT_EQ(VDXPutRecordFromRecID(SystemStatus::tag, 1, &status, sizeof status), 1);
    };
    auto sale = [](std::string_view number) {
        return vat_document("OWN", "C00001", jan(10), number, {{sales, "100", "22", "22"}});
    };
    using Items = AccountingCausal::OpenItemManagement;
    add_causal_like("FV", "OWN", Items::none); // shared: no open items
    auto own_accounts = static_cast<uint16_t>(SystemStatus::PerCompanyArchives::own_accounts);
    set_sharing(own_accounts);
    // The lookup runs after the switch, so it finds the company's own copy of the causal. Only the
    // copy is changed; from here on the same code means two different behaviours, depending on the
    // set in use.
    auto copy = db::find<AccountingCausal>(1, key_of(code<4>("OWN")));
    ASSERT_TRUE(copy);
    AccountingCausal causal = *copy;
    causal.open_item_management = Items::new_item; // the company's own makes them
    ASSERT_GT(db::put(causal, causal.header.id), 0);
    int32_t own = post(sale("7"));
    ASSERT_TRUE(open_item("C00001", "257"));
    ASSERT_EQ(VDXDeleteArc(JournalEntry::tag, own), 0); // sharing may change once nothing is posted
    set_sharing(0);
    // Back on the shared set, the same code must again open no item. An item 258 would show that
    // the company's causal was still remembered from the entry before.
    post(sale("8"));
    EXPECT_FALSE(open_item("C00001", "258")) << "the shared causal makes no open item";
}

// The kept dates of a year's accounts, many more than the table starts with.
TEST(LatestRowDates, EveryAccountAndYearKeptIsFoundWithItsDate)
{
    db::LatestRowDates dates;
    auto key = [](int n, int16_t year) { return db::LatestRowDates::Key{code<10>(std::to_string(n)), year}; };
    // That makes 6000 keys. The date is the account number plus the year, so the two years of one
    // account differ by a day and a lookup that ignored the year would be caught.
    for (int n = 0; n < 3000; ++n)
        for (int16_t year : {0, 1})
            dates.keep(key(n, year), DayNumber(uint16_t(n + year)));
    // Keeping a key a second time replaces its date: account 7 in year 1 held day 8 and must now
    // answer the 1st of January, with its neighbours unchanged.
    dates.keep(key(7, 1), jan(1));
    for (int n = 0; n < 3000; ++n)
        for (int16_t year : {0, 1}) {
            DayNumber* kept = dates.find(key(n, year));
            ASSERT_TRUE(kept) << n << " " << year;
            EXPECT_EQ(*kept, n == 7 && year == 1 ? jan(1) : DayNumber(uint16_t(n + year))) << n;
        }
    EXPECT_FALSE(dates.find(key(3000, 0))) << "never kept";
    EXPECT_FALSE(dates.find(key(5, 2))) << "another year";
}

// What is refused leaves nothing behind: no entry, no balance, no counter.
TEST_F(JournalEntries, ARefusedEntryLeavesNothing)
{
    VatCard unbalanced = vat_document("FV", "C00001", jan(10), "1", {{sales, "1000", "22", "220"}});
    unbalanced.rows[0].vat_code.assign_cut("XX");
    EXPECT_EQ(db::add_card(unbalanced), msg::table_code_not_found);
    // 100 in debit against 90 in credit. Each row fills one side only, so the rows are valid one
    // by one and only the sum over the whole entry shows the difference.
    GeneralCard uneven = general_entry("GIRO", jan(10), {{bank, "#", "100"}, {"#", cash, "90"}});
    EXPECT_EQ(db::add_card(uneven), msg::entry_not_balanced);
    DBStatus entries{};
    ASSERT_EQ(VDXGetDBStatus(JournalEntry::tag, 0, &entries), 0);
    EXPECT_EQ(entries.records, 0);
    EXPECT_EQ(totals("C00001"), (Totals{"0,00", "0,00"}));
    EXPECT_EQ(+vat_register("01").last_protocol, 0);
    // The date of the last registration is checked too, since it would otherwise advance to a day
    // on which nothing was posted.
    EXPECT_EQ(status().last_registration_date, DayNumber{});
}

// Nine of the largest amounts a field takes would wrap the bank's balance round
// to a few euro: the entry that no longer fits is refused whole, and so is every
// one after it.
TEST_F(JournalEntries, AnEntryThatWouldWrapABalanceIsRefused)
{
    // A small entry comes first, so that the later refusals can be seen to leave an existing
    // balance intact.
    post(general_entry("GIRO", jan(9), {{bank, "#", "205"}, {"#", cash, "205"}}));
    const std::string_view largest = "99999999999999,99";
    int posted = 0, refused = 0;
    for (int n = 0; n < 9; ++n) {
        Result id = add(general_entry("GIRO", jan(10), {{bank, "#", largest}, {"#", cash, largest}}));
        // Once one entry has been refused, a later success also falls into the other branch and
        // fails there, as a positive id is not the expected error. The balance must not appear to
        // have room again.
        if (id > 0 && refused == 0)
            ++posted;
        else
            EXPECT_EQ(id, msg::amount_too_large) << "entry " << n + 1;
        refused += id > 0 ? 0 : 1;
    }
    EXPECT_EQ(posted, 3);
    // The expected balance is 205 plus three times the largest amount, 300000000000204,97. It is
    // added up from the count of entries accepted, so bank and cash must agree with exactly those
    // and hold nothing of the six refused.
    Amount expected = eur("205");
    for (int n = 0; n < posted; ++n)
        expected += eur(largest);
    EXPECT_EQ(totals(bank), (Totals{expected, eur("0")}));
    EXPECT_EQ(totals(cash), (Totals{eur("0"), expected}));
    DBStatus entries{};
    ASSERT_EQ(VDXGetDBStatus(JournalEntry::tag, 0, &entries), 0);
    EXPECT_EQ(entries.records, 1 + posted);
}

} // namespace
} // namespace velto::testing
