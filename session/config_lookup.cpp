// The parameter lookup behind config_value: a name=value word of the command
// line, then the environment, then the settings store, then the built-in
// defaults. Every call reads its sources afresh.
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "config.h"
#include "startup.h"
#include "config_lookup.h"
#include "options.h"
#include "dfntrace.h"
#include "../gui/recent_ws.h"
#include "../platform/settings/ini_store.h"

extern char** environ;

namespace {

char16_t config_result_buffer[CONFIG_RESULT_UNITS];
constexpr size_t PROGRAM_FOLDER_UNITS = 512;
char16_t program_folder_buffer[PROGRAM_FOLDER_UNITS];

bool name_is(const char16_t* name, const char16_t* special) {
    size_t n = u16_length(special);
    return u16_length(name) == n && u16_equal_folded(name, special, n);
}

// Environment names are matched without regard to case, as parameter names
// are everywhere else; an exact match wins over a folded one.
const char* environment_lookup(const char16_t* name) {
    char narrow[256];
    if (utf16_to_utf8_lossless(name, narrow, sizeof narrow) < 0) return nullptr;
    if (const char* v = getenv(narrow)) return v;
    size_t n = strlen(narrow);
    for (char** e = environ; e && *e; e++) {
        const char* s = *e;
        size_t i = 0;
        for (; i < n; i++) {
            char a = s[i], b = narrow[i];
            if (a >= 'a' && a <= 'z') a = char(a - 32);
            if (b >= 'a' && b <= 'z') b = char(b - 32);
            if (a != b || s[i] == 0) break;
        }
        if (i == n && s[n] == '=') return s + n + 1;
    }
    return nullptr;
}

}  // namespace

const char16_t* program_folder() {
    if (program_folder_buffer[0]) return program_folder_buffer;
    char path[4 * PROGRAM_FOLDER_UNITS];
    ssize_t k = readlink("/proc/self/exe", path, sizeof path - 1);
    if (k <= 0) return program_folder_buffer;
    char16_t wide[PROGRAM_FOLDER_UNITS];
    size_t n = utf8_to_utf16_lossless(path, size_t(k), wide, PROGRAM_FOLDER_UNITS);
    size_t cut = n;
    while (cut > 0 && wide[cut - 1] != u'/' && wide[cut - 1] != u'\\') cut--;
    if (cut == 0) return program_folder_buffer;
    memcpy(program_folder_buffer, wide, (cut - 1) * sizeof(char16_t));
    program_folder_buffer[cut - 1] = 0;
    return program_folder_buffer;
}

const char16_t* config_default_value(const char16_t* name, char16_t* buffer, size_t capacity) {
    buffer[0] = 0;
    if (name_is(name, u"TAVREL")) {
        settings_read(u"TAVREL", buffer, capacity);
        if (buffer[0]) return buffer;
        const char16_t* folder = program_folder();
        size_t k = u16_length(folder);
        if (k > capacity - 1) k = capacity - 1;
        memcpy(buffer, folder, k * sizeof(char16_t));
        buffer[k] = 0;
    } else if (name_is(name, u"INIFILE")) {
        // This edition always counts as run-time here: no user settings key is offered.
    } else {
        settings_read(name, buffer, capacity);
    }
    if (!buffer[0]) {
        const char16_t* d = config_default_lookup(name);
        if (d && d[0]) {
            size_t k = u16_length(d);
            if (k > capacity - 1) k = capacity - 1;
            memcpy(buffer, d, k * sizeof(char16_t));
            buffer[k] = 0;
        }
    }
    return buffer[0] ? buffer : nullptr;
}

const char16_t* config_value_lookup(const char16_t* name) {
    if (command_line_value(name, config_result_buffer, CONFIG_RESULT_UNITS)) return config_result_buffer;
    if (const char* env = environment_lookup(name)) {
        utf8_to_utf16_lossless(env, strlen(env), config_result_buffer, CONFIG_RESULT_UNITS);
        config_result_buffer[CONFIG_RESULT_UNITS - 1] = 0;
        if (config_result_buffer[0]) return config_result_buffer;
    }
    return config_default_value(name, config_result_buffer, CONFIG_RESULT_UNITS);
}

int config_int_default(const char16_t* name, int dflt) { return option_int(name, dflt); }

void config_lookup_install() { config_value_hook = config_value_lookup; }

void reload_session_options() {
    recent_ws_free();
    recent_ws_load();
    threads_flags = uint32_t(read_int_setting_or_default(u"Threads\\Flags", 0xFFFFFFFF, 0));
    // reads the options again, and the tracer's skip rule takes the new one
    trace_skip_option_changed();
}
