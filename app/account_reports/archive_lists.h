#pragma once
// The lists of the accounting archives ("Archivi di Contabilità"): one line a
// card, in the order of code or description, within a range of codes and
// optionally of one group. Each kind of list names its archive and layout in
// one table; a kind whose archive the program does not hold yet says so.

#include "business/record_filter.h"
#include "platform/core/error.h"

#include <cstdint>
#include <string>

namespace velto {

inline constexpr int32_t archive_lists_member = 65;

enum class ArchiveListKind : uint8_t
{
    accounts = 1,
    customers = 2,
    suppliers = 3,
    banks = 4,
    agents = 5,
    tax_id_check = 6, // cards whose tax code or VAT number has a wrong length
    labels = 7,       // the customers' and suppliers' address labels
    company_banks = 8,
};

struct ArchiveListOptions
{
    ArchiveListKind kind = ArchiveListKind::accounts;
    bool by_description = false;
    bool group_only = false; // "Solo del Gruppo"
    int32_t label_columns = 3;
    bool summary = false;    // "Stampa Riassuntiva"
    bool moved_only = false; // "Solo schede movim.", on the check of tax ids
    std::string from_code, to_code, group_code;
    const business::SelectionFilter* extra = nullptr;
};

// 0, print_stopped, or why nothing or not all was printed.
Result print_archive_list(const ArchiveListOptions& options);

void register_archive_lists_window();

} // namespace velto
