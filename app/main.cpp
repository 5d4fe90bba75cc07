// The program: the desktop, then the shell's loop over the application's hook.
// Any argument names an archive to open.

#include "app/shell/app_hook.h"
#include "platform/host/application.h"

#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::unique_ptr<velto::host::Desktop> desktop = velto::host::make_qt_desktop(argc, argv);
    if (!desktop)
        return 1;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return velto::SHRunProgram(velto::handle_app_event, std::move(arguments));
}
