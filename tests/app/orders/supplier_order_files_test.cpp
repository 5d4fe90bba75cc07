// The purchase-order file of a stored supplier order on the starter company:
// written beside the archive, read back as the partner reads it, its number
// taken from the company's counter.

#include "../print/archive_print_fixture.h"
#include "app/orders/supplier_order_files.h"
#include "app/shell/lookups.h"
#include "database/db.h"
#include "records/article.h"
#include "records/supplier_order.h"
#include "records/supplier_order_row.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Writes a supplier order as a segment file and checks the whole text, the file name and the
// company's file counter together. SetUp stores only the two articles; the order and its rows stay
// in memory and are handed to write_po_segments_file by each test. The base SetUp has to run
// first, because the articles are put into the archive it prepares.
class SupplierOrderFilesTest : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        ArchivePrintTest::SetUp();
        Article screws = cleared_record<Article>();
        screws.code.assign_cut("VITE");
        screws.foreign_description.assign_cut("Wood screw 4x40");
        ASSERT_GT(db::put(screws, 0), 0);
        Article nuts = cleared_record<Article>();
        nuts.code.assign_cut("DADO");
        ASSERT_GT(db::put(nuts, 0), 0);
        order = cleared_record<SupplierOrder>();
        order.type_code.assign_cut("13");
        order.number = 7;
        order.date = day(9, 3);
        order.destination_name.assign_cut("Cantiere Rossi");
        order.destination_address.assign_cut("Via Po 2");
        order.destination_town.assign_cut("Brescia");
        order.destination_province.assign_cut("BS");
        order.destination_postcode.assign_cut("25100");
        // The id ends the file name, as the 5 in DRAG_0000001_5.csv, while the order's number 7
        // appears inside the file in the BEG line.
        order.header.id = 5;
        // Only the first and last rows reach the file. They are numbered 1 and 2 without a gap,
        // and the closing line counts 2 rows and 10 + 2,5 = 12,50 pieces.
        rows = {row("VITE", "10"), row("################", "0"), row("NESSUNO", "4"), row("DADO", "2,5")};
    }
    static SupplierOrderRow row(std::string_view code, std::string_view quantity)
    {
        SupplierOrderRow r = cleared_record<SupplierOrderRow>();
        r.article_code.assign_cut(code);
        r.quantity = Quantity::from_text(quantity, 2);
        return r;
    }
    // The output folder is named after the archive with _Out added, so the test that blocks the
    // folder has to build the same name.
    std::string written(const std::string& name) const
    {
        return folder.read(company_state().archive_file_name + "_Out/" + name);
    }
    // Hands over a copy of the status, so what the call writes through the pointer does not land
    // in company_state().
    static int32_t counter()
    {
        SystemStatus status = company_state().status;
        EXPECT_EQ(VDXUpdate_Local_Systatus(&status, sizeof status), 0);
        return status.purchase_order_file_counter;
    }

    SupplierOrder order;
    std::vector<SupplierOrderRow> rows;
};

TEST_F(SupplierOrderFilesTest, WritesTheOrderAndTakesTheNextNumber)
{
    OrderFileOutcome outcome = write_po_segments_file(order, rows);
    ASSERT_EQ(outcome.result, 0);
    // The counter fills seven digits, then comes the order's id.
    EXPECT_EQ(outcome.name, "DRAG_0000001_5.csv");
    EXPECT_EQ(counter(), 1);
    // Descriptive rows and articles the archive lacks stay out; the partner's
    // language names an article when it has a description in it.
    EXPECT_EQ(written(outcome.name), "999;;ISA;;;;\r\n"
                                     "999;;BEG;7;20260309;24H;\r\n"
                                     "999;;N1;ST;Cantiere Rossi;92;\r\n"
                                     "999;;N3;Via Po 2;;;\r\n"
                                     "999;;N4;Brescia;BS;25100;IT\r\n"
                                     "999;;PO1;1;10,00;Wood screw 4x40;\r\n"
                                     "999;;PO1;2;2,50;DADO;\r\n"
                                     "999;;CTT;2;12,50;;\r\n");
    // Writing the same order again takes a new number, so the second file does not replace the
    // first.
    EXPECT_EQ(write_po_segments_file(order, rows).name, "DRAG_0000002_5.csv");
    EXPECT_EQ(counter(), 2);
}

TEST_F(SupplierOrderFilesTest, AFolderThatCannotBeMadeWritesNothingYetUsesTheNumber)
{
    // A plain file where the folder should be.
    folder.write(company_state().archive_file_name + "_Out", "");
    // The number is used up even when no file results: the outcome is negative and the name holds
    // an error text, yet the counter stands at 1. Numbers in the folder may therefore have gaps.
    OrderFileOutcome outcome = write_po_segments_file(order, rows);
    EXPECT_LT(outcome.result, 0);
    EXPECT_EQ(outcome.name, "errore!");
    EXPECT_EQ(counter(), 1);
}

} // namespace
} // namespace velto::testing
