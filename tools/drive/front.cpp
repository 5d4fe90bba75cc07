/*
 * Reads what the program shows in front at this moment, for the steps to compare, click or print.
 * Each call starts again from the desktop's active window and takes its form from there, so
 * nothing found is kept between calls; the one thing remembered is the message reader that the
 * driver sets beforehand. Item and cell visitors walk the form, the finders turn a match into a
 * Spot with its value and place, and the describers write the same material as text for a failed
 * step. Without a desktop, window or live form the searches come back empty. Values stay in
 * Windows-1252, which the scenario's words are compared with, and become UTF-8 as the description
 * is written.
 */
#include "tools/drive/front.h"

#include "platform/core/memory.h"
#include "platform/core/text.h"
#include "platform/host/qt/qt_desktop.h"
#include "platform/shell/window_table.h"
#include "ui/forms/form.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/cell_editor.h"
#include "ui/grid/grid.h"
#include "ui/grid/grid_item.h"
#include "ui/grid/layout.h"
#include "ui/grid/list_button.h"
#include "ui/items/control_items.h"
#include "ui/items/popup.h"
#include "ui/items/static_items.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <cstdlib>
#include <functional>
#include <vector>

namespace velto::drive {
namespace {

std::string trimmed(std::string_view text)
{
    size_t first = text.find_first_not_of(' ');
    // Text of spaces alone ends here, so the search from the end below surely finds a character.
    // For "  AB " first is 2 and last is 3, which keeps 2 characters.
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// A button's or a message's text without its mnemonic marks, in Windows-1252.
std::string shown_text(QString text)
{
    // Every ampersand goes, so a button "&Save" is looked up as "Save".
    text.remove('&');
    return host::from_qt(text);
}

// One cell of a grid on show: its name, label, value and place.
struct Cell
{
    std::string name;
    std::string label;
    Spot spot;
};

// `index` counts the cells on show from 0, while `field` counts through the whole grid. Cell,
// rectangle and text are asked for by index, the description and the caret by field; the two
// differ as soon as the grid has scrolled.
Cell cell_of(FieldGrid* grid, int16_t index)
{
    auto field = static_cast<int16_t>(grid->first_shown + index);
    bool repeated = grid->total_fields() > grid->fields_per_row();
    Cell cell;
    cell.name = trimmed(grid->desc(field).tag.text());
    // The row counts from 1, and a grid of a single row gets no brackets. With 4 fields to a row,
    // field 9 is in row 9 / 4 + 1 = 3, so its name ends in [3]. field_hidden reckons the other way
    // and must keep to the same count.
    if (repeated)
        cell.name += "[" + std::to_string(field / grid->fields_per_row() + 1) + "]";
    cell.label = std::string(grid->layout->label_of(grid->cell(index)));
    // The cell with the caret is read from its editor, so that a step sees the text as it stands
    // while being typed.
    bool editing = grid->input_active() && grid->current == field && grid->editor;
    cell.spot.caret = editing;
    cell.spot.value = trimmed(editing ? grid->editor->text()
                                      : std::string_view(grid->cell_text(index),
                                                         static_cast<size_t>(grid->cell(index).text_length)));
    // From the grid's own coordinates to the place on show: a left edge of 100 with the origin at
    // 10 and a scroll of 30 comes to 80.
    Rect r = grid->cell_rects[static_cast<size_t>(index)].rect.offset(grid->origin.left - grid->scroll.x,
                                                                      grid->origin.top - grid->scroll.y);
    // A point just inside the top left corner stands for the cell. The same point decides `shown`,
    // so a cell cut off at its right edge still counts as shown, though not as whole.
    cell.spot.at = QPoint(r.left + 3, r.top + 3);
    cell.spot.shown = grid->clip.contains(Point{r.left + 3, r.top + 3});
    cell.spot.whole = cell.spot.shown && r.right <= grid->clip.right && r.left >= grid->clip.left;
    return cell;
}

// Without a live form in front nothing is visited, and callers keep the empty result they started
// with.
void for_each_item(int32_t type, const std::function<void(FormRecord*, FormItem&)>& visit)
{
    FormRecord* form = front_form();
    if (!form)
        return;
    for (FormItem& item : form->items)
        if (item.type == type)
            visit(form, item);
}

// The cells of the grids on show: a window may keep several grids with the same fields, one shown at a time.
void for_each_cell(const std::function<void(const Cell&)>& visit)
{
    // Two limits hold at once, the grid's cells and the end of the fields shown. With 12 cells,
    // first_shown 24 and end_shown 30, indexes 0 to 5 are visited and the other cells are passed
    // over.
    for_each_item(item_grid, [&](FormRecord* form, FormItem& item) {
        FieldGrid* grid = FMGetItemGrid(form, item.number);
        if (!grid || item.has(item_hidden))
            return;
        // A column out of use draws neither label nor value: nobody sees it.
        for (int16_t i = 0; i < grid->cell_count() && grid->first_shown + i < grid->end_shown; ++i)
            if (!grid->cell(i).has(cell_hidden))
                visit(cell_of(grid, i));
    });
}

// The list a grid's coded cell has dropped, if one has.
ListHandle dropped_list()
{
    ListHandle found = null_handle;
    for_each_item(item_grid, [&](FormRecord* form, FormItem& item) {
        FieldGrid* grid = FMGetItemGrid(form, item.number);
        auto* button = grid ? dynamic_cast<ListButton*>(grid->edit()) : nullptr;
        if (found == null_handle && button && button->has(list_button_dropped))
            found = button->list;
    });
    return found;
}

// Null when the item has no state, or one of another kind.
PopupList* popup_list(FormItem& item)
{
    auto* state = dynamic_cast<PopupItemState*>(item.state.get());
    return state ? state->list.get() : nullptr;
}

std::string popup_value(const PopupList& list)
{
    // The choice counts from 1, so 3 reads entries[2]; zero or a number past the entries reads as
    // empty.
    if (list.chosen < 1 || static_cast<size_t>(list.chosen) > list.entries.size())
        return {};
    return list.entries[static_cast<size_t>(list.chosen - 1)].label;
}

ListHandle list_of(FormRecord* form, FormItem& item)
{
    // The item writes its list's handle through the address sent with the message. The handle
    // starts as null, so an item that writes nothing reads as having no list.
    ListHandle handle = null_handle;
    (void)FMSendItemMessage(front_window(), form, item.number, list_item_control, 0, param_of(&handle));
    return handle;
}

std::string quoted(std::string_view text)
{
    return "\"" + cp1252_to_utf8(text) + "\"";
}

void describe_cells(std::string& out)
{
    for_each_cell([&](const Cell& cell) {
        out += "  field " + cell.name;
        if (!cell.label.empty())
            out += " " + quoted(cell.label);
        out += " = " + quoted(cell.spot.value) + (cell.spot.caret ? " (caret)" : "") +
               (cell.spot.shown ? "\n" : " (scrolled out)\n");
    });
}

void describe_popups(std::string& out)
{
    for_each_item(item_popup, [&](FormRecord*, FormItem& item) {
        if (PopupList* list = popup_list(item))
            out += "  popup " + trimmed(item.tag.text()) + " " + quoted(list->label) + " = " +
                   quoted(popup_value(*list)) + "\n";
    });
}

void describe_dropped_list(std::string& out)
{
    ListHandle list = dropped_list();
    HandleLock lock(list);
    const auto* r = lock.get<ListRecord>();
    if (!r)
        return;
    // Rows count from 1, as the selected row does; the asterisk marks that one.
    int32_t count = r->row_count, selected = r->selected_row;
    out += "  list dropped:";
    for (int32_t row = 1; row <= count; ++row) {
        char text[list_text_size] = {};
        LSGetRowText(list, row, text);
        out += (row == selected ? " [*" : " [") + cp1252_to_utf8(trimmed(text)) + "]";
    }
    out += "\n";
}

void describe_lists(std::string& out)
{
    for_each_item(item_list, [&](FormRecord* form, FormItem& item) {
        HandleLock lock(list_of(form, item));
        const auto* r = lock.get<ListRecord>();
        if (!r)
            return;
        out += "  list " + trimmed(item.tag.text()) + ": " + std::to_string(r->row_count) +
               " rows, showing " + std::to_string(r->first_visible) + "-" + std::to_string(r->last_visible) +
               ", selected " + std::to_string(r->selected_row) + "\n";
    });
}

// A window keeps the buttons of every layout it may take; a person sees only the shown ones.
std::vector<QAbstractButton*> shown_buttons(QWidget* view)
{
    std::vector<QAbstractButton*> shown;
    // Visibility is asked relative to the view, so the buttons of a layout not in use drop out
    // even if the view itself is covered or hidden.
    for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(view))
            shown.push_back(button);
    return shown;
}

void describe_buttons(std::string& out)
{
    QWidget* view = front_view();
    if (!view)
        return;
    for (QAbstractButton* button : shown_buttons(view))
        out +=
            "  button " + quoted(shown_text(button->text())) + (button->isEnabled() ? "\n" : " (disabled)\n");
}

void describe_open_menu(std::string& out)
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu)
        return;
    out += "menu open:";
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            out += (action == menu->activeAction() ? " [*" : " [") +
                   cp1252_to_utf8(shown_text(action->text())) + "]";
    out += "\n";
}

