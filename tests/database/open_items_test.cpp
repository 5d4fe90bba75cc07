// Open items, deferred VAT and exposure on a new company's archive. Entries
// are posted as the journal windows send them, or, where a test needs an entry
// no window sends, handed to the effects as the journal stores them, inside a
// request of a stand-in archive, so that whatever fails rolls back as a real
// entry would.

#include "database/db.h"
#include "database/new_archive.h"
#include "database/rules/entry_reading.h"
#include "database/rules/open_items.h"
#include "journal_fixture.h"
#include "records/accounting_causal.h"
#include "records/bill.h"
#include "records/customer_supplier.h"
#include "records/fee_or_payment.h"
#include "records/fiscal_document.h"
#include "records/payment_terms.h"
#include "records/system_status.h"
#include "records/withholding_payment_row.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <unistd.h>

namespace velto::testing {
namespace {

namespace fs = std::filesystem;
using Kind = JournalEntry::Kind;
using Regime = JournalEntry::VatManagement;
using RowFlags = JournalRow::Flags;

// The stand-in archive whose adds run the work under test.
struct Stage
{
    static constexpr Tag tag = Tag("ZZEF");
    // With the 26 bytes of header the record takes 40 bytes; its content is never looked at.
    unsigned char header[26]{};
    unsigned char rest[14]{};
};

// Runs the work set by the fixture inside the add of a Stage record, with that request's store. An
// error returned by the work fails the add, and what the work wrote is rolled back with it. With
// no work set the add just succeeds.
class StageRule : public db::Rule
{
public:
    Result added(db::RuleStore& store, const db::Card&) override { return work ? work(store) : Result{0}; }
    std::function<Result(db::RuleStore&)> work;
};

// Rounds to whole cents, halves away from zero, since the cast alone would cut. 1.15 * 100 comes
// out just under 115 in a double; adding 0.5 and cutting gives 115 cents. Negative values take
// -0.5: -22 becomes -2200.5 and is cut to -2200.
Amount euros(double value)
{
    return Amount(static_cast<int64_t>(value * 100 + (value < 0 ? -0.5 : 0.5)), 2);
}

// Bringing each amount to two decimals lets amounts kept at different scales compare equal as
// text.
std::string text(const Amount& amount)
{
    return amount.with_scale(2, Rounding::half_up).text();
}

// Only the euro half is compared; a test that cares about the lire half reads it by itself.
std::string text(const AmountPair& pair)
{
    return text(pair.euro);
}

// Expected numbers pass through the same rounding and formatting as the stored ones, so the tests
// do not depend on how an amount is written.
std::string text(double value)
{
    return text(euros(value));
}

// Every date of these tests is in 2025 and in January unless a month is given: day(10, 2) is 10
// February. The date must exist, as the result is dereferenced unchecked.
DayNumber day(int d, int m = 1)
{
    return *DayNumber::from_date(d, m, 2025);
}

// One stored row: "#" on an empty side, the amount on the other.
JournalRow row(std::string_view debit, std::string_view credit, double amount, uint32_t flags,
               double taxable = 0, double vat = 0, std::string_view reference = "")
{
    JournalRow r{};
    r.debit_account.assign_cut(debit);
    r.credit_account.assign_cut(credit);
    // Each side gets the amount unless it is "#". A row with "C00001" and "#" has only a debit,
    // while a receipt's row, with an account on both sides, carries the amount twice.
    if (debit != "#")
        r.debit_amount = euros(amount);
    if (credit != "#")
        r.credit_amount = euros(amount);
    r.taxable = euros(taxable);
    r.vat = euros(vat);
    r.flags.set_bits(flags);
    r.open_item_reference.assign_cut(reference);
    return r;
}

// An entry as the journal stores it.
struct Posted
{
    // Keeps id, header and rows apart, so a test can change any of them before card() puts them
    // together.
    int32_t id = 0;
    JournalEntry entry{};
    std::vector<JournalRow> rows;

    db::Card card() const
    {
        // The id goes into a copy, so the entry stays as the test wrote it and can give a card
        // again.
        JournalEntry master = entry;
        master.header.id = id;
        db::Card stored{JournalEntry::tag, id, 0, db::bytes_of_record(master), {}};
        // Rows are taken by value for the same reason. Each copy gets the entry's id and
        // registration date, which tie a stored row to its master.
        for (JournalRow r : rows) {
            r.master_id = id;
            r.registration_date = entry.registration_date;
            stored.rows.push_back(db::bytes_of_record(r));
        }
        return stored;
    }
};

Posted posted(int32_t id, const JournalEntry& entry, const std::vector<JournalRow>& rows)
{
    return {id, entry, rows};
}

// Builds a header with the same day for registration and document; a test that needs two dates
// changes document_date afterwards.
JournalEntry header(Kind kind, std::string_view causal, DayNumber date, std::string_view party = "",
                    std::string_view document = "", Regime regime = Regime::normal)
{
    JournalEntry e{};
    e.kind = kind;
    e.causal_code.assign_cut(causal);
    e.registration_date = date;
    e.document_date = date;
    e.party_code.assign_cut(party);
    e.document_number.assign_cut(document);
    e.vat_management = regime;
    // General entries have no VAT register. For the others a causal that starts with "FA" gives
    // register 02 and the rest 01, so "FV" and "NCP" both get 01.
    if (kind != Kind::general)
        e.vat_register_code.assign_cut(causal.starts_with("FA") ? "02" : "01"); // the causal's, as stored
    e.payment_state = JournalEntry::PaymentState::normal;
    return e;
}

// Sale 1 of the worked examples: 1000 at 22 %, 500 at 10 %, to C00001.
Posted sale(int32_t id, std::string_view document = "1", double scale = 1)
{
    // The rows balance: 1000 + 220 + 500 + 50 = 1770 owed by the customer, 270 of it VAT. The
    // scale multiplies every amount, so the entry still balances; a scale of 2 gives 3540.
    return posted(id, header(Kind::vat_document, "FV", day(10), "C00001", document),
                  {row("C00001", "#", 1770 * scale, 0x304),
                   row("#", "08.01.001", 1000 * scale, 0x1144, 1000 * scale, 220 * scale),
                   row("#", "08.01.001", 500 * scale, 0x144, 500 * scale, 50 * scale),
                   row("#", "05.02.001", 270 * scale, 0x304)});
}

// A general entry that collects `amount` from `party` against its document `reference`.
Posted receipt(int32_t id, std::string_view party, double amount, std::string_view reference,
               std::string_view causal = "INC")
{
    // The party stands only on the credit side of the row, not in the header. The reference joins
    // the two-digit year and the document number, so "251" is document 1 of 2025. The entry's own
    // number, such as R2, comes from its id.
    return posted(id, header(Kind::general, causal, day(20), "", "R" + std::to_string(id), Regime::none),
                  {row("03.02.001", party, amount, 0x2, 0, 0, reference)});
}

// Gives each test a new archive with one company, three customers and a supplier, and two ways to
// make entries. enter() adds a card through the server, which runs the entry's own rule; post(),
// update() and remove() call the effects directly inside the add of a Stage record.
class OpenItems : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder_ =
            fs::temp_directory_path() / ("velto-items-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        std::string path = (folder_ / "prova.vtq").string();
        // The year 2025 matches the dates that day() makes and the "25" in every document
        // reference.
        ASSERT_EQ(db::create_archive(path, {"Prova S.r.l.", "", 2025, 1, 1}), 0);
        ASSERT_EQ(VDXServerLoadCompanyEx(path.c_str(), 0, 0, 0), 0);
        // The server must know the tag, record size and key of Stage before run() can add one.
        db::ArchiveDesc stage{Stage::tag, sizeof(Stage), true};
        stage.keys = {{{db::KeySegment{0, 4, db::SegmentKind::integer}}, true}};
        EXPECT_EQ(db::Server::instance().describe(std::move(stage)), 0);
        auto rule = std::make_unique<StageRule>();
        // The server's rules take ownership of the rule; this plain pointer stays usable until
        // TearDown removes the rule.
        stage_ = rule.get();
        db::Server::instance().rules().add(Stage::tag, std::move(rule));
        ASSERT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
        // Parties that the tests' entries name; each starts with nothing owed, so an exposure read
        // later comes from the test alone.
        for (std::string_view code : {"C00001", "C00002", "C00003", "F00001"})
            add_party(code);
        // A credit note that pays back on the invoice it names.
        add_causal("NCP", AccountingCausal::Kind::customer_credit_note,
                   AccountingCausal::OpenItemManagement::decrease_item);
        effects_ = db::make_item_effects();
    }
    void TearDown() override
    {
        // The server lives on after the test, so the rule is taken out of it before the archive is
        // unloaded. From here on stage_ points to nothing.
        db::Server::instance().rules().remove(Stage::tag);
        db::Server::instance().unload();
        fs::remove_all(folder_);
    }

