/*
 * Shows texts in boxes with one set of buttons and turns the button pressed into a small answer
 * code. show_message_box does the work for both kinds: it sizes and fills the window, then either
 * hands a modeless box to the caller or waits, closes it and gives the answer. The set's tag
 * travels in the form's user value, where message_box_button_proc reads it when the box is closed
 * without a button. install_message_boxes routes the program's numbered messages and questions
 * here.
 */
#include "app/shell/message_boxes.h"

#include "app/shell/box_window.h"
#include "app/shell/dictionary.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "platform/host/desktop.h"
#include "platform/host/text_draw.h"
#include "platform/shell/key_characters.h"
#include "resources/shell/boxes.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/forms/item_messages.h"

namespace velto {

namespace {

constexpr Tag icon_item("ICDI");
constexpr Tag text_item("MESG");
constexpr int32_t box_width = 340;
constexpr int32_t line_width = 220; // what the sizing counts as one line of text
constexpr int32_t base_height = 70;
constexpr int32_t two_lines_height = 40;
constexpr int16_t sizing_points = 12;

struct SetAnswers
{
    Tag set;
    int32_t answers[3];
};

// Answers by button, from the first to the third, with -1 for a button the set lacks: button 1 of
// fiscal_year answers 3 and button 2 answers 2. A set without a row uses other_answers.
constexpr SetAnswers set_answers[] = {
    {buttons::ok, {0, -1, -1}},         {buttons::no_yes, {1, 0, -1}}, {buttons::no_yes_keeping, {1, 0, -1}},
    {buttons::fiscal_year, {3, 2, -1}}, {Tag("pnce"), {2, 3, 1}},      {Tag("pnp2"), {2, 3, 1}},
    {Tag("pnpe"), {2, 1, -1}},
};
constexpr int32_t other_answers[] = {0, 1, -1};

int32_t icon_of(Tag set)
{
    if (set == buttons::ok)
        return picture::stop_icon;
    return set == buttons::accept ? picture::warning_icon : picture::question_icon;
}

int32_t text_width(std::string_view text)
{
    int32_t width = 0;
    // A line break counts as a full line, so it pushes the estimate up by one line however short
    // the text before it is.
    for (char c : text)
        width += c == '\r' || c == '\n' ? line_width : OSGetCharWidth(c);
    return width;
}

int32_t sizing_line_height()
{
    SavedFont saved;
    FontSpec spec{keep_face, keep_style, sizing_points};
    (void)OSPushFont(&saved, &spec);
    FontMetrics metrics;
    (void)OSGetFontMetrics(&metrics);
    // The font pushed for measuring must be popped again, or later drawing would go on with it.
    OSPopFont(&saved);
    // Without usable metrics a line counts as 12 + 4 = 16 pixels.
    return metrics.line_height > 0 ? metrics.line_height : sizing_points + 4;
}

void beep(int32_t times)
{
    for (int32_t i = 0; i < times && host::desktop(); ++i)
        host::desktop()->beep();
}

// "%s" in the text, in order, take the parts of the detail.
std::string fill_parts(std::string text, std::string_view detail)
{
    // Filling "Da %s a %s" with "1\t5" gives "Da 1 a 5". The search goes on after the inserted
    // part, so a "%s" inside a part stays as it is. When the parts run out the remaining "%s" stay
    // in the text, and parts left over are dropped.
    size_t at = 0;
    while (!detail.empty() && (at = text.find("%s", at)) != std::string::npos) {
        size_t tab = detail.find('\t');
        std::string_view part = detail.substr(0, tab);
        text.replace(at, 2, part);
        at += part.size();
        detail = tab == std::string_view::npos ? std::string_view() : detail.substr(tab + 1);
    }
    return text;
}

} // namespace

// The window closed from its frame: the answer that goes no further.
int32_t closed_answer(Tag set)
{
    // In these sets No is the first button. The search below starts from the last button and would
    // find Sì, answer 0. For other sets it takes the last button that has an answer: accept gives
    // 1, "pnce" gives 1 from its third button.
    if (set == buttons::no_yes || set == buttons::no_yes_keeping)
        return message_box_answer(set, 1);
    for (int32_t button = 3; button > 1; --button)
        if (int32_t answer = message_box_answer(set, button); answer >= 0)
            return answer;
    return message_box_answer(set, 1);
}

int32_t message_box_answer(Tag set, int32_t button)
{
    if (button < 1 || button > 3)
        return -1;
    for (const SetAnswers& row : set_answers)
        if (row.set == set)
            return row.answers[button - 1];
    return other_answers[button - 1];
}

host::Rect message_box_rect(std::string_view text, host::Point corner)
{
    // A width of 500 makes 500 / 220 + 1 = 3 lines, so with 16-pixel lines the box is 70 + 48 =
    // 118 high. Up to two lines, an empty text included, it is 70 + 40 = 110.
    int32_t lines = text_width(text) / line_width + 1;
    int32_t height = base_height + (lines <= 2 ? two_lines_height : lines * sizing_line_height());
    return {corner.x, corner.y, corner.x + box_width, corner.y + height};
}

int32_t message_box_button_proc(WindowId, FormRecord* form, FormItem*, Tag tag, int32_t event, Param,
                                Param p2)
{
    Tag set(static_cast<uint32_t>(form->user_value));
    // Esc goes no further, as closing the box does, where no button takes it.
    bool escaped = event == form_event_key && p2 == char_escape && set == buttons::no_yes_keeping;
    if (event == form_event_close || escaped) {
        (void)FMSetFormResult(form, closed_answer(set));
        return 1;
    }
    // Here the tag is that of the button item, which is the set itself, and p2 is the number of
    // the button pressed.
    if (event == form_event_action)
        (void)FMSetFormResult(form, message_box_answer(tag, static_cast<int32_t>(p2)));
    return 0;
}

std::unique_ptr<MessageBox> show_message_box(std::string_view text, int32_t beeps, Tag set, host::Rect* rect,
                                             bool modeless, int32_t* answer)
{
    auto record = std::make_unique<MessageBox>();
    host::Point corner = rect ? host::Point{rect->left, rect->top} : host::Point{40, 40};
    BoxSpec spec;
    spec.window_id = window::message_box;
    // A rectangle without a size gives only the corner, and the size comes from the text; one with
    // a size is used as it is.
    spec.rect = rect && rect->width() > 0 && rect->height() > 0 ? *rect : message_box_rect(text, corner);
    spec.proc = message_box_button_proc;
    spec.user_value = static_cast<Param>(set.value);
    spec.modal = !modeless;
    // Set before the window is opened, so a box that can't be made leaves -1 behind.
    if (answer)
        *answer = -1;
    if (!record->box.open(spec))
        return nullptr;
    WindowId window = record->box.window();
    FormRecord* form = record->box.form();
    set_box_picture(window, form, icon_item, icon_of(set));
    set_box_text(window, form, text_item, text);
    // The form has an item for each set, named by the set's tag; showing it is what gives the box
    // its buttons.
    if (set)
        (void)FMSendItemMessage(window, form, set, WShow, 0, 0);
    if (modeless)
        return record;
    beep(beeps);
    int32_t given = record->box.wait(-1);
    // The place is read while the window still exists, so the caller can open the next box where
    // the user left this one.
    if (rect)
        *rect = record->box.place();
    record->box.close();
    if (answer)
        *answer = given;
    return nullptr;
}

int32_t run_message_box(std::string_view text, int32_t beeps, Tag set)
{
    int32_t answer = -1;
    (void)show_message_box(text, beeps, set, nullptr, false, &answer);
    return answer;
}

std::unique_ptr<MessageBox> open_message_box(std::string_view text, int32_t beeps, Tag set,
                                             host::Point corner)
{
    host::Rect place = message_box_rect(text, corner);
    // Passes no beeps, since a modeless box returns before the beeping; they are sounded on the
    // next line.
    std::unique_ptr<MessageBox> box = show_message_box(text, 0, set, &place, true, nullptr);
    beep(beeps);
    // The caller goes on working without handling events, so a few rounds of painting are run here
    // to get the box drawn first.
    for (int i = 0; i < 4 && box; ++i)
        process_paint_and_activation();
    return box;
}

std::string message_box_text(FormRecord* form)
{
    return form ? box_text(form, text_item) : std::string();
}

int32_t get_message_box_answer(const MessageBox* box)
{
    // No box and no answer yet both give -1, so a polling caller can't tell them apart.
    return box ? box->box.answer() : -1;
}

void close_message_box(std::unique_ptr<MessageBox>& box)
{
    if (box)
        box->box.close();
    // The caller's pointer is emptied, so closing a second time does nothing.
    box.reset();
}

const BoxWindow& message_box_window(const MessageBox& box)
{
    return box.box;
}

std::string question_text(Tag text, std::string_view detail)
{
    std::optional<std::string> found = dictionary_text({general_texts, text.value});
    // A text the dictionary lacks is replaced by the characters of its tag, so the box still shows
    // which one was asked for.
    return fill_parts(found.value_or(text.text()), detail);
}

std::string filled_text(TextKey text, std::string_view detail)
{
    return fill_parts(dictionary_text(text).value_or(""), detail);
}

int32_t show_message_in_box(Result code)
{
    // A warning is a negative code that is_error_code does not count as an error. Its OK answers 0
    // and gives 1; Annulla, or a box that can't be made, gives -1. Everything else gives 1
    // whatever the answer.
    bool warning = code < 0 && is_error_code(code) == 0;
    int32_t answer = run_message_box(numbered_message_text(code), 1, warning ? buttons::accept : buttons::ok);
    return !warning || answer == 0 ? 1 : -1;
}

void install_message_boxes()
{
    set_numbered_message_box(show_message_in_box);
    prompts().show_message = [](Result code) { (void)show_message_in_box(code); };
    // This prompt looks its text up by tag and fills in the detail; ask_text below gets the
    // finished words.
    prompts().ask = [](Tag text, Tag set, std::string_view detail) {
        return run_message_box(question_text(text, detail), 1, set);
    };
    prompts().ask_text = [](std::string_view text, Tag set) { return run_message_box(text, 1, set); };
}

} // namespace velto
