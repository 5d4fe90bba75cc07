#pragma once
// The one door to a fiscal cash register. A context holds a command block and
// the entry function of one driver; every operation fills the block's slots,
// names the command and calls the entry. The drivers differ only behind the
// entry, so the front end, the receipt collection and the receipt procedures
// speak to every register alike.
//
//     RegisterInterface reg;
//     TRY(reg_create_interface(&reg, "PLU_", &rch_entry));
//     TRY(reg_open(&reg, {.port_letter = 'A', .flags = REG_FLAG_PLU_REBUILT, .journal_capacity = 100}));
//     ReceiptBatch batch;
//     while (succeeded(reg_next_receipt(&reg, &batch)) && batch.count > 0)
//         store(batch);
//
// Slots are pointer-wide: they carry pointers as often as numbers.

#include "platform/core/error.h"
#include "platform/numbers/decimal_value.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace velto::cashreg {

enum RegisterCommandNumber : uint32_t
{
    REG_CMD_CREATE = 0,
    REG_CMD_DESTROY = 1,
    REG_CMD_OPEN = 3,
    REG_CMD_CLOSE = 4,
    REG_CMD_STATUS = 5,
    REG_CMD_NEXT_ROW = 6,
    REG_CMD_NEXT_JOURNAL = 7,
    REG_CMD_NEXT_RECEIPT = 8,
    REG_CMD_PLU_UPDATE = 9,
    REG_CMD_PLU_CLEAR = 10,
    REG_CMD_PLU_LOAD = 11,
    REG_CMD_MODEL = 13,
    REG_CMD_DISPLAY_TEXT = 14,
    REG_CMD_PLU_REQUEST = 15,
    REG_CMD_PLU_ANSWER = 16,
    REG_CMD_PLU_FORMAT = 17,
    REG_CMD_DESCRIPTION = 18,
    REG_CMD_LOCK = 19,
    REG_CMD_UNLOCK = 20,
    REG_CMD_PLU_TABLE = 21,
    REG_CMD_OPEN_RECEIPT = 22,
    REG_CMD_CLOSE_RECEIPT = 23,
    REG_CMD_SELL = 24,
    REG_CMD_DISCOUNT = 25,
    REG_CMD_DEDUCTION = 26,
    REG_CMD_SUBTOTAL = 27,
    REG_CMD_PRINT_TEXT = 28,
    // Receipt records the register counts as delivered but the driver had no room for, since the last ask.
    REG_CMD_LOST_RECORDS = 29,
};

enum RegisterFlag : uint32_t
{
    REG_FLAG_PLU_EXTERNAL = 0x0001,     // the register asks the PC for each PLU it sells
    REG_FLAG_PLU_FROM_ARCHIVE = 0x0002, // ... and the collection task answers from the articles
    REG_FLAG_PLU_REBUILT = 0x0004,      // the PC-side table was rebuilt: load it at the open
    REG_FLAG_PLU_FROM_TABLE = 0x0008,   // external requests are looked up in the PC-side table first
    REG_FLAG_EAN13 = 0x0100,            // article codes are EAN-13
    REG_FLAG_MODEM = 0x0200,            // the register is dialled through a modem
    REG_FLAG_SLAVE = 0x0400,            // the PC drives the register
};

// Nothing is waiting now (rows, journal records); not an error for the caller.
inline constexpr Result REG_NOTHING_WAITING = -15;

#pragma pack(push, 1)
// What an end-of-receipt row carries where an item row has its code.
struct ReceiptEndFields
{
    int16_t register_number; // 0: the current fiscal meter
    int16_t receipt_number;  // 0: 9999
    int16_t operator_number;
    int16_t year; // taken modulo 100; 0: the current year
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    int16_t payment_kind;
    uint8_t unused[2];
};
static_assert(sizeof(ReceiptEndFields) == 16);

