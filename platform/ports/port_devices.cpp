/*
 * Turns a port name such as "COM1" into a device path, preferring one from the settings file or
 * the program over the built-in default. Look-ups and set_port_device_path both load the settings
 * first, and the shared map is touched only under paths_mutex. set_path takes that mutex itself,
 * so it must not be called with the lock held.
 */
#include "platform/ports/port_devices.h"

#include "platform/files/folders.h"
#include "platform/files/whole_file.h"

#include <map>
#include <mutex>

namespace velto {

namespace {

std::mutex paths_mutex;

// The transparent std::less<> lets find() take a string_view without building a string.
std::map<std::string, std::string, std::less<>>& chosen_paths()
{
    static std::map<std::string, std::string, std::less<>> paths;
    return paths;
}

void set_path(std::string_view name, std::string path)
{
    std::lock_guard lock(paths_mutex);
    if (path.empty())
        chosen_paths().erase(std::string(name));
    else
        chosen_paths()[std::string(name)] = std::move(path);
}

bool is_port_name(std::string_view name)
{
    return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) && name[3] >= '1' &&
           name[3] <= '9';
}

std::string default_path(std::string_view name)
{
    if (!is_port_name(name))
        return {};
    // Device numbers count from 0, so '1' becomes '0': COM1 is /dev/ttyS0 and LPT2 is
    // /dev/usb/lp1.
    std::string line(1, static_cast<char>(name[3] - 1));
    return name.starts_with("COM") ? "/dev/ttyS" + line : "/dev/usb/lp" + line;
}

std::string_view trimmed(std::string_view text)
{
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "COM1=/dev/ttyUSB0": the name upper-cased, or nothing for a line that names no port.
void take_setting_line(std::string_view line)
{
    size_t equals = line.find('=');
    if (line.starts_with('#') || equals == std::string_view::npos)
        return;
    std::string name(trimmed(line.substr(0, equals)));
    for (char& c : name)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::string_view path = trimmed(line.substr(equals + 1));
    if (is_port_name(name) && !path.empty())
        set_path(name, std::string(path));
}

// The user's settings file, once, before the first look-up.
void read_settings_once()
{
    static std::once_flag once;
    // A missing or unreadable file is not tried again. The function called here must not come back
    // to read_settings_once, which would wait on its own call.
    std::call_once(once, [] {
        FileSpec file;
        if (succeeded(FAGetSpecialFolder(folder_prefs, &file)) &&
            succeeded(file.set_name(port_settings_name)))
            (void)read_port_device_paths(file);
    });
}

} // namespace

std::string port_device_path(std::string_view name)
{
    // This has to come before the lock: loading the settings locks the same mutex, which is not
    // recursive.
    read_settings_once();
    std::lock_guard lock(paths_mutex);
    auto found = chosen_paths().find(name);
    return found != chosen_paths().end() ? found->second : default_path(name);
}

// The settings file is read first, so that a path set here is not undone by it.
void set_port_device_path(std::string_view name, std::string path)
{
    read_settings_once();
    set_path(name, std::move(path));
}

Result read_port_device_paths(const FileSpec& file)
{
    std::string text;
    TRY(read_file_text(file, text));
    size_t start = 0;
    while (start < text.size()) {
        // Without a final newline find() gives npos, and the minimum turns that into the end of
        // the text.
        size_t end = std::min(text.find('\n', start), text.size());
        take_setting_line(trimmed(std::string_view(text).substr(start, end - start)));
        start = end + 1;
    }
    return 0;
}

} // namespace velto
