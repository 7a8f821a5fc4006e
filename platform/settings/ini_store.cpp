// The settings store read from an initialisation file. "INIFILE" (command
// line, then environment) names the file; without it the store is empty. The
// file is read afresh on every access so that an edit is seen at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "startup.h"
#include "ini_store.h"
#include "registry_store.h"

namespace {

constexpr size_t ROOT_UNITS = 1024;
char16_t settings_path[ROOT_UNITS];
bool root_resolved = false;

char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool equal_folded(const char16_t* a, size_t na, const char16_t* b, size_t nb) {
    if (na != nb) return false;
    for (size_t i = 0; i < na; i++)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

}  // namespace

void settings_root_forget() {
    root_resolved = false;
    registry_form_forget();
    settings_path[0] = 0;
}

const char16_t* settings_root() {
    if (root_resolved) return settings_path;
    settings_path[0] = 0;
    if (!command_line_value(u"INIFILE", settings_path, 256)) {
        if (const char* e = getenv("INIFILE")) {
            char16_t wide[ROOT_UNITS];
            utf8_to_utf16_lossless(e, strlen(e), wide, ROOT_UNITS);
            size_t n = u16_length(wide);
            if (n > 254) n = 254;
            memcpy(settings_path, wide, n * sizeof(char16_t));
            settings_path[n] = 0;
        }
    }
    // Without a named file there is no store: run-time programs must not read
    // the user's development settings, and there is no standard file here.
    // A name that starts with a registry root selects the registry form.
    registry_form_select(settings_path);
    root_resolved = true;
    return settings_path;
}

int settings_are_real() {
    return !((host_flags & HOST_RUNTIME) || console_session_flag);
}

const char16_t* split_value_path(const char16_t* value_path, char16_t* section, size_t capacity) {
    size_t n = u16_length(value_path);
    size_t cut = n;
    while (cut > 1 && value_path[cut - 1] != u'\\') cut--;
    section[0] = 0;
    if (cut <= 1) return value_path[0] == u'\\' ? value_path + 1 : value_path;
    size_t k = cut - 1;
    if (k > capacity - 1) k = capacity - 1;
    memcpy(section, value_path, k * sizeof(char16_t));
    section[k] = 0;
    return value_path + cut;
}

const char16_t* settings_read(const char16_t* value_path, char16_t* buffer, size_t capacity) {
    buffer[0] = 0;
    const char16_t* root = settings_root();
    if (!root[0]) return buffer;
    if (registry_form_active()) {
        HKEY key_root;
        const char16_t* base = registry_form_base(&key_root);
        return registry_read_string(value_path, buffer, capacity, key_root, base);
    }
    char path[4 * ROOT_UNITS];
    if (utf16_to_utf8_lossless(root, path, sizeof path) < 0) return buffer;
    FILE* f = fopen(path, "r");
    if (!f) return buffer;

    char16_t want_section[512];
    const char16_t* want_name = split_value_path(value_path, want_section, 512);
    size_t want_section_len = u16_length(want_section), want_name_len = u16_length(want_name);

    char* raw = nullptr;
    size_t raw_cap = 0;
    ssize_t got;
    char16_t* line = nullptr;
    size_t line_cap = 0;
    bool in_section = want_section_len == 0;  // the top group holds paths with no group
    while ((got = getline(&raw, &raw_cap, f)) >= 0) {
        if (size_t(got) + 1 > line_cap) {
            free(line);
            line_cap = size_t(got) + 1;
            line = static_cast<char16_t*>(malloc(line_cap * sizeof(char16_t)));
            if (!line) break;
        }
        size_t n = utf8_to_utf16_lossless(raw, size_t(got), line, line_cap);
        while (n > 0 && (line[n - 1] == u'\n' || is_blank(line[n - 1]))) n--;
        size_t s = 0;
        while (s < n && is_blank(line[s])) s++;
        if (s == n || line[s] == u';' || line[s] == u'#') continue;
        if (line[s] == u'[') {
            size_t e = n;
            if (line[e - 1] != u']') { in_section = false; continue; }
            in_section = equal_folded(line + s + 1, e - s - 2, want_section, want_section_len);
            continue;
        }
        if (!in_section) continue;
        size_t eq = s;
        while (eq < n && line[eq] != u'=') eq++;
        if (eq == n) continue;
        size_t ke = eq;
        while (ke > s && is_blank(line[ke - 1])) ke--;
        if (!equal_folded(line + s, ke - s, want_name, want_name_len)) continue;
        size_t v = eq + 1;
        while (v < n && is_blank(line[v])) v++;
        size_t k = n - v;
        // a value that does not fit reads as empty, so the default applies
        if (k <= capacity - 1) {
            memcpy(buffer, line + v, k * sizeof(char16_t));
            buffer[k] = 0;
        }
        break;
    }
    free(raw);
    free(line);
    fclose(f);
    return buffer;
}

int settings_read_int(const char16_t* value_path, int dflt) {
    char16_t text[64];
    settings_read(value_path, text, 64);
    if (!text[0]) return dflt;
    const char16_t* p = text;
    int sign = 1;
    if (*p == u'-') { sign = -1; p++; }
    long long r = 0;
    while (*p >= u'0' && *p <= u'9' && r < 10000000000LL) r = r * 10 + (*p++ - u'0');
    r *= sign;
    if (r > 2147483647LL) r = 2147483647LL;
    if (r < -2147483648LL) r = -2147483648LL;
    return int(r);
}

size_t settings_enum_section(const char16_t* section, settings_value_fn f, void* context) {
    const char16_t* root = settings_root();
    if (!root[0] || registry_form_active()) return 0;
    char path[4 * ROOT_UNITS];
    if (utf16_to_utf8_lossless(root, path, sizeof path) < 0) return 0;
    FILE* fp = fopen(path, "r");
    if (!fp) return 0;
    size_t want_len = u16_length(section), seen = 0;
    char* raw = nullptr;
    size_t raw_cap = 0;
    ssize_t got;
    char16_t* line = nullptr;
    size_t line_cap = 0;
    bool in_section = false;
    while ((got = getline(&raw, &raw_cap, fp)) >= 0) {
        if (size_t(got) + 1 > line_cap) {
            free(line);
            line_cap = size_t(got) + 1;
            line = static_cast<char16_t*>(malloc(line_cap * sizeof(char16_t)));
            if (!line) break;
        }
        size_t n = utf8_to_utf16_lossless(raw, size_t(got), line, line_cap);
        while (n > 0 && (line[n - 1] == u'\n' || is_blank(line[n - 1]))) n--;
        size_t s = 0;
        while (s < n && is_blank(line[s])) s++;
        if (s == n || line[s] == u';' || line[s] == u'#') continue;
        if (line[s] == u'[') {
            in_section = line[n - 1] == u']' && equal_folded(line + s + 1, n - s - 2, section, want_len);
            continue;
        }
        if (!in_section) continue;
        size_t eq = s;
        while (eq < n && line[eq] != u'=') eq++;
        if (eq == n) continue;
        size_t ke = eq;
        while (ke > s && is_blank(line[ke - 1])) ke--;
        size_t v = eq + 1;
        while (v < n && is_blank(line[v])) v++;
        line[ke] = 0;
        line[n] = 0;
        f(line + s, line + v, context);
        seen++;
    }
    free(raw);
    free(line);
    fclose(fp);
    return seen;
}
