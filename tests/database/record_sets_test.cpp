/*
 * Drives the archive server through its client calls and card functions, using the real record
 * declarations, and checks the rules it applies: numbering, sharing between companies, figures per
 * company and warehouse, stale copies, import mode and deletes. DeclaredArchives describes the
 * declared layouts to the server and offers helpers that put records; later groups of tests use
 * the same fixture under aliases. A test first puts the status records or warehouses its records
 * depend on, then selects the company it acts for. A put writes the record as stored back into the
 * caller's buffer, and many checks read that buffer.
 */
#include "archive_fixture.h"
#include "database/rules/order_rules.h"
#include "database/server_detail.h"
#include "platform/text/checksum.h"
#include "records/archive_catalog.h"
#include "records/article.h"
#include "records/common_data.h"
#include "records/customer_supplier.h"
#include "records/fiscal_document.h"
#include "records/fixed_asset.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"
#include "records/kit_component.h"
#include "records/ledger_account.h"
#include "records/open_item.h"
#include "records/stock_movement.h"
#include "records/supplier_order.h"
#include "records/system_status.h"
#include "records/user.h"
#include "records/warehouse.h"

#include <sqlite3.h>

namespace velto::testing {
namespace {

// Sets the bytes of the field's representation, whatever its type, so that memcmp can later tell
// which write a group of figures came from. The cast to void* keeps compilers from warning about
// memset on a class type.
template <typename T>
void fill(T& field, unsigned char byte)
{
    std::memset(static_cast<void*>(&field), byte, sizeof field);
}

// The archives as the record declarations describe them, with no hand-made stand-ins.
class DeclaredArchives : public ArchiveTest
{
protected:
    // The base fixture is set up first, then each layout is described. EXPECT lets the loop go on
    // after a refusal, so that one run reports each layout the server rejects.
    void SetUp() override
    {
        ArchiveTest::SetUp();
        for (const ArchiveLayout* layout : stored_archives())
            EXPECT_EQ(db::Server::instance().describe(db::stored_archive_desc(*layout)), 0);
    }
    // The status record of `company`, added with its id equal to the company number.
    void add_status(int32_t company, int32_t last_journal_number = 0, uint16_t sharing = 0)
    {
        // Leaves company 1 current whatever `company` is, and tests rely on it: after
        // add_status(2) the next puts are still company 1's. A failed ASSERT returns from this
        // helper only, and the test goes on with the failure recorded.
        ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
        SystemStatus status{};
        status.last_journal_number = last_journal_number;
        status.per_company_archives.set_bits(sharing);
        // Ids are given in order, so the gap is filled first. On an empty archive add_status(2)
        // puts ids 1 and 2 with the same values, and company 1 gets a status too; after
        // add_status(1, 41) it adds id 2 alone and leaves the 41.
        while (count(SystemStatus::tag) < company)
            ASSERT_GT(VDXPutRecordFromRecID(SystemStatus::tag, 0, &status, sizeof status), 0);
        // When the record was there already the loop adds nothing, and this update is what brings
        // the values in.
        ASSERT_EQ(VDXPutRecordFromRecID(SystemStatus::tag, company, &status, sizeof status), company);
    }
    // Reads the record first, so that the other fields go back as they were and the copy is a
    // fresh one. Returns the put's own answer: the company number when taken, or the refusal. The
    // record is reached by id, so the current company need not be `company`.
    Result set_sharing(int32_t company, uint16_t sharing)
    {
        SystemStatus status{};
        EXPECT_EQ(VDXGetRecordFromRecID(SystemStatus::tag, company, &status, sizeof status), 0);
        status.per_company_archives.set_bits(sharing);
        return VDXPutRecordFromRecID(SystemStatus::tag, company, &status, sizeof status);
    }
    // Returns the id the server chose for the current company, or its refusal. The 999 shows that
    // outside an import a number sent by the caller has no effect.
    int32_t add_entry()
    {
        JournalEntry entry{};
        entry.header.id = 999; // ignored
        return VDXPutRecordFromRecID(JournalEntry::tag, 0, &entry, sizeof entry);
    }
    // The party goes into the set the current company uses, shared or its own. Returns the new id,
    // which is positive, or the server's refusal.
    int32_t add_party(std::string_view code, std::string_view name)
    {
        CustomerSupplier party{};
        party.code.assign_cut(code);
        party.name.assign_cut(name);
        return VDXPutRecordFromRecID(CustomerSupplier::tag, 0, &party, sizeof party);
    }
    // The order of the calls matters: the first warehouse added is the one that serves when no REF
    // has been set.
    void add_warehouse(std::string_view code)
    {
        Warehouse warehouse{};
        warehouse.code.assign_cut(code);
        ASSERT_GT(VDXPutRecordFromRecID(Warehouse::tag, 0, &warehouse, sizeof warehouse), 0);
    }
};

// The file is loaded again without a call to describe, which undoes what SetUp told the server, so
// the layouts have to be known from the declarations or the file itself.
TEST_F(DeclaredArchives, EveryDeclaredArchiveIsKnownWithoutBeingDescribed)
{
    db::Server::instance().unload();
    ASSERT_EQ(VDXServerLoadCompanyEx(file_.c_str(), 0, 0, 0), 0);
    ASSERT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(stored_archives().empty());
    for (const ArchiveLayout* layout : stored_archives()) {
        DBStatus status;
        EXPECT_EQ(VDXGetDBStatus(layout->tag, 0, &status), 0) << layout->tag.text();
    }
    // A tag that no record declares must be refused, otherwise the zeros above would prove
    // nothing.
    EXPECT_EQ(VDXGetDBStatus(Tag("DBZZ"), 0, nullptr), db::no_archive);
}

// Every statement finds an archive's records in the table of its own: the
// write, the reads, the rebuild of the keys that walks them and the removal.
TEST_F(DeclaredArchives, EachArchiveKeepsItsRecordsInATableOfItsOwn)
{
    add_status(1);
    // Only the archives that took the blank record are kept, each with its new id, because the
    // checks below read and remove that very record.
    std::vector<std::pair<const ArchiveLayout*, int32_t>> added;
    for (const ArchiveLayout* layout : stored_archives()) {
        // A record of zero bytes, as long as the layout says, so that one loop serves records of
        // different types.
        std::string record(layout->record_size, '\0');
        // The warehouses and the fixed assets refuse a blank record.
        if (Result id = VDXPutRecordFromRecID(layout->tag, 0, record.data(), int32_t(record.size())); id > 0)
            added.emplace_back(layout, id);
    }
    // Allows for two refusals and no more: with 40 layouts, 38 adds must have succeeded.
    EXPECT_GE(added.size() + 2, stored_archives().size());
    ASSERT_EQ(VDXRebuildIndexes(), 0);
    // A connection apart from the server's own, so that the counts come from what was committed to
    // the file and not from what the server holds in memory.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &raw), SQLITE_OK);
    // Finds the table through the archive's range of row numbers: the first row of the range leads
    // to the archive, and the archive to its table's name. The name is built into the SQL because
    // SQLite cannot bind a table name as a parameter.
    auto stored_rows = [&](Tag tag) {
        auto [first, last] = db::rows_of_archive(tag);
        std::string sql = "SELECT count(*) FROM " + db::records_table(db::archive_of_row(first));
        sqlite3_stmt* step = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &step, nullptr), SQLITE_OK) << sql;
        // A statement that fails gives -1, which no record count equals, so the comparison fails
        // as well. If the prepare failed, the statement is null and finalizing it does nothing.
        int32_t rows = sqlite3_step(step) == SQLITE_ROW ? sqlite3_column_int(step, 0) : -1;
        sqlite3_finalize(step);
        return rows;
    };
    for (auto [layout, id] : added) {
        Tag tag = layout->tag;
        std::string read(layout->record_size, 'x');
        EXPECT_EQ(VDXGetRecordFromRecID(tag, id, read.data(), int32_t(read.size())), 0) << tag.text();
        // Compared with the server's count instead of a fixed 1, as an archive may hold more: the
        // status archive already has the record of add_status.
        EXPECT_EQ(stored_rows(tag), count(tag)) << tag.text();
        EXPECT_EQ(VDXKillArchFromRecID(tag, id), 0) << tag.text();
        EXPECT_EQ(VDXGetRecordFromRecID(tag, id, read.data(), int32_t(read.size())), db::no_record)
            << tag.text();
        // Counted again after the removal, so a delete that only hid the record from the server
        // while leaving its row would show here.
        EXPECT_EQ(stored_rows(tag), count(tag)) << tag.text();
    }
    sqlite3_close(raw);
}

