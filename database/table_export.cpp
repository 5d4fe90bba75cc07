#include "database/table_export.h"

#include "database/archive_file.h"
#include "database/results.h"
#include "database/server.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal.h"
#include "platform/text/mac_roman.h"
#include "records/company.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace velto::db {

namespace fs = std::filesystem;

namespace {

// The customer edition keeps no table of its own yet: its tables join this
// list as they are declared, and only the second variant exports them.
const std::set<uint32_t>& edition_tables()
{
    static const std::set<uint32_t> tables;
    return tables;
}

void append_escaped(std::string_view text, std::string& out)
{
    out += '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += static_cast<char>(mac_roman_of(byte));
        }
    }
    out += '"';
}

// A stored text: up to its first NUL, without the blanks that pad it.
std::string_view stored_text(const uint8_t* bytes, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(bytes), size);
    text = text.substr(0, text.find('\0'));
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

int64_t stored_integer(const uint8_t* bytes, size_t size)
{
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = value << 8 | bytes[i];
    size_t bits = 8 * std::min<size_t>(size, 8);
    if (bits < 64 && (value >> (bits - 1)) & 1)
        value |= ~uint64_t{0} << bits; // the sign carried up
    return static_cast<int64_t>(value);
}

void append_number(int64_t value, std::string& out)
{
    char text[24];
    int length = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    out.append(text, static_cast<size_t>(length));
}

void append_day(const uint8_t* bytes, std::string& out)
{
    DayNumber day(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
    if (day.is_null()) {
        out += "null";
        return;
    }
    CalendarDate date = day.date();
    char text[16];
    std::snprintf(text, sizeof text, "\"%04d-%02d-%02d\"", date.year, date.month, date.day);
    out += text;
}

void append_time(const uint8_t* bytes, std::string& out)
{
    auto seconds = static_cast<uint32_t>(stored_integer(bytes, 4)) / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "\"%02u:%02u:%02u\"", seconds / 3600 % 24, seconds / 60 % 60,
                  seconds % 60);
    out += text;
}

// Exact, whatever the separator the settings give the decimals.
void append_decimal(const uint8_t* bytes, size_t size, std::string& out)
{
    char text[64];
    int length = DNDecimalToText(static_cast<int>(size), bytes, text, sizeof text);
    std::string_view digits(text,
                            static_cast<size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1)));
    out += '"';
    for (char c : digits)
        out += (c == '-' || (c >= '0' && c <= '9')) ? c : '.';
    out += '"';
}

void append_value(const FieldDesc& desc, const uint8_t* bytes, std::string& out)
{
    switch (desc.type()) {
    case FieldType::text:
    case FieldType::coded_text:
        return append_escaped(stored_text(bytes, desc.size), out);
    case FieldType::integer:
    case FieldType::coded_number:
        return append_number(stored_integer(bytes, desc.size), out);
    case FieldType::date:
        return append_day(bytes, out);
    case FieldType::time:
        return append_time(bytes, out);
    case FieldType::decimal:
        return append_decimal(bytes, desc.size, out);
    }
    append_number(stored_integer(bytes, desc.size), out);
}

std::string_view export_name(const FieldInfo& info)
{
    if (!info.export_name.empty())
        return info.export_name;
    // The server's header keeps its prefix: a record may have fields of the same names.
    if (info.name.starts_with("header."))
        return info.name;
    size_t dot = info.name.rfind('.');
    return dot == std::string_view::npos ? info.name : info.name.substr(dot + 1);
}

struct RecordWriter
{
    const StoredFields& table;
    const uint8_t* data;
    std::string& out;

    // The descriptor after `i` and everything its group holds.
    size_t after(size_t i) const { return i + 1 + table.fields[i].inner_count(); }

    void element(size_t i, uint32_t shift)
    {
        const FieldDesc& desc = table.fields[i];
        if (!desc.is_group())
            return append_value(desc, data + desc.offset + shift, out);
        // A group of one untagged field is a list of it: the repeated amount pairs.
        if (desc.inner_count() == 1 && !table.fields[i + 1].tag)
            return field(i + 1, shift);
        fields(i + 1, after(i), shift);
    }

    // One field: its value, or with more than one element the array of them.
    void field(size_t i, uint32_t shift)
    {
        const FieldDesc& desc = table.fields[i];
        if (desc.count == 1)
            return element(i, shift);
        out += '[';
        for (uint16_t n = 0; n < desc.count; ++n) {
            if (n > 0)
                out += ',';
            element(i, shift + uint32_t{n} * desc.size);
        }
        out += ']';
    }

