// The VAT models: a model is stored with the number the server gives it, and
// its forms show each amount in its box, spaced, with the person's name.
#include "../procedures/procedures_fixture.h"
#include "../shell/damaged_record.h"
#include "app/vat/vat_models.h"

namespace velto::testing {
namespace {

using VatModels = ProceduresTest;

// Builds one January 2026 declaration in memory and takes it through storage, the pages of its
// form and the print. Each test starts from this model, either handing it straight to the page
// filler or storing it first and going on with the number add_vat_model returned. The annual test
// changes its kind and amounts before storing it.
VatReturn periodic_model()
{
    // Fields not set below stay at zero or empty; the checks on empty boxes and on the kind depend
    // on that.
    VatReturn model{};
    model.tax_code.assign_cut("BNCNNA80A41H501U");
    model.surname.assign_cut("Bianchi");
    model.first_name.assign_cut("Anna");
    model.year = 2026;
    model.month = 1;
    model.currency = VatReturn::Currency::euro;
    model.vat_payable = Amount::from_text("220,00");
    model.vat_deducted = Amount::from_text("110,00");
    model.vat_debit = Amount::from_text("110,00");
    model.capital_goods_purchases = Amount::from_text("5,00");
    model.amount_to_pay = Amount::from_text("110,00");
    return model;
}

TEST_F(VatModels, StoresAModelUnderItsNewNumber)
{
    Result first = add_vat_model(periodic_model());
    Result second = add_vat_model(periodic_model());
    ASSERT_GT(first, 0);
    // Storing the same content twice makes two records with consecutive numbers; the second does
    // not replace the first.
    EXPECT_EQ(second, first + 1);
    auto stored = db::find_by_id<VatReturn>(first);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->vat_payable.text(), "220,00");
    // The settlement print leaves the kind at 0: still a periodic declaration.
    EXPECT_TRUE(is_periodic_model(*stored));
}

TEST_F(VatModels, PeriodicFormShowsTheAmountsInTheirBoxes)
{
    PeriodicModelPage first{};
    PeriodicModelSecondPage second{};
    fill_periodic_pages(periodic_model(), first, second);
    // The surname comes first, then the first name, with one space between.
    EXPECT_EQ(first.name.view(), "Bianchi Anna");
    EXPECT_EQ(first.euro_box.view(), "X");
    EXPECT_TRUE(first.lire_box.empty());
    EXPECT_EQ(first.amount_05.text(), "220,00");
    // Each character sits in its own box behind a space, the comma included, so 110,00 takes
    // twelve characters.
    EXPECT_EQ(first.amount_06_boxes.view(), " 1 1 0 , 0 0");
    EXPECT_EQ(first.amount_15.text(), "110,00");
    EXPECT_EQ(first.amount_25.text(), "110,00");
    // The capital goods purchases, given an amount unlike the others so that a mix-up would show.
    EXPECT_EQ(first.separate_amount.text(), "5,00");
    // With no amount in the model the boxes stay blank and do not show 0,00; the missing payment
    // date below is treated alike.
    EXPECT_TRUE(first.amount_07_boxes.empty());
    EXPECT_EQ(first.year_boxes.view(), " 2 0 2 6");
    EXPECT_TRUE(first.payment_date_boxes.empty());
    EXPECT_EQ(second.tax_code_boxes.view(), first.tax_code_boxes.view());
}

TEST_F(VatModels, AnnualFormRoundsItsAmountsAndKeepsTheRecordsDecimals)
{
    VatReturn model = periodic_model();
    model.kind = VatReturn::Kind::vat_communication;
    model.vat_payable = Amount::from_text("12,50");
    model.vat_credit = Amount::from_text("-12,50");
    model.separate_accounts = YesNo::yes;
    Result number = add_vat_model(model);
    ASSERT_GT(number, 0);
    AnnualModelPage page{};
    fill_annual_page(*db::find_by_id<VatReturn>(number), page);
    // Halves round away from zero on both sides: 12,50 gives 13 and -12,50 gives -13.
    EXPECT_EQ(page.vat_payable.text(), "13");
    EXPECT_EQ(page.vat_credit.text(), "-13");
    EXPECT_EQ(page.separate_accounts_boxes.view(), " X");
    // Rounding touches only the page; the stored record still has its cents.
    EXPECT_EQ(db::find_by_id<VatReturn>(number)->vat_payable.text(), "12,50");
}

TEST_F(VatModels, PrintsTheStoredModelOnTwoPages)
{
    Result number = add_vat_model(periodic_model());
    ASSERT_GT(number, 0);
    ASSERT_EQ(print_vat_model(number), 0);
    std::string text = printed();
    EXPECT_NE(text.find(" 2 2 0 , 0 0"), std::string::npos) << text;
    EXPECT_NE(text.find("impegno alla presentazione"), std::string::npos) << text;
}

// A model that cannot be read is not one missing from the table: no empty
// form is printed in its place.
TEST_F(VatModels, AModelThatCannotBeReadPrintsNoEmptyForm)
{
    Result number = add_vat_model(periodic_model());
    ASSERT_GT(number, 0);
    DamagedRecord damaged(archive_path, VatReturn::tag);
    // Without this, a copy kept from an earlier read could be served and the damage would go
    // unnoticed.
    forget_reads_of(VatReturn::archive);
    // Starts from an empty list, so what is found after the two prints was reported by them.
    reports().clear();
    EXPECT_TRUE(failed(print_vat_model(number)));
    // The form's own print has to fail as well, not only the general one that starts from a
    // model's number.
    EXPECT_TRUE(failed(print_periodic_model(number)));
    EXPECT_FALSE(reports().empty());
    reports().clear();
}

} // namespace
} // namespace velto::testing
