/*
 * Parses a table's text in one pass: the text is cut into lines, each line into words, and a
 * reader that remembers the current columns or open record block turns the words into rows of
 * cells. A line it cannot use is reported and passed over, so one pass gathers the problems of the
 * whole file. Values stay text; whether a field exists is not asked here.
 */
#include "database/starter/starter_text.h"

#include <optional>

namespace velto::db::starter {

namespace {

// The quotes are dropped from the text, so the flag alone tells a quoted "-", which is a value,
// from a bare one, which leaves the field out.
struct Word
{
    std::string text;
    bool quoted = false;
};

// The words of one line, or the reason it has none that make sense.
struct Words
{
    std::vector<Word> words;
    std::optional<std::string> error;
};

bool is_blank(char c)
{
    // Counting the carriage return as blank keeps it off the last word when lines end in CR LF.
    return c == ' ' || c == '\t' || c == '\r';
}

Words split_words(std::string_view line)
{
    Words out;
    size_t at = 0;
    while (at < line.size()) {
        if (is_blank(line[at])) {
            ++at;
            continue;
        }
        // Tested only where a word begins: a#b stays one word, while a #b ends after a.
        if (line[at] == '#')
            break;
        if (line[at] == '"') {
            // There is no escape, so a quoted text cannot hold a quote itself.
            size_t end = line.find('"', at + 1);
            if (end == std::string_view::npos) {
                out.error = "a text is not closed by \"";
                return out;
            }
            out.words.push_back({std::string(line.substr(at + 1, end - at - 1)), true});
            at = end + 1;
            continue;
        }
        size_t end = at;
        // A quote also ends a bare word: ab"c d" gives ab and then c d.
        while (end < line.size() && !is_blank(line[end]) && line[end] != '"')
            ++end;
        out.words.push_back({std::string(line.substr(at, end - at)), false});
        at = end;
    }
    return out;
}

bool is_keyword(const Words& words, std::string_view keyword)
{
    return !words.words.empty() && !words.words[0].quoted && words.words[0].text == keyword;
}

// A block stays open over empty and comment lines until a columns line closes it or another record
// line starts the next.
class Reader
{
public:
    explicit Reader(std::string_view file) : file_(file) {}

    void take(int line, const Words& words)
    {
        if (words.error)
            return fail(line, *words.error);
        if (words.words.empty())
            return;
        if (is_keyword(words, "columns"))
            return take_columns(line, words);
        if (is_keyword(words, "record"))
            return take_block_start(line, words);
        if (in_block_)
            return take_block_field(line, words);
        take_row(line, words);
    }
    Parsed result() { return std::move(parsed_); }

private:
    void fail(int line, std::string message)
    {
        parsed_.problems.push_back({file_, line, std::move(message)});
    }

    void take_columns(int line, const Words& words)
    {
        columns_.clear();
        columns_line_ = line;
        in_block_ = false;
        for (size_t i = 1; i < words.words.size(); ++i)
            columns_.push_back(words.words[i].text);
        if (columns_.empty())
            fail(line, "columns names no column");
    }
    void take_block_start(int line, const Words& words)
    {
        if (words.words.size() != 1)
            return fail(line, "record stands alone on its line; its fields follow, one a line");
        in_block_ = true;
        // The row is added at once, so a block without fields still yields a record, and
        // take_block_field has a last row to fill.
        parsed_.rows.push_back({line, {}});
    }
    void take_block_field(int line, const Words& words)
    {
        if (words.words.size() != 2 || words.words[0].quoted)
            return fail(line, "a field of a record is a name and one value");
        if (words.words[1].quoted || words.words[1].text != "-")
            parsed_.rows.back().cells.push_back({words.words[0].text, words.words[1].text, line, line});
    }
    void take_row(int line, const Words& words)
    {
        if (columns_.empty())
            return fail(line, "a record before any columns line");
        // Counts must match exactly, so a field left out needs its "-": three words under four
        // columns are refused, not shifted.
        if (words.words.size() != columns_.size())
            return fail(line, std::to_string(words.words.size()) + " values for " +
                                  std::to_string(columns_.size()) + " columns");
        Row row{line, {}};
        for (size_t i = 0; i < columns_.size(); ++i)
            if (words.words[i].quoted || words.words[i].text != "-")
                row.cells.push_back({columns_[i], words.words[i].text, columns_line_, line});
        parsed_.rows.push_back(std::move(row));
    }

    std::string file_;
    std::vector<std::string> columns_;
    int columns_line_ = 0;
    bool in_block_ = false;
    Parsed parsed_;
};

} // namespace

Parsed parse_table_text(std::string_view file, std::string_view text)
{
    Reader reader(file);
    int line = 0;
    // Empty lines are counted too, keeping numbers true to the file; a last line without a newline
    // is still read.
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view current = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        reader.take(++line, split_words(current));
    }
    return reader.result();
}

} // namespace velto::db::starter
