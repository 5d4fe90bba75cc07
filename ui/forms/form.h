#pragma once
// A live form: a copy of a form template bound to a window, a record buffer,
// an item handler and a form procedure. Items are numbered from 1 in template
// order and addressed by number or by tag.
//
// Adding an item kind: write one handler
//
//     int32_t my_kind(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1, Param
//     p2);
//
// switch on message_number(message), answer with the bits of ItemAnswer, and
// register it once at start with FMRegisterItemType(my_kind, type). The
// engine applies the rules every item shares (hidden, disabled, unopened,
// layout, groups, focus) before the handler is called. A kind keeps its
// run-time object (controls, editor, list state) in the item's `state`,
// never in the 4-byte slots of its type data.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/host/window.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velto {

struct FormRecord;
struct FormItem;
struct FormTemplate;

// An item given by its number from 1, or by its tag (any value of 0x1000000 or more); 0 is every item.
struct ItemRef
{
    uint32_t value = 0;
    constexpr ItemRef() = default;
    constexpr ItemRef(int32_t number) : value(static_cast<uint32_t>(number)) {} // NOLINT
    constexpr ItemRef(Tag tag) : value(tag.value) {}                            // NOLINT
    constexpr bool is_tag() const { return value >= 0x1000000; }
};

using ItemHandler = int32_t (*)(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param p1,
                                Param p2);
// item is null and tag 0 for form events; tag is close_event_tag for the close event.
using FormProc = int32_t (*)(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event,
                             Param p1, Param p2);
using FormMessageHook = void (*)(WindowId window, FormRecord* form, int32_t message, Param* p1, Param* p2);
using PumpCallback = void (*)();

inline constexpr Tag close_event_tag{0xFFFFFFFFu};

enum ItemFlags : uint16_t
{
    item_hidden = 0x8000,
    item_disabled = 0x4000,
    item_focusable = 0x2000,
    item_skip_open = 0x1000,
    item_show_to_handler = 0x0800,
    item_pane_entered = 0x0400,
    item_never_modifies = 0x0200,
    item_nested = 0x0100,
    item_transparent = 0x0080,
    item_ignores_clicks = 0x0020,
    item_ignores_keys = 0x0010,
    item_focus_frame = 0x0008,
    item_open = 0x0002,
};

enum ItemType : int32_t
{
    item_static = 0,
    item_static_text = 1,
    item_buttons = 2,
    item_text = 3,
    item_popup = 4,
    item_list = 5,
    item_click_areas = 6,
    item_grid = 7,
    item_scroll_bar = 8,
    item_gauge = 9,
    item_scroll_pane = 10,
    item_inert = 11,
    item_view = 12, // a scroll pane whose content the form procedure draws
};

// Background colour values of an item besides the standard colour numbers.
inline constexpr int16_t colour_unchanged = -1;
inline constexpr int16_t colour_of_parent = -2;
inline constexpr uint16_t no_decoration = 0xFFFF;

// What a kind keeps for one item while the form lives.
struct ItemState
{
    virtual ~ItemState() = default;
};

// The object of a scroll-pane kind, as the engine and the items inside the pane see it.
struct PaneItemState : ItemState
{
    // Until leave, the items inside draw through the pane and the form names it its current pane.
    virtual void enter(FormRecord* form, FormItem* item) = 0;
    virtual void leave(FormRecord* form, FormItem* item) = 0;
    // Brings a content rectangle into view; true, with the change made, when the pane scrolled.
    virtual bool bring_into_view(FormRecord* form, const Rect& rect, Point* moved) = 0;
};

struct FormItem
{
    int16_t next = 0;
    int16_t first_child = 0;
    int16_t parent = 0;
    Tag tag;
    int32_t type = item_static;
    uint16_t flags = 0;
    uint16_t decoration = no_decoration;
    int16_t background = colour_unchanged;
    int32_t data_offset = 0;
    Rect template_rect;
    Rect rect;
    int16_t effective_background = 0;
    int16_t number = 0; // its own number from 1
    std::shared_ptr<ItemState> state;

    bool has(uint16_t flag) const { return (flags & flag) != 0; }
};

// One Windows control of an item: the item counted from 0 and the item's part.
struct ControlMapEntry
{
    int16_t item = 0;
    int16_t part = 0;
};

enum FormFlags : uint16_t
{
    form_auto_focus = 0x1,
    form_open = 0x2,
    form_owns_record = 0x4,
    form_keeps_undo = 0x40,
    form_keeps_edit = 0x80,
};

enum FormModified : int32_t
{
    modified_buttons = 0x1,
    modified_text = 0x2,
    modified_popup = 0x4,
    modified_grid = 0x10,
};

enum CreateFormFlags : int32_t
{
    create_zero_record = 0x1,
    create_copy_record = 0x2,
    create_unopened = 0x8000,
};

inline constexpr int32_t max_group_depth = 16;

