/*
 * Keeps a list of rectangles with ids in one memory handle: a header with the used count and the
 * capacity, then the entries packed one after another. The operations on a handle go through
 * with_list, which locks it, checks that a header fits and passes a view over the bytes. Entries
 * keep the order in which they were added, and searches run from the first. The capacity is fixed
 * when the list is made.
 */
#include "platform/text/rect_list.h"

#include "platform/resources/stored_field.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

struct Entry
{
    Rect rect;
    uint16_t id;
};

// The header and entries over the list's bytes; entries past the bytes do not exist.
class RectListView
{
public:
    // The bytes must hold at least the header, since the counts are read from it unchecked; both
    // ways of making a view test this first.
    explicit RectListView(std::span<std::byte> bytes) : bytes_(bytes) {}

    // A stored count is cut to the entries the bytes can hold: 10 in a block with room for 4 reads
    // as 4, so loops up to used() stay inside.
    uint16_t used() const { return std::min(load_field<uint16_t>(bytes_.data()), room()); }
    uint16_t capacity() const { return std::min(load_field<uint16_t>(bytes_.data() + 2), room()); }
    void set_used(uint16_t used) { store_field(bytes_.data(), used); }

    Entry entry(size_t index) const
    {
        // Fields are read one by one at fixed offsets because the memory layout of Entry may
        // contain padding that the stored form does not have. The index is not checked here.
        const std::byte* at = entry_at(index);
        return {{load_field<int32_t>(at), load_field<int32_t>(at + 4), load_field<int32_t>(at + 8),
                 load_field<int32_t>(at + 12)},
                load_field<uint16_t>(at + 16)};
    }
    void set_entry(size_t index, const Entry& entry)
    {
        std::byte* at = entry_at(index);
        store_field(at, entry.rect.left);
        store_field(at + 4, entry.rect.top);
        store_field(at + 8, entry.rect.right);
        store_field(at + 12, entry.rect.bottom);
        store_field(at + 16, entry.id);
    }
    // Moves the entries after `index` one place down.
    void close_gap(size_t index)
    {
        std::byte* at = entry_at(index);
        // With five entries and index 1, 5 - 1 - 1 = 3 entries move. The index must be below
        // used(), or the unsigned count wraps round. Moving them all, not just the last into the
        // gap, keeps the search order.
        std::memmove(at, at + rect_list_entry_size, (used() - index - 1) * rect_list_entry_size);
        set_used(static_cast<uint16_t>(used() - 1));
    }

private:
    std::byte* entry_at(size_t index) const
    {
        return bytes_.data() + rect_list_header_size + index * rect_list_entry_size;
    }
    uint16_t room() const
    {
        // Without this test the unsigned subtraction below would wrap round to a huge room.
        if (bytes_.size() < rect_list_header_size)
            return 0;
        return static_cast<uint16_t>(
            std::min<size_t>((bytes_.size() - rect_list_header_size) / rect_list_entry_size, UINT16_MAX));
    }

    std::span<std::byte> bytes_;
};

// Runs `use` over the locked list; `otherwise` when the handle holds no list.
template <typename Use, typename Answer>
Answer with_list(MemHandle list, Answer otherwise, Use use)
{
    // The lock lasts until `use` has returned, so the view must not outlive the call. A failed
    // lock counts as size 0 and gives `otherwise`.
    HandleLock lock(list);
    size_t size = lock ? MHGetHandleSize(list) : 0;
    if (size < rect_list_header_size)
        return otherwise;
    RectListView view({lock.get(), size});
    return use(view);
}

// Where rectangles overlap, the one added first wins. The answer 0 means no hit, so an entry with
// id 0 cannot be told from a miss.
uint16_t hit(const RectListView& view, Point point)
{
    for (size_t index = 0; index < view.used(); ++index) {
        Entry entry = view.entry(index);
        if (entry.rect.contains(point))
            return entry.id;
    }
    return 0;
}

} // namespace

MemHandle UTRectListNew(uint16_t capacity)
{
    // The zeroed block makes the used count 0, so only the capacity is left to store.
    MemHandle list = MHAllocHandleZeroed(rect_list_header_size + size_t{capacity} * rect_list_entry_size);
    if (HandleLock lock(list); lock)
        store_field(lock.get() + 2, capacity);
    return list;
}

void UTRectListAdd(MemHandle list, const Rect& rect, uint16_t id)
{
    with_list(list, 0, [&](RectListView& view) {
        uint16_t used = view.used();
        // A full list is left as it is, and the caller gets no sign of it.
        if (used < view.capacity()) {
            view.set_entry(used, {rect, id});
            view.set_used(static_cast<uint16_t>(used + 1));
        }
        return 0;
    });
}

Result UTRectListSet(MemHandle list, uint16_t index, const Rect& rect, uint16_t id)
{
    return with_list(list, GEN_ERR_OUT_OF_RANGE, [&](RectListView& view) {
        // Only an entry already in use can be replaced; the index just past the last one is
        // refused, not appended.
        if (index >= view.used())
            return GEN_ERR_OUT_OF_RANGE;
        view.set_entry(index, {rect, id});
        return Result{0};
    });
}

uint16_t UTRectListHit(MemHandle list, int32_t x, int32_t y)
{
    return with_list(list, uint16_t{0}, [&](const RectListView& view) { return hit(view, {x, y}); });
}

uint16_t UTRectListHit(std::span<const std::byte> list, int32_t x, int32_t y)
{
    if (list.size() < rect_list_header_size)
        return 0;
    // The view only reads here.
    return hit(RectListView({const_cast<std::byte*>(list.data()), list.size()}), {x, y});
}

Result UTRectListRemove(MemHandle list, uint16_t id)
{
    return with_list(list, GEN_ERR_NOT_FOUND, [&](RectListView& view) {
        for (size_t index = 0; index < view.used(); ++index) {
            if (view.entry(index).id == id) {
                // Removes the first entry with this id; later ones with the same id stay.
                view.close_gap(index);
                return Result{0};
            }
        }
        return GEN_ERR_NOT_FOUND;
    });
}

void UTRectListFree(MemHandle list)
{
    if (!is_null(list))
        MHFreeHandle(list);
}

} // namespace velto
