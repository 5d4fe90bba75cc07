#include "platform/shell/fake_desktop.h"
#include "platform/shell/menu.h"
#include "platform/shell/resources.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto {
namespace {

// A standard menu template: one popup and its items, texts in UTF-16.
struct TemplateWriter
{
    std::string bytes = std::string(4, '\0'); // version 0, no header
    void word(uint16_t value)
    {
        bytes.append({static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)});
    }
    void text(std::string_view ascii)
    {
        for (char c : ascii)
            word(static_cast<uint8_t>(c));
        word(0);
    }
    void item(uint16_t id, std::string_view label, bool last = false)
    {
        word(last ? 0x80 : 0);
        word(id);
        text(label);
    }
};

void register_archive_menu()
{
    TemplateWriter menu;
    menu.word(0x10 | 0x80);
    menu.text("'ARCH'&Archivio");
    menu.item(1041, "'APRI'Apri.../O");
    menu.item(1042, "'####'KillMe");
    menu.item(1043, "-");
    menu.item(1044, "'CHIU'Chiudi", true);
    register_program_resource(menu_resource_type, "M1040", menu.bytes);
}

std::vector<Tag> dispatched;

struct Menus : ::testing::Test
{
    void SetUp() override
    {
        bar = OSNewMenuBar(1000);
        dispatched.clear();
    }
    void TearDown() override { OSDisposeMenuBar(bar); }
    static void handler(Tag tag, Tag, uint16_t, uint16_t) { dispatched.push_back(tag); }
    void add(const char* title, Tag tag) { ASSERT_EQ(OSInsertMenu(bar, title, handler, tag.value, 0), 0); }
    const MenuItem& item(Tag tag)
    {
        uint16_t command = 0;
        int32_t place = OSFindMenuItem(bar, tag, &command);
        return bar->menus[static_cast<size_t>(place >> 16)].items[static_cast<size_t>(place & 0xFFFF)];
    }

    test::FakeDesktop desktop;
    MenuBar* bar = nullptr;
};

TEST_F(Menus, ResourceMenuKeepsItsIdsTagsAndSeparators)
{
    register_archive_menu();
    ASSERT_EQ(OSInsertMenu(bar, nullptr, handler, 1040, 0), 0);
    ASSERT_EQ(OSFindMenu(bar, Tag("ARCH")), 0);
    const Menu& menu = bar->menus[0];
    EXPECT_EQ(menu.title, "&Archivio");
    EXPECT_EQ(menu.base_command, 1040);
    ASSERT_EQ(menu.items.size(), 3u) << "the placeholder is dropped";
    EXPECT_EQ(menu.items[0].command, 1041);
    EXPECT_EQ(menu.items[0].label, "Apri...\tCtrl+O");
    EXPECT_EQ(menu.items[1].tag, separator_tag);
    EXPECT_EQ(OSDispatchMenuCommand(bar, 1044, 0), Tag("CHIU"));
    EXPECT_EQ(dispatched, std::vector<Tag>{Tag("CHIU")});
    EXPECT_EQ(OSInsertMenu(bar, nullptr, handler, 1099, 0), GEN_ERR_NOT_FOUND);
    EXPECT_EQ(bar->menus.size(), 1u);
}

TEST_F(Menus, AppendedItemsTakeIdsAfterTheBaseAndTheBarHoldsThirtyTwo)
{
    add("&File", Tag("FILE"));
    EXPECT_EQ(OSAppendMenuItems(bar, Tag("FILE"), {{Tag("APRI"), "Apri/O"}, {Tag("ESCI"), "Esci"}}), 1);
    EXPECT_EQ(OSAppendMenuItems(bar, Tag("NONE"), {{Tag("APRI"), "Apri"}}), 0);
    uint16_t command = 0;
    ASSERT_NE(OSFindMenuItem(bar, Tag("ESCI"), &command), -1);
    EXPECT_EQ(command, bar->menus[0].base_command + 2);
    EXPECT_EQ(OSFindMenuItem(bar, Tag("FILE"), &command), 0xFFFF);
    for (int i = 1; i < 32; ++i)
        add("Altro", Tag(static_cast<uint32_t>('M000' + i)));
    EXPECT_EQ(OSInsertMenu(bar, "Troppi", handler, Tag("OVER").value, 0), GEN_ERR_BAD_PARAM);
}

