/*
 * Turns settings text into a byte stream in one pass and reads it back as statements. TKTokenize
 * sizes the stream for the worst case, so the Lexer writes without checking bounds, and its state
 * says whether it is between tokens, in a word or in quotes. TKNextStatement then takes codes and
 * strings from the same stream. Writing and reading share `position`, so TKBeginRead must rewind
 * before the first statement, and one tokenizer serves one reader at a time. Names and values
 * point into the stream and last only until it is tokenized again or freed.
 */
#include "platform/text/tokenizer.h"

#include "platform/text/char_class.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace velto {

namespace {

enum class State
{
    between,        // between tokens
    word,           // inside a bare word
    quoted,         // inside quotes opened between tokens
    quoted_in_word, // inside quotes opened within a word
    finished,
};

// The state machine over one text, writing into the tokenizer's stream.
class Lexer
{
public:
    Lexer(Tokenizer& tokens, std::string_view text) : tokens_(tokens), text_(text) {}

    Result run()
    {
        while (state_ != State::finished)
            step();
        // The end code is counted in `length` but the NUL after it is not, so TKReadByte answers
        // -1 before it could hand out the guard.
        code(token_stream_end);
        tokens_.stream[tokens_.position] = 0;
        tokens_.length = tokens_.position;
        return result_;
    }

private:
    void step()
    {
        if (at_ == text_.size())
            return text_ended();
        auto c = static_cast<uint8_t>(text_[at_++]);
        if (state_ == State::between)
            between(c);
        else if (state_ == State::word)
            in_word(c);
        else
            in_quotes(c);
    }

    void between(uint8_t c)
    {
        if (c == tokens_.end)
            return finish_statement(State::finished);
        if (c == tokens_.assign)
            return code(token_assign);
        if (c == tokens_.quote)
            return open_string(State::quoted);
        if (c == tokens_.separator) {
            // Two statement ends in a row would look like the end of the settings to
            // TKNextStatement, so "a;;b" stores only one between the names. A last code of 0 means
            // nothing is written yet, which drops leading separators too.
            if (tokens_.last_code != token_statement_end && tokens_.last_code != 0)
                code(token_statement_end);
            return;
        }
        if (UTIsSpace(c))
            return;
        open_string(State::word);
        put(c);
    }

    void in_word(uint8_t c)
    {
        if (c == tokens_.assign) {
            // The string must be closed before the code: "port=A" is stored as S, port, NUL, =, S,
            // A, NUL, 13.
            put(0);
            code(token_assign);
            state_ = State::between;
        } else if (c == tokens_.end) {
            end_word(State::finished);
        } else if (c == tokens_.separator) {
            end_word(State::between);
        } else if (c == tokens_.quote) {
            // Quotes inside a word neither start nor end a string, so a"b c"d becomes the single
            // string "ab cd".
            state_ = State::quoted_in_word;
        } else if (c == tokens_.escape) {
            escaped();
        } else if (UTIsSpace(c)) {
            put(0);
            state_ = State::between;
        } else {
            put(c);
        }
    }

    void in_quotes(uint8_t c)
    {
        if (c == tokens_.quote && state_ == State::quoted_in_word) {
            state_ = State::word;
        } else if (c == tokens_.quote) {
            put(0);
            state_ = State::between;
        } else if (c == tokens_.escape) {
            escaped();
        } else {
            put(c);
        }
    }

    // The character after an escape is taken as it is.
    void escaped()
    {
        if (at_ == text_.size()) {
            // Set here because text_ended reports only open quotes; a bare word that stops right
            // after an escape would otherwise be closed without an error.
            result_ = TK_ERR_TEXT_ENDED;
            return text_ended();
        }
        put(static_cast<uint8_t>(text_[at_++]));
    }

    // An open string is closed all the same, so that readers find a well-formed stream.
    void text_ended()
    {
        if (state_ == State::quoted || state_ == State::quoted_in_word)
            result_ = TK_ERR_TEXT_ENDED;
        if (state_ == State::between)
            finish_statement(State::finished);
        else
            end_word(State::finished);
    }

    void end_word(State next)
    {
        put(0);
        finish_statement(next);
    }
    void finish_statement(State next)
    {
        code(token_statement_end);
        state_ = next;
    }
    void open_string(State next)
    {
        code(token_string);
        state_ = next;
    }
    void code(uint8_t c)
    {
        put(c);
        tokens_.last_code = c;
    }
    void put(uint8_t c) { tokens_.stream[tokens_.position++] = c; }