    // Id 0 adds a new record, and the put returns its positive id.
    void add_party(std::string_view code)
    {
        CustomerSupplier party{};
        party.code.assign_cut(code);
        party.name.assign_cut("Parte " + std::string(code));
        ASSERT_GT(db::put(party, 0), 0);
    }
    // VAT handling and register are the same for every causal made here; only code, kind and
    // handling of items vary.
    void add_causal(std::string_view code, AccountingCausal::Kind kind,
                    AccountingCausal::OpenItemManagement handling)
    {
        AccountingCausal causal{};
        causal.code.assign_cut(code);
        causal.kind = kind;
        causal.open_item_management = handling;
        causal.vat_management = AccountingCausal::VatManagement::normal;
        causal.vat_register_code.assign_cut("01");
        ASSERT_GT(db::put(causal, 0), 0);
    }

    // A real entry, in the form the journal windows send: the entry rule runs the effects.
    template <typename Card>
    static Result enter(Card card)
    {
        // The card is taken by value, so what the add fills in stays out of the caller's card. The
        // result is the new entry's id or an error, which is why tests compare it with 1, 2 and 3.
        return db::add_card(card);
    }
    Result run(std::function<Result(db::RuleStore&)> work)
    {
        // The Stage record is only a means: adding it opens a request, and the rule calls the work
        // from inside it.
        stage_->work = std::move(work);
        db::CardOf<Stage> card;
        Result added = db::add_card(card);
        // Cleared at once, because the work refers to local variables of the caller that are gone
        // after the return.
        stage_->work = nullptr;
        // A successful add returns the id of the Stage record, which says nothing about the work,
        // so it becomes 0. Errors pass through and can be compared with their codes.
        return failed(added) ? added : Result{0};
    }
    // What the entry rule does with its effects: every check first, then the work.
    Result post(const Posted& entry)
    {
        return run([&](db::RuleStore& store) {
            db::Card card = entry.card();
            // No earlier entry exists, so the checks get null for it, and the same card serves for
            // both halves of the new one.
            db::PostedEntry after{card, card};
            for (auto& effect : effects_)
                TRY(effect->check(store, nullptr, &after, db::Checks::full));
            // Starts only when every effect has accepted the entry. An error here still fails the
            // add, so what earlier effects wrote goes too.
            for (auto& effect : effects_)
                TRY(effect->post(store, after));
            return Result{0};
        });
    }
    Result update(const Posted& before, const Posted& after)
    {
        return run([&](db::RuleStore& store) {
            // The effects are given both versions. The old one must be the entry as last posted,
            // since what is taken back is worked out from it and not from the archive's journal.
            db::Card old_card = before.card(), new_card = after.card();
            db::PostedEntry old_entry{old_card, old_card}, new_entry{new_card, new_card};
            for (auto& effect : effects_)
                TRY(effect->check(store, &old_entry, &new_entry, db::Checks::full));
            for (auto& effect : effects_)
                TRY(effect->update(store, old_entry, new_entry));
            return Result{0};
        });
    }
    Result remove(const Posted& before)
    {
        return run([&](db::RuleStore& store) {
            db::Card card = before.card();
            db::PostedEntry old_entry{card, card};
            // Null for the new entry tells the checks that this is a delete; they may refuse it,
            // for instance when the document has payments.
            for (auto& effect : effects_)
                TRY(effect->check(store, &old_entry, nullptr, db::Checks::full));
            for (auto& effect : effects_)
                TRY(effect->undo(store, old_entry));
            return Result{0};
        });
    }

    static std::optional<db::CardOf<OpenItem, OpenItemRow>> item(std::string_view party,
                                                                 std::string_view number)
    {
        // The same year and number that a row's reference holds: number "1" gives "251", joined to
        // the party to make the key.
        std::string key = db::document_key(party, "25" + std::string(number));
        int32_t id = VDXKey2RecID(OpenItem::tag, 2, key.data(), static_cast<int32_t>(key.size()));
        // Not found and a failed lookup both come as 0 or less, and both give no item.
        if (id <= 0)
            return std::nullopt;
        auto read = db::read_card<OpenItem, OpenItemRow>(id);
        return read.card;
    }
    // A missing item gives a word instead of a number, so the comparison fails with a clear text
    // and no empty optional is dereferenced.
    static std::string balance(std::string_view party, std::string_view number)
    {
        auto found = item(party, number);
        return found ? text(found->master.balance) : "nessuna";
    }
    // Takes the id of the deferred VAT record, not the entry's; tests get it through key 4 from
    // the entry's id.
    static std::optional<db::CardOf<DeferredVat, DeferredVatRow>> deferred(int32_t id)
    {
        return db::read_card<DeferredVat, DeferredVatRow>(id).card;
    }
    // An unknown code is reported as a failure and gives an empty party, so the caller can go on.
    static CustomerSupplier party(std::string_view code)
    {
        db::Found<CustomerSupplier> found =
            db::find<CustomerSupplier>(1, {reinterpret_cast<const unsigned char*>(code.data()), code.size()});
        EXPECT_TRUE(found) << code;
        return found ? *found : CustomerSupplier{};
    }
    // Read from the party's stored record each time, so it shows what the last request left there.
    static std::string exposure(std::string_view code) { return text(party(code).open_items_exposure); }

