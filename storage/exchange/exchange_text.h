#pragma once
// Record-list text: records read from and written to tab-separated lines by an
// exchange map. Fields are separated by one tab, lines end with carriage return
// and line feed; empty lines and lines that begin with "//" are comments.

#include "platform/files/file_access.h"
#include "storage/exchange/exchange_map.h"

#include <functional>
#include <string>
#include <string_view>

namespace velto {

inline constexpr size_t exchange_token_room = 512;

// Reads an exchange file a block at a time rather than a byte per call; one
// reader serves a whole file, and can return to a position it has passed.
class ExchangeReader
{
public:
    explicit ExchangeReader(FAFileHandle* file);

    // The next byte, or the file's end code or error.
    [[nodiscard]] Result next();
    int64_t position() const { return start_ + static_cast<int64_t>(index_); }
    // The first field of the lines read since the last clear whose text its
    // field could not take (a date that is none, letters in a number): its
    // 1-based column and text; column 0 when every field took its text.
    struct Refusal
    {
        int32_t column = 0;
        std::string text;
    };
    const Refusal& refusal() const { return refusal_; }
    void clear_refusal() { refusal_ = {}; }
    void refuse(int32_t column, std::string_view text)
    {
        if (refusal_.column == 0)
            refusal_ = {column, std::string(text)};
    }
    [[nodiscard]] Result seek(int64_t position);
    FAFileHandle* file() const { return file_; }

private:
    [[nodiscard]] Result fill();

    FAFileHandle* file_;
    std::string buffer_;
    int64_t start_ = 0; // file position of the buffer's first byte
    size_t index_ = 0;
    Refusal refusal_;
};

struct ExchangeToken
{
    std::string text;  // the first 512 characters
    size_t length = 0; // all of them, the dropped ones counted
    bool ends_line = false;
};

// Called with -1 before the first field, with each field's 1-based position,
// path and token (a non-zero answer: the value is stored already), and with 0 after the last.
using ExchangeReadProc = std::function<Result(int32_t position, FieldPath path, uint8_t* data,
                                              ExchangeReader& file, std::string_view token)>;
// Gives the name shown after a heading's path; an answer of 0 or more means there is one.
using ExchangeNameProc = std::function<Result(FieldPath path, std::string& name)>;

// The next token read as an integer (0 for an empty one), or the end code.
[[nodiscard]] Result RLReadExchangeRecordNumber(const ExchangeMap& map, ExchangeReader& file);
// One line into the record by the default field list; `data` null uses the record's own.
[[nodiscard]] Result RLReadExchangeRecord(const ExchangeMap& map, ExchangeReader& file,
                                          const RecordImage& record, uint8_t* data,
                                          const ExchangeReadProc& callback);
[[nodiscard]] Result RLReadExchangeRecordAs(const ExchangeMap& map, ExchangeReader& file,
                                            const RecordImage& record, uint8_t* data,
                                            const ExchangeReadProc& callback, int32_t description);
// Reads up to and including the next line end.
[[nodiscard]] Result RLSkipExchangeLine(const ExchangeMap& map, ExchangeReader& file);

enum ExchangeWriteFlags : int32_t
{
    exchange_line_goes_on = 1, // no line end after the last field
};
inline constexpr int32_t exchange_mark_x = -1;

[[nodiscard]] Result RLWriteExchangeRecord(const ExchangeMap& map, FAFileHandle* file,
                                           const RecordImage& record, const uint8_t* data, int32_t mark);
// With a description number the number is the first field and its list is used.
[[nodiscard]] Result RLWriteExchangeRecordEx(const ExchangeMap& map, FAFileHandle* file,
                                             const RecordImage& record, const uint8_t* data,
                                             int32_t description, int32_t flags, int32_t mark);
// The line that the write would give, into `line`.
[[nodiscard]] Result RLExchangeRecordText(const ExchangeMap& map, const RecordImage& record,
                                          const uint8_t* data, int32_t description, int32_t flags,
                                          int32_t mark, std::string& line);
[[nodiscard]] Result RLWriteExchangeHeader(const ExchangeMap& map, FAFileHandle* file,
                                           const ExchangeNameProc& names);
[[nodiscard]] Result RLWriteExchangeHeaderEx(const ExchangeMap& map, FAFileHandle* file, int32_t description,
                                             int32_t flags, const ExchangeNameProc& names);

// DBCF[2], [3].DESC: indexes in brackets, tags as their characters.
std::string RLPathToText(FieldPath path);

} // namespace velto