TEST_F(DeclaredArchives, EntryNumbersFollowEachCompanysCounter)
{
    // A counter at 41 makes the first entry 42. Company 2 starts at 0, so its first entry is 1.
    add_status(1, 41);
    add_status(2);
    EXPECT_EQ(add_entry(), 42) << "the counter's next number is the entry's id";
    EXPECT_EQ(add_entry(), 43);
    SystemStatus status{};
    ASSERT_EQ(VDXGetRecordFromRecID(SystemStatus::tag, 1, &status, sizeof status), 0);
    EXPECT_EQ(int32_t{status.last_journal_number}, 43) << "the counter follows";

    // 43 is the highest entry, so a server that took the highest stored id plus one would give 43
    // again. The counter stands at 43 and gives 44.
    ASSERT_EQ(VDXKillArchFromRecID(JournalEntry::tag, 43), 0);
    EXPECT_EQ(add_entry(), 44) << "a delete never lowers the counter";

    ASSERT_EQ(VDXClientSetCurrentAzienda(2), 0);
    EXPECT_EQ(add_entry(), 1) << "another company numbers its own entries";
    // Both companies now hold entries, and neither sees the other's: 42 does not answer for
    // company 2, nor 1 for company 1.
    JournalEntry read{};
    EXPECT_EQ(VDXGetRecordFromRecID(JournalEntry::tag, 42, &read, sizeof read), db::no_record);
    ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    EXPECT_EQ(VDXGetRecordFromRecID(JournalEntry::tag, 1, &read, sizeof read), db::no_record);
    ASSERT_EQ(VDXGetRecordFromRecID(JournalEntry::tag, 42, &read, sizeof read), 0);
    EXPECT_EQ(+read.header.id, 42);
}

// The checksum covers the header, which the server rewrites at every write,
// so it must be computed as the record is stored: by a put and by a counter.
TEST_F(DeclaredArchives, TheStatusRecordIsSealedAsStored)
{
    // Repeats the computation on the record as read back. The stored checksum is taken out and its
    // field zeroed before the CRC runs over the first 44 bytes. The cast to unsigned lets a value
    // with its top bit set compare equal, and a stored 0 counts as not sealed.
    auto sealed = [] {
        SystemStatus status{};
        EXPECT_EQ(VDXGetRecordFromRecID(SystemStatus::tag, 1, &status, sizeof status), 0);
        uint32_t stored = static_cast<uint32_t>(int32_t{status.checksum});
        status.checksum = 0;
        return stored != 0 && stored == UTCrc32(0, &status, 44);
    };
    add_status(1);
    EXPECT_TRUE(sealed()) << "after an add";
    // The sharing bits are written as they already stood, so it is the rewritten header that calls
    // for a new checksum.
    ASSERT_EQ(set_sharing(1, 0), 1);
    EXPECT_TRUE(sealed()) << "after an update, whose revision rose";
    add_entry();
    EXPECT_TRUE(sealed()) << "after the server advanced a counter";
}

// The rows are numbered 1, 2, 3 within their master in the order they are put, while the ids tell
// them apart across the archive. Both the master and the number stay fixed afterwards.
TEST_F(DeclaredArchives, TheServerNumbersRowsAndEachRowHasAnIdOfItsOwn)
{
    add_status(1);
    int32_t entry = add_entry();
    std::vector<int32_t> ids;
    for (int i = 0; i < 3; ++i) {
        JournalRow row{};
        row.master_id = entry;
        row.row_number = 9; // ignored: the server numbers the rows
        row.description.assign_cut("riga " + std::to_string(i + 1));
        ids.push_back(VDXPutRecordFromRecID(JournalRow::tag, 0, &row, sizeof row));
        ASSERT_GT(ids.back(), 0);
        // Reads the caller's buffer, where the put has replaced the 9 with the number given.
        EXPECT_EQ(row.row_number, i + 1);
    }
    EXPECT_NE(ids[0], ids[1]);
    JournalRow row{};
    ASSERT_EQ(VDXGetNthDetail(JournalRow::tag, entry, 2, &row, sizeof row), 0);
    EXPECT_EQ(row.description, "riga 2");

    // An update that tries to move row 2 to master 77 as its row 1. The server keeps the stored
    // master and number and takes only the new description.
    row.master_id = 77;
    row.row_number = 1;
    row.description.assign_cut("cambiata");
    ASSERT_EQ(VDXPutRecordFromRecID(JournalRow::tag, ids[1], &row, sizeof row), ids[1]);
    EXPECT_EQ(row.master_id, entry) << "a row stays with its master";
    EXPECT_EQ(+row.row_number, 2);
    ASSERT_EQ(VDXGetNthDetail(JournalRow::tag, entry, 2, &row, sizeof row), 0);
    EXPECT_EQ(row.description, "cambiata");
    // The key must not have taken the refused values either. It is searched by its raw bytes, four
    // of the master and two of the row number, low byte first, and 0 means that nothing was found.
    unsigned char moved[6] = {77, 0, 0, 0, 1, 0}; // master 77, row 1
    EXPECT_EQ(VDXKey2RecID(JournalRow::tag, 1, moved, sizeof moved), 0);
}

// A party is one record for both companies, but its balances and taxable figures are kept for each
// company and laid over the record when it is read. Company 1 writes 0x11, company 2 first reads
// zeros and writes 0x33, and company 1 must still read 0x11.
TEST_F(DeclaredArchives, ACompanysFiguresAreItsOwnEvenInASharedRecord)
{
    // Puts the status of company 1 as well, and leaves company 1 current for the first writes.
    add_status(2);
    int32_t id = add_party("C00001", "Rossi");
    CustomerSupplier party{};
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &party, sizeof party), 0);
    fill(party.balances, 0x11);
    fill(party.list_taxable, 0x22);
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, id, &party, sizeof party), id);

    ASSERT_EQ(VDXClientSetCurrentAzienda(2), 0);
    CustomerSupplier seen{};
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &seen, sizeof seen), 0);
    EXPECT_EQ(seen.name, "Rossi") << "the party is shared";
    CustomerSupplier zeros{};
    EXPECT_EQ(std::memcmp(&seen.balances, &zeros.balances, sizeof zeros.balances), 0)
        << "another company has figures of its own";
    EXPECT_EQ(std::memcmp(&seen.list_taxable, &zeros.list_taxable, sizeof zeros.list_taxable), 0);
    // One put with two destinations: the name changes the record both companies read, while the
    // balances go to company 2 alone.
    seen.name.assign_cut("Rossi Spa");
    fill(seen.balances, 0x33);
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, id, &seen, sizeof seen), id);

    ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &party, sizeof party), 0);
    EXPECT_EQ(party.name, "Rossi Spa");
    unsigned char first[sizeof party.balances];
    std::memset(first, 0x11, sizeof first);
    EXPECT_EQ(std::memcmp(&party.balances, first, sizeof first), 0) << "the first company's figures stay";

    // A walk of a key whose entries carry the record still lays the company's figures over it.
    db::ArchiveDesc walked = db::archive_desc(CustomerSupplier::archive);
    // The array counts from 0 and scan from 1, so keys[1] is the key that
    // scan<CustomerSupplier>(2) walks.
    walked.keys[1].covering = true;
    EXPECT_EQ(db::Server::instance().describe(walked), 0);
    // Emptied first, so that the figures compared below can only come from the walk. The archive
    // holds one party, so the last record walked is that one.
    party = {};
    auto scanned = db::scan<CustomerSupplier>(2);
    for (const CustomerSupplier& each : scanned.records())
        party = each;
    EXPECT_EQ(std::memcmp(&party.balances, first, sizeof first), 0);

    // The same code added again gets a new id, and the old id goes on answering that there is no
    // record.
    ASSERT_EQ(VDXKillArchFromRecID(CustomerSupplier::tag, id), 0);
    ASSERT_GT(add_party("C00001", "Rossi"), 0);
    EXPECT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &party, sizeof party), db::no_record);
}

