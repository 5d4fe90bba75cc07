// The annual VAT data from the year's rows, stored as a model and written into
// the agency's file; the stored settlement rebuilt for its print and marked.
#include "../procedures/procedures_fixture.h"
#include "app/shell/lookups.h"
#include "app/shell/progress.h"
#include "app/shell/settings.h"
#include "app/vat/settlement_print.h"
#include "app/vat/vat_communication.h"
#include "app/vat/vat_models.h"
#include "database/stored_records.h"
#include "platform/host/dialogs.h"

#include <fstream>
#include <sstream>

namespace velto::testing {
namespace {

// Turns a year's postings into annual VAT totals, then into a stored model, and at last into a
// file of fixed-length records; the later tests store a settlement, rebuild it, mark it and print
// it. On the annual path each step feeds the next, and the model must be stored first because the
// file request picks models by the number add_vat_model returned. Program settings and the source
// of dialog answers outlive a test's own variables, so the tests that change them also put them
// back.
class VatCommunication : public ProceduresTest
{
protected:
    // The purchase carries cents, 500,40 and 110,09, so that rounding in the model can be seen.
    // The cash-accounting sale tells taxable amounts from VAT: its 300 counts in the sales, its 66
    // does not count in the VAT payable.
    void post_year()
    {
        (void)post(vat_document("FV", "C00001", day(10, 1), "1", {{sales, "1000", "22", "220"}}));
        (void)post(vat_document("FA", "F00001", day(15, 1), "A1", {{costs, "500,40", "22", "110,09"}}));
        // Cash accounting: its VAT counts once collected, not when registered.
        (void)post(vat_document("FVPC", "C00002", day(20, 3), "2", {{sales, "300", "22", "66"}}));
    }
    std::string path_of(std::string_view name)
    {
        // EXPECT and not ASSERT, because a function that returns a value cannot use the fatal
        // form.
        std::string path;
        EXPECT_EQ(system_path(folder.spec(name), path), 0);
        return path;
    }
    static std::string read(const std::string& path)
    {
        // Binary mode keeps line ends as they are; a translated one would shift the file's size
        // and every position after it.
        std::ifstream file(path, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }
    static std::string field(const std::string& file, size_t record, size_t position, size_t width)
    {
        // Records count from 0 and positions from 1, so position 74 of record 1 starts 73
        // characters after the first full record. A start past the end of the file throws, so the
        // size is checked before any field is read.
        return file.substr(record * business::vat_model_record_length + position - 1, width);
    }
};

TEST_F(VatCommunication, TheYearsRowsBecomeAnAnnualModelThatTheFileCarries)
{
    post_year();
    business::AnnualVatTotals totals;
    ASSERT_EQ(work_out_annual_vat_data(day(1, 1), day(31, 12), totals), 0);
    // 1000 + 300: the uncollected sale is part of the turnover.
    EXPECT_EQ(totals.sales.text(), "1300,00");
    // Without the 66 still to be collected; with it this would be 286.
    EXPECT_EQ(totals.vat_payable.text(), "220,00");
    EXPECT_EQ(totals.purchases.text(), "500,40");
    EXPECT_EQ(totals.vat_deducted.text(), "110,09");
    VatReturn model = annual_vat_model(totals);
    EXPECT_EQ(model.kind, VatReturn::Kind::vat_communication);
    EXPECT_EQ(model.year, 2026);
    // The totals keep their cents and the model holds whole euros: 500,40 becomes 500,00 and
    // 110,09 becomes 110.
    EXPECT_EQ(model.purchases.text(), "500,00");
    // 220 payable against 110 deducted leaves a debit of 110, so the credit stays at zero.
    EXPECT_EQ(model.vat_debit.text(), "110,00");
    EXPECT_TRUE(model.vat_credit.is_zero());
    Result number = add_vat_model(model);
    ASSERT_GT(number, 0);
    // A periodic declaration in the range stays out of the annual file.
    ASSERT_GT(add_vat_model(VatReturn{}), 0);

    std::vector<VatReturn> models;
    // Gives a first number and no last one. The periodic model was stored after this one, so its
    // number does not keep it out; its kind has to.
    VatModelFileRequest request{.kind = business::VatModelFileKind::annual,
                                .first_number = number,
                                .supplier_tax_code = "01234567890"};
    ASSERT_EQ(models_for_file(request, models), 0);
    ASSERT_EQ(models.size(), 1u);
    std::string path = path_of("ComIVA.txt");
    // The software maker's tax number comes from the settings.
    std::string maker = std::exchange(profile_texts().software_producer_tax_number, "12345678901");
    // The maker's number is read from the settings while the header is built, which is why the old
    // value can go back on the next line, before the file is made.
    business::VatModelFileHeader header = model_file_header(request);
    profile_texts().software_producer_tax_number = maker;
    ASSERT_EQ(write_file_whole(path, business::vat_models_file(company_state().company, header, models)), 0);

    std::string file = read(path);
    // Three records: an opening one, one for the single model and a closing one.
    ASSERT_EQ(file.size(), 3 * business::vat_model_record_length);
    EXPECT_EQ(field(file, 0, 1, 1) + field(file, 1, 1, 1) + field(file, 2, 1, 1), "ABZ");
    EXPECT_EQ(field(file, 0, 16, 5), "IVC10");
    EXPECT_EQ(field(file, 1, 74, 11), "12345678901");
    EXPECT_EQ(field(file, 1, 195, 4), "2026");
    // Amount boxes are 11 characters wide, in whole euros, aligned right and filled with spaces.
    // Counting from 0, box n starts at 248 + n * 11, so the purchases in box 5 start at 303 and
    // the VAT payable in box 14 at 402.
    EXPECT_EQ(field(file, 1, 248, 11), "       1300");           // sales
    EXPECT_EQ(field(file, 1, 248 + 5 * 11, 11), "        500");  // purchases
    EXPECT_EQ(field(file, 1, 248 + 14 * 11, 11), "        220"); // VAT payable
    EXPECT_EQ(field(file, 1, 248 + 15 * 11, 11), "        110"); // VAT deducted
    EXPECT_EQ(field(file, 1, 248 + 16 * 11, 11), "        110"); // VAT debit
    EXPECT_EQ(field(file, 2, 16, 9), "000000001");
}

TEST_F(VatCommunication, AFileThatCannotBeWrittenWholeLeavesNothingBehind)
{
    std::string path = path_of("ComIVA.txt");
    ASSERT_EQ(write_file_whole(path, "earlier"), 0);
    // The folder "none" is not created, so the write has nowhere to put its file and must fail.
    std::string missing_folder = path_of("none") + "/ComIVA.txt";
    EXPECT_TRUE(failed(write_file_whole(missing_folder, "new")));
    EXPECT_FALSE(std::filesystem::exists(missing_folder));
    // Neither the file nor a partial one beside it may remain.
    EXPECT_FALSE(std::filesystem::exists(missing_folder + ".part"));
    EXPECT_EQ(read(path), "earlier");
}

// An archive that keeps no models has no file to write: no progress, no file asked.
TEST_F(VatCommunication, AnArchiveWithoutModelsWritesNoFile)
{
    // Answers in place of the user and counts each alert or file dialog, so an unwanted question
    // shows up as a number instead of waiting for someone.
    struct Answers : host::AnswerSource
    {
        int asked = 0;
        int32_t alert(const host::AlertRequest&) override
        {
            ++asked;
            return host::alert_ok;
        }
        host::FileDialogAnswer ask_file(const host::FileDialogRequest&) override
        {
            ++asked;
            return {};
        }
    } answers;
    // The archive stays left out as long as this object lives, here to the end of the test.
    ArchiveLeftOut no_models(VatReturn::archive);
    set_progress_total(1000000); // a progress window opened would start again from its own count
    // Read after the total is set; a new total set during the write would show as a different
    // scale.
    int32_t scale = progress_scale();
    host::set_answer_source(&answers);
    Result written = write_vat_models_file({.kind = business::VatModelFileKind::periodic});
    // The source points at a local object, so it is taken away before that object goes out of
    // scope.
    host::set_answer_source(nullptr);
    EXPECT_EQ(progress_scale(), scale);
    // Having nothing to write is a result of 0, not an error.
    EXPECT_EQ(written, 0);
    EXPECT_EQ(answers.asked, 0);
}

TEST_F(VatCommunication, AStoredSettlementIsRebuiltAsItWasStoredAndMarkedWhenPrinted)
{
    (void)post(vat_document("FV", "C00001", day(10, 1), "1", {{sales, "1000", "22", "220"}}));
    (void)post(vat_document("FA", "F00001", day(15, 1), "A1", {{costs, "500", "22", "110"}}));
    SettlementOptions january{.final_settlement = true, .to = day(31, 1), .credit_used = Amount(0, 2)};
    SettlementResult worked;
    ASSERT_EQ(work_out_settlement(january, worked), 0);
    ASSERT_EQ(store_settlement(january, worked), 0);
    // A later purchase changes nothing of what was stored.
    (void)post(vat_document("FA", "F00001", day(5, 2), "A2", {{costs, "300", "22", "66"}}));
    // Takes a copy of the only settlement; at() throws if none was stored, which fails the test
    // here.
    VatSettlement settlement = testing::stored_records<VatSettlement>(1).at(0);

    SettlementResult rebuilt;
    // Must give January's figures although the books now hold a February purchase. Were that let
    // in, the VAT deducted would be 110 + 66 = 176 and the purchases 800.
    ASSERT_EQ(rebuild_stored_settlement(settlement, settlement.header.id, rebuilt), 0);
    EXPECT_EQ(rebuilt.figures.vat_due.text(), "220,00");
    EXPECT_EQ(rebuilt.figures.vat_deducted.text(), "110,00");
    EXPECT_EQ(rebuilt.figures.sales_taxable.text(), "1000,00");
    EXPECT_EQ(rebuilt.figures.purchase_taxable.text(), "500,00");
    EXPECT_EQ(rebuilt.figures.paid.text(), "110,00");

    // Below today's minimum nothing is paid, and the record keeps the amount to pay.
    SystemStatus now = status();
    // 200 lies above the 110 to pay. The change goes to the stored status, and the refresh that
    // follows brings the program's local copy up to date before the next rebuild.
    change(now, [](SystemStatus& s) { s.vat_minimum_payment.euro = Amount::from_text("200,00"); });
    refresh_local_status();
    // Fills the same result a second time, so each figure must be set anew; added to the first
    // rebuild, the amount to pay would be 220.
    ASSERT_EQ(rebuild_stored_settlement(settlement, settlement.header.id, rebuilt), 0);
    EXPECT_TRUE(rebuilt.figures.paid.is_zero());
    EXPECT_EQ(rebuilt.figures.to_pay.text(), "110,00");

    ASSERT_GT(mark_settlement_printed(settlement.header.id, day(16, 2)), 0);
    auto marked = db::find_by_id<VatSettlement>(settlement.header.id);
    ASSERT_TRUE(marked);
    EXPECT_TRUE(marked->flags.has(VatSettlement::Flags::final_print));
    EXPECT_EQ(marked->final_print_date, day(16, 2));
    // Marking sets the flag and the date and leaves the amount alone, even with the minimum now
    // above it.
    EXPECT_EQ(marked->amount_to_pay.text(), "110,00");
}

// The stored settlement prints on wide sheets unless the settings ask for
// upright ones; the register's own heading, numbered, only when they ask for it.
TEST_F(VatCommunication, AStoredSettlementPrintsOnTheSheetsAndUnderTheHeadingTheSettingsAsk)
{
    using Options = ProgramConfig::FiscalPrintOptions;
    (void)post(vat_document("FV", "C00001", day(10, 1), "1", {{sales, "1000", "22", "220"}}));
    SettlementOptions january{.final_settlement = true, .to = day(31, 1), .credit_used = Amount(0, 2)};
    SettlementResult worked;
    ASSERT_EQ(work_out_settlement(january, worked), 0);
    ASSERT_EQ(store_settlement(january, worked), 0);
    int32_t settlement = testing::stored_records<VatSettlement>(1).at(0).header.id;
    struct Case
    {
        bool upright, register_heading;
        // The widest line expected: 132 columns on wide sheets, 96 on upright ones.
        size_t width;
    };
    // All four pairs are tried, so the heading is seen not to depend on the sheet, nor the width
    // on the heading.
    for (const Case& c :
         {Case{false, false, 132}, Case{false, true, 132}, Case{true, false, 96}, Case{true, true, 96}}) {
        SCOPED_TRACE(std::string(c.upright ? "upright" : "wide") + (c.register_heading ? ", register" : ""));
        auto& options = program_config().fiscal_print_options;
        // Clears what the round before had set, so only the two options under test are on.
        options = {};
        options.set(Options::portrait_fiscal_prints, c.upright);
        options.set(Options::fiscal_print_heading, c.register_heading);
        ASSERT_EQ(print_stored_settlement({.settlement = settlement}), 0);
        std::string text = printed();
        size_t widest = 0;
        // Measures each line from its start to the carriage return, then moves past the line feed,
        // which has to follow. A form feed opening a page is not counted as a column.
        for (size_t at = 0, end; (end = text.find('\r', at)) != std::string::npos;
             at = text.find('\n', end) + 1)
            widest = std::max(widest, end - at - (text[at] == '\f' ? 1 : 0));
        EXPECT_EQ(widest, c.width) << text;
        EXPECT_NE(text.find("Riepiloghi IVA della liquidazione"), std::string::npos) << text;
        // The line feed in front ties the match to the start of a line, so the register's name
        // elsewhere in a line does not count as a heading.
        EXPECT_NE(text.find("220,00"), std::string::npos) << text;
        // The register's heading names the register the pages belong to, over their number.
        EXPECT_EQ(count_of(text, "\n01 Registro fatture emesse") > 0, c.register_heading) << text;
    }
    // Left set, these options would change the sheets and headings of later prints.
    program_config().fiscal_print_options = {};
}

} // namespace
} // namespace velto::testing
