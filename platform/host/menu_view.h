#pragma once
// The menu bar as the desktop shows it, built by the shell from its model.

#include <cstdint>
#include <string>
#include <vector>

namespace velto::host {

struct MenuViewItem
{
    uint16_t command = 0;
    std::string label; // Windows-1252; "&" marks the mnemonic, a tab precedes the shortcut text
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    int32_t submenu = -1; // index into MenuView::submenus
};

struct MenuViewMenu
{
    std::string title;
    bool enabled = true;
    std::vector<MenuViewItem> items;
};

struct MenuView
{
    std::vector<MenuViewMenu> menus;    // the bar, in order
    std::vector<MenuViewMenu> submenus; // opened from items
};

// A keyboard shortcut that chooses a command: Ctrl (and the rest) with a virtual key.
struct Shortcut
{
    enum : uint16_t
    {
        virtual_key = 1,
        shift = 4,
        control = 8,
        alt = 16,
    };
    uint16_t flags = 0;
    uint16_t key = 0;
    uint16_t command = 0;
};

} // namespace velto::host
