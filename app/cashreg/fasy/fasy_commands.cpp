// Slave mode: receipt operations as the register's key commands, each handed
// to the worker and sent as the answer to the register's next idle poll.

#include "app/cashreg/fasy/fasy_driver.h"
#include "app/cashreg/register_link.h"

#include <algorithm>

namespace velto::cashreg::fasy {

namespace {

constexpr std::string_view payment_letters = "KLMNOP";
// "*S", "EC$" and "$C" around a description in one command.
constexpr size_t description_room = max_payload - 7;

std::string number_text(const Amount& amount)
{
    return amount.text();
}

// Builds an operation's command: its pieces go in one after another, and the
// command is sent and the text restarted whatever the outcome.
class Command
{
public:
    explicit Command(FasyState& state) : state_(state) {}
    ~Command() { fasy_command_start(state_, 'S'); }
    Command& operator<<(std::string_view piece)
    {
        if (result_ == 0)
            result_ = fasy_command_append(state_, piece);
        return *this;
    }
    Result send()
    {
        if (result_ == 0)
            result_ = fasy_command_flush(state_);
        return result_;
    }

private:
    FasyState& state_;
    Result result_ = 0;
};

} // namespace

void fasy_command_start(FasyState& state, char letter)
{
    state.command_text.assign(1, '*');
    state.command_text += letter;
}

Result fasy_command_append(FasyState& state, std::string_view text)
{
    if (state.command_text.size() + text.size() > static_cast<size_t>(max_payload)) {
        TRY(fasy_command_flush(state));
        fasy_command_start(state, 'S');
    }
    if (state.command_text.size() + text.size() > static_cast<size_t>(max_payload))
        return FASY_ERR_NO_PACKET;
    state.command_text += text;
    return 0;
}

Result fasy_command_flush(FasyState& state)
{
    if (state.command_text.size() < 3)
        return 0;
    if (state.command_text.size() > static_cast<size_t>(max_payload))
        return FASY_ERR_NO_PACKET;
    TRY(fasy_execute_slave_command(state, state.command_text));
    state.command_text.clear();
    return 0;
}

Result fasy_queue_slave_command(FasyState& state, std::string_view text)
{
    std::lock_guard guard(state.lock);
    if (state.pending_count.load() > 0) {
        state.link.log.write("fasy_queue_slave_command aborted!");
        return FASY_ERR_NO_PACKET;
    }
    state.pending_command = text;
    state.pending_count = 1;
    return 0;
}

// A command not taken in time is withdrawn, so that a sale reported as failed
// is never rung up later; one the worker took meanwhile has gone out.
Result fasy_execute_slave_command(FasyState& state, std::string_view text)
{
    TRY(fasy_queue_slave_command(state, text));
    for (int32_t tick = 0; tick < slave_command_ticks; ++tick) {
        if (state.pending_count.load() == 0)
            return 0;
        AsynSerialPause(&state.link.port, tick_ms);
        state.link.log.write("waiting in fasy_execute_slave_command");
    }
    std::lock_guard guard(state.lock);
    if (state.pending_count.load() == 0)
        return 0;
    state.pending_command.clear();
    state.pending_count = 0;
    state.link.log.write("err = FASY_ERR_TIMEOUT_IN_CMD");
    return FASY_ERR_TIMEOUT_IN_CMD;
}

Result fasy_open_receipt(FasyState& state)
{
    fasy_command_start(state, 'S');
    Command command(state);
    command << (state.options.quantity_as_text ? "n" : "i");
    return command.send();
}

Result fasy_close_receipt(FasyState& state, const Amount* amount, int32_t payment_kind)
{
    Command command(state);
    command << "Q";
    if (amount)
        command << number_text(*amount);
    if (payment_kind >= 1 && payment_kind <= 6)
        command << payment_letters.substr(static_cast<size_t>(payment_kind - 1), 1);
    return command.send();
}

Result fasy_sell(FasyState& state, const char* description, const Quantity& quantity, const Amount& price,
                 int32_t department, int32_t kind)
{
    if (!description)
        return FASY_ERR_NO_PACKET;
    bool single = quantity == Quantity(1, 0);
    Amount charged = price;
    if (state.options.quantity_as_text) {
        // The quantity goes on a line of its own and the sale charges the line amount.
        TRY(fasy_command_flush(state));
        fasy_command_start(state, 'T');
        {
            Command line(state);
            line << "S... " << quantity.text() << " x " << number_text(price);
            TRY(line.send());
        }
        charged = multiply(price, quantity, 2, Rounding::half_up);
        single = true;
    }
    std::string_view text(description);
    // Cut to what one command holds, so that the text field is never split over two.
    std::string printable = fasy_printable(text.substr(0, description_room), true);
    Command command(state);
    command << (kind == 2 ? "EC$" : "C$") << printable << "$C";
    if (!single)
        command << quantity.text() << "A";
    command << number_text(charged) << "@" << std::to_string(department) << "B";
    return command.send();
}

Result fasy_discount(FasyState& state, const Percent& percentage, int32_t kind)
{
    std::string text = percentage.text();
    Command command(state);
    command << std::string_view(text).substr(0, text.find(','));
    switch (kind) {
    case 1:
    case 4:
        command << "H";
        break;
    case 2:
        command << "I";
        break;
    case 3:
        command << "J";
        break;
    default:
        break;
    }
    return command.send();
}

Result fasy_deduction(FasyState& state, const Amount& amount, int32_t kind)
{
    Command command(state);
    command << number_text(amount);
    if (kind == 1 || kind == 2)
        command << "I";
    return command.send();
}

Result fasy_subtotal(FasyState& state, int32_t kind)
{
    Command command(state);
    if (kind == 1 || kind == 2)
        command << "Q";
    return command.send();
}

Result fasy_print_text(FasyState& state, const char* text)
{
    if (!text)
        return GEN_ERR_NULL_POINTER;
    TRY(fasy_command_flush(state));
    fasy_command_start(state, 'T');
    Command command(state);
    command << " " << fasy_printable(std::string_view(text).substr(0, 27));
    return command.send();
}

} // namespace velto::cashreg::fasy
