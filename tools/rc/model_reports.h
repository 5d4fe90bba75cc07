#pragma once
// Report layouts as the sources declare them: sections of lines and columns,
// drawn on pages and played on character printers from the same description.

#include "model.h"

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace velto::rc {

struct ReportCell
{
    Where where;
    enum class Kind
    {
        field,
        text,
        page,
        date,
        time,
        rule,
        barcode, // the printed record's code as bars, drawn by the program
    } kind = Kind::field;
    std::string name; // a field, or the constant text (UTF-8)
    int width = 0;    // 0: the field's own
    int at = 0;       // 1-based column; 0 follows the cell before
    bool right = false;
    bool zero = false; // a number of 0 prints as 0, not as a blank
    int lines = 1;     // a bar code's height
    // Resolved:
    int column = 1;
    int field_number = 0; // 1-based, in the section's descriptors
    uint32_t format = 0;
    uint32_t rule = 0; // a code's look-up in the pool
    std::string caption;
};

struct ReportLineSource
{
    Where where;
    std::vector<ReportCell> cells;
};

struct ReportCompute
{
    Where where;
    std::string text; // `target = expression` or `target += expression`
    std::string code; // compiled
};

enum class SectionRole
{
    none,
    header,
    footer,
    body,
};

struct ReportSectionSource
{
    Where where;
    std::string name; // snake case
    std::string tag;
    SectionRole role = SectionRole::none;
    std::string of; // the record whose fields it prints
    bool bold = false;
    bool heading = false; // the standard heading
    bool exported = false;
    std::vector<ReportLineSource> lines;
    std::vector<ReportCompute> computes;
    const Record* record = nullptr; // `of`, or its own fields
};

struct ReportSource
{
    Where where;
    std::string unit;
    int number = 0;
    std::string name; // CamelCase
    std::string title;
    int columns = 80;
    int lines = 66;
    bool landscape = false; // the page turned: a sheet wider than tall
    std::vector<ReportSectionSource> sections;
};

struct Reports
{
    std::vector<std::unique_ptr<ReportSource>> reports;
};

// Page geometry: one column and one line in points.
inline constexpr int report_column_points = 6;
inline constexpr int report_line_points = 12;

bool parse_report_declaration(const Line& line, const std::string& unit, Build& build,
                              Diagnostics& diagnostics);
// Checks the reports against the records, compiles their expressions and adds
// their 'prla' and 'prmd' resources to the build's blobs.
void compile_reports(Build& build, Diagnostics& diagnostics);
void emit_reports(const Build& build, const std::string& unit, std::ostream& header,
                  std::set<std::string>& includes);
// A field of a section's record as items and expressions name it.
struct ReportField
{
    const Field* field = nullptr;
    int number = 0;   // 1-based position of its descriptor
    uint32_t key = 0; // its tag, or its number when it has none
    uint16_t type_word = 0;
};
std::optional<ReportField> report_field(const Build& build, const Record& record, std::string_view name);

// Compiles `target = expression` (or `+=`) for the evaluator; empty after an error.
std::string compile_report_expression(const Build& build, const ReportSource& report,
                                      const ReportSectionSource& section, const ReportCompute& compute,
                                      Diagnostics& diagnostics);

} // namespace velto::rc
