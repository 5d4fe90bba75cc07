#pragma once
// The rows of an open item or a deferred VAT record, read by their key and
// written back whole: a row removed from the middle would leave a gap in the
// numbers, so the rows after it are written again in order.

#include "database/rules/typed_store.h"

#include <algorithm>
#include <functional>

namespace velto::db {

template <class Row>
struct StoredRow
{
    int32_t id = 0;
    Row row{};
};

// Rows are numbered from 1 without gaps: one key look-up each.
template <class Row>
Result read_rows(RuleStore& store, int32_t master, std::vector<StoredRow<Row>>& out)
{
    out.clear();
    for (int16_t number = 1; number < INT16_MAX; ++number) {
        typename Row::keys::by_master_id_row_number key{master, number};
        StoredRow<Row> stored;
        Result found =
            find_record(store, Row::by_master_id_row_number, key_text(key), stored.row, &stored.id);
        if (found == no_record)
            return 0;
        if (failed(found))
            return found;
        out.push_back(stored);
    }
    return 0;
}

// Stores `rows` as the master's rows, in order, over the ones it has now: a
// row in the place of one it has is written over it where it differs, those
// beyond go or are added.
template <class Row>
Result write_rows(RuleStore& store, int32_t master, const std::vector<StoredRow<Row>>& now,
                  std::vector<Row> rows)
{
    for (Row& row : rows)
        row.master_id = master;
    size_t kept = std::min(now.size(), rows.size());
    for (size_t i = 0; i < kept; ++i)
        if (std::memcmp(&now[i].row, &rows[i], sizeof(Row)) != 0)
            TRY(write_record(store, now[i].id, rows[i]));
    for (size_t i = now.size(); i-- > kept;)
        TRY(store.remove(Row::tag, now[i].id));
    for (size_t i = kept; i < rows.size(); ++i)
        TRY(write_record(store, 0, rows[i]));
    return 0;
}

// A master found by one of its keys, with its rows.
template <class Master, class Row>
struct FoundWithRows
{
    int32_t id = 0;
    Master record{};
    std::vector<StoredRow<Row>> rows;
};

// no_record when there is none.
template <class Master, class Row>
Result find_with_rows(RuleStore& store, uint16_t key_number, std::string_view key,
                      FoundWithRows<Master, Row>& out)
{
    RecordKey<Master> by{};
    by.number = key_number;
    TRY(find_record(store, by, key, out.record, &out.id));
    return read_rows(store, out.id, out.rows);
}

// Whether rows that neither the entry nor its collection entry made are on it.
template <class Master, class Row>
bool has_rows_of_others(const FoundWithRows<Master, Row>& found, int32_t entry, int32_t collection)
{
    return std::any_of(found.rows.begin(), found.rows.end(), [&](const StoredRow<Row>& row) {
        int32_t link = row.row.journal_entry_number;
        return link != entry && (link == 0 || link != collection);
    });
}

template <class Master, class Row>
Result remove_with_rows(RuleStore& store, const FoundWithRows<Master, Row>& found)
{
    for (const StoredRow<Row>& row : found.rows)
        TRY(store.remove(Row::tag, row.id));
    return store.remove(Master::tag, found.id);
}

// The master written, then `rows` over the ones it has now; gives its id.
template <class Master, class Row>
Result write_with_rows(RuleStore& store, Master& master, const std::vector<StoredRow<Row>>& now,
                       const std::vector<Row>& rows)
{
    Result id = write_record(store, master.header.id, master);
    if (failed(id))
        return id;
    Result written = write_rows(store, id, now, rows);
    return failed(written) ? written : id;
}

// The same for a master read with its rows: a master that comes out as it was is not written again.
template <class Master, class Row>
Result rewrite_with_rows(RuleStore& store, const FoundWithRows<Master, Row>& found, Master& master,
                         const std::vector<Row>& rows)
{
    if (std::memcmp(&master, &found.record, sizeof(Master)) != 0)
        TRY(write_record(store, found.id, master));
    Result written = write_rows(store, found.id, found.rows, rows);
    return failed(written) ? written : Result{found.id};
}

template <class Row>
std::vector<Row> plain_rows(const std::vector<StoredRow<Row>>& stored)
{
    std::vector<Row> rows;
    for (const StoredRow<Row>& each : stored)
        rows.push_back(each.row);
    return rows;
}

// The master's rows with those `entry` made replaced by `made`: in the places
// they had, the others kept as they are, what is left over added at the end.
template <class Row>
std::vector<Row> rows_replacing(const std::vector<Row>& rows, int32_t entry, const std::vector<Row>& made)
{
    std::vector<Row> out;
    size_t next = 0;
    for (const Row& row : rows) {
        if (row.journal_entry_number != entry)
            out.push_back(row);
        else if (next < made.size())
            out.push_back(made[next++]);
    }
    out.insert(out.end(), made.begin() + static_cast<ptrdiff_t>(next), made.end());
    for (size_t i = 0; i < out.size(); ++i)
        out[i].row_number = static_cast<int16_t>(i + 1);
    return out;
}

} // namespace velto::db
