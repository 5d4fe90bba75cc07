// The steps a scenario can take.
#include "platform/core/text.h"
#include "platform/dates/clock.h"
#include "platform/host/qt/qt_desktop.h"
#include "platform/shell/menu.h"
#include "platform/text/mac_roman.h"
#include "tools/drive/driver.h"
#include "tools/drive/front.h"
#include "tools/drive/words.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionTitleBar>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <iterator>

namespace velto::drive {
namespace {

CalendarTime fixed_day;

CalendarTime read_fixed_day()
{
    return fixed_day;
}

// "2026-03-10": the clock stands still at nine that morning.
bool set_today(std::string_view text)
{
    int64_t y = 0, m = 0, d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !parse_number(text.substr(0, 4), &y) ||
        !parse_number(text.substr(5, 2), &m) || !parse_number(text.substr(8, 2), &d))
        return false;
    std::chrono::year_month_day day{std::chrono::year(int(y)), std::chrono::month(unsigned(m)),
                                    std::chrono::day(unsigned(d))};
    if (!day.ok())
        return false;
    std::chrono::weekday weekday{std::chrono::sys_days(day)};
    fixed_day = CalendarTime{int16_t(y), int16_t(m), int16_t(weekday.c_encoding()), int16_t(d), 9, 0, 0, 0};
    set_local_clock(read_fixed_day);
    return true;
}

QPoint middle(const QRect& rect)
{
    return rect.center();
}

struct MenuPlace
{
    int menu = -1;
    std::vector<std::string> labels; // the items that open the submenus on the way, then the item
};

// The labels that lead to the command from this menu of the view; empty when it is not under it.
std::vector<std::string> path_to(const host::MenuView& view, const host::MenuViewMenu& menu, uint16_t command)
{
    for (const host::MenuViewItem& item : menu.items) {
        if (item.separator)
            continue;
        if (item.submenu >= 0) {
            std::vector<std::string> below = path_to(view, view.submenus[size_t(item.submenu)], command);
            if (!below.empty()) {
                below.insert(below.begin(), item.label);
                return below;
            }
        } else if (item.command == command) {
            return {item.label};
        }
    }
    return {};
}

// Where the item of a tag is on the bar: its menu, -1 when it is not there.
MenuPlace find_menu_item(Tag tag, std::string* why)
{
    MenuBar* bar = app_record().menu_bar;
    uint16_t command = 0;
    if (!bar || OSFindMenuItem(bar, tag, &command) < 0 || command == 0) {
        *why = "no menu item has the tag " + tag.text();
        return {};
    }
    host::MenuView view = menu_view(*bar);
    for (size_t m = 0; m < view.menus.size(); ++m)
        if (std::vector<std::string> labels = path_to(view, view.menus[m], command); !labels.empty())
            return {int(m), std::move(labels)};
    *why = "the menu item " + tag.text() + " is not on the bar";
    return {};
}

QAction* action_labelled(const QList<QAction*>& actions, const QString& label)
{
    for (QAction* action : actions)
        if (menu_text(action->text()) == label)
            return action;
    return nullptr;
}

QStyleOptionSlider slider_option(QScrollBar* bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    if (bar->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return option;
}

QRect bar_part(QScrollBar* bar, QStyle::SubControl part)
{
    QStyleOptionSlider option = slider_option(bar);
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

// The close box in the title of a document window, as its style draws it.
QRect close_box(QWidget* sub)
{
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = sub->windowFlags();
    option.titleBarState = int(sub->windowState());
    option.state |= QStyle::State_Active;
    option.titleBarState |= QStyle::State_Active;
    option.text = sub->windowTitle();
    int border = sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
    option.rect = QRect(border, border, sub->width() - 2 * border, height);
    return sub->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, sub);
}

} // namespace

const Driver::StepKind* Driver::kind_of(std::string_view verb)
{
    static constexpr StepKind kinds[] = {
        {"today", 1, 1, &Driver::today},
        {"archive", 1, 4, &Driver::archive},
        {"menu", 1, 1, &Driver::menu, true},
        {"press", 1, 1, &Driver::press},
        {"fill", 2, 2, &Driver::fill},
        {"click", 1, 1, &Driver::click},
        {"click-printed", 1, 1, &Driver::click_printed},
        {"expect-printed", 1, 2, &Driver::expect_printed},
        {"choose", 2, 2, &Driver::choose, true},
        {"key", 1, 1, &Driver::key},
        {"type", 1, 1, &Driver::type},
        {"hold", 1, 1, &Driver::hold},
        {"release", 0, 0, &Driver::release},
        {"row", 1, 2, &Driver::row, true},
        {"double-row", 1, 2, &Driver::double_row},
        {"scroll", 1, 1, &Driver::scroll, true},
        {"file", 1, 1, &Driver::file},
        {"copy", 2, 2, &Driver::copy},
        {"expect-file", 1, 4, &Driver::expect_file, true},
        {"expect-no-file", 1, 1, &Driver::expect_no_file},
        {"answer", 1, 1, &Driver::answer},
        {"close", 0, 0, &Driver::close_front},
        {"front", 1, 1, &Driver::bring_to_front},
        {"restart", 0, 0, &Driver::restart},
        {"dump", 0, 0, &Driver::dump},
        {"shot", 1, 1, &Driver::shot},
        {"expect", 2, 2, &Driver::expect},
        {"expect-caret", 1, 1, &Driver::expect_caret},
        {"expect-hidden", 1, 1, &Driver::expect_hidden},
        {"expect-title", 1, 1, &Driver::expect_title, true},
        {"expect-enabled", 2, 2, &Driver::expect_enabled},
        {"expect-windows", 1, 1, &Driver::expect_windows},
        {"expect-figure", 2, 3, &Driver::expect_figure},
        {"expect-message", 1, 1, &Driver::expect_message, true},
        {"expect-row", 2, 2, &Driver::expect_row},
        {"expect-rows", 1, 2, &Driver::expect_rows},
        {"wait-rows", 1, 2, &Driver::wait_rows, true},
        {"expect-text", 1, 1, &Driver::expect_text},
        {"expect-print", 1, 1, &Driver::expect_print, true},
        {"print-to", 1, 2, &Driver::print_to},
        {"plain-write", 4, 12, &Driver::plain_write},
        {"expect-stored", 4, 4, &Driver::expect_stored},
        {"expect-gone", 2, 2, &Driver::expect_gone},
        {"wait-stored", 2, 2, &Driver::wait_stored, true},
        {"register", 1, 1, &Driver::cash_register},
        {"register-receipt", 2, 40, &Driver::cash_register},
        {"card-write", 3, 99, &Driver::card_write},
        {"program-flags", 1, 1, &Driver::program_flags},
    };
    for (const StepKind& kind : kinds)
        if (kind.verb == verb)
            return &kind;
    return nullptr;
}

Driver::Outcome Driver::run_step(const Step& step, int phase)
{
    const StepKind* kind = kind_of(step.verb);
    if (!kind->phased && phase > 0)
        return Outcome::done; // its action waited in a loop of its own, which is over
    return (this->*kind->run)(step, phase);
}

Driver::Outcome Driver::today(const Step& step, int)
{
    if (!set_today(step.words[0]))
        fail(step.where, "not a day: " + utf8(step.words[0]) + " (write 2026-03-10)");
    return Outcome::done;
}

Driver::Outcome Driver::click(const Step& step, int)
{
    std::optional<Spot> spot = find_field(step.words[0]);
    if (!spot || !spot->shown)
        fail(step.where, "the front window shows no field " + step.words[0]);
    input_.click(front_view(), spot->at);
    return Outcome::done;
}

Driver::Outcome Driver::click_printed(const Step& step, int)
{
    int32_t x = 0, y = 0;
    if (!program_.printed_text_at || !program_.printed_text_at(front_window(), step.words[0], &x, &y))
        fail(step.where, "the front window shows no printed \"" + utf8(step.words[0]) + "\" in sight");
    input_.click(front_view(), QPoint(x, y));
    return Outcome::done;
}

Driver::Outcome Driver::expect_printed(const Step& step, int)
{
    if (step.words.size() > 1 && step.words[1] != "no")
        fail(step.where, "expect-printed takes \"no\" after the text, or nothing");
    bool wanted = step.words.size() == 1;
    int32_t x = 0, y = 0;
    bool shown = program_.printed_text_at && program_.printed_text_at(front_window(), step.words[0], &x, &y);
    if (shown != wanted)
        fail(step.where, std::string(wanted ? "the front window shows no printed \""
                                            : "the front window shows a printed \"") +
                             utf8(step.words[0]) + (wanted ? "\" in sight" : "\""));
    return Outcome::done;
}

Driver::Outcome Driver::key(const Step& step, int)
{
    if (!input_.key(step.words[0]))
        fail(step.where, "no key is called \"" + utf8(step.words[0]) + "\"");
    return Outcome::done;
}

Driver::Outcome Driver::type(const Step& step, int)
{
    input_.type(step.words[0]);
    return Outcome::done;
}

Driver::Outcome Driver::hold(const Step& step, int)
{
    if (!input_.hold(step.words[0]))
        fail(step.where, "only Shift, Ctrl and Alt can be held");
    return Outcome::done;
}

Driver::Outcome Driver::release(const Step&, int)
{
    input_.release();
    return Outcome::done;
}

// "~/" is the program's home folder, where a scenario makes the files it keeps;
// else a path is the scenario folder's.
std::string Driver::scenario_path(const std::string& word) const
{
    std::filesystem::path path(word);
    const char* home = std::getenv("VELTO_HOME");
    if (word.starts_with("~/") && home)
        path = std::filesystem::path(home) / word.substr(2);
    else if (!path.is_absolute())
        path = std::filesystem::path(folder_) / path;
    return path.lexically_normal().string();
}

Driver::Outcome Driver::file(const Step& step, int)
{
    pending_file_ = utf8_to_cp1252(scenario_path(utf8(step.words[0])));
    return Outcome::done;
}

// A file name with '*' in it stands for the first file of its folder that it
// matches, such as one the program names by the moment it wrote it.
std::string matching_file(const std::string& path)
{
    std::filesystem::path pattern(path);
    std::string name = pattern.filename().string();
    if (name.find('*') == std::string::npos)
        return path;
    std::error_code error;
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(pattern.parent_path(), error))
        if (fnmatch(name.c_str(), entry.path().filename().c_str(), 0) == 0)
            found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found.empty() ? path : found.front();
}

