/*
 * Keeps the text, caret and selection of a one-field editor. The selection lies between the anchor
 * and the caret, in either order, and is empty when they meet. Caret moves go through place_caret,
 * which keeps positions inside the text, and edits after set_text go through replace_selection,
 * which sets the modified mark. Clicks and line breaks are measured on the shown text, which is as
 * long as the real one, so positions fit both.
 */
#include "platform/graphics/edit_field.h"

#include <algorithm>

namespace velto {

// Text over the limit is cut here, whereas paste refuses it. A negative limit counts as 0.
void EditField::set_text(std::string_view text)
{
    text_ = text.substr(0, static_cast<size_t>(std::max(limit_, 0)));
    caret_ = anchor_ = static_cast<int32_t>(text_.size());
    modified_ = false;
}

std::string EditField::shown() const
{
    return password_ ? std::string(text_.size(), password_) : text_;
}

std::string EditField::selected() const
{
    return text_.substr(static_cast<size_t>(selection_start()),
                        static_cast<size_t>(selection_end() - selection_start()));
}

// Doesn't check the limit; paste does that first. Replacing positions 1 to 3 of "abcd" with "x"
// gives "axd" and the caret at 2.
void EditField::replace_selection(std::string_view text)
{
    int32_t start = selection_start();
    if (start == selection_end() && text.empty())
        return; // nothing to delete: the field stays as it was
    text_.replace(static_cast<size_t>(start), static_cast<size_t>(selection_end() - start), text);
    caret_ = anchor_ = start + static_cast<int32_t>(text.size());
    modified_ = true;
}

// Callers may pass one step beyond either end, as the clamp brings it back. With extend the anchor
// stays, so the selection grows or shrinks.
void EditField::place_caret(int32_t at, bool extend)
{
    caret_ = std::clamp(at, 0, static_cast<int32_t>(text_.size()));
    if (!extend)
        anchor_ = caret_;
}

bool EditField::type(char c)
{
    return paste(std::string_view(&c, 1));
}

bool EditField::paste(std::string_view text)
{
    // The selected text is about to go, so it doesn't count: with a limit of 5 and two of five
    // characters selected, two more fit and three are refused whole.
    int32_t kept = static_cast<int32_t>(text_.size()) - (selection_end() - selection_start());
    if (kept + static_cast<int32_t>(text.size()) > limit_)
        return false;
    replace_selection(text);
    return true;
}

void EditField::delete_forward()
{
    // With nothing selected, the next character is selected first. At the end of the text the
    // clamp leaves the selection empty, so nothing changes and the field isn't marked modified.
    if (caret_ == anchor_)
        place_caret(caret_ + 1, true);
    replace_selection({});
}

void EditField::delete_backward()
{
    if (caret_ == anchor_)
        place_caret(caret_ - 1, true);
    replace_selection({});
}

bool EditField::key(uint16_t virtual_key, bool shift)
{
    switch (virtual_key) {
    case edit_key_home:
        place_caret(0, shift);
        return true;
    case edit_key_end:
        place_caret(static_cast<int32_t>(text_.size()), shift);
        return true;
    case edit_key_left:
        // Without Shift, a selection collapses to its edge instead of moving one step: from 2 to
        // 5, Left goes to 2 and Right to 5.
        place_caret(!shift && caret_ != anchor_ ? selection_start() : caret_ - 1, shift);
        return true;
    case edit_key_right:
        place_caret(!shift && caret_ != anchor_ ? selection_end() : caret_ + 1, shift);
        return true;
    case edit_key_delete:
        delete_forward();
        return true;
    default:
        return false;
    }
}

void EditField::select(int32_t from, int32_t to)
{
    place_caret(from, false);
    place_caret(to, true);
}

void EditField::click(int32_t x, bool shift, const TextWidth& width)
{
    std::string drawn = shown();
    int32_t at = 0;
    for (int32_t i = 1; i <= static_cast<int32_t>(drawn.size()); ++i) {
        int32_t before = width(std::string_view(drawn).substr(0, static_cast<size_t>(i - 1)));
        int32_t after = width(std::string_view(drawn).substr(0, static_cast<size_t>(i)));
        // Compares x with the character's middle, doubled to avoid halving. With 10-pixel
        // characters, x = 14 passes the first (28 >= 10) but not the second (28 < 30), so the
        // caret lands at 1.
        if (2 * x >= before + after)
            at = i;
    }
    place_caret(at, shift);
}

std::string EditField::cut()
{
    // Copied before the removal. A password field gives an empty string and keeps its text.
    std::string taken = copy();
    if (!password_ && caret_ != anchor_)
        replace_selection({});
    return taken;
}

std::string EditField::copy() const
{
    return password_ ? std::string() : selected();
}

std::vector<EditLine> EditField::lines(int32_t width, const TextWidth& measure) const
{
    std::string drawn = shown();
    std::string_view all(drawn);
    std::vector<EditLine> out;
    int32_t start = 0;
    auto size = static_cast<int32_t>(drawn.size());
    while (start < size) {
        // A line takes at least one character even if that is too wide, so the loop always moves
        // on.
        int32_t end = start + 1;
        while (end < size &&
               measure(all.substr(static_cast<size_t>(start), static_cast<size_t>(end + 1 - start))) <= width)
            ++end;
        // A blank that ends the line stays on it; else the line goes back to its last blank.
        size_t blank = all.substr(0, static_cast<size_t>(end)).rfind(' ');
        // The blank search starts from the front of the whole text, so a find at or before start
        // is no use and the word is split. With room for four characters, "ab cd" breaks after its
        // blank into lengths 3 and 2.
        if (end < size && all[static_cast<size_t>(end)] == ' ')
            ++end;
        else if (end < size && blank != std::string_view::npos && static_cast<int32_t>(blank) > start)
            end = static_cast<int32_t>(blank) + 1;
        out.push_back({start, end - start});
        start = end;
    }
    // Empty text still gives one line, so callers can count on a first entry.
    if (out.empty())
        out.push_back({0, 0});
    return out;
}

} // namespace velto
