#pragma once
// The current drawing port: every drawing call draws into it. A port is a
// window's canvas (or an off-screen one) with the drawing state that window
// keeps between uses: colours, pen, brush, font, clip, origins and position.
// Coordinates are logical pixels; rectangles exclude right and bottom, lines
// their last pixel.

#include "platform/core/error.h"
#include "platform/graphics/color.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "platform/host/window.h"

#include <cstdint>
#include <string_view>

namespace velto {

// A pen, brush, region, font or bitmap; 0 is none.
enum class DrawObject : uint32_t
{};
inline constexpr DrawObject no_object{};
// Stands in for a region that covers any window.
inline constexpr intptr_t whole_plane = -1;

// A window's drawing state is its device context; each window has one of its own.
enum class DeviceContext : uint32_t
{};
inline constexpr DeviceContext no_dc{};

struct PortRecord
{
    WindowId window = no_window;
    DeviceContext dc = no_dc;
    int32_t acquired = 0;
};

// ---- Port -----------------------------------------------------------------
void OSSetWindowPort(WindowId window, PortRecord* record);
void OSReleaseWindowPort(PortRecord* record);
void OSSavePort(PortRecord* record);
void OSRestorePort(const PortRecord* record);
void OSSetPort(WindowId window, DeviceContext dc);
int32_t OSSavePortAndDC(PortRecord* record);
WindowId current_port_window();
// Makes the window the port and answers the one it replaces: the window table's port switch.
WindowId switch_port(WindowId window);
void OSGetPortOrigin(Point* point);
// The mouse in the port window's client coordinates plus the window origin.
void OSGetMouse(Point* point);
void OSGetScreenRect(Rect* rect);
void OSDeleteObject(DrawObject object);

enum class DrawCounter : uint8_t
{
    device_contexts,
    saved_states,
    fonts,
    pen_states,
};
int32_t get_draw_counter(DrawCounter counter);
void set_draw_counter(DrawCounter counter, int32_t value);

// ---- Colours and fills ------------------------------------------------------
void OSGetBackColor(Color* out);
void OSSetBackColor(const Color* color);
Color OSSwapBackColor(const Color* new_color, Color* old_color);
void OSGetForeColor(Color* out);
void OSSetForeColor(const Color* color);
void OSGetTextColor(Color* out);
void OSSetTextColor(const Color* color);
void OSSetWindowBackColor(WindowId window, const Color* color);
void OSEraseRect(const Rect& rect);
void OSEraseRgn(DrawObject region);
void OSFillRectColor(const Rect& rect, const Color* color);
void OSFillRgnColor(DrawObject region, const Color* color);
void OSFillWindowStdColor(WindowId window, int32_t n);
void OSFillClientStdColor(WindowId window);
void OSFillRectPattern(const Rect& rect, const PatternBits& bits);

// ---- Pens and frames ----------------------------------------------------------
struct PenState
{
    DrawObject pen = no_object;
    DrawObject brush = no_object;
    DrawObject pattern = no_object;
    int32_t previous_mode = 0;
};

struct PenAndBrushState
{
    DrawObject pen = no_object;
    DrawObject brush = no_object;
    Color back = white;
    int32_t mode = 0;
};

int32_t OSSetPenState(PenState* state, int32_t flags, const PenSpec* spec);
void OSDeletePenState(PenState* state);
// A pen state made over the state it replaces.
struct PushedPenState
{
    PenAndBrushState saved;
    PenState state;
};
void OSPushPenState(PushedPenState* pushed, int32_t flags, const PenSpec* spec);
void OSPopPenState(PushedPenState* pushed);
int32_t OSSetPenMode(int32_t mode);
void OSSavePenAndBrush(PenAndBrushState* state);
void OSRestorePenAndBrush(const PenAndBrushState* state);

void OSFrameRect(const Rect& rect);
void OSFrameRoundRect(const Rect& rect, int32_t corner_width, int32_t corner_height);
void OSFrameRgn(DrawObject region);
void OSDrawDottedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// With the current pen's width and brush; the last point is not drawn.
void OSDrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void OSMovePen(int32_t dx, int32_t dy);
void OSGetPen(Point* point);

int32_t OSDrawBevel(const Rect& rect, int32_t flags, const Color* base);
void OSShadeRect(const Rect& rect);
void OSShadeRgn(DrawObject region);

// ---- Regions and clipping -------------------------------------------------------
// `rect` null gives an empty region.
DrawObject OSNewRectRgn(const Rect* rect);
DrawObject new_whole_plane_region();
void OSSetRectRgn(DrawObject region, const Rect* rect);
DrawObject OSCopyRgn(DrawObject region);
void subtract_rect_from_region(DrawObject region, const Rect& rect);
[[nodiscard]] int32_t OSIsRgnEmpty(DrawObject region);
void OSInsetRgn(DrawObject region, int32_t dx, int32_t dy);
Rect region_bounds(DrawObject region);
int32_t OSGetClipRect(WindowId window, Rect* rect, DrawObject region);
int32_t OSRectInClip(WindowId window, const Rect& rect, DrawObject out);
int32_t OSRgnInClip(WindowId window, DrawObject region, DrawObject out);
int32_t OSGetUpdateRect(WindowId window, Rect* rect);
int32_t OSGetUpdateRgn(WindowId window, DrawObject region);
int32_t OSGetVisibleRgn(WindowId window, DrawObject region);

enum InvalidateFlags : int32_t
{
    invalidate = 0x1, // else validate
    invalidate_erase = 0x2,
    invalidate_port_coordinates = 0x4,
};
int32_t OSInvalidateRect(WindowId window, const Rect* rect, int32_t flags);
int32_t OSInvalidateRgn(WindowId window, DrawObject region, int32_t flags);
void OSSetClipRect(const Rect* rect);
void OSSetClipRgn(DrawObject region);
// Moves the port's pixels inside `rect` by (dx, dy); what the move uncovered
// inside `rect` goes into `uncovered` (when given), in port coordinates.
void OSScrollRect(const Rect& rect, int32_t dx, int32_t dy, DrawObject uncovered);

// ---- Window rectangles and control drawing ----------------------------------------
void OSClientToScreenRect(Rect* rect);
void OSScreenToClientRect(Rect* rect);

struct ControlDrawState
{
    PenAndBrushState pen_and_brush;
    DrawObject font = no_object;
    PortRecord port;
};
void OSBeginControlDraw(WindowId window, ControlDrawState* state);
void OSEndControlDraw(ControlDrawState* state);

} // namespace velto
