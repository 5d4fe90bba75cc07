/*
 * Drives the statement tokenizer from the raw token stream up to whole files, then the keyword and
 * serial line helpers. Callbacks get their state through an untyped Param, so collect and
 * record_phase cast it back to the object the test handed over with param_of. Both write what they
 * are told into text, and the tests compare that text with exact strings, which fixes the order of
 * the calls as well as their content. A Phases object keeps growing across parses, so it is reset
 * between two of them.
 */
#include "platform/files/temp_folder.h"
#include "platform/text/tokenizer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velto {
namespace {

using testing::TempFolder;

// Statements as "name", "name=value", or "!error name" for a malformed one.
Result collect(int code, const char* name, const char* value, Param user)
{
    auto& seen = *reinterpret_cast<std::vector<std::string>*>(user);
    std::string text = name ? name : "";
    // A malformed statement arrives as a negative code with whatever name was read before the
    // fault: "a b=c" gives -102 and a, stored as "!-102 a".
    if (code < 0)
        text = "!" + std::to_string(code) + " " + text;
    // A null value means no assignment, so a stays "a" while a="" becomes "a=".
    if (value)
        text += "=" + std::string(value);
    seen.push_back(text);
    return 0;
}

std::vector<std::string> statements(std::string_view text, Result expected = 0)
{
    Tokenizer tokens;
    EXPECT_EQ(TKInit(&tokens), 0);
    EXPECT_EQ(TKTokenize(&tokens, text), expected) << text;
    std::vector<std::string> seen;
    // Malformed statements reach collect and not this result, and a text that failed to tokenize
    // can still be walked, so 0 is expected in both cases.
    EXPECT_EQ(TKForEach(&tokens, collect, param_of(&seen)), 0);
    static_cast<void>(TKFree(&tokens));
    return seen;
}

using Lines = std::vector<std::string>;

TEST(Tokenizer, Statements)
{
    struct Case
    {
        std::string_view text;
        Lines expected;
    };
    // The walk ends at the first malformed statement although collect returns 0: "a=;b" lists the
    // error for a and never b. Quotes join the word around them, so ab"c;d"e is the one name
    // abc;de.
    const Case cases[] = {
        {"a;b=c;;!ignored=1", {"a", "b=c"}},
        {"name=\"x;y\"", {"name=x;y"}},
        {"p\\=q", {"p=q"}},
        {"  a = b ;\tc=d", {"a=b", "c=d"}},
        {";;a;", {"a"}},
        {"ab\"c;d\"e=1", {"abc;de=1"}},
        {"a=\"\"", {"a="}},
        {"a b=c", {"!-102 a"}},
        {"=b", {"!-100 "}},
        {"a=;b", {"!-101 a"}},
        {"a=b c", {"!-101 a=b"}},
        {"!a=b", {}},
        {"a=\\x", {"a=\\x"}}, // an escape only works inside a word
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statements(c.text), c.expected) << c.text;
}

TEST(Tokenizer, TextEndingInsideAConstructIsAnError)
{
    EXPECT_EQ(statements("a=b\\", TK_ERR_TEXT_ENDED), Lines{"a=b"});
    EXPECT_EQ(statements("a=\"open", TK_ERR_TEXT_ENDED), Lines{"a=open"});
    EXPECT_EQ(statements("a\"b", TK_ERR_TEXT_ENDED), Lines{"ab"});
}

TEST(Tokenizer, OwnCharactersAndTheRawStream)
{
    Tokenizer tokens;
    // The four characters replace, in order, the statement end, the comment start, the assignment
    // and the escape. So ; is an ordinary character in c;d, ^ keeps the comma inside x,b, and #e
    // is dropped.
    ASSERT_EQ(TKInit(&tokens, ',', '#', ':', '^'), 0);
    ASSERT_EQ(TKTokenize(&tokens, "a:x^,b,c;d#e"), 0);
    TKRewind(&tokens);
    EXPECT_EQ(TKReadByte(&tokens), token_string);
    EXPECT_STREQ(TKReadString(&tokens), "a");
    EXPECT_EQ(TKReadByte(&tokens), token_assign);
    EXPECT_EQ(TKReadByte(&tokens), token_string);
    EXPECT_STREQ(TKReadString(&tokens), "x,b");
    EXPECT_EQ(TKReadByte(&tokens), token_statement_end);
    EXPECT_EQ(TKReadByte(&tokens), token_string);
    EXPECT_STREQ(TKReadString(&tokens), "c;d");
    EXPECT_EQ(TKReadByte(&tokens), token_statement_end);
    EXPECT_EQ(TKReadByte(&tokens), token_stream_end);
    EXPECT_EQ(TKReadByte(&tokens), -1);
    EXPECT_STREQ(TKReadString(&tokens), ""); // past the end, still inside the stream

    StatementReader reader;
    TKBeginRead(&tokens, &reader);
    EXPECT_EQ(TKNextStatement(&reader), 2);
    EXPECT_STREQ(reader.value, "x,b");
    EXPECT_EQ(TKNextStatement(&reader), 3);
    EXPECT_EQ(reader.value, nullptr);
    EXPECT_EQ(TKNextStatement(&reader), 0);
    EXPECT_EQ(TKNextStatement(&reader), 0);
    EXPECT_EQ(reader.error, 0);
    static_cast<void>(TKFree(&tokens));
}

// Records the phases as text; stops at the statement named "stop".
struct Phases
{
    std::string seen;
    // What record_phase answers before tokenizing; anything but 0 ends the parse there, with that
    // value as the result.
    Result before = 0;
};

Result record_phase(int phase, Param user, Tokenizer*, StatementReader* reader)
{
    auto& phases = *reinterpret_cast<Phases*>(user);
    if (phase == parse_before_tokenizing) {
        phases.seen += "0";
        return phases.before;
    }
    if (phase != parse_statement) {
        // The line is 0 for a plain text and counts from 1 for a file, so the traces begin "[0 "
        // or "[1 ".
        phases.seen += phase == parse_reading_starts ? "[" + std::to_string(reader->line) + " " : "]";
        return phase == parse_reading_ends ? 0 : 9; // phase 1 answers do not count
    }
    phases.seen += std::string(reader->name) + (reader->value ? "=" + std::string(reader->value) : "") + " ";
    return std::string_view(reader->name) == "stop" ? 7 : 0;
}

TEST(Tokenizer, ParseTextPhasesAndStops)
{
    Phases phases;
    EXPECT_EQ(TKParseText("a=1;b", record_phase, param_of(&phases)), 0);
    EXPECT_EQ(phases.seen, "0[0 a=1 b ]");

    phases = {};
    EXPECT_EQ(TKParseText("a;stop;c", record_phase, param_of(&phases)), 7);
    // The end of the reading is still announced after a stop, hence the closing bracket, but c is
    // never reached.
    EXPECT_EQ(phases.seen, "0[0 a stop ]");

    phases = {};
    EXPECT_EQ(TKParseText("a;b c", record_phase, param_of(&phases)), TK_ERR_NO_ASSIGNMENT);
    EXPECT_EQ(phases.seen, "0[0 a ]");

    phases = {.before = -5};
    EXPECT_EQ(TKParseText("a", record_phase, param_of(&phases)), -5);
    EXPECT_EQ(phases.seen, "0");
}

class TokenizerFile : public ::testing::Test
{
protected:
    Result parse(std::string_view bytes, int32_t line_size = 256)
    {
        dir.write("impostazioni.txt", std::string(bytes));
        FileSpec spec = dir.spec("impostazioni.txt");
        return TKParseFile(&spec, line_size, record_phase, param_of(&phases));
    }
    TempFolder dir;
    Phases phases;
};

TEST_F(TokenizerFile, SettingsWithCommentsBlanksQuotesAndAnError)
{
    const char settings[] = "! Cassa del negozio\r\n"
                            "\r\n"
                            "porta=A; linea=\"S,A,9600,8,N,1\"   ! la seriale\r\n"
                            "modello = FP90;stop;mai\n"
                            "ritardo=\"2 s\"\r"
                            "\r"
                            "rotta riga=1\n"
                            "dopo=1\n";
    EXPECT_EQ(parse(settings), TK_ERR_NO_ASSIGNMENT);
    EXPECT_EQ(phases.seen, "0[1 ][3 porta=A linea=S,A,9600,8,N,1 ][4 modello=FP90 stop ]"
                           "[5 ritardo=2 s ][7 ]");
}

TEST_F(TokenizerFile, LastLineWithoutEndAndUnclosedQuote)
{
    EXPECT_EQ(parse("a=1\nb=2"), 0);
    EXPECT_EQ(phases.seen, "0[1 a=1 ][2 b=2 ]");
    phases = {};
    EXPECT_EQ(parse("a=1\nb=\"2\nc=3\n"), TK_ERR_TEXT_ENDED);
    EXPECT_EQ(phases.seen, "0[1 a=1 ]");
    phases = {};
    EXPECT_EQ(parse(""), 0);
    EXPECT_EQ(phases.seen, "0");
}

TEST_F(TokenizerFile, LinesAcrossBlocksAndLongLines)
{
    std::string long_name(4095, 'x'); // its CR ends the first block, its LF begins the next
    EXPECT_EQ(parse(long_name + "\r\nb=2\n", 8192), 0);
    EXPECT_EQ(phases.seen, "0[1 " + long_name + " ][2 b=2 ]");
    phases = {};
    // Five bytes leave room for abcd; the cut takes the =1 with it, so a bare name remains.
    EXPECT_EQ(parse("abcdefgh=1\nb=2\n", 5), 0); // a line is cut to the buffer
    EXPECT_EQ(phases.seen, "0[1 abcd ][2 b=2 ]");
}

TEST_F(TokenizerFile, MissingFileAndEarlyStop)
{
    FileSpec spec = dir.spec("manca.txt");
    EXPECT_LT(TKParseFile(&spec, 256, record_phase, param_of(&phases)), 0);
    phases = {.before = -3};
    EXPECT_EQ(parse("a=1\n"), -3);
    EXPECT_EQ(phases.seen, "0");
}

TEST(Keywords, MatchAbbreviationsAndSeparators)
{
    std::string_view rest;
    EXPECT_EQ(TKMatchKeyword("Mod", &rest, keyword_ignore_case, {"Comm", "Model"}), 2);
    EXPECT_EQ(rest, "Mod");
    EXPECT_EQ(TKMatchKeyword("mod", &rest, 0, {"Comm", "Model"}), 0);
    EXPECT_EQ(TKMatchKeyword("comm=COM1", &rest, '=' | keyword_ignore_case, {"Comm", "Model"}), 1);
    EXPECT_EQ(rest, "COM1");
    EXPECT_EQ(TKMatchKeyword("Modello", &rest, 0, {"Model"}), 0); // longer than the keyword
    EXPECT_EQ(TKMatchKeyword("=x", &rest, '=', {"Model"}), -1);
    EXPECT_EQ(TKMatchKeyword("", nullptr, 0, {"Model"}), -1);
    // 0xE8 and 0xC8 differ by 0x20, as lower and upper case do in ASCII, so ignoring case reaches
    // past the ASCII letters.
    EXPECT_EQ(TKMatchKeyword("\xE8", nullptr, keyword_ignore_case, {"\xC8RA"}), 1);
}

Result accept_any(SerialLineSpec*, int, std::string_view, Param)
{
    return 0;
}
Result refuse_with_index(SerialLineSpec*, int index, std::string_view, Param)
{
    return 50 + index;
}

TEST(SerialLine, FieldsDefaultsAndRefusals)
{
    SerialLineSpec spec;
    ASSERT_EQ(TKParseSerialLine("S,A,9600,8,N,1", &spec, nullptr, 0), 0);
    EXPECT_EQ((std::vector<int32_t>{spec.kind, spec.port, spec.baud, spec.data_bits, spec.parity,
                                    spec.stop_tenths}),
              (std::vector<int32_t>{'S', 'A', 9600, 8, 'N', 10}));
    // Empty fields become -1, letters are raised to upper case, a stop field of 3 means 15 tenths,
    // and the seventh field is ignored.
    ASSERT_EQ(TKParseSerialLine("s,b,,7,,3,junk", &spec, nullptr, 0), 0);
    EXPECT_EQ((std::vector<int32_t>{spec.kind, spec.port, spec.baud, spec.data_bits, spec.parity,
                                    spec.stop_tenths}),
              (std::vector<int32_t>{'S', 'B', -1, 7, -1, 15}));

    EXPECT_EQ(TKParseSerialLine("S,1", &spec, nullptr, 0), -104);
    EXPECT_EQ(TKParseSerialLine("S,A,96x0", &spec, nullptr, 0), -105);
    EXPECT_EQ(TKParseSerialLine("S,A,99999999999", &spec, nullptr, 0), -105);
    EXPECT_EQ(TKParseSerialLine("X,A,1200,9", &spec, accept_any, 0), 0);
    EXPECT_EQ(spec.baud, 1200);
    EXPECT_EQ(spec.kind, -1);
    // Indexes count from 0, so the refused 9 is field 3 and 50 + 3 comes back; S, A and 1200 never
    // reach the handler.
    EXPECT_EQ(TKParseSerialLine("S,A,1200,9", &spec, refuse_with_index, 0), 53);
}

} // namespace
} // namespace velto
