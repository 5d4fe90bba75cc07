#pragma once
// "Nuovo archivio...": the file (one that exists only when the user says so,
// and then kept aside under another name), then the first
// company's name, VAT number and fiscal year and the number of companies and
// warehouses; the archive is made with its starter data and opened.

#include "database/new_archive.h"
#include "platform/core/error.h"

#include <string>

namespace velto {

// What the user typed in the new-archive box.
struct NewArchiveEntry
{
    std::string company_name; // Windows-1252
    std::string vat_number;
    std::string fiscal_year;
    std::string companies;
    std::string warehouses;
};

enum class NewArchiveField
{
    none,
    company_name,
    vat_number,
    fiscal_year,
    companies,
    warehouses,
};

// The box's logic; its window shows it and hands what was typed.
class NewArchiveForm
{
public:
    explicit NewArchiveForm(int default_year);

    // The values the box starts with.
    const NewArchiveEntry& proposed() const { return proposed_; }
    // The file the archive goes into, as the box shows it.
    const std::string& file() const { return file_; }
    void set_file(std::string path) { file_ = std::move(path); }
    // OK pressed: true when every value fits; else `refused()` names the field
    // and `alert()` says why, and the box stays up for the correction.
    bool submit(const NewArchiveEntry& typed);
    NewArchiveField refused() const { return refused_; }
    const std::string& alert() const { return alert_; }
    const db::ArchiveSettings& settings() const { return settings_; }

private:
    bool refuse(NewArchiveField field, std::string_view why);

    NewArchiveEntry proposed_;
    std::string file_;
    db::ArchiveSettings settings_;
    NewArchiveField refused_ = NewArchiveField::none;
    std::string alert_;
};

// Where an existing file goes when the user lets the new archive take its
// name: beside it, with ".prec" added.
std::string kept_aside_name(const std::string& path);
// The archive at path, its journal included, goes under the kept-aside name;
// nothing moves when any of it cannot. put_archive_back undoes it while the
// name is still free.
[[nodiscard]] Result move_archive_aside(const std::string& path);
void put_archive_back(const std::string& path);

// The command: asks, makes and opens. 0 when the new archive is open,
// GEN_ERR_CANCELLED when the user gave up, else the failure (already shown).
[[nodiscard]] Result create_new_archive_command();

} // namespace velto
