#pragma once
// XXES: the company moves to its next fiscal year in two phases. The
// creation rolls every archive that keeps a year's figures, so that this
// year's become the previous year's and the new year starts from nothing,
// then moves the year's bounds on and leaves both years open; the closing,
// once nothing of the previous year is left, closes it.
//
// The creation runs whole or not at all: one transaction over every roll,
// the company record and the status record. An archive that keeps figures
// by year adds its own step:
//
//     add_year_roll({.archive = Article::tag, .name = Article::caption, .roll = roll_articles});

#include "app/procedures/record_writes.h"
#include "platform/core/error.h"
#include "platform/core/tag.h"
#include "platform/dates/day_number.h"

#include <functional>
#include <string_view>

namespace velto {

struct YearRollContext
{
    const RecordPut& put;
    // An archive rewritten whole: one call, one pass of it.
    const RecordRewrite& rewrite;
    // Steps the progress once per record read.
    std::function<void()> step;
};

struct YearRoll
{
    Tag archive;           // counted for the progress
    std::string_view name; // named in a failure
    // Turns the archive's current figures into the previous year's.
    Result (*roll)(const YearRollContext& context) = nullptr;
    // 1 while a record of the previous year is left, which keeps that year open; 0; or a failed read.
    Result (*left_open)() = nullptr;
};

void add_year_roll(const YearRoll& roll);

// The same day a year later; the 29th of February becomes the 28th.
DayNumber one_year_on(DayNumber day);

// 0, or the failure that left both years as they were (already shown).
[[nodiscard]] Result create_new_fiscal_year(const RecordPut& put = stored_put,
                                            const RecordRewrite& rewrite = stored_rewrite);
// 0, msg::previous_year_not_empty or a failed read (already shown).
[[nodiscard]] Result close_previous_fiscal_year();

inline constexpr int32_t new_year_member = 149;

// The XXES command: alone on the archive and with every window closed.
Result start_new_fiscal_year_command();

} // namespace velto
