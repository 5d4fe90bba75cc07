#include "ui/grid/grid_draw.h"

#include "platform/graphics/bevel.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "ui/grid/grid_input.h"

#include <cstring>

namespace velto {
namespace {

// Changes the port's font only when a cell asks for another one.
class FontSwitcher
{
public:
    explicit FontSwitcher(FieldGrid* grid) : grid_(grid) { OSSaveFont(&saved_); }
    ~FontSwitcher()
    {
        OSRestoreFont(saved_);
        if (made_ != no_object)
            OSDeleteFont(made_);
    }
    void select(int16_t index)
    {
        if (index == current_)
            return;
        current_ = index;
        const GridFontEntry* entry = nullptr;
        FontSpec spec = grid_->first_font.spec;
        int text = 0, back = 7;
        if (index == grid_second_font)
            spec = grid_->second_font.spec;
        else if (index >= 0 && static_cast<size_t>(index) < grid_->layout->fonts.size()) {
            entry = &grid_->layout->fonts[static_cast<size_t>(index)];
            spec = entry->spec;
            text = entry->text_colour();
            back = entry->back_colour();
        }
        DrawObject font = OSSetFont(&spec);
        if (made_ != no_object)
            OSDeleteFont(made_);
        made_ = font;
        if (!grid_->colour_available && entry)
            return;
        if (text < 15) {
            Color c = grid_->colours[static_cast<size_t>(text)];
            OSSetTextColor(&c);
        }
        if (back < 15) {
            Color c = grid_->colours[static_cast<size_t>(back)];
            OSSetBackColor(&c);
        }
    }

private:
    FieldGrid* grid_;
    DrawObject saved_ = no_object;
    DrawObject made_ = no_object;
    int16_t current_ = -3;
};

bool meets(const Rect& a, const Rect* area)
{
    return !area ||
           (a.left < area->right && area->left < a.right && a.top < area->bottom && area->top < a.bottom);
}

void move_pen_to(int32_t x, int32_t y)
{
    Point pen;
    OSGetPen(&pen);
    OSMovePen(x - pen.x, y - pen.y);
}

Rect cell_rect(const FieldGrid* grid, size_t index)
{
    return grid->cell_rects[index].rect.offset(grid->origin.left - grid->scroll.x,
                                               grid->origin.top - grid->scroll.y);
}

// The value in its box: white, a sunken edge one pixel outside, the text one pixel in.
void draw_value(const GridCell& cell, const Rect& r, std::string_view text, int32_t flags)
{
    if (!(flags & draw_no_frame) && !cell.has(cell_no_frame)) {
        Rect frame = r.inset(-1, -1);
        if (cell.has(cell_dotted_frame)) {
            PatternBits grey = pattern_bits(pattern_grey);
            OSFillRectPattern(frame, grey);
        } else {
            (void)OSDrawBevel(frame, bevel_sunken | bevel_thin, nullptr);
        }
    }
    OSEraseRect(r);
    size_t end = text.find_last_not_of(' ');
    std::string shown(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
    if (cell.has(cell_password))
        shown.assign(shown.size(), '*');
    FontMetrics metrics;
    OSGetFontMetrics(&metrics);
    Rect text_clip = r.inset(1, 0);
    move_pen_to(r.left + 1, r.top + metrics.ascent);
    OSSetClipRect(&text_clip);
    (void)OSDrawString(shown, 0);
    OSSetClipRect(nullptr);
    if (cell.has(cell_disabled))
        OSShadeRect(r);
}

void draw_label(FieldGrid* grid, const GridCell& cell)
{
    std::string label(grid->layout->label_of(cell));
    (void)GRCallHook(grid, hook_label, reinterpret_cast<Param>(label.data()),
                     static_cast<Param>(label.size()), 0);
    move_pen_to(cell.label_x + grid->origin.left - grid->scroll.x,
                cell.label_y + grid->ascent + grid->origin.top - grid->scroll.y);
    (void)OSDrawString(std::string_view(label.c_str()), 0);
}

void draw_table(FieldGrid* grid, const GridDecoration& d, const Rect& r)
{
    const GridTable& t = d.table;
    int32_t pitch = grid->row_pitch;
    bool full_w = d.flags & table_full_width, full_h = d.flags & table_full_height;
    Rect table{r.left, r.top, r.left + t.total_width + full_w, r.top + pitch + t.rows * pitch + 1 + full_h};
    Color line = black;
    auto hline = [&](int32_t y) {
        OSFillRectColor({table.left + 1, y, table.right - (full_w ? 0 : 1), y + 1}, &line);
    };
    if (t.title_back >= 0 && t.title_back < 15) {
        Color back = grid->colours[static_cast<size_t>(t.title_back)];
        OSFillRectColor({table.left + 1, table.top + 1, table.right - 1, table.top + pitch}, &back);
    }
    int32_t body = table.top + pitch;
    for (int32_t row = 0; row <= t.rows; ++row)
        if (row < t.rows || (d.flags & table_last_line))
            hline(body + row * pitch);
    if (d.flags & table_double_title_line)
        hline(body - 2);
    int32_t x = table.left;
    for (size_t i = 0; i + 1 < t.column_widths.size(); ++i) {
        x += t.column_widths[i];
        OSFillRectColor({x, table.top, x + 1, table.bottom - (full_h ? 0 : 1)}, &line);
    }
    Color title = t.title_colour >= 0 && t.title_colour < 15
                      ? grid->colours[static_cast<size_t>(t.title_colour)]
                      : black;
    OSSetTextColor(&title);
    FontMetrics metrics;
    OSGetFontMetrics(&metrics);
    x = table.left + 2;
    for (size_t i = 0; i < t.titles.size(); ++i) {
        move_pen_to(x, table.top + 1 + metrics.ascent);
        (void)OSDrawString(t.titles[i], 0);
        x += i < t.column_widths.size() ? t.column_widths[i] : 0;
    }
    if (d.flags & table_frame)
        OSFrameRect(table);
}

void draw_group_box(FieldGrid* grid, const GridDecoration& d, Rect r)
{
    const GridGroupBox& b = d.box;
    if (b.fill >= 0 && grid->colour_available) {
        Color fill = std_color(b.fill);
        OSFillRectColor(r, &fill);
    }
    SavedFont saved;
    OSPushFont(&saved, &b.title_font);
    Rect measured;
    int32_t w = b.title.empty() ? 0 : OSMeasureText(b.title, &measured);
    int32_t h = b.title.empty() ? 0 : measured.height();
    if (b.bevel)
        (void)OSDrawBevel(r, b.bevel_style, nullptr);
    if (b.pen_width > 0) {
        PenSpec pen{b.pen_width, 0, b.pattern, black};
        PushedPenState pushed;
        OSPushPenState(&pushed, 0, &pen);
        Rect frame = r;
        if (h)
            frame.top += h / 2 + 1;
        if (b.corner > 0)
            OSFrameRoundRect(frame, b.corner, b.corner);
        else
            OSFrameRect(frame);
        OSPopPenState(&pushed);
    }
    if (w) {
        Rect box{r.left + 10, r.top - (h / 2 + 1), r.left + 10 + w + 14, r.top - (h / 2 + 1) + h};
        OSEraseRect(box);
        OSDrawTextBox(b.title, box, box_centre | box_one_line);
    }
    OSPopFont(&saved);
}

void draw_text_block(const GridDecoration& d, const Rect& r)
{
    // Commands after '|' choose the style; the text is wrapped 15 pixels short of the right edge.
    std::string plain;
    for (size_t i = 0; i < d.text.size(); ++i) {
        if (d.text[i] != '|' || i + 1 >= d.text.size()) {
            plain += d.text[i];
            continue;
        }
        char command = d.text[++i];
        if (command == 'f' || command == 'h')
            i += 3;
        else if (!std::strchr("biunos", command))
            plain += command;
    }
    Rect box = r;
    box.right -= 15;
    OSDrawTextBox(plain, box, box_keep_background);
}

} // namespace

void GRDrawDecorations(FieldGrid* grid, const Rect& area)
{
    for (const GridDecoration& d : grid->layout->decorations) {
        Rect r = d.rect.offset(grid->origin.left - grid->scroll.x, grid->origin.top - grid->scroll.y);
        if (!meets(r, &area) && d.kind != static_cast<int16_t>(DecorationKind::table))
            continue;
        if (d.kind == static_cast<int16_t>(DecorationKind::text_block))
            draw_text_block(d, r);
        else if (d.kind == static_cast<int16_t>(DecorationKind::table))
            draw_table(grid, d, r);
        else if (d.kind == 8 || d.kind < 1 || d.kind > 8)
            draw_group_box(grid, d, r);
    }
}

void GRDrawCells(FieldGrid* grid, int32_t cell, int32_t flags, const Rect* area)
{
    FontSwitcher fonts(grid);
    int32_t from = cell > 0 ? cell - 1 : 0;
    int32_t to = cell > 0 ? std::min<int32_t>(cell, grid->cell_count()) : grid->cell_count();
    bool redraw_editor = false;
    for (int32_t i = from; i < to; ++i) {
        const GridCell& c = grid->cell(static_cast<int16_t>(i));
        if ((flags & draw_labels) && c.label_length > 0) {
            fonts.select(c.label_font);
            draw_label(grid, c);
        }
        if (!(flags & draw_values))
            continue;
        bool edited = grid->input_active() && grid->current - grid->first_shown == i;
        if ((flags & draw_skip_editor) && edited) {
            redraw_editor = true;
            continue;
        }
        Rect r = cell_rect(grid, static_cast<size_t>(i));
        if (!meets(r, area))
            continue;
        fonts.select(c.value_font);
        std::string_view text(grid->cell_text(static_cast<int16_t>(i)), static_cast<size_t>(c.text_length));
        draw_value(c, r, text, flags);
    }
    if (redraw_editor)
        grid_redraw_editor(grid);
}

void GRDrawArea(FieldGrid* grid, int32_t flags, const Rect& area)
{
    SavedFont saved;
    OSPushFont(&saved, &grid->second_font.spec);
    GRDrawDecorations(grid, area);
    OSPopFont(&saved);
    GRDrawCells(grid, 0, flags, &area);
}

void GRUpdate(FieldGrid* grid)
{
    // The clip is in window coordinates, like the cells once scrolled.
    GRDrawArea(grid, draw_labels | draw_values | draw_skip_editor, grid->clip);
    if (grid->input_active())
        (void)GRCallHook(grid, hook_notify, static_cast<Param>(grid->window), notice_redrawn, 0);
}

void GRRedrawRegion(FieldGrid* grid, const Rect* area)
{
    GRDrawArea(grid, draw_labels | draw_values | draw_skip_editor, area ? *area : grid->clip);
}

} // namespace velto
