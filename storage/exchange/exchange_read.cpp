/*
 * Reads separated text lines into records through a buffer that is refilled a block at a time.
 * RLReadExchangeRecordAs fetches the field list, steps to the next line with data and has
 * LineReader take a token per path, ask the callback and store the value. These steps share the
 * reader's position: a token read leaves it just behind the separator, so a line feed after the
 * line end waits for the next read. Text that a field refuses does not stop the line but is noted
 * in the reader.
 */
#include "platform/text/strings.h"
#include "storage/exchange/exchange_text.h"
#include "storage/layout/field_value.h"

#include <algorithm>
#include <cstdio>

namespace velto {

namespace {

constexpr int32_t block_size = 4096;
constexpr int32_t before_first_field = -1;
constexpr int32_t after_last_field = 0;

struct TokenEnd
{
    Result result = 0; // 0, or the file's end code or error
    ExchangeToken token;
};

bool has_class(const ExchangeMap& map, int c, uint8_t bits)
{
    return (map.char_class(static_cast<unsigned char>(c)) & bits) != 0;
}

// Collects bytes up to a field or line end. When the file stops after at least one byte, the token
// still counts, with result 0 and ends_line set, and the next call returns the end code. So a last
// line without a line end is read like the others.
TokenEnd read_token(const ExchangeMap& map, ExchangeReader& file)
{
    TokenEnd end;
    for (bool any = false;; any = true) {
        Result c = file.next();
        if (failed(c)) {
            end.token.ends_line = true;
            end.result = any ? Result{0} : c;
            return end;
        }
        // A line feed is dropped wherever it stands, whatever class the map gives it; the one
        // after a carriage return vanishes at the start of the next token.
        if (c == '\n' || has_class(map, c, exchange_ignored))
            continue;
        if (has_class(map, c, exchange_field_end | exchange_line_end)) {
            end.token.ends_line = has_class(map, c, exchange_line_end);
            return end;
        }
        // Bytes beyond the room are counted but not kept: 600 bytes give 512 in `text` and a
        // length of 600.
        if (end.token.text.size() < exchange_token_room)
            end.token.text += static_cast<char>(c);
        ++end.token.length;
    }
}

// A control byte, which no text holds; a NUL is the padding of a field an
// older program left unfilled, and travels as its writer wrote it.
bool is_control(char c)
{
    return c != '\0' && static_cast<unsigned char>(c) < 0x20;
}

// The token as a report can show it: a byte that is no text as its number.
std::string shown(std::string_view token)
{
    std::string text;
    for (char c : token) {
        if (!is_control(c)) {
            text += c;
            continue;
        }
        // Room for four characters and the closing NUL; byte 1 becomes <01>.
        char code[8];
        std::snprintf(code, sizeof code, "<%02X>", static_cast<unsigned>(static_cast<unsigned char>(c)));
        text += code;
    }
    return text;
}

// Steps over line feeds, empty lines and "//" comments to the first line with data.
Result skip_to_record(const ExchangeMap& map, ExchangeReader& file)
{
    for (;;) {
        // Telling a comment from data can take two bytes. Seeking back to this position returns
        // both, so a line that begins with a single slash keeps it.
        int64_t start = file.position();
        Result c = file.next();
        if (failed(c))
            return c;
        if (c == '\n' || has_class(map, c, exchange_line_end))
            continue;
        if (c == '/' && file.next() == '/') {
            TRY(RLSkipExchangeLine(map, file));
            continue;
        }
        return file.seek(start);
    }
}

struct LineReader
{
    const ExchangeMap& map;
    ExchangeReader& file;
    RecordImage record;
    const ExchangeReadProc& callback;

    Result notify(int32_t position, FieldPath path, std::string_view token) const
    {
        return callback ? callback(position, path, record.data, file, token) : Result{0};
    }

    // A blank token leaves its field as it was; any other that the field
    // refuses is noted, as is one holding a byte that is no text.
    void store(int32_t column, FieldPath path, std::string& token) const
    {
        FieldRef field;
        // A path that leads to no field in this record drops its column without noting a refusal.
        if (failed(exchange_field_ref(&field, record, path)))
            return;
        if (std::any_of(token.begin(), token.end(), is_control)) {
            file.refuse(column, shown(token));
            return;
        }
        // Wraps the token's own bytes as a field of type word 0, the same form column_text gives
        // its output, so that the transfer converts between text and the field's type.
        FieldRef text{reinterpret_cast<uint8_t*>(token.data()), static_cast<uint32_t>(token.size()), 0, 0};
        if (failed(RLTransferFieldRef(text, field)) && !trimmed_field(token).empty())
            file.refuse(column, token);
    }

