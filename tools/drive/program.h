#pragma once
// What the scenario driver drives: a program as the shell runs it. The driver
// makes the desktop, runs the shell with the program's hook (which builds its
// menus and windows), and after the loop has ended lets the program let go of
// what it holds, so that it can be started again in the same home folder.

#include "platform/core/error.h"
#include "platform/dates/day_number.h"
#include "platform/host/window.h"
#include "platform/shell/app.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velto {
struct FormRecord;
}

namespace velto::drive {

// A count the program keeps for the driver, such as the rows a list has drawn.
struct Figure
{
    std::string name;
    int64_t value = 0;
};

// A question a new archive's first open asks, and how the driver answers it
// for a scenario that does not ask to see it: a piece of its text (Windows-1252)
// and the label of the button clicked.
struct FirstOpenAnswer
{
    std::string text;
    std::string button;
};

struct Program
{
    AppEventHook hook = nullptr;
    void (*stopped)() = nullptr;
    std::vector<Figure> (*figures)() = nullptr;
    // What the program draws in a window outside its fields, a line each (the desk's lines).
    std::vector<std::string> (*lines)(WindowId window) = nullptr;
    // A program that keeps archives makes a new one with its starter data, and
    // opens one as the user would; both null for a program without archives.
    Result (*make_archive)(const std::string& path, const std::string& company, int year) = nullptr;
    Result (*open_archive)(const std::string& path) = nullptr;
    // Makes the program's demonstration archive, its business up to the day given; null when it has none.
    Result (*make_demo)(const std::string& path, DayNumber until) = nullptr;
    // The text of a message box of the program's own in the form, empty when the form is none.
    std::string (*message)(FormRecord* form) = nullptr;
    // A program that prints answers the destination of every print that asks
    // with this text file, as a direct printer would print it; null for one that never prints.
    void (*print_into)(const std::string& path) = nullptr;
    // The scenario chooses where the prints go from now on: "screen", or a
    // disk file of a kind ("text", "spool", "pdf") at the path; false for a
    // destination the program does not know.
    bool (*print_to)(const std::string& destination, const std::string& path) = nullptr;
    // True while a print is under way, which `expect-print` waits for.
    bool (*printing)() = nullptr;
    // Where the window shows a printed field of this text (a code on a previewed page),
    // in the window; false when it shows none in sight.
    bool (*printed_text_at)(WindowId window, const std::string& text, int32_t* x, int32_t* y) = nullptr;
    // What the first open of an archive the driver made asks; none for a program without archives.
    std::vector<FirstOpenAnswer> first_open_answers;
    // A write straight into the open archive's store, past every check and rule,
    // as an older program or a broken import may have left a record: each text
    // field, named by its tag, takes its value (Windows-1252). `record` is "new"
    // or a record id. Null for a program without archives.
    Result (*plain_write)(const std::string& tag, const std::string& record,
                          const std::vector<std::pair<std::string, std::string>>& fields) = nullptr;
    // A text field of a stored record as kept, without the blanks that pad it, or a figure as written;
    // false with the reason in `text` when there is none to read.
    bool (*stored_text)(const std::string& tag, const std::string& record, const std::string& field,
                        std::string* text) = nullptr;
    // Whether the archive keeps a record of that id. Null for a program without archives.
    bool (*record_stored)(const std::string& tag, const std::string& record) = nullptr;
    // A new card written through the archive's checks and rules, as its window
    // would save it: its fields and those of each of its rows, named by their
    // tags, take the values as a person types them (a date as 01/03/2026).
    // The archive's refusal is the result. Null for a program without archives.
    using FieldValues = std::vector<std::pair<std::string, std::string>>;
    Result (*card_write)(const std::string& tag, const FieldValues& master,
                         const std::vector<FieldValues>& rows) = nullptr;
    // A simulated cash register, for the `register` steps: the verb and its words;
    // false with the reason in `failure` when it cannot do what they say. Null
    // for a program without cash registers.
    bool (*cash_register)(const std::string& verb, const std::vector<std::string>& words,
                          std::string* failure) = nullptr;
    // The program settings' option word (the configuration's FLGS) gains these
    // bits, as an installation of an edition has them. Null for a program without them.
    void (*program_flags)(uint32_t bits) = nullptr;
};

// Defined by the program linked into the driver.
const Program& driven_program();

} // namespace velto::drive
