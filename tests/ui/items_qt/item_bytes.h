#pragma once
// Form templates whose items carry type data (fields, buttons, popups,
// decorations), written byte by byte as the resource compiler lays them out.

#include "ui/forms/form_bytes.h"
#include "ui/grid/grid_item.h"
#include "ui/items/control_items.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::test {

struct Rect4
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

inline Bytes& put_rect(Bytes& b, Rect4 r)
{
    return b.put(r.left).put(r.top).put(r.right).put(r.bottom);
}

// The form's type-data area: every piece answers the offset it was put at.
class TypeArea
{
public:
    int32_t add(const Bytes& piece)
    {
        auto at = static_cast<int32_t>(bytes_.size());
        bytes_.text(piece.str());
        if (bytes_.size() % 2)
            bytes_.zeros(1);
        return at;
    }
    int32_t text(const std::string& text) { return add(Bytes().text(text).zeros(1)); }
    int32_t next() const { return static_cast<int32_t>(bytes_.size()); }
    std::string str() const { return bytes_.str(); }

private:
    Bytes bytes_;
};

struct KindItem
{
    const char* tag = "____";
    int32_t type = 11;
    uint16_t flags = 0;
    Rect4 rect{10, 10, 60, 30};
    int32_t type_data = 0;
    uint16_t decoration = 0xFFFF;
    int16_t background = -2;
};

struct MapEntry
{
    int16_t item = 0; // from 0
    int16_t part = 0;
};

inline std::string kind_template_bytes(const std::vector<KindItem>& items, const TypeArea& area,
                                       const std::vector<MapEntry>& map, int32_t record_size)
{
    std::string type_data = area.str();
    Bytes b;
    b.put<int16_t>(0)
        .tag("TEST")
        .put(static_cast<int32_t>(type_data.size()))
        .put<int32_t>(0)
        .put(record_size);
    b.put<uint16_t>(0).zeros(32 - b.size()).put(static_cast<int32_t>(map.size() * 4));
    b.zeros(164 - b.size()).put(static_cast<int16_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        const KindItem& item = items[i];
        auto next = static_cast<int16_t>(i + 1 < items.size() ? i + 2 : 0);
        b.put(next).put<int16_t>(0).put<int16_t>(0);
        b.put(Tag::from_text(item.tag).value).put(item.type).put(item.flags);
        b.put(item.decoration).put(item.background).put(item.type_data);
        put_rect(b, item.rect).zeros(22);
    }
    b.text(type_data);
    for (const MapEntry& entry : map)
        b.put(entry.item).put(entry.part);
    return b.str();
}

inline void register_kind_window(int32_t id, int32_t proc_slot, const std::vector<KindItem>& items,
                                 const TypeArea& area, const std::vector<MapEntry>& map, int32_t record_size)
{
    register_program_resource(Tag("WCDA"), "#" + std::to_string(id),
                              window_desc_bytes(id, proc_slot, "Prova"));
    register_program_resource(Tag("WMDE"), "#" + std::to_string(id),
                              kind_template_bytes(items, area, map, record_size));
}

// One text field: its record of a text item.
struct FieldBytes
{
    const char* tag = "FLD1";
    Rect4 rect{0, 0, 80, 16};
    uint32_t options = 0;
    int32_t filter = 0;
    int16_t max_length = 10;
    uint16_t flags = 0;
    int16_t width = 10;
    Rect4 prompt_rect;
    int16_t prompt = 0;
};

inline Bytes text_item_bytes(uint16_t flags, int32_t data_offset, int16_t id_offset,
                             const std::vector<FieldBytes>& fields)
{
    Bytes b;
    b.put(static_cast<int16_t>(fields.size())).put(flags).put(data_offset).put(id_offset).put<int16_t>(-1);
    b.put<uint8_t>(0).put<uint8_t>(0).put<int16_t>(12).put<int32_t>(-1).zeros(12);
    for (const FieldBytes& f : fields) {
        b.put(Tag::from_text(f.tag).value);
        put_rect(b, f.rect).put(f.options).put(f.filter).put(f.max_length).put(f.flags).put(f.width);
        put_rect(b, f.prompt_rect).put(f.prompt).put<int16_t>(0);
    }
    return b;
}

