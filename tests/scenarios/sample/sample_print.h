#pragma once
// The sample's one print: an import's outcome list, made up of a few articles,
// through the program's own print protocol and report.

#include <string>

namespace velto::sample {

// The program's layouts, which the print reads.
void register_print_resources();
void print_import_outcome_list();
// Every print goes into this text file in place of asking where.
void print_into(const std::string& path);

} // namespace velto::sample