// One row of a receipt as a driver delivers it.
struct ReceiptRow
{
    int16_t row_number = 0; // > 0 an item row, 0 the end of the receipt, < 0 a row to ignore
    Amount amount;          // in the smallest unit of the working currency, scale 0
    union {
        char code[16]; // blank-padded
        ReceiptEndFields end;
    };
    int16_t kind = 0; // 1 sale, 2 return, 3 cancels a sale, 4..6 on the last line, 7..9 on the subtotal,
                      // 10 cancels the last line
    int16_t department = 0; // 0 means 1
    Quantity quantity;

    ReceiptRow() : code{} {}
    std::string_view code_text() const { return {code, sizeof code}; }
};
#pragma pack(pop)
static_assert(sizeof(ReceiptRow) == 36);

inline constexpr int receipt_batch_rows = 32;

// The rows of one whole receipt; the last one delivered is its end row.
struct ReceiptBatch
{
    int32_t count = 0;
    ReceiptRow rows[receipt_batch_rows];
};

enum PluRequestState : int32_t
{
    plu_not_found = -1,
    plu_answered = 0,
    plu_pending = 1,
    plu_taken = 2,
};

// A driver's PLU record format, a pending PLU request, and its answer.
struct PluDescriptor
{
    int32_t state = 0;
    int32_t request_number = 0;
    unsigned char* record = nullptr; // the requested code at key_offset; the answer fills the record
    uint16_t format_flags = 0;       // 1: descriptions are upper-cased
    uint16_t record_size = 0;
    uint8_t key_offset = 0;
    uint8_t key_length = 0;
    uint8_t description_length = 0;
    uint8_t price_length = 0;
    uint8_t flag_length = 0;
    uint8_t department_length = 0;
    uint8_t extra = 0;
};

enum PluUpdateOp : int32_t
{
    plu_replace = 0,
    plu_add = 1,
    plu_delete = 2,
};

inline constexpr Result PLU_ERR_MISSING = -7; // the record to replace or delete is not there
inline constexpr Result PLU_ERR_PRESENT = -8; // the record to add is there already

struct PluUpdate
{
    int32_t op = plu_replace;
    int32_t result = 0;
    const unsigned char* record = nullptr;
    int32_t table_count = 0;
};

// Called before each block of a PLU download; its answer is not used.
using PluProgress = int32_t (*)(int32_t total, int32_t done, Param user);

struct RegisterCommand;
using RegisterEntry = int32_t (*)(RegisterCommand* block, int32_t zero);

struct RegisterCommand
{
    uint32_t command = 0;
    int32_t result = 0;
    void* driver_state = nullptr;
    RegisterEntry entry = nullptr;
    Param slot_a = 0, slot_b = 0, slot_c = 0, slot_d = 0, slot_e = 0, slot_f = 0, slot_g = 0, slot_h = 0,
          slot_i = 0, slot_j = 0, slot_k = 0;
    char port_text[128]{};
};

// Two 16-bit halves of one open slot, the first in the low half.
constexpr Param slot_halves(uint32_t first, uint32_t second)
{
    return static_cast<Param>((first & 0xFFFF) | ((second & 0xFFFF) << 16));
}
constexpr uint16_t first_half(Param slot)
{
    return static_cast<uint16_t>(slot & 0xFFFF);
}
constexpr uint16_t second_half(Param slot)
{
    return static_cast<uint16_t>((slot >> 16) & 0xFFFF);
}

inline constexpr size_t register_name_size = 64;

struct RegisterInterface
{
    uint32_t flags = 0;
    std::vector<unsigned char> plu_table; // plu_count records of plu_record_size bytes, sorted by key
    int32_t plu_count = 0;
    unsigned char* plu_data = nullptr; // first record; null when the table is empty
    int32_t plu_record_size = 0;
    int32_t plu_key_offset = 0;
    int32_t plu_key_length = 0;
    char name[register_name_size]{};
    char table_name[register_name_size]{};
    RegisterCommand command;
};

// What an open hands to the driver.
struct RegisterOpening
{
    char port_letter = 'A'; // 'A' the first serial port
    uint32_t flags = 0;
    uint16_t model = 2;
    int32_t journal_capacity = 100; // 100, 400 or 1000
    const char* options = "";       // the register's own key=value settings
    PluProgress progress = nullptr;
    Param progress_user = 0;
    const char* modem_init = "";
    const char* modem_dial = "";
};

