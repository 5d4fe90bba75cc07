// The key trees of a keyed file: in the index container beside a plain data
// file, or in the data member's own area inside a member container.
#include "platform/files/file_info.h"
#include "storage/container/file_access_place.h"
#include "storage/keyed/data_file.h"
#include "storage/member/member_handle.h"

namespace velto {

namespace {

// Derives the index name from the data file's name, then sets it on a spec made from the data
// file's: ORDERS.DAD leads to ORDERS.DAX, and ORDERS to ORDERS.idx. The name comes first, so a
// data name that is too long fails before `out` is touched.
Result index_spec_in(const FILocation* location, const FileSpec& data_spec, FileSpec& out)
{
    std::string name;
    TRY(index_file_name(data_spec.name_text(), name));
    TRY(FIMakeFileSpecIn(location, &out, &data_spec));
    return out.set_name(name);
}

Result index_spec(const FIKeyedFile& file, FileSpec& out)
{
    return index_spec_in(file.location, file.data_spec, out);
}

// Only the exact answer 1 selects trees held in the data member; every other answer leads to a
// separate index file. Creating, opening and rebuilding all ask here, so they agree on where the
// trees are.
bool in_member_container(const FIKeyedFile& file)
{
    return FIHasContainer(file.location) == 1;
}

// The tag test is what makes the downcast valid. A null handle or one of another kind gives null,
// which callers must check before use.
FIMemberHandle* as_member(FileHandleBase* handle)
{
    return handle && handle->tag == member_stream_tag ? static_cast<FIMemberHandle*>(handle) : nullptr;
}

// Calls create(slot, key) for each entry that opens a tree.
template <typename Create>
Result create_each_tree(const KeyDescription& keys, Create create)
{
    // Slots count only the entries that open a tree, in step with tree_of_entry: for entries that
    // open, join, open, the calls get slots 0 and 1, and the joining entry gets none.
    int slot = 0;
    for (const KeyEntryDesc& key : keys.entries)
        if (key.opens_tree())
            TRY(create(slot++, key));
    return 0;
}

Result create_trees_in(FIContainer& index, const KeyDescription& keys)
{
    return create_each_tree(keys, [&](int slot, const KeyEntryDesc& key) {
        // flags_for_tree keeps the low byte of the flags, so the sign bit that marks an opening
        // entry does not reach the tree: 0x8003 is passed on as 3.
        return FICreateTree(index, nullptr, slot, key.flags_for_tree(), static_cast<uint8_t>(key.key_type),
                            key.key_length, no_tree_data);
    });
}

Result create_trees_in(FIMemberHandle& member, const KeyDescription& keys)
{
    return create_each_tree(keys, [&](int slot, const KeyEntryDesc& key) {
        return FICreateMemberTree(member, slot, key.flags_for_tree(), static_cast<uint8_t>(key.key_type),
                                  key.key_length, no_tree_data);
    });
}

Result create_index_file(FIKeyedFile& file, Tag creator, Tag type)
{
    FileSpec spec;
    TRY(index_spec(file, spec));
    FIContainer index;
    TRY(FICreateContainerFile(index, spec, creator, type, false, 0));
    TRY(FIOpenContainerFile(index, spec, container_no_default_tree));
    // Both results are held rather than returned at once, so the container is closed even when a
    // tree could not be created. The creation error then wins over one from closing.
    Result created = create_trees_in(index, file.entry.keys);
    Result closed = FICloseContainerFile(index, keep_commit_stamp);
    return failed(created) ? created : closed;
}

Result create_member_trees(FIKeyedFile& file)
{
    // Creation works on a handle of its own, not on file.data, and closes it again before
    // returning, whether or not the trees were made.
    FIMemberHandle* member = as_member(FIOpenFile(file.location, &file.data_spec, fa_read | fa_write));
    if (!member)
        return FILastError(nullptr, last_error_of_member);
    Result created = create_trees_in(*member, file.entry.keys);
    Result closed = FICloseFile(member);
    return failed(created) ? created : closed;
}

// Of the keyed file's options only keyed_open_extra reaches the trees; the other bits are dropped
// here.
uint32_t tree_open_flags(int options)
{
    return (options & keyed_open_extra) ? open_write_through : 0;
}

// Opens one handle per tree; a failure closes those opened before it.
template <typename Open>
Result open_each_tree(FIKeyedFile& file, Open open)
{
    // Sized once before the loop, so the vector does not move its handles while earlier ones are
    // already open.
    file.trees.resize(static_cast<size_t>(file.entry.tree_count));
    for (int slot = 0; slot < file.entry.tree_count; ++slot) {
        if (Result opened = open(slot, file.trees[static_cast<size_t>(slot)]); failed(opened)) {
            // Cuts off the slot that failed and those after it, so that only opened handles get
            // closed: with three trees and a failure at slot 1, one handle remains, that of slot
            // 0.
            file.trees.resize(static_cast<size_t>(slot));
            // This also closes the index container, if there is one, and clears keyed_index_open,
            // so callers have nothing left to undo. Its result is dropped in favour of the error
            // that stopped the opening.
            static_cast<void>(close_key_trees(file));
            return opened;
        }
    }
    return 0;
}

Result open_index_file(FIKeyedFile& file, int options)
{
    FileSpec spec;
    TRY(index_spec(file, spec));
    file.index = std::make_unique<FIContainer>();
    if (Result opened = FIOpenContainerFile(*file.index, spec, container_no_default_tree); failed(opened)) {
        // close_key_trees and flush_key_trees take a non-null index for an open container, so one
        // that did not open must not stay here.
        file.index.reset();
        return opened;
    }
    file.flags |= keyed_index_open;
    return open_each_tree(file, [&](int slot, FITreeHandle& tree) {
        return FIOpenTree(*file.index, nullptr, &tree, slot, tree_open_flags(options));
    });
}

Result open_member_trees(FIKeyedFile& file, int options)
{
    // The trees are reached through the data member's own handle, so file.data has to be open
    // before this is called.
    FIMemberHandle* member = as_member(file.data);
    if (!member)
        return GEN_ERR_NOT_OPEN;
    return open_each_tree(file, [&](int slot, FITreeHandle& tree) {
        return FIOpenMemberTree(*member, tree, slot, tree_open_flags(options));
    });
}

Result rebuild_member_trees(FIKeyedFile& file, int options)
{
    FIMemberHandle* member = as_member(file.data);
    if (!member)
        return GEN_ERR_NOT_OPEN;
    // The handles are closed before the trees under them are deleted. From here on a failing step
    // leaves the file with no open trees. No keys are inserted during the rebuild; FIAddRecordKeys
    // puts them in, one record at a time.
    TRY(close_key_trees(file));
    TRY(FIDeleteStreamTree(*member, -1));
    TRY(create_trees_in(*member, file.entry.keys));
    return open_member_trees(file, options);
}

Result rebuild_index_file(FIKeyedFile& file, int options)
{
    FileSpec spec;
    TRY(index_spec(file, spec));
    FileInfo present; // the new index keeps the creator and type of the old one
    // Read before the new index is created under the same spec. If this fails, the rebuild ends
    // with the open trees untouched.
    TRY(FAGetFileInfo(&spec, &present));
    TRY(close_key_trees(file));
    TRY(create_index_file(file, present.creator, present.type));
    return open_index_file(file, options);
}

} // namespace

// Creator and type matter only for a separate index file; trees inside a data member ignore them.
Result create_key_trees(FIKeyedFile& file, Tag creator, Tag type)
{
    return in_member_container(file) ? create_member_trees(file) : create_index_file(file, creator, type);
}

Result open_key_trees(FIKeyedFile& file, int options)
{
    return in_member_container(file) ? open_member_trees(file, options) : open_index_file(file, options);
}

// Closes the trees before the container that holds them. Every handle is tried even after a
// failure, and the first error is the one returned. The state is cleared in any case, so a second
// call finds nothing to close and returns 0. For trees in a member, file.data stays open.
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
    if (file.index)
        return FIFlushContainerFile(*file.index);
    FIMemberHandle* member = as_member(file.data);
    // A member is flushed here only while it has open trees; otherwise there is nothing to do and
    // the result is 0.
    return member && !file.trees.empty() ? FIFlushMember(*member) : Result{0};
}

