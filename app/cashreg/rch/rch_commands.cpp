// What the PC sends an RCH register on its own: programming strings, display
// texts, and receipts as simulated key presses and PLU sale frames. Each
// command holds the exchange lock, so no engine step runs between its frames.

#include "app/cashreg/rch/rch_driver.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace velto::cashreg::rch {

namespace {

// PLU record fields (code 16, description 12, price 8, sale flag 1, department 2).
constexpr size_t plu_code_digits = 4;  // the 12 code characters the register keeps
constexpr size_t plu_description = 16; // 12 characters
constexpr size_t plu_price = 28;       // 8 characters
constexpr size_t plu_department = 37;  // 2 characters

int group_of(const RchState& state)
{
    return state.program_length == 28 ? 1 : state.program_length == 40 ? 2 : 3;
}

std::string field(const unsigned char* record, size_t at, size_t length)
{
    return {reinterpret_cast<const char*>(record) + at, length};
}

std::string code_digits(const unsigned char* record)
{
    std::string digits = field(record, plu_code_digits, 12);
    std::replace(digits.begin(), digits.end(), ' ', '0');
    return digits;
}

std::string plu_program_string(int group, std::string_view prefix, const unsigned char* record)
{
    std::string description = field(record, plu_description, 12);
    std::string price = field(record, plu_price, 8);
    std::string department = field(record, plu_department, 2);
    if (group == 3)
        return "11" + code_digits(record) + description + std::string(8, ' ') + price + "09" + department +
               "0000";
    return std::string(prefix) + code_digits(record) + description + price + "0000" + department;
}

std::optional<std::string> program_text(const RchState& state, int number, const unsigned char* record)
{
    int group = group_of(state);
    auto by_group = [&](const char* one, const char* two, const char* three) -> std::optional<std::string> {
        const char* text = group == 1 ? one : group == 2 ? two : three;
        if (!text)
            return std::nullopt;
        return std::string(text);
    };
    switch (number) {
    case program_external:
        return by_group("2300080000111100000000000000", "2300000000000800001111000000000000000000",
                        "35081100001100000000000000000000000000000000000000");
    case program_internal:
        return by_group("2300080110110000000000000000", "2300000000000801101100000000000000000000",
                        "35080010000000000000000000000000000000000000000000");
    case program_clear:
        return by_group("3500000000000000000000000000", "3500000000000000000000000000000000000000",
                        "13000000000000000000000000000000000000000000000000");
    case program_slave:
        return by_group(nullptr, nullptr, "35081000001100000000000000000000000000000000000000");
    case program_plu:
        return plu_program_string(group, "02", record);
    case program_plu_download:
        return plu_program_string(group, "36", record);
    case program_plu_delete:
        if (group == 1)
            return "30" + code_digits(record).substr(0, 4) + std::string(22, '0');
        if (group == 2)
            return "30" + code_digits(record) + std::string(26, '0');
        return "12" + code_digits(record) + std::string(36, '0');
    default:
        return std::nullopt;
    }
}

std::optional<std::string> display_text(const RchState& state, int number)
{
    int group = state.display_width == 9 ? 1 : group_of(state) == 2 ? 2 : 3;
    auto by_group = [&](const char* one, const char* two, const char* three) -> std::optional<std::string> {
        const char* text = group == 1 ? one : group == 2 ? two : three;
        if (!text)
            return std::nullopt;
        return std::string(text);
    };
    switch (number) {
    case display_external:
        return by_group("PLU ES   ", "MAC OK - PLU ESTERNI", "PC OK - PLU ESTERNI ");
    case display_loaded:
        return by_group("PLU IN", "MAC OK - PLU INTERNI", "PC OK - PLU INTERNI ");
    case display_clearing:
        return by_group("CLR PLU  ", "AZZERAMENTO PLU     ", "AZZERAMENTO PLU     ");
    case display_cleared:
        return by_group("PLU 000  ", "PLU AZZERATI        ", "PLU AZZERATI        ");
    case display_sending:
        return by_group("SND PLU ", "TRASMISSIONE PLU    ", "TRASMISSIONE PLU    ");
    case display_send_failed:
        return by_group("ERR SND  ", "ERRORE DI TRASMISS  ", "ERRORE DI TRASMISS  ");
    case display_probe:
        return by_group("=========", "====================", "====================");
    case display_slave:
        return by_group(nullptr, nullptr, "PC OK - SLAVE       ");
    default:
        return std::nullopt;
    }
}

// Exactly `width` characters: cut, or blank-padded.
std::string fitted(std::string text, size_t width)
{
    text.resize(width, ' ');
    return text;
}

Result program_status(int32_t letter)
{
    switch (letter) {
    case 'A':
        return 0;
    case 'C':
        return RCH_ERR_BUSY;
    case 'E':
        return RCH_ERR_PROGRAM_REFUSED;
    case 'F':
        return RCH_ERR_PROGRAM_DATA;
    default:
        return RCH_ERR_PROGRAM_STATUS;
    }
}

Result download_status(int32_t letter)
{
    if (letter < 0)
        return letter;
    switch (letter) {
    case 'D':
        return RCH_ERR_COMMAND_FORMAT;
    case 'E':
        return RCH_ERR_REFUSED;
    case 'F':
        return RCH_ERR_DATA_FORMAT;
    case 'C':
        return RCH_ERR_BUSY;
    default:
        return 0;
    }
}

// The frame, then EOT and the register's one byte.
Result send_and_end(RchState& state, char letter, std::string_view data)
{
    TRY(rch_send_with_ack(state, rch_build_frame(state, letter, data)));
    rch_send_control(state, EOT);
    (void)rch_read_byte(state);
    return 0;
}

bool ready_for_keys(int32_t letter)
{
    return letter == 'A' || letter == 'H';
}

// An amount as the register reads it: its digits at its own scale, no comma.
std::string amount_digits(const Amount& amount)
{
    std::string text = amount.text();
    std::erase(text, ',');
    std::erase(text, '.');
    return text;
}

void keep_error_detail(const RchState& state, int32_t from_record)
{
    std::memset(register_error_detail, 0, sizeof register_error_detail);
    if (!state.plu_data || from_record >= state.plu_count)
        return;
    const size_t size = state.plu_request.record_size;
    size_t available = static_cast<size_t>(state.plu_count - from_record) * size;
    size_t length = std::min(available, sizeof register_error_detail - 1);
    std::memcpy(register_error_detail, state.plu_data + static_cast<size_t>(from_record) * size, length);
}

// A new PLU price for a line sold by a fractional quantity: the line amount.
void put_line_amount(unsigned char* record, const Amount& line_amount)
{
    std::string digits = amount_digits(line_amount);
    bool negative = !digits.empty() && digits.front() == '-';
    if (negative)
        digits.erase(0, 1);
    if (digits.size() > 8)
        digits = digits.substr(digits.size() - 8);
    digits.insert(0, 8 - digits.size(), '0');
    std::memcpy(record + plu_price, digits.data(), 8);
}

} // namespace

