/*
 * Carries out the new-archive command, from the choice of a file to the opened archive. The user
 * picks a file, confirms a replacement and fills in the box, whose entries NewArchiveForm checks
 * and turns into settings. Only then are the old files renamed and the new archive created, so
 * giving up earlier leaves the old archive in place. If creation fails, the old files go back when
 * their names are free. An archive and its journal files are handled as one set throughout, told
 * apart by suffix.
 */
#include "app/shell/new_archive.h"

#include "app/shell/app_hook.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/prompts.h"
#include "business/tax_ids.h"
#include "database/results.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/dates/dates.h"
#include "platform/files/file_access.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"
#include "platform/host/dialogs.h"
#include "platform/host/file.h"

#include <array>
#include <charconv>

namespace velto {

using namespace literals;

namespace {

constexpr int most_companies = 99;
constexpr int most_warehouses = 99;

// A whole number typed with nothing around it.
std::optional<int> whole_number(std::string_view text)
{
    // Only spaces are trimmed, and the rest must be used up by the number: " 12 " gives 12, while
    // "1 2", "12a", an empty text and a number too large for an int give nothing. A minus sign is
    // accepted here and left to the range checks.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool in_range(std::optional<int> value, int low, int high)
{
    return value && *value >= low && *value <= high;
}

Result ask_new_file(FileDialogReply& reply)
{
    std::array<uint8_t, 128> list{};
    TRY(OSInitFileTypeList(list, 2));
    TRY(OSAddFileType(list.data(), archive_file_type, "Archivio Velto e Tarsa QM", "vtqm"));
    // A zero answer from the dialog is treated as the user giving up.
    if (OSAskSaveFile(&reply, list.data(), "Nuovo archivio:", "Nuovo archivio") == 0)
        return GEN_ERR_CANCELLED;
    return 0;
}

// The store keeps a journal of its own beside an archive: it belongs to that
// file, and a new archive under the same name would take it for its own.
constexpr std::array<const char*, 4> archive_file_suffixes{"", "-wal", "-shm", "-journal"};

bool any_archive_file_exists(const std::string& path)
{
    // One leftover is enough: a lone "-wal" file counts even when the archive itself is gone.
    for (const char* suffix : archive_file_suffixes)
        if (host::file_exists(path + suffix))
            return true;
    return false;
}

// Moves what is there; a failure puts back what had moved.
Result move_archive_files(const std::string& from, const std::string& to)
{
    for (size_t i = 0; i < archive_file_suffixes.size(); ++i) {
        std::string suffix = archive_file_suffixes[i];
        if (!host::file_exists(from + suffix))
            continue;
        if (Result moved = host::move_file(from + suffix, to + suffix); failed(moved)) {
            // Steps back over the suffixes before the one that failed: a failure at index 2
            // returns 1, then 0. A suffix skipped for want of a file has nothing to return, and
            // the results are ignored because the first failure is the one to answer.
            while (i-- > 0)
                (void)host::move_file(to + archive_file_suffixes[i], from + archive_file_suffixes[i]);
            return moved;
        }
    }
    return 0;
}

// A file already there is replaced only when the user says so, and even then
// it is kept aside: the archive it holds may be another firm's books.
Result confirm_replace(const std::string& path)
{
    if (!host::file_exists(path))
        return 0;
    // The store keeps files of its own beside an open archive, by its name.
    if (program_state().archive_open && file_spec_path(program_state().archive_spec) == path) {
        (void)OSAlert(alert_exclamation, "L'archivio %s è aperto: chiuderlo prima di sostituirlo."_w, path);
        return db::archive_exists;
    }
    std::string aside = kept_aside_name(path);
    // Only one earlier archive is kept under a name, so an existing kept-aside set stops the
    // replacement rather than being overwritten.
    if (any_archive_file_exists(aside)) {
        (void)OSAlert(alert_exclamation, "Il file %s esiste già: scegliere un altro nome."_w, path);
        return db::archive_exists;
    }
    std::string question = "Il file " + path +
                           std::string(" esiste già. Sostituirlo? Il file attuale sarà "_w) +
                           "conservato come " + aside + ".";
    // Any answer but 0 leaves the file alone and, through TRY in the command, ends the command.
    return ask_text(question, Tag("nosi")) == 0 ? Result{0} : db::archive_exists;
}

} // namespace

NewArchiveForm::NewArchiveForm(int default_year)
{
    // The numbers are held as text because the box edits text; the name and VAT number start
    // empty.
    proposed_.fiscal_year = std::to_string(default_year);
    proposed_.companies = "1";
    proposed_.warehouses = "1";
}

bool NewArchiveForm::refuse(NewArchiveField field, std::string_view why)
{
    // Always answers false, so that submit can record the reason and return in one statement.
    refused_ = field;
    alert_ = why;
    return false;
}

bool NewArchiveForm::submit(const NewArchiveEntry& typed)
{
    // Clears the previous attempt's refusal first, since the same form is submitted again after
    // each correction. The checks then stop at the first field that does not fit.
    refused_ = NewArchiveField::none;
    alert_.clear();
    std::optional<int> year = whole_number(typed.fiscal_year);
    std::optional<int> companies = whole_number(typed.companies);
    std::optional<int> warehouses = whole_number(typed.warehouses);
    if (typed.company_name.find_first_not_of(' ') == std::string::npos)
        return refuse(NewArchiveField::company_name, "Indicare la ragione sociale dell'azienda.");
    // The VAT number may be left empty; it is checked only when something was typed.
    if (!typed.vat_number.empty() && failed(business::check_vat_number(typed.vat_number)))
        return refuse(NewArchiveField::vat_number, "La partita IVA non è valida."_w);
    // Both the first and the last day of the year must be dates that DayNumber accepts.
    if (!year || !DayNumber::from_date(1, 1, *year) || !DayNumber::from_date(31, 12, *year))
        return refuse(NewArchiveField::fiscal_year, "L'anno dell'esercizio non è valido."_w);
    if (!in_range(companies, 1, most_companies))
        return refuse(NewArchiveField::companies, "Le aziende vanno da 1 a 99.");
    if (!in_range(warehouses, 1, most_warehouses))
        return refuse(NewArchiveField::warehouses, "I magazzini vanno da 1 a 99.");
    // The checks above have made sure that the three numbers are present. The settings are written
    // only here, so a refused entry leaves them as they were.
    settings_ = db::ArchiveSettings{typed.company_name, typed.vat_number, *year, *companies, *warehouses};
    return true;
}

std::string kept_aside_name(const std::string& path)
{
    // The journal suffix is added after this one: "a.vtqm" becomes "a.vtqm.prec" and its "-wal"
    // file "a.vtqm.prec-wal", so the journal still matches the name of its archive.
    return path + ".prec";
}

Result move_archive_aside(const std::string& path)
{
    return move_archive_files(path, kept_aside_name(path));
}

void put_archive_back(const std::string& path)
{
    // Any file of the set still at the path stops the return, so nothing is moved over what a
    // failed creation left there.
    if (any_archive_file_exists(kept_aside_name(path)) && !any_archive_file_exists(path))
        (void)move_archive_files(kept_aside_name(path), path);
}

Result create_new_archive_command()
{
    auto& box = prompts().new_archive;
    if (!box)
        return command_not_available();
    FileDialogReply reply;
    TRY(ask_new_file(reply));
    const std::string& path = reply.path;
    TRY(confirm_replace(path));
    NewArchiveForm form(DTGetToday().date().year);
    form.set_file(path);
    if (box(form) != 0)
        return GEN_ERR_CANCELLED;
    // Where no file exists at the path this moves nothing and succeeds, so a new name and a
    // replaced one take the same route.
    if (Result moved = move_archive_aside(path); failed(moved)) {
        (void)report_error(moved, Tag("CRAR"), path, 0);
        return moved;
    }
    if (Result made = db::create_archive(path, form.settings()); failed(made)) {
        // The old archive is put back before the report is shown, so it does not wait for the
        // user's answer.
        put_archive_back(path);
        (void)report_error(made, Tag("CRAR"), path, 0);
        return made;
    }
    FileSpec spec;
    TRY(OSGetReplyFileSpec(&reply, &spec));
    return open_company_archive(&spec);
}

} // namespace velto