// Text that a failed PLU load leaves about the records where it stopped.
inline constexpr size_t register_error_detail_size = 128;
extern char register_error_detail[register_error_detail_size];

[[nodiscard]] Result reg_create_interface(RegisterInterface* reg, const char* name, RegisterEntry entry);
Result reg_destroy(RegisterInterface* reg);

[[nodiscard]] Result reg_open(RegisterInterface* reg, const RegisterOpening& opening);
Result reg_close(RegisterInterface* reg);
[[nodiscard]] Result reg_get_status(RegisterInterface* reg, int32_t* waiting);
[[nodiscard]] Result reg_next_row(RegisterInterface* reg, ReceiptRow* row);
[[nodiscard]] Result reg_next_journal(RegisterInterface* reg, unsigned char* record25);
[[nodiscard]] Result reg_next_receipt(RegisterInterface* reg, ReceiptBatch* batch);
// The journal records lost since the last ask (0 for a driver that loses none); counted out on reading.
[[nodiscard]] Result reg_get_lost_records(RegisterInterface* reg, int32_t* lost);
[[nodiscard]] Result reg_plu_update(RegisterInterface* reg, PluUpdate* update);
[[nodiscard]] Result reg_plu_clear(RegisterInterface* reg);
[[nodiscard]] Result reg_plu_load(RegisterInterface* reg, int32_t count, PluProgress progress);
[[nodiscard]] Result reg_get_model(RegisterInterface* reg, int32_t* model);
[[nodiscard]] Result reg_display_text(RegisterInterface* reg, const char* text);
// 1 when a request was pending (now taken), 0 when none.
[[nodiscard]] Result reg_get_plu_request(RegisterInterface* reg, PluDescriptor* request);
[[nodiscard]] Result reg_post_plu_answer(RegisterInterface* reg, PluDescriptor* answer);
[[nodiscard]] Result reg_get_plu_format(RegisterInterface* reg, PluDescriptor* format);
[[nodiscard]] Result reg_get_description(RegisterInterface* reg, char* buffer, int32_t size);
Result reg_lock(RegisterInterface* reg);
Result reg_unlock(RegisterInterface* reg);
[[nodiscard]] Result reg_open_receipt(RegisterInterface* reg);
[[nodiscard]] Result reg_close_receipt(RegisterInterface* reg, const Amount* paid, int32_t payment_kind);

struct SaleLine
{
    int32_t kind = 1; // 1 a sale, 2 a correction of a sold line
    const char* code = "";
    int32_t code_length = -2; // -2: NUL-terminated
    const char* description = "";
    int32_t description_length = -2;
    Quantity quantity;
    Amount unit_price;
    int32_t department = 1;
    const unsigned char* plu_record = nullptr; // built for the line
};
[[nodiscard]] Result reg_sell(RegisterInterface* reg, const SaleLine& line);
[[nodiscard]] Result reg_discount(RegisterInterface* reg, Percent* percentage, const Amount* amount,
                                  int32_t kind);
[[nodiscard]] Result reg_deduction(RegisterInterface* reg, const Amount* amount, int32_t kind);
[[nodiscard]] Result reg_subtotal(RegisterInterface* reg, int32_t kind);
[[nodiscard]] Result reg_print_text(RegisterInterface* reg, const char* text);

// The PC-side PLU table. Each change tells the driver where the table now is.
void plu_table_clear(RegisterInterface* reg);
int32_t plu_table_append(RegisterInterface* reg, const unsigned char* record);
int32_t plu_table_relock(RegisterInterface* reg);
// Applies a change by key to the sorted table; the update's result is 0, PLU_ERR_MISSING or PLU_ERR_PRESENT.
void plu_table_apply_update(RegisterInterface* reg, PluUpdate* update);
void plu_table_notify(RegisterInterface* reg);

} // namespace velto::cashreg
