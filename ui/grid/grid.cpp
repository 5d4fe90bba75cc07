/*
 * Builds a grid from its layout and moves field values between the record bytes, the cell texts
 * and the screen. GRCreate measures the fonts, turns the layout's character units into pixels and
 * then makes the cell rectangles, buttons and popups that depend on them. A changed value goes
 * into the record, is formatted into the grid's text, and from there reaches either the drawn cell
 * or the open editor. Callers name a field by a number from 1 or by its tag, while the code inside
 * works with an index from 0. Hooks, the last key and the next step are shared by all grids
 * through one module object.
 */
#include "ui/grid/grid.h"

#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "platform/text/small.h"
#include "storage/layout/field_text.h"
#include "storage/layout/record.h"
#include "ui/grid/grid_draw.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_scroll.h"
#include "ui/items/field_cell_editor.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velto {
namespace {

// Serves while no hook is registered: keys and error codes come back unchanged, so they take their
// normal course, and other operations get 0.
Param plain_hook(FieldGrid*, int32_t operation, Param data, Param, int32_t)
{
    return operation == hook_key || operation == hook_error ? data : 0;
}

Result accept_everything(FieldGrid*, uint8_t*, Tag, int32_t, Param, int32_t)
{
    return 0;
}

// State common to all grids, not kept per grid.
struct Module
{
    GridHook hook = plain_hook;
    EVCallback expression_hook = nullptr;
    // Saved and put back around a cell callback by grid_call_cell.
    GridGlobals globals;
    uint16_t modifiers = 0;
    std::string typed;
    GridKeyFilter key_filter = nullptr;
};
Module module;

int16_t char_width_of(const GridFont& font, int16_t fallback)
{
    SavedFont saved;
    // The font is pushed for the measurement and popped again, so the caller's drawing font is
    // kept.
    OSPushFont(&saved, &font.spec);
    auto width = static_cast<int16_t>(OSGetCharWidth('M'));
    OSPopFont(&saved);
    return width > 0 ? width : fallback;
}

// The width of "M" in a cell's font: the grid's two, else an entry of the table.
int16_t m_width(const FieldGrid& g, int16_t font)
{
    if (font == grid_first_font)
        return char_width_of(g.first_font, g.char_width);
    if (font == grid_second_font)
        return char_width_of(g.second_font, g.char_width);
    // The two grid fonts have their own codes, tested first; what remains is an index into the
    // layout's font table, and an index outside it falls back to the grid's character width.
    if (font >= 0 && static_cast<size_t>(font) < g.layout->fonts.size())
        return char_width_of(GridFont{g.layout->fonts[font].spec, -1}, g.char_width);
    return g.char_width;
}

// Must run before the translate functions, which multiply by these values.
void read_metrics(FieldGrid& g)
{
    SavedFont saved;
    OSPushFont(&saved, &g.first_font.spec);
    FontMetrics metrics;
    OSGetFontMetrics(&metrics);
    OSPopFont(&saved);
    // At least 1, since a width of 0 would collapse the columns onto each other.
    g.char_width = static_cast<int16_t>(std::max(metrics.widest, 1));
    g.line_height = static_cast<int16_t>(metrics.ascent + metrics.descent);
    // Three pixels separate the rows: an ascent of 9 and a descent of 3 give a line height of 12
    // and a pitch of 15.
    g.row_pitch = static_cast<int16_t>(g.line_height + 3);
    g.ascent = static_cast<int16_t>(metrics.ascent);
}

// Character units are 1-based columns and rows of the first font.
void translate_decorations(FieldGrid& g)
{
    for (GridDecoration& d : g.layout->decorations) {
        // Asked before the flags change, because the table part below depends on the units the
        // decoration came with.
        bool was_pixels = d.in_pixels();
        d.flags |= 0x8000;
        if (!was_pixels) {
            Rect& r = d.rect;
            // With a character width of 7 and a pitch of 15, column 3 and row 2 become x = 14 and
            // y = 17.
            r = Rect{(r.left - 1) * g.char_width, (r.top - 1) * g.row_pitch + 2, (r.right - 1) * g.char_width,
                     (r.bottom - 1) * g.row_pitch + 2};
        }
        if (d.kind != static_cast<int16_t>(DecorationKind::table))
            continue;
        GridTable& t = d.table;
        auto has_button = [&](size_t column) {
            size_t cell = static_cast<size_t>(t.first_cell) + column;
            return cell < g.layout->cells.size() && g.layout->cells[cell].has(cell_list_button);
        };
        // Widths of 10 and 5 characters at 7 pixels become 70 and 35; a list button in the second
        // column makes that 51 and the total 105 + 16 = 121.
        t.total_width *= g.char_width;
        for (size_t i = 0; i < t.column_widths.size(); ++i) {
            t.column_widths[i] *= g.char_width;
            if (has_button(i)) {
                t.column_widths[i] += 16;
                t.total_width += 16;
            }
        }
        size_t first = static_cast<size_t>(std::max<int16_t>(t.first_cell, 0));
        // Only a table whose rectangle came in pixels places its cells here; otherwise they are
        // left to translate_cells. A first cell already in pixels means that the placing is done.
        if (!was_pixels || first >= g.layout->cells.size() || g.layout->cells[first].has(cell_in_pixels))
            continue;
        size_t columns = std::max<size_t>(t.column_widths.size(), 1);
        int32_t extra = 0;
        for (size_t i = 0; i < static_cast<size_t>(t.cell_count) && first + i < g.layout->cells.size(); ++i) {
            GridCell& c = g.layout->cells[first + i];
            // Each list button pushes the later cells of its row 16 pixels right, so with buttons
            // in the first two columns the third moves by 32. A new row starts again at 0.
            if (i % columns == 0)
                extra = 0;
            // Table cells count from 0 relative to the table's corner, so no 1 is subtracted.
            c.field_x = static_cast<int16_t>(c.field_x * g.char_width + d.rect.left + extra);
            c.field_y = static_cast<int16_t>(c.field_y * g.row_pitch + d.rect.top);
            c.flags |= cell_in_pixels;
            if (c.has(cell_list_button))
                extra += 16;
        }
        int32_t width = t.total_width + ((d.flags & table_full_width) ? 1 : 0);
        int32_t height = (t.rows + 1) * g.row_pitch + 1 + ((d.flags & table_full_height) ? 1 : 0);
        // Moves the corner 2 pixels up and left. This has to follow the cell loop, which places
        // the cells from the corner as it was.
        d.rect = Rect{d.rect.left - 2, d.rect.top - 2, d.rect.left - 2 + width, d.rect.top - 2 + height};
    }
}

// Works in two passes, because a negative field_x means that the value follows its label, and the
// label must be in pixels before that place can be worked out.
void translate_cells(FieldGrid& g)
{
    for (GridCell& c : g.layout->cells) {
        if (c.has(cell_in_pixels))
            continue;
        c.label_x = static_cast<int16_t>((c.label_x - 1) * g.char_width);
        c.label_y = static_cast<int16_t>((c.label_y - 1) * g.row_pitch + 2);
        // Labels count from 1 but values from 0: at 7 pixels a character, label column 3 starts at
        // 14 and value column 3 at 21.
        if (c.field_x >= 0) {
            c.field_x = static_cast<int16_t>(c.field_x * m_width(g, c.value_font));
            c.field_y = static_cast<int16_t>(c.field_y * g.row_pitch + 2);
        }
        // Marks the cell so that another pass over the same layout does not scale it again.
        c.flags |= cell_in_pixels;
    }
    for (GridCell& c : g.layout->cells)
        if (c.field_x < 0) {
            // A label at pixel 14 with 6 characters of 7 pixels puts the value at 14 + 42 = 56, on
            // the label's line.
            c.field_x = static_cast<int16_t>(c.label_x + c.label_length * m_width(g, c.label_font));
            c.field_y = c.label_y;
        }
}

// Rectangles are relative to the grid's origin and follow cell order, so entry i belongs to cell i
// and carries the number i + 1.
void build_cell_rects(FieldGrid& g)
{
    g.cell_rects.clear();
    for (int16_t i = 0; i < g.cell_count(); ++i) {
        const GridCell& c = g.cell(i);
        // One character wider than the display width, less 3 pixels: 10 characters at 7 pixels
        // give 11 * 7 - 3 = 74.
        Rect r{c.field_x, c.field_y, c.field_x + (c.display_width + 1) * m_width(g, c.value_font) - 3,
               c.field_y + g.line_height};
        if (c.has(cell_popup))
            r.bottom = r.top + 20;
        if (c.has(cell_list_button))
            r.right += 16;
        g.cell_rects.push_back(CellRect{r, static_cast<int16_t>(i + 1)});
    }
    // Runs from the first cell's top left to the last cell's bottom right, so it depends on the
    // order of the cells and is no union of them. Without cells the bounds stay as they are.
    if (!g.cell_rects.empty())
        g.bounds = Rect{g.cell_rects.front().rect.left, g.cell_rects.front().rect.top,
                        g.cell_rects.back().rect.right, g.cell_rects.back().rect.bottom};
}

// The list button asks the grid hook for its entries and draws inside the grid's clip.
Param button_owner(int32_t event, Param owner, Param argument, ListButton*)
{
    // The owner value is the grid's address, as attach_buttons passed it, so the grid must not
    // move while its buttons exist.
    auto* grid = reinterpret_cast<FieldGrid*>(owner);
    switch (event) {
    case list_button_entries:
        return GRCallHook(grid, hook_list, argument, 0, 0);
    case list_button_begin_draw:
        // For the two draw events the argument is the DrawState that the begin fills and the end
        // pops.
        GRBeginDraw(grid, reinterpret_cast<DrawState*>(argument), grid->caller_region);
        return 0;
    case list_button_end_draw:
        GREndDraw(grid, reinterpret_cast<DrawState*>(argument));
        return 0;
    default:
        return 1;
    }
}

// Needs the cell rectangles and the editor, so GRCreate calls it after both are made.
void attach_buttons(FieldGrid& g)
{
    g.buttons.clear();
    // One entry per cell, with or without a button, so that a cell's index finds its button
    // directly.
    g.buttons.resize(static_cast<size_t>(g.cell_count()));
    for (int16_t i = 0; i < g.cell_count(); ++i) {
        const GridCell& c = g.cell(i);
        if (!c.has(cell_list_button))
            continue;
        ListButtonSpec spec;
        spec.window = g.window;
        spec.rect =
            g.cell_rects[static_cast<size_t>(i)].rect.offset(g.origin.left, g.origin.top).inset(-1, -1);
        spec.flags = c.flags | list_button_editable | list_button_raised;
        spec.font = c.value_font == grid_second_font ? g.second_font.spec : g.first_font.spec;
        if (c.value_font >= 0 && static_cast<size_t>(c.value_font) < g.layout->fonts.size()) {
            const GridFontEntry& entry = g.layout->fonts[static_cast<size_t>(c.value_font)];
            spec.font = entry.spec;
            // Colour numbers below 15 pick from the grid's 15 colours; from 15 on the button keeps
            // the colour its spec started with.
            if (entry.text_colour() < 15)
                spec.text_colour = g.colours[static_cast<size_t>(entry.text_colour())];
            if (entry.back_colour() < 15)
                spec.back_colour = g.colours[static_cast<size_t>(entry.back_colour())];
        }
        // The upper half of the format word is the list's number and its low byte the field width:
        // 0x00C8000A means list 200 and width 10.
        auto list_id = static_cast<int32_t>(g.format(i) >> 16);
        g.buttons[static_cast<size_t>(i)] =
            LBCreate(spec, nullptr, c.text_length, button_owner, list_id, g.editor.get(), param_of(&g));
    }
}

// A popup cell chooses its 16-bit value from the menu its check-kinds word names.
void attach_popups(FieldGrid& g)
{
    g.popups.clear();
    // Indexed by cell like the buttons, with entries left unfilled for cells that are no popups.
    g.popups.resize(static_cast<size_t>(g.cell_count()));
    constexpr uint16_t popup_cell_style = popup_small_arrow | popup_shown;
    for (int16_t i = 0; i < g.cell_count(); ++i) {
        const GridCell& c = g.cell(i);
        if (!c.has(cell_popup))
            continue;
        PopupCreation creation;
        creation.window = g.window;
        creation.box = g.cell_rects[static_cast<size_t>(i)].rect.offset(g.origin.left, g.origin.top);
        creation.style = popup_cell_style;
        creation.font = FontSpec{keep_face, style_plain, 12};
        g.popups[static_cast<size_t>(i)] = FMCreatePopupList(creation, {}, c.check_kinds, 0, g.control_id);
    }
}

// Field numbers and tags share one argument; values from first_tag_key up are taken as tags.
bool is_tag(uint32_t field)
{
    return field >= first_tag_key;
}

} // namespace

