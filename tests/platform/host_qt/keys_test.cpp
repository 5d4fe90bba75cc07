// Keys as the keyboard gives them to the shell: the left Alt key counts as the
// right one, a character typed with AltGr alone arrives as its byte, and AltGr
// with a key that types alike with it (the keypad's, an arrow) is not Ctrl.

#include "platform/graphics/cursors.h"
#include "platform/host/qt/qt_desktop.h"
#include "platform/shell/app.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace velto {
namespace {

KeyChar typed(int key, Qt::KeyboardModifiers held, const QString& text)
{
    KeyChar out;
    EXPECT_TRUE(translate_key(host::key_press(QKeyEvent(QEvent::KeyPress, key, held, text)), &out));
    return out;
}

TEST(QtKeys, LeftAltCountsAsTheRightOneAndAltGrCharactersComePlain)
{
    KeyChar close = typed(Qt::Key_W, Qt::AltModifier, "w");
    EXPECT_EQ(close.character, 'w');
    EXPECT_TRUE(close.modifiers & host::mod_alt_graph) << "Alt+W is the close key";
    KeyChar up = typed(Qt::Key_Up, Qt::AltModifier, "");
    EXPECT_EQ(up.character, 30);
    EXPECT_TRUE(up.modifiers & host::mod_alt_graph);
    KeyChar euro = typed(Qt::Key_E, Qt::GroupSwitchModifier, QString(QChar(0x20AC)));
    EXPECT_EQ(euro.character, 0x80);
    EXPECT_EQ(euro.modifiers, 0);
    KeyChar keypad = typed(Qt::Key_Asterisk, Qt::GroupSwitchModifier | Qt::KeypadModifier, "*");
    EXPECT_EQ(keypad.character, '*');
    EXPECT_TRUE(keypad.modifiers & modifier_right_alt)
        << "the keypad types alike with AltGr: AltGr+* is a key";
    EXPECT_NE(typed(Qt::Key_Up, Qt::GroupSwitchModifier, "").modifiers,
              typed(Qt::Key_Up, Qt::ControlModifier, "").modifiers);
    KeyChar accent = typed(Qt::Key_Egrave, Qt::NoModifier, QString(QChar(0xE8)));
    EXPECT_EQ(accent.character, 0xE8);
    EXPECT_EQ(accent.modifiers, 0);
}

} // namespace
} // namespace velto
