/*
 * Turns register commands into printer frames, and the printer's own messages into receipt rows.
 * dispatch() sends receipt operations over the link and serves the row lists and the PLU
 * hand-over, which it shares with the worker thread. The worker takes frames from the link,
 * epson_handle_message() sorts them by their first four digits, and rows gather until a closing
 * message commits them. A PLU request holds the worker until the program answers or the driver
 * stops. Opening clears the stop flag before the worker starts; closing sets it and joins the
 * worker before the port is closed.
 */
#include "app/cashreg/epson/epson_driver.h"

#include "app/cashreg/driver_entry.h"
#include "app/cashreg/register_link.h"
#include "app/shell/company.h"
#include "database/db.h"
#include "database/results.h"
#include "database/vdx.h"
#include "records/customer_supplier.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace velto::cashreg::epson {

namespace {

constexpr std::string_view description = "Epson modd. <FP81>, <FP90II>";
constexpr char frame_type = '1';

// Exactly `decimals` decimals, cut; the digits (and a sign), right-aligned in `width`.
template <int N>
std::string fixed_field(const Decimal<N>* value, int decimals, size_t width)
{
    // A missing value is sent as zeros, so the fields behind it keep their positions.
    if (!value)
        return std::string(width, '0');
    // Only digits and the sign are kept, so the decimal point is implied by the field: 12.345 with
    // 2 decimals is cut to 12.34 and becomes "000001234" in a width of 9.
    std::string digits;
    for (char c : value->with_scale(decimals, Rounding::toward_zero).text())
        if ((c >= '0' && c <= '9') || c == '-')
            digits += c;
    if (digits.size() >= width)
        return digits.substr(digits.size() - width);
    return std::string(width - digits.size(), '0') + digits;
}

// The characters at [from, from + length) of a frame, blanks beyond its end.
std::string field(std::string_view frame, size_t from, size_t length)
{
    // The start is clamped because substr throws when it lies beyond the end. A short frame
    // therefore gives blanks, which the digit readers below take as zeros.
    std::string out(frame.substr(std::min(from, frame.size()), length));
    out.resize(length, ' ');
    return out;
}

int32_t two_digit_value(std::string_view two)
{
    // The low four bits of '0' to '9' are the digit itself, and those of a blank are 0, so "07"
    // gives 7 and " 7" does too. The view must hold at least two characters.
    return (two[0] & 0x0F) * 10 + (two[1] & 0x0F);
}

int64_t digits_value(std::string_view digits)
{
    int64_t value = 0;
    for (char c : digits)
        value = value * 10 + (c & 0x0F);
    return value;
}

// One row of the tables below: the kind a command names, the text printed for it, and the codes
// that payment_data() and discount_data() put after the amount.
struct Label
{
    int32_t kind;
    std::string_view label;
    char digit;
    std::string_view card;
};

constexpr Label payment_labels[] = {
    {1, "CONTANTI", '0', "00"}, {2, "ASSEGNI", '1', "00"}, {3, "CREDITO", '2', "00"},
    {4, "CARTA 1", '2', "01"},  {5, "CARTA 2", '2', "02"}, {6, "CARTA 3", '2', "03"},
};
constexpr Label discount_labels[] = {
    {1, "SCONTO1", '0', ""},
    {2, "SCONTO2", '0', ""},
    {3, "SCONTO3", '0', ""},
    {4, "SCONTO GLOBALE", '2', ""},
};
constexpr Label deduction_labels[] = {
    {1, "DEDUZIONE", '0', ""},
    {2, "PROMOZIONE", '0', ""},
};

// The array's size is part of the parameter type, so a table can grow without a count to keep in
// step. An unlisted kind gives null, which the callers must handle.
template <size_t N>
const Label* label_of(const Label (&labels)[N], int32_t kind)
{
    for (const Label& label : labels)
        if (label.kind == kind)
            return &label;
    return nullptr;
}

std::string label_field(const Label* label)
{
    // Without a label the field is left out altogether, not sent as 25 blanks.
    return label ? text_field(label->label, 25) : std::string();
}

// ---- The receipt commands, one frame each.

Result command(EpsonState& state, std::string_view code, std::string_view data)
{
    // The result is the link's: the length of the reply's data, 0 or more, or a negative error.
    // Callers test its sign, not whether it is 0.
    return epsonfp_send_receive(*state.link, frame_type, code, "01" + std::string(data));
}

Result print_text(EpsonState& state, std::string_view text)
{
    return command(state, "066", text_field(text, 32));
}

Result sell(EpsonState& state, const RegisterCommand& block)
{
    // The description is the one slot that must be present: a missing quantity or price is sent as
    // zeros by its field function.
    const char* text = slot_pointer<const char>(block.slot_e);
    if (!text)
        return -1;
    // A negative length means that the text ends at its NUL; otherwise slot_f counts the
    // characters, and no NUL is needed.
    std::string_view described = block.slot_f >= 0 ? std::string_view(text, size_t(block.slot_f)) : text;
    return command(state, block.slot_a == 2 ? "081" : "080",
                   sale_data(described, slot_pointer<const Quantity>(block.slot_g),
                             slot_pointer<const Amount>(block.slot_b), static_cast<int32_t>(block.slot_h)));
}

// ---- Opening.

Result give_up_open(EpsonLink& link, Result why)
{
    register_worker_stop = -1;
    (void)epsonfp_close(link);
    // The log is closed last because epsonfp_close() writes its result there.
    epson_log_close();
    return why;
}

Result open_printer(EpsonState& state, const RegisterCommand& block)
{
    EpsonLink& link = *state.link;
    // A joinable worker refuses the opening even if the port is closed: starting a second one
    // would put two threads on the same state.
    if (link.open || state.worker.thread.joinable())
        return EPSON_ERR_ALREADY_OPEN;
    // slot_a carries two values: the port letter in its first half and the open flags in its
    // second.
    state.open_flags = second_half(block.slot_a);
    (void)epson_log_open();
    state.settings = AsynSerialSettings{};
    state.settings.port_letter = static_cast<int16_t>(first_half(block.slot_a));
    state.settings.baud = 9600;
    state.settings.data_bits = 8;
    state.settings.parity = 'N';
    state.settings.stop_bits = 1;
    Result opened = epsonfp_open(link, &state.settings);
    if (failed(opened))
        return give_up_open(link, opened);
    (void)AsynSerialSetTimeouts(&link.port, link_timeout_ms, link_timeout_ms);

    // This describes the 48-byte record in plu_buffer: code 16, description 20, price 9, flag 1
    // and department 2. The offsets in PluAnswerLayout are fixed numbers and must change together
    // with these lengths.
    PluDescriptor& format = state.plu_request;
    format = PluDescriptor{};
    format.format_flags = 1;
    format.record_size = 48;
    format.key_offset = 0;
    format.key_length = 16;
    format.description_length = 20;
    format.price_length = 9;
    format.flag_length = 1;
    format.department_length = 2;
    format.extra = 5;
    format.record = state.plu_buffer;
    state.description_offset = 16;
    // Rows not yet taken stay: a receipt the printer issued outlives a reopening.
    register_worker_stop = 0;
    // The flag chooses who leads. It changes the text sent in the greeting and decides whether a
    // worker is started below.
    bool external = state.open_flags & REG_FLAG_PLU_EXTERNAL;
    // The second greeting goes out only if the first was answered, so one failure is enough to
    // give up.
    Result greeted = command(state, "088", "");
    if (succeeded(greeted))
        greeted = command(state, "062",
                          "2" + text_field(external ? "EPSON PLU ESTERNI" : "EPSON SLAVE", 40) + "01");
    // A printer that does not answer is not left open.
    if (failed(greeted))
        return give_up_open(link, greeted);
    if (!external)
        return 0;
    // Started last, when the greetings are over and the stop flag is clear: a flag left set by an
    // earlier close would end its loop at once. The worker keeps a pointer to the state, so the
    // state must outlive it.
    Result started = THStartThread(
        &state.worker, [](Param argument) { epsonfp_looper_esterni(*pointer_of<EpsonState>(argument)); },
        param_of(&state));
    return failed(started) ? give_up_open(link, started) : started;
}

Result close_printer(EpsonState& state)
{
    // Set before the join, which would otherwise wait for a loop that has no reason to end. The
    // port is closed only after the join, so the worker never loses it in the middle of an
    // exchange. Must not be called from the worker itself, which cannot join itself.
    register_worker_stop = -1;
    // The worker sees the flag within a tick, or at the end of the exchange it is in.
    if (state.worker.thread.joinable())
        state.worker.thread.join();
    Result closed = epsonfp_close(*state.link);
    epson_log_close();
    return closed;
}

Result dispatch(EpsonState& state, RegisterCommand* block)
{
    // The meaning of a slot depends on the command: the amount is in slot_b for a payment or
    // deduction, but in slot_j for a discount. The row and PLU commands send nothing themselves;
    // they only meet the worker in the shared lists.
    switch (block->command) {
    case REG_CMD_OPEN:
        return open_printer(state, *block);
    case REG_CMD_CLOSE:
        return close_printer(state);
    case REG_CMD_NEXT_ROW: {
        auto* row = slot_pointer<ReceiptRow>(block->slot_a);
        if (!row)
            return GEN_ERR_NULL_POINTER;
        return state.rows.take_first(row);
    }
    case REG_CMD_PLU_REQUEST:
        return state.plu.take(slot_pointer<PluDescriptor>(block->slot_a));
    case REG_CMD_PLU_ANSWER: {
        auto* answer = slot_pointer<PluDescriptor>(block->slot_a);
        if (!answer)
            return GEN_ERR_NULL_POINTER;
        state.plu.answer(*answer);
        return 0;
    }
    case REG_CMD_OPEN_RECEIPT:
        return command(state, "085", "");
    case REG_CMD_CLOSE_RECEIPT:
        return command(
            state, "084",
            payment_data(static_cast<int32_t>(block->slot_a), slot_pointer<const Amount>(block->slot_b)));
    case REG_CMD_SELL:
        return sell(state, *block);
    case REG_CMD_DISCOUNT:
        return command(
            state, "083",
            discount_data(static_cast<int32_t>(block->slot_a), slot_pointer<const Amount>(block->slot_j)));
    case REG_CMD_DEDUCTION:
        return command(
            state, "083",
            deduction_data(static_cast<int32_t>(block->slot_a), slot_pointer<const Amount>(block->slot_b)));
    case REG_CMD_SUBTOTAL:
        return command(state, "086", "000");
    case REG_CMD_PRINT_TEXT: {
        // A missing text prints a blank line instead of failing.
        const char* text = slot_pointer<const char>(block->slot_i);
        return print_text(state, text ? text : "");
    }
    default: // this printer keeps no PLU table and no journal of its own to read
        return 0;
    }
}

} // namespace

