/*
 * Draws the decoration that form items carry and runs the two static item kinds, with helpers for
 * back colours, the focus frame and digit grouping. The registered hook leads to FMDrawDecoration,
 * which parses the form's type data and then paints background, drawing program, frame and title
 * in that order, because the title erases the piece of frame behind it. Static text keeps no state
 * of its own: its messages parse the type data again, so a flag changed in place shows at the next
 * draw. Its text comes from a memory block, the form's record or the type data, tried in that
 * order.
 */
#include "ui/items/static_items.h"

#include "platform/core/memory.h"
#include "platform/graphics/bevel.h"
#include "platform/host/bitmaps.h"
#include "platform/host/draw.h"
#include "platform/host/text_draw.h"
#include "platform/shell/resources.h"
#include "platform/text/relative_rect.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"
#include "ui/items/draw_guards.h"
#include "ui/items/type_data.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace velto {
namespace {

constexpr PatternBits stripes = {0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77};

// Reads a drawing program word by word; a program cut short reads as its end.
class Program
{
public:
    explicit Program(std::span<const uint8_t> words) : words_(words) {}
    // Words are stored low byte first: 0x34 0x12 reads as 0x1234. With fewer than two bytes left
    // the position jumps to the end, so an odd last byte is dropped and done() turns true.
    uint16_t word()
    {
        if (at_ + 2 > words_.size()) {
            at_ = words_.size();
            return 0;
        }
        uint16_t value = static_cast<uint16_t>(words_[at_] | words_[at_ + 1] << 8);
        at_ += 2;
        return value;
    }
    int32_t dword()
    {
        // The low word is read in a statement of its own because the operands of | may be
        // evaluated in either order, which could swap the halves.
        uint32_t low = word();
        return static_cast<int32_t>(low | static_cast<uint32_t>(word()) << 16);
    }
    Rect rect(const Rect& item)
    {
        // A braced list is evaluated left to right, so the four values are taken from the stream
        // in member order. Constructor-style parentheses would not promise that.
        Rect relative{dword(), dword(), dword(), dword()};
        Rect out;
        OSResolveRelativeRect(relative, &out, item);
        return out;
    }
    std::span<const uint8_t> bytes(size_t n)
    {
        size_t start = std::min(at_, words_.size());
        size_t taken = std::min(n, words_.size() - start);
        // The position moves by the full n even when fewer bytes remain, so the caller gets a
        // shorter span and done() answers true afterwards.
        at_ = start + n;
        return words_.subspan(start, taken);
    }
    bool done() const { return at_ >= words_.size(); }

private:
    // A view, not a copy: the bytes must outlive the Program.
    std::span<const uint8_t> words_;
    size_t at_ = 0;
};

// A diagonal of one-pixel dots, as the pen would draw it.
void diagonal(const Rect& r)
{
    int32_t dx = r.right - r.left, dy = r.bottom - r.top;
    // One dot for each step along the longer side: 10 wide and 4 high gives 10 dots, and dot 5
    // lies at offset (5, 2). The end point itself gets no dot. An empty rectangle gives 0 steps,
    // so the divisions below are not reached.
    int32_t steps = std::max(std::abs(dx), std::abs(dy));
    for (int32_t i = 0; i < steps; ++i) {
        int32_t x = r.left + dx * i / steps, y = r.top + dy * i / steps;
        OSFillRectColor({x, y, x + 1, y + 1}, &black);
    }
}

void draw_icon(int32_t number, const Rect& rect)
{
    DrawObject icon = OSLoadIcon(number, nullptr);
    OSDrawIcon(icon, rect);
}

void small_icon(int32_t number, int32_t index, const Rect& rect)
{
    const ProgramResource* resource = OSLoadResource(Tag("SICN"), number, nullptr);
    constexpr size_t size = 32; // 16 rows of 16 bits
    // Icons lie one after another: index 2 starts at byte 64 and needs 96 bytes. Index -1 would
    // wrap to a need of 0 bytes and pass the size test, hence the separate test of its sign.
    if (!resource || resource->bytes.size() < (static_cast<size_t>(index) + 1) * size || index < 0)
        return;
    auto bits = std::span(reinterpret_cast<const uint8_t*>(resource->bytes.data()), resource->bytes.size());
    OSDrawBitmapBits(bits.subspan(static_cast<size_t>(index) * size, size), rect, 16, 16, 0);
}

// Instructions carry no length, so each case must read exactly its own operands, even when it
// draws nothing. A word too many or too few would make the next operand pass for an opcode.
void run_instruction(uint16_t opcode, Program& in, const Rect& item)
{
    switch (opcode) {
    case 1: {
        int32_t number = in.word();
        int32_t mode = in.word();
        Rect rect = in.rect(item);
        DrawObject bitmap = OSLoadBitmap(number, nullptr);
        (void)OSDrawBitmap(bitmap, rect, nullptr, mode & 1 ? bitmap_stretch : 0);
        // The bitmap was loaded for this one instruction and is released here.
        OSDeleteObject(bitmap);
        break;
    }
    case 2:
    case 3:
        // A pattern is chosen and given back: nothing shows.
        (void)in.word();
        (void)in.rect(item);
        break;
    case 4:
    case 5: {
        // One word packs both pen settings, the width in the low byte and the pattern in the high
        // byte: 0x0201 is width 1 with pattern 2.
        uint16_t pen = in.word();
        Rect rect = in.rect(item);
        PenGuard guard(pen & 0xFF, pen >> 8);
        opcode == 4 ? OSFrameRect(rect) : diagonal(rect);
        break;
    }
    case 6:
    case 11:
    case 13: {
        // Read before the call below: function arguments have no fixed order of evaluation, and
        // the number comes before the rectangle in the stream.
        int32_t number = in.word();
        draw_icon(number, in.rect(item));
        break;
    }
    case 7:
    case 9: {
        Rect rect = in.rect(item);
        // The bits follow in the program itself, one bit a pixel: 32 * 32 / 8 = 128 bytes for
        // opcode 7 and 16 * 16 / 8 = 32 bytes for opcode 9.
        int32_t side = opcode == 7 ? 32 : 16;
        OSDrawBitmapBits(in.bytes(static_cast<size_t>(side * side / 8)), rect, side, side, 0);
        break;
    }
    case 8: {
        int32_t number = in.word();
        int32_t index = in.word();
        small_icon(number, index, in.rect(item));
        break;
    }
    case 10: {
        int32_t flags = in.word();
        (void)OSDrawBevel(in.rect(item), flags, nullptr);
        break;
    }
    case 12:
        // The picture's stored form is not described anywhere we can read: its place stays empty.
        (void)in.word();
        (void)in.word();
        (void)in.rect(item);
        break;
    default:
        // An unknown instruction cannot be stepped over: stop the program.
        (void)in.bytes(SIZE_MAX / 2);
        break;
    }
}

// Zero stands for absence: no frame for a width of 0, square corners for a radius of 0, no drawing
// program for an offset of 0.
struct Decoration
{
    int32_t frame_width = 0;
    int32_t radius = 0;
    int32_t pattern = 0;
    int32_t program = 0;
    std::string title;
    FontSpec font{keep_face, keep_style, keep_size};
    int32_t colour = -1;
    Rect title_rect;
};

Decoration read_decoration(const FormRecord& form, size_t at)
{
    // Bytes past the end read as zero, so a decoration cut short comes out as one with fewer parts
    // instead of reading outside the type data.
    auto byte = [&form](size_t offset) -> uint8_t {
        return offset < form.type_data.size() ? form.type_data[offset] : 0;
    };
    auto word = [&](size_t offset) { return static_cast<uint16_t>(byte(offset) | byte(offset + 1) << 8); };
    auto dword = [&](size_t offset) {
        return static_cast<int32_t>(word(offset) | uint32_t(word(offset + 2)) << 16);
    };
    Decoration d;
    d.frame_width = byte(at);
    d.radius = byte(at + 1);
    d.pattern = word(at + 2);
    // An offset counted from the start of this decoration, not from the start of the type data.
    d.program = word(at + 4);
    size_t title_length = byte(at + 6);
    d.font = {byte(at + 8), byte(at + 9), static_cast<int16_t>(word(at + 10))};
    d.colour = dword(at + 12);
    d.title_rect = {dword(at + 16), dword(at + 20), dword(at + 24), dword(at + 28)};
    // The title's bytes follow the 32-byte header. Its length is one byte, so at most 255, and
    // copying also stops where the type data ends.
    for (size_t i = 0; i < title_length && at + decoration_header_size + i < form.type_data.size(); ++i)
        d.title.push_back(static_cast<char>(form.type_data[at + decoration_header_size + i]));
    return d;
}

// The title's half height, and its rectangle when the template left it empty.
int32_t place_title(Decoration& d)
{
    if (d.title.empty())
        return 0;
    // The title's own font must be in force while it is measured, or the box would be sized for
    // another font.
    FontGuard font(d.font);
    FontMetrics metrics;
    (void)OSGetFontMetrics(&metrics);
    // Ascent 9 and descent 3 give 12 / 2 + 1 = 7. The default box is then 14 high, and a text 40
    // wide gets a box from 10 to 54, which leaves 4 to spare.
    int32_t half = (metrics.ascent + metrics.descent) / 2 + 1;
    // Centred on the frame's top line, which is moved down by half the title's height.
    if (d.title_rect.empty())
        d.title_rect = {10, 0, OSMeasureText(d.title, nullptr) + 14, 2 * half};
    return half;
}

void draw_title(const Decoration& d, const FormItem& item)
{
    // The title's rectangle counts from the item's top left corner.
    Rect rect = d.title_rect.offset(item.rect.left, item.rect.top);
    FontGuard font(d.font);
    TextColourGuard colour(d.colour);
    // Erasing opens the gap in the frame's top line, so the frame has to be drawn before this.
    OSEraseRect(rect);
    OSDrawTextBox(d.title, rect, box_centre | box_one_line | box_keep_background);
}

void decoration_hook(WindowId window, FormRecord* form, FormItem* item)
{
    FMDrawDecoration(window, form, item, true);
}

// ---- Static text -------------------------------------------------------------------

struct StaticText
{
    uint16_t flags = 0;
    Rect rect;
    FontSpec font{keep_face, keep_style, keep_size};
    int32_t colour = -1;
    MemHandle block = null_handle;
    int32_t data_offset = 0;
    std::string inline_text;
};

// Parsed anew on each call and returned by value. Changing the result changes nothing in the form;
// flags_word gives access to the stored flags.
StaticText read_static_text(const FormRecord& form, const FormItem& item)
{
    TypeData in(form, item);
    StaticText t;
    t.flags = in.u16(0);
    t.rect = in.rect(2);
    t.font = in.font(18);
    t.colour = in.i32(22);
    t.block = static_cast<MemHandle>(in.u32(28));
    // The stored offset's upper half is the inline text's length: only its lower half is the offset.
    t.data_offset = in.u16(34);
    // The stated length is an upper limit: a length of 10 with 4 bytes left gives 4 characters.
    auto length = in.u16(36);
    for (size_t i = 0; i < length && in.has(static_text_header_size + i + 1); ++i)
        t.inline_text.push_back(static_cast<char>(in.at<uint8_t>(static_text_header_size + i)));
    return t;
}

uint16_t* flags_word(FormRecord* form, const FormItem& item)
{
    // Both bytes of the flags must lie inside the type data. The pointer leads into that buffer,
    // so it holds only until the buffer is reallocated.
    if (item.data_offset < 0 || static_cast<size_t>(item.data_offset) + 2 > form->type_data.size())
        return nullptr;
    return reinterpret_cast<uint16_t*>(form->type_data.data() + item.data_offset);
}

// The room runs from the offset to the end of the record: offset 60 in a record of 100 gives 40.
// On null the room is left as the caller set it.
char* record_text(FormRecord* form, const StaticText& t, size_t* room)
{
    if (!form->record || t.data_offset >= form->record_size)
        return nullptr;
    *room = static_cast<size_t>(form->record_size - t.data_offset);
    return reinterpret_cast<char*>(form->record + t.data_offset);
}

std::string text_of(FormRecord* form, const StaticText& t)
{
    if (!is_null(t.block)) {
        // The text is copied into the result before the lock is released. If locking fails, the
        // search goes on with the record and then the inline text.
        HandleLock lock(t.block);
        if (lock) {
            const char* text = lock.get<char>();
            return std::string(text, strnlen(text, MHGetHandleSize(t.block)));
        }
    }
    size_t room = 0;
    // An empty text in the record still counts as the text. The inline one is used when there is
    // no record or the offset lies beyond it.
    if (t.flags & static_text_data_bound)
        if (const char* text = record_text(form, t, &room))
            return std::string(text, strnlen(text, room));
    return t.inline_text;
}

void draw_static_text(FormRecord* form, FormItem* item)
{
    StaticText t = read_static_text(*form, *item);
    // A blanked item shows the pattern over its whole rectangle, and its text is not looked up.
    if (t.flags & static_text_blanked) {
        OSFillRectPattern(item->rect, stripes);
        return;
    }
    FontGuard font(t.font);
    Rect rect;
    OSResolveRelativeRect(t.rect, &rect, item->rect);
    SavedBackColor back;
    // The back colour is put back by hand at the end, not by a guard, so a return added in between
    // would leave it changed.
    FMSetItemBackColor(item->effective_background, &back);
    TextColourGuard colour(t.colour);
    // The first matching flag wins: with both the right and the centred flag set, the text goes
    // right.
    int32_t align = t.flags & static_text_box_style ? box_right | box_centre
                    : t.flags & static_text_right   ? box_right
                    : t.flags & static_text_centred ? box_centre
                                                    : 0;
    OSDrawTextBox(text_of(form, t), rect, align);
    FMRestoreBackColor(back);
}

bool may_draw(const FormRecord* form, const FormItem* item)
{
    // A positive drawing_lock holds back painting. Callers still store their changes and leave out
    // the redraw.
    return !item->has(item_hidden) && form->drawing_lock <= 0;
}

void set_static_text(WindowId, FormRecord* form, FormItem* item, int32_t message, Param p2)
{
    StaticText t = read_static_text(*form, *item);
    size_t room = 0;
    char* buffer = (t.flags & static_text_data_bound) ? record_text(form, t, &room) : nullptr;
    // A p2 of -1 means that no new text is given. Without WFlagUpdate the stored text then stays,
    // and the item is just redrawn.
    const char* text = p2 == -1 ? nullptr : pointer_of<const char>(p2);
    if (buffer && room > 0) {
        // Working on a copy keeps this correct even if the given text points into the buffer
        // itself. WFlagUpdate appends to the stored text, otherwise the text is replaced, and null
        // empties it.
        std::string value = std::string(buffer, strnlen(buffer, room));
        if (message & WFlagUpdate)
            value += text ? text : "";
        else if (p2 != -1)
            value = text ? text : "";
        // One byte is kept for the terminating zero: a room of 8 holds 7 characters.
        value.resize(std::min(value.size(), room - 1));
        std::memcpy(buffer, value.c_str(), value.size() + 1);
    }
    if (may_draw(form, item)) {
        OSEraseRect(item->rect);
        draw_static_text(form, item);
    }
}

void enable_parts(FormRecord* form, FormItem* item, Param p2)
{
    uint16_t* flags = flags_word(form, *item);
    if (!flags)
        return;
    // The old value is kept so that a call which changes nothing causes no redraw. With p2 of 0,
    // flags 0x8000 become 0x8008.
    uint16_t before = *flags;
    *flags = p2 == 0 ? before | static_text_blanked : before & ~static_text_blanked;
    if (*flags != before && item->has(item_open) && may_draw(form, item)) {
        OSEraseRect(item->rect);
        draw_static_text(form, item);
    }
}

void resize(WindowId window, FormItem* item, Param p2)
{
    // p2 points at the rectangle before the change. When the top left corner has moved, both the
    // old and the new place are marked for repainting.
    const auto* old = pointer_of<const Rect>(p2);
    if (!old || (old->left == item->rect.left && old->top == item->rect.top))
        return;
    (void)OSInvalidateRect(window, old, invalidate | invalidate_erase);
    (void)OSInvalidateRect(window, &item->rect, invalidate | invalidate_erase);
}

void hide_or_show(FormRecord* form, FormItem* item, int32_t message)
{
    if (message == WHide)
        FMHideItemRect(form, item);
    else if (message == WShow)
        FMShowItemRect(form, item);
}

} // namespace

