#pragma once
// Windows as the framework sees them: opaque ids, checked against the window
// table on every use, so that a window disposed inside its own event is never
// touched again.

#include <cstdint>

namespace velto {

// 0 is no window.
enum class WindowId : uint32_t
{};
inline constexpr WindowId no_window{};

} // namespace velto
