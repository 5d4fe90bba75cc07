/*
 * Remembers where windows stood, by member number, and hands out slots for cascading new ones. The
 * placements live in one table for the whole program: loading decodes and upgrades the profile's
 * block before replacing the table, saving a window updates it in memory, and writing puts it back
 * as one resource. The cascade slots are separate state, never written to the profile.
 */
#include "app/shell/placements.h"

#include "app/shell/settings.h"
#include "platform/host/desktop.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

constexpr int32_t growth = 100;
constexpr int32_t cascade_slots = 32;

struct Cascade
{
    // Bit n is set while slot n is taken. The 32 bits match cascade_slots, so more slots would
    // need a wider type.
    uint32_t taken = 0;
    int32_t last = 0;
};

Cascade& cascade()
{
    static Cascade state;
    return state;
}

// Members whose windows changed shape in earlier versions.
constexpr int32_t dropped_before_versions[] = {138, 141, 142, 153, 165, 176, 179, 245};
constexpr int32_t dropped_before_this_version[] = {154, 155};

// Marks entries with -1 instead of erasing them: a lookup of the member then misses, and the next
// save of that window adds a new entry.
template <size_t N>
void drop_members(WindowPlacements& table, const int32_t (&members)[N])
{
    for (WindowPlacement& entry : table.entries)
        if (std::find(std::begin(members), std::end(members), entry.member) != std::end(members))
            entry.member = -1;
}

// The stored block: a header entry {count, -, version, -, -}, then the entries.
WindowPlacements decode(const std::vector<char>& block)
{
    WindowPlacements table;
    // Counts the header too, so a block of 100 records holds at most 99 entries.
    table.capacity = static_cast<int32_t>(block.size() / sizeof(WindowPlacement));
    WindowPlacement header{};
    // A block shorter than a header leaves the remaining fields zero, which reads as no entries
    // and version 0.
    std::memcpy(&header, block.data(), std::min(block.size(), sizeof header));
    int32_t count = header.member;
    table.version = header.rect.top;
    // A count that the block cannot hold is taken as zero, so the copy below never reads past the
    // block.
    if (count < 0 || count > table.capacity - 1)
        count = 0;
    table.entries.resize(static_cast<size_t>(count));
    if (count > 0)
        std::memcpy(table.entries.data(), block.data() + sizeof header,
                    static_cast<size_t>(count) * sizeof(WindowPlacement));
    return table;
}

void upgrade(WindowPlacements& table)
{
    // The two tests are not exclusive: a version 0 table loses the first list and, if 0 is not the
    // present version, the second list as well.
    if (table.version == 0)
        drop_members(table, dropped_before_versions);
    if (table.version != placements_version) {
        drop_members(table, dropped_before_this_version);
        table.version = placements_version;
    }
}

} // namespace

WindowPlacements& window_placements()
{
    static WindowPlacements table;
    return table;
}

void init_window_placements()
{
    window_placements() = WindowPlacements{placements_version, growth, {}};
}

Result load_window_placements(RFFile& profile)
{
    RFEntryHeader key{placements_type, 1};
    TRY(RFFindEntry(profile, &key, rf_find_through_map));
    // A negative length would turn into a huge size, hence the floor at zero.
    std::vector<char> block(static_cast<size_t>(std::max(key.length, 0)));
    TRY(RFReadData(profile, block.data(), key.length, nullptr));
    WindowPlacements table = decode(block);
    upgrade(table);
    // Replaced only after everything has been read, so a failed load leaves the present table as
    // it was.
    window_placements() = std::move(table);
    return 0;
}

Result write_window_placements(RFFile& profile)
{
    const WindowPlacements& table = window_placements();
    int32_t count = static_cast<int32_t>(table.entries.size());
    // The whole capacity is written, since decode takes it from the block's size. With capacity
    // 100 and 3 entries that is a header, 3 entries and 96 blank records.
    std::vector<WindowPlacement> block(static_cast<size_t>(std::max(table.capacity, count + 1)));
    block[0] = {count, {0, table.version, 0, 0}};
    std::copy(table.entries.begin(), table.entries.end(), block.begin() + 1);
    return RFPutResource(profile, placements_type, 1, block.data(),
                         static_cast<int32_t>(block.size() * sizeof(WindowPlacement)));
}

int32_t find_window_placement(Rect& out, int32_t member)
{
    const auto& entries = window_placements().entries;
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const WindowPlacement& entry) { return entry.member == member; });
    if (found == entries.end())
        return 0;
    out = found->rect;
    // Positions count from 1 because 0 means not found; on a miss, out is left untouched.
    return static_cast<int32_t>(found - entries.begin()) + 1;
}

int32_t find_saved_placement(Rect& out, int32_t member)
{
    // The option only hides the saved placements from this lookup; they stay in the table and are
    // still updated.
    if (program_config().window_options.has(ProgramConfig::WindowOptions::default_window_placement))
        return 0;
    return find_window_placement(out, member);
}

void store_window_placement(int32_t member, const Rect& rect)
{
    WindowPlacements& table = window_placements();
    Rect ignored;
    if (int32_t index = find_window_placement(ignored, member); index > 0) {
        table.entries[static_cast<size_t>(index - 1)].rect = rect;
        return;
    }
    // The extra one is the header's place. At capacity 100 the 99th entry still fits, and the
    // 100th raises the capacity to 200.
    if (static_cast<int32_t>(table.entries.size()) + 1 >= table.capacity)
        table.capacity += growth;
    table.entries.push_back({member, rect});
}

void save_window_placement(int32_t member, WindowId window)
{
    // The host gives the client area itself: there is no frame to take off,
    // and the menu bar lies outside the document area.
    host::Rect where = host::desktop()->window_rect(window);
    store_window_placement(member, {where.left, where.top, where.right, where.bottom});
}

int32_t placement_corner_visible(const Rect& rect, const Rect& client)
{
    // A corner under the top strip could not be grabbed to move the window.
    constexpr int32_t top_strip = 40, corner_inset = 4;
    Rect usable{client.left, client.top + top_strip, client.right, client.bottom};
    // Answers 0 when visible and -1 when not. In a client area starting at 0,0, a window at 100,30
    // is tested at 104,34, which lies under the strip, so the answer is -1.
    return usable.contains({rect.left + corner_inset, rect.top + corner_inset}) ? 0 : -1;
}

int32_t take_cascade_slot()
{
    Cascade& state = cascade();
    // The lowest free slot is taken, so a released one is used again first. With all 32 taken the
    // answer is 0 and no bit changes.
    for (int32_t slot = 0; slot < cascade_slots; ++slot) {
        if ((state.taken & (1u << slot)) == 0) {
            state.taken |= 1u << slot;
            return state.last = slot;
        }
    }
    return state.last = 0;
}

void release_cascade_slot(int32_t slot)
{
    // A slot outside the range is ignored, because shifting by it would be undefined.
    if (slot >= 0 && slot < cascade_slots)
        cascade().taken &= ~(1u << slot);
}

int32_t last_cascade_slot()
{
    return cascade().last;
}

void reset_cascade_slots()
{
    cascade() = Cascade{};
}

} // namespace velto
