#include "platform/host/qt/port.h"

#include <array>
#include <unordered_map>

namespace velto::host {

namespace {

struct ObjectTable
{
    std::unordered_map<uint32_t, Object> objects;
    uint32_t next = 1;
    std::array<int32_t, 4> counters{};
};

ObjectTable& table()
{
    static ObjectTable t;
    return t;
}

DrawObject make_stock(Object object)
{
    return add_object(std::move(object));
}

} // namespace

QColor to_qcolor(Color color)
{
    return QColor(red_of(color), green_of(color), blue_of(color));
}

Color from_qcolor(const QColor& color)
{
    return rgb(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
               static_cast<uint8_t>(color.blue()));
}

QRect to_qrect(const Rect& rect)
{
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

Rect from_qrect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

DrawObject add_object(Object object)
{
    uint32_t id = table().next++;
    table().objects.emplace(id, std::move(object));
    return DrawObject{id};
}

Object* find_object(DrawObject id)
{
    auto found = table().objects.find(static_cast<uint32_t>(id));
    return found == table().objects.end() ? nullptr : &found->second;
}

void remove_object(DrawObject id)
{
    if (id == stock_black_pen() || id == stock_white_brush() || id == stock_black_brush() ||
        id == stock_font())
        return;
    table().objects.erase(static_cast<uint32_t>(id));
}

QRegion region_of(DrawObject id)
{
    const RegionObject* region = find<RegionObject>(id);
    return region ? region->region : QRegion();
}

void count(DrawCounter counter, int32_t step)
{
    table().counters[static_cast<size_t>(counter)] += step;
}

DrawObject stock_black_pen()
{
    static DrawObject pen = make_stock(PenObject{1});
    return pen;
}

DrawObject stock_white_brush()
{
    static DrawObject brush = make_stock(BrushObject{white, {}});
    return brush;
}

DrawObject stock_black_brush()
{
    static DrawObject brush = make_stock(BrushObject{black, {}});
    return brush;
}

DrawObject stock_font()
{
    static DrawObject font = [] {
        QFont sans("Liberation Sans");
        sans.setPixelSize(13);
        return make_stock(FontObject{sans, FontSpec{0, style_plain, 13}, 13});
    }();
    return font;
}

} // namespace velto::host

namespace velto {

void OSDeleteObject(DrawObject object)
{
    host::remove_object(object);
}

int32_t get_draw_counter(DrawCounter counter)
{
    return host::table().counters[static_cast<size_t>(counter)];
}

void set_draw_counter(DrawCounter counter, int32_t value)
{
    host::table().counters[static_cast<size_t>(counter)] = value;
}

} // namespace velto