int32_t FMStaticItemHandler(WindowId, FormRecord* form, FormItem* item, int32_t message, Param, Param)
{
    // The engine draws every item's decoration before its handler: nothing is left to paint here.
    hide_or_show(form, item, message_number(message));
    return 0;
}

int32_t FMStaticTextHandler(WindowId window, FormRecord* form, FormItem* item, int32_t message, Param,
                            Param p2)
{
    switch (message_number(message)) {
    case WUpdate:
    case WRedraw:
        draw_static_text(form, item);
        break;
    case WResize:
        resize(window, item, p2);
        break;
    case WEnableParts:
        enable_parts(form, item, p2);
        break;
    case WSet:
        // The whole message is passed on, because set_static_text tests the WFlagUpdate bit in it.
        set_static_text(window, form, item, message, p2);
        break;
    default:
        hide_or_show(form, item, message_number(message));
        break;
    }
    return 0;
}

void FMDrawDecoration(WindowId, FormRecord* form, FormItem* item, bool colour)
{
    // The background does not depend on a decoration: it is painted before the test that returns
    // for items without one.
    if (item->effective_background >= 0 && !item->has(item_transparent) && colour) {
        Color back = std_color(item->effective_background);
        OSFillRectColor(item->rect, &back);
    }
    if (item->decoration == no_decoration || item->decoration >= form->type_data.size())
        return;
    Decoration d = read_decoration(*form, item->decoration);
    // Measured before the frame is drawn, as the result lowers the frame's top line. It is 0
    // without a title.
    int32_t half = place_title(d);
    if (d.program > 0) {
        // A decoration at 100 with program 40 has its first instruction at byte 140 of the type
        // data.
        size_t start = item->decoration + static_cast<size_t>(d.program);
        if (start < form->type_data.size()) {
            PenGuard pen(1, pattern_black);
            FMRunDrawProgram(std::span(form->type_data).subspan(start), item->rect);
        }
    }
    if (d.frame_width > 0) {
        Rect frame = item->rect;
        // With the item's top at 20 and a half height of 7 the line lies at 27, halfway down the
        // default title box of 20 to 34.
        frame.top += half;
        PenGuard pen(d.frame_width, d.pattern);
        d.radius > 0 ? OSFrameRoundRect(frame, d.radius, d.radius) : OSFrameRect(frame);
    }
    if (!d.title.empty())
        draw_title(d, *item);
}

