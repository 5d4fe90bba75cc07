#include "ui/grid/grid_input.h"

#include "platform/host/desktop.h"
#include "platform/host/draw.h"
#include "platform/shell/controls.h"
#include "storage/check/check.h"
#include "storage/layout/field_text.h"
#include "ui/grid/grid_draw.h"
#include "ui/grid/grid_rows.h"
#include "ui/grid/grid_scroll.h"

#include <cstring>
#include <vector>

namespace velto {
namespace {

constexpr size_t translation_size = 512;

bool skipped(const FieldGrid* grid, int32_t field)
{
    return grid->cell_of_field(static_cast<int16_t>(field)).skipped();
}

uint8_t upper(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 0x20) : c;
}

// The edited cell in the drawing window: one line taller for each further display width.
Rect editor_rect(const FieldGrid* grid, int32_t index)
{
    const GridCell& c = grid->cell(static_cast<int16_t>(index));
    Rect r = grid->cell_rects[static_cast<size_t>(index)].rect.offset(grid->origin.left - grid->scroll.x,
                                                                      grid->origin.top - grid->scroll.y);
    if (c.display_width > 0 && c.text_length > c.display_width)
        r.bottom += grid->line_height * ((c.text_length - 1) / c.display_width);
    return r;
}

// The bytes of the field as they were before the accept changed them.
struct SavedField
{
    FieldGrid* grid;
    int16_t field;
    std::vector<uint8_t> bytes;

    SavedField(FieldGrid* g, int16_t f)
        : grid(g), field(f), bytes(g->field_data(f), g->field_data(f) + g->desc(f).size)
    {}
    void restore() const { std::memcpy(grid->field_data(field), bytes.data(), bytes.size()); }
};

Result run_expression(FieldGrid* grid, const GridCell& cell)
{
    size_t at = cell.expression_offset();
    const auto& labels = grid->layout->labels;
    if (at >= labels.size())
        return 0;
    RecordImage image;
    GRGetImage(grid, &image);
    std::span<const uint8_t> code(reinterpret_cast<const uint8_t*>(labels.data()) + at, labels.size() - at);
    return CKFieldByExpression(param_of(&image), 0, code, grid_expression_hook(grid));
}

// A refused value never stays in the record, whatever the caller does next.
Result refuse(FieldGrid* grid, const SavedField& saved, Result code)
{
    Result answer = GRReportError(grid, code);
    if (answer > 0)
        saved.restore();
    return answer;
}

bool is_move_key(uint8_t c)
{
    return c == char_tab || c == char_return;
}

// Help notices and clicks beside the cells reach the hook only when the layout asks for them.
void field_notice(FieldGrid* grid, int32_t event, int32_t n)
{
    if (grid->layout_flags & layout_notify_hook)
        (void)GRCallHook(grid, hook_notify, static_cast<Param>(grid->window), event, n);
}

int32_t first_enterable_from(const FieldGrid* grid, int32_t field)
{
    int32_t count = grid->total_fields();
    for (int32_t i = 0; i < count; ++i) {
        int32_t f = (field + i) % count;
        if (!skipped(grid, f))
            return f;
    }
    return -1;
}

// The field n enterable fields on from the current one, wrapping; backwards for a negative n.
int32_t enterable_fields_on(const FieldGrid* grid, int32_t n)
{
    int32_t count = grid->total_fields();
    if (count <= 0)
        return 0;
    int32_t step = n < 0 ? -1 : 1;
    int32_t f = std::max<int32_t>(grid->current, 0);
    for (int32_t moved = 0; moved != n;) {
        int32_t tries = 0;
        do
            f = ((f + step) % count + count) % count;
        while (skipped(grid, f) && ++tries < count);
        if (tries >= count)
            return f;
        moved += step;
    }
    return f;
}

int32_t command_key(FieldGrid* grid, uint32_t key, uint8_t c)
{
    bool shift = key & key_shift;
    if (c == char_backspace) {
        GRRevertField(grid);
        return key_used;
    }
    if (is_move_key(c)) {
        if (grid->input_active() && GRAcceptField(grid, 0) != 0)
            return key_used;
        if (grid->layout_flags & layout_no_wrap) {
            grid->current = -1;
            return key_used | (shift ? left_backwards : left_forwards);
        }
        int32_t first = first_enterable_from(grid, 0);
        if (first >= 0)
            (void)GRBeginInput(grid, static_cast<int16_t>(first), true);
        return leave_grid;
    }
    if (c == '@')
        return 0;
    return GRHookKey(grid, (key & 0xFFFF0000u) | upper(c)) > 0 ? key_used : 0;
}

} // namespace

