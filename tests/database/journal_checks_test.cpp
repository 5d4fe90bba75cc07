/*
 * Drives journal entries through adding, changing and deleting, and checks both the refusal codes
 * and what a successful change leaves in other records. Cards are built in memory, sometimes
 * edited, then sent to the database, after which stored cards, totals, open items and the status
 * are read back. Closed dates, accounts and currencies are set by rewriting stored records between
 * those calls. Steps within a test build on one another: a closing date set early still applies to
 * the later entries, so their dates and order decide which check answers.
 */
#include "journal_fixture.h"
#include "records/company.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/fee_or_payment.h"
#include "records/fixed_codes.h"
#include "records/withholding_payment_row.h"
#include "resources/shell/accounting_messages.h"
#include "resources/shell/messages.h"

#include <functional>

namespace velto::testing {
namespace {

constexpr std::string_view sales = "08.01.001", bank = "03.02.001", cash = "03.01.001";

// Adds the two parties most tests post to: C00001, which a sale accepts, and F00001, which a sale
// refuses as a supplier.
class JournalChecks : public JournalTest
{
protected:
    void SetUp() override
    {
        JournalTest::SetUp();
        add_party("C00001", 1);
        add_party("F00001", 6);
    }
    // Reads the whole record, lets the caller edit it and writes it back under the same id, so
    // fields the edit does not touch survive. A put with a real id returns that id, whereas the
    // tests pass 0 to add a record. A failed assertion leaves this function but not the test that
    // called it.
    template <typename R, typename Change>
    void change(int32_t id, Change edit)
    {
        R record{};
        ASSERT_EQ(VDXGetRecordFromRecID(R::tag, id, &record, sizeof record), 0);
        edit(record);
        ASSERT_EQ(VDXPutRecordFromRecID(R::tag, id, &record, sizeof record), id);
    }
    void change_status(std::function<void(SystemStatus&)> edit) { change<SystemStatus>(1, edit); }
    // A sale dated 10 January with 100 taxable and 22 VAT, so the party owes 122. Its open item
    // has the reference 251, which the collections below use.
    static VatCard sale(std::string_view party = "C00001")
    {
        return vat_document("FV", party, jan(10), "1", {{sales, "100", "22", "22"}});
    }
};

// The attempt is held as a function so that the card is sent when the loop reaches it, not while
// the table is being built.
struct Refusal
{
    const char* what;
    Result code;
    std::function<Result()> attempt;
};

template <typename Card, typename Edit>
std::function<Result()> adding(Card card, Edit edit)
{
    // The lambda owns copies of the card and the edit, and is mutable because the edit changes its
    // card. The edit runs at each call, so a second call would edit an already edited card.
    return [card, edit]() mutable {
        edit(card);
        return db::add_card(card);
    };
}

template <typename Card>
std::function<Result()> adding(Card card)
{
    return adding(card, [](Card&) {});
}

TEST_F(JournalChecks, WhatAnEntryToBeWrittenMustBe)
{
    auto general = [](std::vector<GeneralLine> lines, std::string_view causal = "GIRO") {
        return general_entry(causal, jan(10), std::move(lines));
    };
    // A line names the debit account, the credit account and the amount, and # leaves a side
    // without an account. So the unbalanced case debits the bank with 10 and credits cash with 9.
    // The expected code also depends on which check runs first, so each card should break just the
    // rule it is named for; a second error could bring back another code.
    const Refusal refusals[] = {
        {"no such causal", msg::causal_unfit, adding(general({{bank, cash, "10"}}, "ZZZZ"))},
        {"a VAT causal on a general entry", msg::causal_unfit, adding(general({{bank, cash, "10"}}, "FV"))},
        {"a purchase in a sales register", msg::causal_unfit,
         adding(vat_document("FA", "F00001", jan(10), "1", {{"07.01.001", "100", "22", "22"}}),
                [](VatCard& c) { c.master.vat_register_code.assign_cut("01"); })},
        {"split payment on a purchase", msg::causal_unfit,
         adding(vat_document("FA", "F00001", jan(10), "1", {{"07.01.001", "100", "22", "22"}}),
                [](VatCard& c) { c.master.vat_management = 10; })},
        {"a collection causal that is no general one", msg::causal_unfit,
         adding(sale(), [](VatCard& c) { c.master.collection_causal_code.assign_cut("FA"); })},
        {"a mirror that opens an item", msg::causal_manages_items,
         adding(vat_document("FV", "C99901", jan(10), "1", {{"C99901", "100", "22", "22"}}))},
        {"the previous year while one is open", msg::previous_year_closed,
         adding(sale(), [](VatCard& c) { c.master.flags = 0x1; })},
        {"before the fiscal year", msg::registration_before_fiscal_year,
         adding(general({{bank, cash, "10"}}),
                [](GeneralCard& c) { c.master.registration_date = jan(31, 2024); })},
        {"no such register", msg::table_code_not_found,
         adding(sale(), [](VatCard& c) { c.master.vat_register_code.assign_cut("99"); })},
        {"no such VAT code", msg::table_code_not_found,
         adding(sale(), [](VatCard& c) { c.rows[0].vat_code.assign_cut("XX"); })},
        {"neither the VAT year nor the next", msg::registration_outside_working_years,
         adding(sale(), [](VatCard& c) { c.master.registration_date = jan(10, 2027); })},
        {"no party", msg::party_required, adding(sale(""))},
        {"a supplier on a sale", msg::party_wrong_side, adding(sale("F00001"))},
        {"no rows", msg::entry_without_rows, adding(general({}))},
        {"a blank account", msg::account_not_postable, adding(general({{"", cash, "10"}}))},
        {"an amount on no account", msg::account_not_postable,
         adding(general({{bank, cash, "10"}}),
                [](GeneralCard& c) { c.rows[0].debit_account.assign_cut("#"); })},
        {"a summary account", msg::summary_account_posted, adding(general({{"02.01.001", cash, "10"}}))},
        {"an account, not a sub-account", msg::account_not_postable,
         adding(general({{"03.01", cash, "10"}}))},
        {"no such sub-account", msg::code_not_found, adding(general({{"03.01.999", cash, "10"}}))},
        {"no such party", msg::code_not_found, adding(general({{"C09999", cash, "10"}}))},
        {"a party as a sale's counter account", msg::not_a_ledger_account,
         adding(sale(), [](VatCard& c) { c.rows[0].counter_account.assign_cut("F00001"); })},
        {"a row without VAT code", msg::vat_code_missing,
         adding(sale(), [](VatCard& c) { c.rows[0].vat_code.clear(); })},
        {"debits and credits differ", msg::entry_not_balanced,
         adding(general({{bank, "#", "10"}, {"#", cash, "9"}}))},
        {"two parties in a row that moves an item", msg::party_rows_unfit,
         adding(general({{"F00001", "C00001", "10"}}, "INC"))},
        {"deferred VAT falling due that does not exist", msg::code_not_found,
         adding(general({{bank, "C00001", "10"}}, "IPC"),
                [](GeneralCard& c) { c.master.deferred_vat_number = 77; })},
        {"a generated entry sent by a client", msg::entry_generated,
         adding(general({{bank, cash, "10"}}), [](GeneralCard& c) { c.master.flags = 0x8000; })},
    };
    // A failed expectation lets the loop go on, so one run reports every case that differs, by its
    // description.
    for (const Refusal& refusal : refusals)
        EXPECT_EQ(refusal.attempt(), refusal.code) << refusal.what;
    // The refused cards must leave nothing behind, not even an entry written before a later check
    // failed.
    DBStatus entries{};
    ASSERT_EQ(VDXGetDBStatus(JournalEntry::tag, 0, &entries), 0);
    EXPECT_EQ(entries.records, 0);
}

TEST_F(JournalChecks, TheChecksWhileTypingWaitForTheSave)
{
    // With false as the last argument a party or rows not yet entered are let through. The same
    // card checked with the default arguments, as for a save, is refused.
    EXPECT_EQ(db::check_card(sale(""), db::CheckFor::new_card, 0, false), 0) << "the party comes later";
    EXPECT_EQ(db::check_card(sale(""), db::CheckFor::new_card), msg::party_required);
    GeneralCard empty = general_entry("GIRO", jan(10), {});
    EXPECT_EQ(db::check_card(empty, db::CheckFor::new_card, 0, false), 0) << "the rows come later";
    EXPECT_EQ(db::check_card(empty, db::CheckFor::new_card), msg::entry_without_rows);
}

TEST_F(JournalChecks, TheCompanysClosedDatesRefuseNewEntries)
{
    // The dates rise from step to step so that each refusal has one cause. An entry on the closing
    // date itself is already refused: the journal is printed up to 5 January and the entry is
    // dated the 5th.
    change_status([](SystemStatus& s) { s.journal_printed_date = jan(5); });
    EXPECT_EQ(add(general_entry("GIRO", jan(5), {{bank, cash, "10"}})), msg::registration_in_printed_journal);
    // 8 January lies after the printed journal, so the settlement is what refuses this document.
    change_status([](SystemStatus& s) { s.last_vat_settlement_date = jan(8); });
    EXPECT_EQ(add(vat_document("FV", "C00001", jan(8), "1", {{sales, "100", "22", "22"}})),
              msg::vat_period_settled);
    // The register is found by its code because its record id is not known here; the found header
    // supplies the id for the change.
    auto book = db::find<VatRegister>(1, key_of(code<2>("01")));
    ASSERT_TRUE(book);
    change<VatRegister>(book->header.id, [](VatRegister& r) { r.last_printed_date = jan(9); });
    EXPECT_EQ(add(vat_document("FV", "C00001", jan(9), "1", {{sales, "100", "22", "22"}})),
              msg::register_printed)
        << "on or before the register's final print";
    // 12 January is later than the three closing dates set above, which leaves the cleared account
    // as the reason for the refusal.
    change<FixedCodes>(1, [](FixedCodes& f) { f.sales_vat_account.clear(); });
    EXPECT_EQ(add(vat_document("FV", "C00001", jan(12), "1", {{sales, "100", "22", "22"}})),
              msg::journal_window_closed)
        << "the sales VAT account is missing";
}

// A stored entry that changes or goes.
TEST_F(JournalChecks, WhatKeepsAStoredEntryAsItIs)
{
    // The three entries fall on 10, 11 and 12 January, so the closing dates set further down can
    // catch one and spare the next.
    int32_t sold = post(sale());
    int32_t paid = post(general_entry("INC", jan(11), {{bank, "C00001", "10", "251"}}));
    int32_t deferred = post(vat_document("FVDI", "C00001", jan(12), "2", {{sales, "100", "22", "22"}}));
    // Each update keeps the entry's date and changes its nature: a VAT document to a general
    // entry, a causal that moves items to one that does not, a deferred-VAT causal to a plain one.
    EXPECT_EQ(update(general_entry("GIRO", jan(11), {{bank, cash, "10"}}), sold), msg::causal_unfit)
        << "the kind of entry";
    EXPECT_EQ(update(general_entry("GIRO", jan(11), {{bank, "C00001", "10"}}), paid),
              msg::item_handling_changed);
    EXPECT_EQ(update(vat_document("FV", "C00001", jan(12), "2", {{sales, "100", "22", "22"}}), deferred),
              msg::deferred_vat_changed);
    // The settlement on the 10th reaches the sale of that day. The collection of the 11th is
    // outside it as well as being a general entry.
    change_status([](SystemStatus& s) { s.last_vat_settlement_date = jan(10); });
    EXPECT_EQ(VDXDeleteArc(JournalEntry::tag, sold), msg::vat_period_settled);
    EXPECT_EQ(VDXDeleteArc(JournalEntry::tag, paid), 0) << "a general entry has no VAT period";
    // The last entry is dated the 12th, after the settlement of the 10th, so the printed journal
    // is what holds it. Both the question before a delete and the delete itself must give the same
    // answer.
    change_status([](SystemStatus& s) { s.journal_printed_date = jan(12); });
    EXPECT_EQ(VDXAskDelete(JournalEntry::tag, deferred), msg::entry_in_printed_journal)
        << "refused before the user is asked to confirm";
    EXPECT_EQ(VDXDeleteArc(JournalEntry::tag, deferred), msg::entry_in_printed_journal);

    // Dated 20 January, this entry lies past both closing dates, so its own date does not prevent
    // its deletion.
    int32_t collected = post(general_entry("IPC", jan(20), {{bank, "C00001", "10", "252"}}));
    DeferredVatRow due{};
    due.master_id = 1;
    // This link is what ties the due VAT to the collection. The row falls due on 10 January,
    // inside the settled period, and that is enough to keep the entry dated the 20th.
    due.journal_entry_number = collected;
    due.payable_date = jan(10);
    ASSERT_GT(VDXPutRecordFromRecID(DeferredVatRow::tag, 0, &due, sizeof due), 0);
    EXPECT_EQ(VDXDeleteArc(JournalEntry::tag, collected), msg::vat_period_settled)
        << "the VAT it made fall due is settled";
}

// A VAT document with a collection causal is collected at once by an entry of
// its own, which lives and goes with it.
TEST_F(JournalChecks, ACollectionCausalBringsItsCollectionEntry)
{
    VatCard paid_at_once = sale();
    paid_at_once.master.collection_causal_code.assign_cut("INCC");
    int32_t id = post(paid_at_once);
    int32_t collection = stored(id).master.collection_entry_number;
    // The document stores the number of its collection entry, which is how the tests get from one
    // to the other.
    ASSERT_EQ(collection, id + 1) << "next in number";
    StoredCard collected = stored(collection);
    EXPECT_TRUE(collected.master.flags.has(JournalEntry::Flags::generated));
    EXPECT_EQ(collected.master.causal_code, "INCC");
    ASSERT_EQ(collected.rows.size(), 1u);
    // The whole document is collected, 100 + 22 = 122, with cash on the debit side and the party
    // on the credit side.
    EXPECT_EQ(row_text(collected.rows[0]), "03.01.001 / C00001 122,00 0x2");
    EXPECT_EQ(collected.rows[0].open_item_reference, "251");
    // The sale debits the party with 122 and the collection credits the same 122, so both totals
    // grow while the open item ends at zero.
    EXPECT_EQ(totals("C00001"), (Totals{"122", "122"}));
    EXPECT_EQ(totals(cash), (Totals{"122", "0"}));
    ASSERT_TRUE(open_item("C00001", "251"));
    EXPECT_TRUE(open_item("C00001", "251")->balance.euro.is_zero()) << "paid at once";

    // The collection cannot be deleted by itself; it goes when its document goes, as the end of
    // this test shows.
    EXPECT_EQ(VDXDeleteArc(JournalEntry::tag, collection), msg::entry_generated);
    // The new total is 200 + 44 = 244. Cash must then show 244 and not 122 + 244 = 366, so the old
    // collection's amounts are taken back before the new ones count.
    paid_at_once.rows[0].taxable = eur("200");
    paid_at_once.rows[0].vat = eur("44");
    ASSERT_EQ(db::update_card(paid_at_once, id), 0);
    EXPECT_EQ(stored(id).master.collection_entry_number, collection) << "it keeps its number";
    EXPECT_EQ(row_text(stored(collection).rows[0]), "03.01.001 / C00001 244,00 0x2");
    EXPECT_EQ(totals(cash), (Totals{"244", "0"}));

    // Deleting the document must remove both entries and bring the totals back to zero. Had the
    // collection stayed, cash would still show 244.
    ASSERT_EQ(VDXDeleteArc(JournalEntry::tag, id), 0);
    JournalEntry gone{};
    EXPECT_EQ(VDXGetRecordFromRecID(JournalEntry::tag, collection, &gone, sizeof gone), db::no_record);
    EXPECT_EQ(totals("C00001"), (Totals{"0", "0"}));
    EXPECT_EQ(totals(cash), (Totals{"0", "0"}));
}

// Deferred VAT or cash accounting, paid at once: the collection makes all of
// the document's VAT fall due, and follows it when the VAT changes.
TEST_F(JournalChecks, ACollectionTakesAllOfTheDocumentsDeferredVat)
{
    for (std::string_view causal : {"FVDI", "FVPC"}) {
        // The causal doubles as the document number, giving the two rounds different documents.
        VatCard paid_at_once = vat_document(causal, "C00001", jan(10), causal, {{sales, "100", "22", "22"}});
        paid_at_once.master.collection_causal_code.assign_cut("INCC");
        int32_t id = post(paid_at_once);
        // Looks the record up afresh at each call, with the raw bytes of the document's id as the
        // key, so it shows the state after the latest update or delete. The id is captured by
        // reference and must outlive the lambda.
        auto deferred_of = [&] {
            return db::find<DeferredVat>(DeferredVat::by_journal_entry_number.number,
                                         {reinterpret_cast<const unsigned char*>(&id), sizeof id});
        };
        // The balance is the VAT less what has fallen due: 22 - 22 = 0, and 44 - 44 = 0 after the
        // update. Requiring exactly one row shows that the update replaces the amount instead of
        // adding a second row. A failed assertion in here ends the lambda, not the loop around it.
        auto expect_all_due = [&](std::string_view vat) {
            auto found = deferred_of();
            ASSERT_TRUE(found) << causal;
            auto deferred = db::read_card<DeferredVat, DeferredVatRow>(found->header.id);
            ASSERT_TRUE(deferred);
            EXPECT_EQ(deferred.card->master.vat.euro, eur(vat)) << causal;
            EXPECT_TRUE(deferred.card->master.balance.euro.is_zero()) << causal << ": nothing left deferred";
            ASSERT_EQ(deferred.card->rows.size(), 1u) << causal;
            EXPECT_EQ(deferred.card->rows[0].vat.euro, eur(vat)) << causal;
            EXPECT_EQ(+deferred.card->rows[0].journal_entry_number,
                      +stored(id).master.collection_entry_number);
        };
        expect_all_due("22");
        paid_at_once.rows[0].taxable = eur("200");
        paid_at_once.rows[0].vat = eur("44");
        ASSERT_EQ(db::update_card(paid_at_once, id), 0);
        expect_all_due("44");
        ASSERT_EQ(VDXDeleteArc(JournalEntry::tag, id), 0);
        EXPECT_FALSE(deferred_of()) << causal;
    }
}

// A previous year kept in lire: the collection takes the deferred VAT in that year's currency.
TEST_F(JournalChecks, APreviousYearsCollectionTakesItsDeferredVatInThatYearsCurrency)
{
    // An entry for the previous year is refused while one year is open, so the status has to open
    // two years first. The company's previous year must also start early enough to take in 10
    // January 2024.
    change_status([](SystemStatus& s) {
        s.flags.set(SystemStatus::Flags::two_years_open);
        s.previous_year_currency = static_cast<uint16_t>(business::Currency::lire);
        s.vat_year = 2024;
    });
    change<Company>(1, [](Company& c) { c.previous_year_start = jan(1, 2024); });
    VatCard paid_at_once =
        vat_document("FVDI", "C00001", jan(10, 2024), "1", {{sales, "100000", "22", "22000"}});
    // This flag places the entry in the previous year; the refusal table above sets the same bit
    // to get previous_year_closed.
    paid_at_once.master.flags = 0x1;
    paid_at_once.master.collection_causal_code.assign_cut("INCC");
    int32_t id = post(paid_at_once);
    // Two steps: the document gives the number of its collection entry, and that entry gives the
    // number of the deferred VAT it settles.
    JournalEntry collection = stored(stored(id).master.collection_entry_number).master;
    // 22000 is the VAT as typed on the document, in lire. A figure converted to euro would be far
    // smaller and fail here.
    EXPECT_EQ(collection.vat_falling_due, eur("22000")) << "the lire half";
    auto deferred = db::read_card<DeferredVat, DeferredVatRow>(collection.deferred_vat_number);
    ASSERT_TRUE(deferred);
    // Both halves are checked, because taking the VAT in one currency could leave a remainder in
    // the other.
    EXPECT_TRUE(deferred.card->master.balance.lire.is_zero());
    EXPECT_TRUE(deferred.card->master.balance.euro.is_zero());
}

// A mirror sale follows its causal and is collected by no one.
TEST_F(JournalChecks, AMirrorTakesItsCausalsRegimeAndNoCollection)
{
    VatCard mirror = vat_document("IRC", "C99901", jan(14), "R1", {{"C99901", "400", "22", "88"}});
    // The card asks for another VAT regime and for a collection; storing it must override the
    // first and ignore the second, without refusing the card.
    mirror.master.vat_management = 3;
    mirror.master.collection_causal_code.assign_cut("INCC");
    int32_t id = post(mirror);
    EXPECT_EQ(stored(id).master.vat_management, JournalEntry::VatManagement::normal);
    EXPECT_EQ(stored(id).master.collection_entry_number, 0);
    // Party and counter account are the same here, so one account gets 400 + 88 = 488 on the debit
    // side and 400 on the credit side. A collection would have added another 488 to the credit.
    EXPECT_EQ(totals("C99901"), (Totals{"488", "400"})) << "its own rows only";
}

// The opening causal's rows are also the opening nets.
TEST_F(JournalChecks, OpeningEntriesGiveTheOpeningNets)
{
    // The entry balances, 500 against 200 + 300. An opening net is debit less credit, so the bank
    // opens at 500 and the party at -200.
    post(general_entry("APE", jan(1),
                       {{bank, "#", "500"}, {"#", "C00001", "200"}, {"#", "09.01.001", "300"}}));
    EXPECT_EQ(account(bank).year_balances[0].opening_balance, eur("500"));
    EXPECT_EQ(party("C00001").year_balances[0].opening_balance, eur("-200"));
    EXPECT_TRUE(account("02.01.001").year_balances[0].opening_balance.is_zero())
        << "not for summary accounts";
    // A transfer in the same year moves the bank's totals but must leave its opening net at 500.
    post(general_entry("GIRO", jan(2), {{bank, cash, "50"}}));
    EXPECT_EQ(account(bank).year_balances[0].opening_balance, eur("500"));
}

} // namespace
} // namespace velto::testing

