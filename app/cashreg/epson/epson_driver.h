#pragma once
// The Epson fiscal printer driver. Opened with REG_FLAG_PLU_EXTERNAL the
// printer sells from its own keyboard: a worker thread answers its PLU
// requests and turns its sale, variation and closing messages into receipt
// rows, a whole receipt at a time. Opened without, the PC drives it: each
// receipt operation is one command frame, answered before the call returns.

#include "app/cashreg/epson/epson_link.h"
#include "app/cashreg/worker_lists.h"
#include "platform/shell/thread.h"

#include <atomic>
#include <string>
#include <string_view>

namespace velto::cashreg::epson {

int32_t epson_entry(RegisterCommand* block, int32_t zero);

// Fidelity cards are numbered from this prefix.
inline constexpr std::string_view fidelity_prefix = "586240";

// The name of the customer of a 16-character card code: 1 and the name, 0 when none, or an error.
using CustomerLookup = Result (*)(std::string_view card_code, std::string& name);
Result find_customer_by_card(std::string_view card_code, std::string& name);

struct EpsonState
{
    uint16_t open_flags = 0;
    AsynSerialSettings settings;
    PluDescriptor plu_request;
    unsigned char plu_buffer[128]{};
    int32_t description_offset = 0;
    EpsonLink* link = &epson_link();

    ReceiptRowLists rows;
    PluHandOver plu{plu_request};
    int32_t row_counter = 0; // the worker's
    ThreadRecord worker;
    CustomerLookup find_customer = &find_customer_by_card;
};

// The fixed-width fields of command data.
std::string amount_field(const Amount* amount);
std::string quantity_field(const Quantity* quantity);
std::string department_field(int32_t department);
// Bytes below 32 and 127 become '.', so that no text can end a frame or forge one.
std::string printable(std::string_view text);
std::string text_field(std::string_view text, size_t width);

// The data of each receipt command, after the leading "01".
std::string sale_data(std::string_view description, const Quantity* quantity, const Amount* price,
                      int32_t department);
std::string payment_data(int32_t kind, const Amount* paid);
std::string discount_data(int32_t kind, const Amount* amount);
std::string deduction_data(int32_t kind, const Amount* amount);

// An answer to a PLU request: the command and its data.
struct PluReply
{
    std::string command;
    std::string data;
};
PluReply EpsonFPDatiProdotto(std::string_view code, std::string_view description, std::string_view price,
                             int32_t department, bool short_form);
PluReply plu_not_found_reply();

// The worker: reads the printer's frames once a tick until the driver closes.
void epsonfp_looper_esterni(EpsonState& state);
// The worker's handling of one frame from the printer (type, command, data).
void epson_handle_message(EpsonState& state, std::string_view frame);

} // namespace velto::cashreg::epson