// "copy PATH ~/NAME": a file of the scenario into the home folder, for a step
// that writes beside the file it reads (an import's reports), which must never
// land among the scenario's own files.
//
// "copy ~/archivio.vtqm ~/copia.vtqm" makes a copy of a closed archive, and
// "copy ~/archivio_Out/F ~/copia_In/F" drops a file the program wrote into
// another archive's folder, which is made when it is missing.
Driver::Outcome Driver::copy(const Step& step, int)
{
    std::filesystem::path from(matching_file(scenario_path(utf8(step.words[0])))),
        to(scenario_path(utf8(step.words[1])));
    std::error_code error;
    std::filesystem::create_directories(to.parent_path(), error);
    if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error))
        fail(step.where, "the file " + from.string() + " could not be copied: " + error.message());
    return Outcome::done;
}

// "expect-file PATH", "expect-file PATH \"text\"", "expect-file PATH without \"text\"": the file
// is there, and holds the text (or does not). The text is compared in the program's code page,
// or in Mac OS Roman with "mac-roman" after it, as the program writes such a file.
Driver::Outcome Driver::expect_file(const Step& step, int phase)
{
    // A file that a task beside the windows writes (a transfer) may come a moment later.
    constexpr int most_ticks = 10'000 / tick_milliseconds;
    std::vector<std::string> words = step.words;
    bool roman = words.size() > 2 && words.back() == "mac-roman";
    if (roman)
        words.pop_back();
    bool without = words.size() == 3 && words[1] == "without";
    if (words.size() != (without ? 3u : words.size() > 1 ? 2u : 1u))
        fail(step.where, "write expect-file PATH [[without] \"text\" [mac-roman]]");
    std::string path = matching_file(scenario_path(utf8(words[0])));
    std::ifstream in(path, std::ios::binary);
    if (!in && phase < most_ticks)
        return Outcome::more;
    if (!in)
        fail(step.where, "expected the file " + utf8(words[0]) + ", there is none");
    if (words.size() == 1)
        return Outcome::done;
    std::string held(std::istreambuf_iterator<char>(in), {});
    std::string text = roman ? mac_roman_from_cp1252(words.back()) : words.back();
    bool holds = held.find(text) != std::string::npos;
    if (holds == without)
        fail(step.where, "expected the file " + utf8(words[0]) +
                             (without ? " not to hold \"" : " to hold \"") + utf8(words.back()) +
                             "\"; it begins:\n" + utf8(held.substr(0, 400)));
    return Outcome::done;
}

