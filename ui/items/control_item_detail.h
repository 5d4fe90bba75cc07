#pragma once
// What the control item kinds share: writing back into their type data,
// their values in the record buffer, and running a control-list action.

#include "platform/text/relative_rect.h"
#include "ui/forms/form.h"
#include "ui/items/type_data.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace velto {
struct ScrollPane;
}

namespace velto::control_items {

// Bounded like TypeData's reads: a short template takes no write.
template <typename T>
void store(FormRecord& form, const FormItem& item, size_t offset, T value)
{
    size_t at = static_cast<size_t>(item.data_offset) + offset;
    if (item.data_offset >= 0 && at + sizeof(T) <= form.type_data.size())
        std::memcpy(form.type_data.data() + at, &value, sizeof(T));
}

// The record's bytes at an offset, null when they lie outside it.
inline uint8_t* record_at(FormRecord& form, int32_t offset, size_t size)
{
    if (!form.record || offset < 0 ||
        static_cast<size_t>(offset) + size > static_cast<size_t>(form.record_size))
        return nullptr;
    return form.record + offset;
}

template <typename T>
T read_record(FormRecord& form, int32_t offset)
{
    T value{};
    if (const uint8_t* at = record_at(form, offset, sizeof(T)))
        std::memcpy(&value, at, sizeof(T));
    return value;
}

template <typename T>
void write_record(FormRecord& form, int32_t offset, T value)
{
    if (uint8_t* at = record_at(form, offset, sizeof(T)))
        std::memcpy(at, &value, sizeof(T));
}

inline Rect resolved(const Rect& relative, const FormItem& item)
{
    Rect out;
    OSResolveRelativeRect(relative, &out, item.rect);
    return out;
}

// The state of one kind, made on first use so that setters may run before the item opens.
template <typename State>
State* state_of(FormItem& item)
{
    if (!item.state)
        item.state = std::make_shared<State>();
    return dynamic_cast<State*>(item.state.get());
}

// The pointer in the window's own coordinates, whatever origin is being drawn through.
Point mouse_in(WindowId window);

// The messages that set a pane's content area, steps or position, which every pane item takes
// alike; false for any other.
bool pane_setting(ScrollPane& pane, int32_t message, Param p1, Param p2);

// Applies the control list kept at `offset` of the form's type data, for one group.
void apply_stored_control_list(WindowId window, FormRecord* form, int32_t offset, int32_t group);

} // namespace velto::control_items