// Follows one party through three changes of company 2's sharing bit. Set, the company gets a copy
// of the shared set; cleared, it reads the shared set again and its own is hidden, not deleted;
// set once more, it finds its own as it left it, with no new copy over it.
TEST_F(DeclaredArchives, ASharingBitGivesTheCompanyACopyAndClearingItSharesAgain)
{
    add_status(1);
    add_status(2);
    int32_t id = add_party("C00001", "Rossi");
    uint16_t own_parties = static_cast<uint16_t>(SystemStatus::PerCompanyArchives::own_parties);

    DDSBuffer notes{};
    ASSERT_EQ(DDSInit(&notes), 0);
    // 15 is the length of the text without its closing zero, and the same 15 is expected when
    // company 2 reads the notes.
    ASSERT_GE(DDSAppendData(&notes, "Cliente storico", 15), 0);
    ASSERT_EQ(VDXWrite_Notes(CustomerSupplier::tag, id, "C00001", 6, 0, 0, &notes), 1);

    // Written while company 1 is current. The switch to company 2 comes after, so the copy has to
    // be ready by its first read.
    ASSERT_EQ(set_sharing(2, own_parties), 2);
    ASSERT_EQ(VDXClientSetCurrentAzienda(2), 0);
    EXPECT_EQ(count(CustomerSupplier::tag), 1) << "the company starts with a copy";
    // Cleared so that the 15 bytes read next come from company 2's set and are not left over from
    // the writing.
    ASSERT_EQ(DDSClear(&notes), 0);
    EXPECT_EQ(VDXRead_Notes2(CustomerSupplier::tag, "C00001", 6, &notes), 15) << "notes and all";
    DDSFree(&notes);
    CustomerSupplier party{};
    ASSERT_EQ(VDXGetRecDataFromKey(CustomerSupplier::tag, 1, "C00001", 6, &party, sizeof party, nullptr), 0);
    EXPECT_EQ(party.header.id, id) << "the copy keeps its id";
    party.name.assign_cut("Rossi della seconda");
    // The copy and the shared record have the same id, so this put would change company 1's party
    // if the server chose the set by id alone.
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, id, &party, sizeof party), id);
    ASSERT_GT(add_party("C00002", "Bianchi"), 0);

    ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &party, sizeof party), 0);
    EXPECT_EQ(party.name, "Rossi");
    EXPECT_EQ(VDXKeyExists(CustomerSupplier::tag, 1, "C00002", 6), 0);

    // Company 1 never set its own bit, so the shared set has stayed its set throughout. Clearing
    // company 2's bit sends both companies back to it.
    ASSERT_EQ(set_sharing(2, 0), 2);
    ASSERT_EQ(VDXClientSetCurrentAzienda(2), 0);
    EXPECT_EQ(VDXKeyExists(CustomerSupplier::tag, 1, "C00002", 6), 0) << "its own are hidden";
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &party, sizeof party), 0);
    EXPECT_EQ(party.name, "Rossi");

    // Company 2 is still current. C00002 was added only to its own set, so finding it shows that
    // the set itself came back and not a fresh copy of the shared one.
    ASSERT_EQ(set_sharing(2, own_parties), 2);
    EXPECT_EQ(VDXKeyExists(CustomerSupplier::tag, 1, "C00002", 6), 1) << "and found again as they were";
}

// Inside one request: looks the parties up, gives company 2 its own, then adds one.
class OwnPartiesRule : public db::Rule
{
public:
    // Runs inside the request that adds a bank. The order is the point: the party is looked up
    // while company 2 still reads the shared set, then the status changes, then a party is
    // written. An answer about the set remembered from the lookup would send that write to the
    // wrong place.
    Result added(db::RuleStore& store, const db::Card&) override
    {
        bool found = false;
        const auto* code = reinterpret_cast<const unsigned char*>("C00001");
        // A failed lookup passes its own error on. A lookup that works but does not find C00001
        // stops with no_record, since the rest would then test nothing.
        if (Result looked = store.any(CustomerSupplier::tag, 1, {code, 6}, found); failed(looked) || !found)
            return failed(looked) ? looked : db::no_record;
        db::Bytes status;
        TRY(store.read(SystemStatus::tag, 2, status));
        SystemStatus own{};
        // Copies no more than the smaller of the two sizes, so a shorter stored record leaves the
        // remaining fields at zero and a longer one cannot overrun the struct.
        std::memcpy(&own, status.data(), std::min(status.size(), sizeof own));
        own.per_company_archives.set_bits(
            static_cast<uint16_t>(SystemStatus::PerCompanyArchives::own_parties));
        status.assign(reinterpret_cast<const char*>(&own), sizeof own);
        // If the write of the status is refused, TRY leaves with that answer and the party is not
        // added.
        TRY(store.write(SystemStatus::tag, 2, status));
        CustomerSupplier party{};
        party.code.assign_cut("C00009");
        db::Bytes record(reinterpret_cast<const char*>(&party), sizeof party);
        // Id 0 asks for a new record, so a positive answer is the new party's id.
        return store.write(CustomerSupplier::tag, 0, record);
    }
};

TEST_F(DeclaredArchives, ARequestThatGivesTheCompanyItsOwnSetWritesIntoItAtOnce)
{
    add_status(1);
    add_status(2);
    ASSERT_GT(add_party("C00001", "Rossi"), 0);
    ASSERT_EQ(VDXClientSetCurrentAzienda(2), 0);
    // The bank only sets the rule off; nothing about the bank itself is checked except that its
    // add succeeds.
    db::Server::instance().rules().add(Bank::tag, std::make_unique<OwnPartiesRule>());
    db::CardOf<Bank, BankRow> card{bank("B00001"), {}};
    Result added = db::add_card(card);
    // Removed before the first assertion that can end the test. The server is a single instance,
    // and a rule left in it would run in later adds of a bank.
    db::Server::instance().rules().remove(Bank::tag);
    ASSERT_GT(added, 0);
    EXPECT_EQ(VDXKeyExists(CustomerSupplier::tag, 1, "C00009", 6), 1);
    ASSERT_EQ(VDXClientSetCurrentAzienda(1), 0);
    EXPECT_EQ(VDXKeyExists(CustomerSupplier::tag, 1, "C00009", 6), 0) << "it went to company 2's own set";
}

// Once company 1 has an entry, the change of its sharing is refused, and the record read back must
// show that the refused write left no bit behind.
TEST_F(DeclaredArchives, SharingCannotChangeOnceTheCompanyHasPosted)
{
    add_status(1);
    ASSERT_GT(add_entry(), 0);
    uint16_t own_parties = static_cast<uint16_t>(SystemStatus::PerCompanyArchives::own_parties);
    EXPECT_EQ(set_sharing(1, own_parties), msg::fixed_while_in_use);
    SystemStatus status{};
    ASSERT_EQ(VDXGetRecordFromRecID(SystemStatus::tag, 1, &status, sizeof status), 0);
    EXPECT_FALSE(status.per_company_archives.has(SystemStatus::PerCompanyArchives::own_parties));
}

