// Time on the simulated machine: every pause moves the virtual clock and is recorded.
#include <cstdint>
#include <string>

#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/sim_core.h"

VOID WINAPI Sleep(DWORD dwMilliseconds) {
    win32sim::record("Sleep " + std::to_string(dwMilliseconds));
    win32sim::advance(dwMilliseconds);
}

DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL) {
    // No asynchronous calls are ever queued, so an alertable pause always runs its course.
    win32sim::record("SleepEx " + std::to_string(dwMilliseconds));
    win32sim::advance(dwMilliseconds);
    return 0;
}

DWORD WINAPI GetTickCount(VOID) {
    return static_cast<DWORD>(win32sim::now_ms());
}

namespace {

// The civil date of a day count from 1 January 1970 (the proleptic Gregorian calendar).
void civil_from_days(int64_t days, int& year, int& month, int& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t day_of_era = days - era * 146097;
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t month_index = (5 * day_of_year + 2) / 153;
    day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
    year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
}

// 1 June 1998, 09:00, in milliseconds since 1 January 1970.
constexpr int64_t kFirstDay = 10378;  // days from 1970-01-01 to 1998-06-01
constexpr int64_t kStartMs = (kFirstDay * 86400 + 9 * 3600) * 1000;

}  // namespace

VOID WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    const int64_t ms = kStartMs + static_cast<int64_t>(win32sim::now_ms());
    const int64_t days = ms / 86400000;
    int64_t rest = ms % 86400000;
    int year = 0, month = 0, day = 0;
    civil_from_days(days, year, month, day);
    lpSystemTime->wYear = static_cast<WORD>(year);
    lpSystemTime->wMonth = static_cast<WORD>(month);
    lpSystemTime->wDay = static_cast<WORD>(day);
    lpSystemTime->wDayOfWeek = static_cast<WORD>((days + 4) % 7);  // 1970-01-01 was a Thursday
    lpSystemTime->wHour = static_cast<WORD>(rest / 3600000);
    rest %= 3600000;
    lpSystemTime->wMinute = static_cast<WORD>(rest / 60000);
    rest %= 60000;
    lpSystemTime->wSecond = static_cast<WORD>(rest / 1000);
    lpSystemTime->wMilliseconds = static_cast<WORD>(rest % 1000);
}
