/*
 * Builds the menu bar from numbered menu resources, greys and relabels its items for the state
 * without or with an open archive, and keeps the values the desk draws. A build fills the bar and
 * applies the conditional edits; set_menu_state then enables items, sets labels, installs the bar
 * and updates the desk, in that order. The bar and its state live in menu_settings(), the desk's
 * values in a static of their own. A build leaves the recorded state alone, so a refilled bar
 * needs its state applied afresh, as rebuild_menus does.
 */
#include "app/shell/menus.h"

#include "app/shell/commands.h"
#include "app/shell/company.h"
#include "app/shell/connection.h"
#include "app/shell/dictionary.h"
#include "app/shell/settings.h"
#include "platform/core/text.h"
#include "platform/host/desktop.h"
#include "platform/numbers/format.h"
#include "platform/shell/app.h"
#include "platform/shell/resources.h"
#include "resources/shell/menus.h"
#include "resources/shell/texts.h"

#include <algorithm>
#include <array>

namespace velto {

using namespace literals;

namespace {

constexpr uint16_t first_command_id = 100;
constexpr uint32_t orders_import_flag = 0x200; // FLG2
constexpr Tag menu_edits_type("MDES");

DeskFields& desk()
{
    static DeskFields fields;
    return fields;
}

// Null until the desk window registers itself; refresh_desk then does nothing.
DeskRefresh& desk_refresh()
{
    static DeskRefresh refresh = nullptr;
    return refresh;
}

MenuBar* bar()
{
    return menu_settings().bar;
}

// A menu that is missing adds nothing; the rest of the bar is still built.
void insert_menu(int32_t number, int64_t position)
{
    (void)OSInsertMenu(bar(), nullptr, dispatch_menu_command, static_cast<uint32_t>(number), position);
}

// The modules' submenus hang from the items of "Moduli" that open them.
void add_modules_menu()
{
    insert_menu(menu::modules, 0);
    int32_t index = OSFindMenu(bar(), menu::tag::MODL);
    if (index < 0)
        return;
    // The numbers are gathered before any insertion, because insert_menu changes the bar whose
    // items are being walked. An item whose command is submenu_command_base + 7 asks for menu 7.
    std::vector<uint16_t> submenus;
    for (const MenuItem& item : bar()->menus[static_cast<size_t>(index)].items)
        if (item.command > submenu_command_base)
            submenus.push_back(static_cast<uint16_t>(item.command - submenu_command_base));
    for (uint16_t number : submenus)
        insert_menu(number, -1);
}

void add_main_menus()
{
    const ProgramConfig& config = program_config();
    for (int32_t number :
         {menu::archive, menu::editing, menu::prints, menu::procedures, menu::tables, menu::maintenance})
        insert_menu(number, 0);
    add_modules_menu();
    if (config.flags.has(ProgramConfig::Flags::customer_edition))
        insert_menu(menu::bellarco, 0);
    insert_menu(menu_settings().expert ? menu::expert_help : menu::help, 0);
    // The edits add to menus already in the bar, so they come after the insertions above.
    for (int32_t edit : {menu::edit::archive, menu::edit::prints, menu::edit::procedures, menu::edit::tables})
        apply_menu_edits(edit);
    if (config.extra_flags.bits() & orders_import_flag)
        OSAddMenuItemsFromResource(bar(), Tag(), menu::list::orders_import);
    OSAddMenuItemsFromResource(bar(), Tag(), menu::list::index_rebuild);
    OSAddMenuItemsFromResource(bar(), Tag(), menu::list::about);
}

void apply_edit(const MenuDescEntry& entry)
{
    // An entry with any other action changes nothing. For a submenu the menu has to be in the bar
    // before it can be attached to its item.
    if (entry.action == MenuDescEntry::add_item_list) {
        OSAddMenuItemsFromResource(bar(), Tag(), entry.resource);
    } else if (entry.action == MenuDescEntry::add_submenu) {
        insert_menu(entry.resource, -1);
        (void)OSAttachSubmenu(bar(), entry.item, entry.submenu);
    }
}

std::string general_text(TextKey key, std::string_view fallback)
{
    return dictionary_text(key).value_or(std::string(fallback));
}

// Finds the menu an item opens: by tag when the item carries a submenu tag, otherwise by number,
// the item's command less submenu_command_base. An item with a tag that matches no menu gives
// null; its command is not tried.
const Menu* submenu_of(const MenuItem& opener)
{
    for (const Menu& menu : bar()->menus)
        if ((opener.submenu && menu.tag == opener.submenu) ||
            (!opener.submenu && opener.command > submenu_command_base &&
             menu.base_command == opener.command - submenu_command_base))
            return &menu;
    return nullptr;
}

// The items of "Moduli" that open an area's submenu, with the submenu (null when missing).
std::vector<std::pair<Tag, const Menu*>> module_areas()
{
    // The menu pointers point into the bar itself, so use the list at once and don't keep it over
    // an insertion or a rebuild.
    std::vector<std::pair<Tag, const Menu*>> areas;
    int32_t modules = OSFindMenu(bar(), menu::tag::MODL);
    if (modules >= 0)
        for (const MenuItem& opener : bar()->menus[static_cast<size_t>(modules)].items)
            areas.emplace_back(opener.tag, submenu_of(opener));
    return areas;
}

void enable_module_items(int32_t enabled)
{
    for (auto [opener, submenu] : module_areas())
        if (submenu)
            OSEnableMenuItems(bar(), enabled, {submenu->tag});
}

// An area of "Moduli" can be chosen only while its submenu has an item that can.
void grey_idle_module_areas()
{
    // Works from the enabled flags the items have now, so it must run after the calls that enable
    // or grey single items. With no usable area, or no areas at all, the whole "Moduli" menu goes
    // grey.
    bool any = false;
    for (auto [opener, submenu] : module_areas()) {
        bool usable = submenu && std::ranges::any_of(submenu->items, &MenuItem::enabled);
        OSEnableMenuItems(bar(), usable ? 1 : 0, {opener});
        if (submenu)
            OSEnableMenus(bar(), usable ? 1 : 0, {submenu->tag});
        any = any || usable;
    }
    OSEnableMenus(bar(), any ? 1 : 0, {menu::tag::MODL});
}

// Without an archive only what needs none: the items of "Moduli" are grey but
// those that the state lists, wherever they are.
void enable_closed_state()
{
    OSEnableMenus(bar(), 0,
                  {-2, 1, menu::tag::ARCH, menu::tag::COMP, menu::tag::HELP, menu::tag::MANU, Tag("CREA")});
    enable_module_items(0);
    OSEnableMenuItems(bar(), 0,
                      {menu::tag::ARCH, 1, menu::item::APRI, menu::item::CRAR, menu::item::PGST,
                       menu::item::APST, Tag("APPL"), menu::item::QUIT});
    OSEnableMenuItems(bar(), 0,
                      {menu::tag::MANU, 1, menu::item::XPRO, Tag("ETKF"), menu::item::EXPA, Tag("XOPL"),
                       menu::item::CRAR, Tag("NUAR"), Tag("AGAZ")});
    grey_idle_module_areas();
}

void enable_open_state()
{
    OSEnableMenus(bar(), 1, {-2});
    OSEnableMenuItems(bar(), 1, {menu::tag::ARCH, menu::tag::MANU, menu::tag::COMP});
    enable_module_items(1);
    // These two need a server mode other than 0. They are greyed after the wholesale enabling
    // above, which would otherwise switch them on again.
    if (get_server_mode() == 0)
        OSEnableMenuItems(bar(), 0, {menu::item::RICO, menu::item::EBKP});
    grey_idle_module_areas();
}

// Where a tag occurs twice, the first item in menu order is the one found. The pointer is into the
// bar and lasts no longer than its menus.
const MenuItem* find_item(Tag tag)
{
    if (!bar())
        return nullptr;
    for (const Menu& menu : bar()->menus)
        for (const MenuItem& item : menu.items)
            if (item.tag == tag)
                return &item;
    return nullptr;
}

// Compares addresses, not tags, so it gives the menu of that very item even when another menu has
// one with the same tag. The item must come from the present bar, which therefore exists.
const Menu* menu_holding(const MenuItem* wanted)
{
    for (const Menu& menu : bar()->menus)
        for (const MenuItem& item : menu.items)
            if (&item == wanted)
                return &menu;
    return nullptr;
}

// A new label keeps the shortcut shown after the old one.
void set_item_label(Tag tag, std::string label)
{
    const MenuItem* item = find_item(tag);
    if (!item)
        return;
    // The tab and what follows it are carried over: "Apri...\tF2" relabelled "Chiudi" becomes
    // "Chiudi\tF2". The new label must therefore bring no tab of its own.
    if (size_t tab = item->label.find('\t'); tab != std::string::npos)
        label += item->label.substr(tab);
    (void)OSSetMenuItemText(bar(), tag, label);
}

void refresh_desk()
{
    if (desk_refresh())
        desk_refresh()();
}

} // namespace

MenuSettings& menu_settings()
{
    static MenuSettings settings;
    return settings;
}

Result build_menu_bar(int32_t mode)
{
    MenuSettings& settings = menu_settings();
    // A bar that does not exist yet is made whatever the mode, so a caller may pass 0 after
    // dispose_menu_bar.
    if (mode < 0 || !settings.bar) {
        OSDisposeMenuBar(settings.bar);
        settings.bar = OSNewMenuBar(first_command_id);
        if (!settings.bar)
            return GEN_ERR_NO_MEMORY;
    } else {
        OSClearMenuBar(settings.bar);
    }
    add_main_menus();
    app_record().menu_bar = settings.bar;
    if (host::desktop()) // without a screen there are no shortcuts to install
        (void)SHRebuildAccelerators();
    OSInstallMenuBar(settings.bar, no_window);
    return 0;
}

void rebuild_menus()
{
    int32_t state = menu_settings().state;
    (void)build_menu_bar(0);
    // The refilled bar has lost its greying and labels, but the recorded state is still the old
    // one. Without this reset set_menu_state would find the state unchanged and return at once.
    menu_settings().state = menu_state_none;
    (void)set_menu_state(state);
}

void dispose_menu_bar()
{
    MenuSettings& settings = menu_settings();
    // The application's pointer is cleared only if it is this bar, and before the bar is disposed
    // of, so it does not dangle and another bar stays in place.
    if (app_record().menu_bar == settings.bar)
        app_record().menu_bar = nullptr;
    OSDisposeMenuBar(settings.bar);
    settings.bar = nullptr;
    settings.state = menu_state_none;
}

void apply_menu_edits(int32_t edit)
{
    // A missing or unreadable resource means no edits; the menus stay as they were built. Entries
    // are applied in the order they are stored, so a later one can build on an earlier one.
    const ProgramResource* resource = OSLoadResource(menu_edits_type, edit, nullptr);
    if (!resource)
        return;
    std::optional<std::vector<MenuDescEntry>> entries = read_menu_edits(resource->bytes);
    if (!entries)
        return;
    for (const MenuDescEntry& entry : *entries)
        if (test_menu_condition(entry, menu_settings().option_word))
            apply_edit(entry);
}

// Tests the low 16 bits of the option word against the entry's masks. With both options on the
// word is 3: for mask1 = 1, test 1 holds, test 3 fails because the word has another bit too, and
// test 4 holds. With mask2 = 2 as well, test 5 fails and test 6 holds; with mask2 = 3, test 7
// fails. An unlisted test number always applies the entry.
bool test_menu_condition(const MenuDescEntry& entry, uint32_t option_word)
{
    uint32_t w = option_word & 0xFFFF;
    bool any1 = (w & entry.mask1) != 0;
    switch (entry.test) {
    case 1:
        return (w & entry.mask1) == entry.mask1;
    case 2:
        return any1;
    case 3:
        return w == entry.mask1;
    case 4:
        return any1 && w != entry.mask1;
    case 5:
        return any1 && (w & entry.mask2) == 0;
    case 6:
        return any1 && (w & entry.mask2) != 0;
    case 7:
        return any1 && w != entry.mask2;
    default:
        return true;
    }
}

Result set_menu_state(int32_t state)
{
    MenuSettings& settings = menu_settings();
    // Asking for the present state again redoes nothing, not even the labels. Callers whose data
    // changed within a state call the update functions themselves, as choose_desk_company does.
    if (state == settings.state || !settings.bar)
        return 0;
    if (state == menu_state_closed)
        enable_closed_state();
    else if (state == menu_state_open)
        enable_open_state();
    // Has to follow the enabling above, which switches whole menus on; this call then greys the
    // fiscal year items that don't apply. A state that is neither closed nor open gets the closed
    // labels here and leaves the desk alone.
    update_archive_menu_items(state);
    OSInstallMenuBar(settings.bar, no_window);
    update_desk_fields(state);
    // Recorded last: a desk refresh called from the line above still reads the former state in
    // menu_settings().
    settings.state = state;
    return 0;
}

void update_archive_menu_items(int32_t state)
{
    if (!bar())
        return;
    bool own_server = get_server_mode() != 0;
    bool open = state == menu_state_open;
    // One item both opens and closes the archive, so its label follows the state. The Italian
    // words here serve when the dictionary has no such text.
    std::string label = own_server
                            ? general_text(open ? text::close_archive_label : text::open_archive_label,
                                           open ? "Chiudi" : "Apri...")
                            : general_text(open ? text::close_remote_label : text::open_remote_label,
                                           open ? "Chiudi archivio remoto" : "Apri archivio remoto...");
    set_item_label(menu::item::APRI, label);
    if (!open)
        return;
    // With two years open the item closes the earlier one, otherwise it starts a new one; it is
    // grey while the previous year is selected. So with both years open and the previous one
    // selected it reads "Chiusura Esercizio Precedente..." and is grey, while CAMB can be chosen.
    bool two_years = company_state().status.flags.has(SystemStatus::Flags::two_years_open);
    set_item_label(menu::item::XXES,
                   two_years ? general_text(text::close_year_label, "Chiusura Esercizio Precedente...")
                             : general_text(text::new_year_label, "Partenza Nuovo Esercizio..."));
    OSEnableMenuItems(bar(), company_state().previous_year ? 0 : 1, {menu::item::XXES});
    OSEnableMenuItems(bar(), two_years ? 1 : 0, {menu::item::CAMB});
}

bool menu_item_present(Tag item)
{
    return find_item(item) != nullptr;
}

bool menu_item_enabled(Tag tag)
{
    const MenuItem* item = find_item(tag);
    if (!item || !item->enabled)
        return false;
    // An enabled item still can't be chosen in a greyed menu. Only the menu that directly holds
    // the item is looked at, not the item that opens that menu.
    const Menu* menu = menu_holding(item);
    return menu && !menu->greyed;
}

std::vector<Tag> menu_command_tags()
{
    std::vector<Tag> tags;
    if (!bar())
        return tags;
    for (const Menu& menu : bar()->menus)
        for (const MenuItem& item : menu.items)
            if (item.tag != Tag() && item.submenu == Tag() &&
                std::find(tags.begin(), tags.end(), item.tag) == tags.end())
                tags.push_back(item.tag);
    return tags;
}

std::string menu_item_label(Tag tag)
{
    const MenuItem* item = find_item(tag);
    return item ? item->label : std::string();
}

// ---- The desk

std::string_view desk_hint()
{
    return "Per iniziare a lavorare con un'azienda, utilizzare il comando Apri del menù Archivio"_w;
}

const DeskFields& desk_fields()
{
    return desk();
}

void set_desk_refresh(DeskRefresh refresh)
{
    desk_refresh() = refresh;
}

void update_desk_fields(int32_t state)
{
    DeskFields& fields = desk();
    if (state == menu_state_closed) {
        // Back to the defaults: "NESSUNO" as the archive, the hint shown, no company.
        fields = DeskFields{};
    } else if (state == menu_state_open) {
        fields.archive = open_archive_label();
        fields.show_hint = false;
        // The index counts from 0 and the desk from 1, so the first company shows as 1.
        fields.company = company_state().company_index + 1;
        fields.company_name = company_state().company.name.str();
        fields.warehouse = 1;
        // This already refreshes the desk once, before show_company is set; the refresh at the end
        // is the one that draws the complete fields.
        show_fiscal_year_fields();
        fields.show_company = true;
    } else {
        return;
    }
    refresh_desk();
}

void show_fiscal_year_fields()
{
    DeskFields& fields = desk();
    const CompanyState& state = company_state();
    // The label and both dates follow the same flag, so they always speak of the same year.
    bool previous = state.previous_year;
    fields.year = previous ? general_text(text::previous_year, "Esercizio precedente")
                           : general_text(text::current_year, "Esercizio corrente");
    fields.first_day = previous ? state.company.previous_year_start : state.company.current_year_start;
    fields.last_day = previous ? state.company.previous_year_end : state.company.current_year_end;
    refresh_desk();
}

Result choose_desk_company(int32_t number)
{
    // A refusal returns here, before the menus or the desk have changed.
    TRY(select_company(number));
    // The state is still the same, so set_menu_state would do nothing. The labels and the year
    // items depend on the company, and the desk goes back to warehouse 1.
    int32_t state = menu_settings().state;
    update_archive_menu_items(state);
    update_desk_fields(state);
    return 0;
}

Result choose_desk_warehouse(int32_t number)
{
    number = number == 0 ? 1 : number;
    if (number < 1 || number > 99)
        return GEN_ERR_BAD_PARAM;
    // The code has two digits, hence the limit of 99: 7 gives "07" and 42 gives "42". The desk
    // takes the number only once the selection has succeeded.
    std::string code = format("{}{}", number / 10, number % 10);
    TRY(select_warehouse(code));
    desk().warehouse = number;
    refresh_desk();
    return 0;
}

std::string desk_company_line()
{
    const DeskFields& fields = desk();
    return fields.show_company ? fields.company_name : std::string();
}

std::string desk_archive_line()
{
    const DeskFields& fields = desk();
    if (!fields.show_company)
        return "Archivio: " + fields.archive;
    return format("Archivio: {}  -  Azienda {}  -  Magazzino {}", fields.archive, fields.company,
                  fields.warehouse);
}

std::string desk_year_line()
{
    const DeskFields& fields = desk();
    if (!fields.show_company)
        return std::string(desk_hint());
    // While no company is shown the hint takes the place of this line, as there are no dates to
    // give.
    return format("{}: dal {} al {}", fields.year, fields.first_day, fields.last_day);
}

} // namespace velto
