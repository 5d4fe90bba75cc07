// The electronic invoice of a stored fiscal document, each file checked
// against the public FatturaPA schema 1.2.1: the 534,90 invoice, the data the
// schema would refuse as typed, the stops that leave no file and the counter
// as it was.
#include "../documents/document_fixture.h"
#include "../shell/damaged_record.h"
#include "app/einvoice/einvoice.h"
#include "app/shell/company.h"
#include "app/shell/lookups.h"
#include "app/shell/settings.h"
#include "records/archive_catalog.h"
#include "records/article.h"
#include "records/bank.h"
#include "records/company_bank.h"
#include "records/program_config.h"
#include "records/vat_code.h"
#include "resources/einvoice/einvoice.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace velto::testing {
namespace {

// The error type is deduced from the libxml callback that collect is passed as, so it fits whether
// libxml hands the error over as const or not. Messages are appended, so a document with several
// faults lists them one after the other.
template <typename Error>
void collect(void* out, Error* error)
{
    *static_cast<std::string*>(out) += error->message;
}

// The schema's complaints about a document; empty when it is valid.
std::string schema_errors(const std::string& xml)
{
    // The schema is read on the first call and kept for the later ones; the tests validate many
    // files against it.
    static xmlSchemaPtr schema = [] {
        xmlSchemaParserCtxtPtr parser =
            xmlSchemaNewParserCtxt(VELTO_TEST_DATA "/einvoice/fatturapa_v1.2.1.xsd");
        // The parsed schema stands on its own, so the parser context can be freed at once.
        xmlSchemaPtr parsed = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
        return parsed;
    }();
    // A schema that cannot be read comes back as a text, not as an empty string: the callers
    // compare with "" and would otherwise take an unchecked file for a valid one.
    if (!schema)
        return "schema not read";
    // No encoding is given from outside, so the one the document declares counts. The name serves
    // libxml's messages; no file of that name is opened.
    xmlDocPtr document = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "invoice.xml", nullptr, 0);
    if (!document)
        return "not well formed";
    std::string errors;
    xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(validation, collect, &errors);
    // The result is 0 for a valid document, positive for an invalid one and negative for an
    // internal error. If it is not 0 and no message was collected, "invalid" stands in, so that
    // the failure is not lost.
    if (xmlSchemaValidateDoc(validation, document) != 0 && errors.empty())
        errors = "invalid";
    xmlSchemaFreeValidCtxt(validation);
    xmlFreeDoc(document);
    return errors;
}

// A plain text search with no XML reading: the expected strings with \n and \t also pin the
// indentation, and with it that two elements follow each other directly.
bool has(const std::string& xml, std::string_view element)
{
    return xml.find(element) != std::string::npos;
}

// What the payments ask, added up.
Amount paid_in(const std::string& xml)
{
    Amount paid;
    // The ++at steps off the opening bracket just found, so the next search reaches the following
    // payment and not the same one again.
    for (size_t at = 0; (at = xml.find("<ImportoPagamento>", at)) != std::string::npos; ++at) {
        // The 18 is the length of "<ImportoPagamento>": the amount runs from there to the next
        // '<'. For 534.90 that is the text "534.90", which becomes "534,90" below. An amount with
        // no point would break the replacement.
        std::string amount = xml.substr(at + 18, xml.find('<', at + 18) - at - 18);
        amount[amount.find('.')] = ',';
        paid += Amount::from_text(amount);
    }
    return paid;
}

// The tests change the copy in invoice, or the stored company and customer, then make the file and
// look at its text, the counter and the stored document.
class EinvoiceTest : public StarterTest
{
protected:
    void SetUp() override
    {
        for (const ArchiveLayout* layout : stored_archives())
            EXPECT_EQ(db::Server::instance().describe(db::stored_archive_desc(*layout)), 0);
        StarterTest::SetUp();
        add_invoice_customer();
        change(company_state().status, [](SystemStatus& status) {
            // The rule is emptied first so that a single choice is in force. With highest_rate the
            // 15,00 of expenses join the 180,00 of the first row, as the 195,00 of the first test
            // shows.
            status.expenses_vat_rule = {};
            status.expenses_vat_rule.set(SystemStatus::ExpensesVatRule::highest_rate);
        });
        change_company([](Company& c) {
            // This code also ends up in the name of the file: IT01234567890_ and the number.
            c.tax_code.assign_cut("01234567890");
            c.address.assign_cut("Via Roma 1");
            c.postcode.assign_cut("20121");
            c.town.assign_cut("Milano");
            c.province.assign_cut("MI");
            c.natural_person = YesNo::no;
            c.tax_regime = 1;
        });
        change_customer([](CustomerSupplier& c) {
            c.private_subject = CustomerSupplier::PrivateSubject::vat_subject;
            c.natural_person = YesNo::no;
            c.einvoice_office_code.assign_cut("UFE123");
        });
        invoice = stored_invoice();
        // document() hands over the master and the rows without the separate id, so the number of
        // the stored record has to travel in the master's header.
        invoice.master.header.id = invoice.id;
        // The rows as the card stores them: the price charged after the discounts.
        invoice.rows[0].net_unit_price.euro = eur("90");
        invoice.rows[1].net_unit_price.euro = eur("270");
    }

