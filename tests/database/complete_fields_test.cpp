// The program completes a card's field entries through the server; what the
// server answers replaces them, and a failure is told under its context.
#include "archive_fixture.h"
#include "platform/core/report.h"

#include <array>

namespace velto::testing {
namespace {

// Filled by keep_context in the order failures are told and emptied in SetUp, so each test
// compares only its own.
std::vector<Tag> contexts;

Result keep_context(Result, Tag context, std::string_view, int)
{
    contexts.push_back(context);
    return 0;
}

class CompleteFields : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        contexts.clear();
        // Set after the base SetUp, so nothing told while the fixture is prepared is counted.
        set_error_reporter(keep_context);
    }
    void TearDown() override
    {
        set_error_reporter(nullptr);
        ArchiveTest::TearDown();
    }
};

TEST_F(CompleteFields, TheEntriesGoAndComeBackWhole)
{
    std::array<unsigned char, 3 * db::field_entry_size> entries;
    // The cast keeps the low eight bits: index 37 gives 259 - 256 = 3. As 7 is odd, no value
    // repeats within 256 bytes, so a shift of fewer bytes would show.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = static_cast<unsigned char>(i * 7);
    auto sent = entries;
    EXPECT_EQ(VDXCompleteFields(Bank::tag, entries.data(), 3), 0);
    EXPECT_EQ(entries, sent);
    EXPECT_EQ(VDXCompleteFields(Bank::tag, nullptr, 0), 0) << "no entries, nothing to do";
    EXPECT_TRUE(contexts.empty());
}

TEST_F(CompleteFields, AFailureIsReportedAndLeavesTheEntries)
{
    std::array<unsigned char, db::field_entry_size> entries{};
    entries[0] = 'A';
    EXPECT_EQ(VDXCompleteFields(Bank::tag, entries.data(), -1), db::bad_argument);
    // Unloaded only now, so that the refusal above comes from the count with the archive still
    // open.
    db::Server::instance().unload();
    EXPECT_LT(VDXCompleteFields(Bank::tag, entries.data(), 1), 0) << "no archive is open";
    EXPECT_EQ(entries[0], 'A');
    // Comparing the whole list also proves that each failed call is told exactly once.
    EXPECT_EQ(contexts, (std::vector<Tag>{Tag("CMIX"), Tag("CMIX")}));
}

} // namespace
} // namespace velto::testing
