#pragma once
// Plays the user's part in the shell's boxes: each step waits for a box of
// its kind to come to the front, then presses its buttons or types into it,
// as a person would. Steps run from a fresh timer each, so that a box one of
// them opens can be answered by the next.

#include "app/shell/box_window.h"
#include "app/shell/grid_fields.h"
#include "platform/host/qt/qt_desktop.h"
#include "platform/shell/window_table.h"
#include "ui/forms/form.h"
#include "ui/forms/item_dispatch.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace velto::testing {

class BoxDriver
{
public:
    using Step = std::function<void(WindowId window, FormRecord* form)>;

    BoxDriver()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    // A step for the next box whose window has the tag.
    void on(Tag window_tag, Step step) { steps_.push_back({window_tag, std::move(step)}); }
    bool finished() const { return steps_.empty() && !pending_; }
    // The texts of the message boxes that no step waited for; each was closed
    // from its frame, which answers what goes no further.
    const std::vector<std::string>& unexpected() const { return unexpected_; }

    // The visible button with that label, pressed. A box just brought to the
    // front may show its buttons before it enables them: a loaded machine
    // is given a moment.
    static bool press(WindowId window, const char* label)
    {
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            QWidget* view = host::qt_desktop()->outer(window);
            if (!view)
                return false;
            for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
                if (button->isVisible() && button->isEnabled() &&
                    shown_label(*button) == QString::fromUtf8(label)) {
                    waiting_to_press() = false; // a box the click opens is the next step's
                    button->click();
                    return true;
                }
            if (std::chrono::steady_clock::now() >= give_up)
                return waiting_to_press() = false;
            // Meanwhile no other step takes the box, nor closes it as unexpected.
            waiting_to_press() = true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    // As the person reads it: without the mark of an underlined letter.
    static QString shown_label(const QAbstractButton& button) { return button.text().remove('&'); }

    static QStringList visible_buttons(WindowId window)
    {
        QStringList labels;
        if (QWidget* view = host::qt_desktop()->outer(window))
            for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
                if (button->isVisible())
                    labels << button->text();
        return labels;
    }

    // Types into a field of the form's grid, key by key.
    static void type(WindowId window, FormRecord* form, int32_t field, std::string_view text)
    {
        focus_grid_field(window, form, Tag("FM01"), field);
        for (char c : text)
            (void)FMSendItemMessage(window, form, 0, WKey, 0, static_cast<uint8_t>(c));
    }

    // The window as drawn, at twice its pixels, in build/screenshots.
    static void shoot(WindowId window, const char* name)
    {
        QCoreApplication::processEvents();
        QWidget* view = host::qt_desktop()->outer(window);
        if (!view)
            return;
        QImage image(view->size() * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2.0);
        view->render(&image);
        QDir().mkpath(VELTO_SCREENSHOTS);
        image.save(QString(VELTO_SCREENSHOTS) + "/" + name + ".png");
    }

private:
    struct Waiting
    {
        Tag tag;
        Step step;
    };

    static constexpr Tag message_box_tag{"ALRT"};

    static bool& waiting_to_press()
    {
        static bool waiting = false;
        return waiting;
    }

    // Status boxes share the tag; only a message box has a text to answer.
    static bool is_message_box(const WindowInfo& info)
    {
        auto* form = reinterpret_cast<FormRecord*>(info.data);
        return info.tag == message_box_tag && form_alive(form) && FMFindItem(form, Tag("MESG")) != 0;
    }

    void close_unexpected(WindowId window)
    {
        pending_ = true;
        QTimer::singleShot(0, [this, window] {
            pending_ = false;
            WindowInfo info;
            if (!SHGetWindowInfo(window, &info))
                return;
            auto* form = reinterpret_cast<FormRecord*>(info.data);
            unexpected_.push_back(form_alive(form) ? box_text(form, Tag("MESG")) : "");
            (void)SHSendWindowEvent(window, window_event_close, 0, 0);
        });
    }

    void poll()
    {
        if (pending_ || waiting_to_press())
            return;
        WindowId window = OSGetActiveWindow();
        WindowInfo info;
        if (window == no_window || !SHGetWindowInfo(window, &info))
            return;
        // A message box shows its buttons just after it comes to the front; a step taken
        // in between would find nothing to press.
        if (is_message_box(info) && visible_buttons(window).isEmpty())
            return;
        if (is_message_box(info) && (steps_.empty() || steps_.front().tag != message_box_tag))
            return close_unexpected(window);
        if (steps_.empty() || info.tag != steps_.front().tag)
            return;
        Step step = std::move(steps_.front().step);
        steps_.pop_front();
        pending_ = true;
        QTimer::singleShot(0, [this, window, step] {
            pending_ = false;
            WindowInfo now;
            auto* form = SHGetWindowInfo(window, &now) ? reinterpret_cast<FormRecord*>(now.data) : nullptr;
            step(window, form_alive(form) ? form : nullptr);
        });
    }

    QTimer timer_;
    std::deque<Waiting> steps_;
    std::vector<std::string> unexpected_;
    bool pending_ = false;
};

} // namespace velto::testing
