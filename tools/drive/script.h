#pragma once
// Scenario files: one step a line, a verb and its words; a word in double
// quotes may hold blanks (\" and \\ inside). `#` starts a comment outside
// quotes. Files are UTF-8; the words are kept in Windows-1252, as the
// program's own texts are.

#include <string>
#include <vector>

namespace velto::drive {

struct Step
{
    std::string where; // "file:line"
    std::string verb;
    std::vector<std::string> words;
};

struct Script
{
    std::vector<Step> steps;
    std::string error; // "file:line: what", empty when the file was read
};

Script read_script(const std::string& path);

} // namespace velto::drive
