/*
 * Drives the archive server through its record calls and checks what each leaves behind: headers,
 * key lists, counters, locks, notes, transactions and whole-archive rewrites. The usual path is
 * that a test adds banks or entries through the fixture, changes them by id, then reads them back
 * by id, by key or by scan to see that record and key lists agree. The server is one shared
 * instance, so state left on it outlives a test body unless it is taken back. Where stored bytes
 * matter, a test unloads the server, works on the database file or loads it afresh, and reads
 * again. A second fixture hides the key lists, so that a failed read can be told from a missing
 * record.
 */
#include "archive_fixture.h"
#include "database/entry_keys.h"
#include "database/key_entries.h"
#include "hidden_key_lists.h"
#include "raw_sql.h"
#include "records/article.h"
#include "records/bank.h"
#include "records/system_status.h"
#include "records/warehouse.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace velto::testing {
namespace {

using Records = ArchiveTest;

// What the caller puts in the header is overwritten: 77 and 0x4000 go in, while id 1, revision 1
// and flags 0 are stored. The same record must then be reachable by its code, its description and
// its abi.
TEST_F(Records, AnAddGetsTheHeaderAndIsFoundByEveryKey)
{
    Bank sent = bank("B00001", "Banca di Prova", "03069");
    sent.id = 77;
    sent.flags = 0x4000;
    int32_t id = add(sent);
    EXPECT_EQ(id, 1);

    Bank read;
    ASSERT_EQ(VDXGetRecordFromRecID(Bank::tag, id, &read, sizeof read), 0);
    EXPECT_EQ(read.id, id);
    // The unary plus hands EXPECT_EQ a value instead of the field itself, which the macro would
    // otherwise bind by reference.
    EXPECT_EQ(+read.revision, 1);
    EXPECT_EQ(+read.flags, 0) << "the server owns the flags";
    EXPECT_EQ(std::string_view(read.description, 14), "Banca di Prova");

    int32_t found = 0;
    EXPECT_EQ(VDXGetRecDataFromKey(Bank::tag, 1, "B00001", 6, &read, sizeof read, &found), 0);
    EXPECT_EQ(found, id);
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 3, "03069", 5), id) << "a short code is blank-filled";
    // The text asked for is filled with blanks to the key's full width, so "banca di" stands for
    // exactly that name and does not match "Banca di Prova" as a prefix.
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 2, "banca di", 8), 0) << "an exact read blank-fills the text";
    EXPECT_EQ(VDXKeyExists(Bank::tag, 2, "banca di prova", 14), 1) << "text keys fold a-z";
    EXPECT_EQ(VDXKeyExists(Bank::tag, 1, "B00002", 6), 0);
    EXPECT_EQ(count(Bank::tag), 1);
}

// Key 3 of banks carries the record; an entry of any other key carries nothing,
// whatever the add before it carried.
TEST_F(Records, OnlyACoveringKeysEntriesCarryTheRecord)
{
    // Two banks give each of the four keys two entries. Counting the entries with data must
    // therefore give 2 for key 3 and 0 for the others, hence the list {0, 0, 2, 0}.
    add(bank("B00001", "Prima", "03069"));
    add(bank("B00002", "Seconda", "05034"));
    // The entries are read straight from the database file here, so the server is unloaded first
    // and loaded again at the end.
    db::Server::instance().unload();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &raw), SQLITE_OK);
    std::vector<int64_t> carrying;
    {
        // The inner block ends the life of `stored`, which works on this connection, before
        // sqlite3_close is called: SQLite refuses to close a connection that still has unfinalized
        // statements.
        db::KeyEntries stored(raw, false);
        db::ArchiveDesc banks = test_archives()[0];
        for (int32_t key = 1; key <= 4; ++key) {
            db::EntryList list(banks, 0, key);
            int64_t carried = 0;
            EXPECT_EQ(stored.walk(list.begin(), list.end(),
                                  [&](std::string_view, std::string_view data) {
                                      // Returning true keeps the walk going to the end of the
                                      // list; the comparison adds 1 for an entry with data and 0
                                      // for one without.
                                      carried += !data.empty();
                                      return true;
                                  }),
                      0);
            carrying.push_back(carried);
        }
    }
    sqlite3_close(raw);
    EXPECT_EQ(carrying, (std::vector<int64_t>{0, 0, 2, 0}));
    load();
}

// Codes of 0xFF bytes sort last in their key and stay within it: the key after
// it lists every bank too.
TEST_F(Records, CodesOfHighBytesStayInTheirOwnKeysList)
{
    // The banks are added in the reverse of their key order, so a scan that merely followed the
    // ids would fail. Compared as unsigned bytes, "A00001" comes first, then the code ending in
    // 0xFE, then the one of 0xFF throughout.
    int32_t highest = add(bank("\xFF\xFF\xFF\xFF\xFF\xFF", "Ultima"));
    int32_t high = add(bank("\xFF\xFF\xFF\xFF\xFF\xFE", "Penultima"));
    int32_t low = add(bank("A00001", "\xFF\xFF"));
    Bank read;
    std::vector<int32_t> walked;
    Result scan = VDXScanOpen(Bank::tag, 1);
    while (VDXScanNext(Bank::tag, scan, &read, sizeof read) == 0)
        walked.push_back(read.id);
    EXPECT_EQ(VDXScanClose(scan), 0);
    EXPECT_EQ(walked, (std::vector<int32_t>{low, high, highest}));

    DDSBuffer found{};
    ASSERT_EQ(DDSInit(&found), 0);
    ListEntry first;
    // Two codes begin with 0xFF 0xFF. The third bank has those bytes in its description, which
    // belongs to key 2; an entry of that list counted here would make it 3. The first match is the
    // code ending in 0xFE, at rank 2 because "A00001" holds rank 1.
    EXPECT_EQ(VDXFindPartialKeys(Bank::tag, 1, "\xFF\xFF", 2, 1, &found, &first), 2);
    DDSFree(&found);
    EXPECT_EQ(+first.id, high);
    EXPECT_EQ(+first.rank, 2);
    ListEntry exact;
    EXPECT_EQ(VDXKey2RecSpec(Bank::tag, 1, "\xFF\xFF\xFF\xFF\xFF\xFF", 6, &exact), 1);
    EXPECT_EQ(+exact.rank, 3);
    // A record id of 0 asks for an add, so this is a second bank with the highest code, and the
    // uniqueness check must find the first at the very end of the list.
    Bank again = bank("\xFF\xFF\xFF\xFF\xFF\xFF");
    EXPECT_EQ(VDXPutRecordFromRecID(Bank::tag, 0, &again, sizeof again), msg::duplicate_code);
}