    Tokenizer& tokens_;
    std::string_view text_;
    size_t at_ = 0;
    State state_ = State::between;
    Result result_ = 0;
};

// Each character of a text yields at most two bytes; a statement end, a
// terminator, the stream end and the guard NUL may follow.
size_t stream_room(size_t text_length)
{
    // The two-byte cases are a word's first character (string code and itself) and an assign or
    // separator that ends a word (NUL and code). The text "a" needs all 6 bytes: S, a, NUL, 13,
    // 255, NUL.
    size_t needed = 2 * text_length + 4;
    return (needed + Tokenizer::growth - 1) / Tokenizer::growth * Tokenizer::growth;
}

Result make_room(Tokenizer& tokens, size_t text_length)
{
    size_t room = stream_room(text_length);
    if (tokens.stream.size() >= room)
        return 0;
    try {
        // The stream grows but is not cut back for a shorter text. Growing may move it, which
        // leaves earlier name and value pointers dangling.
        tokens.stream.resize(room);
    } catch (const std::bad_alloc&) {
        return GEN_ERR_NO_MEMORY;
    }
    return 0;
}

uint8_t or_default(char given, char fallback)
{
    return static_cast<uint8_t>(given ? given : fallback);
}

bool at_end(const Tokenizer& tokens)
{
    return tokens.position >= tokens.length;
}

Result reading_failed(StatementReader* reader, Result error)
{
    // An error of 0 is the ordinary end. The zero counter makes later calls answer 0 at once,
    // while name and value keep what was read before the failure.
    reader->error = error;
    reader->counter = 0;
    return 0;
}

} // namespace

Result TKInit(Tokenizer* tokenizer, char separator, char end, char assign, char escape)
{
    *tokenizer = Tokenizer{};
    tokenizer->separator = or_default(separator, ';');
    tokenizer->end = or_default(end, '!');
    tokenizer->assign = or_default(assign, '=');
    tokenizer->escape = or_default(escape, '\\');
    TRY(make_room(*tokenizer, 0));
    // With only the end code in the stream, a reader started before any tokenizing finds no
    // statements instead of failing.
    tokenizer->stream[0] = token_stream_end;
    tokenizer->length = 1;
    return 0;
}

Result TKFree(Tokenizer* tokenizer)
{
    tokenizer->stream = {};
    tokenizer->length = tokenizer->position = 0;
    return 0;
}

Result TKTokenize(Tokenizer* tokenizer, std::string_view text)
{
    if (text.empty())
        return 0;
    TRY(make_room(*tokenizer, text.size()));
    tokenizer->position = 0;
    tokenizer->last_code = 0;
    return Lexer(*tokenizer, text).run();
}

void TKBeginRead(Tokenizer* tokenizer, StatementReader* reader)
{
    *reader = StatementReader{};
    reader->tokenizer = tokenizer;
    // Starting at 1 keeps 0 free to mean the end: reading "a=1;b" answers 2, then 3, then 0.
    reader->counter = 1;
    TKRewind(tokenizer);
}

int32_t TKNextStatement(StatementReader* reader)
{
    Tokenizer* tokens = reader->tokenizer;
    reader->name = reader->value = nullptr;
    if (reader->counter == 0)
        return 0;
    int first = TKReadByte(tokens);
    // The Lexer closes the text with a statement end even after a trailing separator, so "a;" ends
    // in 13, 13, 255. A statement end where a name should begin therefore means that no more
    // follow.
    if (first == token_statement_end || first == token_stream_end || first < 0)
        return reading_failed(reader, 0);
    if (first != token_string)
        return reading_failed(reader, TK_ERR_NO_NAME);
    reader->name = TKReadString(tokens);
    int next = TKReadByte(tokens);
    if (next == token_assign) {
        if (TKReadByte(tokens) != token_string)
            return reading_failed(reader, TK_ERR_BAD_VALUE);
        reader->value = TKReadString(tokens);
        // Exactly one string may follow the assignment: "a=1=2" fails here with value already set
        // to "1", while "a=" fails above with value null.
        if (TKReadByte(tokens) != token_statement_end)
            return reading_failed(reader, TK_ERR_BAD_VALUE);
    } else if (next != token_statement_end) {
        return reading_failed(reader, TK_ERR_NO_ASSIGNMENT);
    }
    return ++reader->counter;
}

Result TKEndRead(StatementReader* reader)
{
    reader->tokenizer = nullptr;
    return 0;
}

void TKRewind(Tokenizer* tokenizer)
{
    tokenizer->position = 0;
}

int TKReadByte(Tokenizer* tokenizer)
{
    if (at_end(*tokenizer))
        return -1;
    return tokenizer->stream[tokenizer->position++];
}

const char* TKReadString(Tokenizer* tokenizer)
{
    if (tokenizer->stream.empty())
        return "";
    // The guard NUL after the stream end stops the scan even at the end.
    auto* text = reinterpret_cast<const char*>(tokenizer->stream.data() + tokenizer->position);
    size_t length = std::strlen(text);
    // The step goes past the string's NUL. When the scan ran through to the guard NUL, the limit
    // holds the position at the end, so the next read answers -1.
    tokenizer->position = std::min(tokenizer->position + length + 1, tokenizer->length);
    return text;
}

} // namespace velto
