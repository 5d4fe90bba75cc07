// velto-drive FILE...: runs each scenario against the program, off screen, in
// a home folder of its own that is thrown away afterwards.

#include "platform/host/application.h"
#include "platform/host/desktop.h"
#include "tools/drive/driver.h"
#include "tools/drive/program.h"
#include "tools/drive/script.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string home;

void throw_home_away()
{
    std::error_code ignored;
    if (!home.empty())
        std::filesystem::remove_all(home, ignored);
    home.clear();
}

bool make_home()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velto-drive-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return false;
    home = pattern;
    return setenv("VELTO_HOME", home.c_str(), 1) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: velto-drive FILE...\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qt_argc = 1;
    std::unique_ptr<velto::host::Desktop> desktop = velto::host::make_qt_desktop(qt_argc, argv);
    if (!desktop)
        return 1;
    for (int i = 1; i < argc; ++i) {
        velto::drive::Script script = velto::drive::read_script(argv[i]);
        if (!script.error.empty()) {
            std::fprintf(stderr, "%s\n", script.error.c_str());
            return 1;
        }
        if (!make_home()) {
            std::fprintf(stderr, "velto-drive: no home folder could be made\n");
            return 1;
        }
        velto::drive::Driver driver(std::move(script), velto::drive::driven_program(), throw_home_away);
        int result = driver.run();
        throw_home_away();
        if (result != 0)
            return result;
        std::printf("%s: ok\n", argv[i]);
    }
    return 0;
}