// Codes holding NUL bytes are kept whole, however far in the NUL stands, and
// sort before every other code.
TEST_F(Records, CodesOfNulBytesAreKeptWholeAndSortFirst)
{
    // The length is given because a std::string built from the literal alone would stop at the
    // first NUL.
    const std::string codes[] = {std::string("\0\0\0\0\0\1", 6), std::string("\0\0\0\0\0\0", 6),
                                 std::string("B\0\0\0\0\0", 6), std::string("B\0\0\0\0\xFF", 6)};
    std::vector<int32_t> ids;
    for (const std::string& code : codes)
        ids.push_back(add(bank(code, "Nulla")));
    ids.push_back(add(bank("A00001")));
    // The scan comes after an unload and a load, so the codes and their order are those that were
    // stored, not those still held in memory.
    db::Server::instance().unload();
    load();
    std::vector<int32_t> walked;
    Bank read;
    Result scan = VDXScanOpen(Bank::tag, 1);
    while (VDXScanNext(Bank::tag, scan, &read, sizeof read) == 0)
        walked.push_back(read.id);
    EXPECT_EQ(VDXScanClose(scan), 0);
    // Byte by byte the order is: all NUL, NUL with a final 1, "A00001", "B" with NULs, "B" ending
    // in 0xFF. The NULs after "B" count as bytes of the code, and do not move it before "A00001".
    EXPECT_EQ(walked, (std::vector<int32_t>{ids[1], ids[0], ids[4], ids[2], ids[3]}));
    for (size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, codes[i].data(), 6), ids[i]) << i;
        Bank again = bank(codes[i]);
        EXPECT_EQ(VDXPutRecordFromRecID(Bank::tag, 0, &again, sizeof again), msg::duplicate_code) << i;
    }
}

// A code looked up and found missing is taken by the add that follows, and
// only by it, whether the add stays or is rolled back.
TEST_F(Records, ACodeFoundMissingIsTakenOnce)
{
    // The lookup comes first on purpose of the sequence: the add must work from the "missing"
    // answer it left, and the next add must not. The record is reused for each put; the id
    // argument of 0, not the header in the buffer, makes each of them an add.
    Bank code = bank("B00009");
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B00009", 6), 0);
    ASSERT_EQ(VDXBeginTransaction(), 0);
    EXPECT_GT(VDXPutRecordFromRecID(Bank::tag, 0, &code, sizeof code), 0);
    // Refused inside the same transaction, so the uniqueness check sees entries that are not yet
    // committed.
    EXPECT_EQ(VDXPutRecordFromRecID(Bank::tag, 0, &code, sizeof code), msg::duplicate_code);
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B00009", 6), 0);
    EXPECT_GT(VDXPutRecordFromRecID(Bank::tag, 0, &code, sizeof code), 0) << "free again after the rollback";
    EXPECT_EQ(VDXPutRecordFromRecID(Bank::tag, 0, &code, sizeof code), msg::duplicate_code);
}

// The buffer starts as "XXXXXX", so a read that copied anything before failing would show. A code
// not found, an id not found, a key number banks do not have and an unknown archive each have
// their own result.
TEST_F(Records, AFailedReadLeavesTheBufferAsItWas)
{
    add(bank("B00001"));
    Bank read = bank("XXXXXX");
    EXPECT_EQ(VDXGetRecordFromKey(Bank::tag, 1, "NOPE", 4, &read, sizeof read), db::no_record);
    EXPECT_EQ(VDXGetRecordFromRecID(Bank::tag, 99, &read, sizeof read), db::no_record);
    EXPECT_EQ(std::string_view(read.code, 6), "XXXXXX");
    EXPECT_EQ(VDXGetRecordFromKey(Bank::tag, 9, "B", 1, &read, sizeof read), db::bad_argument);
    EXPECT_EQ(VDXGetRecordFromKey(Tag("DBZZ"), 1, "B", 1, &read, sizeof read), db::no_archive);
    // The existence check answers 0 for an unknown archive, where the read by key above reports
    // no_archive.
    EXPECT_EQ(VDXKeyExists(Tag("DBZZ"), 1, "B", 1), 0) << "never negative";
}

// A VAT code that bank B00001 names may not go, as an archive's rule refuses to
// lose what other records name.
class NamedByABank : public db::Rule
{
public:
    // The lookup has three outcomes. With no_record no bank holds the code, so 0 allows the
    // delete; any other failure is passed on as it is, since it does not show that the bank is
    // missing; a bank found gives the refusal. Testing no_record ahead of failed() keeps the first
    // two apart.
    Result check_delete(db::RuleStore& store, const db::Card&) override
    {
        reached = true;
        db::Bytes record;
        Result found = store.find(Bank::tag, 1, db::key_bytes("B00001"), record, nullptr);
        return found == db::no_record ? Result{0} : failed(found) ? found : msg::fixed_while_in_use;
    }
    // Set on entry to the check, before the lookup, so a test can tell a failure met inside the
    // rule from one returned without asking it.
    bool reached = false;
};

// Adds to the archive fixture a switch that hides the key lists in the database file, and the tag
// of the archive to which a test may attach a rule.
class FailingKeyReads : public ArchiveTest
{
protected:
    void TearDown() override
    {
        // The rules hang on the shared server instance, so one left there would also judge deletes
        // in later tests. It goes before the base class takes the archive down, and the removal
        // also runs after tests that added no rule.
        db::Server::instance().rules().remove(vat_codes);
        ArchiveTest::TearDown();
    }
    // The qualifier is needed because the member hides the free function of the same name. Within
    // velto, `testing` means velto::testing and not the test library's own namespace.
    void hide_key_lists(bool hidden) { testing::hide_key_lists(file_, hidden); }
    static constexpr Tag vat_codes = Tag("TBVA");
};