int32_t grid_field_value(FieldGrid* grid, int16_t field)
{
    const FieldDesc& d = grid->desc(field);
    const uint8_t* data = grid->field_data(field);
    if (d.size == 1)
        return static_cast<int8_t>(data[0]);
    if (d.size == 2) {
        int16_t v = 0;
        std::memcpy(&v, data, 2);
        return v;
    }
    int32_t v = 0;
    std::memcpy(&v, data, std::min<size_t>(d.size, 4));
    return v;
}

namespace {

// The field's text without the blanks that pad it, plain or as the cell draws it.
std::string trimmed_text(FieldGrid* grid, int16_t field, bool plain)
{
    char buffer[translation_size];
    const FieldDesc& d = grid->desc(field);
    uint32_t word = grid->field_format(field, static_cast<int16_t>(grid->column_cell(field)));
    size_t width = std::min<size_t>(word & 0xFF, translation_size - 1);
    std::memset(buffer, ' ', width);
    auto to_text = plain ? RLFieldToPlainText : RLFieldToText;
    (void)to_text(grid->field_data(field), d.type_word, d.size, buffer, FieldFormat{word});
    std::string_view text(buffer, width);
    size_t begin = text.find_first_not_of(' ');
    if (begin == std::string_view::npos)
        return {};
    return std::string(text.substr(begin, text.find_last_not_of(' ') + 1 - begin));
}

} // namespace

std::string grid_plain_text(FieldGrid* grid, int16_t field)
{
    return trimmed_text(grid, field, true);
}

void grid_move_editor(FieldGrid* grid)
{
    if (grid->input_active() && grid->current >= 0 && grid->shown(grid->current))
        grid->edit()->move_to(editor_rect(grid, grid->current - grid->first_shown));
}

void grid_redraw_editor(FieldGrid* grid)
{
    if (!grid->input_active())
        return;
    GridDrawScope clipped(grid, grid->caller_region);
    grid->edit()->draw();
}

namespace {

bool is_date(FieldGrid* grid, int16_t field)
{
    return grid->desc(field).type() == FieldType::date;
}

// A date is typed as digits; the separators of one shown as drawn are dropped.
void drop_date_separators(std::string& typed)
{
    std::erase_if(typed, [](char c) { return c == '/' || c == '.' || c == '-'; });
}

int32_t begin_input(FieldGrid* grid, int16_t field, bool select_all, bool as_drawn);

// A date shown as drawn turns into its digits, still selected if it was, as soon as it is edited.
void date_to_typed_form(FieldGrid* grid)
{
    if (!(grid->state & grid_date_as_drawn))
        return;
    grid->state &= static_cast<uint16_t>(~grid_date_as_drawn);
    if (grid->edit()->modified())
        return;
    bool selected = grid->edit()->selection_length() > 0;
    grid->entry_text = trimmed_text(grid, grid->current, true);
    grid->edit()->reset_text(grid->entry_text);
    if (selected)
        grid->edit()->select_all();
}

} // namespace

int32_t GRBeginInput(FieldGrid* grid, int16_t field, bool select_all)
{
    return begin_input(grid, field, select_all, false);
}

