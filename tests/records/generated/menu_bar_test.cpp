// The program's compiled menus, read back by the menu manager as the shell
// builds its menu bar.
#include "platform/core/text.h"
#include "platform/shell/menu.h"
#include "platform/shell/menu_resource.h"
#include "platform/shell/resources.h"
#include "resources/program_resources.h"
#include "resources/shell/menus.h"

#include <gtest/gtest.h>
#include <set>

namespace velto {
namespace {

using namespace velto::literals;

struct CompiledMenus : ::testing::Test
{
    // Runs once before the first test of the suite, since the resources serve all of them; the bar
    // is made anew for each test, so menus inserted by one are not seen by the next.
    static void SetUpTestSuite() { register_program_resources(); }
    void SetUp() override { bar = OSNewMenuBar(100); }
    void TearDown() override { OSDisposeMenuBar(bar); }
    static void handler(Tag, Tag, uint16_t, uint16_t) {}

    // Inserts a compiled menu by its number and returns it as it stands in the bar. The check is
    // an EXPECT because ASSERT returns without a value and does not compile in a function that
    // returns a reference.
    const Menu& insert(int32_t number, int64_t position = 0)
    {
        EXPECT_EQ(OSInsertMenu(bar, nullptr, handler, static_cast<uint32_t>(number), position), 0) << number;
        // Position -1 adds a submenu, read back as the last of all the menus. Any other menu is
        // read as the last main one, which relies on main menus standing before the submenus: with
        // 3 menus, 1 of them hierarchical, that is index 1.
        return bar->menus[static_cast<size_t>(position == -1 ? bar->menus.size() - 1 : main_count() - 1)];
    }
    size_t main_count() const { return bar->menus.size() - bar->hierarchical_count; }
    // Finds an item by its tag in whichever menu holds it, or gives nullptr when the bar has none.
    const MenuItem* item(Tag tag) const
    {
        uint16_t command = 0;
        int32_t place = OSFindMenuItem(bar, tag, &command);
        if (place < 0)
            return nullptr;
        // The place packs two indexes, the menu in the high half and the item in the low:
        // 0x00010003 is item 3 of menu 1. The sign is tested first, as a negative result is no
        // place.
        return &bar->menus[static_cast<size_t>(place >> 16)].items[static_cast<size_t>(place & 0xFFFF)];
    }

