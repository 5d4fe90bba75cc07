/*
 * Turns records and headings into lines of tab-separated columns. RLExchangeRecordText collects
 * the columns of a record in list order, and the write calls put its finished line into the file
 * with one write, so a list that cannot be read leaves nothing half written. Separators are fixed
 * here as tab, carriage return and line feed; the map's character classes are not consulted, so a
 * map must class them to match for its lines to be read back.
 */
#include "platform/text/strings.h"
#include "storage/exchange/exchange_text.h"
#include "storage/layout/field_value.h"

#include <algorithm>

namespace velto {

namespace {

constexpr size_t decimal_column = 15;
constexpr size_t date_column = 6;
constexpr size_t time_column = 6;
constexpr size_t number_room = 64;

// The least number of characters a column takes. For integers this is room for the digits of the
// largest unsigned value: 65535 has 5, 4294967295 has 10.
size_t column_width(const FieldRef& field)
{
    switch (field_type_of(field.type_word)) {
    case FieldType::integer:
    case FieldType::coded_number:
        return (5 * field.size + 1) / 2; // 5, 10 and 15 for 2, 4 and 6 bytes
    case FieldType::date:
        return date_column;
    case FieldType::time:
        return time_column;
    case FieldType::decimal:
        return decimal_column;
    default:
        return field.size;
    }
}

bool is_number(const FieldRef& field)
{
    FieldType type = field_type_of(field.type_word);
    return type == FieldType::integer || type == FieldType::coded_number || type == FieldType::decimal;
}

// A number too long for its column is written whole: cut, it would read as another number.
std::string column_text(const FieldRef& field)
{
    // Numbers are converted in a room of at least 64 characters and cut down afterwards, so that a
    // long one shows its real length first. Other types are converted straight into their column
    // width.
    size_t width = column_width(field);
    std::string text(is_number(field) ? std::max(width, number_room) : width, ' ');
    FieldRef column{reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), 0, 0};
    // A value that cannot be converted leaves a blank column, which the reader takes as "keep the
    // field".
    if (failed(RLTransferFieldRef(field, column)))
        text.assign(width, ' ');
    // For a decimal of 18 characters this is max(15, 18) = 18, for one of 4 it is max(15, 4) = 15.
    if (text.size() > width)
        text.resize(std::max(width, trimmed_field(text).size()));
    // A tab or line end inside a text would split the record.
    std::ranges::replace_if(
        text, [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return text;
}

// Tabs stand between columns, with none after the last. With exchange_line_goes_on the caller must
// therefore add its own tab before it appends further columns.
std::string joined(const std::vector<std::string>& columns, int32_t flags)
{
    std::string line;
    for (size_t i = 0; i < columns.size(); ++i)
        line += columns[i] + (i + 1 < columns.size() ? "\t" : "");
    if (!(flags & exchange_line_goes_on))
        line += "\r\n";
    return line;
}

Result write_line(FAFileHandle* file, const std::string& line)
{
    return FAWriteExact(file, line.data(), static_cast<int32_t>(line.size()), fa_from_position, 0);
}

// Items below first_tag_key are indexes and take brackets without a dot; the others are tags, set
// off by a dot unless they open the path.
std::string path_item(uint32_t item, bool first)
{
    if (item < first_tag_key)
        return "[" + std::to_string(item) + "]";
    return (first ? "" : ".") + Tag(item).text();
}

} // namespace

Result RLWriteExchangeRecord(const ExchangeMap& map, FAFileHandle* file, const RecordImage& record,
                             const uint8_t* data, int32_t mark)
{
    return RLWriteExchangeRecordEx(map, file, record, data, exchange_default_list, 0, mark);
}

Result RLWriteExchangeRecordEx(const ExchangeMap& map, FAFileHandle* file, const RecordImage& record,
                               const uint8_t* data, int32_t description, int32_t flags, int32_t mark)
{
    std::string line;
    TRY(RLExchangeRecordText(map, record, data, description, flags, mark, line));
    return write_line(file, line);
}

Result RLExchangeRecordText(const ExchangeMap& map, const RecordImage& record, const uint8_t* data,
                            int32_t description, int32_t flags, int32_t mark, std::string& line)
{
    std::vector<std::vector<uint32_t>> paths;
    TRY(map.field_list(description, &paths));
    RecordImage image = record;
    // The record image holds a writable pointer, hence the cast; the fields are just sources of
    // the transfer.
    if (data)
        image.data = const_cast<uint8_t*>(data); // only read
    std::vector<std::string> columns;
    // The columns in front of the fields come in a fixed order, number before mark. Description 2
    // with the mark and two fields gives 2, X, first field, second field.
    if (description != exchange_default_list)
        columns.push_back(std::to_string(description));
    if (mark == exchange_mark_x)
        columns.emplace_back("X");
    for (const std::vector<uint32_t>& path : paths) {
        FieldRef field;
        // A field that is not there still has its column: the heading and the reader count it.
        columns.push_back(succeeded(exchange_field_ref(&field, image, path)) ? column_text(field) : "");
    }
    // `line` is assigned at the very end, so it keeps its old content when the list cannot be
    // read.
    line = joined(columns, flags);
    return 0;
}

Result RLWriteExchangeHeader(const ExchangeMap& map, FAFileHandle* file, const ExchangeNameProc& names)
{
    return RLWriteExchangeHeaderEx(map, file, exchange_default_list, 0, names);
}

Result RLWriteExchangeHeaderEx(const ExchangeMap& map, FAFileHandle* file, int32_t description, int32_t flags,
                               const ExchangeNameProc& names)
{
    std::vector<std::vector<uint32_t>> paths;
    TRY(map.field_list(description, &paths));
    std::vector<std::string> columns;
    // Heads the column in which a record line carries its description number, so headings and
    // fields stay in step.
    if (description != exchange_default_list)
        columns.emplace_back("TYPE");
    for (const std::vector<uint32_t>& path : paths) {
        std::string heading = RLPathToText(path), name;
        // `names` may be empty, and it may fail for a path; in both cases the heading is the path
        // alone.
        if (names && succeeded(names(path, name)))
            heading += " \\ " + name;
        columns.push_back(heading);
    }
    return write_line(file, joined(columns, flags));
}

std::string RLPathToText(FieldPath path)
{
    std::string text;
    for (size_t i = 0; i < path.size(); ++i)
        text += path_item(path[i], i == 0);
    return text;
}

} // namespace velto
