#include "platform/host/text_draw.h"

#include <QFontDatabase>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace velto {
namespace {

namespace fs = std::filesystem;

// The fonts of the resource folder join the run; sub-folders are skipped and a
// file that is no font is the failure answered.
TEST(PrivateFonts, EveryFontFileOfTheFolderIsAddedForTheRun)
{
    fs::path home = fs::path(::testing::TempDir()) / "velto_private_fonts";
    fs::remove_all(home);
    fs::create_directories(home / "Fq2Res" / "Fonts" / "vecchi");
    fs::copy_file("/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
                  home / "Fq2Res" / "Fonts" / "Ruvuvud.ttf");
    std::ofstream(home / "Fq2Res" / "Fonts" / "leggimi.txt") << "non un font";
    setenv("VELTO_HOME", home.c_str(), 1);
    EXPECT_EQ(OSAddPrivateFonts(), GEN_ERR_BAD_FORMAT);
    EXPECT_TRUE(QFontDatabase::families().contains("Liberation Mono"));
    fs::remove(home / "Fq2Res" / "Fonts" / "leggimi.txt");
    EXPECT_EQ(OSAddPrivateFonts(), 0);
    unsetenv("VELTO_HOME");
    fs::remove_all(home);
}

} // namespace
} // namespace velto
