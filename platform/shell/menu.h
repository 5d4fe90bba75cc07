#pragma once
// The frame's menu bar: menus built from menu resources or filled from item
// lists, every item carrying a four-character command tag. Labels ending in
// "/X" get the shortcut Ctrl+X. Menus and items are greyed, checked and
// queried by tag; the desktop shows the model.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/host/menu_view.h"
#include "platform/host/window.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

using MenuHandler = void (*)(Tag tag, Tag same_tag, uint16_t high, uint16_t low);
using AcceleratorTable = std::vector<host::Shortcut>;

inline constexpr Tag separator_tag("____");
inline constexpr Tag placeholder_tag("####");
inline constexpr size_t max_menus = 32;
// An item whose command id is above this opens the hierarchical menu based at (id - this).
inline constexpr uint16_t submenu_command_base = 30000;

struct MenuItem
{
    Tag tag;
    uint16_t command = 0;
    uint16_t shortcut_flags = 0; // host::Shortcut flags; 9 = virtual key with Ctrl
    uint16_t shortcut_key = 0;   // 0: none
    std::string label;
    bool enabled = true;
    bool checked = false;
    Tag submenu; // the menu this item opens, when attached
};

struct Menu
{
    Tag tag;
    uint16_t base_command = 0;
    bool loaded = false;
    bool greyed = false;
    std::string title;
    std::vector<MenuItem> items;
    MenuHandler handler = nullptr;
};

struct MenuBar
{
    uint16_t hierarchical_count = 0;
    uint16_t base_command = 0;
    std::vector<Menu> menus; // main menus first, then hierarchical ones
    bool installed = false;
    int32_t current_menu = -1;
    // The frame's system menu: bit n greys item n (6 is Close); emptied while disabled.
    uint32_t system_grey_mask = 0;
    bool system_menu_empty = false;
};

// What OSDisableMenuBar saves.
struct MenuBarState
{
    int32_t enabled_count = 0;
    bool allocated_here = false;
    uint32_t system_mask = 0;
    Tag enabled[max_menus];
};

// One element of an enable or check list: a code, a tag or (checks only) a pointer.
struct MenuArg
{
    enum class Kind
    {
        code,
        tag,
        pointer,
    };
    Kind kind;
    int32_t code = 0;
    Tag tag;
    int32_t* pointer = nullptr;
    MenuArg(int value) : kind(Kind::code), code(value) {}            // NOLINT(google-explicit-constructor)
    MenuArg(Tag value) : kind(Kind::tag), tag(value) {}              // NOLINT(google-explicit-constructor)
    MenuArg(int32_t* value) : kind(Kind::pointer), pointer(value) {} // NOLINT(google-explicit-constructor)
};

void OSInitMenus();
MenuBar* OSNewMenuBar(uint16_t base_command);
void OSClearMenuBar(MenuBar* bar);
void OSDisposeMenuBar(MenuBar* bar);
// Position: 1 first, 0 after the main menus, -1 a hierarchical menu, else the tag of the menu to go before.
// Without a title the menu comes from the menu resource "M<number>", `tag_or_number` being the number.
[[nodiscard]] Result OSInsertMenu(MenuBar* bar, const char* title, MenuHandler handler,
                                  uint32_t tag_or_number, int64_t position);
int32_t OSDeleteMenu(MenuBar* bar, Tag tag);
void OSInstallMenuBar(MenuBar* bar, WindowId window);

struct MenuItemSpec
{
    Tag tag;
    std::string_view label;
};
int32_t OSAppendMenuItems(MenuBar* bar, Tag menu, std::initializer_list<MenuItemSpec> items);
void OSAddMenuItemsFromResource(MenuBar* bar, Tag menu, int32_t number);
int32_t OSAttachSubmenu(MenuBar* bar, Tag item, Tag menu);
int32_t OSSetMenuItemText(MenuBar* bar, Tag item, std::string_view text);
int32_t OSFindMenu(const MenuBar* bar, Tag tag);
int32_t OSFindMenuItem(const MenuBar* bar, Tag tag, uint16_t* command);
int32_t OSGetMenuItemPlace(const MenuBar* bar, Tag tag, Tag* menu, int32_t* position);
uint16_t OSGetFreeMenuCommandBase(const MenuBar* bar);
Tag OSFindMenuCommand(MenuBar* bar, uint16_t command);
Tag OSDispatchMenuCommand(MenuBar* bar, Param wparam, Param ignored);

void OSEnableMenus(MenuBar* bar, int32_t initial, std::initializer_list<MenuArg> list);
void OSEnableMenusList(MenuBar* bar, int32_t initial, std::span<const MenuArg> list);
void OSEnableMenuItems(MenuBar* bar, int32_t initial, std::initializer_list<MenuArg> list);
void OSEnableMenuItemsList(MenuBar* bar, int32_t initial, std::span<const MenuArg> list);
void OSCheckMenuItems(MenuBar* bar, int32_t initial, std::initializer_list<MenuArg> list);
void OSCheckMenuItemsList(MenuBar* bar, int32_t initial, std::span<const MenuArg> list);

int32_t OSCollectMenuAccelerators(const MenuBar* bar, std::span<host::Shortcut> out,
                                  const AcceleratorTable* base);
AcceleratorTable OSBuildAcceleratorTable(const MenuBar* bar, int32_t limit, const AcceleratorTable* base);
// Empties the table and gives back its storage; a null table is left alone.
void OSDisposeAcceleratorTable(const MenuBar* bar, AcceleratorTable* table);

// Flags -1 stand for 6: bit 0 or 2 greys, bit 1 redraws.
MenuBarState* OSDisableMenuBar(MenuBar* bar, MenuBarState* state, int32_t flags);
void OSDisableMenuBarNoSave(MenuBar* bar, int32_t flags);
void OSRestoreMenuBar(MenuBar* bar, MenuBarState* state, int32_t flags);

// The label shown for "Apri.../O": "Apri...\tCtrl+O", with its shortcut.
std::string OSParseMenuShortcut(std::string_view label, uint16_t* flags, uint16_t* key);
// False for a command of a greyed item or menu: its shortcut then does nothing.
bool menu_command_enabled(const MenuBar* bar, uint16_t command);
bool frame_close_allowed();
host::MenuView menu_view(const MenuBar& bar);

} // namespace velto
