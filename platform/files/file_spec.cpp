#include "platform/files/file_spec.h"

#include "platform/core/text.h"
#include "platform/files/file_access.h"
#include "platform/host/file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace velto {

namespace {

constexpr Result sys_invalid_name = -123;

template <size_t N>
Result copy_field(char (&field)[N], std::string_view text)
{
    if (text.size() >= N)
        return GEN_ERR_TOO_LONG;
    if (!text.empty())
        std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
    return 0;
}

// Folder text with backslashes, however the caller wrote its separators.
std::string as_folder_text(std::string_view text)
{
    std::string folder(text);
    for (char& c : folder)
        if (c == '/')
            c = '\\';
    return folder;
}

std::string_view last_component(std::string_view name)
{
    auto slash = name.find_last_of('\\');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

Result store(Result result)
{
    set_file_access_result(result);
    return result;
}

} // namespace

Result FileSpec::set_folder(std::string_view text)
{
    return copy_field(folder, text);
}

Result FileSpec::set_name(std::string_view text)
{
    return copy_field(name, text);
}

Result FASetFileSpec(FileSpec* out, const FileSpec* base, int parts, int drive, std::string_view folder,
                     std::string_view name)
{
    if (!out)
        return store(GEN_ERR_BAD_PARAM);
    FileSpec spec = base ? *base : *out;
    if (parts & set_spec_drive)
        spec.drive = static_cast<uint16_t>(drive);
    if ((parts & set_spec_folder) && failed(spec.set_folder(as_folder_text(folder))))
        return store(GEN_ERR_TOO_LONG);
    if ((parts & (set_spec_name | set_spec_format)) && failed(spec.set_name(name)))
        return store(GEN_ERR_TOO_LONG);
    *out = spec;
    return store(0);
}

FileSpec* FAClearFileSpec(FileSpec* spec)
{
    if (spec) {
        spec->drive = 'C';
        spec->folder[0] = '\0';
        spec->name[0] = '\0';
    }
    return spec;
}

Result FAPathToFileSpecN(FileSpec* spec, const char* path, int length, bool clear_first)
{
    if (!spec || !path)
        return GEN_ERR_BAD_PARAM;
    std::string_view text = length == -2 ? std::string_view(path) : std::string_view(path, length);
    return FAPathToFileSpec(spec, text, clear_first);
}

Result FAPathToFileSpec(FileSpec* spec, std::string_view path, bool clear_first)
{
    if (!spec)
        return GEN_ERR_BAD_PARAM;
    FileSpec built = *spec;
    if (clear_first)
        FAClearFileSpec(&built);
    if (path.size() >= 2 && path[1] == ':') {
        built.drive = static_cast<unsigned char>(path[0]);
        path.remove_prefix(2);
    }
    auto split = path.find_last_of("\\/");
    std::string_view folder =
        split == std::string_view::npos ? std::string_view() : path.substr(0, split + 1);
    if (failed(built.set_folder(as_folder_text(folder))) ||
        failed(built.set_name(path.substr(folder.size()))))
        return GEN_ERR_TOO_LONG;
    *spec = built;
    return 0;
}

Result FAMakeFileSpecFromPath(FileSpec* spec, std::string_view path, bool clear_first)
{
    return FAPathToFileSpec(spec, path, clear_first);
}

// ---- Paths -------------------------------------------------------------------

namespace {

std::mutex drive_roots_lock;
std::array<std::string, 26> drive_roots;

int drive_index(uint16_t drive)
{
    int letter = drive & 0xFF;
    if (letter >= 'a' && letter <= 'z')
        letter -= 'a' - 'A';
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

// The system folder of a drive, without its trailing '/'; false when it has none.
bool drive_root(uint16_t drive, std::string& root)
{
    int index = drive_index(drive);
    if ((drive & 0xFF) == 0 || index == 'C' - 'A') {
        std::lock_guard guard(drive_roots_lock);
        root = index >= 0 ? drive_roots[index] : std::string();
        return true;
    }
    if (index < 0)
        return false;
    std::lock_guard guard(drive_roots_lock);
    root = drive_roots[index];
    return !root.empty();
}

std::string with_slashes(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

bool is_dots(std::string_view name)
{
    return name == "." || name == "..";
}

// A ".." anywhere among the name's components leads out of its folder.
bool climbs(std::string_view name)
{
    for (size_t start = 0; start <= name.size();) {
        size_t end = std::min(name.find('\\', start), name.size());
        if (name.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

void set_drive_root(char letter, std::string_view root)
{
    int index = drive_index(static_cast<unsigned char>(letter));
    if (index < 0)
        return;
    std::string text(root);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    std::lock_guard guard(drive_roots_lock);
    drive_roots[index] = text == "/" ? std::string() : text;
}

uint32_t present_drive_mask()
{
    uint32_t mask = 1u << ('C' - 'A');
    std::lock_guard guard(drive_roots_lock);
    for (size_t index = 0; index < drive_roots.size(); ++index)
        if (!drive_roots[index].empty())
            mask |= 1u << index;
    return mask;
}

std::string file_spec_path(const FileSpec& spec, int parts)
{
    if (parts == 0)
        parts = spec_all;
    std::string path;
    std::string root;
    if ((parts & (spec_drive | spec_drive_folder)) && (spec.drive & 0xFF) != 0 && !spec.is_network()) {
        if (drive_root(spec.drive, root))
            path = root;
        else
            path = {static_cast<char>(spec.drive & 0xFF), ':'};
    }
    if (parts & (spec_drive_folder | spec_folder_name))
        path += with_slashes(spec.folder_text());
    if (parts & spec_folder_name)
        path += with_slashes(spec.name_text());
    return path;
}

Result FAFileSpecToPath(const FileSpec* spec, char* out, int out_size, int parts)
{
    if (!spec || !out || out_size <= 0)
        return GEN_ERR_BAD_PARAM;
    std::string path = file_spec_path(*spec, parts);
    if (path.size() >= static_cast<size_t>(out_size)) {
        out[0] = '\0';
        return GEN_ERR_BUFFER_TOO_SMALL;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return static_cast<Result>(path.size());
}

Result FAGetFileSpecPath(const FileSpec* spec, char* out, int out_size, int parts)
{
    return FAFileSpecToPath(spec, out, out_size, parts);
}

Result system_path(const FileSpec& spec, std::string& out)
{
    std::string root;
    if (spec.is_network() || !drive_root(spec.drive, root))
        return host::sys_path_not_found;
    std::string_view name = spec.name_text();
    if (name.find('/') != std::string_view::npos || is_dots(last_component(name)) || climbs(name))
        return sys_invalid_name;
    std::string path = root;
    std::string folder = with_slashes(spec.folder_text());
    if (folder.empty() || folder.front() != '/')
        path += '/';
    path += folder;
    if (!name.empty() && path.back() != '/')
        path += '/';
    path += with_slashes(name);
    out = cp1252_to_utf8(path);
    return 0;
}

std::string safe_file_name(std::string_view text)
{
    std::string name(text);
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    if (name.find_first_not_of('.') == std::string::npos)
        return {};
    return name;
}

// ---- Normalising ---------------------------------------------------------------

namespace {

void fix_trailing(std::string& folder, int options)
{
    if (options & normalize_one_backslash)
        trim_trailing_backslashes(folder, true);
    else if (options & normalize_no_backslash)
        trim_trailing_backslashes(folder, false);
}

// The folder that holds the last component of `folder` (\a\b\ gives \a\).
std::string parent_folder(std::string_view folder)
{
    std::string_view text = folder;
    while (!text.empty() && text.back() == '\\')
        text.remove_suffix(1);
    auto slash = text.find_last_of('\\');
    return std::string(slash == std::string_view::npos ? std::string_view() : text.substr(0, slash + 1));
}

Result normalize_parts(FileSpec& spec, int options)
{
    std::string folder(spec.folder_text());
    std::string name(spec.name_text());
    if (auto slash = name.find_last_of('\\'); slash != std::string::npos) {
        folder += name.substr(0, slash + 1);
        name.erase(0, slash + 1);
    }
    if ((options & normalize_name_is_folder) && !name.empty()) {
        trim_trailing_backslashes(folder, true);
        folder += name;
        trim_trailing_backslashes(folder, true);
        name.clear();
    }
    if (name.empty())
        fix_trailing(folder, options);
    if (failed(spec.set_folder(folder)) || failed(spec.set_name(name)))
        return GEN_ERR_TOO_LONG;
    return 0;
}

} // namespace

Result FANormalizeFileSpecEx(FileSpec* spec, FileSpec* containing, int* is_folder, int* is_root, int options)
{
    if (!spec)
        return GEN_ERR_BAD_PARAM;
    bool root = spec->names_folder() && (spec->folder_text().empty() || spec->folder_text() == "\\");
    if (is_root)
        *is_root = root;
    if (root) {
        if (is_folder)
            *is_folder = 1;
        if (containing)
            *containing = *spec;
        return 0;
    }
    FileSpec work = *spec;
    if (work.name_text().size() > 1 && work.name[1] == ':') {
        std::string path(work.name_text());
        TRY(FAPathToFileSpec(&work, path, true));
    }
    TRY(normalize_parts(work, options));
    *spec = work;
    if (is_folder)
        *is_folder = spec->names_folder();
    if (containing) {
        *containing = *spec;
        if (spec->names_folder())
            static_cast<void>(containing->set_folder(parent_folder(spec->folder_text())));
        containing->name[0] = '\0';
    }
    return 0;
}

Result FANormalizeFileSpec(FileSpec* spec, FileSpec* containing, int* is_folder, int* is_root)
{
    return FANormalizeFileSpecEx(spec, containing, is_folder, is_root, 0);
}

void trim_trailing_backslashes(std::string& text, bool add_one)
{
    while (!text.empty() && text.back() == '\\')
        text.pop_back();
    if (add_one)
        text += '\\';
}

int FATrimTrailingBackslashes(char* text, bool add_one)
{
    if (!text)
        return 0;
    auto length = static_cast<int>(std::strlen(text));
    while (length > 0 && text[length - 1] == '\\')
        --length;
    if (add_one)
        text[length++] = '\\';
    text[length] = '\0';
    return length;
}

// ---- Names ---------------------------------------------------------------------

Result FAGetFileName(const FileSpec* spec, char* out, int out_size)
{
    if (!spec || !out || out_size <= 0)
        return GEN_ERR_BAD_PARAM;
    if (spec->folder_text().size() + spec->name_text().size() >= FileSpec::folder_size)
        return -1;
    std::string_view name = last_component(spec->name_text());
    auto length = static_cast<int>(name.size());
    int kept = std::min(length, out_size - 1);
    std::memcpy(out, name.data(), static_cast<size_t>(kept));
    out[kept] = '\0';
    return kept < length ? length + 1 : length;
}

Result FADecorateFileName(FileSpec* spec, std::string_view prefix, std::string_view suffix)
{
    if (!spec)
        return GEN_ERR_BAD_PARAM;
    std::string_view name = spec->name_text();
    std::string_view component = last_component(name);
    std::string decorated(name.substr(0, name.size() - component.size()));
    decorated.append(prefix).append(component).append(suffix);
    if (failed(spec->set_name(decorated)))
        return -1;
    return static_cast<Result>(decorated.size());
}

Tag FAGetExtensionType(std::string_view file_name)
{
    auto dot = file_name.find_last_of('.');
    if (dot == std::string_view::npos)
        return Tag();
    std::string_view extension = file_name.substr(dot + 1, 8);
    uint32_t raw = 0;
    for (char c : extension)
        raw = raw << 8 | (c >= 'a' && c <= 'z' ? c - ('a' - 'A') : static_cast<unsigned char>(c));
    for (size_t n = extension.size(); n < 4; ++n)
        raw = raw << 8 | ' ';
    return Tag(raw);
}

const char* FAGetExtension(const char* file_name)
{
    if (!file_name)
        return nullptr;
    const char* dot = std::strrchr(file_name, '.');
    return dot && dot[1] ? dot + 1 : nullptr;
}

} // namespace velto
