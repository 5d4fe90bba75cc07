#pragma once
// Message boxes: a text with an icon and one set of buttons, chosen by tag,
// each button answering a small code. A modal box waits for the answer; a
// modeless one stays up while its caller works and asks for the answer now
// and then. Numbered messages and the dictionary's questions are shown in
// them once `install_message_boxes` has run.

#include "app/shell/box_window.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/host/geometry.h"
#include "records/texts.h"
#include "ui/forms/form.h"

#include <memory>
#include <string>
#include <string_view>

namespace velto {

// The button sets.
namespace buttons {
inline constexpr Tag ok("fmbt");     // an error: OK
inline constexpr Tag accept("fmwa"); // a warning: OK 0, Annulla 1
inline constexpr Tag no_yes("nosi"); // No 1, Sì 0
// The same, for a question whose Sì throws work away: Return answers No.
inline constexpr Tag no_yes_keeping("nosk");
inline constexpr Tag fiscal_year("eser"); // Precedente 3, Corrente 2
inline constexpr Tag go_on("cont");       // Continua 0
inline constexpr Tag cancel("annu");      // Annulla 0
} // namespace buttons

inline constexpr int32_t no_answer_yet = -1;

// A box on the screen; its answer is its form's.
struct MessageBox
{
    BoxWindow box;
};

// What a button of a set answers, from 1; -1 for a button the set lacks.
int32_t message_box_answer(Tag set, int32_t button);

// What a box closed from its window frame answers: No, Annulla, or its only button.
int32_t closed_answer(Tag set);
// The height of a box 340 pixels wide for the text.
host::Rect message_box_rect(std::string_view text, host::Point corner);

// Modeless with `modeless`: the box, which the caller closes; else null, with
// the answer in `answer` once the user has given it. A box that cannot be
// made answers -1.
std::unique_ptr<MessageBox> show_message_box(std::string_view text, int32_t beeps, Tag set, host::Rect* rect,
                                             bool modeless, int32_t* answer);
// A modal box sized to its text; the answer.
int32_t run_message_box(std::string_view text, int32_t beeps, Tag set);
// A modeless box whose corner is at `corner`; `set` 0 shows no buttons.
std::unique_ptr<MessageBox> open_message_box(std::string_view text, int32_t beeps, Tag set,
                                             host::Point corner = {40, 40});
int32_t get_message_box_answer(const MessageBox* box);
void close_message_box(std::unique_ptr<MessageBox>& box);
// The box's window and form, for whoever drives it from outside.
const BoxWindow& message_box_window(const MessageBox& box);
// The text of the message box whose form this is; empty for any other form.
std::string message_box_text(FormRecord* form);

int32_t message_box_button_proc(WindowId window, FormRecord* form, FormItem* item, Tag tag, int32_t event,
                                Param p1, Param p2);

// A dictionary text (VARS) with its "%s" filled by the tab-separated parts of `detail`.
std::string question_text(Tag text, std::string_view detail);
// Any dictionary text filled the same way.
std::string filled_text(TextKey text, std::string_view detail);
// A numbered message in its box: an error with OK, a warning with OK and
// Annulla. 1 for an error shown or a warning accepted, -1 for a refusal.
int32_t show_message_in_box(Result code);

// The numbered messages and the questions of `prompts()` go to the boxes.
void install_message_boxes();

} // namespace velto