// With no REF set, an article is written for the first warehouse in the table, and when the table
// is empty the write is refused. A REF that is set must name a warehouse that exists.
TEST_F(DeclaredArchives, TheCurrentWarehouseIsTheFirstOfTheTable)
{
    Article article{};
    article.code.assign_cut("VITE");
    EXPECT_EQ(VDXPutRecordFromRecID(Article::tag, 0, &article, sizeof article), msg::table_code_not_found)
        << "no warehouse yet";
    add_warehouse("03");
    int32_t id = VDXPutRecordFromRecID(Article::tag, 0, &article, sizeof article);
    ASSERT_GT(id, 0);
    // The header holds the warehouse's two characters as a number, low byte first: 0x33 and 0x30
    // << 8 make 0x3033, which is code 03 with its first character in the high byte.
    EXPECT_EQ(article.header.spare_4[4] | article.header.spare_4[5] << 8, 0x3033);
    // 0x3032 is code 02, which was never added, so even an update of a stored article is refused.
    ASSERT_EQ(VDXClientSetREF(0x3032), 0);
    EXPECT_EQ(VDXPutRecordFromRecID(Article::tag, id, &article, sizeof article), msg::table_code_not_found);
}

// The code and the other plain fields are one record, while the stock is stored by warehouse.
// Stock written for 02 is read back for 02 and shows as zeros for 01.
TEST_F(DeclaredArchives, ArticlesKeepStockPerWarehouse)
{
    add_warehouse("01");
    add_warehouse("02");
    Article article{};
    article.code.assign_cut("VITE");
    fill(article.stock, 0x05);
    // 0x3032 is warehouse 02, on purpose not the first one, so that stock stored under the default
    // warehouse by mistake would show.
    int32_t id = VDXPutArchFromREFRecID(Article::tag, 0, 0x3032, &article, sizeof article);
    ASSERT_GT(id, 0);
    EXPECT_EQ(article.header.spare_4[4] | article.header.spare_4[5] << 8, 0x3032)
        << "the header names the warehouse it was written for";

    Article read{};
    ASSERT_EQ(VDXGetArchFromREFRecID(Article::tag, id, 0x3032, &read, sizeof read), 0);
    EXPECT_EQ(std::memcmp(&read.stock, &article.stock, sizeof read.stock), 0);
    Article zeros{};
    ASSERT_EQ(VDXGetArchFromREFRecID(Article::tag, id, 0, &read, sizeof read), 0);
    EXPECT_EQ(read.code, "VITE");
    EXPECT_EQ(std::memcmp(&read.stock, &zeros.stock, sizeof read.stock), 0)
        << "REF 0 is the first warehouse, where nothing was stored";
    // 0x3039 is code 09, which does not exist. Reading and writing differ here: the read succeeds
    // with zero stock, the write is refused.
    ASSERT_EQ(VDXGetArchFromREFRecID(Article::tag, id, 0x3039, &read, sizeof read), 0);
    EXPECT_EQ(std::memcmp(&read.stock, &zeros.stock, sizeof read.stock), 0) << "an unknown REF reads zeros";
    EXPECT_EQ(VDXPutArchFromREFRecID(Article::tag, id, 0x3039, &read, sizeof read),
              msg::table_code_not_found);
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

using StatusRecords = DeclaredArchives;

// The status calls take no company number and act on the current company's record. Company 2's
// page goes to 7 while company 1's stays 0.
TEST_F(StatusRecords, EachCompanyReadsAndWritesItsOwnStatus)
{
    add_status(1, 10);
    add_status(2, 20);
    SystemStatus status{};
    ASSERT_EQ(VDXClientSetCurrentAzienda(2), 0);
    ASSERT_EQ(VDXUpdate_Local_Systatus(&status, sizeof status), 0);
    EXPECT_EQ(+status.header.id, 2);
    EXPECT_EQ(int32_t{status.last_journal_number}, 20);
    status.journal_last_page = 7;
    ASSERT_EQ(VDXWrite_Systatus(&status, sizeof status), 0);
    SystemStatus first{};
    ASSERT_EQ(VDXGetRecordFromRecID(SystemStatus::tag, 1, &first, sizeof first), 0);
    EXPECT_EQ(+first.journal_last_page, 0);
    ASSERT_EQ(VDXGetRecordFromRecID(SystemStatus::tag, 2, &first, sizeof first), 0);
    EXPECT_EQ(+first.journal_last_page, 7);
}

// There is nothing to read before the first write. That write adds the record and the next one
// updates it, so the count stays 1 and the later value, 4, is read back.
TEST_F(StatusRecords, TheCommonRecordIsOne)
{
    CommonData common{};
    EXPECT_EQ(VDXUpdate_Local_CmmnData(&common, sizeof common), db::no_record);
    common.last_user_number = 3;
    ASSERT_EQ(VDXWrite_CmmnData(&common, sizeof common), 0);
    common.last_user_number = 4;
    ASSERT_EQ(VDXWrite_CmmnData(&common, sizeof common), 0);
    EXPECT_EQ(count(CommonData::tag), 1);
    CommonData read{};
    ASSERT_EQ(VDXUpdate_Local_CmmnData(&read, sizeof read), 0);
    EXPECT_EQ(+read.last_user_number, 4);
}

// The second argument picks the number: -1 moves the last article number and 0 the last party
// number, in the company's status and in the common record alike. Any number at or below the one
// stored changes nothing, so 5 followed by 3 leaves 5.
TEST_F(StatusRecords, TheLastAutomaticCodeNeverGoesBackAndSkipsCodesInUse)
{
    add_status(1);
    CommonData common{};
    // The common record has to be there as well, since the numbers are read back from both.
    ASSERT_EQ(VDXWrite_CmmnData(&common, sizeof common), 0);
    ASSERT_EQ(VDXUpdateULXX(5, -1), 0);
    ASSERT_EQ(VDXUpdateULXX(3, -1), 0);
    SystemStatus status{};
    ASSERT_EQ(VDXUpdate_Local_Systatus(&status, sizeof status), 0);
    ASSERT_EQ(VDXUpdate_Local_CmmnData(&common, sizeof common), 0);
    EXPECT_EQ(+status.last_article_number, 5);
    EXPECT_EQ(+common.last_article_number, 5);

    ASSERT_GT(add_party("C00007", "Rossi"), 0);
    ASSERT_GT(add_party("F00008", "Verdi"), 0);
    // Asked for 7, the server finds C00007 in use and goes to 8, finds F00008 in use and stops at
    // 9. A code counts as taken whichever of the two letters it begins with.
    ASSERT_EQ(VDXUpdateULXX(7, 0), 0);
    ASSERT_EQ(VDXUpdate_Local_Systatus(&status, sizeof status), 0);
    ASSERT_EQ(VDXUpdate_Local_CmmnData(&common, sizeof common), 0);
    EXPECT_EQ(+status.last_party_number, 9) << "C00007 and F00008 are taken";
    EXPECT_EQ(+common.last_party_number, 9);
    // 3 names no number that can be moved.
    EXPECT_EQ(VDXUpdateULXX(1, 3), db::bad_argument);
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

using StaleRecords = DeclaredArchives;

// A client may hold a status record for a long time while the server advances its counters.
// Writing the old copy back must not lower them, yet the same field can still be set by a client
// whose copy is up to date.
TEST_F(StaleRecords, AStaleStatusRecordDoesNotUndoTheServersCounters)
{
    add_status(1, 10);
    SystemStatus copy{};
    ASSERT_EQ(VDXUpdate_Local_Systatus(&copy, sizeof copy), 0);
    ASSERT_EQ(add_entry(), 11);
    ASSERT_EQ(add_entry(), 12);

    // The copy still says 10 while the server is at 12. The put takes the page, keeps the 12 and
    // returns the merged record in the copy.
    copy.journal_last_page = 40;
    ASSERT_EQ(VDXWrite_Systatus(&copy, sizeof copy), 0);
    EXPECT_EQ(int32_t{copy.last_journal_number}, 12) << "the record comes back as stored";
    EXPECT_EQ(+copy.journal_last_page, 40) << "a field nobody changed since the read is taken";
    EXPECT_EQ(add_entry(), 13);

    // The last put made the copy current, but the entry 13 added since made it stale again, so the
    // 99 is dropped and 13 comes back.
    copy.last_journal_number = 99; // the copy predates the third entry
    ASSERT_EQ(VDXWrite_Systatus(&copy, sizeof copy), 0);
    EXPECT_EQ(int32_t{copy.last_journal_number}, 13);
    ASSERT_EQ(VDXUpdate_Local_Systatus(&copy, sizeof copy), 0);
    // Nothing was written between this read and the put, so the change counts as the caller's own
    // intention and the counter does go to 99.
    copy.last_journal_number = 99; // a fresh copy: taken
    ASSERT_EQ(VDXWrite_Systatus(&copy, sizeof copy), 0);
    EXPECT_EQ(int32_t{copy.last_journal_number}, 99);
}

// Two clients read the same party and write it in turn. The second to write still has zeros in the
// running line, which must not wipe the 0x11 stored by the other, while its name and its starting
// line, which nobody else touched, are taken.
TEST_F(StaleRecords, AStaleCardKeepsFiguresWrittenSinceAndTakesTheRest)
{
    int32_t id = add_party("C00001", "Rossi");
    CustomerSupplier first{}, second{};
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &first, sizeof first), 0);
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &second, sizeof second), 0);
    fill(second.year_totals(0), 0x11);
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, id, &second, sizeof second), id);

    first.name.assign_cut("Rossi Srl");
    fill(first.year_start(0), 0x22); // the starting line, untouched since
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, id, &first, sizeof first), id);
    CustomerSupplier read{};
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &read, sizeof read), 0);
    EXPECT_EQ(read.name, "Rossi Srl");
    EXPECT_EQ(std::memcmp(&read.year_totals(0), &second.year_totals(0), sizeof read.year_totals(0)), 0)
        << "the running line written since stays";
    EXPECT_EQ(std::memcmp(&read.year_start(0), &first.year_start(0), sizeof read.year_start(0)), 0);
    EXPECT_EQ(std::memcmp(&read, &first, sizeof read), 0) << "the caller's buffer holds what was stored";
}

