/*
 * Picks who makes and shows cursors: the backend given to set_cursor_backend, else the screen's,
 * else a headless one that hands out handles and shows nothing.
 */
#include "platform/host/cursor.h"

namespace velto::host {

namespace {

class HeadlessCursors final : public CursorBackend
{
public:
    // Adding 1 keeps 0 free for no_cursor: arrow is 1 and spinball4 12, below the 1001 that next()
    // starts from.
    CursorHandle stock(StockCursor kind) override { return CursorHandle{static_cast<uint32_t>(kind) + 1}; }
    CursorHandle load(int32_t) override { return next(); }
    CursorHandle from_bits(const CursorBits&) override { return next(); }
    void destroy(CursorHandle) override {}
    void show(CursorHandle) override {}

private:
    CursorHandle next() { return CursorHandle{++last_}; }
    uint32_t last_ = 1000;
};

HeadlessCursors headless;
CursorBackend* installed = nullptr;
CursorBackend* on_screen = nullptr;

} // namespace

void set_cursor_backend(CursorBackend* backend)
{
    installed = backend;
}

void set_screen_cursor_backend(CursorBackend* backend)
{
    on_screen = backend;
}

CursorBackend& cursor_backend()
{
    return installed ? *installed : on_screen ? *on_screen : headless;
}

} // namespace velto::host
