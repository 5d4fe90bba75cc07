/*
 * Draws Code 39 text as filled rectangles in the painter's pen colour and computes the width it
 * takes. Both functions count the same fixed number of modules per character, so a measured width
 * agrees with the drawing. No '*' start or stop character is added: the text must carry its own.
 */
#include "platform/host/qt/code39.h"

#include <array>
#include <cstring>

namespace velto::host {

namespace {

// A character's position here is its index in elements, so the two tables must change together.
constexpr std::string_view alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+%";

// Bar, gap, bar ... of each character of the alphabet; w is wide.
constexpr std::array<const char*, 44> elements = {
    "nnnwwnwnn", "wnnwnnnnw", "nnwwnnnnw", "wnwwnnnnn", "nnnwwnnnw", "wnnwwnnnn", "nnwwwnnnn", "nnnwnnwnw",
    "wnnwnnwnn", "nnwwnnwnn", "wnnnnwnnw", "nnwnnwnnw", "wnwnnwnnn", "nnnnwwnnw", "wnnnwwnnn", "nnwnwwnnn",
    "nnnnnwwnw", "wnnnnwwnn", "nnwnnwwnn", "nnnnwwwnn", "wnnnnnnww", "nnwnnnnww", "wnwnnnnwn", "nnnnwnnww",
    "wnnnwnnwn", "nnwnwnnwn", "nnnnnnwww", "wnnnnnwwn", "nnwnnnwwn", "nnnnwnwwn", "wwnnnnnnw", "nwwnnnnnw",
    "wwwnnnnnn", "nwnnwnnnw", "wwnnwnnnn", "nwwnwnnnn", "nwnnnnwnw", "wwnnnnwnn", "nwwnnnwnn", "nwnnwnwnn",
    "nwnwnwnnn", "nwnwnnnwn", "nwnnnwnwn", "nnnwnwnwn",
};

constexpr int wide = 3;
// Six narrow elements, three wide ones and the gap after the character: 6 + 9 + 1 = 16 modules.
constexpr int character_units = 6 + 3 * wide + 1;

const char* elements_of(char c)
{
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 32);
    size_t at = alphabet.find(c);
    return at == std::string_view::npos ? nullptr : elements[at];
}

} // namespace

int code39_width(std::string_view text, int module)
{
    // "*A*" at module 2 takes 3 * 16 * 2 = 96 pixels, including the gap after the last character.
    return static_cast<int>(text.size()) * character_units * module;
}

void draw_code39(QPainter& painter, std::string_view text, QPoint top_left, int module, int height)
{
    int x = top_left.x();
    for (char c : text) {
        const char* code = elements_of(c);
        // A character outside the alphabet has no code: nothing is drawn, but x still advances by
        // 16 modules.
        for (int i = 0; code && i < 9; ++i) {
            int width = (code[i] == 'w' ? wide : 1) * module;
            // Even elements are bars; odd ones are gaps and only move x.
            if (i % 2 == 0)
                painter.fillRect(x, top_left.y(), width, height, painter.pen().color());
            x += width;
        }
        x += code ? module : character_units * module;
    }
}

} // namespace velto::host
