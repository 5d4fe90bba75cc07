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
#include <future>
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

// The writers put a value at `p` and move it on: a record's room is made once,
// for the most its values can take (RecordPlan::room), so that no character
// asks for it again.
constexpr size_t escaped_room(size_t characters)
{
    return 2 + 6 * characters;
}

void put_escaped(std::string_view text, char*& p)
{
    *p++ = '"';
    const std::array<char, 256>& roman = mac_roman_table();
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            std::memcpy(p, "\\u00", 4);
            p[4] = hex[byte >> 4];
            p[5] = hex[byte & 0xF];
            p += 6;
            continue;
        }
        if (c == '"' || c == '\\')
            *p++ = '\\';
        *p++ = roman[byte];
    }
    *p++ = '"';
}

void append_escaped(std::string_view text, std::string& out)
{
    size_t at = out.size();
    out.resize(at + escaped_room(text.size()));
    char* p = out.data() + at;
    put_escaped(text, p);
    out.resize(static_cast<size_t>(p - out.data()));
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

constexpr size_t number_room = 20;

void put_number(int64_t value, char*& p)
{
    p = std::to_chars(p, p + number_room, value).ptr;
}

void append_number(int64_t value, std::string& out)
{
    char text[number_room];
    char* end = text;
    put_number(value, end);
    out.append(text, end);
}

// `width` digits of `value`, zero-filled.
char* put_digits(char* p, int value, int width)
{
    for (int i = width; i-- > 0; value /= 10)
        p[i] = static_cast<char>('0' + value % 10);
    return p + width;
}

constexpr size_t day_room = 12;

void put_day(const uint8_t* bytes, char*& p)
{
    DayNumber day(static_cast<uint16_t>(bytes[0] | bytes[1] << 8));
    if (day.is_null()) {
        std::memcpy(p, "null", 4);
        p += 4;
        return;
    }
    CalendarDate date = day.date();
    std::memcpy(p, "\"0000-00-00\"", day_room);
    put_digits(p + 1, date.year, 4);
    put_digits(p + 6, date.month, 2);
    put_digits(p + 9, date.day, 2);
    p += day_room;
}

constexpr size_t time_room = 10;

void put_time(const uint8_t* bytes, char*& p)
{
    auto seconds = static_cast<int>(static_cast<uint32_t>(stored_integer(bytes, 4)) / 1000);
    std::memcpy(p, "\"00:00:00\"", time_room);
    put_digits(p + 1, seconds / 3600 % 24, 2);
    put_digits(p + 4, seconds / 60 % 60, 2);
    put_digits(p + 7, seconds % 60, 2);
    p += time_room;
}

constexpr int decimal_text_room = 64;

// Exact, with a point whatever the settings say.
void put_decimal(const uint8_t* bytes, size_t size, char*& p)
{
    *p++ = '"';
    int length = DNDecimalToPointText(static_cast<int>(size), bytes, p, decimal_text_room);
    p += std::clamp(length, 0, decimal_text_room - 1);
    *p++ = '"';
}

size_t value_room(const FieldDesc& desc)
{
    switch (desc.type()) {
    case FieldType::text:
    case FieldType::coded_text:
        return escaped_room(desc.size);
    case FieldType::date:
        return day_room;
    case FieldType::time:
        return time_room;
    case FieldType::decimal:
        return 2 + decimal_text_room;
    default:
        return number_room;
    }
}

void put_value(const FieldDesc& desc, const uint8_t* bytes, char*& p)
{
    switch (desc.type()) {
    case FieldType::text:
    case FieldType::coded_text:
        return put_escaped(stored_text(bytes, desc.size), p);
    case FieldType::integer:
    case FieldType::coded_number:
        return put_number(stored_integer(bytes, desc.size), p);
    case FieldType::date:
        return put_day(bytes, p);
    case FieldType::time:
        return put_time(bytes, p);
    case FieldType::decimal:
        return put_decimal(bytes, desc.size, p);
    }
    put_number(stored_integer(bytes, desc.size), p);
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
        room_ = record_prefix.size() + number_room + 1;
        for (const Member& member : levels_[0])
            room_ += 1 + member.key.size() + field_room(member);
    }

    // The most that one record's text can take.
    size_t room() const { return room_; }

    // One record at `p`, which has room() characters free.
    void write(int32_t id, const uint8_t* data, char*& p) const
    {
        std::memcpy(p, record_prefix.data(), record_prefix.size());
        p += record_prefix.size();
        put_number(id, p);
        for (const Member& member : levels_[0]) {
            *p++ = ',';
            put_key(member, p);
            field(member, data, 0, p);
        }
        *p++ = '}';
    }

private:
    static constexpr std::string_view record_prefix = "{\"id\":";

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

    size_t element_room(const Member& member) const
    {
        const FieldDesc& desc = table_.fields[member.desc];
        if (!desc.is_group())
            return value_room(desc);
        if (member.list)
            return field_room(Member{member.desc + 1});
        size_t room = 2;
        for (const Member& inner : levels_[static_cast<size_t>(member.inner)])
            room += 1 + inner.key.size() + field_room(inner);
        return room;
    }

    size_t field_room(const Member& member) const
    {
        const FieldDesc& desc = table_.fields[member.desc];
        size_t element = element_room(member);
        return desc.count == 1 ? element : 2 + desc.count * (element + 1);
    }

    static void put_key(const Member& member, char*& p)
    {
        std::memcpy(p, member.key.data(), member.key.size());
        p += member.key.size();
    }

    void element(const Member& member, const uint8_t* data, uint32_t shift, char*& p) const
    {
        const FieldDesc& desc = table_.fields[member.desc];
        if (!desc.is_group())
            return put_value(desc, data + desc.offset + shift, p);
        if (member.list)
            return field(Member{member.desc + 1}, data, shift, p);
        *p++ = '{';
        bool first = true;
        for (const Member& inner : levels_[static_cast<size_t>(member.inner)]) {
            if (!first)
                *p++ = ',';
            first = false;
            put_key(inner, p);
            field(inner, data, shift, p);
        }
        *p++ = '}';
    }

    // One field: its value, or with more than one element the array of them.
    void field(const Member& member, const uint8_t* data, uint32_t shift, char*& p) const
    {
        const FieldDesc& desc = table_.fields[member.desc];
        if (desc.count == 1)
            return element(member, data, shift, p);
        *p++ = '[';
        for (uint16_t n = 0; n < desc.count; ++n) {
            if (n > 0)
                *p++ = ',';
            element(member, data, shift + uint32_t{n} * desc.size, p);
        }
        *p++ = ']';
    }

    const StoredFields& table_;
    std::vector<Level> levels_;
    size_t room_ = 0;
};