// The group is found by the bytes that changed, wherever they lie in it.
TEST_F(StaleRecords, ALastByteWrittenSinceGuardsItsWholeGroup)
{
    int32_t id = add_party("C00001", "Rossi");
    CustomerSupplier stale{}, fresh{};
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &stale, sizeof stale), 0);
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &fresh, sizeof fresh), 0);
    // Only the last byte of the group changes, so a comparison that looked at its beginning alone
    // would miss the write.
    auto* years = reinterpret_cast<unsigned char*>(&fresh.year_balances);
    years[sizeof fresh.year_balances - 1] = 0x5A;
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, id, &fresh, sizeof fresh), id);

    // Differs from the stored group in each of its bytes, but none is taken: the group stays
    // whole, while the name beside it is stored.
    fill(stale.year_balances, 0x01);
    stale.name.assign_cut("Rossi Srl");
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, id, &stale, sizeof stale), id);
    EXPECT_EQ(stale.name, "Rossi Srl");
    EXPECT_EQ(std::memcmp(&stale.year_balances, &fresh.year_balances, sizeof fresh.year_balances), 0)
        << "the whole group stays as written since";
}

// A write notes its groups' revisions where the writer keeps them; a rollback
// takes the note back with the write.
TEST_F(StaleRecords, AGroupWrittenInARolledBackTransactionGuardsNothing)
{
    int32_t id = add_party("C00001", "Rossi");
    CustomerSupplier stale{}, fresh{};
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &stale, sizeof stale), 0);
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, id, &fresh, sizeof fresh), 0);
    fill(fresh.year_totals(0), 0x11);
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, id, &fresh, sizeof fresh), id);
    // The committed write above touched the running line only. This one touches the starting line
    // and is undone, together with the note that the line had been written.
    ASSERT_EQ(VDXBeginTransaction(), 0);
    fill(fresh.year_start(0), 0x33);
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, id, &fresh, sizeof fresh), id);
    ASSERT_EQ(VDXRollbackTransaction(), 0);

    // Both lines now differ from what is stored. The 0x44 is dropped, because the running line was
    // committed as 0x11 after this copy was read; the 0x22 is taken, because the only other write
    // of the starting line was rolled back.
    fill(stale.year_totals(0), 0x44);
    fill(stale.year_start(0), 0x22);
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, id, &stale, sizeof stale), id);
    // Two blank records carry the expected patterns, so each line is compared with one of the same
    // type and size.
    CustomerSupplier running{}, starting{};
    fill(running.year_totals(0), 0x11);
    fill(starting.year_start(0), 0x22);
    EXPECT_EQ(std::memcmp(&stale.year_totals(0), &running.year_totals(0), sizeof running.year_totals(0)), 0)
        << "the running line written since stays";
    EXPECT_EQ(std::memcmp(&stale.year_start(0), &starting.year_start(0), sizeof starting.year_start(0)), 0)
        << "the starting line was written only in the rolled back transaction";
}

// The copy is read with the article number at 0, then the server raises it to 8. The stale put
// must keep the 8 and still take the user number.
TEST_F(StaleRecords, TheCommonRecordIsGuardedToo)
{
    add_status(1);
    CommonData copy{};
    ASSERT_EQ(VDXWrite_CmmnData(&copy, sizeof copy), 0);
    ASSERT_EQ(VDXUpdate_Local_CmmnData(&copy, sizeof copy), 0);
    ASSERT_EQ(VDXUpdateULXX(8, -1), 0);
    copy.last_user_number = 2;
    ASSERT_EQ(VDXWrite_CmmnData(&copy, sizeof copy), 0);
    EXPECT_EQ(+copy.last_article_number, 8);
    EXPECT_EQ(+copy.last_user_number, 2);
}

// Two fields of the same stock line follow different fates: own_stock, written since the copy was
// read, stays at 0x07 although the copy holds zeros, and depot_counted, which the caller typed, is
// stored.
TEST_F(StaleRecords, StockWrittenSinceStaysButACountIsTaken)
{
    add_warehouse("01");
    Article article{};
    article.code.assign_cut("VITE");
    int32_t id = VDXPutRecordFromRecID(Article::tag, 0, &article, sizeof article);
    ASSERT_GT(id, 0);
    Article stale{}, fresh{};
    ASSERT_EQ(VDXGetRecordFromRecID(Article::tag, id, &stale, sizeof stale), 0);
    ASSERT_EQ(VDXGetRecordFromRecID(Article::tag, id, &fresh, sizeof fresh), 0);
    fill(fresh.stock[0].own_stock, 0x07);
    ASSERT_EQ(VDXPutRecordFromRecID(Article::tag, id, &fresh, sizeof fresh), id);

    fill(stale.stock[0].depot_counted, 0x03);
    ASSERT_EQ(VDXPutRecordFromRecID(Article::tag, id, &stale, sizeof stale), id);
    EXPECT_EQ(
        std::memcmp(&stale.stock[0].own_stock, &fresh.stock[0].own_stock, sizeof fresh.stock[0].own_stock),
        0);
    Article counted{};
    fill(counted.stock[0].depot_counted, 0x03);
    EXPECT_EQ(std::memcmp(&stale.stock[0].depot_counted, &counted.stock[0].depot_counted,
                          sizeof counted.stock[0].depot_counted),
              0);
}

