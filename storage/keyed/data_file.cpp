// The data file of a keyed file: its header, its slots and their free chain.
#include "storage/keyed/data_file.h"

#include <cstring>
#include <limits>
#include <vector>

namespace velto {

namespace {

constexpr int64_t largest_offset = std::numeric_limits<int32_t>::max();

using HeaderImage = std::array<std::byte, data_header_size>;

HeaderImage encode_header(const DataFileHeader& header, ByteOrder order)
{
    HeaderImage image{};
    order.put32(image.data(), header.tag.value);
    order.put32(image.data() + 4, header.word_4);
    order.put32(image.data() + 8, header.word_8);
    order.put32(image.data() + 12, header.flags);
    std::memcpy(image.data() + 16, header.carried.data(), header.carried.size());
    order.put32(image.data() + 22, header.first_free);
    return image;
}

DataFileHeader decode_header(const HeaderImage& image, ByteOrder order)
{
    DataFileHeader header;
    header.tag = Tag(order.u32(image.data()));
    header.word_4 = order.u32(image.data() + 4);
    header.word_8 = order.u32(image.data() + 8);
    header.flags = order.u32(image.data() + 12);
    std::memcpy(header.carried.data(), image.data() + 16, header.carried.size());
    header.first_free = order.u32(image.data() + 22);
    return header;
}

// A short transfer is an error even when the file layer has no reason for it.
Result exact(Result moved)
{
    return moved == 0 ? Result{0} : failed(moved) ? moved : FA_ERR_EOF;
}

Result read_at(FIKeyedFile& file, int64_t offset, std::span<std::byte> bytes)
{
    if (!file.data)
        return GEN_ERR_NOT_OPEN;
    if (offset < 0 || offset + static_cast<int64_t>(bytes.size()) > largest_offset)
        return GEN_ERR_OUT_OF_RANGE;
    return exact(FIReadExactly(file.data, bytes.data(), static_cast<int32_t>(bytes.size()), fa_from_start,
                               static_cast<int32_t>(offset)));
}

Result write_at(FIKeyedFile& file, int64_t offset, std::span<const std::byte> bytes)
{
    if (!file.data)
        return GEN_ERR_NOT_OPEN;
    if (offset < 0 || offset + static_cast<int64_t>(bytes.size()) > largest_offset)
        return GEN_ERR_OUT_OF_RANGE;
    return exact(FIWriteExactly(file.data, bytes.data(), static_cast<int32_t>(bytes.size()), fa_from_start,
                                static_cast<int32_t>(offset)));
}

Result write_word(FIKeyedFile& file, int64_t offset, uint32_t word)
{
    std::array<std::byte, 4> bytes;
    file.entry.file_order().put32(bytes.data(), word);
    return write_at(file, offset, bytes);
}

Result write_header_now(FIKeyedFile& file)
{
    return write_at(file, 0, encode_header(file.header, file.entry.file_order()));
}

bool valid_number(const FIKeyedFile& file, int32_t number)
{
    return number >= 1 && file.slot_offset(number) + file.slot_size() <= largest_offset;
}

Result check_record(const FIKeyedFile& file, std::span<const std::byte> record)
{
    return record.size() < static_cast<size_t>(file.record_size()) ? GEN_ERR_BAD_PARAM : Result{0};
}

// Takes the first free slot off the chain, or drops a chain whose head cannot be read.
Result take_free_slot(FIKeyedFile& file)
{
    auto head = static_cast<int32_t>(file.header.first_free);
    uint32_t next = 0;
    Result count = FICountRecords(file);
    auto in_file = [&](uint32_t slot) { return slot >= 1 && succeeded(count) && slot <= uint32_t(count); };
    Result read = in_file(head) ? FIReadSlotWord(file, head, next) : GEN_ERR_OUT_OF_RANGE;
    // A damaged word must not send the next record far past the end of the file.
    bool sound = succeeded(read) && (next == no_free_slot || (in_file(next) && next != uint32_t(head)));
    file.header.first_free = sound ? next : no_free_slot;
    TRY(write_header_now(file));
    return sound ? Result{head} : keyed_err_broken_chain;
}

// The record as the file holds it: turned to its byte order through a copy,
// so that the caller's record is never left half turned.
Result write_record_bytes(FIKeyedFile& file, int64_t at, std::span<const std::byte> record)
{
    if (!file.entry.file_order().big)
        return write_at(file, at, record);
    std::vector<std::byte> turned(record.begin(), record.end());
    static_cast<void>(FIFlipRecord(file, turned, flip_numbers_win_to_mac));
    return write_at(file, at, turned);
}

} // namespace

Result read_data_header(FIKeyedFile& file)
{
    HeaderImage image;
    TRY(read_at(file, 0, image));
    file.header = decode_header(image, file.entry.file_order());
    file.header.flags &= ~header_change_written;
    return file.header.tag == data_header_tag ? Result{0} : GEN_ERR_BAD_PARAM;
}

Result write_new_data_header(FIKeyedFile& file)
{
    file.header = {};
    return write_header_now(file);
}

Result FIReadSlotWord(FIKeyedFile& file, int32_t number, uint32_t& word)
{
    if (!file.entry.has_slots())
        return GEN_ERR_UNSUPPORTED;
    if (!valid_number(file, number))
        return GEN_ERR_OUT_OF_RANGE;
    std::array<std::byte, 4> bytes;
    TRY(read_at(file, file.slot_offset(number), bytes));
    word = file.entry.file_order().u32(bytes.data());
    return 0;
}

Result FIReadFixedRecord(FIKeyedFile& file, int32_t number, std::span<std::byte> record, RecordImage* image,
                         int flip)
{
    TRY(check_record(file, record));
    if (!valid_number(file, number))
        return GEN_ERR_OUT_OF_RANGE;
    uint32_t word = 0;
    int64_t at = file.slot_offset(number);
    if (file.entry.has_slots()) {
        TRY(FIReadSlotWord(file, number, word));
        at += slot_word_size;
    }
    TRY(read_at(file, at, record.first(file.record_size())));
    file.current = number;
    if (file.entry.file_order().big && flip >= 0)
        static_cast<void>(FIFlipRecord(file, record, flip_numbers_mac_to_win));
    if (image)
        static_cast<void>(FIGetRecordImage(file, *image, record));
    return word != 0 ? 1 : 0;
}

Result FIWriteFixedRecord(FIKeyedFile& file, int32_t number, std::span<const std::byte> record)
{
    TRY(check_record(file, record));
    if (number == 0)
        number = FINewRecordNumber(file);
    if (failed(number))
        return number;
    if (!valid_number(file, number))
        return GEN_ERR_OUT_OF_RANGE;
    int64_t at = file.slot_offset(number);
    if (file.entry.has_slots()) {
        TRY(write_word(file, at, 0));
        at += slot_word_size;
    }
    TRY(write_record_bytes(file, at, record.first(file.record_size())));
    file.current = number;
    ++file.write_count;
    if (file.entry.has_slots())
        TRY(FIMarkHeaderChanged(file));
    return number;
}

Result FIFreeRecordSlot(FIKeyedFile& file, int32_t number, uint32_t word)
{
    if (!valid_number(file, number))
        return GEN_ERR_OUT_OF_RANGE;
    file.current = number;
    if (!file.entry.has_slots())
        return write_word(file, file.slot_offset(number), word);
    TRY(write_word(file, file.slot_offset(number), file.header.first_free));
    file.header.first_free = static_cast<uint32_t>(number);
    ++file.write_count;
    file.header.flags |= header_changed;
    return write_header_now(file);
}

Result FINewRecordNumber(FIKeyedFile& file)
{
    if (file.entry.has_slots() && file.header.first_free != no_free_slot)
        return take_free_slot(file);
    int32_t size = FIGetFileSize(file.data);
    if (size < 0)
        return FILastError(file.data, 0);
    if (file.slot_size() <= 0)
        return GEN_ERR_DAMAGED;
    return std::max(size - file.header_size(), 0) / file.slot_size() + 1;
}

Result FICountRecords(FIKeyedFile& file)
{
    int32_t size = FIGetFileSize(file.data);
    if (size < 0)
        return FILastError(file.data, 0);
    int64_t a = file.record_size();
    if (a <= 0)
        return size;
    int64_t count = file.entry.has_slots() ? (size + a - 23) / (a + 4) : (size + a - 1) / a;
    return static_cast<Result>(std::max<int64_t>(count, 0));
}

Result FICountFreeSlots(FIKeyedFile& file, int32_t* last_free)
{
    if (!file.entry.has_slots())
        return GEN_ERR_UNSUPPORTED;
    Result records = FICountRecords(file);
    if (failed(records))
        return records;
    int32_t count = 0;
    for (uint32_t slot = file.header.first_free; slot != no_free_slot; ++count) {
        if (slot < 1 || slot > static_cast<uint32_t>(records))
            return GEN_ERR_OUT_OF_RANGE;
        if (count > records)
            return GEN_ERR_BROKEN_CHAIN;
        if (last_free)
            *last_free = static_cast<int32_t>(slot);
        TRY(FIReadSlotWord(file, static_cast<int32_t>(slot), slot));
    }
    return count;
}

int32_t FIGetCurrentRecord(const FIKeyedFile& file)
{
    return file.current;
}

Result FIMarkHeaderChanged(FIKeyedFile& file)
{
    file.header.flags |= header_changed;
    if (file.header.flags & header_change_written)
        return 0;
    file.header.flags |= header_change_written;
    return write_header_now(file);
}

Result FIWriteHeader(FIKeyedFile& file)
{
    if (!file.entry.has_slots())
        return GEN_ERR_BAD_PARAM;
    if (!(file.header.flags & (header_changed | header_change_written)))
        return 0;
    file.header.flags &= ~(header_changed | header_change_written);
    TRY(write_header_now(file));
    return FIFlushDataFile(file);
}

Result FITestHeaderFlags(const FIKeyedFile& file, uint32_t mask)
{
    if (!file.entry.has_slots())
        return GEN_ERR_NOT_FOUND;
    return static_cast<Result>(file.header.flags & mask);
}

Result FIFlushDataFile(FIKeyedFile& file)
{
    return file.data ? FIFlushFile(file.data) : Result{0};
}

} // namespace velto