    fs::path folder_;
    // Owned by the rules of the server, not by the fixture.
    StageRule* stage_ = nullptr;
    // Made anew for each test. The order is the one in which each check, post, update and undo
    // goes through them.
    std::vector<std::unique_ptr<db::EntryEffect>> effects_;
};

// The worked examples with items, read like a ledger: sale, credit note on it,
// part payment; each leaves the residual and the customer's exposure in step.
TEST_F(OpenItems, ASaleOpensItsItemAndWhatPaysItMovesItByExactlyWhatItPosts)
{
    ASSERT_EQ(enter(vat_document("FV", "C00001", day(10), "1",
                                 {{"08.01.001", "1000", "22", "220"}, {"08.01.001", "500", "10", "50"}})),
              1);
    auto opened = item("C00001", "1");
    ASSERT_TRUE(opened);
    EXPECT_EQ(text(opened->master.taxable), text(1500));
    EXPECT_EQ(text(opened->master.vat), text(270));
    EXPECT_EQ(text(opened->master.total), text(1770));
    EXPECT_EQ(text(opened->master.balance), text(1770));
    // 1770 euro at 1936.27 lire each is 3427197.9, rounded to the whole lira.
    EXPECT_EQ(text(opened->master.balance.lire), "3427198,00") << "both halves, by the rate";
    EXPECT_EQ(+opened->master.journal_entry_number, 1);
    EXPECT_EQ(opened->master.document_date, day(10));
    EXPECT_EQ(opened->master.causal_code, "FV");
    EXPECT_EQ(opened->master.due_date_kind, OpenItem::DueDateKind::computed);
    EXPECT_EQ(exposure("C00001"), text(1770));

    VatCard note = vat_document("NCP", "C00001", day(15), "NC1", {{"08.01.001", "100", "22", "22"}});
    // Ties the credit note to document 1 of 2025; the note's own number, NC1, opens no item.
    note.master.open_item_reference.assign_cut("251");
    ASSERT_EQ(enter(note), 2);
    GeneralCard receipt = general_entry("INC", day(20), {{"03.02.001", "C00001", "648", "251"}});
    receipt.master.document_number.assign_cut("R3");
    ASSERT_EQ(enter(receipt), 3);

    auto moved = item("C00001", "1");
    ASSERT_TRUE(moved);
    // One row for the note and one for the receipt, in the order they were posted.
    ASSERT_EQ(moved->rows.size(), 2u);
    EXPECT_EQ(text(moved->rows[0].amount), text(122));
    EXPECT_TRUE(moved->rows[0].flags.has(OpenItemRow::Flags::subtracts));
    EXPECT_EQ(+moved->rows[0].journal_entry_number, 2);
    EXPECT_EQ(moved->rows[0].causal_code, "NCP");
    EXPECT_EQ(moved->rows[0].date, day(15));
    EXPECT_EQ(text(moved->rows[1].amount), text(648));
    EXPECT_EQ(moved->rows[1].document_number, "R3");
    // 1770 less the note of 100 + 22 and less the 648 received leaves 1000.
    EXPECT_EQ(text(moved->master.balance), text(1000));
    EXPECT_EQ(exposure("C00001"), text(1000));

    // An entry that raises the item (an unpaid bill) adds its row with the sign as posted.
    ASSERT_GT(enter(general_entry("INSO", day(25), {{"C00001", "03.02.001", "100", "251"}})), 0);
    // The party is on the debit side here, so the 100 is added to the 1000 and not taken off.
    EXPECT_EQ(balance("C00001", "1"), text(1100));
    EXPECT_FALSE(item("C00001", "1")->rows[2].flags.has(OpenItemRow::Flags::subtracts));
}

// Examples 5, 6 and 7: the VAT that does not pass between us and the party
// stays out of its item.
TEST_F(OpenItems, AnItemHoldsOnlyTheVatThatPassesBetweenUsAndTheParty)
{
    ASSERT_GT(enter(vat_document("FARC", "F00001", day(6), "RC1", {{"07.01.001", "400", "22", "88"}})), 0);
    ASSERT_GT(enter(eu_document("FAUE", "F00001", day(7), "UE1", {{"07.01.001", "200", "22", "44"}})), 0);
    ASSERT_GT(enter(vat_document("FVSP", "C00002", day(8), "SP1", {{"08.01.001", "2000", "22SP", "440"}})),
              0);
    // The totals are the taxable amounts alone: the 88, 44 and 440 of VAT must appear in no part
    // of the items.
    struct Case
    {
        const char *party, *document;
        double total;
    } cases[] = {{"F00001", "RC1", 400}, {"F00001", "UE1", 200}, {"C00002", "SP1", 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        auto opened = item(c.party, c.document);
        ASSERT_TRUE(opened);
        EXPECT_EQ(text(opened->master.total), text(c.total));
        EXPECT_EQ(text(opened->master.taxable), text(c.total));
        EXPECT_EQ(text(opened->master.vat), text(0));
    }
    // Both purchases are owed to the same supplier: 400 + 200.
    EXPECT_EQ(exposure("F00001"), text(600));
    EXPECT_EQ(exposure("C99901"), text(0)) << "the mirror's customer owes nothing";
}

// A supplier's invoice with VAT partly not deductible: the item holds what is
// owed to the supplier; under cash accounting its deferred VAT only the deductible part.
TEST_F(OpenItems, APurchaseOwesTheSupplierItsTotalAndDefersOnlyTheVatItCanDeduct)
{
    // The supplier is owed the full 1220 whatever can be deducted. Of the 220 of VAT only 88 are
    // deductible, and only those are deferred.
    int32_t purchase =
        enter(vat_document("FAPC", "F00001", day(12), "A77", {{"07.01.001", "1000", "22A", "220"}}));
    ASSERT_GT(purchase, 0);
    auto opened = item("F00001", "A77");
    ASSERT_TRUE(opened);
    EXPECT_EQ(text(opened->master.total), text(1220));
    EXPECT_EQ(text(opened->master.vat), text(220));
    EXPECT_EQ(exposure("F00001"), text(1220)) << "no change of sign for suppliers";

    // Key 4 finds a deferred VAT record by the id of the entry that made it, given as the four
    // bytes of the integer.
    int32_t number = VDXKey2RecID(DeferredVat::tag, 4, &purchase, 4);
    auto vat = deferred(number);
    ASSERT_TRUE(vat);
    EXPECT_EQ(vat->master.kind, DeferredVat::Kind::cash_accounting);
    EXPECT_EQ(text(vat->master.taxable), text(1000));
    EXPECT_EQ(text(vat->master.vat), text(88));
    EXPECT_EQ(text(vat->master.balance), text(88));
    EXPECT_EQ(vat->master.vat_register_code, "02");
    EXPECT_EQ(vat->master.vat_register_kind, DeferredVat::VatRegisterKind::purchases);
    EXPECT_EQ(vat->master.vat_date, day(12));
}

// Example 9: a cash-accounting sale, half collected with half of its VAT.
TEST_F(OpenItems, ACollectionUnderCashAccountingPaysTheItemAndMakesTheVatFallDue)
{
    // Handed to the effects as stored rows: 1000 + 220 = 1220 owed by the customer, with the 220
    // deferred until it is collected.
    Posted invoice =
        posted(1, header(Kind::vat_document, "FVPC", day(5), "C00003", "9", Regime::cash_accounting),
               {row("C00003", "#", 1220, 0x304), row("#", "08.01.001", 1000, 0x1144, 1000, 220),
                row("#", "05.02.001", 220, 0x304)});
    ASSERT_EQ(post(invoice), 0);
    int32_t number = VDXKey2RecID(DeferredVat::tag, 4, &invoice.id, 4);
    ASSERT_GT(number, 0);
    EXPECT_EQ(deferred(number)->master.kind, DeferredVat::Kind::cash_accounting);
    EXPECT_EQ(text(deferred(number)->master.balance), text(220));

    // Builds the same collection of 610 each time, with only the id and the VAT varying, so a
    // later update can name the old version exactly as it was posted.
    auto collection = [&](int32_t id, double vat) {
        Posted p = receipt(id, "C00003", 610, "259", "IPC");
        JournalEntry& e = p.entry;
        e.vat_management = Regime::cash_vat_falls_due;
        e.deferred_vat_number = number;
        e.vat_falling_due = euros(vat);
        // Differs from the registration on day 20, so the check of the due date can tell which of
        // the two dates was used.
        e.document_date = day(18);
        return p;
    };
    ASSERT_EQ(post(collection(2, 110)), 0);
    // Half of 1220 is paid, and 220 - 110 leaves 110 still deferred.
    EXPECT_EQ(balance("C00003", "9"), text(610));
    auto vat = deferred(number);
    ASSERT_EQ(vat->rows.size(), 1u);
    EXPECT_EQ(text(vat->rows[0].vat), text(110));
    EXPECT_EQ(vat->rows[0].payable_date, day(18)) << "due at the collection's document date";
    EXPECT_EQ(vat->rows[0].vat_register_kind, 1) << "the record's register kind";
    EXPECT_EQ(text(vat->master.balance), text(110));

    // 200 is more than the 110 left. The item had room for the payment, so its unchanged balance
    // shows that the whole request was undone.
    EXPECT_EQ(post(collection(3, 200)), msg::vat_over_deferred);
    EXPECT_EQ(balance("C00003", "9"), text(610)) << "the refused collection left nothing";

    // A credit note on the invoice: its own VAT counts at once, and as much of
    // the deferred VAT falls due, so only the residual moves.
    Posted note =
        posted(4, header(Kind::vat_document, "NCP", day(21), "C00003", "NC9", Regime::cash_vat_falls_due),
               {row("C00003", "#", -122, 0x304), row("#", "08.01.001", -100, 0x1144, -100, -22),
                row("#", "05.02.001", -22, 0x304)});
    // The note has to name both the item it reduces and the deferred VAT record it draws on.
    note.entry.open_item_reference.assign_cut("259");
    note.entry.deferred_vat_number = number;
    ASSERT_EQ(post(note), 0);
    // 610 - 122 = 488 on the item, and 110 - 22 = 88 on the deferred VAT.
    EXPECT_EQ(balance("C00003", "9"), text(488));
    ASSERT_EQ(deferred(number)->rows.size(), 2u);
    EXPECT_EQ(text(deferred(number)->rows[1].vat), text(22));
    EXPECT_EQ(deferred(number)->rows[1].payable_date, day(21)) << "due at its registration";
    EXPECT_EQ(text(deferred(number)->master.balance), text(88));
    // Takes both effects back, so the steps below start again from 110 deferred and one row.
    ASSERT_EQ(remove(note), 0);

    // Changing the collection replaces its row; deleting it restores the whole VAT.
    ASSERT_EQ(update(collection(2, 110), collection(2, 60)), 0);
    // 220 - 60 = 160. If the old row of 110 had stayed, only 50 would be left.
    EXPECT_EQ(text(deferred(number)->master.balance), text(160));
    ASSERT_EQ(remove(collection(2, 60)), 0);
    EXPECT_EQ(text(deferred(number)->master.balance), text(220));
    EXPECT_TRUE(deferred(number)->rows.empty());
    EXPECT_EQ(balance("C00003", "9"), text(1220));
}

// An update reverses the entry and posts it again, but its item keeps its
// number and the rows of others; a delete takes away exactly what it made.
TEST_F(OpenItems, AnUpdateKeepsTheItemsNumberAndTheRowsOfOthers)
{
    // The sale comes first, since a receipt needs an existing item to refer to.
    ASSERT_EQ(post(sale(1)), 0);
    ASSERT_EQ(post(receipt(2, "C00001", 500, "251")), 0);
    int32_t id = item("C00001", "1")->master.header.id;
    EXPECT_EQ(balance("C00001", "1"), text(1270));

    // The sale doubles to 3540 while the payment of 500 stays, so 3040 is left on the same item.
    ASSERT_EQ(update(sale(1), sale(1, "1", 2)), 0);
    auto changed = item("C00001", "1");
    EXPECT_EQ(changed->master.header.id, id);
    ASSERT_EQ(changed->rows.size(), 1u);
    EXPECT_EQ(+changed->rows[0].journal_entry_number, 2);
    EXPECT_EQ(text(changed->master.total), text(3540));
    EXPECT_EQ(text(changed->master.balance), text(3040));
    EXPECT_EQ(exposure("C00001"), text(3040));

    // The payment refers to "251", and no item would answer to that once the sale was number 2.
    // Changing amounts is allowed with payments present, changing the document is not.
    EXPECT_EQ(update(sale(1, "1", 2), sale(1, "2", 2)), msg::payments_on_document)
        << "a new key would orphan the payment";
    EXPECT_EQ(remove(sale(1, "1", 2)), msg::payments_on_document);

    // The old 500 is given back and 540 taken: 3540 - 540 = 3000.
    ASSERT_EQ(update(receipt(2, "C00001", 500, "251"), receipt(2, "C00001", 540, "251")), 0);
    EXPECT_EQ(balance("C00001", "1"), text(3000));
    // Paying another document instead moves the row from one item to the other.
    ASSERT_EQ(post(sale(3, "2")), 0);
    ASSERT_EQ(update(receipt(2, "C00001", 540, "251"), receipt(2, "C00001", 540, "252")), 0);
    // Item 1 has its full 3540 again, and item 2 pays for the move: 1770 - 540 = 1230.
    EXPECT_EQ(balance("C00001", "1"), text(3540));
    EXPECT_EQ(balance("C00001", "2"), text(1230));
    // Document 3 has no item. The refusal leaves the payment on document 2, which is why the next
    // line removes it from there.
    EXPECT_EQ(update(receipt(2, "C00001", 540, "252"), receipt(2, "C00001", 540, "253")),
              msg::open_item_not_found);
    // Payments go before sales, because a sale with a payment on its item cannot be removed.
    ASSERT_EQ(remove(receipt(2, "C00001", 540, "252")), 0);
    ASSERT_EQ(remove(sale(3, "2")), 0);
    ASSERT_EQ(remove(sale(1, "1", 2)), 0);
    EXPECT_FALSE(item("C00001", "1"));
    EXPECT_EQ(exposure("C00001"), text(0));
    DBStatus status{};
    // Counts the rows of the whole archive, so one without an item would be found too.
    ASSERT_EQ(VDXGetDBStatus(OpenItemRow::tag, 0, &status), 0);
    EXPECT_EQ(status.records, 0) << "no row is left behind";
}

// An update writes only what it changes of an item: nothing when it comes out
// as it was, and a changed row in its own place, the rows of others as they are.
TEST_F(OpenItems, AnUpdateWritesOnlyWhatItChangesOfAnItem)
{
    ASSERT_EQ(post(sale(1)), 0);
    for (int32_t entry : {2, 3, 4})
        ASSERT_EQ(post(receipt(entry, "C00001", 100, "251")), 0);
    int32_t id = item("C00001", "1")->master.header.id;
    // Reads the stored item as raw bytes to reach the revision, the second four-byte number of the
    // record. The filler brings the buffer up to the full size of an OpenItem, which the read is
    // asked for.
    auto revision = [&] {
        struct
        {
            int32_t id, revision;
            unsigned char rest[sizeof(OpenItem) - 8];
        } stamp{};
        EXPECT_EQ(VDXGetRecordFromRecID(OpenItem::tag, id, &stamp, sizeof stamp), 0);
        return stamp.revision;
    };
    // The key joins the item's id and the row's number. Equal lists before and after an update
    // mean that the rows were rewritten in place, not deleted and added again.
    auto row_ids = [&] {
        std::vector<int32_t> ids;
        for (int16_t number = 1; number <= 3; ++number) {
            std::string key = db::integer_key(id) + db::integer_key(number);
            ids.push_back(VDXKey2RecID(OpenItemRow::tag, 1, key.data(), static_cast<int32_t>(key.size())));
        }
        return ids;
    };
    int32_t written = revision();
    std::vector<int32_t> rows = row_ids();

    // The payment is replaced by an equal one, so taking it back and posting it again cancel out
    // and the item must not be written at all.
    ASSERT_EQ(update(receipt(3, "C00001", 100, "251"), receipt(3, "C00001", 100, "251")), 0);
    EXPECT_EQ(revision(), written) << "nothing of the item changed";
    ASSERT_EQ(update(receipt(3, "C00001", 100, "251"), receipt(3, "C00001", 150, "251")), 0);
    EXPECT_EQ(row_ids(), rows);
    auto changed = item("C00001", "1");
    ASSERT_EQ(changed->rows.size(), 3u);
    EXPECT_EQ(+changed->rows[1].journal_entry_number, 3);
    EXPECT_EQ(text(changed->rows[1].amount.euro), text(150));
    // 1770 - 100 - 150 - 100 = 1420; only the middle payment has grown.
    EXPECT_EQ(balance("C00001", "1"), text(1420));
    EXPECT_EQ(exposure("C00001"), text(1420));
}

// Posts, changes and deletes at random; after each step every residual and
// every exposure equals what the entries alive at that moment make owing.
TEST_F(OpenItems, RandomPostsUpdatesAndDeletesKeepResidualsAndExposureInStep)
{
    // A fixed seed repeats the same steps on every run. The generator's numbers are set by the C++
    // standard, and taking remainders instead of using a distribution keeps them the same with
    // every library.
    std::mt19937 random(20250110);
    // Each entry in the version last posted, which update and remove need as the old one. The
    // three maps always hold the same ids.
    std::map<int32_t, Posted> alive;
    std::map<int32_t, std::pair<std::string, std::string>> owner; // entry: customer, document
    std::map<int32_t, double> amount;
    int32_t next = 1;
    // The container must not be empty, as the remainder would divide by zero; the loop makes a
    // sale whenever nothing is alive.
    auto pick = [&](auto& from) {
        return std::next(from.begin(), static_cast<long>(random() % from.size()));
    };
    auto is_sale = [&](int32_t id) { return alive.at(id).entry.kind == Kind::vat_document; };
    // Counts the payments alive on the sale's document. The sale must be in owner, because the
    // square brackets would otherwise insert it while the map is being walked.
    auto paid_on = [&](int32_t sale) {
        return std::count_if(owner.begin(), owner.end(), [&](const auto& entry) {
            return entry.first != sale && !is_sale(entry.first) && owner[sale] == entry.second;
        });
    };
    // The sale has no VAT, so its total, its item and the expected debt are all the plain value.
    auto make = [&](int32_t id, bool sale_kind, const std::string& customer, const std::string& document,
                    double value) {
        if (sale_kind)
            return posted(id, header(Kind::vat_document, "FV", day(10), customer, document),
                          {row(customer, "#", value, 0x304), row("#", "08.01.001", value, 0x1144, value, 0)});
        return receipt(id, customer, value, "25" + document);
    };
    for (int step = 0; step < 80; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        int action = static_cast<int>(random() % 4);
        // 0 posts a sale, 1 pays one, 2 changes an entry and 3 deletes one. With nothing alive the
        // step is a sale whatever was drawn.
        if (action == 0 || alive.empty()) {
            std::string customer = "C0000" + std::to_string(1 + random() % 3);
            std::string document = std::to_string(1 + random() % 4);
            // Three customers with four documents each make only twelve pairs, so repeats turn up
            // and the refusal of a second item for the same document is tried as well.
            bool taken = std::any_of(owner.begin(), owner.end(), [&](const auto& entry) {
                return is_sale(entry.first) && entry.second == std::pair{customer, document};
            });
            double value = 100.0 + static_cast<double>(random() % 900);
            Posted sale_entry = make(next, true, customer, document, value);
            ASSERT_EQ(post(sale_entry), taken ? msg::document_already_open : Result{0});
            if (!taken) {
                alive[next] = sale_entry;
                owner[next] = {customer, document};
                amount[next] = value;
            }
            // The id is used up by a refused sale too, so no id ever comes back for another entry.
            ++next;
        } else if (action == 1) {
            auto sale_it = pick(alive);
            if (!is_sale(sale_it->first))
                continue;
            auto [customer, document] = owner[sale_it->first];
            // The payment may be more than what is left; residuals and exposures are then allowed
            // to go below zero.
            double value = 1.0 + static_cast<double>(random() % 200);
            Posted paying = make(next, false, customer, document, value);
            ASSERT_EQ(post(paying), 0);
            alive[next] = paying;
            owner[next] = {customer, document};
            amount[next] = value;
            ++next;
        } else if (action == 2) {
            auto it = pick(alive);
            auto [customer, document] = owner[it->first];
            double value = 1.0 + static_cast<double>(random() % 500);
            // Customer and document stay, only the value changes, so the update is accepted even
            // for a sale that has payments.
            Posted changed = make(it->first, is_sale(it->first), customer, document, value);
            ASSERT_EQ(update(it->second, changed), 0);
            it->second = changed;
            amount[it->first] = value;
        } else {
            auto it = pick(alive);
            // A sale can go only when none of its payments is alive; a payment can always go.
            bool refused = is_sale(it->first) && paid_on(it->first) > 0;
            ASSERT_EQ(remove(it->second), refused ? msg::payments_on_document : Result{0});
            if (!refused) {
                // The other two maps are cleared first, because erasing from alive makes the
                // iterator, and the id read through it, invalid.
                owner.erase(it->first);
                amount.erase(it->first);
                alive.erase(it);
            }
        }
        // Worked out from nothing after the step: sales add, payments subtract. A sale of 300 with
        // a payment of 120 gives 180. A customer with no entries gets 0 from the map.
        std::map<std::string, double> owed;
        for (const auto& [id, who] : owner)
            owed[who.first] += is_sale(id) ? amount[id] : -amount[id];
        for (std::string_view customer : {"C00001", "C00002", "C00003"})
            ASSERT_EQ(exposure(customer), text(owed[std::string(customer)])) << customer;
    }
}

// Once a procedure has cleared an entry's link, changing or deleting the
// entry leaves the item alone.
TEST_F(OpenItems, AnEntryWhoseLinkWasClearedLeavesItsItemAlone)
{
    ASSERT_EQ(post(sale(1)), 0);
    auto opened = item("C00001", "1");
    OpenItem unlinked = opened->master;
    // Zero means that no entry owns the item. Key and amounts stay as they were, so only the link
    // can make the difference below.
    unlinked.journal_entry_number = 0;
    ASSERT_GT(db::put(unlinked, unlinked.header.id), 0);
    // Accepted, but the item stays at 1770; with the link in place it would have risen to 3540.
    ASSERT_EQ(update(sale(1), sale(1, "1", 2)), 0);
    EXPECT_EQ(balance("C00001", "1"), text(1770));
    ASSERT_EQ(remove(sale(1, "1", 2)), 0);
    EXPECT_EQ(balance("C00001", "1"), text(1770));
}

TEST_F(OpenItems, PresetInstalmentsAreScaledToTheItemOrComputedFromTheTerms)
{
    PaymentTerms terms{};
    terms.code.assign_cut("R2");
    terms.interval_kind = PaymentTerms::IntervalKind::custom;
    terms.installment_count = 2;
    terms.days[0] = 30;
    terms.days[1] = 60;
    ASSERT_GT(db::put(terms, 0), 0);
    Posted sent = sale(1);
    JournalEntry& e = sent.entry;
    e.payment_terms_code.assign_cut("R2");
    // The two amounts add up to 1000 but the item is worth 1770, so each is scaled: 500 * 1770 /
    // 1000 = 885. The dates are kept as given.
    e.installments[0] = {day(10, 2), {{}, euros(500)}};
    e.installments[1] = {day(10, 3), {{}, euros(500)}};
    ASSERT_EQ(post(sent), 0);
    auto scaled = item("C00001", "1");
    EXPECT_EQ(scaled->master.due_date_kind, OpenItem::DueDateKind::preset);
    EXPECT_EQ(text(scaled->master.installments[0].amount), text(885));
    EXPECT_EQ(text(scaled->master.installments[1].amount), text(885));
    EXPECT_EQ(scaled->master.installments[1].due_date, day(10, 3));
    EXPECT_TRUE(scaled->master.installments[2].due_date.is_null());

    // With terms but no instalments in the entry, the dates come from the terms. The shares must
    // add up to the 1770 of the item, whatever the split.
    Posted computed = sale(2, "2");
    computed.entry.payment_terms_code.assign_cut("R2");
    ASSERT_EQ(post(computed), 0);
    auto table = item("C00001", "2")->master.installments;
    EXPECT_FALSE(table[0].due_date.is_null());
    EXPECT_FALSE(table[1].due_date.is_null());
    Amount sum = table[0].amount.euro + table[1].amount.euro;
    EXPECT_EQ(text(sum), text(1770));
}

// The refusals of entries that concern items, each leaving the archive as it was.
TEST_F(OpenItems, EntriesThatItemsCannotTakeAreRefusedWithTheirCodes)
{
    ASSERT_EQ(post(sale(1)), 0);
    // The causal opens an item, but the two rows name different customers, so there is no single
    // party to open it for.
    Posted general_opening =
        posted(7, header(Kind::general, "FV", day(8), "", "G1", Regime::none),
               {row("C00001", "03.02.001", 50, 0x2), row("C00002", "03.02.001", 50, 0x2)});
    // Item 251 exists and can take the payment; only the deferred VAT number 999 has no record, so
    // the refusal must come from that.
    Posted settled = receipt(8, "C00001", 10, "251", "IPC");
    settled.entry.vat_management = Regime::cash_vat_falls_due;
    settled.entry.deferred_vat_number = 999;
    struct Case
    {
        const char* what;
        Posted entry;
        Result refused;
    } cases[] = {
        {"the customer has that document already", sale(2), msg::document_already_open},
        {"a payment of an item that does not exist", receipt(3, "C00001", 10, "2599"),
         msg::open_item_not_found},
        {"a general row with two parties", receipt(4, "C00001", 10, "251"), msg::party_rows_unfit},
        {"a general entry opening an item for two parties", general_opening, msg::party_rows_unfit},
        {"deferred VAT that no record holds", settled, msg::code_not_found},
    };
    // Puts a second party on the debit side of the third case, whose credit side is C00001. The
    // index depends on the order of the cases above.
    JournalRow& both = cases[2].entry.rows[0];
    both.debit_account.assign_cut("C00002");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(post(c.entry), c.refused);
    }
    // Balance and number of items are checked once at the end, since a trace left by any of the
    // refused entries would show here.
    EXPECT_EQ(balance("C00001", "1"), text(1770));
    DBStatus status{};
    ASSERT_EQ(VDXGetDBStatus(OpenItem::tag, 0, &status), 0);
    EXPECT_EQ(status.records, 1);
}

TEST_F(OpenItems, VatThatFallsDueInASettledPeriodIsRefused)
{
    Posted invoice = posted(1, header(Kind::vat_document, "FVDI", day(5), "C00002", "D1", Regime::deferred),
                            {row("C00002", "#", 122, 0x304), row("#", "08.01.001", 100, 0x1144, 100, 22),
                             row("#", "05.02.001", 22, 0x304)});
    ASSERT_EQ(post(invoice), 0);
    int32_t number = VDXKey2RecID(DeferredVat::tag, 4, &invoice.id, 4);
    EXPECT_EQ(deferred(number)->master.kind, DeferredVat::Kind::deferred_payability);
    // Pays the whole 122 and makes the whole 22 of VAT fall due, so nothing is left deferred.
    Posted due = receipt(2, "C00002", 122, "25D1", "IDI");
    JournalEntry& e = due.entry;
    e.vat_management = Regime::deferred_falls_due;
    e.deferred_vat_number = number;
    e.vat_falling_due = euros(22);
    ASSERT_EQ(post(due), 0);
    EXPECT_EQ(text(deferred(number)->master.balance), text(0));

    // The invoice changed keeps its record and the row of the collection.
    Posted larger = invoice;
    // The VAT grows from 22 to 30 while the 22 already due stays, which leaves 8.
    larger.rows[1].vat = euros(30);
    ASSERT_EQ(update(invoice, larger), 0);
    EXPECT_EQ(VDXKey2RecID(DeferredVat::tag, 4, &invoice.id, 4), number);
    EXPECT_EQ(text(deferred(number)->master.balance), text(8));
    // The same rule as for items: a document that has something collected on it cannot change its
    // number.
    Posted renumbered = larger;
    renumbered.entry.document_number.assign_cut("D2");
    EXPECT_EQ(update(larger, renumbered), msg::payments_on_document);

    SystemStatus status{};
    ASSERT_EQ(VDXGetRecordFromRecID(SystemStatus::tag, 1, &status, sizeof status), 0);
    status.last_vat_settlement_date = day(31);
    // The put returns the id it wrote, which is 1 for the first company's status.
    ASSERT_EQ(VDXPutRecordFromRecID(SystemStatus::tag, 1, &status, sizeof status), 1);
    // The collection's VAT is due on 20 January, and the settlement date now covers the month up
    // to the 31st. Removing it would change a period that is closed.
    EXPECT_EQ(remove(due), msg::vat_period_settled) << "its row is due in the settled month";
    EXPECT_EQ(text(deferred(number)->master.balance), text(8));
}

// A sale numbers its entry and its item and raises the latest registration
// date: the status holds all three. Inside an add a read sees the counters it
// moved, and an add that fails after numbering leaves them as they were.
TEST_F(OpenItems, TheStatusKeepsWhatAnAddNumberedAndLosesItWithAFailedAdd)
{
    // Reads the stored status anew on each call, so the copies taken before and after can be
    // compared.
    auto status = [] {
        SystemStatus read{};
        EXPECT_EQ(VDXGetRecordFromRecID(SystemStatus::tag, 1, &read, sizeof read), 0);
        return read;
    };
    SystemStatus before = status();
    ASSERT_EQ(enter(vat_document("FV", "C00001", day(10), "1", {{"08.01.001", "1000", "22", "220"}})), 1);
    SystemStatus after = status();
    EXPECT_EQ(+after.last_journal_number, before.last_journal_number + 1);
    EXPECT_EQ(+after.last_open_item_number, before.last_open_item_number + 1);
    EXPECT_EQ(DayNumber{after.last_registration_date}, day(10));

    int32_t seen = 0;
    // Numbers an item, reads the status within the same request, then returns an error on purpose.
    // The local variable keeps what was seen, although the archive loses it.
    auto open_one = [&](db::RuleStore& store) -> Result {
        OpenItem opened{};
        opened.party_code.assign_cut("C00002");
        opened.document_year.assign_cut("25");
        opened.document_number.assign_cut("X1");
        TRY(db::write_record(store, 0, opened));
        SystemStatus read{};
        TRY(db::read_record(store, store.company(), read));
        seen = read.last_open_item_number;
        return db::bad_argument;
    };
    EXPECT_EQ(run(open_one), db::bad_argument);
    EXPECT_EQ(seen, after.last_open_item_number + 1);
    EXPECT_EQ(+status().last_open_item_number, after.last_open_item_number);
    EXPECT_FALSE(item("C00002", "X1"));
    // The failed add took an item number but gave it back, so this sale's item gets the very next
    // one, with no gap.
    ASSERT_EQ(enter(vat_document("FV", "C00002", day(11), "2", {{"08.01.001", "100", "22", "22"}})), 2);
    EXPECT_EQ(+item("C00002", "2")->master.header.id, after.last_open_item_number + 1);
    EXPECT_EQ(+status().last_open_item_number, after.last_open_item_number + 1);
}

// ---- The cards ---------------------------------------------------------------------

using ItemCard = db::CardOf<OpenItem, OpenItemRow>;

// The link is the id of the entry that made the row, and 0 stands for a row typed by hand. Only
// the euro half of the amount is filled in.
OpenItemRow item_row(std::string_view causal, double amount, bool subtracts, int32_t link = 0)
{
    OpenItemRow r{};
    r.journal_entry_number = link;
    r.date = day(3, 2);
    r.causal_code.assign_cut(causal);
    r.amount = {{}, euros(amount)};
    r.flags.set(OpenItemRow::Flags::subtracts, subtracts);
    return r;
}

ItemCard typed_item(std::string_view party, std::string_view causal = "FV")
{
    ItemCard card;
    card.master.party_code.assign_cut(party);
    card.master.document_year.assign_cut("25");
    card.master.document_number.assign_cut("M1");
    card.master.causal_code.assign_cut(causal);
    card.master.total = {{}, euros(500)};
    // This link and the 66 on the row name no real entry; they are there so that the add has
    // something to clear.
    card.master.journal_entry_number = 77;
    card.rows = {item_row("INC", 200, true, 66)};
    return card;
}

TEST_F(OpenItems, AnItemTypedOnTheCardBelongsToNoEntryAndKeepsItsResidual)
{
    // The add works on this very card and fills it in, so the checks below read the result without
    // loading it again.
    ItemCard card = typed_item("C00002");
    int32_t id = db::add_card(card);
    ASSERT_GT(id, 0);
    EXPECT_EQ(+card.master.journal_entry_number, 0) << "an add clears every link";
    EXPECT_EQ(+card.rows[0].journal_entry_number, 0);
    // The total of 500 less the row of 200. The residual was never set by the test; the card's
    // rule computes it.
    EXPECT_EQ(text(card.master.balance), text(300));
    EXPECT_EQ(exposure("C00002"), text(300));

    card.rows.push_back(item_row("INSO", 50, false));
    ASSERT_EQ(db::update_card(card, id), 0);
    // 300 + 50, because the new row does not subtract.
    EXPECT_EQ(text(card.master.balance), text(350));
    EXPECT_EQ(exposure("C00002"), text(350));
    // Allowed because no entry owns the item, and the exposure goes with it.
    ASSERT_EQ(VDXDeleteArc(OpenItem::tag, id), 0);
    EXPECT_EQ(exposure("C00002"), text(0));
}

TEST_F(OpenItems, AnItemMadeByAnEntryKeepsOnTheCardWhatCameFromTheEntry)
{
    ASSERT_EQ(post(sale(1)), 0);
    ASSERT_EQ(post(receipt(2, "C00001", 500, "251")), 0);
    ItemCard card = *item("C00001", "1");
    int32_t id = card.master.header.id;
    // The total belongs to the sale, so this 5 is dropped without an error, while the payment
    // state set next is the user's to change.
    card.master.total = {{}, euros(5)};
    card.master.payment_state = OpenItem::PaymentState::suspended;
    card.rows.push_back(item_row("INC", 70, true));
    ASSERT_EQ(db::update_card(card, id), 0);
    EXPECT_EQ(text(card.master.total), text(1770));
    EXPECT_EQ(+card.master.journal_entry_number, 1);
    EXPECT_EQ(card.master.payment_state, OpenItem::PaymentState::suspended);
    // 1770 - 500 - 70 = 1200: the receipt's row and the typed one both count.
    EXPECT_EQ(text(card.master.balance), text(1200)) << "a row typed by hand counts";

    // Each attempt starts from the card as last stored and breaks one rule only, so each refusal
    // has a single cause.
    ItemCard changed = card;
    changed.rows[0].amount = {{}, euros(1)};
    EXPECT_EQ(db::update_card(changed, id), msg::row_from_registration);
    changed = card;
    changed.rows.erase(changed.rows.begin());
    EXPECT_EQ(db::update_card(changed, id), msg::row_from_registration) << "nor may it go";
    changed = card;
    // The second row is the one typed by hand, whose link has to stay 0.
    changed.rows[1].journal_entry_number = 5;
    EXPECT_EQ(db::update_card(changed, id), msg::row_from_registration)
        << "nor may a typed row claim an entry";

    // Asking and deleting have to give the same answer, since the item can only go together with
    // its entry.
    EXPECT_EQ(VDXAskDelete(OpenItem::tag, id), msg::master_page_read_only);
    EXPECT_EQ(VDXDeleteArc(OpenItem::tag, id), msg::master_page_read_only);
    EXPECT_TRUE(item("C00001", "1"));
}

TEST_F(OpenItems, TheCardsRefuseWhatTheirArchivesCannotHold)
{
    ItemCard no_party = typed_item("");
    EXPECT_EQ(db::check_card(no_party, db::CheckFor::new_card), msg::party_required);
    EXPECT_EQ(db::check_card(no_party, db::CheckFor::new_card, 0, false), 0) << "not while it is typed";
    // The causal of a payment cannot open an item. The next case is the opposite: the causal of a
    // sale cannot stand on a row that moves one.
    ItemCard paying_header = typed_item("C00001", "INC");
    EXPECT_EQ(db::add_card(paying_header), msg::causal_unfit_for_items);
    ItemCard opening_row = typed_item("C00001");
    opening_row.rows = {item_row("FV", 10, false)};
    EXPECT_EQ(db::add_card(opening_row), msg::causal_unfit_for_items);

    // Empty cards are enough here, as the missing party is what gets reported.
    db::CardOf<DeferredVat, DeferredVatRow> vat;
    EXPECT_EQ(db::check_card(vat, db::CheckFor::new_card), msg::party_required);
    db::CardOf<Bill> bill;
    EXPECT_EQ(db::check_card(bill, db::CheckFor::new_card), msg::party_required);
}

TEST_F(OpenItems, ADeferredVatCardComputesItsResidualAndKeepsAnEntrysRecord)
{
    db::CardOf<DeferredVat, DeferredVatRow> card;
    card.master.party_code.assign_cut("C00002");
    card.master.vat = {{}, euros(40)};
    card.master.vat_register_kind = DeferredVat::VatRegisterKind::sales;
    // Like the links of a typed item, this one is cleared by the add.
    card.master.journal_entry_number = 9;
    DeferredVatRow part{};
    part.payable_date = day(4, 2);
    part.vat = {{}, euros(15)};
    card.rows = {part};
    card.master.document_year.assign_cut("25");
    card.master.document_number.assign_cut("D1");
    int32_t id = db::add_card(card);
    ASSERT_GT(id, 0);
    EXPECT_EQ(card.master.journal_entry_number, 0);
    // 40 of VAT less the 15 that fall due leave 25.
    EXPECT_EQ(text(card.master.balance), text(25));
    // The test left the row's register kind empty; the card takes it from the master.
    EXPECT_EQ(card.rows[0].vat_register_kind, 1);

    // An invoice for the very document that the typed card already holds, so the two compete for
    // one key.
    Posted invoice = posted(1, header(Kind::vat_document, "FVDI", day(5), "C00002", "D1", Regime::deferred),
                            {row("C00002", "#", 122, 0x304), row("#", "08.01.001", 100, 0x1144, 100, 22),
                             row("#", "05.02.001", 22, 0x304)});
    EXPECT_EQ(post(invoice), msg::document_already_open) << "the party has deferred VAT for that document";
    EXPECT_FALSE(item("C00002", "D1")) << "and no item was left behind";
    // The typed record has no entry behind it and may be deleted; after that the same invoice is
    // accepted.
    EXPECT_EQ(VDXDeleteArc(DeferredVat::tag, id), 0);
    ASSERT_EQ(post(invoice), 0);
    int32_t made = VDXKey2RecID(DeferredVat::tag, 4, &invoice.id, 4);
    auto stored = *deferred(made);
    // The VAT belongs to the invoice and goes back to 22 on saving, while the typed row of 15 is
    // kept: 22 - 15 = 7.
    stored.master.vat = {{}, euros(1)};
    stored.rows = {part};
    ASSERT_EQ(db::update_card(stored, made), 0);
    EXPECT_EQ(text(stored.master.vat), text(22));
    EXPECT_EQ(text(stored.master.balance), text(7));
    EXPECT_EQ(VDXDeleteArc(DeferredVat::tag, made), msg::master_page_read_only);
}

// ---- Exposure ----------------------------------------------------------------------

TEST_F(OpenItems, ExposureFollowsEveryWriteOfItemsBillsAndDocumentsPutAndKillIncluded)
{
    // Written with plain puts and not through the card, so the residual is taken as given and only
    // the watch on exposure is at work.
    OpenItem typed{};
    typed.party_code.assign_cut("C00001");
    typed.document_number.assign_cut("P1");
    typed.balance = {{}, euros(300)};
    int32_t id = db::put(typed, 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(exposure("C00001"), text(300));
    // Rewriting the item moves the exposure by the difference: 300 becomes 200, not 500.
    typed.balance = {{}, euros(200)};
    ASSERT_EQ(db::put(typed, id), id);
    EXPECT_EQ(exposure("C00001"), text(200));
    // A change of party takes the amount from the old customer and gives it to the new one.
    typed.party_code.assign_cut("C00002");
    ASSERT_EQ(db::put(typed, id), id);
    EXPECT_EQ(exposure("C00001"), text(0));
    EXPECT_EQ(exposure("C00002"), text(200));
    ASSERT_EQ(VDXKillArchFromRecID(OpenItem::tag, id), 0);
    EXPECT_EQ(exposure("C00002"), text(0));
    // Import mode is switched off again right after the put, so that the writes further down run
    // in the normal way.
    ASSERT_EQ(VDXSetImportMode(1), 0);
    ASSERT_GT(db::put(typed, 0), 0);
    ASSERT_EQ(VDXSetImportMode(0), 0);
    EXPECT_EQ(exposure("C00002"), text(200)) << "an import's items count too";

    auto bill = [](double amount, bool paid) {
        Bill b{};
        b.customer_code.assign_cut("C00003");
        b.amount = {{}, euros(amount)};
        b.flags.set(Bill::Flags::paid, paid);
        return b;
    };
    // The two unpaid bills make 150; the paid one of 70 never counts.
    Bill first = bill(100, false), second = bill(50, false), paid = bill(70, true);
    int32_t first_id = db::put(first, 0);
    ASSERT_GT(db::put(second, 0), 0);
    ASSERT_GT(db::put(paid, 0), 0);
    EXPECT_EQ(text(party("C00003").bills_exposure), text(150));
    // Marking the first bill as paid takes its 100 away and leaves the 50 of the second.
    first.flags.set(Bill::Flags::paid);
    ASSERT_EQ(db::put(first, first_id), first_id);
    EXPECT_EQ(text(party("C00003").bills_exposure), text(50));

    // A delivery note counts while it is confirmed, still to be invoiced and without an invoice
    // number. The steps below change one of these at a time: 0, then 80, then 0 again.
    FiscalDocument note{};
    note.kind = FiscalDocument::Kind::delivery_note;
    note.customer_code.assign_cut("C00003");
    note.to_be_invoiced = YesNo::yes;
    note.total = {{}, euros(80)};
    int32_t note_id = db::put(note, 0);
    ASSERT_GT(note_id, 0);
    EXPECT_EQ(text(party("C00003").uninvoiced_exposure), text(0)) << "not confirmed yet";
    note.flags.set(FiscalDocument::Flags::confirmed);
    ASSERT_EQ(db::put(note, note_id), note_id);
    EXPECT_EQ(text(party("C00003").uninvoiced_exposure), text(80));
    note.invoice_number = 12;
    ASSERT_EQ(db::put(note, note_id), note_id);
    EXPECT_EQ(text(party("C00003").uninvoiced_exposure), text(0));
}

// ---- Fees --------------------------------------------------------------------------

// Inside one request the watch's moves are seen by every read of the party at
// once, and kept by every write of it, whether the copy written was read
// before, between or after them; a request that fails leaves nothing moved.
TEST_F(OpenItems, ExposureMovedInsideARequestIsSeenAtOnceAndKeptByEveryWriteOfTheParty)
{
    auto read_party = [](db::RuleStore& store, CustomerSupplier& out, int32_t& id) {
        return db::find_record(store, CustomerSupplier::by_code, "C00001", out, &id);
    };
    // A success is turned into 0, so the chain of steps below only has to tell failures apart.
    auto open = [](db::RuleStore& store, std::string_view number, double amount) {
        OpenItem item{};
        item.party_code.assign_cut("C00001");
        item.document_number.assign_cut(number);
        item.total = {{}, euros(amount)};
        Result written = db::store_open_item(store, item, {}, {});
        return failed(written) ? written : Result{0};
    };
    // Filled inside the request but compared after it, so the work itself can end normally.
    std::vector<std::string> seen;
    ASSERT_EQ(run([&](db::RuleStore& store) -> Result {
                  CustomerSupplier before{}, between{}, after{};
                  int32_t id = 0;
                  Result result = read_party(store, before, id);
                  // Each step runs only if the one before succeeded; the first error is carried to
                  // the end and returned.
                  result = failed(result) ? result : open(store, "H1", 300);
                  result = failed(result) ? result : read_party(store, between, id);
                  result = failed(result) ? result : open(store, "H2", 200);
                  result = failed(result) ? result : read_party(store, after, id);
                  seen = {text(before.open_items_exposure), text(between.open_items_exposure),
                          text(after.open_items_exposure)};
                  // Two of the three copies are out of date, with exposures of 0 and 300 against
                  // the 500 reached. Writing them must change the name and leave the exposure
                  // alone.
                  for (CustomerSupplier* copy : {&before, &between, &after}) {
                      copy->name.assign_cut("Rinominata");
                      if (succeeded(result))
                          result = db::write_record(store, id, *copy);
                  }
                  result = failed(result) ? result : open(store, "H3", 50);
                  return failed(result) ? result : Result{0};
              }),
              0);
    EXPECT_EQ(seen, (std::vector<std::string>{text(0), text(300), text(500)}));
    // 300 + 200 + 50: the item opened after the three writes is added to what they kept.
    EXPECT_EQ(exposure("C00001"), text(550));
    EXPECT_EQ(party("C00001").name.str(), "Rinominata");

    // The item is opened without trouble and the error comes afterwards, so its 70 was already
    // moved and has to be taken back.
    EXPECT_EQ(run([&](db::RuleStore& store) -> Result {
                  Result opened = open(store, "H4", 70);
                  return failed(opened) ? opened : msg::open_item_not_found;
              }),
              msg::open_item_not_found);
    EXPECT_EQ(exposure("C00001"), text(550)) << "a failed request moves nothing";
}

TEST_F(OpenItems, DeletingAPaymentOfWithheldTaxLeavesItsFeesUnpaid)
{
    FeeOrPayment fee{};
    fee.kind = FeeOrPayment::Kind::fee;
    int32_t fee_id = db::put(fee, 0);
    FeeOrPayment other = fee;
    int32_t other_id = db::put(other, 0);
    ASSERT_GT(other_id, 0);
    db::CardOf<FeeOrPayment, WithholdingPaymentRow> payment;
    payment.master.kind = FeeOrPayment::Kind::payment;
    // One row for each fee, both pointing to fees stored above, as the payment covers the two
    // together.
    payment.rows.resize(2);
    payment.rows[0].fee_number = fee_id;
    payment.rows[1].fee_number = other_id;
    int32_t payment_id = db::add_card(payment);
    ASSERT_GT(payment_id, 0);
    // The fees get the payment's number only now, because it is known only after the payment is
    // stored.
    fee.payment_number = payment_id;
    fee.payment_slip_number.assign_cut("B123");
    fee.payment_date = day(16, 2);
    ASSERT_EQ(db::put(fee, fee_id), fee_id);
    // The deleted payment still has a row for this fee, but the fee itself names another payment,
    // and that is what must decide.
    other.payment_number = payment_id + 1; // paid by another payment since
    ASSERT_EQ(db::put(other, other_id), other_id);

    ASSERT_EQ(VDXDeleteArc(FeeOrPayment::tag, payment_id), 0);
    FeeOrPayment freed = *db::find_by_id<FeeOrPayment>(fee_id);
    // Number, slip and date are cleared together, which makes the fee unpaid again.
    EXPECT_EQ(freed.payment_number, 0);
    EXPECT_EQ(freed.payment_slip_number, "");
    EXPECT_TRUE(freed.payment_date.is_null());
    EXPECT_EQ(db::find_by_id<FeeOrPayment>(other_id)->payment_number, payment_id + 1);
}

} // namespace
} // namespace velto::testing
