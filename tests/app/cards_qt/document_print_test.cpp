// The printed invoice as a PDF, left in the screenshots folder for a person
// to look at: firm and customer with their VAT numbers, rows over two pages
// with the carried totals, the VAT summary, totals, maturities and bank.

#include "app/documents/document_fixture.h"
#include "app/documents/document_print.h"
#include "app/print/print_state.h"
#include "app/shell/settings.h"
#include "records/bank.h"
#include "records/company_bank.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace velto::testing {
namespace {

// Both tests take the same path: a stored document is given readable texts, the destination is
// answered in advance with a PDF file, and print_fiscal_document writes it. The checks cover the
// return value and a minimum size; the look of the page is left to whoever opens the file.
class DocumentPdf : public ArchivePrintTest
{
protected:
    void SetUp() override
    {
        // The descriptions come before the base SetUp, so the server already knows the stored
        // archives when that one runs.
        for (const ArchiveLayout* layout : stored_archives())
            EXPECT_EQ(db::Server::instance().describe(db::stored_archive_desc(*layout)), 0);
        ArchivePrintTest::SetUp();
        add_invoice_customer();
        // A reference, so the record of the open company and the one put in the archive carry the
        // same data.
        Company& firm = company_state().company;
        firm.name.assign_cut("Ferramenta Adige Srl");
        firm.address.assign_cut("Lungadige Galtarossa 21");
        firm.postcode.assign_cut("37133");
        firm.town.assign_cut("Verona");
        firm.province.assign_cut("VR");
        firm.tax_code.assign_cut("01234567890");
        firm.phone.assign_cut("045 8001234");
        firm.email.assign_cut("amministrazione@ferramentaadige.it");
        ASSERT_TRUE(succeeded(db::put(firm, firm.header.id)));

        // The codes form a chain and must stay equal: the invoice's company_bank_code BPV is the
        // code of the account below, whose bank_code BPV001 is the code of this bank.
        db::CardOf<Bank> bank;
        bank.master.code.assign_cut("BPV001");
        bank.master.description.assign_cut("Banco Veronese - Ag. 3");
        bank.master.abi.assign_cut("05034");
        bank.master.cab.assign_cut("11701");
        ASSERT_GT(db::add_card(bank), 0);
        db::CardOf<CompanyBank> account;
        account.master.code.assign_cut("BPV");
        account.master.description.assign_cut("Banco Veronese - Ag. 3");
        account.master.bank_code.assign_cut("BPV001");
        account.master.bank_account.assign_cut("000000123456");
        account.master.cin.assign_cut("X");
        account.master.iban_check_digits.assign_cut("60");
        ASSERT_GT(db::add_card(account), 0);
    }
};

TEST_F(DocumentPdf, TheInvoiceReadsAsAnInvoice)
{
    StoredDocument d = stored_invoice();
    d.master.company_bank_code.assign_cut("BPV");
    d.rows[0].article_code.assign_cut("TRAP18V");
    d.rows[0].description.assign_cut("Trapano avvitatore 18 V, 2 batterie");
    d.rows[1].article_code.assign_cut("SCALA7");
    d.rows[1].description.assign_cut("Scala in alluminio 7 gradini");
    d.rows[1].discount.assign_cut("5");
    const char* articles[][2] = {{"VT6X40", "Viti truciolari 6x40 zincate, 100 pz"},
                                 {"TS10", "Tasselli in nylon 10 mm, 50 pz"},
                                 {"CH13", "Chiave combinata 13 mm"},
                                 {"GUANTI", "Guanti da lavoro in nitrile, taglia 9"}};
    // Forty more rows of 10,00 at 22 %: the print runs onto a second page.
    for (int n = 0; n < 40; ++n) {
        // n % 4 walks through the four articles in turn, so each of them comes up ten times in the
        // forty rows.
        FiscalDocumentRow row = article_row("22", "1", "10", "9");
        row.article_code.assign_cut(articles[n % 4][0]);
        row.description.assign_cut(articles[n % 4][1]);
        d.rows.push_back(row);
    }
    // Set while the second article is still rows[1], since the row inserted at the front below
    // moves the others down by one. Less its 5 % discount, 315.79 comes to 300.00.
    d.rows[1].unit_price.euro = eur("315.79");
    // The figures are typed in, not computed from the rows, so they have to agree by hand: 22 % of
    // 555 is 122.10. The totals leave 270 and 27.00 for the rest of the summary, and 825 + 149.10
    // makes 974.10.
    d.figures.vat_summary[0] = summary_line("22", "555", "122.10", "60");
    d.master.taxable_total.euro = eur("825");
    d.master.vat_total.euro = eur("149.10");
    d.master.total.euro = eur("974.10");
    d.master.notes.assign_cut("Merce resa franco nostro magazzino.");
    // The row naming the delivery note stands out, as the program is set to print it.
    FiscalDocumentRow from_note{};
    from_note.description.assign_cut("DdT nr. 45 del 03/03/26");
    from_note.flags.set(FiscalDocumentRow::Flags::print_on_other_documents);
    d.rows.insert(d.rows.begin(), from_note);
    ProgramConfig::DocumentOptions bold = ProgramConfig::DocumentOptions::bold_delivery_note_rows;
    // The option belongs to the program's configuration, not to the document, so it is switched
    // off again once the print is done.
    program_config().document_options.set(bold);
    std::filesystem::create_directories(VELTO_SCREENSHOTS);
    FileSpec pdf;
    ASSERT_EQ(FAPathToFileSpec(&pdf, VELTO_SCREENSHOTS "/fattura.pdf", false), 0);
    answer_destination_with(PrintDestination::disk, DiskKind::pdf, pdf);
    ASSERT_EQ(print_fiscal_document(d, 12), 0);
    program_config().document_options.set(bold, false);
    // file_size throws when the file is missing, so this also proves that the PDF was created.
    EXPECT_GT(std::filesystem::file_size(VELTO_SCREENSHOTS "/fattura.pdf"), 1000u);
}

// A delivery note: who carries the goods, their look, packages and weight under the totals.
TEST_F(DocumentPdf, TheDeliveryNoteSaysWhoCarriesTheGoods)
{
    // The same stored invoice serves as the base; kind and type code turn it into a delivery note.
    StoredDocument d = stored_invoice();
    d.master.kind = FiscalDocument::Kind::delivery_note;
    d.master.type_code.assign_cut("01");
    d.rows[0].article_code.assign_cut("TRAP18V");
    d.rows[0].description.assign_cut("Trapano avvitatore 18 V, 2 batterie");
    d.master.transport_by = FiscalDocument::TransportBy::carrier;
    d.master.carrier_name.assign_cut("Trasporti Scaligeri Srl - Verona");
    d.master.goods_appearance.assign_cut("Scatole di cartone");
    // The packages are a number, while weight and volume are free text that brings its own unit.
    d.master.package_count = 3;
    d.master.weight_text.assign_cut("12,5 kg");
    d.master.volume_text.assign_cut("0,2 mc");
    d.master.second_carrier_name.assign_cut("Autotrasporti Garda - Peschiera");
    FileSpec pdf;
    ASSERT_EQ(FAPathToFileSpec(&pdf, VELTO_SCREENSHOTS "/ddt.pdf", false), 0);
    answer_destination_with(PrintDestination::disk, DiskKind::pdf, pdf);
    ASSERT_EQ(print_fiscal_document(d, 13), 0);
    EXPECT_GT(std::filesystem::file_size(VELTO_SCREENSHOTS "/ddt.pdf"), 1000u);
}

} // namespace
} // namespace velto::testing