// ---- Fields.

std::string amount_field(const Amount* amount)
{
    // Two implied decimals in nine characters: 12.50 becomes "000001250".
    return fixed_field(amount, 2, 9);
}

std::string quantity_field(const Quantity* quantity)
{
    // Three implied decimals in seven characters: 1.5 becomes "0001500".
    return fixed_field(quantity, 3, 7);
}

std::string department_field(int32_t department)
{
    // Two characters for any number: 5 becomes "05", and a longer one keeps its first two.
    std::string text = std::to_string(department);
    if (text.size() > 2)
        return text.substr(0, 2);
    return text.size() == 1 ? "0" + text : text;
}

std::string printable(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = '.';
    return out;
}

std::string text_field(std::string_view text, size_t width)
{
    // Cut first, then padded, so the result has exactly `width` bytes for a text of any length, an
    // empty one included.
    std::string out = printable(text.substr(0, std::min(text.size(), width)));
    out.resize(width, ' ');
    return out;
}

std::string sale_data(std::string_view description, const Quantity* quantity, const Amount* price,
                      int32_t department)
{
    // 44 characters in fixed positions. "PANE", 1.5 pieces at 2.00 in department 3 gives PANE and
    // 21 blanks, then "0001500", "000000200", "03" and "1".
    return text_field(description, 25) + quantity_field(quantity) + amount_field(price) +
           department_field(department) + "1";
}

