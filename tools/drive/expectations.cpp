// The steps that check what the program shows.
#include "platform/core/memory.h"
#include "platform/host/qt/qt_desktop.h"
#include "tools/drive/driver.h"
#include "tools/drive/front.h"
#include "tools/drive/input.h"
#include "tools/drive/words.h"

#include <QAbstractButton>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>

namespace velto::drive {

Driver::Outcome Driver::expect_caret(const Step& step, int)
{
    std::optional<Spot> spot = find_field(step.words[0]);
    if (!spot || !spot->caret)
        fail(step.where, "expected the caret in " + step.words[0]);
    return Outcome::done;
}

Driver::Outcome Driver::expect_hidden(const Step& step, int)
{
    if (!field_hidden(step.words[0]))
        fail(step.where, "expected " + step.words[0] + " to be scrolled out of view");
    return Outcome::done;
}

Driver::Outcome Driver::expect_title(const Step& step, int phase)
{
    // A task that shows a status box over the window (a transfer) gives the front back when it ends.
    constexpr int most_ticks = 10'000 / tick_milliseconds;
    std::string title = front_window() != no_window ? host::desktop()->window_title(front_window()) : "";
    if (title != step.words[0] && phase < most_ticks)
        return Outcome::more;
    if (title != step.words[0])
        fail(step.where,
             "expected the window \"" + utf8(step.words[0]) + "\" in front, found \"" + utf8(title) + "\"");
    // In front is drawn over the rest too: a document window active under another is not in front.
    WindowId top = host::desktop()->top_window();
    if (top != no_window && top != front_window() &&
        qobject_cast<QMdiSubWindow*>(host::qt_desktop()->outer(front_window())))
        fail(step.where, "the window \"" + utf8(title) + "\" is active, but \"" +
                             utf8(host::desktop()->window_title(top)) + "\" is drawn over it");
    return Outcome::done;
}

Driver::Outcome Driver::expect_windows(const Step& step, int)
{
    if (std::to_string(window_count()) != step.words[0])
        fail(step.where,
             "expected " + step.words[0] + " windows open, found " + std::to_string(window_count()));
    return Outcome::done;
}

namespace {

// `expect-rows N`, or `expect-rows LIST N` in a window of several lists; none without such a list.
std::optional<int32_t> rows_of(const Step& step)
{
    HandleLock lock(
        front_list(step.words.size() == 2 ? std::string_view(step.words[0]) : std::string_view{}));
    const auto* r = lock.get<ListRecord>();
    return r ? std::optional(r->row_count) : std::nullopt;
}

} // namespace

Driver::Outcome Driver::expect_rows(const Step& step, int)
{
    const std::string& count = step.words.back();
    std::optional<int32_t> rows = rows_of(step);
    if (!rows)
        fail(step.where, "the front window has no such list");
    if (std::to_string(*rows) != count)
        fail(step.where, "expected " + count + " rows, the list has " + std::to_string(*rows));
    return Outcome::done;
}

// What the program does once the typing pauses is waited for: the clock moves on
// a tenth of a second with each idle pass until the list has the rows, or ten seconds have gone.
Driver::Outcome Driver::wait_rows(const Step& step, int phase)
{
    constexpr int most_passes = 100;
    constexpr uint64_t pass_milliseconds = 100;
    std::optional<int32_t> rows = rows_of(step);
    if (rows && std::to_string(*rows) == step.words.back())
        return Outcome::done;
    if (phase < most_passes) {
        pass_time(pass_milliseconds);
        return Outcome::more;
    }
    if (!rows)
        fail(step.where, "the front window has no such list");
    fail(step.where,
         "waited for " + step.words.back() + " rows, the list still has " + std::to_string(*rows));
}

Driver::Outcome Driver::expect(const Step& step, int)
{
    std::optional<Spot> spot = find_field(step.words[0]);
    if (!spot)
        fail(step.where, "the front window has no field " + step.words[0]);
    std::string wanted = step.words[1];
    if (spot->value != wanted)
        fail(step.where, "expected " + step.words[0] + " to show \"" + utf8(wanted) + "\", it shows \"" +
                             utf8(spot->value) + "\"");
    return Outcome::done;
}

// "NAME N", "NAME <= N" or "NAME >= N".
Driver::Outcome Driver::expect_figure(const Step& step, int)
{
    const std::vector<std::string>& w = step.words;
    std::string relation = w.size() == 3 ? w[1] : "=";
    int64_t wanted = 0;
    if (!parse_number(w.back(), &wanted) || (relation != "=" && relation != "<=" && relation != ">="))
        fail(step.where, "write expect-figure NAME [<= | >=] NUMBER");
    for (const Figure& figure : figures()) {
        if (figure.name != utf8(w[0]))
            continue;
        bool holds = relation == "="    ? figure.value == wanted
                     : relation == "<=" ? figure.value <= wanted
                                        : figure.value >= wanted;
        if (!holds)
            fail(step.where, "expected " + figure.name + " " + relation + " " + w.back() + ", it is " +
                                 std::to_string(figure.value));
        return Outcome::done;
    }
    fail(step.where, "the program counts no figure \"" + utf8(w[0]) + "\"");
}

// The message must be up and hold the text; unless an answer or a key follows, its default button takes it.
// A procedure that shows its progress lets the steps run while it works: its message is waited for, as a
// person waits for it, up to ten seconds.
Driver::Outcome Driver::expect_message(const Step& step, int phase)
{
    constexpr int most_ticks = 10'000 / tick_milliseconds;
    std::optional<OpenMessage> message = open_message();
    if (!message && phase < most_ticks)
        return Outcome::more;
    if (!message)
        fail(step.where, "expected a message with \"" + utf8(step.words[0]) + "\", none is open");
    if (message->text.find(step.words[0]) == std::string::npos)
        fail(step.where, "expected a message with \"" + utf8(step.words[0]) + "\", it says \"" +
                             utf8(message->text) + "\"");
    if (!next_is("answer") && !next_is("key") && message->preferred)
        input_.click(message->preferred, message->preferred->rect().center());
    return Outcome::done;
}

Driver::Outcome Driver::expect_row(const Step& step, int)
{
    int64_t number = 0;
    if (!parse_number(step.words[0], &number))
        fail(step.where, "not a row number: " + step.words[0]);
    std::optional<Spot> spot = list_row(front_list(), int32_t(number));
    if (!spot)
        fail(step.where, "the front window's list has no row " + step.words[0]);
    if (spot->value != step.words[1])
        fail(step.where, "expected row " + step.words[0] + " to read \"" + utf8(step.words[1]) +
                             "\", it reads \"" + utf8(spot->value) + "\"");
    return Outcome::done;
}

} // namespace velto::drive
