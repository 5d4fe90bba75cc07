// What the resource compiler writes for windows, forms and grids, read back
// by the readers the program opens them with.
#include "cards.h"
#include "lender_texts.h"
#include "platform/core/text.h"
#include "platform/shell/window_table.h"
#include "resources/archive_windows.h"
#include "resources/test_resources.h"
#include "ui/forms/form_resources.h"
#include "ui/grid/grid_item.h"
#include "ui/grid/layout.h"
#include "ui/items/button_group.h"
#include "ui/items/popup.h"

#include <cstring>
#include <gtest/gtest.h>

namespace velto {
namespace {

class CompiledForms : public ::testing::Test
{
protected:
    void SetUp() override { register_test_resources(); }

    static int16_t word_at(std::span<const uint8_t> bytes, size_t at)
    {
        int16_t value = 0;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    }
};

TEST_F(CompiledForms, NamesStandForTheNumbers)
{
    EXPECT_EQ(grid::lender_page, 4511);
    EXPECT_EQ(form::bank_card, 4511);
    EXPECT_EQ(window::foreign_bank_card, 4512);
    EXPECT_EQ(controls::bank_modes, 4511);
    EXPECT_EQ(member::banks, 4);
    EXPECT_EQ(LenderPage::town, 3); // Tab order is field order
    EXPECT_EQ(LenderPage::tags::kind, Tag("BAKI"));
    static_assert(std::is_same_v<LenderPage::Buffer, Lender>);
    EXPECT_EQ(item::bank_card::fm01, Tag("FM01"));
    EXPECT_EQ(item::bank_card::ok, Tag("__OK"));
    EXPECT_EQ(item::bank_card::fm01_slot, 0);
    EXPECT_EQ(item::bank_card::record_size, 8); // room for the grid's pointer
}

// Labels in one column and values aligned after the longest, the groups framed.
TEST_F(CompiledForms, APageGridIsLaidOutInColumnsAndGroups)
{
    auto layout = GRLoadLayout(grid::lender_page);
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->cells.size(), 7u);
    EXPECT_EQ(layout->record_length, sizeof(Lender));
    EXPECT_EQ(layout->fields[LenderPage::town - 1].offset, offsetof(Lender, town));
    const std::vector<GridCell>& c = layout->cells;
    for (int first : {0, 2, 4, 6}) {
        EXPECT_EQ(c[first].field_x, c[0].field_x) << "the value of cell " << first;
        EXPECT_EQ(c[first].label_x, c[2].label_x) << "the label of cell " << first;
    }
    EXPECT_GT(c[1].label_x, c[0].field_x + 7 * 6); // after the code
    EXPECT_EQ(layout->label_of(c[2]), utf8_to_cp1252("Località"));
    EXPECT_EQ(c[0].label_y, c[1].label_y);
    EXPECT_GT(c[2].label_y, c[0].label_y);
    for (const GridCell& cell : c)
        EXPECT_TRUE(cell.has(cell_in_pixels));
    ASSERT_EQ(layout->decorations.size(), 2u);
    EXPECT_EQ(layout->decorations[0].box.title, "Sede");
    EXPECT_EQ(layout->decorations[1].box.title, "Classificazione");
    EXPECT_LT(layout->decorations[0].rect.top, c[2].label_y);
    EXPECT_GT(layout->decorations[0].rect.bottom, c[3].field_y + 14);
    EXPECT_LT(layout->decorations[0].rect.bottom, layout->decorations[1].rect.top);
}

// Rows are a pixel apart; a label with values right over and under it would
// look like a greyed field, so its row stands further from both.
TEST_F(CompiledForms, ALabelBetweenTheValuesOfTheRowsRoundItGetsAir)
{
    auto layout = GRLoadLayout(grid::lender_address_page);
    ASSERT_TRUE(layout);
    const std::vector<GridCell>& c = layout->cells;
    ASSERT_EQ(c.size(), 5u);
    constexpr int pitch = 17, air = 4;
    EXPECT_GT(c[2].label_x, c[1].field_x) << "the town's label follows the code";
    EXPECT_EQ(c[1].label_y - c[0].label_y, pitch + air);
    EXPECT_EQ(c[3].label_y - c[1].label_y, pitch + air);
    EXPECT_EQ(c[4].label_y - c[3].label_y, pitch) << "the rows beyond keep their pitch";

    auto plain = GRLoadLayout(grid::lender_page);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->cells[6].label_y - plain->cells[4].label_y, pitch) << "no label between two values";
}