// A shown field has its own cell; one scrolled out of view gets the first-row cell of its column.
// With 4 cells a row and 8 as the first shown field, field 10 gives 2 when shown by 10 - 8 and
// when hidden by 10 % 4.
int32_t FieldGrid::column_cell(int16_t field) const
{
    if (shown(field))
        return field - first_shown;
    return field % std::max<int16_t>(layout->cells_per_row, 1);
}

void GRRegisterClasses(GridHook hook, EVCallback expression_hook)
{
    // A null hook becomes plain_hook, so GRCallHook can call without a test.
    module.hook = hook ? hook : plain_hook;
    module.expression_hook = expression_hook;
}

void GRUnregisterClasses()
{
    module.hook = plain_hook;
    module.expression_hook = nullptr;
}

GridGlobals GRSaveGlobals()
{
    return module.globals;
}

void GRRestoreGlobals(const GridGlobals& globals)
{
    module.globals = globals;
}

// The view points into the module's string and holds until the next grid_set_typed.
std::string_view GRTypedText()
{
    return module.typed;
}

// Returns the filter it replaces, so the caller can put it back; null switches filtering off.
GridKeyFilter GRSetKeyFilter(GridKeyFilter filter)
{
    return std::exchange(module.key_filter, filter);
}

int32_t grid_filter_key(int32_t kind, int32_t character)
{
    return module.key_filter ? module.key_filter(kind, character) : 0;
}

