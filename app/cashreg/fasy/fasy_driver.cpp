/*
 * Opens the port to the register, agrees on a mode with it and then leaves the line to a worker
 * thread, while the GUI side's command blocks come in through fasy_entry and dispatch. In external
 * mode PLU requests pass between the two sides in plu_request and plu_buffer, with the state field
 * saying whose turn it is, and finished receipt rows are taken from state.rows. In slave mode the
 * GUI side leaves one command in pending_command, under the lock, for the worker to send. The mode
 * exchange comes before the worker starts because both read the same port, and a close joins the
 * worker before it closes that port.
 */
#include "app/cashreg/fasy/fasy_driver.h"

#include "app/cashreg/driver_entry.h"
#include "app/cashreg/register_link.h"
#include "app/shell/settings.h"

#include <algorithm>
#include <cstring>

namespace velto::cashreg::fasy {

namespace {

constexpr std::string_view description = "Fasy modd. <Libeccio>, <Scirocco>";
// The configuration's register option: quantities on a text line, and receipts opened with "n".
constexpr uint32_t fasy_option_flag = 0x40;

// The state field is a plain integer that both threads use, so once a worker runs the changes of
// hands go through this atomic view. fasy_open writes the field directly because no worker is
// running then.
std::atomic_ref<int32_t> plu_state(FasyState& state)
{
    return std::atomic_ref<int32_t>(state.plu_request.state);
}

// Describes the record both sides share: 16 bytes of code, 18 of description, 10 of price, 1 of
// flag and 2 of department make the 47 of PluAnswerLayout::size. A change to the layout has to
// reach these lengths and fasy_plu_answer together.
void fill_plu_format(PluDescriptor& format)
{
    format.format_flags = 1;
    format.record_size = PluAnswerLayout::size;
    format.key_offset = 0;
    format.key_length = PluAnswerLayout::code_length;
    format.description_length = PluAnswerLayout::description_length;
    format.price_length = PluAnswerLayout::price_length;
    format.flag_length = 1;
    format.department_length = PluAnswerLayout::department_length;
    format.extra = 5;
}

FasyOptions read_options()
{
    const ProgramConfig& config = program_config();
    return {.daily_log = config.flags.has(ProgramConfig::Flags::register_daily_log),
            .quantity_as_text = (config.extra_flags.bits() & fasy_option_flag) != 0};
}

bool external(const FasyState& state)
{
    return (state.open_flags & REG_FLAG_PLU_EXTERNAL) != 0;
}

// The register answers the mode command with another idle poll.
Result set_mode(FasyState& state)
{
    // An idle poll is known by its length alone, here and in both workers. The exchange is our
    // poll, the register's packet, the mode command, and the register's packet again.
    FasyLink& link = state.link;
    // What waits before the poll was sent before the open, and answers nothing of ours.
    while (AsynSerialGetInputCount(&link.port) > 0)
        if (AsynSerialReadByte(&link.port) < 0)
            break;
    if (failed(fasy_send_poll(link)))
        return FASY_ERR_NO_PACKET;
    TRY(fasy_receive_packet(link));
    if (link.received_length != idle_poll_length)
        return 0; // the register spoke first; the worker answers it
    TRY(fasy_prepare_packet(link, external(state) ? external_mode_command : slave_mode_command));
    Result sent = fasy_send_packet(link);
    Result answer = sent == 0 ? fasy_receive_packet(link) : sent;
    // Only a good packet of another length than an idle poll counts as a refusal. A failed send or
    // a missing answer lets the open go on, and the worker then meets whatever the register sends
    // next.
    if (sent != 0 || answer != 0 || link.received_length == idle_poll_length) {
        (void)fasy_std_reply(link);
        return 0;
    }
    return FASY_ERR_MODE_REFUSED;
}

void stop_worker(FasyState& state)
{
    // Any value but 0 stops the worker, which sees it at its next tick or while it waits for a PLU
    // answer. The joinable test lets this run when no worker was started or when it has already
    // been joined.
    state.stop = -1;
    if (state.worker.thread.joinable())
        state.worker.thread.join();
}

// Runs on the caller's side, not the worker's. What each slot holds depends on the command, and a
// command not listed here returns 0 rather than an error.
Result dispatch(FasyState& state, RegisterCommand* block)
{
    switch (block->command) {
    case REG_CMD_OPEN:
        return fasy_open(state, *block);
    case REG_CMD_CLOSE:
        return fasy_close(state);
    case REG_CMD_NEXT_ROW:
        return fasy_next_row(state, slot_pointer<ReceiptRow>(block->slot_a));
    case REG_CMD_PLU_REQUEST: {
        auto* out = slot_pointer<PluDescriptor>(block->slot_a);
        if (!out)
            return GEN_ERR_NULL_POINTER;
        int32_t pending = plu_pending;
        // The exchange hands a pending request out once: the first caller moves it to plu_taken
        // and gets 1 with a copy, and a later call finds another state and gets 0.
        if (!plu_state(state).compare_exchange_strong(pending, plu_taken))
            return 0;
        *out = state.plu_request;
        return 1;
    }
    case REG_CMD_PLU_ANSWER: {
        auto* answer = slot_pointer<PluDescriptor>(block->slot_a);
        if (!answer)
            return GEN_ERR_NULL_POINTER;
        // The answer is in place before the worker sees the state change, which alone it reads meanwhile.
        PluDescriptor& request = state.plu_request;
        request.request_number = answer->request_number;
        request.record = answer->record;
        request.format_flags = answer->format_flags;
        request.record_size = answer->record_size;
        request.key_offset = answer->key_offset;
        request.key_length = answer->key_length;
        request.description_length = answer->description_length;
        request.price_length = answer->price_length;
        request.flag_length = answer->flag_length;
        request.department_length = answer->department_length;
        request.extra = answer->extra;
        plu_state(state).store(answer->state);
        return 0;
    }
    case REG_CMD_OPEN_RECEIPT:
        state.link.log.write("FasyCasseOpenScontrino");
        // The receipt operations from here down wait until the worker has sent their command, for
        // up to slave_command_ticks ticks. The external worker never looks at pending_command, so
        // in that mode they end in FASY_ERR_TIMEOUT_IN_CMD.
        return fasy_open_receipt(state);
    case REG_CMD_CLOSE_RECEIPT:
        state.link.log.write("FasyCasseCloseScontrino");
        // The amount may be null here, unlike in the sale and the deduction: the receipt is then
        // closed without one.
        return fasy_close_receipt(state, slot_pointer<const Amount>(block->slot_b),
                                  static_cast<int32_t>(block->slot_a));
    case REG_CMD_SELL: {
        state.link.log.write("FasyCassePrintPLU");
        auto* quantity = slot_pointer<const Quantity>(block->slot_g);
        auto* price = slot_pointer<const Amount>(block->slot_b);
        if (!quantity || !price)
            return GEN_ERR_NULL_POINTER;
        // The description is not tested here because fasy_sell refuses a null one itself.
        return fasy_sell(state, slot_pointer<const char>(block->slot_e), *quantity, *price,
                         static_cast<int32_t>(block->slot_h), static_cast<int32_t>(block->slot_a));
    }
    case REG_CMD_DISCOUNT: {
        state.link.log.write("FasyCassePrintSconto");
        auto* percentage = slot_pointer<const Percent>(block->slot_b);
        if (!percentage)
            return GEN_ERR_NULL_POINTER;
        return fasy_discount(state, *percentage, static_cast<int32_t>(block->slot_a));
    }
    case REG_CMD_DEDUCTION: {
        state.link.log.write("FasyCassePrintDeduzione");
        auto* amount = slot_pointer<const Amount>(block->slot_b);
        if (!amount)
            return GEN_ERR_NULL_POINTER;
        return fasy_deduction(state, *amount, static_cast<int32_t>(block->slot_a));
    }
    case REG_CMD_SUBTOTAL:
        state.link.log.write("FasyCassePrintSubTot");
        return fasy_subtotal(state, static_cast<int32_t>(block->slot_a));
    case REG_CMD_PRINT_TEXT:
        state.link.log.write("FasyCassePrintString");
        return fasy_print_text(state, slot_pointer<const char>(block->slot_i));
    default:
        return 0;
    }
}

} // namespace

int32_t fasy_entry(RegisterCommand* block, int32_t)
{
    return driver_entry<FasyState>(
        block, {description, fill_plu_format}, [](FasyState& state) { (void)fasy_close(state); }, dispatch);
}

Result fasy_open(FasyState& state, const RegisterCommand& block)
{
    // A second open starts from a closed driver, so two workers never share the state.
    if (state.open)
        (void)fasy_close(state);
    // slot_a carries two values: the port letter in its first half and the open flags in its
    // second. The flags are stored before set_mode and the choice of worker, which both depend on
    // them.
    state.open_flags = second_half(block.slot_a);
    state.options = read_options();
    if (state.options.daily_log)
        (void)state.link.log.open();
    AsynSerialSettings settings;
    settings.port_letter = static_cast<int16_t>(first_half(block.slot_a));
    settings.baud = 9600;
    settings.data_bits = 8;
    settings.parity = 'N';
    settings.stop_bits = 1;
    FasyLink& link = state.link;
    if (Result opened = fasy_open_port(link, settings); failed(opened)) {
        (void)fasy_close_port(link);
        state.link.log.close();
        return opened;
    }
    (void)AsynSerialSetTimeouts(&link.port, port_timeout_ms, port_timeout_ms);
    fill_plu_format(state.plu_request);
    // No request is pending until the register asks for an article, so a REG_CMD_PLU_REQUEST
    // before that returns 0.
    state.plu_request.state = plu_answered;
    // The description follows the key directly, so the key's 16 bytes are also its offset.
    state.description_offset = state.plu_request.key_length;

    if (Result mode = set_mode(state); failed(mode)) {
        (void)fasy_close_port(link);
        state.link.log.close();
        return mode;
    }
    fasy_command_start(state, 'S');
    // Cleared before the thread starts: a worker that found the old nonzero value would leave at
    // its first tick.
    state.stop = 0;
    Result started = THStartThread(
        &state.worker, external(state) ? &fasy_external_worker : &fasy_slave_worker, param_of(&state));
    if (failed(started)) {
        state.stop = -1;
        (void)fasy_close_port(link);
        state.link.log.close();
        return started;
    }
    // Set last, after every step that can fail; each failure above closes the port and the log
    // before it returns.
    state.open = true;
    return 0;
}

// The worker ends before the port closes, so it never uses a closed port.
Result fasy_close(FasyState& state)
{
    stop_worker(state);
    // A close without an open port returns 0, so closing twice does no harm to the result.
    Result closed = state.link.port_open ? fasy_close_port(state.link) : Result{0};
    state.link.log.close();
    state.open = false;
    // A command still waiting is dropped, so that the next open's worker does not send it.
    std::lock_guard guard(state.lock);
    state.pending_command.clear();
    state.pending_count = 0;
    return closed;
}

Result fasy_next_row(FasyState& state, ReceiptRow* row)
{
    if (!row)
        return GEN_ERR_NULL_POINTER;
    return state.rows.take_first(row);
}

std::string fasy_printable(std::string_view text, bool in_field)
{
    std::string printable(text);
    for (char& c : printable) {
        // The unsigned byte keeps accented characters, which would be negative as a signed char
        // and count as control bytes. Each byte is replaced by one byte, so fixed-width fields
        // keep their length: "A$B" becomes "A.B" in a field and stays as it is elsewhere.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || (in_field && c == '$'))
            c = '.';
    }
    return printable;
}

std::string fasy_plu_answer(const FasyState& state)
{
    using L = PluAnswerLayout;
    auto field = [&](size_t at, size_t length) {
        return std::string_view(reinterpret_cast<const char*>(state.plu_buffer) + at, length);
    };
    // The answer is 18 bytes of description, 10 of price, 1 department letter and 5 fixed
    // characters, 34 in all.
    std::string answer = fasy_printable(field(L::description, L::description_length));
    answer += field(L::price, L::price_length);
    std::string_view digits = field(L::department, L::department_length);
    int department = 0;
    for (char c : digits)
        department = department * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    // The department becomes a letter counted from 'A' for 1: "03" gives 3 and 'C'. A byte that is
    // no digit counts as 0, so a blank field gives 0, which is raised to 1 and sent as 'A'.
    answer += static_cast<char>('@' + std::max(department, 1));
    answer += "91000";
    return answer;
}

// ---- The workers: each answers every packet within a tick and looks at the stop flag once a tick.

namespace {

bool next_tick(FasyState& state)
{
    (void)AsynSerialWaitInput(&state.link.port, tick_ms);
    return state.stop.load() == 0;
}

// Waits for the GUI side's answer; the wait ends with the driver too.
bool wait_for_plu_answer(FasyState& state)
{
    while (plu_state(state).load() > 0) {
        if (state.stop.load() != 0)
            return false;
        AsynSerialPause(&state.link.port, tick_ms);
    }
    return true;
}

void answer_plu_request(FasyState& state, std::string_view payload)
{
    FasyLink& link = state.link;
    // Blanks first, so that a short code or a field left unfilled does not show the previous
    // article's data.
    std::memset(state.plu_buffer, ' ', sizeof state.plu_buffer);
    // The offset is held to the payload's size because substr throws beyond it; a short packet
    // gives a short or empty code.
    std::string_view code = payload.substr(std::min(payload.size(), plu_code_at), plu_code_length);
    // The register's 15 characters go into bytes 1 to 15 of the 16-byte code field, and byte 0
    // stays blank.
    std::memcpy(state.plu_buffer + 1, code.data(), code.size());
    state.plu_request.record = state.plu_buffer;
    // From this store on the GUI side may take the request, so the buffer and the record pointer
    // have to be complete before it.
    plu_state(state).store(plu_pending);
    if (!wait_for_plu_answer(state))
        return;
    // A negative state means no article to send, and the register still gets the standard reply.
    if (plu_state(state).load() < 0) {
        (void)fasy_std_reply(link);
        return;
    }
    // The precision limits the read to 32 bytes, as the buffer has no terminating zero of its own.
    link.log.line("localSinglePluBuffer - %32.32s", reinterpret_cast<const char*>(state.plu_buffer));
    std::string answer = fasy_plu_answer(state);
    if (succeeded(fasy_prepare_packet(link, answer)))
        (void)fasy_send_packet(link);
    link.log.line("<--- rispondo un pacchetto len = %d", int(link.outgoing_length));
}

// A journal packet the register sends again (it missed the answer) is answered, not counted twice.
bool is_repeat(FasyState& state)
{
    FasyLink& link = state.link;
    // Leaves out two bytes in front and three at the end: a packet of 40 bytes is compared by 35.
    // The packet number is part of the comparison, so two equal records under different numbers
    // both count.
    std::string packet(reinterpret_cast<const char*>(link.received) + 2,
                       static_cast<size_t>(link.received_length - 5));
    if (packet == state.last_journal_packet)
        return true;
    state.last_journal_packet = std::move(packet);
    return false;
}

} // namespace

void fasy_external_worker(Param argument)
{
    auto& state = *reinterpret_cast<FasyState*>(argument);
    FasyLink& link = state.link;
    while (next_tick(state)) {
        if (failed(fasy_try_read_one_packet(link)))
            continue;
        if (link.received_length == busy_length) {
            (void)fasy_std_reply(link);
            continue;
        }
        if (link.received_length == idle_poll_length) {
            // In a fresh state the first six idle polls get the standard reply and the seventh,
            // with the count at 6, gets "*P". The count then restarts at 1 against a threshold of
            // 25, so the next "*P" goes out 26 idle polls later unless another packet resets the
            // count. A failed send also waits for the next round.
            if (state.idle_count > state.poll_threshold) {
                state.poll_threshold = later_poll_threshold;
                state.idle_count = 0;
                if (succeeded(fasy_prepare_packet(link, plu_poll_command)))
                    (void)fasy_send_packet(link);
            } else {
                (void)fasy_std_reply(link);
            }
            ++state.idle_count;
            continue;
        }
        state.idle_count = 0;
        std::string_view payload = link.payload();
        // A payload too short to have a type falls into the default case. The 'I' and 'S' cases
        // thus have at least 11 bytes, and the substr at record_number_at cannot throw.
        char type = payload.size() > packet_type_at ? payload[packet_type_at] : ' ';
        link.log.line("---> arrivato un pacchetto di tipo %d (%c) - len = %d", int(type), type,
                      int(link.received_length));
        switch (type) {
        case 'I':
            answer_plu_request(state, payload);
            break;
        case 'S':
            if (is_repeat(state))
                link.log.line("repeated record nr %.4s", payload.substr(record_number_at).data());
            else
                fasy_journal_record(state, payload);
            (void)fasy_std_reply(link);
            break;
        default:
            link.log.line("!!!! [e] UNEXPECTED PACKET [%c]", type);
            (void)fasy_std_reply(link);
            break;
        }
    }
}

void fasy_slave_worker(Param argument)
{
    auto& state = *reinterpret_cast<FasyState*>(argument);
    FasyLink& link = state.link;
    while (next_tick(state)) {
        if (failed(fasy_try_read_one_packet(link)))
            continue;
        if (link.received_length == busy_length) {
            link.log.write("STAND BY");
            (void)fasy_std_reply(link);
            continue;
        }
        if (link.received_length != idle_poll_length) {
            std::string_view payload = link.payload();
            link.log.line("!!!! [s1] UNEXPECTED PACKET [%c]",
                          payload.size() > packet_type_at ? payload[packet_type_at] : ' ');
            continue;
        }
        bool answered = false;
        {
            // Held from the test through the send, so that fasy_execute_slave_command cannot
            // withdraw a command while it is going out: it either withdraws it before or finds the
            // count at 0 afterwards.
            std::lock_guard guard(state.lock);
            if (state.pending_count.load() > 0 &&
                succeeded(fasy_prepare_packet(link, state.pending_command))) {
                link.log.write("slave command:");
                link.log.write(state.pending_command);
                link.log.line("aft fasy_prepare_packet cmdlen = %d LenBuffLib = %d",
                              int(state.pending_command.size()), int(link.outgoing_length));
                // Set even if the send below fails, so that one poll never gets both a command and
                // a standard reply. A command that cannot be made into a packet leaves it false,
                // and the poll gets the standard reply.
                answered = true;
                // A command the line did not take stays pending for the next poll.
                if (fasy_send_packet(link) == 0) {
                    state.pending_command.clear();
                    // The zero is what the waiting GUI side looks for to report success.
                    state.pending_count = 0;
                }
                link.log.line("aft fasy_send_packet LenBuffLib = %d", int(link.outgoing_length));
            }
        }
        link.log.write("aft Fq2Leave");
        if (!answered)
            link.log.line("fasy_std_reply err = %d", int(fasy_std_reply(link)));
        ++state.idle_count;
    }
}

} // namespace velto::cashreg::fasy
