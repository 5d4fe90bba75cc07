/*
 * Builds the XML of an Italian electronic invoice from a document, its customer and the open
 * company, and stores it as a numbered file. Before a tag is written the data go through three
 * gates, missing data, then fields in a form the format refuses, then the figures, and the first
 * refusal ends the run with its code and, for a bad field, the field's name. One entry point gives
 * the text alone, another adds the file and its number, and the last wraps that one with messages
 * to the user. The counter in the company's status is shared by all files, so it moves on only
 * once a file is complete on disk.
 */
#include "app/einvoice/einvoice.h"

#include "app/documents/document_totals_page.h"
#include "app/einvoice/einvoice_parts.h"
#include "app/shell/company.h"
#include "app/shell/company_settings.h"
#include "app/shell/lookups.h"
#include "app/shell/messages.h"
#include "app/shell/prompts.h"
#include "app/shell/settings.h"
#include "business/amounts.h"
#include "business/codes.h"
#include "business/einvoice_codes.h"
#include "database/db.h"
#include "platform/core/report.h"
#include "platform/core/text.h"
#include "platform/files/file_access.h"
#include "platform/files/folders.h"
#include "platform/graphics/dialogs.h"
#include "records/program_config.h"
#include "resources/einvoice/einvoice.h"
#include "resources/shell/messages.h"

#include <algorithm>
#include <cstdio>