// Returns null without a layout. The layout is translated in place and stays in use by the grid,
// so it must outlive it.
std::unique_ptr<FieldGrid> GRCreate(GridCreateSpec spec)
{
    if (!spec.layout)
        return nullptr;
    auto grid = std::make_unique<FieldGrid>();
    FieldGrid& g = *grid;
    g.window = spec.window;
    g.layout = spec.layout;
    g.form = spec.form;
    g.item_value = spec.item_value;
    g.first_font = spec.first_font;
    g.second_font = spec.second_font;
    // First of all steps, since the translation below needs the measured sizes.
    read_metrics(g);

    GridLayout& l = *spec.layout;
    g.origin = l.grid_rect;
    g.origin.left += 2;
    g.origin.top += 2;
    g.record.assign(l.record_length, 0);
    // A new record shows as empty cells: texts blank, numbers zero.
    RLClearFields(l.fields, g.record.data());
    g.text.assign(l.text_length, ' ');
    g.first_shown = l.first_shown;
    g.end_shown = l.end_shown;
    g.colours = l.colours;

    // The order matters: tables mark the cells they place, translate_cells then skips those, and
    // the rectangles are built from the finished positions.
    translate_decorations(g);
    translate_cells(g);
    build_cell_rects(g);

    g.visible_area = l.grid_rect;
    g.outer = l.outer_rect;
    g.inner = l.outer_rect.inset(7, 7);
    g.second = l.second_rect;
    // The layout gives these three rectangles relative to the grid, so they are shifted by its
    // origin.
    if (g.origin.left != 0 || g.origin.top != 0) {
        g.outer = g.outer.offset(g.origin.left, g.origin.top);
        g.inner = g.inner.offset(g.origin.left, g.origin.top);
        g.second = g.second.offset(g.origin.left, g.origin.top);
    }
    g.layout_flags = l.flags;
    g.callback = spec.callback ? spec.callback : accept_everything;
    g.control_id = spec.control_id;
    // Set before attach_buttons, which hands the editor's pointer to each list button.
    g.editor = spec.editor ? std::move(spec.editor) : std::make_unique<FieldCellEditor>();
    attach_buttons(g);
    attach_popups(g);
    // Counted back down in GRDestroy.
    ++l.use_count;
    Rect area = g.origin;
    (void)OSInvalidateRect(g.window, &area, invalidate);
    return grid;
}

