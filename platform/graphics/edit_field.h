#pragma once
// The field editor's text control: a one-field editor model of text, caret,
// selection and a modified mark, drawn on its window's canvas. It never
// interprets typed keys itself: the forms engine tells it to type one
// character, delete, select or click; only Home, End, Left, Right and Delete
// move or change it directly, as a native edit control would.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

enum EditKey : uint16_t
{
    edit_key_end = 35,
    edit_key_home = 36,
    edit_key_left = 37,
    edit_key_right = 39,
    edit_key_delete = 46,
};

// The width in pixels of a piece of the shown text.
using TextWidth = std::function<int32_t(std::string_view)>;

struct EditLine
{
    int32_t start = 0;
    int32_t length = 0;
};

class EditField
{
public:
    explicit EditField(int32_t limit = 255, char password = 0) : limit_(limit), password_(password) {}

    const std::string& text() const { return text_; }
    // Replaces the text: caret at its end, nothing selected, not modified.
    void set_text(std::string_view text);
    // What is drawn: the password character in place of each one.
    std::string shown() const;
    bool password() const { return password_ != 0; }

    int32_t caret() const { return caret_; }
    int32_t selection_start() const { return std::min(anchor_, caret_); }
    int32_t selection_end() const { return std::max(anchor_, caret_); }
    std::string selected() const;
    bool modified() const { return modified_; }
    void set_modified(bool modified) { modified_ = modified; }

    // Puts the character in place of the selection; false (nothing changes) beyond the limit.
    bool type(char c);
    // The selection, else the character after the caret; marks the field modified.
    void delete_forward();
    void delete_backward();
    // Home, End, Left and Right move the caret (Shift extends the selection); Delete deletes.
    bool key(uint16_t virtual_key, bool shift);
    void select(int32_t from, int32_t to);
    void select_all() { select(0, static_cast<int32_t>(text_.size())); }
    // The caret to the character nearest x on one line; Shift extends the selection.
    void click(int32_t x, bool shift, const TextWidth& width);

    // The selection's text, removed by cut; a password field gives none.
    std::string cut();
    std::string copy() const;
    bool paste(std::string_view text);

    // The text broken into lines no wider than `width`, at blanks when it can.
    std::vector<EditLine> lines(int32_t width, const TextWidth& measure) const;

private:
    void replace_selection(std::string_view text);
    void place_caret(int32_t at, bool extend);

    std::string text_;
    int32_t caret_ = 0;
    int32_t anchor_ = 0;
    int32_t limit_;
    char password_;
    bool modified_ = false;
};

} // namespace velto
