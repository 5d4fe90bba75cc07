/*
 * Draws a field grid: decorations first, then cell labels and values over them, each at its stored
 * position plus the grid's origin less its scroll. GRUpdate, GRRedrawRegion and grid_scroll_pixels
 * all go through GRDrawArea, which leaves the cells to GRDrawCells; that selects fonts and hands
 * each value to its list button, popup or plain box. Since positions are worked out anew at every
 * draw, the grid's scroll must be up to date beforehand. Font, colours and clip are port state
 * shared by these steps, changed and put back mostly by small scope objects, so the order in which
 * those are built and destroyed matters.
 */
#include "ui/grid/grid_draw.h"

#include "platform/graphics/bevel.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_scroll.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace velto {
namespace {

// Changes the port's font only when a cell asks for another one. The port's
// colours come back too: the window's background is what later erasing uses.
class FontSwitcher
{
public:
    explicit FontSwitcher(FieldGrid* grid) : grid_(grid)
    {
        OSSaveFont(&saved_);
        OSGetTextColor(&text_);
        OSGetBackColor(&back_);
    }
    ~FontSwitcher()
    {
        // The saved font goes back into the port before the made one is deleted, so the port never
        // holds a deleted font.
        OSRestoreFont(saved_);
        if (made_ != no_object)
            OSDeleteFont(made_);
        OSSetTextColor(&text_);
        OSSetBackColor(&back_);
    }
    // The window's own background, whatever a cell's font chose since.
    const Color& ground() const { return back_; }
    // Takes a label_font or value_font of a cell: grid_second_font, an index into the layout's
    // font table, or anything else for the first font. Table entries bring their own colours; the
    // other two use palette entries 0 for text and 7 for the background.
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
        // The new font is set before the previous one is deleted, because until then the port
        // still uses the previous one.
        DrawObject font = OSSetFont(&spec);
        if (made_ != no_object)
            OSDeleteFont(made_);
        made_ = font;
        // Without colour the entry's palette indexes are not applied; only its font is.
        if (!grid_->colour_available && entry)
            return;
        // Palette index 15 and above sets nothing, here and for the background, so the colour in
        // force stays.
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
    // The font made by the last select, owned here and deleted when the next one replaces it or
    // the switcher ends.
    DrawObject made_ = no_object;
    Color text_ = black, back_ = white;
    int16_t current_ = -3;
};

// A null area stands for no limit. Right and bottom are exclusive, so rectangles that only touch
// do not meet: one ending at 10 misses an area starting at 10.
bool meets(const Rect& a, const Rect* area)
{
    return !area ||
           (a.left < area->right && area->left < a.right && a.top < area->bottom && area->top < a.bottom);
}

void move_pen_to(int32_t x, int32_t y)
{
    // OSMovePen moves by a distance, so the present position is read first and subtracted from the
    // target.
    Point pen;
    OSGetPen(&pen);
    OSMovePen(x - pen.x, y - pen.y);
}

// Window rectangle of a shown cell. With a stored left of 40, an origin at 100 and a scroll of 30
// it starts at 110.
Rect cell_rect(const FieldGrid* grid, size_t index)
{
    return grid->cell_rects[index].rect.offset(grid->origin.left - grid->scroll.x,
                                               grid->origin.top - grid->scroll.y);
}

// A disabled value stands on grey: the shade merges into white and would not show on the box.
void erase_value(const GridCell& cell, const Rect& r)
{
    if (!cell.has(cell_disabled)) {
        OSEraseRect(r);
        return;
    }
    constexpr Color disabled_back = rgb(224, 224, 224);
    // The window's background is put back afterwards, since later erasing in the same pass uses it
    // too.
    Color before;
    OSGetBackColor(&before);
    OSSetBackColor(&disabled_back);
    OSEraseRect(r);
    OSSetBackColor(&before);
}

// The value in its box: white (grey when disabled), a sunken edge one pixel outside, the text one pixel in.
void draw_value(const GridCell& cell, const Rect& r, std::string_view text, int32_t flags)
{
    if (!(flags & draw_no_frame) && !cell.has(cell_no_frame)) {
        // The frame must come before the value is erased: the dotted one fills the whole enlarged
        // rectangle, and erasing the inner part leaves just a one-pixel ring of it.
        Rect frame = r.inset(-1, -1);
        if (cell.has(cell_dotted_frame)) {
            PatternBits grey = pattern_bits(pattern_grey);
            OSFillRectPattern(frame, grey);
        } else {
            (void)OSDrawBevel(frame, bevel_sunken | bevel_thin, nullptr);
        }
    }
    erase_value(cell, r);
    // Cell text is blank-filled to its full width, so trailing blanks are cut off; a text of
    // blanks alone becomes empty. This comes before the password stars, which would otherwise show
    // the cell's width: "abc" in a cell of six gives three stars, not six.
    size_t end = text.find_last_not_of(' ');
    std::string shown(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
    if (cell.has(cell_password))
        shown.assign(shown.size(), '*');
    FontMetrics metrics;
    OSGetFontMetrics(&metrics);
    Rect text_clip = r.inset(1, 0);
    move_pen_to(r.left + 1, r.top + metrics.ascent);
    {
        // The inner block ends the text's clip before the shading, which has to cover the full
        // rectangle and not just the part one pixel in.
        DrawStateScope clipped(origin_current, region_none, &text_clip,
                               within_current_clip | rect_less_current);
        (void)OSDrawString(shown, 0);
    }
    if (cell.has(cell_disabled))
        OSShadeRect(r);
}

// A grid in a scroll area shows its labels, values and frames only inside the area.
class ScrollClip
{
public:
    explicit ScrollClip(const FieldGrid* grid) : grid_(grid) { again(); }
    ~ScrollClip()
    {
        // A grid without a scroll area never set a clip here, so none is taken away.
        if (grid_->clip != no_clip)
            OSSetClipRect(nullptr);
    }
    ScrollClip(const ScrollClip&) = delete;
    ScrollClip& operator=(const ScrollClip&) = delete;
    // After a value, which clips its own text and lets go.
    void again() const
    {
        if (grid_->clip != no_clip)
            OSSetClipRect(&grid_->clip);
    }

private:
    const FieldGrid* grid_;
};

// Where a label may reach, in window coordinates: no character is wider than the widest.
Rect label_line(const FieldGrid* grid, const GridCell& cell)
{
    // A cheap upper bound that saves measuring labels outside the area: ten characters at a widest
    // width of 8 reach 81 pixels. A char_width of 0 counts as 1.
    int32_t x = cell.label_x + grid->origin.left - grid->scroll.x;
    int32_t y = cell.label_y + grid->origin.top - grid->scroll.y;
    return {x, y, x + cell.label_length * std::max<int32_t>(grid->char_width, 1) + 1, y + grid->line_height};
}

// A list-button cell shows its text in its button, which draws its own frame and arrow.
void draw_button(FieldGrid* grid, ListButton* b, const GridCell& cell, const Rect& r, std::string_view text,
                 int32_t index)
{
    bool edited = grid->input_active() && grid->current - grid->first_shown == index;
    // While its cell is being edited the button holds what the user has typed, so it is neither
    // moved nor given the cell's text, which would overwrite the entry.
    if (!edited) {
        LBMove(b, r.inset(-1, -1));
        LBSetValue(b, list_button_keep, list_button_keep, text.data(), static_cast<int32_t>(text.size()));
    }
    LBDraw(b, false);
    if (cell.has(cell_disabled))
        OSShadeRect(r);
}

// A popup cell shows the menu entry its field's value names.
void draw_popup(FieldGrid* grid, PopupList* popup, const Rect& r, int32_t field)
{
    // The value is read from the record at each draw, so a popup follows a changed field without
    // being told. Here field is 0-based among all fields, not a cell index.
    popup->chosen = grid_field_value(grid, static_cast<int16_t>(field));
    FMMovePopupList(popup, r, 0);
    FMDrawPopupList(popup);
}

// A label is drawn on its own ground: smoothed text drawn again over itself would thicken at every redraw.
void draw_label(FieldGrid* grid, const GridCell& cell, const Color& ground)
{
    // The hook gets a private copy it may change in place, but no longer than the original. A zero
    // byte it writes ends the label early, which is why the view is taken afterwards through
    // c_str.
    std::string label(grid->layout->label_of(cell));
    (void)GRCallHook(grid, hook_label, param_of(label.data()), static_cast<Param>(label.size()), 0);
    std::string_view shown(label.c_str());
    int32_t x = cell.label_x + grid->origin.left - grid->scroll.x;
    int32_t y = cell.label_y + grid->origin.top - grid->scroll.y;
    Rect measured;
    int32_t width = OSMeasureText(shown, &measured);
    // The fill uses the window's background rather than the background of the label's font, and
    // one pixel more than the measured width.
    OSFillRectColor({x, y, x + width + 1, y + grid->line_height}, &ground);
    move_pen_to(x, y + grid->ascent);
    (void)OSDrawString(shown, 0);
}

// Excluding with white flips the pixels already there, so this has to follow whatever it is to
// invert. The old pen mode is put back, or later drawing would flip too.
void invert(const Rect& r)
{
    int32_t was = OSSetPenMode(pen_mode_of_raster_op(RasterOp::exclude));
    Color all = white;
    OSFillRectColor(r, &all);
    (void)OSSetPenMode(was);
}

// The table's columns as far as a cell of its first row that is not hidden reaches.
size_t shown_columns(const FieldGrid* grid, const GridTable& t, int32_t left)
{
    int32_t per_row = std::max<int32_t>(grid->layout->cells_per_row, 1);
    int32_t end = std::min<int32_t>(t.first_cell + per_row, grid->cell_count());
    bool any_hidden = false;
    int32_t reach = left;
    for (int32_t i = t.first_cell; i < end; ++i) {
        if (grid->cell(static_cast<int16_t>(i)).has(cell_hidden))
            any_hidden = true;
        else
            reach = std::max(reach, cell_rect(grid, static_cast<size_t>(i)).right);
    }
    if (!any_hidden)
        return t.column_widths.size();
    // Counts the columns that begin left of the reach. From left 100 with widths 50, 60 and 70 and
    // a reach of 195, columns begin at 100, 150 and 210, so two are shown. With the whole row
    // hidden the reach stays at left and the answer is 0.
    size_t count = 0;
    for (int32_t x = left; count < t.column_widths.size() && x < reach; ++count)
        x += t.column_widths[count];
    return count;
}

// Uses only the top-left of r; the size comes from the column widths, the row count and the row
// pitch. The titles are drawn in the font the caller has set.
void draw_table(FieldGrid* grid, const GridDecoration& d, const Rect& r)
{
    const GridTable& t = d.table;
    int32_t pitch = grid->row_pitch;
    bool full_w = d.flags & table_full_width, full_h = d.flags & table_full_height;
    size_t columns = shown_columns(grid, t, r.left);
    // Columns that are not shown are taken off the total, so the frame closes behind the last
    // shown one.
    int32_t width = t.total_width;
    for (size_t i = columns; i < t.column_widths.size(); ++i)
        width -= t.column_widths[i];
    // One pitch for the title, one for each row and a pixel for the closing line: five rows at a
    // pitch of 18 make 109 pixels. The full-width and full-height flags add one pixel at the right
    // and the bottom.
    Rect table{r.left, r.top, r.left + width + full_w, r.top + pitch + t.rows * pitch + 1 + full_h};
    Color line = black;
    auto hline = [&](int32_t y) {
        OSFillRectColor({table.left + 1, y, table.right - (full_w ? 0 : 1), y + 1}, &line);
    };
    if (t.title_back >= 0 && t.title_back < 15) {
        Color back = grid->colours[static_cast<size_t>(t.title_back)];
        OSFillRectColor({table.left + 1, table.top + 1, table.right - 1, table.top + pitch}, &back);
    }
    int32_t body = table.top + pitch;
    // Row 0 gives the line under the title. The line at t.rows closes the table and is drawn only
    // when asked for.
    for (int32_t row = 0; row <= t.rows; ++row)
        if (row < t.rows || (d.flags & table_last_line))
            hline(body + row * pitch);
    if (d.flags & table_double_title_line)
        hline(body - 2);
    int32_t x = table.left;
    // A line follows each shown column but the last. Both sides are unsigned, so the test adds to
    // i instead of subtracting from columns, which would wrap at 0.
    for (size_t i = 0; i + 1 < columns; ++i) {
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
    // Titles of columns that are not shown are left out, and a title beyond the widths does not
    // advance x.
    for (size_t i = 0; i < t.titles.size() && i < columns; ++i) {
        move_pen_to(x, table.top + 1 + metrics.ascent);
        (void)OSDrawString(t.titles[i], 0);
        x += i < t.column_widths.size() ? t.column_widths[i] : 0;
    }
    if (d.flags & table_frame)
        OSFrameRect(table);
    // Done last, so the title's ground, text and column lines are all flipped together. The
    // rectangle stays inside the frame and ends just above the line under the title.
    if (d.flags & table_invert_title)
        invert({table.left + 1, table.top + 1, table.right - 1, table.top + pitch});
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
    // Measured with the title font already pushed. An untitled box gets 0 for both, which keeps
    // the frame at the full rectangle and skips the title below.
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
        // The title starts 10 pixels in and has 7 to spare on either side, being centred in 14
        // more than its width. Its ground is erased first, so that a bevel along the top edge does
        // not run through the letters.
        Rect box{r.left + 10, r.top - (h / 2 + 1), r.left + 10 + w + 14, r.top - (h / 2 + 1) + h};
        OSEraseRect(box);
        OSDrawTextBox(b.title, box, box_centre | box_one_line);
    }
    OSPopFont(&saved);
}

// One character of a text block in the font its '|' commands chose.
struct StyledChar
{
    char c;
    FontSpec font;
};

// Reads at most three digits and stops at the first other character: "012" gives 12, and no digit
// at all gives 0.
int32_t digits_at(const std::string& text, size_t at)
{
    int32_t value = 0;
    for (size_t i = at; i < at + 3 && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Turns the '|' commands into a font for each character. b, i and u toggle a style, n returns to
// the starting style but keeps number and size, f and h set number and size, and o and s are
// dropped. Any other character after the bar is taken literally, so "||" gives one bar; a bar at
// the very end also stays.
std::vector<StyledChar> apply_commands(const std::string& text, FontSpec font)
{
    std::vector<StyledChar> out;
    FontSpec plain = font;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '|' || i + 1 >= text.size()) {
            out.push_back({text[i], font});
            continue;
        }
        char command = text[++i];
        if (command == 'b' || command == 'i' || command == 'u')
            font.style ^= command == 'b' ? style_bold : command == 'i' ? style_italic : style_underline;
        else if (command == 'n')
            font.style = plain.style;
        else if (command == 'f' || command == 'h') {
            int32_t value = digits_at(text, i + 1);
            if (command == 'f')
                font.number = static_cast<uint8_t>(value);
            else
                font.size = static_cast<int16_t>(value);
            // The number takes up three characters, so small values need leading zeros: in
            // "|h012X" the size becomes 12 and X is the next character drawn.
            i += 3;
        } else if (command != 'o' && command != 's')
            out.push_back({command, font});
    }
    return out;
}

// The width in the character's own font, since one line may mix several.
int32_t char_width(const StyledChar& c)
{
    SavedFont saved;
    OSPushFont(&saved, &c.font);
    int32_t width = OSGetCharWidth(c.c);
    OSPopFont(&saved);
    return width;
}

// Draws one line's characters in runs of one font on a common baseline; answers its height.
int32_t draw_styled_line(std::span<const StyledChar> line, Point at, bool draw)
{
    // The largest ascent sets the baseline, so the whole line has to be measured before anything
    // is drawn. An empty line answers 0.
    int32_t ascent = 0, height = 0;
    for (const StyledChar& c : line) {
        SavedFont saved;
        OSPushFont(&saved, &c.font);
        FontMetrics m;
        OSGetFontMetrics(&m);
        OSPopFont(&saved);
        ascent = std::max(ascent, m.ascent);
        height = std::max(height, m.ascent + m.descent);
    }
    if (!draw)
        return height;
    // The pen is placed once; each run goes on where OSDrawString left it.
    move_pen_to(at.x, at.y + ascent);
    for (size_t i = 0; i < line.size();) {
        size_t j = i;
        std::string run;
        while (j < line.size() && std::memcmp(&line[j].font, &line[i].font, sizeof(FontSpec)) == 0)
            run += line[j++].c;
        SavedFont saved;
        OSPushFont(&saved, &line[i].font);
        (void)OSDrawString(run, 0);
        OSPopFont(&saved);
        i = j;
    }
    return height;
}

// Where the line from `begin` ends: a carriage return, the last space before
// the width limit, or (with no space) the last character that fits.
size_t line_end(const std::vector<StyledChar>& text, size_t begin, int32_t limit)
{
    int32_t width = 0;
    size_t last_space = std::string::npos;
    for (size_t i = begin; i < text.size(); ++i) {
        if (text[i].c == '\r')
            return i;
        width += char_width(text[i]);
        // The first character is accepted even when it is too wide; otherwise the line would be
        // empty and draw_text_block would never advance. With characters 10 wide and a limit of
        // 35, "ab cd" overflows at c and breaks at the space, index 2.
        if (width > limit && i > begin)
            return last_space != std::string::npos ? last_space : i;
        if (text[i].c == ' ')
            last_space = i;
    }
    return text.size();
}

void draw_text_block(const GridDecoration& d, const Rect& r)
{
    // The block starts in the font the port has now, and its commands change it from there.
    FontSpec font;
    OSGetFont(&font);
    std::vector<StyledChar> text = apply_commands(d.text, font);
    int32_t limit = r.width() - 15;
    int32_t top = r.top;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = line_end(text, begin, limit);
        std::span<const StyledChar> line(text.data() + begin, end - begin);
        int32_t height = draw_styled_line(line, {r.left, top}, false);
        // An empty line, as between two carriage returns, has no characters to measure, so it
        // takes the height of the character that ended it.
        if (height == 0)
            height = draw_styled_line(std::span<const StyledChar>(&text[end < text.size() ? end : begin], 1),
                                      {r.left, top}, false);
        // A line that would pass the bottom is not drawn in part; it ends the block.
        if (top + height > r.bottom)
            return;
        (void)draw_styled_line(line, {r.left, top}, true);
        top += height;
        // The space or carriage return that ended the line is skipped. After a break inside a word
        // nothing is, and the character that did not fit opens the next line.
        begin = end < text.size() && (text[end].c == ' ' || text[end].c == '\r') ? end + 1 : end;
    }
}

} // namespace