namespace {

// A caret the program puts on a date, when it shows a record, leaves the date as it is drawn:
// the first key typed replaces it.
int32_t begin_input(FieldGrid* grid, int16_t field, bool select_all, bool as_drawn)
{
    GridDrawScope clipped(grid, grid->caller_region);
    int32_t index = GRCellOfField(grid, field);
    (void)GRShowField(grid, field);
    const GridCell& c = grid->cell(static_cast<int16_t>(index));
    grid->state |= grid_input_active;
    grid->current = field;
    grid->current_cell = &c;
    bool drawn = as_drawn && is_date(grid, field);
    grid->entry_text = trimmed_text(grid, field, !drawn);
    if (drawn)
        grid->state |= grid_date_as_drawn;
    else
        grid->state &= static_cast<uint16_t>(~grid_date_as_drawn);
    grid->active_editor = grid->button(index);
    if (ListButton* b = grid->button(index))
        LBSetValue(b, list_button_keep, grid_field_value(grid, field), nullptr, 0);

    CellEditSpec spec;
    spec.rect = editor_rect(grid, index);
    spec.input_limit = c.input_limit;
    spec.cell_flags = c.flags;
    spec.char_kind = c.char_kind();
    spec.font = c.value_font == grid_first_font ? grid->first_font.spec : grid->second_font.spec;
    spec.locked = grid->locked();
    spec.owner = grid->owner_window != no_window ? grid->owner_window : grid->window;
    bool select =
        select_all || !((grid->layout_flags & layout_select_on_request) || c.has(cell_no_select_all));
    grid->edit()->open(spec, grid->entry_text, select);
    grid->help_kind = c.help_kind;
    grid->help_offset = c.help_offset;
    if (c.help_kind != HelpKind::none) {
        grid->state |= grid_help_open;
        field_notice(grid, notice_help_begins, 0);
    }
    grid_redraw_editor(grid);
    (void)grid_call_cell(grid, cell_entered, 0, field + 1, grid->desc(field).tag);
    return index;
}

} // namespace

Result GRAcceptField(FieldGrid* grid, Result code)
{
    int16_t field = grid->current;
    if (field < 0 || !grid->input_active())
        return 0;
    auto index = static_cast<int16_t>(GRCellOfField(grid, field));
    const GridCell& c = grid->cell(index);
    bool changed = grid->edit()->modified();
    if (!changed && !c.has(cell_always_check) && code == 0) {
        GREndEdit(grid);
        return 0;
    }
    const FieldDesc& d = grid->desc(field);
    FieldFormat format{grid->field_format(field, index)};
    size_t width = std::min<size_t>(format.width(), translation_size - 1);
    char buffer[translation_size];
    std::string typed = grid->edit()->text().substr(0, width);
    if (is_date(grid, field))
        drop_date_separators(typed);
    std::memset(buffer, ' ', width);
    std::memcpy(buffer, typed.data(), typed.size());
    grid_set_typed(typed);
    grid_set_translated(d, grid->field_data(field));
    uint8_t kind = c.syntax_kind();

    if (code == 0) {
        Result length = CKFieldAdjust(kind, 0, buffer, static_cast<int32_t>(typed.size()));
        length = std::clamp<Result>(length, 0, static_cast<Result>(width));
        std::memset(buffer + length, ' ', width - static_cast<size_t>(length));
        Result syntax = CKFieldSyntax(kind, std::string_view(buffer, static_cast<size_t>(length)),
                                      static_cast<int32_t>(d.type()));
        if (syntax != 0) {
            Result answer = GRReportError(grid, syntax);
            if (answer > 0)
                return answer;
        }
        typed.assign(buffer, static_cast<size_t>(length));
    }
    SavedField saved(grid, field);
    Result translated = RLTextToField(grid->field_data(field), d.type_word, d.size, buffer, format);
    if (translated < 0) {
        Result answer = refuse(grid, saved, translated);
        if (answer > 0)
            return answer;
    }
    if (code != 0)
        (void)CKFieldAdjust(kind, code, reinterpret_cast<char*>(grid->field_data(field)), d.size);

    Result answer = 0;
    if (!typed.empty() || c.has(cell_check_empty)) {
        answer = grid_call_cell(grid, field + 1, param_of(grid->field_data(field)), d.size, d.tag);
        bool special =
            answer == cell_reset_and_end || answer == cell_reset_and_stay || answer == cell_reformat;
        if (answer != 0 && !special) {
            Result kept = refuse(grid, saved, answer);
            if (kept > 0)
                return kept;
        }
        if (answer == 0 && c.has_expression()) {
            Result checked = run_expression(grid, c);
            if (checked != 0) {
                Result kept = refuse(grid, saved, checked);
                if (kept > 0)
                    return kept;
            }
        }
    }
    if (answer == cell_reset_and_end) {
        saved.restore();
        GREndEdit(grid);
        return cell_reset_and_end;
    }
    if (answer == cell_reset_and_stay) {
        // The old value, and the caret stays on it.
        saved.restore();
        grid->edit()->reset_text(grid_plain_text(grid, field));
        grid->edit()->clear_modified();
        grid_redraw_editor(grid);
        return 1;
    }
    grid_field_to_text(grid, field);
    if (changed)
        grid->state |= grid_modified;
    GREndEdit(grid);
    return 0;
}