std::string payment_data(int32_t kind, const Amount* paid)
{
    // Kind 5 with 10.00 gives "CARTA 2" padded to 25, then "000001000", "2", "02" and "1". An
    // unlisted kind has no label and takes the digit '2' and card "00", the same codes as kind 3.
    const Label* label = label_of(payment_labels, kind);
    return label_field(label) + amount_field(paid) + (label ? label->digit : '2') +
           std::string(label ? label->card : "00") + "1";
}

std::string discount_data(int32_t kind, const Amount* amount)
{
    // Kind 4 with 1.50 gives "SCONTO GLOBALE" padded to 25, then "000000150", "2" and "011". Kinds
    // 1 to 3, and an unlisted one, have the digit '0'.
    const Label* label = label_of(discount_labels, kind);
    return label_field(label) + amount_field(amount) + (label ? label->digit : '0') + "011";
}

std::string deduction_data(int32_t kind, const Amount* amount)
{
    // Both deductions have the digit '0', so it is written into the constant: "0011" is the same
    // ending that discount_data() builds for kinds 1 to 3. A deduction with another digit would
    // need the table's value here.
    return label_field(label_of(deduction_labels, kind)) + amount_field(amount) + "0011";
}

PluReply EpsonFPDatiProdotto(std::string_view code, std::string_view description, std::string_view price,
                             int32_t department, bool short_form)
{
    std::string described = text_field(description.substr(0, std::min<size_t>(description.size(), 20)), 20);
    // Cutting to nine before trimming keeps the subtraction below from going under zero, which in
    // an unsigned size would ask for a huge string.
    std::string_view priced = price.substr(0, std::min<size_t>(price.size(), 9));
    while (!priced.empty() && priced.back() == ' ')
        priced.remove_suffix(1);
    while (!priced.empty() && priced.front() == ' ')
        priced.remove_prefix(1);
    // The price arrives as text padded with blanks, and the field wants leading zeros: "     1250"
    // becomes "000001250". An all-blank price becomes nine zeros.
    std::string price_text = std::string(9 - priced.size(), '0') + std::string(priced);
    // The short form leaves out the code and the department: 30 characters of data against 72 in
    // the long one.
    if (short_form)
        return {"057", described + "1" + price_text};
    return {"001", text_field(code, 40) + described + "1" + price_text + department_field(department)};
}

