// Compiled windows opened through the member tree of a desktop without a
// screen, painted into a canvas that can be read back pixel by pixel.
#include "platform/core/text.h"
#include "platform/host/qt/canvas.h"
#include "platform/host/qt/port.h"
#include "platform/host/text_draw.h"
#include "platform/shell/fake_desktop.h"
#include "screens.h"
#include "ui/forms/form_resources.h"
#include "ui/forms/form_window.h"
#include "ui/forms/item_dispatch.h"
#include "ui/grid/grid_input.h"
#include "ui/grid/grid_item.h"
#include "ui/items/popup.h"
#include "window_fixture.h"

#include <QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace velto {
namespace {

class CompiledWindow : public ::testing::Test
{
protected:
    void SetUp() override { test::start_forms_engine(); }
    void TearDown() override
    {
        if (attached)
            host::detach_canvas(window);
    }

    void open(int32_t window_id)
    {
        opened = test::open_compiled_window(window_id);
        window = opened.window;
        form = opened.form;
        ASSERT_NE(form, nullptr);
        grid = FMGetItemGrid(form, Tag("FM01"));
        desktop.active = window;
    }

    void set(int32_t field, std::string_view text) { test::set_grid_field(opened, field, text); }

    // Paints the window into a canvas on the window's grey, as the frame erases it.
    void paint(Rect size)
    {
        QColor grey(192, 192, 192);
        canvas.window = window;
        canvas.background = grey;
        canvas.image = QImage(size.width() * 2, size.height() * 2, QImage::Format_RGB32);
        canvas.image.setDevicePixelRatio(2.0);
        canvas.image.fill(grey);
        host::attach_canvas(canvas);
        attached = true;
        PortRecord port;
        OSSetWindowPort(window, &port);
        (void)SHSendWindowEvent(window, window_event_paint, 0, 0);
        OSReleaseWindowPort(&port);
    }

    // Every label fits before its value and no two cells share a pixel.
    void expect_cells_apart()
    {
        const std::vector<GridCell>& cells = grid->layout->cells;
        for (size_t i = 0; i < cells.size(); ++i) {
            const GridCell& c = cells[i];
            std::string_view label = grid->layout->label_of(c);
            if (!label.empty()) {
                SavedFont saved;
                OSPushFont(&saved, &grid->layout->fonts[0].spec);
                int32_t width = OSMeasureText(label, nullptr);
                OSPopFont(&saved);
                if (c.label_y == c.field_y) {
                    EXPECT_LE(c.label_x + width, c.field_x - 2)
                        << "the label " << label << " runs into its value";
                }
            }
            for (size_t j = 0; j < i; ++j) {
                Rect a = grid->cell_rects[i].rect, b = grid->cell_rects[j].rect;
                bool apart = a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
                EXPECT_TRUE(apart) << "cells " << j << " and " << i << " overlap";
            }
        }
    }

    test::FakeDesktop desktop;
    host::Canvas canvas;
    bool attached = false;
    test::OpenedWindow opened;
    WindowId window = no_window;
    FormRecord* form = nullptr;
    FieldGrid* grid = nullptr;
};

TEST_F(CompiledWindow, ACardOfAHundredFieldsShowsEveryLabelAndValue)
{
    open(window::customer_card);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->layout->cells.size(), 100u);
    set(CustomerCard::code, "C00123");
    set(CustomerCard::name, "Ferramenta Bortolin S.r.l.");
    set(CustomerCard::address, "Via dell'Artigianato 14");
    set(CustomerCard::postcode, "31100");
    set(CustomerCard::town, "Treviso");
    set(CustomerCard::province, "TV");
    set(CustomerCard::vat_number, "03456780264");
    set(CustomerCard::email, "amministrazione@bortolin.it");
    expect_cells_apart();
    WindowDesc desc;
    ASSERT_EQ(FMLoadWindowDesc(window::customer_card, &desc), 0);
    EXPECT_LE(desc.rect.height(), 510) << "the window fits an 800 by 600 screen; the card scrolls in it";
    paint(desc.rect);

    // Below its item the card shows nothing: not a label, not a frame.
    const FormItem& item = *form->item(2);
    auto below = std::find_if(grid->layout->cells.begin(), grid->layout->cells.end(), [&](const GridCell& c) {
        return c.label_length > 0 && c.label_y + grid->origin.top > item.rect.bottom + 2;
    });
    ASSERT_NE(below, grid->layout->cells.end());
    int y = below->label_y + grid->origin.top + 6;
    ASSERT_LT(y, desc.rect.height());
    for (int x = below->label_x + grid->origin.left; x < below->label_x + grid->origin.left + 30; ++x)
        EXPECT_EQ(canvas.image.pixelColor(2 * x, 2 * y), QColor(192, 192, 192)) << "at " << x << ", " << y;
}

TEST_F(CompiledWindow, DocumentRowsShowTenOfAHundredUnderTheirHeads)
{
    open(window::document_rows);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->layout->cells.size(), 80u);
    EXPECT_EQ(grid->layout->fields.size(), 800u);
    set(DocumentRows::article, "VT-M8X40");
    set(DocumentRows::description, "Vite testa esagonale M8x40");
    set(DocumentRows::unit, "PZ");
    set(DocumentRows::article + 8, "DD-6MM");
    set(DocumentRows::description + 8, "Tassello in nylon 6 mm");
    expect_cells_apart();
    WindowDesc desc;
    ASSERT_EQ(FMLoadWindowDesc(window::document_rows, &desc), 0);
    paint(desc.rect);
}

