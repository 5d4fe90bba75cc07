#include "platform/core/text.h"
#include "platform/files/folders.h"
#include "platform/host/file.h"

#include <cstring>

namespace velto {

namespace {

// The bases of the standard folders, as system paths ending in '/'.
struct FolderBases
{
    std::string user;      // beside it: Prefs/
    std::string user_logs; // beside it: Logs/
    std::string all_users;
    std::string documents;
    std::string resources;
    std::string program;
};

std::string with_slash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string xdg_folder(const char* variable, const char* fallback)
{
    std::string value = host::environment(variable);
    return with_slash(value.empty() ? host::environment("HOME") + fallback : value);
}

FolderBases folder_bases()
{
    if (std::string home = host::environment("VELTO_HOME"); !home.empty()) {
        home = with_slash(home);
        return {home, home, home + "AllUsers/", home + "Documents/", home + "Fq2Res/", home + "Program/"};
    }
    std::string config = xdg_folder("XDG_CONFIG_HOME", "/.config") + "velto/";
    std::string state = xdg_folder("XDG_STATE_HOME", "/.local/state") + "velto/";
    std::string data = xdg_folder("XDG_DATA_HOME", "/.local/share") + "velto/";
    return {config,
            state,
            data + "all-users/",
            xdg_folder("XDG_DOCUMENTS_DIR", "/Documents"),
            data + "Fq2Res/",
            data + "program/"};
}

// The base of a kind of standard folder, and whether Prefs or Logs go under it.
std::string base_of(int kind, bool& add_name)
{
    FolderBases bases = folder_bases();
    add_name = true;
    if (kind & folder_under_resources)
        return bases.resources;
    if (kind & folder_documents) {
        add_name = false;
        return bases.documents;
    }
    if (kind & folder_all_users)
        return bases.all_users;
    return kind & folder_logs ? bases.user_logs : bases.user;
}

Result spec_of_path(const std::string& path, FileSpec& spec)
{
    FAClearFileSpec(&spec);
    return FAPathToFileSpec(&spec, utf8_to_cp1252(path), true);
}

} // namespace

Result FAGetSpecialFolder(int kind, FileSpec* folder)
{
    if (!folder || !(kind & (folder_documents | folder_prefs | folder_logs)))
        return GEN_ERR_BAD_PARAM;
    bool add_name = true;
    std::string base = base_of(kind, add_name);
    FileSpec spec;
    TRY(spec_of_path(base, spec));
    if (add_name && failed(spec.set_name(kind & folder_logs ? "Logs\\" : "Prefs\\")))
        return GEN_ERR_TOO_LONG;
    if (kind & folder_do_not_create)
        return FACreateFolder(&spec, false, folder);
    // The base stands for a folder the system always has: make it when missing.
    TRY(host::make_folders(base));
    return FACreateFolder(&spec, true, folder);
}

Result FAGetResourceFolderPath(char* out, int out_size)
{
    if (!out || out_size <= 0)
        return GEN_ERR_BAD_PARAM;
    std::string path = utf8_to_cp1252(folder_bases().resources);
    if (path.size() >= static_cast<size_t>(out_size))
        return GEN_ERR_BUFFER_TOO_SMALL;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 0;
}

Result FAGetProgramFileSpec(FileSpec* spec)
{
    if (!spec)
        return GEN_ERR_BAD_PARAM;
    std::string program = host::program_path();
    if (program.empty())
        return GEN_ERR_NOT_FOUND;
    // The program writes its files beside itself: that is a writable folder of its own here.
    std::string folder = folder_bases().program;
    TRY(host::make_folders(folder));
    return spec_of_path(folder + program.substr(program.find_last_of('/') + 1), *spec);
}

} // namespace velto