void GREndEdit(FieldGrid* grid)
{
    if (!grid->input_active())
        return;
    GridDrawScope clipped(grid, grid->caller_region);
    grid->edit()->close();
    grid->active_editor = nullptr;
    grid->state &= static_cast<uint16_t>(~grid_input_active);
    if (grid->current >= 0 && grid->shown(grid->current)) {
        int32_t index = grid->current - grid->first_shown;
        GRDrawCells(grid, index + 1, draw_values, nullptr);
        Rect drawn = editor_rect(grid, index);
        (void)OSInvalidateRect(grid->window, &drawn, invalidate_port_coordinates); // validates: it is drawn
    }
    if (grid->state & grid_help_open) {
        grid->state &= static_cast<uint16_t>(~grid_help_open);
        field_notice(grid, notice_help_ends, 0);
    }
}

void GRRevertField(FieldGrid* grid)
{
    if (!grid->input_active())
        return;
    GridDrawScope clipped(grid, grid->caller_region);
    grid->edit()->replace_text(grid->entry_text);
    grid->edit()->select_all();
    grid_redraw_editor(grid);
}

int32_t GRHandleKey(FieldGrid* grid, uint32_t key)
{
    if (grid->current < 0)
        return 0;
    GridDrawScope clipped(grid, grid->caller_region);
    grid_remember_key(key);
    auto c = static_cast<uint8_t>(key);
    if (c == char_enter && !(grid->layout_flags & layout_keep_enter)) {
        c = char_return;
        key = (key & 0xFFFF0000u) | c;
    }
    if (c == char_escape) {
        // Escape first closes a dropped list; only then does it leave the grid.
        ListButton* b = grid->input_active() ? grid->button(grid->current - grid->first_shown) : nullptr;
        if (b && b->has(list_button_dropped)) {
            LBCloseList(b);
            return key_used;
        }
        return leave_grid;
    }
    bool command = key & key_command;
    if (!command && grid->locked() && !is_move_key(c) && c != char_enter) {
        (void)GRReportLock(grid);
        return 0;
    }
    GRShowCurrent(grid, 0);
    if (command)
        return command_key(grid, key, c);
    if (!grid->input_active()) {
        if (is_move_key(c) && grid->locked())
            (void)GRReportLock(grid);
        return 0;
    }
    date_to_typed_form(grid);
    int32_t adjust =
        c >= ' ' ? grid_filter_key(grid->cell(GRCellOfField(grid, grid->current)).syntax_kind(), c) : 0;
    Result answer = adjust < 0 ? Result{adjust} : grid->edit()->key(key);
    if (answer == 1) {
        if (c == char_tab || (c == char_return && !(grid->layout_flags & layout_return_stays)))
            return GRAcceptAndMove(grid, key);
        return 0;
    }
    if (answer < 0 && GRAcceptField(grid, answer) == 0)
        (void)GRBeginInput(grid, grid->current, false);
    grid_redraw_editor(grid);
    return key_used;
}

int32_t GREditWindowKey(FieldGrid* grid, uint16_t virtual_key, bool shift)
{
    GridDrawScope clipped(grid, grid->caller_region);
    if (grid->input_active())
        date_to_typed_form(grid);
    if (!grid->input_active() || !grid->edit()->edit_key(virtual_key, shift))
        return 1;
    grid_redraw_editor(grid);
    return 0;
}

