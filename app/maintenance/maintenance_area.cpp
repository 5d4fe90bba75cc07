#include "app/maintenance/maintenance_area.h"

#include "app/exchange/in_folder.h"
#include "app/maintenance/restore_command.h"
#include "app/maintenance/table_export_command.h"
#include "app/shell/app_hook.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/dictionary.h"
#include "app/shell/idle.h"
#include "app/shell/lookups.h"
#include "app/shell/menus.h"
#include "app/shell/message_boxes.h"
#include "app/shell/progress.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "database/cleanups.h"
#include "database/explode.h"
#include "database/maintenance.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/files/file_spec.h"
#include "platform/graphics/dialogs.h"
#include "platform/host/desktop.h"
#include "records/common_data.h"
#include "records/system_status.h"
#include "resources/shell/texts.h"

#include <filesystem>
#include <optional>
#include <string>

namespace velto {

using namespace literals;

namespace {

// The dumps and the status go beside the open archive.
std::string archive_folder()
{
    return std::filesystem::path(file_spec_path(program_state().archive_spec)).parent_path().string();
}

Result told(Result result, Tag command, const std::string& done)
{
    if (failed(result)) {
        (void)report_error(result, command, "", 0);
        return result;
    }
    (void)OSAlert(alert_information, done);
    return 0;
}

Result dump_tables()
{
    std::string folder = archive_folder();
    return told(db::dump_company_tables(folder), Tag("DUMP"),
                "Scritti tbut.dump, syst.dump e cofix.dump in " + folder + ".");
}

Result read_dumps()
{
    std::string folder = archive_folder();
    return told(db::read_company_dumps(folder), Tag("RDUM"),
                "Letti tbut.dump, syst.dump e cofix.dump da " + folder + ".");
}

Result db_status()
{
    std::string folder = archive_folder();
    return told(db::dump_db_status(folder), Tag("DBST"), "Scritto _status.txt in " + folder + ".");
}

// The status written without a word, only a beep.
Result magic_command()
{
    Result written = db::dump_db_status(archive_folder());
    if (failed(written))
        return told(written, Tag("MGIC"), "");
    host::desktop()->beep();
    return 0;
}

Result reopen(const std::string& path)
{
    FileSpec spec;
    TRY(FAPathToFileSpec(&spec, path, true));
    return open_company_archive(&spec);
}

// The archive closed, taken to pieces beside itself, built again from them and
// opened; a failure at any step leaves the file as it was and opens that.
Result explode_implode_archive()
{
    std::string archive = file_spec_path(program_state().archive_spec);
    std::string question =
        "L'archivio " + archive + std::string(" sarà chiuso, scomposto e ricostruito. Continuare?"_w);
    // A box of the framework's own: it stands above the palette the expert menus are opened from.
    constexpr int32_t yes = 257;
    if (OSAlert(alert_question | alert_yes_no | alert_default_second, question) != yes ||
        close_company_archive() != 0)
        return 0;
    std::filesystem::path folder = std::filesystem::path(archive).replace_extension("").string() + "_Esploso";
    db::ExplodedArchive pieces;
    Result rebuilt = db::explode_archive(archive, folder.string(), pieces);
    if (succeeded(rebuilt))
        rebuilt = db::implode_archive(folder.string(), archive, pieces);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    TRY(reopen(archive));
    if (failed(rebuilt))
        return told(rebuilt, Tag("MPSR"), "");
    (void)OSAlert(alert_information, "Archivio ricostruito: %d tabelle e %d righe, tutte ritrovate."_w,
                  pieces.tables, static_cast<int32_t>(pieces.rows));
    return 0;
}

// A clean-up of the movements' codes under its status box, then how many it mended.
Result clean_up(Tag command, std::string_view box_text, Result (*clean)())
{
    (void)show_status_box(box_text, 0);
    Result mended = clean();
    close_default_status_box();
    return told(mended, command, "Pulizia completata: movimenti corretti " + std::to_string(mended) + ".");
}

Result clean_car_sca_destinations()
{
    return clean_up(Tag("AZDM"), "Aggiornamento Carico-Scarico...", db::clean_stock_destinations);
}

Result clean_car_sca_consignment_types()
{
    return clean_up(Tag("AZTC"), "Aggiornamento Carico-Scarico...", db::clean_stock_delivery_terms);
}

Result clean_cost_centre_goods()
{
    return clean_up(Tag("AZMM"), "Aggiornamento RBMM mov. centri di costo...", db::clean_cost_centre_jobs);
}

// The expert's switch of the two open years, written at once; the menus follow it.
Result set_double_year(bool two_years)
{
    refresh_local_status();
    SystemStatus status = company_state().status;
    status.flags.set(SystemStatus::Flags::two_years_open, two_years);
    if (Result written = VDXWrite_Systatus(&status, sizeof status); failed(written))
        return told(written, two_years ? Tag("DOPP") : Tag("SING"), "");
    company_state().status = status;
    update_archive_menu_items(menu_state_open);
    return 0;
}

// ---- The one-time upgrades of an archive's data

constexpr std::string_view groupings_file = "RaggruppamentiCEExbrl.txt";

// The groupings of the EU balance sheet in the program's folder, when the file is there.
std::optional<FileSpec> groupings_in_program_folder()
{
    FileSpec spec;
    if (failed(program_folder(spec)) || failed(spec.set_name(groupings_file)))
        return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file_spec_path(spec), error))
        return std::nullopt;
    return spec;
}

