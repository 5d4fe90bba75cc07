#pragma once
// Maintenance of the open archive: the backup day, the double fiscal year,
// the company dumps and their reading back, the database status, index
// rebuilds and the one-time data upgrades.

#include "database/vdx.h"

#include <functional>
#include <string>
#include <vector>

namespace velto::db {

// Stores today as the last backup day of the common record.
[[nodiscard]] Result record_backup_done();

// -1 sets, 0 clears the double fiscal year of the current company's status.
[[nodiscard]] Result set_double_year(int32_t flag);

// Restores a backup copy over `target`, which must not be the open archive;
// until the copy has proved sound the target stays as it was.
[[nodiscard]] Result restore_backup(const std::string& backup, const std::string& target);

// The current company's record, status and fixed codes as "tbut.dump",
// "syst.dump" and "cofix.dump" in `folder`.
[[nodiscard]] Result dump_company_tables(const std::string& folder);
// Reads the three back and writes them over the current company's, all or none.
[[nodiscard]] Result read_company_dumps(const std::string& folder);

// "_status.txt" in `folder`: the archive, its clients and every archive's count and change word.
[[nodiscard]] Result dump_db_status(const std::string& folder);

// The archives of the rebuild window, in the order of its buttons: bit k-1 of
// the mask is the k-th. The first, the tables, is every TB table.
std::vector<Tag> rebuild_selection(uint32_t mask);
// Rebuilds the chosen archives' indexes (with their rows); a check level
// above 0 first runs the store's own check, whose failure stops the rebuild.
[[nodiscard]] Result rebuild_indexes(uint32_t mask, bool all_companies, int32_t check_level);

// One-time changes of the stored data, each marked by its bit in the common record.
struct DataUpgrade
{
    uint32_t bit = 0;
    Tag question; // asked first when set; any answer but 0 refuses
    std::function<Result()> apply;
    // False while there is nothing to apply (its file is not there): neither asked nor marked.
    std::function<bool()> due;
};
void register_data_upgrade(DataUpgrade upgrade);
// What asks the user: 0 lets the upgrade go on.
using AskQuestion = std::function<int(Tag question)>;
// Applies each upgrade not yet marked and marks it; -1 when the user refused one.
[[nodiscard]] Result apply_data_upgrades(const AskQuestion& ask);

} // namespace velto::db
