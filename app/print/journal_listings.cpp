/*
 * Prints the activity journal and the internal error log, one command for each. Both open a
 * PrintRun and hand it to print_log, which prints the heading, scans the log and passes each
 * record to a callback that fills and prints its row. A callback that answers false stops the
 * scan, and the run's own result is what the command returns.
 */
#include "app/print/journal_listings.h"

#include "app/print/print_run.h"
#include "app/shell/commands.h"
#include "app/shell/counters.h"
#include "app/shell/dictionary.h"
#include "database/db.h"
#include "platform/core/report.h"
#include "platform/numbers/format.h"
#include "records/activity_log.h"
#include "resources/print/journals.h"
#include "resources/print/print.h"

#include <algorithm>

namespace velto {

namespace {

constexpr Tag journal_report("JOUR"), error_log_report("PRIE");
constexpr int32_t card_added = 1, card_updated = 2;

std::string text_of(TextKey key)
{
    return dictionary_text(key).value_or("");
}

// A card the server journalled, or an operation by its tag and, when it has one, its name.
std::string operation_of(const ActivityEntry& entry)
{
    // In a card entry the first value tells the change: 1 added, 2 updated, and any other value
    // reads as deleted.
    if (!entry.card_archive.empty()) {
        TextKey change = entry.first_value == card_added     ? text::card_added
                         : entry.first_value == card_updated ? text::card_updated
                                                             : text::card_deleted;
        return text_of(change) + " " + entry.card_archive.str();
    }
    // The operation's tag doubles as the key of its name among the command texts; with no name
    // found the tag stands alone.
    std::string operation = entry.context.str();
    std::string name = text_of({text::commands, Tag::from_text(operation).value});
    return name.empty() ? operation : operation + " " + name;
}

std::string details_of(const ActivityEntry& entry)
{
    if (!entry.card_archive.empty())
        return format("{} {}", text_of(text::record_number), entry.record_id);
    std::string details = entry.text.str();
    // Values 3 and 0 with the text "abc" give "3 / 0  abc"; when both are 0 the text stands alone.
    if (entry.first_value != 0 || entry.second_value != 0)
        details = format("{} / {}  {}", entry.first_value, entry.second_value, details);
    return details;
}

ActivityListRow activity_row(const ActivityEntry& entry)
{
    ActivityListRow row;
    row.day = entry.day;
    row.at_time = entry.time;
    row.company = static_cast<int16_t>(entry.company);
    row.user = static_cast<int16_t>(entry.user);
    row.operation.assign_cut(operation_of(entry));
    row.result = entry.result;
    row.details.assign_cut(details_of(entry));
    return row;
}

ErrorListRow error_row(const InternalError& error)
{
    ErrorListRow row;
    row.day = error.day;
    row.at_time = error.time;
    row.user = static_cast<int16_t>(error.user);
    row.context.assign_cut(error.context.view());
    row.code = error.code;
    row.second_code = error.second_code;
    std::string_view text = error.text.view();
    // A text of 75 characters is split into 60 and 15. The size test on the second part is needed
    // because substr throws when its start lies past the end of the text.
    row.text_1.assign_cut(text.substr(0, std::min<size_t>(text.size(), 60)));
    row.text_2.assign_cut(text.size() > 60 ? text.substr(60) : std::string_view());
    return row;
}

// For the progress only: a log kept for every company has no count of the company's.
int32_t log_length(Tag log)
{
    // A negative count becomes 0, so the run is not given a length below zero.
    return std::max(get_record_count(log), 0);
}

// Every line of the log in the order written; `print_line` answers false to stop.
// An empty log says so, so that its page is not blank.
template <typename Entry, typename PrintLine>
Result print_log(PrintRun& run, Tag empty, PrintLine print_line)
{
    (void)run.heading(static_cast<int32_t>(Tag("HEAD").value));
    int32_t position = 0;
    auto lines = db::scan<Entry>(1);
    for (const Entry& entry : lines.records()) {
        run.step(++position);
        if (!print_line(entry))
            return run.finish();
    }
    // The error is tested before the position, otherwise a log that failed at its first record
    // would be printed as an empty one. Lines printed before the failure stay, and the run is
    // still finished.
    if (failed(lines.error()))
        (void)report_error(lines.error(), Entry::tag, "", 0);
    else if (position == 0)
        (void)run.print(empty);
    return run.finish();
}

} // namespace

Result show_activity_journal()
{
    PrintRun run({.busy = journal_report,
                  .report = journal_report,
                  .layout = ActivityJournalList::id,
                  .count = log_length(ActivityEntry::tag)});
    if (!run)
        return run.result();
    return print_log<ActivityEntry>(
        run, ActivityJournalList::sections::empty, [&](const ActivityEntry& entry) {
            return run.print(ActivityJournalList::sections::rows, activity_row(entry));
        });
}

Result show_admin_journal()
{
    PrintRun run({.busy = error_log_report,
                  .report = error_log_report,
                  .layout = ErrorLogList::id,
                  .count = log_length(InternalError::tag)});
    if (!run)
        return run.result();
    return print_log<InternalError>(run, ErrorLogList::sections::empty, [&](const InternalError& error) {
        ErrorListRow row = error_row(error);
        if (!run.print(ErrorLogList::sections::rows, row))
            return false;
        // An empty second part means the text fitted in 60 characters, so the entry takes one
        // line; otherwise the same row is printed again through the section for the rest.
        if (row.text_2.empty())
            return true;
        return run.print(ErrorLogList::sections::more, row);
    });
}

void register_journal_listings()
{
    register_command(journal_report, CommandGate::needs_right, show_activity_journal);
    register_command(error_log_report, CommandGate::needs_right, show_admin_journal);
}

} // namespace velto