// A main menu placed before a tag that no main menu has goes after the main menus, never
// among the hierarchical ones, which would turn one of them into a main menu.
TEST_F(Menus, MainMenusStayBeforeTheHierarchicalOnes)
{
    add("&File", Tag("FILE"));
    ASSERT_EQ(OSInsertMenu(bar, "Sotto", handler, Tag("SUBM").value, -1), 0);
    ASSERT_EQ(OSInsertMenu(bar, "Altro", handler, Tag("SUB2").value, -1), 0);
    for (Tag before : {Tag("NONE"), Tag("SUB2")})
        ASSERT_EQ(OSInsertMenu(bar, "&Vista", handler, Tag("VIST").value, before.value), 0);
    ASSERT_EQ(OSInsertMenu(bar, "&Inizio", handler, Tag("INIZ").value, Tag("FILE").value), 0);
    std::vector<Tag> order;
    for (const Menu& menu : bar->menus)
        order.push_back(menu.tag);
    EXPECT_EQ(order, (std::vector<Tag>{Tag("INIZ"), Tag("FILE"), Tag("VIST"), Tag("VIST"), Tag("SUB2"),
                                       Tag("SUBM")}));
    EXPECT_EQ(bar->hierarchical_count, 2);
}

TEST_F(Menus, AMenuAttachedInsideItselfIsShownWithoutEndlessNesting)
{
    add("&File", Tag("FILE"));
    ASSERT_EQ(OSAppendMenuItems(bar, Tag("FILE"), {{Tag("GIRO"), "Giro"}}), 1);
    EXPECT_EQ(OSAttachSubmenu(bar, Tag("GIRO"), Tag("FILE")), 1);
    OSInstallMenuBar(bar, no_window);
    ASSERT_EQ(desktop.menus.menus.size(), 1u);
    EXPECT_EQ(desktop.menus.submenus.size(), max_menus);
}

TEST_F(Menus, EnableAndCheckLists)
{
    add("&Archivio", Tag("ARCH"));
    add("&Stampa", Tag("PRNT"));
    OSAppendMenuItems(bar, Tag("PRNT"), {{Tag("XOPL"), "Opzioni"}, {Tag("ANTE"), "Anteprima"}});
    OSEnableMenus(bar, 1, {Tag("ARCH"), 0, Tag("PRNT")});
    EXPECT_FALSE(bar->menus[0].greyed);
    EXPECT_TRUE(bar->menus[1].greyed);

    OSEnableMenuItems(bar, 1, {0, Tag("PRNT"), 1, Tag("ANTE")});
    EXPECT_FALSE(item(Tag("XOPL")).enabled);
    EXPECT_TRUE(item(Tag("ANTE")).enabled);

    int32_t seen = 0, wanted = 1;
    OSCheckMenuItems(bar, 0, {1, Tag("XOPL"), 4, Tag("XOPL"), &seen, 3, Tag("ANTE"), &wanted});
    EXPECT_EQ(seen, -1);
    EXPECT_TRUE(item(Tag("ANTE")).checked);
    OSCheckMenuItems(bar, 0, {2, Tag("PRNT")});
    EXPECT_FALSE(item(Tag("XOPL")).checked);
    EXPECT_FALSE(item(Tag("ANTE")).checked);
}

TEST_F(Menus, AcceleratorsPutTheBaseTableFirstAndKeepTheLimit)
{
    add("&File", Tag("FILE"));
    OSAppendMenuItems(bar, Tag("FILE"), {{Tag("APRI"), "Apri/O"}, {Tag("SALV"), "Salva/S"}});
    AcceleratorTable base{{host::Shortcut::virtual_key, 112, 900}};
    AcceleratorTable table = OSBuildAcceleratorTable(bar, 2, &base);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].command, 900);
    EXPECT_EQ(table[1].key, 'O');
    EXPECT_EQ(table[1].flags, 9);
}

TEST_F(Menus, DisablingForModalWorkRestoresWhatWasEnabled)
{
    add("&Archivio", Tag("ARCH"));
    add("&Stampa", Tag("PRNT"));
    OSEnableMenus(bar, 0, {Tag("PRNT")});
    MenuBarState* state = OSDisableMenuBar(bar, nullptr, -1);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->allocated_here);
    EXPECT_TRUE(bar->menus[0].greyed);
    OSRestoreMenuBar(bar, state, 0); // frees the state it allocated
    EXPECT_FALSE(bar->menus[0].greyed);
    EXPECT_TRUE(bar->menus[1].greyed);
    OSRestoreMenuBar(bar, OSDisableMenuBar(bar, nullptr, 6), 1); // skipped, still freed
    EXPECT_TRUE(bar->menus[0].greyed);
}

} // namespace
} // namespace velto
