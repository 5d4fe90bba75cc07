#pragma once
// Resource sources: lines of words and quoted texts whose indentation makes
// blocks. Every kind of declaration is read from this one shape, and every
// complaint goes through one place, as `file:line: message`.

#include <cstddef>
#include <memory>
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

// The top-level lines of one source, each with its block. Tabs in indentation
// and unclosed texts are reported; the lines that can be read are kept.
std::vector<Line> read_blocks(const std::string& text, const std::string* file, Diagnostics& diagnostics);

} // namespace velto::rc