// "expect-no-file PATH": no file of that name, such as one an import has moved away.
Driver::Outcome Driver::expect_no_file(const Step& step, int)
{
    std::error_code error;
    if (std::filesystem::exists(matching_file(scenario_path(utf8(step.words[0]))), error))
        fail(step.where, "expected no file " + utf8(step.words[0]) + ", it is there");
    return Outcome::done;
}

// "print-to dialog" (the person's own choice), "print-to screen", "print-to text [PATH]",
// "print-to spool PATH", "print-to printer PATH" (a direct printer whose port writes into
// the file): where the prints go from now on. A text file without a path is the one
// expect-print reads.
Driver::Outcome Driver::print_to(const Step& step, int)
{
    if (!program_.print_to)
        fail(step.where, "\"print-to\" needs a program that prints");
    std::string where = utf8(step.words[0]);
    std::string path = step.words.size() > 1 ? scenario_path(utf8(step.words[1])) : print_file();
    if (where != "screen" && where != "text" && where != "dialog" && step.words.size() < 2)
        fail(step.where, "\"print-to " + where + "\" needs the file: print-to " + where + " PATH");
    if (!program_.print_to(where, path))
        fail(step.where,
             "no destination \"" + where + "\": write dialog, screen, text, spool, pdf or printer");
    return Outcome::done;
}

