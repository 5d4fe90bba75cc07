#pragma once
// Report layouts: a header and named sections, each a record of fields and a
// list of items placed in a rectangle. A layout is read from one 'prla'
// resource and the 'prmd' resources it names, and held here in native form;
// the readers and writers in layout_bytes.cpp keep the stored bytes exact.

#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/graphics/fonts.h"
#include "platform/graphics/geometry.h"
#include "storage/layout/field_desc.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

inline constexpr Tag layout_resource_type("prla");
inline constexpr Tag section_resource_type("prmd");

enum LayoutFlags : uint32_t
{
    layout_clear_margins = 0x01,
    layout_margins_given = 0x02,
    layout_clear_margins_too = 0x04,
    layout_bands_bound_body = 0x08, // the page header and footer bound the body area
    layout_landscape = 0x10,
    layout_pitch_3 = 0x20, // character printers narrower than 132 columns
    layout_pitch_4 = 0x40,
};

enum SectionFlags : uint32_t
{
    section_bold = 0x04,
    section_export = 0x08, // written by the tab-separated file device
    section_by_lines = 0x20,
    section_floating = 0x80,
};

enum class ItemKind : int32_t
{
    text = -1,
    picture = -2,
    line = -3,
    frame = -4,
    expression = -6,
    page_number = -7,
    job_date = -8,
    job_time = -9,
    cancel_stroke = -10,
    spacing = -20,
};

enum ReportItemFlags : uint16_t
{
    item_frame_sides = 0x000F, // 1 top, 2 right, 4 bottom, 8 left
    item_frame_current_pen = 0x0010,
    item_picture_flag_1 = 0x0020,
    item_inset_right = 0x0040, // pictures: drawing flag 2
    item_findable = 0x0080,
    item_condense = 0x0100, // pictures: drawn by the item callback
    item_wrap = 0x0800,
    item_spaced = 0x1000,
    item_own_font = 0x8000,
};

enum ItemPenBits : uint8_t
{
    pen_own_width = 0x01,
    pen_keep_current = 0x08,
    pen_dashed = 0x10,
};

// Section ids the page cycle accepts besides tags and positions.
inline constexpr int32_t body_section = -1;
inline constexpr int32_t page_header_section = -2;
inline constexpr int32_t page_footer_section = -3;

// The font spec that keeps the current font.
inline constexpr FontSpec keep_font{255, 255, -1};

struct ReportItem
{
    int32_t id = 0;   // carried
    int32_t kind = 0; // an ItemKind, or the field shown (a tag or a 1-based number)
    uint16_t flags = 0;
    Rect spec; // relative to the section's placed rectangle
    uint32_t format = 0;
    // With item_own_font a FontSpec; for lines and frames the pen byte and, at +2, the pen width.
    uint32_t look = 0;
    uint32_t reserved = 0;
    std::vector<uint8_t> data; // by kind

    bool is(ItemKind k) const { return kind == static_cast<int32_t>(k); }
    FontSpec font() const
    {
        return {static_cast<uint8_t>(look), static_cast<uint8_t>(look >> 8),
                static_cast<int16_t>(look >> 16)};
    }
    uint8_t pen() const { return static_cast<uint8_t>(look); }
    int16_t pen_width() const { return static_cast<int16_t>(look >> 16); }
    bool is_field() const { return kind > 0 || kind < -0xFFFF; }
    // A constant text's characters, cut to its data.
    std::string_view text() const;
    // An expression's compiled code (after its source), empty when the data is short.
    std::span<const uint8_t> code() const;
    std::string_view source() const;
    std::vector<uint32_t> subscripts() const;
    int32_t picture_id() const;
    size_t stored_size() const { return (40 + data.size() + 1) & ~size_t{1}; }
};

struct ReportSection
{
    Tag id;
    uint32_t reserved = 0;
    uint32_t flags = 0;
    Rect spec;
    Rect placed;
    int16_t line_offset = 0; // character devices: from the frame's top, or its bottom when negative
    int16_t line_height = 0;
    FontSpec font = keep_font;
    uint32_t carried = 0;
    uint32_t reserved_80 = 0;
    std::vector<FieldDesc> fields;
    uint16_t record_length = 0;
    std::vector<ReportItem> items;
    std::vector<uint8_t> stream; // for character printers, ended by 0
    uint32_t size = 0;           // inside a layout, the data buffer included
    std::vector<uint8_t> data;   // the record's values, not stored

