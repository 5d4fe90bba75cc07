// The register reports its sales as a journal of 25-character records: sale
// lines, modifiers, descriptions and receipt ends. They wait in the ring until
// they are turned into the rows of the register interface.

#include "app/cashreg/rch/rch_driver.h"
#include "app/shell/messages.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace velto::cashreg::rch {

namespace {

enum RecordType : int
{
    record_department_sale = 1,
    record_code_sale = 2,
    record_other_sale = 3,
    record_end = 5,
    record_subtotal = 9,
    record_cancel_last = 10,
    record_description = 30,
    record_description_2 = 31,
    record_description_3 = 50,
};

int two_digits(const unsigned char* at)
{
    return (at[0] & 0x0F) * 10 + (at[1] & 0x0F);
}

int64_t integer(const unsigned char* at, int length)
{
    int64_t value = 0;
    bool negative = false;
    for (int i = 0; i < length; ++i) {
        if (at[i] == '-')
            negative = true;
        else if (at[i] >= '0' && at[i] <= '9')
            value = value * 10 + (at[i] - '0');
    }
    return negative ? -value : value;
}

int kind_of(int type, int modifier)
{
    bool subtotal = type == record_subtotal;
    switch (modifier) {
    case 0:
        return 1;
    case 1:
        return 3;
    case 2:
        return 2;
    case 11:
    case 12:
    case 13:
        return subtotal ? 7 : 4;
    case 14:
        return subtotal ? 9 : 6;
    case 15:
        return subtotal ? 8 : 5;
    default:
        return 0;
    }
}

// 1 for the payments counted as cash, 2 for code 2, 0 for a code in neither list.
int payment_kind_of(int code)
{
    switch (code) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 9:
    case 20:
    case 21:
    case 22:
    case 23:
        return 1;
    case 2:
        return 2;
    default:
        return 0;
    }
}

void blank_code(ReceiptRow* row)
{
    std::memset(row->code, ' ', sizeof row->code);
}

// Fills amount, quantity and department by one of the three layouts.
void fill_item(RchState& state, const unsigned char* record, ReceiptRow* row, int layout, int modifier,
               bool write_code)
{
    int scale = modifier > 10 ? 3 : 2;
    row->quantity = Quantity(integer(record + 18, 6), scale);
    row->amount = Amount(integer(record + 8, 10), 0);
    std::memcpy(state.last_record, record, journal_record_size);
    row->department = 0;
    switch (layout) {
    case 1:
        if (write_code)
            blank_code(row);
        row->department = static_cast<int16_t>(two_digits(record + 6));
        break;
    case 2:
        if (write_code && state.ean_mode)
            std::memset(row->code + 12, ' ', 4);
        break;
    default:
        if (write_code && modifier > 10)
            blank_code(row);
        break;
    }
}

void fill_end(const unsigned char* record, ReceiptRow* row, int payment_kind)
{
    row->row_number = 0;
    int64_t total = integer(record + 8, 10);
    row->amount = Amount((record[24] & 1) ? -total : total, 0);
    row->end = ReceiptEndFields{};
    row->end.receipt_number = static_cast<int16_t>(two_digits(record + 18) * 100 + two_digits(record + 20));
    row->end.operator_number = static_cast<int16_t>(two_digits(record + 2));
    row->end.day = static_cast<uint8_t>(two_digits(record + 4));
    row->end.hour = static_cast<uint8_t>(two_digits(record + 22));
    row->end.payment_kind = static_cast<int16_t>(payment_kind);
}

void take_oldest(RchState& state, unsigned char* record)
{
    std::memcpy(record, state.ring.data() + state.ring_read, journal_record_size);
    state.ring_read = (state.ring_read + journal_record_size) % state.ring.size();
    --state.ring_count;
}

// Written from the GUI side, where the archive's log lives; the engine only counts.
void log_lost_records(RchState& state)
{
    if (state.ring_dropped <= state.dropped_logged)
        return;
    int32_t lost = state.ring_dropped - state.dropped_logged;
    state.dropped_logged = state.ring_dropped;
    log_error(Tag("RCHD"), GEN_ERR_NO_FREE_SLOT,
              "Giornale del registratore pieno: " + std::to_string(lost) +
                  " righe di scontrino non ricevute");
}

} // namespace