Result rebuild_key_trees(FIKeyedFile& file, int options)
{
    return in_member_container(file) ? rebuild_member_trees(file, options)
                                     : rebuild_index_file(file, options);
}

Result FIGetIndexFileSpec(FIDictionary& dictionary, int32_t file_number, const FileSpec& name, FileSpec& out)
{
    FIDictEntry entry;
    // Loaded without load_descriptors, because the tree count and the data file's name are enough
    // to work out the spec.
    TRY(FILoadDictEntry(dictionary, file_number, entry, 0));
    // Inside a member container the trees live in the data member itself: there is no index file.
    if (entry.tree_count <= 0 || FIHasContainer(dictionary.location) == 1)
        return GEN_ERR_NOT_FOUND;
    FileSpec data_spec;
    TRY(data_file_spec(entry, name, data_spec));
    return index_spec_in(dictionary.location, data_spec, out);
}

// The dictionary is the one the file was opened from; its loaded entry says all the rebuild needs.
Result FIRebuildIndex([[maybe_unused]] FIDictionary& dictionary, FIKeyedFile& file, int options)
{
    // Held until the function returns, so the header write and the whole rebuild run under one
    // lock.
    KeyedLock lock;
    if (!lock)
        return GEN_ERR_NOT_INITIALISED;
    if (file.entry.tree_count <= 0)
        return GEN_ERR_NOT_FOUND;
    // The header goes first, so a failure to write it returns while the existing trees are still
    // open and unchanged.
    if (file.entry.has_slots())
        TRY(FIWriteHeader(file));
    // Only the rebuild's own result is kept in last_result; the early returns above leave the
    // previous value standing.
    return file.last_result = rebuild_key_trees(file, options);
}

} // namespace velto
