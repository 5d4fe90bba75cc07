// The help commands' pages: by the window in front, in the help folder beside the program.

#include "app/shell/help.h"
#include "platform/files/file_spec.h"
#include "platform/files/folders.h"
#include "shell_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace velto {
namespace {

class Help : public testing::ShellTest
{
protected:
    void TearDown() override
    {
        set_help_context(Tag());
        ShellTest::TearDown();
    }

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
    EXPECT_EQ(help_address(HelpCommand::what_is), "");
    const std::string page = program_folder() + "Help/LIPA/LIPA.html";
    EXPECT_TRUE(std::filesystem::is_directory(program_folder() + "Help/LIPA")); // made on the first ask
    std::ofstream(page) << "<p>Partitari</p>";
    EXPECT_EQ(help_address(HelpCommand::what_is), "file://" + page);

    set_help_context(Tag());
    std::ofstream(program_folder() + "Help/CheCosa.html") << "<p>Che cosa</p>";
    EXPECT_EQ(help_address(HelpCommand::what_is), "file://" + program_folder() + "Help/CheCosa.html");
    EXPECT_EQ(help_address(HelpCommand::how_to), "");
}

TEST_F(Help, TheWebPageAndTheSupportMailNeedNoPage)
{
    EXPECT_EQ(help_address(HelpCommand::web_page), product_web_address);
    EXPECT_EQ(help_address(HelpCommand::support_mail), "mailto:" + std::string(support_mail_address));
}

} // namespace
} // namespace velto
