#include "tools/drive/script.h"

#include "platform/core/text.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

namespace velto::drive {
namespace {

struct Verb
{
    std::string_view name;
    size_t least = 0, most = 0; // words
};

constexpr std::array verbs = {
    Verb{"today", 1, 1},         Verb{"archive", 1, 1},      Verb{"menu", 1, 1},
    Verb{"press", 1, 1},         Verb{"fill", 2, 2},         Verb{"choose", 2, 2},
    Verb{"key", 1, 1},           Verb{"type", 1, 1},         Verb{"hold", 1, 1},
    Verb{"release", 0, 0},       Verb{"expect", 2, 2},       Verb{"expect-message", 1, 1},
    Verb{"expect-print", 1, 1},  Verb{"expect-title", 1, 1}, Verb{"expect-windows", 1, 1},
    Verb{"expect-figure", 2, 3}, Verb{"row", 1, 1},          Verb{"expect-row", 2, 2},
    Verb{"expect-rows", 1, 1},   Verb{"file", 1, 1},         Verb{"answer", 1, 1},
    Verb{"close", 0, 0},         Verb{"restart", 0, 0},      Verb{"dump", 0, 0},
    Verb{"shot", 1, 1},          Verb{"click", 1, 1},        Verb{"expect-caret", 1, 1},
    Verb{"expect-hidden", 1, 1},
};

const Verb* find_verb(std::string_view name)
{
    auto found = std::find_if(verbs.begin(), verbs.end(), [&](const Verb& v) { return v.name == name; });
    return found == verbs.end() ? nullptr : &*found;
}

// Splits a line into words; false on an unclosed quote.
bool split(std::string_view line, std::vector<std::string>* words)
{
    size_t at = 0;
    while (at < line.size()) {
        char c = line[at];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++at;
            continue;
        }
        if (c == '#')
            break;
        std::string word;
        if (c != '"') {
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
                word += line[at++];
            words->push_back(word);
            continue;
        }
        for (++at;; ++at) {
            if (at >= line.size())
                return false;
            if (line[at] == '"')
                break;
            if (line[at] == '\\' && at + 1 < line.size())
                ++at;
            word += line[at];
        }
        ++at;
        words->push_back(word);
    }
    return true;
}

} // namespace

Script read_script(const std::string& path)
{
    Script script;
    std::ifstream in(path);
    if (!in) {
        script.error = path + ": cannot be read";
        return script;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string where = path + ":" + std::to_string(number);
        std::vector<std::string> words;
        if (!split(line, &words)) {
            script.error = where + ": a quote is not closed";
            return script;
        }
        if (words.empty())
            continue;
        const Verb* verb = find_verb(words.front());
        if (!verb) {
            script.error = where + ": no step is called \"" + words.front() + "\"";
            return script;
        }
        Step step{where, words.front(), {}};
        for (size_t i = 1; i < words.size(); ++i)
            step.words.push_back(utf8_to_cp1252(words[i]));
        if (step.words.size() < verb->least || step.words.size() > verb->most) {
            script.error = where + ": wrong number of words for " + step.verb;
            return script;
        }
        script.steps.push_back(std::move(step));
    }
    return script;
}

} // namespace velto::drive
