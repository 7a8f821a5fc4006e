// Pop-up suppression: the environment-then-configuration integer settings
// and the test of whether anyone can answer a dialog.
#include "popups.h"

#include <cstdlib>

#include "config.h"
#include "dialog_script.h"
#include "file_dialog.h"
#include "form_view.h"
#include "questions.h"

namespace {

// Decides whether a pop-up may appear, from two integer settings and from whether any source of
// answers exists. int_setting looks in the environment and turns to the configuration only when
// the variable is absent. Nothing is cached, so a changed setting, a newly set asker or a used-up
// script alters the next result.
constexpr int SETTING_UNITS = 4;  // the text 0 and at most 3 characters read

long parse_long(const char* s) { return s ? strtol(s, nullptr, 10) : 0; }

}  // namespace

long int_setting(const char16_t* name) {
    char utf8_name[128];
    int n = 0;
    // Names are cut to 127 characters and reduced to 7 bits, which leaves ASCII names unchanged.
    for (const char16_t* c = name; c && *c && n < int(sizeof utf8_name) - 1; c++) utf8_name[n++] = char(*c & 0x7F);
    utf8_name[n] = 0;
    if (const char* env = getenv(utf8_name)) {
        // present, even empty: the environment decides
        char buffer[SETTING_UNITS] = "0";
        int i = 0;
        // Three characters at most are copied, so "1234" reads as 123 and "0001" as 0.
        for (; i < SETTING_UNITS - 1 && env[i]; i++) buffer[i] = env[i];
        buffer[i] = 0;
        return parse_long(buffer);
    }
    const char16_t* v = config_value(name);
    if (!v || !*v) return 0;
    char digits[24];
    int i = 0;
    // Copying stops at the first character outside ASCII; strtol then stops at the first that is
    // no digit, so "12x" gives 12.
    for (; i < int(sizeof digits) - 1 && v[i] && v[i] < 0x80; i++) digits[i] = char(v[i]);
    digits[i] = 0;
    return parse_long(digits);
}

bool interactive_station() {
    return questions_have_asker() || file_dialogs_asker() || questions_script_pending() ||
           file_dialog_script_pending() || dialog_script_given() || form_view_answerer();
}

bool popups_switched_off() { return int_setting(u"TAVREL_NOPOPUPS") != 0 || int_setting(u"RunAsService") != 0; }

bool popups_suppressed() { return popups_switched_off() || !interactive_station(); }

bool popups_allowed() { return !popups_suppressed(); }
