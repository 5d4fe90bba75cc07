// Reading lines and growing buffers: both must stay linear.
#include "bench/bench.h"
#include "platform/files/buffer.h"
#include "platform/files/file_lines.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace velto;

// Writes a million CRLF lines to a scratch file and times reading them back through one handle,
// then times ten million one-character appends to a single DDSBuffer. Both times are reported
// against limits in seconds, but the exit code depends only on the number of lines read.
int main()
{
    std::string path = (velto::bench::scratch_folder("velto-bench-files") / "lines.txt").string();
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 1'000'000; ++i)
            out << "0001;Articolo di prova " << i << ";12,50\r\n";
    }
    FileSpec spec;
    if (failed(FAPathToFileSpec(&spec, path, true)))
        return 1;
    auto start = std::chrono::steady_clock::now();
    FAFileHandle* file = FAOpenFile(&spec, fa_read);
    char line[256];
    int32_t count = sizeof line;
    int lines = 0;
    // The loop ends at the first result other than a CRLF line, so a read that stops early leaves
    // lines below 1,000,000.
    while (FAReadLine(file, line, &count, line_any_end | line_drop_end) == line_end_crlf) {
        ++lines;
        // count is passed by address, so the buffer's full size is put back before the next call.
        count = sizeof line;
    }
    static_cast<void>(FACloseFile(file));
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    bench::report("read_million_lines_seconds", bench::seconds_since(start), 0.5);

    start = std::chrono::steady_clock::now();
    DDSBuffer buf{};
    static_cast<void>(DDSInit(&buf));
    for (int i = 0; i < 10'000'000; ++i)
        static_cast<void>(DDSAppendChar(&buf, 'x', false));
    DDSFree(&buf);
    bench::report("append_ten_million_chars_seconds", bench::seconds_since(start), 1.0);
    return lines == 1'000'000 ? 0 : 1;
}
