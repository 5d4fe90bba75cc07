#pragma once
// The stored forms of the program: window descriptions, form templates,
// control lists, item prompts and the member table. Each is read once from
// the program's resources and parsed into the structures below; nothing
// keeps a pointer in a 4-byte slot of the stored bytes.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/graphics/geometry.h"
#include "ui/forms/form.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velto {

inline constexpr Tag window_desc_type("WCDA");
inline constexpr Tag form_template_type("WMDE");
inline constexpr Tag control_list_type("WMCL");
inline constexpr Tag item_prompt_type("WMPN");
inline constexpr Tag member_table_type("MEMB");

enum WindowDescFlags : uint32_t
{
    desc_proc_is_offset = 0x1, // the procedure word is a byte offset into the procedure table
};

struct WindowDesc
{
    Rect rect;
    Tag tag;
    uint32_t attributes = 0;
    int32_t template_id = 0; // 0: no form
    uint32_t flags = 0;
    int32_t background = -1; // standard colour number, -1 none
    int32_t proc_offset = 0;
    FormProc proc = nullptr; // once resolved, or given by the caller
    std::string title;
};

struct FormTemplate
{
    Tag tag;
    int32_t record_size = 0;
    uint16_t flags = 0;
    std::vector<FormItem> items;
    std::vector<uint8_t> type_data;
    std::vector<ControlMapEntry> control_map;
};

// One record of a control list: send `message` with p2 = value to each item.
struct ControlListRecord
{
    int32_t message = 0;
    int32_t value = 0;
    std::vector<Tag> items;
};

struct ControlList
{
    bool selective = false;
    std::vector<std::vector<ControlListRecord>> groups; // group n is groups[n - 1]
};

inline constexpr size_t form_header_size = 166;
inline constexpr size_t form_item_size = 62;
inline constexpr size_t window_desc_fixed_size = 40;
inline constexpr size_t window_desc_copied_size = 104;
inline constexpr size_t member_header_size = 52;
inline constexpr size_t member_record_size = 50;

std::optional<WindowDesc> parse_window_desc(std::span<const uint8_t> bytes);
std::shared_ptr<FormTemplate> parse_form_template(std::span<const uint8_t> bytes);
std::optional<ControlList> parse_control_list(std::span<const uint8_t> bytes);

// The member table as stored: its header words and the records' stored fields.
struct StoredMember
{
    int16_t first_child = 0, parent = 0, next = 0, previous = 0;
    Tag id;
    int32_t user = 0;
    int32_t member_class = 0;
    uint32_t flags = 0;
    int32_t handler_offset = 0;
    int32_t extra = 0;
};
struct StoredMemberTable
{
    int32_t slot_count = 0, free_count = 0, first_top = 0, record_size = 0, free_head = 0;
    std::vector<StoredMember> members;
};
std::optional<StoredMemberTable> parse_member_table(std::span<const uint8_t> bytes);

// The stored bytes of a resource of this program, empty when it is missing.
std::span<const uint8_t> program_resource_bytes(Tag type, int32_t id);

// -1 when the resource is missing or cannot be read.
Result FMLoadWindowDesc(int32_t id, WindowDesc* out);
std::optional<ControlList> load_control_list(int32_t id);
// The prompt text of that number, empty when there is none.
std::string load_item_prompt(int32_t id);

} // namespace velto
