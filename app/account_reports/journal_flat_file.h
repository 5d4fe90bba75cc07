#pragma once
// The journal flat file that an outside accounting program reads: one line
// for each side of each journal row printed, fixed-width fields left-aligned
// and blank-filled, one TAB between them, CR LF after each line. Its name and
// its layout are what that program expects: neither may change.

#include "app/shell/report_files.h"
#include "records/journal_entry.h"
#include "records/journal_row.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

inline constexpr std::string_view flat_file_name = "ImpresysFlatFile.txt";
// Typed as the causal of the journal-entry print, it writes the file and selects every causal.
inline constexpr std::string_view flat_file_switch = "$$$$$$";

enum class FlatField : size_t
{
    entry,
    document,
    account,
    debit,
    credit,
    balance,
    accrual_date,
    registration_date,
    document_date,
    causal,
    cost_centre,
    party,
};
inline constexpr size_t flat_field_count = 12;
inline constexpr std::array<size_t, flat_field_count> flat_field_widths{10, 10, 10, 15, 15, 15,
                                                                        8,  8,  8,  4,  16, 6};

// One line of the file before the TABs go in: 125 characters.
class FlatFileRecord
{
public:
    FlatFileRecord();
    // The text left-aligned in the field, cut to its width.
    void set(FlatField field, std::string_view text);
    std::string_view field(FlatField field) const;
    // The fields with a TAB between each two, without the line's end.
    std::string line() const;

private:
    std::string bytes_;
};

std::string flat_file_heading();
// "-1234,56" with the decimal separator of the settings, no thousands, cut to 15.
std::string put_amount_text(const Amount& amount);
// DDMMYYYY; blank for no date.
std::string flat_date_text(DayNumber day);

// The lines a journal row gives: its debit side when it has a debit amount,
// then its credit side when it has a credit amount. `cost_or_revenue` says
// whether a ledger account's master is of costs or revenues.
using CostOrRevenue = std::function<bool(std::string_view account)>;
std::vector<FlatFileRecord> flat_file_records(const JournalEntry& entry, const JournalRow& row,
                                              const CostOrRevenue& cost_or_revenue);

// The file in the program's folder, made anew at the start of a print.
class FlatFile
{
public:
    // A file that cannot be made or written is reported, and the print goes on without it.
    FlatFile();
    ~FlatFile();
    FlatFile(const FlatFile&) = delete;
    FlatFile& operator=(const FlatFile&) = delete;

    void write_flat_file_record(const FlatFileRecord& record);

private:
    Result write_flat_file_heading();
    void drop(Result failure);

    std::unique_ptr<ReportFile> file_;
};

} // namespace velto
