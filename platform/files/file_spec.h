#pragma once
// A file specification: a drive, a folder written with backslashes
// ("\Dati\Ditta\") and a name; a spec with an empty name names its folder.
// A plain value, copied freely. The fields hold Windows-1252 text and are
// large enough for the system's names and paths; a piece too long for its
// field is an error, never cut.

#include "platform/core/error.h"
#include "platform/core/tag.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace velto {

struct FileSpec
{
    static constexpr size_t folder_size = 4096; // with its NUL
    static constexpr size_t name_size = 256;

    uint16_t drive = 'C'; // the letter in the low byte; 0 = no drive
    char folder[folder_size]{};
    char name[name_size]{};

    std::string_view folder_text() const { return folder; }
    std::string_view name_text() const { return name; }
    [[nodiscard]] Result set_folder(std::string_view text);
    [[nodiscard]] Result set_name(std::string_view text);
    bool names_folder() const { return name[0] == '\0'; }
    bool is_network() const { return folder[0] == '\\' && folder[1] == '\\'; }
};
static_assert(std::is_trivially_copyable_v<FileSpec>);

// Parts of a spec written by FAFileSpecToPath.
enum SpecParts : int
{
    spec_drive = 1,
    spec_drive_folder = 2,
    spec_folder_name = 4,
    spec_all = 7,
};

// Normalising options.
enum NormalizeOptions : int
{
    normalize_name_is_folder = 1,
    normalize_one_backslash = 2,
    normalize_no_backslash = 4,
};

// Flags of FASetFileSpec.
enum SetSpecParts : int
{
    set_spec_drive = 1,
    set_spec_folder = 2,
    set_spec_name = 4,
    set_spec_format = 8,
};

// Builds `out`: a copy of `base` when given, then the parts named by `parts`.
// GEN_ERR_TOO_LONG when a piece does not fit (out then keeps what it had).
[[nodiscard]] Result FASetFileSpec(FileSpec* out, const FileSpec* base, int parts, int drive,
                                   std::string_view folder, std::string_view name);
FileSpec* FAClearFileSpec(FileSpec* spec);

// "X:" at the start gives the drive; up to the last separator ('\' or '/') is
// the folder, the rest the name. `length` -2 reads up to the NUL.
[[nodiscard]] Result FAPathToFileSpecN(FileSpec* spec, const char* path, int length, bool clear_first);
[[nodiscard]] Result FAPathToFileSpec(FileSpec* spec, std::string_view path, bool clear_first);
[[nodiscard]] Result FAMakeFileSpecFromPath(FileSpec* spec, std::string_view path, bool clear_first);

// The spec as a path with '/' separators (Windows-1252). Returns the length
// written, or GEN_ERR_BUFFER_TOO_SMALL (out then empty) when it does not fit.
[[nodiscard]] Result FAFileSpecToPath(const FileSpec* spec, char* out, int out_size, int parts);
[[nodiscard]] Result FAGetFileSpecPath(const FileSpec* spec, char* out, int out_size, int parts);
std::string file_spec_path(const FileSpec& spec, int parts = spec_all);

// The UTF-8 system path of a spec for the host calls. Drive C: (and no drive)
// is the system root; another letter needs a root set for it, else -3, as for
// a network folder. A name with '/', one that is "." or "..", or one with a
// ".." component is refused (-123): it would leave the folder it was meant for.
[[nodiscard]] Result system_path(const FileSpec& spec, std::string& out);
// Roots another drive letter at a system folder; an empty root removes it.
void set_drive_root(char letter, std::string_view root);
// Bit n for each drive that has a root (bit 2, C:, always).
uint32_t present_drive_mask();

// A file name from data (a job title, a document number such as "12/A"): the
// separators '/', '\' and ':' become '_', and a name of dots only is refused
// (empty result).
std::string safe_file_name(std::string_view text);

[[nodiscard]] Result FANormalizeFileSpec(FileSpec* spec, FileSpec* containing, int* is_folder, int* is_root);
[[nodiscard]] Result FANormalizeFileSpecEx(FileSpec* spec, FileSpec* containing, int* is_folder, int* is_root,
                                           int options);

// Removes every trailing backslash, then adds one when asked; the new length.
int FATrimTrailingBackslashes(char* text, bool add_one);
void trim_trailing_backslashes(std::string& text, bool add_one);

// The last component of the name into out; see the size rules in the source.
[[nodiscard]] Result FAGetFileName(const FileSpec* spec, char* out, int out_size);
// Last component := prefix + component + suffix; the new name length, or -1.
[[nodiscard]] Result FADecorateFileName(FileSpec* spec, std::string_view prefix, std::string_view suffix);
Tag FAGetExtensionType(std::string_view file_name);
// The text after the last '.', or null when there is none or it is empty.
const char* FAGetExtension(const char* file_name);

} // namespace velto
