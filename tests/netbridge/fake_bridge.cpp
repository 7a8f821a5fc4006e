// A stand-in bridge library for the tests: exports what the interpreter
// looks for, fills the 99-word interface with entries that record their
// calls, and answers from what the environment gives it.
//   TAVREL_FAKE_BRIDGE_VERSION  third field of the version record (default 26276)
//   TAVREL_FAKE_BRIDGE_LOG      file each call appends one line to
//   TAVREL_FAKE_BRIDGE_NO_INIT  when set, InitBridge answers null
//   TAVREL_FAKE_BRIDGE_TYPES    the full names of the types it knows, by commas
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include "pocket.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) uint16_t BridgeFileVersion[4] = {15, 0, 26276, 0};
}

namespace {

constexpr int INTERFACE_WORDS = 99;

// Each process that loads the library starts a fresh log.
__attribute__((constructor)) void loaded() {
    if (const char* v = getenv("TAVREL_FAKE_BRIDGE_VERSION")) BridgeFileVersion[2] = uint16_t(atoi(v));
    if (const char* path = getenv("TAVREL_FAKE_BRIDGE_LOG"))
        if (FILE* f = fopen(path, "w")) fclose(f);
}

void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_line(const char* format, ...) {
    const char* path = getenv("TAVREL_FAKE_BRIDGE_LOG");
    if (!path) return;
    FILE* f = fopen(path, "a");
    if (!f) return;
    va_list args;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fputc('\n', f);
    fclose(f);
}

void narrow(const char16_t* s, char* out, size_t room) {
    size_t i = 0;
    for (; s && s[i] && i + 1 < room; i++) out[i] = s[i] < 128 ? char(s[i]) : '?';
    out[i] = 0;
}

// Every entry not scripted below: records its word and answers 0.
template <int N>
uintptr_t entry(void**, void*, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    log_line("entry %d", N);
    return 0;
}

uintptr_t report_mode(void**, void*, uintptr_t mode, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    log_line("report_mode");
    *reinterpret_cast<int32_t*>(mode) = 0;
    return 0;
}

uintptr_t set_atomic_vector(void**, void*, uintptr_t av, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    const char16_t* t = reinterpret_cast<const char16_t*>(av);
    log_line("set_atomic_vector %d %d", int(t[65]), int(t[255]));
    return 0;
}

// The interpreter's service objects from the state record: each is a
// pointer to its table of entries.
struct state_view {
    void* host;
    void* net;
    void* memory;
    void* reserved;
    void* request;
    void* object;
    void* lock;
};
void* service(void* object, int i) { return (*static_cast<void***>(object))[i]; }

char domain_names[16][64];

// The information array: a text made by the interpreter's memory services,
// told on the Status window first.
uintptr_t info_array(void** iface, void* state, uintptr_t slot, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                     uintptr_t) {
    auto* st = static_cast<state_view*>(state);
    using status_fn = uintptr_t (*)(void*, int32_t, const char16_t*, int32_t);
    reinterpret_cast<status_fn>(service(st->host, 0))(st->host, 1, u"info asked", 34);
    char text[96];
    snprintf(text, sizeof text, "fake bridge %s", domain_names[reinterpret_cast<uintptr_t>(iface[1])]);
    char16_t wide[96];
    size_t n = 0;
    for (; text[n]; n++) wide[n] = char16_t(text[n]);
    using text_fn = void* (*)(void*, const char16_t*, uint64_t);
    void* a = reinterpret_cast<text_fn>(service(st->memory, 14))(st->memory, wide, n);
    using count_fn = uint64_t (*)(void*, void*);
    uint64_t count = reinterpret_cast<count_fn>(service(st->memory, 8))(st->memory, a);
    log_line("info_array %llu", static_cast<unsigned long long>(count));
    *reinterpret_cast<void**>(slot) = a;
    return 0;
}

// Handles: records whose third word is the AppDomain's interface.
struct handle_record {
    void* words[4];
    char name[128];
};
handle_record handles[64];
int handles_made = 0;

void* new_handle(void** iface, const char* name) {
    if (handles_made >= 64) return nullptr;
    handle_record& h = handles[handles_made++];
    h.words[2] = iface;
    snprintf(h.name, sizeof h.name, "%s", name);
    return &h;
}

// Whether the name is a known type (exact) or a namespace of one (prefix).
bool known(const char* name, bool as_namespace) {
    const char* list = getenv("TAVREL_FAKE_BRIDGE_TYPES");
    size_t n = strlen(name);
    for (const char* p = list; p && *p;) {
        size_t len = strcspn(p, ",");
        if (as_namespace ? len > n && p[n] == '.' && !strncmp(p, name, n) : len == n && !strncmp(p, name, n))
            return true;
        p += len + (p[len] != 0);
    }
    return false;
}

uintptr_t make_using(void** iface, void*, uintptr_t, uintptr_t context, uintptr_t list, uintptr_t, uintptr_t,
                     uintptr_t) {
    char t[512];
    narrow(reinterpret_cast<const char16_t*>(list), t, sizeof t);
    log_line("make_using %s", t);
    return reinterpret_cast<uintptr_t>(new_handle(iface, t));
}

uintptr_t lookup_name(void** iface, void*, uintptr_t scope, uintptr_t name, uintptr_t out, uintptr_t, uintptr_t,
                      uintptr_t) {
    char t[512];
    narrow(reinterpret_cast<const char16_t*>(name), t, sizeof t);
    bool found = known(t, false);
    log_line("lookup_name %s%s", t, found ? " found" : "");
    return found ? reinterpret_cast<uintptr_t>(new_handle(iface, t)) : 0;
}

uintptr_t test_name(void**, void*, uintptr_t scope, uintptr_t name, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    char t[512];
    narrow(reinterpret_cast<const char16_t*>(name), t, sizeof t);
    bool found = known(t, true);
    log_line("test_name %s%s", t, found ? " found" : "");
    return found;
}

uintptr_t release_handle(void**, void*, uintptr_t handle, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    log_line("release_handle %s", reinterpret_cast<handle_record*>(handle)->name);
    return 0;
}

// The names that continue the prefix among the known types: the dotted
// part after the prefix's last dot, each once, in the order first known.
char answer_names[32][64];
int answer_count = 0;

uintptr_t names_under_prefix(void** iface, void*, uintptr_t, uintptr_t scope, uintptr_t spaces, uintptr_t prefix,
                             uintptr_t, uintptr_t) {
    char p[256], l[256];
    narrow(reinterpret_cast<const char16_t*>(prefix), p, sizeof p);
    narrow(reinterpret_cast<const char16_t*>(spaces), l, sizeof l);
    log_line("names_under_prefix %s [%s]%s", p, l, scope ? " u" : "");
    size_t n = strlen(p), start = 0;
    for (size_t i = 0; i < n; i++)
        if (p[i] == '.') start = i + 1;
    answer_count = 0;
    const char* list = getenv("TAVREL_FAKE_BRIDGE_TYPES");
    for (const char* t = list; t && *t;) {
        size_t len = strcspn(t, ",");
        if (len >= n && !strncmp(t, p, n)) {
            size_t end = start;
            while (end < len && t[end] != '.') end++;
            char part[64];
            snprintf(part, sizeof part, "%.*s", int(end - start), t + start);
            bool seen = false;
            for (int k = 0; k < answer_count; k++) seen = seen || !strcmp(answer_names[k], part);
            if (!seen && answer_count < 32) snprintf(answer_names[answer_count++], 64, "%s", part);
        }
        t += len + (t[len] != 0);
    }
    return answer_count ? reinterpret_cast<uintptr_t>(new_handle(iface, "names")) : 0;
}

// The answer as a nested vector of texts, built with the interpreter's
// services and held on its temporaries stack while it is made.
uintptr_t to_array(void**, void* state, uintptr_t object, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    auto* st = static_cast<state_view*>(state);
    void* m = st->memory;
    struct node {
        uint64_t words[4];
        node* link;
    } hold{};
    reinterpret_cast<uintptr_t (*)(void*, node*)>(service(m, 4))(m, &hold);
    auto array = reinterpret_cast<pocket* (*)(void*, uint32_t, uint32_t, uint64_t)>(service(m, 1));
    auto text = reinterpret_cast<pocket* (*)(void*, const char16_t*, uint64_t)>(service(m, 14));
    pocket* v = array(m, ET_NESTED, 1, uint64_t(answer_count));
    word* items = static_cast<word*>(pocket_data(v));
    for (int i = 0; i < answer_count; i++) items[i] = 0;
    hold.words[0] = as_word(v);
    for (int i = 0; i < answer_count; i++) {
        char16_t wide[64];
        size_t n = 0;
        for (; answer_names[i][n]; n++) wide[n] = char16_t(answer_names[i][n]);
        pocket* t = text(m, wide, n);
        // the vector may have moved while the text was made
        static_cast<word*>(pocket_data(as_pocket(hold.words[0])))[i] = as_word(t);
    }
    reinterpret_cast<uintptr_t (*)(void*, node*)>(service(m, 6))(m, &hold);
    log_line("to_array %d", answer_count);
    return hold.words[0];
}

using entry_fn = uintptr_t (*)(void**, void*, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);

template <size_t... I>
void fill(void** words, std::index_sequence<I...>) {
    ((words[I] = reinterpret_cast<void*>(&entry<int(I)>)), ...);
}

struct domain {
    void* words[INTERFACE_WORDS];
};
domain domains[16];
int domains_made = 0;

}  // namespace

