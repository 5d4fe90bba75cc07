// Reading a cached block costs one hash look-up however full the cache is, and a
// search among a million keys costs little more than one among ten thousand.
#include "bench/bench.h"
#include "storage/btree/tree.h"
#include "storage/container/cache.h"
#include "storage/container/container.h"
#include "storage/container/lock.h"
#include "storage/container/posix_files.h"

#include <chrono>
#include <cstdio>

using namespace velto;

namespace {

// The product wraps at 2^32 before the modulo, so neighbouring n land far apart: 1 gives
// "2654435761" and 2 gives "1013904226". Padding to ten digits makes text order equal number
// order. The modulo folds the highest products onto small values, so the formula alone does not
// promise a different text for each n.
std::string key_text(uint32_t n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%010u", n * 2654435761u % 4000000007u);
    return text;
}

// Nanoseconds per search of a few keys whose paths stay in the cache, in a tree of `count` keys.
// `build_s` gets the seconds taken to insert the keys.
double search_ns(const std::filesystem::path& folder, uint32_t count, double& build_s)
{
    // The file name carries the count, so the two sizes measured in one folder never share a file.
    velto::testing::PosixPlace place(folder / ("tree" + std::to_string(count) + ".clu"));
    FIContainer container;
    FITreeHandle tree;
    if (failed(FICreateContainerFile(container, place, Tag("VELT"), Tag("DATI"), false, 0)) ||
        failed(
            FIOpenContainerFile(container, place, container_no_default_tree | container_deferred_writes)) ||
        failed(FICreateTree(container, nullptr, 0, tree_ordinals, 0, 10, 4)) ||
        failed(FIOpenTree(container, nullptr, &tree, 0, 0)))
        return -1;
    KeyPosition key;
    auto built = std::chrono::steady_clock::now();
    for (uint32_t n = 0; n < count; ++n) {
        static_cast<void>(FIBuildKey(tree, key, key_text(n), n));
        if (failed(FIInsertKey(tree, key)))
            return -1;
    }
    // Set only once every key is in; after an earlier failure the caller's value stays as it was.
    build_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - built).count();
    // Written back, so the cache holds clean blocks that searches may replace.
    if (failed(FIFlushContainerFile(container)))
        return -1;
    constexpr int searches = 400'000;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < searches; ++i) {
        // Eight keys spread evenly over the inserted range: for 10,000 they are n = 0, 1250, 2500
        // and so on to 8750, all below count and so all inserted before. Building the key is part
        // of the time measured.
        static_cast<void>(FIBuildKey(tree, key, key_text(uint32_t(i % 8) * (count / 8)), 0));
        static_cast<void>(FISearchKey(tree, key));
    }
    double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / searches;
    static_cast<void>(FICloseTree(tree, 0));
    static_cast<void>(FICloseContainerFile(container, keep_commit_stamp));
    return ns;
}

// The second call overwrites build_s, so the build time printed is that of the million keys.
void print_tree_search_figures(const std::filesystem::path& folder)
{
    double build_s = 0;
    double small = search_ns(folder, 10'000, build_s);
    double large = search_ns(folder, 1'000'000, build_s);
    // A failed small run returns -1 and would make the division meaningless, so 99 stands in and
    // the last line reads "short".
    double ratio = small > 0 ? large / small : 99;
    std::printf("tree-search-10k-ns %.1f - ok\n", small);
    std::printf("tree-search-1m-ns %.1f - ok\n", large);
    std::printf("tree-build-1m-s %.1f - ok\n", build_s);
    std::printf("tree-search-1m-over-10k %.2f 3 %s\n", ratio,
                small > 0 && large > 0 && ratio <= 3 ? "ok" : "short");
}

} // namespace

// The verdicts are only printed. The exit code is 1 when the first container cannot be made or
// opened, and 0 otherwise.
int main()
{
    static_cast<void>(FIInitPackage());
    auto folder = velto::bench::scratch_folder("velto-bench-containers");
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
        // Asking for no_block yields a new block, whose offset comes back in `block` and is kept
        // for the reads below.
        static_cast<void>(FIGetBlock(container, no_block, &image, &block, block_for_tree));
        format_block({image, block_size}, block_tag::empty, block);
        static_cast<void>(FIMarkBlockDirty(image, 0));
        blocks.push_back(block);
    }
    // Taken after the filling, so that only misses during the timed reads count against the
    // result.
    FICacheStats before;
    FIGetCacheStats(before);
    // The stride of 37 shares no factor with 64 blocks, so any 64 reads in a row touch each block
    // once, in the order 0, 37, 10, 47 and so on. The largest product, about 74 million, fits an
    // int.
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
    // Closed before the tree figures, which open containers of their own.
    static_cast<void>(FICloseContainerFile(container, keep_commit_stamp));
    std::printf("cached-block-read-ns %.1f 200 %s\n", ns,
                ns <= 200 && stats.misses == before.misses ? "ok" : "short");
    print_tree_search_figures(folder);
    std::filesystem::remove_all(folder);
    return 0;
}