    bool has(uint32_t bits) const { return (flags & bits) != 0; }
    // The stored bytes: everything before the data buffer.
    uint32_t stored_size() const;
    RecordImage record() { return {fields, record_length, data.data()}; }
};

struct ReportLayout
{
    uint32_t first_word = 0; // carried
    int32_t version = 0;
    std::string name;
    int32_t wanted_capacity = 0; // as stored; 0 or less asks for the default
    int32_t capacity = 512;      // of the layout in memory, grown in steps of 512
    uint32_t reserved_80 = 0;
    uint32_t flags = 0;
    Tag header, footer, body;
    Rect margins; // relative to the job's body rectangle
    Rect body_area;
    std::array<uint32_t, 3> carried{};
    int32_t page_lines = 0; // character printers; 0 the job's
    uint32_t reserved_148 = 0;
    std::vector<ReportSection> sections;
    std::vector<std::vector<uint32_t>> extra_list; // the second list of a 'prla', given no meaning here

    bool has(uint32_t bits) const { return (flags & bits) != 0; }
    size_t used() const;
    // By tag (its high byte set) or 1-based position; null when absent.
    ReportSection* find(Tag id);
};

inline constexpr size_t layout_header_size = 160;
inline constexpr size_t section_header_size = 96;
inline constexpr size_t item_header_size = 40;
inline constexpr int32_t default_layout_capacity = 512;

// Where the resources of a layout come from: the bytes of {type, id}, or nullopt.
using ResourceSource = std::function<std::optional<std::vector<uint8_t>>(Tag type, int32_t id)>;

// The bytes of one section, checked: every offset and count must lie inside
// them. GEN_ERR_DAMAGED otherwise.
[[nodiscard]] Result read_report_section(std::span<const uint8_t> bytes, ReportSection* out);
std::vector<uint8_t> write_report_section(const ReportSection& section);
// Items one after the other in their stored form; the reader wants exactly `count` filling the bytes.
std::vector<uint8_t> write_report_items(std::span<const ReportItem> items);
[[nodiscard]] Result read_report_items(std::span<const uint8_t> bytes, size_t count,
                                       std::vector<ReportItem>* out);
// The 'prla' header and its list of section ids.
struct StoredLayoutHeader
{
    ReportLayout layout; // no sections
    std::vector<int32_t> section_ids;
};
[[nodiscard]] Result read_layout_header(std::span<const uint8_t> bytes, StoredLayoutHeader* out);
std::vector<uint8_t> write_layout_header(const ReportLayout& layout, std::span<const int32_t> section_ids);

// Null when the 'prla' or a 'prmd' is missing or damaged.
std::unique_ptr<ReportLayout> RPLoadLayoutFrom(const ResourceSource& source, int32_t id);
// From the program's own resources (those the resource compiler builds in).
std::unique_ptr<ReportLayout> RPLoadProgramLayout(int32_t id);
struct RFFile;
std::unique_ptr<ReportLayout> RPLoadLayout(RFFile& rf, int32_t id);
void RPFreeLayout(std::unique_ptr<ReportLayout>& layout);
std::unique_ptr<ReportLayout> RPNewLayout(uint32_t first_word, int32_t version, std::string_view name,
                                          int32_t capacity);
[[nodiscard]] Result RPLoadSection(const ResourceSource& source, ReportLayout& layout, int32_t id);
[[nodiscard]] Result RPAppendSection(ReportLayout& layout, ReportSection section);
int32_t RPGetLayoutVersion(const ReportLayout& layout);
uint32_t RPGetLayoutFlags(const ReportLayout& layout);
// -1 leaves an id unchanged; negative flags leave the flags and margins.
Result RPSetLayoutSections(ReportLayout& layout, int32_t header, int32_t footer, int32_t body, int32_t flags,
                           const Rect& margins);
Result RPSetLayoutWords(ReportLayout& layout, std::array<uint32_t, 3> carried, int32_t page_lines);
// The n-th entry (1-based) of the second list, or null.
const std::vector<uint32_t>* RPGetLayoutListEntry(const ReportLayout& layout, int32_t n);

} // namespace velto