// Input is ended first, while the editor and the buttons still exist. A null grid is ignored, and
// the caller's pointer is null afterwards.
void GRDestroy(std::unique_ptr<FieldGrid>& grid)
{
    if (!grid)
        return;
    (void)GREndInput(grid.get(), -1);
    GRScrollArea(grid.get(), scroll_area_close, Rect{});
    // The buttons were given the grid's address and its editor, so they go before the grid does.
    grid->buttons.clear();
    grid->popups.clear();
    --grid->layout->use_count;
    grid.reset();
}

// ---- Fields -------------------------------------------------------------------------

int16_t grid_field_index(const FieldGrid* grid, uint32_t field)
{
    // An unknown tag comes back as 0 and fails the next test, just like field 0. Number 3 gives
    // index 2.
    if (is_tag(field))
        field = static_cast<uint32_t>(GRFindFieldByTag(grid, Tag(field)));
    if (field == 0 || field > static_cast<uint32_t>(grid->layout->fields.size()))
        return -1;
    return static_cast<int16_t>(field - 1);
}

// The image points into the grid's own record and is no copy, so writing through it changes the
// grid without redrawing.
void GRGetImage(FieldGrid* grid, RecordImage* image)
{
    image->fields = grid->layout->fields;
    image->length = static_cast<uint16_t>(grid->record.size());
    image->data = grid->record.data();
}

// Returns the number of the first field with the tag, counted from 1, or 0 when none has it.
int32_t GRFindFieldByTag(const FieldGrid* grid, Tag tag)
{
    const auto& fields = grid->layout->fields;
    auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldDesc& d) { return d.tag == tag; });
    return it == fields.end() ? 0 : static_cast<int32_t>(it - fields.begin() + 1);
}