    // For three paths and a line of two columns the callback gets -1, 1, 2 and 0, and the third
    // field keeps its value. Columns beyond the list are skipped with the rest of the line.
    Result fields(const std::vector<std::vector<uint32_t>>& paths) const
    {
        bool line_ended = false;
        for (size_t i = 0; i < paths.size(); ++i) {
            TokenEnd end = read_token(map, file);
            if (failed(end.result))
                return end.result;
            // Sent after the first token has been read, so a file already at its end causes no
            // callback.
            if (i == 0)
                (void)notify(before_first_field, {}, {});
            // The callback sees the token before it is stored, and an answer other than 0 keeps it
            // out of the field.
            if (notify(static_cast<int32_t>(i + 1), paths[i], end.token.text) == 0)
                store(static_cast<int32_t>(i + 1), paths[i], end.token.text);
            line_ended = end.token.ends_line;
            if (line_ended)
                break;
        }
        if (!line_ended)
            TRY(RLSkipExchangeLine(map, file));
        (void)notify(after_last_field, {}, {});
        return 0;
    }
};

} // namespace

ExchangeReader::ExchangeReader(FAFileHandle* file) : file_(file)
{
    if (file_)
        start_ = FAGetFilePos(file_);
}

Result ExchangeReader::fill()
{
    // Moves on by the size of the used-up buffer, to the first byte not yet read. After a seek has
    // emptied the buffer this adds 0.
    start_ += static_cast<int64_t>(buffer_.size());
    index_ = 0;
    buffer_.resize(block_size);
    int32_t got = FAReadFile(file_, buffer_.data(), block_size, fa_from_start, static_cast<int32_t>(start_));
    buffer_.resize(static_cast<size_t>(std::max(got, 0)));
    if (got > 0)
        return 0;
    // A read that brings no bytes and leaves no error counts as the end of the file.
    Result error = FAGetLastError(file_);
    return failed(error) ? error : FA_ERR_EOF;
}

Result ExchangeReader::next()
{
    if (index_ == buffer_.size())
        TRY(fill());
    // The cast gives 0 to 255, which keeps a high byte apart from the failure codes.
    return static_cast<unsigned char>(buffer_[index_++]);
}

Result ExchangeReader::seek(int64_t position)
{
    // A position inside the buffer, or right at its end, just moves the index. For another one the
    // buffer is emptied and the next call of next() fills it from there, so a position that cannot
    // be read fails then and not here.
    if (position >= start_ && position <= start_ + static_cast<int64_t>(buffer_.size())) {
        index_ = static_cast<size_t>(position - start_);
        return 0;
    }
    start_ = position;
    buffer_.clear();
    index_ = 0;
    return 0;
}

// Takes one token and leaves the rest of the line, so that RLReadExchangeRecordAs can go on with
// the fields behind the number.
Result RLReadExchangeRecordNumber(const ExchangeMap& map, ExchangeReader& file)
{
    TokenEnd end = read_token(map, file);
    if (failed(end.result))
        return end.result;
    return end.token.text.empty() ? 0 : UTParseInteger(end.token.text, nullptr, 0);
}

Result RLReadExchangeRecord(const ExchangeMap& map, ExchangeReader& file, const RecordImage& record,
                            uint8_t* data, const ExchangeReadProc& callback)
{
    return RLReadExchangeRecordAs(map, file, record, data, callback, exchange_default_list);
}

Result RLReadExchangeRecordAs(const ExchangeMap& map, ExchangeReader& file, const RecordImage& record,
                              uint8_t* data, const ExchangeReadProc& callback, int32_t description)
{
    std::vector<std::vector<uint32_t>> paths;
    // Fetched before a byte is read, so an unknown description leaves the reader where it was.
    TRY(map.field_list(description, &paths));
    TRY(skip_to_record(map, file));
    RecordImage image = record;
    if (data)
        image.data = data;
    return LineReader{map, file, image, callback}.fields(paths);
}

Result RLSkipExchangeLine(const ExchangeMap& map, ExchangeReader& file)
{
    for (;;) {
        Result c = file.next();
        if (failed(c) || has_class(map, c, exchange_line_end))
            return failed(c) ? c : Result{0};
    }
}

} // namespace velto