// A table's file, written a megabyte at a time from a buffer that always has
// room for one more record. The megabyte goes to the disk in a thread of its
// own while the next one is written out in the other buffer.
class TableFile
{
public:
    TableFile(const fs::path& path, size_t record_room)
        : out_(path, std::ios::binary | std::ios::trunc), buffer_(flush_at + record_room + 2, '\0'),
          spare_(buffer_.size(), '\0')
    {}
    explicit operator bool() const { return static_cast<bool>(out_); }

    void append(std::string_view text)
    {
        if (used_ + text.size() > flush_at && !flush())
            return;
        std::memcpy(buffer_.data() + used_, text.data(), text.size());
        used_ += text.size();
    }
    // The record after a comma and a new line, as `write` puts it at the pointer it is handed.
    template <class Write>
    bool record(Write&& write)
    {
        char* p = buffer_.data() + used_;
        if (records_++ > 0)
            *p++ = ',';
        *p++ = '\n';
        write(p);
        used_ = static_cast<size_t>(p - buffer_.data());
        return used_ < flush_at || flush();
    }
    // False once a write failed.
    bool flush()
    {
        if (!written())
            return false;
        std::swap(buffer_, spare_);
        writing_ = std::async(std::launch::async, [this, length = used_] {
            out_.write(spare_.data(), static_cast<std::streamsize>(length));
            return static_cast<bool>(out_);
        });
        used_ = 0;
        return true;
    }
    bool close()
    {
        bool flushed = flush() && written();
        out_.close();
        return flushed && out_;
    }
    int64_t records() const { return records_; }

private:
    static constexpr size_t flush_at = size_t{1} << 20;

