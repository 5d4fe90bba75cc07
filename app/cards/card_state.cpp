#include "app/cards/card_state.h"

#include "app/shell/company.h"
#include "platform/graphics/cursors.h"
#include "platform/shell/key_characters.h"
#include "records/record_support.h"
#include "ui/grid/grid_input.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace velto {

namespace {

std::map<Tag, CardView*>& views()
{
    static std::map<Tag, CardView*> open;
    return open;
}

} // namespace

CardState get_card_state(const ArchiveDesc& desc)
{
    if (desc.record_id != 0)
        return card_state_stored;
    return desc.has(ADF_COPY) ? card_state_copy : card_state_new;
}

CardState get_card_state(Tag tag)
{
    const ArchiveDesc* desc = get_archive_desc(tag);
    return desc ? get_card_state(*desc) : card_state_none;
}

Result send_card_event(ArchiveDesc& desc, CardEvent event, Param a, Param b)
{
    return desc.proc ? desc.proc(desc, event, a, b) : Result{0};
}

void attach_card_view(ArchiveDesc& desc, CardView* view)
{
    views()[desc.tag] = view;
}

void detach_card_view(const ArchiveDesc& desc)
{
    views().erase(desc.tag);
}

void forget_card_view(const CardView* view)
{
    std::erase_if(views(), [&](const auto& entry) { return entry.second == view; });
}

CardView* card_view_of(const ArchiveDesc& desc)
{
    auto found = views().find(desc.tag);
    return found == views().end() ? nullptr : found->second;
}

ArchiveDesc* card_of_member(int32_t member)
{
    for (ArchiveDesc& desc : company_state().descs)
        if (desc.card_member == member && member != 0)
            return &desc;
    return nullptr;
}

ArchiveDesc*& notes_card()
{
    static ArchiveDesc* card = nullptr;
    return card;
}

ArchiveDesc*& dialog_card()
{
    static ArchiveDesc* card = nullptr;
    return card;
}

void report_dialog_outcome(ArchiveDesc& desc, Tag dialog, bool confirmed, bool changed)
{
    if (confirmed && changed)
        desc.set(ADF_CHANGED);
    (void)send_card_event(desc, confirmed ? CARD_EV_DIALOG_OK : CARD_EV_DIALOG_CANCEL, 0, dialog.value);
}

int card_page_number(Tag page)
{
    for (int number = 1; number <= card_pages; ++number)
        if (card_page_tag(number) == page)
            return number;
    return 0;
}

Tag card_page_tag(int page)
{
    static constexpr Tag pages[card_pages] = {Tag("FM01"), Tag("FM02"), Tag("FM03"), Tag("FM04")};
    return page >= 1 && page <= card_pages ? pages[page - 1] : Tag();
}

void set_notes_title(NotesTitle& title, std::string_view code, std::string_view description)
{
    title = NotesTitle{};
    std::copy_n(code.data(), std::min(code.size(), title.code.size() - 1), title.code.data());
    std::copy_n(description.data(), std::min(description.size(), title.description.size() - 1),
                title.description.data());
}

CardKey card_key(Param word)
{
    constexpr int character_bits = 8, modifier_shift = 16;
    auto value = static_cast<uint32_t>(word);
    return {static_cast<uint8_t>(value & ((1u << character_bits) - 1)),
            static_cast<uint16_t>(value >> modifier_shift)};
}

bool CardKey::alt_with(char letter) const
{
    bool alt = (modifiers & (modifier_alt | modifier_right_alt)) != 0;
    return alt && std::toupper(character) == std::toupper(static_cast<unsigned char>(letter));
}

bool CardKey::ctrl_with(char wanted) const
{
    // The key word says Ctrl with the grids' command bit, not with the keyboard's Ctrl bit;
    // Alt and AltGr set that bit too, beside their own.
    constexpr uint16_t command = key_command >> 16;
    bool ctrl = (modifiers & command) != 0 && (modifiers & (modifier_alt | modifier_right_alt)) == 0;
    return ctrl && character == static_cast<unsigned char>(wanted);
}

bool fixed_table(Tag tag)
{
    return tag == Tag("TBUT") || tag == Tag("TBDE") || tag == Tag("TBTD");
}

bool CardKey::closes() const
{
    return character == char_escape || alt_with('W');
}

uint16_t header_marks(const ArchiveDesc& desc)
{
    return desc.header.flags.bits();
}

void set_header_marks(ArchiveDesc& desc, uint16_t marks)
{
    auto flags = desc.header.flags;
    flags.set_bits(marks);
    desc.header.flags = flags;
}

} // namespace velto
