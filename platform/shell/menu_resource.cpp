/*
 * Decodes menu resources from raw bytes into plain structures. The three entry points share a
 * Reader, a cursor that moves through the bytes and answers false when a field does not fit. They
 * turn such a failure into nullopt, so a caller gets a whole result or none. Templates run until
 * an item carries the end flag, the other two formats by a count word.
 */
#include "platform/shell/menu_resource.h"

#include "platform/core/text.h"

#include <cstring>

namespace velto {
namespace {

constexpr uint16_t menu_popup = 0x10;
constexpr uint16_t menu_end = 0x80;

// Holds only a view, so the bytes must outlive the reader.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool word(uint16_t* out) { return read(out, 2); }
    bool dword(uint32_t* out) { return read(out, 4); }

    // A NUL-terminated UTF-16 text, as Windows-1252.
    bool wide_text(std::string* out)
    {
        for (uint16_t unit = 0;;) {
            if (!word(&unit))
                return false;
            if (unit == 0)
                return true;
            int byte = unicode_to_cp1252(unit);
            // A character with no Windows-1252 form becomes '?', so the text goes on with its
            // length kept.
            out->push_back(static_cast<char>(byte < 0 ? '?' : byte));
        }
    }

    bool short_text(std::string* out)
    {
        if (at_ >= bytes_.size())
            return false;
        // The cast keeps lengths from 128 to 255 from turning negative where char is signed.
        size_t length = static_cast<unsigned char>(bytes_[at_++]);
        if (length > bytes_.size() - at_)
            return false;
        out->assign(bytes_.substr(at_, length));
        at_ += length;
        return true;
    }

    // Counts from the start of the resource: 15 moves to 16, 16 stays.
    void align_even() { at_ += at_ & 1; }
    void skip(size_t n) { at_ += n; }

private:
    bool read(void* out, size_t n)
    {
        // skip() and align_even() may move past the end, so this is tested first; the subtraction
        // would otherwise wrap round.
        if (at_ > bytes_.size() || bytes_.size() - at_ < n)
            return false;
        std::memcpy(out, bytes_.data() + at_, n); // little-endian, as stored
        at_ += n;
        return true;
    }

    std::string_view bytes_;
    size_t at_ = 0;
};

// Skips a nested popup's items, which the framework's menus do not use.
bool skip_level(Reader& reader)
{
    // A popup entry has no id word. With flags 0x90, popup and end together, the nested level is
    // read first and then this one ends.
    for (uint16_t flags = 0; !(flags & menu_end);) {
        uint16_t id = 0;
        std::string text;
        if (!reader.word(&flags) || (!(flags & menu_popup) && !reader.word(&id)) || !reader.wide_text(&text))
            return false;
        if ((flags & menu_popup) && !skip_level(reader))
            return false;
    }
    return true;
}

bool read_items(Reader& reader, std::vector<MenuTemplateItem>* items)
{
    for (uint16_t flags = 0; !(flags & menu_end);) {
        MenuTemplateItem item;
        if (!reader.word(&flags) || (!(flags & menu_popup) && !reader.word(&item.id)) ||
            !reader.wide_text(&item.text))
            return false;
        // The popup entry itself is kept, with id 0; only the items below it are passed over.
        if ((flags & menu_popup) && !skip_level(reader))
            return false;
        items->push_back(std::move(item));
    }
    return true;
}

} // namespace

std::optional<std::vector<MenuDescEntry>> read_menu_edits(std::string_view bytes)
{
    Reader reader(bytes);
    uint16_t count = 0;
    if (!reader.word(&count))
        return std::nullopt;
    std::vector<MenuDescEntry> entries(count);
    for (MenuDescEntry& entry : entries) {
        uint16_t test = 0, action = 0;
        uint32_t resource = 0, item = 0, submenu = 0;
        // An entry takes 24 bytes, and the fields must be read in stored order.
        if (!reader.dword(&entry.mask1) || !reader.dword(&entry.mask2) || !reader.word(&test) ||
            !reader.word(&action) || !reader.dword(&resource) || !reader.dword(&item) ||
            !reader.dword(&submenu))
            return std::nullopt;
        // The words are read unsigned, and the casts bring back the sign: 0xFFFF becomes -1.
        entry.test = static_cast<int16_t>(test);
        entry.action = static_cast<int16_t>(action);
        entry.resource = static_cast<int32_t>(resource);
        entry.item = Tag(item);
        entry.submenu = Tag(submenu);
    }
    return entries;
}

std::optional<MenuTemplate> read_menu_template(std::string_view bytes)
{
    Reader reader(bytes);
    uint16_t version = 0, header_size = 0, flags = 0;
    MenuTemplate menu;
    if (!reader.word(&version) || !reader.word(&header_size) || version != 0)
        return std::nullopt;
    // The header size counts the bytes after these first two words.
    reader.skip(header_size);
    if (!reader.word(&flags) || !(flags & menu_popup) || !reader.wide_text(&menu.popup_text))
        return std::nullopt;
    if (!read_items(reader, &menu.items))
        return std::nullopt;
    return menu;
}

std::optional<ItemList> read_item_list(std::string_view bytes)
{
    Reader reader(bytes);
    uint32_t menu = 0;
    uint16_t count = 0;
    if (!reader.dword(&menu) || !reader.word(&count))
        return std::nullopt;
    ItemList list{Tag(menu), {}};
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t tag = 0;
        std::string label;
        if (!reader.dword(&tag) || !reader.short_text(&label))
            return std::nullopt;
        // The next tag starts at an even offset. A first label of 4 characters has its length at
        // 10 and its text at 11 to 14, so reading goes on at 16.
        reader.align_even();
        list.items.emplace_back(Tag(tag), std::move(label));
    }
    return list;
}

} // namespace velto
