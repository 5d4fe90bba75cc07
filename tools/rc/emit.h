#pragma once
// Generated C++: a header and a source for every resource source, and one
// pair that gathers the texts of every message and code list for the data
// dictionary.

#include "model.h"

#include <string>
#include <vector>

namespace velto::rc {

struct OutputFile
{
    std::string path; // relative to the output folder
    std::string text;
};

std::vector<OutputFile> emit(const Build& build);

// A C++ string literal of the Windows-1252 bytes of a UTF-8 text.
std::string cp1252_literal(std::string_view utf8);

} // namespace velto::rc
