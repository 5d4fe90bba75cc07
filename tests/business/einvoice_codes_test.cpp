// The electronic invoice's codes and the references it reads out of a document's free texts.
#include "business/einvoice_codes.h"

#include <gtest/gtest.h>

namespace velto::business {
namespace {

// From 100000 on, the first character stands for all the ten-thousands, with A for 10: 123456 is
// 12 and 3456, hence "C3456". This keeps the progressive at five characters. The blank that fills
// the tax code is dropped, or it would end up inside the file name.
TEST(EinvoiceCodes, FileNamesCarryFiveCharactersOfTheProgressive)
{
    EXPECT_EQ(einvoice_file_name("IT", "01234567890 ", 7), "IT01234567890_00007.xml");
    EXPECT_EQ(einvoice_file_name("IT", "01234567890", 99999), "IT01234567890_99999.xml");
    EXPECT_EQ(einvoice_file_name("IT", "01234567890", 100000), "IT01234567890_A0000.xml");
    EXPECT_EQ(einvoice_file_name("IT", "01234567890", 123456), "IT01234567890_C3456.xml");
}

TEST(EinvoiceCodes, KindsMapToTheirCodes)
{
    EXPECT_EQ(einvoice_document_type(3), "TD04");
    EXPECT_EQ(einvoice_document_type(6), "TD05");
    for (int kind : {1, 2, 4, 5, 7})
        EXPECT_EQ(einvoice_document_type(kind), "TD01");
    // The same kind gives a different nature depending on the second argument.
    EXPECT_EQ(einvoice_vat_nature(4, false), "N3");
    EXPECT_EQ(einvoice_vat_nature(4, true), "N6");
    EXPECT_EQ(einvoice_vat_nature(7, false), "N1");
    EXPECT_EQ(einvoice_vat_nature(2, false), std::nullopt); // no nature: the invoice stops
    EXPECT_EQ(einvoice_payment_method(6), "MP05");
    EXPECT_EQ(einvoice_payment_method(2), "MP12");
    EXPECT_EQ(einvoice_payment_method(20), "MP16");
    // 0 and 21 lie outside the table and fall back to "MP05", which is also the proper code of
    // kind 6. The tax regime below does likewise, with "RF01" for 0 and 19.
    EXPECT_EQ(einvoice_payment_method(0), "MP05");
    EXPECT_EQ(einvoice_payment_method(21), "MP05");
    EXPECT_EQ(einvoice_tax_regime(18), "RF18");
    EXPECT_EQ(einvoice_tax_regime(0), "RF01");
    EXPECT_EQ(einvoice_tax_regime(19), "RF01");
}

TEST(EinvoiceCodes, NumbersKeepTheDecimalsTheFormatAllows)
{
    EXPECT_EQ(xml_decimal_2(Amount::from_text("534,9", 4)), "534.90");
    // Halves round away from zero, so -0,125 becomes -0.13.
    EXPECT_EQ(xml_decimal_2(Amount::from_text("-0,125", 3)), "-0.13");
    // Between two and eight decimals are written: 1000 is padded to "1000.00", 0,125 keeps its
    // three, and ten decimals are rounded to eight.
    EXPECT_EQ(xml_decimal_2_to_8(Quantity::from_text("1000", 0)), "1000.00");
    EXPECT_EQ(xml_decimal_2_to_8(Amount::from_text("0,125", 3)), "0.125");
    EXPECT_EQ(xml_decimal_2_to_8(Amount::from_text("0,1234567891", 10)), "0.12345679");
}

TEST(EinvoiceCodes, ContractCodesAreReadInEitherOrder)
{
    struct Case
    {
        std::string_view text;
        std::optional<std::string> cup, cig;
    };
    // Labels match in either case and a value ends at the blank. A label with nothing after it
    // gives no code rather than an empty one, and a CUP is cut to fifteen characters.
    for (const Case& c : {Case{"CIG:Z1234 CUP:J56", "J56", "Z1234"}, Case{"cup:J56", "J56", std::nullopt},
                          Case{"CIG:Z1234 CUP:", std::nullopt, "Z1234"},
                          Case{"CUP:1234567890123456789", "123456789012345", std::nullopt},
                          Case{"nessun codice", std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.text);
        ContractCodes codes = find_contract_codes(c.text);
        EXPECT_EQ(codes.cup, c.cup);
        EXPECT_EQ(codes.cig, c.cig);
    }
}

TEST(EinvoiceCodes, DeliveryNoteRowsNameTheirNoteAndDate)
{
    std::optional<DeliveryNoteReference> note =
        delivery_note_reference("DdT nr. 45 del 03/02/17                 ");
    // Stops the test here if nothing was read, since the lines below dereference the optional.
    ASSERT_TRUE(note);
    EXPECT_EQ(note->number, "45");
    EXPECT_EQ(note->date, "2017-02-03");
    // A number of eleven digits refuses the whole reference instead of being cut. The same goes
    // for a row without the note's wording and for a date written in words.
    EXPECT_FALSE(delivery_note_reference("DdT nr. 12345678901 del 03/02/17"));
    EXPECT_FALSE(delivery_note_reference("Consegna del 03/02/17"));
    EXPECT_FALSE(delivery_note_reference("DdT nr. 45 del 3 febbraio"));
}

TEST(EinvoiceCodes, MarkedTextsFollowTheirMarker)
{
    // The marker matches in either case but needs its asterisks. A text of blanks counts as none,
    // and a longer one is cut to the given limit, here 20 of 36 characters.
    EXPECT_EQ(marked_text("*RA*ABC", "*RA*", 20), "ABC");
    EXPECT_EQ(marked_text("*ra*ABC", "*RA*", 20), "ABC");
    EXPECT_EQ(marked_text("*RA*   ", "*RA*", 20), std::nullopt);
    EXPECT_EQ(marked_text("RA ABC", "*RA*", 20), std::nullopt);
    EXPECT_EQ(marked_text("*RA*" + std::string(36, 'X'), "*RA*", 20), std::string(20, 'X'));
}

} // namespace
} // namespace velto::business
