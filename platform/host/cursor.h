#pragma once
// Mouse cursors as the host makes and shows them. The framework's cursor
// table (platform/graphics/cursors.h) keeps what it gets here in slots.

#include <array>
#include <cstdint>
#include <string_view>

namespace velto::host {

// 0 is no cursor.
enum class CursorHandle : uint32_t
{};
inline constexpr CursorHandle no_cursor{};

enum class StockCursor : uint8_t
{
    arrow,
    ibeam,
    cross,
    wait,
    grabber,
    finger,
    hdragger,
    vdragger,
    spinball1,
    spinball2,
    spinball3,
    spinball4,
};

// A 16 x 16 cursor: where AND is 1 the screen shows through, XOR inverts or paints.
struct CursorBits
{
    std::array<uint8_t, 32> and_plane{};
    std::array<uint8_t, 32> xor_plane{};
    int16_t hot_x = 0;
    int16_t hot_y = 0;
};

class CursorBackend
{
public:
    virtual ~CursorBackend() = default;
    virtual CursorHandle stock(StockCursor kind) = 0;
    // A cursor resource of the program; no_cursor when there is none.
    virtual CursorHandle load(int32_t resource_number) = 0;
    virtual CursorHandle from_bits(const CursorBits& bits) = 0;
    virtual void destroy(CursorHandle cursor) = 0;
    // Shows it now and keeps it while the mouse moves over the program's windows.
    virtual void show(CursorHandle cursor) = 0;
};

// None installed: the host's own cursors when it has a screen, else cursors
// are only counted and nothing is shown.
void set_cursor_backend(CursorBackend* backend);
void set_screen_cursor_backend(CursorBackend* backend);
CursorBackend& cursor_backend();

} // namespace velto::host