// A write of a warehouse's stock alone, as a movement makes it, leaves the
// article's row as it stood: its revision, kept apart, guards all the same, in
// that warehouse and in the company's figures written from another, whether
// read from memory or from the file opened again.
TEST_F(StaleRecords, AStockWriteAloneGuardsAsAnyWriteAndACardReadAfterItIsNotStale)
{
    add_warehouse("01");
    add_warehouse("02");
    // Warehouses 01 and 02 as their two character codes, the first character in the high byte.
    constexpr uint16_t first = 0x3031, second = 0x3032;
    // The same steps run twice, first with the server left open and then with the file closed and
    // opened again between writes, so that the revisions are also read back from the file.
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "the file opened again between the writes" : "in one opening");
        Article article{};
        // The article of the first pass is still in the file, so the second needs a code of its
        // own.
        article.code.assign_cut(reopened ? "DADO" : "VITE");
        int32_t id = VDXPutArchFromREFRecID(Article::tag, 0, first, &article, sizeof article);
        ASSERT_GT(id, 0);
        auto read = [&](uint16_t warehouse) {
            Article stored{};
            EXPECT_EQ(VDXGetArchFromREFRecID(Article::tag, id, warehouse, &stored, sizeof stored), 0);
            return stored;
        };
        // Takes the card by reference, because the put replaces its contents with the record as
        // stored and the checks look at the result.
        auto write = [&](uint16_t warehouse, Article& card) {
            EXPECT_EQ(VDXPutArchFromREFRecID(Article::tag, id, warehouse, &card, sizeof card), id);
        };
        // Does nothing in the first pass. In the second it unloads the server, loads the file
        // again and describes the archives as SetUp did.
        auto reopen = [&] {
            if (!reopened)
                return;
            db::Server::instance().unload();
            load();
            for (const ArchiveLayout* layout : stored_archives())
                EXPECT_EQ(db::Server::instance().describe(db::stored_archive_desc(*layout)), 0);
        };
        auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };

        // Two copies read at the same moment: `moved` plays the stock movement, and `stale` is
        // held back until the last step.
        Article stale = read(first);
        Article moved = read(first);
        fill(moved.stock[0].own_stock, 0x07);
        write(first, moved);
        reopen();
        // Both are read after the movement, so they hold its stock, 0x07, but before the second
        // warehouse writes the customers' orders.
        Article fresh = read(first), card = read(first);
        Article in_second = read(second);
        fill(in_second.ordered_by_customers, 0x04); // above every revision of the first warehouse
        write(second, in_second);

        // The card's 0x02 meets the 0x04 stored since from warehouse 02. That figure belongs to
        // the company and not to one warehouse, so it is guarded here too, while the description,
        // a plain field, is taken.
        fill(card.ordered_by_customers, 0x02);
        card.description.assign_cut("Vite M8");
        write(first, card);
        EXPECT_EQ(card.description, "Vite M8");
        EXPECT_TRUE(same(card.ordered_by_customers, in_second.ordered_by_customers))
            << "the company's figure written since from the other warehouse stays";

        fill(fresh.stock[0].own_stock, 0x09);
        write(first, fresh);
        EXPECT_TRUE(same(fresh.stock[0].own_stock, read(first).stock[0].own_stock))
            << "read after the movement, the card's stock is no stale one";
        reopen();
        // This copy was read before the movement, so its 0x01 must not replace the stock. Its
        // customers' orders, still zero, must not replace the 0x04 either.
        fill(stale.stock[0].own_stock, 0x01);
        write(first, stale);
        EXPECT_TRUE(same(read(first).stock[0].own_stock, fresh.stock[0].own_stock))
            << "read before the movement, the card keeps the stock written since";
        EXPECT_TRUE(same(read(second).ordered_by_customers, in_second.ordered_by_customers));
    }
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

using ImportMode = DeclaredArchives;

// Balances typed over on a card keep the postings between the starting and
// the running line; a card read before a posting moves no figure.
TEST_F(DeclaredArchives, FiguresTypedOnACardKeepThePostingsAndAStaleCardMovesNone)
{
    // Once 60,00 has been posted, the running line has to stay 60,00 above the starting line
    // whatever is typed on the card: 100,00 over 40,00, then 130,00 over 70,00.
    add_status(1);
    // Amounts are given as whole cents with two decimals, so 4000 is 40,00.
    auto euros = [](int64_t cents) { return Amount(cents, 2); };
    // Reads the stored record and gives the running debit first and the starting debit second, as
    // text, so that a failed comparison prints readable amounts.
    auto debits = [&](int32_t id) {
        LedgerAccount stored{};
        EXPECT_EQ(VDXGetRecordFromRecID(LedgerAccount::tag, id, &stored, sizeof stored), 0);
        return std::pair{stored.year_totals(0).debit.text(), stored.year_start(0).debit.text()};
    };
    // The levels above the new account are put first, from the top down, so that the card finds
    // its parents when it is added.
    for (std::string_view parent : {"03", "03.01"}) {
        LedgerAccount upper{};
        upper.code.assign_cut(parent);
        ASSERT_GT(VDXPutRecordFromRecID(LedgerAccount::tag, 0, &upper, sizeof upper), 0);
    }
    db::CardOf<LedgerAccount> card;
    card.master.code.assign_cut("03.01.001");
    card.master.level = LedgerAccount::Level::sub_account;
    card.master.year_start(0).debit = euros(4000); // the balance brought forward, typed on the new card
    int32_t id = db::add_card(card);
    ASSERT_GT(id, 0);
    EXPECT_EQ(debits(id), std::pair(euros(4000).text(), euros(4000).text())) << "the running line follows";

    LedgerAccount read_before = card.master;
    LedgerAccount posted = card.master; // a posting of 60,00, as the rules write it
    // 40,00 brought forward and 60,00 posted make 100,00. A plain put is used, not update_card, so
    // the starting line does not move with it.
    posted.year_totals(0).debit = euros(10000);
    ASSERT_EQ(VDXPutRecordFromRecID(LedgerAccount::tag, id, &posted, sizeof posted), id);

    // This card still shows the running line at 40,00. Taken as typed, it would look like a change
    // of -60,00; being stale, it moves no figure, and only its description is new.
    db::CardOf<LedgerAccount> stale{read_before};
    stale.master.description.assign_cut("Cassa");
    ASSERT_EQ(db::update_card(stale, id), 0);
    EXPECT_EQ(debits(id), std::pair(euros(10000).text(), euros(4000).text())) << "a stale card";

    db::CardOf<LedgerAccount> fresh{posted};
    ASSERT_EQ(VDXGetRecordFromRecID(LedgerAccount::tag, id, &fresh.master, sizeof fresh.master), 0);
    // Typed on a fresh card, 130,00 against the stored 100,00 is a change of 30,00, so the
    // starting line goes from 40,00 to 70,00 and the 60,00 posted is kept.
    fresh.master.year_totals(0).debit = euros(13000);
    ASSERT_EQ(db::update_card(fresh, id), 0);
    EXPECT_EQ(debits(id), std::pair(euros(13000).text(), euros(7000).text()))
        << "the running line typed over moves the starting one by as much";
}

// During an import the caller's numbers count: 20 is kept and raises the counter from 5, the same
// 20 is refused the second time, 9 is free and kept without lowering the counter, and 0 takes the
// next, 21.
TEST_F(ImportMode, AnImportKeepsFreeNumbersAndCarriesNoFigures)
{
    add_status(1, 5);
    ASSERT_EQ(VDXSetImportMode(1), 0);
    JournalEntry entry{};
    entry.header.id = 20;
    EXPECT_EQ(VDXPutRecordFromRecID(JournalEntry::tag, 0, &entry, sizeof entry), 20)
        << "a free number is kept";
    EXPECT_EQ(VDXPutRecordFromRecID(JournalEntry::tag, 0, &entry, sizeof entry), msg::duplicate_code)
        << "a used one is refused, so that the import updates it";
    entry.header.id = 9;
    EXPECT_EQ(VDXPutRecordFromRecID(JournalEntry::tag, 0, &entry, sizeof entry), 9);
    entry.header.id = 0;
    EXPECT_EQ(VDXPutRecordFromRecID(JournalEntry::tag, 0, &entry, sizeof entry), 21) << "0 takes the next";
    SystemStatus status{};
    ASSERT_EQ(VDXUpdate_Local_Systatus(&status, sizeof status), 0);
    EXPECT_EQ(int32_t{status.last_journal_number}, 21) << "the counter rose with the numbers kept";

    CustomerSupplier party{};
    party.code.assign_cut("C00001");
    // An import brings descriptions, not figures, so these balances are dropped and the party is
    // added with zeros.
    fill(party.balances, 0x11);
    int32_t id = VDXPutRecordFromRecID(CustomerSupplier::tag, 0, &party, sizeof party);
    ASSERT_GT(id, 0);
    CustomerSupplier zeros{};
    EXPECT_EQ(std::memcmp(&party.balances, &zeros.balances, sizeof zeros.balances), 0)
        << "added without figures";

    // Import mode is switched off for one put, so that the party has stored balances, 0x22, for
    // the next import to leave alone.
    ASSERT_EQ(VDXSetImportMode(0), 0);
    fill(party.balances, 0x22);
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, id, &party, sizeof party), id);
    ASSERT_EQ(VDXSetImportMode(1), 0);
    party.name.assign_cut("Rossi");
    // The name of this record is taken and the 0x33 is not: the buffer comes back with the stored
    // 0x22.
    fill(party.balances, 0x33);
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, id, &party, sizeof party), id);
    EXPECT_EQ(party.name, "Rossi");
    unsigned char stored[sizeof party.balances];
    std::memset(stored, 0x22, sizeof stored);
    EXPECT_EQ(std::memcmp(&party.balances, stored, sizeof stored), 0) << "an update keeps the stored figures";
    EXPECT_EQ(VDXSetImportMode(2), db::bad_argument);
}

