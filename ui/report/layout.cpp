/*
 * Builds report layouts in memory and answers questions about them. A load asks a ResourceSource
 * for raw bytes, reads the header into a layout without sections, then reads and appends the
 * sections in the order the header names them. RPLoadProgramLayout and RPLoadLayout differ only in
 * the source they pass. Appending raises the layout's capacity when the sections outgrow it. The
 * item accessors decode an item's data and cut the lengths they find to the bytes present.
 */
#include "ui/report/layout.h"

#include "platform/core/memory.h"
#include "platform/resources/resource_file.h"
#include "platform/shell/resources.h"

#include <cstring>

namespace velto {

// The length is the low byte of format, so 255 at most: a format of 0x0105 over 3 bytes of data
// gives 3 characters, not 5.
std::string_view ReportItem::text() const
{
    size_t n = std::min<size_t>(format & 0xFF, data.size());
    return {reinterpret_cast<const char*>(data.data()), n};
}

// Data holds a big-endian 16-bit length, the source, then the code: 00 03 'a' '+' 'b' gives "a+b".
// The view points into data and lives no longer than it.
std::string_view ReportItem::source() const
{
    if (data.size() < 2)
        return {};
    size_t n = std::min<size_t>(size_t{data[0]} << 8 | data[1], data.size() - 2);
    return {reinterpret_cast<const char*>(data.data() + 2), n};
}

// Starts from the source's length after cutting, so the start cannot pass the end of data, as
// subspan requires. With a 3-byte source in 9 bytes of data, the code is the last 4.
std::span<const uint8_t> ReportItem::code() const
{
    if (data.size() < 2)
        return {};
    size_t start = 2 + source().size();
    return std::span<const uint8_t>(data).subspan(start);
}

// Whole 4-byte words in native order; a shorter tail is dropped, so 10 bytes give 2 subscripts.
std::vector<uint32_t> ReportItem::subscripts() const
{
    std::vector<uint32_t> out;
    for (size_t at = 0; at + 4 <= data.size(); at += 4) {
        uint32_t v;
        std::memcpy(&v, data.data() + at, 4);
        out.push_back(v);
    }
    return out;
}

// Data under 4 bytes gives 0, the same answer as a stored 0.
int32_t ReportItem::picture_id() const
{
    int32_t id = 0;
    if (data.size() >= 4)
        std::memcpy(&id, data.data(), 4);
    return id;
}

size_t ReportLayout::used() const
{
    size_t n = layout_header_size;
    for (const ReportSection& s : sections)
        n += s.size;
    return n;
}

// A value below 0x01000000 is a position, so 2 means the second section and 0 finds nothing. Among
// sections with the same tag the first wins. The pointer goes into the vector, so appending a
// section can invalidate it.
ReportSection* ReportLayout::find(Tag id)
{
    if (id.value >> 24) {
        for (ReportSection& s : sections)
            if (s.id == id)
                return &s;
        return nullptr;
    }
    int32_t n = static_cast<int32_t>(id.value);
    return n >= 1 && static_cast<size_t>(n) <= sections.size() ? &sections[static_cast<size_t>(n - 1)]
                                                               : nullptr;
}

std::unique_ptr<ReportLayout> RPNewLayout(uint32_t first_word, int32_t version, std::string_view name,
                                          int32_t capacity)
{
    auto layout = std::make_unique<ReportLayout>();
    layout->first_word = first_word;
    layout->version = version;
    // 63 characters leave room for an ending zero in the 64-byte stored name.
    layout->name = std::string(name.substr(0, 63));
    layout->capacity = capacity > 0 ? capacity : default_layout_capacity;
    return layout;
}

// The section's size must be set beforehand, since it is what used() adds up. The record buffer
// starts as zeros whatever the caller left in it.
Result RPAppendSection(ReportLayout& layout, ReportSection section)
{
    size_t need = layout.used() + section.size;
    if (need > static_cast<size_t>(layout.capacity)) {
        // Rounds up to a step of 512 above the need: 700 gives 1024, and exactly 1024 gives 1536.
        size_t grown = need / 512 * 512 + 512;
        // Tested before anything is stored, so a refused section leaves the layout as it was.
        if (grown > INT32_MAX)
            return GEN_ERR_NO_MEMORY;
        layout.capacity = static_cast<int32_t>(grown);
    }
    section.data.assign(section.record_length, 0);
    layout.sections.push_back(std::move(section));
    return 0;
}

Result RPLoadSection(const ResourceSource& source, ReportLayout& layout, int32_t id)
{
    std::optional<std::vector<uint8_t>> bytes = source(section_resource_type, id);
    if (!bytes)
        return GEN_ERR_NOT_FOUND;
    ReportSection section;
    TRY(read_report_section(*bytes, &section));
    return RPAppendSection(layout, std::move(section));
}

// One unreadable section drops the whole layout. Masking off the top bit of the flags keeps them
// from being negative, which RPSetLayoutSections takes as "leave flags and margins alone".
std::unique_ptr<ReportLayout> RPLoadLayoutFrom(const ResourceSource& source, int32_t id)
{
    std::optional<std::vector<uint8_t>> bytes = source(layout_resource_type, id);
    StoredLayoutHeader stored;
    if (!bytes || failed(read_layout_header(*bytes, &stored)))
        return nullptr;
    auto layout = std::make_unique<ReportLayout>(std::move(stored.layout));
    // A resource's flags clear its margins as a later change of them would.
    (void)RPSetLayoutSections(*layout, -1, -1, -1, static_cast<int32_t>(layout->flags & 0x7FFFFFFF),
                              layout->margins);
    for (int32_t section : stored.section_ids)
        if (failed(RPLoadSection(source, *layout, section)))
            return nullptr;
    return layout;
}

std::unique_ptr<ReportLayout> RPLoadProgramLayout(int32_t id)
{
    return RPLoadLayoutFrom(
        [](Tag type, int32_t number) -> std::optional<std::vector<uint8_t>> {
            const ProgramResource* found = OSLoadResource(type, number, nullptr);
            if (!found)
                return std::nullopt;
            return std::vector<uint8_t>(found->bytes.begin(), found->bytes.end());
        },
        id);
}

// The source holds rf by reference, which is enough because it is used only during this call.
std::unique_ptr<ReportLayout> RPLoadLayout(RFFile& rf, int32_t id)
{
    return RPLoadLayoutFrom(
        [&rf](Tag type, int32_t number) -> std::optional<std::vector<uint8_t>> {
            RFEntryHeader key{type, number};
            MemHandle loaded = null_handle;
            if (failed(RFLoadResource(rf, &key, rf_find_through_map, &loaded)))
                return std::nullopt;
            OwnedHandle owned(loaded);
            // Declared after the owner, so the lock is destroyed before the handle's owner; the
            // returned bytes are copied before either goes.
            HandleLock lock(loaded);
            if (!lock)
                return std::nullopt;
            const auto* begin = lock.get<uint8_t>();
            return std::vector<uint8_t>(begin, begin + MHGetHandleSize(loaded));
        },
        id);
}

// Leaves the caller's pointer null. A job holds its layout by plain pointer, so it must be done
// with it by now.
void RPFreeLayout(std::unique_ptr<ReportLayout>& layout)
{
    layout.reset();
}

int32_t RPGetLayoutVersion(const ReportLayout& layout)
{
    return layout.version;
}

uint32_t RPGetLayoutFlags(const ReportLayout& layout)
{
    return layout.flags;
}

Result RPSetLayoutSections(ReportLayout& layout, int32_t header, int32_t footer, int32_t body, int32_t flags,
                           const Rect& margins)
{
    for (auto [id, into] :
         {std::pair{header, &layout.header}, {footer, &layout.footer}, {body, &layout.body}})
        if (id != -1)
            *into = Tag(static_cast<uint32_t>(id));
    // The ids are already set here, so negative flags still allow a change of bands alone.
    if (flags < 0)
        return 0;
    layout.flags = static_cast<uint32_t>(flags);
    // Given margins win over the clearing bits: flags 0x03 store the margins, 0x01 zeroes them,
    // and 0 leaves the old ones.
    if (layout.has(layout_margins_given))
        layout.margins = margins;
    else if (layout.has(layout_clear_margins | layout_clear_margins_too))
        layout.margins = {};
    return 0;
}

Result RPSetLayoutWords(ReportLayout& layout, std::array<uint32_t, 3> carried, int32_t page_lines)
{
    layout.carried = carried;
    layout.page_lines = page_lines;
    return 0;
}

const std::vector<uint32_t>* RPGetLayoutListEntry(const ReportLayout& layout, int32_t n)
{
    // Turning away 0 and below first keeps n - 1 from wrapping round.
    if (n < 1 || static_cast<size_t>(n) > layout.extra_list.size())
        return nullptr;
    return &layout.extra_list[static_cast<size_t>(n - 1)];
}

} // namespace velto
