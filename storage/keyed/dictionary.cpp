#include "storage/keyed/dictionary.h"

#include "platform/files/location_resources.h"

#include <cstring>

namespace velto {

namespace {

constexpr size_t field_list_head_size = 12;
constexpr size_t stored_field_size = 12;
constexpr size_t key_tree_entry_size = 8;

void read_header(const std::byte* at, ByteOrder order, FIDictEntry& entry)
{
    entry.first_word = order.u32(at);
    entry.flags = order.u16(at + 4);
    std::memcpy(entry.carried.data(), at + 6, entry.carried.size());
    entry.word_12 = order.u32(at + 12);
    entry.record_size = static_cast<int32_t>(order.u32(at + 16));
    entry.options = order.u32(at + 20);
    entry.carried_24 = {order.u32(at + 24), order.u32(at + 28)};
    entry.tree_count = static_cast<int32_t>(order.u32(at + 32));
    entry.field_list_size = order.u32(at + 40);
    entry.key_desc_size = order.u32(at + 44);
    entry.third_size = order.u32(at + 48);
    const char* name = reinterpret_cast<const char*>(at + 52);
    entry.name.assign(name, strnlen(name, data_name_size - 1));
}

// The field list: its count and record length, then each descriptor's numbers.
Result read_field_list(std::span<const std::byte> stored, ByteOrder order, FIDictEntry& entry)
{
    if (stored.size() < field_list_head_size)
        return stored.empty() ? Result{0} : GEN_ERR_DAMAGED;
    uint16_t count = order.u16(stored.data());
    if ((stored.size() - field_list_head_size) / stored_field_size < count)
        return GEN_ERR_DAMAGED;
    entry.fields_length = order.u16(stored.data() + 2);
    for (size_t i = 0; i < count; ++i) {
        const std::byte* at = stored.data() + field_list_head_size + i * stored_field_size;
        entry.fields.push_back({Tag(order.u32(at)), order.u16(at + 4), order.u16(at + 6), order.u16(at + 8),
                                order.u16(at + 10)});
    }
    return 0;
}

Result read_descriptors(std::span<const std::byte> data, ByteOrder order, FIDictEntry& entry)
{
    size_t fields = entry.field_list_size;
    size_t keys = entry.key_desc_size;
    if (fields > data.size() || keys > data.size() - fields || entry.tree_count < 0 ||
        (data.size() - fields - keys) / key_tree_entry_size < static_cast<size_t>(entry.tree_count))
        return GEN_ERR_DAMAGED;
    TRY(read_field_list(data.first(fields), order, entry));
    if (entry.flags & entry_has_keys) {
        Result parsed =
            parse_key_description(data.subspan(fields, keys), order, entry.record_size, entry.keys);
        if (failed(parsed))
            return parsed;
    }
    const std::byte* trees = data.data() + fields + keys;
    for (int32_t i = 0; i < entry.tree_count; ++i)
        entry.trees.push_back({order.u32(trees + i * key_tree_entry_size)});
    return 0;
}

// The number of trees the key description opens must be the entry's tree count.
bool trees_agree(const FIDictEntry& entry)
{
    int opened = 0;
    for (const KeyEntryDesc& key : entry.keys.entries)
        opened += key.opens_tree();
    return opened == entry.tree_count;
}

} // namespace

Result FICreateDictionaryFile(const FileSpec& spec, Tag creator, Tag type)
{
    return RFCreateFile(spec, creator, type ? type : dictionary_file_type, rf_create_replace);
}

Result FIOpenDictionary(FIDictionary& dictionary, FILocation* holder, const FileSpec& spec,
                        FILocation* location, uint32_t flags)
{
    dictionary.location = location;
    dictionary.spec = spec;
    dictionary.flags = flags;
    if (!holder)
        return RFOpenFile(dictionary.file, spec, fa_read);
    return RFOpenFileIn(dictionary.file, LocationResourceFiles(*holder), spec, fa_read);
}

Result FICloseDictionary(FIDictionary& dictionary)
{
    return RFCloseFile(dictionary.file);
}

Result FILoadDictEntry(FIDictionary& dictionary, int32_t file_number, FIDictEntry& entry, int flags)
{
    entry = {};
    MemHandle handle = null_handle;
    int32_t length = 0;
    TRY(RFGetResourceHandle(dictionary.file, dictionary_resource, file_number, &handle, &length));
    OwnedHandle owned(handle);
    HandleLock lock(handle);
    auto bytes = std::span(lock.get<const std::byte>(), static_cast<size_t>(length));
    if (bytes.size() < dict_entry_header_size)
        return GEN_ERR_DAMAGED;
    read_header(bytes.data(), dictionary.order(), entry);
    entry.flags &= ~entry_loaded;
    if (!(flags & load_descriptors))
        return 0;
    TRY(read_descriptors(bytes.subspan(dict_entry_header_size), dictionary.order(), entry));
    if (!trees_agree(entry))
        return GEN_ERR_DAMAGED;
    entry.flags |= entry_loaded;
    return 0;
}

Result data_file_spec(const FIDictEntry& entry, const FileSpec& name_spec, FileSpec& out)
{
    std::string name = entry.name;
    if (size_t star = name.find('*'); star != std::string::npos) {
        char component[FileSpec::name_size];
        TRY(FIGetLastPathComponent(&name_spec, component, sizeof component));
        name.replace(star, 1, component);
    }
    if (name.size() >= data_name_size)
        return GEN_ERR_OUT_OF_RANGE;
    out = name_spec;
    return out.set_name(name);
}

} // namespace velto
