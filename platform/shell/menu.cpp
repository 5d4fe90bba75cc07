/*
 * Keeps the model of a menu bar and sends a view of it to the desktop. A change is made in the
 * MenuBar first, then show() passes it on: as a rebuild when menus, items or submenu links change,
 * as an update for texts, grey states and check marks. Nothing is sent until OSInstallMenuBar has
 * marked the bar as installed. On the way back, a command id is looked up among the items, and the
 * handler of the menu holding it gets the item's tag. Main menus stand before hierarchical ones in
 * the vector, and hierarchical_count marks the border.
 */
#include "platform/shell/menu.h"

#include "platform/host/desktop.h"
#include "platform/shell/app.h"
#include "platform/shell/menu_resource.h"
#include "platform/shell/resources.h"

#include <algorithm>

namespace velto {
namespace {

constexpr uint16_t ctrl_virtual_key = host::Shortcut::virtual_key | host::Shortcut::control;
constexpr uint32_t system_close_bit = 1u << 6;

// Tags in menu texts stand between apostrophes: "'ARCH'&Archivio".
Tag text_tag(std::string_view text)
{
    // Character 0 is the apostrophe, 1 to 4 are the tag, 5 closes it and the label starts at 6. An
    // empty text would make substr throw, so callers test the length first.
    return Tag::from_text(text.substr(1, 4));
}
std::string_view text_label(std::string_view text)
{
    return text.size() > 6 ? text.substr(6) : std::string_view{};
}

int32_t main_menu_count(const MenuBar& bar)
{
    // Five menus with a hierarchical_count of 2 give 3: indexes 0 to 2 are main menus, 3 and 4
    // hierarchical.
    return static_cast<int32_t>(bar.menus.size()) - bar.hierarchical_count;
}

// The pointer leads into the bar's vector, so inserting or deleting a menu makes it invalid.
Menu* find_menu(MenuBar* bar, Tag tag)
{
    int32_t index = OSFindMenu(bar, tag);
    return index < 0 ? nullptr : &bar->menus[static_cast<size_t>(index)];
}

// Hierarchical menus are searched too, and the first item with the tag wins. Adding items to its
// menu can make the pointer invalid.
MenuItem* find_item(MenuBar* bar, Tag tag)
{
    for (Menu& menu : bar->menus)
        for (MenuItem& item : menu.items)
            if (item.tag == tag)
                return &item;
    return nullptr;
}

MenuItem make_item(Tag tag, uint16_t command, std::string_view label)
{
    MenuItem item;
    item.tag = tag;
    item.command = command;
    // Separators keep their command id but get neither label nor shortcut.
    if (tag != separator_tag)
        item.label = parse_menu_shortcut(label, &item.shortcut_flags, &item.shortcut_key);
    return item;
}

// The desktop follows the model: a change of shape rebuilds, others update in place.
void show(MenuBar* bar, bool rebuilt)
{
    host::Desktop* desktop = host::desktop();
    // Before installation, or without a desktop, only the model changes. OSInstallMenuBar later
    // sends the whole state, so nothing is lost.
    if (!bar->installed || !desktop)
        return;
    host::MenuView view = menu_view(*bar);
    rebuilt ? desktop->install_menus(view) : desktop->update_menus(view);
}

size_t insert_index(const MenuBar& bar, int64_t position)
{
    size_t mains = static_cast<size_t>(main_menu_count(bar));
    if (position == 1)
        return 0;
    // Both values give the border between main and hierarchical menus. What the new menu becomes
    // depends on whether the caller then raises hierarchical_count.
    if (position == 0 || position == -1)
        return mains;
    // A main menu goes before the main menu with that tag, else after the last one.
    for (size_t i = 0; i < mains; ++i)
        if (bar.menus[i].tag.value == static_cast<uint32_t>(position))
            return i;
    return mains;
}

bool load_menu_resource(int32_t number, Menu* menu)
{
    std::string name = "M" + std::to_string(number);
    const ProgramResource* resource = OSLoadResource(menu_resource_type, number, name.c_str());
    std::optional<MenuTemplate> parsed = resource ? read_menu_template(resource->bytes) : std::nullopt;
    // Six characters are the least that hold a tag with its two apostrophes. The menu is filled
    // only after this test.
    if (!parsed || parsed->popup_text.size() < 6)
        return false;
    menu->tag = text_tag(parsed->popup_text);
    menu->title = text_label(parsed->popup_text);
    menu->base_command = static_cast<uint16_t>(number);
    menu->loaded = true;
    for (const MenuTemplateItem& entry : parsed->items) {
        // Five characters or fewer cannot hold a quoted tag, so such an entry counts as a
        // separator.
        bool separator = entry.text.size() <= 5;
        Tag tag = separator ? separator_tag : text_tag(entry.text);
        // Placeholders are dropped, but the other items keep the ids stored in the template, so no
        // id shifts.
        if (tag != placeholder_tag)
            menu->items.push_back(make_item(tag, entry.id, separator ? "" : text_label(entry.text)));
    }
    return true;
}

void append_item(Menu& menu, Tag tag, std::string_view label)
{
    if (tag == placeholder_tag)
        return;
    // Ids follow the base: with base 1000 and three items present, the next gets 1004. A
    // placeholder has returned before this point and uses up no id.
    auto command = static_cast<uint16_t>(menu.base_command + menu.items.size() + 1);
    menu.items.push_back(make_item(tag, command, label));
}

// One pass over an enable list: codes change the current state, tags take it.
template <typename Apply>
void walk_enable_list(int32_t initial, std::span<const MenuArg> list, Apply&& apply)
{
    // With initial 1, the list A, 0, B, -3, C enables A, disables B and enables C again.
    int32_t state = initial;
    for (const MenuArg& arg : list) {
        if (arg.kind != MenuArg::Kind::code) {
            apply(arg.tag, state != 0, false);
            continue;
        }
        switch (arg.code) {
        case 0:
        case 1:
            state = arg.code;
            break;
        case 2:
            // The opposite of the initial state, not of the current one: giving 2 twice does not
            // switch back.
            state = !initial;
            break;
        case -3:
            state = initial;
            break;
        case -2:
            // No tag goes with this call; the last argument tells the callback to take every menu,
            // in the state reached so far.
            apply(Tag(), state != 0, true);
            break;
        default:
            break;
        }
    }
}

// Operations 0 and 1 clear and set the mark, 2 flips it, 3 loads it from the pointer and 4 stores
// it there as -1 or 0, leaving the item as it was. Without a pointer, 3 and 4 do nothing.
void check_item(MenuItem& item, int32_t operation, int32_t* pointer)
{
    switch (operation) {
    case 0:
    case 1:
        item.checked = operation == 1;
        break;
    case 2:
        item.checked = !item.checked;
        break;
    case 3:
        if (pointer)
            item.checked = *pointer != 0;
        break;
    case 4:
        if (pointer)
            *pointer = item.checked ? -1 : 0;
        break;
    default:
        break;
    }
}

void check_tag(MenuBar* bar, Tag tag, int32_t operation, int32_t* pointer)
{
    // Menus are tried first: a tag borne by both a menu and an item reaches all items of that menu
    // and not the single item.
    if (Menu* menu = find_menu(bar, tag)) {
        for (MenuItem& item : menu->items)
            check_item(item, operation, pointer);
    } else if (MenuItem* item = find_item(bar, tag)) {
        check_item(*item, operation, pointer);
    }
}

// Declared ahead because view_of and submenu_index call each other, one level deeper each time.
host::MenuViewMenu view_of(const Menu& menu, const MenuBar& bar, host::MenuView* view, size_t depth);

// A menu attached inside itself would nest for ever: no deeper than the bar has menus.
int32_t submenu_index(const MenuBar& bar, const MenuItem& item, host::MenuView* view, size_t depth)
{
    if (depth >= max_menus)
        return -1;
    // An attached tag takes precedence, and only items without one are matched by id: command
    // 30200 opens the menu with base 200. The loop runs to the end, so the last of several matches
    // is used.
    const Menu* target = nullptr;
    for (const Menu& menu : bar.menus)
        if ((item.submenu && menu.tag == item.submenu) ||
            (!item.submenu && item.command > submenu_command_base &&
             menu.base_command == item.command - submenu_command_base))
            target = &menu;
    if (!target)
        return -1;
    // The submenu is completed in a local first, because the recursion may append its own submenus
    // to the same vector. Inner menus thus come before the one that opens them, and the index is
    // taken after the push.
    host::MenuViewMenu sub = view_of(*target, bar, view, depth + 1);
    view->submenus.push_back(std::move(sub));
    return static_cast<int32_t>(view->submenus.size()) - 1;
}

host::MenuViewMenu view_of(const Menu& menu, const MenuBar& bar, host::MenuView* view, size_t depth)
{
    host::MenuViewMenu out{menu.title, !menu.greyed, {}};
    for (const MenuItem& item : menu.items) {
        host::MenuViewItem shown{item.command, item.label,   item.tag == separator_tag,
                                 item.enabled, item.checked, -1};
        // A separator keeps -1, no submenu, even if its id lies above submenu_command_base.
        if (!shown.separator)
            shown.submenu = submenu_index(bar, item, view, depth);
        out.items.push_back(std::move(shown));
    }
    return out;
}

} // namespace

std::string parse_menu_shortcut(std::string_view label, uint16_t* flags, uint16_t* key)
{
    *flags = 0;
    *key = 0;
    // A label of two characters or fewer is kept whole, so "/S" stays a plain label with no
    // shortcut. "Salva/S" becomes "Salva", a tab and "Ctrl+S", with key 83, the code of 'S'.
    if (label.size() <= 2 || label[label.size() - 2] != '/')
        return std::string(label);
    char character = label.back();
    *flags = ctrl_virtual_key;
    *key = static_cast<unsigned char>(character);
    return std::string(label.substr(0, label.size() - 2)) + "\tCtrl+" + character;
}

void OSInitMenus() {}

MenuBar* OSNewMenuBar(uint16_t base_command)
{
    // Returns null when memory runs out. The caller owns the bar and gives it back through
    // OSDisposeMenuBar.
    auto* bar = new (std::nothrow) MenuBar;
    if (bar)
        bar->base_command = base_command;
    return bar;
}

// The installed flag is put back after the reset so that show() still reaches the desktop and
// empties its menus. Only then is it cleared, and later changes stay in the model until the bar is
// installed again. The command base survives.
void OSClearMenuBar(MenuBar* bar)
{
    uint16_t base = bar->base_command;
    bool installed = bar->installed;
    *bar = MenuBar{};
    bar->base_command = base;
    bar->installed = installed;
    show(bar, true);
    bar->installed = false;
}

void OSDisposeMenuBar(MenuBar* bar)
{
    if (!bar)
        return;
    OSClearMenuBar(bar);
    delete bar;
}

Result OSInsertMenu(MenuBar* bar, const char* title, MenuHandler handler, uint32_t tag_or_number,
                    int64_t position)
{
    if (bar->menus.size() >= max_menus)
        return GEN_ERR_BAD_PARAM;
    Menu menu;
    // With a title the number is the menu's tag and the bar picks a free command base; without one
    // it is the resource number, which also becomes the base.
    if (title) {
        menu.tag = Tag(tag_or_number);
        menu.base_command = OSGetFreeMenuCommandBase(bar);
        menu.title = title;
    } else if (!load_menu_resource(static_cast<int32_t>(tag_or_number), &menu)) {
        return GEN_ERR_NOT_FOUND;
    }
    menu.handler = handler;
    size_t at = insert_index(*bar, position);
    bar->menus.insert(bar->menus.begin() + static_cast<ptrdiff_t>(at), std::move(menu));
    // Raised only after the insertion, since insert_index needs the old border. With three main
    // menus and one hierarchical, the new menu lands at index 3; the count becomes 2 and the main
    // menus are still three.
    if (position == -1)
        ++bar->hierarchical_count;
    show(bar, true);
    return 0;
}

int32_t OSDeleteMenu(MenuBar* bar, Tag tag)
{
    int32_t index = OSFindMenu(bar, tag);
    if (index < 0)
        return -1;
    // Tested before the erase, while the index and the count still describe the same vector.
    if (index >= main_menu_count(*bar))
        --bar->hierarchical_count;
    bar->menus.erase(bar->menus.begin() + index);
    show(bar, true);
    return 0;
}

void OSInstallMenuBar(MenuBar* bar, WindowId /*window*/)
{
    bar->installed = true;
    show(bar, true);
}

int32_t OSAppendMenuItems(MenuBar* bar, Tag menu_tag, std::initializer_list<MenuItemSpec> items)
{
    Menu* menu = find_menu(bar, menu_tag);
    if (!menu)
        return 0;
    for (const MenuItemSpec& spec : items)
        append_item(*menu, spec.tag, spec.label);
    // One rebuild serves the whole batch.
    show(bar, true);
    return 1;
}

void OSAddMenuItemsFromResource(MenuBar* bar, Tag menu_tag, int32_t number)
{
    const ProgramResource* resource = OSLoadResource(Tag("ILIS"), number, nullptr);
    std::optional<ItemList> list = resource ? read_item_list(resource->bytes) : std::nullopt;
    if (!list)
        return;
    // A null menu tag selects the menu named in the list itself.
    Menu* menu = find_menu(bar, menu_tag ? menu_tag : list->menu);
    if (!menu)
        return;
    for (const auto& [tag, label] : list->items)
        append_item(*menu, tag, label);
    show(bar, true);
}

int32_t OSAttachSubmenu(MenuBar* bar, Tag item_tag, Tag menu_tag)
{
    MenuItem* item = find_item(bar, item_tag);
    if (!item || OSFindMenu(bar, menu_tag) < 0)
        return 0;
    // The link is kept as a tag and not as a pointer, so it outlasts moves in the vector. If that
    // menu is deleted later, the item simply shows no submenu.
    item->submenu = menu_tag;
    show(bar, true);
    return 1;
}

int32_t OSSetMenuItemText(MenuBar* bar, Tag item_tag, std::string_view text)
{
    MenuItem* item = find_item(bar, item_tag);
    if (!item)
        return 0;
    // The text is stored as given: an ending "/X" is not parsed, and the item's shortcut fields
    // stay as they were.
    item->label = text;
    show(bar, false);
    return 1;
}

int32_t OSFindMenu(const MenuBar* bar, Tag tag)
{
    for (size_t i = 0; i < bar->menus.size(); ++i)
        if (bar->menus[i].tag == tag)
            return static_cast<int32_t>(i);
    return -1;
}

// Packs the menu index in the high half and the item index in the low half: item 3 of menu 2 gives
// 0x20003. A match on the menu itself gives 0x2FFFF and leaves the command untouched.
int32_t OSFindMenuItem(const MenuBar* bar, Tag tag, uint16_t* command)
{
    for (size_t m = 0; m < bar->menus.size(); ++m) {
        const Menu& menu = bar->menus[m];
        if (menu.tag == tag)
            return static_cast<int32_t>(m << 16 | 0xFFFF);
        for (size_t i = 0; i < menu.items.size(); ++i) {
            if (menu.items[i].tag != tag)
                continue;
            if (command)
                *command = menu.items[i].command;
            return static_cast<int32_t>(m << 16 | i);
        }
    }
    return -1;
}

// The position counts from 1, and 0 stands for the menu itself. For an unknown tag it is 0 as well
// and the menu output is not written, while the result is 1 in either case.
int32_t OSGetMenuItemPlace(const MenuBar* bar, Tag tag, Tag* menu, int32_t* position)
{
    *position = 0;
    int32_t place = OSFindMenuItem(bar, tag, nullptr);
    if (place < 0)
        return 1;
    *menu = bar->menus[static_cast<size_t>(place >> 16)].tag;
    if ((place & 0xFFFF) != 0xFFFF)
        *position = (place & 0xFFFF) + 1;
    return 1;
}

// With base 1000 and menus at 1000 and 1100 the result is 1200. Steps of 100 leave a menu the ids
// base + 1 to base + 100 before the next menu's begin. The loop ends because the few menus a bar
// may hold cannot take up every step.
uint16_t OSGetFreeMenuCommandBase(const MenuBar* bar)
{
    for (uint16_t step = 0;; step = static_cast<uint16_t>(step + 100)) {
        auto base = static_cast<uint16_t>(bar->base_command + step);
        bool used = std::any_of(bar->menus.begin(), bar->menus.end(),
                                [base](const Menu& menu) { return menu.base_command == base; });
        if (!used)
            return base;
    }
}

// The search does not stop at a match, so the last item with the id decides. Tag and current_menu
// are set together; with no match the tag is null and current_menu keeps its old value.
Tag OSFindMenuCommand(MenuBar* bar, uint16_t command)
{
    Tag found;
    for (size_t m = 0; m < bar->menus.size(); ++m)
        for (const MenuItem& item : bar->menus[m].items)
            if (item.command == command) {
                found = item.tag;
                bar->current_menu = static_cast<int32_t>(m);
            }
    return found;
}

Tag OSDispatchMenuCommand(MenuBar* bar, Param wparam, Param /*ignored*/)
{
    // The low word is the command and the high word goes to the handler unread: 0x103E9 gives
    // command 1001 and high word 1.
    auto word = static_cast<uint32_t>(wparam);
    Tag tag = OSFindMenuCommand(bar, static_cast<uint16_t>(word));
    // Without a match current_menu may be -1 or left from an earlier command, so it must not be
    // used as an index.
    if (!tag)
        return tag;
    if (MenuHandler handler = bar->menus[static_cast<size_t>(bar->current_menu)].handler)
        handler(tag, tag, static_cast<uint16_t>(word >> 16), static_cast<uint16_t>(word));
    return tag;
}

void OSEnableMenus(MenuBar* bar, int32_t initial, std::initializer_list<MenuArg> list)
{
    OSEnableMenusList(bar, initial, std::span(list.begin(), list.size()));
}

void OSEnableMenusList(MenuBar* bar, int32_t initial, std::span<const MenuArg> list)
{
    // Works on the menus' own grey flags and leaves the items' enabled flags alone. The desktop is
    // updated once, after the whole list.
    walk_enable_list(initial, list, [bar](Tag tag, bool enabled, bool every) {
        for (Menu& menu : bar->menus)
            if (every || menu.tag == tag)
                menu.greyed = !enabled;
    });
    show(bar, false);
}

void OSEnableMenuItems(MenuBar* bar, int32_t initial, std::initializer_list<MenuArg> list)
{
    OSEnableMenuItemsList(bar, initial, std::span(list.begin(), list.size()));
}

void OSEnableMenuItemsList(MenuBar* bar, int32_t initial, std::span<const MenuArg> list)
{
    walk_enable_list(initial, list, [bar](Tag tag, bool enabled, bool every) {
        if (every)
            return; // -2 means nothing for items
        // A menu's tag sets each of its items but not the menu's grey flag, so items enabled here
        // remain unusable while their menu is greyed.
        if (Menu* menu = find_menu(bar, tag)) {
            for (MenuItem& item : menu->items)
                item.enabled = enabled;
        } else if (MenuItem* item = find_item(bar, tag)) {
            item->enabled = enabled;
        }
    });
    show(bar, false);
}

void OSCheckMenuItems(MenuBar* bar, int32_t initial, std::initializer_list<MenuArg> list)
{
    OSCheckMenuItemsList(bar, initial, std::span(list.begin(), list.size()));
}

void OSCheckMenuItemsList(MenuBar* bar, int32_t initial, std::span<const MenuArg> list)
{
    int32_t operation = initial;
    for (size_t i = 0; i < list.size(); ++i) {
        const MenuArg& arg = list[i];
        if (arg.kind == MenuArg::Kind::code) {
            // Code -3 goes back to the operation the call began with; other codes become the
            // operation for the tags that follow.
            operation = arg.code == -3 ? initial : arg.code;
            continue;
        }
        if (arg.kind != MenuArg::Kind::tag)
            continue;
        int32_t* pointer = nullptr;
        // Operations 3 and 4 take the element after the tag as their pointer, and the extra step
        // of i keeps it from being read again. For example, 3, tag, &flag copies flag into the
        // mark.
        if ((operation == 3 || operation == 4) && i + 1 < list.size())
            pointer = list[++i].pointer;
        check_tag(bar, arg.tag, operation, pointer);
    }
    show(bar, false);
}

int32_t OSCollectMenuAccelerators(const MenuBar* bar, std::span<host::Shortcut> out,
                                  const AcceleratorTable* base)
{
    size_t count = 0;
    // Base shortcuts go in first, so when the room is short it is the menus' shortcuts that are
    // left out. The result counts the entries written.
    if (base)
        for (const host::Shortcut& entry : *base)
            if (count < out.size())
                out[count++] = entry;
    for (const Menu& menu : bar->menus)
        for (const MenuItem& item : menu.items)
            if (item.shortcut_key && count < out.size())
                out[count++] = host::Shortcut{item.shortcut_flags, item.shortcut_key, item.command};
    return static_cast<int32_t>(count);
}

AcceleratorTable OSBuildAcceleratorTable(const MenuBar* bar, int32_t limit, const AcceleratorTable* base)
{
    // The table is opened at full size to give the collector room, then cut to what was written:
    // limit 10 with 4 shortcuts ends with 4 entries. A negative limit counts as 0.
    AcceleratorTable table(static_cast<size_t>(std::max(limit, 0)));
    table.resize(static_cast<size_t>(OSCollectMenuAccelerators(bar, table, base)));
    return table;
}

MenuBarState* OSDisableMenuBar(MenuBar* bar, MenuBarState* state, int32_t flags)
{
    if (!bar)
        return nullptr;
    if (flags == -1)
        flags = 6;
    if (!state) {
        state = new (std::nothrow) MenuBarState;
        if (!state)
            return nullptr;
        // Tells OSRestoreMenuBar that it has to delete this state. One supplied by the caller
        // remains the caller's.
        state->allocated_here = true;
    }
    // Everything is saved before the call below greys it. Only tags of main menus not yet grey are
    // noted, so a menu that was grey before stays grey after the restore.
    state->enabled_count = 0;
    for (int32_t i = 0; i < main_menu_count(*bar); ++i)
        if (!bar->menus[static_cast<size_t>(i)].greyed && state->enabled_count < int32_t{max_menus})
            state->enabled[state->enabled_count++] = bar->menus[static_cast<size_t>(i)].tag;
    state->system_mask = bar->system_grey_mask;
    OSDisableMenuBarNoSave(bar, flags);
    return state;
}

void OSDisableMenuBarNoSave(MenuBar* bar, int32_t flags)
{
    if (flags == -1)
        flags = 6;
    // The default 6 has bit 2 and therefore greys the menus; 2 alone has neither tested bit and
    // leaves menus and mask as they are. The system menu is emptied in both cases.
    if (flags & 5) {
        for (int32_t i = 0; i < main_menu_count(*bar); ++i)
            bar->menus[static_cast<size_t>(i)].greyed = true;
        bar->system_grey_mask = ~0u;
    }
    bar->system_menu_empty = true;
    show(bar, false);
    if (bar->installed)
        host::desktop()->set_frame_closable(false);
}

void OSRestoreMenuBar(MenuBar* bar, MenuBarState* state, int32_t flags)
{
    if (!bar || !state)
        return;
    // In -1 every bit is set, bit 0 included, so it needs its own test. Flags 6 restore, flags 1
    // skip the restoring and only release the state.
    if (flags == -1 || !(flags & 1)) {
        for (int32_t i = 0; i < main_menu_count(*bar); ++i) {
            Menu& menu = bar->menus[static_cast<size_t>(i)];
            Tag* end = state->enabled + state->enabled_count;
            // A menu whose tag is not in the saved list becomes grey, even one inserted after the
            // state was saved.
            menu.greyed = std::find(state->enabled, end, menu.tag) == end;
        }
        bar->system_grey_mask = state->system_mask;
        bar->system_menu_empty = false;
        show(bar, false);
        // Asked only after the mask and the empty flag are back, because frame_close_allowed reads
        // both, from the bar in app_record().
        if (bar->installed)
            host::desktop()->set_frame_closable(frame_close_allowed());
    }
    // Reached even when nothing was restored; the caller must not use such a state again.
    if (state->allocated_here)
        delete state;
}

bool menu_command_enabled(const MenuBar* bar, uint16_t command)
{
    for (const Menu& menu : bar->menus)
        for (const MenuItem& item : menu.items)
            if (item.command == command)
                return item.enabled && !menu.greyed;
    return true; // a base shortcut with no item
}

bool frame_close_allowed()
{
    const MenuBar* bar = app_record().menu_bar;
    // Without a bar nothing forbids closing. Otherwise the system menu must not be emptied and bit
    // 6 of the mask, value 64, must be clear.
    return !bar || (!bar->system_menu_empty && !(bar->system_grey_mask & system_close_bit));
}

host::MenuView menu_view(const MenuBar& bar)
{
    host::MenuView view;
    // Only main menus get a place at the top. A hierarchical menu appears through the items that
    // open it, with a separate copy for each of them.
    for (int32_t i = 0; i < main_menu_count(bar); ++i)
        view.menus.push_back(view_of(bar.menus[static_cast<size_t>(i)], bar, &view, 0));
    return view;
}

} // namespace velto
