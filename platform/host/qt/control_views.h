#pragma once
// Seen only inside platform/host/qt: the widgets behind the child controls.
// None of them changes its own state: a click only tells the window, and the
// framework sets the check and moves the bar.

#include "platform/host/controls.h"
#include "platform/host/qt/canvas.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QScrollBar>

namespace velto::host {

class QtDesktop;

class FrameworkCheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
};

class FrameworkRadioButton : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override {}
};

// Drawn by the framework into a canvas of its own, which is the port while it draws.
class PictureButton : public QAbstractButton
{
public:
    PictureButton(QtDesktop& desktop, WindowId control, QWidget* parent);
    ~PictureButton() override;
    PictureButton(const PictureButton&) = delete;
    PictureButton& operator=(const PictureButton&) = delete;
    Canvas canvas;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QtDesktop& desktop_;
    bool was_down_ = false;
};

// Tells its window what the user did; the framework then moves it (or not).
class FrameworkScrollBar : public QScrollBar
{
public:
    FrameworkScrollBar(QtDesktop& desktop, WindowId control, Qt::Orientation orientation, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void on_action(int action);
    void tell(int32_t code, int32_t thumb);
    QtDesktop& desktop_;
    WindowId control_;
};

} // namespace velto::host
