/*
 * Builds resource images in memory for tests: Bytes appends fields one after another, the two
 * *_bytes functions lay out a window description and a form template with it, and register_window
 * stores a matching pair under their ids. The window description names its template by number, so
 * both must be registered for a window to open.
 */
#pragma once
// Stored window descriptions, form templates and member tables, laid out byte
// by byte as the resource compiler writes them, for tests.

#include "platform/core/tag.h"
#include "platform/shell/resources.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace velto::test {

class Bytes
{
public:
    // The type decides how many bytes are written, in the machine's own byte order, so callers
    // name it wherever a literal would give the wrong width.
    template <typename T>
    Bytes& put(T value)
    {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof value);
        text_.append(raw, sizeof raw);
        return *this;
    }
    Bytes& tag(const char (&text)[5]) { return put(Tag::from_text(text).value); }
    Bytes& zeros(size_t n)
    {
        text_.append(n, '\0');
        return *this;
    }
    Bytes& text(const std::string& text)
    {
        text_ += text;
        return *this;
    }
    std::string str() const { return text_; }
    size_t size() const { return text_.size(); }

private:
    std::string text_;
};

struct StoredItem
{
    const char* tag = "____";
    int32_t type = 11;
    uint16_t flags = 0;
    // Links are item numbers counted from 1, with 0 for none.
    int16_t next = 0, first_child = 0, parent = 0;
    int32_t rect[4] = {10, 10, 60, 30};
};

// Visible, with a system menu and a caption unless the attributes say otherwise.
inline std::string window_desc_bytes(int32_t template_id, int32_t proc_slot, const std::string& title,
                                     uint32_t attributes = 0x170000)
{
    Bytes b;
    b.put<int32_t>(20).put<int32_t>(40).put<int32_t>(420).put<int32_t>(300);
    b.tag("page").put<uint32_t>(attributes).put(template_id).put<uint32_t>(1).put<int32_t>(-1);
    // The procedure is stored as a byte offset into four-byte slots: slot 1 becomes 4.
    b.put<int32_t>(proc_slot * 4).text(title).zeros(1);
    return b.str();
}

// Items chain as siblings in order unless they say otherwise.
inline std::string form_template_bytes(std::vector<StoredItem> items, uint16_t form_flags = 0,
                                       int32_t record_size = 0)
{
    // Links are written as given, so chain_siblings has to run first for a plain row of items.
    Bytes b;
    b.put<int16_t>(0).tag("TEST").put<int32_t>(0).put<int32_t>(0).put(record_size).put(form_flags);
    // The fields above take 20 bytes, so 144 zeros follow and the item count lands at offset 164.
    // Each item is 62 bytes.
    b.zeros(164 - b.size()).put(static_cast<int16_t>(items.size()));
    for (const StoredItem& item : items) {
        b.put(item.next).put(item.first_child).put(item.parent);
        b.put(Tag::from_text(item.tag).value).put(item.type).put(item.flags);
        b.put<uint16_t>(0xFFFF).put<int16_t>(-2).put<int32_t>(0);
        for (int32_t edge : item.rect)
            b.put(edge);
        b.zeros(22);
    }
    return b.str();
}

inline void chain_siblings(std::vector<StoredItem>& items)
{
    // Index i holds item i + 1, so its next sibling is i + 2. Writing the bound as i + 1 < size
    // keeps an empty vector out of the loop.
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if (items[i].parent == 0 && items[i].next == 0)
            items[i].next = static_cast<int16_t>(i + 2);
}

inline void register_window(int32_t id, int32_t template_id, int32_t proc_slot, std::vector<StoredItem> items,
                            uint16_t form_flags = 0)
{
    chain_siblings(items);
    register_program_resource(Tag("WCDA"), "#" + std::to_string(id),
                              window_desc_bytes(template_id, proc_slot, "Prova"));
    register_program_resource(Tag("WMDE"), "#" + std::to_string(template_id),
                              form_template_bytes(items, form_flags));
}

} // namespace velto::test
