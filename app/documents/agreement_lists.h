#pragma once
// The lists of framework agreements: the archive in code order, summary or
// with every row, and the analysis by article, which lists under each
// article the agreements that name it.

#include "business/record_filter.h"
#include "platform/core/error.h"
#include "platform/dates/day_number.h"

#include <string>

namespace velto {

struct AgreementListOptions
{
    enum class Kind
    {
        archive = 1,
        by_article = 2,
    };
    Kind kind = Kind::archive;
    bool detailed = false;                // the archive list with the rows of each agreement
    bool page_per_block = false;          // each agreement, or article, on a page of its own
    std::string from_article, to_article; // blank: no limit
    std::string from_code, to_code;
    DayNumber from, to; // an agreement is taken when its validity meets the period; a null `to` has no end
    const business::SelectionFilter* extra = nullptr;
};

// Whether an agreement valid from `start` to `end` is valid at some day of the period.
bool agreement_meets_period(DayNumber start, DayNumber end, DayNumber from, DayNumber to);

Result print_agreement_list(const AgreementListOptions& options);

// The window of the lists, "Lista Accordi Quadro".
void register_agreement_lists_window();

} // namespace velto