void FMRunDrawProgram(std::span<const uint8_t> program, const Rect& item_rect)
{
    Program in(program);
    // Opcode 0 ends the program, and so does an opcode with nothing after it. No known instruction
    // is lost by that, since each has operands.
    for (uint16_t opcode = in.word(); opcode != 0 && !in.done(); opcode = in.word())
        run_instruction(opcode, in, item_rect);
}

void FMSetItemBackColor(int32_t colour, SavedBackColor* saved)
{
    // Cleared first, so that with a negative colour, which changes nothing, the matching
    // FMRestoreBackColor does nothing either.
    saved->saved = false;
    if (colour < 0)
        return;
    OSGetBackColor(&saved->colour);
    saved->saved = true;
    Color c = std_color(colour);
    OSSetBackColor(&c);
}

void FMRestoreBackColor(const SavedBackColor& saved)
{
    if (saved.saved)
        OSSetBackColor(&saved.colour);
}

void FMSwapFormBackColor(const FormRecord* form, SavedBackColor* saved)
{
    // Saved without a condition, so FMRestoreBackColor must follow with the same object to bring
    // the old colour back.
    OSGetBackColor(&saved->colour);
    saved->saved = true;
    OSSetBackColor(&form->background);
}

void FMDrawFocusFrame(const FormItem* item, bool on)
{
    // Switching the focus off draws the same frame again in grey over the black one; the line is
    // not erased.
    PenGuard pen(2, on ? pattern_black : pattern_grey);
    OSFrameRect(item->rect);
}

