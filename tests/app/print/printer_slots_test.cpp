// The printer slots of the settings and the direct-printer models they name.
#include "app/print/printer_slots.h"
#include "app/shell/settings.h"
#include "records/record_support.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

TEST(PrinterSlots, TheLinesWordGivesThePageLength)
{
    // Words 1 to 6 and 9 come back as their own code with a fixed page length. The other two give
    // code 7, with the length taken from the word with its sign turned: -40 means 40 lines, and 0
    // means 0.
    struct Case
    {
        int16_t word;
        int32_t code, lines;
    } cases[] = {{1, 1, 24}, {2, 2, 33}, {3, 3, 36}, {4, 4, 48},  {5, 5, 66},
                 {6, 6, 72}, {9, 9, 66}, {0, 7, 0},  {-40, 7, 40}};
    for (const Case& c : cases) {
        // No case expects -1, so a call that leaves the length unset fails.
        int32_t lines = -1;
        EXPECT_EQ(lines_per_page_code(c.word, &lines), c.code) << c.word;
        EXPECT_EQ(lines, c.lines) << c.word;
    }
}

TEST(PrinterSlots, OnlyWidthTwoIsWide)
{
    PrintSlot slot{};
    // Code 3 falls back to 80 columns like 0 and 1, so a larger code does not mean a wider slot.
    for (auto [width, columns] : {std::pair{0, 80}, {1, 80}, {2, 132}, {3, 80}}) {
        set_member(slot, &PrintSlot::width_code, PrintSlot::WidthCode(width));
        EXPECT_EQ(slot_columns(slot), columns) << width;
    }
}

TEST(PrinterSlots, ASlotIsNamedByItsPrinter)
{
    load_printer_defs();
    ASSERT_FALSE(printer_defs().empty()); // the program brings one model of its own
    PrintSlot slot{};
    set_member(slot, &PrintSlot::kind, PrintSlot::Kind::system_printer);
    EXPECT_EQ(printer_slot_name(slot), "Standard");
    set_member(slot, &PrintSlot::kind, PrintSlot::Kind{2});
    set_member(slot, &PrintSlot::definition_key, printer_defs().front().key);
    EXPECT_EQ(printer_slot_name(slot), printer_defs().front().name);
    // A key that no model has gives the general name instead of an empty one.
    set_member(slot, &PrintSlot::definition_key, int32_t{12345});
    EXPECT_EQ(printer_slot_name(slot), "Diretta");
    EXPECT_EQ(find_printer_def(12345), -1);
    // Positions count from 1, so the first model is at 1 and -1 is left to mean not found.
    EXPECT_EQ(find_printer_def(printer_defs().front().key), 1);
    EXPECT_EQ(get_printer_def_key(1), printer_defs().front().key);
    // A position past the end gives key 1, not an error.
    EXPECT_EQ(get_printer_def_key(99), 1);
    // A slot number outside the range, below or above, becomes slot 1, while 4 is still accepted
    // as it is.
    EXPECT_EQ(valid_slot(0), 1);
    EXPECT_EQ(valid_slot(5), 1);
    EXPECT_EQ(valid_slot(4), 4);
}

TEST(PrinterSlots, ADefinitionKeepsItsBytes)
{
    DirectPrinterDef def;
    def.key = 0x01020304;
    def.extra = 7;
    def.name = "Modello di prova";
    def.control[0] = 27;
    // A byte with its high bit set has to come back unchanged too.
    def.control[227] = 0xFF;
    std::vector<uint8_t> bytes = write_direct_printer_def(def);
    ASSERT_EQ(bytes.size(), direct_printer_def_size);
    EXPECT_EQ(bytes[0], 0x04); // little-endian key first
    DirectPrinterDef back;
    ASSERT_EQ(read_direct_printer_def(bytes, &back), 0);
    EXPECT_EQ(back.key, def.key);
    EXPECT_EQ(back.name, def.name);
    EXPECT_EQ(back.control, def.control);
    // One byte less than the fixed size is enough for the reader to refuse the definition as
    // damaged.
    bytes.pop_back();
    EXPECT_EQ(read_direct_printer_def(bytes, &back), GEN_ERR_DAMAGED);
}

} // namespace
} // namespace velto