TEST_F(FailingKeyReads, AreFailuresNeverNotFoundForTheCallsNorForTheRules)
{
    // The bank must exist before the lists are hidden: with the lists hidden its lookup has to
    // report storage_failure, and with them back the same delete has to be refused because the
    // bank names the code.
    add(bank("B00001"));
    char vat_code[60] = {};
    std::memcpy(vat_code + 26, "22  ", 4);
    int32_t code = VDXPutRecordFromRecID(vat_codes, 0, vat_code, sizeof vat_code);
    ASSERT_GT(code, 0);
    auto rule = std::make_unique<NamedByABank>();
    // Taken before the pointer is moved from. The rules own the object after the add, and the
    // reference stays good until TearDown removes the rule.
    NamedByABank& named = *rule;
    db::Server::instance().rules().add(vat_codes, std::move(rule));
    hide_key_lists(true);
    Bank read = bank("XXXXXX");
    EXPECT_EQ(VDXGetRecordFromKey(Bank::tag, 1, "B00001", 6, &read, sizeof read), db::storage_failure);
    EXPECT_EQ(std::string_view(read.code, 6), "XXXXXX");
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B00001", 6), db::storage_failure);
    // The failure travels from the store's find through the rule's check to the caller. Read as
    // "no bank", it would have let a code in use be deleted.
    EXPECT_EQ(VDXAskDelete(vat_codes, code), db::storage_failure) << "not a bank found missing";
    EXPECT_TRUE(named.reached);
    hide_key_lists(false);
    EXPECT_EQ(VDXAskDelete(vat_codes, code), msg::fixed_while_in_use);
}

TEST_F(FailingKeyReads, AreNeitherAbsentKeysNorPositionsNorTheFirstWarehouse)
{
    add(bank("B00001"));
    int32_t second = add(bank("B00002"));
    KeyPosition position;
    // Key 1 is positioned while its list can still be read and key 2 is not, so the calls below
    // meet the hidden lists both with and without positions known from before.
    ASSERT_EQ(VDXGetKey(Bank::tag, 1, 44, 0, &position), 0) << "key 1's positions are known";
    hide_key_lists(true);
    // For an existing archive the check must pass the failure on: a 0 here would say that B00001
    // is free. The unknown archive on the next line still answers 0, as it has no list to read.
    EXPECT_EQ(VDXKeyExists(Bank::tag, 1, "B00001", 6), db::storage_failure);
    EXPECT_EQ(VDXKeyExists(Tag("DBZZ"), 1, "B", 1), 0) << "an archive not kept has no keys";
    EXPECT_EQ(VDXGetKey(Bank::tag, 1, 14, 2, &position), db::storage_failure);
    EXPECT_EQ(VDXGetKey(Bank::tag, 2, 44, 0, &position), db::storage_failure) << "not an empty list";
    ListEntry entry;
    EXPECT_EQ(VDXKeyLocateRecSpec(Bank::tag, 1, "B", 1, &entry), db::storage_failure);
    hide_key_lists(false);
    EXPECT_EQ(VDXGetKey(Bank::tag, 2, 44, 0, &position), 0) << "the positions are read again";
    EXPECT_EQ(VDXGetKey(Bank::tag, 1, 14, 2, &position), 0);
    // The call that failed on key 1 is repeated once the lists are back and reaches the second
    // bank, so the failure left no wrong position behind.
    EXPECT_EQ(position.id, second);
}

// Reading an article depends on which warehouse comes first, and that is found through the key
// lists. If the lookup fails the whole read must fail; once the lists are back the same id reads
// normally.
TEST_F(FailingKeyReads, StopAReadThatNeedsTheFirstWarehouse)
{
    EXPECT_EQ(db::Server::instance().describe(db::archive_desc_of<Warehouse>()), 0);
    EXPECT_EQ(db::Server::instance().describe(db::archive_desc_of<Article>()), 0);
    Warehouse warehouse{};
    warehouse.code.assign_cut("01");
    ASSERT_GT(VDXPutRecordFromRecID(Warehouse::tag, 0, &warehouse, sizeof warehouse), 0);
    Article article;
    article.code.assign_cut("ART1");
    int32_t id = VDXPutRecordFromRecID(Article::tag, 0, &article, sizeof article);
    ASSERT_GT(id, 0);
    warehouse.code.assign_cut("02"); // the first warehouse is looked up again
    ASSERT_GT(VDXPutRecordFromRecID(Warehouse::tag, 0, &warehouse, sizeof warehouse), 0);
    hide_key_lists(true);
    Article read;
    EXPECT_EQ(VDXGetRecordFromRecID(Article::tag, id, &read, sizeof read), db::storage_failure)
        << "not the stock of a warehouse taken for the first";
    hide_key_lists(false);
    EXPECT_EQ(VDXGetRecordFromRecID(Article::tag, id, &read, sizeof read), 0);
    EXPECT_EQ(read.code, "ART1");
}

// The header belongs to the server on updates too: revision 40 is sent, but the stored 1 becomes
// 2, and the put writes that back into the caller's buffer.
TEST_F(Records, UpdatesKeepTheServersHeaderAndAShortPutKeepsTheRest)
{
    int32_t id = add(bank("B00001", "Prima", "11111"));
    Bank sent = bank("B00001", "Seconda", "22222");
    sent.revision = 40;
    // Only the bytes before `town` are sent. The description lies before that point and changes to
    // "Seconda"; abi lies beyond it, so "11111" stays although the buffer holds "22222".
    ASSERT_EQ(VDXPutRecordFromRecID(Bank::tag, id, &sent, offsetof(Bank, town)), id);
    EXPECT_EQ(+sent.revision, 2) << "the record comes back as stored";

    Bank read;
    ASSERT_EQ(VDXGetRecordFromRecID(Bank::tag, id, &read, sizeof read), 0);
    EXPECT_EQ(std::string_view(read.description, 7), "Seconda");
    EXPECT_EQ(std::string_view(read.abi, 5), "11111") << "bytes beyond a short put stay";
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 2, "SECONDA", 7), id);
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 2, "PRIMA", 5), 0) << "the old key entry is gone";
}

// Uniqueness is checked on both ways in: a new bank with a code in use, and an existing bank
// changed to that code. After the refusals the second bank must still be found under B00002, so
// its old entry was not dropped on the way.
TEST_F(Records, DuplicateUniqueKeysAreRefusedAndChangeNothing)
{
    add(bank("B00001"));
    int32_t second = add(bank("B00002"));
    Bank twin = bank("B00001");
    EXPECT_EQ(VDXPutRecordFromRecID(Bank::tag, 0, &twin, sizeof twin), msg::duplicate_code);
    EXPECT_EQ(VDXPutRecordFromRecID(Bank::tag, second, &twin, sizeof twin), msg::duplicate_code);
    EXPECT_EQ(count(Bank::tag), 2);
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B00002", 6), second);

    unsigned char vat[60]{};
    std::memcpy(vat + 26, "22  ", 4);
    ASSERT_GT(VDXPutRecordFromRecID(Tag("TBVA"), 0, vat, sizeof vat), 0);
    // A repeated code in this archive is reported with a different message from the one banks
    // give.
    EXPECT_EQ(VDXPutRecordFromRecID(Tag("TBVA"), 0, vat, sizeof vat), msg::code_in_table);
}

