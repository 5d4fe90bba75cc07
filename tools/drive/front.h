#pragma once
// The front window as the driver reads it: its title, fields, popups, lists
// and buttons, where a person would click each, and the whole as text.

#include "platform/host/window.h"
#include "tools/drive/program.h"
#include "ui/controls/list.h"

#include <QPoint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;
class QMessageBox;
class QScrollBar;
class QWidget;

namespace velto {
struct FormRecord;
}

namespace velto::drive {

WindowId front_window();
QWidget* front_view();
FormRecord* front_form();
// The document windows on show.
int window_count();

// A field of a grid, a popup or a list, named "TAG" or "TAG[row]".
struct Spot
{
    QPoint at;          // in the front view, where a click reaches it
    bool shown = false; // false when it is scrolled out of view
    std::string value;  // as the person sees it, without padding blanks
    bool caret = false; // the field being edited
    bool whole = false; // the whole cell is in view, none of it scrolled out
};
std::optional<Spot> find_field(std::string_view name);
std::optional<Spot> find_cell(std::string_view name); // of a grid only
// True when the grid holds the field but does not show it now.
bool field_hidden(std::string_view name);
std::optional<Spot> find_popup(std::string_view tag);

// The list a coded grid cell has dropped, else the first list of the front form.
// The dropped list, else the front window's first list; or the list of that tag.
ListHandle front_list(std::string_view tag = {});
QScrollBar* list_bar(ListHandle list);
std::optional<Spot> list_row(ListHandle list, int32_t row);

QAbstractButton* find_button(std::string_view label); // the label in Windows-1252; an enabled one first
// A click at this point of the widget lands on it, not outside its top window.
bool within_reach(QWidget* widget, QPoint at);
QMessageBox* message_box();

// A message on the screen: the framework's alert, or a box of the program's
// own in front, which the program reads out through `reader`.
struct OpenMessage
{
    std::string text; // Windows-1252
    std::vector<QAbstractButton*> buttons;
    QAbstractButton* preferred = nullptr; // what Return presses
};
void set_message_reader(std::string (*reader)(FormRecord* form));
std::optional<OpenMessage> open_message();

// The texts the front window's static items show, as lines it draws.
std::vector<std::string> front_static_texts();
// The lines are what the program draws in the window outside its fields.
std::string describe_front(const std::vector<Figure>& figures, const std::vector<std::string>& lines = {});

} // namespace velto::drive
