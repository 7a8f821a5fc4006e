// The built-in defaults table, the last source of every parameter lookup, and
// the narrow-name front ends used in place of the C library's getenv.
#include <cstring>
#include "config.h"
#include "utf8form.h"
#include "error.h"
#include "startup.h"

namespace {

struct default_row { const char16_t* name; const char16_t* value; };

const default_row default_rows[] = {
    {u"MAXWS", u"16Mb"},
    {u"LOG_SIZE", u"800"},
    {u"TMP", u""},
    {u"MAPCHARS", u"db0deba7eec00be0"},
    {u"APLNID", u"0"},
    {u"CONFIRM_SESSION_DELETE", u"1"},
    {u"LOG_FILE", u"nul"},
    {u"TERM", u"WIN"},
    {u"WSPATH", u"."},
    {u"AUTOFORMAT", u"1"},
    {nullptr, nullptr},
};

bool same_text(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) { a++; b++; }
    return *a == *b;
}

char getenv_buffer[GETENV_SHADOW_BYTES];
constexpr size_t LOG_FILE_MAX = 1024;       // characters, terminator included
char32_t log_file_buffer[LOG_FILE_MAX];
constexpr size_t ENV_NAME_MAX = 512;
char16_t env_name_buffer[ENV_NAME_MAX];

}  // namespace

const char16_t* config_default_lookup(const char16_t* name) {
    for (const default_row* r = default_rows; r->name; r++)
        if (same_text(r->name, name)) return r->value;
    return nullptr;
}

const char16_t* config_lookup_wide(const char16_t* name) {
    const char16_t* v = config_value(name);
    return v ? v : config_default_lookup(name);
}

// The value is handed over as UTF-8, and a value that does not fit the buffer
// is refused (null) rather than cut, since a cut path or number would be a
// different value.
const char* getenv_shadow(const char* name) {
    char16_t wide[256];
    size_t n = 0;
    while (name[n] && n < 255) { wide[n] = char16_t(static_cast<unsigned char>(name[n])); n++; }
    if (name[n]) return nullptr;
    wide[n] = 0;
    const char16_t* v = config_lookup_wide(wide);
    if (!v) return nullptr;
    if (utf16_to_utf8_lossless(v, getenv_buffer, sizeof getenv_buffer) < 0) return nullptr;
    return getenv_buffer;
}

const char32_t* log_file_name() {
    const char16_t* v = config_lookup_wide(u"LOG_FILE");
    if (!v) return nullptr;
    size_t n = u16_length(v);
    if (n >= LOG_FILE_MAX) signal_error(ERR_LIMIT, 0, 0, "shad_getenv", 183);
    size_t o = 0;
    for (uint64_t i = 0; i < n;) log_file_buffer[o++] = utf16_next(v, n, &i);
    log_file_buffer[o] = 0;
    return log_file_buffer;
}

const char16_t* env_name_of_path(const char16_t* path) {
    size_t o = 0;
    for (; path[o] && o + 1 < ENV_NAME_MAX; o++) {
        char16_t c = path[o];
        if (c == u'\\') c = u'_';
        else if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        env_name_buffer[o] = c;
    }
    env_name_buffer[o] = 0;
    return env_name_buffer;
}
