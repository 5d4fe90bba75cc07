// After a final journal, what the printed entries made no longer points at
// them: every open item, item row, deferred VAT record and deferred VAT row,
// and only theirs.
#include "../procedures/procedures_fixture.h"
#include "app/account_reports/general_journal.h"
#include "app/account_reports/report_texts.h"
#include "app/shell/prompts.h"
#include "database/stored_records.h"
#include "platform/files/file_access.h"
#include "records/deferred_vat.h"
#include "records/deferred_vat_row.h"
#include "records/open_item.h"
#include "records/open_item_row.h"
#include "resources/account_reports/print_options.h"

#include <regex>
#include <set>
#include <sstream>

namespace velto::testing {
namespace {

using GeneralJournal = ProceduresTest;

// Stores one deferred VAT record linked to the entry, then its rows numbered from 1, each linked
// to the entry as well. With two rows an entry gains three links, one from the record and two from
// the rows. Returns 0 as soon as a write fails, so callers assert a result above 0.
int32_t add_deferred_vat(int32_t entry, int rows)
{
    DeferredVat record = blank_record<DeferredVat>();
    record.party_code.assign_cut("C00001");
    record.document_year.assign_cut("26");
    record.document_number.assign_cut("D" + std::to_string(entry));
    record.journal_entry_number = entry;
    // The record goes in before its rows because they take its id, read back from the header, as
    // their master.
    if (failed(db::put(record, 0)))
        return 0;
    for (int n = 1; n <= rows; ++n) {
        DeferredVatRow row = blank_record<DeferredVatRow>();
        row.master_id = record.header.id;
        row.row_number = static_cast<int16_t>(n);
        row.journal_entry_number = entry;
        if (failed(db::put(row, 0)))
            return 0;
    }
    return record.header.id;
}

// The entries that records of the archive still point at, with how many point at each.
template <class Record>
std::multiset<int32_t> links()
{
    // A multiset and not a set: two rows pointing at the same entry count twice, so clearing one
    // of them still shows.
    std::multiset<int32_t> out;
    for (const Record& record : testing::stored_records<Record>(1))
        if (record.journal_entry_number != 0)
            out.insert(int32_t{record.journal_entry_number}); // a copy: the packed field is not aligned
    return out;
}

// Adds up the links of the four kinds of record, keeping the repeats, so one comparison covers
// them together.
std::multiset<int32_t> all_links()
{
    std::multiset<int32_t> out;
    for (const auto& some :
         {links<OpenItem>(), links<OpenItemRow>(), links<DeferredVat>(), links<DeferredVatRow>()})
        out.insert(some.begin(), some.end());
    return out;
}

// An entry that is not found gives the default date instead of failing the test.
DayNumber date_of(int32_t entry)
{
    db::Found<JournalEntry> found = db::find_by_id<JournalEntry>(entry);
    return found ? found->registration_date : DayNumber{};
}

// The expected links are worked out from the entries' dates, not written by hand, so the test
// follows whatever the seeded year posts.
TEST_F(GeneralJournal, UnlinkingClearsEveryLinkOfThePrintedEntriesAndKeepsTheLaterOnes)
{
    post_a_seeded_year();
    DayNumber printed_up_to = day(31, 1);
    std::optional<int32_t> printed, later;
    // Each pass overwrites one of the two, so they end as the last entry visited up to 31 January
    // and the last one visited after it.
    for (const JournalEntry& entry :
         testing::stored_records<JournalEntry>(JournalEntry::by_registration_date_id.number))
        (entry.registration_date <= printed_up_to ? printed : later) = entry.header.id;
    ASSERT_TRUE(printed && later);
    // Two rows of one record: the second was once left linked.
    ASSERT_GT(add_deferred_vat(*printed, 2), 0);
    ASSERT_GT(add_deferred_vat(*later, 2), 0);
    // Taken after the deferred VAT is added, so its links are part of the comparison.
    std::multiset<int32_t> before = all_links();

    ASSERT_EQ(update_journal_links(DayNumber{}, printed_up_to, 1000), 0);

    std::multiset<int32_t> expected;
    for (int32_t entry : before)
        if (date_of(entry) > printed_up_to)
            expected.insert(entry);
    EXPECT_EQ(all_links(), expected);
    // These two counts name the entries given deferred VAT, so a failure there can be told from
    // one elsewhere in the archive.
    EXPECT_EQ(all_links().count(*printed), 0u);
    EXPECT_EQ(all_links().count(*later), before.count(*later));
    EXPECT_EQ(status().open_items_unlinked_date, printed_up_to);
}

// How many lines of entries the print holds.
int32_t entry_lines(const std::string& printed)
{
    // A line counts when it opens with a date and two whole numbers, as "05/01/2026 12 1 " does.
    static const std::regex body(R"(^\s*\d\d/\d\d/\d{2,4}\s+\d+\s+\d+\s)");
    std::istringstream lines(printed);
    int32_t n = 0;
    for (std::string line; std::getline(lines, line);)
        n += std::regex_search(line, body) ? 1 : 0;
    return n;
}

// The same period is printed twice, first balanced and then not: the first print must ask nothing,
// the second must ask once and, on a refusal, print no entry.
TEST_F(GeneralJournal, EvenAProvisionalPrintOfAnUnbalancedPeriodWaitsForTheUser)
{
    std::vector<std::string> asked;
    auto kept = prompts().ask_text;
    prompts().ask_text = [&](std::string_view text, Tag) {
        asked.emplace_back(text);
        return 1; // Annulla
    };
    int32_t entry = post(general_entry("GIRO", day(5, 1), {{bank, sales, "100"}}));
    GeneralJournalOptions january{.from = day(1, 1), .to = day(31, 1)};
    EXPECT_EQ(print_general_journal(january), 0);
    EXPECT_EQ(entry_lines(printed()), 2);
    EXPECT_EQ(asked, std::vector<std::string>{});

    JournalRow row{};
    ASSERT_EQ(VDXGetNthDetail(JournalRow::tag, entry, 1, &row, sizeof row), 0);
    std::vector<unsigned char> key = key_prefix(JournalRow::by_master_id_row_number, row, 2);
    // One more in debit leaves 101 against 100, which is enough to unbalance the period.
    row.debit_amount += Amount::from_text("1", 2);
    // The row is written back under the id found through its key, so it replaces the stored one
    // instead of adding a third.
    ASSERT_GT(db::put(row, VDXKey2RecID(JournalRow::tag, 1, key.data(), static_cast<int32_t>(key.size()))),
              0);
    // The first print is removed so that its two lines cannot be taken for the second's.
    FileSpec earlier = folder.spec("stampa.txt");
    ASSERT_EQ(FADeleteFile(&earlier), 0);
    (void)print_general_journal(january);
    // The replacement holds a reference to the local list, so the former function returns before
    // the list goes out of scope.
    prompts().ask_text = kept;
    EXPECT_EQ(asked, std::vector<std::string>{report_text(text::journal_not_balanced)});
    EXPECT_EQ(entry_lines(printed()), 0);
}

} // namespace
} // namespace velto::testing
