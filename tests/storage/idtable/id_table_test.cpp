/*
 * Exercises tables that keep short data items under 32-bit ids, inside one block of memory. One
 * set of calls works on a bare block, which suits damaged copies and exact sizes; the other goes
 * through a table reference that must be created or loaded, locked to reach its bytes, and freed.
 * Successful calls return the entry's one-based position, so most checks compare with that rather
 * than with 0.
 */
#include "platform/files/temp_folder.h"
#include "storage/idtable/id_table.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto {
namespace {

class IdTables : public ::testing::Test
{
protected:
    // Room for five slots and 8 data bytes for each, 40 in all; the tests below fill it to those
    // limits.
    void SetUp() override { ASSERT_EQ(SDNewIdTable(table, id_table_movable, 'cstr', 8, 5), 0); }
    void TearDown() override { SDFreeIdTable(table); }

    Result add(uint32_t id, std::string_view text)
    {
        return SDInsertIdTableEntry(table, id, 0, text.data(), static_cast<int32_t>(text.size()));
    }
    // Entries read through here must fit in 16 bytes: the length reported is that of the whole
    // entry, even where the buffer took less.
    std::string read(uint32_t key)
    {
        char buffer[16] = {};
        int32_t length = 0;
        if (failed(SDReadIdTableEntry(table, key, &length, buffer, sizeof buffer)))
            return "<missing>";
        return std::string(buffer, static_cast<size_t>(length));
    }

