/*
 * Connects the program to one cash register through a single shared CashRegisterFrontEnd.
 * Initialisation picks the driver for the configured kind and creates its interface; activation
 * then works out the opening flags, loads the PLU table when one is needed, opens the register and
 * starts receipt collection. Deactivation closes the register and stops collection, and release
 * destroys the interface, so they are called in that order. The receipt functions pass lines on to
 * the driver's interface, and the progress functions drive the status box that activation shows.
 */
#include "app/cashreg/front_end.h"

#include "app/cashreg/epson/epson_driver.h"
#include "app/cashreg/fasy/fasy_driver.h"
#include "app/cashreg/plu_records.h"
#include "app/cashreg/plu_table.h"
#include "app/cashreg/rch/rch_driver.h"
#include "app/cashreg/receipt_collection.h"
#include "app/shell/company.h"
#include "app/shell/settings.h"
#include "platform/core/text.h"
#include "platform/graphics/dialogs.h"

#include <cstring>
#include <string>

namespace velto::cashreg {

using namespace literals;

namespace {

struct RegisterDriver
{
    CashRegisterKind kind;
    RegisterEntry entry;
};

constexpr RegisterDriver register_drivers[] = {
    {register_kind_rch, &rch::rch_entry},
    {register_kind_epson, &epson::epson_entry},
    {register_kind_fasy, &fasy::fasy_entry},
};

using Options = ProgramConfig::CashRegisterOptions;

bool has_option(uint32_t options, Options option)
{
    return (options & static_cast<uint32_t>(option)) != 0;
}

struct Activation
{
    uint32_t flags = 0;
    bool prepare_table = false;
    int32_t journal_capacity = 100;
};

// The PLU source is one of three exclusive cases, with external taking precedence over slave.
// also_remote and local_table count only under external. External with local_table and
// buffer_1000, for example, gives the flags for external and table, a table to prepare and a
// journal capacity of 1000; the default is 100.
Activation activation_of(uint32_t options, bool ean13_codes)
{
    Activation activation;
    if (has_option(options, Options::external)) {
        activation.flags |= REG_FLAG_PLU_EXTERNAL;
        if (has_option(options, Options::also_remote))
            activation.flags |= REG_FLAG_PLU_FROM_ARCHIVE;
        if (has_option(options, Options::local_table)) {
            activation.flags |= REG_FLAG_PLU_FROM_TABLE;
            activation.prepare_table = true;
        }
    } else if (has_option(options, Options::slave)) {
        activation.flags |= REG_FLAG_SLAVE;
    } else {
        activation.prepare_table = true; // the register holds its own PLUs: load them into it
    }
    if (ean13_codes)
        activation.flags |= REG_FLAG_EAN13;
    if (has_option(options, Options::modem_link))
        activation.flags |= REG_FLAG_MODEM;
    if (has_option(options, Options::buffer_400))
        activation.journal_capacity = 400;
    else if (has_option(options, Options::buffer_1000))
        activation.journal_capacity = 1000;
    return activation;
}

void show_port_not_set()
{
    (void)OSAlert(alert_stop | alert_beep,
                  "La porta di collegamento della cassa non è stata impostata correttamente\r"
                  "La cassa non verrà attivata."_w);
}

} // namespace

CashRegisterFrontEnd& cash_register()
{
    // init_cash_register rebuilds this object in place, so references to it stay usable but its
    // contents start afresh.
    static CashRegisterFrontEnd front_end;
    return front_end;
}

RegisterEntry register_driver_of(CashRegisterKind kind)
{
    for (const RegisterDriver& driver : register_drivers)
        if (driver.kind == kind)
            return driver.entry;
    return nullptr;
}

Result init_cash_register()
{
    CashRegisterFrontEnd& front = cash_register();
    // The collection task must be off the tick list before its record is cleared.
    if (front.active)
        (void)deactivate_cash_register();
    // Destroying and rebuilding in the same storage resets every field to its default, created and
    // active included, so a failure below leaves a front end that activation refuses.
    front.~CashRegisterFrontEnd();
    new (&front) CashRegisterFrontEnd();
    RegisterEntry entry = register_driver_of(register_kind_in_use(program_config()));
    if (!entry)
        return GEN_ERR_UNSUPPORTED;
    Result created = reg_create_interface(&front.interface, "PLU_", entry);
    if (failed(created))
        return created;
    front.created = true;
    (void)reg_get_description(&front.interface, front.description, sizeof front.description);
    return created;
}

Result activate_cash_register(int32_t port)
{
    CashRegisterFrontEnd& front = cash_register();
    front.code_flags |= plu_strip_leading_zeros;
    if (port < 1) {
        show_port_not_set();
        return GEN_ERR_BAD_PARAM;
    }
    // A second activation does nothing and reports success; the register has to be deactivated
    // first for changed options to take effect.
    if (front.active)
        return 0;
    progress_box_open(front.progress, nullptr, "Attivazione della cassa...", 0);
    Result result = 0;
    // The steps run in a lambda called on the spot, so that any early return still reaches the
    // error handling and the closing of the progress box below.
    [&] {
        if (!front.created) {
            result = GEN_ERR_NOT_INITIALISED;
            return;
        }
        front.receipt_rows.clear();
        const ProgramConfig& config = program_config();
        front.options = config.cash_register_options.bits();
        bool ean13 = company_state().status.cash_register_options.has(
            SystemStatus::CashRegisterOptions::normalise_codes);
        Activation activation = activation_of(front.options, ean13);
        if (ean13)
            front.code_flags |= plu_ean13_codes;
        if (activation.prepare_table) {
            // The flags go in by address because loading can change them: REG_FLAG_PLU_REBUILT is
            // not set by activation_of, so the tests for it must come after this call. A result
            // that is not a failure is the number of PLUs.
            result = load_plu_table(front, true, &activation.flags);
            if (failed(result))
                return;
            front.plu_loaded_count = result;
        }
        if (activation.flags & REG_FLAG_PLU_REBUILT) {
            progress_box_set_text(front.progress, "Caricamento PLU nella cassa...");
            progress_box_set_total(front.progress, front.plu_loaded_count);
        }
        front.open_flags = activation.flags;
        // Kept in a local, since the opening holds only a pointer to its characters, which must
        // last until reg_open returns.
        std::string options = config.cash_register_parameters.str();
        RegisterOpening opening;
        opening.port_letter = port == 1 ? 'A' : 'B';
        opening.flags = activation.flags;
        opening.model = 2;
        opening.journal_capacity = activation.journal_capacity;
        opening.options = options.c_str();
        opening.modem_init = profile_texts().register_modem_init.c_str();
        opening.modem_dial = profile_texts().register_modem_dial.c_str();
        opening.progress = &cash_register_progress;
        opening.progress_user = param_of(&front);
        result = reg_open(&front.interface, opening);
        if (failed(result))
            return;
        if (activation.flags & REG_FLAG_PLU_REBUILT)
            progress_box_set_value(front.progress, -1);
        // Set before collection starts, so that if starting fails the deactivation below also
        // closes the register. When reg_open itself fails the flag is still false and only the
        // collection is stopped.
        front.active = true;
        result = start_receipt_collection(front);
    }();
    if (failed(result)) {
        // The alert reads register_error_detail before closing calls into the driver again. The
        // deactivation's own result is dropped, so the caller gets the original error.
        show_cash_register_error(result);
        (void)deactivate_cash_register();
    }
    progress_box_close(front.progress);
    return result;
}

Result deactivate_cash_register()
{
    CashRegisterFrontEnd& front = cash_register();
    if (front.active) {
        (void)reg_close(&front.interface);
        front.receipt_rows.clear();
        front.active = false;
    }
    // Reached even when nothing was active, as after an activation that failed early. The caller
    // gets this result, not that of reg_close.
    return stop_receipt_collection(front);
}

void release_cash_register()
{
    CashRegisterFrontEnd& front = cash_register();
    if (!front.created)
        return;
    (void)reg_destroy(&front.interface);
    front.created = false;
}

bool is_cash_register_active()
{
    return cash_register().active;
}

int32_t get_cash_register_description(char* out, int32_t size)
{
    const char* description = cash_register().description;
    // The full length is returned even when the copy is cut: with size 4, a description of ten
    // characters yields three and a zero, and the result is 10. A null buffer or a size of 0 just
    // asks for the length.
    if (out && size > 0) {
        size_t copied = std::min(std::strlen(description), static_cast<size_t>(size - 1));
        std::memcpy(out, description, copied);
        out[copied] = 0;
    }
    return static_cast<int32_t>(std::strlen(description));
}

void show_cash_register_error(Result code)
{
    std::string what;
    switch (static_cast<int32_t>(code)) {
    case -26:
        what = "'COMANDO RIFIUTATO'.";
        break;
    case -25:
        what = "'FORMATO DEL COMANDO SCORRETTO'.";
        break;
    case -24:
        what = "'FORMATO DEI DATI SCORRETTO'.";
        break;
    case -6:
        what = "'CASSA IMPEGNATA'.";
        break;
    default:
        what = "la cassa potrebbe essere spenta, non collegata o con uno scontrino aperto.";
        break;
    }
    std::string text = "Errore nell'attivazione della cassa: " + what + "\r(Errore " +
                       std::to_string(static_cast<int32_t>(code)) + ")\r\r";
    text.append(register_error_detail, strnlen(register_error_detail, register_error_detail_size));
    (void)OSAlert(alert_stop | alert_beep, std::string_view(text));
}

int32_t cash_register_progress(int32_t, int32_t done, Param user)
{
    progress_box_set_value(reinterpret_cast<CashRegisterFrontEnd*>(user)->progress, done);
    return 0;
}

// ---- The receipt's lines

Result cash_register_open_receipt()
{
    return reg_open_receipt(&cash_register().interface);
}

Result cash_register_sell(std::string_view code, std::string_view description, const Quantity& quantity,
                          const Amount& price, int32_t department, int32_t kind)
{
    CashRegisterFrontEnd& front = cash_register();
    std::string price_text = price.text();
    // Commas are taken out of the price for the PLU record only; the sale line gets the Amount
    // itself.
    std::erase(price_text, ',');
    char department_text[8];
    // Two digits for the record: 7 becomes 07 and 105 becomes 05, while the line carries the whole
    // number.
    std::snprintf(department_text, sizeof department_text, "%02d", department % 100);
    TRY(reg_get_plu_format(&front.interface, &front.plu_request));
    // Static, so it is shared by all sales: each call blanks it first, and two sales must not be
    // built at once.
    static std::array<unsigned char, 256> sale_record;
    sale_record.fill(' ');
    (void)build_plu_record(sale_record.data(), front.plu_request, front.code_flags,
                           {code, description, price_text, kind == 2 ? "#" : " ", department_text});
    // The views need not end in a zero, but the line takes C strings; these copies must live until
    // reg_sell returns.
    std::string code_text(code), description_text(description);
    SaleLine line;
    line.kind = kind;
    line.code = code_text.c_str();
    line.description = description_text.c_str();
    line.quantity = quantity;
    line.unit_price = price;
    line.department = department;
    line.plu_record = sale_record.data();
    return reg_sell(&front.interface, line);
}

Result cash_register_discount(Percent* percentage, const Amount* amount, int32_t kind)
{
    return reg_discount(&cash_register().interface, percentage, amount, kind);
}

Result cash_register_print_text(const char* text)
{
    return reg_print_text(&cash_register().interface, text);
}

Result cash_register_deduction(const Amount* amount, int32_t kind)
{
    return reg_deduction(&cash_register().interface, amount, kind);
}

Result cash_register_subtotal(int32_t kind)
{
    return reg_subtotal(&cash_register().interface, kind);
}

Result cash_register_close_receipt(const Amount* amount, int32_t payment_kind)
{
    return reg_close_receipt(&cash_register().interface, amount, payment_kind);
}

// ---- The progress box

void progress_box_open(ProgressBox& progress, StatusBox* given, std::string_view text, int32_t total)
{
    if (!given) {
        progress.own = new_status_box();
        // From here on an own box and a handed-over box are treated alike; only the own pointer
        // tells them apart at closing.
        given = progress.own.get();
    }
    progress.box = open_status_box(given, text, std::max(total, 0), 0);
    progress.total = std::max(total, 0);
    // When no box could be opened the other progress functions do nothing.
    progress.open = progress.box != nullptr;
}

void progress_box_close(ProgressBox& progress)
{
    if (!progress.open)
        return;
    // A box handed over by the caller is only forgotten, not closed. The progress box's own one is
    // closed first and then freed by the reset.
    if (progress.own)
        close_status_box(progress.box);
    progress.own.reset();
    progress.box = nullptr;
    progress.open = false;
}

void progress_box_set_value(ProgressBox& progress, int32_t value)
{
    if (!progress.open)
        return;
    step_status_box(progress.box, value < 0 ? progress.total : value);
}

void progress_box_set_total(ProgressBox& progress, int32_t total)
{
    if (!progress.open || total < 0)
        return;
    progress.total = total;
    set_status_box_total(progress.box, total);
}

void progress_box_set_text(ProgressBox& progress, std::string_view text)
{
    if (!progress.open)
        return;
    set_status_box_text(progress.box, text);
}

// ---- The shell's moments

void install_cash_register_steps()
{
    ArchiveOpenSteps& steps = archive_open_steps();
    // These steps return no result, so a failure here does not reach the code that runs them;
    // activation shows its own alert.
    steps.start_register = [] { (void)init_cash_register(); };
    steps.release_register = [] { release_cash_register(); };
    steps.register_description = [] {
        char description[256] = {};
        (void)get_cash_register_description(description, sizeof description);
        return std::string(description);
    };
    steps.open_register = [](int32_t port, int32_t) { (void)activate_cash_register(port); };
    steps.close_register = [] {
        if (program_config().cash_register_active != 0)
            (void)deactivate_cash_register();
    };
}

} // namespace velto::cashreg