// The second bank has the code of the deleted one but gets the next id, so an id kept from before
// the delete gives no_record and does not lead to the newer bank.
TEST_F(Records, IdsRiseAndAreNeverReused)
{
    int32_t first = add(bank("A"));
    ASSERT_EQ(VDXKillArchFromRecID(Bank::tag, first), 0);
    EXPECT_EQ(add(bank("A")), first + 1);
    EXPECT_EQ(VDXKillArchFromRecID(Bank::tag, first), db::no_record);
    EXPECT_EQ(count(Bank::tag), 1);
}

TEST_F(Records, RowsAreReadByNumberAndGoWithTheirMaster)
{
    int32_t master = add(bank("B00001"));
    int32_t other = add(bank("B00002"));
    for (int16_t n = 1; n <= 3; ++n) {
        // A row starts with the id of its master and its number under that master; VDXGetNthDetail
        // looks it up by the two together.
        BankRow row{master, n};
        set_text(row.text, sizeof row.text, "riga " + std::to_string(n));
        ASSERT_GT(VDXPutRecordFromRecID(BankRow::tag, 0, &row, sizeof row), 0);
    }
    // The same row number under another bank. It must survive the deletion below, which is why one
    // row is left in the count.
    BankRow foreign{other, 1};
    ASSERT_GT(VDXPutRecordFromRecID(BankRow::tag, 0, &foreign, sizeof foreign), 0);

    BankRow row;
    ASSERT_EQ(VDXGetNthDetail(BankRow::tag, master, 2, &row, sizeof row), 0);
    EXPECT_EQ(std::string_view(row.text, 6), "riga 2");
    EXPECT_EQ(VDXGetNthDetail(BankRow::tag, master, 4, &row, sizeof row), db::no_record);

    Bank changed = bank("B00001", "Nuova");
    ASSERT_EQ(VDXPutRecordFromRecID(Bank::tag, master, &changed, sizeof changed), master);
    EXPECT_EQ(VDXGetNthDetail(BankRow::tag, master, 3, &row, sizeof row), 0) << "a put keeps the rows";

    ASSERT_EQ(VDXKillArchFromRecID(Bank::tag, master), 0);
    EXPECT_EQ(VDXGetNthDetail(BankRow::tag, master, 1, &row, sizeof row), db::no_record);
    EXPECT_EQ(count(BankRow::tag), 1);
    EXPECT_EQ(VDXGetNthDetail(BankRow::tag, other, 1, &row, sizeof row), 0);
}

TEST_F(Records, NumbersComeFromTheCounterAndSkipNumbersInUse)
{
    // The counters live in a status record of 946 bytes; all zeros means that no number has been
    // given out yet.
    std::vector<unsigned char> status(946, 0);
    ASSERT_EQ(VDXPutRecordFromRecID(db::status_tag, 0, status.data(), 946), 1);

    Entry taken;
    taken.number = 2; // as an import would have stored it
    // The add is rolled back, so neither this entry nor the number it used remains, and the first
    // add below gets 1.
    ASSERT_EQ(VDXBeginTransaction(), 0);
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &taken, sizeof taken), 0);
    ASSERT_EQ(VDXRollbackTransaction(), 0);

    Entry sent;
    sent.number = 500;
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent), 0);
    EXPECT_EQ(+sent.number, 1) << "an add ignores the number it is sent";
    // The buffer still holds the 1 it got from the add before; the add ignores that as well and
    // gives 2.
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent), 0);
    EXPECT_EQ(+sent.number, 2);
    // The number handed out last is also written back to the status record. It is copied with
    // memcpy because the counter lies at a byte offset in a plain buffer, where an int32_t need
    // not be aligned.
    ASSERT_EQ(VDXGetRecordFromRecID(db::status_tag, 1, status.data(), 946), 0);
    int32_t counter = 0;
    std::memcpy(&counter, status.data() + entry_counter, 4);
    EXPECT_EQ(counter, 2);

    // A counter set back by hand does not hand out a number in use.
    counter = 0;
    std::memcpy(status.data() + entry_counter, &counter, 4);
    ASSERT_EQ(VDXPutRecordFromRecID(db::status_tag, 1, status.data(), 946), 1);
    // With the counter at 0 the candidates are 1, 2 and 3; the first two belong to stored entries,
    // so 3 is given.
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent), 0);
    EXPECT_EQ(+sent.number, 3);
}

// Counters that cannot be read are not counters at 0: the add is refused
// rather than number from 1 again, which hands out a deleted record's number.
TEST_F(Records, ACounterThatCannotBeReadNumbersNothing)
{
    std::vector<unsigned char> status(946, 0);
    ASSERT_EQ(VDXPutRecordFromRecID(db::status_tag, 0, status.data(), 946), 1);
    Entry sent;
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent), 0);
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent), 0);
    // The status record is altered in the file while the server is unloaded, so the load that
    // follows has to work from the altered data.
    db::Server::instance().unload();
    merge_entry_log(file_);
    // One byte is left of the record, too little to hold a four-byte counter, so the numbering has
    // nothing to read.
    run_raw(file_, "UPDATE records_" + db::status_tag.text() + " SET data = x'00'");
    load();
    EXPECT_TRUE(failed(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent)));
    EXPECT_EQ(count(Entry::tag), 2);
}

// In one transaction numbers are handed out in a run; a number written over
// an entry since must still be skipped.
TEST_F(Records, ANumberWrittenOverAnEntryIsNotHandedOutAgain)
{
    std::vector<unsigned char> status(946, 0);
    ASSERT_EQ(VDXPutRecordFromRecID(db::status_tag, 0, status.data(), 946), 1);
    ASSERT_EQ(VDXBeginTransaction(), 0);
    Entry sent;
    int32_t first = VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent);
    ASSERT_GT(first, 0);
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent), 0);
    EXPECT_EQ(+sent.number, 2);
    Entry moved;
    ASSERT_EQ(VDXGetRecordFromRecID(Entry::tag, first, &moved, sizeof moved), 0);
    // An update keeps the number it is sent, unlike an add. The first entry goes from 1 to 3 while
    // the counter stands at 2, so the next number due is now taken.
    moved.number = 3; // past the counter
    ASSERT_EQ(VDXPutRecordFromRecID(Entry::tag, first, &moved, sizeof moved), first);
    // 3 is in use by the moved entry, so the add gets 4, and the one after goes on from there with
    // 5. Checking only the counter, or a run reserved before the move, would give 3 twice.
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent), 0);
    EXPECT_EQ(+sent.number, 4);
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent), 0);
    EXPECT_EQ(+sent.number, 5);
    ASSERT_EQ(VDXCommitTransaction(), 0);
}

