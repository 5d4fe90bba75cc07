#pragma once
// The program's one connection to the configured cash register: the driver
// chosen by the register kind, its activation when an archive opens (with the
// PC-side PLU table when the register works with one), the receipt-collection
// task that runs beside the windows while it is active, and the operations
// that the receipt window sends a receipt's lines with.
//
//     TRY(init_cash_register());
//     (void)activate_cash_register(program_config().cash_register_port);
//     ...
//     (void)deactivate_cash_register();
//     release_cash_register();

#include "app/cashreg/register_interface.h"
#include "app/shell/progress.h"
#include "app/shell/settings.h"
#include "database/vdx.h"
#include "platform/shell/tick_tasks.h"
#include "platform/shell/timeout.h"
#include "records/article.h"
#include "records/product_category.h"
#include "records/receipt.h"
#include "records/receipt_line.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace velto::cashreg {

// The status box that activation and the PLU jobs show; a box the caller
// hands over is stepped, else one of its own is opened and closed with it.
struct ProgressBox
{
    std::unique_ptr<StatusBox> own;
    StatusBox* box = nullptr;
    int32_t total = 0;
    bool open = false;
};
void progress_box_open(ProgressBox& progress, StatusBox* given, std::string_view text, int32_t total);
void progress_box_close(ProgressBox& progress);
// A negative value fills the gauge.
void progress_box_set_value(ProgressBox& progress, int32_t value);
// A negative total keeps the one set.
void progress_box_set_total(ProgressBox& progress, int32_t total);
void progress_box_set_text(ProgressBox& progress, std::string_view text);

// Where the collection task stands between two passes of the tick list.
enum class CollectionStep
{
    loop_top,
    article_read,
    category_read,
    receipt_check,
    receipt_add,
};

// A filter of the articles that a rebuilt PLU table takes; empty takes all.
using ArticleFilter = std::function<bool(const Article&)>;

struct CashRegisterFrontEnd
{
    TickTask task;
    bool active = false;
    bool created = false;
    RegisterInterface interface;
    PluDescriptor plu_request;
    std::array<unsigned char, 256> plu_request_record{}; // the request's code, then its answer
    ReceiptRow current_row;
    // Every item row of the receipt being collected: a register may send more than
    // the receipt window's 201, and none may be dropped from the takings.
    std::vector<ReceiptLine> receipt_rows;
    Receipt receipt_header{};
    ProgressBox progress;
    Article article{};
    ProductCategory category{};
    ArticleFilter plu_filter;
    Amount weighed_price;
    bool weighed_item = false;
    CollectionStep step = CollectionStep::loop_top;
    VDXRequest* request = nullptr;
    Result write_status = 0;
    char description[register_name_size]{};
    int32_t plu_loaded_count = 0;
    uint32_t code_flags = 0;
    TickTimeout batch_timer;
    bool batch_timer_started = false;
    uint32_t open_flags = 0;
    uint32_t options = 0; // the register options word the register was activated with
    ReceiptBatch receipt_batch;
    int32_t receipts_stored = 0;
    int32_t receipts_lost = 0; // refused by the archive after the register issued them
};

CashRegisterFrontEnd& cash_register();

// The driver entry of a register kind, or null while that driver is not in the program.
RegisterEntry register_driver_of(CashRegisterKind kind);

[[nodiscard]] Result init_cash_register();
[[nodiscard]] Result activate_cash_register(int32_t port);
Result deactivate_cash_register();
void release_cash_register();
bool is_cash_register_active();
int32_t get_cash_register_description(char* out, int32_t size);

// The activation's alert for a failed result.
void show_cash_register_error(Result code);
int32_t cash_register_progress(int32_t total, int32_t done, Param user);

// The lines of a receipt, sent through the register that is active.
[[nodiscard]] Result cash_register_open_receipt();
[[nodiscard]] Result cash_register_sell(std::string_view code, std::string_view description,
                                        const Quantity& quantity, const Amount& price, int32_t department,
                                        int32_t kind);
[[nodiscard]] Result cash_register_discount(Percent* percentage, const Amount* amount, int32_t kind);
[[nodiscard]] Result cash_register_print_text(const char* text);
[[nodiscard]] Result cash_register_deduction(const Amount* amount, int32_t kind);
[[nodiscard]] Result cash_register_subtotal(int32_t kind);
[[nodiscard]] Result cash_register_close_receipt(const Amount* amount, int32_t payment_kind);

// Where the shell's archive opening and closing reach the register.
void install_cash_register_steps();

} // namespace velto::cashreg
