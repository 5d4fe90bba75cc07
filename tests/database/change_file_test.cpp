/*
 * Makes changes through the server and checks which of them reach the outgoing text file and the
 * article log. The fixture installs a writer that turns a record into its line of text and points
 * the server at a folder of the test's own; recording then starts once the flags in the status
 * record are set. Lines come out at the commit, or wait in the archive while the export is closed.
 * The server is one shared instance, so the writer, the hold and the rule are taken away after
 * each test.
 */
#include "archive_fixture.h"
#include "records/article.h"
#include "records/article_change.h"
#include "records/kit_component.h"
#include "records/system_status.h"
#include "records/warehouse.h"

#include <fstream>

namespace velto::testing {
namespace {

// Laid out as stored bytes: a 26-byte header, then the code. The members are all characters, so
// there is no padding, and the writer in SetUp counts on the code starting at byte 26.
struct VatCode
{
    static constexpr Tag tag = Tag("TBVA");
    unsigned char header[26]{};
    char code[4]{};
    char description[30]{};
};

VatCode vat(std::string_view code, std::string_view description = "")
{
    VatCode v;
    set_text(v.code, sizeof v.code, code);
    set_text(v.description, sizeof v.description, description);
    return v;
}

// Writes a VAT code while it adds a bank: a derived record.
class DerivingRule : public db::Rule
{
public:
    // The record goes in through the RuleStore and not by a client's request; the first test
    // expects no line for it.
    Result added(db::RuleStore& store, const db::Card&) override
    {
        VatCode derived = vat("DR");
        db::Bytes record(reinterpret_cast<const char*>(&derived), sizeof derived);
        return store.write(VatCode::tag, 0, record);
    }
};

class ChangeFile : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        outgoing_ = folder_ / "out";
        db::Server::instance().set_change_writer(
            [](Tag, db::ConstBuffer record) {
                // The four bytes of the code, padding included, which is why the expected lines
                // read "22  ".
                return std::string(reinterpret_cast<const char*>(record.data()) + 26, 4);
            },
            outgoing_.string());
    }
    void TearDown() override
    {
        db::Server::instance().set_change_writer(nullptr, "");
        db::Server::instance().hold_changes(false);
        db::Server::instance().rules().remove(Bank::tag);
        ArchiveTest::TearDown();
    }
    // The first call adds the status record and later ones replace it, so there is a single one.
    // Each starts from a fresh SystemStatus and does not carry over the flags of the call before.
    void set_flags(uint16_t flags)
    {
        SystemStatus status;
        status.change_export_flags.set_bits(flags);
        int32_t id = status_id_ ? status_id_ : 0;
        Result put = VDXPutRecordFromRecID(SystemStatus::tag, id, &status, sizeof status);
        ASSERT_GT(put, 0);
        status_id_ = put;
    }
    int32_t put_vat(VatCode v, int32_t id = 0)
    {
        Result put = VDXPutRecordFromRecID(VatCode::tag, id, &v, sizeof v);
        EXPECT_GT(put, 0);
        return put;
    }
    // A file not yet written reads as empty text, so the tests can compare with "" from the start.
    // Binary mode keeps the \r\n as written.
    std::string file() const
    {
        std::ifstream in(outgoing_ / "100_auto_export.txt", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path outgoing_;
    int32_t status_id_ = 0;
};

TEST_F(ChangeFile, CommittedChangesOfRecordedArchivesReachTheFileAndNothingElseDoes)
{
    put_vat(vat("00"));
    EXPECT_EQ(file(), "") << "recording is off";
    set_flags(0x1 | 0x400);
    int32_t id = put_vat(vat("22", "Ordinaria"));
    EXPECT_EQ(file(), "#ADD\tTBVA\t0\r\n22  \r\n");

    ASSERT_EQ(VDXBeginTransaction(), 0);
    put_vat(vat("22", "Ordinaria 22%"), id);
    EXPECT_EQ(file(), "#ADD\tTBVA\t0\r\n22  \r\n") << "it waits for the commit";
    ASSERT_EQ(VDXCommitTransaction(), 0);
    EXPECT_NE(file().find("#MOD\tTBVA\t0\r\n22  \r\n"), std::string::npos);

    ASSERT_EQ(VDXBeginTransaction(), 0);
    put_vat(vat("04"));
    ASSERT_EQ(VDXRollbackTransaction(), 0);
    // Taken after the rollback; the steps that must write nothing are all measured against it.
    std::string before = file();
    EXPECT_EQ(before.find("04"), std::string::npos) << "a rollback takes its lines";

    VatCode same = vat("22", "Ordinaria 22%");
    put_vat(same, id); // nothing changed but the revision
    db::Server::instance().rules().add(Bank::tag, std::make_unique<DerivingRule>());
    db::CardOf<Bank, BankRow> card{bank("B00001")};
    ASSERT_GT(db::add_card(card), 0);
    ASSERT_EQ(VDXSetAutoExpMode(0), 0);
    put_vat(vat("10"));
    // Recording for this client has to be back on before the delete below, which must leave a
    // line.
    ASSERT_EQ(VDXSetAutoExpMode(-1), 0);
    EXPECT_EQ(file(), before) << "no change, a derived record, a master with rows, a client not recorded";

    ASSERT_EQ(VDXKillArchFromRecID(VatCode::tag, id), 0);
    EXPECT_EQ(file(), before + "#DEL\tTBVA\t0\r\n22  \r\n") << "a delete writes the record as it was";
}

TEST_F(ChangeFile, HeldLinesWaitInTheArchiveUntilReleased)
{
    set_flags(0x1 | 0x400);
    ASSERT_EQ(VDXServerCloseAutoExport(), 0);
    put_vat(vat("22"));
    put_vat(vat("10"));
    EXPECT_EQ(file(), "");
    ASSERT_EQ(VDXServerOpenAutoExport(), 0);
    EXPECT_EQ(file(), "#ADD\tTBVA\t0\r\n22  \r\n#ADD\tTBVA\t0\r\n10  \r\n");
    // A second release must not write the held lines again. The codes are all four characters
    // wide, so three lines are exactly three times the length of one.
    ASSERT_EQ(VDXServerOpenAutoExport(), 0);
    put_vat(vat("04"));
    EXPECT_EQ(file().size(), 3 * std::string("#ADD\tTBVA\t0\r\n22  \r\n").size()) << "written once each";
}

TEST_F(ChangeFile, TheArticleLogTakesAddsDeletesAndChangesOfTheFirstBytesWithoutGaps)
{
    EXPECT_EQ(db::Server::instance().describe(db::archive_desc_of<Article>()), 0);
    EXPECT_EQ(db::Server::instance().describe(db::archive_desc_of<KitComponent>()), 0);
    EXPECT_EQ(db::Server::instance().describe(db::archive_desc_of<Warehouse>()), 0);
    Warehouse warehouse{};
    warehouse.code.assign_cut("01"); // articles are kept per warehouse
    ASSERT_GT(VDXPutRecordFromRecID(Warehouse::tag, 0, &warehouse, sizeof warehouse), 0);
    set_flags(0x2);
    Article article;
    article.code.assign_cut("ART1");
    int32_t id = VDXPutRecordFromRecID(Article::tag, 0, &article, sizeof article);
    ASSERT_GT(id, 0);
    article.description.assign_cut("Vite");
    ASSERT_EQ(VDXPutRecordFromRecID(Article::tag, id, &article, sizeof article), id);
    ASSERT_EQ(VDXPutRecordFromRecID(Article::tag, id, &article, sizeof article), id); // unchanged
    ASSERT_EQ(VDXKillArchFromRecID(Article::tag, id), 0);

    std::vector<ArticleChange> log;
    // Reads ids from 1 until one is missing, so a gap in the numbering would end the loop early
    // and fail the count of three.
    for (int n = 1;; ++n) {
        ArticleChange change;
        if (VDXGetRecordFromRecID(ArticleChange::tag, n, &change, sizeof change) != 0)
            break;
        log.push_back(change);
    }
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].operation, ArticleChange::Operation::added);
    EXPECT_EQ(log[1].operation, ArticleChange::Operation::changed);
    EXPECT_EQ(log[2].operation, ArticleChange::Operation::deleted);
    Article image;
    // The log keeps just the first bytes of an article. They are laid over a fresh Article, whose
    // remaining fields keep their defaults, and the description lies within the part copied.
    std::memcpy(&image, log[1].article_image.data(), log[1].article_image.size());
    EXPECT_EQ(image.description, "Vite");

    ASSERT_EQ(VDXKillArchivioPLU(), 0);
    EXPECT_EQ(count(ArticleChange::tag), 0);
    ASSERT_GT(VDXPutRecordFromRecID(Article::tag, 0, &article, sizeof article), 0);
    ArticleChange first;
    // Emptying the log must also reset its numbering: the next change is found under id 1, not 4.
    EXPECT_EQ(VDXGetRecordFromRecID(ArticleChange::tag, 1, &first, sizeof first), 0) << "ids start again";
}

} // namespace
} // namespace velto::testing
