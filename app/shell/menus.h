#pragma once
// The program's menu bar: built from the compiled menus, adapted to the
// installed modules by the menu edits, and switched between the states
// without an archive and with one. The desk shows the open archive and its
// fiscal year.
//
//     (void)build_menu_bar(-1);     // at start
//     (void)set_menu_state(menu_state_open);

#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "platform/shell/menu.h"
#include "platform/shell/menu_resource.h"

#include <string>
#include <vector>

namespace velto {

enum MenuState : int32_t
{
    menu_state_none = -1, // the bar is not set up
    menu_state_closed = 0,
    menu_state_open = 1,
    menu_state_loading = 99,
};

// Option bits of the menu option word.
inline constexpr uint32_t option_accounting = 0x1;
inline constexpr uint32_t option_warehouse = 0x2;

struct MenuSettings
{
    MenuBar* bar = nullptr;
    int32_t state = menu_state_none;
    uint32_t option_word = option_accounting | option_warehouse;
    bool expert = false;
};
MenuSettings& menu_settings();

// mode < 0 makes the bar, otherwise empties it; then fills and installs it.
[[nodiscard]] Result build_menu_bar(int32_t mode);
// Builds again and redoes every enabling of the current state.
void rebuild_menus();
// The bar is given back; the next build makes a new one.
void dispose_menu_bar();

[[nodiscard]] Result set_menu_state(int32_t state);
void update_archive_menu_items(int32_t state);

void apply_menu_edits(int32_t edit);
bool test_menu_condition(const MenuDescEntry& entry, uint32_t option_word);

// Whether the item of that tag is in the bar and can be chosen.
bool menu_item_enabled(Tag item);
bool menu_item_present(Tag item);
std::string menu_item_label(Tag item);
// The commands of the bar's menus and submenus, in menu order, each once.
std::vector<Tag> menu_command_tags();

// What the desk shows for a state.
struct DeskFields
{
    std::string archive = "NESSUNO";
    bool show_hint = true; // how to begin, while no archive is open
    bool show_company = false;
    int32_t company = 0; // from 1
    std::string company_name;
    int32_t warehouse = 0; // from 1
    std::string year;      // which fiscal year is selected
    DayNumber first_day{};
    DayNumber last_day{};
};
const DeskFields& desk_fields();
void update_desk_fields(int32_t state);
void show_fiscal_year_fields();
// The desk's company and warehouse fields (from 1; 0 keeps the current
// one). A user bound to another company, or a window that will not close,
// leaves everything as it was and answers why.
[[nodiscard]] Result choose_desk_company(int32_t number);
[[nodiscard]] Result choose_desk_warehouse(int32_t number);
// The desk's lines of text, as the desk window draws them.
// The open firm's name, empty while no archive is open.
std::string desk_company_line();
std::string desk_archive_line();
std::string desk_year_line();
std::string_view desk_hint();

// Called when the desk fields change, so that the window draws them again.
using DeskRefresh = void (*)();
void set_desk_refresh(DeskRefresh refresh);

} // namespace velto
