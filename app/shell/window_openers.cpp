/*
 * Opens the list and card windows of archives and keeps the selector lists built from archive
 * records. A request to show a record finds its id and rank by key, opens or raises both windows,
 * then has the list select the row and the card show the record. The windows themselves are
 * reached through archive_window_hooks(), whose functions may be unset and are tested before each
 * call. The selector lists live in one static map by tag: build_code_lists fills it, the two
 * lookups read it and clear_code_lists empties it.
 */
#include "app/shell/window_openers.h"

#include "app/shell/company.h"
#include "app/shell/placements.h"
#include "app/shell/users.h"
#include "database/db.h"
#include "platform/core/report.h"
#include "platform/host/desktop.h"
#include "records/company.h"
#include "records/document_type.h"
#include "records/vat_register.h"
#include "records/warehouse.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/members.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

namespace velto {

using namespace literals;

namespace {

// The archive right that opening a list asks for: any of its four.
constexpr int32_t list_right_mask = 15;

// Member numbers of 0 or below stand for no member and are not looked up.
Member* member_of(int32_t member)
{
    return member > 0 ? FMGetMember(member) : nullptr;
}

bool member_open(int32_t member)
{
    Member* record = member_of(member);
    return record && record->window != no_window;
}

Rect client_rect()
{
    host::Rect client;
    OSGetDesktopRect(&client, 0);
    return {client.left, client.top, client.right, client.bottom};
}

Rect moved_to(const Rect& rect, int32_t left, int32_t top)
{
    return rect.offset(left - rect.left, top - rect.top);
}

// Cuts the size down and keeps the top left corner; a rectangle already small enough comes back
// unchanged.
Rect limited(Rect rect, int32_t most_width, int32_t most_height)
{
    rect.right = rect.left + std::min(rect.width(), most_width);
    rect.bottom = rect.top + std::min(rect.height(), most_height);
    return rect;
}

// desc is this function's own copy, so the caller's description keeps its rectangle. The message
// carries a pointer to that copy, which is valid only until the call returns.
int32_t open_member_at(int32_t member, WindowDesc desc, const Rect& rect)
{
    desc.rect = rect;
    return FMSendMemberMessage(member, MEMBER_MSG_OPEN, open_with_desc, param_of(&desc));
}

void tell_card(ArchiveDesc& desc, int32_t message, Param value)
{
    if (archive_window_hooks().tell_card)
        archive_window_hooks().tell_card(desc, message, value);
}

// ---- Selector lists

std::map<Tag, std::vector<std::string>>& selector_lists()
{
    static std::map<Tag, std::vector<std::string>> lists;
    return lists;
}

// Also cuts a text longer than the width, so every entry part made here has a fixed length.
std::string padded(std::string text, size_t width)
{
    text.resize(width, ' ');
    return text;
}

template <typename R, typename Keep, typename Text>
Result list_from_archive(Tag list, Keep keep, Text text)
{
    // Entries are gathered aside and stored after the scan has ended without error; a failed scan
    // leaves the list of this tag as it was.
    std::vector<std::string> entries;
    auto scan = db::scan<R>(1);
    for (const R& record : scan.records())
        if (keep(record))
            entries.push_back(text(record));
    if (failed(scan.error()))
        return scan.error();
    selector_lists()[list] = std::move(entries);
    return 0;
}

// A two-character code, a blank and the description.
template <typename R>
std::string coded_entry(const R& record)
{
    // The code must stay at the front, because get_code_list_index compares the first two
    // characters of each entry.
    return record.code.str() + " " + padded(record.description.str(), 40);
}

Result document_type_list(Tag list, std::initializer_list<DocumentType::Kind> kinds)
{
    // Captures kinds by reference, which holds because the scan is over before this function
    // returns.
    auto kept = [&](const DocumentType& type) {
        return std::find(kinds.begin(), kinds.end(), type.kind) != kinds.end();
    };
    return list_from_archive<DocumentType>(list, kept, coded_entry<DocumentType>);
}

template <typename R>
bool every(const R&)
{
    return true;
}

Result company_list(Tag list)
{
    // These entries are bare names with no code in front, so they are to be found by position and
    // not by code.
    return list_from_archive<Company>(list, every<Company>,
                                      [](const Company& c) { return padded(c.name.str(), 41); });
}

Result warehouse_list(Tag list)
{
    return list_from_archive<Warehouse>(
        list, every<Warehouse>, [](const Warehouse& w) { return coded_entry(w) + std::string(10, ' '); });
}

Result vat_register_list(Tag list)
{
    return list_from_archive<VatRegister>(list, every<VatRegister>, coded_entry<VatRegister>);
}

Result document_list(Tag list)
{
    using Kind = DocumentType::Kind;
    return document_type_list(list,
                              {Kind::delivery_note, Kind::invoice, Kind::credit_note, Kind::pro_forma_invoice,
                               Kind::fiscal_receipt, Kind::debit_note, Kind::invoice_receipt});
}

Result customer_order_list(Tag list)
{
    return document_type_list(list, {DocumentType::Kind::customer_order});
}

Result supplier_order_list(Tag list)
{
    return document_type_list(list, {DocumentType::Kind::supplier_order});
}

Result offer_list(Tag list)
{
    return document_type_list(list, {DocumentType::Kind::offer});
}

// The company's activities, from its own record.
Result activity_list(Tag list)
{
    const Company& company = company_state().company;
    // Without several activities just the first code and description are listed, whatever the
    // other places hold. Codes and descriptions are paired by index.
    size_t count = company.several_activities == YesNo::yes ? company.activity_codes.size() : 1;
    std::vector<std::string> entries;
    for (size_t i = 0; i < count; ++i)
        entries.push_back(company.activity_codes[i].str() + " " + company.activity_descriptions[i].str());
    selector_lists()[list] = std::move(entries);
    return 0;
}

} // namespace

std::span<const ArchiveWindows> archive_windows()
{
    // The last row only keeps the table from being empty.
    return std::span(archive_windows_table).first(std::size(archive_windows_table) - 1);
}

const ArchiveWindows* archive_windows_of(Tag archive)
{
    auto rows = archive_windows();
    auto found = std::find_if(rows.begin(), rows.end(),
                              [&](const ArchiveWindows& row) { return row.archive == archive; });
    // The pointer leads into the table itself, so the caller does not own it; null means that the
    // archive has no row.
    return found == rows.end() ? nullptr : &*found;
}

std::optional<Rect> saved_window_rect(int32_t member, const Rect& client)
{
    Rect saved;
    // The two answers read opposite ways: 0 from find_saved_placement means that nothing is saved,
    // while 0 from placement_corner_visible is the one that lets the saved place be used.
    if (find_saved_placement(saved, member) == 0 || placement_corner_visible(saved, client) != 0)
        return std::nullopt;
    return saved;
}

Rect list_window_rect(const Rect& described, const std::optional<Rect>& saved, const Rect& client,
                      int32_t cascade_slot)
{
    // Room is left for the frame's edges below and beside the window.
    constexpr int32_t bottom_room = 4, side_room = 14, cascade_step = 10, cascade_top = 45;
    // A saved window keeps its corner and is limited by the size of the whole client area: in one
    // of 1280 by 900 it gets at most 1266 by 896.
    if (saved)
        return limited(*saved, client.width() - side_room, client.height() - bottom_room);
    // Each slot lies 10 further right and down. With the client area at (0, 0), slot 0 opens at
    // (10, 45) and slot 3 at (40, 75), in the described size.
    return moved_to(described, client.left + cascade_step * cascade_slot + cascade_step,
                    client.top + cascade_step * cascade_slot + cascade_top);
}

Rect card_window_rect(const Rect& described, const std::optional<Rect>& saved, const Rect& client)
{
    constexpr int32_t room = 4;
    Rect rect = saved.value_or(described.offset(saved ? 0 : client.left, 0));
    // Unlike the list, the card is limited by the room left from its own corner: with the client's
    // right edge at 1280 and the card's left at 700 it is at most 576 wide.
    return limited(rect, client.right - rect.left - room, client.bottom - rect.top - room);
}

int32_t open_archive_window(int32_t list_member, int32_t list_window, int32_t card_member)
{
    // The card is tried first, so when both windows are open it is the card that comes to the
    // front.
    for (int32_t member : {card_member, list_member})
        if (member_open(member)) {
            (void)FMSendMemberMessage(member, MEMBER_MSG_TO_FRONT, 0, 0);
            return -1;
        }
    int32_t right = check_archive_right(list_member, list_right_mask);
    WindowDesc desc;
    // All refusals come before a cascade slot is taken, so a window that is not opened uses up no
    // place.
    if (right == 0 || !member_of(list_member) || failed(FMLoadWindowDesc(list_window, &desc)))
        return 0;
    Rect client = client_rect();
    std::optional<Rect> saved = saved_window_rect(list_member, client);
    // A window with a saved place does not need a slot and takes none, which leaves the cascade to
    // the others.
    int32_t slot = saved ? 0 : take_cascade_slot();
    (void)open_member_at(list_member, desc, list_window_rect(desc.rect, saved, client, slot));
    return right;
}

int32_t open_card_window(ArchiveDesc& desc)
{
    WindowDesc window;
    // A window id of 0 marks an archive without a card; the description is loaded even for a card
    // already open, so a missing one gives 0 in that case too.
    if (desc.card_window_id == 0 || !member_of(desc.card_member) ||
        failed(FMLoadWindowDesc(desc.card_window_id, &window)))
        return 0;
    if (member_open(desc.card_member))
        return FMSendMemberMessage(desc.card_member, MEMBER_MSG_TO_FRONT, 0, 0);
    Rect client = client_rect();
    return open_member_at(desc.card_member, window,
                          card_window_rect(window.rect, saved_window_rect(desc.card_member, client), client));
}

void choose_list_key(ArchiveDesc& desc, int32_t key_number)
{
    // Worked out before the fields are overwritten. A sel_count of -1 means no selection, so
    // dropping a selection counts as a change even when the key stays the same.
    bool changed = key_number != desc.key_no || desc.sel_count != -1;
    desc.key_no = key_number;
    // The sorted rows go even when the key is the same, so choosing a key again brings back its
    // plain order.
    desc.sorted_rows.clear();
    desc.sorted = false;
    if (desc.sel_count != -1) {
        desc.selection.clear();
        desc.sel_count = -1;
    }
    if (archive_window_hooks().show_count && changed)
        archive_window_hooks().show_count(desc, 2);
}

int32_t list_window_of(const ArchiveDesc& desc)
{
    const ArchiveWindows* windows = archive_windows_of(desc.tag);
    return windows ? windows->list_window : 0;
}

int32_t show_list_record(ArchiveDesc& desc, int32_t key_number, const ListEntry& entry)
{
    // The order matters: the key is set before the list opens, and the row and record are passed
    // on once both windows have been asked to open, since the hooks act on those windows.
    choose_list_key(desc, key_number);
    (void)open_archive_window(desc.list_member, list_window_of(desc), desc.card_member);
    (void)open_card_window(desc);
    // rank is the record's place in the list under this key, while id, sent to the card below,
    // names the record itself.
    desc.list_pos = entry.rank;
    if (archive_window_hooks().select_row)
        archive_window_hooks().select_row(desc);
    tell_card(desc, card_msg_show_record, entry.id);
    return 0;
}

int32_t open_archive_at_record(Tag archive, int32_t key_number, const void* key, int32_t length)
{
    ListEntry entry;
    // The record is looked up before any window is touched, so an unknown key opens nothing.
    if (VDXKey2RecSpec(archive, key_number, key, length, &entry) <= 0)
        return 0;
    ArchiveDesc* desc = get_archive_desc(archive);
    // This call is where a refused right stops the work. show_list_record calls it again, and by
    // then an open window simply comes to the front.
    if (!desc || open_archive_window(desc->list_member, list_window_of(*desc), desc->card_member) == 0)
        return 0;
    (void)show_list_record(*desc, key_number, entry);
    return -1;
}

void open_archive_at_record_or_beep(Tag archive, int32_t key_number, const void* key, int32_t length,
                                    bool wanted)
{
    // An unwanted key goes straight to the beep without a lookup. With no desktop there is no
    // sound.
    if (!wanted || open_archive_at_record(archive, key_number, key, length) != -1)
        if (host::desktop())
            host::desktop()->beep();
}

ArchiveWindowHooks& archive_window_hooks()
{
    static ArchiveWindowHooks hooks;
    return hooks;
}

void show_list_record_count(ArchiveDesc& desc, int32_t count, int32_t state)
{
    // Stored before the hook runs, because the hook reads the count from desc.
    desc.list_count = count;
    if (archive_window_hooks().show_count)
        archive_window_hooks().show_count(desc, state);
}

Result build_code_lists()
{
    struct SelectorList
    {
        Tag tag;
        Result (*build)(Tag list);
    };
    static constexpr SelectorList lists[] = {
        {"lazi", company_list},  {"lmag", warehouse_list},      {"lrgv", vat_register_list},
        {"l_td", document_list}, {"l_to", customer_order_list}, {"l_ta", supplier_order_list},
        {"l_tp", offer_list},    {"latt", activity_list},
    };
    // Stops at the first list that fails and reports it with its tag; the lists built before it
    // stay in place.
    for (const SelectorList& list : lists)
        if (Result built = list.build(list.tag); failed(built))
            return report_error(built, Tag("UPLS"), list.tag.text(), 0);
    return 0;
}

std::string get_code_list_code(Tag list, int32_t position)
{
    auto found = selector_lists().find(list);
    // Positions run from 1: with three entries 3 gives the last, while 0 and 4 give an empty text.
    // Testing for less than 1 first keeps a negative position out of the conversion to size_t.
    if (found == selector_lists().end() || position < 1 ||
        position > static_cast<int32_t>(found->second.size()))
        return {};
    return found->second[static_cast<size_t>(position - 1)];
}

int32_t get_code_list_index(Tag list, std::string_view code)
{
    constexpr size_t code_length = 2;
    auto found = selector_lists().find(list);
    if (found == selector_lists().end())
        return -1;
    // Compares without regard to case. The casts to unsigned char are needed because toupper is
    // undefined for negative values, which accented letters can have as plain char.
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::toupper(static_cast<unsigned char>(x)) ==
                          std::toupper(static_cast<unsigned char>(y));
               });
    };
    // Both sides are brought to two characters: "7" is sought as "7 ", a longer code by its first
    // two, and an empty one as two blanks. Of entries with equal codes the first wins.
    std::string wanted(code.substr(0, code_length));
    wanted.resize(code_length, ' ');
    const auto& entries = found->second;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string entry = entries[i].substr(0, code_length);
        entry.resize(code_length, ' ');
        if (same(entry, wanted))
            return static_cast<int32_t>(i) + 1;
    }
    return 0;
}

void clear_code_lists()
{
    // Until the lists are built again, texts come back empty and code lookups give -1.
    selector_lists().clear();
}

} // namespace velto