// Fields a record's page only shows follow the record in the page's buffer,
// which the card copies by tag: the record's part stays where the record has it.
TEST_F(CompiledForms, ShownFieldsFollowTheRecordOnItsPage)
{
    static_assert(std::is_base_of_v<Lender, LenderGroupPage::Buffer>);
    auto layout = GRLoadLayout(grid::lender_group_page);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->record_length, sizeof(Lender) + 36);
    EXPECT_EQ(layout->fields[LenderGroupPage::group_code - 1].offset, offsetof(Lender, group_code));
    EXPECT_EQ(layout->fields[LenderGroupPage::group_name - 1].offset, sizeof(Lender));
    EXPECT_EQ(LenderGroupPage::tags::group_name, Tag("GBNM"));
    LenderGroupPage::Buffer page{};
    page.group_name.assign_cut("Banche popolari");
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&page) + sizeof(Lender), "Banche popolari", 15), 0);
}

TEST_F(CompiledForms, APageFromARecordTakesTheFieldsItNames)
{
    using Buffer = LenderNotePage::Buffer;
    static_assert(!std::is_base_of_v<Lender, Buffer>);
    static_assert(std::is_same_v<decltype(Buffer::code), decltype(Lender::code)>);
    static_assert(std::is_same_v<decltype(Buffer::place), decltype(Lender::town)>);
    static_assert(std::is_same_v<decltype(Buffer::kind), BankKind>);
    static_assert(offsetof(Buffer, note) == 0 && sizeof(Buffer) == 16 + 30 + 2 + 6 + 1);
    EXPECT_EQ(LenderNotePage::tags::place, Tag("BALO"));
    EXPECT_EQ(LenderNotePage::tags::kind, Tag("BAKI"));
    EXPECT_EQ(LenderNotePage::tags::checked, Tag("LNCK"));
    EXPECT_EQ(Buffer::info[0].caption, "Note");
    EXPECT_EQ(Buffer::info[1].caption, "Comune");

    // The choice is shown through the record's code list, as on the record's own page.
    auto own = GRLoadLayout(grid::lender_page);
    auto layout = GRLoadLayout(grid::lender_note_page);
    ASSERT_TRUE(own && layout);
    size_t kind = LenderNotePage::kind - 1;
    EXPECT_EQ(layout->fields[kind].type_word, uint16_t(FieldType::coded_number));
    EXPECT_EQ(layout->formats[kind], own->formats[LenderPage::kind - 1]);
    EXPECT_EQ(layout->fields[LenderNotePage::code - 1].offset, offsetof(Buffer, code));
}

// A look-up and a code list are shown through rules of the pool, whose
// offsets are the high halves of the format words.
TEST_F(CompiledForms, CodedFieldsPointIntoThePool)
{
    auto layout = GRLoadLayout(grid::lender_page);
    ASSERT_TRUE(layout);
    std::span<const uint8_t> pool = program_resource_bytes(Tag("pool"), 0);
    ASSERT_FALSE(pool.empty());

    size_t group = LenderPage::group_code - 1, kind = LenderPage::kind - 1;
    EXPECT_EQ(layout->fields[group].type_word, uint16_t(FieldType::coded_text));
    EXPECT_EQ(layout->fields[kind].type_word, uint16_t(FieldType::coded_number));
    size_t lookup = layout->formats[group] >> 16, list = layout->formats[kind] >> 16;
    ASSERT_GT(lookup, 0u);
    ASSERT_LT(lookup + 18, pool.size() + 1);
    EXPECT_EQ(word_at(pool, lookup), 1);
    EXPECT_EQ(word_at(pool, lookup + 2), -2090); // its own refusal
    EXPECT_EQ(word_at(pool, lookup + 4), 1);
    uint32_t archive = 0, key = 0, shown = 0;
    std::memcpy(&archive, pool.data() + lookup + 6, 4);
    std::memcpy(&key, pool.data() + lookup + 10, 4);
    std::memcpy(&shown, pool.data() + lookup + 14, 4);
    EXPECT_EQ(Tag(archive), Tag("DBGB"));
    EXPECT_EQ(key, 1u);
    EXPECT_EQ(Tag(shown), Tag("GBDE"));
    EXPECT_EQ(layout->cells[group].help_kind, HelpKind::archive);

    ASSERT_GT(list, 0u);
    EXPECT_EQ(word_at(pool, list), 2);
    EXPECT_EQ(word_at(pool, list + 2), -2014);
    EXPECT_EQ(word_at(pool, list + 4), code_list::BankKind);
    EXPECT_EQ(layout->formats[kind] & 0xFF, 9u); // "Nazionale"
    // The choice drops its entries from a list button; the look-up is typed and found with Ctrl+D.
    EXPECT_TRUE(layout->cells[kind].has(cell_list_button));
    EXPECT_FALSE(layout->cells[group].has(cell_list_button));
}

