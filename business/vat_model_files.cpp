/*
 * Lays out VAT models as a file of fixed-length records: one header of kind A, a B record for each
 * model that fits the file's kind, and a Z trailer with their count. vat_models_file drives it,
 * picking the annual or the periodic layout and appending the records one after another, since
 * each already ends in CR LF. The record functions share no state: each fills its own FixedRecord
 * by position and returns the bytes. Positions not written stay blank, so fields that need zeros
 * are given them explicitly.
 */
#include "business/vat_model_files.h"

#include "business/tax_file_fields.h"

#include <algorithm>
#include <string>

namespace velto::business {

namespace {

bool yes(YesNo answer)
{
    return answer == YesNo::yes;
}

// Where the agency wants zeros under a code shorter than its field.
void put_code_over_zeros(FixedRecord& record, size_t position, size_t width, std::string_view code)
{
    // The zeros go down first because put_right keeps what lies to the left of its text: "123" in
    // five positions gives "00123", an empty code "00000".
    record.put_text(position, width, std::string(width, '0'));
    record.put_right(position, width, code.substr(0, width));
}

// A postcode goes over "00000" from the field's first position, zeros after a short one.
void put_postcode(FixedRecord& record, size_t position, std::string_view postcode)
{
    // Trailing blanks are dropped so that zeros, not blanks, fill up a short postcode: "201  "
    // gives "20100", a blank one "00000".
    while (!postcode.empty() && postcode.back() == ' ')
        postcode.remove_suffix(1);
    std::string field(5, '0');
    field.replace(0, std::min<size_t>(postcode.size(), 5), postcode.substr(0, 5));
    record.put_text(position, 5, field);
}

// Both layouts of the B record share these fields, so a change here moves them in the annual and
// the periodic file alike. The gaps between them, such as 18 to 53, stay blank.
void put_model_head(FixedRecord& record, const VatReturn& model, std::string_view producer)
{
    record.put_text(2, 16, model.tax_code.view());
    record.put_text(54, 10, std::to_string(model.header.id));
    record.put_text(74, 11, producer);
    record.put_flag(90, yes(model.transmission_confirmed));
}

} // namespace

bool belongs_in(const VatReturn& model, VatModelFileKind kind)
{
    // True when both sides are annual or neither is: a vat_communication goes only into the annual
    // file, every other kind of model only into a periodic one.
    bool annual = model.kind == VatReturn::Kind::vat_communication;
    return annual == (kind == VatModelFileKind::annual);
}

std::string periodic_header_record(const Company& company, const VatModelFileHeader& header)
{
    FixedRecord record(vat_model_record_length, 'A');
    record.put_text(16, 5, "IVP01");
    record.put_text(21, 2, header.intermediary ? "10" : "01");
    record.put_text(23, 16, company.tax_code.view());
    bool person = yes(company.natural_person);
    // The birth date and both postcodes are written for a person and a firm alike. The half that
    // does not apply gets zeros, "00000000" and "00000", while its text fields stay blank.
    record.put_date(84, person ? company.birth_date : DayNumber{});
    put_postcode(record, 211, person ? company.postcode.view() : "");
    put_postcode(record, 353, person ? "" : company.postcode.view());
    if (person) {
        record.put_text(39, 24, company.surname.view());
        record.put_text(63, 20, company.first_name.view());
        // Any value other than female goes out as "M".
        record.put_text(83, 1, company.sex == Company::Sex::female ? "F" : "M");
        record.put_text(92, 40, company.birth_town.view());
        record.put_text(132, 2, company.birth_province.view());
        record.put_text(134, 40, company.town.view());
        record.put_text(174, 2, company.province.view());
        record.put_text(176, 35, company.address.view());
    } else {
        // The firm's half begins right after the person's, which ends with the postcode at 211 to
        // 215, so the two do not overlap.
        record.put_text(216, 40, company.name.view());
        record.put_text(276, 40, company.town.view());
        record.put_text(316, 2, company.province.view());
        record.put_text(318, 35, company.address.view());
    }
    record.put_text(435, 5, "00000");
    record.put_text(517, 5, "00000");
    record.put_text(522, 3, "000");
    record.put_text(525, 3, "000");
    return record.bytes();
}

std::string annual_header_record(const VatModelFileHeader& header)
{
    FixedRecord record(vat_model_record_length, 'A');
    record.put_text(16, 5, "IVC10");
    record.put_text(21, 2, header.intermediary ? "10" : "01");
    // The supplier's code comes from the file header; unlike the periodic header, this record
    // takes nothing from the company.
    record.put_text(23, 16, header.supplier_tax_code);
    record.put_text(522, 4, "0000");
    record.put_text(526, 4, "0000");
    return record.bytes();
}

std::string annual_model_record(const VatReturn& model, std::string_view producer_tax_number)
{
    FixedRecord record(vat_model_record_length, 'B');
    put_model_head(record, model, producer_tax_number);
    // Names go out in capitals here, whereas the periodic record writes them as they are stored.
    record.put_upper(91, 60, model.company_name.view());
    record.put_upper(151, 24, model.surname.view());
    record.put_upper(175, 20, model.first_name.view());
    record.put_number(195, 4, model.year);
    record.put_text(199, 11, model.vat_number.view());
    record.put_text(210, 6, model.activity_code.view());
    record.put_flag(216, yes(model.separate_accounts));
    record.put_flag(217, yes(model.group_declaration));
    record.put_flag(218, yes(model.exceptional_events));
    record.put_text(219, 16, model.declarant_tax_code.view());
    record.put_text(235, 1, "0");
    record.put_number(236, 1, model.declarant_office);
    std::string_view declaring = model.declaring_company_tax_code.view();
    // Without a declaring company the field still needs its eleven zeros; it runs from 237 to 247,
    // right up to the first amount.
    record.put_text(237, 11, declaring.empty() ? "00000000000" : declaring);
    // The order of this list is the layout: each entry takes the next 11 positions from 248. The
    // 18 amounts end at 445, just before the flag at 446, so adding, dropping or moving one shifts
    // others and can run into that flag.
    const Amount* amounts[] = {
        &model.sales,
        &model.non_taxable_sales,
        &model.exempt_sales,
        &model.intra_eu_sales,
        &model.capital_goods_sales,
        &model.purchases,
        &model.non_taxable_purchases,
        &model.exempt_purchases,
        &model.intra_eu_purchases,
        &model.capital_goods_purchases,
        &model.gold_silver_taxable,
        &model.gold_silver_vat,
        &model.scrap_taxable,
        &model.scrap_vat,
        &model.vat_payable,
        &model.vat_deducted,
        &model.vat_debit,
        &model.vat_credit,
    };
    size_t position = 248;
    for (const Amount* amount : amounts) {
        // Rounded to whole units, 1234,50 is written as 1235 after seven blanks.
        record.put_amount(position, 11, *amount, AmountForm::whole_rounded);
        position += 11;
    }
    record.put_flag(446, yes(model.is_signed));
    record.put_text(447, 16, model.intermediary_tax_code.view());
    put_code_over_zeros(record, 463, 5, model.assistance_centre_number.view());
    record.put_flag(468, yes(model.prepared_by_taxpayer));
    record.put_flag(469, yes(model.prepared_by_transmitter));
    record.put_date(470, model.filing_date);
    record.put_flag(478, yes(model.signed_by_intermediary));
    return record.bytes();
}

std::string periodic_model_record(const VatReturn& model, std::string_view producer_tax_number)
{
    FixedRecord record(vat_model_record_length, 'B');
    put_model_head(record, model, producer_tax_number);
    // Positions 91 to 113 are zeros in every periodic record; the company name follows at 114.
    record.put_text(91, 17, std::string(17, '0'));
    record.put_text(108, 6, std::string(6, '0'));
    record.put_text(114, 60, model.company_name.view());
    record.put_text(174, 24, model.surname.view());
    record.put_text(198, 20, model.first_name.view());
    record.put_text(218, 11, model.vat_number.view());
    record.put_number(229, 4, model.year);
    // Month and quarter are filled with zeros, so March is "03" and a quarter of 0 is written as
    // "0".
    record.put_number(233, 2, model.month);
    record.put_number(235, 1, model.quarter);
    record.put_text(236, 2, model.currency == VatReturn::Currency::lire ? "01" : "10");
    // Each flag takes one position from 238. The group flag at 242 is written afterwards, which
    // leaves room for four.
    for (size_t i = 0; i < model.declarant_flags.size(); ++i)
        record.put_flag(238 + i, yes(model.declarant_flags[i]));
    record.put_flag(242, yes(model.group_declaration));
    // As in the annual record, the order is the layout, here with 13 positions each from 243. The
    // 24 amounts take 312 and end at 554, and the payment currency follows at 555.
    const Amount* amounts[] = {
        &model.sales,
        &model.intra_eu_sales,
        &model.purchases,
        &model.intra_eu_purchases,
        &model.gold_silver_taxable,
        &model.gold_silver_vat,
        &model.vat_payable,
        &model.vat_deducted,
        &model.vat_debit,
        &model.vat_credit,
        &model.credit_used_for_other_taxes,
        &model.credit_adjustment,
        &model.capital_goods_sales,
        &model.capital_goods_purchases,
        &model.previous_period_debit,
        &model.previous_period_credit,
        &model.previous_year_credit,
        &model.total_vat_due,
        &model.total_vat_credit,
        &model.special_credits,
        &model.interest,
        &model.advance_paid,
        &model.amount_to_pay,
        &model.amount_paid,
    };
    size_t position = 243;
    for (const Amount* amount : amounts) {
        // These amounts keep their decimals: 1234,50 takes the last seven of its 13 positions,
        // after six blanks.
        record.put_amount(position, 13, *amount, AmountForm::with_decimals);
        position += 13;
    }
    record.put_text(555, 1, model.payment_currency == VatReturn::PaymentCurrency::lire ? "0" : "1");
    record.put_date(556, model.payment_date);
    record.put_text(564, 5, model.payment_bank_code.view());
    record.put_text(569, 5, model.payment_branch_code.view());
    // There is room for six flags, 574 to 579, before the amount at 580.
    for (size_t i = 0; i < model.payment_flags.size(); ++i)
        record.put_flag(574 + i, yes(model.payment_flags[i]));
    record.put_amount(580, 13, model.payment_block_amount, AmountForm::with_decimals);
    record.put_text(593, 1,
                    model.second_amount_currency == VatReturn::SecondAmountCurrency::lire ? "0" : "1");
    record.put_amount(594, 13, model.payment_block_second_amount, AmountForm::with_decimals);
    record.put_flag(607, yes(model.is_signed));
    record.put_text(608, 1, "0");
    record.put_number(609, 1, model.declarant_office);
    record.put_text(610, 16, model.declarant_tax_code.view());
    record.put_text(626, 16, model.intermediary_tax_code.view());
    put_code_over_zeros(record, 642, 5, model.assistance_centre_number.view());
    record.put_date(647, model.filing_date);
    record.put_flag(655, yes(model.prepared_by_taxpayer));
    record.put_flag(656, yes(model.prepared_by_transmitter));
    record.put_flag(657, yes(model.signed_by_intermediary));
    record.put_text(658, 16, model.further_tax_code.view());
    record.put_flag(674, yes(model.intermediary_flags[0]));
    record.put_flag(675, yes(model.intermediary_flags[1]));
    return record.bytes();
}

std::string trailer_record(int32_t models)
{
    FixedRecord record(vat_model_record_length, 'Z');
    // The count covers the model records only, not the header or this trailer: three models give
    // "000000003".
    record.put_number(16, 9, models);
    return record.bytes();
}

std::string vat_models_file(const Company& company, const VatModelFileHeader& header,
                            const std::vector<VatReturn>& models)
{
    bool annual = header.kind == VatModelFileKind::annual;
    std::string file;
    int32_t written = 0;
    for (const VatReturn& model : models) {
        if (!belongs_in(model, header.kind))
            continue;
        // The header waits for the first model that belongs in the file. A list with none
        // therefore yields an empty text, with neither header nor trailer.
        if (written == 0)
            file += annual ? annual_header_record(header) : periodic_header_record(company, header);
        file += annual ? annual_model_record(model, header.producer_tax_number)
                       : periodic_model_record(model, header.producer_tax_number);
        // Only models actually written are counted, so the trailer agrees with the B records even
        // when others were passed over.
        ++written;
    }
    if (written > 0)
        file += trailer_record(written);
    return file;
}

} // namespace velto::business
