// The stand-in bridge's data sources: create_binding makes one per request
// and tells what it was given; binding_update tells each change notice; a
// data source's method Request sends a binding request back to the
// interpreter and answers with what came back. Values of requests are
// objects named "value:..." that to_array turns into arrays.
//   TAVREL_FAKE_BRIDGE_BIND_FAIL  a name whose data source is refused (error 11)
// Request's argument: fields "key=value" separated by ";": type, item,
// index, id (both default to the data source's own), path (numbers by
// commas), value (n:1 2 3 numbers, s:5 a scalar, t:text, or null), name,
// target (a type name for the conversion), thread (1: posted from a thread
// of the library's own, the answer told in the log), context (1: the
// namespace behind the binding asked for afterwards).
#include <pthread.h>
#include <poll.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "fake_bridge.h"
#include "pocket.h"

namespace {

constexpr size_t MESSAGE = 672, BLOCK_AT = 328, RECORD = 1024;

template <class T> T& at(uint8_t* m, size_t offset) { return *reinterpret_cast<T*>(m + offset); }

struct source {
    void* handle;
    int32_t index, id;
};
source sources[256];
int source_count = 0;

source* source_of(uintptr_t handle) {
    for (int i = 0; i < source_count; i++)
        if (!strcmp(fake_name_of(reinterpret_cast<uintptr_t>(sources[i].handle)), fake_name_of(handle)))
            return &sources[i];
    return nullptr;
}

void narrow16(const char16_t* s, size_t max, char* out, size_t room) {
    size_t i = 0;
    for (; i < max && s[i] && i + 1 < room; i++) out[i] = s[i] < 128 ? char(s[i]) : '?';
    out[i] = 0;
}

// The text of a character array held by the interpreter.
void array_text(uint64_t a, char* out, size_t room) {
    out[0] = 0;
    if (!a) return;
    pocket* p = reinterpret_cast<pocket*>(a);
    uint64_t n = pocket_element_count(p);
    unsigned t = pocket_type(p);
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(p));
    size_t k = 0;
    for (uint64_t i = 0; i < n && k + 1 < room; i++) {
        uint32_t c = t == ET_WCHAR16 ? reinterpret_cast<const uint16_t*>(d)[i]
                     : t == ET_WCHAR32 ? reinterpret_cast<const uint32_t*>(d)[i]
                                       : d[i];
        out[k++] = c < 128 ? char(c) : '?';
    }
    out[k] = 0;
}

// A short account of an array the interpreter hands over.
void describe(uint64_t a, char* out, size_t room) {
    if (!a) {
        snprintf(out, room, "none");
        return;
    }
    pocket* p = reinterpret_cast<pocket*>(a);
    unsigned k = pocket_kind_of(p), t = pocket_type(p);
    uint64_t n = pocket_element_count(p);
    if (k == KIND_SIMPLE_ARRAY && (t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32)) {
        char text[200];
        array_text(a, text, sizeof text);
        snprintf(out, room, "'%s'", text);
        return;
    }
    if (k == KIND_SIMPLE_ARRAY && (t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64)) {
        int at = snprintf(out, room, "%s", pocket_rank(p) ? "" : "scalar ");
        for (uint64_t i = 0; i < n && i < 12 && size_t(at) + 24 < room; i++) {
            int64_t v = t == ET_BOOLEAN ? (static_cast<const uint8_t*>(pocket_data(p))[i / 8] >> (7 - i % 8)) & 1
                        : t == ET_INT8  ? static_cast<const int8_t*>(pocket_data(p))[i]
                        : t == ET_INT16 ? static_cast<const int16_t*>(pocket_data(p))[i]
                        : t == ET_INT32 ? static_cast<const int32_t*>(pocket_data(p))[i]
                                        : static_cast<const int64_t*>(pocket_data(p))[i];
            at += snprintf(out + at, room - size_t(at), "%s%lld", i ? " " : "", static_cast<long long>(v));
        }
        return;
    }
    snprintf(out, room, "%s of %llu", k == KIND_NESTED_ARRAY ? "nested" : "other", static_cast<unsigned long long>(n));
}