    template <typename Edit>
    void change_company(Edit edit)
    {
        // The company index counts from 0 and the records from 1, hence the + 1 here and in the
        // put.
        Company company = *db::find_by_id<Company>(company_state().company_index + 1);
        edit(company);
        ASSERT_TRUE(succeeded(db::put(company, company_state().company_index + 1)));
        // The copy kept since opening is brought in line with the stored record, so that code
        // reading either of them sees the same company.
        company_state().company = company;
    }
    template <typename Edit>
    void change_customer(Edit edit)
    {
        // The customer is read again at each call, so changes made one after the other add up. A
        // failed ASSERT leaves this helper and not the test that called it.
        db::Found<CustomerSupplier> found = find_by_code(CustomerSupplier::by_code, "C00001");
        ASSERT_TRUE(found);
        CustomerSupplier customer = *found;
        edit(customer);
        ASSERT_TRUE(succeeded(db::put(customer, customer.header.id)));
    }
    void add_vat_code(std::string_view code, VatCode::VatListKind kind, std::string_view rate,
                      std::string_view reference)
    {
        // Starts from a cleared record, so the fields not set here hold no leftovers. An empty
        // reference is allowed: that is how a code without its legal reference is made.
        VatCode vat = cleared_record<VatCode>();
        vat.code.assign_cut(code);
        vat.description.assign_cut(code);
        vat.vat_list_kind = kind;
        vat.rate = Percent::from_text(rate, 2);
        vat.legal_reference.assign_cut(reference);
        ASSERT_GT(db::put(vat, 0), 0);
    }

