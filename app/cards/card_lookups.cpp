#include "app/cards/card_lookups.h"

#include "app/cards/archive_elements.h"
#include "app/cards/list_elements.h"
#include "app/shell/company.h"
#include "app/shell/window_openers.h"
#include "platform/host/desktop.h"
#include "platform/shell/window_table.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/cell_editor.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_item.h"

#include <cstring>
#include <string>

namespace velto {

namespace {

constexpr uint8_t open_key = '<', choose_key = 'D';
// A list whose first archive is this one is not a list of archives to open.
constexpr Tag pseudo_archive("APIL");
constexpr size_t most_archives = 4;

std::optional<Tag> tag_at(const GridLayout& layout, size_t offset)
{
    uint32_t value = 0;
    if (offset + sizeof value > layout.labels.size())
        return std::nullopt;
    std::memcpy(&value, layout.labels.data() + offset, sizeof value);
    return value == 0xFFFFFFFFu ? std::nullopt : std::optional(Tag(value));
}

void beep()
{
    if (host::desktop())
        host::desktop()->beep();
}

// The code in the cell now: what is being typed, the size of its field.
std::string cell_code(const FieldGrid& grid)
{
    std::string code = grid.edit() ? grid.edit()->text() : std::string();
    if (grid.current >= 0)
        code.resize(static_cast<size_t>(grid.desc(grid.current).size), ' ');
    return code;
}

bool open_referenced_record(const FieldGrid& grid, const std::vector<Tag>& archives)
{
    std::string code = cell_code(grid);
    for (Tag archive : archives)
        if (open_archive_at_record(archive, 1, code.data(), static_cast<int32_t>(code.size())) != 0)
            return true;
    return false;
}

// The grid may be gone when the list answers: it is found again by its window and item.
void put_into_cell(WindowId window, Tag item, std::string_view code)
{
    WindowInfo info;
    if (!SHGetWindowInfo(window, &info))
        return;
    auto* form = reinterpret_cast<FormRecord*>(info.data);
    if (!form_alive(form) || !FMGetItemGrid(form, item))
        return;
    (void)FMSendItemMessage(window, form, item, WMFORM_MSG_STRINGTOFIELD, static_cast<Param>(code.size()),
                            reinterpret_cast<Param>(code.data()));
}

// A table's elements, or the records of the archives the cell names.
bool choose_into_cell(const FieldGrid& grid, const std::vector<Tag>& archives)
{
    WindowId window = grid.window;
    Tag item = GRGetItemTag(&grid);
    auto take_code = [window, item](std::string_view code) { put_into_cell(window, item, code); };
    const ArchiveDesc* first = get_archive_desc(archives.front());
    if (first && first->has(ADF_TABLE))
        return succeeded(open_table_element_list(archives.front(), {take_code}));
    size_t width = grid.current >= 0 ? static_cast<size_t>(grid.desc(grid.current).size) : 0;
    return succeeded(open_archive_element_list({archives, take_code, width}));
}

} // namespace

std::vector<Tag> cell_lookup_archives(const FieldGrid& grid)
{
    std::vector<Tag> archives;
    if (!grid.layout || grid.help_offset <= 0)
        return archives;
    auto offset = static_cast<size_t>(grid.help_offset);
    if (grid.help_kind == HelpKind::archive) {
        if (std::optional<Tag> tag = tag_at(*grid.layout, offset))
            archives.push_back(*tag);
    } else if (grid.help_kind == HelpKind::archives) {
        for (std::optional<Tag> tag;
             archives.size() < most_archives && (tag = tag_at(*grid.layout, offset + 4 * archives.size()));)
            archives.push_back(*tag);
    }
    return archives;
}

bool grid_lookup_key(FieldGrid* grid, uint32_t key)
{
    auto character = static_cast<uint8_t>(key & 0xFF);
    if (!grid || (character != open_key && character != choose_key))
        return false;
    std::vector<Tag> archives = cell_lookup_archives(*grid);
    bool done =
        !archives.empty() && archives.front() != pseudo_archive &&
        (character == open_key ? open_referenced_record(*grid, archives) : choose_into_cell(*grid, archives));
    if (!done)
        beep();
    return true;
}

} // namespace velto
