#include "ui/forms/form.h"

#include "platform/host/desktop.h"
#include "platform/shell/window_table.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace velto {
namespace {

// Every live form, owned here; a window's data names one only while it lives.
std::vector<std::unique_ptr<FormRecord>>& live_forms()
{
    static std::vector<std::unique_ptr<FormRecord>> forms;
    return forms;
}

int32_t no_callback(WindowId, FormRecord*, FormItem*, Tag, int32_t, Param, Param)
{
    return 0;
}

void set_up_record(FormRecord& form, uint8_t* data, int32_t flags)
{
    auto size = static_cast<size_t>(form.record_size);
    if (data && !(flags & create_copy_record)) {
        form.record = data;
    } else if (size > 0) {
        form.own_record.assign(size, 0);
        form.record = form.own_record.data();
        form.flags |= form_owns_record;
    }
    if (form.record && (flags & create_zero_record))
        std::memset(form.record, 0, size);
    if (data && (flags & create_copy_record) && form.record)
        std::memcpy(form.record, data, size);
}

// Where a copy to or from an item goes; null when it would leave its area.
uint8_t* item_bytes(FormRecord* form, FormItem* item, int32_t where, int32_t offset, size_t n,
                    std::vector<uint8_t>* image);

std::vector<uint8_t> item_image(const FormItem& item);
void apply_item_image(FormItem& item, const std::vector<uint8_t>& image);

} // namespace

bool form_alive(const FormRecord* form)
{
    if (!form)
        return false;
    auto& forms = live_forms();
    return std::any_of(forms.begin(), forms.end(), [form](const auto& live) { return live.get() == form; });
}

Rect client_area(WindowId window)
{
    host::Desktop* desktop = host::desktop();
    if (!desktop || window == no_window)
        return {};
    host::Rect area = desktop->window_rect(window);
    return {0, 0, area.width(), area.height()};
}

FormRecord* FMCreateForm(std::shared_ptr<const FormTemplate> form_template, WindowId window, uint8_t* data,
                         int32_t flags, ItemHandler item_handler, FormProc callback, Param user_value)
{
    if (!form_template)
        return nullptr;
    auto owned = std::make_unique<FormRecord>();
    FormRecord& form = *owned;
    form.tag = form_template->tag;
    form.record_size = form_template->record_size;
    form.flags = form_template->flags & form_auto_focus;
    form.items = form_template->items;
    form.type_data = form_template->type_data;
    form.control_map = form_template->control_map;
    form.source = std::move(form_template);
    form.item_handler = item_handler ? item_handler : default_item_handler();
    form.callback = callback ? callback : no_callback;
    set_up_record(form, data, flags);
    form.user_value = user_value;
    form.window = window;
    live_forms().push_back(std::move(owned));
    (void)SHSetWindowSlot(window, slot_handler, param_of(&FMFormWindowHandler));
    (void)SHSetWindowSlot(window, slot_data, param_of(&form));
    if (!(flags & create_unopened)) {
        (void)FMSendItemMessage(window, &form, 0, WLayout, 0, 0);
        (void)FMSendItemMessage(window, &form, 0, WOpen, 0, 0);
    }
    return &form;
}

void FMDisposeForm(WindowId window, FormRecord* form)
{
    if (form_alive(form)) {
        (void)FMSendItemMessage(window, form, 0, WClose, 0, 0);
        if (form_alive(form))
            (void)FMSendItemMessage(window, form, 0, WDispose, 0, 0);
        auto& forms = live_forms();
        std::erase_if(forms, [form](const auto& live) { return live.get() == form; });
    }
    OSDisposeWindow(window);
}

Result FMApplyControlList(WindowId window, FormRecord* form, int32_t list_id, int32_t group)
{
    if (std::optional<ControlList> list = load_control_list(list_id))
        apply_control_list(window, form, *list, group);
    return 0;
}

void apply_control_list(WindowId window, FormRecord* form, const ControlList& list, int32_t group)
{
    int32_t number = 0;
    for (const auto& records : list.groups) {
        ++number;
        if (list.selective && number != group)
            continue;
        for (const ControlListRecord& record : records)
            for (Tag item : record.items)
                if (form_alive(form))
                    (void)FMSendItemMessage(window, form, item, record.message, 0, record.value);
        if (group != 0)
            break;
    }
}

