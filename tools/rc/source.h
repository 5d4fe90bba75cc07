#pragma once
// Resource sources: lines of words and quoted texts whose indentation makes
// blocks. Every kind of declaration is read from this one shape, and every
// complaint goes through one place, as `file:line: message`.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::rc {

struct Where
{
    const std::string* file = nullptr;
    int line = 0;
};

struct Token
{
    std::string text; // a quoted text without its quotes, still UTF-8
    bool quoted = false;
};

// A line with the lines indented under it.
struct Line
{
    Where where;
    int indent = 0;
    std::vector<Token> tokens;
    std::vector<Line> children;

    const std::string& word(size_t i) const { return tokens[i].text; }
    bool has(size_t i) const { return i < tokens.size(); }
};

class Diagnostics
{
public:
    void error(Where where, std::string_view message);
    int errors() const { return errors_; }

private:
    int errors_ = 0;
};

// The words of one line, read from left to right; a declaration's own reader adds its numbers.
class LineWords
{
public:
    LineWords(const Line& line, Diagnostics& diagnostics, size_t from = 0)
        : line_(line), diagnostics_(diagnostics), at_(from)
    {}

    bool done() const { return at_ >= line_.tokens.size(); }
    bool quoted() const { return !done() && line_.tokens[at_].quoted; }
    const std::string& peek() const { return line_.tokens[at_].text; }
    std::string take() { return done() ? std::string() : line_.tokens[at_++].text; }
    // A plain word, never a quoted text that reads the same.
    bool take(std::string_view word)
    {
        if (done() || quoted() || peek() != word)
            return false;
        ++at_;
        return true;
    }
    std::optional<std::string> text()
    {
        if (!quoted())
            return std::nullopt;
        return line_.tokens[at_++].text;
    }
    bool fail(std::string_view expected)
    {
        std::string message = "expected " + std::string(expected);
        message += done() ? " at the end of the line" : ", not '" + peek() + "'";
        diagnostics_.error(line_.where, message);
        return false;
    }

protected:
    const Line& line_;
    Diagnostics& diagnostics_;
    size_t at_;
};

// The top-level lines of one source, each with its block. Tabs in indentation
// and unclosed texts are reported; the lines that can be read are kept.
std::vector<Line> read_blocks(const std::string& text, const std::string* file, Diagnostics& diagnostics);

} // namespace velto::rc