RowResult rch_record_to_row(RchState& state, const unsigned char* record, ReceiptRow* row, bool continuing)
{
    row->row_number = -1;
    row->kind = 0;
    int type = two_digits(record);
    int modifier = two_digits(record + 2);
    switch (type) {
    case record_department_sale:
    case record_code_sale:
    case record_other_sale:
        row->row_number = 1;
        if (!continuing)
            blank_code(row);
        row->kind = static_cast<int16_t>(kind_of(type, modifier));
        fill_item(state, record, row, type, modifier, true);
        return row_complete;
    case record_subtotal:
        row->row_number = 1;
        blank_code(row);
        row->kind = static_cast<int16_t>(kind_of(type, modifier));
        fill_item(state, record, row, 2, modifier, true);
        return row_complete;
    case record_cancel_last: {
        // The last line again, negated; its code stays what the row holds.
        unsigned char last[journal_record_size];
        std::memcpy(last, state.last_record, sizeof last);
        int layout =
            state.last_text_type == record_description || state.last_text_type == record_description_2 ? 2
            : state.last_text_type == record_description_3                                             ? 3
                                                                                                       : 1;
        row->row_number = 1;
        fill_item(state, last, row, layout, 0, false);
        row->kind = 10;
        row->amount = -row->amount;
        return row_complete;
    }
    case record_description:
    case record_description_2:
    case record_description_3: {
        state.last_text_type = static_cast<int16_t>(type);
        std::string_view text(reinterpret_cast<const char*>(record + 4), 16);
        size_t start = text.find_first_not_of(' ');
        blank_code(row);
        if (start != std::string_view::npos)
            std::memcpy(row->code, text.data() + start, text.size() - start);
        return row_described;
    }
    case record_end: {
        if (two_digits(record + 4) == 0) {
            row->row_number = 0;
            return row_none;
        }
        // A payment in neither list still ends the receipt, or its rows would go with the next one.
        int payment_kind = payment_kind_of(two_digits(record + 6));
        fill_end(record, row, payment_kind == 0 ? 1 : payment_kind);
        return row_complete;
    }
    default:
        return row_none;
    }
}

// A description left by the last call completes with the first record of the next.
Result rch_next_row(RchState& state, ReceiptRow* row)
{
    ExchangeLock lock(state);
    log_lost_records(state);
    Result result = REG_NOTHING_WAITING;
    bool continuing = state.pending_continuing;
    ReceiptRow& work = state.pending_row;
    while (state.ring_count > 0) {
        unsigned char record[journal_record_size];
        take_oldest(state, record);
        RowResult turned = rch_record_to_row(state, record, &work, continuing);
        if (turned == row_described) {
            continuing = true;
            continue;
        }
        continuing = false;
        if (turned == row_complete) {
            *row = work;
            result = state.ring_count.load();
            break;
        }
    }
    state.pending_continuing = continuing;
    return result;
}

int32_t rch_take_dropped_records(RchState& state)
{
    ExchangeLock lock(state);
    log_lost_records(state);
    state.dropped_logged = 0;
    return std::exchange(state.ring_dropped, 0);
}

Result rch_next_journal(RchState& state, unsigned char* record)
{
    ExchangeLock lock(state);
    if (state.ring_count <= 0)
        return REG_NOTHING_WAITING;
    take_oldest(state, record);
    return state.ring_count.load();
}

bool rch_journal_has_end(const RchState& state)
{
    size_t at = state.ring_read;
    for (int32_t i = 0; i < state.ring_count; ++i) {
        if (two_digits(state.ring.data() + at) == record_end)
            return true;
        at = (at + journal_record_size) % state.ring.size();
    }
    return false;
}

Result rch_journal_read(RchState& state)
{
    if (!rch_command_acknowledged(state, "501"))
        return RCH_ERR_NAK;
    int32_t received = rch_poll_block(state, command_wait);
    if (received < 0)
        return received;
    int length = received;
    bool marked = length >= 3 && state.rx_frame[length - 3] == EM;
    int records = (length - 9 - (marked ? 1 : 0)) / journal_record_size;
    for (int i = 0; i < records; ++i) {
        if (state.ring_count >= state.journal_capacity) {
            state.ring_dropped += records - i;
            break;
        }
        std::memcpy(state.ring.data() + state.ring_write,
                    state.rx_frame + 7 + static_cast<ptrdiff_t>(i) * journal_record_size,
                    journal_record_size);
        state.ring_write = (state.ring_write + journal_record_size) % state.ring.size();
        ++state.ring_count;
    }
    return 0;
}

// A receipt longer than the batch comes in more than one: the rows that do not
// fit stay in the ring for the next call, whose batch then ends the receipt.
Result rch_next_receipt(RchState& state, ReceiptBatch* batch)
{
    batch->count = 0;
    if (state.flags & REG_FLAG_PLU_EXTERNAL)
        return RCH_ERR_EXTERNAL_MODE;
    ExchangeLock lock(state);
    if (!rch_journal_has_end(state)) {
        Result read = rch_journal_read(state);
        log_lost_records(state);
        TRY(read);
        if (!rch_journal_has_end(state))
            return 0;
    }
    bool continuing = false;
    ReceiptRow* target = &batch->rows[0];
    *target = state.pending_row;
    while (state.ring_count > 0 && batch->count < receipt_batch_rows) {
        unsigned char record[journal_record_size];
        take_oldest(state, record);
        RowResult turned = rch_record_to_row(state, record, target, continuing);
        if (turned == row_none)
            continue;
        if (turned == row_described) {
            continuing = true;
            continue;
        }
        continuing = false;
        ++batch->count;
        if (target->row_number == 0)
            break;
        if (batch->count < receipt_batch_rows) {
            // A cancellation of the last line keeps that line's code.
            batch->rows[batch->count] = *target;
            target = &batch->rows[batch->count];
        }
    }
    state.pending_row = *target;
    return 0;
}

} // namespace velto::cashreg::rch