    IdTableRef table;
};

TEST(IdTableBlocks, FormattingSizesAndDefaults)
{
    // Capacity 0 stands for the default of 100 slots. They use the block up to its last byte, so
    // the entry added below can carry no data, and 1035 bytes are already too few.
    std::vector<std::byte> block(1036);
    ASSERT_EQ(SDInitIdTable(block, 0), 0);
    int32_t length = 0;
    const std::byte* data = nullptr;
    ASSERT_EQ(SDAddIdTableEntry(block, 'ABCD', 0, nullptr, 0), 1);
    ASSERT_EQ(SDFindIdTableEntry(block, 'ABCD', &length, &data), 1);
    EXPECT_EQ(data - block.data(), 1036); // 36 + 100 slots of 10 bytes
    EXPECT_EQ(SDInitIdTable(std::span(block).first(1035), 100), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(SDInitIdTable({}, 1), GEN_ERR_BAD_PARAM);
    IdTableRef odd;
    EXPECT_EQ(SDNewIdTable(odd, 2, 0, 8, 5), GEN_ERR_BAD_PARAM);
}

TEST_F(IdTables, KeysAreIdsOrPositions)
{
    ASSERT_EQ(add('VARS', "vars"), 1);
    ASSERT_EQ(add('FMER', "errori"), 2);
    EXPECT_EQ(add('FMER', "again"), GEN_ERR_ID_IN_USE);
    // This id may be added repeatedly, unlike 'FMER' just above; such entries are told apart by
    // position.
    EXPECT_EQ(add(0xFFFFFFFF, "any"), 3);
    EXPECT_EQ(add(0xFFFFFFFF, "any2"), 4);
    EXPECT_EQ(read('FMER'), "errori");
    // The same entry by position. Positions start at 1, so 0 finds nothing, nor does 5 while only
    // four entries exist.
    EXPECT_EQ(read(2), "errori");
    EXPECT_EQ(read(0), "<missing>");
    EXPECT_EQ(read(5), "<missing>");
    uint32_t id = 0;
    EXPECT_EQ(SDGetIdTableKey(table, 1, &id), 1);
    EXPECT_EQ(id, uint32_t{'VARS'});
    EXPECT_EQ(SDGetIdTableKey(table, 5, &id), GEN_ERR_BAD_PARAM);

    // A short buffer gets what fits; the full length is still reported.
    char two[2];
    int32_t length = 0;
    EXPECT_EQ(SDReadIdTableEntry(table, 'FMER', &length, two, 2), 2);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(std::string(two, 2), "er");
}

TEST_F(IdTables, DeletingShiftsLaterEntriesAndItsRoomIsReusedOnceSlotsRunOut)
{
    // Adding i changes the last character of the id, 'ID00' to 'ID04'. Five entries of 8 bytes
    // take up all slots and all 40 data bytes.
    for (uint32_t i = 0; i < 5; ++i)
        ASSERT_EQ(add('ID00' + i, std::string(8, char('a' + i))), static_cast<Result>(i + 1));
    EXPECT_EQ(add('ID10', "x"), GEN_ERR_NO_FREE_SLOT);
    EXPECT_EQ(SDDeleteIdTableEntry(table, 2), 2);
    // The third entry has moved down to position 2, so a position kept from before a deletion may
    // now mean another entry.
    EXPECT_EQ(read(2), "cccccccc");
    EXPECT_EQ(SDCountIdTableEntries(table), 4);
    EXPECT_EQ(SDDeleteIdTableEntry(table, 'ID01'), GEN_ERR_NOT_FOUND);
    // Every slot has been used: the deleted entry's 8 bytes take the new one.
    ASSERT_EQ(add('ID20', "new"), 5);
    EXPECT_EQ(read('ID20'), "new");
    EXPECT_EQ(read('ID04'), "eeeeeeee");
    EXPECT_EQ(SDDeleteIdTableEntry(table, 'ID20'), 5);
    // The gap left by the deletion is 8 bytes, one too few for this text.
    EXPECT_EQ(add('ID21', "ninebytes"), GEN_ERR_NO_FREE_SLOT);
    // A slot keeps the length in 16 bits: longer data is refused, not wrapped.
    EXPECT_EQ(add('BIG ', std::string(40000, 'x')), GEN_ERR_BAD_PARAM);
}

TEST_F(IdTables, DataPrefixesAndValues)
{
    ASSERT_EQ(add('T001', "Alfa"), 1);
    ASSERT_EQ(add('T002', "BEta"), 2);
    // The span points straight into the table's memory, so the table stays locked until the last
    // use of it.
    std::byte* block = SDLockIdTable(table);
    std::span<std::byte> bytes(block, MHGetHandleSize(table.handle));
    int32_t length = 0;
    const std::byte* data = nullptr;
    EXPECT_EQ(SDFindIdTableData(bytes, "be", &length, &data, 0), GEN_ERR_BAD_PARAM);
    // The search matches the start of an entry and then reports the whole entry, length 4 for
    // "BEta". Text longer than the entry, such as "Alfa!", does not match.
    EXPECT_EQ(SDFindIdTableData(bytes, "be", &length, &data, id_data_any_case), 2);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(SDFindIdTableData(bytes, "Alfa!", &length, &data, 0), GEN_ERR_BAD_PARAM);

    // Header and two slots with no data area at all: values are kept in the slots themselves.
    std::vector<std::byte> values(36 + 10 * 2);
    ASSERT_EQ(SDInitIdTable(values, 2), 0);
    EXPECT_EQ(SDAddIdTableValue(values, 'CODE', 0, 4711), 1);
    // A repeated id gives GEN_ERR_BAD_PARAM here, where adding an entry with data gives
    // GEN_ERR_ID_IN_USE.
    EXPECT_EQ(SDAddIdTableValue(values, 'CODE', 0, 1), GEN_ERR_BAD_PARAM);
    EXPECT_EQ(SDAddIdTableValue(values, 'COD2', 0, 2), 2);
    EXPECT_EQ(SDAddIdTableValue(values, 'COD3', 0, 3), GEN_ERR_NO_FREE_SLOT);
    uint32_t value = 0;
    EXPECT_EQ(SDGetIdTableValue(values, 'CODE', &value), 1);
    EXPECT_EQ(value, 4711u);
    ASSERT_EQ(SDDeleteIdTableEntry(values, 'CODE'), 1);
    // Deleting 'CODE' moved 'COD2' to position 1, so the new value lands at 2 and position 1 now
    // reads 2.
    EXPECT_EQ(SDAddIdTableValue(values, 'COD3', 0, 3), 2);
    EXPECT_EQ(SDGetIdTableValue(values, 1, &value), 1);
    EXPECT_EQ(value, 2u);
    SDUnlockIdTable(table);
}

TEST(IdTableBlocks, DamagedHeadersAreRefused)
{
    std::vector<std::byte> block(200);
    ASSERT_EQ(SDInitIdTable(block, 5), 0);
    ASSERT_EQ(SDAddIdTableEntry(block, 'ABCD', 0, "text", 4), 1);
    // Each kind of damage is done to a copy of the good block, so the two do not mix.
    std::vector<std::byte> damaged = block;
    damaged[16] = std::byte{0x7F}; // the capacity no longer matches the data offset
    EXPECT_EQ(SDAddIdTableEntry(damaged, 'EFGH', 0, "x", 1), GEN_ERR_BAD_PARAM);
    damaged = block;
    damaged[36 + 4] = std::byte{0xF0}; // the entry's data lies outside the data area
    int32_t length = 0;
    EXPECT_EQ(SDFindIdTableEntry(damaged, 'ABCD', &length, nullptr), GEN_ERR_DAMAGED);
    // Twenty bytes cannot even hold the 36-byte header.
    EXPECT_EQ(SDFindIdTableEntry(std::span(block).first(20), 'ABCD', &length, nullptr), GEN_ERR_BAD_PARAM);
}

TEST_F(IdTables, ATableStoredAsAResourceLoadsBack)
{
    ASSERT_EQ(add('FMER', "Codice esistente."), 1);
    testing::TempFolder folder;
    FileSpec spec = folder.spec("VeltoDic.tdic");
    ASSERT_EQ(RFCreateFile(spec, "VELT", "TDIC", rf_create_replace), 0);
    RFFile rf;
    ASSERT_EQ(RFOpenFile(rf, spec, 3), 0);
    {
        // The block is stored byte for byte as it lies in memory and has to stay locked while the
        // resource is written.
        std::byte* block = SDLockIdTable(table);
        ASSERT_EQ(
            RFPutResource(rf, "cstr", 'FMER', block, static_cast<int32_t>(MHGetHandleSize(table.handle))), 0);
        SDUnlockIdTable(table);
    }
    IdTableRef loaded;
    ASSERT_EQ(SDLoadIdTable(loaded, rf, "cstr", 'FMER'), 0);
    EXPECT_EQ(loaded.user_word, uint32_t{'cstr'});
    char text[32] = {};
    int32_t length = 0;
    EXPECT_EQ(SDReadIdTableEntry(loaded, 1, &length, text, sizeof text), 1);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "Codice esistente.");
    // TearDown frees only the fixture's own table, so a loaded one is freed here.
    SDFreeIdTable(loaded);
    IdTableRef missing;
    EXPECT_EQ(SDLoadIdTable(missing, rf, "cstr", 'NONE'), GEN_ERR_NOT_FOUND);
    ASSERT_EQ(RFCloseFile(rf), 0);
}

} // namespace
} // namespace velto