const char* rch_key_table(int16_t model)
{
    static constexpr const char* table_a =
        "12001201120212031204120512061207120812091053107310601040102110181001";
    static constexpr const char* table_b =
        "12001201120212031204120512061207120812091046104110531035101810151001";
    return model == RCH_MODEL_G1200 ? table_b : table_a;
}

Result rch_program(RchState& state, int number, const unsigned char* plu_record)
{
    std::optional<std::string> text = program_text(state, number, plu_record);
    if (!text)
        return RCH_ERR_MODE;
    ExchangeLock lock(state);
    TRY(program_status(rch_ask_status(state, "200", command_wait)));
    TRY(rch_send_with_ack(state, rch_build_frame(state, 't', fitted(*text, size_t(state.program_length)))));
    return program_status(rch_ask_status(state, {}, result_wait));
}

Result rch_display(RchState& state, int number, const char* text)
{
    std::optional<std::string> shown =
        number == text_caller ? std::optional<std::string>(text ? text : "") : display_text(state, number);
    if (!shown)
        return 0;
    if (number == text_caller) {
        std::memset(state.display_buffer, ' ', sizeof state.display_buffer);
        std::memcpy(state.display_buffer, shown->data(),
                    std::min(shown->size(), size_t(state.display_width)));
        shown = std::string(state.display_buffer, size_t(state.display_width));
    }
    ExchangeLock lock(state);
    if (rch_ask_status(state, "300", command_wait) != 'A')
        return RCH_ERR_BUSY;
    return send_and_end(state, 'v', fitted(*shown, size_t(state.display_width)));
}

Result rch_send_key_code(RchState& state, std::string_view code)
{
    ExchangeLock lock(state);
    if (!ready_for_keys(rch_ask_status(state, "100", command_wait)))
        return RCH_ERR_BUSY;
    return send_and_end(state, 'u', code.substr(0, 4));
}

Result rch_press_key(RchState& state, int index)
{
    if (!state.key_table)
        return GEN_ERR_NOT_INITIALISED;
    return rch_send_key_code(state, std::string_view(state.key_table + static_cast<ptrdiff_t>(index) * 4, 4));
}

// The first key that fails ends the typing: the rest would ring up something else.
Result rch_type_text(RchState& state, std::string_view text, bool comma_as_key)
{
    for (char c : text) {
        if (c >= '0' && c <= '9')
            TRY(rch_press_key(state, c - '0'));
        else if (c == ',' && comma_as_key)
            TRY(rch_press_key(state, key_comma));
        else if (c != ',')
            TRY(rch_press_key(state, key_other));
    }
    return 0;
}

Result rch_sell_plu(RchState& state, const unsigned char* plu_record)
{
    if (!plu_record)
        return GEN_ERR_NULL_POINTER;
    ExchangeLock lock(state);
    if (!ready_for_keys(rch_ask_status(state, "110", command_wait)))
        return RCH_ERR_BUSY;
    return send_and_end(
        state, 'r',
        {reinterpret_cast<const char*>(plu_record) + state.sale_offset, size_t(state.sale_length)});
}

