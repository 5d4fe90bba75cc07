/*
 * Answers the program's alerts and file questions with Qt dialogs labelled in Italian. A request
 * is translated into a dialog, placed over the window it concerns and run modally; the button or
 * file chosen is translated back into the host's own answer. Both kinds of dialog share the same
 * steps around exec: remember the front window, enter the modal scope, and queue the final
 * placement. Registration installs the answer source and the cursor backend, and a post routine
 * removes both when the application object is destroyed.
 */
#include "platform/host/qt/screen_dialogs.h"

#include "platform/core/text.h"
#include "platform/host/cursor.h"
#include "platform/host/desktop.h"
#include "platform/host/dialogs.h"
#include "platform/host/qt/qt_desktop.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace velto::host {

namespace {

using namespace velto::literals;

// For program text only; file names and folders go through QFile's decodeName and encodeName,
// since they are bytes of the file system.
QString qt_text(std::string_view cp1252)
{
    return QString::fromStdString(cp1252_to_utf8(cp1252));
}

struct ButtonSpec
{
    const char* label; // UTF-8
    int32_t answer;
    QMessageBox::ButtonRole role;
};

// The order of the list carries meaning for alert(): a default button is counted from 1 along it,
// and its last entry is what Escape answers. With yes_no, Escape therefore answers No.
std::vector<ButtonSpec> buttons_of(AlertButtons buttons)
{
    const ButtonSpec ok{"OK", alert_ok, QMessageBox::AcceptRole};
    const ButtonSpec cancel{"Annulla", alert_cancel, QMessageBox::RejectRole};
    const ButtonSpec yes{"Sì", alert_yes, QMessageBox::YesRole};
    const ButtonSpec no{"No", alert_no, QMessageBox::NoRole};
    switch (buttons) {
    case AlertButtons::ok_cancel:
        return {ok, cancel};
    case AlertButtons::retry_cancel:
        return {{"Riprova", alert_retry, QMessageBox::AcceptRole}, cancel};
    case AlertButtons::yes_no:
        return {yes, no};
    case AlertButtons::yes_no_cancel:
        return {yes, no, cancel};
    case AlertButtons::ok:
        break;
    }
    return {ok};
}

QMessageBox::Icon icon_of(AlertIcon icon)
{
    switch (icon) {
    case AlertIcon::exclamation:
        return QMessageBox::Warning;
    case AlertIcon::information:
        return QMessageBox::Information;
    case AlertIcon::question:
        return QMessageBox::Question;
    case AlertIcon::stop:
        return QMessageBox::Critical;
    case AlertIcon::none:
        break;
    }
    return QMessageBox::NoIcon;
}

// "Documenti (*.TXT *.txt)": both spellings, since names on disk keep their case.
QString filter_text(const FileDialogFilter& filter)
{
    // An empty extension gives the pattern "*", which matches files with or without an extension.
    QString extension = qt_text(filter.extension);
    QString patterns =
        extension.isEmpty() ? QStringLiteral("*") : "*." + extension.toUpper() + " *." + extension.toLower();
    return qt_text(filter.description) + " (" + patterns + ")";
}

void label_in_italian(QFileDialog& dialog, FileDialogKind kind)
{
    const char* accept = kind == FileDialogKind::save     ? "Salva"
                         : kind == FileDialogKind::folder ? "Scegli"
                                                          : "Apri";
    dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8(accept));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Annulla"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Cerca in:"));
    dialog.setLabelText(QFileDialog::FileName, kind == FileDialogKind::folder ? QStringLiteral("Cartella:")
                                                                              : QStringLiteral("Nome file:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo file:"));
}

void set_kind(QFileDialog& dialog, FileDialogKind kind)
{
    // Qt's own dialog is used on all desktops, so the labels set by label_in_italian and the
    // placement by present_over apply to a widget this process controls.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (kind == FileDialogKind::save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // AnyFile accepts a name that does not exist yet; ExistingFile, used for opening, does
        // not.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // the framework asks itself
    } else if (kind == FileDialogKind::folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
}

// The window a box concerns: the front document window, else the frame.
QWidget* concerned_window()
{
    // Before there is a desktop the box goes over whatever Qt window is active, which may be null;
    // callers then show it without a parent.
    QtDesktop* shown = qt_desktop();
    if (!shown)
        return QApplication::activeWindow();
    if (QWidget* front = shown->outer(shown->active_window()))
        return front;
    return shown->frame();
}

void centre_over(QWidget& box, const QWidget& concerned)
{
    QRect over(concerned.mapToGlobal(QPoint(0, 0)), concerned.size());
    // A window of 800 by 600 at (100, 100) has its centre at (499, 399), so a box of 300 by 200
    // gets the corner (349, 299).
    QPoint corner = over.center() - QPoint(box.width() / 2, box.height() / 2);
    if (const QScreen* screen = concerned.screen()) {
        QRect room = screen->availableGeometry();
        // std::clamp needs its upper bound not below its lower one. A box wider than the screen
        // would break that, so the bound is raised to room.left() and the box starts at the left
        // edge; the same holds for its top.
        corner.setX(std::clamp(corner.x(), room.left(), std::max(room.left(), room.right() - box.width())));
        corner.setY(std::clamp(corner.y(), room.top(), std::max(room.top(), room.bottom() - box.height())));
    }
    box.move(corner);
}

