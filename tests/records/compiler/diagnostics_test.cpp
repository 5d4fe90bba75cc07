// Bad resource sources fail the build with the file and line of the fault.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* header_source = "group RecordHeader size 26\n"
                                      "    id i32\n"
                                      "    spare 22\n";

struct Outcome
{
    int status = 0;
    std::string errors;
};

// Compiles `source` (as bad.vr) beside a valid record header.
Outcome compile(const std::string& source)
{
    fs::path folder = fs::temp_directory_path() / ("velto-rc-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "header.vr") << header_source;
    std::ofstream(folder / "bad.vr") << source;
    std::string command = std::string(VELTO_RC) + " --out " + (folder / "out").string() + " --root " +
                          folder.string() + " " + (folder / "header.vr").string() + " " +
                          (folder / "bad.vr").string() + " 2>" + (folder / "errors").string();
    Outcome run;
    run.status = std::system(command.c_str());
    std::ifstream in(folder / "errors");
    std::ostringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    fs::remove_all(folder);
    return run;
}

TEST(ResourceCompiler, AValidSourcePasses)
{
    Outcome run = compile("record Bank DBBA \"Banche\" size 38\n"
                          "    26 code text 6 BACD \"Codice\"\n"
                          "    note_code code:DBBA BANO\n"
                          "    key 1 unique code\n");
    EXPECT_EQ(run.status, 0) << run.errors;
}

struct BadCase
{
    const char* what;
    const char* source;
    int line;
    const char* message;
};

const BadCase bad_cases[] = {
    {"unknown field in a key", "record A DBAA size 32\n    code text 6 AACD\n    key 1 unique cod\n", 3,
     "unknown field 'cod'"},
    {"unknown field in the columns", "record A DBAA size 32\n    code text 6 AACD\n    columns header.id\n",
     3, "unknown field 'header.id'"},
    {"unknown archive tag", "record A DBAA size 32\n    code code:ZZZZ 6 AACD\n", 2,
     "unknown archive tag 'ZZZZ'"},
    {"unknown type", "record A DBAA size 32\n    code Money AACD\n", 2, "unknown type 'Money'"},
    {"unknown message", "record A DBAA size 32\n    code text 6 AACD\n    key 1 unique code else gone\n", 3,
     "unknown message 'gone'"},
    {"unknown list", "record A DBAA size 28\n    kind choice:Kinds AAKI\n", 2, "unknown list 'Kinds'"},
    {"duplicate record name", "record A DBAA size 26\nrecord A DBAB size 26\n", 2, "'A' is declared twice"},
    {"duplicate archive tag", "record A DBAA size 26\nrecord B DBAA size 26\n", 2, "DBAA is declared twice"},
    {"duplicate field tag", "record A DBAA size 30\n    a text 2 AAAA\n    b text 2 AAAA\n", 3, "AAAA"},
    {"overlapping field", "record A DBAA size 40\n    code text 6 AACD\n    30 name text 10 AANA\n", 3,
     "overlaps"},
    {"stated offset after a gap", "record A DBAA size 40\n    code text 6 AACD\n    34 name text 6 AANA\n", 3,
     "is stated at 34 but follows at 32"},
    {"field past the size", "record A DBAA size 30\n    code text 6 AACD\n", 2,
     "past the record's size of 30"},
    {"size larger than the fields", "record A DBAA size 40\n    code text 6 AACD\n", 1, "the size is 40"},
    {"code wider than its archive",
     "record A DBAA size 32\n    code text 6 AACD\n    key 1 unique code\n"
     "record B DBBB size 30\n    a code:DBAA 4 BBAA\n",
     5, "codes of DBAA are 6"},
    {"two messages with one number", "message 2017 a \"A\"\nmessage 2017 b \"B\"\n", 2, "declared twice"},
    {"a flag of two bits", "record A DBAA size 28\n    state flags16 AAST\n        both 0x3\n", 3, "one bit"},
    {"an unclosed text", "record A DBAA \"Banche size 26\n", 1, "not closed"},
    {"an unknown declaration", "recrd A DBAA size 26\n", 1, "begins no declaration"},
    {"a default too long", "record A DBAA size 28\n    c text 2 AACC default \"ITA\"\n", 2,
     "longer than the field"},
};

TEST(ResourceCompiler, EveryFaultNamesItsFileAndLine)
{
    for (const BadCase& bad : bad_cases) {
        Outcome run = compile(bad.source);
        EXPECT_NE(run.status, 0) << bad.what;
        std::string where = "bad.vr:" + std::to_string(bad.line) + ": ";
        EXPECT_NE(run.errors.find(where), std::string::npos) << bad.what << "\n" << run.errors;
        EXPECT_NE(run.errors.find(bad.message), std::string::npos) << bad.what << "\n" << run.errors;
    }
}

} // namespace
