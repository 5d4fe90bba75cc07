/*
 * Makes the toolkit widgets for child controls and keeps a map from each control's id to its
 * widget, parent, spec and clip. What the user does flows out through notify_control, which looks
 * the control up and passes a notice with its parent window to the sink. What the framework
 * decides flows in through the setters, which find the widget in the same map and do nothing for
 * an unknown control. Removing a map entry therefore silences a widget that still exists. After
 * creation, visibility is settled in apply_clip, from the wanted visibility and the clip together.
 */
#include "platform/host/qt/control_views.h"
#include "platform/host/qt/port.h"
#include "platform/host/qt/qt_desktop.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace velto::host {
namespace {

// A check box or radio button stands on the form's own ground, where the toolkit's disabled grey all but
// vanishes: its disabled text goes half way from black to that ground, as the framework's captions do.
QWidget* on_form_ground(QAbstractButton* button)
{
    // Black is 0 and the ground 192, so half way is (0 + 192) / 2 = 96.
    constexpr QColor half_way(96, 96, 96);
    QPalette palette = button->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, half_way);
    button->setPalette(palette);
    return button;
}

QWidget* make_widget(QtDesktop& desktop, WindowId control, const ControlSpec& spec, QWidget* parent)
{
    QString text = to_qt(spec.text);
    switch (spec.kind) {
    case ControlKind::push_button:
        return new QPushButton(text, parent);
    case ControlKind::check_box:
        return on_form_ground(new FrameworkCheckBox(text, parent));
    case ControlKind::radio_button: {
        auto* radio = new FrameworkRadioButton(text, parent);
        // Qt would otherwise uncheck the other radio buttons of the same parent by itself, while
        // here the framework sets every check, and one window may hold several groups.
        radio->setAutoExclusive(false);
        return on_form_ground(radio);
    }
    case ControlKind::picture_button:
        return new PictureButton(desktop, control, parent);
    case ControlKind::scroll_bar:
        break;
    }
    // Reached by scroll bars only. Like the other widgets it is a child of parent, which deletes
    // it if nothing else does.
    return new FrameworkScrollBar(desktop, control, spec.vertical ? Qt::Vertical : Qt::Horizontal, parent);
}

// "&" underlines a button's letter, but the framework presses the button on its own shortcut: a mnemonic
// of the toolkit would bypass the form's key handling, and is ambiguous once two cards are open.
void drop_mnemonic(QAbstractButton* button)
{
    // Qt derives the shortcut from the "&" again at each setText, so this has to follow every
    // change of text.
    button->setShortcut(QKeySequence());
}

QRect qrect_of(const Rect& rect)
{
    return QRect(rect.left, rect.top, rect.width(), rect.height());
}

} // namespace

PictureButton::PictureButton(QtDesktop& desktop, WindowId control, QWidget* parent)
    : QAbstractButton(parent), desktop_(desktop)
{
    canvas.window = control;
    // The callback gives the button's top left corner on the screen. It holds this, so the canvas
    // must be detached before the button goes.
    attach_canvas(canvas, [this] { return mapToGlobal(QPoint(0, 0)); });
}

PictureButton::~PictureButton()
{
    // A destroyed control's widget is deleted later, and by then its id may belong to another
    // canvas; only the button's own canvas is detached.
    if (Dc* dc = dc_of(canvas.window); dc && dc->canvas == &canvas)
        detach_canvas(canvas.window);
}

// The framework draws the whole button, or only its new pressed state, then it is shown.
void PictureButton::paintEvent(QPaintEvent* /*event*/)
{
    qreal ratio = devicePixelRatioF();
    // The image is kept between paints, so a partial drawing lands on the earlier picture. It is
    // made anew when the size or the pixel ratio changes: a 40 by 20 button at ratio 2 needs 80 by
    // 40 pixels.
    if (canvas.image.size() != size() * ratio) {
        canvas.image = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        canvas.image.setDevicePixelRatio(ratio);
        canvas.image.fill(canvas.background);
    }
    DrawItem item;
    item.action = isDown() != was_down_ ? draw_select : draw_entire;
    item.state = (isDown() ? item_selected : 0) | (isEnabled() ? 0 : item_disabled);
    item.control = canvas.window;
    item.id = desktop_.control_id(canvas.window);
    item.rect = Rect{0, 0, width(), height()};
    // Noted before the framework is called, because the button may no longer exist afterwards.
    was_down_ = isDown();
    // Handling the notice may delete this button, so no member is touched after it until the
    // pointer has been checked. The item lives on the stack and is valid only during the call.
    QPointer<PictureButton> alive(this);
    (void)desktop_.notify_control(canvas.window, control_draw_item, 0, param_of(&item));
    if (!alive)
        return;
    // The painter is opened only now, so none is active on the widget while the framework draws
    // into the image.
    QPainter(this).drawImage(QPoint(0, 0), canvas.image);
}