int32_t GRAcceptAndMove(FieldGrid* grid, uint32_t key)
{
    GRSetNextFieldStep(1);
    Result accepted = GRAcceptField(grid, 0);
    if (accepted != 0) {
        if (accepted == cell_reset_and_end)
            (void)GRBeginInput(grid, grid->current, false);
        return key_used;
    }
    int32_t step = grid_take_step();
    if (step == grid_step_stay) {
        (void)GRBeginInput(grid, grid->current, false);
        return key_used;
    }
    if (key & key_option)
        step = grid->fields_per_row();
    if (key & key_shift)
        step = -step;
    int32_t next = 0;
    if (grid->layout_flags & layout_no_wrap) {
        next = GRStepEnterable(grid, step);
        if (next == left_backwards || next == left_forwards) {
            grid->current = -1;
            return next;
        }
    } else {
        next = GRNextEnterable(grid, step);
    }
    (void)GRBeginInput(grid, static_cast<int16_t>(next), false);
    return key_used;
}

int32_t GRNextEnterable(const FieldGrid* grid, int32_t n)
{
    int32_t count = grid->total_fields();
    if (count <= 0)
        return 0;
    int32_t start = n == 0 ? 0 : grid->current;
    int32_t step = n == 0 ? 1 : n;
    int32_t f = start;
    do {
        f = ((f + step) % count + count) % count;
        if (!skipped(grid, f))
            return f;
    } while (f != start);
    return start;
}

int32_t GRStepEnterable(const FieldGrid* grid, int32_t n)
{
    int32_t direction = n < 0 ? -1 : 1;
    int32_t f = grid->current + n;
    for (;;) {
        if (f < 0)
            return left_backwards;
        if (f >= grid->total_fields())
            return left_forwards;
        if (!skipped(grid, f) || f == grid->current)
            return f;
        f += direction;
    }
}

Result GRGotoField(FieldGrid* grid, bool relative, int32_t n, bool force)
{
    int32_t count = grid->total_fields();
    int32_t target = 0;
    if (relative) {
        if (n == 0)
            return 0;
        target = enterable_fields_on(grid, n);
    } else {
        if (static_cast<uint32_t>(n) >= first_tag_key)
            n = GRFindFieldByTag(grid, Tag(static_cast<uint32_t>(n))) - 1;
        if (n < 0 || count <= 0)
            return GEN_ERR_BAD_PARAM;
        target = n % count;
    }
    if (grid->current >= 0) {
        Result accepted = GRAcceptField(grid, 0);
        if (accepted != 0) {
            if (!force)
                return accepted;
            GREndEdit(grid);
        }
    }
    (void)GRBeginInput(grid, static_cast<int16_t>(target), true);
    return 0;
}

Result GRStartInput(FieldGrid* grid, int32_t where)
{
    if (grid->current >= 0)
        return grid->locked() ? 1 : 0;
    if (!(where & start_keep_modified))
        grid->state &= static_cast<uint16_t>(~grid_modified);
    int32_t field = (where & 0xFFFF) - 1;
    if (!(where & start_absolute))
        field += grid->first_shown;
    int32_t first = first_enterable_from(grid, std::max(field, 0));
    if (first < 0) {
        grid->state |= grid_parked;
        return -1;
    }
    grid->state &= static_cast<uint16_t>(~grid_parked);
    (void)begin_input(grid, static_cast<int16_t>(first), false, true);
    return grid->locked() ? 1 : 0;
}

Result GREndInput(FieldGrid* grid, int32_t mode)
{
    if (grid->current < 0)
        return 0;
    if (mode < 0) {
        GREndEdit(grid);
        grid->current = -1;
        return 0;
    }
    Result accepted = GRAcceptField(grid, 0);
    if (accepted > 0)
        return accepted;
    if (mode == 0) {
        int32_t field = grid->current;
        Result answer = grid_call_cell(grid, cell_leaving, param_of(&field), 0);
        if (answer != 0) {
            Result kept = GRReportError(grid, answer);
            if (kept > 0) {
                int32_t back = field >= 0 && field < grid->total_fields() ? field : grid->current;
                (void)GRBeginInput(grid, static_cast<int16_t>(back), true);
                return kept;
            }
        }
    }
    grid->current = -1;
    (void)GRScrollHome(grid);
    return 0;
}

Result GRFinalCheck(FieldGrid* grid, int32_t* field)
{
    int32_t failing = 0;
    Result answer = grid_call_cell(grid, cell_final_check, param_of(&failing), 0);
    Result kept = answer != 0 ? GRReportError(grid, answer) : Result{0};
    if (field)
        *field = kept > 0 ? failing + 1 : 0;
    return kept > 0 ? kept : Result{0};
}

