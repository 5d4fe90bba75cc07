#pragma once
// The RCH register driver: its entry for the register interface, and the
// pieces its commands share (opening, the exchange lock, the engine, the
// journal, programming and the receipt keys).

#include "app/cashreg/rch/rch_link.h"

namespace velto::cashreg::rch {

// The driver entry of the register interface.
int32_t rch_entry(RegisterCommand* block, int32_t zero);

// Program-wide: the modem's wait in tenths of a second; an open's option changes it for later opens.
extern int32_t rch_modem_delay;

[[nodiscard]] Result rch_open(RchState& state, const RegisterCommand& block);
[[nodiscard]] Result rch_start(RchState& state);
void rch_close(RchState& state);
void rch_stop(RchState& state);
Result rch_greet(RchState& state);
int32_t rch_identify(RchState& state, unsigned char* buffer, int32_t size);
void rch_lock(RchState& state);
void rch_unlock(RchState& state);
// The options text's settings: 0 or the last error met.
[[nodiscard]] Result rch_read_options(RchState& state, const char* options);

// The exchange lock for one scope of the GUI side.
class ExchangeLock
{
public:
    explicit ExchangeLock(RchState& state) : state_(state) { rch_lock(state_); }
    ~ExchangeLock() { rch_unlock(state_); }
    ExchangeLock(const ExchangeLock&) = delete;
    ExchangeLock& operator=(const ExchangeLock&) = delete;

private:
    RchState& state_;
};

// The engine: one step on the timer thread, never blocking.
void rch_engine_tick(HiResTimer* timer, Param state);
void rch_engine_step(RchState& state);
void rch_journal_store(RchState& state, const unsigned char* frame, int length);

// Journal records and rows.
enum RowResult : int32_t
{
    row_none = 0,
    row_complete = 1,
    row_described = 2, // a description was taken; the next record completes the row
};
RowResult rch_record_to_row(RchState& state, const unsigned char* record, ReceiptRow* row, bool continuing);
[[nodiscard]] Result rch_next_row(RchState& state, ReceiptRow* row);
[[nodiscard]] Result rch_next_journal(RchState& state, unsigned char* record);
[[nodiscard]] Result rch_next_receipt(RchState& state, ReceiptBatch* batch);
bool rch_journal_has_end(const RchState& state);
[[nodiscard]] Result rch_journal_read(RchState& state);
// Journal records lost to a full ring since the last call.
int32_t rch_take_dropped_records(RchState& state);

// Programming, display and keys.
enum TextNumber : int
{
    text_caller = 0,
    program_external = 1,
    program_internal = 2,
    program_clear = 3,
    program_plu = 4,
    program_plu_delete = 5,
    program_plu_download = 6,
    display_external = 7,
    display_loaded = 8,
    display_clearing = 9,
    display_cleared = 10,
    display_sending = 11,
    display_send_failed = 12,
    display_probe = 13,
    program_slave = 14,
    display_slave = 15,
};
enum KeyIndex : int
{
    key_comma = 10,
    key_other = 11,
    key_multiply = 12,
    key_subtotal = 13,
    key_deduction = 14,
    key_discount = 15,
    key_total = 16,
};
// How many times the PLU download's display text is tried before the load gives up.
inline constexpr int sending_text_attempts = 5;

const char* rch_key_table(int16_t model);
[[nodiscard]] Result rch_program(RchState& state, int number, const unsigned char* plu_record);
[[nodiscard]] Result rch_display(RchState& state, int number, const char* text = nullptr);
[[nodiscard]] Result rch_press_key(RchState& state, int index);
[[nodiscard]] Result rch_send_key_code(RchState& state, std::string_view code);
[[nodiscard]] Result rch_type_text(RchState& state, std::string_view text, bool comma_as_key);
[[nodiscard]] Result rch_sell_plu(RchState& state, const unsigned char* plu_record);
[[nodiscard]] Result rch_plu_send_table(RchState& state, PluProgress progress);
[[nodiscard]] Result rch_plu_download(RchState& state);
[[nodiscard]] Result rch_plu_clear(RchState& state);
[[nodiscard]] Result rch_plu_load(RchState& state, int32_t count);
[[nodiscard]] Result rch_plu_update(RchState& state, PluUpdate* update);
[[nodiscard]] Result rch_close_receipt(RchState& state, const Amount* paid);
[[nodiscard]] Result rch_sell(RchState& state, const Quantity* quantity, const Amount* unit_price,
                              const unsigned char* plu_record);
[[nodiscard]] Result rch_subtotal(RchState& state);
[[nodiscard]] Result rch_deduction(RchState& state, const Amount* amount);
[[nodiscard]] Result rch_discount(RchState& state, Percent* percentage);

} // namespace velto::cashreg::rch
