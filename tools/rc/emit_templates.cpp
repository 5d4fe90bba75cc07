// The stored bytes of form templates, windows, control lists and the member table.
#include "layout_forms.h"
#include "platform/core/text.h"
#include "stored_bytes.h"

#include <algorithm>

namespace velto::rc {

namespace {

constexpr size_t button_header_size = 56;

enum ItemTypes
{
    type_static_text = 1,
    type_buttons = 2,
    type_text = 3,
    type_popup = 4,
    type_list = 5,
    type_click_areas = 6,
    type_grid = 7,
    type_scroll_bar = 8,
    type_gauge = 9,
    type_view = 12,
    type_static = 0,
};

enum ItemFlagBits : uint16_t
{
    flag_hidden = 0x8000,
    flag_disabled = 0x4000,
    flag_focusable = 0x2000,
    flag_ignores_keys = 0x0010,
    flag_focus_frame = 0x0008,
};

constexpr uint16_t grid_data_bound = 0x8000, grid_fits_item = 0x0002;
constexpr uint16_t data_bound = 0x8000, list_data_bound = 0x4000, applies_control_list = 0x0800;
constexpr uint16_t list_tab_stop = 0x0100;
constexpr uint16_t buttons_default_frame = 0x0400;
constexpr uint16_t field_has_prompt = 0x2000, field_locked = 0x1000, field_return_is_tab = 0x0020;
constexpr uint16_t popup_arrow = 0x0010;
// A list's own flags: a list may hold more rows than it shows, so it always has its bar.
constexpr uint16_t list_vertical_bar = 0x0001, list_header = 0x0008;
constexpr int no_decoration = 0xFFFF;
constexpr int white_background = 7; // the standard colour of lists
constexpr size_t decoration_header_size = 32;
constexpr int32_t tell_form_proc = -16, close_form = 1, digits_filter = 1;
constexpr int tube_gauge = -1, bevel_gauge = -2, gauge_blue = 6;
constexpr int value_face = 11, text_face = 9, face_size = 12; // a monospace for values, sans for texts

struct Built
{
    StoredWriter area;                    // the form's type data
    std::vector<std::pair<int, int>> map; // {item from 0, part} per control
    // The control lists that buttons and popups apply: their bodies follow the items' data, and each
    // action word, at its place here, is patched to the body's offset.
    std::vector<std::pair<size_t, const ControlListSource*>> lists;
    int control(int item, int parts) // the first of its control ids, counted from the form's base
    {
        int first = static_cast<int>(map.size());
        for (int part = 0; part < parts; ++part)
            map.emplace_back(item, part);
        return first;
    }
};

void font(StoredWriter& out, int face)
{
    out.byte(face).byte(0).i16(face_size).i32(-1);
}

// Written next in the type data.
int32_t action_of(Built& b, const ItemSource& item)
{
    if (item.control_list) {
        b.lists.emplace_back(b.area.size(), item.control_list);
        return 0;
    }
    return item.closes ? close_form : tell_form_proc;
}

void append_control_lists(Built& b)
{
    for (const auto& [at, list] : b.lists) {
        b.area.even();
        auto offset = static_cast<int>(b.area.size());
        b.area.text(control_list_bytes(*list));
        b.area.patch16(at, offset & 0xFFFF);
        b.area.patch16(at + 2, offset >> 16);
    }
}

uint16_t binding_flags(const ItemSource& item, uint16_t bound)
{
    return static_cast<uint16_t>((item.bound ? bound : 0) | (item.control_list ? applies_control_list : 0));
}

void grid_data(Built& b, const ItemSource& item, int index)
{
    b.area.i16(0)
        .i16(grid_data_bound | (item.scrolls ? grid_fits_item : 0))
        .i32(*item.slot)
        .i16(b.control(index, 1))
        .i16(0);
    font(b.area, value_face);
    font(b.area, value_face);
    b.area.i16(item.layout->number).i16(0).i32(0).i32(0).i32(0).i32(0);
}

void button_data(Built& b, const ItemSource& item, int index)
{
    int count = static_cast<int>(item.buttons.size());
    bool returns = std::any_of(item.buttons.begin(), item.buttons.end(),
                               [](const ButtonSource& button) { return button.shortcut == 13; });
    int kind = item.style == "check" ? 1 : item.style == "radio" ? 2 : 0;
    size_t start = b.area.size();
    b.area.i16(count).i16(0).i16(kind).i16(binding_flags(item, data_bound) |
                                           (returns ? buttons_default_frame : 0));
    b.area.i32(item.record_offset < 0 ? 0 : item.record_offset).i16(b.control(index, count)).zeros(14);
    int32_t action = action_of(b, item);
    b.area.i32(action).byte(text_face).byte(0).i16(face_size).zeros(button_header_size - 36);
    size_t texts = start + button_header_size + 30 * item.buttons.size();
    bool across = item.bar || item.across;
    for (size_t i = 0; i < item.buttons.size(); ++i) {
        int left = across ? button_left(item, i) : 0;
        int top = across ? 0 : static_cast<int>(i) * (button::height + 2);
        b.area.rect(left, top, across ? left + button_width(item, i) : 0, top + button::height)
            .zeros(4)
            .i16(0)
            .i16(0)
            .i16(0);
        b.area.i16(item.buttons[i].shortcut).i16(static_cast<int>(texts));
        texts += utf8_to_cp1252(item.buttons[i].text).size() + 1;
    }
    for (const ButtonSource& button : item.buttons)
        b.area.text(utf8_to_cp1252(button.text)).byte(0);
}

void static_text_data(Built& b, const ItemSource& item)
{
    constexpr int data_bound = 0x8000; // the text is kept in the record, where the program changes it
    std::string text = utf8_to_cp1252(item.text);
    b.area.i16(item.bound ? data_bound : 0).rect(0, 0, 0, 0);
    b.area.byte(text_face).byte(0).i16(face_size).i32(-1).zeros(2).i32(0).zeros(2);
    b.area.i16(item.bound ? item.record_offset : 0).i16(static_cast<int>(text.size())).text(text);
}

// Prompts in a column, the fields after them, one under the other.
void text_item_data(Built& b, const ItemSource& item, int index)
{
    using metrics::edit_height, metrics::edit_pitch;
    int prompts = 0;
    for (const EditFieldSource& f : item.fields)
        prompts = std::max(prompts, f.prompt.empty()
                                        ? 0
                                        : static_cast<int>(utf8_length(f.prompt)) * metrics::char_width +
                                              metrics::label_gap);
    size_t start = b.area.size();
    int count = static_cast<int>(item.fields.size());
    b.area.i16(count)
        .i16(binding_flags(item, data_bound))
        .i32(item.record_offset < 0 ? 0 : item.record_offset);
    b.area.i16(b.control(index, count)).i16(-1).byte(value_face).byte(0).i16(face_size).i32(-1).zeros(12);
    size_t texts = start + 32 + 54 * item.fields.size();
    for (size_t i = 0; i < item.fields.size(); ++i) {
        const EditFieldSource& f = item.fields[i];
        int top = static_cast<int>(i) * edit_pitch;
        uint16_t flags = (f.return_to_form ? 0 : field_return_is_tab) |
                         (f.prompt.empty() ? 0 : field_has_prompt) | (f.locked ? field_locked : 0);
        b.area.i32(tag_value(f.tag))
            .rect(prompts, top, prompts + metrics::value_width(f.length) + 4, top + edit_height);
        b.area.i32(0).i32(f.digits ? digits_filter : 0).i16(f.length).i16(flags).i16(f.length);
        b.area.rect(0, top + 2, std::max(prompts - 6, 0), top + edit_height)
            .i16(f.prompt.empty() ? 0 : static_cast<int>(texts));
        b.area.i16(0);
        if (!f.prompt.empty())
            texts += utf8_to_cp1252(f.prompt).size() + 1;
    }
    for (const EditFieldSource& f : item.fields)
        if (!f.prompt.empty())
            b.area.text(utf8_to_cp1252(f.prompt)).byte(0);
}

void popup_data(Built& b, const ItemSource& item, int index)
{
    size_t start = b.area.size();
    b.area.i32(0).i16(binding_flags(item, data_bound)).i32(item.record_offset < 0 ? 0 : item.record_offset);
    b.area.i16(b.control(index, 1)).i16(popup_arrow).zeros(18);
    int32_t action = action_of(b, item);
    b.area.i32(action);
    b.area.byte(text_face).byte(0).i16(face_size).i32(-1).rect(0, 0, 0, 0);
    b.area.i16(1).i16(item.menu).i16(item.text.empty() ? 0 : static_cast<int>(start + 66));
    if (!item.text.empty())
        b.area.text(utf8_to_cp1252(item.text)).byte(0);
}

void list_data(Built& b, const ItemSource& item, int index)
{
    int heads = item.heads ? item.row_height : 0;
    b.area.rect(0, 0, 0, 0).byte(value_face).byte(0).i16(face_size).i32(-1);
    b.area.i16((item.bound ? list_data_bound : 0) | (item.tab_stop ? list_tab_stop : 0))
        .i16(item.row_height)
        .i16(heads)
        .i16(std::max(item.rows, 1));
    uint16_t flags = list_vertical_bar | (item.heads ? list_header : 0);
    b.area.i16(flags).i16(0).i16(0).zeros(4).i32(0).i32(0).zeros(12).i32(tell_form_proc).zeros(4);
    b.area.i32(item.record_offset < 0 ? 0 : item.record_offset).i16(b.control(index, 1)).i16(0);
}

void scroll_bar_data(Built& b, const ItemSource& item, int index)
{
    b.area.i16(0).i16(binding_flags(item, data_bound)).i32(item.record_offset < 0 ? 0 : item.record_offset);
    b.area.i16(b.control(index, 1)).zeros(4).i32(tell_form_proc).zeros(24).rect(0, 0, 0, 0).zeros(4);
    b.area.i32(item.minimum).i32(item.minimum).i32(item.maximum).i16(0).i16(0);
}

void gauge_data(Built& b, const ItemSource& item)
{
    int routine = item.style == "tube" ? tube_gauge : item.style == "bevel" ? bevel_gauge : 0;
    b.area.i16(0).i16(0).zeros(8).i16(gauge_blue).zeros(6).i32(routine);
}

void click_area_data(Built& b, const ItemSource& item)
{
    b.area.i16(static_cast<int>(item.areas.size())).i32(0).i16(0).zeros(6).i32(tell_form_proc);
    for (const AreaSource& a : item.areas)
        b.area.rect(a.rect[0], a.rect[1], a.rect[2], a.rect[3])
            .i32(0)
            .byte(0)
            .byte(a.key)
            .byte(0)
            .byte(0)
            .i16(0);
}

// An etched frame, drawn by a program of one bevel, its title in bold on its
// top line, which lies half the title's height down.
void frame_data(Built& b, const ItemSource& item)
{
    constexpr int draw_bevel = 10, etched = 0x22, title_half = 8, end = 0;
    std::string title = utf8_to_cp1252(item.text);
    int program = static_cast<int>(decoration_header_size + title.size() + title.size() % 2);
    b.area.byte(0).byte(0).i16(0).i16(program).byte(static_cast<int>(title.size())).byte(0);
    b.area.byte(text_face).byte(1).i16(face_size).i32(-1).rect(0, 0, 0, 0).text(title).even();
    b.area.i16(draw_bevel).i16(etched).rect(0, title_half, 0, 0).i16(end);
}

// Its bars come and go as the content is taller or wider than the view.
void view_data(Built& b, int index)
{
    constexpr int32_t bars_when_needed = 0x8000 | 0x10000;
    b.area.i32(bars_when_needed).i32(0).i16(b.control(index, 2)).zeros(6);
}

int type_of(ItemKind kind)
{
    static constexpr int types[] = {type_grid,        type_buttons, type_static_text, type_text,
                                    type_popup,       type_list,    type_scroll_bar,  type_gauge,
                                    type_click_areas, type_static,  type_view};
    return types[static_cast<int>(kind)];
}

int type_data(Built& b, const ItemSource& item, int index)
{
    b.area.even();
    int at = static_cast<int>(b.area.size());
    switch (item.kind) {
    case ItemKind::grid:
        grid_data(b, item, index);
        break;
    case ItemKind::buttons:
        button_data(b, item, index);
        break;
    case ItemKind::text:
        static_text_data(b, item);
        break;
    case ItemKind::edit:
        text_item_data(b, item, index);
        break;
    case ItemKind::popup:
        popup_data(b, item, index);
        break;
    case ItemKind::list:
        list_data(b, item, index);
        break;
    case ItemKind::scroll:
        scroll_bar_data(b, item, index);
        break;
    case ItemKind::gauge:
        gauge_data(b, item);
        break;
    case ItemKind::areas:
        click_area_data(b, item);
        break;
    case ItemKind::frame:
        frame_data(b, item);
        break;
    case ItemKind::view:
        view_data(b, index);
        break;
    }
    return at;
}

uint16_t item_flags(const ItemSource& item)
{
    bool passive =
        item.kind == ItemKind::text || item.kind == ItemKind::gauge || item.kind == ItemKind::frame;
    uint16_t flags = passive ? 0 : flag_focusable;
    if (item.hidden)
        flags |= flag_hidden;
    if (item.disabled)
        flags |= flag_disabled;
    if (item.ignores_keys)
        flags |= flag_ignores_keys;
    // What Tab reaches beside the fields shows the focus by a frame.
    if (item.tab_stop || item.kind == ItemKind::popup)
        flags |= flag_focus_frame;
    return flags;
}

} // namespace

std::string form_bytes(const FormSource& form, const Forms&)
{
    Built built;
    std::vector<int> data;
    for (size_t i = 0; i < form.items.size(); ++i)
        data.push_back(type_data(built, form.items[i], static_cast<int>(i)));
    append_control_lists(built);
    built.area.even();
    StoredWriter out;
    out.i16(0).i32(tag_value(form.tag)).i32(static_cast<int64_t>(built.area.size())).i32(0).i32(form.record);
    out.i16(1).i16(0).i16(0).i32(0).i32(0).i32(static_cast<int64_t>(4 * built.map.size()));
    out.zeros(164 - out.size()).i16(static_cast<int>(form.items.size()));
    for (size_t i = 0; i < form.items.size(); ++i) {
        const ItemSource& item = form.items[i];
        out.i16(i + 1 < form.items.size() ? static_cast<int>(i + 2) : 0).i16(0).i16(0);
        out.i32(tag_value(item.tag)).i32(type_of(item.kind)).i16(item_flags(item));
        // Lists stand white on any form, as list boxes do.
        int background = item.kind == ItemKind::list ? white_background : form.background;
        out.i16(item.kind == ItemKind::frame ? data[i] : no_decoration).i16(background).i32(data[i]);
        out.rect(item.placed[0], item.placed[1], item.placed[2], item.placed[3]).zeros(22);
    }
    out.text(built.area.bytes);
    for (const auto& [item, part] : built.map)
        out.i16(item).i16(part);
    return out.bytes;
}

std::string window_bytes(const WindowSource& window)
{
    constexpr uint32_t visible = 0x10000, system_menu = 0x20000, min_max = 0x40000, sizable = 0x100000,
                       modal = 0x400000;
    constexpr int proc_is_offset = 1;
    uint32_t attributes =
        visible | system_menu | (window.fixed ? 0 : min_max | sizable) | (window.modal ? modal : 0);
    Pixel at = window.at.value_or(Pixel{20, 40});
    const FormSource& form = *window.resolved;
    Pixel size = window.size.value_or(Pixel{form.width, form.height});
    StoredWriter out;
    out.rect(at.x, at.y, at.x + size.x, at.y + size.y);
    out.i32(tag_value(window.tag))
        .i32(attributes)
        .i32(form.number)
        .i32(proc_is_offset)
        .i32(window.background);
    out.i32(window.proc_slot * 4).text(utf8_to_cp1252(window.title)).byte(0).even();
    return out.bytes;
}

std::string control_list_bytes(const ControlListSource& list)
{
    constexpr int enable = 48, hide = 42, show = 43;
    StoredWriter out;
    out.i16(list.selective ? 1 : 0);
    for (const auto& group : list.groups) {
        StoredWriter body;
        for (const ControlRecordSource& record : group) {
            int message = record.action == "hide" ? hide : record.action == "show" ? show : enable;
            body.i16(message).i32(record.action == "enable" ? 1 : 0);
            for (const std::string& tag : record.items)
                body.i32(tag_value(tag));
            body.i16(0xFFFF);
        }
        out.i16(static_cast<int>(body.size() / 2)).text(body.bytes);
    }
    out.i16(0);
    return out.bytes;
}

// Members stand at their numbers; the slots between are free and chained.
std::string member_table_bytes(const MemberTableSource& table)
{
    constexpr int record_size = 50, handler_is_offset = 1;
    int slots = 0;
    for (const MemberSource& m : table.members)
        slots = std::max(slots, m.number);
    std::vector<const MemberSource*> at(static_cast<size_t>(slots) + 1, nullptr);
    for (const MemberSource& m : table.members)
        at[static_cast<size_t>(m.number)] = &m;
    auto first_child = [&](int n) {
        for (const MemberSource& m : table.members)
            if (m.parent == n)
                return m.number;
        return 0;
    };
    auto sibling = [&](const MemberSource& of, int step) {
        const MemberSource* found = nullptr;
        for (const MemberSource& m : table.members) {
            if (m.parent != of.parent)
                continue;
            if (&m == &of)
                return step < 0 ? (found ? found->number : 0) : -1;
            found = &m;
        }
        return 0;
    };
    std::vector<int> free;
    for (int n = 1; n <= slots; ++n)
        if (!at[static_cast<size_t>(n)])
            free.push_back(n);
    StoredWriter out;
    out.i32(slots).i32(static_cast<int64_t>(free.size())).i32(table.members.empty() ? 0 : 1).i32(record_size);
    out.i32(free.empty() ? 0 : free.front()).zeros(32);
    for (int n = 1; n <= slots; ++n) {
        const MemberSource* m = at[static_cast<size_t>(n)];
        if (!m) {
            auto it = std::find(free.begin(), free.end(), n);
            out.i16(0).i16(-1).i16(it + 1 != free.end() ? *(it + 1) : 0).i16(0).zeros(record_size - 8);
            continue;
        }
        int next = 0;
        bool past = false;
        for (const MemberSource& other : table.members) {
            if (other.parent != m->parent)
                continue;
            if (past) {
                next = other.number;
                break;
            }
            past = &other == m;
        }
        out.i16(first_child(m->number)).i16(m->parent).i16(next).i16(sibling(*m, -1));
        out.i32(tag_value(m->id)).i32(0).i32(m->member_class);
        out.i32(m->handler_slot >= 0 ? handler_is_offset : 0).i32(std::max(m->handler_slot, 0) * 4);
        out.zeros(record_size - 28);
    }
    return out.bytes;
}

} // namespace velto::rc
