#include "database/table_export.h"

#include "database/archive_file.h"
#include "database/results.h"
#include "database/server.h"
#include "platform/dates/day_number.h"
#include "platform/numbers/decimal.h"
#include "platform/text/mac_roman.h"
#include "records/company.h"

#include <algorithm>
#include <array>
#include <charconv>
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

// The Mac OS Roman byte of each of ours, looked up once.
const std::array<char, 256>& mac_roman_table()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> bytes{};
        for (int c = 0; c < 256; ++c)
            bytes[c] = static_cast<char>(mac_roman_of(static_cast<unsigned char>(c)));
        return bytes;
    }();
    return table;
}

void append_escaped(std::string_view text, std::string& out)
{
    size_t extra = 2;
    for (char c : text)
        extra += static_cast<unsigned char>(c) < 0x20 ? 5 : c == '"' || c == '\\' ? 1 : 0;
    size_t at = out.size();
    out.resize(at + text.size() + extra);
    char* p = out.data() + at;
    *p++ = '"';
    const std::array<char, 256>& roman = mac_roman_table();
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            *p++ = '\\';
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = hex[byte >> 4];
            *p++ = hex[byte & 0xF];
            continue;
        }
        if (c == '"' || c == '\\')
            *p++ = '\\';
        *p++ = roman[byte];
    }
    *p = '"';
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
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out.append(text, end);
}

// `width` digits of `value`, zero-filled.
char* put_digits(char* p, int value, int width)
{
    for (int i = width; i-- > 0; value /= 10)
        p[i] = static_cast<char>('0' + value % 10);
    return p + width;
}

void append_day(const uint8_t* bytes, std::string& out)
{
    DayNumber day(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
    if (day.is_null()) {
        out += "null";
        return;
    }
    CalendarDate date = day.date();
    char text[12] = "\"0000-00-00";
    put_digits(text + 1, date.year, 4);
    put_digits(text + 6, date.month, 2);
    put_digits(text + 9, date.day, 2);
    out.append(text, 11);
    out += '"';
}

void append_time(const uint8_t* bytes, std::string& out)
{
    auto seconds = static_cast<int>(static_cast<uint32_t>(stored_integer(bytes, 4)) / 1000);
    char text[10] = "\"00:00:00";
    put_digits(text + 1, seconds / 3600 % 24, 2);
    put_digits(text + 4, seconds / 60 % 60, 2);
    put_digits(text + 7, seconds % 60, 2);
    out.append(text, 9);
    out += '"';
}

// Exact, with a point whatever the settings say.
void append_decimal(const uint8_t* bytes, size_t size, std::string& out)
{
    char text[64];
    int length = DNDecimalToPointText(static_cast<int>(size), bytes, text, sizeof text);
    out += '"';
    out.append(text, static_cast<size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1)));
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

// What a table's records are written by, worked out once for the table: at
// each level the members in order, each with its name already written out.
// The same bytes under another tag (a flag of a flags word, an alias) are a
// member once; the id comes first, from the walk.
class RecordPlan
{
public:
    explicit RecordPlan(const StoredFields& table) : table_(table)
    {
        levels_.emplace_back(); // the top level first; its groups' levels follow
        Level top = level(0, table.fields.size());
        levels_[0] = std::move(top);
    }

    void write(int32_t id, const uint8_t* data, std::string& out) const
    {
        out += "{\"id\":";
        append_number(id, out);
        for (const Member& member : levels_[0]) {
            out += ',';
            out += member.key;
            field(member, data, 0, out);
        }
        out += '}';
    }

private:
    struct Member
    {
        size_t desc = 0;
        std::string key;   // "\"Name\":"
        int inner = -1;    // a group's level, or -1
        bool list = false; // a group of one untagged field: a list of it
    };
    using Level = std::vector<Member>;

    size_t after(size_t i) const { return i + 1 + table_.fields[i].inner_count(); }

