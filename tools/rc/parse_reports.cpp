// Reading report layouts:
//
//     report 3001 MovementList "Elenco movimenti" columns 80 lines 66 [landscape]
//         heading
//         section rows ROWS body of Movement
//             line date, description, amount
//             compute G0 += amount
//         section totals TOTS
//             total  amount  "Totale"
//             line "Totale generale" at 40, total
//             compute total = G0
#include "model_reports.h"

namespace velto::rc {

namespace {

// Adds one reader to the shared word cursor. Where a number is optional or bounded, the caller
// tests the result itself, since the smallest and largest values allowed differ from word to word.
class Cursor : public LineWords
{
public:
    using LineWords::LineWords;

    // Reads a whole number from 0 to 0x7FFFFFFF. On the end of the line, a quoted word, a word
    // that is no number or a value out of range, the cursor stays where it was, so the caller's
    // fail() still finds that word as the current one.
    std::optional<int> number()
    {
        std::optional<int64_t> value = done() || quoted() ? std::nullopt : number_of(peek());
        if (!value || *value < 0 || *value > 0x7FFFFFFF)
            return std::nullopt;
        ++at_;
        return static_cast<int>(*value);
    }
};

// Maps the five reserved words to their kind. Each of them also looks like a field name, so
// read_line has to ask here before it tests is_lower_name.
std::optional<ReportCell::Kind> keyword_kind(std::string_view word)
{
    using enum ReportCell::Kind;
    if (word == "page")
        return page;
    if (word == "date")
        return date;
    if (word == "time")
        return time;
    if (word == "rule")
        return rule;
    if (word == "barcode")
        return barcode;
    return std::nullopt;
}

// `cell [width N] [at N] [right] [zero] [lines N]`, cells one after another.
ReportLineSource read_line(const Line& line, Diagnostics& diagnostics)
{
    ReportLineSource out{line.where, {}};
    // Starts at word 1, after the word `line` itself.
    Cursor words(line, diagnostics, 1);
    while (!words.done()) {
        ReportCell cell{line.where};
        // The quotes are tested before the keywords: "page" in quotes is a text to print, page
        // without them is the page cell.
        if (words.quoted()) {
            cell.kind = ReportCell::Kind::text;
            cell.name = words.take();
        } else if (std::optional<ReportCell::Kind> kind = keyword_kind(words.peek())) {
            cell.kind = *kind;
            cell.name = words.take(); // a field of that name, if the section has one, takes its place
        } else if (is_lower_name(words.peek())) {
            // The kind is left at ReportCell's own default here; the name is looked up later, not
            // while the line is read.
            cell.name = words.take();
        } else {
            words.fail("a field, a text in double quotes, page, date, time, rule or barcode");
            return out;
        }
        // Options come in any order, and a repeated one overrides the earlier. The first word that
        // is no option ends the cell and begins the next: `total width 12 right "EUR"` gives a
        // cell total, 12 wide and right-aligned, then a text cell.
        while (true) {
            if (words.take("width")) {
                std::optional<int> n = words.number();
                // The comma operator reports the error and then returns the cells finished so far;
                // the cell being read is dropped, as it is for a bad column or height.
                if (!n || *n < 1 || *n > 255)
                    return words.fail("a width of 1 to 255 characters"), out;
                cell.width = *n;
            } else if (words.take("at")) {
                std::optional<int> n = words.number();
                if (!n || *n < 1)
                    return words.fail("a column from 1"), out;
                cell.at = *n;
            } else if (words.take("right")) {
                cell.right = true;
            } else if (words.take("zero")) {
                cell.zero = true;
            } else if (words.take("lines")) {
                std::optional<int> n = words.number();
                if (!n || *n < 1 || *n > 20)
                    return words.fail("a height of 1 to 20 lines"), out;
                cell.lines = *n;
            } else {
                break;
            }
        }
        out.cells.push_back(std::move(cell));
    }
    // Reached when every word was read without an error, so a line that failed above does not get
    // this second message.
    if (out.cells.empty())
        diagnostics.error(line.where, "the line has no cells");
    return out;
}

// The section's own fields make a record of their own, read as any record is.
const Record* own_record(const Line& head, const std::string& name, std::vector<Line> fields,
                         const std::string& unit, Build& build, Diagnostics& diagnostics)
{
    // Builds the line `record <name> headerless` in memory, with the section's fields as its
    // children, and has parse_unit read it like a source line. Headerless matters: the fields then
    // start at offset 0 instead of after the record header.
    Line record{head.where, 0, {{"record"}, {name}, {"headerless"}}, std::move(fields)};
    size_t before = build.records.size();
    parse_unit({record}, unit, build, diagnostics);
    // The count taken before the call tells whether parse_unit added a record; without it, a
    // failed parse would hand back some earlier, unrelated record. The pointer is to the record,
    // not to its place in the vector, so it outlives later growth; build.records keeps the
    // ownership.
    return build.records.size() > before ? build.records.back().get() : nullptr;
}

// Sorts the children into printed lines, computes and fields. The fields parameter carries
// declarations that come before the section's own: none for a plain section, the firm for the
// heading.
void read_section_body(const Line& line, ReportSectionSource& section, const ReportSource& report,
                       Build& build, Diagnostics& diagnostics, std::vector<Line> fields)
{
    for (const Line& child : line.children) {
        if (child.word(0) == "line" && !child.tokens[0].quoted) {
            section.lines.push_back(read_line(child, diagnostics));
        } else if (child.word(0) == "compute" && !child.tokens[0].quoted) {
            std::string text;
            // Joins the words after `compute` with single spaces, so `compute G0 += amount` keeps
            // the text "G0 += amount". It is compiled later, when the fields it names are known.
            for (size_t i = 1; i < child.tokens.size(); ++i)
                text += (i > 1 ? " " : "") + child.tokens[i].text;
            section.computes.push_back({child.where, text, {}});
        } else {
            // Any other word is taken for a field declaration, so a misspelt `line` is left to the
            // record parser to judge.
            fields.push_back(child);
        }
    }
    // A section either prints a stored record or has a record of its own. The record's name joins
    // report and section: section rows of MovementList gives MovementListRows, so two sections of
    // one name also collide as types in resolve.
    if (!fields.empty() && !section.of.empty())
        diagnostics.error(line.where, "a section of a record declares no fields of its own");
    else if (!fields.empty())
        section.record = own_record(line, report.name + camel_case(section.name), std::move(fields),
                                    report.unit, build, diagnostics);
}

std::optional<SectionRole> role_of(std::string_view word)
{
    if (word == "header")
        return SectionRole::header;
    if (word == "footer")
        return SectionRole::footer;
    if (word == "body")
        return SectionRole::body;
    return std::nullopt;
}

// `section name TAG [header|footer|body] [of Record] [bold] [export]`
void read_section(const Line& line, ReportSource& report, Build& build, Diagnostics& diagnostics)
{
    ReportSectionSource section{line.where};
    Cursor words(line, diagnostics, 1);
    section.name = words.take();
    // An error in the head returns before the body is read: the section is not added, and nothing
    // under it is parsed.
    if (!is_lower_name(section.name))
        return (void)diagnostics.error(line.where, "expected the section's name in lower case");
    section.tag = words.take();
    if (!is_tag(section.tag))
        return (void)diagnostics.error(line.where, "expected the section's four-character tag");
    // These words come in any order; when a role is given twice, the last one holds.
    while (!words.done()) {
        if (std::optional<SectionRole> role = role_of(words.peek()))
            section.role = *role, words.take();
        else if (words.take("of"))
            section.of = words.take();
        else if (words.take("bold"))
            section.bold = true;
        else if (words.take("export"))
            section.exported = true;
        else
            return (void)words.fail("header, footer, body, of, bold or export");
    }
    // The body comes after the options because it needs section.of to decide whether own fields
    // are allowed.
    read_section_body(line, section, report, build, diagnostics, {});
    report.sections.push_back(std::move(section));
}

// The standard heading: the firm and the date, the title and the page, then the body's column heads.
void read_heading(const Line& line, ReportSource& report, Build& build, Diagnostics& diagnostics)
{
    ReportSectionSource section{line.where, "heading", "HEAD", SectionRole::header};
    section.heading = true;
    // Stands for the source line `firm text 60 "Ditta"`; the true marks the last word as quoted.
    // It is passed in first, so the firm precedes any field declared under the heading.
    Line firm{line.where, 0, {{"firm"}, {"text"}, {"60"}, {"Ditta", true}}, {}};
    read_section_body(line, section, report, build, diagnostics, {firm});
    report.sections.push_back(std::move(section));
}

void read_report(const Line& line, const std::string& unit, Build& build, Diagnostics& diagnostics)
{
    auto report = std::make_unique<ReportSource>();
    report->where = line.where;
    report->unit = unit;
    Cursor words(line, diagnostics, 1);
    std::optional<int> number = words.number();
    // Numbers run from 1 to 0xFFFFFF, that is 16777215.
    if (!number || *number < 1 || *number > 0xFFFFFF)
        return (void)words.fail("the report's number");
    report->number = *number;
    report->name = words.take();
    if (report->name.empty() || report->name[0] < 'A' || report->name[0] > 'Z')
        return (void)diagnostics.error(line.where, "expected the report's name in CamelCase");
    if (!words.quoted())
        return (void)words.fail("the report's title in double quotes");
    report->title = words.take();
    while (!words.done()) {
        if (words.take("landscape")) {
            report->landscape = true;
            continue;
        }
        // At most one of the two words is consumed: `lines` is tried only when `columns` did not
        // match. The flag then selects which member takes the number, and both share the range 10
        // to 255.
        bool columns = words.take("columns");
        if (!columns && !words.take("lines"))
            return (void)words.fail("columns, lines or landscape");
        std::optional<int> n = words.number();
        if (!n || *n < 10 || *n > 255)
            return (void)words.fail("a number of 10 to 255");
        (columns ? report->columns : report->lines) = *n;
    }
    // A child of another sort is reported and skipped, so one run shows the errors of the sections
    // after it too.
    for (const Line& child : line.children) {
        if (child.word(0) == "heading")
            read_heading(child, *report, build, diagnostics);
        else if (child.word(0) == "section")
            read_section(child, *report, build, diagnostics);
        else
            diagnostics.error(child.where, "a report holds a heading and sections");
    }
    if (report->sections.empty())
        diagnostics.error(line.where, "the report has no sections");
    // The list is made with the first report, so build.reports stays null when the sources hold
    // none; code that reads it must allow for that.
    if (!build.reports)
        build.reports = std::make_shared<Reports>();
    build.reports->reports.push_back(std::move(report));
}

} // namespace

// True means that the line was a report declaration, even if it had errors, which are in the
// diagnostics; false leaves the line to another reader. A quoted "report" is not claimed.
bool parse_report_declaration(const Line& line, const std::string& unit, Build& build,
                              Diagnostics& diagnostics)
{
    if (line.word(0) != "report" || line.tokens[0].quoted)
        return false;
    read_report(line, unit, build, diagnostics);
    return true;
}

} // namespace velto::rc
