// Reading a cached block costs one hash look-up however full the cache is.
#include "storage/container/cache.h"
#include "storage/container/container.h"
#include "storage/container/lock.h"
#include "storage/container/posix_files.h"

#include <chrono>
#include <cstdio>

using namespace velto;

int main()
{
    static_cast<void>(FIInitPackage());
    auto folder =
        std::filesystem::temp_directory_path() / ("velto-bench-containers-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    velto::testing::PosixPlace place(folder / "bench.clu");
    FIContainer container;
    if (failed(FICreateContainerFile(container, place, Tag("VELT"), Tag("DATI"), false, 0)) ||
        failed(FIOpenContainerFile(container, place, container_no_default_tree)))
        return 1;
    // A full cache: 64 blocks whose home positions all collide would make a walk show.
    std::vector<BlockOffset> blocks;
    for (int i = 0; i < cache_slot_count; ++i) {
        std::byte* image = nullptr;
        BlockOffset block = 0;
        static_cast<void>(FIGetBlock(container, no_block, &image, &block, block_for_tree));
        format_block({image, block_size}, block_tag::empty, block);
        static_cast<void>(FIMarkBlockDirty(image, 0));
        blocks.push_back(block);
    }
    FICacheStats before;
    FIGetCacheStats(before);
    constexpr int reads = 2'000'000;
    auto start = std::chrono::steady_clock::now();
    std::byte* image = nullptr;
    for (int i = 0; i < reads; ++i)
        static_cast<void>(FIGetBlock(container, blocks[static_cast<size_t>(i * 37) % blocks.size()], &image,
                                     nullptr, block_for_tree));
    double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / reads;
    FICacheStats stats;
    FIGetCacheStats(stats);
    static_cast<void>(FICloseContainerFile(container, keep_commit_stamp));
    std::filesystem::remove_all(folder);
    std::printf("cached-block-read-ns %.1f 200 %s\n", ns,
                ns <= 200 && stats.misses == before.misses ? "ok" : "short");
    return 0;
}