Driver::Outcome Driver::restart(const Step&, int)
{
    end_program(true);
    return Outcome::done;
}

Driver::Outcome Driver::dump(const Step&, int)
{
    std::printf("%s", describe_front(figures(), front_lines()).c_str());
    std::fflush(stdout);
    return Outcome::done;
}

// Opens the item's menu on the bar, then clicks the item, as a person does.
Driver::Outcome Driver::menu(const Step& step, int phase)
{
    std::string why;
    MenuPlace place = find_menu_item(Tag::from_text(step.words[0]), &why);
    // A phase after the command's click runs inside what the command opened.
    if (phase > 0 && (place.menu < 0 || size_t(phase) > place.labels.size()))
        return Outcome::done;
    if (place.menu < 0)
        fail(step.where, why);
    QMenuBar* bar = host::qt_desktop()->frame()->menuBar();
    QList<QAction*> titles = bar->actions();
    if (place.menu >= titles.size())
        fail(step.where, "the menu bar shows fewer menus than the program has");
    QAction* title = titles[place.menu];
    if (phase == 0) {
        if (!title->isEnabled())
            fail(step.where, "the menu of " + step.words[0] + " is disabled");
        input_.click(bar, middle(bar->actionGeometry(title)));
        return Outcome::more;
    }
    // Each phase clicks one item of the open menu: an item that opens a submenu, then the command.
    size_t depth = size_t(phase - 1);
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!open || (depth == 0 && open != title->menu()))
        fail(step.where, "the menu \"" + host::from_qt(title->text()) + "\" did not open");
    const std::string& label = place.labels[std::min(depth, place.labels.size() - 1)];
    QAction* item = action_labelled(open->actions(), menu_text(host::to_qt(label)));
    if (!item)
        fail(step.where, "the open menu shows no \"" + utf8(label) + "\"");
    if (!item->isEnabled())
        fail(step.where, "the menu item " + step.words[0] + " is disabled");
    input_.click(open, middle(open->actionGeometry(item)));
    return depth + 1 < place.labels.size() ? Outcome::more : Outcome::done;
}

Driver::Outcome Driver::expect_enabled(const Step& step, int)
{
    QAbstractButton* button = find_button(step.words[0]);
    if (!button)
        fail(step.where, "the front window has no button \"" + utf8(step.words[0]) + "\"");
    if (step.words[1] != "yes" && step.words[1] != "no")
        fail(step.where, "expect-enabled takes a button and yes or no");
    if (button->isEnabled() != (step.words[1] == "yes"))
        fail(step.where, "the button \"" + utf8(step.words[0]) + "\" is " +
                             (button->isEnabled() ? "enabled" : "disabled"));
    return Outcome::done;
}

