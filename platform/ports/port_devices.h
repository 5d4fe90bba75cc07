#pragma once
// Which system device a port name stands for. COM1..COM9 default to the
// serial lines and LPT1..LPT8 to the printer lines; a setting may name any
// device path instead (a pseudo-terminal or a plain file too). A plain file
// must exist; what is sent goes at its end, print after print.
//
// The setting is the text file "ports.txt" in the preferences folder, read at
// the first look-up: one "NAME=path" a line, '#' beginning a comment.
//
//     COM1=/dev/ttyUSB0
//     LPT1=/var/spool/velto/etichette.prn

#include "platform/core/error.h"
#include "platform/files/file_spec.h"

#include <string>
#include <string_view>

namespace velto {

inline constexpr std::string_view port_settings_name = "ports.txt";

std::string port_device_path(std::string_view name);
// An empty path gives the name its default back.
void set_port_device_path(std::string_view name, std::string path);
// Takes the paths that a settings file names; a line that names no port
// (or no path) is passed over. The file's error when it cannot be read.
[[nodiscard]] Result read_port_device_paths(const FileSpec& file);

} // namespace velto