// A savepoint undone takes back the numbers it handed out, and a record it
// numbered over an entry; the next add looks again.
TEST_F(Records, ASavepointUndoneTakesBackTheNumbersItHandedOut)
{
    std::vector<unsigned char> status(946, 0);
    ASSERT_EQ(VDXPutRecordFromRecID(db::status_tag, 0, status.data(), 946), 1);
    Entry sent;
    ASSERT_EQ(VDXBeginTransaction(), 0);
    int32_t first = VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent);
    ASSERT_GT(first, 0);
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent), 0);
    // A begin inside an open transaction starts an inner level that can be undone by itself. The
    // outer level has used 1 and 2, so the inner add takes 3.
    ASSERT_EQ(VDXBeginTransaction(), 0);
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent), 0);
    EXPECT_EQ(+sent.number, 3);
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent), 0);
    EXPECT_EQ(+sent.number, 3) << "the undone number is free again";

    ASSERT_EQ(VDXBeginTransaction(), 0);
    Entry moved;
    ASSERT_EQ(VDXGetRecordFromRecID(Entry::tag, first, &moved, sizeof moved), 0);
    moved.number = 4;
    ASSERT_EQ(VDXPutRecordFromRecID(Entry::tag, first, &moved, sizeof moved), first);
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    // The move to 4 was undone with its level, so the first entry has number 1 again and 4 is
    // free. An add that still remembered 4 as taken would skip to 5.
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent), 0);
    EXPECT_EQ(+sent.number, 4);
    ASSERT_GT(VDXPutRecordFromRecID(Entry::tag, 0, &sent, sizeof sent), 0);
    EXPECT_EQ(+sent.number, 5);
    ASSERT_EQ(VDXCommitTransaction(), 0);
}

// The same id is asked for under two companies. Entries belong to the company that added them, so
// company 2 gets no_record and a count of 0, while the bank it adds is visible to company 1.
TEST_F(Records, CompaniesSeeTheirOwnRecordsOfAPerCompanyArchive)
{
    Entry entry;
    int32_t first = VDXPutRecordFromRecID(Entry::tag, 0, &entry, sizeof entry);
    ASSERT_GT(first, 0);
    ASSERT_EQ(VDXClientSetCurrentAzienda(2), 0);
    EXPECT_EQ(VDXGetRecordFromRecID(Entry::tag, first, &entry, sizeof entry), db::no_record);
    EXPECT_EQ(count(Entry::tag), 0);
    add(bank("B00001"));
    ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 1, "B00001", 6), 1) << "banks are shared";
    EXPECT_EQ(count(Entry::tag), 1);
}

TEST_F(Records, LocksBelongToOneClientAndGoAtLogout)
{
    int32_t id = add(bank("B00001"));
    ASSERT_EQ(VDXLock(Bank::tag, id), 0);
    EXPECT_EQ(VDXLock(Bank::tag, id), 0) << "the holder may lock again";
    // The calls take no client argument; the login made on a thread makes that thread a client of
    // its own. Joining at once runs its steps to the end before the main thread goes on, so the
    // order of locks is fixed. A failed ASSERT leaves only the lambda.
    std::thread([&] {
        int32_t other = 0;
        ASSERT_GT(VDXInternalLogin(0, 0, 0, &other), 0);
        int32_t holder = 0;
        EXPECT_EQ(VDXLockEx(Bank::tag, id, &holder), msg::record_in_use);
        EXPECT_NE(holder, other);
        // The unlock reports success without being the holder's, and the next line shows that the
        // lock is still held.
        EXPECT_EQ(VDXUnlock(Bank::tag, id), 0) << "another's unlock is harmless";
        EXPECT_EQ(VDXLock(Bank::tag, id), msg::record_in_use);
        Bank read;
        EXPECT_EQ(VDXGetRecordFromRecID(Bank::tag, id, &read, sizeof read), 0)
            << "a lock does not stop reads";
        EXPECT_EQ(VDXLogout(), 0);
    }).join();
    ASSERT_EQ(VDXUnlock(Bank::tag, id), 0);
    // This client takes the lock, now free, and logs out without unlocking it.
    std::thread([&] {
        ASSERT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
        EXPECT_EQ(VDXLock(Bank::tag, id), 0);
        EXPECT_EQ(VDXLogout(), 0);
    }).join();
    EXPECT_EQ(VDXLock(Bank::tag, id), 0) << "logout freed the other client's lock";
}

TEST_F(Records, NotesAreFoundByCodeAndMarkTheHeader)
{
    int32_t id = add(bank("B00001"));
    DDSBuffer notes{};
    ASSERT_EQ(DDSInit(&notes), 0);
    std::string text = "Telefonare al direttore";
    ASSERT_GE(DDSAppendData(&notes, text.data(), static_cast<int32_t>(text.size())), 0);
    // The write returns 1 when notes are stored and 0 when an empty buffer removes them. The
    // 0x8000 bit of the record's flags follows: set by the first, cleared by the second.
    EXPECT_EQ(VDXWrite_Notes(Bank::tag, id, "B00001", 6, 0, 0, &notes), 1);
    Bank read;
    ASSERT_EQ(VDXGetRecordFromRecID(Bank::tag, id, &read, sizeof read), 0);
    EXPECT_EQ(read.flags & 0x8000, 0x8000);

    // Emptied so that the buffer no longer holds the text that was written when the notes are read
    // back by the bank's code.
    ASSERT_EQ(DDSClear(&notes), 0);
    EXPECT_EQ(VDXRead_Notes2(Bank::tag, "B00001", 6, &notes), static_cast<Result>(text.size()));
    EXPECT_EQ(VDXRead_Notes2(Bank::tag, "B00009", 6, &notes), 0);

    ASSERT_EQ(DDSClear(&notes), 0);
    EXPECT_EQ(VDXWrite_Notes(Bank::tag, id, "B00001", 6, 0, 0, &notes), 0) << "empty notes are removed";
    ASSERT_EQ(VDXGetRecordFromRecID(Bank::tag, id, &read, sizeof read), 0);
    EXPECT_EQ(read.flags & 0x8000, 0);
    DDSFree(&notes);
}