// The groupings and their XBRL elements, loaded once an archive into its table of groupings.
Result load_xbrl_groupings()
{
    std::optional<FileSpec> file = groupings_in_program_folder();
    return file ? import_cee_groupings_file(*file) : Result{0};
}

// An upgrade's question, from the general texts: 0 is a yes.
int ask_upgrade(Tag question)
{
    std::optional<std::string> text = dictionary_text(TextKey{text::load_eu_groupings.table, question.value});
    return ask_text(text.value_or(""), buttons::no_yes);
}

} // namespace

void register_archive_upgrades()
{
    db::register_data_upgrade({static_cast<uint32_t>(CommonData::UpgradesDone::eu_groupings_loaded),
                               Tag(text::load_eu_groupings.key), load_xbrl_groupings,
                               [] { return groupings_in_program_folder().has_value(); }});
    archive_open_steps().apply_data_upgrades = [] { return db::apply_data_upgrades(ask_upgrade); };
}

namespace {

void register_admin(Tag tag, CommandAction action)
{
    register_command(tag, CommandGate::needs_right, std::move(action));
}

// A tool of the open archive does nothing while none is open.
void register_archive_tool(Tag tag, CommandAction action)
{
    register_admin(
        tag, [action = std::move(action)] { return program_state().archive_open ? action() : Result{0}; });
}

} // namespace

void register_maintenance_area()
{
    register_admin(Tag("EXPA"), restore_backup_command);
    register_archive_tool(Tag("DUMP"), dump_tables);
    register_archive_tool(Tag("RDUM"), read_dumps);
    register_archive_tool(Tag("DBST"), db_status);
    register_archive_tool(Tag("MGIC"), magic_command);
    register_archive_tool(Tag("MPSR"), explode_implode_archive);
    register_archive_tool(Tag("AZDM"), clean_car_sca_destinations);
    register_archive_tool(Tag("AZTC"), clean_car_sca_consignment_types);
    register_archive_tool(Tag("AZMM"), clean_cost_centre_goods);
    register_archive_tool(Tag("DOPP"), [] { return set_double_year(true); });
    register_archive_tool(Tag("SING"), [] { return set_double_year(false); });
    register_admin(Tag("DJS1"), [] { return export_murra_tables(db::TableExport::standard); });
    register_admin(Tag("DJS2"), [] { return export_murra_tables(db::TableExport::with_edition); });
    idle_jobs().scheduled_export = run_scheduled_murra_export;
    register_archive_upgrades();
    // The server makes the day's automatic copy in its idle pass, once its time has come.
    idle_jobs().server_idle = [] { (void)VDXServerIdle(0); };
}

} // namespace velto