// Changes the record alone; GRPutFieldData also brings the cell up to date. The result is the
// field's number from 1.
Result GRSetFieldData(FieldGrid* grid, uint32_t field, const void* data, int32_t length)
{
    int16_t f = grid_field_index(grid, field);
    if (f < 0)
        return GEN_ERR_BAD_PARAM;
    const FieldDesc& d = grid->desc(f);
    // A negative length means that data holds the whole field; a longer one is cut to the field's
    // size.
    size_t n = length < 0 ? d.size : std::min<size_t>(static_cast<size_t>(length), d.size);
    uint8_t* at = grid->field_data(f);
    std::memcpy(at, data, n);
    // The rest is filled so no old bytes remain: 3 characters put into a text field of 5 are
    // followed by 2 blanks, while a binary field gets zeros.
    std::memset(at + n, d.is_binary() ? 0 : ' ', d.size - n);
    return f + 1;
}

Result GRGetFieldData(FieldGrid* grid, uint32_t field, void* out, int32_t length)
{
    int16_t f = grid_field_index(grid, field);
    if (f < 0 || length < 0)
        return GEN_ERR_BAD_PARAM;
    const FieldDesc& d = grid->desc(f);
    size_t n = std::min<size_t>(static_cast<size_t>(length), d.size);
    std::memcpy(out, grid->field_data(f), n);
    // Out must hold length bytes, as the part beyond the field is filled too; the result is that
    // length, not the field's size.
    std::memset(static_cast<uint8_t*>(out) + n, d.is_binary() ? 0 : ' ', static_cast<size_t>(length) - n);
    return length;
}

// Formats the record's bytes into the cell's stretch of the grid's text and draws nothing. Fields
// out of view have no cell and are passed over.
void grid_field_to_text(FieldGrid* grid, int16_t field)
{
    if (!grid->shown(field))
        return;
    auto index = static_cast<int16_t>(field - grid->first_shown);
    // A field hidden from the user shows nothing of its value.
    if ((grid->cell_of_field(field).flags & cell_hidden_value) == cell_hidden_value) {
        RLFitText({}, grid->cell_text(index), FieldFormat{grid->format(index)}.width(), false);
        return;
    }
    const FieldDesc& d = grid->desc(field);
    (void)RLFieldToText(grid->field_data(field), d.type_word, d.size, grid->cell_text(index),
                        FieldFormat{grid->field_format(field, index)});
}

void GRSetNumberFormat(FieldGrid* grid, GridNumberFormat number_format)
{
    if (!grid)
        return;
    grid->number_format = number_format;
    GRUpdateField(grid, 0);
}

void GRUpdateField(FieldGrid* grid, uint32_t field)
{
    // Field 0 stands for all shown fields; the calls below pass f + 1, so they cannot end up here
    // again.
    if (field == 0) {
        for (int16_t f = grid->first_shown; f < grid->end_shown; ++f)
            GRUpdateField(grid, static_cast<uint32_t>(f + 1));
        return;
    }
    int16_t f = grid_field_index(grid, field);
    if (f < 0 || !grid->shown(f))
        return;
    GridDrawScope clipped(grid, grid->caller_region);
    grid_field_to_text(grid, f);
    // While a field is being edited the editor shows its text, so the new value goes into the
    // editor and the cell is not drawn over it.
    if (grid->input_active() && f == grid->current) {
        // What the user already changed stays a change.
        if (grid->edit()->modified())
            grid->edit()->replace_text(grid_plain_text(grid, f));
        else
            grid->edit()->reset_text(grid_plain_text(grid, f));
        grid_redraw_editor(grid);
        return;
    }
    GRDrawCells(grid, f - grid->first_shown + 1, draw_values, nullptr);
}

// For layouts with repeated rows only, counted from 1. A record of 120 bytes in 10 rows gives 12
// bytes a row, so row 3 starts at byte 24.
Result GRGetRowImage(FieldGrid* grid, int32_t row, RecordImage* image)
{
    const GridLayout& l = *grid->layout;
    if (!l.repeated() || row < 1 || row > l.row_count)
        return GEN_ERR_BAD_PARAM;
    auto per_row = static_cast<size_t>(l.cell_count / std::max<int16_t>(l.visible_rows, 1));
    image->fields = std::span<const FieldDesc>(l.fields).first(std::min(per_row, l.fields.size()));
    image->length = static_cast<uint16_t>(l.record_length / l.row_count);
    image->data = grid->record.data() + static_cast<size_t>(row - 1) * image->length;
    return 0;
}