FrameworkScrollBar::FrameworkScrollBar(QtDesktop& desktop, WindowId control, Qt::Orientation orientation,
                                       QWidget* parent)
    : QScrollBar(orientation, parent), desktop_(desktop), control_(control)
{
    // Without tracking, value() stays where the framework put it while the user drags; only
    // sliderPosition() follows the mouse.
    setTracking(false);
    connect(this, &QAbstractSlider::actionTriggered, [this](int action) { on_action(action); });
    connect(this, &QAbstractSlider::sliderMoved, [this](int thumb) {
        if (isSliderDown())
            tell(scroll_thumb_moving, thumb);
    });
}

void FrameworkScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt's handler comes first: it lets go of the thumb, and if that was moved, triggers
    // SliderMove. The window thus hears scroll_thumb_released before scroll_end.
    QScrollBar::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        tell(scroll_end, value());
}

// Qt has moved the slider already: put it back, and let the framework decide where it goes.
void FrameworkScrollBar::on_action(int action)
{
    // Read before the slider is put back. If the value is 10 and the thumb was dropped at 40, the
    // slider returns to 10 and the window is told 40.
    int32_t thumb = sliderPosition();
    if (action == SliderMove && isSliderDown())
        return; // dragging: sliderMoved tells
    // This must come before the window is told. Qt sets the value from the slider position once
    // this handler returns, so the position must by then be the old one or the one the framework
    // chose.
    setSliderPosition(value());
    switch (action) {
    case SliderSingleStepAdd:
        return tell(scroll_line_down, value());
    case SliderSingleStepSub:
        return tell(scroll_line_up, value());
    case SliderPageStepAdd:
        return tell(scroll_page_down, value());
    case SliderPageStepSub:
        return tell(scroll_page_up, value());
    case SliderToMinimum:
        return tell(scroll_top, value());
    case SliderToMaximum:
        return tell(scroll_bottom, value());
    case SliderMove:
        return tell(scroll_thumb_released, thumb);
    default:
        return;
    }
}

void FrameworkScrollBar::tell(int32_t code, int32_t thumb)
{
    int32_t message = orientation() == Qt::Vertical ? control_vertical_scroll : control_horizontal_scroll;
    (void)desktop_.notify_control(control_, message, scroll_word(code, thumb));
}

bool QtDesktop::create_control(WindowId parent, WindowId control, const ControlSpec& spec)
{
    // A control needs an open parent window; without one nothing is created or registered.
    WindowView* owner = view(parent);
    if (!owner)
        return false;
    QWidget* widget = make_widget(*this, control, spec, owner);
    // Clicking a control leaves the keyboard focus where it was.
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setGeometry(qrect_of(spec.rect));
    widget->setEnabled(spec.enabled);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        drop_mnemonic(button);
        // The id is captured, not the widget: a click that arrives after destroy_control finds no
        // entry and goes nowhere.
        QObject::connect(button, &QAbstractButton::clicked,
                         [this, control] { (void)notify_control(control, control_command, 0); });
    }
    // Registered before it is shown, because a picture button looks itself up here when it paints.
    controls_[control] = Control{widget, parent, spec, std::nullopt};
    widget->setVisible(spec.visible);
    return true;
}

void QtDesktop::destroy_control(WindowId control)
{
    auto found = controls_.find(control);
    if (found == controls_.end())
        return;
    // Copied out first, as erasing the entry destroys the one it holds. With the entry gone,
    // anything the widget still sends is dropped by notify_control.
    QPointer<QWidget> widget = found->second.widget;
    controls_.erase(found);
    if (widget) {
        widget->hide();
        widget->deleteLater(); // it may be telling its window right now
    }
}

int32_t QtDesktop::control_id(WindowId control) const
{
    auto found = controls_.find(control);
    return found == controls_.end() ? 0 : found->second.spec.id;
}

void QtDesktop::forget_controls_of(WindowId parent)
{
    // Only the entries go. The widgets are children of the parent's view and are deleted with it.
    std::erase_if(controls_, [parent](const auto& pair) { return pair.second.parent == parent; });
}

QWidget* QtDesktop::control(WindowId control) const
{
    auto found = controls_.find(control);
    // Also null when the entry remains but Qt has already deleted the widget.
    return found == controls_.end() ? nullptr : found->second.widget.data();
}

Param QtDesktop::notify_control(WindowId control, int32_t message, Param wparam, Param lparam)
{
    auto found = controls_.find(control);
    if (found == controls_.end() || !sink_)
        return 0;
    // Scroll messages use wparam for the code and the thumb; the others get the control's id added
    // to it.
    if (message != control_horizontal_scroll && message != control_vertical_scroll)
        wparam |= command_word(found->second.spec.id);
    // A zero lparam is replaced by the control itself; a draw notice passes the address of its
    // DrawItem instead.
    ControlNotice notice{found->second.spec.id, message, wparam,
                         lparam ? lparam : static_cast<Param>(control)};
    // Nothing may be read from the entry after this call: the sink can destroy the control, and
    // the entry with it.
    return sink_->on_control(found->second.parent, notice);
}

