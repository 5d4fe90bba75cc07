/*
 * Turns a scenario into steps line by line, checking each verb and its word count against the
 * driver's table before anything runs. Reading stops at the first bad line, but the steps gathered
 * before it stay in the result, so error must be checked first.
 */
#include "tools/drive/script.h"

#include "platform/core/text.h"
#include "tools/drive/driver.h"

#include <fstream>
#include <string_view>

namespace velto::drive {
namespace {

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
        // Seen only where a word would begin: A#1 stays one word, while A #1 ends after A.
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
            // The next character is taken literally, so \n gives a plain n; a backslash ending the
            // line leaves the quote unclosed.
            if (line[at] == '\\' && at + 1 < line.size())
                ++at;
            word += line[at];
        }
        ++at;
        // Pushed even when empty, so "" can serve as a value, as when fill clears a field.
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
        const Driver::StepKind* verb = Driver::kind_of(words.front());
        if (!verb) {
            script.error = where + ": no step is called \"" + words.front() + "\"";
            return script;
        }
        Step step{where, words.front(), {}};
        for (size_t i = 1; i < words.size(); ++i)
            step.words.push_back(utf8_to_cp1252(words[i]));
        // The verb itself is not counted: fill, with limits 2 and 2, needs three words on its
        // line.
        if (step.words.size() < verb->least || step.words.size() > verb->most) {
            script.error = where + ": wrong number of words for " + step.verb;
            return script;
        }
        script.steps.push_back(std::move(step));
    }
    return script;
}

} // namespace velto::drive
