// Start-up parameters whose values are sizes or paths (the installation
// folder, MAXWS, APL_WS_BASEADDR), the size scanner with its units, the
// bad-value report, size formatting for messages and the braced-field expander.
#include <cstdio>
#include <cstring>
#include "config.h"
#include "heap.h"
#include "startup.h"

char16_t installation_folder[INSTALL_FOLDER_MAX + 1];

namespace {

constexpr int SIZE_KEEP_MAX = 20;  // characters a size value may keep

// Scans a parameter text: blanks and tabs dropped, "#" starts a comment up to
// the line feed, at most `limit` characters kept. Returns the number kept, or
// -1 when there are more. For a size the digits also build *number
// (*overflow set when it leaves 64 bits).
int scan_value(const char16_t* text, char16_t* kept, int limit, uint64_t* number, bool* overflow) {
    int k = 0;
    bool comment = false;
    for (const char16_t* p = text; *p && *p != u'\n'; p++) {
        char16_t c = *p;
        if (c == u' ' || c == u'\t') continue;
        if (c == u'#') comment = true;
        if (comment) continue;
        if (k == limit) return -1;
        kept[k++] = c;
        if (number && c >= u'0' && c <= u'9') {
            unsigned d = unsigned(c - u'0');
            if (*number > (UINT64_MAX - d) / 10) *overflow = true;
            *number = *number * 10 + d;
        }
    }
    kept[k] = 0;
    return k;
}

int unit_shift(char16_t c) {
    switch (c) {
    case u'K': case u'k': return 10;
    case u'M': case u'm': return 20;
    case u'G': case u'g': return 30;
    case u'T': case u't': return 40;
    case u'P': case u'p': return 50;
    case u'E': case u'e': return 60;
    default: return -1;
    }
}

size_t put_text(char16_t* out, size_t at, size_t cap, const char* s) {
    while (*s && at + 1 < cap) out[at++] = char16_t(static_cast<unsigned char>(*s++));
    return at;
}

}  // namespace

int is_size_unit_letter(char16_t c) { return unit_shift(c) >= 0; }

int parse_size_value(const char16_t* text, uint64_t* out) {
    char16_t kept[SIZE_KEEP_MAX + 1];
    uint64_t number = 0;
    bool overflow = false;
    int k = scan_value(text, kept, SIZE_KEEP_MAX, &number, &overflow);
    if (k <= 0 || overflow) return -1;
    int last = k - 1;
    bool b_seen = false;
    if (kept[last] == u'B' || kept[last] == u'b') {
        b_seen = true;
        if (--last < 0) return -1;
    }
    char16_t u = kept[last];
    int shift;
    if (u >= u'0' && u <= u'9') {
        if (b_seen) return -1;  // "16B": bytes are not a unit of their own
        shift = 10;             // a plain number means kibibytes
    } else {
        shift = unit_shift(u);
        if (shift < 0) return -1;
        last--;
    }
    // only digits may stand before the unit: "x1", "1x2" or "1.5M" is no size
    for (int i = 0; i <= last; i++)
        if (kept[i] < u'0' || kept[i] > u'9') return -1;
    if (number > (UINT64_MAX >> shift)) return -1;
    *out = number << shift;
    return 0;
}

void bad_startup_value(const char16_t* name) {
    char reason[256] = "of a bad startup value for ";
    size_t n = strlen(reason);
    for (size_t i = 0; name[i] && n < 255; i++) reason[n++] = char(name[i] & 0xFF);
    reason[n] = 0;
    char message[400];
    snprintf(message, sizeof message, "Tavrel APL could not initialise because %s.", reason);
    startup_message(message);
    leave_interpreter(1);
}

uint64_t read_size_setting(uint64_t minimum, uint64_t dflt, const char16_t* name) {
    const char16_t* v = config_lookup_wide(name);
    if (!v || !v[0]) return dflt;
    uint64_t r;
    if (parse_size_value(v, &r) < 0) bad_startup_value(name);
    return r < minimum ? minimum : r;
}

