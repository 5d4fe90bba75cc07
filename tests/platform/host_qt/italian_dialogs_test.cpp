// The toolkit's own dialogs (files, printers, page setup) and their questions
// speak Italian, as the rest of the program does.

#include "platform/host/qt/qt_desktop.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <gtest/gtest.h>

namespace velto {
namespace {

// Looks up strings by Qt's translation context and English source, then reads labels from real
// dialogs to show that the translations reach them.
TEST(ItalianDialogs, TheToolkitsDialogsAndQuestionsAreInItalian)
{
    int argc = 0;
    // Has to exist before the lookups and dialogs: widgets need the application object, and
    // nothing else here sets up the language.
    host::QtDesktop desktop(argc, nullptr);
    struct Case
    {
        // Context and source text together form the key; translate() returns the English unchanged
        // when no entry matches.
        const char* context;
        const char* english;
        const char* italian;
    } cases[] = {
        {"QFileDialog", "%1 already exists.\nDo you want to replace it?",
         "%1 esiste già.\nVuoi sostituirlo?"},
        {"QFileSystemModel", "Size", "Dimensione"},
        {"QPrintDialog", "Print", "Stampa"},
        {"QPrintDialog", "%1 already exists.\nDo you want to overwrite it?",
         "%1 esiste già.\nVuoi sostituirlo?"},
        {"QPageSetupWidget", "Margins", "Margini"},
        {"QPlatformTheme", "Cancel", "Annulla"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.english).toStdString(), c.italian) << c.english;

    QFileDialog files;
    // A native dialog would take its labels from the platform instead of these translations.
    files.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(files.labelText(QFileDialog::FileType).toStdString(), "File di tipo:");
    QPrinter printer;
    QPrintDialog print(&printer);
    EXPECT_EQ(print.windowTitle().toStdString(), "Stampa");
}

} // namespace
} // namespace velto
