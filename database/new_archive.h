#pragma once
// Making a new archive file that opens and can be posted to at once: the
// companies with their status, fixed codes and warehouses, the administrator,
// and the starter data (database/starter). The file appears whole or not at all.

#include "platform/core/error.h"

#include <string>

namespace velto::db {

struct ArchiveSettings
{
    std::string company_name; // Windows-1252; the first company's, the others are named by number
    std::string vat_number;   // 11 digits, or blank
    int fiscal_year = 0;      // the calendar year of the first fiscal year
    int companies = 1;
    int warehouses = 1; // of each company, "01" onwards
};

// Makes the archive, never over an existing file (archive_exists). Refuses
// settings that do not fit (bad_archive_settings), and starter data that does
// not check (bad_starter_data, each fault reported with its file and line).
[[nodiscard]] Result create_archive(const std::string& path, const ArchiveSettings& settings);

} // namespace velto::db
