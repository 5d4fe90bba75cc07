/*
 * Checks what the server writes to its activity journal and its error log, and when. The tests do
 * some work inside or outside a transaction, then read the log back as a vector through lines().
 * The journal mode and a rule that fails on purpose are set on the shared server, so the fixture
 * puts both back after a test.
 */
#include "archive_fixture.h"
#include "database/stored_records.h"
#include "records/activity_log.h"

namespace velto::testing {
namespace {

// Copies the stored lines in the order of key 1, so a test can check their number and index them.
template <typename Line>
std::vector<Line> lines()
{
    std::vector<Line> found;
    for (const Line& line : testing::stored_records<Line>(1))
        found.push_back(line);
    return found;
}

// Makes a card add end in a storage failure on demand, without a real fault on disk.
class FailingRule : public db::Rule
{
public:
    Result added(db::RuleStore&, const db::Card&) override { return db::storage_failure; }
};

class Logs : public ArchiveTest
{
protected:
    // The server instance is shared, so a rule or journal mode left behind would reach later
    // tests. Both are reset before the base fixture tears down.
    void TearDown() override
    {
        db::Server::instance().rules().remove(Bank::tag);
        (void)VDXSetJournalMode(1);
        ArchiveTest::TearDown();
    }
};

TEST_F(Logs, AJournalLineOutlivesTheRollbackOfTheWorkItTellsOf)
{
    // Company and user are set first because the journal line is expected to carry them.
    ASSERT_EQ(VDXClientSetCurrentAzienda(2), 0);
    ASSERT_EQ(VDXClientSetUserID(5), 0);
    ASSERT_EQ(VDXBeginTransaction(), 0);
    add(bank("B00001"));
    ASSERT_EQ(VDXAdd2Journal(Tag("STAM"), 0x08000000, 7, 8, -2017, "Stampa del giornale"), 0);
    EXPECT_EQ(lines<ActivityEntry>().size(), 0u) << "it waits for the transaction to end";
    ASSERT_EQ(VDXRollbackTransaction(), 0);

    auto journal = lines<ActivityEntry>();
    ASSERT_EQ(journal.size(), 1u);
    const ActivityEntry& line = journal[0];
    EXPECT_EQ(line.context, "STAM");
    EXPECT_EQ(line.flags.bits(), 0x08000000u);
    EXPECT_EQ(+line.first_value, 7);
    EXPECT_EQ(+line.second_value, 8);
    EXPECT_EQ(+line.result, -2017);
    EXPECT_EQ(line.text, "Stampa del giornale");
    EXPECT_EQ(+line.company, 2);
    EXPECT_EQ(+line.user, 5);
    EXPECT_FALSE(line.day.is_null());
    EXPECT_EQ(count(Bank::tag), 0);
}

TEST_F(Logs, TheServerJournalsCardWritesUnlessToldNotTo)
{
    db::CardOf<Bank, BankRow> card{bank("B00001")};
    int32_t id = db::add_card(card);
    ASSERT_EQ(db::update_card(card, id), 0);
    ASSERT_EQ(VDXDeleteArc(Bank::tag, id), 0);
    // With the mode at 0 the add of B00002 leaves no line, so the journal keeps the three from the
    // first card.
    ASSERT_EQ(VDXSetJournalMode(0), 0);
    db::CardOf<Bank, BankRow> unjournalled{bank("B00002")};
    ASSERT_GT(db::add_card(unjournalled), 0);
    add(bank("B00003")); // a Put is not a card write

    auto journal = lines<ActivityEntry>();
    ASSERT_EQ(journal.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(journal[i].first_value, i + 1) << "add, update, delete";
        EXPECT_EQ(journal[i].card_archive, "DBBA");
        EXPECT_EQ(journal[i].record_id, id);
    }
}

TEST_F(Logs, AStorageFailureLeavesItsCauseInTheErrorLog)
{
    // This call writes the first error line itself; the second comes from the server when the
    // failing rule stops the add.
    ASSERT_EQ(VDXAdd_Internal_Err(Tag("IMPO"), -2014, 3, nullptr), 0);
    db::Server::instance().rules().add(Bank::tag, std::make_unique<FailingRule>());
    db::CardOf<Bank, BankRow> card{bank("B00001")};
    EXPECT_EQ(db::add_card(card), db::storage_failure);

    auto errors = lines<InternalError>();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].context, "IMPO");
    EXPECT_EQ(errors[0].code, -2014);
    EXPECT_EQ(errors[0].second_code, 3);
    EXPECT_EQ(errors[1].code, db::storage_failure);
    EXPECT_FALSE(errors[1].text.empty()) << "the cause is written";
    EXPECT_TRUE(lines<ActivityEntry>().empty()) << "the failed add left no journal line";
}

} // namespace
} // namespace velto::testing
