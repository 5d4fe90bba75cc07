// The register's electronic journal, record by record, into receipt rows.

#include "app/cashreg/fasy/fasy_driver.h"
#include "app/shell/company.h"

#include <algorithm>
#include <cstring>

namespace velto::cashreg::fasy {

namespace {

// A record padded with blanks, so that every field lies within it.
class Record
{
public:
    explicit Record(std::string_view text) : text_(text)
    {
        // Only ever lengthens: a record over 64 characters stays whole. The furthest field read
        // below ends at 30, so neither substr nor at() can run past the text.
        text_.resize(std::max<size_t>(text_.size(), 64), ' ');
    }
    std::string_view field(size_t at, size_t length) const
    {
        return std::string_view(text_).substr(at, length);
    }
    char at(size_t position) const { return text_[position]; }
    bool is(std::string_view kind) const { return text_.starts_with(kind); }

private:
    std::string text_;
};

// Text of nothing but blanks gives an empty view, which amount_of and quantity_of take as zero
// instead of handing it to from_text.
std::string_view without_leading_blanks(std::string_view text)
{
    size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

Amount amount_of(std::string_view text)
{
    text = without_leading_blanks(text);
    return text.empty() ? Amount(0, 0) : Amount::from_text(text, 0, Rounding::toward_zero);
}

// The register counts quantities in thousandths.
Quantity quantity_of(std::string_view text)
{
    text = without_leading_blanks(text);
    if (text.empty())
        return Quantity(0, 3);
    // Read with three decimals and then divided by 1000: "1500" becomes 1500.000 and then 1.500.
    Quantity thousandths = Quantity::from_text(text, 3, Rounding::toward_zero);
    return divide(thousandths, Quantity(1000, 0), 3, Rounding::toward_zero);
}

// Two characters as tens and units, each by its low four bits: a blank counts as 0.
uint8_t two_digits(std::string_view text)
{
    // '2' is 0x32 and '5' is 0x35, so "25" gives 2 * 10 + 5, and " 7" gives 7. The text must hold
    // two characters, which a Record field does.
    return static_cast<uint8_t>((text[0] & 0x0F) * 10 + (text[1] & 0x0F));
}

int16_t sale_kind(char c)
{
    switch (c) {
    case ' ':
        return 1;
    case 'R':
        return 2;
    case '+':
    case 'S':
        return 3;
    default:
        return 0;
    }
}

void add_row(FasyState& state, const ReceiptRow& row)
{
    state.rows.add(row);
}

ReceiptRow numbered_row(FasyState& state)
{
    ReceiptRow row;
    // Incremented before use, so the first row after open_receipt resets the counter is number 1.
    // Items and variations share the one sequence.
    row.row_number = ++state.row_counter;
    return row;
}

void add_item(FasyState& state, std::string_view code, char kind, char department, std::string_view price,
              std::string_view quantity)
{
    ReceiptRow row = numbered_row(state);
    // The code is left-aligned over blanks: leading blanks go, a code longer than the field is
    // cut, and an empty one leaves the field blank.
    std::memset(row.code, ' ', sizeof row.code);
    code = without_leading_blanks(code);
    std::memcpy(row.code, code.data(), std::min(code.size(), sizeof row.code));
    // Letters count from 'A' as 1: 'C' is 67, less 64 gives department 3. The cast through
    // unsigned char keeps bytes above 127 from turning negative.
    row.department = static_cast<int16_t>(static_cast<unsigned char>(department) - 64);
    row.kind = sale_kind(kind);
    // Set before the amount, which is multiplied from it: a price of 250 and a quantity of 1.500
    // give a line amount of 375.
    row.quantity = quantity_of(quantity);
    // The register sends the unit price; the row holds the line amount.
    row.amount = multiply(amount_of(price), row.quantity, 0, Rounding::half_up);
    add_row(state, row);
}

void add_variation(FasyState& state, char type, std::string_view amount)
{
    ReceiptRow row = numbered_row(state);
    row.amount = amount_of(amount);
    // The row keeps the size and the kind keeps the direction: "-500" with a blank type is stored
    // as 500 with kind 6, "500" as kind 5. A type that is neither blank nor 'T' leaves the kind a
    // new row starts with.
    bool reduction = row.amount.sign() < 0;
    if (reduction)
        row.amount = -row.amount;
    if (type == ' ')
        row.kind = reduction ? 6 : 5;
    else if (type == 'T')
        row.kind = reduction ? 9 : 8;
    add_row(state, row);
}

void open_receipt(FasyState& state, const Record& record)
{
    ReceiptRow row;
    ReceiptEndFields& end = row.end;
    end.register_number = static_cast<int16_t>(get_tbmf_number());
    std::string_view number = without_leading_blanks(record.field(17, 4));
    int16_t receipt = 0;
    for (char c : number)
        if (c >= '0' && c <= '9')
            receipt = static_cast<int16_t>(receipt * 10 + (c - '0'));
    end.receipt_number = receipt;
    end.operator_number = static_cast<int16_t>(record.at(16) - '1');
    end.day = two_digits(record.field(2, 2));
    end.month = two_digits(record.field(5, 2));
    end.year = two_digits(record.field(8, 2));
    end.hour = two_digits(record.field(11, 2));
    end.minute = two_digits(record.field(14, 2));
    end.payment_kind = 1;
    state.end_row = row;
    state.row_counter = 0;
    state.receipt_open = true;
}

void void_receipt(FasyState& state)
{
    state.rows.drop_receipt();
}

} // namespace

void fasy_commit_receipt(FasyState& state)
{
    (void)state.rows.commit();
}

void fasy_journal_record(FasyState& state, std::string_view payload)
{
    DriverLog& log = state.link.log;
    // Both offsets are clamped to the payload's size because substr throws when it starts past the
    // end. A payload that is too short gives a record of blanks, which ends in the last branch.
    std::string_view number = payload.substr(std::min(payload.size(), record_number_at), 4);
    const Record record(payload.substr(std::min(payload.size(), record_at)));
    // Copies, because %s needs a terminating zero that a view lacks; each temporary lives until
    // its log call returns.
    auto field = [&](size_t at, size_t length) { return std::string(record.field(at, length)); };

    if (record.is("CI")) {
        open_receipt(state, record);
        log.line("---> Apertura data = %s ora = %s operatore = [%c] numero = %s", field(2, 8).c_str(),
                 field(11, 5).c_str(), record.at(16), field(17, 4).c_str());
    } else if (record.is("V")) {
        add_item(state, record.field(2, 13), record.at(1), record.at(15), record.field(16, 7),
                 record.field(23, 5));
        log.line("**** Vendita plu = %s rep = [%c] prezzo = %s qta = %s", field(2, 13).c_str(), record.at(15),
                 field(16, 7).c_str(), field(23, 5).c_str());
    } else if (record.is("CA")) {
        // A two-line sale sends its code first; it waits in the state until the E record brings
        // department, price and quantity.
        std::memcpy(state.two_line_code, record.field(2, 16).data(), sizeof state.two_line_code);
        state.two_line = true;
        log.line("**** Vendita (DUE RIGHE) start = %s", field(2, 16).c_str());
    } else if (record.is("E")) {
        // An E record with no CA before it is added with a blank code. Clearing the flag
        // afterwards makes each stored code serve one sale.
        std::string_view code = state.two_line
                                    ? std::string_view(state.two_line_code, sizeof state.two_line_code)
                                    : std::string_view{};
        add_item(state, code, record.at(1), record.at(2), record.field(3, 10), record.field(13, 7));
        state.two_line = false;
        log.line("**** Vendita (DUE RIGHE) end - rep = [%c] prezzo = %s qta = %s", record.at(2),
                 field(3, 10).c_str(), field(13, 7).c_str());
    } else if (record.is("S")) {
        add_variation(state, record.at(1), record.field(7, 10));
        log.line("++++ Variazione tipo = [%c/%c] perc = %s Importo = %s", record.at(1), record.at(2),
                 field(3, 4).c_str(), field(7, 10).c_str());
    } else if (record.is("CT")) {
        log.line("++++ Totale = %s", field(2, 10).c_str());
    } else if (record.is("CP")) {
        log.line("++++ Pagamento tipo = [%c] Importo = %s", record.at(2), field(3, 10).c_str());
    } else if (record.is("CF")) {
        // The closing row goes in last and the commit follows it. With no receipt open, as after a
        // CV record, nothing is added and the record is only logged.
        if (state.receipt_open) {
            add_row(state, state.end_row);
            state.receipt_open = false;
            fasy_commit_receipt(state);
        }
        log.line("<--- Chiusura data = %s ora = %s numero = %s", field(2, 8).c_str(), field(11, 5).c_str(),
                 field(16, 4).c_str());
    } else if (record.is("CV")) {
        void_receipt(state);
        state.receipt_open = false;
        log.line("++++ Ticket Void num = %s", field(16, 4).c_str());
    } else if (record.is("CR")) {
        log.line("++++ Cambio valuta Importo = %s", field(3, 10).c_str());
    } else if (record.is("NS")) {
        log.line("++++ Not Adding importo = %s", field(2, 15).c_str());
    } else if (record.is("AI") || record.is("AP") || record.is("AF")) {
        log.write("++++ Operazione ausiliaria");
    } else if (record.is("F")) {
        log.write("++++ Funzione mista");
    } else {
        log.line("UNMANAGED RECORD nr %s ---> %s", std::string(number).c_str(), field(0, 30).c_str());
    }
}

} // namespace velto::cashreg::fasy
