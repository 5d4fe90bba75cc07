#pragma once
// The Fasy register driver. It works in one of two modes, chosen at the open:
//
// - external PLUs: the register sells on its own keys, asks the PC for each
//   article it sells and reports its journal record by record; a worker
//   thread answers the requests (through the collection task) and turns the
//   journal into rows, one whole receipt at a time;
// - slave: the PC rings up receipts. Each operation builds the register's key
//   commands and hands them to the worker, which sends each as its answer to
//   the register's next idle poll.
//
// Either way the register polls and the PC only answers.

#include "app/cashreg/fasy/fasy_link.h"
#include "app/cashreg/register_interface.h"
#include "app/cashreg/worker_lists.h"
#include "platform/shell/thread.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velto::cashreg::fasy {

inline constexpr std::string_view external_mode_command = "*D PLU ESTERNI";
inline constexpr std::string_view slave_mode_command = "*D SLAVE";
inline constexpr std::string_view plu_poll_command = "*P";
// Ticks a slave operation waits for the worker to send its command.
inline constexpr int32_t slave_command_ticks = 300;
inline constexpr int32_t first_poll_threshold = 5;
inline constexpr int32_t later_poll_threshold = 25;
inline constexpr int32_t answer_payload_length = 34;

// Where the fields of a register packet's payload lie.
inline constexpr size_t packet_type_at = 10;
inline constexpr size_t plu_code_at = 11;
inline constexpr size_t plu_code_length = 15;
inline constexpr size_t record_number_at = 11;
inline constexpr size_t record_at = 15;

// The answer record of a PLU request: code, description, price as text, sale flag, department.
struct PluAnswerLayout
{
    static constexpr size_t code = 0, code_length = 16;
    static constexpr size_t description = 16, description_length = 18;
    static constexpr size_t price = 34, price_length = 10;
    static constexpr size_t flag = 44;
    static constexpr size_t department = 45, department_length = 2;
    static constexpr size_t size = 47;
};

// What the program's configuration asks of the driver, read at the open.
struct FasyOptions
{
    bool daily_log = false;
    bool quantity_as_text = false; // a sale's quantity printed on a line of its own
};

struct FasyState
{
    FasyLink link;
    FasyOptions options;
    uint16_t open_flags = 0;
    bool open = false;
    PluDescriptor plu_request;
    unsigned char plu_buffer[128]{};
    int16_t description_offset = 0;

    std::atomic<int32_t> stop{-1};
    ThreadRecord worker;
    std::mutex lock;

    // External mode: the receipt being read from the journal, and the rows of finished receipts.
    ReceiptRowLists rows;
    // Slave mode: the one command waiting for the register's poll (under the lock; the
    // count also read by the waiting side without it).
    std::string pending_command;
    std::atomic<int32_t> pending_count{0};

    // The worker's own.
    int32_t idle_count = 0;
    int32_t poll_threshold = first_poll_threshold;
    int16_t row_counter = 0;
    ReceiptRow end_row;
    bool receipt_open = false;
    char two_line_code[16]{};
    bool two_line = false;
    std::string last_journal_packet; // number and payload, to know a repeat

    // The GUI side's: the command being assembled, "*" and a letter first.
    std::string command_text;
};

// The driver entry of the register interface.
int32_t fasy_entry(RegisterCommand* block, int32_t zero);

[[nodiscard]] Result fasy_open(FasyState& state, const RegisterCommand& block);
Result fasy_close(FasyState& state);
void fasy_external_worker(Param state);
void fasy_slave_worker(Param state);

// Journal records, as the external worker meets them.
void fasy_journal_record(FasyState& state, std::string_view payload);
// A finished receipt's rows go to the ready list.
void fasy_commit_receipt(FasyState& state);
[[nodiscard]] Result fasy_next_row(FasyState& state, ReceiptRow* row);
// The 34-character answer to a PLU request from the answer record in plu_buffer.
std::string fasy_plu_answer(const FasyState& state);

// Slave commands.
void fasy_command_start(FasyState& state, char letter);
[[nodiscard]] Result fasy_command_append(FasyState& state, std::string_view text);
[[nodiscard]] Result fasy_command_flush(FasyState& state);
[[nodiscard]] Result fasy_queue_slave_command(FasyState& state, std::string_view text);
[[nodiscard]] Result fasy_execute_slave_command(FasyState& state, std::string_view text);

[[nodiscard]] Result fasy_open_receipt(FasyState& state);
[[nodiscard]] Result fasy_close_receipt(FasyState& state, const Amount* amount, int32_t payment_kind);
[[nodiscard]] Result fasy_sell(FasyState& state, const char* description, const Quantity& quantity,
                               const Amount& price, int32_t department, int32_t kind);
[[nodiscard]] Result fasy_discount(FasyState& state, const Percent& percentage, int32_t kind);
[[nodiscard]] Result fasy_deduction(FasyState& state, const Amount& amount, int32_t kind);
[[nodiscard]] Result fasy_subtotal(FasyState& state, int32_t kind);
[[nodiscard]] Result fasy_print_text(FasyState& state, const char* text);

// Printable bytes only: a control byte becomes '.', and so does '$' when it would end a field.
std::string fasy_printable(std::string_view text, bool in_field = false);

} // namespace velto::cashreg::fasy
