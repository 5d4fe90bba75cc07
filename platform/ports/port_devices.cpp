#include "platform/ports/port_devices.h"

#include <map>
#include <mutex>

namespace velto {

namespace {

std::mutex paths_mutex;

std::map<std::string, std::string, std::less<>>& chosen_paths()
{
    static std::map<std::string, std::string, std::less<>> paths;
    return paths;
}

std::string default_path(std::string_view name)
{
    if (name.size() != 4 || name[3] < '1' || name[3] > '9')
        return {};
    std::string line(1, static_cast<char>(name[3] - 1));
    if (name.starts_with("COM"))
        return "/dev/ttyS" + line;
    if (name.starts_with("LPT"))
        return "/dev/usb/lp" + line;
    return {};
}

} // namespace

std::string port_device_path(std::string_view name)
{
    std::lock_guard lock(paths_mutex);
    auto found = chosen_paths().find(name);
    return found != chosen_paths().end() ? found->second : default_path(name);
}

void set_port_device_path(std::string_view name, std::string path)
{
    std::lock_guard lock(paths_mutex);
    if (path.empty())
        chosen_paths().erase(std::string(name));
    else
        chosen_paths()[std::string(name)] = std::move(path);
}

} // namespace velto
