#pragma once
// The font, pen and text colour an item draws with, put back when the guard
// goes out of scope.

#include "platform/graphics/color.h"
#include "platform/graphics/fonts.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"

namespace velto {

class FontGuard
{
public:
    explicit FontGuard(const FontSpec& font) { (void)OSPushFont(&saved_, &font); }
    ~FontGuard() { OSPopFont(&saved_); }
    FontGuard(const FontGuard&) = delete;
    FontGuard& operator=(const FontGuard&) = delete;

private:
    SavedFont saved_;
};

// A black pen of that width drawn through a standard pattern.
class PenGuard
{
public:
    PenGuard(int32_t width, Param pattern)
    {
        PenSpec spec{static_cast<int16_t>(width), 0, pattern, black};
        OSPushPenState(&pushed_, pen_from_solid_black | pen_use_width | pen_use_std_pattern, &spec);
    }
    ~PenGuard() { OSPopPenState(&pushed_); }
    PenGuard(const PenGuard&) = delete;
    PenGuard& operator=(const PenGuard&) = delete;

private:
    PushedPenState pushed_;
};

// A standard colour number; -1 keeps the current text colour.
class TextColourGuard
{
public:
    explicit TextColourGuard(int32_t colour)
    {
        OSGetTextColor(&saved_);
        if (colour >= 0) {
            Color c = std_color(colour);
            OSSetTextColor(&c);
        }
    }
    ~TextColourGuard() { OSSetTextColor(&saved_); }
    TextColourGuard(const TextColourGuard&) = delete;
    TextColourGuard& operator=(const TextColourGuard&) = delete;

private:
    Color saved_ = black;
};

} // namespace velto
