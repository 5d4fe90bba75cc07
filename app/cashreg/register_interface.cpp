/*
 * Turns typed calls into commands for a register driver: each wrapper puts its arguments in the
 * slots of the interface's one command block, calls the driver's entry function and returns the
 * block's result. The block is shared and reused, so calls on one interface must not overlap, and
 * slots a command does not set keep older values. The second half keeps the PLU table on the PC, a
 * sorted run of fixed-size records. Edits that move records must be followed by a relock and then
 * a notify, so that the driver gets the new address and count.
 */
#include "app/cashreg/register_interface.h"

#include <algorithm>
#include <cstring>

namespace velto::cashreg {

char register_error_detail[register_error_detail_size]{};

namespace {

template <typename T>
Param pointer_slot(T* pointer)
{
    return param_of(pointer);
}

// Sends the command with the slots as the caller left them.
Result send(RegisterCommand& block, uint32_t command)
{
    // The driver is called directly and leaves its result in the same block, so pointers placed in
    // the slots need to stay valid at least until this returns.
    block.command = command;
    block.entry(&block, 0);
    return block.result;
}

Result send(RegisterInterface* reg, uint32_t command)
{
    return send(reg->command, command);
}

Result send_one(RegisterInterface* reg, uint32_t command, Param a)
{
    reg->command.slot_a = a;
    return send(reg, command);
}

} // namespace

Result reg_create_interface(RegisterInterface* reg, const char* name, RegisterEntry entry)
{
    *reg = RegisterInterface{};
    // The interface has been reset by now, so after a refused name it is empty and has no entry;
    // reg_destroy then returns 0 without calling a driver.
    if (!name)
        return GEN_ERR_NULL_POINTER;
    size_t length = std::strlen(name);
    // A name of exactly register_name_size characters is refused too, since the terminating zero
    // needs a place.
    if (length >= register_name_size)
        return GEN_ERR_TOO_LONG;
    std::memcpy(reg->name, name, length);
    // Must be set before the first send, which calls through it.
    reg->command.entry = entry;
    Result created = send(reg, REG_CMD_CREATE);
    if (failed(created))
        return created;
    // The format is optional: if the driver gives none, creation still succeeds and the record
    // sizes keep their initial values. The table functions below depend on these sizes.
    PluDescriptor format;
    if (succeeded(reg_get_plu_format(reg, &format))) {
        reg->plu_record_size = format.record_size;
        reg->plu_key_offset = format.key_offset;
        reg->plu_key_length = format.key_length;
    }
    return created;
}

Result reg_destroy(RegisterInterface* reg)
{
    // The driver is told before the table is released, because it may have been given the table's
    // address by reg_open or plu_table_notify.
    Result result = reg->command.entry ? send(reg, REG_CMD_DESTROY) : Result{0};
    reg->plu_table = {};
    reg->plu_count = 0;
    reg->plu_data = nullptr;
    return result;
}

Result reg_open(RegisterInterface* reg, const RegisterOpening& opening)
{
    RegisterCommand& block = reg->command;
    block.slot_a = slot_halves(static_cast<unsigned char>(opening.port_letter), opening.flags);
    block.slot_b = slot_halves(opening.model, 0);
    // Count and address of the PLU table go together. An append leaves plu_data null, so
    // plu_table_relock must run before opening if the driver is to see the records.
    block.slot_c = reg->plu_count;
    block.slot_d = opening.journal_capacity;
    block.slot_e = 0;
    block.slot_f = pointer_slot(reg->plu_data);
    block.slot_g = pointer_slot(opening.options);
    block.slot_h = param_of(opening.progress);
    block.slot_i = opening.progress_user;
    block.slot_j = pointer_slot(opening.modem_init);
    block.slot_k = pointer_slot(opening.modem_dial);
    block.port_text[0] = 0;
    // Kept on the PC side because reg_plu_update later chooses by them between the local table and
    // the driver.
    reg->flags = opening.flags;
    return send(reg, REG_CMD_OPEN);
}

Result reg_close(RegisterInterface* reg)
{
    return send(reg, REG_CMD_CLOSE);
}

Result reg_get_status(RegisterInterface* reg, int32_t* waiting)
{
    Result result = send(reg, REG_CMD_STATUS);
    // The output is written only for a result of exactly 0; otherwise the caller's variable keeps
    // its value. reg_get_model and reg_get_lost_records do the same.
    if (result == 0)
        *waiting = static_cast<int32_t>(reg->command.slot_a);
    return result;
}

Result reg_next_row(RegisterInterface* reg, ReceiptRow* row)
{
    return send_one(reg, REG_CMD_NEXT_ROW, pointer_slot(row));
}

Result reg_next_journal(RegisterInterface* reg, unsigned char* record25)
{
    return send_one(reg, REG_CMD_NEXT_JOURNAL, pointer_slot(record25));
}

Result reg_next_receipt(RegisterInterface* reg, ReceiptBatch* batch)
{
    return send_one(reg, REG_CMD_NEXT_RECEIPT, pointer_slot(batch));
}

// In external mode the table lives on the PC: the change is made there and the
// driver told, and nothing reaches the register.
Result reg_plu_update(RegisterInterface* reg, PluUpdate* update)
{
    // The return value is 0 even if the edit was refused; in this mode the caller has to look at
    // update->result for a missing or duplicate key.
    if (reg->flags & REG_FLAG_PLU_EXTERNAL) {
        plu_table_apply_update(reg, update);
        return 0;
    }
    return send_one(reg, REG_CMD_PLU_UPDATE, pointer_slot(update));
}

Result reg_get_lost_records(RegisterInterface* reg, int32_t* lost)
{
    // Cleared first, because the slot still holds the argument of an earlier command, which would
    // otherwise pass for a count if the driver left it alone.
    reg->command.slot_a = 0;
    Result result = send(reg, REG_CMD_LOST_RECORDS);
    if (result == 0)
        *lost = static_cast<int32_t>(reg->command.slot_a);
    return result;
}

Result reg_plu_clear(RegisterInterface* reg)
{
    return send(reg, REG_CMD_PLU_CLEAR);
}

Result reg_plu_load(RegisterInterface* reg, int32_t count, PluProgress progress)
{
    reg->command.slot_a = param_of(progress);
    reg->command.slot_b = count;
    return send(reg, REG_CMD_PLU_LOAD);
}

Result reg_get_model(RegisterInterface* reg, int32_t* model)
{
    Result result = send(reg, REG_CMD_MODEL);
    if (result == 0)
        *model = static_cast<int32_t>(reg->command.slot_a);
    return result;
}

Result reg_display_text(RegisterInterface* reg, const char* text)
{
    return send_one(reg, REG_CMD_DISPLAY_TEXT, pointer_slot(text));
}

Result reg_get_plu_request(RegisterInterface* reg, PluDescriptor* request)
{
    return send_one(reg, REG_CMD_PLU_REQUEST, pointer_slot(request));
}

Result reg_post_plu_answer(RegisterInterface* reg, PluDescriptor* answer)
{
    return send_one(reg, REG_CMD_PLU_ANSWER, pointer_slot(answer));
}

Result reg_get_plu_format(RegisterInterface* reg, PluDescriptor* format)
{
    return send_one(reg, REG_CMD_PLU_FORMAT, pointer_slot(format));
}

Result reg_get_description(RegisterInterface* reg, char* buffer, int32_t size)
{
    reg->command.slot_a = pointer_slot(buffer);
    reg->command.slot_b = size;
    return send(reg, REG_CMD_DESCRIPTION);
}

Result reg_lock(RegisterInterface* reg)
{
    return send(reg, REG_CMD_LOCK);
}

Result reg_unlock(RegisterInterface* reg)
{
    return send(reg, REG_CMD_UNLOCK);
}

Result reg_open_receipt(RegisterInterface* reg)
{
    return send(reg, REG_CMD_OPEN_RECEIPT);
}

Result reg_close_receipt(RegisterInterface* reg, const Amount* paid, int32_t payment_kind)
{
    reg->command.slot_a = payment_kind;
    reg->command.slot_b = pointer_slot(paid);
    return send(reg, REG_CMD_CLOSE_RECEIPT);
}

Result reg_sell(RegisterInterface* reg, const SaleLine& line)
{
    // Price, code, description, quantity and PLU record travel as addresses taken from `line`, so
    // what it refers to must outlive the call. The lengths go beside the texts.
    RegisterCommand& block = reg->command;
    block.slot_a = line.kind;
    block.slot_b = pointer_slot(&line.unit_price);
    block.slot_c = pointer_slot(line.code);
    block.slot_d = line.code_length;
    block.slot_e = pointer_slot(line.description);
    block.slot_f = line.description_length;
    block.slot_g = pointer_slot(&line.quantity);
    block.slot_h = line.department;
    block.slot_i = pointer_slot(line.plu_record);
    return send(reg, REG_CMD_SELL);
}

Result reg_discount(RegisterInterface* reg, Percent* percentage, const Amount* amount, int32_t kind)
{
    reg->command.slot_a = kind;
    reg->command.slot_b = pointer_slot(percentage);
    // The amount goes in slot_j here, while reg_deduction puts its amount in slot_b; the slot is
    // part of each command's layout and can't be changed on this side alone.
    reg->command.slot_j = pointer_slot(amount);
    return send(reg, REG_CMD_DISCOUNT);
}

Result reg_deduction(RegisterInterface* reg, const Amount* amount, int32_t kind)
{
    reg->command.slot_a = kind;
    reg->command.slot_b = pointer_slot(amount);
    return send(reg, REG_CMD_DEDUCTION);
}

Result reg_subtotal(RegisterInterface* reg, int32_t kind)
{
    return send_one(reg, REG_CMD_SUBTOTAL, kind);
}

Result reg_print_text(RegisterInterface* reg, const char* text)
{
    reg->command.slot_i = pointer_slot(text);
    return send(reg, REG_CMD_PRINT_TEXT);
}

// Changes the PC's copy only. The driver keeps its former address and count until plu_table_notify
// or the next reg_open.
void plu_table_clear(RegisterInterface* reg)
{
    reg->plu_table.clear();
    reg->plu_count = 0;
    reg->plu_data = nullptr;
}

// Adds at the end without looking at the key, so the caller must append in ascending key order;
// plu_table_apply_update searches by bisection and would miss records otherwise.
int32_t plu_table_append(RegisterInterface* reg, const unsigned char* record)
{
    reg->plu_table.insert(reg->plu_table.end(), record, record + reg->plu_record_size);
    ++reg->plu_count;
    reg->plu_data = nullptr; // the buffer may have moved; a relock finds it again
    return reg->plu_count;
}

int32_t plu_table_relock(RegisterInterface* reg)
{
    // An empty table is given as a null address with count 0.
    reg->plu_data = reg->plu_count > 0 ? reg->plu_table.data() : nullptr;
    return reg->plu_count;
}

// The driver's block is left alone: the caller may be between the slots of its own command.
void plu_table_notify(RegisterInterface* reg)
{
    RegisterCommand copy = reg->command;
    copy.slot_a = param_of(reg->plu_data);
    copy.slot_b = reg->plu_count;
    (void)send(copy, REG_CMD_PLU_TABLE);
}

// Applies one edit and leaves the outcome in update->result. It reads the vector itself rather
// than plu_data, so it works before a relock, but the records must already be sorted by key.
void plu_table_apply_update(RegisterInterface* reg, PluUpdate* update)
{
    const size_t size = static_cast<size_t>(reg->plu_record_size);
    const size_t key = static_cast<size_t>(reg->plu_key_offset);
    const size_t key_length = static_cast<size_t>(reg->plu_key_length);
    // Keys compare byte by byte over their full length, so padding counts as part of the key.
    auto key_of = [&](const unsigned char* record) {
        return std::basic_string_view(record + key, key_length);
    };
    auto wanted = key_of(update->record);
    // Bisection for the first record not below the key.
    size_t low = 0, high = static_cast<size_t>(reg->plu_count);
    // With keys 10, 20, 30, 40 and 30 wanted: middle 2 is not below, so high becomes 2; middle 0 +
    // 2 halved is 1, key 20 is below, so low becomes 2 and the search ends there. For 50 it ends
    // at 4, the count.
    while (low < high) {
        size_t middle = (low + high) / 2;
        if (key_of(reg->plu_table.data() + middle * size) < wanted)
            low = middle + 1;
        else
            high = middle;
    }
    // The bound is tested first, because low equals the count when every key is smaller and there
    // is no record to read there.
    bool present =
        low < static_cast<size_t>(reg->plu_count) && key_of(reg->plu_table.data() + low * size) == wanted;
    auto at = reg->plu_table.begin() + static_cast<std::ptrdiff_t>(low * size);
    update->result = 0;
    switch (update->op) {
    case plu_replace:
        // The order and the count stay, so the driver's view of the table does too.
        if (!present)
            update->result = PLU_ERR_MISSING;
        else
            std::copy_n(update->record, size, at);
        return;
    case plu_add:
        if (present) {
            update->result = PLU_ERR_PRESENT;
            return;
        }
        // Inserting at the bisection point keeps the table sorted. The vector may reallocate,
        // which makes the address the driver holds stale until the notify below.
        reg->plu_table.insert(at, update->record, update->record + size);
        ++reg->plu_count;
        break;
    case plu_delete:
        if (!present) {
            update->result = PLU_ERR_MISSING;
            return;
        }
        // Later records move down by one, so the driver's count is out of date even though the
        // buffer stays where it is.
        reg->plu_table.erase(at, at + static_cast<std::ptrdiff_t>(size));
        --reg->plu_count;
        break;
    default:
        update->result = GEN_ERR_BAD_PARAM;
        return;
    }
    // Reached only after an add or a delete that changed the table. The relock has to come before
    // the notify, which sends plu_data as it stands; deleting the last record thus sends null and
    // 0.
    if (update->result == 0) {
        (void)plu_table_relock(reg);
        plu_table_notify(reg);
    }
}

} // namespace velto::cashreg