// Field 0 asks for the current field. Out may be null when just the number is wanted.
Result GRGetFieldDesc(const FieldGrid* grid, uint32_t field, FieldDesc* out)
{
    int16_t f = field == 0 ? grid->current : grid_field_index(grid, field);
    if (f < 0)
        return GEN_ERR_BAD_PARAM;
    if (out)
        *out = grid->desc(f);
    return f + 1;
}

Result GRPutFieldData(FieldGrid* grid, uint32_t field, const void* data, int32_t length)
{
    Result number = GRSetFieldData(grid, field, data, length);
    // The returned number is used for the redraw, so a tag is not looked up a second time.
    if (number > 0)
        GRUpdateField(grid, static_cast<uint32_t>(number));
    return number;
}

// The callback hears of the change first, so whatever it alters in the record is part of what gets
// shown.
void GRRefreshFields(FieldGrid* grid)
{
    (void)grid_call_cell(grid, cell_record_changed, 0, 0);
    GRUpdateField(grid, 0);
}

// Replaces the displayed text, up to the shorter of the two lengths. The record keeps its values,
// and no drawing is done here.
void GRSetRecordText(FieldGrid* grid, std::string_view texts)
{
    size_t n = std::min(texts.size(), grid->text.size());
    std::memcpy(grid->text.data(), texts.data(), n);
    (void)grid_call_cell(grid, cell_record_changed, 0, 1);
}

void GRPresetRecord(FieldGrid* grid)
{
    const GridLayout& l = *grid->layout;
    auto per_row = static_cast<size_t>(grid->fields_per_row());
    std::span<const FieldDesc> row =
        std::span<const FieldDesc>(l.fields).first(std::min(per_row, l.fields.size()));
    int16_t rows = l.repeated() ? l.row_count : 1;
    // Each row is cleared with the first row's field descriptions: with a row step of 12, the
    // third row is cleared from byte 24.
    for (int16_t r = 0; r < rows; ++r)
        RLClearFields(row, grid->record.data() + static_cast<size_t>(r) * (l.repeated() ? l.row_step : 0));
    if (!l.repeated())
        RLClearFields(l.fields, grid->record.data());
    GRRefreshFields(grid);
}

Result GRSetFieldOptions(FieldGrid* grid, uint32_t field, uint16_t bits, bool set)
{
    int16_t f = grid_field_index(grid, field);
    if (f < 0)
        return GEN_ERR_BAD_PARAM;
    // The top three bits cannot be changed through this call.
    bits &= static_cast<uint16_t>(~0xE000u);
    auto per_row = static_cast<int32_t>(std::max<int16_t>(grid->layout->cells_per_row, 1));
    int32_t column = grid->column_cell(f) % per_row;
    uint16_t previous = grid->cell(static_cast<int16_t>(column)).flags;
    // The option applies to the whole column: with 4 cells a row, column 2 changes cells 2, 6, 10
    // and so on. The result is the old flags of the column's first cell.
    for (int32_t index = column; index < grid->cell_count(); index += per_row) {
        GridCell& c = grid->cell_mut(static_cast<int16_t>(index));
        c.flags = set ? c.flags | bits : c.flags & static_cast<uint16_t>(~bits);
        // The list button was created with the cell's flags, so it has to be told of the new ones.
        if (ListButton* b = grid->button(index))
            LBSetFlags(b, list_button_settable, c.flags);
    }
    if (bits & cell_skip)
        grid_skip_changed(grid, f, set);
    return previous;
}

Result GRGetFieldWidth(const FieldGrid* grid, uint32_t field)
{
    int16_t f = grid_field_index(grid, field);
    return f < 0 ? GEN_ERR_BAD_PARAM
                 : static_cast<Result>(grid->format(static_cast<int16_t>(grid->column_cell(f))) & 0xFF);
}

Result GRIsFieldSkipped(const FieldGrid* grid, uint32_t field)
{
    int16_t f = grid_field_index(grid, field);
    return f < 0 ? GEN_ERR_BAD_PARAM : Result{grid->cell_of_field(f).flags & cell_skip};
}

Result GRGetFieldMark(const FieldGrid* grid, uint32_t field)
{
    int16_t f = grid_field_index(grid, field);
    return f < 0 ? GEN_ERR_BAD_PARAM : Result{grid->cell_of_field(f).flags & cell_check_box};
}

Result GRSetFieldCheck(FieldGrid* grid, uint32_t field, uint16_t kinds, int32_t expression)
{
    int16_t f = grid_field_index(grid, field);
    if (f < 0)
        return GEN_ERR_BAD_PARAM;
    GridCell& c = grid->cell_mut(static_cast<int16_t>(grid->column_cell(f)));
    uint16_t old = c.check_kinds;
    c.check_kinds = kinds;
    // An expression of -1 leaves the present one alone.
    if (expression != -1)
        c.expression = expression;
    return old;
}