// The cell names the pseudo-archive of open items and where the code comes from, the list ended
// by a word of all ones and its help after it; offset 0 would mean no help at all.
TEST_F(CompiledForms, AnOpenItemsCellListsItsSourceBeforeItsHelp)
{
    auto layout = GRLoadLayout(grid::settlement_rows);
    ASSERT_TRUE(layout);
    const GridCell* reference = nullptr;
    for (const GridCell& cell : layout->cells)
        if (cell.help_kind == HelpKind::archives)
            reference = &cell;
    ASSERT_NE(reference, nullptr);
    ASSERT_GT(reference->help_offset, 0);
    auto at = static_cast<size_t>(reference->help_offset);
    ASSERT_LE(at + 12, layout->labels.size());
    uint32_t words[3];
    std::memcpy(words, layout->labels.data() + at, sizeof words);
    EXPECT_EQ(Tag(words[0]), Tag("APIL"));
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[2], 0xFFFFFFFFu);
    EXPECT_EQ(layout->string_at(static_cast<int32_t>(at + 12)), "Ctrl+D: scegli la partita dall'elenco");
}

TEST_F(CompiledForms, TwoWindowsShareOneTemplate)
{
    WindowDesc bank, foreign;
    ASSERT_EQ(FMLoadWindowDesc(window::bank_card, &bank), 0);
    ASSERT_EQ(FMLoadWindowDesc(window::foreign_bank_card, &foreign), 0);
    EXPECT_EQ(bank.template_id, form::bank_card);
    EXPECT_EQ(foreign.template_id, form::bank_card);
    EXPECT_EQ(bank.title, "Banche");
    EXPECT_EQ(foreign.title, "Banche estere");
    EXPECT_EQ(bank.proc_offset, 12 * 4);
    EXPECT_TRUE(bank.flags & desc_proc_is_offset);
    EXPECT_EQ(foreign.rect.left, 60);
    EXPECT_EQ(foreign.rect.width(), bank.rect.width());
    EXPECT_NE(bank.attributes & attr_sizable, 0u);
    EXPECT_EQ(foreign.attributes & attr_sizable, 0u);
}

// Byte for byte as the program's own resources: the preview's window and a
// control list of two modes.
TEST_F(CompiledForms, AWindowAndAControlListAreStoredAsTheProgramKeepsThem)
{
    std::span<const uint8_t> window = program_resource_bytes(window_desc_type, window::print_preview);
    ASSERT_EQ(window.size(), 56u);
    auto long_at = [](std::span<const uint8_t> bytes, size_t at) {
        int32_t value = 0;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    };
    const int32_t expected[] = {20, 40, 550, 400, int32_t(Tag("page").value), 0x170000, 901, 1, -1, 196};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(long_at(window, 4 * i), expected[i]) << "at byte " << 4 * i;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(window.data()) + 40), "Stampa a Video");

    std::span<const uint8_t> list = program_resource_bytes(control_list_type, controls::general_fields);
    // Selective; a group of 6 words disabling ORDE, one enabling it; the end.
    constexpr uint16_t low = 'D' << 8 | 'E', high = 'O' << 8 | 'R';
    const uint16_t words[] = {1, 6, 48, 0, 0, low, high, 0xFFFF, 6, 48, 1, 0, low, high, 0xFFFF, 0};
    ASSERT_EQ(list.size(), sizeof words);
    EXPECT_EQ(std::memcmp(list.data(), words, sizeof words), 0);
}

