// The help commands' pages: by the window in front, in the help folder beside the program.

#include "app/shell/help.h"
#include "platform/files/file_spec.h"
#include "platform/files/folders.h"
#include "platform/host/dialogs.h"
#include "shell_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace velto {
namespace {

// Holds what the help tests share: a clean-up that takes back the help context, and the program's
// folder, under which the tests write pages of their own.
class Help : public testing::ShellTest
{
protected:
    void TearDown() override
    {
        // The context a test sets outlives the test body, so it goes back to the empty tag before
        // the shell fixture is taken down; otherwise the next test would ask for this one's
        // window.
        set_help_context(Tag());
        ShellTest::TearDown();
    }

    // The path has to end in a separator, since the tests append "Help/..." to it directly.
    static std::string program_folder()
    {
        FileSpec program;
        EXPECT_EQ(FAGetProgramFileSpec(&program), 0);
        return file_spec_path(program, spec_drive_folder);
    }
};

TEST_F(Help, WhatIsOpensThePageOfTheWindowInFrontAndNothingWhenItIsMissing)
{
    set_help_context(Tag("LIPA"));
    // The page is missing, so the address is empty, but the asking itself makes Help/LIPA. Without
    // that folder the stream below could not create the page.
    EXPECT_EQ(help_address(HelpCommand::what_is), "");
    const std::string page = program_folder() + "Help/LIPA/LIPA.html";
    EXPECT_TRUE(std::filesystem::is_directory(program_folder() + "Help/LIPA")); // made on the first ask
    std::ofstream(page) << "<p>Partitari</p>";
    EXPECT_EQ(help_address(HelpCommand::what_is), "file://" + page);

    // The empty tag stands for no particular window: the page then lies in Help itself, not in a
    // subfolder.
    set_help_context(Tag());
    std::ofstream(program_folder() + "Help/CheCosa.html") << "<p>Che cosa</p>";
    EXPECT_EQ(help_address(HelpCommand::what_is), "file://" + program_folder() + "Help/CheCosa.html");
}

TEST_F(Help, APageTheHelpFolderLacksIsTheOneTheProgramShips)
{
    std::string how_to = help_address(HelpCommand::how_to);
    EXPECT_TRUE(how_to.ends_with("/share/velto/Help/Come.html")) << how_to;
    EXPECT_TRUE(std::filesystem::exists(how_to.substr(std::string_view("file://").size())));
    set_help_context(Tag("VERS"));
    EXPECT_TRUE(help_address(HelpCommand::what_is).ends_with("/share/velto/Help/VERS/VERS.html"));

    std::ofstream(program_folder() + "Help/Come.html") << "<p>Come, della ditta</p>";
    EXPECT_EQ(help_address(HelpCommand::how_to), "file://" + program_folder() + "Help/Come.html")
        << "a page of the help folder comes first";
}

// Nothing on the machine opens the address: the user is told so, in words, with the address.
TEST_F(Help, WhatNothingCanOpenIsSaidInItalian)
{
    // Takes the place of the user: each alert's text is kept in order and answered with OK, so no
    // dialog waits.
    struct Answers : host::AnswerSource
    {
        std::vector<std::string> said;
        int32_t alert(const host::AlertRequest& request) override
        {
            said.push_back(request.text);
            return host::alert_ok;
        }
        host::FileDialogAnswer ask_file(const host::FileDialogRequest&) override { return {}; }
    } answers;
    host::set_answer_source(&answers);
    EXPECT_TRUE(failed(show_help(HelpCommand::support_mail)));
    EXPECT_TRUE(failed(show_help(HelpCommand::web_page)));
    set_help_context(Tag("NONE"));
    EXPECT_EQ(show_help(HelpCommand::what_is), -1);
    // The source points at a local object and must be withdrawn before that goes out of scope. The
    // checks above are EXPECTs, so a failing one still reaches this line.
    host::set_answer_source(nullptr);
    ASSERT_EQ(answers.said.size(), 3u);
    EXPECT_NE(answers.said[0].find("programma di posta"), std::string::npos) << answers.said[0];
    EXPECT_NE(answers.said[0].find(support_mail_address), std::string::npos);
    EXPECT_NE(answers.said[1].find("browser"), std::string::npos) << answers.said[1];
    EXPECT_NE(answers.said[1].find(product_web_address), std::string::npos);
    EXPECT_NE(answers.said[2].find("errore: -1"), std::string::npos) << "a page that is missing altogether";
}

TEST_F(Help, TheWebPageAndTheSupportMailNeedNoPage)
{
    EXPECT_EQ(help_address(HelpCommand::web_page), product_web_address);
    EXPECT_EQ(help_address(HelpCommand::support_mail), "mailto:" + std::string(support_mail_address));
}

} // namespace
} // namespace velto
