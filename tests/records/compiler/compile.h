#pragma once
// Runs the resource compiler over a small source, as the build does.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace velto::test {

namespace fs = std::filesystem;

inline constexpr const char* header_source = "group RecordHeader size 26\n"
                                             "    id i32\n"
                                             "    spare 22\n";

struct Outcome
{
    int status = 0;
    std::string errors;
    std::string generated; // the one generated file asked for
};

// Compiles `source` (as bad.vr) beside a valid record header; keeps the text
// of the generated file `keep` names, if any.
inline Outcome compile(const std::string& source, const std::string& keep = {})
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
    if (!keep.empty()) {
        std::ifstream kept(folder / "out" / keep);
        std::ostringstream generated;
        generated << kept.rdbuf();
        run.generated = generated.str();
    }
    fs::remove_all(folder);
    return run;
}

} // namespace velto::test
