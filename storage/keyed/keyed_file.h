#pragma once
// Keyed record files: one data file of numbered fixed-size record slots,
// with one B-tree per key kept in an index container beside it. Files with
// slot words chain their deleted slots for reuse. Record changes can be
// written to a journal and replayed (keyed_journal.h).
//
//     FIKeyedFile customers;
//     if (Result r = FIOpenKeyedFile(customers, dictionary, 3, name, fa_read | fa_write, 0); failed(r))
//         return r;
//     Result written = FIWriteRecord(customers, 0, record); // 0: a new record
//     static_cast<void>(FICloseKeyedFile(customers, 0));

#include "storage/container/area.h"
#include "storage/container/container.h"
#include "storage/keyed/dictionary.h"

#include <memory>
#include <span>

namespace velto {

struct LogFile;

inline constexpr Tag data_header_tag{"btag"};
inline constexpr int32_t data_header_size = 26;
inline constexpr int32_t slot_word_size = 4;
inline constexpr uint32_t no_free_slot = 0xFFFFFFFF;
// A broken chain of free slots met while allocating: dropped, and said once.
inline constexpr Result keyed_err_broken_chain = -899;

enum DataHeaderFlags : uint32_t
{
    header_changed = 0x1,
    header_change_written = 0x2,
};

struct DataFileHeader
{
    Tag tag = data_header_tag;
    uint32_t word_4 = 0;
    uint32_t word_8 = 0;
    uint32_t flags = 0;
    std::array<std::byte, 6> carried{};
    uint32_t first_free = no_free_slot;
};

enum KeyedFileFlags : uint32_t
{
    keyed_data_open = 0x1,
    keyed_index_open = 0x2,
    keyed_journaled = 0x4,
};

enum KeyedOpenOptions : int
{
    keyed_open_extra = 0x10, // trees and data file opened with their extra flag
};
inline constexpr int data_file_extra_flag = 0x10000;

enum KeyedCloseFlags : int
{
    keyed_keep_header = 1, // do not write the header
};

struct FIKeyedFile
{
    FIDictEntry entry;
    FileSpec data_spec;
    Result last_result = 0;
    uint32_t flags = 0;
    FILocation* location = nullptr;
    FileHandleBase* data = nullptr;
    std::unique_ptr<FIContainer> index;
    std::vector<FITreeHandle> trees;
    DataFileHeader header;
    int32_t current = 0;
    uint32_t write_count = 0;
    std::array<uint32_t, 2> owner{};

    int32_t record_size() const { return entry.record_size; }
    int32_t header_size() const { return entry.has_slots() ? data_header_size : 0; }
    int32_t slot_size() const { return record_size() + (entry.has_slots() ? slot_word_size : 0); }
    // Where record n's slot word (or, without slot words, the record) begins.
    int64_t slot_offset(int32_t n) const { return header_size() + int64_t{n - 1} * slot_size(); }
};

// ---- Under the package lock ----------------------------------------------------

[[nodiscard]] Result FIInitKeyedFiles(LogFile* journal);
Result FIExitKeyedFiles();

[[nodiscard]] Result FICreateKeyedFile(FIDictionary& dictionary, int32_t file_number, const FileSpec& name,
                                       Tag creator, Tag type, bool replace);
[[nodiscard]] Result FIOpenKeyedFile(FIKeyedFile& file, FIDictionary& dictionary, int32_t file_number,
                                     const FileSpec& name, int access, int options);
[[nodiscard]] Result FICloseKeyedFile(FIKeyedFile& file, int flags);
[[nodiscard]] Result FIFlushKeyedFile(FIKeyedFile& file);
// Record number 0 writes a new record.
[[nodiscard]] Result FIWriteRecord(FIKeyedFile& file, int32_t number, std::span<const std::byte> record);
[[nodiscard]] Result FIDeleteRecord(FIKeyedFile& file, int32_t number);
[[nodiscard]] Result FISetKeyedFileOwner(FIKeyedFile& file, uint32_t first, uint32_t second);
[[nodiscard]] Result FIFindKeyedFileByOwner(uint32_t first, uint32_t second, FIKeyedFile** file);

// ---- Without the lock -------------------------------------------------------

[[nodiscard]] Result FIOpenKeyedFileNoKeys(FIKeyedFile& file, FIDictionary& dictionary, int32_t file_number,
                                           const FileSpec& name, int access);
[[nodiscard]] Result FICloseKeyedFileNoKeys(FIKeyedFile& file);
[[nodiscard]] Result FICreateDataFile(FIDictionary& dictionary, int32_t file_number, const FileSpec& name,
                                      Tag creator, Tag type, bool replace);
[[nodiscard]] Result FIDeleteDataFile(FIDictionary& dictionary, int32_t file_number, const FileSpec& name);
// The index container of a file with keys, beside its data file; GEN_ERR_NOT_FOUND for a file without keys.
[[nodiscard]] Result FIGetIndexFileSpec(FIDictionary& dictionary, int32_t file_number, const FileSpec& name,
                                        FileSpec& out);

// A flip switch that leaves a record read in the file's byte order.
inline constexpr int keep_file_order = -1;
// 0, 1 when the slot is free (its bytes are read all the same), or an error.
// The record comes in the machine's order unless `flip` is negative; `image`
// receives the file's field list over it.
[[nodiscard]] Result FIReadFixedRecord(FIKeyedFile& file, int32_t number, std::span<std::byte> record,
                                       RecordImage* image = nullptr, int flip = 0);
[[nodiscard]] Result FIReadSlotWord(FIKeyedFile& file, int32_t number, uint32_t& word);
[[nodiscard]] Result FIWriteFixedRecord(FIKeyedFile& file, int32_t number, std::span<const std::byte> record);
[[nodiscard]] Result FIFreeRecordSlot(FIKeyedFile& file, int32_t number, uint32_t word);
[[nodiscard]] Result FINewRecordNumber(FIKeyedFile& file);
[[nodiscard]] Result FICountRecords(FIKeyedFile& file);
[[nodiscard]] Result FICountFreeSlots(FIKeyedFile& file, int32_t* last_free);
int32_t FIGetCurrentRecord(const FIKeyedFile& file);
// The file's field list over `data`.
[[nodiscard]] Result FIGetRecordImage(const FIKeyedFile& file, RecordImage& image, std::span<std::byte> data);
// A field by its 1-based number or its tag; its number.
[[nodiscard]] Result FIGetRecordField(const FIKeyedFile& file, uint32_t key, FieldDesc* desc);
// FlipFieldList with the file's field list.
[[nodiscard]] Result FIFlipRecord(const FIKeyedFile& file, std::span<std::byte> record, int32_t mode);
[[nodiscard]] Result FIWriteHeader(FIKeyedFile& file);
[[nodiscard]] Result FITestHeaderFlags(const FIKeyedFile& file, uint32_t mask);
[[nodiscard]] Result FIFlushDataFile(FIKeyedFile& file);
// Marks the header changed and writes that mark once after the first change.
[[nodiscard]] Result FIMarkHeaderChanged(FIKeyedFile& file);

} // namespace velto
