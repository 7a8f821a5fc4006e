// The event log on syslog: the source name is "TAVREL_EVENTLOGNAME" when it
// is set, else "Tavrel APL"; each kind has its priority.
#include "eventlog.h"
#include <cstdlib>
#include <cstring>
#include <syslog.h>
#include "config.h"
#include "startup.h"

namespace {

constexpr size_t SOURCE_NAME_MAX = 258;   // characters of a source name
// Static because openlog keeps the pointer it is given and does not copy the name. Four bytes per
// character leave room for any UTF-8 form.
char source[4 * SOURCE_NAME_MAX + 1] = "";
bool opened = false;

void syslog_sink(int priority, const char*, const char* text) { syslog(priority, "%s.", text); }

// Stops at the first non-digit, and null gives 0. The bound tested before each step keeps v at
// 999999 or less, so it can't overflow.
int decimal(const char16_t* t) {
    int v = 0;
    while (t && *t >= u'0' && *t <= u'9' && v < 100000) v = v * 10 + (*t++ - u'0');
    return v;
}

}  // namespace

void (*event_log_sink)(int, const char*, const char*) = syslog_sink;

int event_log_level() {
    if (const char* e = getenv("TAVREL_EVENTLOGGINGLEVEL")) {
        // The fourth byte stays zero and ends the cut copy: "1234" reads as 123. A variable set
        // but empty gives 0 without consulting the parameter.
        char digits[4] = {};
        strncpy(digits, e, 3);
        return atoi(digits);
    }
    return decimal(config_value(u"TAVREL_EVENTLOGGINGLEVEL"));
}

void event_log_open() {
    if (opened) return;
    const char16_t* name = config_value(u"TAVREL_EVENTLOGNAME");
    if (name && *name) {
        char16_t cut[SOURCE_NAME_MAX + 1];
        size_t n = 0;
        while (name[n] && n < SOURCE_NAME_MAX) cut[n] = name[n], n++;
        cut[n] = 0;
        // A failed conversion empties the name, so the default below applies.
        if (utf16_to_utf8_lossless(cut, source, sizeof source) < 0) source[0] = 0;
    }
    if (!source[0]) strcpy(source, "Tavrel APL");
    openlog(source, LOG_PID, LOG_USER);
    opened = true;
}

void event_log_close() {
    if (!opened) return;
    closelog();
    opened = false;
}

void event_log_write(int kind, const char* text) {
    if (event_log_level() <= 0) return;
    // Must precede the sink call, even for a replaced sink, because opening fills source.
    event_log_open();
    int priority = kind == EV_INFORMATION || kind == EV_ASSERTION ? LOG_INFO
                 : kind == EV_WARNING ? LOG_WARNING
                 : kind == EV_ERROR || kind == EV_SYSERROR ? LOG_ERR : LOG_NOTICE;
    event_log_sink(priority, source, text);
}
