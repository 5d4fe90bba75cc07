/*
 * Works out the exchange folders beside a company archive by joining the archive's name and a
 * suffix, then finds or makes the folder. A name that cannot be formed and a folder that cannot be
 * had both come back as an empty optional.
 */
#include "app/exchange/exchange_folders.h"

#include "app/shell/company.h"
#include "business/exchange/exchange_files.h"
#include "platform/files/folders.h"

#include <string>

namespace velto {

FileSpec get_archive_spec()
{
    return program_state().archive_spec;
}

std::optional<FileSpec> exchange_folder(const FileSpec& base, std::string_view archive_name,
                                        std::string_view suffix, bool create)
{
    std::string name =
        exchange::archive_base_name(archive_name.empty() ? get_archive_spec().name_text() : archive_name);
    // The name is set on a copy, so the caller's base spec is left alone.
    FileSpec beside = base;
    if (failed(beside.set_name(name + std::string(suffix))))
        return std::nullopt;
    FileSpec folder;
    if (failed(FACreateFolder(&beside, create, &folder)))
        return std::nullopt;
    return folder;
}

std::optional<FileSpec> outgoing_folder(bool create)
{
    return exchange_folder(get_archive_spec(), {}, exchange::outgoing_suffix, create);
}

std::optional<FileSpec> partner_out_folder()
{
    FileSpec beside = get_archive_spec();
    // The file name goes in as it is, without archive_base_name, so this folder can differ from
    // the one outgoing_folder gives.
    if (failed(beside.set_name(company_state().archive_file_name + std::string(exchange::outgoing_suffix))))
        return std::nullopt;
    FileSpec folder;
    if (failed(FACreateFolder(&beside, true, &folder)))
        return std::nullopt;
    return folder;
}

Result file_in(const FileSpec& place, std::string_view name, FileSpec& file)
{
    // The place is copied before the name is set, so after a failure the output already holds the
    // place and must not be used as the file.
    file = place;
    return file.set_name(name);
}

} // namespace velto
