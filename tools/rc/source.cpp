#include "source.h"

#include <iostream>

namespace velto::rc {

void Diagnostics::error(Where where, std::string_view message)
{
    std::cerr << (where.file ? *where.file : std::string("?")) << ':' << where.line << ": " << message
              << '\n';
    ++errors_;
}

namespace {

// Words end at blanks and commas; `#` outside a text starts a comment.
bool split_line(std::string_view text, Where where, std::vector<Token>& tokens, Diagnostics& diagnostics)
{
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == ',' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos) {
                diagnostics.error(where, "a text is not closed with \"");
                return false;
            }
            tokens.push_back({std::string(text.substr(i + 1, end - i - 1)), true});
            i = end + 1;
        } else {
            size_t end = text.find_first_of(" ,#\"\r", i);
            if (end == std::string_view::npos)
                end = text.size();
            tokens.push_back({std::string(text.substr(i, end - i)), false});
            i = end;
        }
    }
    return true;
}

// Puts `line` under the last open line that is indented less.
void attach(std::vector<Line>& roots, std::vector<Line*>& open, Line line)
{
    while (!open.empty() && open.back()->indent >= line.indent)
        open.pop_back();
    std::vector<Line>& siblings = open.empty() ? roots : open.back()->children;
    siblings.push_back(std::move(line));
    open.push_back(&siblings.back());
}

} // namespace

std::vector<Line> read_blocks(const std::string& text, const std::string* file, Diagnostics& diagnostics)
{
    std::vector<Line> roots;
    std::vector<Line*> open;
    size_t start = 0;
    for (int number = 1; start <= text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view raw(text.data() + start, end - start);
        start = end + 1;
        Line line{{file, number}};
        size_t indent = raw.find_first_not_of(' ');
        if (indent == std::string_view::npos)
            continue;
        if (raw[indent] == '\t') {
            diagnostics.error(line.where, "indent with blanks, not tabs");
            continue;
        }
        line.indent = static_cast<int>(indent);
        if (!split_line(raw.substr(indent), line.where, line.tokens, diagnostics) || line.tokens.empty())
            continue;
        attach(roots, open, std::move(line));
    }
    return roots;
}

} // namespace velto::rc
