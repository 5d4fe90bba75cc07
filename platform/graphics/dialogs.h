#pragma once
// The framework's message box and file dialogs. Whoever answers them (a
// person or a test) is the host's answer source.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/text/format.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velto {

enum AlertFlags : int32_t
{
    alert_beep = 0x1,
    alert_ok_cancel = 0x4,
    alert_retry_cancel = 0x8,
    alert_yes_no = 0x10,
    alert_yes_no_cancel = 0x20,
    alert_exclamation = 0x100 | 0x200,
    alert_information = 0x400 | 0x800,
    alert_question = 0x1000,
    alert_stop = 0x2000,
    alert_default_first = 0x10000,
    alert_default_second = 0x20000,
    alert_default_third = 0x40000,
};

// Shows `text` (Windows-1252, already formatted; at most 512 characters) and
// answers 1 OK, 257 Yes, 2 No, 4 Retry or 8 Cancel.
int32_t OSAlert(int32_t flags, std::string_view text);
// The text made with the framework's formatter from `format` and its arguments, at most 512 characters.
int32_t alert_formatted(int32_t flags, std::string_view format, FormatArgs args);
template <typename Arg, typename... Args>
int32_t OSAlert(int32_t flags, std::string_view format, const Arg& arg, const Args&... args)
{
    const std::array<FormatArg, 1 + sizeof...(Args)> list{FormatArg(arg), FormatArg(args)...};
    return alert_formatted(flags, format, list);
}
int32_t alert_with_caption(int32_t flags, std::string_view caption, std::string_view text);

struct FileDialogReply
{
    int32_t chosen = 0;
    int32_t reserved = 0;
    int32_t type_index = 0; // from 1; 0 when no entry matches
    Tag type_code;
    std::string path;
};

enum OpenDialogFlags : int32_t
{
    open_folder = 0x1,
};

// `list` is a file-type list, all_file_types or null. Answer: the reply's chosen field.
int32_t OSAskOpenFile(FileDialogReply* reply, const uint8_t* list, int32_t flags, std::string_view prompt);
int32_t OSAskOpenFileIn(FileDialogReply* reply, const std::string& folder, const uint8_t* list, int32_t flags,
                        std::string_view prompt);
int32_t OSAskSaveFile(FileDialogReply* reply, const uint8_t* list, std::string_view prompt,
                      std::string_view default_name);
int32_t OSAskSaveFileIn(FileDialogReply* reply, const std::string& folder, const uint8_t* list,
                        std::string_view prompt, std::string_view default_name);

struct FileSpec;
// The chosen file's spec.
[[nodiscard]] Result OSGetReplyFileSpec(const FileDialogReply* reply, FileSpec* spec);

struct FolderRequest
{
    std::string prompt; // Windows-1252
    std::string folder; // where to start; empty for the current folder
    std::string path;   // the folder chosen, ending with a separator
};
[[nodiscard]] Result OSAskFolder(FolderRequest* request);

// The typed extension the save dialog refuses: what follows the last dot of
// the last name, when it is one to four characters long.
[[nodiscard]] bool has_typed_extension(std::string_view path);

} // namespace velto
