#pragma once
// The local clock as a calendar-time record. Tests and the scenario driver
// replace it to fix "now".

#include <cstdint>

namespace velto {

struct CalendarTime
{
    int16_t year = 0; // full year, or a two-digit form (0-99 for 1900-1999, 100-199 for 2000-2099)
    int16_t month = 0;
    int16_t weekday = 0; // 0 = Sunday
    int16_t day = 0;
    int16_t hour = 0;
    int16_t minute = 0;
    int16_t second = 0;
    int16_t millisecond = 0;
};

using LocalClock = CalendarTime (*)();

// Null puts the system clock back.
void set_local_clock(LocalClock clock);
CalendarTime read_local_clock();

} // namespace velto
