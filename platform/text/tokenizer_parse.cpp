/*
 * Drives a caller's procedure over the statements of a tokenizer, a text or a file. TKParseText
 * and TKParseFile set up a tokenizer, call phase 0 once while its special characters can still be
 * changed, then tokenize and let read_statements run phases 1 to 3. A file repeats this from the
 * tokenizing on for each non-empty line, reusing one tokenizer. Guards clean up on every return,
 * so a procedure must copy any name or value it wants to keep.
 */
#include "platform/text/file_line_reader.h"
#include "platform/text/tokenizer.h"

namespace velto {

namespace {

// Frees the stream on every path.
struct TokenizerGuard
{
    Tokenizer tokens;
    ~TokenizerGuard() { static_cast<void>(TKFree(&tokens)); }
};

// Built only after the open has succeeded, so the close is not given a null handle.
struct FileGuard
{
    FAFileHandle* file;
    ~FileGuard() { static_cast<void>(FACloseFile(file)); }
};

// Phases 1 to 3 over the tokenized stream. The result is the phase 3 answer,
// unless a statement stopped the walk or was malformed.
Result read_statements(Tokenizer& tokens, StatementReader& reader, int32_t line, ParseProc procedure,
                       Param user)
{
    TKBeginRead(&tokens, &reader);
    reader.line = line;
    static_cast<void>(procedure(parse_reading_starts, user, &tokens, &reader));
    Result stopped = 0;
    // The stop is tested first, so no statement is read past the one that stopped the walk.
    while (stopped == 0 && TKNextStatement(&reader))
        stopped = procedure(parse_statement, user, &tokens, &reader);
    if (reader.error)
        stopped = reader.error;
    // Phase 3 runs even after a stop or a malformed statement, so a procedure can finish there
    // what it began in phase 1.
    Result ended = procedure(parse_reading_ends, user, &tokens, &reader);
    static_cast<void>(TKEndRead(&reader));
    return stopped ? stopped : ended;
}

Result parse_line(Tokenizer& tokens, std::string_view line, int32_t number, ParseProc procedure, Param user)
{
    TRY(TKTokenize(&tokens, line));
    StatementReader reader;
    return read_statements(tokens, reader, number, procedure, user);
}

Result parse_lines(FAFileHandle* file, Tokenizer& tokens, size_t room, ParseProc procedure, Param user)
{
    FileLineReader lines(file);
    std::string line;
    for (int32_t number = 1;; ++number) {
        Result read = lines.next(line, room);
        if (read == FA_ERR_EOF)
            return 0;
        if (failed(read))
            return read;
        // TKTokenize leaves the stream alone for an empty text, so without this skip the previous
        // line's statements would be delivered again. The line still counts in `number`.
        if (line.empty())
            continue;
        TRY(parse_line(tokens, line, number, procedure, user));
    }
}

} // namespace

Result TKForEach(Tokenizer* tokenizer, StatementProc procedure, Param user)
{
    StatementReader reader;
    TKBeginRead(tokenizer, &reader);
    while (TKNextStatement(&reader)) {
        int code = reader.value ? token_assign : 0;
        if (Result answer = procedure(code, reader.name, reader.value, user))
            return answer;
    }
    // The error takes the place of the code, and the answer is dropped because the walk is already
    // over.
    if (reader.error)
        static_cast<void>(procedure(reader.error, reader.name, reader.value, user));
    return 0;
}

Result TKParseText(std::string_view text, ParseProc procedure, Param user)
{
    TokenizerGuard guard;
    TRY(TKInit(&guard.tokens));
    // There is no reader yet in this phase, so the procedure gets null for it.
    TRY(procedure(parse_before_tokenizing, user, &guard.tokens, nullptr));
    TRY(TKTokenize(&guard.tokens, text));
    StatementReader reader;
    return read_statements(guard.tokens, reader, 0, procedure, user);
}

Result TKParseFile(const FileSpec* spec, int32_t line_size, ParseProc procedure, Param user)
{
    if (line_size <= 0)
        return GEN_ERR_BAD_PARAM;
    FAFileHandle* file = FAOpenFile(spec, fa_read);
    if (!file)
        return FAGetLastError(nullptr);
    FileGuard closing{file};
    TokenizerGuard guard;
    TRY(TKInit(&guard.tokens));
    TRY(procedure(parse_before_tokenizing, user, &guard.tokens, nullptr));
    // The line buffer's last byte held the NUL.
    return parse_lines(file, guard.tokens, static_cast<size_t>(line_size) - 1, procedure, user);
}

} // namespace velto
