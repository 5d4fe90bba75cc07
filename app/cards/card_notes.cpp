/*
 * Moves a record's free notes between the descriptor and the database, and converts descriptive
 * text to and from a block of fixed-width lines. A read or write first works out the key, a code
 * cut from page 1 or a number, and passes the text through a scoped buffer. ADF_NOTES_CHANGED
 * guards unsaved text: read_card_notes does nothing while it is set, and a successful write clears
 * it. The description functions work on their arguments alone.
 */
#include "app/cards/card_notes.h"

#include "app/cards/card_state.h"
#include "app/cards/card_view.h"
#include "app/cards/page_images.h"
#include "database/vdx.h"
#include "platform/core/report.h"
#include "platform/files/buffer.h"
#include "records/record_support.h"

#include <algorithm>
#include <string>

namespace velto {

namespace {

// A growable buffer for the notes calls, freed with the scope.
class NotesBuffer
{
public:
    NotesBuffer() { (void)DDSInit(&buffer_); }
    ~NotesBuffer() { DDSFree(&buffer_); }
    NotesBuffer(const NotesBuffer&) = delete;
    NotesBuffer& operator=(const NotesBuffer&) = delete;

    DDSBuffer* get() { return &buffer_; }
    std::string text() const
    {
        std::string text(static_cast<size_t>(std::max<int32_t>(DDSGetDataLen(&buffer_), 0)), '\0');
        (void)DDSReadData(&buffer_, 0, text.data(), static_cast<int32_t>(text.size()));
        // The text ends at the first zero byte; without one, find gives npos and the whole of it
        // is kept.
        return text.substr(0, text.find('\0'));
    }
    Result set(const std::string& text)
    {
        (void)DDSClear(&buffer_);
        // Empty text leaves the buffer cleared and counts as success, so emptied notes still reach
        // the write.
        return text.empty() ? Result{0}
                            : DDSAppendData(&buffer_, text.data(), static_cast<int32_t>(text.size()));
    }

private:
    DDSBuffer buffer_{};
};

// The number that keys a record's notes when no code does.
int32_t notes_number(const ArchiveDesc& desc, CardView& view)
{
    if (desc.tag == Tag("DBLI") && view.has_page(1))
        return read_page<int16_t>(view, 1).value_or(0);
    return desc.header.id;
}

std::string notes_key(const ArchiveDesc& desc, CardView& view)
{
    if (desc.notes_code_len <= 0 || !view.has_page(1))
        return std::to_string(notes_number(desc, view));
    RecordImage page = view.page_image(1);
    auto from = static_cast<size_t>(std::max(desc.notes_code_offset, 0));
    // The code is cut to what the page holds: offset 10 and length 8 on a page of 15 bytes give 5.
    auto length =
        std::min(static_cast<size_t>(desc.notes_code_len), page.length > from ? page.length - from : 0);
    return std::string(reinterpret_cast<const char*>(page.data) + from, length);
}

} // namespace

void read_card_notes(ArchiveDesc& desc, CardView& view)
{
    if (desc.has(ADF_NOTES_CHANGED))
        return;
    std::string key = notes_key(desc, view);
    NotesBuffer notes;
    if (succeeded(VDXRead_Notes2(desc.tag, key.data(), static_cast<int32_t>(key.size()), notes.get())))
        desc.notes = notes.text();
}

Result read_record_notes(Tag tag, int32_t id, std::string& out)
{
    std::string key = std::to_string(id);
    NotesBuffer notes;
    Result read = VDXRead_Notes2(tag, key.data(), static_cast<int32_t>(key.size()), notes.get());
    if (succeeded(read))
        out = notes.text();
    return read;
}

void write_card_notes(ArchiveDesc& desc, CardView& view)
{
    NotesBuffer notes;
    // On failure the changed flag stays set, so read_card_notes does not replace the edited text
    // with the stored one.
    if (Result filled = notes.set(desc.notes); failed(filled)) {
        (void)report_error(filled, Tag("PUNO"), "", 0);
        return;
    }
    std::string code = desc.notes_code_len > 0 ? notes_key(desc, view) : std::string();
    Result written = VDXWrite_Notes(desc.tag, desc.record_id, code.data(), desc.notes_code_len,
                                    notes_number(desc, view), 0, notes.get());
    if (failed(written)) {
        (void)report_error(written, Tag("PUNO"), "", 0);
        return;
    }
    uint16_t marks = header_marks(desc);
    // Zero takes the mark away and another success value sets it; the notes button below follows
    // the same test.
    set_header_marks(desc, written != 0 ? marks | header_has_notes : marks & ~header_has_notes);
    desc.set(ADF_NOTES_CHANGED, false);
    view.show_notes_button(true, written != 0);
}

// ---- Descriptive rows

size_t description_lines_used(const DescriptionBlock& lines)
{
    // Gaps count: text in the first and third lines gives 3.
    size_t used = 0;
    for (size_t line = 0; line < description_lines; ++line) {
        std::string_view text(lines.data() + line * description_width, description_width);
        if (text.find_first_not_of(' ') != std::string_view::npos)
            used = line + 1;
    }
    return used;
}

std::string join_description(const DescriptionBlock& lines)
{
    std::string joined;
    for (size_t line = 0; line < description_lines_used(lines); ++line) {
        std::string_view text(lines.data() + line * description_width, description_width);
        // A blank line gives npos, and npos + 1 wraps to 0, so its text becomes empty and adds no
        // second separator.
        text = text.substr(0, text.find_last_not_of(' ') + 1);
        if (text.empty())
            continue;
        if (!joined.empty())
            joined += ' ';
        joined += text;
    }
    return joined;
}

DescriptionBlock wrap_description(std::string_view text)
{
    DescriptionBlock lines;
    lines.fill(' ');
    size_t at = 0;
    size_t word = 0; // characters since the last blank
    for (char c : text) {
        if (at == lines.size())
            break;
        bool boundary = at > 0 && at % description_width == 0;
        // The blank between two words where a line ends is the line's end.
        if (boundary && c == ' ' && word > 0) {
            // With word back at 0, a second blank here is stored instead of skipped, and the next
            // word starts without pulling the last one down.
            word = 0;
            continue;
        }
        // The line is full in mid-word, so the part already placed moves down: with at 40 and word
        // 5, cells 35 to 39 go to 40 to 44 and are blanked, and the new character lands in 45. A
        // word that already fills 40 cells stays where it is and runs on.
        if (boundary && c != ' ' && word >= 1 && word < description_width) {
            if (at + word >= lines.size())
                break;
            std::copy_n(lines.data() + at - word, word, lines.data() + at);
            std::fill_n(lines.data() + at - word, word, ' ');
            at += word;
        }
        lines[at++] = c;
        word = c == ' ' ? 0 : word + 1;
    }
    return lines;
}

} // namespace velto
