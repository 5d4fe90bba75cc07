// The key trees of a keyed file, in the index container beside its data file.
#include "storage/container/file_access_place.h"
#include "storage/keyed/data_file.h"

namespace velto {

namespace {

Result index_spec(const FIKeyedFile& file, FileSpec& out)
{
    std::string name;
    if (Result made = index_file_name(file.data_spec.name_text(), name); failed(made))
        return made;
    if (Result made = FIMakeFileSpecIn(file.location, &out, &file.data_spec); failed(made))
        return made;
    return out.set_name(name);
}

Result create_trees_in(FIContainer& index, const KeyDescription& keys)
{
    int slot = 0;
    for (const KeyEntryDesc& key : keys.entries) {
        if (!key.opens_tree())
            continue;
        Result created = FICreateTree(index, nullptr, slot++, key.flags_for_tree(),
                                      static_cast<uint8_t>(key.key_type), key.key_length, no_tree_data);
        if (failed(created))
            return created;
    }
    return 0;
}

} // namespace

Result create_key_trees(FIKeyedFile& file, Tag creator, Tag type)
{
    if (FIHasContainer(file.location) == 1)
        return GEN_ERR_UNSUPPORTED; // trees in a member's own area need member containers
    FileSpec spec;
    if (Result made = index_spec(file, spec); failed(made))
        return made;
    FIContainer index;
    if (Result created = FICreateContainerFile(index, spec, creator, type, false, 0); failed(created))
        return created;
    if (Result opened = FIOpenContainerFile(index, spec, container_no_default_tree); failed(opened))
        return opened;
    Result created = create_trees_in(index, file.entry.keys);
    Result closed = FICloseContainerFile(index, keep_commit_stamp);
    return failed(created) ? created : closed;
}

Result close_key_trees(FIKeyedFile& file)
{
    Result result = 0;
    for (FITreeHandle& tree : file.trees)
        if (Result closed = FICloseTree(tree, 0); failed(closed) && succeeded(result))
            result = closed;
    file.trees.clear();
    if (file.index) {
        Result closed = FICloseContainerFile(*file.index, keep_commit_stamp);
        result = failed(result) ? result : closed;
        file.index.reset();
    }
    file.flags &= ~keyed_index_open;
    return result;
}

Result flush_key_trees(FIKeyedFile& file)
{
    return file.index ? FIFlushContainerFile(*file.index) : 0;
}

Result open_key_trees(FIKeyedFile& file, int options)
{
    if (FIHasContainer(file.location) == 1)
        return GEN_ERR_UNSUPPORTED;
    FileSpec spec;
    if (Result made = index_spec(file, spec); failed(made))
        return made;
    file.index = std::make_unique<FIContainer>();
    if (Result opened = FIOpenContainerFile(*file.index, spec, container_no_default_tree); failed(opened)) {
        file.index.reset();
        return opened;
    }
    file.flags |= keyed_index_open;
    file.trees.resize(static_cast<size_t>(file.entry.tree_count));
    uint32_t flags = (options & keyed_open_extra) ? open_write_through : 0;
    for (int slot = 0; slot < file.entry.tree_count; ++slot) {
        if (Result opened = FIOpenTree(*file.index, nullptr, &file.trees[slot], slot, flags);
            failed(opened)) {
            file.trees.resize(static_cast<size_t>(slot));
            static_cast<void>(close_key_trees(file));
            return opened;
        }
    }
    return 0;
}

} // namespace velto
