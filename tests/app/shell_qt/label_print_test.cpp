// Labels on a page printer: each label's bar code comes out as bars that an
// outside reader reads back as the article's code.

#include "app/print/destination.h"
#include "app/print/labels.h"
#include "app/print/printer_setups.h"
#include "app/shell/company.h"
#include "app/shell/settings.h"
#include "platform/host/printer.h"
#include "program_fixture.h"
#include "resources/print/labels.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>

namespace velto {
namespace {

// Prints article labels into a PDF and judges them from outside the print code, by scanning the
// page or by comparing the positions the job reports. The steps passed to run play inside the
// started program and leave their results in locals declared before it, so the file is examined
// only after the program has quit. command_output returns what a command writes to standard
// output, which is how the tests hear from pdftoppm and zbarimg.
std::string command_output(const std::string& command)
{
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "(cannot run)";
    std::array<char, 256> buffer{};
    std::string text;
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        text += buffer.data();
    pclose(pipe);
    return text;
}

class LabelPrint : public testing::ProgramTest
{};

TEST_F(LabelPrint, APageOfLabelsCarriesBarCodesThatAReaderReadsBack)
{
    if (!host::printer_names().empty())
        GTEST_SKIP() << "this machine has a printer";
    // Stays -1 unless the steps reach finish. An ASSERT that fails inside the lambda leaves only
    // the lambda, so the check for 0 after run is what stops the test.
    Result printed = -1;
    FileSpec pdf;
    run({}, [&] {
        program_config().label_printer_kind = 1;
        SystemStatus& status = company_state().status;
        status.label_format = 2;
        status.label_barcode_kind = 1; // EAN-13
        status.label_barcode_source = 1;
        status.labels_per_row = 99;
        set_destination_answer([](PrintJobState&) { return PrintDestination::printer; });
        PrintRun run({.busy = Tag("ETIC"), .report = Tag("ETIC"), .layout = ArticleLabels::id, .count = 2});
        ASSERT_TRUE(run);
        ASSERT_EQ(default_pdf_file(pdf), 0);
        LabelJob job;
        job.run = &run;
        ASSERT_EQ(run_label_op(LabelOp::open, job), 1);
        // Both codes end in a valid EAN-13 check digit, and a replacement must too: 4006381333931
        // weighs its first twelve digits 1, 3, 1, 3 and so on to 89, and 1 more makes 90.
        const char* codes[] = {"8001234567880", "4006381333931"};
        for (const char* code : codes) {
            // This compares pointers, not text, and works because code is copied from the array
            // itself.
            job.article.code.assign_cut(code == codes[0] ? "VITE430" : "RONDELLA8");
            job.article.description.assign_cut("Vite autofilettante 4x30 zincata");
            job.article.barcode.assign_cut(code);
            job.article.sale_price_with_vat.euro = Amount::from_text("0,35", 2);
            // A separator goes between articles, so none comes before the first.
            if (code != codes[0])
                (void)run_label_op(LabelOp::separator, job);
            EXPECT_EQ(print_label_copies(job, 2), 0);
        }
        printed = run.finish();
        (void)run_label_op(LabelOp::close, job);
        set_destination_answer(nullptr);
    });
    ASSERT_EQ(printed, 0);
    std::string path;
    ASSERT_EQ(system_path(pdf, path), 0);
    // Drops the four characters of ".pdf", since pdftoppm adds ".png" to the name it is given:
    // x.pdf gives x, then x.png.
    std::string png = path.substr(0, path.size() - 4);
    // Errors are merged into the output, so an empty string means a clean conversion. The 300 dots
    // per inch serve the scan; the column test, which scans nothing, uses 60.
    std::string converted =
        command_output("pdftoppm -r 300 -png -singlefile '" + path + "' '" + png + "' 2>&1");
    ASSERT_EQ(converted, "");
    std::string scanned = command_output("zbarimg --quiet --raw '" + png + ".png' 2>/dev/null");
    EXPECT_NE(scanned.find("8001234567880"), std::string::npos) << scanned;
    EXPECT_NE(scanned.find("4006381333931"), std::string::npos) << scanned;
#ifdef VELTO_SCREENSHOTS
    (void)command_output("mkdir -p '" VELTO_SCREENSHOTS "' && cp '" + png +
                         ".png' '" VELTO_SCREENSHOTS "/labels_page.png'");
#endif
}

// Labels run down the first column of the page, then down the next: the
// thirteenth of twelve a column starts the second column at the top.
TEST_F(LabelPrint, LabelsAcrossAPageFillItColumnByColumn)
{
    if (!host::printer_names().empty())
        GTEST_SKIP() << "this machine has a printer";
    Result printed = -1;
    FileSpec pdf;
    // Parallel lists: entry i holds the position of label i + 1.
    std::vector<int32_t> lefts, tops;
    run({}, [&] {
        program_config().label_printer_kind = 1;
        SystemStatus& status = company_state().status;
        status.label_format = 1;
        status.label_barcode_kind = 1;
        status.label_barcode_source = 1;
        status.labels_per_row = 3;
        set_destination_answer([](PrintJobState&) { return PrintDestination::printer; });
        PrintRun run({.busy = Tag("ETIC"), .report = Tag("ETIC"), .layout = ArticleLabels::id, .count = 16});
        ASSERT_TRUE(run);
        ASSERT_EQ(default_pdf_file(pdf), 0);
        LabelJob job;
        job.run = &run;
        ASSERT_EQ(run_label_op(LabelOp::open, job), 1);
        for (int label = 1; label <= 16; ++label) {
            job.article.code.assign_cut("ART" + std::to_string(label));
            job.article.barcode.assign_cut(label % 2 ? "8001234567880" : "4006381333931");
            if (label > 1)
                (void)run_label_op(LabelOp::separator, job);
            EXPECT_EQ(print_label_copies(job, 1), 0);
            // Read right after a single copy and before the next separator, so each pass adds
            // exactly one position.
            lefts.push_back(run.job().current.left);
            tops.push_back(run.job().current.top);
        }
        printed = run.finish();
        (void)run_label_op(LabelOp::close, job);
        set_destination_answer(nullptr);
    });
    ASSERT_EQ(printed, 0);
    ASSERT_EQ(lefts.size(), 16u);
    size_t per_column = 0;
    // Counts the leading labels that share the first left edge. With twelve a column it stops at
    // index 12, the thirteenth label; the size test comes first to keep the index in range.
    while (per_column < lefts.size() && lefts[per_column] == lefts.front())
        ++per_column;
    ASSERT_GT(per_column, 2u);
    // Fewer than 16 means a second column exists, so lefts[per_column] below is a valid entry.
    ASSERT_LT(per_column, 16u);
    for (size_t i = 1; i < per_column; ++i)
        EXPECT_GT(tops[i], tops[i - 1]) << "label " << i + 1 << " is below the one before";
    EXPECT_GT(lefts[per_column], lefts.front());
    // With twelve a column this compares label 13 with label 12, the lowest of the first column.
    EXPECT_LT(tops[per_column], tops[per_column - 1]) << "the second column starts again at the top";
    std::string path;
    ASSERT_EQ(system_path(pdf, path), 0);
    std::string png = path.substr(0, path.size() - 4);
    ASSERT_EQ(command_output("pdftoppm -r 60 -png -singlefile '" + path + "' '" + png + "' 2>&1"), "");
#ifdef VELTO_SCREENSHOTS
    (void)command_output("mkdir -p '" VELTO_SCREENSHOTS "' && cp '" + png +
                         ".png' '" VELTO_SCREENSHOTS "/labels_columns.png'");
#endif
}

} // namespace
} // namespace velto
