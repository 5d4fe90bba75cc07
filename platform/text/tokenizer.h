#pragma once
// Settings written as statements, name or name=value, separated by ';' and
// ended by '!' (the rest of the text is a comment), with double quotes and a
// backslash escape. The text becomes a compact token stream first; readers
// then walk it statement by statement.
//
//     Tokenizer tokens;
//     if (failed(TKInit(&tokens)) || failed(TKTokenize(&tokens, "port=A; model=\"FP 90\"")))
//         return ...;
//     StatementReader reader;
//     TKBeginRead(&tokens, &reader);
//     while (TKNextStatement(&reader))
//         use(reader.name, reader.value); // value null for a name alone
//     if (reader.error)
//         return reader.error;

#include "platform/core/error.h"
#include "platform/files/file_spec.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace velto {

// The codes of the token stream, one byte each.
enum TokenCode : uint8_t
{
    token_string = 'S', // a NUL-terminated string follows
    token_assign = '=',
    token_statement_end = 13,
    token_stream_end = 255,
};

// Reading and tokenizing errors: bare numbers, as the callers compare them.
inline constexpr Result TK_ERR_TEXT_ENDED = -1; // inside quotes or right after an escape
inline constexpr Result TK_ERR_NO_NAME = -100;
inline constexpr Result TK_ERR_BAD_VALUE = -101;
inline constexpr Result TK_ERR_NO_ASSIGNMENT = -102;

struct Tokenizer
{
    static constexpr size_t growth = 4096;

    uint8_t separator = ';';
    uint8_t end = '!';
    uint8_t assign = '=';
    uint8_t quote = '"';
    uint8_t escape = '\\';
    // The codes, then token_stream_end and a NUL that stops any string scan.
    std::vector<uint8_t> stream;
    size_t length = 0;   // up to and with token_stream_end
    size_t position = 0; // the write position, then the read position
    uint8_t last_code = 0;
};

struct StatementReader
{
    Result error = 0;
    const char* name = nullptr;  // into the stream
    const char* value = nullptr; // null for a name alone
    int32_t line = 0;            // set by TKParseFile
    int32_t counter = 0;         // 0 once the stream is exhausted
    Tokenizer* tokenizer = nullptr;
};

// A 0 argument takes the default character.
[[nodiscard]] Result TKInit(Tokenizer* tokenizer, char separator = 0, char end = 0, char assign = 0,
                            char escape = 0);
Result TKFree(Tokenizer* tokenizer);
// Replaces the stream with the text's tokens; an empty text leaves it alone.
// TK_ERR_TEXT_ENDED when the text ends inside quotes or after an escape (the
// stream then holds what was read, well formed).
[[nodiscard]] Result TKTokenize(Tokenizer* tokenizer, std::string_view text);

void TKBeginRead(Tokenizer* tokenizer, StatementReader* reader);
// The counter after the statement; 0 at the end, or with reader->error set.
int32_t TKNextStatement(StatementReader* reader);
Result TKEndRead(StatementReader* reader);

void TKRewind(Tokenizer* tokenizer);
// The next code, or -1 at the end of the written stream.
int TKReadByte(Tokenizer* tokenizer);
const char* TKReadString(Tokenizer* tokenizer);

// Called with 0 for a name alone, token_assign for an assignment, or once
// with a reading error (name and value as far as they were read).
using StatementProc = Result (*)(int code, const char* name, const char* value, Param user);
// 0 or the procedure's first non-zero answer; a malformed statement ends the walk with 0.
Result TKForEach(Tokenizer* tokenizer, StatementProc procedure, Param user);

enum ParsePhase : int
{
    parse_before_tokenizing = 0, // a negative answer stops
    parse_reading_starts = 1,    // the answer is not used
    parse_statement = 2,         // a non-zero answer stops the statements
    parse_reading_ends = 3,      // the answer is the result, unless a statement stopped or was malformed
};
using ParseProc = Result (*)(int phase, Param user, Tokenizer* tokenizer, StatementReader* reader);

// 0, an error, or the procedure's stopping answer.
[[nodiscard]] Result TKParseText(std::string_view text, ParseProc procedure, Param user);
// The same for each non-empty line of a text file, lines of at most
// line_size - 1 bytes (a longer one is cut). A negative line result ends the parse.
[[nodiscard]] Result TKParseFile(const FileSpec* spec, int32_t line_size, ParseProc procedure, Param user);

enum KeywordFlags : int
{
    keyword_separator_mask = 0xFF, // a character that ends the key
    keyword_ignore_case = 0x100,
};

// The 1-based index of the first keyword that the key abbreviates, 0 when
// none, -1 for an empty key. `rest` (may be null) receives the text after the
// separator, or the whole text when there is none.
int TKMatchKeyword(std::string_view text, std::string_view* rest, int flags,
                   std::initializer_list<std::string_view> keywords);

// A serial line written "S,A,9600,8,N,1"; each field -1 when not given.
struct SerialLineSpec
{
    int32_t kind = -1; // 'U', 'S' or 'P'
    int32_t port = -1; // 'A' to 'Z'
    int32_t baud = -1;
    int32_t data_bits = -1;   // 5 to 8
    int32_t parity = -1;      // 'N', 'O' or 'P'
    int32_t stop_tenths = -1; // 10, 15 or 20
};

// Hears each field that is not accepted (index from 0); 0 accepts it.
using SerialFieldProc = Result (*)(SerialLineSpec* spec, int index, std::string_view field, Param user);
// Without a procedure a field not accepted stops with -(index + 103).
[[nodiscard]] Result TKParseSerialLine(std::string_view text, SerialLineSpec* spec, SerialFieldProc procedure,
                                       Param user);

} // namespace velto
