/*
 * Finds an archive's records from text typed for one of its keys and puts the outcome on the
 * archive's list. The dictionary's text for a key is parsed into its name and the search modes it
 * offers, and FindKeyChoice keeps the key and mode picked from that table. find_records turns the
 * typed text into the key's stored form and asks the index for a full or partial match.
 * apply_find_result then makes several records the list's selection, or leaves a single one in the
 * shared pending_record slot.
 */
#include "app/cards/find_dialog.h"

#include "app/cards/columns.h"
#include "app/cards/list_rows.h"
#include "app/shell/dictionary.h"
#include "app/shell/settings.h"
#include "business/record_filter.h"
#include "database/results.h"
#include "platform/files/buffer.h"
#include "storage/check/check.h"
#include "ui/controls/list.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"

#include <algorithm>
#include <cstring>

namespace velto {

namespace {

constexpr size_t key_value_size = 64;
constexpr Result partial_search_failed = -20100;
// The library's own word for a search that found nothing: no error to log.
constexpr Result nothing_to_find = -7002;

int32_t check_kind_of(char letter)
{
    switch (letter) {
    case 'b':
        return 0x101;
    case 'd':
        return 0x502;
    case 'f':
        return 0x303;
    case 'p':
        return 0x10;
    default:
        return 0;
    }
}

// The key table of the dictionary: "KS" and the archive's last two letters.
Tag key_table_of(Tag archive)
{
    return Tag::from_text("KS" + archive.text().substr(2));
}

// Empty when the descriptions cannot be opened or have no entry for the field; build_key_table
// then makes up a name.
std::string field_caption(const FieldDesc& field)
{
    SDStore* store = card_descriptions_source();
    CardDescHandle descriptions;
    if (!store || failed(open_card_desc(descriptions, *store)))
        return {};
    auto described = find_card_description(descriptions, card_desc_path(field.tag, 0, Tag(), 0));
    return described ? described->caption : std::string();
}

size_t typed_length(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? 0 : end + 1;
}

// The key's stored form of the text, blank-filled as the key expects.
std::vector<uint8_t> key_value(std::string_view text, const FieldDesc& field)
{
    // Stays empty when the text cannot be converted, which find_records takes as nothing to look
    // for. A key of 80 bytes is cut to 64.
    std::vector<uint8_t> key;
    if (failed(business::build_key_from_text(text, key, field)))
        return {};
    if (key.size() > key_value_size)
        key.resize(key_value_size);
    return key;
}

// A failed search arrives as a negative count and gives no entries. The buffer is read as
// ListEntry records packed from its start; a failed read gives an empty list, not blank entries.
std::vector<ListEntry> entries_of(const DDSBuffer& buffer, Result count)
{
    std::vector<ListEntry> entries(static_cast<size_t>(std::max<int32_t>(count, 0)));
    if (!entries.empty() && failed(DDSReadData(&buffer, 0, entries.data(),
                                               static_cast<int32_t>(entries.size() * sizeof(ListEntry)))))
        entries.clear();
    return entries;
}

// Only the find_partial bit of the mode is passed on. The entries are copied out before the buffer
// is freed.
FindResult search_partial(Tag archive, int32_t key_number, int32_t mode, const std::vector<uint8_t>& value)
{
    DDSBuffer buffer;
    if (failed(DDSInit(&buffer)))
        return {{}, db::no_memory};
    ListEntry first;
    Result count = VDXFindPartialKeys(archive, key_number, value.data(), static_cast<int32_t>(value.size()),
                                      mode & find_partial, &buffer, &first);
    FindResult found{entries_of(buffer, count), failed(count) ? count : Result{0}};
    DDSFree(&buffer);
    return found;
}

FindResult search_full_key(Tag archive, int32_t key_number, const std::vector<uint8_t>& value)
{
    ListEntry entry;
    Result found =
        VDXKey2RecSpec(archive, key_number, value.data(), static_cast<int32_t>(value.size()), &entry);
    if (failed(found))
        return {{}, found};
    return {found > 0 ? std::vector<ListEntry>{entry} : std::vector<ListEntry>{}, 0};
}

} // namespace

// Marked text is "!", a mode digit, a kind letter, a digit and the name: "!3d1Codice" gives modes
// 3, the check kind of d, always_partial set because 1 is odd, and the name Codice. Text without
// the mark, or under four characters, is all name and leaves the modes at their default.
FindKey parse_key_text(std::string_view text)
{
    FindKey key;
    if (text.size() < 4 || text[0] != '!') {
        key.check_kind = 0;
        key.name = std::string(text);
        return key;
    }
    key.modes = static_cast<uint32_t>(text[1] >= '0' && text[1] <= '9' ? text[1] - '0' : 0);
    key.check_kind = check_kind_of(text[2]);
    key.always_partial = ((text[3] - '0') & 1) != 0;
    key.name = std::string(text.substr(4));
    return key;
}

// Keys are numbered from 1 and the first number without a field ends the table, so key n is at
// index n - 1, as select_key expects. The name is the dictionary's, else the field's caption, else
// one like "Chiave 3".
std::vector<FindKey> build_key_table(const ArchiveDesc& desc)
{
    std::vector<FindKey> keys;
    Tag table = key_table_of(desc.tag);
    for (int32_t number = 1;; ++number) {
        std::optional<FieldDesc> field = key_field(desc, number);
        if (!field)
            break;
        auto text = dictionary_text({table, static_cast<uint32_t>(number)});
        FindKey key = parse_key_text(text.value_or(field_caption(*field)));
        key.field = *field;
        if (key.name.empty())
            key.name = "Chiave " + std::to_string(number);
        keys.push_back(std::move(key));
    }
    return keys;
}

int32_t find_mode_entry(int32_t mode)
{
    for (size_t i = 0; i < std::size(find_modes_by_entry); ++i)
        if (find_modes_by_entry[i] == mode)
            return static_cast<int32_t>(i) + 1;
    return 1;
}

// Bit i stands for entry i + 1: a key whose modes match entries 1 and 3 only gives 1 + 4 = 5.
uint32_t find_mode_entries(const FindKey& key)
{
    uint32_t mask = 0;
    for (size_t i = 0; i < std::size(find_modes_by_entry); ++i)
        if (key.modes & static_cast<uint32_t>(find_modes_by_entry[i]))
            mask |= 1u << i;
    return mask;
}

int32_t FindKeyChoice::key_row_text(int32_t row, Param argument) const
{
    if (row < 1 || row > static_cast<int32_t>(keys.size()))
        return list_no_text;
    return put_list_text(argument, " " + keys[static_cast<size_t>(row - 1)].name);
}

// A number outside the table changes nothing. Otherwise the mode starts afresh, since the new key
// may not offer the one in use.
void FindKeyChoice::select_key(WindowId window, FormRecord* form, Tag modes, int32_t number)
{
    if (number < 1 || number > static_cast<int32_t>(keys.size()))
        return;
    const FindKey& chosen = keys[static_cast<size_t>(number - 1)];
    key = number;
    mode = initial_find_mode(chosen,
                             program_config().flags.has(ProgramConfig::Flags::find_prefers_second_partial));
    (void)FMSendItemMessage(window, form, modes, WEnableParts, 0,
                            static_cast<Param>(find_mode_entries(chosen)));
    (void)FMSendItemMessage(window, form, modes, WSet, 0, find_mode_entry(mode));
}

// True means the item was one of the two, even when its value was out of range and changed
// nothing.
bool FindKeyChoice::answer(WindowId window, FormRecord* form, Tag list, Tag modes, Tag item, int32_t value)
{
    if (item == list)
        select_key(window, form, modes, value);
    else if (item != modes)
        return false;
    else if (value >= 1 && value <= static_cast<int32_t>(std::size(find_modes_by_entry)))
        mode = find_modes_by_entry[value - 1];
    return true;
}

// The last mode of each order is returned without a test, so a key that offers none still gets
// one.
int32_t initial_find_mode(const FindKey& key, bool prefer_second_partial)
{
    auto offers = [&](int32_t mode) { return (key.modes & static_cast<uint32_t>(mode)) != 0; };
    if (prefer_second_partial)
        return offers(find_partial_anywhere) ? find_partial_anywhere
               : offers(find_partial)        ? find_partial
                                             : find_full_key;
    return offers(find_partial)    ? find_partial
           : offers(find_full_key) ? find_full_key
                                   : find_partial_anywhere;
}

FindResult find_records(Tag archive, int32_t key_number, const FindKey& key, int32_t mode,
                        std::string_view text)
{
    text = text.substr(0, typed_length(text));
    if (text.empty())
        return {};
    // Overrides the mode picked, a full key search included.
    if (key.always_partial)
        mode = find_partial;
    std::vector<uint8_t> value = key_value(text, key.field);
    if (value.empty())
        return {};
    (void)VDXDeclareClientState(Tag("FIND"));
    // Runs between the two client state calls; a return placed between them would leave the state
    // declared.
    FindResult found = mode == find_full_key ? search_full_key(archive, key_number, value)
                                             : search_partial(archive, key_number, mode, value);
    (void)VDXDeclareClientState(Tag());
    // Finding nothing is not logged, though its code stays in the result. Other failures are
    // logged under one code for both kinds of search.
    if (failed(found.error) && found.error != nothing_to_find) {
        (void)VDXAdd_Internal_Err(archive, partial_search_failed, found.error, "");
        found.entries.clear();
    }
    return found;
}

std::optional<PendingRecord>& pending_record()
{
    static std::optional<PendingRecord> pending;
    return pending;
}

bool apply_find_result(ArchiveDesc& desc, int32_t key_number, const FindResult& found)
{
    if (found.entries.empty())
        return false;
    reset_list_sort(desc);
    // A single record leaves the list's selection as it is. The slot holds one record, so an
    // earlier one still pending is replaced.
    if (found.entries.size() == 1) {
        pending_record() = PendingRecord{&desc, key_number, found.entries.front()};
        return true;
    }
    // Several records replace the selection: 3 entries give a sel_count and list_count of 3, with
    // the list back at position 0.
    desc.selection.clear();
    for (const ListEntry& entry : found.entries)
        desc.selection.push_back({entry.id, entry.rank});
    desc.sel_count = static_cast<int32_t>(desc.selection.size());
    set_list_key(desc, key_number);
    desc.list_count = desc.sel_count;
    desc.list_pos = 0;
    return true;
}

} // namespace velto
