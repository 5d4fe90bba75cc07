/*
 * Takes a closed archive apart into a folder of pieces and builds it again over the original path.
 * The description filled by the explosion is handed to the rebuilding, which must find pieces that
 * match it. One test reads records and keys back after a good round trip, the other makes three
 * rebuildings fail and checks that the archive still holds its banks.
 */
#include "archive_fixture.h"
#include "database/explode.h"

#include <fstream>

namespace velto::testing {
namespace {

class Explosion : public ArchiveTest
{
protected:
    std::string pieces() const { return (folder_ / "pieces").string(); }

    void add_banks()
    {
        // Codes run from B100 to B149, so B142 is the bank described as "Banca 42".
        for (int n = 0; n < 50; ++n)
            add(bank("B" + std::to_string(100 + n), "Banca " + std::to_string(n), std::to_string(n)));
    }
    db::ExplodedArchive explode_closed()
    {
        // The server lets go of the archive first; each test calls load() before it reads records
        // again.
        db::Server::instance().unload();
        db::ExplodedArchive exploded;
        EXPECT_EQ(db::explode_archive(file_, pieces(), exploded), 0);
        return exploded;
    }
};

TEST_F(Explosion, TheArchiveBuiltAgainHoldsEveryRecordAndKey)
{
    add_banks();
    db::ExplodedArchive exploded = explode_closed();
    EXPECT_GT(exploded.tables, 4);
    ASSERT_EQ(db::implode_archive(pieces(), file_, exploded), 0);
    load();
    EXPECT_EQ(count(Bank::tag), 50);
    Bank found;
    ASSERT_TRUE(succeeded(VDXGetRecordFromKey(Bank::tag, 1, "B142  ", 6, &found, sizeof found)));
    EXPECT_EQ(std::string(found.description, 8), "Banca 42");
    // The keys came along: a new code is still checked against the old ones.
    Bank again = bank("B100", "Doppia");
    EXPECT_LT(VDXPutRecordFromRecID(Bank::tag, 0, &again, sizeof again), 0);
}

TEST_F(Explosion, APieceDamagedOrMissingLeavesTheArchiveAsItWas)
{
    add_banks();
    db::ExplodedArchive exploded = explode_closed();
    auto piece = std::filesystem::path(pieces()) / "tabella-0001.vxp";
    {
        // Opened for both reading and writing, the piece is not truncated: one byte changes and
        // its length stays. The block closes the stream, so the byte is on file before the
        // rebuilding reads it.
        std::fstream damage(piece, std::ios::in | std::ios::out | std::ios::binary);
        damage.seekp(10);
        damage.put('\x7f');
    }
    EXPECT_EQ(db::implode_archive(pieces(), file_, exploded), db::not_an_archive);
    std::filesystem::remove(piece);
    EXPECT_EQ(db::implode_archive(pieces(), file_, exploded), db::not_an_archive);
    db::ExplodedArchive more = exploded;
    more.rows += 1; // a row the pieces do not hold
    (void)explode_closed();
    // The pieces were just written afresh, so the row count is what refuses them here.
    EXPECT_EQ(db::implode_archive(pieces(), file_, more), db::not_an_archive);
    load();
    EXPECT_EQ(count(Bank::tag), 50);
    EXPECT_FALSE(std::filesystem::exists(file_ + ".implosione"));
}

} // namespace
} // namespace velto::testing
