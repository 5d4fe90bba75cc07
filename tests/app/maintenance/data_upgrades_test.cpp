/*
 * Runs the opening of an archive against a groupings file left in the program's folder and checks
 * when the user is asked about it. The fixture reopens the starter archive with the program areas
 * and the data dictionary in place, and swaps the text prompt for one that records each question
 * and gives a preset answer. The test exports a one-record file from the first archive, moves to a
 * new archive, then opens it with a refusal, with a consent and once more, watching the count of
 * questions and the stored mark.
 */
#include "app/areas.h"
#include "app/exchange/manual_exchange.h"
#include "app/shell/dictionary.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "app/shell/starter_fixture.h"
#include "business/exchange/exchange_maps.h"
#include "records/archive_catalog.h"
#include "records/common_data.h"
#include "records/eu_balance_item.h"

#include <filesystem>

namespace velto::testing {
namespace {

class DataUpgrades : public StarterTest
{
protected:
    void SetUp() override
    {
        StarterTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be tested here
        // before going on.
        if (HasFatalFailure())
            return;
        for (const ArchiveLayout* layout : stored_archives())
            ASSERT_EQ(db::Server::instance().describe(db::archive_desc(*layout)), 0);
        register_program_areas();
        FileSpec dictionary;
        ASSERT_EQ(FAPathToFileSpec(&dictionary, VELTO_DICTIONARY, true), 0);
        ASSERT_EQ(open_data_dictionary_at(dictionary), 0);
        ASSERT_EQ(unload_archive(), 0);
        ASSERT_EQ(open(), 0);
        prompts().ask_text = [this](std::string_view text, Tag) {
            asked.emplace_back(text);
            return answer;
        };
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The file lies in the program's folder, not the test's own, so it would otherwise still
        // be offered to archives opened by later tests; the error_code form keeps a missing file
        // from throwing.
        std::filesystem::remove(groupings_path(), ignored);
        close_data_dictionary();
        StarterTest::TearDown();
    }

    static std::string groupings_path()
    {
        FileSpec spec;
        EXPECT_EQ(program_folder(spec), 0);
        EXPECT_EQ(spec.set_name("RaggruppamentiCEExbrl.txt"), 0);
        return file_spec_path(spec);
    }

    // The groupings of this archive written, as an export writes them, where the open looks for them.
    void write_groupings_file()
    {
        EuBalanceItem item = blank_record<EuBalanceItem>();
        RLClearRecord(record_image(item));
        item.code.assign_cut("B.II.1");
        item.description.assign_cut("Terreni e fabbricati");
        item.xbrl_element.assign_cut("itcc-ci:ImmobilizzazioniMaterialiTerreniFabbricati");
        set_member(item, &EuBalanceItem::level, EuBalanceItem::Level::detail);
        add(item);
        ArchiveDesc* desc = get_archive_desc(EuBalanceItem::tag);
        ASSERT_NE(desc, nullptr);
        ExchangeMap map;
        ASSERT_EQ(exchange::load_archive_exchange_map(EuBalanceItem::tag, map), 0);
        FileSpec spec;
        ASSERT_EQ(FAPathToFileSpec(&spec, groupings_path(), true), 0);
        ManualExportCount count;
        ASSERT_EQ(export_archive_to_file(*desc, spec, map, {}, count), 0);
        RLFreeExchangeMap(map);
        ASSERT_EQ(count.written, 1);
    }

    // A new archive with no groupings, to open.
    void new_archive()
    {
        ASSERT_EQ(unload_archive(), 0);
        archive_spec = folder.spec("Nuova.vtqm");
        ASSERT_EQ(system_path(archive_spec, archive_path), 0);
        ASSERT_EQ(db::create_archive(archive_path, {"Ditta Nuova", "09876543210", 2026, 1, 2}), 0);
    }

    static bool groupings_marked()
    {
        // Reads the record back from the database, so it tells what was stored and not what is in
        // memory; a missing record counts as unmarked.
        db::Found<CommonData> common = db::find_by_id<CommonData>(1);
        return common && common->upgrades_done.has(CommonData::UpgradesDone::eu_groupings_loaded);
    }

    std::vector<std::string> asked;
    int32_t answer = 0;
};

// The groupings' file in the program's folder is offered to an archive once,
// and loaded after a yes (through the import's progress window, which these
// tests have none of); a no leaves the archive closed and asks again at its
// next open.
TEST_F(DataUpgrades, TheGroupingsFileIsOfferedOnceToAnArchiveUntilItAgrees)
{
    EXPECT_TRUE(asked.empty()) << "no file, no question";
    EXPECT_FALSE(groupings_marked());

    write_groupings_file();
    new_archive();
    answer = 1;
    EXPECT_EQ(open(), login_cancelled);
    EXPECT_FALSE(program_state().archive_open);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("RaggruppamentiCEExbrl.txt"), std::string::npos) << asked[0];

    // 0 is the consent, where 1 above was the refusal; the mark stored by this open is what keeps
    // the next one from asking.
    answer = 0;
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(asked.size(), 2u) << "asked again";
    EXPECT_TRUE(groupings_marked());

    ASSERT_EQ(unload_archive(), 0);
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(asked.size(), 2u) << "loaded once: not asked again";
}

} // namespace
} // namespace velto::testing