int32_t UTInsertSeparators(char* text, int32_t length, int32_t leading, int32_t trailing, int32_t group,
                           char separator)
{
    int32_t digits = length - leading - trailing;
    if (digits <= 0 || group <= 0)
        return length;
    // Subtracting 1 avoids a separator before the first digit: 6 digits in groups of 3 need 1, and
    // 7 digits need 2. "-1234567.89" with leading 1 and trailing 3 thus grows from 11 to 13
    // characters, "-1,234,567.89".
    int32_t count = (digits - 1) / group;
    if (count == 0)
        return length;
    // The trailing characters move first, since the digits are about to be written over their old
    // place. A terminating zero is not moved unless the caller counts it in.
    std::memmove(text + length - trailing + count, text + length - trailing, static_cast<size_t>(trailing));
    int32_t to = length - trailing + count - 1;
    // Working from the right within the same buffer, the write position stays at or ahead of the
    // read position, so no digit is overwritten before it is copied.
    for (int32_t from = length - trailing - 1, n = 0; from >= leading; --from) {
        text[to--] = text[from];
        if (++n % group == 0 && from > leading)
            text[to--] = separator;
    }
    return length + count;
}

void register_decorations()
{
    (void)set_decoration_proc(decoration_hook);
}

std::string FMGetStaticText(FormRecord* form, const FormItem& item)
{
    // A blanked item still answers its text, as blanking affects just the drawing.
    return text_of(form, read_static_text(*form, item));
}

} // namespace velto
