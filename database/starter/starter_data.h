#pragma once
// The records a new archive starts with, so that a bookkeeper can post at
// once: the chart of accounts, VAT codes, registers, causals, payment terms,
// deposit titles, document types and warehouse causals. They are written as
// text in resources/starter/, built into the program, and checked as they are
// read: a column that names no field, a value that does not fit and a code
// that names no record are refused with their file and line.

#include "database/starter/record_fields.h"
#include "database/starter/starter_text.h"

#include <cstring>
#include <vector>

namespace velto::db::starter {

// A starter file as the build keeps it: its name and its UTF-8 text.
struct SourceFile
{
    std::string_view name;
    std::string_view text;
};

// The files built into the program (generated).
std::span<const SourceFile> built_in_files();

// Whether a table's records are written once, or once for each company.
enum class Scope : uint8_t
{
    shared,
    each_company,
};

struct Table
{
    std::string_view file;
    RecordShape shape;
    Scope scope = Scope::shared;
    std::vector<unsigned char> (*blank)() = nullptr; // a new record with its declared defaults
    // Where the record's own code lies; none for a record found by its id.
    std::optional<KeySegment> code;
    ArchiveLayout layout;
};

// The code of the record: the bytes of its key 1, when that is a field of its own.
template <class R>
constexpr std::optional<KeySegment> code_of_record()
{
    if (R::archive.keys().empty())
        return std::nullopt;
    std::span<const KeySegment> segments = R::archive.keys()[0].segments();
    if (segments.size() != 1 || (R::has_header && segments[0].offset < 26))
        return std::nullopt;
    return segments[0];
}

// The tables, in the order they are written.
std::span<const Table> tables();

struct Record
{
    Tag tag;
    std::vector<unsigned char> bytes;
    std::string file;
    int line = 0;
    std::vector<std::pair<uint16_t, int>> value_lines; // field offset, line of its value

    // The line where the field at this offset was given, else the record's.
    int line_of(uint16_t offset) const
    {
        for (const auto& [at, value_line] : value_lines)
            if (at == offset)
                return value_line;
        return line;
    }
    template <class R>
    R as() const
    {
        R typed;
        std::memcpy(&typed, bytes.data(), sizeof typed);
        return typed;
    }
    std::string_view bytes_at(uint16_t offset, uint16_t size) const
    {
        return {reinterpret_cast<const char*>(bytes.data()) + offset, size};
    }
};

struct Data
{
    std::vector<Record> records;
    std::vector<Problem> problems;

    std::vector<const Record*> of(Tag tag) const;
    // The records of one archive, typed.
    template <class R>
    std::vector<R> all() const
    {
        std::vector<R> out;
        for (const Record* record : of(R::tag))
            out.push_back(record->as<R>());
        return out;
    }
};

// A record that is not starter data but that codes may name, as a warehouse.
struct KnownCode
{
    Tag tag;
    std::string code; // as stored, blank-filled to the code's width
};

// Reads and checks the given files; `built_in_files()` for the program's own.
Data load(std::span<const SourceFile> files, const std::vector<KnownCode>& known = {});

template <class R>
std::vector<unsigned char> blank_record()
{
    R record{};
    record.apply_defaults();
    std::vector<unsigned char> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

} // namespace velto::db::starter