    MenuBar* bar = nullptr;
};

TEST_F(CompiledMenus, TheArchiveMenuCarriesItsTagsShortcutsAndSeparator)
{
    const Menu& archive = insert(menu::archive);
    EXPECT_EQ(archive.tag, menu::tag::ARCH);
    EXPECT_EQ(archive.title, "&Archivio");
    EXPECT_EQ(archive.base_command, menu::archive);
    ASSERT_EQ(archive.items.size(), 7u);
    EXPECT_EQ(archive.items[0].tag, menu::item::APRI);
    // The shortcut stays in the label after a tab, while its letter is also kept apart as the key.
    // An item without one has key 0.
    EXPECT_EQ(archive.items[0].label, "Apri...\tCtrl+O");
    EXPECT_EQ(archive.items[0].shortcut_key, 'O');
    EXPECT_EQ(archive.items[1].tag, menu::item::CRAR);
    EXPECT_EQ(archive.items[1].label, "Nuovo archivio...");
    EXPECT_EQ(archive.items[1].shortcut_key, 0);
    // A separator takes up an index like any item, so the entry after it is number 3.
    EXPECT_EQ(archive.items[2].tag, separator_tag);
    EXPECT_EQ(archive.items[3].label, "S&chede Clienti-Fornitori\tCtrl+E");
}

TEST_F(CompiledMenus, AccentsSurviveTheTemplateAndTheItemList)
{
    insert(menu::maintenance);
    insert(menu::prints);
    ASSERT_NE(item(menu::item::JOUR), nullptr);
    EXPECT_EQ(item(menu::item::JOUR)->label, "Giornale delle Attività..."_w);
    OSAddMenuItemsFromResource(bar, Tag(), menu::list::accounting_prints_item);
    ASSERT_NE(item(menu::item::HPRC), nullptr);
    EXPECT_EQ(item(menu::item::HPRC)->label, "Contabilità"_w);
}

// A placeholder holds an empty menu's place and is dropped; lists then fill it
// with ids after the menu's number, clear of the next menu's.
TEST_F(CompiledMenus, ItemListsFillAnEmptyMenuAfterItsNumber)
{
    const Menu& prints = insert(menu::prints);
    EXPECT_TRUE(prints.items.empty());
    OSAddMenuItemsFromResource(bar, Tag(), menu::list::warehouse_archive_prints);
    OSAddMenuItemsFromResource(bar, Tag(), menu::list::accounting_print_list);
    // The count is of both lists together, separators included, so it changes when either list
    // does.
    ASSERT_EQ(bar->menus[0].items.size(), 20u);
    EXPECT_EQ(bar->menus[0].items[0].tag, menu::item::ARMG);
    EXPECT_EQ(bar->menus[0].items[0].command, menu::prints + 1);
    EXPECT_EQ(bar->menus[0].items[3].tag, separator_tag);
    // Looks at the last item alone, which covers the others as long as ids rise with their place.
    EXPECT_LT(bar->menus[0].items.back().command, menu::procedures);
}

TEST_F(CompiledMenus, AModuleItemOpensItsSubmenu)
{
    insert(menu::modules);
    insert(menu::users, -1);
    const MenuItem* users = item(menu::item::HUTE);
    ASSERT_NE(users, nullptr);
    // The item's command carries the number of the menu it opens, raised by a fixed base; that is
    // the link between the two.
    EXPECT_EQ(users->command, submenu_command_base + menu::users);
    host::MenuView view = menu_view(*bar);
    // Two menus were inserted but only the modules stand in the bar itself; the users' menu has to
    // appear among the submenus.
    ASSERT_EQ(view.menus.size(), 1u);
    EXPECT_FALSE(view.submenus.empty());
}

TEST_F(CompiledMenus, EditsNameTheirListsAndSubmenus)
{
    const ProgramResource* resource = OSLoadResource(Tag("MDES"), menu::edit::tables, nullptr);
    ASSERT_NE(resource, nullptr);
    auto entries = read_menu_edits(resource->bytes);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 5u);
    const MenuDescEntry& first = (*entries)[0];
    EXPECT_EQ(first.test, 2);
    EXPECT_EQ(first.mask1, 1u);
    EXPECT_EQ(first.action, MenuDescEntry::add_item_list);
    EXPECT_EQ(first.resource, menu::list::accounting_tables_item);
    // For a submenu the entry names three things: the menu to load, the item it hangs from and the
    // tag it goes by.
    const MenuDescEntry& submenu = (*entries)[1];
    EXPECT_EQ(submenu.action, MenuDescEntry::add_submenu);
    EXPECT_EQ(submenu.resource, menu::accounting_tables);
    EXPECT_EQ(submenu.item, menu::item::HTAC);
    EXPECT_EQ(submenu.submenu, menu::tag::TABC);
    EXPECT_EQ((*entries)[3].test, 0);
}

// Both help menus and every list that may fill a menu fit below the next one.
TEST_F(CompiledMenus, TheWholeBarKeepsItsCommandsApart)
{
    for (int32_t number : {menu::archive, menu::editing, menu::prints, menu::procedures, menu::tables,
                           menu::maintenance, menu::help, menu::bellarco})
        insert(number);
    for (int32_t list :
         {menu::list::accounting_archives, menu::list::warehouse_archives, menu::list::archive_end,
          menu::list::warehouse_archive_prints, menu::list::accounting_prints_item,
          menu::list::warehouse_prints_item, menu::list::register_heading,
          menu::list::accounting_procedures_item, menu::list::warehouse_procedures_item,
          menu::list::procedure_end, menu::list::accounting_tables_item, menu::list::table_end,
          menu::list::index_rebuild, menu::list::orders_import, menu::list::about})
        OSAddMenuItemsFromResource(bar, Tag(), list);
    // A set drops repeats, so it is smaller than the count as soon as two items share a command:
    // 5, 6, 6 give 2 commands for 3 items. Separators are counted too and so need ids of their
    // own.
    std::set<uint16_t> commands;
    size_t items = 0;
    for (const Menu& menu : bar->menus)
        for (const MenuItem& entry : menu.items) {
            commands.insert(entry.command);
            ++items;
        }
    EXPECT_EQ(commands.size(), items);
    // From tag to command and back: a command shared with an earlier item could return that item's
    // tag instead.
    EXPECT_EQ(OSFindMenuCommand(bar, item(menu::item::QUIT)->command), menu::item::QUIT);
}

} // namespace
} // namespace velto
