/*
 * Keeps small tables of id and data in a single memory block: a header, a fixed number of slots,
 * then the data area. The functions on a span do the work, and those on an IdTableRef lock its
 * block for one call and pass it on. Slots stand in three runs, first the live entries, then the
 * records of freed data space, then slots not yet used; adding and deleting must keep this order,
 * since the header stores just the lengths of the first two. A block must be initialised before
 * entries are added. Successful lookups, adds and deletes return a 1-based position, which a later
 * delete can shift.
 */
#include "storage/idtable/id_table.h"

#include "platform/resources/stored_field.h"

#include <cstring>
#include <optional>

namespace velto {

namespace {

// Byte offsets of the header's 32-bit words. at_block_size is the size given when the block was
// initialised, which a reset needs to work out the data area again.
enum HeaderOffset : int32_t
{
    at_block_size = 8,
    at_count = 12,
    at_capacity = 16,
    at_data_offset = 20,
    at_used = 24,
    at_data_size = 28,
    at_free_records = 32,
};

// Entries added with this id skip the duplicate check in SDAddIdTableEntry, so several may carry
// it; a search by it finds the first.
constexpr uint32_t any_id = 0xFFFFFFFF;
constexpr int32_t longest_entry = INT16_MAX; // a slot keeps the length in 16 signed bits

struct Slot
{
    uint32_t id = 0;
    uint32_t offset = 0; // into the data area; the value itself in a value table
    int16_t length = 0;
};

// A table block with its header read and checked against the memory it lies in.
class Table
{
public:
    static std::optional<Table> open(std::span<std::byte> block)
    {
        if (block.size() < static_cast<size_t>(id_table_header_size))
            return std::nullopt;
        Table table(block);
        return table.sound() ? std::optional<Table>(table) : std::nullopt;
    }

    int32_t count() const { return word(at_count); }
    int32_t free_records() const { return word(at_free_records); }
    int32_t capacity() const { return word(at_capacity); }

    Slot slot(int32_t index) const
    {
        const std::byte* at = slot_at(index);
        return {load_field<uint32_t>(at), load_field<uint32_t>(at + 4), load_field<int16_t>(at + 8)};
    }
    void set_slot(int32_t index, const Slot& slot)
    {
        std::byte* at = slot_at(index);
        store_field(at, slot.id);
        store_field(at + 4, slot.offset);
        store_field(at + 8, slot.length);
    }
    // Moves `count` slots from `from` to `to`.
    void move_slots(int32_t from, int32_t to, int32_t count)
    {
        if (count > 0)
            std::memmove(slot_at(to), slot_at(from), static_cast<size_t>(count) * id_table_slot_size);
    }

    // The entry's data, or nothing when its slot points outside the data area.
    std::optional<std::span<std::byte>> data_of(const Slot& slot) const
    {
        int64_t end = int64_t{slot.offset} + slot.length;
        if (slot.length < 0 || end > word(at_data_size))
            return std::nullopt;
        return block_.subspan(static_cast<size_t>(word(at_data_offset)) + slot.offset,
                              static_cast<size_t>(slot.length));
    }
    std::byte* data_area() const { return block_.data() + word(at_data_offset); }
    int32_t data_used() const { return word(at_used); }
    int32_t data_size() const { return word(at_data_size); }

    // The 0-based slot of a key: an id among the live entries, else a 1-based position.
    std::optional<int32_t> find(uint32_t key) const
    {
        if (key < id_table_first_id)
            return key >= 1 && key <= static_cast<uint32_t>(count()) ? std::optional<int32_t>(key - 1)
                                                                     : std::nullopt;
        for (int32_t i = 0; i < count(); ++i)
            if (slot(i).id == key)
                return i;
        return std::nullopt;
    }

    // Whether a live entry has exactly this id (small ids too, which keys would take for positions).
    bool holds_id(uint32_t id) const
    {
        for (int32_t i = 0; i < count(); ++i)
            if (slot(i).id == id)
                return true;
        return false;
    }

    void set(HeaderOffset at, int32_t value) { store_field(block_.data() + at, value); }
    int32_t word(HeaderOffset at) const { return load_field<int32_t>(block_.data() + at); }

private:
    explicit Table(std::span<std::byte> block) : block_(block) {}

