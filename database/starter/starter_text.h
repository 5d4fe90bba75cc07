#pragma once
// The text form of the starter tables: one file a table, read line by line.
//
//     # Aliquote IVA
//     columns  code  description                rate  vat_list_kind
//              22    "Aliquota ordinaria 22%"   22    taxable
//
//     record                       # or one record, a field a line
//         sales_vat_account  05.02.001
//
// Words are parted by blanks; a text with blanks is quoted; "-" leaves the
// field as a new record has it; "#" begins a comment, so a value that begins
// with it is quoted.

#include <string>
#include <string_view>
#include <vector>

namespace velto::db::starter {

// What is wrong, and where.
struct Problem
{
    std::string file;
    int line = 0;
    std::string message;

    std::string text() const { return file + ":" + std::to_string(line) + ": " + message; }
};

struct Cell
{
    std::string column;
    std::string value;   // UTF-8, as written
    int column_line = 0; // where the column is named
    int line = 0;        // where the value is written
};

struct Row
{
    int line = 0;
    std::vector<Cell> cells;
};

struct Parsed
{
    std::vector<Row> rows;
    std::vector<Problem> problems;
};

Parsed parse_table_text(std::string_view file, std::string_view text);

} // namespace velto::db::starter