namespace velto {

using namespace literals;

namespace {

// Namespace names are compared character by character and never fetched: one changed letter makes
// the root element belong to another vocabulary.
constexpr std::string_view signature_namespace = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view instance_namespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view namespace_1_2 = "http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2";
constexpr std::string_view namespace_1_1 = "http://www.fatturapa.gov.it/sdi/fatturapa/v1.1";

// Drops blanks and NULs from the end alone; leading blanks stay. Text made of padding only comes
// out empty, which is how the checks below recognise a field with nothing in it.
std::string trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    return std::string(text);
}

// The checks and the writers both ask this, so the names found present are the ones written:
// surname and first name for a person, the single name otherwise.
bool is_natural_person(YesNo flag)
{
    return flag == YesNo::yes;
}

// Decides two things that must agree: which number check_parties insists on, and whether
// write_buyer opens IdFiscaleIVA.
bool has_vat_id(const CustomerSupplier& customer)
{
    return customer.private_subject == CustomerSupplier::PrivateSubject::vat_subject;
}

// The list of country numbers names the member states alone: a customer of
// "another" country has no code the invoice could give, and the home
// country's would declare it Italian.
bool country_is_named(const CustomerSupplier& customer)
{
    // The enum value is the index into the country list, so the test relies on `ro` being the last
    // member state in it. A state added after `ro` would be refused until this bound moves.
    auto number = static_cast<int>(customer.eu_country);
    return number >= 0 && number <= static_cast<int>(EuCountry::ro);
}

// Only meaningful for a customer that passes country_is_named, which is why check_format_fields
// asks that before it judges the customer's address.
std::string_view buyer_country(const CustomerSupplier& customer)
{
    return business::get_eu_country_code(static_cast<int>(customer.eu_country));
}

// ---- Checks

// What the invoice cannot go without, in the order the user is told of it.
Result check_parties(const Company& company, const CustomerSupplier& customer, const FiscalDocument& document)
{
    // Only presence is looked at here; the form of what is present is left to check_format_fields,
    // which runs next. The first gap found is the one returned, so the order of the tests is the
    // order of the messages.
    if (blank(company.vat_number))
        return msg::einvoice_company_vat_missing;
    if (blank(company.tax_code))
        return msg::einvoice_company_tax_code_missing;
    if (is_natural_person(company.natural_person)) {
        if (blank(company.surname) || blank(company.first_name))
            return msg::einvoice_company_person_missing;
    } else if (blank(company.name)) {
        return msg::einvoice_company_name_missing;
    }
    // Either code will do: the document's own wins over the customer's when both are filled.
    if (blank(document.einvoice_office_code) && blank(customer.einvoice_office_code))
        return msg::einvoice_office_code_missing;
    // A VAT subject needs the VAT number and may lack a tax code; anyone else needs the tax code
    // and is not asked for a VAT number.
    if (has_vat_id(customer) && blank(customer.vat_number))
        return msg::einvoice_customer_vat_missing;
    if (!has_vat_id(customer) && blank(customer.tax_code))
        return msg::einvoice_customer_tax_code_missing;
    if (is_natural_person(customer.natural_person)) {
        if (blank(customer.surname) || blank(customer.first_name))
            return msg::einvoice_customer_person_missing;
    } else if (blank(customer.name)) {
        return msg::einvoice_customer_name_missing;
    }
    return 0;
}

// Data the format refuses as they stand, named for the user: a file that
// the format refuses is never made.
struct FieldRefusal
{
    // Zero means nothing was refused. `field` is Italian wording for the user and takes the place
    // of "%s" in the numbered message.
    Result code = 0;
    std::string field;
};

// Exactly five digits with no padding allowed, so stored text has to be trimmed first, as
// format_postcode does.
bool is_postcode(std::string_view text)
{
    return text.size() == 5 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Capitals and digits alone, of a length the format allows.
bool is_code_of(std::string_view text, size_t shortest, size_t longest, bool digits)
{
    // Length is tested on the text as given and lower case is refused, not raised: "RM" passes as
    // a province of two letters, "Rm" and "R1" do not.
    return text.size() >= shortest && text.size() <= longest &&
           std::all_of(text.begin(), text.end(),
                       [&](char c) { return (c >= 'A' && c <= 'Z') || (digits && c >= '0' && c <= '9'); });
}

// A blank province is left out; one that is there is two capitals.
bool is_province(std::string_view province)
{
    std::string text = trimmed(province);
    return text.empty() || is_code_of(text, 2, 2, false);
}

// Blank passes, because whether a code is required has been settled by check_parties. Otherwise 11
// to 16 capitals or digits: the 11 digits of a company and the 16 characters of a person both fit,
// and only length and characters are checked.
bool is_tax_code(std::string_view tax_code)
{
    std::string text = trimmed(tax_code);
    return text.empty() || is_code_of(text, 11, 16, true);
}

bool is_foreign(std::string_view country)
{
    return country != "IT";
}

// The format takes five digits, and "00000" for a foreign address whose postcode has another form.
std::string format_postcode(std::string_view postcode, std::string_view country)
{
    std::string text = trimmed(postcode);
    // Abroad, "SW1A 1AA" or a blank becomes "00000" while "75008" stays as it is. An Italian "123"
    // is returned unchanged so that refused_address can refuse it.
    return !is_postcode(text) && is_foreign(country) ? std::string("00000") : text;
}

// Gives the label of the first part of the address that cannot go out, or nothing when all three
// are good. `whose` ends the label, as in "CAP del cliente (5 cifre)".
std::optional<std::string> refused_address(std::string_view whose, std::string_view address,
                                           std::string_view postcode, std::string_view town,
                                           std::string_view country)
{
    if (trimmed(address).empty())
        return "Indirizzo " + std::string(whose);
    // Judges the postcode as write_address will write it, not as stored; a foreign one therefore
    // cannot be refused here.
    if (!is_postcode(format_postcode(postcode, country)))
        return "CAP " + std::string(whose) + " (5 cifre)";
    if (trimmed(town).empty())
        return std::string("Località "_w) + std::string(whose);
    return std::nullopt;
}

// Company first, then customer, then the office code, then the rows. Each test mirrors what the
// writers below put out, so a change to a written field needs the matching test changed too.
FieldRefusal check_format_fields(const Company& company, const CustomerSupplier& customer,
                                 const EinvoiceDocument& document)
{
    auto refused = [](std::string field) {
        return FieldRefusal{msg::einvoice_field_refused, std::move(field)};
    };
    if (auto field = refused_address("dell'azienda", company.address.view(), company.postcode.view(),
                                     company.town.view(), business::get_eu_country_code(company.eu_country)))
        return refused(*field);
    if (!is_province(company.province.view()))
        return refused("Provincia dell'azienda (due lettere maiuscole)");
    if (!is_tax_code(company.tax_code.view()))
        return refused("Codice fiscale dell'azienda");
    // The province of the register counts only along with a register number, since
    // write_register_entry writes nothing without one.
    if (!blank(company.rea_number) && !is_code_of(company.rea_province.view(), 2, 2, false))
        return refused("Provincia REA dell'azienda");
    if (!country_is_named(customer))
        return refused("Codice ISO del cliente (un paese fuori elenco non ha codice)");
    if (auto field = refused_address("del cliente", customer.address.view(), customer.postcode.view(),
                                     customer.town.view(), buyer_country(customer)))
        return refused(*field);
    if (!is_province(customer.province.view()))
        return refused("Provincia del cliente (due lettere maiuscole)");
    if (!is_tax_code(customer.tax_code.view()))
        return refused("Codice fiscale del cliente");
    // The same choice as in write_transmission; the two must stay alike, or the code checked would
    // not be the code sent.
    std::string_view destination = !blank(document.master.einvoice_office_code)
                                       ? document.master.einvoice_office_code.view()
                                       : customer.einvoice_office_code.view();
    if (!is_code_of(destination, 6, 6, true))
        return refused("Codice univoco ufficio (6 lettere maiuscole o cifre)");
    // A row with no VAT code is not held to having a description. The number given counts every
    // row, such rows included, so the user can find it on the document: index 2 is reported as
    // "riga 3".
    for (size_t i = 0; i < document.rows.size(); ++i)
        if (!blank(document.rows[i].vat_code) && blank(document.rows[i].description))
            return refused("Descrizione della riga " + std::to_string(i + 1));
    return {};
}

// ---- Figures

Result work_out_figures(const EinvoiceDocument& document, EinvoiceFigures& figures)
{
    // Fills `figures` only after every refusal has been ruled out, so a result other than 0 leaves
    // them untouched. The caller must hand over fresh figures, as the totals are added to what is
    // there.
    business::CompanySettings company = company_settings();
    const FiscalDocument& master = document.master;
    // The format wants at least one line.
    if (std::none_of(document.rows.begin(), document.rows.end(),
                     [](const FiscalDocumentRow& row) { return !blank(row.vat_code); }))
        return msg::einvoice_no_rows;
    DocumentMoney money = compute_document_money(master, document.rows, false);
    // This result is singled out to keep its own message; whatever other negative result comes
    // back is told as expenses that have no line to go on.
    if (money.summary.result == business::too_many_vat_codes)
        return msg::einvoice_too_many_vat_codes;
    if (money.summary.result < 0)
        return msg::einvoice_no_line_for_expenses;
    figures.summary = money.summary;
    // The four kinds of expense go into the invoice as one sum, added as pairs under the company's
    // settings.
    for (const AmountPair& expense : {master.packing_expenses, master.transport_expenses,
                                      master.collection_expenses, master.other_expenses})
        figures.expenses = business::add_amount_pair_to(company, figures.expenses, expense);
    for (const business::VatSummaryLine& line : money.summary.lines) {
        if (!line.used())
            continue;
        // Totals come from the euro half of each VAT line in use. With taxable 100.00 and VAT
        // 22.00 on one line, 50.00 and 5.00 on another, the document total is 177.00.
        figures.discount_total += line.general_discount.euro;
        figures.document_total += line.taxable.euro + line.vat.euro;
    }
    // These two are taken as the document's own totals give them and are not summed again from the
    // lines.
    figures.vat_total = money.totals.vat;
    figures.paid_total = money.totals.total;
    return 0;
}

// ---- Header

std::string payee_name(const Company& company)
{
    if (is_natural_person(company.natural_person))
        return trimmed(company.surname.view()) + " " + trimmed(company.first_name.view());
    return company.name.str();
}

// A telephone or fax number as the format takes it: 5 to 12 characters.
std::optional<std::string> phone_number(std::string_view number)
{
    // Length is counted after trimming, and a number outside the range is left out of the invoice,
    // not refused: "0612" has four characters and simply gives no element.
    std::string text = trimmed(number);
    if (text.size() < 5 || text.size() > 12)
        return std::nullopt;
    return text;
}

void write_address(XmlWriter& xml, std::string_view address, std::string_view postcode, std::string_view town,
                   std::string_view province, std::string_view country)
{
    // The format fixes the order of elements within a block, here and in the writers below: moving
    // a line gives a file that is refused even with all the data right.
    xml.open("Sede");
    xml.trimmed("Indirizzo", address, 40);
    xml.element("CAP", format_postcode(postcode, country));
    xml.trimmed("Comune", town, 40);
    // A foreign party has none, and the format wants none rather than an empty one.
    if (!trimmed(province).empty())
        xml.trimmed("Provincia", province, 2);
    xml.element("Nazione", country);
    xml.close();
}

void write_transmission(XmlWriter& xml, const EinvoiceParts& parts, int32_t progressive,
                        EinvoiceFormat format)
{
    const Company& company = parts.company;
    std::string_view destination = !blank(parts.document.master.einvoice_office_code)
                                       ? parts.document.master.einvoice_office_code.stored()
                                       : parts.customer.einvoice_office_code.stored();
    char sequence[16];
    // The number is padded to ten digits, 42 becoming "0000000042". An int32_t has at most ten
    // digits, so sixteen characters hold it with sign and terminator.
    std::snprintf(sequence, sizeof sequence, "%010d", progressive);
    xml.open("DatiTrasmissione");
    xml.open("IdTrasmittente");
    xml.element("IdPaese", business::get_eu_country_code(company.eu_country));
    // The sender is identified by tax code, while write_seller gives the VAT number for the same
    // company; check_parties has made sure of both.
    xml.trimmed("IdCodice", company.tax_code.stored(), 16);
    xml.close();
    xml.element("ProgressivoInvio", sequence);
    xml.element("FormatoTrasmissione", format == EinvoiceFormat::v1_1 ? "SDI11" : "FPA12");
    xml.trimmed("CodiceDestinatario", destination, 6);
    std::optional<std::string> phone = phone_number(company.phone.stored().substr(0, 12));
    // The block is opened only when something will go in it, so no empty ContattiTrasmittente is
    // written.
    if (phone || !blank(company.email)) {
        xml.open("ContattiTrasmittente");
        if (phone)
            xml.element("Telefono", *phone);
        if (!blank(company.email))
            xml.trimmed("Email", company.email.stored(), 40);
        xml.close();
    }
    xml.close();
}

void write_register_entry(XmlWriter& xml, const Company& company)
{
    if (blank(company.rea_number))
        return;
    xml.open("IscrizioneREA");
    xml.trimmed("Ufficio", company.rea_province.stored(), 2);
    xml.trimmed("NumeroREA", company.rea_number.stored(), 20);
    // Share capital goes out for kinds 4 to 7, the sole shareholder mark for 5 and 6 alone: kind 4
    // gives the capital without the mark, kind 3 neither.
    if (company.company_kind >= 4 && company.company_kind <= 7)
        xml.element("CapitaleSociale", business::xml_decimal_2(company.share_capital));
    if (company.company_kind == 5 || company.company_kind == 6)
        xml.element("SocioUnico", company.sole_shareholder == YesNo::yes ? "SU" : "SM");
    xml.element("StatoLiquidazione", company.in_liquidation == YesNo::yes ? "LS" : "LN");
    xml.close();
}

void write_contacts(XmlWriter& xml, const Company& company)
{
    std::optional<std::string> phone = phone_number(company.phone.view());
    std::optional<std::string> fax = phone_number(company.fax.view());
    if (!phone && !fax && blank(company.email))
        return;
    xml.open("Contatti");
    if (phone)
        xml.element("Telefono", *phone);
    if (fax)
        xml.element("Fax", *fax);
    if (!blank(company.email))
        xml.trimmed("Email", company.email.stored(), 40);
    xml.close();
}

void write_seller(XmlWriter& xml, const EinvoiceParts& parts)
{
    const Company& company = parts.company;
    std::string_view country = business::get_eu_country_code(company.eu_country);
    xml.open("CedentePrestatore");
    xml.open("DatiAnagrafici");
    xml.open("IdFiscaleIVA");
    xml.element("IdPaese", country);
    xml.trimmed("IdCodice", company.vat_number.stored(), 12);
    xml.close();
    if (!blank(company.tax_code))
        xml.trimmed("CodiceFiscale", company.tax_code.stored(), 16);
    xml.open("Anagrafica");
    if (is_natural_person(company.natural_person)) {
        xml.trimmed("Nome", company.first_name.stored(), 40);
        xml.trimmed("Cognome", company.surname.stored(), 40);
    } else {
        xml.trimmed("Denominazione", company.name.stored(), 40);
    }
    xml.close();
    xml.element("RegimeFiscale", business::einvoice_tax_regime(company.tax_regime));
    xml.close();
    write_address(xml, company.address.stored(), company.postcode.stored(), company.town.stored(),
                  company.province.stored(), country);
    write_register_entry(xml, company);
    write_contacts(xml, company);
    // The reference is optional: when marked_text finds none under the "*RA*" mark, the element is
    // left out.
    if (std::optional<std::string> reference =
            business::marked_text(parts.document.master.additional_reference_1.view(), "*RA*", 20))
        xml.element("RiferimentoAmministrazione", *reference);
    xml.close();
}

void write_buyer(XmlWriter& xml, const CustomerSupplier& customer)
{
    std::string_view country = buyer_country(customer);
    xml.open("CessionarioCommittente");
    xml.open("DatiAnagrafici");
    // Without a VAT id the buyer is known by tax code alone, which check_parties then requires.
    // With one, a tax code on record is written as well.
    if (has_vat_id(customer)) {
        xml.open("IdFiscaleIVA");
        xml.element("IdPaese", country);
        xml.trimmed("IdCodice", customer.vat_number.stored(), 12);
        xml.close();
    }
    if (!blank(customer.tax_code))
        xml.trimmed("CodiceFiscale", customer.tax_code.stored(), 16);
    xml.open("Anagrafica");
    if (is_natural_person(customer.natural_person)) {
        xml.trimmed("Nome", customer.first_name.stored(), 40);
        xml.trimmed("Cognome", customer.surname.stored(), 40);
    } else {
        // Both parts of the name as stored, cut to the 80 characters the format allows.
        std::string name = std::string(customer.name.stored()) + " " + std::string(customer.name_2.stored());
        xml.trimmed("Denominazione", trimmed(name), 80);
    }
    xml.close();
    xml.close();
    write_address(xml, customer.address.stored(), customer.postcode.stored(), customer.town.stored(),
                  customer.province.stored(), country);
    xml.close();
}

EinvoiceText write_xml(const EinvoiceParts& parts, int32_t progressive, EinvoiceFormat format)
{
    XmlWriter xml;
    xml.open("p:FatturaElettronica");
    xml.attribute("xmlns:ds", signature_namespace);
    xml.attribute("xmlns:xsi", instance_namespace);
    xml.attribute("xmlns:p", format == EinvoiceFormat::v1_1 ? namespace_1_1 : namespace_1_2);
    xml.attribute("versione", format == EinvoiceFormat::v1_1 ? "1.1" : "FPA12");
    xml.open("FatturaElettronicaHeader");
    write_transmission(xml, parts, progressive, format);
    write_seller(xml, parts);
    write_buyer(xml, parts.customer);
    // Closes the header only; the root stays open so that the body is written beside the header
    // and inside the same root.
    xml.close();
    // A stop in the body drops the text built so far and hands on its code and detail; the caller
    // never sees half an invoice.
    if (EinvoiceStop stop = write_einvoice_body(xml, parts); stop.code != 0)
        return {stop.code, stop.detail, {}};
    std::optional<std::string> text = xml.finish();
    // A writer that cannot finish gives no text, and that is told to the user as a file not
    // written.
    if (!text)
        return {msg::einvoice_file_not_written, {}, {}};
    return {0, {}, std::move(*text)};
}

EinvoiceFormat configured_format()
{
    // Version 1.2 is the default; the older format is used only when the option is set in the
    // program's configuration.
    return program_config().document_options.has(ProgramConfig::DocumentOptions::einvoice_format_1_1)
               ? EinvoiceFormat::v1_1
               : EinvoiceFormat::v1_2;
}

// ---- The file

// Beside the archive, named by the archive file with its extension and "_Out".
Result output_folder(FileSpec& folder)
{
    // Works on a copy of the archive's spec: changing only its name keeps the place, so the folder
    // lands next to the archive. An archive "Ditta.dat" gets "Ditta.dat_Out".
    FileSpec beside = program_state().archive_spec;
    if (failed(beside.set_name(company_state().archive_file_name + "_Out")))
        return msg::einvoice_folder_not_made;
    return failed(FACreateFolder(&beside, true, &folder)) ? msg::einvoice_folder_not_made : Result{0};
}

// The whole text, or no file at all.
Result write_file(const FileSpec& spec, std::string_view text)
{
    FAFileHandle* file =
        FACreateAndOpenFile(&spec, Tag("VELT"), Tag("TEXT"), fa_delete_first | fa_open_after_create);
    // Creation can fail in two ways: no handle at all, or the mark for a file made but not opened,
    // which is no handle and must not reach the write or the close.
    if (!file || file == fa_created_not_opened)
        return msg::einvoice_file_not_written;
    Result written = FAWriteExact(file, text.data(), static_cast<int32_t>(text.size()), fa_from_start, 0);
    // Closed even when the write failed, and before the delete. A failed close counts as a failed
    // write, since the last of the data may not have reached the disk.
    Result closed = FACloseFile(file);
    if (failed(written) || failed(closed)) {
        (void)FADeleteFile(&spec);
        return msg::einvoice_file_not_written;
    }
    return 0;
}

// The document keeps the number of the file last made for it.
void keep_number_in_document(int32_t document_id, int32_t progressive)
{
    // An id of 0 means the document has no stored record to mark.
    if (document_id == 0)
        return;
    db::Found<FiscalDocument> stored = db::find_by_id<FiscalDocument>(document_id);
    // A record that is simply not there is passed over in silence; only a failed read is reported.
    if (!stored) {
        if (stored.error)
            (void)report_error(stored.error, Tag("DFFE"), {}, 0);
        return;
    }
    // The number is put on the record as stored, not on the document the invoice was made from, so
    // changes still unsaved in the caller's copy are not written along with it.
    FiscalDocument document = *stored;
    document.einvoice_sending_number = progressive;
    // A failure here is reported and no more: the file and the counter are already in place, and
    // the invoice stands without its number on the document.
    if (Result written = db::put(document, document_id); failed(written))
        (void)report_error(written, Tag("DFFE"), {}, 0);
}

EinvoiceText company_einvoice_xml(const Company& company, const EinvoiceDocument& document,
                                  int32_t progressive, EinvoiceFormat format)
{
    db::Found<CustomerSupplier> customer =
        record_named(CustomerSupplier::by_code, document.master.customer_code.view());
    // A failed read keeps its own error; the "customer missing" message is for a code that has no
    // record.
    if (!customer)
        return {customer.error_or(msg::einvoice_customer_missing), {}, {}};
    // Runs before the format checks so that a blank field is told as missing, not as badly formed.
    if (Result refused = check_parties(company, *customer, document.master); refused != 0)
        return {refused, {}, {}};
    if (FieldRefusal refused = check_format_fields(company, *customer, document); refused.code != 0)
        return {refused.code, refused.field, {}};
    EinvoiceFigures figures;
    if (Result refused = work_out_figures(document, figures); refused != 0)
        return {refused, {}, {}};
    EinvoiceParts parts{company, *customer, document, figures, payee_name(company)};
    return write_xml(parts, progressive, format);
}

} // namespace

// The seller is the company as stored: a record that cannot be read makes no invoice, as the
// copy kept since opening could name the seller wrongly.
EinvoiceText write_einvoice_xml(const EinvoiceDocument& document, int32_t progressive, EinvoiceFormat format)
{
    // Neither the counter nor the disk is touched here: the caller supplies the number, so the
    // text can be made as often as needed.
    Company company;
    if (Result read = read_open_company(company); failed(read))
        return {read, {}, {}};
    return company_einvoice_xml(company, document, progressive, format);
}

EinvoiceOutcome make_einvoice_file(const EinvoiceDocument& document)
{
    EinvoiceOutcome outcome;
    // Works on a copy of the status, so a run that fails at any step leaves the number in
    // company_state() as it was.
    SystemStatus status = company_state().status;
    if (Result refreshed = VDXUpdate_Local_Systatus(&status, sizeof status); failed(refreshed))
        return {.result = refreshed};
    // The number is only proposed at this point. With 41 as the last one this run tries 42, and if
    // the invoice is refused 42 is tried again next time.
    outcome.progressive = status.last_e_invoice_progressive + 1;
    Company company;
    // Read before the text is made and used again for the file name, so the name and the contents
    // speak of the same company record.
    if (Result read = read_open_company(company); failed(read))
        return {.result = read};
    EinvoiceText text = company_einvoice_xml(company, document, outcome.progressive, configured_format());
    if (text.result != 0)
        return {.result = text.result, .detail = text.detail};
    FileSpec folder;
    if (Result made = output_folder(folder); made != 0)
        return {.result = made};
    outcome.folder = file_spec_path(folder);
    outcome.file_name = business::einvoice_file_name(business::get_eu_country_code(company.eu_country),
                                                     company.vat_number.view(), outcome.progressive);
    FileSpec spec = folder;
    if (failed(spec.set_name(outcome.file_name)))
        return {.result = msg::einvoice_file_not_written};
    // The file comes before the counter: a write that fails uses up no number.
    if (Result written = write_file(spec, text.xml); written != 0)
        return {.result = written};
    // A number the status could not keep would be given to the next file as well.
    status.last_e_invoice_progressive = outcome.progressive;
    if (Result kept = VDXWrite_Systatus(&status, sizeof status); failed(kept)) {
        (void)FADeleteFile(&spec);
        return {.result = kept};
    }
    // The session's copy follows only after the stored status has taken the number, so the two
    // cannot part on a failed write.
    company_state().status = status;
    keep_number_in_document(document.master.header.id, outcome.progressive);
    return outcome;
}

// Returns the number of the file made, or 0 when there is none; the user has been told the reason
// by then, so the caller need not tell it again.
int32_t create_einvoice(const EinvoiceDocument& document)
{
    EinvoiceOutcome outcome = make_einvoice_file(document);
    if (outcome.result == 0) {
        (void)OSAlert(alert_information, "E' stato generato il file \"%s\" nella cartella \"%s\".",
                      outcome.file_name, outcome.folder);
        return outcome.progressive;
    }
    // Three ways to tell a failure: a system error goes to the error report, a numbered message
    // without detail is shown as it is, and one with a detail has its text completed first.
    if (!is_numbered_message(outcome.result))
        (void)report_error(outcome.result, Tag("DFFE"), {}, 0);
    else if (outcome.detail.empty())
        (void)show_numbered_message(outcome.result);
    else {
        std::string text = numbered_message_text(outcome.result);
        // Only the first "%s" is filled, by plain replacement: the detail is never read as a
        // format, and a message without the mark is shown unchanged.
        if (size_t at = text.find("%s"); at != std::string::npos)
            text.replace(at, 2, outcome.detail);
        (void)ask_text(text, Tag("fmbt"));
    }
    return 0;
}

} // namespace velto
