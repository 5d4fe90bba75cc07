/*
 * Stores VAT models and prints them on the periodic or the annual form. Printing starts from a
 * model's number: the record is read, its values are copied into the plain fields of a page, and
 * the letter-spaced copies for the form's boxes are made from those plain fields, so that order
 * has to be kept. A number with no model prints an empty form, whereas a failed read prints
 * nothing. The amounts of the periodic form go through one table that serves both the copying and
 * the spacing.
 */
#include "app/vat/vat_models.h"

#include "app/print/print_run.h"
#include "business/vat_models.h"
#include "database/cards.h"
#include "database/db.h"
#include "database/vdx.h"

#include <array>
#include <cstdio>
#include <optional>

namespace velto {

namespace {

// Each tag serves its print twice, as the busy mark and as the report's name.
constexpr Tag periodic_command("LIPE"), annual_command("COIV");
constexpr Tag store_context("CRDP");
constexpr int32_t model_store_failed = -20046;

using Boxes = FixedText<26>;

// The first page's amount boxes, 1 to 25, and the model's amount each shows; 7 and 8 stay empty.
struct AmountBox
{
    // Pointers to members let one loop handle the numbered fields. A null source marks a box with
    // no amount, and each loop over the table must test for it before using the row.
    Amount PeriodicModelPage::*amount;
    Boxes PeriodicModelPage::*boxes;
    Amount VatReturn::*source;
};

// The number is pasted into the field names, so it must be written with its two digits: 01 gives
// amount_01 and amount_01_boxes, while 1 would name fields that do not exist.
#define BOX(n, field)                                                                                        \
    {                                                                                                        \
        &PeriodicModelPage::amount_##n, &PeriodicModelPage::amount_##n##_boxes, field                        \
    }
// A box is tied to its amount here alone, so a change of source reaches both the plain field and
// its boxes. The loops work row by row and do not depend on the order.
const AmountBox amount_boxes[] = {
    BOX(01, &VatReturn::sales),
    BOX(02, &VatReturn::intra_eu_sales),
    BOX(03, &VatReturn::purchases),
    BOX(04, &VatReturn::intra_eu_purchases),
    BOX(05, &VatReturn::vat_payable),
    BOX(06, &VatReturn::vat_deducted),
    BOX(07, nullptr),
    BOX(08, nullptr),
    BOX(09, &VatReturn::interest),
    BOX(10, &VatReturn::total_vat_due),
    BOX(11, &VatReturn::total_vat_credit),
    BOX(12, &VatReturn::amount_paid),
    BOX(13, &VatReturn::gold_silver_taxable),
    BOX(14, &VatReturn::gold_silver_vat),
    BOX(15, &VatReturn::vat_debit),
    BOX(16, &VatReturn::vat_credit),
    BOX(17, &VatReturn::credit_used_for_other_taxes),
    BOX(18, &VatReturn::credit_adjustment),
    BOX(19, &VatReturn::capital_goods_sales),
    BOX(20, &VatReturn::previous_period_debit),
    BOX(21, &VatReturn::previous_period_credit),
    BOX(22, &VatReturn::previous_year_credit),
    BOX(23, &VatReturn::special_credits),
    BOX(24, &VatReturn::advance_paid),
    BOX(25, &VatReturn::amount_to_pay),
};
#undef BOX

// Text longer than the field is cut to fit, and an empty text empties the field.
template <size_t N>
void put_text(FixedText<N>& field, std::string_view text)
{
    field.assign_cut(text);
}

// A letter-spaced copy leaves its field as it was when there is nothing to space.
template <size_t N>
void put_boxes(FixedText<N>& field, const std::string& spaced)
{
    if (!spaced.empty())
        field.assign_cut(spaced);
}

template <size_t N>
std::string spaced(const FixedText<N>& field)
{
    return business::spaced_text(field.view());
}

// An empty answer matters as much as the X: put through put_text it clears the box.
std::string_view cross(YesNo flag)
{
    return flag == YesNo::yes ? "X" : "";
}

// The form has room for one digit, so 7 gives "7", while 0, a negative number or 12 leaves the box
// empty rather than showing a wrong digit.
std::string office_digit(int16_t office)
{
    return office > 0 && office <= 9 ? std::to_string(office) : std::string();
}

std::string name_of(const VatReturn& model)
{
    return business::taxpayer_name(model.company_name.stored(), model.surname.stored(),
                                   model.first_name.stored());
}

// None for a number not in the table; a model that cannot be read is reported
// and answered, as no empty form may be printed in its place.
db::Found<VatReturn> stored_model(int32_t number)
{
    // Zero and negative numbers are not looked up; they come back as no model without an error,
    // and the print goes on with an empty form.
    if (number <= 0)
        return {};
    db::Found<VatReturn> model = db::find_by_id<VatReturn>(number);
    if (failed(model.error))
        report_print_failure(model.error);
    return model;
}

} // namespace

// Any kind other than the communication is periodic, so a new kind added to the record would print
// on the periodic form unless this test changes.
bool is_periodic_model(const VatReturn& model)
{
    return model.kind != VatReturn::Kind::vat_communication;
}

// Checks the card as a new one and adds it only if the check passes. Whichever of the two fails is
// logged here and returned; telling the user is left to the caller.
Result add_vat_model(const VatReturn& model)
{
    db::CardOf<VatReturn> card{.master = model};
    // The header is cleared on the copy, so a model taken from a stored record is added as a new
    // card and does not carry the old one's identity.
    card.master.header = {};
    Result check = db::check_card(card, db::CheckFor::new_card);
    Result added = failed(check) ? check : db::add_card(card);
    if (failed(added))
        (void)VDXAdd_Internal_Err(VatReturn::tag, added, model_store_failed, store_context.text().c_str());
    return added;
}

// Makes the spaced copies from the page's own plain fields, not from the model, so the page must
// be filled first. It can also be used on a page filled in some other way.
void fill_periodic_boxes(PeriodicModelPage& page)
{
    put_boxes(page.tax_code_boxes, spaced(page.tax_code));
    put_boxes(page.vat_number_boxes, spaced(page.vat_number));
    put_boxes(page.year_boxes, business::spaced_integer(page.year));
    // A monthly payer's quarter and a quarterly payer's month stay empty.
    if (page.month != 0)
        put_boxes(page.month_boxes, business::spaced_integer(page.month));
    if (page.quarter != 0)
        put_boxes(page.quarter_boxes, business::spaced_integer(page.quarter));
    put_boxes(page.euro_box_boxes, spaced(page.euro_box));
    // Boxes without a source are passed over here as well, so they stay empty instead of showing a
    // spaced zero.
    for (const AmountBox& box : amount_boxes)
        if (box.source)
            put_boxes(page.*box.boxes, business::spaced_amount(page.*box.amount));
    put_boxes(page.payment_date_boxes, business::spaced_date(page.payment_date));
    put_boxes(page.bank_code_boxes, spaced(page.bank_code));
    put_boxes(page.branch_code_boxes, spaced(page.branch_code));
    put_boxes(page.declarant_tax_code_boxes, spaced(page.declarant_tax_code));
}

// Fills both pages in one go, since the second repeats parts of the first. The pages should come
// in freshly initialised, because some fields, such as the boxes of an absent month, are skipped
// rather than cleared.
void fill_periodic_pages(const VatReturn& model, PeriodicModelPage& first, PeriodicModelSecondPage& second)
{
    first.year = model.year;
    first.month = model.month;
    first.quarter = model.quarter;
    // One currency box gets the cross and the other is not written; any currency but lire goes to
    // the euro box.
    put_text(model.currency == VatReturn::Currency::lire ? first.lire_box : first.euro_box, "X");
    // The amounts keep their decimals on this form, unlike those of the annual page, which are
    // brought to whole units.
    for (const AmountBox& box : amount_boxes)
        if (box.source)
            first.*box.amount = model.*box.source;
    first.separate_amount = model.capital_goods_purchases;
    FixedText<1>* declarant[] = {&first.declarant_box_1, &first.declarant_box_2, &first.declarant_box_3,
                                 &first.declarant_box_4, &first.declarant_box_5};
    // The loop follows the record's count of flags, which must not exceed the five boxes listed
    // above, or it would read past the list.
    for (size_t i = 0; i < model.declarant_flags.size(); ++i)
        put_text(*declarant[i], cross(model.declarant_flags[i]));
    // This comes after the loop on purpose of order: the fifth box shows the group declaration,
    // whatever a flag may have put there.
    put_text(first.declarant_box_5, cross(model.group_declaration));
    put_text(first.payment_currency_box,
             model.payment_currency == VatReturn::PaymentCurrency::euro ? "X" : "");
    first.payment_date = model.payment_date;
    put_text(first.bank_code, model.payment_bank_code.view());
    put_text(first.branch_code, model.payment_branch_code.view());
    FixedText<1>* payment[] = {&first.payment_box_1, &first.payment_box_2, &first.payment_box_3,
                               &first.payment_box_4, &first.payment_box_5, &first.payment_box_6};
    // The same limit holds here, with six boxes for the payment flags.
    for (size_t i = 0; i < model.payment_flags.size(); ++i)
        put_text(*payment[i], cross(model.payment_flags[i]));
    first.payment_amount = model.payment_block_amount;
    put_text(first.second_currency_box,
             model.second_amount_currency == VatReturn::SecondAmountCurrency::euro ? "X" : "");
    first.second_amount = model.payment_block_second_amount;
    put_text(first.office_digit, office_digit(model.declarant_office));
    put_text(first.declarant_tax_code, model.declarant_tax_code.view());
    put_text(first.tax_code, model.tax_code.view());
    put_text(first.vat_number, model.vat_number.view());
    put_text(first.name, name_of(model));
    // Placed after the last plain field of the first page; a field set below this line would print
    // without its boxes.
    fill_periodic_boxes(first);

    put_text(second.intermediary_tax_code, model.intermediary_tax_code.view());
    put_text(second.assistance_centre, model.assistance_centre_number.view());
    second.filing_date = model.filing_date;
    put_text(second.taxpayer_box, cross(model.prepared_by_taxpayer));
    put_text(second.transmitter_box, cross(model.prepared_by_transmitter));
    put_text(second.further_tax_code, model.further_tax_code.view());
    // The form has one box here, and it takes the first of the record's intermediary flags.
    put_text(second.intermediary_box, cross(model.intermediary_flags[0]));
    put_boxes(second.intermediary_tax_code_boxes, spaced(second.intermediary_tax_code));
    put_boxes(second.filing_date_boxes, business::spaced_date(second.filing_date));
    put_boxes(second.further_tax_code_boxes, spaced(second.further_tax_code));
    // Copied from the finished first page so that the two pages cannot differ. The spaced tax code
    // is ready only because the boxes were filled above.
    second.name = first.name;
    second.tax_code = first.tax_code;
    second.tax_code_boxes = first.tax_code_boxes;
}

// Works like the periodic page, plain fields first and spaced copies at the end, but on a single
// page and with the date split into three parts.
void fill_annual_page(const VatReturn& model, AnnualModelPage& page)
{
    put_text(page.name, name_of(model));
    put_text(page.tax_code, model.tax_code.view());
    page.year = model.year;
    put_text(page.vat_number, model.vat_number.view());
    put_text(page.activity_code, model.activity_code.view());
    put_text(page.separate_accounts_box, cross(model.separate_accounts));
    put_text(page.group_box, cross(model.group_declaration));
    put_text(page.exceptional_events_box, cross(model.exceptional_events));
    put_text(page.declarant_tax_code, model.declarant_tax_code.view());
    put_text(page.office_digit, office_digit(model.declarant_office));
    put_text(page.declaring_company_tax_code, model.declaring_company_tax_code.view());
    // The communication gives whole units; the record keeps its decimals.
    const std::pair<Amount AnnualModelPage::*, Amount VatReturn::*> amounts[] = {
        {&AnnualModelPage::sales, &VatReturn::sales},
        {&AnnualModelPage::intra_eu_sales, &VatReturn::intra_eu_sales},
        {&AnnualModelPage::purchases, &VatReturn::purchases},
        {&AnnualModelPage::intra_eu_purchases, &VatReturn::intra_eu_purchases},
        {&AnnualModelPage::gold_silver_taxable, &VatReturn::gold_silver_taxable},
        {&AnnualModelPage::gold_silver_vat, &VatReturn::gold_silver_vat},
        {&AnnualModelPage::vat_payable, &VatReturn::vat_payable},
        {&AnnualModelPage::vat_deducted, &VatReturn::vat_deducted},
        {&AnnualModelPage::vat_debit, &VatReturn::vat_debit},
        {&AnnualModelPage::vat_credit, &VatReturn::vat_credit},
        {&AnnualModelPage::capital_goods_sales, &VatReturn::capital_goods_sales},
        {&AnnualModelPage::capital_goods_purchases, &VatReturn::capital_goods_purchases},
        {&AnnualModelPage::non_taxable_sales, &VatReturn::non_taxable_sales},
        {&AnnualModelPage::exempt_sales, &VatReturn::exempt_sales},
        {&AnnualModelPage::non_taxable_purchases, &VatReturn::non_taxable_purchases},
        {&AnnualModelPage::exempt_purchases, &VatReturn::exempt_purchases},
        {&AnnualModelPage::scrap_taxable, &VatReturn::scrap_taxable},
        {&AnnualModelPage::scrap_vat, &VatReturn::scrap_vat},
    };
    // Rounding is done on the page's copy alone, so the stored model stays as it was. A model with
    // amounts typed with decimals in its card is also shown in whole units.
    for (const auto& [shown, kept] : amounts)
        page.*shown = business::whole_units(model.*kept);
    put_text(page.intermediary_tax_code, model.intermediary_tax_code.view());
    put_text(page.assistance_centre, model.assistance_centre_number.view());
    // Without a filing date the three parts stay empty, where formatting a null date would print
    // meaningless digits.
    if (!model.filing_date.is_null()) {
        CalendarDate filed = model.filing_date.date();
        // Each buffer holds its digits and the closing zero: 7 March 2024 becomes "07", "03" and
        // "2024".
        char day[3], month[3], year[5];
        std::snprintf(day, sizeof day, "%02d", filed.day);
        std::snprintf(month, sizeof month, "%02d", filed.month);
        std::snprintf(year, sizeof year, "%04d", filed.year);
        put_text(page.filing_day, day);
        put_text(page.filing_month, month);
        put_text(page.filing_year, year);
    }
    put_text(page.taxpayer_box, cross(model.prepared_by_taxpayer));
    put_text(page.transmitter_box, cross(model.prepared_by_transmitter));

    // From here on the copies are read from the plain fields above. A field left empty gives
    // nothing to space, so its boxes stay as they were.
    put_boxes(page.tax_code_boxes, spaced(page.tax_code));
    put_boxes(page.year_boxes, business::spaced_integer(page.year));
    put_boxes(page.vat_number_boxes, spaced(page.vat_number));
    put_boxes(page.activity_code_boxes, spaced(page.activity_code));
    put_boxes(page.separate_accounts_boxes, spaced(page.separate_accounts_box));
    put_boxes(page.group_boxes, spaced(page.group_box));
    put_boxes(page.exceptional_events_boxes, spaced(page.exceptional_events_box));
    put_boxes(page.declarant_tax_code_boxes, spaced(page.declarant_tax_code));
    put_boxes(page.office_digit_boxes, spaced(page.office_digit));
    put_boxes(page.declaring_company_tax_code_boxes, spaced(page.declaring_company_tax_code));
    put_boxes(page.intermediary_tax_code_boxes, spaced(page.intermediary_tax_code));
    put_boxes(page.assistance_centre_boxes, spaced(page.assistance_centre));
    put_boxes(page.taxpayer_boxes, spaced(page.taxpayer_box));
    put_boxes(page.transmitter_boxes, spaced(page.transmitter_box));
}

// Reads the model before opening the print, so a failed read, already reported by stored_model,
// ends here without starting a job.
Result print_periodic_model(int32_t number)
{
    using Sections = PeriodicVatModel::sections;
    db::Found<VatReturn> model = stored_model(number);
    TRY(model.error);
    PrintRun run({.busy = periodic_command, .report = periodic_command, .layout = PeriodicVatModel::id});
    if (!run)
        return run.result();
    (void)run.heading(Sections::heading);
    // The pages start out empty and stay so when there is no model, which is how the blank form
    // comes to be printed.
    PeriodicModelPage first{};
    PeriodicModelSecondPage second{};
    if (model)
        fill_periodic_pages(*model, first, second);
    // The second page is tried only after the first has printed and a new page was opened. Its own
    // heading band is set before its content; after a stop or a failure the run goes straight to
    // its finish.
    if (run.print(Sections::first_page, first) && succeeded(run.new_page())) {
        (void)RPSetJobBands(run.job(), static_cast<int32_t>(Sections::second_heading.value), -1);
        (void)run.print(Sections::second_page, second);
    }
    // The finish gives the outcome of the whole print, which is why the results of the single
    // steps can be passed over.
    return run.finish();
}

// Same course as the periodic print with a single page, so no change of heading is needed.
Result print_annual_model(int32_t number)
{
    using Sections = AnnualVatModel::sections;
    db::Found<VatReturn> model = stored_model(number);
    TRY(model.error);
    PrintRun run({.busy = annual_command, .report = annual_command, .layout = AnnualVatModel::id});
    if (!run)
        return run.result();
    (void)run.heading(Sections::heading);
    AnnualModelPage page{};
    if (model)
        fill_annual_page(*model, page);
    (void)run.print(Sections::page, page);
    return run.finish();
}

// Reads the model just to choose the form; the print it calls reads it again by number. A number
// with no model goes to the periodic form, printed empty, and a read failure ends here before a
// second read could report it again.
Result print_vat_model(int32_t number)
{
    db::Found<VatReturn> model = stored_model(number);
    TRY(model.error);
    return model && !is_periodic_model(*model) ? print_annual_model(number) : print_periodic_model(number);
}

} // namespace velto