uint64_t new_array(void* state, uint32_t type, uint32_t rank, uint64_t n) {
    void* m = fake_services(state)->memory;
    auto f = reinterpret_cast<pocket* (*)(void*, uint32_t, uint32_t, uint64_t)>(fake_service(m, 1));
    return reinterpret_cast<uint64_t>(f(m, type, rank, n));
}

// ---- the request thread: posts and waits for the answer ----
struct posted {
    void* state;
    uint8_t record[RECORD];
    char line[600];
};

void answer_line(const uint8_t* b, int32_t type, char* out, size_t room) {
    uint8_t* m = const_cast<uint8_t*>(b);
    snprintf(out, room, "request %d status %d result %d out %s made %d index %d", int(type), int(at<int32_t>(m, 68)),
             int(at<int32_t>(m, 400 - BLOCK_AT)), fake_name_of(at<uintptr_t>(m, 104)), int(at<int32_t>(m, 112)),
             int(at<int32_t>(m, 8)));
}

void* post_and_wait(void* arg) {
    auto* p = static_cast<posted*>(arg);
    void* request = fake_services(p->state)->request;
    using post_fn = uint8_t* (*)(void*, int32_t, int32_t, const uint8_t*, uint8_t**);
    uint8_t* r = nullptr;
    reinterpret_cast<post_fn>(fake_service(request, 0))(request, 0, 69, p->record, &r);
    if (!r) {
        fake_log("request not taken");
        return nullptr;
    }
    int fd = int(at<int64_t>(r, 280));
    // the record is the interpreter's: its state says when the answer is there
    while (__atomic_load_n(reinterpret_cast<int32_t*>(r + 16), __ATOMIC_ACQUIRE) != 70) {
        pollfd q{fd, POLLIN, 0};
        poll(&q, 1, 1000);
        uint64_t drained;
        if (q.revents & POLLIN) (void)!read(fd, &drained, sizeof drained);
    }
    answer_line(r + BLOCK_AT, at<int32_t>(p->record + BLOCK_AT, 64), p->line, sizeof p->line);
    fake_log("%s (from the library's thread)", p->line);
    free(p);
    return nullptr;
}

const char* field_of(const char* text, const char* key, char* out, size_t room) {
    size_t n = strlen(key);
    for (const char* p = text; p && *p;) {
        size_t len = strcspn(p, ";");
        if (len > n && !strncmp(p, key, n) && p[n] == '=') {
            snprintf(out, room, "%.*s", int(len - n - 1), p + n + 1);
            return out;
        }
        p += len + (p[len] != 0);
    }
    return nullptr;
}

int32_t path_buffer[64];

}  // namespace

uintptr_t fake_create_binding(void** iface, void*, uintptr_t record) {
    uint8_t* m = reinterpret_cast<uint8_t*>(record);
    char name[264], schema[400] = "";
    narrow16(reinterpret_cast<const char16_t*>(m + 116), 260, name, sizeof name);
    int32_t count = at<int32_t>(m, 648);
    const uint8_t* slots = at<uint8_t*>(m, 656);
    size_t k = 0;
    for (int32_t i = 0; i < count && slots && k + 80 < sizeof schema; i++) {
        char n[64];
        narrow16(reinterpret_cast<const char16_t*>(slots + 520 * size_t(i)), 255, n, sizeof n);
        uintptr_t type = *reinterpret_cast<const uintptr_t*>(slots + 520 * size_t(i) + 512);
        k += size_t(snprintf(schema + k, sizeof schema - k, "%s%s:%s", i ? "," : "", n, fake_name_of(type)));
    }
    fake_log("create_binding kind %d index %d id %d items %d columns %d at %d,%d name %s type %s parent %s schema %d [%s]",
             int(at<int32_t>(m, 16)), int(at<int32_t>(m, 8)), int(at<int32_t>(m, 12)), int(at<int32_t>(m, 48)),
             int(at<int32_t>(m, 52)), int(at<int32_t>(m, 56)), int(at<int32_t>(m, 60)), name,
             fake_name_of(at<uintptr_t>(m, 24)), fake_name_of(at<uintptr_t>(m, 32)), int(count), schema);
    const char* refused = getenv("TAVREL_FAKE_BRIDGE_BIND_FAIL");
    if (refused && !strcmp(refused, name)) return 11;
    void* h = fake_new_object(iface, "DataSource");
    at<void*>(m, 104) = h;
    if (source_count < 256 && at<int32_t>(m, 8)) sources[source_count++] = {h, at<int32_t>(m, 8), at<int32_t>(m, 12)};
    return 0;
}