void describe_message(std::string& out)
{
    std::optional<OpenMessage> message = open_message();
    if (!message)
        return;
    out += "message \"" + cp1252_to_utf8(message->text) + "\"";
    for (QAbstractButton* button : message->buttons)
        out += " [" + cp1252_to_utf8(shown_text(button->text())) + "]";
    out += "\n";
}

} // namespace

WindowId front_window()
{
    return host::desktop() ? host::desktop()->active_window() : no_window;
}

QWidget* front_view()
{
    host::QtDesktop* desktop = host::qt_desktop();
    return desktop ? desktop->view(front_window()) : nullptr;
}

FormRecord* front_form()
{
    WindowInfo info;
    if (front_window() == no_window || !SHGetWindowInfo(front_window(), &info))
        return nullptr;
    // The window's data is a plain value that need not be a form. It is handed on only once
    // form_alive has accepted it, so callers may read the result after a null test.
    auto* form = reinterpret_cast<FormRecord*>(info.data);
    return form_alive(form) ? form : nullptr;
}

int window_count()
{
    host::QtDesktop* desktop = host::qt_desktop();
    if (!desktop || !desktop->frame())
        return 0;
    int count = 0;
    for (QMdiSubWindow* sub : desktop->frame()->area->subWindowList())
        count += sub->isVisible();
    return count;
}

