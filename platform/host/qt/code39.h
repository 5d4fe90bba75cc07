#pragma once
// Code 39 bar codes: each character is five bars and four gaps, three of
// the nine wide. The font table's "code39" entry draws with these.

#include <QPainter>
#include <string_view>

namespace velto::host {

// A narrow element is `module` pixels, a wide one three; characters are one narrow gap apart.
int code39_width(std::string_view text, int module);
void draw_code39(QPainter& painter, std::string_view text, QPoint top_left, int module, int height);

} // namespace velto::host