uintptr_t fake_binding_update(void**, void*, uintptr_t object, uintptr_t record) {
    uint8_t* m = reinterpret_cast<uint8_t*>(record);
    char name[264], line[700];
    narrow16(reinterpret_cast<const char16_t*>(m + 76), 258, name, sizeof name);
    int at_ = snprintf(line, sizeof line, "binding_update %s %s count %d kind %d indices", fake_name_of(object), name,
                       int(at<int32_t>(m, 8)), int(at<int32_t>(m, 592)));
    const int32_t* ix = at<int32_t*>(m, 40);
    for (int32_t i = 0; i < at<int32_t>(m, 48) && ix && at_ < 600; i++)
        at_ += snprintf(line + at_, sizeof line - size_t(at_), " %d", int(ix[i]));
    fake_log("%s", line);
    return 0;
}

// The value objects of requests, as arrays.
uintptr_t fake_binding_to_array(void* state, uintptr_t object) {
    const char* n = fake_name_of(object);
    if (strncmp(n, "value:", 6)) return 0;
    n += 6;
    if (n[0] == 't' && n[1] == ':') return fake_text_array(state, n + 2);
    if ((n[0] == 'n' || n[0] == 's') && n[1] == ':') {
        int64_t v[32];
        int k = 0;
        for (const char* p = n + 2; *p && k < 32;) {
            char* end;
            v[k++] = strtoll(p, &end, 10);
            if (end == p) break;
            p = end;
        }
        uint64_t a = new_array(state, ET_INT32, n[0] == 's' ? 0 : 1, uint64_t(n[0] == 's' ? 1 : k));
        int32_t* d = static_cast<int32_t*>(pocket_data(reinterpret_cast<pocket*>(a)));
        for (int i = 0; i < (n[0] == 's' ? 1 : k); i++) d[i] = int32_t(v[i]);
        return a;
    }
    return 0;
}

// Conversions to .NET: an object named after what it was made from.
uintptr_t fake_from_array(void** iface, void*, uintptr_t slot, uintptr_t type, uintptr_t) {
    char d[200], n[300];
    describe(*reinterpret_cast<uint64_t*>(slot), d, sizeof d);
    fake_log("from_array %s type %s", d, fake_name_of(type));
    if (!strcmp(d, "'unconvertible'")) return 0;
    snprintf(n, sizeof n, "obj:%s", d);
    return reinterpret_cast<uintptr_t>(fake_new_handle(iface, n));
}

uintptr_t fake_from_array_typed(void** iface, void*, uintptr_t slot, uintptr_t type, uintptr_t) {
    char d[200], n[300];
    describe(*reinterpret_cast<uint64_t*>(slot), d, sizeof d);
    fake_log("from_array_typed %s type %s", d, fake_name_of(type));
    snprintf(n, sizeof n, "row:%s", d);
    return reinterpret_cast<uintptr_t>(fake_new_handle(iface, n));
}

