#include "app/cashreg/rch/rch_driver.h"

#include "app/cashreg/driver_entry.h"
#include "platform/text/tokenizer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace velto::cashreg::rch {

int32_t rch_modem_delay = 250;

namespace {

constexpr std::string_view description = "RCH modd. G3000 <G1200, G2000>";

void fill_plu_format(PluDescriptor& format)
{
    format.format_flags = 1;
    format.record_size = 39;
    format.key_offset = 0;
    format.key_length = 16;
    format.description_length = 12;
    format.price_length = 8;
    format.flag_length = 1;
    format.department_length = 2;
    format.extra = 6;
}

void set_lengths(RchState& state)
{
    switch (state.model) {
    case RCH_MODEL_G350:
        state.program_length = 28;
        state.display_width = 9;
        break;
    case RCH_MODEL_G600:
        state.program_length = 40;
        state.display_width = 20;
        break;
    default: // the 50-character models, and one still to be identified
        state.program_length = 50;
        state.display_width = 20;
        break;
    }
}

int16_t model_named(std::string_view name)
{
    struct Named
    {
        std::string_view name;
        int16_t model;
    };
    static constexpr Named models[] = {{"AUTO", RCH_MODEL_AUTO},   {"G261", RCH_MODEL_G350},
                                       {"G350", RCH_MODEL_G350},   {"G600", RCH_MODEL_G600},
                                       {"G2000", RCH_MODEL_G2000}, {"G1200", RCH_MODEL_G1200},
                                       {"G3000", RCH_MODEL_G3000}};
    for (const Named& named : models)
        if (name.size() == named.name.size() &&
            std::equal(name.begin(), name.end(), named.name.begin(),
                       [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
            return named.model;
    return -1;
}

// A number option inside its bounds, or nothing.
std::optional<int32_t> bounded(const char* value, int32_t low, int32_t high)
{
    if (!value || !*value)
        return std::nullopt;
    char* end = nullptr;
    long number = std::strtol(value, &end, 10);
    if (*end || number < low || number > high)
        return std::nullopt;
    return static_cast<int32_t>(number);
}

Result read_comm(RchState& state, std::string_view fields)
{
    SerialLineSpec spec;
    TRY(TKParseSerialLine(fields, &spec, nullptr, 0));
    if (spec.kind != -1 && spec.kind != 'S')
        return RCH_ERR_COMM_KIND;
    AsynSerialSettings& settings = state.settings;
    if (spec.port != -1)
        settings.port_letter = static_cast<int16_t>(spec.port);
    if (spec.baud != -1)
        settings.baud = static_cast<int16_t>(std::min(spec.baud, 32767));
    if (spec.data_bits != -1)
        settings.data_bits = static_cast<uint16_t>(spec.data_bits);
    if (spec.parity != -1) // "P" is even ("pari"), the one parity the line also knows as E
        settings.parity = static_cast<int16_t>(spec.parity == 'P' ? 'E' : spec.parity);
    if (spec.stop_tenths != -1)
        settings.stop_bits = spec.stop_tenths == 10 ? 1 : spec.stop_tenths == 20 ? 2 : 3;
    return 0;
}

enum OptionKey : int
{
    option_comm = 1,
    option_model,
    option_delay,
    option_charwait,
    option_modemdelay,
};

Result read_option(RchState& state, const char* name, const char* value)
{
    std::string_view rest;
    int key = TKMatchKeyword(name, &rest, ':' | keyword_ignore_case,
                             {"Comm", "Model", "Delay", "Charwait", "Modemdelay"});
    bool has_colon = std::strchr(name, ':') != nullptr;
    switch (key) {
    case option_comm:
        return read_comm(state, has_colon ? rest : std::string_view{});
    case option_model: {
        int16_t model = value ? model_named(value) : -1;
        if (model < 0)
            return RCH_ERR_BAD_OPTION;
        state.model = model;
        return 0;
    }
    case option_delay:
        if (auto ms = bounded(value, 1, 1000))
            state.delay_us = *ms * 1000;
        return 0;
    case option_charwait:
        if (auto ticks = bounded(value, 1, 240))
            state.char_wait = *ticks;
        return 0;
    case option_modemdelay:
        if (auto units = bounded(value, 101, 1200))
            rch_modem_delay = *units;
        return 0;
    default:
        return RCH_ERR_BAD_OPTION;
    }
}

void free_ring(RchState& state)
{
    state.ring = {};
    state.ring_write = state.ring_read = 0;
    state.ring_count = 0;
}

void write_text(RchState& state, const char* text)
{
    if (text && *text)
        (void)AsynSerialSend(&state.port, text, static_cast<int32_t>(std::strlen(text)), false);
}

void dial_modem(RchState& state)
{
    const char* lines[] = {"\r", "AT\r", state.modem_init, "\r", state.modem_dial, "\r"};
    for (const char* line : lines) {
        rch_pause(state, 10);
        write_text(state, line);
    }
    rch_pause(state, 10);
    rch_pause(state, rch_modem_delay);
    while (rch_read_byte(state) >= 0) {
    }
}

// Sends the set-up of the working mode the open asked for.
Result set_up_mode(RchState& state)
{
    if (state.flags & (REG_FLAG_PLU_EXTERNAL | REG_FLAG_PLU_FROM_ARCHIVE)) {
        TRY(rch_program(state, program_external, nullptr));
        return rch_display(state, display_external);
    }
    if (state.flags & REG_FLAG_SLAVE) {
        // Only the 50-character models have a slave mode; a frame without its text is never sent.
        if (state.program_length != 50)
            return RCH_ERR_MODE;
        TRY(rch_program(state, program_slave, nullptr));
        return rch_display(state, display_slave);
    }
    TRY(rch_program(state, program_internal, nullptr));
    if (state.flags & REG_FLAG_PLU_REBUILT) {
        Result clearing = rch_display(state, display_clearing);
        if (clearing != 0)
            return clearing;
        (void)rch_program(state, program_clear, nullptr);
        TRY(rch_plu_download(state));
        (void)rch_display(state, display_loaded);
    }
    return 0;
}

void start_engine(RchState& state)
{
    {
        std::lock_guard guard(state.handshake);
        state.in_step = true;
    }
    (void)TMAddTimer(&state.timer, 0, 10, &rch_engine_tick, param_of(&state));
    {
        std::lock_guard guard(state.handshake);
        state.in_step = false;
    }
    state.step_ended.notify_all();
    state.timer_on = true;
}

Result fail_start(RchState& state, Result code)
{
    rch_stop(state);
    return code;
}

Result dispatch(RchState& state, RegisterCommand* block)
{
    switch (block->command) {
    case REG_CMD_OPEN:
        return rch_open(state, *block);
    case REG_CMD_CLOSE:
        rch_close(state);
        return 0;
    case REG_CMD_STATUS:
        block->slot_a = state.ring_count.load();
        return 0;
    case REG_CMD_NEXT_ROW:
        return rch_next_row(state, slot_pointer<ReceiptRow>(block->slot_a));
    case REG_CMD_NEXT_JOURNAL:
        return rch_next_journal(state, slot_pointer<unsigned char>(block->slot_a));
    case REG_CMD_NEXT_RECEIPT:
        return rch_next_receipt(state, slot_pointer<ReceiptBatch>(block->slot_a));
    case REG_CMD_LOST_RECORDS:
        block->slot_a = rch_take_dropped_records(state);
        return 0;
    case REG_CMD_PLU_UPDATE:
        return rch_plu_update(state, slot_pointer<PluUpdate>(block->slot_a));
    case REG_CMD_PLU_CLEAR:
        return rch_plu_clear(state);
    case REG_CMD_PLU_LOAD:
        return rch_plu_load(state, static_cast<int32_t>(block->slot_b));
    case REG_CMD_MODEL:
        block->slot_a = state.model;
        return 0;
    case REG_CMD_DISPLAY_TEXT:
        return rch_display(state, text_caller, slot_pointer<const char>(block->slot_a));
    case REG_CMD_PLU_REQUEST: {
        auto* out = slot_pointer<PluDescriptor>(block->slot_a);
        if (!out)
            return GEN_ERR_NULL_POINTER;
        ExchangeLock lock(state);
        if (state.plu_request.state != plu_pending)
            return 0;
        state.plu_request.state = plu_taken;
        *out = state.plu_request;
        return 1;
    }
    case REG_CMD_PLU_ANSWER: {
        auto* answer = slot_pointer<PluDescriptor>(block->slot_a);
        if (!answer)
            return GEN_ERR_NULL_POINTER;
        ExchangeLock lock(state);
        state.plu_request = *answer;
        return 0;
    }
    case REG_CMD_LOCK:
        rch_lock(state);
        return 0;
    case REG_CMD_UNLOCK:
        rch_unlock(state);
        return 0;
    case REG_CMD_PLU_TABLE: {
        ExchangeLock lock(state);
        state.plu_data = slot_pointer<const unsigned char>(block->slot_a);
        state.plu_count = static_cast<int32_t>(block->slot_b);
        return 0;
    }
    case REG_CMD_CLOSE_RECEIPT:
        return rch_close_receipt(state, slot_pointer<const Amount>(block->slot_b));
    case REG_CMD_SELL:
        return rch_sell(state, slot_pointer<const Quantity>(block->slot_g),
                        slot_pointer<const Amount>(block->slot_b),
                        slot_pointer<const unsigned char>(block->slot_i));
    case REG_CMD_DISCOUNT:
        return rch_discount(state, slot_pointer<Percent>(block->slot_b));
    case REG_CMD_DEDUCTION:
        return rch_deduction(state, slot_pointer<const Amount>(block->slot_b));
    case REG_CMD_SUBTOTAL:
        return rch_subtotal(state);
    default: // the open-receipt command has nothing to do here, and others are not this driver's
        return 0;
    }
}

} // namespace

int32_t rch_entry(RegisterCommand* block, int32_t)
{
    return driver_entry<RchState>(block, {description, fill_plu_format}, rch_close, dispatch,
                                  rch_init_frames);
}

Result rch_read_options(RchState& state, const char* options)
{
    if (!options || !*options)
        return 0;
    Tokenizer tokens;
    TRY(TKInit(&tokens));
    Result tokenized = TKTokenize(&tokens, options);
    if (failed(tokenized)) {
        (void)TKFree(&tokens);
        return tokenized;
    }
    StatementReader reader;
    TKBeginRead(&tokens, &reader);
    Result result = 0;
    while (TKNextStatement(&reader)) {
        Result read = read_option(state, reader.name, reader.value);
        bool comm = TKMatchKeyword(reader.name, nullptr, ':' | keyword_ignore_case,
                                   {"Comm", "Model", "Delay", "Charwait", "Modemdelay"}) == option_comm;
        if (read != 0)
            result = read;
        else if (comm)
            result = 0;
    }
    if (reader.error)
        result = reader.error;
    (void)TKEndRead(&reader);
    (void)TKFree(&tokens);
    return result;
}

Result rch_open(RchState& state, const RegisterCommand& block)
{
    if (state.open_state != 0)
        return RCH_ERR_ALREADY_OPEN;
    state.settings = AsynSerialSettings{};
    state.settings.port_letter = static_cast<int16_t>(first_half(block.slot_a));
    state.settings.baud = 9600;
    state.settings.data_bits = 7;
    state.settings.parity = 'E';
    state.settings.stop_bits = 1;
    std::memcpy(state.settings.caller_data, block.port_text,
                std::min(sizeof state.settings.caller_data, sizeof block.port_text));
    state.flags = second_half(block.slot_a);
    state.model = static_cast<int16_t>(first_half(block.slot_b));
    state.plu_count = static_cast<int32_t>(block.slot_c);
    state.journal_capacity = static_cast<int32_t>(block.slot_d);
    state.plu_data = slot_pointer<const unsigned char>(block.slot_f);
    state.options = slot_pointer<const char>(block.slot_g);
    state.progress = reinterpret_cast<PluProgress>(block.slot_h);
    state.progress_user = block.slot_i;
    state.modem_init = block.slot_j ? slot_pointer<const char>(block.slot_j) : "";
    state.modem_dial = block.slot_k ? slot_pointer<const char>(block.slot_k) : "";
    state.delay_us = default_delay_us;
    state.char_wait = default_char_wait;
    TRY(rch_read_options(state, state.options));
    state.key_table = rch_key_table(state.model);
    return rch_start(state);
}

Result rch_start(RchState& state)
{
    if (state.open_state != 0)
        return RCH_ERR_ALREADY_OPEN;
    TRY(AsynSerialOpen(&state.port, &state.settings));
    if (state.flags & REG_FLAG_MODEM)
        dial_modem(state);

    int32_t capacity = std::max(state.journal_capacity, 34);
    if (!(state.flags & REG_FLAG_PLU_EXTERNAL))
        capacity *= 6;
    state.journal_capacity = capacity;
    state.ring.assign(static_cast<size_t>(capacity) * journal_record_size, 0);
    state.ring_write = state.ring_read = 0;
    state.ring_count = 0;

    state.ean_mode = (state.flags & REG_FLAG_EAN13) != 0;
    state.flags &= static_cast<uint16_t>(~REG_FLAG_EAN13);
    fill_plu_format(state.plu_request);
    state.sale_offset = state.plu_request.key_length;
    state.sale_length =
        static_cast<int16_t>(state.plu_request.description_length + state.plu_request.price_length +
                             state.plu_request.flag_length + state.plu_request.department_length);
    // The table is searched by bisection: sort it by its codes, compared as bytes.
    if (state.plu_data && state.plu_count > 1) {
        const size_t size = state.plu_request.record_size;
        std::vector<std::vector<unsigned char>> records;
        records.reserve(static_cast<size_t>(state.plu_count));
        for (int32_t i = 0; i < state.plu_count; ++i)
            records.emplace_back(state.plu_data + i * size, state.plu_data + (i + 1) * size);
        std::stable_sort(records.begin(), records.end(), [&](const auto& a, const auto& b) {
            return std::memcmp(a.data(), b.data(), state.plu_request.key_length) < 0;
        });
        auto* table = const_cast<unsigned char*>(state.plu_data);
        for (int32_t i = 0; i < state.plu_count; ++i)
            std::memcpy(table + i * size, records[static_cast<size_t>(i)].data(), size);
    }

    (void)rch_greet(state);

    if (state.model == RCH_MODEL_AUTO) {
        state.model = RCH_MODEL_G350;
        state.display_width = 9;
        bool shown = rch_display(state, display_probe) == 0 || rch_display(state, display_probe) == 0;
        if (!shown)
            state.model = RCH_MODEL_IDENTIFY;
    }
    bool external_or_slave = state.flags & (REG_FLAG_PLU_EXTERNAL | REG_FLAG_SLAVE);
    if (!external_or_slave && (state.model == RCH_MODEL_G350 || state.model == RCH_MODEL_G1200))
        return fail_start(state, RCH_ERR_MODE);
    set_lengths(state);
    if (state.model == RCH_MODEL_IDENTIFY) {
        auto buffer = std::make_unique<unsigned char[]>(900);
        state.identified_length = 0;
        int32_t identified = rch_identify(state, buffer.get(), 900);
        if (identified < 0 || identified == 21)
            state.identified_length = 240;
        if (state.identified_length == 240)
            state.model = RCH_MODEL_G600;
        else if (state.identified_length == 200)
            state.model = RCH_MODEL_G2000;
        else
            return fail_start(state, RCH_ERR_MODEL_DETECTION);
        set_lengths(state);
        state.key_table = rch_key_table(state.model);
    }
    if (Result set_up = set_up_mode(state); failed(set_up))
        return fail_start(state, set_up);
    if (state.flags & REG_FLAG_PLU_EXTERNAL)
        start_engine(state);
    state.open_state = (state.flags & REG_FLAG_PLU_EXTERNAL) ? 1 : -1;
    return 0;
}

void rch_stop(RchState& state)
{
    if (state.timer_on) {
        // Taken under the timer lock, so a running step ends first.
        (void)TMRemoveTimer(&state.timer);
        state.timer_on = false;
    }
    (void)AsynSerialClose(&state.port);
    free_ring(state);
    state.open_state = 0;
}

void rch_close(RchState& state)
{
    rch_stop(state);
}

Result rch_greet(RchState& state)
{
    bool called = false;
    for (int i = 0; i < 2 && !called; ++i)
        called = rch_read_byte(state) == ENQ;
    if (!called)
        return -1;
    for (int attempt = 0; attempt < link_attempts; ++attempt) {
        rch_inter_frame_delay(state);
        rch_send_command(state, "000");
        if (rch_receive_frame(state, command_wait) >= 0) {
            rch_send_control(state, ACK);
            (void)rch_read_byte(state);
            return 0;
        }
        rch_send_control(state, NAK);
        (void)rch_read_byte(state);
    }
    return -1;
}

int32_t rch_identify(RchState& state, unsigned char* buffer, int32_t size)
{
    if (!rch_command_acknowledged(state, "445"))
        return 21;
    int32_t total = 0;
    for (;;) {
        int32_t received = rch_poll_block(state, command_wait);
        if (received < 0)
            return received;
        // The data run from position 7 to before ETX, less the EM that marks the last block.
        int end = received - 2;
        bool last = end > 7 && state.rx_frame[end - 1] == EM;
        if (last)
            --end;
        int32_t length = std::max(end - 7, 0);
        state.identified_length = std::max(state.identified_length, length);
        int32_t room = std::min(length, size - total);
        if (room > 0)
            std::memcpy(buffer + total, state.rx_frame + 7, static_cast<size_t>(room));
        total += length;
        if (total <= 0)
            return RCH_ERR_IDENTIFICATION;
        if (last)
            return total;
    }
}

void rch_lock(RchState& state)
{
    if (state.open_state == 0)
        return;
    std::unique_lock guard(state.handshake);
    ++state.suspend;
    state.step_ended.wait(guard, [&] { return !state.in_step; });
}

void rch_unlock(RchState& state)
{
    std::lock_guard guard(state.handshake);
    if (state.suspend > 0)
        --state.suspend;
}

void rch_engine_tick(HiResTimer*, Param argument)
{
    auto& state = *reinterpret_cast<RchState*>(argument);
    {
        std::lock_guard guard(state.handshake);
        if (state.in_step || state.step_busy || state.suspend > 0)
            return;
        state.in_step = state.step_busy = true;
    }
    rch_engine_step(state);
    {
        std::lock_guard guard(state.handshake);
        state.in_step = state.step_busy = false;
    }
    state.step_ended.notify_all();
}

} // namespace velto::cashreg::rch
