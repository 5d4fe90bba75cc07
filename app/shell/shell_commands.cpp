/*
 * Binds the shell's menu tags to the functions that answer them, each with a gate that says who
 * may give the command and an action that answers a Result, 0 when done. The actions share the
 * program, company and menu state, so their steps have an order: windows close before the fiscal
 * year changes, and the backup day is written before the user is told of it. A refused close or
 * login, or a failed write of the backup day, ends its command there and becomes its answer.
 */
#include "app/shell/shell_commands.h"

#include "app/shell/app_hook.h"
#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/dictionary.h"
#include "app/shell/help.h"
#include "app/shell/menus.h"
#include "app/shell/new_archive.h"
#include "app/shell/users.h"
#include "app/shell/version_box.h"
#include "business/amounts.h"
#include "database/db.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/dates/dates.h"
#include "platform/graphics/dialogs.h"
#include "platform/shell/app.h"
#include "platform/shell/window_table.h"
#include "resources/shell/menus.h"
#include "resources/shell/texts.h"

#include <algorithm>

namespace velto {

using namespace literals;

namespace {

Result version_command()
{
    show_version_box(true);
    return 0;
}

Result help_command(HelpCommand kind)
{
    (void)show_help(kind);
    // The outcome of showing the help is dropped, so a page that does not open is not reported as
    // a failed command.
    return 0;
}

Result archive_command()
{
    // One menu item does both jobs, and the open flag picks which: with an archive open it closes
    // it, otherwise it starts an opening.
    return program_state().archive_open ? close_company_archive() : open_company_archive(nullptr);
}

Result close_all_windows()
{
    // The closing step is a callback that may not be set; without one there is nothing to close
    // and the answer is 0, which lets the caller go on.
    auto& close_windows = archive_open_steps().close_windows;
    return close_windows ? close_windows() : 0;
}

// Switches between the current and the previous fiscal year, once every window has closed.
Result toggle_fiscal_year()
{
    // Any answer but 0 stops here, not just a negative one, so the year stays as it was while a
    // window remains open.
    if (Result kept = close_all_windows(); kept != 0)
        return kept;
    // The flag flips before the steps below: the journal entry reads it, and must record the year
    // being entered, 1 for the previous and 0 for the current. Stock rebuilds take their year
    // index from the same flag.
    company_state().previous_year = !company_state().previous_year;
    update_archive_menu_items(menu_settings().state);
    (void)business::set_decimal_settings(company_settings());
    show_fiscal_year_fields();
    // The activity journal tells which year the work that follows was done in.
    (void)VDXAdd2Journal(menu::item::CAMB, company_state().previous_year ? 1 : 0, 0, 0, 0, nullptr);
    return 0;
}

// "Backup eseguito": today becomes the company's last backup day.
Result backup_done()
{
    // Without an open archive there is no company record to mark, and the command ends quietly
    // with 0.
    if (!program_state().archive_open)
        return 0;
    CommonData& common = company_state().common;
    common.last_backup_date = DTGetToday();
    // The company's common data is a single record, stored under id 1. The confirmation further
    // down is shown after this write has succeeded.
    Result written = db::put(common, 1);
    if (failed(written)) {
        (void)report_error(written, Tag("EBKP"), "", 0);
        return written;
    }
    char day[date_text_room + 1]{};
    // The length is clamped before it sizes the text in the message: a negative one would become a
    // huge size_t. The upper limit of 10 is two digits of day, two of month, four of year and two
    // separators.
    int length = DTFormatDate(common.last_backup_date, day, date_with_separators | date_four_digit_year);
    (void)OSAlert(alert_information,
                  "Registrato oggi, %s, come giorno dell'ultima copia di sicurezza dell'archivio."_w,
                  std::string(day, static_cast<size_t>(std::clamp(length, 0, 10))));
    return 0;
}

// The administrator works without the rights until the archive closes; the item says so.
Result switch_rights_off()
{
    // A cancelled or refused login comes back unchanged, and the menu item keeps its text because
    // the rights are still on.
    if (int32_t refused = switch_user_mode(); refused != 0)
        return refused;
    // The label comes from the dictionary, or is the built-in text when the dictionary has none.
    // It is cut to 63 characters for the menu: one of 80 loses its last 17.
    std::string label = dictionary_text(text::rights_off_label).value_or("Permessi Disattivati");
    (void)OSSetMenuItemText(menu_settings().bar, menu::item::SWPU, label.substr(0, 63));
    return 0;
}

void register_everyone(Tag tag, CommandAction action)
{
    // The action is moved because it was taken by value and is not used here again.
    register_command(tag, CommandGate::everyone, std::move(action));
}

} // namespace

std::string version_text()
{
    return version_line() + "\n" + build_line();
}

void register_shell_commands()
{
    // Tags must match those of the menu items. Plain functions are registered directly; a lambda
    // stands where an argument has to be fixed or a Result supplied.
    register_everyone(menu::item::APRI, archive_command);
    register_everyone(menu::item::CRAR, create_new_archive_command);
    register_everyone(menu::item::CHTU, close_all_windows);
    register_everyone(menu::item::QUIT, [] {
        SHRequestQuit(0);
        return Result{0};
    });
    // The return type is spelled out because the body returns no value from which it could be
    // deduced; the action relies on the abort not coming back.
    register_everyone(menu::item::SDWN, []() -> Result { SHAbortProgram(); });
    register_everyone(menu::item::INFO, version_command);
    register_everyone(menu::item::COME, [] { return help_command(HelpCommand::how_to); });
    register_everyone(menu::item::COSA, [] { return help_command(HelpCommand::what_is); });
    register_everyone(menu::item::HTTP, [] { return help_command(HelpCommand::web_page); });
    register_everyone(menu::item::MAIL, [] { return help_command(HelpCommand::support_mail); });
    register_everyone(menu::item::CAMB, toggle_fiscal_year);
    register_everyone(menu::item::EBKP, backup_done);
    // These two pass through the gate for rights, unlike the other commands here. Both then ask
    // for a password: the current user's for the change, the administrator's for switching the
    // rights off.
    register_command(menu::item::CHPW, CommandGate::needs_right, change_password);
    register_command(menu::item::SWPU, CommandGate::needs_right, switch_rights_off);
    // The editing commands go to the active window.
    const std::pair<Tag, int32_t> editing[] = {
        {menu::item::UNDO, window_event_undo},  {menu::item::CUT_, window_event_cut},
        {menu::item::COPY, window_event_copy},  {menu::item::PAST, window_event_paste},
        {menu::item::CANC, window_event_clear}, {menu::item::DUPL, window_event_duplicate},
    };
    // The event is captured by value, since the stored action outlives both the loop and the local
    // table.
    for (auto [tag, event] : editing)
        register_everyone(tag, [event] { return SHSendActiveWindowEvent(event, 0, 0); });
    // Expert checks that have nothing to check.
    for (Tag tag : {menu::item::CHCK, menu::item::DDAF, menu::item::ELPR, menu::item::IMGF, menu::item::MVZO,
                    menu::item::RIVA, menu::item::SYNC})
        register_everyone(tag, [] { return Result{0}; });
}

} // namespace velto