TEST_F(Records, TransactionsNestAndOnlyTheOutermostCommitCounts)
{
    // The levels are A outside, B inside and undone, C inside and committed. The inner commit only
    // hands C to the outer level, so the outer rollback takes A and C together and leaves no bank.
    ASSERT_EQ(VDXBeginTransaction(), 0);
    add(bank("A"));
    ASSERT_EQ(VDXBeginTransaction(), 0);
    add(bank("B"));
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 1, "B", 1), 0) << "the inner level is undone";
    ASSERT_EQ(VDXBeginTransaction(), 0);
    add(bank("C"));
    ASSERT_EQ(VDXCommitTransaction(), 0);
    Bank twin = bank("A");
    // The refused add must not end the open transaction: the rollback that follows still succeeds.
    EXPECT_EQ(VDXPutRecordFromRecID(Bank::tag, 0, &twin, sizeof twin), msg::duplicate_code)
        << "a failed call undoes only itself";
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    EXPECT_EQ(count(Bank::tag), 0);

    {
        // The guard begins a transaction when built and, if commit() was not called, rolls it back
        // when the block ends.
        db::Transaction transaction;
        add(bank("D"));
    }
    EXPECT_EQ(VDXKeyExists(Bank::tag, 1, "D", 1), 0) << "a guard rolls back unless committed";
    {
        db::Transaction transaction;
        add(bank("E"));
        ASSERT_EQ(transaction.commit(), 0);
    }
    db::Server::instance().unload();
    load();
    EXPECT_EQ(VDXKeyExists(Bank::tag, 1, "E", 1), 1) << "a commit is durable";
    // Every level opened above has been closed, so there is nothing left to commit.
    EXPECT_EQ(VDXCommitTransaction(), db::bad_argument);
}

// Stored records updated in a long transaction wait in memory while the
// records added after them reach the store: they read, undo and commit as
// they were last written.
TEST_F(Records, StoredRecordsUpdatedInALongTransactionReadUndoAndCommitAsLastWritten)
{
    int32_t first = add(bank("A0000", "Prima"));
    int32_t second = add(bank("B0000", "Prima"));
    // Reads the whole record, replaces the description and puts it back, so the other fields and
    // the key entries built on them stay as stored.
    auto describe = [&](int32_t id, std::string_view text) {
        Bank sent;
        ASSERT_EQ(VDXGetRecordFromRecID(Bank::tag, id, &sent, sizeof sent), 0);
        set_text(sent.description, sizeof sent.description, text);
        ASSERT_EQ(VDXPutRecordFromRecID(Bank::tag, id, &sent, sizeof sent), id);
    };
    auto described = [&](int32_t id) {
        Bank read;
        EXPECT_EQ(VDXGetRecordFromRecID(Bank::tag, id, &read, sizeof read), 0);
        // The field has a fixed width and is filled with blanks, with no terminator to rely on, so
        // the length is given and the text is cut at the first blank. The descriptions checked
        // this way are single words.
        std::string text(read.description, sizeof read.description);
        return text.substr(0, text.find(' '));
    };
    int added = 0;
    std::map<int32_t, std::string> codes;
    // `added` is not set back when a level is undone, so codes are not repeated: 100001 to 105000,
    // then 105001 to 110000, then 110001 to 115000. The map keeps the code expected under each id.
    auto add_past_a_drain = [&] { // more than a megabyte of new records
        for (int n = 0; n < 5000; ++n) {
            std::string code = std::to_string(100000 + ++added);
            codes[add(bank(code, "Filiale " + code))] = code;
        }
    };
    ASSERT_EQ(VDXBeginTransaction(), 0);
    // This record is changed once, before any of the large batches, while the other is changed
    // again at the inner level. The two cover an update that waits untouched and one that is
    // replaced and then undone.
    describe(second, "Seconda"); // and never again
    describe(first, "Seconda");
    add_past_a_drain();
    EXPECT_EQ(described(first), "Seconda");
    auto codes_outside = codes;
    ASSERT_EQ(VDXBeginTransaction(), 0);
    describe(first, "Terza");
    add_past_a_drain();
    EXPECT_EQ(described(first), "Terza");
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    EXPECT_EQ(described(first), "Seconda") << "the inner level's update is undone";
    // The map goes back to its state before the inner level, whose 5000 banks no longer exist.
    // This has to come before the third batch, which would otherwise be lost from the map.
    codes = codes_outside;
    add_past_a_drain();
    ASSERT_EQ(VDXCommitTransaction(), 0);
    db::Server::instance().unload();
    load();
    EXPECT_EQ(described(first), "Seconda");
    EXPECT_EQ(described(second), "Seconda");
    // Both banks now have the description "Seconda". Of equal entries the lower id is found,
    // although that record was updated after the other.
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 2, "SECONDA", 7), first);
    // The two first banks, the batch before the inner level and the one after it: 10002 in all.
    EXPECT_EQ(count(Bank::tag), 2 + 2 * 5000) << "the inner level's records went with it";
    // Counting matches and comparing once gives a single failure instead of one for each of the
    // 10000 records.
    size_t same = 0; // the drains wrote each record's own bytes
    for (const auto& [id, code] : codes) {
        Bank read;
        same += VDXGetRecordFromRecID(Bank::tag, id, &read, sizeof read) == 0 &&
                std::string_view(read.code, 6) == code &&
                std::string_view(read.description, 14) == "Filiale " + code;
    }
    EXPECT_EQ(same, codes.size());
}

