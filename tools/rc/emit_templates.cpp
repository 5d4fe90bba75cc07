// The stored bytes of form templates, windows, control lists and the member table.
#include "layout_forms.h"
#include "platform/core/text.h"
#include "stored_bytes.h"

#include <algorithm>

namespace velto::rc {

namespace {

constexpr size_t template_header_size = 166;
constexpr size_t item_size = 62;
constexpr size_t grid_data_size = 48, button_header_size = 56;
constexpr size_t static_text_header_size = 38;

enum ItemTypes
{
    type_static_text = 1,
    type_buttons = 2,
    type_grid = 7,
};

enum ItemFlagBits : uint16_t
{
    flag_hidden = 0x8000,
    flag_disabled = 0x4000,
    flag_focusable = 0x2000,
};

constexpr uint16_t grid_data_bound = 0x8000;
constexpr uint16_t buttons_default_frame = 0x0400;
constexpr int value_face = 11, text_face = 9, face_size = 12; // a monospace for values, sans for texts

struct Built
{
    StoredWriter area;                    // the form's type data
    std::vector<std::pair<int, int>> map; // {item from 0, part} per control
};

void font(StoredWriter& out, int face)
{
    out.byte(face).byte(0).i16(face_size).i32(-1);
}

int grid_data(Built& b, const ItemSource& item, int index)
{
    int at = static_cast<int>(b.area.size());
    int control = static_cast<int>(b.map.size());
    b.map.emplace_back(index, 0);
    b.area.i16(0).i16(grid_data_bound).i32(*item.slot).i16(control).i16(0);
    font(b.area, value_face);
    font(b.area, value_face);
    b.area.i16(item.layout->number).i16(0).i32(0).i32(0).i32(0).i32(0);
    return at;
}

int button_data(Built& b, const ItemSource& item, int index)
{
    int at = static_cast<int>(b.area.size());
    int count = static_cast<int>(item.buttons.size()), width = 0;
    bool returns = std::any_of(item.buttons.begin(), item.buttons.end(),
                               [](const ButtonSource& button) { return button.shortcut == 13; });
    b.area.i16(count).i16(0).i16(0).i16(returns ? buttons_default_frame : 0).i32(0);
    b.area.i16(static_cast<int>(b.map.size())).zeros(14).i32(0);
    b.area.byte(text_face).byte(0).i16(face_size).zeros(button_header_size - 36);
    for (const ButtonSource& button : item.buttons)
        width = std::max(width, static_cast<int>(utf8_length(button.text)) * metrics::char_width + 24);
    width = std::max(width, 80);
    size_t texts = b.area.size() + 30 * item.buttons.size();
    for (size_t i = 0; i < item.buttons.size(); ++i) {
        int left = static_cast<int>(i) * (width + 8);
        b.area.rect(left, 0, left + width, 22).zeros(4).i16(0).i16(0).i16(0);
        b.area.i16(item.buttons[i].shortcut).i16(static_cast<int>(texts));
        texts += utf8_to_cp1252(item.buttons[i].text).size() + 1;
        b.map.emplace_back(index, static_cast<int>(i));
    }
    for (const ButtonSource& button : item.buttons)
        b.area.text(utf8_to_cp1252(button.text)).byte(0);
    return at;
}

int static_text_data(Built& b, const ItemSource& item)
{
    int at = static_cast<int>(b.area.size());
    std::string text = utf8_to_cp1252(item.text);
    b.area.i16(0).rect(0, 0, 0, 0);
    b.area.byte(text_face).byte(0).i16(face_size).i32(-1).zeros(2).i32(0).zeros(2);
    b.area.i16(0).i16(static_cast<int>(text.size())).text(text);
    return at;
}

uint16_t item_flags(const ItemSource& item)
{
    uint16_t flags = item.kind == ItemKind::text ? 0 : flag_focusable;
    if (item.hidden)
        flags |= flag_hidden;
    if (item.disabled)
        flags |= flag_disabled;
    return flags;
}

} // namespace

std::string form_bytes(const FormSource& form, const Forms&)
{
    Built built;
    std::vector<int> data;
    for (size_t i = 0; i < form.items.size(); ++i) {
        const ItemSource& item = form.items[i];
        int index = static_cast<int>(i);
        built.area.even();
        data.push_back(item.kind == ItemKind::grid      ? grid_data(built, item, index)
                       : item.kind == ItemKind::buttons ? button_data(built, item, index)
                                                        : static_text_data(built, item));
    }
    built.area.even();
    StoredWriter out;
    out.i16(0).i32(tag_value(form.tag)).i32(static_cast<int64_t>(built.area.size())).i32(0).i32(form.record);
    out.i16(1).i16(0).i16(0).i32(0).i32(0).i32(static_cast<int64_t>(4 * built.map.size()));
    out.zeros(164 - out.size()).i16(static_cast<int>(form.items.size()));
    for (size_t i = 0; i < form.items.size(); ++i) {
        const ItemSource& item = form.items[i];
        static constexpr int types[] = {type_grid, type_buttons, type_static_text};
        out.i16(i + 1 < form.items.size() ? static_cast<int>(i + 2) : 0).i16(0).i16(0);
        out.i32(tag_value(item.tag)).i32(types[static_cast<int>(item.kind)]).i16(item_flags(item));
        out.i16(0xFFFF).i16(form.background).i32(data[i]);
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
    constexpr int grey = 10, proc_is_offset = 1;
    uint32_t attributes =
        visible | system_menu | (window.fixed ? 0 : min_max | sizable) | (window.modal ? modal : 0);
    Pixel at = window.at.value_or(Pixel{20, 40});
    const FormSource& form = *window.resolved;
    StoredWriter out;
    out.rect(at.x, at.y, at.x + form.width, at.y + form.height);
    out.i32(tag_value(window.tag)).i32(attributes).i32(form.number).i32(proc_is_offset).i32(grey);
    out.i32(window.proc_slot * 4).text(utf8_to_cp1252(window.title)).byte(0);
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
        out.i32(m->member_class > 0 ? handler_is_offset : 0).i32(m->handler_slot * 4);
        out.zeros(record_size - 28);
    }
    return out.bytes;
}

} // namespace velto::rc
