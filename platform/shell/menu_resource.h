#pragma once
// Readers of the two menu resource formats: the standard menu template (one
// popup whose texts carry the tags) and the 'ILIS' item list.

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

} // namespace velto
