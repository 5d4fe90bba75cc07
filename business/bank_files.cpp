/*
 * Writes supplier transfers and customer collections as runs of fixed-width bank records.
 * BankRecord's setters each fill one field and return the record, so that a row is built as a
 * chain. transfer_records makes a whole file in one pass, while CollectionFile keeps the bill
 * count, record count and total between calls: add is called for each bill in file order, then
 * finish makes the trailer from those counts. The records of one order or bill share its sequence
 * number.
 */
#include "business/bank_files.h"

#include <algorithm>

namespace velto::business {
namespace {

// Fills the trailer total that a file does not use: the one at 53 for transfers, whose rows carry
// "+", and the one at 68 for collections, whose rows carry "-".
constexpr std::string_view no_amounts = "000000000000000";

std::string_view trimmed(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

bool blank(std::string_view text)
{
    return trimmed(text).empty();
}

// The digits of a decimal's text, without its sign and separator.
std::string digits_of(const std::string& text)
{
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

// The last two digits of a date's or time's part.
std::string two_digits(unsigned value)
{
    // The remainder after the division drops the higher digits: 2026 gives 2 and 6.
    return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

std::string padded(std::string_view text, size_t length)
{
    std::string out(text.substr(0, std::min(text.size(), length)));
    out.resize(length, ' ');
    return out;
}

// The two name lines as one text of 80 characters.
std::string full_name(const NameAndAddress& block)
{
    return padded(block.name, 40) + padded(block.name_2, 40);
}

std::string company_tax_id(const CompanyIdentity& company)
{
    return blank(company.vat_number) ? company.tax_code : company.vat_number;
}

// One record a started block of 90 characters, at most five; a text of up to
// 90 characters takes one record of the short kind instead.
template <typename Fill>
void description_records(std::string_view text, uint64_t sequence, Fill fill, std::vector<BankRecord>& out)
{
    constexpr size_t block = 90;
    constexpr size_t longest = 450;
    std::string kept = padded(text, std::min(text.size(), longest));
    // An empty text also comes here and gives one blank record, so the description is never left
    // out.
    if (kept.size() <= block) {
        BankRecord record("50");
        // The block is filled up to 90 because a filler may split it at 45, and taking that second
        // half from a shorter text would throw.
        fill(record.number(4, 7, sequence), padded(kept, block));
        out.push_back(record);
        return;
    }
    // A text of 200 characters makes three records, from 0, 90 and 180, the last one holding 20
    // characters and 70 blanks.
    for (size_t at = 0; at < kept.size(); at += block) {
        BankRecord record("60");
        fill(record.number(4, 7, sequence), padded(std::string_view(kept).substr(at), block));
        out.push_back(record);
    }
}

void address_fields(BankRecord& record, const NameAndAddress& block)
{
    // These fields end at position 70; callers may use the rest of the record, as for the bank's
    // name at 71.
    record.text(11, 30, block.address)
        .text(41, 5, block.postcode)
        .text(46, 23, block.town)
        .text(69, 2, block.province);
}

} // namespace

BankRecord::BankRecord(std::string_view kind) : bytes_(bank_record_length, ' ')
{
    text(2, 2, kind);
}

BankRecord& BankRecord::text(size_t from, size_t length, std::string_view value)
{
    // The padded value is exactly as long as the field, so the record keeps its length. A field
    // must end within the record: one running past the end would lengthen it.
    bytes_.replace(from - 1, length, padded(value, length));
    return *this;
}

void BankRecord::digits(size_t from, size_t length, std::string_view digits)
{
    if (digits.size() > length) {
        // The lowest digits are kept, so 1234567 in five positions gives 34567. The flag is never
        // cleared, so later fields that fit do not hide the overflow.
        overflowed_ = true;
        digits = digits.substr(digits.size() - length);
    }
    std::string field(length - digits.size(), '0');
    field += digits;
    bytes_.replace(from - 1, length, field);
}

BankRecord& BankRecord::number(size_t from, size_t length, uint64_t value)
{
    digits(from, length, std::to_string(value));
    return *this;
}

BankRecord& BankRecord::five(size_t from, std::string_view code)
{
    return text(from, 5, code);
}

BankRecord& BankRecord::code(size_t from, std::string_view code)
{
    // Trailing blanks go first so that the zeros can be put on the left: "A12" followed by blanks
    // gives 00A12. Cutting to five means that a long code does not raise the overflow flag.
    std::string_view kept = trimmed(code);
    digits(from, 5, kept.substr(0, std::min<size_t>(kept.size(), 5)));
    return *this;
}

BankRecord& BankRecord::cents(size_t from, size_t length, const Amount& amount)
{
    // The scale is fixed before the separator is dropped: 12.5 becomes 12.50, then 1250. Without
    // that step it would read as 125 cents.
    digits(from, length, digits_of(amount.with_scale(2, Rounding::half_up).text()));
    return *this;
}

BankRecord& BankRecord::whole(size_t from, size_t length, const Amount& amount)
{
    digits(from, length, digits_of(amount.with_scale(0, Rounding::toward_zero).text()));
    return *this;
}

BankRecord& BankRecord::date(size_t from, DayNumber day)
{
    if (day.is_null())
        return text(from, 6, "000000");
    CalendarDate d = day.date();
    return text(from, 6, two_digits(d.day) + two_digits(d.month) + two_digits(d.year));
}

BankRecord& BankRecord::time(size_t from, TimeOfDay time)
{
    return text(from, 6, two_digits(time.hours()) + two_digits(time.minutes()) + two_digits(time.seconds()));
}

std::string_view BankRecord::field(size_t from, size_t length) const
{
    // The view points into this record's bytes, so it must not outlive the record.
    return std::string_view(bytes_).substr(from - 1, length);
}

bool BankBranch::complete() const
{
    return !blank(abi) && !blank(cab);
}

const NameAndAddress& BankParty::chosen_address() const
{
    // The name alone decides, and the block is taken whole: a mailing address without a name is
    // ignored, and fields of the two blocks are never mixed.
    return blank(mailing.name) ? main : mailing;
}

// --- Credit transfers ---

namespace {

void coordinates(BankRecord& record, const BankBranch& bank, const AccountCoordinates& account)
{
    // One layout serves both the ordering and the beneficiary account. The account field takes the
    // first 12 characters only.
    record.text(11, 2, bank.country)
        .text(13, 2, account.check_digits)
        .text(15, 1, account.cin)
        .five(16, bank.abi)
        .five(21, bank.cab)
        .text(26, 12, account.account);
}

void transfer_order_records(const TransferFile& file, const TransferOrder& order, uint64_t sequence,
                            std::vector<BankRecord>& out)
{
    // The supplier must be present; transfer_records skips orders without one before calling.
    const BankParty& supplier = *order.supplier;
    const CompanyAccount& own = file.account;

    BankRecord row("10");
    row.number(4, 7, sequence)
        .date(17, file.execution)
        .date(23, file.value)
        .text(29, 5, "48000")
        .cents(34, 13, order.amount)
        .text(47, 1, "+")
        .five(48, own.bank.abi)
        .five(53, own.bank.cab)
        .text(58, 12, own.account.account)
        .five(70, order.supplier_bank.abi)
        .five(75, order.supplier_bank.cab)
        .text(80, 12, supplier.account.account)
        .code(92, own.sia)
        .text(97, 1, "4")
        .text(98, 6, supplier.code)
        .text(114, 1, "1")
        .text(120, 1, "E");
    out.push_back(row);

    BankRecord ordering("16");
    coordinates(ordering.number(4, 7, sequence), own.bank, own.account);
    out.push_back(ordering);
    BankRecord beneficiary("17");
    coordinates(beneficiary.number(4, 7, sequence), order.supplier_bank, supplier.account);
    out.push_back(beneficiary);

    const CompanyIdentity& company = file.company;
    BankRecord orderer("20");
    orderer.number(4, 7, sequence)
        .text(11, 30, company.name)
        .text(41, 30, company.address)
        .text(71, 30, company.town);
    // The field's width follows the identifier: 16 positions for a tax code, 12 for a VAT number.
    if (blank(company.vat_number))
        orderer.text(101, 16, company.tax_code);
    else
        orderer.text(101, 12, company.vat_number);
    out.push_back(orderer);

    // The name and address records both draw on this one block, so they describe the same
    // addressee.
    const NameAndAddress& block = supplier.chosen_address();
    BankRecord name("30");
    name.number(4, 7, sequence).text(11, 80, full_name(block)).text(101, 16, supplier.tax_code);
    out.push_back(name);
    BankRecord address("40");
    address_fields(address.number(4, 7, sequence), block);
    address.text(71, 40, order.supplier_bank.name);
    out.push_back(address);

    // Writes the block as one run from 11 to 100.
    auto thirds = [](BankRecord& record, std::string_view block) { record.text(11, 90, block); };
    description_records(order.description, sequence, thirds, out);

    BankRecord closing("70");
    closing.number(4, 7, sequence).text(111, 1, supplier.account.cin);
    out.push_back(closing);
}

} // namespace

std::vector<BankRecord> transfer_records(const TransferFile& file)
{
    std::vector<BankRecord> out;
    if (file.orders.empty())
        return out;
    const CompanyAccount& own = file.account;
    BankRecord header("PC");
    header.code(4, own.sia)
        .five(9, own.bank.abi)
        .date(14, file.made.day)
        .time(20, file.made.time)
        .text(114, 1, "E");
    out.push_back(header);

    Amount total(0, 2);
    uint64_t sequence = 0;
    for (const TransferOrder& order : file.orders) {
        // Counted before the supplier is checked, so a skipped order leaves a gap: of three orders
        // with the second skipped, the records carry 1 and 3, and the trailer still counts 3.
        ++sequence;
        if (!order.supplier)
            continue;
        transfer_order_records(file, order, sequence, out);
        // Rounded one by one, as in the rows, so that the trailer matches their sum: two amounts
        // of 0.005 count as 0.02, where rounding their sum would give 0.01.
        total += order.amount.with_scale(2, Rounding::half_up);
    }

    // The record count adds one for the trailer itself, which is not yet in the list.
    BankRecord trailer("EF");
    trailer.code(4, own.sia)
        .five(9, own.bank.abi)
        .date(14, file.made.day)
        .time(20, file.made.time)
        .number(46, 7, file.orders.size())
        .text(53, 15, no_amounts)
        .cents(68, 15, total)
        .number(83, 7, out.size() + 1)
        .text(114, 1, "E");
    out.push_back(trailer);
    return out;
}

// --- Collections ---

std::string bill_reference_text(const BillReference& reference)
{
    std::string text(trimmed(reference.number));
    text += '-';
    if (reference.date.is_null())
        return text + "00/00/00";
    CalendarDate d = reference.date.date();
    return text + two_digits(d.day) + '/' + two_digits(d.month) + '/' + two_digits(d.year);
}

// The total's scale comes from in_cents, which reads the kind and the currency flag. Both members
// are declared before the total and so are set by then; moving the total above them would break
// this.
CollectionFile::CollectionFile(CollectionKind kind, bool euro, CompanyIdentity company,
                               CompanyAccount account, DateTime made)
    : kind_(kind), euro_(euro), company_(std::move(company)), account_(std::move(account)), made_(made),
      total_(0, in_cents() ? 2 : 0)
{}

bool CollectionFile::in_cents() const
{
    // Direct debits are in cents whatever the flag says, and older receipts never are; the flag
    // decides for current receipts alone.
    return kind_ == CollectionKind::direct_debits || (kind_ == CollectionKind::receipts && euro_);
}

Amount CollectionFile::amount_of(const AmountPair& amount) const
{
    // The rows and the running total both take their amounts from here, so they share one currency
    // and one rounding.
    return in_cents() ? amount.euro.with_scale(2, Rounding::half_up)
                      : amount.lire.with_scale(0, Rounding::toward_zero);
}

BankRecord CollectionFile::header() const
{
    const char* kind = kind_ == CollectionKind::receipts         ? "IB"
                       : kind_ == CollectionKind::older_receipts ? "RB"
                                                                 : "IR";
    BankRecord header(kind);
    header.code(4, account_.sia).five(9, account_.bank.abi).date(14, made_.day);
    // The older layout's header stops at the date, with no time and no currency letter.
    if (kind_ == CollectionKind::older_receipts)
        return header;
    header.time(20, made_.time).text(114, 1, euro_ || kind_ == CollectionKind::direct_debits ? "E" : "I");
    return header;
}

BankRecord CollectionFile::receipt_row(const CollectionBill& bill) const
{
    bool current = kind_ == CollectionKind::receipts;
    BankRecord row("14");
    // The bill count is raised before the row is built, so the first bill has number 1. The
    // customer's bank is read without a check here because add has already refused bills that lack
    // it.
    row.number(4, 7, bills_)
        .date(23, bill.due)
        .text(29, 5, "30000")
        .text(47, 1, "-")
        .five(48, account_.bank.abi)
        .five(53, account_.bank.cab)
        .five(70, bill.customer_bank->abi)
        .five(75, bill.customer_bank->cab)
        .code(92, account_.sia)
        .text(97, 1, "4")
        .text(98, 6, bill.customer_code);
    // The field's unit follows the file: 25.82 euro is written as 2582, while 50000 lire stay
    // 50000.
    if (in_cents())
        row.cents(34, 13, amount_of(bill.amount));
    else
        row.whole(34, 13, amount_of(bill.amount));
    // The company's account number and the currency letter belong to the current layout only.
    if (current)
        row.text(58, 12, account_.account.account).text(120, 1, euro_ ? "E" : "I");
    return row;
}

BankRecord CollectionFile::debit_row(const CollectionBill& bill) const
{
    BankRecord row("10");
    // The due date is written in both date fields. Unlike a receipt, the row also carries the
    // customer's account number, and its amount needs no choice of unit as debits are in cents.
    row.number(4, 7, bills_)
        .date(11, bill.due)
        .date(23, bill.due)
        .text(29, 5, "50000")
        .cents(34, 13, amount_of(bill.amount))
        .text(47, 1, "-")
        .five(48, account_.bank.abi)
        .five(53, account_.bank.cab)
        .text(58, 12, account_.account.account)
        .five(70, bill.customer_bank->abi)
        .five(75, bill.customer_bank->cab)
        .text(80, 12, bill.customer.account.account)
        .code(92, account_.sia)
        .text(97, 1, "4")
        .text(98, 6, bill.customer_code)
        .text(120, 1, "E");
    return row;
}

void CollectionFile::add_receipt(const CollectionBill& bill, std::vector<BankRecord>& out) const
{
    bool current = kind_ == CollectionKind::receipts;
    const BankParty& customer = bill.customer;
    const uint64_t sequence = bills_;
    out.push_back(receipt_row(bill));

    BankRecord creditor("20");
    out.push_back(creditor.number(4, 7, sequence).text(11, 40, company_.name));

    BankRecord debtor("30");
    debtor.number(4, 7, sequence).text(11, 60, full_name(customer.chosen_address()));
    // A VAT number of a single character counts as missing, and the tax code is used in its place.
    if (trimmed(customer.vat_number).size() < 2)
        debtor.text(71, 16, customer.tax_code);
    else
        debtor.text(71, 12, customer.vat_number);
    out.push_back(debtor);

    BankRecord address("40");
    // The older layout takes the main address even when the name above came from the mailing
    // block.
    address_fields(address.number(4, 7, sequence), current ? customer.chosen_address() : customer.main);
    out.push_back(address.text(71, 40, bill.customer_bank->name));

    // Gives nothing for an index past the end or a blank number, so the callers need not check how
    // many references the bill has.
    auto reference = [&bill](size_t index) -> std::optional<std::string> {
        if (index >= bill.references.size() || blank(bill.references[index].number))
            return std::nullopt;
        return bill_reference_text(bill.references[index]);
    };
    BankRecord references("50");
    references.number(4, 7, sequence);
    // A description takes the place of the first two references, and only the first of them is
    // then written, in the second field.
    if (current && !blank(bill.description)) {
        references.text(11, 40, bill.description).text(51, 50, reference(0).value_or(""));
    } else {
        std::string first = reference(0).value_or("");
        // Two full references fit exactly: a number of 10 characters, the dash and a date of 8
        // make 19, and 19 + 2 + 19 is the field's 40.
        if (auto second = reference(1))
            first += "  " + *second;
        references.text(11, 40, first).text(51, 50, reference(2).value_or(""));
    }
    std::string tax_id = company_tax_id(company_);
    // The width tests the same field as company_tax_id, so it matches whichever identifier that
    // returned.
    references.text(101, blank(company_.vat_number) ? 16 : 12, tax_id);
    out.push_back(references);

    BankRecord again("51");
    out.push_back(again.number(4, 7, sequence).number(11, 10, sequence).text(21, 20, company_.name));
    BankRecord closing("70");
    out.push_back(closing.number(4, 7, sequence));
}

void CollectionFile::add_debit(const CollectionBill& bill, std::vector<BankRecord>& out) const
{
    const BankParty& customer = bill.customer;
    const uint64_t sequence = bills_;
    out.push_back(debit_row(bill));

    BankRecord creditor("20");
    out.push_back(creditor.number(4, 7, sequence).text(11, 40, company_.name));
    BankRecord debtor("30");
    out.push_back(debtor.number(4, 7, sequence).text(11, 80, full_name(customer.chosen_address())));
    BankRecord address("40");
    address_fields(address.number(4, 7, sequence), customer.chosen_address());
    out.push_back(address);

    std::string text;
    for (const BillReference& reference : bill.references)
        if (!blank(reference.number))
            text += bill_reference_text(reference) + ' ';
    // The blank after the last reference must go before the length is judged: a text of exactly 90
    // characters would otherwise count as 91 and take two long records instead of one short one.
    text = std::string(trimmed(text));
    auto halves = [](BankRecord& record, std::string_view block) {
        // The second half starts at 45, which relies on description_records passing blocks of 90.
        record.text(11, 45, block.substr(0, 45)).text(56, 45, block.substr(45));
    };
    description_records(text, sequence, halves, out);

    BankRecord closing("70");
    out.push_back(closing.number(4, 7, sequence).text(111, 1, customer.account.cin));
}

BankDataError CollectionFile::add(const CollectionBill& bill, std::vector<BankRecord>& out)
{
    // Both banks are checked before anything is written or counted, so a refused bill leaves the
    // file as it was and uses up no number.
    if (!account_.bank.complete())
        return BankDataError::company_bank;
    if (!bill.customer_bank || !bill.customer_bank->complete())
        return BankDataError::customer_bank;
    if (bills_ == 0) {
        out.push_back(header());
        ++records_;
    }
    // Raised before the records are built, since they take their sequence number from it.
    ++bills_;
    size_t before = out.size();
    if (kind_ == CollectionKind::direct_debits)
        add_debit(bill, out);
    else
        add_receipt(bill, out);
    // Counted by difference, because a debit's description can take several records and the
    // caller's list may already hold others.
    records_ += static_cast<int>(out.size() - before);
    total_ += amount_of(bill.amount);
    return BankDataError::none;
}

std::vector<BankRecord> CollectionFile::finish() const
{
    // Without bills there was no header either, so the file stays empty.
    if (bills_ == 0)
        return {};
    // Here direct debits count as current too, while the receipt methods use the name for current
    // receipts alone.
    bool current = kind_ != CollectionKind::older_receipts;
    BankRecord trailer("EF");
    trailer.code(4, account_.sia)
        .five(9, account_.bank.abi)
        .date(14, made_.day)
        .number(46, 7, bills_)
        .text(68, 15, no_amounts)
        .number(83, 7, records_ + 1);
    if (current)
        trailer.time(20, made_.time);
    if (in_cents())
        trailer.cents(53, 15, total_);
    else
        trailer.whole(53, 15, total_);
    if (kind_ == CollectionKind::receipts)
        trailer.text(114, 1, euro_ ? "E" : "I");
    else if (kind_ == CollectionKind::direct_debits)
        trailer.text(114, 1, "E");
    // Only the trailer is returned, for the caller to append; nothing changes in the object, so a
    // second call gives the same record.
    return {trailer};
}

} // namespace velto::business