Driver::Outcome Driver::press(const Step& step, int)
{
    QAbstractButton* button = find_button(step.words[0]);
    if (!button)
        fail(step.where, "the front window has no button \"" + utf8(step.words[0]) + "\"");
    if (!button->isEnabled())
        fail(step.where, "the button \"" + utf8(step.words[0]) + "\" is disabled");
    // A check box or radio button takes a click only on its mark and label.
    bool marked = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    QPoint at = marked ? QPoint(8, button->rect().center().y()) : button->rect().center();
    // A window wider than the frame puts its far buttons beyond it, where no click lands.
    if (!within_reach(button, at))
        fail(step.where, "the button \"" + utf8(step.words[0]) + "\" lies outside the frame, out of reach");
    input_.click(button, at);
    return Outcome::done;
}

// Clicks the field, selects what it holds, types the value over it (an empty
// value deletes it) and leaves it with Tab.
Driver::Outcome Driver::fill(const Step& step, int)
{
    std::optional<Spot> spot = find_cell(step.words[0]);
    if (!spot && !field_hidden(step.words[0]))
        fail(step.where, "the front window has no field " + step.words[0] + " to fill");
    if (!spot || !spot->shown)
        fail(step.where, "the field " + step.words[0] + " is scrolled out of view");
    input_.click(front_view(), spot->at);
    (void)input_.key("Home");
    (void)input_.key("Shift+End");
    if (!step.words[1].empty())
        input_.type(step.words[1]);
    else if (!spot->value.empty()) // Delete on an empty check box would mark it
        (void)input_.key("Delete");
    (void)input_.key("Tab");
    return Outcome::done;
}

// Drops the popup's list with a click, then clicks the entry in it.
Driver::Outcome Driver::choose(const Step& step, int phase)
{
    if (phase > 1)
        return Outcome::done;
    if (phase == 0) {
        std::optional<Spot> spot = find_popup(step.words[0]);
        if (!spot || !spot->shown)
            fail(step.where, "the front window shows no popup " + step.words[0]);
        input_.click(front_view(), spot->at);
        return Outcome::more;
    }
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!open)
        fail(step.where, "the list of " + step.words[0] + " did not drop");
    QAction* entry = action_labelled(open->actions(), host::to_qt(step.words[1]));
    if (!entry)
        fail(step.where, "the list of " + step.words[0] + " has no \"" + utf8(step.words[1]) + "\"");
    input_.click(open, middle(open->actionGeometry(entry)));
    return Outcome::done;
}

Driver::Outcome Driver::answer(const Step& step, int)
{
    std::optional<OpenMessage> message = open_message();
    if (!message)
        fail(step.where, "no message is open to answer");
    for (QAbstractButton* button : message->buttons)
        if (host::from_qt(menu_text(button->text())) == step.words[0]) {
            input_.click(button, button->rect().center());
            return Outcome::done;
        }
    fail(step.where, "the message has no button \"" + utf8(step.words[0]) + "\"");
}

struct Driver::StepRow
{
    ListHandle list;
    int64_t number;
    Spot spot;
};

// The row a `row N` or `row LIST N` step names (LIST in a window of several lists).
Driver::StepRow Driver::step_row(const Step& step)
{
    const std::string& row_word = step.words.back();
    ListHandle list =
        front_list(step.words.size() == 2 ? std::string_view(step.words[0]) : std::string_view{});
    int64_t number = 0;
    if (!parse_number(row_word, &number))
        fail(step.where, "not a row number: " + row_word);
    std::optional<Spot> spot = list_row(list, int32_t(number));
    if (!spot)
        fail(step.where,
             list == null_handle ? "the front window has no such list" : "the list has no row " + row_word);
    return {list, number, *spot};
}

