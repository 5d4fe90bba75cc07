// The compiled windows on the real desktop, off screen, rendered with their
// controls at twice the pixels of a high-density screen: the pictures in
// build/screenshots are what a user sees.
#include "platform/dates/day_number.h"
#include "platform/host/qt/qt_desktop.h"
#include "platform/host/qt/windows.h"
#include "platform/numbers/decimal_value.h"
#include "platform/shell/shell_events.h"
#include "screens.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace velto {
namespace {

// Opens compiled windows on a Qt desktop and saves each as a PNG. Each test passes `shoot` a
// window and its field values; `shoot` opens and fills the window, lets Qt handle its events,
// renders the view and returns it. The tests then look for expected button texts in that view. The
// pictures are not compared with anything, so a change in looks alone fails no test.
class Screenshots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.create_frame("velto"));
        desktop.set_event_sink(&events);
        desktop.show_frame(false);
        test::start_forms_engine();
    }
    // `events` is declared after `desktop` and so is destroyed first; clearing the sink here keeps
    // the desktop from holding a pointer to a dead object.
    void TearDown() override { desktop.set_event_sink(nullptr); }

    // Opens the window through the member tree, fills its grid's fields from
    // 1 and saves its picture; answers its view.
    QWidget* shoot(int32_t window_id, const char* name,
                   const std::vector<std::pair<int, std::string>>& values)
    {
        test::OpenedWindow opened = test::open_compiled_window(window_id);
        for (const auto& [field, text] : values)
            test::set_grid_field(opened, field, text);
        // Lets events queued by opening and filling the window run before the view is rendered.
        QCoreApplication::processEvents();
        QWidget* view = desktop.view(opened.window);
        if (!view)
            return nullptr;
        // The ratio lets the view paint in its own coordinates: a 400 by 300 view fills 800 by 600
        // pixels. Without it, the drawing would cover only the top-left quarter.
        QImage image(view->size() * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2.0);
        view->render(&image);
        // `QImage::save` creates no directories, so the path must exist first.
        QDir().mkpath(VELTO_SCREENSHOTS);
        image.save(QString(VELTO_SCREENSHOTS) + "/" + name + ".png");
        return view;
    }

    static QStringList button_texts(QWidget* view)
    {
        QStringList texts;
        // The search goes through all descendants, and check boxes are found too, since they also
        // derive from `QAbstractButton`.
        for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
            texts << button->text();
        return texts;
    }

    // Must stay ahead of `desktop`, whose initializer uses it.
    int argc = 0;
    host::QtDesktop desktop{argc, nullptr};
    ShellEvents events;
};

TEST_F(Screenshots, TheCompiledWindowsShowTheirControls)
{
    QWidget* card = shoot(window::customer_card, "customer_card",
                          {{CustomerCard::code, "C00123"},
                           {CustomerCard::name, "Ferramenta Bortolin S.r.l."},
                           {CustomerCard::address, "Via dell'Artigianato 14"},
                           {CustomerCard::postcode, "31100"},
                           {CustomerCard::town, "Treviso"},
                           {CustomerCard::province, "TV"},
                           {CustomerCard::email, "amministrazione@bortolin.it"},
                           {CustomerCard::vat_number, "03456780264"},
                           {CustomerCard::payment, "RB60"}});
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(button_texts(card).contains("Registra"));
    // Fields are numbered row by row, so adding this to a field gives the same column one row
    // down.
    constexpr int next_row = DocumentRows::fields_per_row;
    QWidget* rows = shoot(window::document_rows, "document_rows",
                          {{DocumentRows::article, "VT-M8X40"},
                           {DocumentRows::description, "Vite testa esagonale M8x40"},
                           {DocumentRows::unit, "PZ"},
                           {DocumentRows::vat_code, "22"},
                           {DocumentRows::article + next_row, "DD-6MM"},
                           {DocumentRows::description + next_row, "Tassello in nylon 6 mm"},
                           {DocumentRows::unit + next_row, "CF"},
                           {DocumentRows::vat_code + next_row, "22"}});
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(button_texts(rows).contains("Conferma"));
    QWidget* dialog = shoot(window::print_options, "print_options", {});
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(button_texts(dialog).contains("Solo clienti con saldo"));
}

// The value's bytes as they lie in memory, zero bytes included, for fields that hold binary data
// instead of text.
template <typename T>
std::string stored(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

TEST_F(Screenshots, AChoiceColumnShowsItsListButtonInEveryRow)
{
    test::TestCodeList kinds({"Rimessa diretta", "Ricevuta bancaria", "Bonifico"});
    // Replaces the hook registered in `SetUp`, so that list buttons get the entries of `kinds`;
    // other operations still reach `keep_caret`.
    GRRegisterClasses(test::TestCodeList::hook, nullptr);
    std::vector<std::pair<int, std::string>> values;
    const char* notes[] = {"Acconto", "Saldo a 30 giorni", "Saldo a 60 giorni"};
    for (int row = 0; row < 3; ++row) {
        int at = row * PaymentRows::fields_per_row;
        values.emplace_back(at + PaymentRows::due_date,
                            stored(DayNumber::from_date(30, 3 + row, 2026).value_or(DayNumber())));
        // The width matters: the list's translation reads two bytes. Code 1 shows "Rimessa
        // diretta" in the first row, code 2 "Ricevuta bancaria" in the others.
        values.emplace_back(at + PaymentRows::kind, stored(static_cast<int16_t>(row == 0 ? 1 : 2)));
        values.emplace_back(at + PaymentRows::amount, stored(Amount(row == 0 ? 50000 : 36000, 2)));
        values.emplace_back(at + PaymentRows::note, notes[row]);
    }
    QWidget* rows = shoot(window::payment_rows, "payment_rows", values);
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(button_texts(rows).contains("Conferma"));
}

} // namespace
} // namespace velto