std::optional<Spot> find_cell(std::string_view name)
{
    std::optional<Spot> found;
    // The first match in the order of the form's items wins; the visitor has no early stop, hence
    // the test of `found`.
    for_each_cell([&](const Cell& cell) {
        if (!found && cell.name == name)
            found = cell.spot;
    });
    return found;
}

std::optional<Spot> find_field(std::string_view name)
{
    // A grid cell goes before a popup with the same name.
    std::optional<Spot> found = find_cell(name);
    return found ? found : find_popup(name);
}

bool field_hidden(std::string_view name)
{
    // For "QTY[3]" the tag is "QTY" and the rest is "3]", where atoi stops at the bracket and
    // gives 3. A name without a bracket is all tag and means row 1.
    std::string_view tag = name.substr(0, name.find('['));
    int32_t row = 1;
    if (tag.size() < name.size())
        row = std::atoi(std::string(name.substr(tag.size() + 1)).c_str());
    // Stays false when no grid has the field, so a misspelt name does not pass as hidden.
    bool hidden = false;
    for_each_item(item_grid, [&](FormRecord* form, FormItem& item) {
        FieldGrid* grid = FMGetItemGrid(form, item.number);
        int32_t first = grid ? GRFindFieldByTag(grid, Tag::from_text(tag)) : 0;
        if (first <= 0)
            return;
        // The search by tag counts from 1, with zero or less for no match. A tag found at 2, in
        // row 3 of a grid with 5 fields to a row, is field 1 + 2 * 5 = 11.
        int32_t field = first - 1 + (row - 1) * grid->fields_per_row();
        // The order matters: the range is tested before the grid is asked about the field, and its
        // cell is looked up only once the field is known to be shown.
        hidden = hidden || (field < grid->total_fields() &&
                            (item.has(item_hidden) || !grid->shown(static_cast<int16_t>(field)) ||
                             grid->cell_of_field(static_cast<int16_t>(field)).has(cell_hidden)));
    });
    return hidden;
}

std::optional<Spot> find_popup(std::string_view tag)
{
    std::optional<Spot> found;
    for_each_item(item_popup, [&](FormRecord*, FormItem& item) {
        PopupList* list = popup_list(item);
        if (found || !list || trimmed(item.tag.text()) != tag)
            return;
        Rect box = list->draw_box;
        // The spot is the middle of the box: edges at 40 and 100 give 70.
        found = Spot{QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2), list->shown,
                     trimmed(popup_value(*list))};
    });
    return found;
}

ListHandle front_list(std::string_view tag)
{
    // Without a tag, a list dropped from a cell goes before the window's own lists, and after it
    // the first list item is taken. With a tag, only list items are searched.
    ListHandle found = tag.empty() ? dropped_list() : null_handle;
    for_each_item(item_list, [&](FormRecord* form, FormItem& item) {
        if (found == null_handle && (tag.empty() || trimmed(item.tag.text()) == tag))
            found = list_of(form, item);
    });
    return found;
}

QScrollBar* list_bar(ListHandle list)
{
    HandleLock lock(list);
    const auto* r = lock.get<ListRecord>();
    host::QtDesktop* desktop = host::qt_desktop();
    return r && desktop ? qobject_cast<QScrollBar*>(desktop->control(r->vertical_bar)) : nullptr;
}