TEST_F(CompiledForms, ATemplateHoldsItsItemsAndControls)
{
    auto form = parse_form_template(program_resource_bytes(form_template_type, form::bank_card));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->tag, Tag("PAGE"));
    EXPECT_EQ(form->record_size, item::bank_card::record_size);
    ASSERT_EQ(form->items.size(), 3u);
    const FormItem& title = form->items[0];
    const FormItem& grid = form->items[1];
    const FormItem& buttons = form->items[2];
    EXPECT_EQ(title.next, 2);
    EXPECT_EQ(buttons.next, 0);
    EXPECT_EQ(grid.type, item_grid);
    EXPECT_EQ(grid.tag, item::bank_card::fm01);
    EXPECT_GE(grid.template_rect.top, title.template_rect.bottom);

    auto layout = GRLoadLayout(grid::lender_page);
    ASSERT_TRUE(layout);
    EXPECT_EQ(grid.template_rect.width(), layout->outer_rect.width());
    std::span<const uint8_t> data(form->type_data);
    EXPECT_EQ(word_at(data, grid.data_offset + grid_item_data::layout_id), grid::lender_page);
    EXPECT_EQ(word_at(data, grid.data_offset + grid_item_data::flags), int16_t(grid_item_data_bound));

    // The bar stands in the bottom-right corner, whatever the window's size.
    EXPECT_EQ(buttons.type, item_buttons);
    EXPECT_LT(buttons.template_rect.left, 0);
    EXPECT_LT(buttons.template_rect.top, 0);
    EXPECT_LE(buttons.template_rect.right, 0);
    EXPECT_LE(buttons.template_rect.bottom, 0);
    EXPECT_EQ(word_at(data, buttons.data_offset), 2);
    size_t text_at = static_cast<size_t>(word_at(data, buttons.data_offset + button_header_size + 28));
    EXPECT_STREQ(reinterpret_cast<const char*>(data.data() + text_at), "Registra");
    EXPECT_EQ(word_at(data, buttons.data_offset + button_header_size + 26), 13);
    EXPECT_EQ(word_at(data, buttons.data_offset + button_header_size + 30 + 26), 27);

    // Control ids: the grid's, then one for each button.
    ASSERT_EQ(form->control_map.size(), 3u);
    EXPECT_EQ(form->control_map[0].item, 1);
    EXPECT_EQ(form->control_map[2].item, 2);
    EXPECT_EQ(form->control_map[2].part, 1);
    EXPECT_EQ(word_at(data, buttons.data_offset + 12), 1); // its first control id
}

// A popup shows its menu, keeps its choice in the record and applies the
// control list's group of the entry chosen.
TEST_F(CompiledForms, APopupNamesItsMenuAndItsControlList)
{
    auto form = parse_form_template(program_resource_bytes(form_template_type, form::bank_print));
    ASSERT_TRUE(form);
    ASSERT_EQ(form->items.size(), 1u);
    const FormItem& popup = form->items[0];
    EXPECT_EQ(popup.type, item_popup);
    std::span<const uint8_t> data(form->type_data);
    size_t at = static_cast<size_t>(popup.data_offset);
    EXPECT_EQ(word_at(data, at + 4), int16_t(popup_data_bound | popup_control_list));
    EXPECT_EQ(word_at(data, at + 6), item::bank_print::orde_offset);
    // Its action is where the control list's body lies in the form's own data, as stored apart too.
    std::optional<ControlList> applied =
        parse_control_list(data.subspan(static_cast<size_t>(word_at(data, at + 32))));
    std::optional<ControlList> stored = load_control_list(controls::bank_modes);
    ASSERT_TRUE(applied && stored);
    ASSERT_EQ(applied->groups.size(), stored->groups.size());
    for (size_t g = 0; g < stored->groups.size(); ++g) {
        ASSERT_EQ(applied->groups[g].size(), stored->groups[g].size());
        for (size_t r = 0; r < stored->groups[g].size(); ++r) {
            EXPECT_EQ(applied->groups[g][r].message, stored->groups[g][r].message);
            EXPECT_EQ(applied->groups[g][r].value, stored->groups[g][r].value);
            EXPECT_EQ(applied->groups[g][r].items, stored->groups[g][r].items);
        }
    }
    EXPECT_EQ(word_at(data, at + 62), 40);
    EXPECT_STREQ(reinterpret_cast<const char*>(data.data() + word_at(data, at + 64)), "Ordine");
    EXPECT_EQ(form->record_size, 10); // the choice, and the entries enabled and chosen
    ASSERT_EQ(form->control_map.size(), 1u);
}