    Level level(size_t begin, size_t end)
    {
        Level members;
        const FieldDesc* previous = nullptr;
        for (size_t i = begin; i < end; i = after(i)) {
            const FieldDesc& desc = table_.fields[i];
            bool alias =
                previous && previous->offset == desc.offset && previous->total_size() == desc.total_size();
            previous = &desc;
            if (alias || table_.info[i].name == "header.id")
                continue;
            Member member{i, {}};
            append_escaped(export_name(table_.info[i]), member.key);
            member.key += ':';
            if (desc.is_group()) {
                member.list = desc.inner_count() == 1 && !table_.fields[i + 1].tag;
                if (!member.list) {
                    Level inner = level(i + 1, after(i));
                    member.inner = static_cast<int>(levels_.size());
                    levels_.push_back(std::move(inner));
                }
            }
            members.push_back(std::move(member));
        }
        return members;
    }

    void element(const Member& member, const uint8_t* data, uint32_t shift, std::string& out) const
    {
        const FieldDesc& desc = table_.fields[member.desc];
        if (!desc.is_group())
            return append_value(desc, data + desc.offset + shift, out);
        if (member.list)
            return field(Member{member.desc + 1}, data, shift, out);
        out += '{';
        bool first = true;
        for (const Member& inner : levels_[static_cast<size_t>(member.inner)]) {
            if (!first)
                out += ',';
            first = false;
            out += inner.key;
            field(inner, data, shift, out);
        }
        out += '}';
    }

    // One field: its value, or with more than one element the array of them.
    void field(const Member& member, const uint8_t* data, uint32_t shift, std::string& out) const
    {
        const FieldDesc& desc = table_.fields[member.desc];
        if (desc.count == 1)
            return element(member, data, shift, out);
        out += '[';
        for (uint16_t n = 0; n < desc.count; ++n) {
            if (n > 0)
                out += ',';
            element(member, data, shift + uint32_t{n} * desc.size, out);
        }
        out += ']';
    }

    const StoredFields& table_;
    std::vector<Level> levels_;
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
    RecordPlan plan(table);
    Result walked = Server::instance().each_record(table.tag, company, [&](int32_t id, const Bytes& record) {
        if (file.records++ > 0)
            file.buffer += ',';
        file.buffer += '\n';
        plan.write(id, reinterpret_cast<const uint8_t*>(record.data()), file.buffer);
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

namespace {

// Every file written beside the folder, then put in its place at once: a
// reader never finds an export half written, nor one half old and half new.
Result write_export(const fs::path& folder, TableExport variant, std::vector<ExportedTable>& tables)
{
    std::vector<int32_t> numbers;
    TRY(companies(numbers));
    std::vector<Tag> described = Server::instance().described_archives();
    std::set<uint32_t> open;
    for (Tag tag : described)
        open.insert(tag.value);
    for (int32_t company : numbers)
        for (const StoredFields& table : stored_archive_fields()) {
            if (!open.contains(table.tag.value) || !exported(table, variant))
                continue;
            ExportedTable entry{table_file_name(tables.size() + 1, table.tag), table.tag, company, 0};
            TRY(export_table(table, company, folder / entry.file, entry.records));
            tables.push_back(std::move(entry));
        }
    return write_table_map(folder, tables);
}

Result put_in_place(const fs::path& part, const fs::path& folder)
{
    fs::path old = folder.string() + ".old";
    std::error_code error;
    fs::remove_all(old, error);
    bool had = fs::exists(folder, error);
    if (had)
        fs::rename(folder, old, error);
    if (!error)
        fs::rename(part, folder, error);
    if (error) {
        if (had && !fs::exists(folder))
            fs::rename(old, folder, error);
        return storage_failure;
    }
    fs::remove_all(old, error);
    return 0;
}

} // namespace

Result export_all_tables(const std::string& folder, TableExport variant, std::vector<ExportedTable>* written)
{
    if (Server::instance().archive_path().empty())
        return not_loaded;
    fs::path part = folder + ".part";
    std::error_code error;
    fs::remove_all(part, error);
    fs::create_directories(part, error);
    if (error)
        return storage_failure;
    std::vector<ExportedTable> tables;
    Result done = write_export(part, variant, tables);
    if (succeeded(done))
        done = put_in_place(part, folder);
    if (failed(done)) {
        fs::remove_all(part, error);
        return done;
    }
    if (written)
        *written = std::move(tables);
    return 0;
}

} // namespace velto::db
