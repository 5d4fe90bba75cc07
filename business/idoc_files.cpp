/*
 * Turns program records into the fixed-width lines of two IDoc types, an accounting document and a
 * customer master. Partner settings and account pairs are parsed from text, and raw journal rows
 * are brought by variant into one common row form. The two record builders then lay these values
 * at fixed offsets in blank records, the control record first. The order of the returned vector is
 * the order of the lines, and idoc_lines adds the line ends as a last step.
 */
#include "business/idoc_files.h"

#include "business/codes.h"
#include "records/journal_row_forms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace velto::business {

// ---- Fixed records

void IdocRecord::put(size_t at, size_t width, std::string_view text)
{
    // Besides dropping a field that starts past the end, this keeps the unsigned subtraction below
    // from wrapping.
    if (at >= text_.size())
        return;
    // The width shrinks to the text and to the room left, so the record never changes length. A
    // short text leaves the rest of its field as it was: "AB" put into a blank field of 10 writes
    // two characters and eight blanks remain.
    width = std::min({width, text.size(), text_.size() - at});
    text_.replace(at, width, text.substr(0, width));
}

void IdocRecord::put_zero_filled(size_t at, size_t width, std::string_view text)
{
    // A text that is too long loses its left end, unlike in put: "12345" in a width of 3 gives
    // "345". The cut also keeps width - text.size() below from going under zero.
    if (text.size() > width)
        text = text.substr(text.size() - width);
    put(at, width, std::string(width - text.size(), '0') + std::string(text));
}

void IdocRecord::put_counter(size_t at, size_t width, int64_t value)
{
    put_zero_filled(at, width, std::to_string(value));
}

void IdocRecord::put_amount(size_t at, size_t width, const Amount& amount)
{
    std::string text = amount.text();
    // The field takes a point as decimal separator, whatever separator the amount's text uses.
    std::replace(text.begin(), text.end(), ',', '.');
    // The sign stays in front of the zeros that fill the field.
    bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.erase(0, 1);
    // The sign takes the first position and the digits fill the others: "-12,50" in a width of 6
    // gives "-12.50", and in a width of 8 "-0012.50". Zero-filling the signed text as a whole
    // would put zeros before the minus.
    if (negative && width > 0) {
        put(at, 1, "-");
        put_zero_filled(at + 1, width - 1, text);
        return;
    }
    put_zero_filled(at, width, text);
}

void IdocRecord::put_date(size_t at, DayNumber day)
{
    put(at, 8, idoc_date(day));
}

std::string IdocRecord::finished() const
{
    // Blanking works on a copy, so a half-filled record can be read and then filled further, as
    // debmas_records does with its bank record.
    std::string text = text_;
    blank_control_chars(text);
    return text;
}

std::string idoc_date(DayNumber day)
{
    // A null day still fills its eight positions, with zeros rather than blanks.
    if (day.is_null())
        return "00000000";
    CalendarDate date = day.date();
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    return text;
}