TEST_F(CompiledForms, AControlListSwitchesItsGroups)
{
    std::optional<ControlList> list = load_control_list(controls::bank_modes);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->selective);
    ASSERT_EQ(list->groups.size(), 2u);
    ASSERT_EQ(list->groups[0].size(), 1u);
    EXPECT_EQ(list->groups[0][0].message, 48);
    EXPECT_EQ(list->groups[0][0].value, 0);
    EXPECT_EQ(list->groups[0][0].items, (std::vector<Tag>{Tag("FM01"), Tag("__OK")}));
    ASSERT_EQ(list->groups[1].size(), 2u);
    EXPECT_EQ(list->groups[1][0].value, 1);
    EXPECT_EQ(list->groups[1][1].message, 43);
}

TEST_F(CompiledForms, MembersStandAtTheirNumbers)
{
    auto table = parse_member_table(program_resource_bytes(member_table_type, 1));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->slot_count, 130); // the bank groups' card member is the last
    EXPECT_EQ(table->first_top, 1);
    EXPECT_EQ(table->free_count, 130 - 7);
    EXPECT_EQ(table->free_head, 5);
    const auto& m = table->members;
    EXPECT_EQ(m[0].id, Tag("APPL"));
    EXPECT_EQ(m[0].member_class, -1);
    EXPECT_EQ(m[0].first_child, 2);
    EXPECT_EQ(m[1].parent, 1);
    EXPECT_EQ(m[1].next, 3);
    EXPECT_EQ(m[1].first_child, member::banks);
    EXPECT_EQ(m[2].previous, 2);
    EXPECT_EQ(m[2].next, 6);
    EXPECT_EQ(m[3].parent, 2);
    EXPECT_EQ(m[3].handler_offset, 4 * 4);
    EXPECT_EQ(m[4].parent, -1); // the free slot
    EXPECT_EQ(m[5].previous, 3);
}

// One declaration makes an archive's list window on the shared list form, its
// card window and its two members under the root, with the slots the compiler gives.
TEST_F(CompiledForms, ACardDeclarationMakesItsWindowsAndMembers)
{
    EXPECT_EQ(window::dbgb_list, 4600);
    EXPECT_EQ(window::lender_group_card, 14600);
    WindowDesc list, card;
    ASSERT_EQ(FMLoadWindowDesc(window::dbgb_list, &list), 0);
    ASSERT_EQ(FMLoadWindowDesc(window::lender_group_card, &card), 0);
    EXPECT_EQ(list.template_id, form::archive_list);
    EXPECT_EQ(list.title, "Elenco dei gruppi bancari");
    EXPECT_EQ(list.tag, Tag("MXGB"));
    EXPECT_EQ(list.proc_offset, proc_slot::archive_list * 4);
    EXPECT_EQ(card.template_id, form::lender_group_card);
    EXPECT_EQ(card.title, "Gruppi bancari");
    EXPECT_EQ(card.rect.width(), 400);
    EXPECT_EQ(card.proc_offset, proc_slot::card_window * 4);

    auto table = parse_member_table(program_resource_bytes(member_table_type, 1));
    ASSERT_TRUE(table);
    const StoredMember& list_member = table->members[8 - 1];
    const StoredMember& card_member = table->members[130 - 1];
    EXPECT_EQ(list_member.id, Tag("MXGB"));
    EXPECT_EQ(list_member.parent, 1);
    EXPECT_EQ(list_member.previous, 6) << "after the root's declared children";
    EXPECT_EQ(list_member.next, 130);
    EXPECT_EQ(card_member.id, Tag("FMGB"));
    EXPECT_EQ(card_member.parent, 1);
    EXPECT_EQ(card_member.handler_offset, proc_slot::card_member * 4);
}

} // namespace
} // namespace velto