    bool written() { return !writing_.valid() || writing_.get(); }

    std::ofstream out_;
    std::string buffer_, spare_; // the one written out, and the one going to the disk
    size_t used_ = 0;
    int64_t records_ = 0;
    std::future<bool> writing_; // last, so that it is waited for before the buffers go
};

std::string table_file_name(size_t sequence, Tag tag)
{
    char name[32];
    std::snprintf(name, sizeof name, "%04zu-%s.json", sequence, tag.text().c_str());
    return name;
}

// Records as the walk read them, a few thousand at a time, with their ids.
struct RecordBatch
{
    static constexpr size_t full = 2048;

    std::vector<int32_t> ids;
    std::vector<size_t> ends; // where each record ends in `bytes`
    std::string bytes;

    void add(int32_t id, const Bytes& record)
    {
        ids.push_back(id);
        bytes.append(record.data(), record.size());
        ends.push_back(bytes.size());
    }
    void clear()
    {
        ids.clear();
        ends.clear();
        bytes.clear();
    }
    size_t size() const { return ids.size(); }
    const uint8_t* record(size_t n) const
    {
        return reinterpret_cast<const uint8_t*>(bytes.data()) + (n == 0 ? 0 : ends[n - 1]);
    }
};

// The walk reads one batch while the batch before it is written out in a
// thread of its own: reading and writing take about as long, and the file gets
// its records in the walk's order all the same.
class BatchWriter
{
public:
    BatchWriter(TableFile& file, const RecordPlan& plan) : file_(file), plan_(plan) {}

    // False once a write failed.
    bool add(int32_t id, const Bytes& record)
    {
        reading_.add(id, record);
        return reading_.size() < RecordBatch::full || hand_over();
    }
    bool finish() { return hand_over() && written(); }

private:
    bool hand_over()
    {
        if (!written())
            return false;
        std::swap(reading_, writing_);
        reading_.clear();
        done_ = std::async(std::launch::async, [this] {
            for (size_t n = 0; n < writing_.size(); ++n)
                if (!file_.record([&](char*& p) { plan_.write(writing_.ids[n], writing_.record(n), p); }))
                    return false;
            return true;
        });
        return true;
    }
    bool written() { return !done_.valid() || done_.get(); }

    TableFile& file_;
    const RecordPlan& plan_;
    RecordBatch reading_, writing_;
    std::future<bool> done_; // last, so that it is waited for before the batches go
};

Result export_table(const StoredFields& table, int32_t company, const fs::path& path, int64_t& records)
{
    TRY(create_owner_only_file(path.string()));
    RecordPlan plan(table);
    TableFile file(path, plan.room());
    if (!file)
        return storage_failure;
    std::string head = "{\"table\":\"" + table.tag.text() + "\",\"name\":";
    append_escaped(table.caption, head);
    head += ",\"company\":";
    append_number(company, head);
    head += ",\"records\":[";
    file.append(head);
    bool written = true;
    {
        BatchWriter batches(file, plan);
        Result walked =
            Server::instance().each_record(table.tag, company, [&](int32_t id, const Bytes& record) {
                return batches.add(id, record) ? Result{0} : disk_full;
            });
        if (failed(walked))
            return walked;
        written = batches.finish();
    }
    if (!written)
        return disk_full;
    file.append("\n]}\n");
    if (!file.close())
        return disk_full;
    records = file.records();
    return 0;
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
