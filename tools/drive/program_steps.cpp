// The steps that need what only some programs have: archives, and the lines
// they draw outside their fields.
#include "platform/dates/dates.h"
#include "tools/drive/driver.h"
#include "tools/drive/front.h"
#include "tools/drive/words.h"

#include <cstdlib>
#include <filesystem>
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

} // namespace

// "archive new ["company" [year]]" (or "archive starter") makes an archive with the starter data in
// the home folder; "archive PATH" copies that archive there. Either way the
// program then opens it as the user would, and the scenario's own file is
// never touched.
Driver::Outcome Driver::archive(const Step& step, int)
{
    if (!program_.make_archive || !program_.open_archive)
        fail(step.where, "\"archive\" needs a program that keeps archives, and this one keeps none");
    std::filesystem::path path;
    if (step.words[0] == "demo")
        fail(step.where, "\"archive demo\" is not available yet: there are no demonstration data so far");
    if (step.words[0] == "new" || step.words[0] == "starter") {
        std::string company = step.words.size() > 1 ? step.words[1] : proposed_company;
        int64_t year = DTGetToday().date().year;
        if (step.words.size() > 2 && !parse_number(step.words[2], &year))
            fail(step.where, "not a year: " + utf8(step.words[2]));
        path = free_name("archivio");
        if (Result made = program_.make_archive(path.string(), company, int(year)); failed(made))
            fail(step.where, "no archive could be made, error " + std::to_string(made));
    } else {
        if (step.words.size() > 1)
            fail(step.where, "write archive new [\"company\" [year]] or archive PATH");
        std::filesystem::path source(utf8(step.words[0]));
        if (!source.is_absolute())
            source = std::filesystem::path(folder_) / source;
        path = free_name(source.stem().string());
        std::error_code error;
        if (!std::filesystem::copy_file(source, path, error))
            fail(step.where, "the archive " + source.string() + " could not be copied: " + error.message());
    }
    if (Result opened = program_.open_archive(path.string()); failed(opened))
        fail(step.where,
             "the archive " + path.filename().string() + " did not open, error " + std::to_string(opened));
    return Outcome::done;
}

Driver::Outcome Driver::expect_text(const Step& step, int)
{
    std::vector<std::string> shown =
        program_.lines ? program_.lines(front_window()) : std::vector<std::string>{};
    for (const std::string& line : shown)
        if (line.find(step.words[0]) != std::string::npos)
            return Outcome::done;
    std::string said;
    for (const std::string& line : shown)
        said += "\n  \"" + utf8(line) + "\"";
    fail(step.where, "expected the front window to show \"" + utf8(step.words[0]) + "\"" +
                         (said.empty() ? ", it shows no lines" : "; it shows:" + said));
}

} // namespace velto::drive
