// With no answer source installed the real boxes come up; a timer plays the user.
#include "platform/core/text.h"
#include "platform/graphics/dialogs.h"
#include "platform/graphics/file_types.h"
#include "platform/host/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <array>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace velto {
namespace {

using namespace velto::literals;

// Runs `act` on the first top-level widget of type T once it is shown.
template <typename T>
void when_shown(std::function<void(T&)> act)
{
    // Call this before opening the dialog: the dialog call blocks, and the timer fires inside its
    // event loop every 10 ms. `act` may capture the test's locals by reference because they
    // outlive that blocking call. If no widget of type T appears, the timer goes on polling.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<T*>(widget); found && found->isVisible()) {
                // Stopped before `act` runs, so that a later tick can't act a second time.
                // Deletion is deferred because this code runs inside the timer's own signal.
                timer->stop();
                timer->deleteLater();
                act(*found);
                return;
            }
    });
    timer->start(10);
}

// The order follows the box's button layout, so callers sort before comparing.
QStringList labels(QMessageBox& box)
{
    QStringList out;
    for (QAbstractButton* button : box.buttons())
        out << button->text();
    return out;
}

// A label that matches no button clicks nothing, which leaves the box open and the alert call
// waiting.
void press(QMessageBox& box, const QString& label)
{
    for (QAbstractButton* button : box.buttons())
        if (button->text() == label)
            button->click();
}

TEST(ScreenDialogs, AlertsShowItalianButtonsAndAnswerTheirCodes)
{
    host::set_answer_source(nullptr);
    struct Case
    {
        int32_t flags;
        QStringList buttons;
        QString pressed;
        int32_t answer;
    };
    // The third row sets two button choices at once and expects OK and Annulla, with no Riprova.
    // Flags of 0 give a lone OK.
    const Case cases[] = {
        {alert_yes_no | alert_question, {"Sì", "No"}, "Sì", host::alert_yes},
        {alert_yes_no_cancel, {"Sì", "No", "Annulla"}, "No", host::alert_no},
        {alert_ok_cancel | alert_retry_cancel, {"OK", "Annulla"}, "Annulla", host::alert_cancel},
        {alert_retry_cancel | alert_stop, {"Riprova", "Annulla"}, "Riprova", host::alert_retry},
        {0, {"OK"}, "OK", host::alert_ok},
    };
    for (const Case& c : cases) {
        QStringList seen;
        QString text;
        when_shown<QMessageBox>([&](QMessageBox& box) {
            seen = labels(box);
            text = box.text();
            press(box, c.pressed);
        });
        EXPECT_EQ(OSAlert(c.flags, "Il documento è già registrato.\n<b>Continuare?</b>"_w), c.answer);
        seen.sort();
        QStringList wanted = c.buttons;
        wanted.sort();
        EXPECT_EQ(seen, wanted);
        // The line break and the tags must reach the box as typed, and the accented letters must
        // survive the conversion from the `_w` literal.
        EXPECT_EQ(text, QString::fromUtf8("Il documento è già registrato.\n<b>Continuare?</b>"));
    }
}

TEST(ScreenDialogs, AFormattedAlertShowsItsTextWithItalianButtons)
{
    host::set_answer_source(nullptr);
    QStringList seen;
    QString text;
    when_shown<QMessageBox>([&](QMessageBox& box) {
        seen = labels(box);
        text = box.text();
        press(box, "No");
    });
    // 12 and "A" fill %d/%s to make "12/A" before the box is built. The result is still the code
    // of the pressed button.
    EXPECT_EQ(OSAlert(alert_yes_no | alert_question, "Cancellare la fattura %d/%s del cliente %s?"_w, 12, "A",
                      "Rossi"),
              host::alert_no);
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"No", "Sì"}));
    EXPECT_EQ(text, "Cancellare la fattura 12/A del cliente Rossi?");
}

TEST(ScreenDialogs, OpenDialogFiltersAndChosenFile)
{
    host::set_answer_source(nullptr);
    std::string folder = ::testing::TempDir();
    // The capital extension needs the *.TXT pattern where file names are case-sensitive, which is
    // why each filter lists both spellings.
    std::ofstream(folder + "prova.TXT") << "x";
    std::array<uint8_t, 200> list{};
    ASSERT_GT(OSInitFileTypeList(list, 4), 0);
    // The list answers positions counted from 1. The reply's type_index uses the same count, while
    // the dialog's filters count from 0: filters.value(1) is type 2.
    ASSERT_EQ(OSAddFileType(list.data(), Tag("CSV "), "Valori separati", "csv"), 1);
    ASSERT_EQ(OSAddFileType(list.data(), Tag("TEXT"), "Testo", "txt"), 2);
    QStringList filters;
    QString accept;
    when_shown<QFileDialog>([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        accept = dialog.labelText(QFileDialog::Accept);
        dialog.selectNameFilter(filters.value(1));
        dialog.selectFile(QString::fromStdString(folder + "prova.TXT"));
        // QFileDialog declares accept() protected, but it is public in QDialog. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog&>(dialog).accept();
    });
    FileDialogReply reply;
    EXPECT_EQ(OSAskOpenFileIn(&reply, folder, list.data(), 0, "Scegli il file da importare"), 1);
    EXPECT_EQ(filters, (QStringList{"Valori separati (*.CSV *.csv)", "Testo (*.TXT *.txt)"}));
    EXPECT_EQ(accept, "Apri");
    EXPECT_EQ(reply.type_index, 2);
    EXPECT_EQ(reply.type_code, Tag("TEXT"));
    // Only the name is looked for, as the dialog may spell the folder differently.
    EXPECT_NE(reply.path.find("prova.TXT"), std::string::npos);

    // Cancelling answers 0, against 1 for a chosen file.
    when_shown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(OSAskOpenFileIn(&reply, folder, list.data(), 0, "Scegli"), 0);
}

} // namespace
} // namespace velto
