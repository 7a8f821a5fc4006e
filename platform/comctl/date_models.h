// The SysMonthCal32 and SysDateTimePick32 models: the system's date record,
// their messages, styles and notifications, and the civil-day arithmetic
// both they and the GUI's day numbers use.
#pragma once
#include "comctl_notify.h"
#include "../nls/nls.h"   // SYSTEMTIME
typedef uint32_t MONTHDAYSTATE;

// Days from 1970-01-01 of a proleptic Gregorian date, and back (any year).
int64_t civil_to_days(int64_t y, int64_t m, int64_t d);
void days_to_civil(int64_t z, int64_t* y, int64_t* m, int64_t* d);
// A record's day (time ignored) as days from 1970-01-01, and a day into a
// record (weekday 0 Sunday; the time left as it is).
int64_t systemtime_days(const SYSTEMTIME& st);
void days_systemtime(int64_t days, SYSTEMTIME* st);
// Today's local date (time of day too) as the system gives it.
void local_time_now(SYSTEMTIME* st);

// ---- SysMonthCal32 ----
constexpr unsigned MCM_GETCURSEL = 0x1001, MCM_SETCURSEL = 0x1002, MCM_GETMAXSELCOUNT = 0x1003,
                   MCM_SETMAXSELCOUNT = 0x1004, MCM_GETSELRANGE = 0x1005, MCM_SETSELRANGE = 0x1006,
                   MCM_GETMONTHRANGE = 0x1007, MCM_SETDAYSTATE = 0x1008, MCM_GETMINREQRECT = 0x1009,
                   MCM_SETCOLOR = 0x100A, MCM_GETCOLOR = 0x100B, MCM_SETTODAY = 0x100C, MCM_GETTODAY = 0x100D,
                   MCM_SETFIRSTDAYOFWEEK = 0x100F, MCM_GETFIRSTDAYOFWEEK = 0x1010, MCM_GETRANGE = 0x1011,
                   MCM_SETRANGE = 0x1012, MCM_GETMONTHDELTA = 0x1013, MCM_SETMONTHDELTA = 0x1014,
                   MCM_SETUNICODEFORMAT = 0x2005;
constexpr unsigned MCN_SELECT = 0u - 746u, MCN_GETDAYSTATE = 0u - 747u, MCN_SELCHANGE = 0u - 749u;
constexpr uint32_t MCS_DAYSTATE = 0x1, MCS_MULTISELECT = 0x2, MCS_WEEKNUMBERS = 0x4, MCS_NOTODAYCIRCLE = 0x8,
                   MCS_NOTODAY = 0x10;
constexpr unsigned GDTR_MIN = 1, GDTR_MAX = 2, GMR_VISIBLE = 0, GMR_DAYSTATE = 1;
constexpr int MCSC_BACKGROUND = 0, MCSC_TEXT = 1, MCSC_TITLEBK = 2, MCSC_TITLETEXT = 3, MCSC_MONTHBK = 4,
              MCSC_TRAILINGTEXT = 5;
constexpr int MONTHCAL_WIDTH = 178, MONTHCAL_HEIGHT = 158;   // pixels of one month, as the system font gives it
struct NMSELCHANGE {
    NMHDR hdr;
    SYSTEMTIME stSelStart, stSelEnd;
};
struct NMDAYSTATE {
    NMHDR hdr;
    SYSTEMTIME stStart;
    int cDayState;
    MONTHDAYSTATE* prgDayState;
};
WNDPROC monthcal_class_proc();

// ---- SysDateTimePick32 ----
constexpr unsigned DTM_GETSYSTEMTIME = 0x1001, DTM_SETSYSTEMTIME = 0x1002, DTM_GETRANGE = 0x1003,
                   DTM_SETRANGE = 0x1004, DTM_SETMCCOLOR = 0x1006, DTM_GETMCCOLOR = 0x1007, DTM_GETMONTHCAL = 0x1008,
                   DTM_CLOSEMONTHCAL = 0x100D, DTM_SETFORMATW = 0x1032;
constexpr unsigned DTN_CLOSEUP = 0u - 753u, DTN_DROPDOWN = 0u - 754u, DTN_DATETIMECHANGE = 0u - 759u;
constexpr uint32_t DTS_UPDOWN = 0x1, DTS_SHOWNONE = 0x2, DTS_SHORTDATEFORMAT = 0x0, DTS_LONGDATEFORMAT = 0x4,
                   DTS_SHORTDATECENTURYFORMAT = 0xC, DTS_TIMEFORMAT = 0x9, DTS_RIGHTALIGN = 0x20;
constexpr WPARAM GDT_VALID = 0, GDT_NONE = 1;
constexpr LRESULT GDT_ERROR = -1;
struct NMDATETIMECHANGE {
    NMHDR hdr;
    uint32_t dwFlags;
    SYSTEMTIME st;
};
WNDPROC datetime_class_proc();