std::string FMGetItemText(FormRecord* form, int32_t number, int32_t flags)
{
    if (flags & 1)
        return load_item_prompt(number);
    if (number < 0 || static_cast<size_t>(number) >= form->type_data.size())
        return {};
    const char* text = reinterpret_cast<const char*>(form->type_data.data()) + number;
    return {text, strnlen(text, form->type_data.size() - static_cast<size_t>(number))};
}

int32_t FMFindItem(FormRecord* form, ItemRef item, FormItem** out)
{
    FormItem* found = nullptr;
    if (!item.is_tag()) {
        found = form->item(static_cast<int32_t>(item.value));
    } else {
        auto it = std::find_if(form->items.begin(), form->items.end(),
                               [&](const FormItem& each) { return each.tag.value == item.value; });
        found = it == form->items.end() ? nullptr : &*it;
    }
    if (out)
        *out = found;
    return found ? found->number : 0;
}

int32_t FMFindItemParent(FormRecord* form, ItemRef item, FormItem** out)
{
    FormItem* found = nullptr;
    if (!FMFindItem(form, item, &found))
        return 0;
    if (out)
        *out = form->item(found->parent);
    return found->parent;
}

int32_t FMSetItemData(FormRecord* form, ItemRef item, int32_t where, int32_t offset,
                      std::span<const uint8_t> bytes)
{
    FormItem* found = nullptr;
    int32_t number = FMFindItem(form, item, &found);
    std::vector<uint8_t> image;
    uint8_t* at = number ? item_bytes(form, found, where, offset, bytes.size(), &image) : nullptr;
    if (!at)
        return 0;
    std::memcpy(at, bytes.data(), bytes.size());
    if (where == data_in_item)
        apply_item_image(*found, image);
    return number;
}

int32_t FMGetItemData(FormRecord* form, ItemRef item, int32_t where, int32_t offset, std::span<uint8_t> out)
{
    FormItem* found = nullptr;
    int32_t number = FMFindItem(form, item, &found);
    std::vector<uint8_t> image;
    const uint8_t* at = number ? item_bytes(form, found, where, offset, out.size(), &image) : nullptr;
    if (!at)
        return 0;
    std::memcpy(out.data(), at, out.size());
    return number;
}

FormItem* FMGetItemRecord(FormRecord* form, ItemRef item)
{
    FormItem* found = nullptr;
    (void)FMFindItem(form, item, &found);
    return found;
}

uint8_t* FMGetItemTypeData(FormRecord* form, ItemRef item)
{
    FormItem* found = FMGetItemRecord(form, item);
    if (!found || found->data_offset < 0 || static_cast<size_t>(found->data_offset) > form->type_data.size())
        return nullptr;
    return form->type_data.data() + found->data_offset;
}

int32_t FMGetItemRect(FormRecord* form, ItemRef item, Rect* rect, Rect* template_rect)
{
    FormItem* found = FMGetItemRecord(form, item);
    if (!found)
        return 0;
    if (rect)
        *rect = found->rect;
    if (template_rect)
        *template_rect = found->template_rect;
    return found->number;
}

int32_t FMSetItemRects(FormRecord* form, ItemRef item, const Rect* rect, const Rect* template_rect)
{
    FormItem* found = FMGetItemRecord(form, item);
    if (!found)
        return 0;
    if (rect)
        found->rect = *rect;
    if (template_rect)
        found->template_rect = *template_rect;
    return found->number;
}

int32_t FMSetItemSize(FormRecord* form, ItemRef item, int32_t width, int32_t height, int32_t flags)
{
    FormItem* found = FMGetItemRecord(form, item);
    if (!found)
        return 0;
    Rect& r = found->rect;
    if (flags & size_add_width)
        r.right += width;
    else if (width != -1)
        r.right = r.left + width;
    if (flags & size_add_height)
        r.bottom += height;
    else if (height != -1)
        r.bottom = r.top + height;
    return found->number;
}