Result GRGetRowFieldIndex(const FieldGrid* grid, int32_t field, int32_t row)
{
    if (row < 1 || row > grid->layout->row_count)
        return GEN_ERR_BAD_PARAM;
    // The result keeps the base of the number passed in: field 2 in row 3, with 4 fields a row,
    // gives 10.
    return field + (row - 1) * grid->fields_per_row();
}

int32_t GRGetCurrentField(const FieldGrid* grid)
{
    return grid->current + 1;
}

int32_t GRGetCurrentFieldIndex(const FieldGrid* grid)
{
    return grid->current;
}

int32_t GRGetCurrentRow(const FieldGrid* grid)
{
    // Counts from 0, unlike the row that GRGetRowImage takes: index 9 with 4 fields a row is row
    // 2.
    return grid->current / grid->fields_per_row();
}

int32_t GRGetEditLength(const FieldGrid* grid)
{
    // The -1 tells a grid without input apart from an editor with empty text, which gives 0.
    return grid->input_active() ? static_cast<int32_t>(grid->edit()->text().size()) : -1;
}

int32_t GRIsModified(const FieldGrid* grid)
{
    // Text changed in the editor counts even before it reaches the record.
    return (grid->state & grid_modified) || (grid->input_active() && grid->edit()->modified()) ? 1 : 0;
}

int32_t GRClearModified(FieldGrid* grid)
{
    // Reports the grid's own flag and not a pending change in the editor; ask GRIsModified first
    // if that matters.
    int32_t old = (grid->state & grid_modified) ? 1 : 0;
    grid->state &= static_cast<uint16_t>(~grid_modified);
    grid->edit()->clear_modified();
    return old;
}

int32_t GRSetAutoShow(FieldGrid* grid, bool on)
{
    // The bit is stored the other way round, so a cleared bit means that showing is on.
    bool was = !(grid->state & grid_auto_show_off);
    if (on)
        grid->state &= static_cast<uint16_t>(~grid_auto_show_off);
    else
        grid->state |= grid_auto_show_off;
    return was ? 1 : 0;
}

Result GRGetSetColor(FieldGrid* grid, int32_t index, const Color* colour, Color* old)
{
    // Either pointer may be null, to read a colour without setting it or the reverse. Nothing is
    // redrawn.
    if (index < 0 || index > 14)
        return GEN_ERR_BAD_PARAM;
    if (old)
        *old = grid->colours[static_cast<size_t>(index)];
    if (colour)
        grid->colours[static_cast<size_t>(index)] = *colour;
    return 0;
}

int32_t GRGetTableSizes(const FieldGrid* grid, int32_t* text_length, int32_t* format_size)
{
    if (text_length)
        *text_length = static_cast<int32_t>(grid->text.size());
    // Four bytes a cell, the room that GRCopyFormatWords needs for its output.
    if (format_size)
        *format_size = 4 * grid->cell_count();
    return grid->cell_count();
}

void GRCopyFormatWords(const FieldGrid* grid, uint32_t* out)
{
    std::copy_n(grid->layout->formats.begin(), grid->cell_count(), out);
}

Tag GRGetItemTag(const FieldGrid* grid)
{
    return grid->item_tag;
}

void GRSetItemTag(FieldGrid* grid, Tag tag)
{
    grid->item_tag = tag;
}

void GRSetExpressionHook(FieldGrid* grid, EVCallback hook)
{
    grid->expression_hook = hook;
}

void GRSetFormOrigin(FieldGrid* grid, Point origin)
{
    grid->form_origin = origin;
}

Point GRGetFormOrigin(const FieldGrid* grid)
{
    return grid->form_origin;
}

void GRMoveFormOrigin(FieldGrid* grid, int32_t dx, int32_t dy)
{
    grid->form_origin = {grid->form_origin.x + dx, grid->form_origin.y + dy};
}

// Takes y before x. The cell rectangles are relative to the origin and need no change.
void GRMoveOrigin(FieldGrid* grid, int32_t y, int32_t x)
{
    int32_t dx = x - grid->origin.left, dy = y - grid->origin.top;
    grid->origin = grid->origin.offset(dx, dy);
    grid->outer = grid->outer.offset(dx, dy);
    grid->inner = grid->inner.offset(dx, dy);
    grid->second = grid->second.offset(dx, dy);
}

void GRSetScrollCallback(FieldGrid* grid, GridMakeVisible callback)
{
    grid->make_visible = callback;
}

