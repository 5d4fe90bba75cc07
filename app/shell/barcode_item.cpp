/*
 * Draws the bar code item of a printed label. draw_barcode_item, called by the report engine, cuts
 * the code out of the record, has it laid out and then draws the result. The layout step only
 * computes bars or a text with its font, without drawing. Company settings are read again for each
 * item drawn.
 */
#include "app/shell/barcode_item.h"

#include "app/shell/company.h"
#include "app/shell/settings.h"
#include "platform/graphics/color.h"
#include "platform/graphics/fonts.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "ui/report/barcodes.h"
#include "ui/report/device.h"
#include "ui/report/job.h"

#include <cmath>

namespace velto {

namespace {

constexpr size_t code_length = 16;
constexpr int16_t code39_kind = 2;
// Layout units: below this width an EAN-13 code is printed as text.
constexpr int32_t narrowest_bars = 96, wide_item = 112;
constexpr int32_t narrow_margin = 6, wide_margin = 11, short_bar_rise = 5;
constexpr uint8_t text_font = 12;
constexpr int16_t text_size = 12;

int32_t scaled(double units, double scale)
{
    return static_cast<int32_t>(std::lround(units * scale));
}

BarcodeDrawing as_text(std::string text, std::string font, int16_t size, const Rect& rect, double scale_y)
{
    BarcodeDrawing drawing;
    drawing.text = std::move(text);
    drawing.font_name = std::move(font);
    drawing.font_size = size;
    // The text position is a baseline, so it lies one scaled font size below the item's top.
    drawing.text_at = {rect.left, rect.top + scaled(size, scale_y)};
    return drawing;
}

std::vector<Rect> ean13_rects(std::string_view code, const Rect& rect, double scale_x, double scale_y)
{
    double width = rect.width() / scale_x;
    // An item 120 layout units wide gets the margin of 11; one of exactly 112 still gets 6.
    int32_t left = rect.left + scaled(width > wide_item ? wide_margin : narrow_margin, scale_x);
    std::vector<Rect> bars;
    for (const BarcodeBar& bar : ean13_bars(code.substr(0, 13)).bars) {
        // Guard bars run to the item's bottom edge; the others end 5 layout units higher, which is
        // 10 device units at a scale of 2.
        int32_t bottom = bar.guard ? rect.bottom : rect.bottom - scaled(short_bar_rise, scale_y);
        // Both edges are rounded from the code's left edge, so rounding errors do not add up along
        // the bars. At a scale of 0.4, a bar from 4 to 5 rounds to 2 on both sides; the maximum
        // keeps it one device unit wide.
        bars.push_back(
            {left + scaled(bar.start, scale_x), rect.top,
             std::max(left + scaled(bar.start + bar.width, scale_x), left + scaled(bar.start, scale_x) + 1),
             bottom});
    }
    return bars;
}

BarcodeSettings company_barcode_settings()
{
    const SystemStatus& status = company_state().status;
    return {static_cast<int16_t>(status.label_barcode_kind),
            static_cast<int16_t>(status.label_barcode_source), static_cast<int16_t>(status.code39_font_size),
            profile_texts().barcode_font};
}

void draw_text(const BarcodeDrawing& drawing)
{
    int32_t face = drawing.font_name.empty() ? text_font : OSFindFontByFace(drawing.font_name);
    // No font name means the plain text font; a named face that is not found falls back to
    // `code39_font`.
    FontSpec spec{static_cast<uint8_t>(face < 0 ? code39_font : face), 0, drawing.font_size};
    SavedFont saved;
    (void)OSPushFont(&saved, &spec);
    // OSMovePen takes a distance, not a position, so the current pen is subtracted from the
    // target.
    Point pen;
    OSGetPen(&pen);
    OSMovePen(drawing.text_at.x - pen.x, drawing.text_at.y - pen.y);
    (void)OSDrawString(drawing.text, 0);
    OSPopFont(&saved);
}

} // namespace

std::string barcode_item_code(std::span<const uint8_t> record, int16_t source)
{
    static constexpr size_t offsets[] = {78, 0, 62};
    // The range test on `source` must come first, as it guards the table index. Source 1 starts at
    // byte 78 and so needs a record of at least 94 bytes.
    if (source < 1 || source > 3 || record.size() < offsets[source - 1] + code_length)
        return std::string(code_length, ' ');
    const auto* start = reinterpret_cast<const char*>(record.data()) + offsets[source - 1];
    return std::string(start, code_length);
}

int16_t code39_point_size(int16_t size_code)
{
    static constexpr int16_t sizes[] = {9, 10, 12, 14, 18};
    if (size_code >= 1 && size_code <= 5)
        return sizes[size_code - 1];
    if (size_code == 7)
        return 32;
    // Codes above 7 are point sizes themselves, so 20 gives 20; what remains, such as 0 or 6,
    // gives 24.
    return size_code > 7 ? size_code : 24;
}

BarcodeDrawing lay_out_barcode(std::string_view code, const Rect& rect, const BarcodeSettings& settings,
                               double scale_x, double scale_y)
{
    if (settings.kind == code39_kind)
        return as_text(wrap_code39(code), settings.font_name, code39_point_size(settings.code39_size), rect,
                       scale_y);
    // 300 device units at a scale of 4 are 75 layout units, so the code is printed as text; 400
    // make 100 and get bars.
    if (rect.width() / scale_x < narrowest_bars)
        return as_text(std::string(code), {}, text_size, rect, scale_y);
    BarcodeDrawing drawing;
    drawing.bars = ean13_rects(code, rect, scale_x, scale_y);
    return drawing;
}

void register_barcode_items()
{
    (void)RPSetItemCallback(draw_barcode_item);
}

int32_t draw_barcode_item(ReportJob& job, ReportSection&, const ReportItem&, const Rect& rect, Param value)
{
    // In sample mode the engine asks about every item with 0: it draws them itself.
    if (value == 0)
        return 1;
    RecordImage record;
    // Without a record the item stays empty; the answer is still 0, as 1 would hand it back to the
    // engine to draw.
    if (failed(RPGetSectionRecord(job, -1, &record)) || !record.data)
        return 0;
    BarcodeSettings settings = company_barcode_settings();
    std::string code = barcode_item_code({record.data, record.length}, settings.source);
    BarcodeDrawing drawing = lay_out_barcode(code, rect, settings, RPGetScaleX(job), RPGetScaleY(job));
    for (const Rect& bar : drawing.bars)
        OSFillRectColor(bar, &black);
    if (!drawing.text.empty())
        draw_text(drawing);
    return 0;
}

} // namespace velto
