#pragma once
// Which system device a port name stands for. COM1..COM9 default to the
// serial lines and LPT1..LPT8 to the printer lines; a setting may name any
// device path instead (a pseudo-terminal or a plain file too).

#include <string>
#include <string_view>

namespace velto {

std::string port_device_path(std::string_view name);
// An empty path gives the name its default back.
void set_port_device_path(std::string_view name, std::string path);

} // namespace velto