std::optional<Spot> list_row(ListHandle list, int32_t row)
{
    Spot spot;
    {
        // The lock ends with this block, before the row's text is fetched through the handle.
        HandleLock lock(list);
        const auto* r = lock.get<ListRecord>();
        if (!r || row < 1 || row > r->row_count)
            return std::nullopt;
        // A row scrolled out of view still gives a spot with its text. Its place then lies outside
        // the visible rows, so `shown` must be looked at before clicking there.
        spot.shown = row >= r->first_visible && row <= r->last_visible;
        // The middle of the row's height: with the rows' top at 50, first visible row 11 and
        // height 16, row 13 is at 50 + 2 * 16 + 8 = 90.
        int32_t y = r->rows_rect.top + (row - r->first_visible) * r->row_height + r->row_height / 2;
        spot.at = QPoint(r->rows_rect.left + 20, y);
    }
    char text[list_text_size] = {};
    LSGetRowText(list, row, text);
    spot.value = trimmed(text);
    return spot;
}

QAbstractButton* find_button(std::string_view label)
{
    QWidget* view = front_view();
    if (!view)
        return nullptr;
    // Of two buttons with one label (a check box of each of two lists), the one a person can click.
    QAbstractButton* disabled = nullptr;
    for (QAbstractButton* button : shown_buttons(view))
        if (shown_text(button->text()) == label) {
            if (button->isEnabled())
                return button;
            if (!disabled)
                disabled = button;
        }
    // With no enabled match the first disabled one is returned, so a caller can tell a disabled
    // button from a missing one, which gives null.
    return disabled;
}

bool within_reach(QWidget* widget, QPoint at)
{
    // Asks the whole window which widget lies at the point. A widget covering this one is found
    // instead and gives false; a child of this one counts as reaching it. So does no widget at all
    // give false, as for a point outside the window.
    QWidget* top = widget->window();
    QWidget* hit = top->childAt(widget->mapTo(top, at));
    return hit == widget || widget->isAncestorOf(hit);
}

QMessageBox* message_box()
{
    // Null also when the modal widget is of another kind, such as a file dialog, which the driver
    // handles apart.
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

namespace {

std::string (*message_reader)(FormRecord* form) = nullptr;

} // namespace

void set_message_reader(std::string (*reader)(FormRecord* form))
{
    message_reader = reader;
}

// A message comes either from a modal message box, which goes first, or from a form that the
// reader recognises as one. Both give the same record, so the steps need not know which it was.
std::optional<OpenMessage> open_message()
{
    OpenMessage message;
    if (QMessageBox* box = message_box()) {
        message.text = host::from_qt(box->text());
        for (QAbstractButton* button : box->buttons())
            message.buttons.push_back(button);
        message.preferred = box->defaultButton();
    } else {
        // The reader is given whatever front_form finds, null included, and must cope with that.
        // An empty text means that the form is no message.
        std::string text = message_reader ? message_reader(front_form()) : std::string();
        QWidget* view = front_view();
        if (text.empty() || !view)
            return std::nullopt;
        message.text = std::move(text);
        for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
            if (button->isVisible())
                message.buttons.push_back(button);
    }
    // Without a default button the first one stands in. With no buttons at all it stays null,
    // which callers must test before clicking.
    if (!message.preferred && !message.buttons.empty())
        message.preferred = message.buttons.front();
    return message;
}

std::vector<std::string> front_static_texts()
{
    std::vector<std::string> texts;
    FormRecord* form = front_form();
    if (!form_alive(form))
        return texts;
    for (const FormItem& item : form->items)
        if (item.type == item_static_text && !item.has(item_hidden))
            if (std::string text = FMGetStaticText(form, item); !text.empty())
                texts.push_back(std::move(text));
    return texts;
}

std::string describe_front(const std::vector<Figure>& figures, const std::vector<std::string>& lines)
{
    std::string out;
    if (front_window() != no_window)
        out += "window " + quoted(host::desktop()->window_title(front_window())) + "\n";
    else
        out += "no window in front\n";
    for (const std::string& line : lines)
        out += "  line " + quoted(line) + "\n";
    // These go through the front form or view and add nothing when there is none, so a description
    // can be made at any moment. Menu and message come last since they are found apart from the
    // form and may be open over it.
    describe_cells(out);
    describe_dropped_list(out);
    describe_popups(out);
    describe_lists(out);
    describe_buttons(out);
    for (const Figure& figure : figures)
        out += "  figure " + quoted(figure.name) + " = " + std::to_string(figure.value) + "\n";
    out += "windows open: " + std::to_string(window_count()) + "\n";
    describe_open_menu(out);
    describe_message(out);
    return out;
}

} // namespace velto::drive
