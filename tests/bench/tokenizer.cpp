// Parsing settings files: lines are read a block at a time, so a large file
// costs about what its statements do.
#include "platform/text/tokenizer.h"

#include "bench/bench.h"

#include <filesystem>
#include <fstream>
#include <string>

using namespace velto;
using bench::report;
using bench::seconds_since;

namespace {

Result count_statements(int phase, Param user, Tokenizer*, StatementReader*)
{
    if (phase == parse_statement)
        ++*reinterpret_cast<int*>(user);
    return 0;
}

} // namespace

int main()
{
    std::string path = (std::filesystem::temp_directory_path() / "velto-bench-settings.txt").string();
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 1'000'000; ++i)
            out << "porta=A; linea=\"S,A,9600,8,N,1\"; ritardo=" << i << " ! cassa\r\n";
    }
    FileSpec spec;
    if (failed(FAPathToFileSpec(&spec, path, true)))
        return 1;
    auto start = std::chrono::steady_clock::now();
    int statements = 0;
    Result parsed = TKParseFile(&spec, 256, count_statements, param_of(&statements));
    report("parse_million_settings_lines_seconds", seconds_since(start), 1.0);
    std::filesystem::remove(path);
    return parsed == 0 && statements == 3'000'000 ? 0 : 1;
}