// An imported card without rows means that the file did not carry them, so the stored rows stay
// and are handed back in the card. Outside an import the same card means that the rows are to go.
TEST_F(ImportMode, AnImportKeepsAnArticlesRowsAndNamesTheArchiveThatLacksACode)
{
    add_status(1);
    add_warehouse("01");
    db::CardOf<Article, KitComponent> kit{Article{}, std::vector<KitComponent>(2)};
    kit.master.code.assign_cut("KIT1");
    kit.master.kind = Article::Kind::kit; // only a kit keeps components
    int32_t id = db::add_card(kit);
    ASSERT_GT(id, 0);

    ASSERT_EQ(VDXSetImportMode(1), 0);
    db::CardOf<Article, KitComponent> sent{kit.master, {}}; // the file carried no components
    sent.master.description.assign_cut("Kit importato");
    ASSERT_EQ(db::update_card(sent, id), 0);
    EXPECT_EQ(sent.master.description, "Kit importato");
    EXPECT_EQ(sent.rows.size(), 2u) << "the stored rows stay";
    EXPECT_EQ(count(KitComponent::tag), 2);

    sent.master.category_code.assign_cut("ZZ");
    // The answer packs two letters of the archive into its low bytes: C is 0x43 and T is 0x54,
    // which make 0x4354 or 17236, and -131072 + 17236 gives -113836. A caller can so tell which
    // archive lacks the code.
    constexpr Result categories_lack_it = -0x20000 + ('C' << 8 | 'T');
    EXPECT_EQ(db::update_card(sent, id), categories_lack_it);
    ASSERT_EQ(VDXSetImportMode(0), 0);
    // The same card outside an import gets the general answer, which does not name the archive.
    EXPECT_EQ(db::update_card(sent, id), msg::table_code_not_found);
    // The card still holds its two components, so replacing the stored rows with them leaves two,
    // not four.
    ASSERT_EQ(db::update_card(kit, id), 0);
    EXPECT_EQ(count(KitComponent::tag), 2);
    kit.rows.clear();
    ASSERT_EQ(db::update_card(kit, id), 0);
    EXPECT_EQ(count(KitComponent::tag), 0) << "outside an import an update replaces the rows";
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

using CardDeletes = DeclaredArchives;

TEST_F(CardDeletes, WhatTheCompanyCannotDoWithoutIsNeverDeleted)
{
    add_status(1);
    add_warehouse("01");
    // VDXAskDelete only tells what a delete would answer and VDXDeleteArc carries it out, so the
    // two must agree.
    EXPECT_EQ(VDXAskDelete(SystemStatus::tag, 1), msg::cannot_duplicate_or_delete);
    EXPECT_EQ(VDXDeleteArc(SystemStatus::tag, 1), msg::cannot_duplicate_or_delete);
    EXPECT_EQ(VDXAskDelete(Warehouse::tag, 1), msg::cannot_duplicate_or_delete) << "the last warehouse";
    // With a second warehouse in the table the first is no longer the last one, and the same
    // question is answered with 0.
    add_warehouse("02");
    EXPECT_EQ(VDXAskDelete(Warehouse::tag, 1), 0);
    EXPECT_EQ(VDXAskDelete(Warehouse::tag, 99), db::no_record);
    // An archive that posts figures is deleted only through its rule: without it, not at all.
    db::RuleTable& rules = db::Server::instance().rules();
    // The rule is taken out so that the order archive has none. The plain put below still stores
    // the order, but neither the question nor the delete goes through.
    rules.remove(SupplierOrder::tag);
    SupplierOrder order{};
    int32_t moved = VDXPutRecordFromRecID(SupplierOrder::tag, 0, &order, sizeof order);
    EXPECT_EQ(VDXAskDelete(SupplierOrder::tag, moved), db::posting_not_available)
        << "asked first, told the same";
    EXPECT_EQ(VDXDeleteArc(SupplierOrder::tag, moved), db::posting_not_available);
    // The rule table belongs to the single server instance, so the rule is put back for whatever
    // runs next.
    rules.add(SupplierOrder::tag, db::supplier_order_rule());
}

// A code in any repetition of a repeated group is checked, and keeps the
// record it names in use: an article's third supplier as much as its first.
TEST_F(CardDeletes, EveryRepetitionOfAGroupNamesItsRecord)
{
    add_status(1);
    add_warehouse("01");
    int32_t third = add_party("F00003", "Terzo fornitore");
    ASSERT_GT(third, 0);
    db::CardOf<Article> card;
    card.master.code.assign_cut("ART1");
    // Index 2 is the third repetition. The two before it are left blank, so a search that stopped
    // at the first blank code would miss this one.
    card.master.suppliers[2].supplier_code.assign_cut("F00003");
    ASSERT_GT(db::add_card(card), 0);
    EXPECT_EQ(VDXAskDelete(CustomerSupplier::tag, third), db::in_use_answer);

    card.master.code.assign_cut("ART2");
    // F00003 is still in the third repetition and does exist, so only the F00099 in the second can
    // cause the refusal. check_card answers without storing the card.
    card.master.suppliers[1].supplier_code.assign_cut("F00099");
    EXPECT_EQ(db::check_card(card, db::CheckFor::new_card), msg::code_not_found);
}

// A party counts as in use when an entry or an open item names it, or when it holds figures.
// Deleting such a party only marks it, and the mark can be taken off again; a party with none of
// these is really removed.
TEST_F(CardDeletes, ARecordInUseIsOnlyMarked)
{
    add_status(1);
    int32_t named = add_party("C00001", "Rossi");
    int32_t with_figures = add_party("C00002", "Bianchi");
    int32_t unused = add_party("C00003", "Verdi");
    JournalEntry entry{};
    entry.party_code.assign_cut("C00001");
    ASSERT_GT(VDXPutRecordFromRecID(JournalEntry::tag, 0, &entry, sizeof entry), 0);
    CustomerSupplier party{};
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, with_figures, &party, sizeof party), 0);
    // No other record names this party: its figures alone keep it from being deleted.
    fill(party.year_totals(0), 0x01);
    ASSERT_EQ(VDXPutRecordFromRecID(CustomerSupplier::tag, with_figures, &party, sizeof party), with_figures);

    int32_t keyed = add_party("C00004", "Neri");
    OpenItem item{};
    item.party_code.assign_cut("C00004");
    ASSERT_GT(VDXPutRecordFromRecID(OpenItem::tag, 0, &item, sizeof item), 0);
    EXPECT_EQ(VDXAskDelete(CustomerSupplier::tag, keyed), db::in_use_answer) << "an open item names it";
    EXPECT_EQ(VDXAskDelete(CustomerSupplier::tag, named), db::in_use_answer) << "an entry names it";
    EXPECT_EQ(VDXAskDelete(CustomerSupplier::tag, with_figures), db::in_use_answer) << "it holds figures";
    EXPECT_EQ(VDXAskDelete(CustomerSupplier::tag, unused), 0);

    // The answer is 0 whether the record was marked or removed, so the test has to read it again
    // to tell which. VDXKillDeleting then takes the mark off and leaves the record in place.
    ASSERT_EQ(VDXDeleteArc(CustomerSupplier::tag, named), 0);
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, named, &party, sizeof party), 0);
    EXPECT_TRUE(party.header.flags.has(RecordHeader::Flags::marked_for_deletion));
    ASSERT_EQ(VDXKillDeleting(CustomerSupplier::tag, named), 0);
    ASSERT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, named, &party, sizeof party), 0);
    EXPECT_FALSE(party.header.flags.has(RecordHeader::Flags::marked_for_deletion));

    ASSERT_EQ(VDXDeleteArc(CustomerSupplier::tag, unused), 0);
    EXPECT_EQ(VDXGetRecordFromRecID(CustomerSupplier::tag, unused, &party, sizeof party), db::no_record);
}