PluReply plu_not_found_reply()
{
    return {"002", ""};
}

Result find_customer_by_card(std::string_view card_code, std::string& name)
{
    db::Found<CustomerSupplier> customer =
        db::find<CustomerSupplier>(CustomerSupplier::by_alternative_code.number, db::key_bytes(card_code));
    // A card without a customer is an ordinary outcome and becomes 0; other database errors go
    // back to the caller. The name is written only when 1 is returned.
    if (!customer)
        return customer.error == db::no_record ? Result{0} : customer.error;
    name = customer->name.str();
    return 1;
}

// ---- The worker.

namespace {

ReceiptRow numbered_row(EpsonState& state)
{
    // Zeroed as raw bytes, so that fields a caller does not fill read as 0. The counter is raised
    // before use, which numbers the rows of a receipt from 1.
    ReceiptRow row;
    std::memset(static_cast<void*>(&row), 0, sizeof row);
    row.row_number = static_cast<int16_t>(++state.row_counter);
    return row;
}

Amount line_amount(std::string_view nine)
{
    return Amount::from_text(nine, 0, Rounding::toward_zero);
}

// Records one sold item; `kind` tells apart the three groups of messages that lead here. Positions
// count from the frame's type digit: 40 characters of text from 6, the first 16 of them taken as
// the code, quantity at 46, amount at 63 and department at 72.
void item_row(EpsonState& state, std::string_view frame, int16_t kind)
{
    ReceiptRow row = numbered_row(state);
    std::string amount = field(frame, 63, 9);
    epson_logf(*state.link, "prezzop = %s", amount.c_str());
    row.amount = line_amount(amount);
    // Copies exactly 16 characters and adds no NUL, so the code must be read by its length.
    std::memcpy(row.code, field(frame, 6, 16).data(), 16);
    std::string department = field(frame, 72, 2);
    epson_logf(*state.link, "repartop = %s", department.c_str());
    row.department = static_cast<int16_t>(two_digit_value(department));
    row.kind = kind;
    std::string quantity = field(frame, 46, 7);
    epson_logf(*state.link, "qtap = %s", quantity.c_str());
    // The digits carry three implied decimals, as in quantity_field(): "0001500" is read as 1500
    // and stands for 1.500.
    row.quantity = Quantity(digits_value(quantity), 3);
    state.rows.add(row);
    // The printer waits for the line's text before it goes on.
    (void)print_text(state, field(frame, 6, 40));
}

// Records a discount, surcharge or allowance. These rows carry only a number, a kind and an
// amount, whose position `at` differs by message; the code, quantity and department stay zero.
void variation_row(EpsonState& state, std::string_view frame, size_t at, int16_t kind, const char* log_text)
{
    ReceiptRow row = numbered_row(state);
    std::string amount = field(frame, at, 9);
    epson_logf(*state.link, "%s%s", log_text, amount.c_str());
    row.amount = line_amount(amount);
    row.kind = kind;
    state.rows.add(row);
}

// Where each closing message holds its receipt number, four digits, and its date and time, two
// digits each.
struct ClosingPositions
{
    int32_t message;
    size_t number, day, month, year, hour, minute;
};
// The three layouts are one block, shifted: 1372 has it 7 characters further on than 1245, and
// 1380 has it 9 further. In 1245 day, month, year, hour and minute stand in pairs from 17, and the
// number follows at 27.
constexpr ClosingPositions closings[] = {
    {1245, 27, 17, 19, 21, 23, 25},
    {1372, 34, 24, 26, 28, 30, 32},
    {1380, 36, 26, 28, 30, 32, 34},
};

void close_receipt(EpsonState& state, std::string_view frame, const ClosingPositions& at)
{
    // A closing without rows, as after a cancelled receipt, adds no end row and commits nothing,
    // so the program gets no empty receipt.
    if (state.rows.in_progress_count() > 0) {
        ReceiptRow end;
        std::memset(static_cast<void*>(&end), 0, sizeof end);
        end.end.register_number = static_cast<int16_t>(get_tbmf_number());
        end.end.operator_number = static_cast<int16_t>(two_digit_value(field(frame, 4, 2)));
        end.end.receipt_number = static_cast<int16_t>(digits_value(field(frame, at.number, 4)));
        // The year keeps the two digits the printer sends: "24" is stored as 24.
        end.end.year = static_cast<int16_t>(two_digit_value(field(frame, at.year, 2)));
        end.end.month = static_cast<uint8_t>(two_digit_value(field(frame, at.month, 2)));
        end.end.day = static_cast<uint8_t>(two_digit_value(field(frame, at.day, 2)));
        end.end.hour = static_cast<uint8_t>(two_digit_value(field(frame, at.hour, 2)));
        end.end.minute = static_cast<uint8_t>(two_digit_value(field(frame, at.minute, 2)));
        end.end.payment_kind = 1;
        // The end row must go in before the commit, so that the receipt is handed over together
        // with its closing data.
        state.rows.add(end);
        (void)state.rows.commit();
    }
    // Reset even when there was nothing to commit, so the next receipt starts at row 1.
    state.row_counter = 0;
}

bool stopping()
{
    return register_worker_stop.load() != 0;
}

void send_reply(EpsonState& state, const PluReply& reply)
{
    // Uses the one-way send, which waits for an acknowledgement but no reply frame. The worker has
    // no caller to report to, so a failure is only logged.
    Result sent = epsonfp_send(*state.link, frame_type, reply.command, reply.data);
    epson_logf(*state.link, "EpsonFPDatiProdotto res = %d\n", int32_t(sent));
}

// A fidelity card is answered with its customer's name; false when the code names none.
bool answer_fidelity(EpsonState& state, std::string_view frame, std::string_view code)
{
    if (code.substr(0, fidelity_prefix.size()) != fidelity_prefix)
        return false;
    std::string name;
    // No customer and a failed lookup are treated alike: the code then goes on to the program as
    // an ordinary PLU request.
    if (state.find_customer(code, name) != 1)
        return false;
    // In the short form the code and department are not sent. The printer gets the name as a
    // description, cut to 20 characters, with the price "000000001".
    send_reply(state, EpsonFPDatiProdotto("0", name, "1", 1, true));
    (void)print_text(state, "FIDELITY CARD " + std::string(frame.substr(std::min<size_t>(7, frame.size()))));
    (void)print_text(state, std::string(name));
    return true;
}

// The answer record of a PLU request as the program fills it for this driver:
// code, description, price as text, department.
struct PluAnswerLayout
{
    // The price ends at 44; the department starts at 46 because the one-byte flag lies between
    // them.
    static constexpr size_t code = 0, code_length = 16;
    static constexpr size_t description = 16, description_length = 20;
    static constexpr size_t price = 36, price_length = 9;
    static constexpr size_t department = 46, department_length = 2;
};

// Answers one PLU request. plu_buffer serves both ways: it holds the requested code until the
// program's answer overwrites it, so the fields may be read only after ask() has returned an
// answer.
void answer_plu(EpsonState& state, std::string_view frame, int32_t message)
{
    bool short_form = message == 1302 || message == 1303;
    std::memcpy(state.plu_buffer, field(frame, 7, 16).data(), 16);
    epson_logf(*state.link, "plureqp->codice_prodotto =%.16s=\n", state.plu_buffer);
    if (short_form &&
        answer_fidelity(state, frame, std::string_view(reinterpret_cast<char*>(state.plu_buffer), 16)))
        return;
    state.plu_request.record = state.plu_buffer;
    state.plu_request.request_number = message;
    // The worker waits here. The two callables let the wait end when the driver closes and let it
    // pause for a tick between checks; without the first, close_printer() could wait in its join
    // for an answer that never comes.
    int32_t answered = state.plu.ask(stopping, [&] { AsynSerialPause(&state.link->port, tick_ms); });
    if (answered == plu_pending)
        return; // closing: nobody answers now
    // A negative answer still gets a reply, so the printer learns that the product is unknown.
    if (answered < 0) {
        send_reply(state, plu_not_found_reply());
        return;
    }
    epson_logf(*state.link, "localSinglePluBuffer - %32.32s", state.plu_buffer);
    using L = PluAnswerLayout;
    auto answer = [&](size_t at, size_t length) {
        return std::string_view(reinterpret_cast<const char*>(state.plu_buffer) + at, length);
    };
    // A department left blank or zero reads as 0 and is raised to 1 in the reply below.
    int32_t department = two_digit_value(answer(L::department, L::department_length));
    send_reply(state, EpsonFPDatiProdotto(
                          answer(L::code, L::code_length), answer(L::description, L::description_length),
                          answer(L::price, L::price_length), std::max(department, 1), short_form));
}

} // namespace

