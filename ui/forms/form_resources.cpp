#include "ui/forms/form_resources.h"

#include "platform/graphics/stored_bytes.h"
#include "platform/shell/resources.h"

#include <algorithm>
#include <cstring>

namespace velto {
namespace {

using Reader = StoredBytes;

FormItem parse_item(Reader& in, size_t at, int16_t number)
{
    FormItem item;
    item.next = in.at<int16_t>(at);
    item.first_child = in.at<int16_t>(at + 2);
    item.parent = in.at<int16_t>(at + 4);
    item.tag = in.tag(at + 6);
    item.type = in.at<int32_t>(at + 10);
    item.flags = in.at<uint16_t>(at + 14);
    item.decoration = in.at<uint16_t>(at + 16);
    item.background = in.at<int16_t>(at + 18);
    item.data_offset = in.at<int32_t>(at + 20);
    item.template_rect = in.rect(at + 24);
    item.rect = in.rect(at + 40);
    item.effective_background = in.at<int16_t>(at + 60);
    item.number = number;
    return item;
}

// The words of a control list, read one after another.
class WordReader
{
public:
    explicit WordReader(std::span<const uint8_t> bytes) : in_(bytes) {}
    uint16_t word() { return in_.at<uint16_t>(2 * next_++); }
    uint32_t long_word() { return static_cast<uint32_t>(word()) | static_cast<uint32_t>(word()) << 16; }
    size_t position() const { return next_; }
    bool ran_short() const { return in_.ran_short(); }

private:
    Reader in_;
    size_t next_ = 0;
};

constexpr uint16_t end_of_tags = 0xFFFF;

ControlListRecord parse_list_record(WordReader& in)
{
    ControlListRecord record;
    record.message = in.word();
    record.value = static_cast<int32_t>(in.long_word());
    for (uint16_t low = in.word(); low != end_of_tags && !in.ran_short(); low = in.word())
        record.items.push_back(Tag(static_cast<uint32_t>(low) | static_cast<uint32_t>(in.word()) << 16));
    return record;
}

} // namespace

std::optional<WindowDesc> parse_window_desc(std::span<const uint8_t> bytes)
{
    if (bytes.size() < window_desc_fixed_size)
        return std::nullopt;
    Reader in(bytes);
    WindowDesc desc;
    desc.rect = in.rect(0);
    desc.tag = in.tag(16);
    desc.attributes = in.at<uint32_t>(20);
    desc.template_id = in.at<int32_t>(24);
    desc.flags = in.at<uint32_t>(28);
    desc.background = in.at<int32_t>(32);
    desc.proc_offset = in.at<int32_t>(36);
    // The reader copies at most this much, so a title without its NUL ends there.
    size_t end = std::min(bytes.size(), window_desc_copied_size);
    const char* title = reinterpret_cast<const char*>(bytes.data()) + window_desc_fixed_size;
    desc.title.assign(title, strnlen(title, end - window_desc_fixed_size));
    return desc;
}

std::shared_ptr<FormTemplate> parse_form_template(std::span<const uint8_t> bytes)
{
    Reader in(bytes);
    auto form = std::make_shared<FormTemplate>();
    form->tag = in.tag(2);
    auto type_data_size = in.at<int32_t>(6);
    form->record_size = in.at<int32_t>(14);
    form->flags = in.at<uint16_t>(18);
    auto map_size = in.at<int32_t>(32);
    auto count = in.at<int16_t>(164);
    if (in.ran_short() || type_data_size < 0 || map_size < 0 || count < 0 || form->record_size < 0)
        return nullptr;
    size_t items_end = form_header_size + form_item_size * static_cast<size_t>(count);
    if (bytes.size() != items_end + static_cast<size_t>(type_data_size) + static_cast<size_t>(map_size))
        return nullptr;
    for (int16_t n = 1; n <= count; ++n)
        form->items.push_back(
            parse_item(in, form_header_size + form_item_size * static_cast<size_t>(n - 1), n));
    auto type_data = bytes.subspan(items_end, static_cast<size_t>(type_data_size));
    form->type_data.assign(type_data.begin(), type_data.end());
    size_t map_at = items_end + static_cast<size_t>(type_data_size);
    for (size_t at = map_at; at + 4 <= bytes.size(); at += 4)
        form->control_map.push_back({in.at<int16_t>(at), in.at<int16_t>(at + 2)});
    return form;
}

std::optional<ControlList> parse_control_list(std::span<const uint8_t> bytes)
{
    WordReader in(bytes);
    ControlList list;
    list.selective = in.word() != 0;
    for (uint16_t length = in.word(); length != 0 && !in.ran_short(); length = in.word()) {
        size_t end = in.position() + length;
        std::vector<ControlListRecord> group;
        while (in.position() < end && !in.ran_short())
            group.push_back(parse_list_record(in));
        list.groups.push_back(std::move(group));
    }
    if (in.ran_short())
        return std::nullopt;
    return list;
}

namespace {

bool slot_in_table(int32_t slot, int32_t count)
{
    return slot >= 0 && slot <= count;
}

// Links that name no slot of the table would send the tree walks outside it.
bool links_hold(const StoredMemberTable& table)
{
    int32_t count = table.slot_count;
    if (!slot_in_table(table.first_top, count) || !slot_in_table(table.free_head, count))
        return false;
    return std::all_of(table.members.begin(), table.members.end(), [count](const StoredMember& m) {
        return slot_in_table(m.first_child, count) && (m.parent == -1 || slot_in_table(m.parent, count)) &&
               slot_in_table(m.next, count) && slot_in_table(m.previous, count);
    });
}

} // namespace

std::optional<StoredMemberTable> parse_member_table(std::span<const uint8_t> bytes)
{
    Reader in(bytes);
    StoredMemberTable table;
    table.slot_count = in.at<int32_t>(0);
    table.free_count = in.at<int32_t>(4);
    table.first_top = in.at<int32_t>(8);
    table.record_size = in.at<int32_t>(12);
    table.free_head = in.at<int32_t>(16);
    if (in.ran_short() || table.record_size != static_cast<int32_t>(member_record_size) ||
        table.slot_count < 0 ||
        bytes.size() < member_header_size + member_record_size * static_cast<size_t>(table.slot_count))
        return std::nullopt;
    for (int32_t slot = 0; slot < table.slot_count; ++slot) {
        size_t at = member_header_size + member_record_size * static_cast<size_t>(slot);
        StoredMember m;
        m.first_child = in.at<int16_t>(at);
        m.parent = in.at<int16_t>(at + 2);
        m.next = in.at<int16_t>(at + 4);
        m.previous = in.at<int16_t>(at + 6);
        m.id = in.tag(at + 8);
        m.user = in.at<int32_t>(at + 12);
        m.member_class = in.at<int32_t>(at + 16);
        m.flags = in.at<uint32_t>(at + 20);
        m.handler_offset = in.at<int32_t>(at + 24);
        m.extra = in.at<int32_t>(at + 32);
        table.members.push_back(m);
    }
    if (!links_hold(table))
        return std::nullopt;
    return table;
}

std::span<const uint8_t> program_resource_bytes(Tag type, int32_t id)
{
    const ProgramResource* resource = OSLoadResource(type, id, nullptr);
    if (!resource)
        return {};
    return {reinterpret_cast<const uint8_t*>(resource->bytes.data()), resource->bytes.size()};
}

Result FMLoadWindowDesc(int32_t id, WindowDesc* out)
{
    std::optional<WindowDesc> desc = parse_window_desc(program_resource_bytes(window_desc_type, id));
    if (!desc)
        return -1;
    *out = std::move(*desc);
    return 0;
}

std::shared_ptr<const FormTemplate> FMLoadFormTemplate(int32_t id)
{
    std::span<const uint8_t> bytes = program_resource_bytes(form_template_type, id);
    if (bytes.empty())
        return nullptr;
    return parse_form_template(bytes);
}

std::optional<ControlList> load_control_list(int32_t id)
{
    std::span<const uint8_t> bytes = program_resource_bytes(control_list_type, id);
    if (bytes.empty())
        return std::nullopt;
    return parse_control_list(bytes);
}

std::string load_item_prompt(int32_t id)
{
    std::span<const uint8_t> bytes = program_resource_bytes(item_prompt_type, id);
    if (bytes.empty())
        return {};
    size_t length = std::min<size_t>(bytes[0], bytes.size() - 1);
    return {reinterpret_cast<const char*>(bytes.data()) + 1, length};
}

} // namespace velto