// Levels are told by their codes: 0501 begins with 05, and 0501000001 begins with 0501, so the two
// upper accounts are in use. The lowest account and 06 have nothing under them and can go.
TEST_F(CardDeletes, AnAccountWithLowerLevelsIsInUse)
{
    auto add_account = [](std::string_view code) {
        LedgerAccount account{};
        account.code.assign_cut(code);
        return VDXPutRecordFromRecID(LedgerAccount::tag, 0, &account, sizeof account);
    };
    int32_t master = add_account("05");
    int32_t account = add_account("0501");
    int32_t sub_account = add_account("0501000001");
    int32_t other = add_account("06");
    EXPECT_EQ(VDXAskDelete(LedgerAccount::tag, master), db::in_use_answer);
    EXPECT_EQ(VDXAskDelete(LedgerAccount::tag, account), db::in_use_answer);
    EXPECT_EQ(VDXAskDelete(LedgerAccount::tag, sub_account), 0);
    EXPECT_EQ(VDXAskDelete(LedgerAccount::tag, other), 0);
}

TEST_F(CardDeletes, AnotherClientsLockRefusesTheDelete)
{
    int32_t id = add_party("C00001", "Rossi");
    ASSERT_EQ(VDXLock(CustomerSupplier::tag, id), 0);
    // The other client is a thread with a login of its own. Joining it at once keeps the steps in
    // order: the refused delete is over before the holder of the lock tries.
    std::thread([&] {
        ASSERT_GT(VDXInternalLogin(0, 0, 0, nullptr), 0);
        EXPECT_EQ(VDXDeleteArc(CustomerSupplier::tag, id), msg::record_in_use);
        EXPECT_EQ(VDXLogout(), 0);
    }).join();
    EXPECT_EQ(VDXDeleteArc(CustomerSupplier::tag, id), 0) << "the holder may delete";
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

using Numbering = DeclaredArchives;

// User numbers do not come from a company's status: the common record says 4, so the new user is
// 5, and the common record then says 5 too.
TEST_F(Numbering, UsersCountInTheCommonRecord)
{
    CommonData common{};
    common.last_user_number = 4;
    ASSERT_EQ(VDXWrite_CmmnData(&common, sizeof common), 0);
    User user{};
    EXPECT_EQ(VDXPutRecordFromRecID(User::tag, 0, &user, sizeof user), 5);
    EXPECT_EQ(int32_t{user.header.user_number}, 5) << "a user's number is its id";
    ASSERT_EQ(VDXUpdate_Local_CmmnData(&common, sizeof common), 0);
    EXPECT_EQ(+common.last_user_number, 5);
}

TEST_F(Numbering, AssetsAreNumberedWithinTheirYear)
{
    // Put directly and not through add_status, because the year and the two asset counters must be
    // set. It is the first status record, so its id is 1.
    SystemStatus status{};
    status.vat_year = 2026;
    status.last_asset_number = 6;
    status.next_year_last_asset_number = 0;
    ASSERT_EQ(VDXPutRecordFromRecID(SystemStatus::tag, 0, &status, sizeof status), 1);
    auto add_asset = [](int year) {
        FixedAsset asset{};
        // A year of 0 leaves the purchase date blank, which is the case where the VAT year
        // decides.
        if (year)
            asset.purchase_date = *DayNumber::from_date(15, 3, year);
        return VDXPutRecordFromRecID(FixedAsset::tag, 0, &asset, sizeof asset);
    };
    // The expected ids join a part that rises by one with the year, 126 for 2026 and 127 for 2027,
    // to a number of four digits within the year. The counter at 6 gives 0007 and then 0008, and
    // the other counter starts 2027 at 0001.
    EXPECT_EQ(add_asset(2026), 1260007);
    EXPECT_EQ(add_asset(0), 1260008) << "no date: the VAT year";
    EXPECT_EQ(add_asset(2027), 1270001) << "the next year counts apart";
    ASSERT_EQ(VDXUpdate_Local_Systatus(&status, sizeof status), 0);
    EXPECT_EQ(int32_t{status.last_asset_number}, 8);
    EXPECT_EQ(+status.next_year_last_asset_number, 1);
}

} // namespace
} // namespace velto::testing

namespace velto::testing {
namespace {

// Which companies see an archive's records is the declarations' to say; the
// store relies on them.
TEST(RecordSetDeclarations, EachArchiveIsSharedAsTheCompaniesNeed)
{
    using enum Sharing;
    // The bits of the status record that give a company its own set. In the table below only the
    // optional archives have one; those shared or kept per company expect 0.
    uint32_t parties = static_cast<uint32_t>(SystemStatus::PerCompanyArchives::own_parties);
    uint32_t accounts = static_cast<uint32_t>(SystemStatus::PerCompanyArchives::own_accounts);
    uint32_t articles = static_cast<uint32_t>(SystemStatus::PerCompanyArchives::own_articles);
    struct Want
    {
        const char* tags;
        Sharing sharing;
        uint32_t bit;
    } wants[] = {
        {"CMMN DBBA DBNO IERR LGLG SYST TBAI TBGS TBNC TBPG TBPU TBQA TBQC TBSC TBTC TBUT TBVA TBVE TBXF",
         shared, 0},
        {"DBAG DBCF DBLI DBPE TBRG TBZO", optional, parties},
        {"DBSK TBCB TBCC TBCO TBXE", optional, accounts},
        {"DBLP DBMG DBMX LGAT TBCM TBCP TBCT TBDE TBMF TBOL TBTP", optional, articles},
        {"DBPN DBRN DBMV DBDF DBOR DBAQ DBPA DBFD TBMA TBRV", per_company, 0},
    };
    int checked = 0;
    for (const Want& want : wants) {
        std::string_view tags = want.tags;
        // Each tag has four letters and a space after it, so the step is 5. The six tags of the
        // second line take 29 characters: the last starts at 25, and 30 ends the loop although no
        // space follows it.
        for (size_t at = 0; at < tags.size(); at += 5) {
            Tag tag = Tag::from_text(tags.substr(at, 4));
            auto layout = std::find_if(stored_archives().begin(), stored_archives().end(),
                                       [&](const ArchiveLayout* l) { return l->tag == tag; });
            if (layout == stored_archives().end())
                continue; // not declared yet
            EXPECT_EQ((*layout)->sharing, want.sharing) << tag.text();
            EXPECT_EQ((*layout)->sharing_bit, want.bit) << tag.text();
            ++checked;
        }
    }
    // Tags not found are passed over, so without this floor the test could pass having compared
    // almost nothing. At least 36 of the 51 tags listed must have been checked.
    EXPECT_GT(checked, 35);
}

} // namespace
} // namespace velto::testing