    // The fields in [begin, end) as members; the same bytes under another
    // tag (a flag of a flags word, an alias) are written once.
    void members(size_t begin, size_t end, uint32_t shift, bool first)
    {
        const FieldDesc* previous = nullptr;
        for (size_t i = begin; i < end; i = after(i)) {
            const FieldDesc& desc = table.fields[i];
            bool alias =
                previous && previous->offset == desc.offset && previous->total_size() == desc.total_size();
            previous = &desc;
            if (alias || table.info[i].name == "header.id")
                continue;
            if (!first)
                out += ',';
            first = false;
            append_escaped(export_name(table.info[i]), out);
            out += ':';
            field(i, shift);
        }
    }

    void fields(size_t begin, size_t end, uint32_t shift)
    {
        out += '{';
        members(begin, end, shift, true);
        out += '}';
    }
};

struct TableFile
{
    std::ofstream out;
    std::string buffer;
    int64_t records = 0;

    bool flush()
    {
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
        return static_cast<bool>(out);
    }
};

std::string table_file_name(size_t sequence, Tag tag)
{
    char name[32];
    std::snprintf(name, sizeof name, "%04zu-%s.json", sequence, tag.text().c_str());
    return name;
}

Result export_table(const StoredFields& table, int32_t company, const fs::path& path, int64_t& records)
{
    TRY(create_owner_only_file(path.string()));
    TableFile file;
    file.out.open(path, std::ios::binary | std::ios::trunc);
    if (!file.out)
        return storage_failure;
    file.buffer = "{\"table\":\"" + table.tag.text() + "\",\"name\":";
    append_escaped(table.caption, file.buffer);
    file.buffer += ",\"company\":";
    append_number(company, file.buffer);
    file.buffer += ",\"records\":[";
    Result walked = Server::instance().each_record(table.tag, company, [&](int32_t id, const Bytes& record) {
        if (file.records++ > 0)
            file.buffer += ',';
        file.buffer += '\n';
        append_record_json(table, id, record, file.buffer);
        if (file.buffer.size() >= (1u << 20) && !file.flush())
            return disk_full;
        return Result{0};
    });
    if (failed(walked))
        return walked;
    file.buffer += "\n]}\n";
    if (!file.flush())
        return disk_full;
    file.out.close();
    records = file.records;
    return file.out ? Result{0} : disk_full;
}

Result companies(std::vector<int32_t>& numbers)
{
    return Server::instance().each_record(Company::tag, 1, [&](int32_t id, const Bytes&) {
        numbers.push_back(id);
        return Result{0};
    });
}

bool exported(const StoredFields& table, TableExport variant)
{
    return variant == TableExport::with_edition || !edition_tables().contains(table.tag.value);
}

// The index, written last: a reader that finds it finds every file it names.
Result write_table_map(const fs::path& folder, const std::vector<ExportedTable>& tables)
{
    std::string text = "file\ttable\tname\tcompany\trecords\n";
    for (const ExportedTable& table : tables) {
        auto found = std::ranges::find(stored_archive_fields(), table.tag, &StoredFields::tag);
        text += table.file + "\t" + table.tag.text() + "\t" + mac_roman_from_cp1252(found->caption) + "\t" +
                std::to_string(table.company) + "\t" + std::to_string(table.records) + "\n";
    }
    fs::path path = folder / table_map_name;
    TRY(create_owner_only_file(path.string()));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return out ? Result{0} : disk_full;
}

} // namespace

void append_record_json(const StoredFields& table, int32_t id, const Bytes& record, std::string& out)
{
    out += "{\"id\":";
    append_number(id, out);
    RecordWriter writer{table, reinterpret_cast<const uint8_t*>(record.data()), out};
    writer.members(0, table.fields.size(), 0, false);
    out += '}';
}

Result export_all_tables(const std::string& folder, TableExport variant, std::vector<ExportedTable>* written)
{
    if (Server::instance().archive_path().empty())
        return not_loaded;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return storage_failure;
    std::vector<int32_t> numbers;
    TRY(companies(numbers));
    std::vector<Tag> described = Server::instance().described_archives();
    std::set<uint32_t> open;
    for (Tag tag : described)
        open.insert(tag.value);
    std::vector<ExportedTable> tables;
    for (int32_t company : numbers)
        for (const StoredFields& table : stored_archive_fields()) {
            if (!open.contains(table.tag.value) || !exported(table, variant))
                continue;
            ExportedTable entry{table_file_name(tables.size() + 1, table.tag), table.tag, company, 0};
            TRY(export_table(table, company, fs::path(folder) / entry.file, entry.records));
            tables.push_back(std::move(entry));
        }
    TRY(write_table_map(folder, tables));
    if (written)
        *written = std::move(tables);
    return 0;
}

} // namespace velto::db
