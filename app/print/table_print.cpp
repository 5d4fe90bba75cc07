/*
 * Prints a record's notes and the rows of configuration tables, each as one run with a heading and
 * a loop of lines. A table record is read into the list's buffer, formatted through the list's
 * columns and followed by detail lines taken from that same buffer, so nothing may read another
 * record in between. The functions that build lines return plain strings and know nothing of the
 * run. The loops stop at the first line the run refuses and leave the result to its finish. The
 * card windows reach these prints through the function pointers set at registration.
 */
#include "app/print/table_print.h"

#include "app/cards/list_reads.h"
#include "app/cards/list_rows.h"
#include "app/print/print_run.h"
#include "app/print/record_print.h"
#include "app/print/vat_summary_print.h"
#include "app/shell/company.h"
#include "app/shell/dictionary.h"
#include "app/shell/window_openers.h"
#include "platform/core/report.h"
#include "platform/text/format.h"
#include "records/accounting_causal.h"
#include "records/commission_category.h"
#include "records/eu_balance_item.h"
#include "records/payment_terms.h"
#include "records/vat_register_summary.h"
#include "resources/print/print.h"
#include "resources/print/table_prints.h"
#include "ui/forms/form_resources.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velto {

namespace {

constexpr Tag notes_report("DBNO"), read_context("PLRE");
constexpr size_t note_width = 80, formula_piece = 60;
constexpr uint16_t all_rights = 0xF;

// A key the dictionary lacks gives an empty text, so the print goes on with a blank label.
std::string text_of(TextKey key)
{
    return dictionary_text(key).value_or("");
}

// The heading's own fields, after the company's that the run put in.
template <class Heading, class Fill>
void fill_heading(const RecordImage& record, Fill fill)
{
    // A heading record that is absent or shorter than the type is left as it is. The copy out and
    // back keeps the fields that fill does not set, such as those of the company.
    if (!record.data || record.length < sizeof(Heading))
        return;
    Heading heading;
    std::memcpy(&heading, record.data, sizeof heading);
    fill(heading);
    std::memcpy(record.data, &heading, sizeof heading);
}

// ---- Table rows

template <class Record>
std::optional<Record> record_of(ArchiveDesc& table)
{
    // A buffer shorter than the type gives no record, which keeps the copy below from reading past
    // its end.
    if (table.max_master_len < static_cast<int32_t>(sizeof(Record)))
        return std::nullopt;
    Record record;
    std::memcpy(static_cast<void*>(&record), list_record(table), sizeof record);
    return record;
}

std::string column_heads(std::span<const ListColumn> columns)
{
    std::string heads = " ";
    for (const ListColumn& column : columns) {
        // A caption that fills its whole array has no terminating zero, so the length is bounded
        // by the array's size.
        std::string caption(column.caption.data(), strnlen(column.caption.data(), column.caption.size()));
        // The low byte of the format is the column's width: the caption is padded or cut to it. A
        // caption of 4 characters in a column of 6 takes 8 places with the two blanks between
        // columns.
        caption.resize(static_cast<size_t>(column.format & 0xFF), ' ');
        heads += caption + "  ";
    }
    return heads;
}

std::string table_name(const ArchiveDesc& table)
{
    // A table without an entry for its windows is named by its tag.
    const ArchiveWindows* windows = archive_windows_of(table.tag);
    return windows ? std::string(windows->title) : table.tag.text();
}

// A pair with only one account filled still gets its line, with the other column blank. The title
// goes in last, so a causal without accounts yields no lines at all rather than a lone title.
std::vector<std::string> causal_lines(const AccountingCausal& causal)
{
    std::vector<std::string> lines;
    for (const CausalAccountPair& pair : causal.proposed_accounts)
        if (!pair.debit_account.empty() || !pair.credit_account.empty())
            lines.push_back(format_text("%-10s  %-10s", pair.debit_account.str().c_str(),
                                        pair.credit_account.str().c_str()));
    if (!lines.empty())
        lines.insert(lines.begin(), text_of(text::causal_accounts));
    return lines;
}

// The dictionary text serves as the format, so its placeholders must take two strings, the
// discount formula first and the percentage second.
std::vector<std::string> bracket_lines(const CommissionCategory& category)
{
    std::vector<std::string> lines;
    for (const CommissionBracket& bracket : category.brackets)
        if (!bracket.discount_formula.empty())
            lines.push_back(format_text(text_of(text::commission_bracket),
                                        bracket.discount_formula.str().c_str(),
                                        bracket.commission_percentage.text().c_str()));
    return lines;
}

// The formula is cut every 60 characters wherever that falls, even inside a term: 130 characters
// give lines of 60, 60 and 10.
std::vector<std::string> formula_lines(const EuBalanceItem& item)
{
    std::vector<std::string> lines;
    if (item.composition != EuBalanceItem::Composition::by_formula)
        return lines;
    std::string_view formula = item.formula.view();
    for (size_t at = 0; at < formula.size(); at += formula_piece)
        lines.emplace_back(formula.substr(at, formula_piece));
    return lines;
}

// What a table keeps under each record, as lines below its row.
std::vector<std::string> detail_lines(ArchiveDesc& table)
{
    // The tag is what justifies reading the buffer as this type, so each type is tried only for
    // its own table. A table with no branch here, or with records too short for the type, has no
    // lines under its rows.
    if (table.tag == User::tag)
        if (auto user = record_of<User>(table))
            return user_rights_lines(*user);
    if (table.tag == AccountingCausal::tag)
        if (auto causal = record_of<AccountingCausal>(table))
            return causal_lines(*causal);
    if (table.tag == CommissionCategory::tag)
        if (auto category = record_of<CommissionCategory>(table))
            return bracket_lines(*category);
    if (table.tag == PaymentTerms::tag)
        if (auto terms = record_of<PaymentTerms>(table))
            return instalment_lines(*terms);
    if (table.tag == EuBalanceItem::tag)
        if (auto item = record_of<EuBalanceItem>(table))
            return formula_lines(*item);
    return {};
}

// A row that would leave the lines under it to the next page begins that page
// itself, unless they are more than a page holds.
void keep_with_details(PrintRun& run, size_t details)
{
    ReportJob& job = run.job();
    // Without details, with an empty current area or with no layout there is nothing to measure,
    // and the page is left alone.
    if (details == 0 || job.current == Rect{} || !job.layout)
        return;
    // The group is the row's section once and the detail section once per line, measured as a
    // whole; any count but 0 means it still fits on this page.
    std::vector<int32_t> group{static_cast<int32_t>(TableList::sections::row.value)};
    group.insert(group.end(), details, static_cast<int32_t>(TableList::sections::detail.value));
    if (RPCountSectionFits(job, group) != 0)
        return;
    const ReportSection* row = job.layout->find(TableList::sections::row);
    const ReportSection* detail = job.layout->find(TableList::sections::detail);
    if (!row || !detail)
        return;
    int32_t height = row->placed.height() + static_cast<int32_t>(details) * detail->placed.height();
    // A group as tall as the page body would be split on a new page too, so moving it would only
    // waste the rest of this one. With a row of 12 and five details of 10 the height is 62, and
    // the group moves if the body is taller than that.
    if (height < job.layout->body_area.height())
        (void)run.new_page();
}

// A record that cannot be read is reported and printed as a blank row.
bool print_table_row(PrintRun& run, ArchiveDesc& table, int32_t position)
{
    TableListRow row;
    std::vector<std::string> details;
    if (Result read = read_list_record(table, position); failed(read)) {
        (void)report_error(read, read_context, "", 0);
    } else {
        std::span<const unsigned char> record(list_record(table), static_cast<size_t>(table.max_master_len));
        row.text.assign_cut(format_list_row(table.columns, record).text);
        // Taken while the buffer still holds the record just read. After a failed read this is
        // skipped, so no lines of an earlier record appear under the blank row.
        details = detail_lines(table);
    }
    // Decided before the row is printed, since a row already on the page cannot be moved to the
    // next.
    keep_with_details(run, details.size());
    if (!run.print(TableList::sections::row, row))
        return false;
    for (const std::string& line : details) {
        TableListDetail detail;
        detail.text.assign_cut(line);
        if (!run.print(TableList::sections::detail, detail))
            return false;
    }
    return true;
}

// ---- Rights

std::string archive_rights(uint16_t rights)
{
    // Only the low four bits count here; higher ones neither add to the text nor prevent the short
    // form.
    if ((rights & all_rights) == all_rights)
        return text_of(text::all_rights);
    // The order of the words is the order of the bits, from bit 0 for adding to bit 3 for
    // deleting. Rights of 6 give the words for viewing and modifying, with a blank between them.
    const TextKey words[] = {text::right_add, text::right_view, text::right_modify, text::right_delete};
    std::string joined;
    for (size_t bit = 0; bit < 4; ++bit)
        if (rights & (1u << bit))
            joined += (joined.empty() ? "" : " ") + text_of(words[bit]);
    return joined;
}

// A tag that names an archive shows up to four rights; any other is taken as a command, for which
// only bit 0 matters. An entry that grants nothing returns an empty string, which
// user_rights_lines drops.
std::string right_line(Tag tag, uint16_t rights)
{
    bool archive = get_archive_desc(tag) != nullptr;
    std::string name = archive ? dictionary_text({Tag("VARS"), tag.value}).value_or("")
                               : dictionary_text({text::commands, tag.value}).value_or("");
    std::string shown = archive ? archive_rights(rights) : (rights & 1) ? text_of(text::enabled) : "";
    if (shown.empty())
        return {};
    std::string line = tag.text() + " " + name;
    // Pads or cuts tag and name to 48 characters, so the rights start in the same column on each
    // line.
    line.resize(48, ' ');
    return line + shown;
}

} // namespace

