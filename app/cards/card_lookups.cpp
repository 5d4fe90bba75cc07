/*
 * Answers two look-up keys in a grid cell: one opens the record whose code the cell holds, the
 * other opens a list to choose a code from. grid_lookup_key reads the cell's archive tags from the
 * layout's label bytes and picks the branch; a key that leads nowhere ends in a beep. A chosen
 * code comes back through a callback that finds the grid again by window and item. Open-item lists
 * first need a party code, taken from the row's record or from a function registered per archive
 * in one shared map.
 */
#include "app/cards/card_lookups.h"

#include "app/cards/archive_elements.h"
#include "app/cards/list_elements.h"
#include "app/cards/list_rows.h"
#include "app/shell/company.h"
#include "app/shell/window_openers.h"
#include "platform/host/desktop.h"
#include "platform/shell/window_table.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/cell_editor.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_item.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace velto {

namespace {

constexpr uint8_t open_key = '<', choose_key = 'D';
// A list whose first archive is this one is not a list of archives to open.
constexpr Tag pseudo_archive("APIL");
constexpr size_t most_archives = 4;
constexpr size_t party_width = 6;

// A static inside the function is built on the first call, so registration does not depend on the
// order in which globals are built.
std::map<Tag, OpenItemsParty>& party_sources()
{
    static std::map<Tag, OpenItemsParty> sources;
    return sources;
}

// Where the record of a cell that does not work its code out keeps it, by the list's second word.
std::optional<size_t> party_offset(uint32_t source)
{
    switch (source) {
    case 1:
        return 28;
    case 2:
        return 18;
    case 3:
        return 14;
    default:
        return std::nullopt;
    }
}

std::optional<Tag> tag_at(const GridLayout& layout, size_t offset)
{
    uint32_t value = 0;
    // The word must lie wholly inside the labels: with 10 bytes, offset 6 is read and offset 7 is
    // not. memcpy is used because the offset need not be aligned.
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
    // Blanks fill the code up to the field's size, and a longer one is cut: "AB" in a field of 6
    // is looked up as "AB" and four blanks.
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
    FormRecord* form = FMWindowForm(window);
    if (!form || !FMGetItemGrid(form, item))
        return;
    (void)FMSendItemMessage(window, form, item, WMFORM_MSG_STRINGTOFIELD, static_cast<Param>(code.size()),
                            param_of(code.data()));
}

// A table's elements, or the records of the archives the cell names.
bool choose_into_cell(const FieldGrid& grid, const std::vector<Tag>& archives)
{
    // Window and item are copied out because the callback may run after this grid is gone;
    // capturing the grid would leave a dangling reference.
    WindowId window = grid.window;
    Tag item = GRGetItemTag(&grid);
    auto take_code = [window, item](std::string_view code) { put_into_cell(window, item, code); };
    const ArchiveDesc* first = get_archive_desc(archives.front());
    if (first && first->has(ADF_TABLE))
        return succeeded(open_table_element_list(archives.front(), {take_code}));
    size_t width = grid.current >= 0 ? static_cast<size_t>(grid.desc(grid.current).size) : 0;
    return succeeded(open_archive_element_list({archives, take_code, width}));
}

bool choose_open_item(const FieldGrid& grid, uint32_t source)
{
    std::string party = open_items_party(grid, source);
    // A party of blanks counts as none, and the false returned here becomes the beep.
    if (party.find_first_not_of(' ') == std::string::npos)
        return false;
    WindowId window = grid.window;
    Tag item = GRGetItemTag(&grid);
    size_t width = grid.current >= 0 ? static_cast<size_t>(grid.desc(grid.current).size) : 0;
    auto take_code = [window, item](std::string_view code) { put_into_cell(window, item, code); };
    return succeeded(open_open_item_list(party, take_code, width));
}

} // namespace

void set_open_items_party(Tag archive, OpenItemsParty party)
{
    party_sources()[archive] = std::move(party);
}

std::string open_items_party(const FieldGrid& grid, uint32_t source)
{
    if (std::optional<size_t> at = party_offset(source)) {
        // Source 1 reads bytes 28 to 33, so the record needs at least 34; a shorter one yields no
        // party.
        if (*at + party_width > grid.record.size())
            return {};
        return std::string(reinterpret_cast<const char*>(grid.record.data() + *at), party_width);
    }
    const FormRecord* form = FMGridForm(grid);
    auto found = form ? party_sources().find(archive_of_form_tag(form->tag)) : party_sources().end();
    // The map's end stands for a missing form as well as for an unregistered archive, and an empty
    // function is not called.
    return found != party_sources().end() && found->second ? found->second(grid) : std::string();
}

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
        // The count found so far is also the index of the next word: offset, then 4, 8 and 12
        // bytes on, until the end marker, the end of the labels or the fourth tag.
        for (std::optional<Tag> tag;
             archives.size() < most_archives && (tag = tag_at(*grid.layout, offset + 4 * archives.size()));)
            archives.push_back(*tag);
    }
    return archives;
}

bool grid_lookup_key(FieldGrid* grid, uint32_t key)
{
    auto character = static_cast<uint8_t>(key & 0xFF);
    // The left Alt comes with the AltGr bit that the grid takes for Ctrl: Alt+< is the card's "<" button.
    if (!grid || (key & key_option) || (character != open_key && character != choose_key))
        return false;
    std::vector<Tag> archives = cell_lookup_archives(*grid);
    bool done = false;
    // Behind the pseudo archive the second word is a source number, not an archive: 2 leads
    // party_offset to byte 18. Such a cell refuses the open key.
    if (!archives.empty() && archives.front() == pseudo_archive)
        done = character == choose_key && archives.size() > 1 && choose_open_item(*grid, archives[1].value);
    else if (!archives.empty())
        done = character == open_key ? open_referenced_record(*grid, archives)
                                     : choose_into_cell(*grid, archives);
    if (!done)
        beep();
    return true;
}

} // namespace velto
