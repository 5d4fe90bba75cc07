#include "platform/graphics/dialogs.h"

#include "platform/core/text.h"
#include "platform/files/file_spec.h"
#include "platform/graphics/file_types.h"
#include "platform/host/dialogs.h"
#include "platform/text/file_type.h"

#include <algorithm>
#include <array>

namespace velto {

namespace {

using namespace velto::literals;
using host::AlertButtons;
using host::AlertIcon;

constexpr size_t alert_text_limit = 512;
constexpr size_t folder_path_limit = 259;

AlertButtons buttons_of(int32_t flags)
{
    if (flags & alert_ok_cancel)
        return AlertButtons::ok_cancel;
    if (flags & alert_retry_cancel)
        return AlertButtons::retry_cancel;
    if (flags & alert_yes_no)
        return AlertButtons::yes_no;
    if (flags & alert_yes_no_cancel)
        return AlertButtons::yes_no_cancel;
    return AlertButtons::ok;
}

AlertIcon icon_of(int32_t flags)
{
    if (flags & alert_exclamation)
        return AlertIcon::exclamation;
    if (flags & alert_information)
        return AlertIcon::information;
    if (flags & alert_question)
        return AlertIcon::question;
    if (flags & alert_stop)
        return AlertIcon::stop;
    return AlertIcon::none;
}

int32_t default_button_of(int32_t flags)
{
    if (flags & alert_default_first)
        return 1;
    if (flags & alert_default_second)
        return 2;
    if (flags & alert_default_third)
        return 3;
    return 0;
}

std::vector<host::FileDialogFilter> dialog_filters(const uint8_t* list)
{
    std::vector<host::FileDialogFilter> out;
    for (FileFilter& filter : file_filters(list))
        out.push_back({std::move(filter.description), std::move(filter.extension)});
    return out;
}

host::FileDialogAnswer ask(const host::FileDialogRequest& request)
{
    host::ModalScope modal;
    return host::answer_source().ask_file(request);
}

std::string_view last_name(std::string_view path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The name with the type's extension in place of any it has.
std::string with_extension(std::string_view path, std::string_view extension)
{
    std::string_view name = last_name(path);
    size_t dot = name.rfind('.');
    std::string out(path.substr(0, path.size() - name.size()));
    out += dot == std::string_view::npos ? name : name.substr(0, dot);
    if (!extension.empty())
        out += "." + std::string(extension);
    return out;
}

int32_t refuse_typed_extension(std::string_view title)
{
    return alert_with_caption(alert_exclamation, title, "Non si può aggiungere una estensione al nome"_w);
}

bool replace_confirmed(const std::string& path)
{
    std::string text = utf8_to_cp1252(path) + std::string(" File già esistente.\nSostituire il File?"_w);
    return OSAlert(alert_yes_no | alert_exclamation, text) == host::alert_yes;
}

// The accepted name, or nothing while the dialog must stay open.
std::optional<std::string> accepted_save_name(const host::FileDialogRequest& request,
                                              const host::FileDialogAnswer& answer)
{
    if (has_typed_extension(answer.path)) {
        refuse_typed_extension(request.title);
        return std::nullopt;
    }
    std::string extension;
    if (answer.filter >= 0 && answer.filter < static_cast<int32_t>(request.filters.size()))
        extension = request.filters[answer.filter].extension;
    std::string path = with_extension(answer.path, extension);
    if (host::file_exists(path) && !replace_confirmed(path))
        return std::nullopt;
    return path;
}

void clear_reply(FileDialogReply* reply)
{
    *reply = FileDialogReply{};
}

} // namespace

int32_t alert_with_caption(int32_t flags, std::string_view caption, std::string_view text)
{
    host::AlertRequest request{std::string(text.substr(0, alert_text_limit)),
                               std::string(caption),
                               buttons_of(flags),
                               icon_of(flags),
                               default_button_of(flags),
                               (flags & alert_beep) != 0};
    host::ModalScope modal;
    return host::answer_source().alert(request);
}

int32_t OSAlert(int32_t flags, std::string_view text)
{
    return alert_with_caption(flags, {}, text);
}

int32_t alert_formatted(int32_t flags, std::string_view format, FormatArgs args)
{
    std::array<char, alert_text_limit + 1> text{};
    int32_t length = UTVFormat(text.data(), alert_text_limit, format, args);
    return OSAlert(flags, std::string_view(text.data(), static_cast<size_t>(std::max(length, 0))));
}

bool has_typed_extension(std::string_view path)
{
    return UTChangeFileExtension(last_name(path), 0, Tag(), nullptr, nullptr) != Tag();
}

int32_t OSAskOpenFileIn(FileDialogReply* reply, const std::string& folder, const uint8_t* list, int32_t flags,
                        std::string_view prompt)
{
    clear_reply(reply);
    if (flags & open_folder) {
        FolderRequest request{std::string(prompt), folder, {}};
        if (OSAskFolder(&request) == 0) {
            reply->chosen = 1;
            reply->path = request.path;
        }
        return reply->chosen;
    }
    host::FileDialogAnswer answer =
        ask({host::FileDialogKind::open, std::string(prompt), folder, {}, dialog_filters(list), 0});
    if (!answer.chosen)
        return 0;
    reply->chosen = 1;
    reply->path = answer.path;
    reply->type_index = find_file_type_of_name(list, last_name(answer.path), &reply->type_code);
    if (reply->type_index == 0)
        reply->type_code = Tag{};
    return 1;
}

int32_t OSAskOpenFile(FileDialogReply* reply, const uint8_t* list, int32_t flags, std::string_view prompt)
{
    return OSAskOpenFileIn(reply, {}, list, flags, prompt);
}

int32_t OSAskSaveFileIn(FileDialogReply* reply, const std::string& folder, const uint8_t* list,
                        std::string_view prompt, std::string_view default_name)
{
    clear_reply(reply);
    host::FileDialogRequest request{host::FileDialogKind::save,   std::string(prompt),  folder,
                                    cp1252_to_utf8(default_name), dialog_filters(list), 0};
    for (;;) {
        host::FileDialogAnswer answer = ask(request);
        if (!answer.chosen)
            return 0;
        if (std::optional<std::string> path = accepted_save_name(request, answer)) {
            reply->chosen = 1;
            reply->path = std::move(*path);
            reply->type_index = list && list != all_file_types ? answer.filter + 1 : 0;
            if (reply->type_index)
                (void)OSGetFileType(list, reply->type_index, &reply->type_code, nullptr, nullptr);
            return 1;
        }
        request.name = answer.path;
        request.filter = answer.filter;
    }
}

int32_t OSAskSaveFile(FileDialogReply* reply, const uint8_t* list, std::string_view prompt,
                      std::string_view default_name)
{
    return OSAskSaveFileIn(reply, {}, list, prompt, default_name);
}

Result OSGetReplyFileSpec(const FileDialogReply* reply, FileSpec* spec)
{
    return FAPathToFileSpec(spec, reply->path, true);
}

Result OSAskFolder(FolderRequest* request)
{
    host::FileDialogAnswer answer =
        ask({host::FileDialogKind::folder, request->prompt, request->folder, {}, {}, 0});
    if (!answer.chosen)
        return GEN_ERR_CANCELLED;
    if (answer.path.empty())
        return GEN_ERR_NOT_FOUND;
    request->path = answer.path;
    if (request->path.back() != '/' && request->path.size() < folder_path_limit)
        request->path += '/';
    return 0;
}

} // namespace velto