// A grid item's type data: its flags, 13-pixel monospace fonts, and the FORM layout it shows.
inline Bytes grid_item_bytes(uint16_t flags, int16_t layout)
{
    std::string d(grid_item_data::size, '\0');
    std::memcpy(d.data() + grid_item_data::flags, &flags, 2);
    for (size_t font : {grid_item_data::message_font, grid_item_data::grid_font}) {
        d[font] = 11;
        int16_t size = 13;
        std::memcpy(d.data() + font + 2, &size, 2);
        std::memset(d.data() + font + 4, 0xFF, 4);
    }
    std::memcpy(d.data() + grid_item_data::layout_id, &layout, 2);
    return Bytes().text(d);
}

// A list item's type data: rows of `row_height` pixels and the list's own
// flags (its scroll bars); a data-bound list keeps its row count at the
// record's offset 0 and its selected row at 4.
inline Bytes list_item_bytes(uint16_t flags, int16_t row_height, int32_t count, int32_t selected,
                             uint16_t list_flags = 0)
{
    Bytes data;
    data.zeros(16).put<uint8_t>(11).put<uint8_t>(0).put<int16_t>(12).put<int32_t>(-1);
    data.put(flags).put(row_height).put<int16_t>(0).put<int16_t>(0).put(list_flags).zeros(2);
    data.put<int16_t>(0).zeros(4).put(count).put(selected).zeros(4).zeros(8);
    data.put<int32_t>(action_tell_form_proc).zeros(4).put<int32_t>(0).put<int16_t>(0);
    return data;
}

// A popup field over menu `menu`, its label at `label` of the type area; the
// choice is kept in the record's byte 0, the disabled mark in byte 1.
inline Bytes popup_item_bytes(uint16_t flags, uint16_t style, int16_t menu, int32_t label)
{
    Bytes b;
    b.put<int32_t>(0).put(flags).put<int32_t>(0).put<int16_t>(0).put(style).zeros(18);
    b.put<int32_t>(action_tell_form_proc).put<uint8_t>(0).put<uint8_t>(0).put<int16_t>(12).put<int32_t>(-1);
    put_rect(b, {0, 0, 0, 0}).put<int16_t>(1).put(menu).put(static_cast<int16_t>(label));
    return b;
}

// A menu resource "M<number>": one popup titled `title` ("'TAG'Text") and its items.
inline std::string menu_resource_bytes(std::string_view title,
                                       const std::vector<std::pair<uint16_t, std::string>>& entries)
{
    std::string bytes(4, '\0');
    auto word = [&bytes](uint16_t value) {
        bytes.append({static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)});
    };
    auto text = [&word](std::string_view ascii) {
        for (char c : ascii)
            word(static_cast<uint8_t>(c));
        word(0);
    };
    word(0x10 | 0x80);
    text(title);
    for (size_t i = 0; i < entries.size(); ++i) {
        word(i + 1 == entries.size() ? 0x80 : 0);
        word(entries[i].first);
        text(entries[i].second);
    }
    return bytes;
}

struct GroupButton
{
    std::string label;
    uint16_t shortcut = 0;
    Rect4 rect;
};

// A button group; its labels go into the type area first. Its buttons are the
// entries `first_control`.. of the form's control map.
inline Bytes button_group_bytes(TypeArea& area, uint16_t kind, uint16_t flags, int32_t action,
                                const std::vector<GroupButton>& buttons, int16_t first_control = 0)
{
    std::vector<int32_t> labels;
    for (const GroupButton& button : buttons)
        labels.push_back(area.text(button.label));
    Bytes b;
    b.put(static_cast<int16_t>(buttons.size())).put<int16_t>(0).put(kind).put(flags);
    b.put<int32_t>(4).put(first_control).zeros(14).put(action).zeros(24);
    for (size_t i = 0; i < buttons.size(); ++i) {
        put_rect(b, buttons[i].rect).zeros(10);
        b.put(buttons[i].shortcut).put(static_cast<int16_t>(labels[i]));
    }
    return b;
}

} // namespace velto::test