struct FormRecord
{
    Tag tag;
    std::vector<uint8_t> type_data;
    uint8_t* record = nullptr; // the caller's buffer, or own_record's
    std::vector<uint8_t> own_record;
    int32_t record_size = 0;
    uint16_t flags = 0;
    int16_t close_request = 0;
    int32_t modified = 0;
    std::shared_ptr<const FormTemplate> source;
    std::vector<ControlMapEntry> control_map;
    int16_t base_control_id = 1;
    ItemHandler item_handler = nullptr;
    FormProc callback = nullptr;
    FormMessageHook message_hook = nullptr;
    Param user_value = 0;
    WindowId window = no_window;
    WindowId drawing_window = no_window; // while a scroll pane is entered
    Point drawing_origin;
    std::vector<int16_t> groups; // entered by the item walk, innermost last
    PumpCallback pump = nullptr;
    int16_t current_item = 0;
    Result focus_error = 0;
    int32_t result = 0;
    ItemState* current_pane = nullptr;
    int32_t mouse_item = -1;
    Rect mouse_rect;
    Color background = white;
    int16_t drawing_lock = 0;
    std::vector<FormItem> items; // items[0] is item 1

    int16_t item_count() const { return static_cast<int16_t>(items.size()); }
    // The record's `width` bytes at `offset`: empty when the record is shorter.
    std::span<uint8_t> field(int32_t offset, size_t width)
    {
        if (!record || offset < 0 || record_size < offset || size_t(record_size - offset) < width)
            return {};
        return {record + offset, width};
    }
    // A text field of the record, up to its first NUL; empty when the record is shorter.
    std::string field_text(int32_t offset, size_t width)
    {
        std::span<uint8_t> bytes = field(offset, width);
        std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return text.substr(0, text.find('\0'));
    }
    FormItem* item(int32_t number)
    {
        return number >= 1 && number <= item_count() ? &items[static_cast<size_t>(number - 1)] : nullptr;
    }
};

// ---- Creating and disposing of forms ------------------------------------------
std::shared_ptr<const FormTemplate> FMLoadFormTemplate(int32_t id);
FormRecord* FMCreateForm(std::shared_ptr<const FormTemplate> form_template, WindowId window, uint8_t* data,
                         int32_t flags, ItemHandler item_handler, FormProc callback, Param user_value);
void FMDisposeForm(WindowId window, FormRecord* form);
// False once the form has been disposed of: a window's data may outlive it inside an event.
bool form_alive(const FormRecord* form);
Result FMApplyControlList(WindowId window, FormRecord* form, int32_t list_id, int32_t group);
struct ControlList;
// A list already read: from its resource, or kept in an item's type data.
void apply_control_list(WindowId window, FormRecord* form, const ControlList& list, int32_t group);

// ---- Items ----------------------------------------------------------------------
// With flag 1 the item prompt of that number; else the text at that offset of the type data.
std::string FMGetItemText(FormRecord* form, int32_t number, int32_t flags);
int32_t FMFindItem(FormRecord* form, ItemRef item, FormItem** out = nullptr);
int32_t FMFindItemParent(FormRecord* form, ItemRef item, FormItem** out = nullptr);

enum ItemDataPlace : int32_t
{
    data_in_item = 0,
    data_in_type_data = 1,
    data_in_record = 2, // at the record offset held at byte 4 of the item's type data
};
int32_t FMSetItemData(FormRecord* form, ItemRef item, int32_t where, int32_t offset,
                      std::span<const uint8_t> bytes);
int32_t FMGetItemData(FormRecord* form, ItemRef item, int32_t where, int32_t offset, std::span<uint8_t> out);
// The item's record, or the start of its type data.
FormItem* FMGetItemRecord(FormRecord* form, ItemRef item);
uint8_t* FMGetItemTypeData(FormRecord* form, ItemRef item);
int32_t FMGetItemRect(FormRecord* form, ItemRef item, Rect* rect, Rect* template_rect);
int32_t FMSetItemRects(FormRecord* form, ItemRef item, const Rect* rect, const Rect* template_rect);

enum ItemSizeFlags : int32_t
{
    size_add_width = 0x1,
    size_add_height = 0x2,
};
int32_t FMSetItemSize(FormRecord* form, ItemRef item, int32_t width, int32_t height, int32_t flags);
int32_t FMGetCurrentItem(FormRecord* form, Tag* tag, int32_t* item, int32_t* length, Tag* type);
int32_t FMItemHit(FormRecord* form, ItemRef item, int32_t x, int32_t y, Rect* rect);

int32_t FMSetFormModified(FormRecord* form, int32_t flags);
// Adds an item kind's flag to what the form already knows was changed.
void mark_form_modified(FormRecord* form, int32_t flag);
int32_t FMGetFormModified(const FormRecord* form);

inline constexpr int32_t drawing_lock_reset = 0x8000;
int32_t FMLockDrawing(FormRecord* form);
int32_t FMUnlockDrawing(FormRecord* form);
int32_t FMChangeDrawingLock(FormRecord* form, int32_t delta);

ItemState* FMGetCurrentPane(const FormRecord* form);
// The pane object of a scroll-pane item, null when it has none yet.
ItemState* FMGetItemPane(FormRecord* form, ItemRef item);

// The window's client area in its own coordinates.
Rect client_area(WindowId window);

} // namespace velto