// The typed result is false both for a missing record and for a failed call; its `error` tells
// them apart. It is 0 for the code nobody has, and bad_argument for key 7, which banks do not
// have.
TEST_F(Records, TypedReadsTellNotFoundFromFailure)
{
    int32_t id = add(bank("B00001", "Banca"));
    auto found = db::find<Bank>(1, key_bytes("B00001"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, id);
    auto missing = db::find<Bank>(1, key_bytes("B00009"));
    EXPECT_FALSE(missing);
    EXPECT_EQ(+missing.error, 0);
    auto broken = db::find<Bank>(7, key_bytes("B"));
    EXPECT_FALSE(broken);
    EXPECT_EQ(broken.error, db::bad_argument);
    EXPECT_TRUE(db::find_by_id<Bank>(id));
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// The store reads this word by its offset while the record declares it as a field. If the layout
// changes on one side alone, the build stops here.
static_assert(offsetof(SystemStatus, per_company_archives) == db::sharing_word_offset);

// The store keeps an archive as its declaration describes it: codes by their
// bytes, descriptions with a-z folded.
TEST_F(Records, TheDeclarationDescribesTheArchive)
{
    EXPECT_EQ(db::Server::instance().describe(db::archive_desc(velto::Bank::archive)), 0);
    // Not the Bank of the other tests: that one has plain char arrays filled with set_text,
    // whereas this declared type has fields with assign_cut. The qualification picks between them.
    velto::Bank sent;
    sent.code.assign_cut("B00001");
    sent.description.assign_cut("Banca di Prova");
    ASSERT_GT(VDXPutRecordFromRecID(velto::Bank::tag, 0, &sent, sizeof sent), 0);
    EXPECT_EQ(VDXKeyExists(velto::Bank::tag, 2, "BANCA DI PROVA", 14), 1);
    EXPECT_EQ(VDXKeyExists(velto::Bank::tag, 1, "B00001", 6), 1);
    EXPECT_EQ(VDXKeyExists(velto::Bank::tag, 1, "b00001", 6), 0) << "a code is not folded";
}

// A batch is one write: every record of it as `put` stores it, keys and all,
// or none of them when one fails half way.
TEST_F(Records, ABatchOfWritesStoresThemAllOrNone)
{
    std::vector<int32_t> ids;
    for (const char* code : {"B00001", "B00002", "B00003"})
        ids.push_back(add(bank(code, "Banca", "0306")));
    std::vector<Bank> changed;
    for (const char* code : {"C00001", "C00002", "C00003"})
        changed.push_back(bank(code, "Banca", "0306"));
    // No bank has the id INT32_MAX, so the batch fails at its third record, after two that would
    // succeed by themselves.
    std::vector<int32_t> half = {ids[0], ids[1], INT32_MAX};
    EXPECT_NE(db::put_each<Bank>(half, changed), 0);
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B00002", 6), ids[1])
        << "the records before the failure as they were";
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "C00001", 6), 0);
    // Three ids against two records: a batch whose lists differ in length is refused as a whole.
    EXPECT_EQ(db::put_each<Bank>(ids, std::span(changed).first(2)), db::bad_argument);

    ASSERT_EQ(db::put_each<Bank>(ids, changed), 0);
    for (size_t n = 0; n < ids.size(); ++n) {
        EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, changed[n].code, 6), ids[n]);
        Bank read;
        ASSERT_EQ(VDXGetRecordFromRecID(Bank::tag, ids[n], &read, sizeof read), 0);
        // Revision 2, not 3: the batch that failed left no trace in the headers of the records it
        // had reached.
        EXPECT_EQ(+read.revision, 2) << "an update as any other";
    }
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B00001", 6), 0);
    EXPECT_EQ(count(Bank::tag), 3);
}

// A whole archive rewritten by the store: the entries of every key that moves
// go with their records, the covering key's carry the new record, and a record
// the change leaves alone is not written.
TEST_F(Records, ARewriteOfTheArchiveMovesItsEntriesWithItsRecords)
{
    int32_t first = add(bank("B00001", "Prima", "03069"));
    int32_t second = add(bank("B00002", "Seconda", "05034"));
    int32_t third = add(bank("B00003", "Terza", "03069"));
    auto move_abi = [](std::span<unsigned char> bytes) -> Result {
        // The callback gets the record as raw bytes. Copying them into a Bank and back avoids
        // reading a struct through a byte pointer; a record whose bytes come back unchanged counts
        // as left alone.
        Bank b;
        std::memcpy(&b, bytes.data(), sizeof b);
        if (std::string_view(b.abi, 5) == "03069") {
            set_text(b.abi, sizeof b.abi, "01005");
            set_text(b.description, sizeof b.description, "Spostata");
        }
        std::memcpy(bytes.data(), &b, sizeof b);
        return 0;
    };
    ASSERT_EQ(db::rewrite_each_by_tag(Bank::tag, move_abi), 0);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 3, "03069", 5), 0);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 2, "prima", 5), 0);
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 1, "B00003", 6), third);
    std::vector<std::pair<int32_t, std::string>> by_abi;
    int32_t scan = VDXScanOpen(Bank::tag, 3);
    ASSERT_GT(scan, 0);
    Bank read;
    KeyPosition position;
    // The scan goes by key 3, whose entries carry the record, so the descriptions collected here
    // also show that the carried copies were renewed.
    while (succeeded(VDXScanNextKey(Bank::tag, scan, &read, sizeof read, &position)))
        by_abi.emplace_back(position.id, std::string(read.description, 8));
    (void)VDXScanClose(scan);
    // The two moved banks share "01005" and stand in id order, ahead of "05034". The trailing
    // blank of "Seconda " is the fill of the field, as eight characters are taken.
    EXPECT_EQ(by_abi, (std::vector<std::pair<int32_t, std::string>>{
                          {first, "Spostata"}, {third, "Spostata"}, {second, "Seconda "}}));
    // The banks that changed are at revision 2; the second, which the callback returned as it was,
    // is still at 1.
    for (auto [id, revision] : {std::pair{first, 2}, {second, 1}, {third, 2}}) {
        ASSERT_EQ(VDXGetRecordFromRecID(Bank::tag, id, &read, sizeof read), 0);
        EXPECT_EQ(+read.revision, revision) << id;
    }
    EXPECT_EQ(count(Bank::tag), 3);
}