#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"

namespace velto::testing {
namespace {

// The status shows the open period's deferred VAT and takings to ventilate:
// after the last settlement, up to each register's last final print.
TEST_F(JournalChecks, TheStatusShowsTheOpenPeriodsVatFigures)
{
    auto takings_on = [](DayNumber date, std::string_view total) {
        db::CardOf<DailyTakingsEntry> card;
        fill_header(card, 5, "CORV", date);
        card.master.takings = eur(total);
        return card;
    };
    // The four dates lie on both sides of the limits set below. With a settlement on the 5th and a
    // print on the 15th, the 3rd is too early and the 20th too late, which leaves 610 + 40 = 650.
    post(takings_on(jan(3), "100"));
    post(takings_on(jan(10), "610"));
    post(takings_on(jan(14), "40"));
    post(takings_on(jan(20), "50"));
    // Written straight to the archive without a journal entry, so the figures below depend on this
    // record and its one row alone.
    DeferredVat deferred{};
    deferred.vat_date = jan(10);
    deferred.vat_register_code.assign_cut("01");
    deferred.vat_register_kind = DeferredVat::VatRegisterKind::sales;
    deferred.vat.euro = eur("220");
    int32_t master = VDXPutRecordFromRecID(DeferredVat::tag, 0, &deferred, sizeof deferred);
    ASSERT_GT(master, 0);
    DeferredVatRow due{};
    due.master_id = master;
    due.payable_date = jan(12);
    due.vat.euro = eur("110");
    ASSERT_GT(VDXPutRecordFromRecID(DeferredVatRow::tag, 0, &due, sizeof due), 0);
    EXPECT_TRUE(status().takings_to_ventilate.euro.is_zero()) << "no register printed yet";

    // The stored 999 must not show through: the status works this figure out when it is read.
    change_status([](SystemStatus& s) {
        s.last_vat_settlement_date = jan(5);
        s.takings_to_ventilate.euro = eur("999"); // counts for nothing
    });
    for (std::string_view code : {"01", "04"}) {
        // The loop variable hides the function template of the same name, hence the full
        // qualification.
        auto book = db::find<VatRegister>(1, key_of(::velto::testing::code<2>(code)));
        ASSERT_TRUE(book);
        change<VatRegister>(book->header.id, [](VatRegister& r) { r.last_printed_date = jan(15); });
    }
    SystemStatus shown = status();
    EXPECT_EQ(shown.takings_to_ventilate.euro, eur("650"));
    // The VAT registered on the 10th and the part due on the 12th both lie after the settlement
    // and within the print of register 01. As the record is of the sales kind, the purchase figure
    // stays at zero.
    EXPECT_EQ(shown.sales_deferred_vat_registered.euro, eur("220"));
    EXPECT_EQ(shown.sales_deferred_vat_due.euro, eur("110"));
    EXPECT_TRUE(shown.purchase_deferred_vat_registered.euro.is_zero());
    // Moving the print of register 04 to the 25th lets in the takings of the 20th: 650 + 50 = 700.
    auto ventilated = db::find<VatRegister>(1, key_of(::velto::testing::code<2>("04")));
    change<VatRegister>(ventilated->header.id, [](VatRegister& r) { r.last_printed_date = jan(25); });
    EXPECT_EQ(status().takings_to_ventilate.euro, eur("700")) << "worked out again after a change";
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// A withholding payment that goes leaves the fees it paid unpaid again.
TEST_F(JournalChecks, DeletingAPaymentLeavesItsFeesUnpaid)
{
    // The fee comes first because the payment's row refers to it by id.
    FeeOrPayment fee{};
    fee.kind = FeeOrPayment::Kind::fee;
    int32_t fee_id = VDXPutRecordFromRecID(FeeOrPayment::tag, 0, &fee, sizeof fee);
    ASSERT_GT(fee_id, 0);
    db::CardOf<FeeOrPayment, WithholdingPaymentRow> payment;
    payment.master.kind = FeeOrPayment::Kind::payment;
    payment.rows.resize(1);
    payment.rows[0].fee_number = fee_id;
    payment.rows[0].tribute_code.assign_cut("1040");
    int32_t paid = db::add_card(payment);
    ASSERT_GT(paid, 0);
    // The fee is read again before it is edited, so that writing it back does not undo anything
    // the new payment may have stored in it. The test then sets the payment's number, date and
    // tribute code itself, giving the delete something to clear.
    ASSERT_EQ(VDXGetRecordFromRecID(FeeOrPayment::tag, fee_id, &fee, sizeof fee), 0);
    fee.payment_number = paid;
    fee.payment_date = jan(16);
    fee.tribute_code.assign_cut("1040");
    ASSERT_EQ(VDXPutRecordFromRecID(FeeOrPayment::tag, fee_id, &fee, sizeof fee), fee_id);
    ASSERT_EQ(VDXDeleteArc(FeeOrPayment::tag, paid), 0);
    // Read back from the archive, since the local copy still holds the values set above.
    ASSERT_EQ(VDXGetRecordFromRecID(FeeOrPayment::tag, fee_id, &fee, sizeof fee), 0);
    EXPECT_EQ(fee.payment_number, 0);
    EXPECT_TRUE(fee.payment_date.is_null());
    EXPECT_TRUE(fee.tribute_code.empty());
}

// What a sale reads of the company lasts from one sale to the next: a change of
// the fixed codes, or of the status, stored or rolled back, reaches the next sale.
TEST_F(JournalChecks, ASaleReadsTheCompanyAsItStandsNow)
{
    constexpr std::string_view sales_vat = "05.02.001", takings_vat = "05.02.002";
    auto vat_to = [&](std::string_view account) {
        change<FixedCodes>(1, [&](FixedCodes& f) { f.sales_vat_account.assign_cut(account); });
    };
    // Returns the result of the add, so each caller can assert that its sale was accepted. Each
    // sale puts 22 on whichever VAT account the fixed codes name at that moment.
    auto post_sale = [&](std::string_view number, DayNumber date = jan(10)) {
        return add(vat_document("FV", "C00001", date, number, {{sales, "100", "22", "22"}}));
    };
    ASSERT_GT(post_sale("1"), 0);
    vat_to(takings_vat);
    ASSERT_GT(post_sale("2"), 0);
    EXPECT_EQ(totals(sales_vat), (Totals{"0,00", "22,00"}));
    EXPECT_EQ(totals(takings_vat), (Totals{"0,00", "22,00"})) << "the codes as another request left them";

    // The rollback takes back both the changed code and sale 3. Sale 4 must therefore go to the
    // takings account, 22 + 22 = 44; codes remembered from inside the transaction would send it to
    // the other one.
    ASSERT_EQ(VDXBeginTransaction(), 0);
    vat_to(sales_vat);
    ASSERT_GT(post_sale("3"), 0);
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    ASSERT_GT(post_sale("4"), 0);
    EXPECT_EQ(totals(takings_vat), (Totals{"0,00", "44,00"})) << "a transaction's change rolled back";

    // The second begin opens a savepoint, so the rollback undoes the change and sale 5 while the
    // outer transaction stays open. Sale 6 is then committed with it: 44 + 22 = 66 on one account,
    // and still 22 from sale 1 on the other.
    ASSERT_EQ(VDXBeginTransaction(), 0);
    ASSERT_EQ(VDXBeginTransaction(), 0);
    vat_to(sales_vat);
    ASSERT_GT(post_sale("5"), 0);
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    ASSERT_GT(post_sale("6"), 0);
    ASSERT_EQ(VDXCommitTransaction(), 0);
    EXPECT_EQ(totals(takings_vat), (Totals{"0,00", "66,00"})) << "a savepoint's change rolled back";
    EXPECT_EQ(totals(sales_vat), (Totals{"0,00", "22,00"}));

    // The same for the status: sale 7 moves the last registration date to the 20th and the
    // rollback takes it back. Sale 8 then has to make it the 15th, later than the earlier sales of
    // the 10th; a remembered status would still say the 20th.
    ASSERT_EQ(VDXBeginTransaction(), 0);
    ASSERT_GT(post_sale("7", jan(20)), 0);
    EXPECT_EQ(status().last_registration_date, jan(20));
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    ASSERT_GT(post_sale("8", jan(15)), 0);
    EXPECT_EQ(status().last_registration_date, jan(15)) << "the status as the rollback left it";
}

} // namespace
} // namespace velto::testing
