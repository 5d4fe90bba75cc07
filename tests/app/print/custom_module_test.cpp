// The custom print module beside the program: its layout replaces the
// standard one only when it is sound and of the same version; otherwise the
// user is told and the standard layout prints.
#include "app/print/print_layouts.h"
#include "platform/files/file_access.h"
#include "platform/host/dialogs.h"
#include "platform/resources/resource_file.h"
#include "print_fixture.h"
#include "storage/keystore/store.h"
#include "storage/keystore/store_file.h"

#include <fstream>

namespace velto {
namespace {

using namespace velto::testing;

// Each test puts a file where the program looks for its custom module, prints two rows through
// print_with_module, and checks which layout was in use and which notices were raised.
// write_module builds that file from the program's own layout, so a version step of 0 with whole
// sections gives a module that matches the standard one. SetUp has to run first, because it works
// out the module's path and routes the notices into a list. TearDown withdraws the notice handler
// and deletes the file, so no module is left for the next test.
class CustomModule : public PrintTest
{
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        set_print_notice([this](TextKey text) { notices.push_back(text.key); });
        FileSpec program;
        ASSERT_EQ(program_folder(program), 0);
        module = program;
        ASSERT_EQ(module.set_name(custom_module_name), 0);
    }
    void TearDown() override
    {
        // The handler captured a pointer to this fixture, so it has to go before the fixture does.
        set_print_notice(nullptr);
        (void)FADeleteFile(&module);
        PrintTest::TearDown();
    }

    // A module with the report's layout, its version moved by `version_step`; damaged when asked.
    void write_module(int32_t version_step, bool damaged)
    {
        // Replacing an existing file lets one test write several modules in turn to the same path.
        ASSERT_EQ(RFCreateFile(module, "VLTO", "EDIC", rf_create_replace), 0);
        RFFile rf;
        ASSERT_EQ(RFOpenFile(rf, module, 3), 0);
        SDStore store;
        ASSERT_EQ(SDInitStore(store, 0, 0), 0);
        ASSERT_EQ(SDWriteStore(store, rf, 0), 0);
        SDCloseStore(store);
        std::unique_ptr<ReportLayout> layout = RPLoadProgramLayout(ImportOutcomeList::id);
        ASSERT_TRUE(layout);
        layout->version += version_step;
        std::vector<int32_t> ids;
        for (size_t i = 0; i < layout->sections.size(); ++i) {
            // Section ids follow from the layout's id and the section's place, counted from 1: a
            // layout numbered 3000 would give 96001, 96002 and so on.
            ids.push_back(ImportOutcomeList::id * 32 + static_cast<int32_t>(i) + 1);
            std::vector<uint8_t> bytes = write_report_section(layout->sections[i]);
            // A damaged section keeps its first third, so 90 bytes become 30. Its resource still
            // exists under the id the header lists; only its content is short.
            if (damaged)
                bytes.resize(bytes.size() / 3);
            ASSERT_EQ(RFPutResource(rf, section_resource_type, ids.back(), bytes.data(),
                                    static_cast<int32_t>(bytes.size())),
                      0);
        }
        // The header goes in last because it needs the ids gathered by the loop, in the order of
        // the sections.
        std::vector<uint8_t> header = write_layout_header(*layout, ids);
        ASSERT_EQ(RFPutResource(rf, layout_resource_type, ImportOutcomeList::id, header.data(),
                                static_cast<int32_t>(header.size())),
                  0);
        ASSERT_EQ(RFCloseFile(rf), 0);
    }

    // Prints two rows; whether the module's layout was the one printed.
    bool print_with_module()
    {
        PrintRun run(outcome_request(2));
        EXPECT_TRUE(run);
        // The layout in use has to be read while the run is open: after finish the value is 0
        // again.
        bool custom = custom_layout_in_use() != 0;
        print_rows(run, 1, 2);
        EXPECT_EQ(run.finish(), 0);
        return custom;
    }

    FileSpec module;
    std::vector<uint32_t> notices;
};

TEST_F(CustomModule, ASoundModuleOfTheSameVersionReplacesTheStandardLayout)
{
    write_module(0, false);
    EXPECT_TRUE(print_with_module());
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(custom_layout_in_use(), 0); // closed with the print
}

TEST_F(CustomModule, ADamagedOrForeignModuleIsRefusedAndTheStandardLayoutPrints)
{
    struct Case
    {
        int32_t version_step;
        bool damaged;
        TextKey notice;
    } cases[] = {{0, true, text::custom_layout_damaged}, {1, false, text::custom_module_version}};
    // The first case keeps the version and cuts the sections; the second keeps the sections whole
    // and raises the version by one. Each is therefore refused for one reason, with its own
    // notice.
    for (const Case& c : cases) {
        notices.clear();
        write_module(c.version_step, c.damaged);
        EXPECT_FALSE(print_with_module());
        EXPECT_EQ(notices, std::vector<uint32_t>{c.notice.key});
        EXPECT_NE(printed().find("A2"), std::string::npos);
    }
}

TEST_F(CustomModule, AFileThatIsNoModuleIsToldAndIgnored)
{
    std::string path;
    ASSERT_EQ(system_path(module, path), 0);
    {
        // The unnamed stream is closed at the end of this statement, so all 600 bytes are in the
        // file before the print opens it.
        std::ofstream(path, std::ios::binary) << std::string(600, 'z');
    }
    EXPECT_FALSE(print_with_module());
    EXPECT_EQ(notices, std::vector<uint32_t>{text::custom_module_unreadable.key});
}

// Answers the open-file dialog with a path, or cancels it when there is none.
struct ModuleChooser : host::AnswerSource
{
    int32_t alert(const host::AlertRequest&) override { return host::alert_ok; }
    host::FileDialogAnswer ask_file(const host::FileDialogRequest& request) override
    {
        asked.push_back(request);
        return {.chosen = !path.empty(), .path = path};
    }
    std::string path;
    std::vector<host::FileDialogRequest> asked;
};

TEST_F(CustomModule, WhenTheSettingsAskForItThePersonChoosesTheModuleAtEachPrint)
{
    write_module(0, false);
    ModuleChooser chooser;
    host::set_answer_source(&chooser);
    program_config().print_options.set(ProgramConfig::PrintOptions::ask_print_module);
    EXPECT_FALSE(print_with_module())
        << "no choice: the standard layout, though a module lies beside the program";
    ASSERT_EQ(chooser.asked.size(), 1u);
    EXPECT_EQ(chooser.asked[0].title, "Scegli i moduli personalizzati:");
    ASSERT_EQ(chooser.asked[0].filters.size(), 1u);
    EXPECT_EQ(chooser.asked[0].filters[0].extension, "edic");
    // From here the chooser has a path, so the next dialog is answered with the module instead of
    // being cancelled.
    ASSERT_EQ(system_path(module, chooser.path), 0);
    EXPECT_TRUE(print_with_module());
    // One more request for the second print shows that the earlier answer is not reused.
    EXPECT_EQ(chooser.asked.size(), 2u);
    EXPECT_TRUE(notices.empty());
    host::set_answer_source(nullptr);
}

} // namespace
} // namespace velto