    bool sound() const
    {
        int64_t capacity = word(at_capacity);
        int64_t data_offset = word(at_data_offset);
        int64_t data_size = word(at_data_size);
        return capacity >= 0 && data_offset == id_table_header_size + id_table_slot_size * capacity &&
               data_size >= 0 && data_offset + data_size <= static_cast<int64_t>(block_.size()) &&
               count() >= 0 && free_records() >= 0 && int64_t{count()} + free_records() <= capacity &&
               data_used() >= 0 && data_used() <= data_size;
    }

    std::byte* slot_at(int32_t index) const
    {
        return block_.data() + id_table_header_size + static_cast<ptrdiff_t>(index) * id_table_slot_size;
    }

    std::span<std::byte> block_;
};

// A slot for a new entry, following the live ones. While never-used slots remain the
// free-space records move up one to make way; `length` of data must then fit the data area.
Result append_slot(Table& table, int32_t length, Slot* slot)
{
    int32_t count = table.count();
    int32_t free = table.free_records();
    if (count + free < table.capacity()) {
        if (int64_t{table.data_used()} + length > table.data_size())
            return GEN_ERR_NO_FREE_SLOT;
        table.move_slots(count, count + 1, free);
        *slot = Slot{0, static_cast<uint32_t>(table.data_used()), static_cast<int16_t>(length)};
        table.set(at_used, table.data_used() + length);
        return 0;
    }
    // Every slot has been used once: take the first free-space record that is big enough.
    for (int32_t i = count; i < count + free; ++i) {
        Slot candidate = table.slot(i);
        if (candidate.length >= length && table.data_of(candidate)) {
            table.set_slot(i, table.slot(count));
            *slot = Slot{0, candidate.offset, static_cast<int16_t>(length)};
            table.set(at_free_records, free - 1);
            return 0;
        }
    }
    return GEN_ERR_NO_FREE_SLOT;
}

bool same_letters(std::span<const std::byte> data, std::string_view prefix, bool any_case)
{
    for (size_t i = 0; i < prefix.size(); ++i) {
        auto a = static_cast<unsigned char>(data[i]);
        auto b = static_cast<unsigned char>(prefix[i]);
        if (any_case && a >= 'a' && a <= 'z')
            a = static_cast<unsigned char>(a - 'a' + 'A');
        if (any_case && b >= 'a' && b <= 'z')
            b = static_cast<unsigned char>(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

// The open table and the 0-based slot of `key`, or the error of either step.
Result find_slot(std::span<std::byte> block, uint32_t key, std::optional<Table>* table)
{
    *table = Table::open(block);
    if (!*table)
        return GEN_ERR_BAD_PARAM;
    auto found = (*table)->find(key);
    return found ? Result{*found} : GEN_ERR_NOT_FOUND;
}

std::span<std::byte> ref_block(IdTableRef& ref, std::byte* locked)
{
    if (!locked)
        return {};
    size_t size = ref.kind == id_table_movable ? MHGetHandleSize(ref.handle) : MHGetPtrSize(ref.fixed);
    return {locked, size};
}

// Keeps a table's block locked for one call.
class RefLock
{
public:
    explicit RefLock(IdTableRef& ref) : ref_(ref), block_(ref_block(ref, SDLockIdTable(ref))) {}
    ~RefLock()
    {
        if (!block_.empty())
            SDUnlockIdTable(ref_);
    }
    RefLock(const RefLock&) = delete;
    RefLock& operator=(const RefLock&) = delete;
    std::span<std::byte> block() const { return block_; }

private:
    IdTableRef& ref_;
    std::span<std::byte> block_;
};

} // namespace

Result SDInitIdTable(std::span<std::byte> block, int32_t capacity)
{
    if (block.data() == nullptr)
        return GEN_ERR_BAD_PARAM;
    if (capacity == 0)
        capacity = id_table_default_capacity;
    int64_t data_offset = id_table_header_size + int64_t{id_table_slot_size} * capacity;
    if (capacity < 0 || static_cast<int64_t>(block.size()) < data_offset || block.size() > INT32_MAX)
        return GEN_ERR_BAD_PARAM;
    std::memset(block.data(), 0, id_table_header_size);
    store_field(block.data() + at_block_size, static_cast<int32_t>(block.size()));
    store_field(block.data() + at_capacity, capacity);
    return SDResetIdTableBlock(block);
}

Result SDResetIdTableBlock(std::span<std::byte> block)
{
    if (block.size() < static_cast<size_t>(id_table_header_size))
        return GEN_ERR_BAD_PARAM;
    auto capacity = load_field<int32_t>(block.data() + at_capacity);
    int64_t data_offset = id_table_header_size + int64_t{id_table_slot_size} * capacity;
    auto size = std::min<int64_t>(load_field<int32_t>(block.data() + at_block_size),
                                  static_cast<int64_t>(block.size()));
    if (capacity < 0 || data_offset > size)
        return GEN_ERR_DAMAGED;
    store_field(block.data() + at_data_offset, static_cast<int32_t>(data_offset));
    store_field(block.data() + at_data_size, static_cast<int32_t>(size - data_offset));
    for (HeaderOffset at : {at_count, at_used, at_free_records})
        store_field(block.data() + at, int32_t{0});
    return 0;
}

Result SDAddIdTableEntry(std::span<std::byte> block, uint32_t id, int32_t, const void* data, int32_t length)
{
    auto table = Table::open(block);
    if (!table)
        return GEN_ERR_BAD_PARAM;
    if (length < 0 || length > longest_entry)
        return GEN_ERR_BAD_PARAM;
    if (id != any_id && table->holds_id(id))
        return GEN_ERR_ID_IN_USE;
    if (table->count() == table->capacity())
        return GEN_ERR_NO_FREE_SLOT;
    Slot slot;
    TRY(append_slot(*table, length, &slot));
    slot.id = id;
    if (length > 0 && data)
        std::memcpy(table->data_of(slot)->data(), data, static_cast<size_t>(length));
    int32_t index = table->count();
    table->set_slot(index, slot);
    table->set(at_count, index + 1);
    return index + 1;
}

Result SDDeleteIdTableEntry(std::span<std::byte> block, uint32_t key)
{
    std::optional<Table> table;
    Result found = find_slot(block, key, &table);
    if (failed(found))
        return found;
    Slot removed = table->slot(found);
    int32_t last = table->count() - 1;
    table->move_slots(found + 1, found, last - found);
    table->set_slot(last, Slot{0, removed.offset, removed.length});
    table->set(at_count, last);
    table->set(at_free_records, table->free_records() + 1);
    return found + 1;
}

Result SDFindIdTableEntry(std::span<std::byte> block, uint32_t key, int32_t* length, const std::byte** data)
{
    std::optional<Table> table;
    Result found = find_slot(block, key, &table);
    if (failed(found))
        return found;
    auto bytes = table->data_of(table->slot(found));
    if (!bytes)
        return GEN_ERR_DAMAGED;
    if (length)
        *length = static_cast<int32_t>(bytes->size());
    if (data)
        *data = bytes->data();
    return found + 1;
}

Result SDFindIdTableData(std::span<std::byte> block, std::string_view prefix, int32_t* length,
                         const std::byte** data, int32_t flags)
{
    auto table = Table::open(block);
    if (!table)
        return GEN_ERR_BAD_PARAM;
    for (int32_t i = 0; i < table->count(); ++i) {
        auto bytes = table->data_of(table->slot(i));
        if (!bytes || bytes->size() < prefix.size() ||
            !same_letters(*bytes, prefix, (flags & id_data_any_case) != 0))
            continue;
        if (length)
            *length = static_cast<int32_t>(bytes->size());
        if (data)
            *data = bytes->data();
        return i + 1;
    }
    return GEN_ERR_BAD_PARAM;
}

Result SDGetIdTableValue(std::span<std::byte> block, uint32_t key, uint32_t* value)
{
    std::optional<Table> table;
    Result found = find_slot(block, key, &table);
    if (failed(found))
        return found;
    if (value)
        *value = table->slot(found).offset;
    return found + 1;
}

Result SDAddIdTableValue(std::span<std::byte> block, uint32_t id, int32_t, uint32_t value)
{
    auto table = Table::open(block);
    if (!table)
        return GEN_ERR_BAD_PARAM;
    if (table->holds_id(id))
        return GEN_ERR_BAD_PARAM;
    int32_t count = table->count();
    if (count == table->capacity())
        return GEN_ERR_NO_FREE_SLOT;
    // A value needs no data: it takes a never-used slot, else the room of a deleted one.
    if (count + table->free_records() < table->capacity())
        table->move_slots(count, count + 1, table->free_records());
    else
        table->set(at_free_records, table->free_records() - 1);
    table->set_slot(count, Slot{id, value, 0});
    table->set(at_count, count + 1);
    return count + 1;
}

Result SDCountIdTableBlock(std::span<const std::byte> block)
{
    if (block.size() < static_cast<size_t>(id_table_header_size))
        return GEN_ERR_BAD_PARAM;
    return load_field<int32_t>(block.data() + at_count);
}

Result SDLoadIdTable(IdTableRef& ref, RFFile& rf, Tag type, int32_t id)
{
    ref = IdTableRef{type.value, null_handle, nullptr, id_table_movable};
    return RFGetResourceHandle(rf, type, id, &ref.handle, nullptr);
}

Result SDNewIdTable(IdTableRef& ref, int16_t kind, uint32_t user_word, int32_t max_data_length,
                    int32_t capacity)
{
    if (kind != id_table_fixed && kind != id_table_movable)
        return GEN_ERR_BAD_PARAM;
    if (capacity == 0)
        capacity = id_table_default_capacity; // so that the block has room for the slots it formats
    int64_t size = int64_t{capacity} * (int64_t{max_data_length} + id_table_slot_size) + id_table_header_size;
    if (capacity < 0 || max_data_length < 0 || size > INT32_MAX)
        return GEN_ERR_BAD_PARAM;
    ref = IdTableRef{user_word, null_handle, nullptr, kind};
    if (kind == id_table_movable)
        ref.handle = MHAllocHandleZeroed(static_cast<size_t>(size));
    else
        ref.fixed = MHAllocPtrZeroed(static_cast<size_t>(size));
    if (is_null(ref.handle) && !ref.fixed)
        return GEN_ERR_NO_MEMORY;
    return SDFormatIdTableRef(ref, static_cast<int32_t>(size), capacity);
}

Result SDFormatIdTableRef(IdTableRef& ref, int32_t size, int32_t capacity)
{
    RefLock lock(ref);
    if (size < 0 || static_cast<size_t>(size) > lock.block().size())
        return GEN_ERR_BAD_PARAM;
    return SDInitIdTable(lock.block().first(static_cast<size_t>(size)), capacity);
}

Result SDResetIdTableRef(IdTableRef& ref)
{
    RefLock lock(ref);
    return SDResetIdTableBlock(lock.block());
}

void SDFreeIdTable(IdTableRef& ref)
{
    if (ref.kind == id_table_movable && !is_null(ref.handle))
        MHUnlockAndFreeHandle(ref.handle);
    if (ref.kind == id_table_fixed && ref.fixed)
        MHFreePtr(ref.fixed);
    ref.handle = null_handle;
    ref.fixed = nullptr;
}

std::byte* SDLockIdTable(IdTableRef& ref)
{
    if (ref.kind == id_table_movable)
        return static_cast<std::byte*>(MHLockHandle(ref.handle));
    return static_cast<std::byte*>(ref.fixed);
}

void SDUnlockIdTable(IdTableRef& ref)
{
    if (ref.kind == id_table_movable)
        MHUnlockHandle(ref.handle);
}

Result SDReadIdTableEntry(IdTableRef& ref, uint32_t key, int32_t* length, void* buffer, int32_t max)
{
    RefLock lock(ref);
    int32_t found_length = 0;
    const std::byte* data = nullptr;
    Result index = SDFindIdTableEntry(lock.block(), key, &found_length, &data);
    if (failed(index))
        return index;
    if (length)
        *length = found_length;
    if (buffer && max > 0 && found_length > 0)
        std::memcpy(buffer, data, static_cast<size_t>(std::min(max, found_length)));
    return index;
}

Result SDGetIdTableKey(IdTableRef& ref, int32_t index, uint32_t* id)
{
    RefLock lock(ref);
    auto table = Table::open(lock.block());
    if (!table || index < 1 || index > table->count())
        return GEN_ERR_BAD_PARAM;
    *id = table->slot(index - 1).id;
    return index;
}

Result SDInsertIdTableEntry(IdTableRef& ref, uint32_t id, int32_t unused, const void* data, int32_t length)
{
    RefLock lock(ref);
    return SDAddIdTableEntry(lock.block(), id, unused, data, length);
}

Result SDDeleteIdTableEntry(IdTableRef& ref, uint32_t key)
{
    RefLock lock(ref);
    return SDDeleteIdTableEntry(lock.block(), key);
}

Result SDCountIdTableEntries(IdTableRef& ref)
{
    RefLock lock(ref);
    return SDCountIdTableBlock(lock.block());
}

} // namespace velto
