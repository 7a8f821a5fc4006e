// The system-error report: a broken internal invariant is reported on
// standard error, a core file may be written, and the interpreter leaves with
// exit code 3. Nothing here allocates from the workspace heap, so the heap
// code may call it with the heap in any state.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "dirscan.h"
#include "eventlog.h"
#include "arrutil.h"
#include "build_id.h"
#include "config.h"
#include "error.h"
#include "heap.h"
#include "heap_poison.h"
#include "startup.h"

void (*system_error_hook)(int code) = nullptr;
void (*remote_syserror_send_hook)(const char16_t* text) = nullptr;
int system_error_mapped_fault = 0;

static int system_error_depth = 0;   // a failure while reporting one ends at once
static int detail_value = 0;
static int detail_given = 0;

int system_error_in_progress() { return system_error_depth > 0; }

void system_error_detail(int code, int value) {
    detail_value = value;
    detail_given = 1;
    system_error(code);
}

void raise_external_exception() {
    system_error_depth = 0;
    signal_error(91, 0, 0, "pockutil", 1107);
}

namespace {

constexpr char16_t DEFAULT_CORE_NAME[] = u"rirorez";

// A setting read as a whole number: 1 with *out set when present and numeric.
int setting_number(const char16_t* name, long long* out) {
    const char16_t* v = config_lookup_wide(name);
    if (!v) return 0;
    while (*v == u' ') v++;
    int sign = 1;
    if (*v == u'-') { sign = -1; v++; }
    if (*v < u'0' || *v > u'9') return 0;
    long long r = 0;
    while (*v >= u'0' && *v <= u'9') {
        if (r < 100000000000LL) r = r * 10 + (*v - u'0');
        v++;
    }
    *out = sign * r;
    return 1;
}

bool error_on_external_exception() {
    long long v;
    return setting_number(u"ErrorOnExternalException", &v) && v != 0;
}

// "MaxRirorezs" present and the number 0: no core file.
bool core_files_refused() {
    long long v;
    return setting_number(u"MaxRirorezs", &v) && v == 0;
}

size_t units(const char16_t* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

void copy_units(char16_t* dst, const char16_t* src, size_t cap) {
    size_t n = 0;
    while (src[n] && n + 1 < cap) { dst[n] = src[n]; n++; }
    dst[n] = 0;
}

bool is_separator(char16_t c) { return c == u'/' || c == u'\\'; }

// A directory entry against a pattern with one "*" (prefix, suffix).
bool matches(const char* entry, const char* prefix, size_t np, const char* suffix, size_t ns) {
    size_t n = strlen(entry);
    return n >= np + ns && memcmp(entry, prefix, np) == 0 && memcmp(entry + n - ns, suffix, ns) == 0;
}

bool later(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The least core writer: a text header, then the heap's words as they stand.
// The file is private to the user (it holds the workspace) and never follows
// a link planted under the name.
int core_file_write_least(const char16_t* name, int code, int detail, int) {
    char path[4 * CORE_NAME_UNITS];
    if (utf16_to_utf8_lossless(name, path, sizeof path) < 0) return 0;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return 0;
    word* start = g_heap.start;
    word* end = g_heap.end;
    uint64_t words = start && end >= start ? uint64_t(end - start) + 1 : 0;
    char header[256];
    int n = snprintf(header, sizeof header,
                     "rirorez\nSyserror: %i code: %i\nBuildID=%08x\nheap %p %llu words\n", code, detail,
                     interpreter_build_id(), static_cast<void*>(start),
                     static_cast<unsigned long long>(words));
    bool ok = write(fd, header, size_t(n) + 1) == n + 1;
    const char* p = reinterpret_cast<const char*>(start);
    size_t left = words * sizeof(word);
    heap_poison_hold();  // the free space goes out too
    while (ok && left) {
        ssize_t k = write(fd, p, left < (size_t(1) << 24) ? left : (size_t(1) << 24));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) ok = false;
        else { p += k; left -= size_t(k); }
    }
    heap_poison_release();
    if (close(fd) != 0) ok = false;
    return ok ? 1 : 0;
}

// Makes a relative name a full path in the current folder (at most 259
// characters; a path that would be longer stays relative).
void make_full_path(char16_t* name) {
    if (is_separator(name[0])) return;
    char cwd[4 * CORE_NAME_UNITS];
    if (!getcwd(cwd, sizeof cwd)) return;
    char16_t full[CORE_NAME_UNITS * 2];
    size_t n = utf8_to_utf16_lossless(cwd, strlen(cwd), full, CORE_NAME_UNITS * 2);
    size_t m = units(name);
    if (n + 1 + m >= CORE_NAME_UNITS) return;
    full[n] = u'/';
    memcpy(full + n + 1, name, (m + 1) * sizeof(char16_t));
    copy_units(name, full, CORE_NAME_UNITS);
}

void report(const char* text) {
    fputs(text, stderr);
    fputc('\n', stderr);
    fflush(stderr);
}

// The crash dumps of a folder: their count, the oldest and the newest.
struct dump_listing {
    const char* prefix;
    size_t np;
    const char* suffix;
    size_t ns;
    long long count;
    char oldest[256], newest[256];
    struct timespec oldest_t, newest_t;
};

static void dump_visit(const char32_t*, const char32_t*, const scan_entry* e) {
    dump_listing* l = static_cast<dump_listing*>(e->user);
    if (!matches(e->name, l->prefix, l->np, l->suffix, l->ns) || strlen(e->name) >= sizeof l->oldest) return;
    struct stat st;
    if (lstat(e->path, &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (l->count == 0 || later(l->oldest_t, st.st_mtim)) { l->oldest_t = st.st_mtim; strcpy(l->oldest, e->name); }
    if (l->count == 0 || later(st.st_mtim, l->newest_t)) { l->newest_t = st.st_mtim; strcpy(l->newest, e->name); }
    l->count++;
}

}  // namespace

int (*core_file_write_hook)(const char16_t*, int, int, int) = core_file_write_least;

void core_file_name(char16_t* name) {
    size_t n = units(name);
    size_t star = n;
    for (size_t i = 0; i < n; i++)
        if (name[i] == u'*') star = i;
    if (star == n) return;
    long long limit;
    if (!setting_number(u"MAXRIROREZS", &limit)) limit = 2147483647;

    size_t last_sep = n;
    for (size_t i = 0; i < n; i++)
        if (is_separator(name[i])) last_sep = i;
    bool other_star = false;
    for (size_t i = 0; i < n; i++)
        if (name[i] == u'*' && i != star) other_star = true;
    if (other_star || (last_sep != n && star < last_sep)) {
        copy_units(name, DEFAULT_CORE_NAME, CORE_NAME_UNITS);
        return;
    }

    // Folder, and the pattern's parts either side of the "*", as UTF-8.
    size_t element = last_sep == n ? 0 : last_sep + 1;
    char16_t part[CORE_NAME_UNITS];
    char folder[4 * CORE_NAME_UNITS], prefix[4 * CORE_NAME_UNITS], suffix[4 * CORE_NAME_UNITS];
    if (element) {
        memcpy(part, name, element * sizeof(char16_t));
        part[element] = 0;
    } else {
        copy_units(part, u"./", CORE_NAME_UNITS);
    }
    if (utf16_to_utf8_lossless(part, folder, sizeof folder) < 0) return;
    memcpy(part, name + element, (star - element) * sizeof(char16_t));
    part[star - element] = 0;
    if (utf16_to_utf8_lossless(part, prefix, sizeof prefix) < 0) return;
    if (utf16_to_utf8_lossless(name + star + 1, suffix, sizeof suffix) < 0) return;
    size_t np = strlen(prefix), ns = strlen(suffix);

    dump_listing l{prefix, np, suffix, ns, 0, "", "", {}, {}};
    scan_directory_bytes(folder, dump_visit, &l, 0);
    long long count = l.count;
    if (count && count >= limit) {
        char path[SCAN_PATH_BYTES + 2];
        snprintf(path, sizeof path, "%s%s%s", folder, folder[0] && folder[strlen(folder) - 1] != '/' ? "/" : "", l.oldest);
        unlink(path);
    }
    const char* newest = l.newest;

    unsigned long long next = 1;
    if (count) {
        unsigned long long k = 0;
        for (const char* p = newest + np; *p >= '0' && *p <= '9'; p++)
            if (k < 1000000000000ULL) k = k * 10 + unsigned(*p - '0');
        next = k + 1;
    }
    char16_t number[24];
    char digits[24];
    snprintf(digits, sizeof digits, "%llu", next);
    size_t nd = 0;
    while (digits[nd]) { number[nd] = char16_t(digits[nd]); nd++; }

    char16_t out[CORE_NAME_UNITS];
    size_t o = 0;
    auto put = [&](const char16_t* s, size_t k) {
        for (size_t i = 0; i < k && o + 1 < CORE_NAME_UNITS; i++) out[o++] = s[i];
    };
    put(name, star);
    put(number, nd);
    put(name + star + 1, n - star - 1);
    out[o] = 0;
    copy_units(name, out, CORE_NAME_UNITS);
}

void system_error(int code) {
    int detail = detail_given ? detail_value : errno;
    detail_given = 0;
    if (system_error_hook) system_error_hook(code);
    if (code == 995 && error_on_external_exception()) raise_external_exception();
    if (system_error_depth++) leave_interpreter(3);

    char16_t core_name[CORE_NAME_UNITS];
    const char16_t* given = config_lookup_wide(u"RIROREZNAME");
    copy_units(core_name, given && given[0] && units(given) < CORE_NAME_UNITS ? given : DEFAULT_CORE_NAME,
               CORE_NAME_UNITS);
    core_file_name(core_name);
    make_full_path(core_name);

    if (system_error_mapped_fault) {
        system_error_mapped_fault = 0;
        code = 900;
    }
    char message[64];
    snprintf(message, sizeof message, "Syserror: %i code: %i", code, detail);

    // No dialog on this platform: the choice is the one made when pop-ups are
    // suppressed; a remote environment is told and a core file is written.
    int choice;
    if (error_services.nivo_connected && error_services.nivo_connected()) {
        if (remote_syserror_send_hook) {
            char16_t wide[64];
            utf8_to_utf16_lossless(message, strlen(message), wide, 64);
            remote_syserror_send_hook(wide);
        }
        choice = 16;
    } else if (code == 995 && error_on_external_exception()) {
        choice = 64;
    } else {
        choice = core_files_refused() ? 0 : 16;
    }

    int written = 0;
    if ((choice & 16) && !core_files_refused() && core_file_write_hook)
        written = core_file_write_hook(core_name, code, detail, 0);
    if (choice & 64) raise_external_exception();

    char text[64 + 4 * CORE_NAME_UNITS + 64];
    if (written) {
        char path[4 * CORE_NAME_UNITS];
        if (utf16_to_utf8_lossless(core_name, path, sizeof path) < 0) path[0] = 0;
        snprintf(text, sizeof text, "%s\nAn rirorez file \"%s\" has been created.\nInterpreter BuildID: 0x%x",
                 message, path, interpreter_build_id());
    } else {
        snprintf(text, sizeof text, "%s\n  Rirorez was not created.\nInterpreter BuildID: 0x%x", message,
                 interpreter_build_id());
    }
    report(text);
    event_log_write(EV_SYSERROR, text);
    // what the user typed and saw outlives the crash
    if (error_services.session_log_rescue) error_services.session_log_rescue();

    pending_exit_code = 3;
    signal_error(error_code_exit, 0, 0, "pockutil", 1191);
}
