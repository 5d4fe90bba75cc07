// The steps that need what only some programs have: archives, the lines they
// draw outside their fields, and their prints.
#include "platform/dates/dates.h"
#include "tools/drive/driver.h"
#include "tools/drive/front.h"
#include "tools/drive/words.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

namespace velto::drive {
namespace {

constexpr const char* proposed_company = "Azienda di prova";

std::filesystem::path home_folder()
{
    const char* home = std::getenv("VELTO_HOME");
    return home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
}

// A name in the home folder that no file has yet: "archivio.vtqm", "archivio-2.vtqm"...
std::filesystem::path free_name(const std::string& stem)
{
    std::filesystem::path path = home_folder() / (stem + ".vtqm");
    for (int n = 2; std::filesystem::exists(path); ++n)
        path = home_folder() / (stem + "-" + std::to_string(n) + ".vtqm");
    return path;
}

// What a failed expect-print shows of the print.
constexpr size_t shown_print_lines = 12;

std::optional<std::string> read_whole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first lines of a print, without the form feeds between its pages.
std::string first_lines(const std::string& printed)
{
    std::istringstream in(printed);
    std::string said, line;
    for (size_t n = 0; n < shown_print_lines && std::getline(in, line); ++n) {
        std::erase_if(line, [](char c) { return c == '\f' || c == '\r'; });
        said += "\n  \"" + utf8(line) + "\"";
    }
    return said;
}

} // namespace

std::string Driver::print_file()
{
    return (home_folder() / "velto-drive-print.txt").string();
}

// "archive new ["company" [year]]" (or "archive starter") makes an archive with the starter data in
// the home folder, "archive demo" the demonstration archive of this year up to today; "archive PATH" copies
// that archive there. Either way the program then opens it as the user would, and the scenario's own file is
// never touched. The driver answers the first open's questions of an archive it made, unless the step ends
// with "asking" or the coming step expects or answers a message.
Driver::Outcome Driver::archive(const Step& step, int)
{
    if (!program_.make_archive || !program_.open_archive)
        fail(step.where, "\"archive\" needs a program that keeps archives, and this one keeps none");
    std::vector<std::string> words = step.words;
    bool asking = words.size() > 1 && words.back() == "asking";
    if (asking)
        words.pop_back();
    std::filesystem::path path;
    if (words[0] == "demo") {
        if (words.size() > 1)
            fail(step.where, "write archive demo [asking]");
        if (!program_.make_demo)
            fail(step.where, "\"archive demo\" needs a program with a demonstration archive");
        path = free_name("demo");
        if (Result made = program_.make_demo(path.string(), DTGetToday()); failed(made))
            fail(step.where, "no demonstration archive could be made, error " + std::to_string(made));
    } else if (words[0] == "new" || words[0] == "starter") {
        if (words[0] == "starter" && words.size() > 1)
            fail(step.where, "write archive starter [asking]");
        std::string company = words.size() > 1 ? words[1] : proposed_company;
        int64_t year = DTGetToday().date().year;
        if (words.size() > 2 && !parse_number(words[2], &year))
            fail(step.where, "not a year: " + utf8(words[2]));
        path = free_name("archivio");
        if (Result made = program_.make_archive(path.string(), company, int(year)); failed(made))
            fail(step.where, "no archive could be made, error " + std::to_string(made));
    } else if (words[0].starts_with("~/")) {
        // An archive of the home folder, such as a copy a step made, opens where it is.
        if (step.words.size() > 1)
            fail(step.where, "write archive ~/NAME");
        asking = true;
        path = home_folder() / utf8(words[0]).substr(2);
    } else {
        if (step.words.size() > 1)
            fail(step.where, "write archive new [\"company\" [year]] [asking] or archive PATH");
        asking = true; // a copied archive's questions are the scenario's own
        std::filesystem::path source(utf8(step.words[0]));
        if (!source.is_absolute())
            source = std::filesystem::path(folder_) / source;
        path = free_name(source.stem().string());
        std::error_code error;
        if (!std::filesystem::copy_file(source, path, error))
            fail(step.where, "the archive " + source.string() + " could not be copied: " + error.message());
    }
    answering_first_open_ = !asking;
    first_open_after_ = next_ + 1; // a step's own index while it runs
    Result opened = program_.open_archive(path.string());
    answering_first_open_ = false;
    if (failed(opened))
        fail(step.where,
             "the archive " + path.filename().string() + " did not open, error " + std::to_string(opened));
    return Outcome::done;
}

Driver::Outcome Driver::expect_text(const Step& step, int)
{
    std::vector<std::string> shown = front_lines();
    for (const std::string& line : shown)
        if (line.find(step.words[0]) != std::string::npos)
            return Outcome::done;
    std::string said;
    for (const std::string& line : shown)
        said += "\n  \"" + utf8(line) + "\"";
    fail(step.where, "expected the front window to show \"" + utf8(step.words[0]) + "\"" +
                         (said.empty() ? ", it shows no lines" : "; it shows:" + said));
}

Driver::Outcome Driver::expect_print(const Step& step, int)
{
    if (!program_.print_into)
        fail(step.where, "\"expect-print\" needs a program that prints");
    // A long print goes on across idle passes; a slow machine must not see it half written.
    if (print_running(step))
        return Outcome::more;
    std::optional<std::string> printed = read_whole(print_file());
    if (!printed)
        fail(step.where, "expected a print holding \"" + utf8(step.words[0]) + "\", nothing was printed");
    if (printed->find(step.words[0]) == std::string::npos)
        fail(step.where, "expected the last print to hold \"" + utf8(step.words[0]) +
                             "\"; it begins:" + first_lines(*printed));
    return Outcome::done;
}

// "plain-write TAG new|ID FIELD VALUE..." writes the record into the store past every
// check and rule: a code that names nothing, say, which no window would let through.
Driver::Outcome Driver::plain_write(const Step& step, int)
{
    if (!program_.plain_write)
        fail(step.where, "\"plain-write\" needs a program that keeps archives");
    if (step.words.size() % 2 != 0)
        fail(step.where, "write plain-write TAG new|ID FIELD VALUE [FIELD VALUE...]");
    std::vector<std::pair<std::string, std::string>> fields;
    for (size_t i = 2; i + 1 < step.words.size(); i += 2)
        fields.emplace_back(step.words[i], step.words[i + 1]);
    if (Result written = program_.plain_write(step.words[0], step.words[1], fields); failed(written))
        fail(step.where, "the plain write of " + step.words[1] + " of " + step.words[0] + " failed, error " +
                             std::to_string(written));
    return Outcome::done;
}

// "program-flags 0x140" sets those bits of the program settings' option word.
Driver::Outcome Driver::program_flags(const Step& step, int)
{
    if (!program_.program_flags)
        fail(step.where, "\"program-flags\" needs a program with settings");
    char* end = nullptr;
    unsigned long bits = std::strtoul(step.words[0].c_str(), &end, 0);
    if (!end || *end != '\0' || bits > 0xFFFF)
        fail(step.where, "write program-flags and a mask such as 0x100");
    program_.program_flags(static_cast<uint32_t>(bits));
    return Outcome::done;
}

// "card-write TAG FIELD VALUE... [row FIELD VALUE...]...": a new card through the archive's rules.
Driver::Outcome Driver::card_write(const Step& step, int)
{
    if (!program_.card_write)
        fail(step.where, "\"card-write\" needs a program that keeps archives");
    Program::FieldValues master;
    std::vector<Program::FieldValues> rows;
    for (size_t i = 1; i < step.words.size();) {
        if (step.words[i] == "row") {
            rows.emplace_back();
            ++i;
            continue;
        }
        if (i + 1 >= step.words.size())
            fail(step.where, "write card-write TAG FIELD VALUE... [row FIELD VALUE...]...");
        (rows.empty() ? master : rows.back()).emplace_back(step.words[i], step.words[i + 1]);
        i += 2;
    }
    if (Result written = program_.card_write(step.words[0], master, rows); failed(written))
        fail(step.where, "the card of " + step.words[0] + " was refused, error " + std::to_string(written));
    return Outcome::done;
}

// "expect-stored TAG ID FIELD VALUE": the stored record's text field holds the value.
Driver::Outcome Driver::expect_stored(const Step& step, int)
{
    if (!program_.stored_text)
        fail(step.where, "\"expect-stored\" needs a program that keeps archives");
    std::string text;
    if (!program_.stored_text(step.words[0], step.words[1], step.words[2], &text))
        fail(step.where, text);
    if (text != step.words[3])
        fail(step.where, "expected " + step.words[2] + " of " + step.words[1] + " of " + step.words[0] +
                             " to hold \"" + utf8(step.words[3]) + "\", it holds \"" + utf8(text) + "\"");
    return Outcome::done;
}

// "expect-gone TAG ID": the archive keeps no record of that id.
Driver::Outcome Driver::expect_gone(const Step& step, int)
{
    if (!program_.record_stored)
        fail(step.where, "\"expect-gone\" needs a program that keeps archives");
    if (program_.record_stored(step.words[0], step.words[1]))
        fail(step.where, "record " + step.words[1] + " of " + step.words[0] + " is still stored");
    return Outcome::done;
}

// "wait-stored TAG ID": a task the program runs beside the windows (the
// collection of a register's receipts) writes the record; the steps wait for it
// in real time, the program's passes running meanwhile.
Driver::Outcome Driver::wait_stored(const Step& step, int phase)
{
    constexpr int most_ticks = 10'000 / tick_milliseconds;
    if (!program_.record_stored)
        fail(step.where, "\"wait-stored\" needs a program that keeps archives");
    if (program_.record_stored(step.words[0], step.words[1]))
        return Outcome::done;
    if (phase < most_ticks)
        return Outcome::more;
    fail(step.where, "waited ten seconds for record " + step.words[1] + " of " + step.words[0]);
}

// "register PORT" and "register-receipt NUMBER AMOUNT...": a simulated register on the port.
Driver::Outcome Driver::cash_register(const Step& step, int)
{
    if (!program_.cash_register)
        fail(step.where, "\"" + step.verb + "\" needs a program that drives cash registers");
    std::string failure;
    if (!program_.cash_register(step.verb, step.words, &failure))
        fail(step.where, failure);
    return Outcome::done;
}

} // namespace velto::drive
