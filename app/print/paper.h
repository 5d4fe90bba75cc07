#pragma once
// The page a print is laid out on when no printer gives one: the screen, the
// files and PDF files.

#include "platform/graphics/geometry.h"

#include <cstdint>

namespace velto {

struct ReportLayout;

// A4 in points, on its side for a landscape layout.
Rect file_page(bool landscape);
// How far right the layout's widest line reaches, in points from its left edge.
int32_t layout_width(const ReportLayout& layout);
// The body of a page a PDF file prints on. A PDF has no unprintable edge, but it is
// printed on paper: it keeps the margins a printer would, narrowed evenly on both
// sides only as far as the layout's width needs, so that no column falls off the page.
Rect pdf_body(const Rect& page, int32_t layout_width);

} // namespace velto
