#pragma once
// The sample's print: an import's outcome list, made up of a few articles or of many,
// through the program's own print protocol and report.

#include <string>

namespace velto::sample {

// The program's layouts, which the print reads.
void register_print_resources();
void print_import_outcome_list();
// The same list of many articles, a print that runs across many idle passes.
void print_long_import_outcome_list();
bool printing();
// Every print goes into this text file in place of asking where.
void print_into(const std::string& path);

} // namespace velto::sample