EXPORT void** InitBridge(void* state, const char16_t* name, void** record) {
    char n[256];
    narrow(name, n, sizeof n);
    log_line("InitBridge %s", n);
    if (getenv("TAVREL_FAKE_BRIDGE_NO_INIT") || domains_made >= 16) return nullptr;
    domain& d = domains[domains_made++];
    fill(d.words, std::make_index_sequence<INTERFACE_WORDS>());
    d.words[0] = &d;
    d.words[3] = reinterpret_cast<void*>(&report_mode);
    d.words[86] = reinterpret_cast<void*>(&set_atomic_vector);
    d.words[98] = reinterpret_cast<void*>(&info_array);
    d.words[10] = reinterpret_cast<void*>(&release_handle);
    d.words[19] = reinterpret_cast<void*>(&lookup_name);
    d.words[20] = reinterpret_cast<void*>(&test_name);
    d.words[38] = reinterpret_cast<void*>(&make_using);
    d.words[65] = reinterpret_cast<void*>(&to_array);
    d.words[92] = reinterpret_cast<void*>(&names_under_prefix);
    d.words[1] = reinterpret_cast<void*>(uintptr_t(domains_made - 1));
    narrow(name, domain_names[domains_made - 1], sizeof domain_names[0]);
    // the interpreter's objects are its own: releasing one frees nothing
    auto* st = static_cast<state_view*>(state);
    reinterpret_cast<void (*)(void*)>(service(st->host, 3))(st->host);
    using lock_fn = void* (*)(void*);
    if (reinterpret_cast<lock_fn>(service(st->host, 1))(st->host) != st->lock) log_line("lock differs");
    record[0] = &d;
    return d.words;
}

EXPORT int32_t GetAppDomainID(void*, void* handle) {
    for (int i = 0; i < domains_made; i++)
        if (handle == &domains[i]) return i;
    return -1;
}

EXPORT void BinAppDomain(void*, void** record, int32_t all) {
    log_line("BinAppDomain %d", int(all));
    record[0] = nullptr;
}
