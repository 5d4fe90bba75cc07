#pragma once
// Menus, item lists, menu edits and text tables as the sources declare them.
// Numbers left out are computed; every name and tag is resolved before any
// byte is written.

#include "source.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velto::rc {

// One line of a menu or an item list: an item, a separator, or the items of
// another menu or list copied in place.
struct MenuLine
{
    enum class Kind
    {
        item,
        separator,
        copy, // `items of NAME`
    };
    Where where;
    Kind kind = Kind::item;
    std::string tag;     // the command tag
    std::string label;   // UTF-8, without the shortcut
    char shortcut = 0;   // Ctrl+shortcut
    std::string opens;   // a submenu's name: the item opens that menu
    std::string copy_of; // kind copy
};

// A menu resource "M<number>" or an item list 'ILIS' (`is_list`).
struct MenuSource
{
    Where where;
    bool is_list = false;
    std::string name;
    int32_t number = 0; // 0 until computed
    bool stated_number = false;
    std::string tag;   // the menu's tag; for a list, the menu it fills
    std::string title; // UTF-8
    std::vector<MenuLine> lines;
    std::string unit;

    // Resolved: copies expanded, ids given.
    std::vector<MenuLine> items;
    std::vector<uint16_t> ids;
    const MenuSource* base = nullptr; // a list: the menu with its tag and the widest room
};

// One entry of a menu edit: a test of the menu option word, then an action.
struct MenuEditEntry
{
    Where where;
    int16_t test = 0; // 0 always
    uint32_t mask1 = 0, mask2 = 0;
    int16_t action = 0; // 0 add an item list, 1 add a submenu
    std::string target; // the list or the submenu
    std::string item;   // action 1: the item that opens the submenu

    const MenuSource* resolved = nullptr;
};

struct MenuEdit
{
    Where where;
    std::string menu; // the menu whose number it takes
    std::vector<MenuEditEntry> entries;
    std::string unit;
    int32_t number = 0;
};

// A text table 'cstr': texts read by tag (`by_tag`) or by 1-based position.
struct TextEntry
{
    Where where;
    uint32_t key = 0; // a position, or a tag's value
    std::string tag;
    std::string name;
    std::string text; // UTF-8
};

struct TextTable
{
    Where where;
    std::string tag; // the resource id
    std::string name;
    bool by_tag = false;
    std::vector<TextEntry> entries;
    std::string unit;
};

// The texts the error reporter shows for the errors of one context tag.
struct ErrorContext
{
    Where where;
    std::string tag; // "none" for reports without a context
    std::string text;
    std::vector<std::pair<int32_t, std::string>> errors; // error number, text
    std::vector<Where> error_lines;
    std::string unit;
};

// A picture 'pict': a BMP file beside the source, or rows of characters that
// each stand for a colour.
struct PictureSource
{
    Where where;
    std::string name;
    int32_t number = 0;               // 0 until computed
    std::string file;                 // the BMP file, from the source's folder
    std::map<char, uint32_t> colours; // 0xRRGGBB
    std::vector<std::string> rows;    // top row first
    std::vector<Where> row_lines;
    std::string unit;
};

struct MenuSources
{
    std::vector<MenuSource> menus; // menus and item lists, in source order
    std::vector<MenuEdit> edits;
    std::vector<TextTable> tables;
    std::vector<ErrorContext> contexts;
    std::vector<PictureSource> pictures;
};

} // namespace velto::rc