// A line for each instalment that has its own days (custom due dates) or its own share of the amount.
std::vector<std::string> instalment_lines(const PaymentTerms& terms)
{
    constexpr uint16_t first_split_by_percentages = 6;
    bool own_days = terms.interval_kind == PaymentTerms::IntervalKind::custom;
    bool own_shares = terms.split_kind >= first_split_by_percentages;
    // The count is raised to 1 before the cast, because a negative one would become a huge
    // unsigned number. It is then capped at the size of the days array, which bounds the indexing
    // below.
    size_t count = std::clamp<size_t>(static_cast<size_t>(std::max<int16_t>(terms.installment_count, 1)), 1,
                                      terms.days.size());
    std::vector<std::string> lines;
    for (size_t i = 0; i < count && (own_days || own_shares); ++i) {
        std::string line = format_text(text_of(text::installment), static_cast<long>(i + 1));
        if (own_days && terms.days[i] != 0)
            line += " " + format_text(text_of(text::installment_days), static_cast<long>(terms.days[i]));
        if (own_shares && !terms.percentages[i].is_zero())
            line += " " + format_text(text_of(text::installment_share), terms.percentages[i].text().c_str());
        // A line no longer than its bare label gained neither days nor share and is left out. The
        // numbers are not closed up: if the second of three is dropped, the others still read 1
        // and 3.
        if (line.size() > format_text(text_of(text::installment), static_cast<long>(i + 1)).size())
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> note_lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // The line feed of a CR LF pair belongs to the break already made, so the pair ends one
        // line and not two. A line feed on its own is a break like any other.
        if (c == '\n' && i > 0 && text[i - 1] == '\r')
            continue;
        if (c == '\r' || c == '\n') {
            // An empty line is stored too, which keeps blank lines between paragraphs.
            lines.push_back(std::exchange(line, {}));
            continue;
        }
        if (line.size() == note_width) {
            // Reached when an 81st character arrives. If it is a blank, all 80 go out and the
            // blank is dropped. Otherwise, with the last blank at index 75, the first 75
            // characters go out and the 4 after the blank begin the next line. With no blank at
            // all, rfind's npos exceeds the width, so the whole line goes out and nothing is
            // carried over.
            size_t blank = c == ' ' ? note_width : line.rfind(' ');
            lines.push_back(line.substr(0, blank));
            line = blank < note_width ? line.substr(blank + 1) : std::string();
            if (c == ' ')
                continue;
        }
        line += c;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

Result print_notes(const NotesToPrint& notes)
{
    // Split before the run is opened, because the run is told the number of lines at its start.
    std::vector<std::string> lines = note_lines(notes.text);
    PrintRun run({.busy = notes_report,
                  .report = notes_report,
                  .layout = NotesPrint::id,
                  .count = static_cast<int32_t>(lines.size())});
    if (!run)
        return run.result();
    fill_heading<NotesPrintHeading>(run.heading(NotesPrint::sections::heading),
                                    [&](NotesPrintHeading& heading) {
                                        heading.archive_name.assign_cut(notes.archive_name);
                                        heading.code.assign_cut(notes.code);
                                        heading.second_code.assign_cut(notes.second_code);
                                        heading.description.assign_cut(notes.description);
                                    });
    int32_t position = 0;
    for (const std::string& text : lines) {
        run.step(++position);
        NotesPrintLine line;
        line.text.assign_cut(text);
        if (!run.print(NotesPrint::sections::line, line))
            break;
    }
    return run.finish();
}

std::vector<std::string> user_rights_lines(const User& user)
{
    std::vector<std::string> lines;
    bool all = true;
    const auto tags = get_member(user, &User::right_tags);
    const auto words = get_member(user, &User::rights);
    // The first zero tag ends the list, and entries after it are not looked at. A list with no
    // tags leaves the flag true.
    for (size_t i = 0; i < tags.size() && tags[i] != 0; ++i)
        all = all && (words[i] & all_rights) == all_rights;
    if (all)
        return {text_of(text::all_rights)};
    for (size_t i = 0; i < tags.size() && tags[i] != 0; ++i)
        if (std::string line = right_line(Tag(static_cast<uint32_t>(tags[i])), words[i]); !line.empty())
            lines.push_back(line);
    return lines;
}

Result print_table(ArchiveDesc& table)
{
    // This table opens a run of its own with another layout, so it branches off before a run is
    // opened here.
    if (table.tag == VatRegisterSummary::tag)
        return print_vat_summary_table(table);
    PrintRun run(
        {.busy = table.tag, .report = table.tag, .layout = TableList::id, .count = table.list_count});
    if (!run)
        return run.result();
    fill_heading<TableListHeading>(run.heading(TableList::sections::heading), [&](TableListHeading& heading) {
        heading.table_name.assign_cut(table_name(table));
        heading.heads.assign_cut(column_heads(table.columns));
    });
    // List positions count from 1, so the last one is list_count itself.
    for (int32_t position = 1; position <= table.list_count; ++position) {
        run.step(position);
        if (!print_table_row(run, table, position))
            break;
    }
    return run.finish();
}

void register_table_prints()
{
    card_prints().print_table = print_table;
    card_prints().print_notes = print_notes;
    card_prints().print_company_record = print_company_record;
}

} // namespace velto
