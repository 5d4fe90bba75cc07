// velto-drive FILE...: runs each scenario against the program, off screen, in
// a home folder of its own that is thrown away afterwards.

#include "platform/host/application.h"
#include "platform/host/desktop.h"
#include "tools/drive/driver.h"
#include "tools/drive/folders.h"
#include "tools/drive/program.h"
#include "tools/drive/script.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string home;    // of one scenario
std::string runtime; // Qt's runtime folder, for the whole run
// The home folder of a failed scenario stays for inspection.
const bool keep_failed_home = std::getenv("VELTO_DRIVE_KEEP") != nullptr;

void throw_folders_away()
{
    velto::drive::throw_away(home);
    velto::drive::throw_away(runtime);
}

void end_failed_scenario()
{
    if (keep_failed_home && !home.empty()) {
        std::fprintf(stderr, "velto-drive: the home folder is kept in %s\n", home.c_str());
        velto::drive::keep(home);
    }
    throw_folders_away();
}

// What Qt itself keeps (the file dialog's history) goes there too, not into the user's folders.
bool make_home()
{
    home = velto::drive::make_folder("velto-drive-home-", !keep_failed_home);
    if (home.empty() || setenv("VELTO_HOME", home.c_str(), 1) != 0)
        return false;
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        if (setenv(variable, (home + "/xdg").c_str(), 1) != 0)
            return false;
    return true;
}

bool make_runtime()
{
    runtime = velto::drive::make_folder("velto-drive-run-");
    return !runtime.empty() && setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1) == 0;
}

// Off screen the desktop is as large as the smallest screen the program is made for, not Qt's 800 x 600,
// so that windows sized to their contents (a print's preview) open as a person sees them.
bool use_offscreen_desktop()
{
    std::string config = runtime + "/screen.json";
    FILE* file = std::fopen(config.c_str(), "w");
    if (!file)
        return false;
    bool written =
        std::fputs(R"({"screens": [{"name": "velto", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                   R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})",
                   file) >= 0;
    written = std::fclose(file) == 0 && written;
    return written && setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1) == 0;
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
    (void)velto::drive::watch_folders();
    if (!make_runtime()) {
        std::fprintf(stderr, "velto-drive: no runtime folder could be made\n");
        return 1;
    }
    // Off screen, unless asked to play on a real display (whose window manager moves the focus as a person's
    // would).
    if (const char* display = std::getenv("VELTO_DRIVE_DISPLAY")) {
        setenv("DISPLAY", display, 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else if (!use_offscreen_desktop()) {
        std::fprintf(stderr, "velto-drive: the off-screen desktop could not be set up\n");
        throw_folders_away();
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
        velto::drive::Driver driver(std::move(script), velto::drive::driven_program(), end_failed_scenario);
        driver.run();
        velto::drive::throw_away(home);
        std::printf("%s: ok\n", argv[i]);
    }
    desktop.reset();
    throw_folders_away();
    return 0;
}
