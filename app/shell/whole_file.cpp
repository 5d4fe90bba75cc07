/*
 * Writes a file under a temporary name and renames it at the end. create opens the temporary file,
 * write adds to it, and finish or abandon ends the work. The destructor calls abandon, which does
 * nothing once file_ is null.
 */
#include "app/shell/whole_file.h"

#include "app/shell/export_writers.h"
#include "platform/files/file_access.h"

#include <string>

namespace velto {

std::unique_ptr<WholeFile> WholeFile::create(const FileSpec& spec, Tag creator, Tag type, Result* error)
{
    FileSpec part = spec;
    std::string_view name = spec.name_text();
    size_t folder = name.find_last_of('\\') + 1; // a name may carry folders of its own
    // "dir\list.txt" becomes "dir\.list.txt.part". With no backslash find_last_of gives npos, and
    // npos + 1 wraps to 0, so the whole name counts as the file's own.
    std::string hidden =
        std::string(name.substr(0, folder)) + "." + std::string(name.substr(folder)) + ".part";
    if (Result named = part.set_name(hidden); failed(named)) {
        *error = named;
        return nullptr;
    }
    (void)FADeleteFile(&part);
    Result created = FACreateFile(&part, creator, type);
    FAFileHandle* file = failed(created) ? nullptr : FAOpenFile(&part, fa_read | fa_write);
    if (!file) {
        *error = failed(created) ? created : FAGetLastError(nullptr);
        (void)FADeleteFile(&part);
        return nullptr;
    }
    *error = 0;
    return std::unique_ptr<WholeFile>(new WholeFile(spec, part, file));
}

WholeFile::WholeFile(const FileSpec& spec, const FileSpec& part, FAFileHandle* file)
    : spec_(spec), part_(part), file_(file)
{}

WholeFile::~WholeFile()
{
    abandon();
}

Result WholeFile::write(std::string_view bytes, bool line_end)
{
    return line_end ? write_file_line(file_, bytes) : write_file_text(file_, bytes);
}

Result WholeFile::finish()
{
    Result closed = FACloseFile(file_);
    // Cleared even when the close failed, so that the destructor does not close the handle again.
    file_ = nullptr;
    if (failed(closed)) {
        (void)FADeleteFile(&part_);
        return closed;
    }
    Result gone = FADeleteFile(&spec_);
    // No older file is the normal case on a first run, so "not found" is let through.
    if (failed(gone) && gone != FA_ERR_NOT_FOUND) {
        (void)FADeleteFile(&part_);
        return gone;
    }
    std::string_view name = spec_.name_text();
    // The rename is given the bare name: "list.txt" for "dir\list.txt".
    Result moved = FARenameFile(&part_, name.substr(name.find_last_of('\\') + 1));
    if (failed(moved))
        (void)FADeleteFile(&part_);
    return moved;
}

void WholeFile::abandon()
{
    if (!file_)
        return;
    (void)FACloseFile(file_);
    file_ = nullptr;
    (void)FADeleteFile(&part_);
}

} // namespace velto
