#pragma once
// Bar codes on printed labels: the report engine hands the program each
// picture item it draws itself, and the item shows the code of the printed
// record as EAN-13 bars or in the Code 39 font.

#include "platform/core/error.h"
#include "platform/graphics/geometry.h"

#include <span>
#include <string>
#include <vector>

namespace velto {

struct ReportJob;
struct ReportSection;
struct ReportItem;

// The company's label settings.
struct BarcodeSettings
{
    int16_t kind = 0;        // 2 Code 39 in its font, anything else EAN-13 bars
    int16_t source = 0;      // where the record holds the code: 1, 2 or 3
    int16_t code39_size = 0; // the font's size code
    std::string font_name;   // of the Code 39 font
};

// What the item shows, in device units.
struct BarcodeDrawing
{
    std::vector<Rect> bars;
    std::string text; // drawn when there are no bars
    Point text_at;    // the text's baseline start
    std::string font_name;
    int16_t font_size = 0;
};

// The 16 characters of the code in the record; blanks for an unknown source.
std::string barcode_item_code(std::span<const uint8_t> record, int16_t source);
int16_t code39_point_size(int16_t size_code);
// The item's rectangle in device units; the scales are device units per layout unit.
BarcodeDrawing lay_out_barcode(std::string_view code, const Rect& rect, const BarcodeSettings& settings,
                               double scale_x, double scale_y);

// Hands draw_barcode_item to the report engine.
void register_barcode_items();
// The engine's item routine: draws the body record's code and answers 0; asked
// about an item of a sample print (value 0), it answers 1 so that the engine draws it.
int32_t draw_barcode_item(ReportJob& job, ReportSection& section, const ReportItem& item, const Rect& rect,
                          Param value);

} // namespace velto