    // Built anew at each call, so what a test has changed in invoice counts for the next file.
    EinvoiceDocument document() const { return {invoice.master, invoice.rows}; }
    int32_t counter() const
    {
        // The status is brought up to date in a copy, so that asking for the counter does not
        // change the company state that the code under test uses.
        SystemStatus status = company_state().status;
        EXPECT_EQ(VDXUpdate_Local_Systatus(&status, sizeof status), 0);
        return status.last_e_invoice_progressive;
    }
    std::filesystem::path out_folder() const
    {
        return std::filesystem::path(folder.path()) / "Rossi.vtqm_Out";
    }
    std::string file_text(const EinvoiceOutcome& outcome) const
    {
        // Read in binary so that the bytes are compared as written. A file that is not there gives
        // an empty text, which schema_errors reports as not well formed.
        std::ifstream in(out_folder() / outcome.file_name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The document's file, made and valid; its text.
    std::string made()
    {
        // Each call makes a real file and takes a number, so a test that calls made() several
        // times moves the counter each time.
        EinvoiceOutcome outcome = make_einvoice_file(document());
        EXPECT_EQ(outcome.result, 0);
        std::string xml = file_text(outcome);
        EXPECT_EQ(schema_errors(xml), "") << xml;
        return xml;
    }
    void refused(Result code, std::string_view detail = {})
    {
        // The refusal must leave no trace: same counter, no file, and no sending number on the
        // stored document. The folder may be missing or empty, so a test has to call this before
        // it makes any file. The detail is compared too: without one given, the outcome's must be
        // empty.
        int32_t before = counter();
        EinvoiceOutcome outcome = make_einvoice_file(document());
        EXPECT_EQ(outcome.result, code);
        EXPECT_EQ(outcome.detail, detail);
        EXPECT_EQ(counter(), before);
        EXPECT_TRUE(!std::filesystem::exists(out_folder()) || std::filesystem::is_empty(out_folder()));
        EXPECT_EQ(db::find_by_id<FiscalDocument>(invoice.id)->einvoice_sending_number, 0);
    }

    // A copy in memory. What a test changes here is not put in the archive, while the checks of
    // the sending number read the stored record by invoice.id.
    StoredDocument invoice;
};

TEST_F(EinvoiceTest, TheInvoiceOf534_90IsValidAsksItsTotalAndTakesTheNextNumber)
{
    int32_t before = counter();
    EinvoiceOutcome outcome = make_einvoice_file(document());
    ASSERT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.progressive, before + 1);
    EXPECT_EQ(counter(), before + 1);
    // The number has five digits here because the next one is expected to have a single digit: 1
    // gives IT01234567890_00001.xml.
    EXPECT_EQ(outcome.file_name, "IT01234567890_0000" + std::to_string(before + 1) + ".xml");
    // The number is checked on the record read back from the archive, not on the copy in invoice,
    // which the call could leave behind.
    EXPECT_EQ(db::find_by_id<FiscalDocument>(invoice.id)->einvoice_sending_number, outcome.progressive);

    std::string xml = file_text(outcome);
    EXPECT_EQ(schema_errors(xml), "") << xml;
    EXPECT_TRUE(has(xml, "<ImportoTotaleDocumento>534.90</ImportoTotaleDocumento>"));
    // The document discount is written for information: 10% of 500,00 is 50,00, which leaves the
    // 450,00 of the two lines. With the expenses of 15,00 the taxable is 465,00, and 69,90 of VAT
    // brings it to 534,90.
    EXPECT_TRUE(has(
        xml,
        "<Tipo>SC</Tipo>\n\t\t\t\t\t<Percentuale>10.00</Percentuale>\n\t\t\t\t\t<Importo>50.00</Importo>"));
    // The lines charge what the summary totals: 2 x 90,00 and 1 x 270,00.
    EXPECT_TRUE(
        has(xml, "<PrezzoUnitario>90.00</PrezzoUnitario>\n\t\t\t\t<PrezzoTotale>180.00</PrezzoTotale>"));
    // The expenses are in the taxable of their rate: 180,00 + 15,00 = 195,00.
    EXPECT_TRUE(has(
        xml,
        "<SpeseAccessorie>15.00</SpeseAccessorie>\n\t\t\t\t<ImponibileImporto>195.00</ImponibileImporto>"));
    // Two bank receipts that add up to the total, not to the total with its VAT again.
    EXPECT_EQ(paid_in(xml), eur("534.90"));
    // TP01 is payment in instalments, here the two receipts. The single bank transfer further down
    // expects TP02.
    EXPECT_TRUE(has(xml, "<CondizioniPagamento>TP01</CondizioniPagamento>"));

    // Made again, the document gets a new number and a new file.
    EinvoiceOutcome again = make_einvoice_file(document());
    EXPECT_EQ(again.progressive, before + 2);
    EXPECT_NE(again.file_name, outcome.file_name);
}

TEST_F(EinvoiceTest, DataTheSchemaWouldRefuseAsTypedGiveAValidFile)
{
    change_company([](Company& c) {
        c.phone.assign_cut("+39 0212345678"); // 14: too long for the format
        c.fax.assign_cut("02 1234567");
        c.email.assign_cut("info@rossi.it");
        c.rea_number.assign_cut("MI-123456");
        c.rea_province.assign_cut("MI");
        c.company_kind = 5;
        // Entered with four decimals, to see that the file still carries the two the format takes:
        // 10000.00.
        c.share_capital = Amount::from_text("10000", 4);
        c.sole_shareholder = YesNo::yes;
    });
    change_customer([](CustomerSupplier& c) {
        // Two names of 40 with the blank between them make 81 characters, one more than the 80 of
        // the format. The last B is cut: 40 + 1 + 39.
        c.name.assign_cut(std::string(40, 'A'));
        c.name_2.assign_cut(std::string(40, 'B'));
        // An empty province must leave its element out, since the schema refuses an empty one.
        c.province.clear();
    });
    // 26 characters where the format takes 20: the text is cut after "RIF-AMMINISTRAZIONE-".
    invoice.rows[0].internal_reference.assign_cut("RIF-AMMINISTRAZIONE-123456");
    // 1000 x 0,125 at the price's own decimals, beside a total of 125,00.
    invoice.rows[1].quantity = Quantity::from_text("1000", 3);
    // Rounded to two decimals the price would be 0,13 or 0,12, and 1000 pieces would no longer
    // give the 125,00 of the line.
    invoice.rows[1].unit_price.euro = Amount::from_text("0.125", 3);
    invoice.rows[1].net_unit_price.euro = Amount::from_text("0.125", 3);
    std::string xml = made();
    // The sender's phone is cut to the 12 characters of the format: "+39 0212345678" becomes "+39
    // 02123456".
    EXPECT_TRUE(has(xml, "<ContattiTrasmittente>\n\t\t\t\t<Telefono>+39 02123456</Telefono>"));
    // In the supplier's contacts the fax comes straight after the opening tag, so the phone that
    // is too long is left out there and not cut.
    EXPECT_TRUE(has(xml, "<Contatti>\n\t\t\t\t<Fax>02 1234567</Fax>"));
    EXPECT_TRUE(has(xml, "<CapitaleSociale>10000.00</CapitaleSociale>\n\t\t\t\t<SocioUnico>SU</SocioUnico>"));
    EXPECT_TRUE(
        has(xml, "<Denominazione>" + std::string(40, 'A') + " " + std::string(39, 'B') + "</Denominazione>"));
    EXPECT_FALSE(has(xml, "<Provincia></Provincia>"));
    EXPECT_TRUE(has(xml, "<RiferimentoAmministrazione>RIF-AMMINISTRAZIONE-</RiferimentoAmministrazione>"));
    EXPECT_TRUE(has(xml, "<Quantita>1000.000</Quantita>"));
    EXPECT_TRUE(
        has(xml, "<PrezzoUnitario>0.125</PrezzoUnitario>\n\t\t\t\t<PrezzoTotale>125.00</PrezzoTotale>"));
}

// Fields that an older program never filled hold NULs: they are blank, and
// give no empty element that the format would refuse.
TEST_F(EinvoiceTest, FieldsAnOlderProgramLeftUnfilledAreBlank)
{
    // Overwrites the whole field with NULs, past its own assignment. It suits the plain character
    // fields it is used on here.
    auto unfilled = [](auto& field) { std::fill_n(reinterpret_cast<char*>(&field), sizeof field, '\0'); };
    // Put as such a program puts them, past the rules that would fill them with blanks.
    auto put_raw = [](auto record) {
        // The record is written back under the number in its own header, so it has to come from a
        // lookup and not from a cleared record.
        ASSERT_TRUE(succeeded(VDXPutRecordFromRecID(record.tag, record.header.id, &record, sizeof record)));
    };
    db::Found<Article> found = find_by_code(Article::by_code, invoice_article);
    ASSERT_TRUE(found);
    Article article = *found;
    unfilled(article.alternative_code);
    unfilled(article.barcode);
    put_raw(article);
    db::Found<CustomerSupplier> stored = find_by_code(CustomerSupplier::by_code, "C00001");
    ASSERT_TRUE(stored);
    CustomerSupplier customer = *stored;
    unfilled(customer.province);
    unfilled(customer.tax_code);
    put_raw(customer);
    // The row is changed in memory alone, because the rows reach the file through document().
    unfilled(invoice.rows[0].unit);
    std::string xml = made();
    EXPECT_FALSE(has(xml, "<CodiceTipo>Alternativo</CodiceTipo>")) << xml;
    EXPECT_FALSE(has(xml, "<Provincia></Provincia>")) << xml;
    // A NUL is not allowed in XML. It is counted apart from the schema check, so that a failure
    // points straight at an unfilled field.
    EXPECT_EQ(std::count(xml.begin(), xml.end(), '\0'), 0);
}

TEST_F(EinvoiceTest, ACreditNoteASplitPaymentAndABankTransferAreValidToo)
{
    // The kind is set on the copy alone; the rest of the invoice stays, so the type of document is
    // what changes in the file.
    invoice.master.kind = FiscalDocument::Kind::credit_note;
    EXPECT_TRUE(has(made(), "<TipoDocumento>TD04</TipoDocumento>"));

    // The public buyer pays the VAT itself: the instalments ask the taxable alone.
    invoice.master.kind = FiscalDocument::Kind::invoice;
    // The accounting causal decides when the VAT falls due: FVSP gives S, FVDI gives D, and the FV
    // set further down asks the full total again.
    invoice.master.accounting_causal_code.assign_cut("FVSP");
    std::string split = made();
    EXPECT_TRUE(has(split, "<EsigibilitaIVA>S</EsigibilitaIVA>"));
    EXPECT_FALSE(has(split, "<EsigibilitaIVA>I</EsigibilitaIVA>"));
    // 534,90 less the 69,90 of VAT.
    EXPECT_EQ(paid_in(split), eur("465"));
    invoice.master.accounting_causal_code.assign_cut("FVDI");
    EXPECT_TRUE(has(made(), "<EsigibilitaIVA>D</EsigibilitaIVA>"));

    // The IBAN is put together from two records: country, ABI and CAB from the bank, check digits,
    // CIN and account number from the company's account, which names the bank by its code. IT + 60
    // + X + 03069 + 09606 + 000000123456 is the IBAN expected below.
    Bank bank = cleared_record<Bank>();
    bank.code.assign_cut("B00001");
    bank.description.assign_cut("Banca di Prova");
    bank.abi.assign_cut("03069");
    bank.cab.assign_cut("09606");
    bank.iban_country.assign_cut("IT");
    ASSERT_GT(db::put(bank, 0), 0);
    CompanyBank account = cleared_record<CompanyBank>();
    account.code.assign_cut("BZ0001");
    account.bank_code.assign_cut("B00001");
    account.bank_account.assign_cut("000000123456");
    account.cin.assign_cut("X");
    account.iban_check_digits.assign_cut("60");
    ASSERT_GT(db::put(account, 0), 0);
    // Back to the ordinary causal, or the transfer would go on asking for what FVDI or FVSP make
    // of the VAT.
    invoice.master.accounting_causal_code.assign_cut("FV");
    invoice.master.company_bank_code.assign_cut("BZ0001");
    invoice.master.payment_terms_code.assign_cut("BB");
    std::string transfer = made();
    EXPECT_TRUE(has(transfer, "<ModalitaPagamento>MP05</ModalitaPagamento>"));
    EXPECT_TRUE(has(transfer, "<IBAN>IT60X0306909606000000123456</IBAN>"));
    EXPECT_TRUE(has(transfer, "<CondizioniPagamento>TP02</CondizioniPagamento>"));
    EXPECT_EQ(paid_in(transfer), eur("534.90"));
}

TEST_F(EinvoiceTest, PersonsReferencesAndDeliveryNotesAreWrittenWhereTheFormatWantsThem)
{
    change_company([](Company& c) {
        c.natural_person = YesNo::yes;
        c.surname.assign_cut("Rossi");
        c.first_name.assign_cut("Mario");
        c.rea_number.assign_cut("MI-1");
        c.rea_province.assign_cut("MI");
        c.company_kind = 4;
        c.share_capital = Amount::from_text("5000", 2);
    });
    change_customer([](CustomerSupplier& c) {
        // A private person is identified by the tax code: the VAT number the customer still has on
        // record must not appear in the file, as checked below.
        c.private_subject = CustomerSupplier::PrivateSubject::private_person;
        c.natural_person = YesNo::yes;
        c.surname.assign_cut("Verdi");
        c.first_name.assign_cut("Anna");
        c.tax_code.assign_cut("VRDNNA80A41L781X");
    });
    db::Found<Article> article = find_by_code(Article::by_code, invoice_article);
    ASSERT_TRUE(article);
    Article coded = *article;
    coded.alternative_code.assign_cut("ALT-1");
    coded.barcode.assign_cut("8001234567890");
    ASSERT_TRUE(succeeded(db::put(coded, coded.header.id)));
    FiscalDocument& m = invoice.master;
    m.order_reference.assign_cut("ORD-7");
    // Two codes in one text field: each goes to its own element, and the CUP comes before the CIG
    // as the schema orders them, whatever their order here.
    m.traceability_reference.assign_cut("CIG:Z1234 CUP:J56");
    // The mark in asterisks says where the text goes and is not written: *RA* leads to
    // RiferimentoAmministrazione, *CA* to Causale.
    m.additional_reference_1.assign_cut("*RA*UFFICIO ACQUISTI");
    m.additional_reference_2.assign_cut("*CA*Fornitura di marzo");
    FiscalDocumentRow note = cleared_record<FiscalDocumentRow>();
    // The "#" makes a descriptive row. Its number and date are read out of the text: 45, and
    // 03/02/26 written as 2026-02-03.
    note.article_code.assign_cut("#");
    note.description.assign_cut("DdT nr. 45 del 03/02/26");
    // Placed between the two article rows, so that the gap in the line numbers shows: 1, then 3.
    invoice.rows.insert(invoice.rows.begin() + 1, note);

    std::string xml = made();
    // The format wants the first name before the surname, while the beneficiary of the payment is
    // one text with the surname first.
    EXPECT_TRUE(has(xml, "<Nome>Mario</Nome>\n\t\t\t\t\t<Cognome>Rossi</Cognome>"));
    EXPECT_TRUE(has(xml, "<Beneficiario>Rossi Mario</Beneficiario>"));
    EXPECT_TRUE(
        has(xml,
            "<CapitaleSociale>5000.00</CapitaleSociale>\n\t\t\t\t<StatoLiquidazione>LN</StatoLiquidazione>"));
    EXPECT_TRUE(has(xml, "<RiferimentoAmministrazione>UFFICIO ACQUISTI</RiferimentoAmministrazione>"));
    EXPECT_FALSE(
        has(xml, "<IdFiscaleIVA>\n\t\t\t\t\t<IdPaese>IT</IdPaese>\n\t\t\t\t\t<IdCodice>02345678901"));
    EXPECT_TRUE(has(xml, "<CodiceFiscale>VRDNNA80A41L781X</CodiceFiscale>"));
    EXPECT_TRUE(has(xml, "<Causale>Fornitura di marzo</Causale>"));
    EXPECT_TRUE(has(xml, "<IdDocumento>ORD-7</IdDocumento>\n\t\t\t\t<CodiceCUP>J56</"
                         "CodiceCUP>\n\t\t\t\t<CodiceCIG>Z1234</CodiceCIG>"));
    EXPECT_TRUE(has(xml, "<NumeroDDT>45</NumeroDDT>\n\t\t\t\t<DataDDT>2026-02-03</DataDDT>"));
    // The descriptive row has no line, and leaves its number unused.
    EXPECT_TRUE(has(xml, "<NumeroLinea>1</NumeroLinea>"));
    EXPECT_FALSE(has(xml, "<NumeroLinea>2</NumeroLinea>"));
    EXPECT_TRUE(has(xml, "<NumeroLinea>3</NumeroLinea>"));
    EXPECT_TRUE(
        has(xml, "<CodiceTipo>Alternativo</CodiceTipo>\n\t\t\t\t\t<CodiceValore>ALT-1</CodiceValore>"));
    EXPECT_TRUE(
        has(xml, "<CodiceTipo>Barcode</CodiceTipo>\n\t\t\t\t\t<CodiceValore>8001234567890</CodiceValore>"));
}

TEST_F(EinvoiceTest, TheOlderFormatIsAskedByTheProgramOptions)
{
    program_config().document_options.set(ProgramConfig::DocumentOptions::einvoice_format_1_1);
    EinvoiceOutcome outcome = make_einvoice_file(document());
    // The options are shared with the tests that follow, so the flag is taken back before the
    // ASSERT, which could leave the test early. made() is not used because the schema at hand is
    // that of 1.2.1 and not of the older format.
    program_config().document_options.set(ProgramConfig::DocumentOptions::einvoice_format_1_1, false);
    ASSERT_EQ(outcome.result, 0);
    std::string xml = file_text(outcome);
    EXPECT_TRUE(has(xml, "xmlns:p=\"http://www.fatturapa.gov.it/sdi/fatturapa/v1.1\" versione=\"1.1\""));
    EXPECT_TRUE(has(xml, "<FormatoTrasmissione>SDI11</FormatoTrasmissione>"));
}

TEST_F(EinvoiceTest, PaymentTermsThatAreNotFoundLeaveThePaymentOut)
{
    // The terms code names no record. The file must still be made and valid, just without the
    // payment block.
    invoice.master.payment_terms_code.assign_cut("NOPE");
    std::string xml = made();
    EXPECT_FALSE(has(xml, "DatiPagamento"));
}

TEST_F(EinvoiceTest, ZeroRatesCarryTheirNatureAndReference)
{
    invoice.rows[1].vat_code.assign_cut("NI8");
    std::string xml = made();
    // A line at rate zero must say why no VAT is charged: the nature follows the rate directly,
    // and the legal reference goes in the summary.
    EXPECT_TRUE(has(xml, "<AliquotaIVA>0.00</AliquotaIVA>\n\t\t\t\t<Natura>N3</Natura>"));
    EXPECT_TRUE(has(xml, "<RiferimentoNormativo>Art. 8 c. 1 lett. a DPR 633/72</RiferimentoNormativo>"));
}

TEST_F(EinvoiceTest, WhatTheInvoiceCannotGoWithoutStopsItBeforeAnythingIsWritten)
{
    // Two ways for a zero rate to be incomplete: ZND is of the taxable kind, which gives no
    // nature, and ZNR is exempt but has no legal reference. ZZZ is not added, so it is a code that
    // does not exist.
    add_vat_code("ZND", VatCode::VatListKind::taxable, "0", "Art. 1");
    add_vat_code("ZNR", VatCode::VatListKind::exempt, "0", "");
    for (const char* code : {"ZND", "ZNR", "ZZZ"}) {
        SCOPED_TRACE(code);
        // Each code is tried on the same invoice, so the earlier one cannot cause the refusal.
        StoredDocument kept = invoice;
        invoice.rows[1].vat_code.assign_cut(code);
        if (std::string_view(code) == "ZND")
            refused(msg::einvoice_nature_missing, "ZND");
        else if (std::string_view(code) == "ZNR")
            refused(msg::legal_reference_required, "ZNR");
        else
            refused(msg::einvoice_vat_code_missing, "ZZZ");
        invoice = kept;
    }
    // Nine VAT codes are more than the summary holds.
    for (const char* code : {"5", "4", "22A", "22I", "22SP", "10SP"}) {
        // Copies of the first row that differ in their VAT code: with the two codes of the invoice
        // these six make eight, and ES15 makes the ninth.
        FiscalDocumentRow row = invoice.rows[0];
        row.vat_code.assign_cut(code);
        invoice.rows.push_back(row);
    }
    FiscalDocumentRow ninth = invoice.rows[0];
    ninth.vat_code.assign_cut("ES15");
    invoice.rows.push_back(ninth);
    refused(msg::einvoice_too_many_vat_codes);
    // Eight codes, and the expenses wanting the company's own code, which none of them is.
    invoice.rows.pop_back();
    // The setup's highest_rate would always find a row to carry the expenses. Asking for a fixed
    // code that no row has leaves them without a line.
    change(company_state().status, [](SystemStatus& status) {
        status.expenses_vat_rule = {};
        status.expenses_vat_rule.set(SystemStatus::ExpensesVatRule::code);
        status.expenses_vat_code.assign_cut("NI8");
    });
    refused(msg::einvoice_no_line_for_expenses);
    invoice.rows.clear();
    refused(msg::einvoice_no_rows);
}

TEST_F(EinvoiceTest, MissingMasterDataAreNamedInTheirOrder)
{
    change_customer([](CustomerSupplier& c) { c.einvoice_office_code.clear(); });
    refused(msg::einvoice_office_code_missing);
    // A code on the invoice itself is enough, even while the customer has none.
    invoice.master.einvoice_office_code.assign_cut("UFE999");
    change_customer([](CustomerSupplier& c) { c.vat_number.clear(); });
    refused(msg::einvoice_customer_vat_missing);
    // The customer's VAT number is still missing here, yet the company's tax code is named: it is
    // checked first. In the same way the unknown customer below comes before both.
    change_company([](Company& c) { c.tax_code.clear(); });
    refused(msg::einvoice_company_tax_code_missing);
    invoice.master.customer_code.assign_cut("C99999");
    refused(msg::einvoice_customer_missing);
}

TEST_F(EinvoiceTest, ACompanyThatCannotBeReadMakesNoInvoiceFromTheCopyKeptSinceOpening)
{
    DamagedRecord damaged(archive_path, Company::tag);
    // The reads kept in memory are dropped, or the damaged record would not be met.
    // company_state() still holds a good company, and the invoice must not be made from that.
    forget_reads_of(Company::archive);
    refused(db::damaged_record);
    // The writer is asked on its own as well: it must refuse by itself and not rely on its caller.
    EXPECT_EQ(write_einvoice_xml(document(), 1, EinvoiceFormat::v1_2).result, db::damaged_record);
}

TEST_F(EinvoiceTest, DataTheFormatRefusesAsTheyStandAreNamed)
{
    // The customer is still Italian here, so a postcode that is not five digits is refused and not
    // replaced as a foreign one would be.
    change_customer([](CustomerSupplier& c) { c.postcode.assign_cut("D-80331"); });
    refused(msg::einvoice_field_refused, "CAP del cliente (5 cifre)");
    // A Swiss customer: no code of the list is his, and the home country's would make him Italian.
    change_customer([](CustomerSupplier& c) {
        c.eu_country = EuCountry::other;
        c.postcode.assign_cut("8001");
    });
    refused(msg::einvoice_field_refused, "Codice ISO del cliente (un paese fuori elenco non ha codice)");
    change_customer([](CustomerSupplier& c) {
        c.eu_country = EuCountry::it;
        c.postcode.assign_cut("37121");
    });
    // This description is not put back. The company's town and the cases below are still the ones
    // named, which shows that the data of the two parties are checked before the rows.
    invoice.rows[1].description.clear();
    refused(msg::einvoice_field_refused, "Descrizione della riga 2");
    change_company([](Company& c) { c.town.clear(); });
    // The accented letter is the single byte E0 of the Windows code page, not its UTF-8 form.
    refused(msg::einvoice_field_refused, "Localit\xe0 dell'azienda");
    change_company([](Company& c) { c.town.assign_cut("Milano"); });

    // Codes the format takes only as capitals and digits of their length.
    struct Case
    {
        // mend has to undo spoil completely, or the next case would be refused for the field of
        // this one.
        std::function<void()> spoil, mend;
        std::string_view field;
    };
    // Each value misses by length or by small letters: one letter for two, ten digits for eleven,
    // "ufe12" both too short and in small letters. Clearing the office code on the invoice lets
    // the customer's UFE123 count again.
    const Case cases[] = {
        {[&] { change_company([](Company& c) { c.province.assign_cut("M"); }); },
         [&] { change_company([](Company& c) { c.province.assign_cut("MI"); }); },
         "Provincia dell'azienda (due lettere maiuscole)"},
        {[&] { change_customer([](CustomerSupplier& c) { c.province.assign_cut("vr"); }); },
         [&] { change_customer([](CustomerSupplier& c) { c.province.assign_cut("VR"); }); },
         "Provincia del cliente (due lettere maiuscole)"},
        {[&] { change_company([](Company& c) { c.tax_code.assign_cut("0123456789"); }); },
         [&] { change_company([](Company& c) { c.tax_code.assign_cut("01234567890"); }); },
         "Codice fiscale dell'azienda"},
        {[&] { change_customer([](CustomerSupplier& c) { c.tax_code.assign_cut("rssmra80a01f205x"); }); },
         [&] { change_customer([](CustomerSupplier& c) { c.tax_code.clear(); }); },
         "Codice fiscale del cliente"},
        {[&] { invoice.master.einvoice_office_code.assign_cut("ufe12"); },
         [&] { invoice.master.einvoice_office_code.clear(); },
         "Codice univoco ufficio (6 lettere maiuscole o cifre)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        c.spoil();
        refused(msg::einvoice_field_refused, c.field);
        c.mend();
    }
}

// A foreign customer's postcode of another form is the format's "00000"; five digits stay as they are.
TEST_F(EinvoiceTest, AForeignCustomersPostcodeIsWrittenAsTheFormatTakesIt)
{
    change_customer([](CustomerSupplier& c) {
        // With a country other than Italy, "W1A1AA" no longer stops the invoice, as "D-80331" does
        // for an Italian customer.
        c.eu_country = EuCountry::gb;
        c.postcode.assign_cut("W1A1AA");
        c.province.clear();
    });
    std::string foreign = made();
    EXPECT_TRUE(has(foreign, "<CAP>00000</CAP>")) << foreign;
    EXPECT_TRUE(has(foreign, "<Nazione>GB</Nazione>"));
    change_customer([](CustomerSupplier& c) {
        c.eu_country = EuCountry::de;
        c.postcode.assign_cut("80331");
    });
    EXPECT_TRUE(has(made(), "<CAP>80331</CAP>"));
}

TEST_F(EinvoiceTest, AFileThatCannotBeWrittenLeavesNoFileAndTheCounterAsItWas)
{
    // A folder stands where the file would go: it cannot be replaced by the file.
    int32_t next = counter() + 1;
    // Creating this folder also creates the output folder above it, so the failure comes from
    // writing the file and not from making the folder.
    std::filesystem::create_directories(out_folder() /
                                        ("IT01234567890_0000" + std::to_string(next) + ".xml"));
    EinvoiceOutcome outcome = make_einvoice_file(document());
    EXPECT_EQ(outcome.result, msg::einvoice_file_not_written);
    EXPECT_EQ(counter(), next - 1);
    EXPECT_EQ(db::find_by_id<FiscalDocument>(invoice.id)->einvoice_sending_number, 0);
    // Whatever name the outcome gives, the folder in the way must still stand and no file may have
    // taken its place.
    EXPECT_TRUE(std::filesystem::is_directory(out_folder() / outcome.file_name) || outcome.file_name.empty());

    // A file stands where the folder would go: it cannot be made.
    std::filesystem::remove_all(out_folder());
    // The stream creates an ordinary file under the folder's name. The counter is then compared
    // with the same value as before, because neither attempt may use up a number.
    std::ofstream(out_folder()) << "in the way";
    EXPECT_EQ(make_einvoice_file(document()).result, msg::einvoice_folder_not_made);
    EXPECT_EQ(counter(), next - 1);
}

} // namespace
} // namespace velto::testing