// Rewritten whole, an archive of many records moves every entry of two of its
// lists, over many blocks and more changes than go to the key store at once:
// each list then reads in its new order, with none of the old values left.
TEST_F(Records, ARewriteThatMovesEveryEntryOfAListKeepsItInOrder)
{
    constexpr int banks = 1500;
    std::vector<int32_t> ids;
    for (int n = 0; n < banks; ++n) {
        // One byte more than the six and five characters, for the NUL that snprintf writes.
        char code[7], abi[6];
        std::snprintf(code, sizeof code, "B%05d", n);
        // 7 and 1000 share no factor, so n = 0 to 999 gives each value from 0 to 999 once, out of
        // order, and the last 500 banks repeat values. Banks 1 and 1001 both get "00007".
        std::snprintf(abi, sizeof abi, "%05d", (n * 7) % 1000);
        ids.push_back(add(bank(code, "Banca", abi)));
    }
    auto move_every_one = [](std::span<unsigned char> bytes) -> Result {
        Bank b;
        std::memcpy(&b, bytes.data(), sizeof b);
        // The values are below 1000, so the first of five digits was '0': "00007" becomes "90007".
        // The new values, from "90000" to "90999", all sort after the old ones.
        b.abi[0] = '9'; // past every abi there was
        char description[41];
        // The precision in %.6s stops at the six bytes of the code, which need have no NUL after
        // them. The result, such as "Spostata B00001", is 15 characters long.
        std::snprintf(description, sizeof description, "Spostata %.6s", b.code);
        set_text(b.description, sizeof b.description, description);
        std::memcpy(bytes.data(), &b, sizeof b);
        return 0;
    };
    ASSERT_EQ(db::rewrite_each_by_tag(Bank::tag, move_every_one), 0);
    // Collects one key's list in scan order, as pairs of key text and id. A scan that did not open
    // gives an empty list, which the size checks then report.
    auto listed = [](int32_t key) {
        std::vector<std::pair<std::string, int32_t>> found;
        int32_t scan = VDXScanOpen(Bank::tag, key);
        Bank read;
        KeyPosition position;
        while (scan > 0 && succeeded(VDXScanNextKey(Bank::tag, scan, &read, sizeof read, &position)))
            found.emplace_back(key == 3 ? std::string(read.abi, 5) : std::string(read.description, 15),
                               position.id);
        (void)VDXScanClose(scan);
        return found;
    };
    auto by_abi = listed(3), by_description = listed(2);
    ASSERT_EQ(by_abi.size(), size_t{banks});
    ASSERT_EQ(by_description.size(), size_t{banks});
    // Pairs compare by text and then by id, so this also requires banks with the same abi to stand
    // in id order.
    EXPECT_TRUE(std::is_sorted(by_abi.begin(), by_abi.end()));
    EXPECT_TRUE(std::is_sorted(by_description.begin(), by_description.end()));
    EXPECT_EQ(by_abi.front().first[0], '9');
    EXPECT_EQ(VDXKeyExists(Bank::tag, 2, "banca", 5), 0);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 3, "00007", 5), 0);
    // Banks 1 and 1001 share this abi, and the exact lookup gives the one with the lower id.
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 3, "90007", 5), ids[1]);
    EXPECT_EQ(VDXKey2RecID(Bank::tag, 2, "spostata b01499", 15), ids.back());
    EXPECT_EQ(count(Bank::tag), banks);
}

// A change that fails, or moves a unique key, leaves the archive as it was;
// inside a transaction, once the rewrite has written to the store, its failure
// loses the transaction: the commit refuses and nothing of it stays.
TEST_F(Records, ARewriteThatFailsHalfWayChangesNothing)
{
    add(bank("B00001", "Prima", "03069"));
    add(bank("B00002", "Seconda", "05034"));
    // Counts the records handed to the callback, which fails at the second. By then the first has
    // already been changed in its buffer, so there is something to undo.
    int made = 0;
    auto failing_second = [&](std::span<unsigned char> bytes) -> Result {
        if (++made == 2)
            return -2014;
        set_text(reinterpret_cast<char*>(bytes.data()) + offsetof(Bank, description), 40, "Cambiata");
        return 0;
    };
    // The callback's own result comes back unchanged from the rewrite.
    EXPECT_EQ(db::rewrite_each_by_tag(Bank::tag, failing_second), -2014);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 2, "prima", 5), 1);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 2, "cambiata", 8), 0);
    // Key 1 is unique, and a rewrite that changes its text is refused with bad_argument; the old
    // code must still be found afterwards.
    auto new_code = [](std::span<unsigned char> bytes) -> Result {
        set_text(reinterpret_cast<char*>(bytes.data()) + offsetof(Bank, code), 6, "X00001");
        return 0;
    };
    EXPECT_EQ(db::rewrite_each_by_tag(Bank::tag, new_code), db::bad_argument);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 1, "B00001", 6), 1);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 1, "X00001", 6), 0);

    {
        db::Transaction transaction;
        ASSERT_EQ(transaction.status(), 0);
        add(bank("B00003", "Terza", "03069"));
        // The first run left the count at 2; without this the callback would go on from 3 and
        // never fail.
        made = 0;
        EXPECT_EQ(db::rewrite_each_by_tag(Bank::tag, failing_second), -2014);
        // The bank added before the rewrite is lost with it: the refused commit leaves B00003
        // missing and the count at 2.
        EXPECT_NE(transaction.commit(), 0);
    }
    EXPECT_EQ(VDXKeyExists(Bank::tag, 1, "B00003", 6), 0);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 2, "cambiata", 8), 0);
    EXPECT_EQ(count(Bank::tag), 2);
}

// Failing late, once its first records have gone to the store, a rewrite
// still leaves every record and entry as it was, and a read finds them so.
TEST_F(Records, ARewriteThatFailsLateLeavesEveryRecordAsItWas)
{
    constexpr int banks = 40;
    std::vector<int32_t> ids;
    for (int n = 0; n < banks; ++n) {
        char code[7];
        std::snprintf(code, sizeof code, "B%05d", n);
        ids.push_back(add(bank(code, "Banca", "03069")));
    }
    int made = 0;
    auto failing_late = [&](std::span<unsigned char> bytes) -> Result {
        // With 40 banks the callback fails at its 38th call, after 37 records have been changed.
        if (++made == banks - 2)
            return -2014;
        set_text(reinterpret_cast<char*>(bytes.data()) + offsetof(Bank, description), 40, "Cambiata");
        return 0;
    };
    EXPECT_EQ(db::rewrite_each_by_tag(Bank::tag, failing_late), -2014);
    EXPECT_EQ(VDXKeyExists(Bank::tag, 2, "cambiata", 8), 0);
    // Each record is read by id as well, since an empty key lookup alone would not show a record
    // left with its new text. Revision 1 means that none of the 37 changes stayed.
    for (int32_t id : ids) {
        Bank read;
        ASSERT_EQ(VDXGetRecordFromRecID(Bank::tag, id, &read, sizeof read), 0);
        EXPECT_EQ(std::string_view(read.description, 5), "Banca") << id;
        EXPECT_EQ(+read.revision, 1) << id;
    }
}

} // namespace
} // namespace velto::testing
