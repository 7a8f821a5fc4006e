// The WSEXT and CFEXT lists, kept for the life of the process once read, and
// the search over a list's extensions. Items are cut out one at a time into a
// bounded buffer: a list may be as long as the configuration allows.
#include "extsearch.h"
#include <cstdlib>
#include <cstring>
#include "config.h"
#include "startup.h"

namespace {

// Longest extension tried; a longer item cannot name a file and is passed over.
constexpr unsigned EXTENSION_MAX = 260;

struct list_cache {
    const char16_t* name;
    const char16_t* builtin;
    const char16_t* list;
    const char16_t* first;
};
list_cache ws_cache{u"WSEXT", u".tws:", nullptr, nullptr};
list_cache cf_cache{u"CFEXT", u".tcf:", nullptr, nullptr};

size_t length16(const char16_t* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

char16_t* copy16(const char16_t* s, size_t n) {
    char16_t* c = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
    if (!c) return nullptr;
    memcpy(c, s, n * sizeof(char16_t));
    c[n] = 0;
    return c;
}

const char16_t* list_of(list_cache& c) {
    if (c.list) return c.list;
    const char16_t* v = config_value(c.name);
    if (!v) v = config_default_lookup(c.name);
    const char16_t* copy = v ? copy16(v, length16(v)) : nullptr;
    c.list = copy ? copy : c.builtin;
    return c.list;
}

const char16_t* first_of(list_cache& c) {
    if (c.first) return c.first;
    const char16_t* l = list_of(c);
    size_t n = 0;
    while (l[n] && l[n] != u':') n++;
    const char16_t* copy = n ? copy16(l, n) : nullptr;
    c.first = copy ? copy : u"";   // an empty first item is the shared empty text
    return c.first;
}

void forget(list_cache& c) {
    if (c.list && c.list != c.builtin) free(const_cast<char16_t*>(c.list));
    if (c.first && *c.first) free(const_cast<char16_t*>(c.first));
    c.list = c.first = nullptr;
}

bool separator(char32_t c) { return c == U'/' || c == U'\\' || c == U':'; }

}  // namespace

const char16_t* ws_extension_list() { return list_of(ws_cache); }
const char16_t* cf_extension_list() { return list_of(cf_cache); }
const char16_t* ws_default_extension() { return first_of(ws_cache); }
const char16_t* cf_default_extension() { return first_of(cf_cache); }

void extension_lists_forget() {
    forget(ws_cache);
    forget(cf_cache);
}

bool path_needs_extension(const char32_t* name) {
    size_t n = 0;
    while (name[n]) n++;
    if (n == 0 || separator(name[n - 1])) return false;
    for (size_t i = n; i > 0 && !separator(name[i - 1]); i--)
        if (name[i - 1] == U'.') return false;
    return true;
}

int search_path_each(extension_list_fn list, extension_list_fn first, extension_try_fn attempt,
                     const char32_t* name, void* data) {
    if (name && !path_needs_extension(name)) return attempt(first(), name, data);
    const char16_t* l = list();
    char16_t item[EXTENSION_MAX + 1];
    int result = 1;
    for (size_t at = 0;;) {
        size_t end = at;
        while (l[end] && l[end] != u':') end++;
        if (end - at <= EXTENSION_MAX) {
            memcpy(item, l + at, (end - at) * sizeof(char16_t));
            item[end - at] = 0;
            result = attempt(item, name, data);
            if (result == 0) return 0;
        }
        if (!l[end]) return result;
        at = end + 1;
    }
}

int ws_extension_search(extension_try_fn attempt, const char32_t* name, void* data) {
    return search_path_each(ws_extension_list, ws_default_extension, attempt, name, data);
}

int cf_extension_search(extension_try_fn attempt, void* data) {
    return search_path_each(cf_extension_list, cf_default_extension, attempt, nullptr, data);
}