void GRSetOwnerWindow(FieldGrid* grid, WindowId window)
{
    grid->owner_window = window;
}

Result GRGetEditSelection(const FieldGrid* grid, CellEditor::Selection* out)
{
    if (!grid->input_active())
        return GEN_ERR_NOT_OPEN;
    if (out)
        *out = grid->edit()->selection();
    return 0;
}

int32_t GRGetRowWindow(const FieldGrid* grid)
{
    // Packs two numbers: 10 visible rows with field 12 shown first and 4 fields a row give 10 *
    // 256 + 3 = 2563.
    return grid->layout->visible_rows * 256 + grid->first_shown / grid->fields_per_row();
}

Rect grid_draw_clip(const FieldGrid* grid)
{
    const Rect& a = grid->visible_area;
    const Rect& c = grid->clip;
    // An empty visible area sets no limit; otherwise the result is the overlap of the two
    // rectangles.
    if (a.empty())
        return c;
    return Rect{std::max(a.left, c.left), std::max(a.top, c.top), std::min(a.right, c.right),
                std::min(a.bottom, c.bottom)};
}

// Each call needs a GREndDraw with the same state. The region takes effect just for embedded
// layouts, and the clip narrows what is already set.
void GRBeginDraw(FieldGrid* grid, DrawState* state, DrawObject region)
{
    Rect clip = grid_draw_clip(grid);
    bool embedded = (grid->layout_flags & layout_embedded) && region != region_none;
    OSPushDrawState(state, origin_current, embedded ? region : region_none, &clip,
                    within_current_clip | rect_less_current | region_less_current);
}

void GREndDraw(FieldGrid*, DrawState* state)
{
    OSPopDrawState(state);
}

void GRBeginDrawPlain(FieldGrid* grid, DrawState* state)
{
    GRBeginDraw(grid, state, region_none);
}

void GREndDrawPlain(FieldGrid* grid, DrawState* state)
{
    GREndDraw(grid, state);
}

// ---- Hooks and globals ------------------------------------------------------------------

Param GRCallHook(FieldGrid* grid, int32_t operation, Param data, Param p, int32_t n)
{
    return module.hook(grid, operation, data, p, n);
}

Result GRReportError(FieldGrid* grid, Result code)
{
    // The hook may answer with another code, which is what the caller gets.
    return static_cast<Result>(GRCallHook(grid, hook_error, code, 0, 0));
}

Result GRHookKey(FieldGrid* grid, uint32_t key)
{
    return static_cast<Result>(GRCallHook(grid, hook_key, key, 0, 0));
}

// The callback may act on other grids: the small globals are its own meanwhile, and
// this grid's clip is lifted, so that what it shows elsewhere in the window is drawn.
Result grid_call_cell(FieldGrid* grid, int32_t operation, Param data, int32_t length, Tag tag)
{
    GridGlobals saved = module.globals;
    Result answer = 0;
    {
        DrawStateScope unclipped(origin_zero, region_unclipped, nullptr, origin_plus_current);
        answer = grid->callback(grid, grid->record.data(), tag, operation, data, length);
    }
    // The step is kept out of the restoring, since the callback sets it through GRSetNextFieldStep
    // to say where input goes next.
    int32_t step = module.globals.next_step;
    module.globals = saved;
    module.globals.next_step = step;
    return answer;
}

uint32_t GRLastKey()
{
    return module.globals.last_key;
}

uint16_t GRLastKeyModifiers()
{
    return module.modifiers;
}

void GRSetNextFieldStep(int32_t step)
{
    module.globals.next_step = step;
}

// Reading the step uses it up: it returns to 1, so a special step applies to one move.
int32_t grid_take_step()
{
    int32_t step = module.globals.next_step;
    module.globals.next_step = 1;
    return step;
}

void grid_remember_key(uint32_t key)
{
    module.globals.last_key = key;
    // The modifiers sit above bit 15 of the key word: 0x00020041 holds character 0x41 with
    // modifiers 2.
    module.modifiers = static_cast<uint16_t>(key >> 16);
}

void grid_set_typed(std::string_view text)
{
    // Keeps the first 31 characters at most.
    module.typed.assign(text.substr(0, 31));
}

EVCallback grid_expression_hook(const FieldGrid* grid)
{
    // A hook set on the grid itself goes before the registered one; with neither the result is
    // null.
    return grid->expression_hook ? grid->expression_hook : module.expression_hook;
}

void grid_set_translated(const FieldDesc& desc, uint8_t* data)
{
    // The description is copied, but the data stays where it is and must live as long as the
    // pointer is used.
    module.globals.field = desc;
    module.globals.field_data = data;
}

} // namespace velto