Result GRMoveRows(FieldGrid* grid, int32_t rows, int32_t mode)
{
    if (!grid->input_active() && (mode & 1)) {
        GRScrollRowsIfRepeated(grid, rows);
        return 0;
    }
    if (grid->current < 0)
        return 1;
    int32_t target = grid->current + rows * grid->fields_per_row();
    if (target < 0 || target >= grid->total_fields() || skipped(grid, target))
        return 1;
    if (GRAcceptField(grid, 0) != 0)
        return 1;
    (void)GRBeginInput(grid, static_cast<int16_t>(target), false);
    return 0;
}

Result GRPutText(FieldGrid* grid, std::string_view text)
{
    if (grid->locked())
        return GEN_ERR_BUSY;
    GridDrawScope clipped(grid, grid->caller_region);
    if (!grid->input_active())
        return 0;
    grid->edit()->replace_text(text);
    grid_redraw_editor(grid);
    return static_cast<Result>(grid->edit()->text().size());
}

int32_t GREditCommand(FieldGrid* grid, int32_t command)
{
    if (!grid->input_active())
        return 0;
    GridDrawScope clipped(grid, grid->caller_region);
    if (grid->locked()) {
        if (command != grid_copy)
            return 0;
        grid->edit()->select_all();
    }
    bool done = grid->edit()->command(command);
    grid_redraw_editor(grid);
    return done ? key_used : 0;
}

int32_t GRHitTest(const FieldGrid* grid, Point where)
{
    if (grid->input_active() && grid->current >= 0 && grid->shown(grid->current) &&
        editor_rect(grid, grid->current - grid->first_shown).contains(where))
        return grid->current + 1;
    for (const CellRect& entry : grid->cell_rects) {
        Rect r = entry.rect.offset(grid->origin.left - grid->scroll.x, grid->origin.top - grid->scroll.y);
        if (!r.contains(where))
            continue;
        int32_t field = grid->first_shown + entry.cell - 1;
        return skipped(grid, field) ? -(field + 1) : field + 1;
    }
    return 0;
}

namespace {

// A click toggles the mark; a locked grid or a refusing callback leaves it as it was.
int32_t toggle_mark(FieldGrid* grid, int16_t field)
{
    if (grid->locked()) {
        (void)GRReportLock(grid);
        return 0;
    }
    const FieldDesc& d = grid->desc(field);
    SavedField saved(grid, field);
    uint8_t* data = grid->field_data(field);
    std::memset(data, data[0] == ' ' ? static_cast<uint8_t>(grid_mark) : ' ', d.size);
    Result answer = grid_call_cell(grid, field + 1, param_of(data), d.size, d.tag);
    if (answer != 0 && answer != cell_reformat) {
        saved.restore();
        if (answer != cell_reset_and_end && answer != cell_reset_and_stay)
            (void)GRReportError(grid, answer);
        return key_used;
    }
    grid_field_to_text(grid, field);
    grid->state |= grid_modified;
    if (grid->input_active() && grid->current == field)
        grid->edit()->reset_text(grid_plain_text(grid, field));
    GRDrawCells(grid, field - grid->first_shown + 1, draw_values | draw_skip_editor, nullptr);
    grid_redraw_editor(grid);
    return key_used;
}

// The entry chosen becomes the field's 16-bit value, unless the callback refuses it.
int32_t choose_from_popup(FieldGrid* grid, PopupList* popup, int16_t field, Point where)
{
    int32_t entry = FMTrackPopupChoice(popup, where);
    if (entry <= 0)
        return key_used;
    const FieldDesc& d = grid->desc(field);
    SavedField saved(grid, field);
    auto value = static_cast<int16_t>(entry);
    std::memcpy(grid->field_data(field), &value, std::min<size_t>(d.size, sizeof value));
    Result answer = grid_call_cell(grid, field + 1, param_of(grid->field_data(field)), d.size, d.tag);
    if (answer != 0 && answer != cell_reformat) {
        saved.restore();
        if (answer != cell_reset_and_end && answer != cell_reset_and_stay)
            (void)GRReportError(grid, answer);
    } else {
        grid_field_to_text(grid, field);
        grid->state |= grid_modified;
    }
    GRDrawCells(grid, field - grid->first_shown + 1, draw_values | draw_skip_editor, nullptr);
    return key_used;
}

} // namespace

