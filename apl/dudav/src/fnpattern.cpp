// Wildcard file-name patterns (* and ?) as anchored, caseless regular
// expressions, matched against directory entries in UTF-8.
#include <cstdlib>
#include <cstring>
#include <pcre.h>
#include "nfile.h"
#include "error.h"
#include "utf8form.h"

namespace {
pcre* live_pattern = nullptr;
pcre_extra* live_study = nullptr;
error_hook_fn hook_before = nullptr;
bool hook_installed = false;

void glob_error_hook(uint32_t code) {
    error_hook_fn next = hook_before;
    glob_release();
    if (next) next(code);
}

// UTF-8 of one code point into out; 0 for one UTF-8 cannot hold.
int utf8_put(uint32_t c, char* out) {
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return int(utf8_encode_char(c, out));
}
}  // namespace

bool glob_compile(const char32_t* pattern, uint64_t n) {
    glob_release();
    hook_before = one_shot_error_hook;
    one_shot_error_hook = glob_error_hook;
    hook_installed = true;
    if (n > FILE_NAME_CHARS) signal_error(ERR_LIMIT, 53, 0, "glob", __LINE__);
    // each character takes at most 4 bytes, or 2 for an escaped one
    char expr[4 * FILE_NAME_CHARS + 8];
    size_t o = 0;
    bool wild = false;
    expr[o++] = '^';
    for (uint64_t k = 0; k < n; k++) {
        uint32_t c = pattern[k];
        if (c == U'*') {
            expr[o++] = '.', expr[o++] = '*';
            wild = true;
        } else if (c == U'?') {
            expr[o++] = '.';
            wild = true;
        } else if (c < 0x80 && strchr("$()+.[\\^{|}]", int(c))) {
            expr[o++] = '\\', expr[o++] = char(c);
        } else {
            int m = utf8_put(c, expr + o);
            // nothing can match a name holding this character
            if (!m) return wild;
            o += size_t(m);
        }
    }
    expr[o++] = '$';
    expr[o] = 0;
    const char* error = nullptr;
    int at = 0;
    // caseless and UTF-8, with the library's own UTF-8 check kept on
    live_pattern = pcre_compile(expr, PCRE_CASELESS | PCRE_UTF8, &error, &at, nullptr);
    if (live_pattern) live_study = pcre_study(live_pattern, 0, &error);
    return wild;
}

bool glob_match_if_any(const char* name_utf8) {
    if (!live_pattern) return false;
    int ovector[3];
    int r = pcre_exec(live_pattern, live_study, name_utf8, int(strlen(name_utf8)), 0, 0, ovector, 3);
    return r >= 0;
}

void glob_release() {
    if (hook_installed) {
        one_shot_error_hook = hook_before;
        hook_before = nullptr;
        hook_installed = false;
    }
    if (live_study) pcre_free_study(live_study);
    if (live_pattern) pcre_free(live_pattern);
    live_study = nullptr;
    live_pattern = nullptr;
}
