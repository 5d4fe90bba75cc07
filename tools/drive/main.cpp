// velto-drive FILE...: runs each scenario against the program, off screen, in
// a home folder of its own that is thrown away afterwards.

#include "platform/host/application.h"
#include "platform/host/desktop.h"
#include "tools/drive/driver.h"
#include "tools/drive/program.h"
#include "tools/drive/script.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string home;    // of one scenario
std::string runtime; // Qt's runtime folder, for the whole run

std::string new_folder(const char* prefix)
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : std::string(); // made for the owner only
}

void throw_away(std::string& folder)
{
    std::error_code ignored;
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
    folder.clear();
}

void throw_folders_away()
{
    throw_away(home);
    throw_away(runtime);
}

// What Qt itself keeps (the file dialog's history) goes there too, not into the user's folders.
bool make_home()
{
    home = new_folder("velto-drive-home-");
    if (home.empty() || setenv("VELTO_HOME", home.c_str(), 1) != 0)
        return false;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        if (setenv(variable, (home + "/xdg").c_str(), 1) != 0)
            return false;
    return true;
}

bool make_runtime()
{
    runtime = new_folder("velto-drive-run-");
    return !runtime.empty() && setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1) == 0;
}

// The off-screen desktop says what it cannot do (raise, grab the keyboard) at
// every turn; what else Qt says goes on to the error output.
QtMessageHandler standard_messages = nullptr;

void quiet_about_the_screen(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith("This plugin does not support"))
        standard_messages(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: velto-drive FILE...\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!make_runtime()) {
        std::fprintf(stderr, "velto-drive: no runtime folder could be made\n");
        return 1;
    }
    standard_messages = qInstallMessageHandler(quiet_about_the_screen);
    int qt_argc = 1;
    std::unique_ptr<velto::host::Desktop> desktop = velto::host::make_qt_desktop(qt_argc, argv);
    if (!desktop) {
        throw_folders_away();
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        velto::drive::Script script = velto::drive::read_script(argv[i]);
        if (!script.error.empty() || !make_home()) {
            std::fprintf(stderr, "%s\n",
                         script.error.empty() ? "velto-drive: no home folder could be made"
                                              : script.error.c_str());
            throw_folders_away();
            return 1;
        }
        velto::drive::Driver driver(std::move(script), velto::drive::driven_program(), throw_folders_away);
        driver.run();
        throw_away(home);
        std::printf("%s: ok\n", argv[i]);
    }
    desktop.reset();
    throw_folders_away();
    return 0;
}