// A row out of view is brought in with the list's scroll bar first: the thumb
// dragged near it, then the arrows, a line at a time.
Driver::Outcome Driver::row(const Step& step, int phase)
{
    constexpr int arrow_limit = 400;
    const std::string& row_word = step.words.back();
    auto [list, number, spot] = step_row(step);
    if (spot.shown) {
        input_.click(front_view(), spot.at);
        return Outcome::done;
    }
    QScrollBar* bar = list_bar(list);
    if (!bar || phase > arrow_limit)
        fail(step.where, "row " + row_word + " cannot be scrolled into view");
    HandleLock lock(list);
    const auto* r = lock.get<ListRecord>();
    bool down = number > r->last_visible;
    if (phase == 0) {
        QRect groove = bar_part(bar, QStyle::SC_ScrollBarGroove);
        QRect thumb = bar_part(bar, QStyle::SC_ScrollBarSlider);
        double share = double(number - 1) / double(std::max(1, r->row_count - 1));
        int y = groove.top() + thumb.height() / 2 + int(share * (groove.height() - thumb.height()));
        if (number == r->row_count)
            y = groove.bottom() + thumb.height();
        input_.drag(bar, thumb.center(), QPoint(thumb.center().x(), y));
        return Outcome::more;
    }
    input_.click(bar,
                 middle(bar_part(bar, down ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine)));
    return Outcome::more;
}

// At once, for what the double click opens (a message, a window) may wait in a loop of its own.
Driver::Outcome Driver::double_row(const Step& step, int)
{
    const std::string& row_word = step.words.back();
    Spot spot = step_row(step).spot;
    if (!spot.shown)
        fail(step.where, "row " + row_word + " is out of view: bring it in with `row` first");
    input_.double_click(front_view(), spot.at);
    return Outcome::done;
}

namespace {

// The vertical scroll bar to the right of a point of the front view, across its height.
QScrollBar* bar_beside(QWidget* view, QPoint at)
{
    QScrollBar* nearest = nullptr;
    int nearest_left = 0;
    for (QScrollBar* bar : view->findChildren<QScrollBar*>()) {
        if (bar->orientation() != Qt::Vertical || !bar->isVisible())
            continue;
        QRect place(bar->mapTo(view, QPoint(0, 0)), bar->size());
        if (place.top() > at.y() || place.bottom() < at.y() || place.left() <= at.x())
            continue;
        if (!nearest || place.left() > nearest_left) {
            nearest = bar;
            nearest_left = place.left();
        }
    }
    return nearest;
}

// The horizontal scroll bar nearest under a point of the front view, whose ends the point lies beyond
// when it is scrolled out sideways.
QScrollBar* bar_under(QWidget* view, QPoint at)
{
    QScrollBar* nearest = nullptr;
    int nearest_top = 0;
    for (QScrollBar* bar : view->findChildren<QScrollBar*>()) {
        if (bar->orientation() != Qt::Horizontal || !bar->isVisible())
            continue;
        QRect place(bar->mapTo(view, QPoint(0, 0)), bar->size());
        if (place.top() <= at.y())
            continue;
        if (!nearest || place.top() < nearest_top) {
            nearest = bar;
            nearest_top = place.top();
        }
    }
    return nearest;
}

} // namespace

// Brings a grid's cell into view as a person would: with the arrows of the
// scroll bar beside the grid, a row at a time, or of the bar under it, for a
// column scrolled out sideways.
Driver::Outcome Driver::scroll(const Step& step, int phase)
{
    constexpr int64_t key_limit = 400;
    const std::string& name = step.words[0];
    size_t open = name.find('[');
    int64_t wanted = 0;
    if (open == std::string::npos || name.back() != ']' ||
        !parse_number(std::string_view(name).substr(open + 1, name.size() - open - 2), &wanted) || wanted < 1)
        fail(step.where, "scroll needs a grid's cell, such as RACA[100]: " + name);
    std::optional<Spot> target = find_cell(name);
    if (!target && !field_hidden(name))
        fail(step.where, "the front window has no field " + name);
    QScrollBar* under = target ? bar_under(front_view(), target->at) : nullptr;
    if (target && target->shown && (target->whole || !under))
        return Outcome::done;
    if (phase > key_limit)
        fail(step.where, "the field " + name + " cannot be scrolled into view");
    if (under) {
        QRect place(under->mapTo(front_view(), QPoint(0, 0)), under->size());
        if (target->shown || target->at.x() < place.left() || target->at.x() > place.right()) {
            bool right = target->at.x() > place.center().x();
            input_.click(under, middle(bar_part(under, right ? QStyle::SC_ScrollBarAddLine
                                                             : QStyle::SC_ScrollBarSubLine)));
            return Outcome::more;
        }
    }
    std::string column = name.substr(0, open);
    auto cell = [&](int64_t n) { return find_cell(column + "[" + std::to_string(n) + "]"); };
    int64_t first_shown = 0;
    for (int64_t n = 1; n <= key_limit && first_shown == 0; ++n)
        if (std::optional<Spot> spot = cell(n); spot && spot->shown)
            first_shown = n;
    if (first_shown == 0)
        fail(step.where, "no cell of " + column + " is in view");
    QScrollBar* bar = bar_beside(front_view(), cell(first_shown)->at);
    if (!bar)
        fail(step.where, "the grid of " + name + " has no scroll bar");
    bool down = wanted > first_shown;
    input_.click(bar,
                 middle(bar_part(bar, down ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine)));
    return Outcome::more;
}

