#pragma once
// Readers of the menu resource formats: the standard menu template (one popup
// whose texts carry the tags), the 'ILIS' item list and the 'MDES' menu edits.

#include "platform/core/tag.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

struct MenuTemplateItem
{
    uint16_t id = 0;
    std::string text; // Windows-1252
};

struct MenuTemplate
{
    std::string popup_text;
    std::vector<MenuTemplateItem> items;
};

// The first popup of a menu template and its own items; nullopt when damaged.
std::optional<MenuTemplate> read_menu_template(std::string_view bytes);

struct ItemList
{
    Tag menu;
    std::vector<std::pair<Tag, std::string>> items;
};
std::optional<ItemList> read_item_list(std::string_view bytes);

// One menu edit: when the menu option word passes the test, append an item
// list or make an item open a submenu.
struct MenuDescEntry
{
    enum Action : int16_t
    {
        add_item_list = 0,
        add_submenu = 1,
    };
    uint32_t mask1 = 0;
    uint32_t mask2 = 0;
    int16_t test = 0; // 0 always
    int16_t action = add_item_list;
    int32_t resource = 0; // the item list, or the submenu's menu resource
    Tag item;             // add_submenu: the item that opens it
    Tag submenu;          // add_submenu: the submenu's tag
};
std::optional<std::vector<MenuDescEntry>> read_menu_edits(std::string_view bytes);

} // namespace velto