std::string idoc_time(TimeOfDay time)
{
    // Parts of a second are dropped, not rounded: 3723900 ms is 3723 seconds and gives "010203".
    uint32_t seconds = time.milliseconds() / 1000;
    char text[16];
    std::snprintf(text, sizeof text, "%02u%02u%02u", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string idoc_lines(const std::vector<std::string>& records)
{
    std::string text;
    for (const std::string& record : records)
        text += record + "\r\n";
    return text;
}

// ---- Settings and mapping

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Lines are split at the line feed alone, so the carriage return of a CR LF ending is still
    // there and goes here. The result is a view into the caller's text and lives no longer than
    // it.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

template <class Each>
void for_each_line(std::string_view text, Each each)
{
    while (!text.empty()) {
        // A last line without a line feed is still passed on, because substr with npos takes the
        // rest. A text that ends in a line feed gives no extra empty line.
        size_t end = text.find('\n');
        each(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

// A field of the mapping file: blank-filled to 10 characters.
std::string mapping_field(std::string_view text)
{
    // Parsed accounts and their partner codes both get this form, and partner_account pads its key
    // to the same 10 characters; a lookup only matches while the widths agree.
    std::string field(trimmed(text).substr(0, 10));
    field.resize(10, ' ');
    return field;
}

} // namespace

IdocPartner parse_idoc_partner(std::string_view text)
{
    IdocPartner partner;
    // Each setting name points at the member it fills, so a new setting needs its member and one
    // entry here.
    std::pair<std::string_view, std::string*> names[] = {
        {"company_code", &partner.company_code},
        {"sender_port", &partner.sender_port},
        {"sender_partner", &partner.sender_partner},
        {"receiver_port", &partner.receiver_port},
        {"receiver_partner", &partner.receiver_partner},
        {"default_customer_account", &partner.default_customer_account},
        {"revenue_account", &partner.revenue_account},
        {"vat_account", &partner.vat_account},
        {"customer_account_group", &partner.customer_account_group},
        {"default_reconciliation_account", &partner.default_reconciliation_account},
    };
    for_each_line(text, [&](std::string_view line) {
        size_t equals = line.find('=');
        if (line.starts_with('#') || equals == std::string_view::npos)
            return;
        std::string_view name = trimmed(line.substr(0, equals));
        // The value runs from the first "=" to the end of the line and may hold another "=". A
        // name given twice keeps its last value, and an empty value replaces the default with an
        // empty text.
        for (auto& [known, value] : names)
            if (known == name)
                *value = std::string(trimmed(line.substr(equals + 1)));
    });
    return partner;
}

AccountMapping AccountMapping::parse(std::string_view text)
{
    AccountMapping mapping;
    for_each_line(text, [&](std::string_view line) {
        size_t tab = line.find('\t');
        if (trimmed(line).empty())
            return;
        std::string own = mapping_field(line.substr(0, tab));
        // A line without a tab still records its account, paired with blanks. partner_account then
        // returns an empty text for it, which differs from the nullopt of an account that is not
        // listed.
        std::string partner =
            tab == std::string_view::npos ? std::string(10, ' ') : mapping_field(line.substr(tab + 1));
        mapping.pairs_.emplace(std::move(own), std::move(partner)); // a repeated account keeps its first pair
    });
    return mapping;
}

std::optional<std::string> AccountMapping::partner_account(std::string_view own) const
{
    std::string key(own.substr(0, std::min<size_t>(own.size(), 10)));
    key.resize(10, ' ');
    auto found = pairs_.find(key);
    if (found == pairs_.end())
        return std::nullopt;
    return std::string(trimmed(found->second));
}

// ---- The accounting document

namespace {

template <class Row, class Convert>
void walk_rows(std::span<const std::byte> rows, std::vector<IdocEntryRow>& out, Convert convert)
{
    // Bytes left over at the end that do not make a whole row are ignored. Each row is copied out
    // with memcpy because the byte span promises no alignment for Row.
    for (size_t at = 0; at + sizeof(Row) <= rows.size(); at += sizeof(Row)) {
        Row row;
        std::memcpy(&row, rows.data() + at, sizeof row);
        out.push_back(convert(row));
    }
}

enum class DocumentSide
{
    debit,  // invoices: the customer owes
    credit, // credit notes
};

// The document type written in the header, and the side on which the customer's line stands; the
// revenue and VAT lines take the opposite side.
struct DocumentKind
{
    std::string_view sap_type;
    DocumentSide side = DocumentSide::debit;
};

DocumentKind document_kind(std::string_view type_code)
{
    if (type_code == "03")
        return {"CB", DocumentSide::credit};
    if (type_code == "06")
        return {"CC", DocumentSide::debit};
    return {"CA", DocumentSide::debit}; // "02", and any other type
}

// Sums of one VAT code over the rows. Each total gives one E2FISEG line and one E2FISET line.
struct VatTotal
{
    std::string code;
    Amount taxable;
    Amount vat;
};

// The entries' VAT codes in the order they first appear.
std::vector<VatTotal> vat_totals(const std::vector<IdocEntryRow>& rows)
{
    std::vector<VatTotal> totals;
    for (const IdocEntryRow& row : rows) {
        auto found = std::find_if(totals.begin(), totals.end(),
                                  [&](const VatTotal& t) { return t.code == row.vat_code; });
        // Growing the vector can invalidate iterators, so found is taken afresh from insert. Rows
        // with codes A, B, A give two totals, A then B.
        if (found == totals.end())
            found = totals.insert(totals.end(), VatTotal{row.vat_code, {}, {}});
        found->taxable += row.taxable;
        found->vat += row.vat;
    }
    return totals;
}

// The account without its two separators (the 3rd and 6th characters of "08.01.002").
std::string account_without_separators(std::string_view account)
{
    std::string code;
    // The two positions are dropped whatever they hold: "08.01.002" gives "0801002".
    for (size_t i = 0; i < account.size(); ++i)
        if (i != 2 && i != 5)
            code += account[i];
    return code;
}

std::string document_number_text(std::string_view number)
{
    // The number comes padded to 10 characters; with its blanks left on, zero-filling would align
    // the blanks instead of the digits. "123       " must become "0000000123".
    return std::string(trimmed(number));
}

std::string control_record(std::string_view basic_type, std::string_view message_type,
                           const IdocPartner& partner, IdocMoment now, std::initializer_list<size_t> widths)
{
    // The widths are read in the order sender port, sender partner, receiver port, receiver
    // partner. The list must hold all four, since the iterator is not checked against its end. A
    // name longer than its width is cut.
    auto width = widths.begin();
    IdocRecord record(524);
    record.put(0, 10, "EDI_DC40_U");
    record.put(10, 3, "100");
    record.put(29, 3, "700");
    record.put(35, 1, "1");
    record.put(39, 8, basic_type);
    record.put(99, 6, message_type);
    record.put(148, *width++, partner.sender_port);
    record.put(158, 2, "LS");
    record.put(162, *width++, partner.sender_partner);
    record.put(263, *width++, partner.receiver_port);
    record.put(273, 2, "LS");
    record.put(277, *width++, partner.receiver_partner);
    std::string date = idoc_date(now.day), time = idoc_time(now.time);
    record.put(378, 8, date);
    record.put(386, 6, time);
    record.put(504, 8, date);
    record.put(512, 6, time);
    return record.finished();
}

} // namespace

Result read_idoc_entry_rows(int variant, std::span<const std::byte> rows, std::vector<IdocEntryRow>& out)
{
    // Rows are appended to out, which is not cleared first; an unknown variant returns -1 and
    // leaves it as it was. The variant must match the form the bytes were written in, because it
    // alone decides the row size.
    switch (variant) {
    case 1: // a general entry: the debit side is the amount moved
        walk_rows<GeneralEntryRow>(rows, out, [](const GeneralEntryRow& row) {
            return IdocEntryRow{row.debit_account.str(), row.debit_amount, "    ", {}};
        });
        return 0;
    case 2:
        walk_rows<VatEntryRow>(rows, out, [](const VatEntryRow& row) {
            return IdocEntryRow{row.counter_account.str(), row.taxable, std::string(row.vat_code.stored()),
                                row.vat};
        });
        return 0;
    case 3:
        walk_rows<EuEntryRow>(rows, out, [](const EuEntryRow& row) {
            return IdocEntryRow{row.counter_account.str(), row.taxable, std::string(row.vat_code.stored()),
                                row.vat};
        });
        return 0;
    // The takings go whole into the taxable amount and the VAT stays at its default, so the
    // document total does not count the VAT twice.
    case 4: // takings hold their VAT
        walk_rows<TakingsEntryRow>(rows, out, [](const TakingsEntryRow& row) {
            return IdocEntryRow{
                row.counter_account.str(), row.takings, std::string(row.vat_code.stored()), {}};
        });
        return 0;
    case 5:
        return 0; // daily takings travel without rows
    default:
        return -1;
    }
}

std::string_view vat_code_for_idoc(std::string_view vat_code)
{
    // The comparison includes the two trailing blanks, so the code must come in its stored
    // 4-character form; "20" alone gives blanks.
    return vat_code == "20  " ? "V2" : "  ";
}

std::vector<std::string> fidccp02_records(const IdocEntry& entry, const IdocDocument& document,
                                          std::string_view customer_account, const AccountMapping& mapping,
                                          const IdocPartner& partner, IdocMoment now)
{
    // The lines go out as control, header, customer and party, then, for a VAT entry, one revenue
    // line per row, one VAT line per code and one tax line per code.
    std::vector<std::string> records;
    records.push_back(control_record("FIDCCP02", "FIDCC2", partner, now, {10, 10, 10, 10}));

    DocumentKind kind = document_kind(document.type_code);
    bool debit = kind.side == DocumentSide::debit;
    Amount taxable_sum, vat_sum;
    // The customer owes taxable plus VAT over all rows. Rows of 100 + 22 and 50 + 5 give a
    // customer line of 177, against revenue lines of 150 and VAT lines of 27 in all, so the two
    // sides balance.
    for (const IdocEntryRow& row : entry.rows) {
        taxable_sum += row.taxable;
        vat_sum += row.vat;
    }
    Amount total = taxable_sum + vat_sum;
    std::string number = document_number_text(entry.document_number);

    IdocRecord header(524);
    header.put(0, 7, "E2FIKPF");
    header.put(63, 6, partner.company_code);
    header.put_zero_filled(69, 10, number);
    header.put(83, 2, kind.sap_type);
    header.put_date(85, document.date);
    header.put_date(93, document.date);
    header.put(103, 8, "00000000");
    header.put_zero_filled(143, 16, number);
    // Only this field follows the document's currency, with EUR when it is blank; the one at 233
    // is EUR in every case.
    header.put(184, 3,
               trimmed(document.currency_code).empty() ? std::string_view("EUR") : document.currency_code);
    header.put(200, 4, "RFBU");
    header.put(204, 4, "BKPF");
    header.put(233, 3, "EUR");
    records.push_back(header.finished());

    // One counter numbers the E2FISEG and E2FISET lines together, while the E2FINBU line takes no
    // number. Two rows with a single VAT code give customer 1, revenue 2 and 3, VAT 4 and tax 5.
    int counter = 1;
    IdocRecord customer(1045);
    customer.put(0, 7, "E2FISEG");
    customer.put_counter(63, 3, counter);
    // An invoice puts the customer on "S" with key "01", a credit note on "H" with "11". The lines
    // below reverse the side, so the conditions must change together.
    customer.put(93, 2, debit ? "01" : "11");
    customer.put(95, 1, "D");
    customer.put(96, 1, debit ? "S" : "H");
    customer.put_amount(107, 15, total);
    customer.put_amount(152, 15, total);
    customer.put(345, 4, "GIGR");
    customer.put(435, 1, "X");
    customer.put(448, 10, customer_account);
    records.push_back(customer.finished());

    ErpPaymentTerms terms = map_payment_to_sap_terms(document.payment_terms_code);
    IdocRecord party(558);
    party.put(0, 7, "E2FINBU");
    party.put(94, 1, "8");
    party.put(95, 6, document.customer_code);
    party.put_date(114, document.due_date);
    party.put(122, 4, terms.terms);
    party.put_amount(155, 15, total);
    // The method is a single character with no terminator after it, hence the view of length 1.
    party.put(200, 1, std::string_view(&terms.method, 1));
    party.put_zero_filled(343, 30, format_doc_number(document.number, document.suffix, 30));
    records.push_back(party.finished());

    // Entries of the other forms end here with four records, their amount standing in the customer
    // and party lines only.
    if (entry.variant != 2)
        return records;

    for (const IdocEntryRow& row : entry.rows) {
        IdocRecord item(1045);
        item.put(0, 7, "E2FISEG");
        item.put_counter(63, 3, ++counter);
        item.put(93, 2, debit ? "50" : "40");
        item.put(95, 1, "S");
        item.put(96, 1, debit ? "H" : "S");
        item.put(105, 2, vat_code_for_idoc(row.vat_code));
        item.put_amount(107, 15, row.taxable);
        item.put_amount(152, 15, row.taxable);
        item.put(345, 4, "GIGR");
        item.put(352, 10, partner.revenue_account);
        item.put(362, 1, "P");
        item.put(363, 8, account_without_separators(row.account));
        // An account missing from the mapping leaves this field blank, while one paired with
        // blanks gives ten zeros.
        if (std::optional<std::string> mapped = mapping.partner_account(row.account))
            item.put_zero_filled(448, 10, *mapped);
        records.push_back(item.finished());
    }
    // Both loops below walk the same totals, so VAT and tax lines agree in order and amounts.
    // Grouping goes by the program's own code: two codes that both travel as blanks still give
    // separate lines.
    std::vector<VatTotal> totals = vat_totals(entry.rows);
    for (const VatTotal& vat : totals) {
        IdocRecord item(1045);
        item.put(0, 7, "E2FISEG");
        item.put_counter(63, 3, ++counter);
        item.put(93, 2, debit ? "50" : "40");
        item.put(95, 1, "S");
        item.put(96, 1, debit ? "H" : "S");
        item.put(105, 2, vat_code_for_idoc(vat.code));
        item.put_amount(107, 15, vat.vat);
        item.put_amount(152, 15, vat.vat);
        item.put_amount(202, 15, vat.taxable);
        item.put_amount(217, 15, vat.taxable);
        item.put(232, 1, "A");
        item.put(233, 3, "MWS");
        item.put(345, 4, "GIGR");
        records.push_back(item.finished());
    }
    // A loop of its own keeps every E2FISEG line ahead of the first E2FISET line.
    for (const VatTotal& vat : totals) {
        IdocRecord tax(426);
        tax.put(0, 7, "E2FISET");
        tax.put_counter(63, 3, ++counter);
        tax.put(66, 2, vat_code_for_idoc(vat.code));
        tax.put(68, 10, partner.vat_account);
        tax.put(81, 1, debit ? "H" : "S");
        tax.put_amount(82, 17, vat.taxable);
        tax.put_amount(99, 17, vat.taxable);
        tax.put_amount(116, 15, vat.vat);
        tax.put_amount(131, 15, vat.vat);
        tax.put(146, 3, "MWS");
        tax.put(264, 4, "MWAI");
        tax.put(268, 8, "00000000");
        tax.put(339, 8, "00000000");
        tax.put(366, 1, "M");
        tax.put(417, 6, "000000");
        records.push_back(tax.finished());
    }
    return records;
}

// ---- The customer master

std::pair<DayNumber, DayNumber> debmas_period(DayNumber today)
{
    CalendarDate date = today.date();
    // Going back two months can cross into the year before: in February 2024 the month becomes 0,
    // then 12 of 2023, and the period runs from 1 December 2023 to 31 January 2024.
    int month = date.month - 2, year = date.year;
    if (month < 1) {
        month += 12;
        --year;
    }
    DayNumber first = DayNumber::from_date(1, month, year).value_or(DayNumber{});
    DayNumber this_month = DayNumber::from_date(1, date.month, date.year).value_or(DayNumber{});
    // The day before the first of this month is the last of the previous one, whatever its length:
    // 29 February when today is in March 2024.
    return {first, this_month.plus_days(-1)};
}

namespace {

// An ABI or CAB code as five digits: a shorter one zero-filled, a longer one cut.
std::string five_digits(std::string_view code)
{
    code = trimmed(code);
    // A long code keeps its first five characters, where put_zero_filled would keep the last;
    // "1234567" gives "12345".
    if (code.size() >= 5)
        return std::string(code.substr(0, 5));
    return std::string(5 - code.size(), '0') + std::string(code);
}

} // namespace

std::vector<std::string> debmas_records(const CustomerSupplier& customer, const std::optional<Bank>& bank,
                                        const IdocPartner& partner, IdocMoment now)
{
    // Leaving before the control record means that a code not starting with "C" adds nothing at
    // all.
    if (!is_debmas_customer(customer.code.view()))
        return {};
    std::vector<std::string> records;
    records.push_back(control_record("DEBMAS06", "DEBMAS", partner, now, {7, 6, 6, 9}));

    std::string_view country = get_eu_country_code(static_cast<int>(customer.eu_country));
    std::string_view name = customer.name.stored();
    IdocRecord master(928);
    master.put(0, 7, "E2KNA1M");
    master.put(66, 1, "8");
    master.put(67, 6, customer.code.stored());
    master.put(76, 10, "Spettabile");
    master.put(143, 7, "0000000");
    master.put(150, 5, "00000");
    master.put(163, 1, "0");
    master.put(210, 4, partner.customer_account_group);
    master.put(216, 2, country);
    // The name is split over two fields, 35 characters and the next 5. It is taken in stored form
    // because substr(35, 5) throws on a text shorter than 35.
    master.put(242, 35, name.substr(0, 35));
    master.put(277, 5, name.substr(35, 5));
    master.put(282, 35, customer.name_2.stored());
    master.put(347, 35, customer.email.stored());
    master.put(384, 35, customer.town.stored());
    master.put(474, 6, customer.postcode.stored());
    master.put(484, 2, customer.province.stored());
    master.put(499, 10, name);
    master.put(510, 1, "I");
    master.put(511, 16, customer.tax_code.stored());
    master.put(527, 11, customer.vat_number.stored());
    master.put(540, 35, customer.address.stored());
    master.put(590, 16, customer.phone.stored());
    master.put(622, 31, customer.fax.stored());
    master.put(724, 6, customer.internal_reference.stored());
    // The country goes before this second copy of the VAT number only when there is a number, so a
    // customer without one leaves both fields blank.
    if (!customer.vat_number.view().empty()) {
        master.put(730, 2, country);
        master.put(732, 12, customer.vat_number.stored());
    }
    if (customer.natural_person == YesNo::yes)
        master.put(846, 1, "X");
    master.put(926, 2, "IT");
    records.push_back(master.finished());

    ErpPaymentTerms terms = map_payment_to_sap_terms(customer.payment_terms_code.view());
    IdocRecord company(307);
    company.put(0, 7, "E2KNB1M");
    company.put(66, 6, partner.company_code);
    company.put(74, 3, "002");
    // A filled note takes the place of the partner's default reconciliation account, cut to 10
    // characters.
    company.put(79, 10,
                customer.note.view().empty() ? std::string_view(partner.default_reconciliation_account)
                                             : customer.note.stored());
    company.put(118, 1, std::string_view(&terms.method, 1));
    company.put(130, 4, terms.terms);
    records.push_back(company.finished());

    IdocRecord banking(483);
    banking.put(0, 7, "E2KNBKM");
    // Without a bank its fields stay blank, but the customer's own account and check digits are
    // still written below.
    if (bank) {
        banking.put(66, 2, bank->iban_country.stored());
        banking.put(69, 5, five_digits(bank->abi.view()));
        banking.put(74, 5, five_digits(bank->cab.view()));
        banking.put(129, 40, bank->description.stored());
        banking.put(189, 35, bank->address.stored());
        banking.put(224, 35, bank->town.stored());
    }
    banking.put(84, 18, customer.bank_account.stored());
    banking.put(102, 2, customer.iban_check_digits.stored());
    // Positions 69 to 83 hold the ABI, the CAB and five blanks, so this copy must come after both
    // are put. ABI "1234" and CAB "567" give "0123400567" and five blanks.
    std::string coordinates = banking.finished().substr(69, 15);
    banking.put(273, 15, coordinates);
    records.push_back(banking.finished());
    return records;
}

} // namespace velto::business
