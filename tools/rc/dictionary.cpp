// The data dictionary file: every text table of the build as a 'cstr' id
// table, and the texts of each error context under the context's tag, written
// with the framework's own resource-file calls.
//
// Tables read by position keep their gaps with empty entries, so that an
// entry's position is its number: message 2017 is entry 17 of FMER, warning
// 4013 entry 13 of FMWA, and a code list's code is its 1-based position.
//
// Each archive's records are described under 'vdxc' (id "VD" and the tag's
// last two characters, or a variant's own description tag): a 12-byte head
// (field count, record length, tag), then the 12-byte field descriptors. The
// grids' coded-field rules are the 'pool' 0; the report layouts are their
// 'prla' and 'prmd'. The card descriptions are a key store beside them
// (card_descriptions.h).
#include "dictionary.h"

#include "card_descriptions.h"
#include "emit_support.h"
#include "model_forms.h"
#include "platform/core/text.h"
#include "platform/files/file_spec.h"
#include "platform/resources/resource_file.h"
#include "storage/idtable/id_table.h"
#include "stored_bytes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace velto::rc {
namespace {

constexpr uint32_t unchecked_id = 0xFFFFFFFF; // entries found by position need no id of their own
constexpr Tag dictionary_creator("VELT");
constexpr Tag dictionary_type("TDIC");
constexpr Tag text_table_type("cstr");
constexpr Tag record_description_type("vdxc");

// Key -> Windows-1252 text, in key order.
using Texts = std::map<uint32_t, std::string>;

std::string id_table(const Texts& texts, bool by_position)
{
    size_t count = texts.empty() ? 0 : by_position ? texts.rbegin()->first : texts.size();
    size_t data = 0;
    for (const auto& [key, text] : texts)
        data += text.size();
    auto capacity = static_cast<int32_t>(std::max<size_t>(count, 1));
    std::string block(id_table_header_size + id_table_slot_size * capacity + data, '\0');
    auto bytes = std::as_writable_bytes(std::span(block.data(), block.size()));
    (void)SDInitIdTable(bytes, capacity);
    uint32_t position = 1;
    for (const auto& [key, text] : texts) {
        // Positions count from 1: a code list's entry 0 ("none") names no slot, and would
        // otherwise take slot 1 and move every entry after it one code along.
        if (by_position && key == 0)
            continue;
        for (; by_position && position < key; ++position)
            (void)SDAddIdTableEntry(bytes, unchecked_id, 0, nullptr, 0);
        (void)SDAddIdTableEntry(bytes, by_position ? unchecked_id : key, 0, text.data(),
                                static_cast<int32_t>(text.size()));
        ++position;
    }
    return block;
}

struct Resource
{
    Tag type;
    int32_t id;
    std::string bytes;
};

void add_messages(const Build& build, std::vector<Resource>& out)
{
    Texts errors, warnings;
    for (const Message& message : build.messages)
        (message.number <= 4000 ? errors[message.number - 2000] : warnings[message.number - 4000]) =
            utf8_to_cp1252(message.text);
    out.push_back({text_table_type, static_cast<int32_t>(Tag("FMER").value), id_table(errors, true)});
    out.push_back({text_table_type, static_cast<int32_t>(Tag("FMWA").value), id_table(warnings, true)});
}

// A list's entry 0 ("none") has no position: its text goes, under the list's resource id, in one table of
// them all.
void add_code_lists(const Build& build, std::vector<Resource>& out)
{
    Texts none_texts;
    for (const auto* lists : {&build.lists, &build.inline_lists})
        for (const auto& list : *lists) {
            if (!list->id)
                continue;
            Texts texts;
            for (const Entry& entry : list->entries)
                texts[static_cast<uint32_t>(entry.value)] = utf8_to_cp1252(entry.text);
            if (auto none = texts.find(0); none != texts.end() && !none->second.empty())
                none_texts[code_list_dictionary_id(*list->id).value] = none->second;
            out.push_back({text_table_type, static_cast<int32_t>(code_list_dictionary_id(*list->id).value),
                           id_table(texts, true)});
        }
    out.push_back(
        {text_table_type, static_cast<int32_t>(code_list_none_texts_id.value), id_table(none_texts, false)});
}

void add_tables(const Build& build, std::vector<Resource>& out)
{
    for (const TextTable& table : build.menus.tables) {
        Texts texts;
        for (const TextEntry& entry : table.entries)
            texts[table.by_tag ? Tag::from_text(entry.tag).value : entry.key] = utf8_to_cp1252(entry.text);
        out.push_back({text_table_type, static_cast<int32_t>(Tag::from_text(table.tag).value),
                       id_table(texts, !table.by_tag)});
    }
}

// A context's own text is id 0; each error's text has the error's number.
void add_contexts(const Build& build, std::vector<Resource>& out)
{
    for (const ErrorContext& context : build.menus.contexts) {
        Tag type = Tag::from_text(context.tag);
        if (!context.text.empty())
            out.push_back({type, 0, utf8_to_cp1252(context.text)});
        for (const auto& [number, text] : context.errors)
            out.push_back({type, number, utf8_to_cp1252(text)});
    }
}

std::string record_description(const Build& build, const Record& record)
{
    std::vector<StoredField> fields = stored_fields(build, record);
    std::string out;
    put16(out, static_cast<uint32_t>(fields.size()));
    put16(out, static_cast<uint32_t>(record.size));
    put32(out, Tag::from_text(record.tag).value);
    put32(out, 0);
    for (const StoredField& field : fields) {
        put32(out, field.tag.empty() ? 0 : Tag::from_text(field.tag).value);
        put16(out, field.type_word);
        put16(out, field.size);
        put16(out, field.offset);
        put16(out, field.count);
    }
    return out;
}

bool add_record_descriptions(const Build& build, std::vector<Resource>& out, Diagnostics& diagnostics)
{
    std::map<uint32_t, const Record*> ids;
    for (const auto& record : build.records) {
        // The stored record describes the archive; a card's variant is described
        // only under a tag of its own, by which its window loads it.
        if (record->is_group || record->tag.empty() || (record->variant && record->description_tag.empty()))
            continue;
        uint32_t id = record->variant ? Tag::from_text(record->description_tag).value
                                      : record_description_id(Tag::from_text(record->tag)).value;
        if (auto [at, added] = ids.emplace(id, record.get()); !added) {
            diagnostics.error(record->where, "the records " + record->name + " and " + at->second->name +
                                                 " would share one description in the data dictionary");
            return false;
        }
        out.push_back(
            {record_description_type, static_cast<int32_t>(id), record_description(build, *record)});
    }
    return true;
}

Result write_file(const std::string& path, const Build& build, const std::vector<Resource>& resources)
{
    FileSpec spec;
    TRY(FAPathToFileSpec(&spec, path, true));
    TRY(RFCreateFile(spec, dictionary_creator, dictionary_type, rf_create_replace));
    RFFile file;
    TRY(RFOpenFile(file, spec, 3));
    Result result = 0;
    for (const Resource& resource : resources)
        if (Result put = RFPutResource(file, resource.type, resource.id, resource.bytes.data(),
                                       static_cast<int32_t>(resource.bytes.size()));
            failed(put) && !failed(result))
            result = put;
    if (!failed(result))
        result = write_card_descriptions(build, file);
    Result closed = RFCloseFile(file);
    return failed(result) ? result : closed;
}

std::string read_all(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

Tag record_description_id(Tag archive)
{
    auto chars = archive.chars();
    return Tag::from_text(std::string("VD") + chars[2] + chars[3]);
}

Tag code_list_dictionary_id(int32_t list)
{
    char id[8];
    std::snprintf(id, sizeof id, "l%03d", static_cast<int>(list % 1000));
    return Tag::from_text(id);
}

namespace {

// The coded-field rules of the build's grids, whose offsets their format words hold.
void add_pool(const Build& build, std::vector<Resource>& out)
{
    constexpr Tag pool_type("pool");
    if (build.forms && !build.forms->pool.empty())
        out.push_back({pool_type, 0, build.forms->pool});
}

// The report layouts, so that a print can load them from the dictionary as from any resource file.
void add_report_layouts(const Build& build, std::vector<Resource>& out)
{
    for (const Blob& blob : build.blobs)
        if (blob.type == "prla" || blob.type == "prmd")
            out.push_back({Tag::from_text(blob.type), std::stoi(blob.name.substr(1)), blob.bytes});
}

} // namespace

bool write_dictionary(const Build& build, const std::filesystem::path& path, Diagnostics& diagnostics)
{
    std::vector<Resource> resources;
    if (!add_record_descriptions(build, resources, diagnostics))
        return false;
    add_messages(build, resources);
    add_code_lists(build, resources);
    add_tables(build, resources);
    add_contexts(build, resources);
    add_pool(build, resources);
    add_report_layouts(build, resources);
    std::filesystem::create_directories(path.parent_path());
    // Written beside, and moved in only when it differs: an unchanged dictionary keeps its time.
    std::filesystem::path fresh = path;
    fresh += ".new";
    if (failed(write_file(fresh.string(), build, resources)))
        return false;
    std::error_code error;
    if (std::filesystem::exists(path) && read_all(path) == read_all(fresh))
        std::filesystem::remove(fresh, error);
    else
        std::filesystem::rename(fresh, path, error);
    return !error;
}

} // namespace velto::rc