void QtDesktop::set_control_text(WindowId control, std::string_view text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(this->control(control))) {
        button->setText(to_qt(text));
        drop_mnemonic(button);
    }
}

std::string QtDesktop::control_text(WindowId control)
{
    auto* button = qobject_cast<QAbstractButton*>(this->control(control));
    return button ? from_qt(button->text()) : std::string();
}

void QtDesktop::set_control_font(WindowId control, const FontSpec& font)
{
    if (QWidget* widget = this->control(control))
        widget->setFont(qt_font_of(font));
}

void QtDesktop::enable_control(WindowId control, bool enabled)
{
    if (QWidget* widget = this->control(control))
        widget->setEnabled(enabled);
}

void QtDesktop::show_control(WindowId control, bool shown)
{
    auto found = controls_.find(control);
    if (found == controls_.end())
        return;
    // The wish is stored even if a clip hides the control now, so it appears once the clip allows
    // it.
    found->second.spec.visible = shown;
    apply_clip(found->second);
}

void QtDesktop::move_control(WindowId control, const Rect& rect)
{
    auto found = controls_.find(control);
    if (found == controls_.end() || !found->second.widget)
        return;
    // The geometry changes first because the mask is computed from it. The clip is in the parent's
    // coordinates and does not move along.
    found->second.widget->setGeometry(qrect_of(rect));
    apply_clip(found->second);
}

void QtDesktop::clip_control(WindowId control, const Rect* clip)
{
    auto found = controls_.find(control);
    if (found == controls_.end())
        return;
    // The rectangle is copied, so the caller need not keep it; null removes the clip.
    found->second.clip = clip ? std::optional<Rect>(*clip) : std::nullopt;
    apply_clip(found->second);
}

// The mask clips the painting and the clicks alike; a control clipped away
// altogether is hidden, so that no click lands on it either.
void QtDesktop::apply_clip(const Control& control)
{
    QWidget* widget = control.widget;
    if (!widget)
        return;
    QRect at = widget->geometry();
    // A control at (10, 10), 40 by 20, under a clip that starts at x 30 shows (30, 10), 20 by 20.
    // Its mask is in its own coordinates and so starts at (20, 0).
    QRect shown = control.clip ? at & qrect_of(*control.clip) : at;
    if (shown == at)
        widget->clearMask();
    else if (!shown.isEmpty())
        widget->setMask(QRegion(shown.translated(-at.topLeft())));
    widget->setVisible(control.spec.visible && !shown.isEmpty());
}

Rect QtDesktop::control_rect(WindowId control)
{
    QWidget* widget = this->control(control);
    QRect at = widget ? widget->geometry() : QRect();
    // QRect::right() is left + width - 1, while Rect has its right edge one past the last pixel,
    // so the edges are added up from the size. An unknown control gives an empty rectangle at
    // zero.
    return Rect{at.left(), at.top(), at.left() + at.width(), at.top() + at.height()};
}

void QtDesktop::set_button_state(WindowId control, int32_t state)
{
    auto* button = qobject_cast<QAbstractButton*>(this->control(control));
    if (!button)
        return;
    // For these the state is the check mark; for other buttons it is being held down. button_state
    // reads back the same distinction.
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
        button->setCheckable(true);
        button->setChecked(state != 0);
    } else {
        button->setDown(state != 0);
    }
}

int32_t QtDesktop::button_state(WindowId control)
{
    auto* button = qobject_cast<QAbstractButton*>(this->control(control));
    if (!button)
        return 0;
    return button->isCheckable() ? button->isChecked() : button->isDown();
}

void QtDesktop::set_scroll_values(WindowId control, const ScrollValues& values)
{
    if (auto* bar = qobject_cast<QScrollBar*>(this->control(control))) {
        // The range goes first because Qt limits the value to it: position 50 under an old range
        // of 0 to 10 would end up as 10.
        bar->setRange(values.minimum, values.maximum);
        bar->setValue(values.position);
        // A page of zero or less leaves the earlier page step in force.
        if (values.page > 0)
            bar->setPageStep(values.page);
    }
}

ScrollValues QtDesktop::scroll_values(WindowId control)
{
    auto* bar = qobject_cast<QScrollBar*>(this->control(control));
    return bar ? ScrollValues{bar->value(), bar->minimum(), bar->maximum(), bar->pageStep()} : ScrollValues{};
}

// Qt refuses a repaint from inside a paint, and the painting window's own
// painter then fails too; the control is painted right after the window anyway.
void QtDesktop::redraw_control(WindowId control)
{
    QWidget* widget = this->control(control);
    if (!widget)
        return;
    // update() only queues the paint; repaint() has the control on the screen before it returns.
    if (WindowView::any_painting())
        widget->update();
    else
        widget->repaint();
}

} // namespace velto::host