uint64_t session_buffer_bytes[4] = {81920, 10240, 10240, 10240};

void read_session_buffer_sizes() {
    // the log's built-in size comes from the defaults table ("800", in KB)
    static const struct { const char16_t* name; uint64_t least; } rows[4] = {
        {u"LOG_SIZE", 81920}, {u"PFKEY_SIZE", 10240}, {u"INPUT_SIZE", 10240}, {u"HISTORY_SIZE", 10240}};
    // read in the order the buffers are set up: history, input, keys, log
    for (int i = 3; i >= 0; i--) {
        uint64_t b = read_size_setting(rows[i].least, rows[i].least, rows[i].name);
        constexpr uint64_t LOG_WORDS_CAP = 0xB0000000ull;  // the largest log, in 8-byte words
        if (i == 0 && b / 8 > LOG_WORDS_CAP) b = LOG_WORDS_CAP;
        session_buffer_bytes[i] = b & ~uint64_t(7);
    }
}

void read_startup_parameters() {
    const char16_t* folder = config_lookup_wide(u"TAVREL");
    if (folder && folder[0]) {
        if (scan_value(folder, installation_folder, INSTALL_FOLDER_MAX, nullptr, nullptr) < 0)
            bad_startup_value(u"TAVREL");
    } else {
        const char16_t* d = u"/usr/tavrel";
        memcpy(installation_folder, d, (u16_length(d) + 1) * sizeof(char16_t));
    }
    g_maxws = 1;  // still to be read
    g_maxws = read_size_setting(4194304, 4194304, u"MAXWS");
    g_ws_baseaddr = read_size_setting(0, 0, u"APL_WS_BASEADDR");
    threads_flags = uint32_t(read_int_setting_or_default(u"Threads\\Flags", 0xFFFFFFFF, 0));
}

size_t format_memory_size(char16_t* out, uint64_t size) {
    uint64_t n;
    const char* unit;
    if (size >= 10737418241ULL) { n = size >> 30; unit = "GB"; }
    else if (size <= 1048576ULL) { n = size >> 10; unit = "KB"; }
    else { n = size >> 20; unit = "MB"; }
    char text[48];
    snprintf(text, sizeof text, "%u %s", unsigned(n), unit);
    size_t k = put_text(out, 0, 49, text);
    out[k] = 0;
    return k;
}

size_t expand_braced_fields(const char16_t* tmpl, char16_t* out, size_t capacity,
                            const braced_field_table* chain) {
    if (capacity == 0) return 0;
    char16_t* end = out + capacity - 1;
    char16_t* o = out;
    const char16_t* p = tmpl;
    while (*p && o < end) {
        if (p[0] == u'{' && p[1] == u'{') {
            *o++ = *p++;
            if (o < end) *o++ = *p;
            p++;
            continue;
        }
        const char16_t* close = nullptr;
        if (p[0] == u'{')
            for (const char16_t* q = p + 1; *q; q++)
                if (*q == u'}') { close = q; break; }
        if (!close) { *o++ = *p++; continue; }
        const char16_t* name = p + 1;
        size_t len = size_t(close - name);
        for (const braced_field_table* t = chain; t; t = t->next) {
            const braced_field* hit = nullptr;
            for (const braced_field* f = t->fields; f && f->name; f++) {
                if (u16_length(f->name) != len) continue;
                size_t i = 0;
                for (; i < len; i++) {
                    char16_t a = f->name[i], b = name[i];
                    if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
                    if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
                    if (a != b) break;
                }
                if (i == len) { hit = f; break; }
            }
            if (hit) { o += t->format(o, end, hit->value, t); break; }
            if (t->fallback) { o += t->fallback(o, end, name, len, t); break; }
        }
        if (o > end) o = end;
        p = close + 1;
    }
    *o = 0;
    return size_t(o - out);
}
