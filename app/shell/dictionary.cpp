/*
 * Finds, opens and serves the data dictionary, whose tables stay in memory from opening to
 * closing. One static Dictionary holds the resource file, the loaded tables, the choice lists
 * derived from them and the key store. open_data_dictionary tries the installed folders and then
 * the user's choice, and each attempt goes through open_data_dictionary_at, which closes whatever
 * was open before. Lookups then go by table id and key; with no dictionary open they find no table
 * and return nothing. Pointers to tables or to the key store must not be kept past
 * close_data_dictionary.
 */
#include "app/shell/dictionary.h"

#include "platform/core/report.h"
#include "platform/files/folders.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"
#include "platform/host/file.h"
#include "platform/resources/resource_file.h"
#include "platform/text/char_class.h"
#include "storage/idtable/id_table.h"
#include "storage/keystore/store_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <vector>

namespace velto {
namespace {

constexpr Tag dictionary_open_context("LPDC");
constexpr Tag text_lookup_context("CSTR");
constexpr Tag no_context("none");
// The system's answers for a missing file and a missing folder; -2 is also the answer when the user cancels.
constexpr Result file_missing = -2;
constexpr Result folder_missing = -3;

bool is_missing(Result result)
{
    // Only these two answers let the search move on to the next place; another failure means that
    // something was found there but could not be used.
    return result == file_missing || result == folder_missing;
}

// The open file and the text tables read from it, by resource id.
struct Dictionary
{
    RFFile file;
    bool open = false;
    std::map<uint32_t, IdTableRef> tables;
    std::map<int32_t, IdTableRef> choices; // by list, made as a list button first drops them
    SDStore store;                         // the card descriptions, when the file holds them
    bool store_loaded = false;
};

Dictionary& dictionary()
{
    static Dictionary instance;
    return instance;
}

// The table enters the map only after a successful load, so the map holds nothing half read.
Result load_table(Dictionary& d, uint32_t id)
{
    IdTableRef table;
    Result loaded = SDLoadIdTable(table, d.file, text_table_type, static_cast<int32_t>(id));
    if (!failed(loaded))
        d.tables[id] = table;
    return loaded;
}

// The fixed tables, then every other table (code lists, titles) in file order; one that cannot be read is
// left out.
Result load_tables(Dictionary& d)
{
    // These three are required: the first that fails ends the load, and open_data_dictionary_at
    // then closes the file again.
    for (Tag id : {general_texts, error_texts, warning_texts})
        TRY(load_table(d, id.value));
    RFIterator walk;
    RFInitIterator(&walk, text_table_type, any_resource);
    // The walk ends at the first nonzero answer. It also meets the fixed tables again, and loading
    // one twice would overwrite its map entry without freeing the first copy.
    for (Result next = RFNextEntry(d.file, &walk); next == 0; next = RFNextEntry(d.file, &walk))
        if (!d.tables.contains(static_cast<uint32_t>(walk.header.id)))
            (void)load_table(d, static_cast<uint32_t>(walk.header.id));
    return 0;
}

// Without its key store the program still runs; only the lists lose their column names.
void load_key_store(Dictionary& d)
{
    // A failure here is reported but not returned, so opening the dictionary still succeeds. The
    // store is closed at once and store_loaded stays false, which keeps close_data_dictionary from
    // closing it a second time.
    Result loaded = SDInitStore(d.store, 0, 0);
    if (succeeded(loaded))
        loaded = SDLoadStore(d.store, d.file, 0);
    d.store_loaded = succeeded(loaded);
    if (!d.store_loaded) {
        SDCloseStore(d.store);
        (void)report_error(loaded, dictionary_open_context, {}, 0);
    }
}

std::optional<std::string> entry_text(IdTableRef& table, uint32_t key)
{
    int32_t length = 0;
    // The first read passes no buffer and asks only for the length; the second fills a string of
    // that size. An entry of length 0 gives an empty text, which differs from the nullopt of a
    // missing entry.
    if (failed(SDReadIdTableEntry(table, key, &length, nullptr, 0)))
        return std::nullopt;
    std::string text(static_cast<size_t>(length), '\0');
    if (length > 0 && failed(SDReadIdTableEntry(table, key, &length, text.data(), length)))
        return std::nullopt;
    // At most one closing NUL is dropped, so the result compares and joins like any other string.
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

IdTableRef* find_table(Tag id)
{
    auto found = dictionary().tables.find(id.value);
    // A map keeps its elements in place when others are added, so the pointer holds until the
    // dictionary is closed.
    return found == dictionary().tables.end() ? nullptr : &found->second;
}

// Where an installation keeps the dictionary: the program's own folder, then share/velto beside it.
std::vector<std::string> dictionary_folders()
{
    std::vector<std::string> folders;
    FileSpec program;
    if (!failed(FAGetProgramFileSpec(&program)))
        folders.push_back(file_spec_path(program, spec_drive_folder));
    std::string path = host::program_path();
    if (size_t slash = path.find_last_of('/'); slash != std::string::npos) {
        // A program at /opt/velto/bin/velto gives bin as /opt/velto/bin, and cutting that after
        // its last slash gives /opt/velto/share/velto/.
        std::string bin = path.substr(0, slash);
        folders.push_back(bin.substr(0, bin.find_last_of('/') + 1) + "share/velto/");
    }
    return folders;
}

Result open_in(const std::string& folder)
{
    FileSpec spec;
    TRY(FAPathToFileSpec(&spec, folder + std::string(dictionary_file_name), true));
    return open_data_dictionary_at(spec);
}

// The user's choice when no installed dictionary is found; -2 when cancelled.
Result open_chosen()
{
    std::array<uint8_t, 256> types{};
    (void)OSInitFileTypeList(types, 1);
    (void)OSAddFileType(types.data(), dictionary_file_type, "Dizionario Dati Galdo", "tdic");
    FileDialogReply reply;
    // Cancelling gives the same -2 as a missing file, which open_data_dictionary passes on without
    // a report.
    if (!OSAskOpenFile(&reply, types.data(), 0, "Scegli un Dizionario dati:"))
        return file_missing;
    FileSpec spec;
    TRY(OSGetReplyFileSpec(&reply, &spec));
    return open_data_dictionary_at(spec);
}

} // namespace

Tag code_list_dictionary_id(int32_t list)
{
    char id[8];
    // The remainder limits the number to three digits, so list 1002 would share the id of list 2.
    std::snprintf(id, sizeof id, "l%03d", static_cast<int>(list % 1000));
    return Tag::from_text(id);
}

Result open_data_dictionary()
{
    // Starting from "missing" leads to the user's choice even when there is no folder to try.
    Result opened = file_missing;
    // The loop stops at a success and also at a failure other than a missing file or folder: a
    // damaged dictionary in the first folder is reported, not passed over for the next one.
    for (const std::string& folder : dictionary_folders())
        if (opened = open_in(folder); !is_missing(opened))
            break;
    if (is_missing(opened))
        opened = open_chosen();
    if (failed(opened) && opened != file_missing)
        (void)report_error(opened, dictionary_open_context, {}, 0);
    return opened;
}

Result open_data_dictionary_at(const FileSpec& spec)
{
    close_data_dictionary();
    Dictionary& d = dictionary();
    // If this fails, the earlier dictionary is already gone and none is open.
    TRY(RFOpenFile(d.file, spec, 1));
    // Set before the tables load, because close_data_dictionary closes the file only when this
    // flag is set.
    d.open = true;
    Result loaded = load_tables(d);
    if (failed(loaded))
        close_data_dictionary();
    else
        load_key_store(d);
    return loaded;
}

// Frees the loaded tables and the choice tables, which are separate copies, before closing the
// file. The maps and flags are reset as well, so calling it again, or before anything was opened,
// does nothing.
void close_data_dictionary()
{
    Dictionary& d = dictionary();
    for (auto& [id, table] : d.tables)
        SDFreeIdTable(table);
    for (auto& [list, table] : d.choices)
        SDFreeIdTable(table);
    d.tables.clear();
    d.choices.clear();
    if (d.store_loaded)
        SDCloseStore(d.store);
    d.store_loaded = false;
    if (d.open)
        (void)RFCloseFile(d.file);
    d.open = false;
}

bool data_dictionary_open()
{
    return dictionary().open;
}

SDStore* dictionary_key_store()
{
    Dictionary& d = dictionary();
    return d.store_loaded ? &d.store : nullptr;
}

std::optional<std::string> dictionary_text(TextKey key)
{
    IdTableRef* table = find_table(key.table);
    return table ? entry_text(*table, key.key) : std::nullopt;
}

Result get_vars_text(Tag tag, std::string* out)
{
    std::optional<std::string> text = dictionary_text({general_texts, tag.value});
    if (!text) {
        (void)report_error(GEN_ERR_NOT_FOUND, text_lookup_context, tag.text(), 0);
        return GEN_ERR_NOT_FOUND;
    }
    *out = std::move(*text);
    return 0;
}

Result get_doc_kind_title(FiscalDocument::Kind kind, bool long_title, std::string* out)
{
    using Kind = FiscalDocument::Kind;
    // The long or short form matters for delivery notes alone. A value outside the listed kinds
    // falls through to the empty tag, whose lookup then reports the missing text.
    switch (kind) {
    case Kind::delivery_note:
        return get_vars_text(long_title ? Tag("DDTD") : Tag("DDTN"), out);
    case Kind::pro_forma:
    case Kind::fiscal_receipt:
    case Kind::debit_note:
        return get_vars_text(Tag("DFDE"), out);
    case Kind::invoice:
    case Kind::credit_note:
    case Kind::invoice_receipt:
        return get_vars_text(Tag("FATD"), out);
    }
    return get_vars_text(Tag(), out);
}

std::optional<std::string> code_list_text(int32_t list, uint16_t code)
{
    // Positions start at 1, so code 0 has no entry in the list's own table; its text comes from
    // the shared table, keyed by the list's id.
    if (code == 0)
        return dictionary_text({code_list_none_texts, code_list_dictionary_id(list).value});
    return dictionary_text({code_list_dictionary_id(list), code});
}

IdTableRef* code_list_table(int32_t list)
{
    return find_table(code_list_dictionary_id(list));
}

IdTableRef* code_list_choices(int32_t list)
{
    // Falls back to the plain table when the list has no text for code 0 or when building the copy
    // fails, so the button can still drop its entries.
    IdTableRef* table = code_list_table(list);
    std::optional<std::string> none = code_list_text(list, 0);
    if (!table || !none || none->empty())
        return table;
    Dictionary& d = dictionary();
    // Built once for a list and kept until the dictionary closes, so later calls return the same
    // table.
    if (auto made = d.choices.find(list); made != d.choices.end())
        return &made->second;
    Result count = SDCountIdTableEntries(*table);
    if (failed(count))
        return table;
    std::vector<std::string> texts;
    // An unreadable entry becomes an empty text instead of being skipped; otherwise the later
    // entries would move up and their positions would no longer match their codes.
    for (int32_t position = 1; position <= count; ++position)
        texts.push_back(entry_text(*table, static_cast<uint32_t>(position)).value_or(""));
    // In a list of three entries this text lands at position 4, after codes 1 to 3, so a choice of
    // position 4 stands for code 0.
    texts.push_back(*none);
    size_t longest = 0;
    for (const std::string& text : texts)
        longest = std::max(longest, text.size());
    IdTableRef choices;
    if (failed(SDNewIdTable(choices, id_table_movable, 0, static_cast<int32_t>(longest),
                            static_cast<int32_t>(texts.size()))))
        return table;
    constexpr uint32_t by_position = 0xFFFFFFFF; // an entry found by its position needs no id
    for (const std::string& text : texts)
        if (failed(SDInsertIdTableEntry(choices, by_position, 0, text.data(),
                                        static_cast<int32_t>(text.size())))) {
            // The partly filled table is freed and not remembered, so the next call tries again.
            SDFreeIdTable(choices);
            return table;
        }
    return &d.choices.emplace(list, choices).first->second;
}

std::optional<uint16_t> code_list_find(int32_t list, std::string_view typed)
{
    auto folded = [](std::string_view text) {
        std::string out(text);
        // Folding goes byte by byte; the cast to unsigned char keeps bytes above 127 from becoming
        // negative arguments.
        for (char& c : out)
            c = static_cast<char>(UTToLower(static_cast<unsigned char>(c)));
        return out;
    };
    std::string wanted = folded(typed);
    auto begins = [&](const std::optional<std::string>& text) {
        return text && !text->empty() && folded(*text).starts_with(wanted);
    };
    // The first missing position ends the search, while an empty text is merely passed over. With
    // an empty `typed`, the first entry that has text matches.
    for (uint16_t code = 1;; ++code) {
        std::optional<std::string> text = code_list_text(list, code);
        if (!text)
            break;
        if (begins(text))
            return code;
    }
    if (begins(code_list_text(list, 0)))
        return uint16_t{0};
    return std::nullopt;
}

Result dictionary_resource(Tag type, Tag id, MemHandle* handle, int32_t* length)
{
    Dictionary& d = dictionary();
    if (!d.open)
        return GEN_ERR_NOT_READY;
    return RFGetResourceHandle(d.file, type, static_cast<int32_t>(id.value), handle, length);
}

std::optional<std::string> context_text(Tag context, int32_t number)
{
    MemHandle handle = null_handle;
    int32_t length = 0;
    // An empty context is looked up under the tag "none".
    if (failed(dictionary_resource(context ? context : no_context, Tag(static_cast<uint32_t>(number)),
                                   &handle, &length)))
        return std::nullopt;
    // The handle is owned before it is locked, so on return the lock is released first and the
    // handle freed after it. The string is built from the length and needs no closing NUL.
    OwnedHandle owned(handle);
    HandleLock lock(owned.get());
    return std::string(lock.get<const char>(), static_cast<size_t>(length));
}

} // namespace velto