Result rch_plu_send_table(RchState& state, PluProgress progress)
{
    ExchangeLock lock(state);
    const int32_t per_frame = 240 / state.program_length;
    const size_t size = state.plu_request.record_size;
    if (rch_ask_status(state, "200", command_wait) != 'A')
        return RCH_ERR_BUSY;
    int32_t sent = 0;
    while (sent < state.plu_count) {
        if (progress)
            (void)progress(state.plu_count, sent, state.progress_user);
        int32_t count = std::min(per_frame, state.plu_count - sent);
        std::string data;
        for (int32_t i = 0; i < count; ++i) {
            const unsigned char* record = state.plu_data + static_cast<size_t>(sent + i) * size;
            data += fitted(*program_text(state, program_plu_download, record), size_t(state.program_length));
        }
        sent += count;
        bool last = sent >= state.plu_count;
        Result result = rch_send_with_ack(state, rch_build_frame(state, 't', data, last));
        if (result == 0)
            result = download_status(rch_ask_status(state, {}, result_wait));
        if (failed(result)) {
            keep_error_detail(state, sent);
            return result;
        }
    }
    return 0;
}

// The download of the PC-side table, with the display texts around it.
// The register normally shows the sending text at once; one that never does
// must not hold the program for ever.
Result rch_plu_download(RchState& state)
{
    Result shown = RCH_ERR_BUSY;
    for (int attempt = 0; attempt < sending_text_attempts && shown != 0; ++attempt)
        shown = rch_display(state, display_sending);
    if (shown != 0)
        return shown;
    Result sent = rch_plu_send_table(state, state.progress);
    if (failed(sent)) {
        (void)rch_display(state, display_send_failed);
        return sent;
    }
    return 0;
}

Result rch_plu_clear(RchState& state)
{
    TRY(rch_display(state, display_clearing));
    (void)rch_program(state, program_clear, nullptr);
    return rch_display(state, display_cleared);
}

Result rch_plu_load(RchState& state, int32_t count)
{
    state.plu_count = count;
    if (state.flags & REG_FLAG_PLU_EXTERNAL)
        return RCH_ERR_EXTERNAL_MODE;
    TRY(rch_display(state, display_clearing));
    (void)rch_program(state, program_clear, nullptr);
    TRY(rch_plu_download(state));
    (void)rch_display(state, display_loaded);
    return 0;
}

Result rch_plu_update(RchState& state, PluUpdate* update)
{
    if (!update || !update->record)
        return GEN_ERR_NULL_POINTER;
    update->result = 0;
    if (state.flags & (REG_FLAG_PLU_EXTERNAL | REG_FLAG_PLU_FROM_ARCHIVE))
        return 0;
    int number = update->op == plu_delete ? program_plu_delete : program_plu;
    update->result = rch_program(state, number, update->record);
    update->table_count = state.plu_count;
    return update->result;
}

Result rch_subtotal(RchState& state)
{
    return rch_press_key(state, key_subtotal);
}

Result rch_close_receipt(RchState& state, const Amount* paid)
{
    ExchangeLock lock(state);
    if (paid && !paid->is_zero()) {
        TRY(rch_press_key(state, key_subtotal));
        TRY(rch_type_text(state, paid->text(), false));
    }
    return rch_press_key(state, key_total);
}

// A fractional quantity cannot be keyed: the line goes as one piece at its
// whole amount, so that the register charges what the archive keeps.
Result rch_sell(RchState& state, const Quantity* quantity, const Amount* unit_price,
                const unsigned char* plu_record)
{
    if (!quantity || !plu_record)
        return GEN_ERR_NULL_POINTER;
    ExchangeLock lock(state);
    Quantity whole = quantity->with_scale(0, Rounding::toward_zero);
    if (whole != *quantity && unit_price) {
        unsigned char record[128];
        std::memcpy(record, plu_record, state.plu_request.record_size);
        put_line_amount(record, multiply(*unit_price, *quantity, unit_price->scale(), Rounding::half_up));
        return rch_sell_plu(state, record);
    }
    if (whole > Quantity(1, 0)) {
        TRY(rch_type_text(state, whole.text(), false));
        TRY(rch_press_key(state, key_multiply));
    }
    return rch_sell_plu(state, plu_record);
}

Result rch_deduction(RchState& state, const Amount* amount)
{
    if (!amount)
        return GEN_ERR_NULL_POINTER;
    ExchangeLock lock(state);
    TRY(rch_type_text(state, amount->text(), false));
    return rch_press_key(state, key_deduction);
}

Result rch_discount(RchState& state, Percent* percentage)
{
    if (!percentage)
        return GEN_ERR_NULL_POINTER;
    ExchangeLock lock(state);
    *percentage = percentage->with_scale(2, Rounding::half_up);
    TRY(rch_type_text(state, percentage->text(), true));
    return rch_press_key(state, key_discount);
}

} // namespace velto::cashreg::rch