// A choice of a code list gets its list button in every row, and the
// table, widened by the buttons, still fits the grid's item.
TEST_F(CompiledWindow, EveryRowOfAChoiceColumnDropsTheListFromItsButton)
{
    test::TestCodeList kinds({"Rimessa diretta", "Ricevuta bancaria", "Bonifico"});
    GRRegisterClasses(test::TestCodeList::hook, nullptr);
    open(window::payment_rows);
    ASSERT_NE(grid, nullptr);
    set(PaymentRows::kind, std::string("\2\0", 2)); // the stored codes
    set(PaymentRows::kind + PaymentRows::fields_per_row, std::string("\3\0", 2));
    expect_cells_apart();
    for (int16_t row = 0; row < PaymentRows::rows_shown; ++row) {
        int32_t cell = row * PaymentRows::fields_per_row + PaymentRows::kind - 1;
        ListButton* button = grid->button(cell);
        ASSERT_NE(button, nullptr) << "row " << row;
        EXPECT_EQ(button->whole.width(), grid->cell_rects[size_t(cell)].rect.width() + 2);
    }
    EXPECT_EQ(std::string(grid->cell_text(PaymentRows::kind - 1), 17), "Ricevuta bancaria");
    const GridDecoration& table = grid->layout->decorations.front();
    ASSERT_EQ(table.kind, int16_t(DecorationKind::table));
    FormItem* item = nullptr;
    ASSERT_GT(FMFindItem(form, Tag("FM01"), &item), 0);
    EXPECT_LE(grid->origin.left + table.rect.right, item->rect.right) << "the table is cut off at the right";

    // Down moves between the rows: the arrow drops the list.
    (void)GREndInput(grid, -1);
    ASSERT_EQ(GRStartInput(grid, PaymentRows::kind), 0);
    ListButton* first = grid->button(PaymentRows::kind - 1);
    Rect arrow = first->button_rect;
    EXPECT_EQ(LBClick(first, {arrow.left + 8, arrow.top + 5}, false), list_part_button);
    ASSERT_TRUE(first->has(list_button_dropped));
    EXPECT_EQ(HandleLock(first->list).get<ListRecord>()->row_count, 3);
    LBCloseList(first);
}

// A dialog of text fields, check boxes, a list, a gauge and a scroll bar:
// what is typed lands in the record where the generated names say.
TEST_F(CompiledWindow, ADialogKeepsWhatIsTypedWhereItsNamesSay)
{
    open(window::print_options);
    EXPECT_EQ(form->record_size, item::print_options::record_size);
    ASSERT_EQ(FMMoveFocus(window, form, item::print_options::code, 1), 0);
    for (char c : std::string("c001\t7"))
        (void)SHSendWindowEvent(window, window_event_key, 0, static_cast<uint8_t>(c));
    ASSERT_EQ(FMGetFormData(window, form, nullptr), 0);
    auto text = [&](int32_t offset, size_t n) {
        return std::string(reinterpret_cast<const char*>(form->record) + offset, n);
    };
    EXPECT_EQ(text(item::print_options::daco_offset, 6), "c001  ");
    EXPECT_EQ(text(item::print_options::acod_offset, 1), "7");
    WindowDesc desc;
    ASSERT_EQ(FMLoadWindowDesc(window::print_options, &desc), 0);
    EXPECT_TRUE(desc.attributes & attr_modal);

    // The controls it made: check boxes with their texts, the bar's buttons in
    // the bottom-right corner, the scroll bar with its range.
    std::map<std::string, host::ControlSpec> made;
    const host::ScrollValues* range = nullptr;
    for (const auto& [id, control] : desktop.controls) {
        made[control.spec.text] = control.spec;
        if (control.spec.kind == host::ControlKind::scroll_bar)
            range = &control.scroll;
    }
    ASSERT_TRUE(made.count("Ordina per ragione sociale"));
    EXPECT_EQ(made["Solo clienti con saldo"].kind, host::ControlKind::check_box);
    ASSERT_TRUE(made.count("Stampa") && made.count("Annulla"));
    EXPECT_LT(made["Stampa"].rect.right, made["Annulla"].rect.left);
    EXPECT_EQ(made["Annulla"].rect.right, desc.rect.width() - 8); // even margins
    EXPECT_EQ(made["Annulla"].rect.bottom, desc.rect.height() - 8);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->maximum, 50);

    // The popup shows the menu it names, its first entry chosen.
    FormItem* found = nullptr;
    ASSERT_GT(FMFindItem(form, item::print_options::orde, &found), 0);
    auto* popup = dynamic_cast<PopupItemState*>(found->state.get());
    ASSERT_TRUE(popup && popup->list);
    ASSERT_EQ(popup->list->entries.size(), 3u);
    EXPECT_EQ(popup->list->entries[2].label, utf8_to_cp1252("per località"));
    EXPECT_EQ(popup->list->label, "Ordine");

    // The options stand in a titled frame, which the engine draws from its decoration.
    ASSERT_GT(FMFindItem(form, item::print_options::opts, &found), 0);
    EXPECT_EQ(found->type, item_static);
    EXPECT_NE(found->decoration, no_decoration);
    paint(desc.rect);
}

} // namespace
} // namespace velto
