/*
 * Ties archives to their exchange files through one fixed table, and handles the names and fields
 * around those files. Going out, an archive without an entry falls back to the shared file name;
 * coming in, an unknown name gives none. The rest is text work without state, where read_tab_field
 * advances the caller's line from one call to the next.
 */
#include "business/exchange/exchange_files.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace velto::exchange {

namespace {

// The last entry turns off `imported`: exchange_file_name still finds it, archive_of_exchange_file
// passes it over.
constexpr std::array<NumberedFile, 7> files = {{
    {Tag("DBMV"), "200_carscarico.txt", 0x1},
    {Tag("DBDF"), "300_docfiscali.txt", 0x2},
    {Tag("DBOR"), "400_ordclienti.txt", 0x4},
    {Tag("DBAQ"), "500_ordfornito.txt", 0x8},
    {Tag("DBPN"), "600_primanota.txt", 0x10},
    {Tag("DBSN"), "700_scontrini.txt", 0x20},
    {Tag("DBLO"), "800_lotti.txt", 0x40, false},
}};

bool ends_with_archive_extension(std::string_view name)
{
    constexpr std::string_view extension = ".vtqm";
    // A name that is nothing but the extension is kept whole, so the base name does not become
    // empty.
    if (name.size() <= extension.size())
        return false;
    std::string_view tail = name.substr(name.size() - extension.size());
    // Just the name's letters are lowered, so the extension constant has to stay in lower case.
    return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

} // namespace

std::span<const NumberedFile> numbered_files()
{
    return files;
}

std::string_view exchange_file_name(Tag archive)
{
    for (const NumberedFile& file : files)
        if (file.archive == archive)
            return file.name;
    return other_archives_file_name;
}

std::optional<Tag> archive_of_exchange_file(std::string_view file_name)
{
    for (const NumberedFile& file : files)
        if (file.imported && file.name == file_name)
            return file.archive;
    return std::nullopt;
}

std::string archive_base_name(std::string_view archive_file_name)
{
    // 5 is the length of ".vtqm" and must change with it.
    if (ends_with_archive_extension(archive_file_name))
        archive_file_name.remove_suffix(5);
    return std::string(archive_file_name);
}

std::string report_file_name(const CalendarTime& now, std::string_view base, std::string_view extension)
{
    char stamp[40];
    // The remainders hold each part to two digits: 09:05:07 on 3 February 2026 gives
    // "090507030226".
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", now.hour % 100, now.minute % 100,
                  now.second % 100, now.day % 100, now.month % 100, now.year % 100);
    return std::string(stamp) + std::string(base) + std::string(extension);
}

std::string_view name_without_extension(std::string_view file_name)
{
    size_t dot = file_name.rfind('.');
    // A dot in first place starts a name, not an extension; "a.b.txt" becomes "a.b".
    return dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot);
}

std::string_view read_tab_field(std::string_view& line, size_t room)
{
    size_t end = line.find_first_of("\t\r\n");
    std::string_view field = line.substr(0, end);
    // Moves past one separator, so CR LF leaves the LF behind and the next read gives an empty
    // field.
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end + 1);
    return field.substr(0, std::min(room, field.size()));
}

} // namespace velto::exchange