int32_t FMGetCurrentItem(FormRecord* form, Tag* tag, int32_t* item, int32_t* length, Tag* type)
{
    FormItem* current = form->item(form->current_item);
    if (!current)
        return 0;
    if (tag)
        *tag = current->tag;
    if (item)
        *item = current->number;
    if (length || type) {
        Param selection = -1;
        Param kind = 0;
        (void)FMSendItemMessage(no_window, form, current->number, WTextGetSelLen, param_of(&selection),
                                param_of(&kind));
        if (length)
            *length = static_cast<int32_t>(selection);
        if (type)
            *type = Tag(static_cast<uint32_t>(kind));
    }
    return current->number;
}

int32_t FMItemHit(FormRecord* form, ItemRef item, int32_t x, int32_t y, Rect* rect)
{
    FormItem* found = FMGetItemRecord(form, item);
    if (!found || found->has(item_hidden) || !found->rect.contains({x, y}))
        return 0;
    if (rect)
        *rect = found->rect;
    return found->number;
}

int32_t FMSetFormModified(FormRecord* form, int32_t flags)
{
    return std::exchange(form->modified, flags);
}

void mark_form_modified(FormRecord* form, int32_t flag)
{
    form->modified |= flag;
}

int32_t FMGetFormModified(const FormRecord* form)
{
    return form->modified;
}

int32_t FMChangeDrawingLock(FormRecord* form, int32_t delta)
{
    if (!form)
        return drawing_lock_reset;
    int16_t previous = form->drawing_lock;
    if (delta == drawing_lock_reset)
        form->drawing_lock = 0;
    else
        form->drawing_lock = static_cast<int16_t>(form->drawing_lock + delta);
    return previous;
}

int32_t FMLockDrawing(FormRecord* form)
{
    return FMChangeDrawingLock(form, 1);
}

int32_t FMUnlockDrawing(FormRecord* form)
{
    return FMChangeDrawingLock(form, -1);
}

ItemState* FMGetCurrentPane(const FormRecord* form)
{
    return form->current_pane;
}

ItemState* FMGetItemPane(FormRecord* form, ItemRef item)
{
    FormItem* found = FMGetItemRecord(form, item);
    return found && found->type == item_scroll_pane ? found->state.get() : nullptr;
}

namespace {

// Each field of an item with its offset in the stored 62 bytes.
template <typename Copy>
void each_stored_field(FormItem& item, Copy copy)
{
    copy(0, item.next);
    copy(2, item.first_child);
    copy(4, item.parent);
    copy(6, item.tag.value);
    copy(10, item.type);
    copy(14, item.flags);
    copy(16, item.decoration);
    copy(18, item.background);
    copy(20, item.data_offset);
    copy(24, item.template_rect);
    copy(40, item.rect);
    copy(60, item.effective_background);
}

// The stored bytes of an item, for the callers that patch its record by offset.
std::vector<uint8_t> item_image(const FormItem& item)
{
    std::vector<uint8_t> image(form_item_size, 0);
    FormItem copy = item;
    each_stored_field(
        copy, [&](size_t at, const auto& value) { std::memcpy(image.data() + at, &value, sizeof value); });
    return image;
}

void apply_item_image(FormItem& item, const std::vector<uint8_t>& image)
{
    each_stored_field(item,
                      [&](size_t at, auto& value) { std::memcpy(&value, image.data() + at, sizeof value); });
}

uint8_t* within(std::span<uint8_t> area, int64_t at, size_t n)
{
    if (at < 0 || static_cast<uint64_t>(at) + n > area.size())
        return nullptr;
    return area.data() + at;
}

uint8_t* item_bytes(FormRecord* form, FormItem* item, int32_t where, int32_t offset, size_t n,
                    std::vector<uint8_t>* image)
{
    std::span<uint8_t> type_data(form->type_data);
    switch (where) {
    case data_in_item:
        *image = item_image(*item);
        return within(*image, offset, n);
    case data_in_type_data:
        return within(type_data, int64_t{item->data_offset} + offset, n);
    case data_in_record: {
        const uint8_t* slot = within(type_data, int64_t{item->data_offset} + 4, sizeof(int32_t));
        if (!slot || !form->record)
            return nullptr;
        int32_t record_offset = 0;
        std::memcpy(&record_offset, slot, sizeof record_offset);
        return within({form->record, static_cast<size_t>(form->record_size)}, int64_t{record_offset} + offset,
                      n);
    }
    default:
        return nullptr;
    }
}

} // namespace

} // namespace velto