// ds.Request 'type=3;item=-1;value=n:1 2 3 4': the answer as a text.
uintptr_t fake_binding_request(void** iface, void* state, uintptr_t object, uintptr_t node) {
    uint64_t* slot = reinterpret_cast<uint64_t*>(node);
    char text[600], v[300];
    array_text(*slot, text, sizeof text);
    // a nested argument: its first item is the text
    if (*slot && pocket_kind_of(reinterpret_cast<pocket*>(*slot)) == KIND_NESTED_ARRAY)
        array_text(static_cast<word*>(pocket_data(reinterpret_cast<pocket*>(*slot)))[0], text, sizeof text);
    source* s = source_of(object);
    // a request answered at once may end in an APL error that never comes
    // back here: its record is not the heap's
    static posted at_once;
    bool threaded = field_of(text, "thread", v, sizeof v) && atoi(v);
    posted* p = threaded ? static_cast<posted*>(calloc(1, sizeof(posted))) : &at_once;
    if (!threaded) memset(p, 0, sizeof *p);
    p->state = state;
    uint8_t* b = p->record + BLOCK_AT;
    at<int32_t>(p->record, 32) = 0;
    at<uint64_t>(b, 0) = MESSAGE;
    at<int32_t>(b, 8) = field_of(text, "index", v, sizeof v) ? atoi(v) : s ? s->index : 0;
    at<int32_t>(b, 12) = field_of(text, "id", v, sizeof v) ? atoi(v) : s ? s->id : 0;
    at<int32_t>(b, 64) = field_of(text, "type", v, sizeof v) ? atoi(v) : 0;
    at<int32_t>(b, 56) = field_of(text, "item", v, sizeof v) ? atoi(v) : -1;
    if (field_of(text, "path", v, sizeof v)) {
        int k = 0;
        for (char* q = v; *q && k < 64;) {
            char* end;
            path_buffer[k++] = int32_t(strtol(q, &end, 10));
            q = *end ? end + 1 : end;
        }
        at<int32_t*>(b, 80) = path_buffer;
        at<int32_t>(b, 88) = k;
    }
    if (field_of(text, "value", v, sizeof v) && strcmp(v, "null")) {
        char n[320];
        snprintf(n, sizeof n, "value:%s", v);
        at<void*>(b, 96) = fake_new_handle(iface, n);
    }
    if (field_of(text, "target", v, sizeof v)) at<void*>(b, 24) = fake_new_handle(iface, v);
    if (field_of(text, "name", v, sizeof v))
        for (size_t i = 0; v[i] && i < 259; i++) reinterpret_cast<char16_t*>(b + 116)[i] = char16_t(v[i]);
    if (threaded) {
        pthread_t t;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_create(&t, &attr, post_and_wait, p);
        pthread_attr_destroy(&attr);
        fake_release_slot(state, slot);
        *slot = fake_text_array(state, "posted");
        return 0;
    }
    // posted from the interpreter's own thread: answered at once
    void* request = fake_services(state)->request;
    using post_fn = uint8_t* (*)(void*, int32_t, int32_t, const uint8_t*, uint8_t**);
    uint8_t* r = nullptr;
    reinterpret_cast<post_fn>(fake_service(request, 0))(request, 0, 69, p->record, &r);
    // posted from another thread (a call forwarded to one of the library's):
    // the interpreter serves it while it waits for that call
    while (r && __atomic_load_n(reinterpret_cast<int32_t*>(r + 16), __ATOMIC_ACQUIRE) != 70) {
        pollfd q{int(at<int64_t>(r, 280)), POLLIN, 0};
        poll(&q, 1, 1000);
        uint64_t drained;
        if (q.revents & POLLIN) (void)!read(int(at<int64_t>(r, 280)), &drained, sizeof drained);
    }
    char line[600] = "request not taken";
    if (r) answer_line(r + BLOCK_AT, at<int32_t>(b, 64), line, sizeof line);
    if (field_of(text, "context", v, sizeof v)) {
        // the namespace behind the binding, through the interpreter's service
        void* net = fake_services(state)->net;
        using context_fn = pocket* (*)(void*, int32_t, int32_t);
        pocket* ns = reinterpret_cast<context_fn>(fake_service(net, 22))(net, at<int32_t>(b, 8), at<int32_t>(b, 12));
        size_t k = strlen(line);
        snprintf(line + k, sizeof line - k, " context %s", ns ? "namespace" : "none");
        if (ns) {
            uint64_t held = reinterpret_cast<uint64_t>(ns);
            fake_release_slot(state, &held);
        }
    }
    fake_log("%s", line);
    fake_release_slot(state, slot);
    *slot = fake_text_array(state, line);
    return 0;
}