// A box opens over the middle of the window it concerns, in front and with the keyboard: without
// a window manager nothing else gives a new window the keyboard. Its size is final once shown.
void present_over(QDialog& box, QWidget* concerned)
{
    if (concerned) {
        // Gives the box a likely size before it is shown, so that it first appears close to its
        // final place.
        box.adjustSize();
        centre_over(box, *concerned);
    }
    // Becomes null if the window is destroyed before the timer fires.
    QPointer<QWidget> over = concerned;
    // Fires from the event loop that exec() runs, when the box is already on the screen. With the
    // box as context, the call is dropped if the box dies first, so the captured reference cannot
    // outlive it.
    QTimer::singleShot(0, &box, [&box, over] {
        if (over)
            centre_over(box, *over);
        box.raise();
        box.activateWindow();
    });
}

// When a box closes the toolkit gives the front to a window of its own choosing, which may be the
// one under a modal dialog; the window that was in front gets it back, with its caret.
class FrontKept
{
public:
    // Keeps an id, not a pointer, and the destructor asks for the desktop again, since it may have
    // gone while the box was open.
    FrontKept() : window_(desktop() ? desktop()->active_window() : no_window) {}
    ~FrontKept()
    {
        if (window_ != no_window && desktop())
            desktop()->activate_window(window_);
    }
    FrontKept(const FrontKept&) = delete;
    FrontKept& operator=(const FrontKept&) = delete;

private:
    WindowId window_;
};

class ScreenAnswers final : public AnswerSource
{
public:
    int32_t alert(const AlertRequest& request) override
    {
        if (request.beep)
            QApplication::beep();
        QWidget* concerned = concerned_window();
        QMessageBox box(icon_of(request.icon), qt_text(request.caption), qt_text(request.text),
                        QMessageBox::NoButton, concerned ? concerned->window() : nullptr);
        // Without this Qt guesses the format, and text that looks like markup would be rendered as
        // such.
        box.setTextFormat(Qt::PlainText);
        std::vector<ButtonSpec> specs = buttons_of(request.buttons);
        std::vector<QPushButton*> buttons;
        // The box owns the buttons and lays them out by role, so their places on the screen may
        // differ from the list; the pointers keep the link to each answer.
        for (const ButtonSpec& spec : specs)
            buttons.push_back(box.addButton(QString::fromUtf8(spec.label), spec.role));
        // Counted from 1: with yes_no_cancel, 2 selects No. Zero, negative or too large a number
        // selects the first button.
        size_t chosen = request.default_button >= 1 && size_t(request.default_button) <= specs.size()
                            ? size_t(request.default_button) - 1
                            : 0;
        box.setDefaultButton(buttons[chosen]);
        box.setEscapeButton(buttons.back());
        // Locals are destroyed in reverse order: the modal scope ends first, then the front window
        // is activated again, and the box itself goes last. Keep this order of declarations.
        FrontKept front;
        ModalDialogScope modal;
        present_over(box, concerned);
        box.exec();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (box.clickedButton() == buttons[i])
                return specs[i].answer;
        // Reached when no listed button was clicked; it gives the same answer as Escape.
        return specs.back().answer;
    }

    FileDialogAnswer ask_file(const FileDialogRequest& request) override
    {
        QWidget* concerned = concerned_window();
        QFileDialog dialog(concerned ? concerned->window() : nullptr, qt_text(request.title));
        set_kind(dialog, request.kind);
        label_in_italian(dialog, request.kind);
        if (!request.folder.empty())
            dialog.setDirectory(QFile::decodeName(request.folder.c_str()));
        QStringList filters;
        for (const FileDialogFilter& filter : request.filters)
            filters << filter_text(filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // value() yields an empty string for an index outside the list, where at() would
            // assert.
            dialog.selectNameFilter(filters.value(request.filter));
        }
        if (!request.name.empty())
            dialog.selectFile(QFile::decodeName(request.name.c_str()));
        FrontKept front;
        ModalDialogScope modal;
        present_over(dialog, concerned);
        // Cancelling, or accepting with nothing selected, returns a default-constructed answer.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        // The chosen filter is found again by its text, so two filters with the same text both
        // report the first index. No match gives -1, which is returned as 0.
        auto filter = static_cast<int32_t>(filters.indexOf(dialog.selectedNameFilter()));
        return {true, QFile::encodeName(dialog.selectedFiles().first()).toStdString(),
                filter < 0 ? 0 : filter};
    }
};

} // namespace

void register_screen_services()
{
    // Static, because the host keeps only a pointer to it; the post routine clears that pointer
    // while the object still exists.
    static ScreenAnswers answers;
    set_screen_answer_source(&answers);
    register_screen_cursors();
    qAddPostRoutine([] {
        set_screen_answer_source(nullptr);
        set_screen_cursor_backend(nullptr);
    });
}

} // namespace velto::host
