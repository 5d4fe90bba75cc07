/*
 * Records the result of each imported record as a fixed-width line for a report, and separately
 * reads card captions out of a key store. An import resets ImportOutcomes with the init functions,
 * adds one entry per record, and drops the memory with the free functions. Entries refer to their
 * details by index, so the two vectors have to be reset together. The card half works through a
 * CardDescHandle: open_card_desc fills it, then the lookups turn a path of numbers into a key and
 * decode the value found there.
 */
#include "app/shell/import_outcome.h"

#include "records/agreement_row.h"
#include "records/article.h"
#include "storage/keystore/directory.h"
#include "storage/keystore/key_list.h"

#include <cstring>

namespace velto {

namespace {

template <typename Record>
std::optional<Record> record_of(std::span<const uint8_t> bytes)
{
    // A record shorter than the type gives nothing, while bytes beyond its size are ignored. The
    // copy avoids reading the type through a pointer that may not be aligned for it.
    if (bytes.size() < sizeof(Record))
        return std::nullopt;
    Record record;
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

std::string padded(std::string_view text, size_t width)
{
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::array<std::string, 4> texts_of(Tag archive, std::span<const uint8_t> record,
                                    std::span<const uint8_t> second)
{
    // All four columns start as blanks, so a missing or short record, or another archive, still
    // gives texts of full width.
    std::array<std::string, 4> texts = {padded("", 16), padded("", 20), padded("", 20), padded("", 16)};
    if (archive == Article::tag) {
        if (std::optional<Article> article = record_of<Article>(record)) {
            texts[0] = padded(article->code.view(), 16);
            texts[1] = padded(article->description.view(), 20);
            texts[3] = padded(article->alternative_code.view(), 16);
        }
        if (std::optional<Article> other = record_of<Article>(second))
            texts[2] = padded(other->description.view(), 20);
    } else if (archive == Tag("DBRQ")) {
        if (std::optional<AgreementRow> row = record_of<AgreementRow>(record)) {
            texts[0] = padded(row->article_code.view(), 16);
            // The row's number stands where an article's alternative code would.
            texts[3] = padded(std::to_string(row->row_number), 16);
        }
    }
    return texts;
}

constexpr uint32_t first_tag_value = 0x1000000;
constexpr size_t room_for_element = 8;

} // namespace

void init_import_outcome(ImportOutcomes& outcomes)
{
    outcomes = ImportOutcomes{};
}

void init_import_details(ImportOutcomes& outcomes)
{
    // Entries added earlier keep their detail index, which no longer leads anywhere after this.
    outcomes.details.clear();
}

void free_import_outcome(ImportOutcomes& outcomes)
{
    // Swapping with an empty temporary releases the storage, where clear() would keep the
    // capacity.
    std::vector<ImportOutcomeEntry>().swap(outcomes.entries);
    outcomes.counters = {};
}

void free_import_details(ImportOutcomes& outcomes)
{
    std::vector<ImportDetail>().swap(outcomes.details);
}

void add_import_outcome(ImportOutcomes& outcomes, int16_t outcome, Tag archive,
                        std::span<const uint8_t> record, std::span<const uint8_t> second, bool with_detail,
                        int32_t change, Result error)
{
    ImportOutcomeEntry entry{outcome, archive, texts_of(archive, record, second), std::nullopt};
    if (with_detail) {
        // The index is taken before the push, so it names the element about to be added. An index
        // also stays valid when the vector reallocates.
        entry.detail = outcomes.details.size();
        outcomes.details.push_back({change, error});
    }
    outcomes.entries.push_back(std::move(entry));
    if (outcome >= 1 && outcome <= 6)
        ++outcomes.counters[static_cast<size_t>(outcome - 1)];
}

std::string_view import_outcome_text(int16_t outcome)
{
    static constexpr std::string_view texts[] = {"Importato     ", "Respinto      ", "Modificato    ",
                                                 "Non modificato", "Cancellato    ", "Non cancellato"};
    if (outcome < 0)
        return "Errore        ";
    return outcome >= 1 && outcome <= 6 ? texts[outcome - 1] : std::string_view("              ");
}

Result build_key_store_path(std::span<const uint32_t> values, std::string& path, size_t capacity)
{
    path.clear();
    for (size_t i = 0; i < values.size(); ++i) {
        if (path.size() + room_for_element > capacity)
            return GEN_ERR_BUFFER_TOO_SMALL;
        uint32_t value = values[i];
        // A value whose top byte is zero is written as an index, the rest as four characters from
        // the high byte down. So {0x4D475052, 2} gives "MGPR[2]" and the result 8, terminator
        // included.
        if (value < first_tag_value) {
            path += "[" + std::to_string(value) + "]";
        } else {
            if (i > 0)
                path += '.';
            path += std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                                static_cast<char>(value >> 8), static_cast<char>(value)};
        }
    }
    return static_cast<Result>(path.size() + 1);
}

Result open_card_desc(CardDescHandle& handle, SDStore& store)
{
    SDPathResult node;
    TRY(SDResolvePath(store, "/Info/CardDesc", &node));
    Result list = SDFindNode(store, node.kind, node.id);
    if (failed(list))
        return list;
    // The handle is assigned only once the node is found, so a failure leaves the caller's handle
    // as it was.
    handle = {&store, list};
    return 0;
}

Result get_card_desc_text(const CardDescHandle& handle, std::span<const uint32_t> path, uint32_t* code,
                          std::string* caption)
{
    std::string key;
    TRY(build_key_store_path(path, key, 256));
    if (!handle.store)
        return GEN_ERR_NOT_READY;
    int32_t length = 0;
    Result position = SDFindKey(*handle.store, handle.list, key.c_str(), 0, &length);
    if (failed(position))
        return position;
    char value[256] = {};
    Result copied = SDGetKeyValueAt(*handle.store, handle.list, position, 1, value, sizeof value);
    if (failed(copied))
        return copied;
    size_t size = std::min<size_t>(static_cast<size_t>(copied), sizeof value);
    // The value starts with a four-byte code, high byte first, and the caption follows. Bytes 00
    // 00 00 14 'N' 'o' give code 20 and caption "No".
    if (size < 4)
        return GEN_ERR_DAMAGED;
    if (code)
        *code = uint32_t{static_cast<uint8_t>(value[0])} << 24 |
                uint32_t{static_cast<uint8_t>(value[1])} << 16 |
                uint32_t{static_cast<uint8_t>(value[2])} << 8 | static_cast<uint8_t>(value[3]);
    if (caption)
        caption->assign(value + 4, strnlen(value + 4, size - 4));
    return 0;
}

Result get_card_desc_text_by_id(const CardDescHandle& handle, uint32_t value, uint32_t* code,
                                std::string* caption)
{
    const uint32_t path[] = {value};
    return get_card_desc_text(handle, path, code, caption);
}

} // namespace velto
