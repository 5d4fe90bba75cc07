/*
 * Drives a text editor that needs no window: keys, typed characters and clicks go in, and text,
 * caret, selection and the modified flag are read back. The tests build on state left by earlier
 * steps, so the order of calls within a test matters. Clicking and wrapping take a measuring
 * function, here a fixed width per character, which makes positions easy to compute.
 */
#include "platform/graphics/edit_field.h"

#include <gtest/gtest.h>

namespace velto {
namespace {

// Every character 7 pixels wide, as a 12-pixel monospaced face.
int32_t seven_each(std::string_view text)
{
    return static_cast<int32_t>(text.size()) * 7;
}

TEST(EditField, TypesDeletesAndMovesAsTheFrameworkTellsIt)
{
    // The limit is eight characters: "Goss" plus four digits fills it, and a fifth digit is
    // refused.
    EditField field(8);
    field.set_text("Rossi");
    EXPECT_FALSE(field.modified());
    EXPECT_TRUE(field.key(edit_key_home, false));
    EXPECT_TRUE(field.type('G'));
    EXPECT_EQ(field.text(), "GRossi");
    EXPECT_TRUE(field.modified());

    field.set_modified(false);
    EXPECT_TRUE(field.key(edit_key_delete, false)); // the character after the caret
    EXPECT_EQ(field.text(), "Gossi");
    EXPECT_TRUE(field.modified());

    field.key(edit_key_end, false);
    field.delete_backward();
    EXPECT_EQ(field.text(), "Goss");
    EXPECT_FALSE(field.key(13, false)); // Return is the form's, never the control's
    EXPECT_TRUE(field.type('1') && field.type('2') && field.type('3') && field.type('4'));
    EXPECT_FALSE(field.type('5')); // beyond the limit nothing changes
    EXPECT_EQ(field.text(), "Goss1234");
}

TEST(EditField, DeleteAtTheEndChangesNothing)
{
    EditField field;
    field.set_text("IVA");
    // No End key is needed first, because set_text leaves the caret after the last character.
    field.key(edit_key_delete, false);
    EXPECT_EQ(field.text(), "IVA");
    EXPECT_FALSE(field.modified());
}

TEST(EditField, SelectsCutsAndCopies)
{
    EditField field;
    field.set_text("Via Roma 12");
    // The end position is exclusive: characters 4 to 7 are selected.
    field.select(4, 8);
    EXPECT_EQ(field.selected(), "Roma");
    EXPECT_EQ(field.copy(), "Roma");
    EXPECT_EQ(field.text(), "Via Roma 12");
    EXPECT_EQ(field.cut(), "Roma");
    EXPECT_EQ(field.text(), "Via  12");
    // After a cut the caret stands where the selection began, so the two extending moves below
    // start at 4 and cover " 1".
    EXPECT_EQ(field.caret(), 4);
    EXPECT_TRUE(field.modified());

    field.key(edit_key_right, true);
    field.key(edit_key_right, true);
    EXPECT_EQ(field.selected(), " 1");
    field.type('X'); // typing replaces the selection
    EXPECT_EQ(field.text(), "Via X2");
    field.select_all();
    field.key(edit_key_left, false); // collapses to the selection's start
    EXPECT_EQ(field.caret(), 0);
    EXPECT_EQ(field.selected(), "");
}

TEST(EditField, ClicksLandOnTheNearestCharacterAndShiftExtends)
{
    EditField field;
    field.set_text("Milano");
    // The second character spans 7 to 14 with its middle at 10.5, so 10 falls before it and 11
    // after it. A click at 200, past the text's width of 42, goes to the end, and extending keeps
    // the anchor at 2.
    field.click(10, false, seven_each); // past the middle of the second character
    EXPECT_EQ(field.caret(), 1);
    field.click(11, false, seven_each);
    EXPECT_EQ(field.caret(), 2);
    field.click(200, true, seven_each);
    EXPECT_EQ(field.selected(), "lano");
}

TEST(EditField, APasswordShowsMarksAndGivesNothingAway)
{
    EditField field(16, '*');
    field.set_text("segreto");
    EXPECT_EQ(field.shown(), "*******");
    field.select_all();
    EXPECT_EQ(field.copy(), "");
    // Cutting from a password yields nothing and must also leave the text in place.
    EXPECT_EQ(field.cut(), "");
    EXPECT_EQ(field.text(), "segreto");
}

TEST(EditField, LongTextWrapsAtBlanks)
{
    EditField field;
    field.set_text("Fattura di vendita n. 12");
    std::vector<EditLine> lines = field.lines(70, seven_each); // ten characters a line
    ASSERT_EQ(lines.size(), 3u);
    // This line has eleven characters although ten fit: the blank at the break stays with the line
    // it ends and may overhang, so the lines together cover the whole text.
    EXPECT_EQ(field.text().substr(lines[0].start, lines[0].length), "Fattura di ");
    EXPECT_EQ(field.text().substr(lines[1].start, lines[1].length), "vendita n. ");
    EXPECT_EQ(field.text().substr(lines[2].start, lines[2].length), "12");
    EXPECT_EQ(EditField().lines(70, seven_each).size(), 1u); // an empty field still has its line
}

} // namespace
} // namespace velto