void GRDrawDecorations(FieldGrid* grid, const Rect& area)
{
    for (const GridDecoration& d : grid->layout->decorations) {
        Rect r = d.rect.offset(grid->origin.left - grid->scroll.x, grid->origin.top - grid->scroll.y);
        // A table is never skipped here, because its real size comes from its columns and rows and
        // not from this rectangle.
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

// A cell's value drawn by what shows it: its list button, its popup or the plain box.
void GRDrawValue(FieldGrid* grid, int32_t index, const Rect& r, std::string_view text, int32_t flags)
{
    const GridCell& cell = grid->cell(static_cast<int16_t>(index));
    if (ListButton* b = grid->button(index))
        draw_button(grid, b, cell, r, text, index);
    else if (PopupList* p = grid->popup(index))
        draw_popup(grid, p, r, grid->first_shown + index);
    else
        draw_value(cell, r, text, flags);
}

// A positive cell is a 1-based number and draws just that cell; 0 or less draws all. A number past
// the last cell draws none: 12 of 10 gives from 11 and to 10. A null area means no limit.
void GRDrawCells(FieldGrid* grid, int32_t cell, int32_t flags, const Rect* area)
{
    // These end in reverse order: the clip is let go, then font and colours return while the
    // grid's drawing state still holds, and that state ends last.
    GridDrawScope clipped(grid, grid->caller_region);
    FontSwitcher fonts(grid);
    ScrollClip clip(grid);
    int32_t from = cell > 0 ? cell - 1 : 0;
    int32_t to = cell > 0 ? std::min<int32_t>(cell, grid->cell_count()) : grid->cell_count();
    bool redraw_editor = false;
    for (int32_t i = from; i < to; ++i) {
        const GridCell& c = grid->cell(static_cast<int16_t>(i));
        if (c.has(cell_hidden))
            continue;
        if ((flags & draw_labels) && c.label_length > 0 && meets(label_line(grid, c), area)) {
            fonts.select(c.label_font);
            draw_label(grid, c, fonts.ground());
        }
        if (!(flags & draw_values))
            continue;
        bool edited = grid->input_active() && grid->current - grid->first_shown == i;
        // The edited cell is passed over so its old text does not cover the entry. This is decided
        // before the area is tested, so the editor is redrawn after the loop whatever the area.
        if ((flags & draw_skip_editor) && edited) {
            redraw_editor = true;
            continue;
        }
        Rect r = cell_rect(grid, static_cast<size_t>(i));
        if (!meets(r, area))
            continue;
        fonts.select(c.value_font);
        std::string_view text(grid->cell_text(static_cast<int16_t>(i)), static_cast<size_t>(c.text_length));
        GRDrawValue(grid, i, r, text, flags);
        clip.again();
    }
    if (redraw_editor)
        grid_redraw_editor(grid);
}

void GRDrawCellsInRect(FieldGrid* grid, const Rect* area, int32_t flags)
{
    GridDrawScope clipped(grid, grid->caller_region);
    GRDrawCells(grid, 0, flags, area);
}

void GRDrawArea(FieldGrid* grid, int32_t flags, const Rect& area)
{
    GridDrawScope clipped(grid, grid->caller_region);
    SavedFont saved;
    OSPushFont(&saved, &grid->second_font.spec);
    ScrollClip clip(grid);
    // Decorations go first because filled boxes and table titles would otherwise cover the cells.
    GRDrawDecorations(grid, area);
    // The second font is popped before the cells, so that GRDrawCells saves and later restores the
    // font the port had on entry.
    OSPopFont(&saved);
    GRDrawCells(grid, 0, flags, &area);
}

// The pixels move, but the uncovered strip is drawn from the grid's scroll, so the caller must
// have changed that already.
void grid_scroll_pixels(FieldGrid* grid, const Rect& area, int32_t dx, int32_t dy, int32_t flags)
{
    GridDrawScope clipped(grid, grid->caller_region);
    Rect clip = grid_draw_clip(grid);
    // Only the part of the area where the grid may draw is moved; nothing is left to do when they
    // do not overlap.
    Rect moved{std::max(area.left, clip.left), std::max(area.top, clip.top), std::min(area.right, clip.right),
               std::min(area.bottom, clip.bottom)};
    if (moved.empty())
        return;
    DrawObject uncovered = OSNewRectRgn(nullptr);
    OSScrollRect(moved, dx, dy, uncovered);
    Rect exposed = region_bounds(uncovered);
    // The strip grows by a pixel row above and below, as cell frames reach one pixel outside their
    // cells. Moving by 18 rows uncovers 18 and draws 20.
    exposed.top -= 1;
    exposed.bottom += 1;
    OSSetRectRgn(uncovered, &exposed);
    {
        // The inner block ends this drawing state before the region it was given is deleted.
        DrawStateScope only(origin_current, uncovered, nullptr, within_current_clip | region_less_current);
        OSEraseRect(exposed);
        GRDrawArea(grid, flags, exposed);
    }
    OSDeleteObject(uncovered);
}

void GRUpdate(FieldGrid* grid)
{
    // The frame lies one pixel outside the clip, so it has to be drawn before GRDrawArea sets that
    // clip.
    if ((grid->layout_flags & layout_frame_scroll_area) && grid->vertical_bar != no_window)
        OSFrameRect(grid->clip.inset(-1, -1));
    // The clip is in window coordinates, like the cells once scrolled.
    GRDrawArea(grid, draw_labels | draw_values | draw_skip_editor, grid->clip);
    // Sent after all drawing is done, and only while a field is being edited.
    if (grid->input_active())
        (void)GRCallHook(grid, hook_notify, static_cast<Param>(grid->window), notice_redrawn, 0);
}

// A null area redraws all that the clip covers; without a scroll area that is the wide default
// clip. Unlike GRUpdate it draws no scroll frame and sends no notice.
void GRRedrawRegion(FieldGrid* grid, const Rect* area)
{
    GRDrawArea(grid, draw_labels | draw_values | draw_skip_editor, area ? *area : grid->clip);
}

} // namespace velto