Driver::Outcome Driver::close_front(const Step& step, int)
{
    QWidget* view = front_view();
    QWidget* sub = view ? host::qt_desktop()->outer(front_window()) : nullptr;
    if (!sub || sub == view)
        fail(step.where, "no document window is in front");
    QRect box = close_box(sub);
    if (box.isEmpty())
        fail(step.where, "the front window has no close box");
    input_.click(sub, box.center());
    return Outcome::done;
}

// The open document window of that title comes to the front, as a person
// brings a window that others cover to the front from the frame.
Driver::Outcome Driver::bring_to_front(const Step& step, int)
{
    host::QtDesktop* desktop = host::qt_desktop();
    QMdiSubWindow* found = nullptr;
    if (desktop && desktop->frame())
        for (QMdiSubWindow* sub : desktop->frame()->area->subWindowList())
            if (sub->isVisible() && sub->windowTitle().toStdString() == step.words[0])
                found = sub;
    if (!found)
        fail(step.where, "no open window is titled \"" + step.words[0] + "\"");
    desktop->frame()->area->setActiveSubWindow(found);
    return Outcome::done;
}

// The window as a person sees it: the program's drawing and the controls on it.
namespace {

// What floats over the window is in the picture too, as on the screen: a
// dropped list, a popup's menu. The picture grows to hold what hangs outside.
QPixmap picture_of(QWidget* view)
{
    std::vector<std::pair<QRect, QPixmap>> over;
    QRect whole = view->rect();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        Qt::WindowType type = top->windowType();
        if (!top->isVisible() || (type != Qt::Tool && type != Qt::Popup))
            continue;
        QRect at(view->mapFromGlobal(top->mapToGlobal(QPoint(0, 0))), top->size());
        over.emplace_back(at, top->grab());
        whole |= at;
    }
    QPixmap picture = view->grab();
    if (over.empty())
        return picture;
    QPixmap grown(whole.size());
    grown.fill(Qt::transparent);
    QPainter painter(&grown);
    painter.drawPixmap(-whole.topLeft(), picture);
    for (const auto& [at, shown] : over)
        painter.drawPixmap(at.topLeft() - whole.topLeft(), shown);
    return grown;
}

// Pictures go to the build's scenario folder (bin/../scenarios), wherever the
// driver runs from, so that none lands among the scenarios themselves.
std::filesystem::path pictures_folder()
{
    std::filesystem::path bin(QCoreApplication::applicationDirPath().toStdString());
    std::filesystem::path folder = bin.parent_path() / "scenarios";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

} // namespace

Driver::Outcome Driver::shot(const Step& step, int)
{
    QWidget* view = front_view();
    if (!view)
        fail(step.where, "no window is in front to take");
    std::string name = utf8(step.words[0]);
    std::filesystem::path folder = pictures_folder();
    if (name.empty() || name.find('/') != std::string::npos)
        fail(step.where, "shot takes a file name, and the picture goes to " + folder.string());
    std::filesystem::path path = folder / name;
    if (!picture_of(view).save(QString::fromStdString(path.string()), "PNG"))
        fail(step.where, "the picture could not be written to " + path.string());
    return Outcome::done;
}

} // namespace velto::drive
