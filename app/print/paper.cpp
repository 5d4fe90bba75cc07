#include "app/print/paper.h"

#include "ui/report/layout.h"

#include <algorithm>

namespace velto {

namespace {

constexpr int32_t a4_short_side = 595, a4_long_side = 840;
// Most printers print no nearer the edge than about 6 mm.
constexpr int32_t printer_margin = 17;
// Where even a narrowed margin stops: a layout wider than the page keeps this much on the left.
constexpr int32_t least_margin = 5;

} // namespace

Rect file_page(bool landscape)
{
    return landscape ? Rect{0, 0, a4_long_side, a4_short_side} : Rect{0, 0, a4_short_side, a4_long_side};
}

int32_t layout_width(const ReportLayout& layout)
{
    int32_t widest = 0;
    for (const ReportSection& section : layout.sections)
        for (const ReportItem& item : section.items)
            widest = std::max(widest, item.spec.right);
    return widest;
}

Rect pdf_body(const Rect& page, int32_t layout_width)
{
    int32_t spare = (page.width() - layout_width) / 2;
    int32_t side = std::clamp(spare, least_margin, printer_margin);
    return {page.left + side, page.top + printer_margin, page.right - side, page.bottom - printer_margin};
}

} // namespace velto
