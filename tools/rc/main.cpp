// velto-rc: reads every resource source of the build in one run and writes
// the generated C++ into the build tree.
//
//     velto-rc --out DIR --root SOURCE_DIR [--dictionary FILE] [--resources NAME] FILE.vr...
//
// A file is rewritten only when its text changes, so an unchanged declaration
// recompiles nothing. Any complaint is `file:line: message`, and the exit is 1.

#include "dictionary.h"
#include "emit.h"
#include "menus.h"
#include "model.h"
#include "model_forms.h"
#include "model_reports.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fs = std::filesystem;
using namespace velto::rc;

namespace {

bool read_file(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

bool write_if_changed(const fs::path& path, const std::string& text)
{
    std::string old;
    if (read_file(path, old) && old == text)
        return true;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// records/bank.vr, seen from the source folder, is the unit records/bank.
std::string unit_of(const fs::path& file, const fs::path& root)
{
    fs::path relative = fs::weakly_canonical(file).lexically_relative(fs::weakly_canonical(root));
    if (relative.empty() || relative.native().starts_with(".."))
        relative = file.filename();
    return relative.replace_extension().generic_string();
}

} // namespace

int main(int argc, char** argv)
{
    fs::path out, root = ".", stamp, dictionary;
    std::string resources = "program_resources";
    std::vector<fs::path> sources;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if ((arg == "--out" || arg == "--root" || arg == "--stamp") && i + 1 < argc)
            (arg == "--out" ? out : arg == "--root" ? root : stamp) = argv[++i];
        else if (arg == "--dictionary" && i + 1 < argc)
            dictionary = argv[++i];
        else if (arg == "--resources" && i + 1 < argc)
            resources = argv[++i];
        else
            sources.emplace_back(arg);
    }
    if (out.empty() || sources.empty()) {
        std::cerr << "usage: velto-rc --out DIR [--root SOURCE_DIR] [--stamp FILE] [--dictionary FILE] "
                     "[--resources NAME] FILE.vr...\n";
        return 2;
    }
    Build build;
    build.resources_name = resources;
    Diagnostics diagnostics;
    for (const fs::path& source : sources) {
        std::string text;
        build.files.push_back(source.generic_string());
        if (!read_file(source, text)) {
            diagnostics.error({&build.files.back(), 0}, "cannot read the file");
            continue;
        }
        build.units.push_back(unit_of(source, root));
        parse_unit(read_blocks(text, &build.files.back(), diagnostics), build.units.back(), build,
                   diagnostics);
    }
    if (!diagnostics.errors())
        resolve(build, diagnostics);
    if (!diagnostics.errors())
        resolve_menus(build, diagnostics);
    if (diagnostics.errors())
        return 1;
    compile_menus(build);
    compile_pictures(build, diagnostics);
    if (diagnostics.errors())
        return 1;
    compile_reports(build, diagnostics); // first: its look-ups go into the pool that grids write
    compile_forms(build, diagnostics);
    if (diagnostics.errors())
        return 1;
    for (const OutputFile& file : emit(build))
        if (!write_if_changed(out / file.path, file.text)) {
            std::cerr << (out / file.path).string() << ": cannot write the file\n";
            return 1;
        }
    if (!dictionary.empty() && !write_dictionary(build, dictionary, diagnostics)) {
        if (!diagnostics.errors())
            std::cerr << dictionary.string() << ": cannot write the data dictionary\n";
        return 1;
    }
    if (!stamp.empty())
        std::ofstream(stamp, std::ios::trunc) << "";
    return 0;
}