void epson_handle_message(EpsonState& state, std::string_view frame)
{
    if (frame.size() < 4)
        return;
    // The type digit and the three-character command are read together as one number: type '1'
    // with command "003" is message 1003. A message not handled below is dropped; the link has
    // already acknowledged it.
    int32_t message = static_cast<int32_t>(digits_value(frame.substr(0, 4)));
    switch (message) {
    case 1003:
    case 1004:
    case 1005:
        return item_row(state, frame, 1);
    case 1009:
    case 1010:
    case 1011:
        return item_row(state, frame, 2);
    case 1015:
    case 1016:
    case 1017:
        return item_row(state, frame, 3);
    case 1221:
        return variation_row(state, frame, 55, 6, "++++ Abbuono importo = ");
    case 1222:
        return variation_row(state, frame, 59, 5, "++++ Sconto/Magg PERC importo = ");
    case 1223:
        return variation_row(state, frame, 59, 4, "++++ Sconto/Magg PERC importo = ");
    case 1224:
        return variation_row(state, frame, 15, 9, "++++ Abbuono SUBTOT importo = ");
    case 1225:
        return variation_row(state, frame, 19, 8, "++++ Sconto/Magg PERC SUBTOT importo = ");
    case 1226:
        return variation_row(state, frame, 19, 7, "++++ Sconto/Magg PERC SUBTOT importo = ");
    case 1227:
        epson_logf(*state.link, "++++ Annulla ultima riga op = %s", field(frame, 3, 2).c_str());
        // The number of the dropped row is given back: after rows 1, 2 and 3, dropping the third
        // sets the counter to 2, and the next row is 3 again. If nothing was dropped the counter
        // stays.
        if (state.rows.drop_last() && state.row_counter > 0)
            --state.row_counter;
        return;
    case 1228:
        epson_logf(*state.link, "++++ Annullo globale num = %s", field(frame, 34, 4).c_str());
        // Rows and counter are cleared together, so a closing message that follows finds nothing
        // in progress.
        state.rows.drop_receipt();
        state.row_counter = 0;
        return;
    default:
        break;
    }
    for (const ClosingPositions& closing : closings)
        if (closing.message == message)
            return close_receipt(state, frame, closing);
    // The messages in this range ask for a product; 1302 and 1303 are answered in the short form.
    if (message >= 1300 && message <= 1307)
        answer_plu(state, frame, message);
}

void epsonfp_looper_esterni(EpsonState& state)
{
    EpsonLink& link = *state.link;
    link.log.write("epsonfp_looper_esterni started");
    std::string frame;
    // The wait for input does not hold the exchange lock, so commands from another thread can use
    // the link meanwhile. The flag is tested again after the wait, so that no new frame is begun
    // once closing has started.
    while (!stopping()) {
        (void)AsynSerialWaitInput(&link.port, tick_ms);
        if (stopping())
            break;
        // Only 0 brings a new frame, already checked and acknowledged. An empty line, a damaged
        // frame and a repeated one all just start the next round.
        if (epsonfp_receive_frame(link, &frame) != 0)
            continue;
        epson_logf(*state.link, "received packet len = %d\n", int(frame.size()));
        link.log.write(frame);
        epson_handle_message(state, frame);
    }
}

int32_t epson_entry(RegisterCommand* block, int32_t)
{
    return driver_entry<EpsonState>(
        block, {description},
        [](EpsonState& state) {
            // Either sign of life calls for the full shutdown: an open port or a worker not yet
            // joined. With neither there is nothing to close.
            if (state.link->open || state.worker.thread.joinable())
                (void)close_printer(state);
        },
        dispatch);
}

} // namespace velto::cashreg::epson