int32_t GRClick(FieldGrid* grid, Point where, bool shift)
{
    GridDrawScope clipped(grid, grid->caller_region);
    if (!grid->clip.contains(where))
        return 0;
    int32_t hit = GRHitTest(grid, where);
    if (hit == 0) {
        if (grid->outer.contains(where))
            field_notice(grid, notice_click_beside, where.x);
        return 0;
    }
    auto field = static_cast<int16_t>(std::abs(hit) - 1);
    if (grid->cell_of_field(field).has(cell_check_box))
        return toggle_mark(grid, field);
    if (!grid->input_active())
        return 0;
    if (PopupList* popup = grid->popup(field - grid->first_shown); popup && grid->lock_code == 0)
        return choose_from_popup(grid, popup, field, where);
    if (field != grid->current) {
        if (hit < 0) {
            grid_beep();
            return 0;
        }
        if (GRAcceptField(grid, 0) != 0)
            return key_used;
        (void)GRBeginInput(grid, field, true);
    }
    if (!grid->locked()) {
        date_to_typed_form(grid);
        grid->edit()->click(where, shift);
        grid_redraw_editor(grid);
    } else if (ListButton* b = grid->button(field - grid->first_shown);
               b && LBHitPart(b, where) == list_part_button) {
        (void)GRReportLock(grid);
    }
    return key_used;
}

void GRIdle(FieldGrid* grid)
{
    GridDrawScope clipped(grid, grid->caller_region);
    if (grid->input_active() && !grid->locked()) {
        grid->edit()->idle();
        grid_redraw_editor(grid);
    }
}

void GRActivate(FieldGrid* grid, bool on)
{
    for (WindowId bar : {grid->vertical_bar, grid->horizontal_bar})
        if (bar != no_window)
            enable_control(bar, on);
    if (!grid->input_active() || grid->locked())
        return;
    GridDrawScope clipped(grid, grid->caller_region);
    grid->edit()->set_enabled(on);
    (void)GRCallHook(grid, hook_notify, static_cast<Param>(grid->window), notice_enable, on ? 1 : 0);
    grid_redraw_editor(grid);
}

void GRLock(FieldGrid* grid, int16_t code)
{
    grid->lock_code = code;
    if (code != 0)
        grid->state |= grid_locked;
    else
        grid->state &= static_cast<uint16_t>(~grid_locked);
    grid->edit()->set_locked(grid->locked());
}

int16_t GRGetLock(const FieldGrid* grid)
{
    return grid->lock_code;
}

// Only a message code (negative) has something to tell the user.
int16_t GRReportLock(FieldGrid* grid)
{
    int16_t code = grid->lock_code ? grid->lock_code : grid->edit_lock;
    if (code < 0)
        (void)GRReportError(grid, code);
    return code;
}

FieldGrid* GRSetEditLock(FieldGrid* grid, int16_t code)
{
    grid->edit_lock = code;
    grid->edit()->set_locked(grid->locked());
    return grid;
}

void GRShowCurrent(FieldGrid* grid, uint32_t field)
{
    int16_t f = field == 0 ? grid->current : grid_field_index(grid, field);
    if (f < 0)
        return;
    (void)GRCellOfField(grid, f);
    (void)GRShowField(grid, f);
}

void grid_skip_changed(FieldGrid* grid, int16_t field, bool set)
{
    if (!set) {
        if (grid->state & grid_parked)
            (void)GRStartInput(grid, start_absolute | 1);
        else if (grid->current >= 0 && !grid->input_active())
            (void)GRBeginInput(grid, grid->current, false);
        return;
    }
    if (field != grid->current || !grid->input_active())
        return;
    int32_t next = GRNextEnterable(grid, 1);
    if (next != field && !skipped(grid, next) && GRAcceptField(grid, 0) == 0) {
        (void)GRBeginInput(grid, static_cast<int16_t>(next), false);
        return;
    }
    GREndEdit(grid);
    grid->current = -1;
    grid->state |= grid_parked;
}

} // namespace velto
