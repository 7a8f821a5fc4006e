// A stand-in bridge library for the tests: exports what the interpreter
// looks for, fills the 99-word interface with entries that record their
// calls, and answers from what the environment gives it.
//   TAVREL_FAKE_BRIDGE_VERSION  third field of the version record (default 26276)
//   TAVREL_FAKE_BRIDGE_LOG      file each call appends one line to
//   TAVREL_FAKE_BRIDGE_NO_INIT  when set, InitBridge answers null
//   TAVREL_FAKE_BRIDGE_TYPES    the full names of the types it knows, by commas
//   TAVREL_FAKE_BRIDGE_CTORS    the types that have constructors; one ending
//                               in "!" throws when constructed
//   TAVREL_FAKE_BRIDGE_CONTROLS the control types that give a COM interface
//   TAVREL_FAKE_BRIDGE_MEMBERS  Type.Member=k by commas: k is p (a property
//                               or field), o (a property whose value is the
//                               object itself), m (a method), x (a method
//                               that throws), e (an event)
// An assembly file loads for browsing when it starts with "MZ", its metadata
// then shown in the Explorer; any other file, or none, fails with a text
// naming it.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include "pocket.h"
#include "fake_bridge.h"

// Plays the .NET side of the bridge for an interpreter under test. InitBridge takes a domain from
// a fixed pool, gives every word a recording entry, then puts scripted functions over some of
// them, and the interpreter calls through that table. Types, objects, members and exceptions are
// all handle records told apart by their name text, so what one entry learns reaches a later one
// inside the handle's name. Arrays are made, counted and released through the service tables in
// the state record. Handles, property values and the last list of names are shared by all domains,
// and handles are not reused.
#define EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
__attribute__((visibility("default"))) uint16_t BridgeFileVersion[4] = {15, 0, 26276, 0};
}

namespace {

constexpr int INTERFACE_WORDS = 99;

// Each process that loads the library starts a fresh log.
__attribute__((constructor)) void loaded() {
    // Runs while the library is being loaded, so the exported version already holds the override
    // when a caller first looks it up. Only the low 16 bits of the number are kept.
    if (const char* v = getenv("TAVREL_FAKE_BRIDGE_VERSION")) BridgeFileVersion[2] = uint16_t(atoi(v));
    // Opening with "w" empties the file once per load; the log functions then open it with "a", so
    // lines add up from here.
    if (const char* path = getenv("TAVREL_FAKE_BRIDGE_LOG"))
        if (FILE* f = fopen(path, "w")) fclose(f);
}

void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The file is opened and closed for each line, so what was logged before a crash is already on
// disk. Without the log variable, or when the file can't be opened, the call does nothing.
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
    // N is a template argument, so every word gets a function of its own and the log can tell
    // which word was called although the callers pass no number.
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
    // Two sample characters show that the table arrived intact. The vector has to hold at least
    // 256 units, since index 255 is read.
    log_line("set_atomic_vector %d %d", int(t[65]), int(t[255]));
    return 0;
}

// The interpreter's service objects from the state record: each is a
// pointer to its table of entries.
struct state_view {
    // The order of the fields is the layout of the interpreter's state record. Adding or moving
    // one would make every service call below go through the wrong object.
    void* host;
    void* net;
    void* memory;
    void* reserved;
    void* request;
    void* object;
    void* lock;
};
// Reads the table pointer in the object's first word and picks entry i. The result has no type:
// each caller casts it to the signature of that entry and passes the same object again as the
// first argument.
void* service(void* object, int i) { return (*static_cast<void***>(object))[i]; }

// Indexed by the number InitBridge keeps in word 1 of a domain's interface, so it needs as many
// rows as there are domains.
char domain_names[16][64];

// The information array: a text made by the interpreter's memory services,
// told on the Status window first.
uintptr_t info_array(void** iface, void* state, uintptr_t slot, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                     uintptr_t) {
    // Tests the services in both directions: it prints a message through the host, builds a text
    // with the memory services, then asks those services to count it. The logged count should
    // equal the length of the "fake bridge ..." text.
    auto* st = static_cast<state_view*>(state);
    using status_fn = uintptr_t (*)(void*, int32_t, const char16_t*, int32_t);
    reinterpret_cast<status_fn>(service(st->host, 0))(st->host, 1, u"info asked", 34);
    char text[96];
    // Word 1 of the interface is a plain index and not a function, so the domain that was asked
    // can be told from the table pointer alone.
    snprintf(text, sizeof text, "fake bridge %s", domain_names[reinterpret_cast<uintptr_t>(iface[1])]);
    // No ending zero is stored because the length is passed along. The text is at most 95
    // characters, so it fits.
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
    // Only the third word is filled; the others stay zero from static storage. The name is the
    // record's whole identity, and 511 characters of it are kept.
    void* words[4];
    char name[512];
};
constexpr int HANDLES = 1024;
// The pool is only ever used up, never refilled, so a handle stays readable after release_handle
// and its name can still be logged. After 1024 handles new_handle answers null, which name_of
// shows as "(null)".
handle_record handles[HANDLES];
int handles_made = 0;

void* new_handle(void** iface, const char* name) {
    if (handles_made >= HANDLES) return nullptr;
    handle_record& h = handles[handles_made++];
    h.words[2] = iface;
    snprintf(h.name, sizeof h.name, "%s", name);
    return &h;
}

// Whether the name is a known type (exact) or a namespace of one (prefix).
bool known(const char* name, bool as_namespace) {
    // With the list "System.String,System.Int32", the name "System" is a namespace because the
    // item is longer and its character 6 is a dot. "Sys" is not, since character 3 is 't'.
    // "System.String" is an exact type but no namespace, as nothing follows it. An unset list
    // knows nothing.
    const char* list = getenv("TAVREL_FAKE_BRIDGE_TYPES");
    size_t n = strlen(name);
    for (const char* p = list; p && *p;) {
        size_t len = strcspn(p, ",");
        if (as_namespace ? len > n && p[n] == '.' && !strncmp(p, name, n) : len == n && !strncmp(p, name, n))
            return true;
        // Steps over the comma, but not over the ending zero after the last item, which would run
        // past the string.
        p += len + (p[len] != 0);
    }
    return false;
}

uintptr_t make_using(void** iface, void*, uintptr_t, uintptr_t context, uintptr_t list, uintptr_t, uintptr_t,
                     uintptr_t) {
    char t[512];
    // The handle takes the using list as its name, so a later log line that names the handle, as
    // "Services" in invoke does, shows which list it came from.
    narrow(reinterpret_cast<const char16_t*>(list), t, sizeof t);
    log_line("make_using %s", t);
    return reinterpret_cast<uintptr_t>(new_handle(iface, t));
}

uintptr_t load_assembly_file(void**, void* state, uintptr_t path, uintptr_t flag, uintptr_t error, uintptr_t room,
                             uintptr_t, uintptr_t) {
    char t[1024];
    narrow(reinterpret_cast<const char16_t*>(path), t, sizeof t);
    char head[2] = {0, 0};
    if (FILE* f = fopen(t, "rb")) {
        // A file with fewer than two bytes counts as no assembly.
        if (fread(head, 1, 2, f) != 2) head[0] = 0;
        fclose(f);
    }
    bool loaded = head[0] == 'M' && head[1] == 'Z';
    log_line("load_assembly_file %s flag %d room %d%s", t, int(flag), int(room), loaded ? " loaded" : "");
    if (loaded) {
        // The state goes along with the path because the metadata is handed on to the
        // interpreter's side. This happens before the 1 is returned, so the load is complete when
        // the caller sees success.
        fake_metadata_loaded(state, t);
        return 1;
    }
    char message[1100];
    snprintf(message, sizeof message, "%s is not an assembly", t);
    char16_t* out = reinterpret_cast<char16_t*>(error);
    size_t k = 0;
    // Room counts 16-bit units with the ending zero included: a room of 10 takes nine characters
    // and the zero. A null buffer or a room of 0 is left unwritten.
    for (; out && message[k] && k + 1 < room; k++) out[k] = char16_t(uint8_t(message[k]));
    if (out && room) out[k] = 0;
    return 0;
}

uintptr_t lookup_name(void** iface, void*, uintptr_t scope, uintptr_t name, uintptr_t out, uintptr_t, uintptr_t,
                      uintptr_t) {
    char t[512];
    narrow(reinterpret_cast<const char16_t*>(name), t, sizeof t);
    // Exact match only; a namespace is left to test_name. A handle is taken from the pool only
    // when the type is known, otherwise the answer is 0.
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
    // The record is neither cleared nor given back, so other holders of the same handle still read
    // a valid name. The handle must not be null here, since the name is read directly.
    log_line("release_handle %s", reinterpret_cast<handle_record*>(handle)->name);
    return 0;
}

// The names that continue the prefix among the known types: the dotted
// part after the prefix's last dot, each once, in the order first known.
char answer_names[32][64];
// Carries the answer from names_under_prefix to to_array. The "names" handle itself holds no list,
// so to_array must be called before the next prefix is asked, or it returns the newer answer.
int answer_count = 0;

uintptr_t names_under_prefix(void** iface, void*, uintptr_t, uintptr_t scope, uintptr_t spaces, uintptr_t prefix,
                             uintptr_t, uintptr_t) {
    char p[256], l[256];
    narrow(reinterpret_cast<const char16_t*>(prefix), p, sizeof p);
    narrow(reinterpret_cast<const char16_t*>(spaces), l, sizeof l);
    log_line("names_under_prefix %s [%s]%s", p, l, scope ? " u" : "");
    // For the prefix "System.IO.F", start becomes 10, just after the last dot, and
    // "System.IO.File" answers "File". For "Sys", start is 0 and every type under System answers
    // "System", which is kept once.
    size_t n = strlen(p), start = 0;
    for (size_t i = 0; i < n; i++)
        if (p[i] == '.') start = i + 1;
    // Cleared before the search, so a prefix with no match also wipes the previous answer and
    // to_array can't return old names.
    answer_count = 0;
    const char* list = getenv("TAVREL_FAKE_BRIDGE_TYPES");
    for (const char* t = list; t && *t;) {
        size_t len = strcspn(t, ",");
        if (len >= n && !strncmp(t, p, n)) {
            size_t end = start;
            while (end < len && t[end] != '.') end++;
            char part[64];
            // The part is cut to 63 characters before the duplicate check, so it is compared in
            // the same form in which it is stored.
            snprintf(part, sizeof part, "%.*s", int(end - start), t + start);
            bool seen = false;
            for (int k = 0; k < answer_count; k++) seen = seen || !strcmp(answer_names[k], part);
            // Names after the 32nd different one are dropped.
            if (!seen && answer_count < 32) snprintf(answer_names[answer_count++], 64, "%s", part);
        }
        t += len + (t[len] != 0);
    }
    return answer_count ? reinterpret_cast<uintptr_t>(new_handle(iface, "names")) : 0;
}

// The answer as a nested vector of texts, built with the interpreter's
// services and held on its temporaries stack while it is made.
uintptr_t to_array(void**, void* state, uintptr_t object, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    // The binding code gets the first look at the object. Any nonzero result is the finished
    // array; 0 means the object isn't one of its own and the list of names is returned.
    if (uintptr_t v = fake_binding_to_array(state, object)) return v;
    auto* st = static_cast<state_view*>(state);
    void* m = st->memory;
    struct node {
        // Four words for arrays to be held, then the link by which the interpreter chains such
        // nodes. The shape is the interpreter's, and member_names declares the same one.
        uint64_t words[4];
        node* link;
    } hold{};
    // Linked in before the first allocation and taken off again after the last. The node lives on
    // this function's stack, so every way out after this point must unlink it.
    reinterpret_cast<uintptr_t (*)(void*, node*)>(service(m, 4))(m, &hold);
    auto array = reinterpret_cast<pocket* (*)(void*, uint32_t, uint32_t, uint64_t)>(service(m, 1));
    auto text = reinterpret_cast<pocket* (*)(void*, const char16_t*, uint64_t)>(service(m, 14));
    pocket* v = array(m, ET_NESTED, 1, uint64_t(answer_count));
    word* items = static_cast<word*>(pocket_data(v));
    // The items are zeroed before the next allocation, so that the interpreter finds no stray
    // words in the vector if it has to move it.
    for (int i = 0; i < answer_count; i++) items[i] = 0;
    // From here on the held word is the true place of the vector. The local v may be out of date
    // as soon as the first text is made, which is why the result is also read from the node.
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


const char* name_of(uintptr_t h) { return h ? reinterpret_cast<handle_record*>(h)->name : "(null)"; }

// The item of a list in the environment that starts with prefix: what
// follows it (at most room - 1 characters), or null.
const char* listed(const char* env, const char* prefix, char* out, size_t room) {
    // Searches by plain prefix and stops at the first item that starts with it. Callers either end
    // the prefix with a separator, as find_member does with '=', or check the rest. For the item
    // "Acme.Box!" and the prefix "Acme.Box" the rest is "!"; a full match gives an empty text,
    // which is different from null.
    const char* list = getenv(env);
    size_t n = strlen(prefix);
    for (const char* p = list; p && *p;) {
        size_t len = strcspn(p, ",");
        if (len >= n && !strncmp(p, prefix, n)) {
            snprintf(out, room, "%.*s", int(len - n), p + n);
            return out;
        }
        p += len + (p[len] != 0);
    }
    return nullptr;
}

// The type part of an object's name ("Type#k"), or the type's own name.
void type_part(const char* name, char* out, size_t room) {
    size_t n = strcspn(name, "#");
    snprintf(out, room, "%.*s", int(n), name);
}

// One counter for all types and domains: the first object may be "Acme.Box#1" and the next
// "Acme.Pen#2". The number is what makes two objects of one type differ, because objects are
// compared by name.
int objects_made = 0;

void* new_object(void** iface, const char* type) {
    char t[512];
    snprintf(t, sizeof t, "%s#%d", type, ++objects_made);
    return new_handle(iface, t);
}

// Reads the array itself, so it has to come before release_slot_of on the same slot.
uint64_t count_of(void* state, uintptr_t array) {
    void* m = static_cast<state_view*>(state)->memory;
    return reinterpret_cast<uint64_t (*)(void*, uintptr_t)>(service(m, 8))(m, array);
}

// Gives up the array in the slot; the callers then put their answer in the same place.
void release_slot_of(void* state, uint64_t* slot) {
    void* m = static_cast<state_view*>(state)->memory;
    reinterpret_cast<uintptr_t (*)(void*, uint64_t*)>(service(m, 7))(m, slot);
}

// Keeps at most 255 characters. It allocates, so a pointer into another array taken before the
// call may be stale afterwards.
uint64_t text_array(void* state, const char* text) {
    void* m = static_cast<state_view*>(state)->memory;
    char16_t wide[256];
    size_t n = 0;
    for (; text[n] && n < 255; n++) wide[n] = char16_t(text[n]);
    auto f = reinterpret_cast<void* (*)(void*, const char16_t*, uint64_t)>(service(m, 14));
    return reinterpret_cast<uint64_t>(f(m, wide, n));
}

// Rank 0 with one element makes a scalar. Only the low 32 bits of the value are kept.
uint64_t int_array(void* state, int64_t v) {
    void* m = static_cast<state_view*>(state)->memory;
    auto f = reinterpret_cast<pocket* (*)(void*, uint32_t, uint32_t, uint64_t)>(service(m, 1));
    pocket* p = f(m, ET_INT32, 0, 1);
    *static_cast<int32_t*>(pocket_data(p)) = int32_t(v);
    return reinterpret_cast<uint64_t>(p);
}

// Hands the interpreter an exception object, as a throwing call does.
uintptr_t throw_exception(void** iface, void* state, const char* text) {
    // The message text becomes the handle's name, so it can be read back wherever the exception is
    // named. The net service turns the handle into an object number, and a number above 0 is
    // logged as success.
    void* e = new_handle(iface, text);
    void* net = static_cast<state_view*>(state)->net;
    int32_t n = reinterpret_cast<int32_t (*)(void*, void*)>(service(net, 2))(net, e);
    log_line("exception %s (object %d)", text, int(n > 0));
    // Callers pass this on as their own result in place of 0. They return before releasing the
    // argument slot, so after an exception the arguments are still there.
    return 90;
}

uintptr_t find_type(void** iface, void*, uintptr_t scope, uintptr_t name, uintptr_t, uintptr_t type, uintptr_t,
                    uintptr_t) {
    char t[256];
    narrow(reinterpret_cast<const char16_t*>(name), t, sizeof t);
    // An unknown type returns 0 and leaves the type word untouched. A known one gives two handles,
    // the bare type through the pointer and a newly numbered object as the result, so each
    // successful call makes another object.
    bool found = known(t, false);
    log_line("find_type %s%s", t, found ? " found" : "");
    if (!found) return 0;
    *reinterpret_cast<void**>(type) = new_handle(iface, t);
    return reinterpret_cast<uintptr_t>(new_object(iface, t));
}

// Members: their kind 1 property, 2 method, 4 event.
uintptr_t find_member(void** iface, void*, uintptr_t object, uintptr_t type, uintptr_t name, uintptr_t kind,
                      uintptr_t member, uintptr_t flags) {
    char n[256], t[160], key[420], k[8];
    narrow(reinterpret_cast<const char16_t*>(name), n, sizeof n);
    // An object is preferred over the type when both are given. "Acme.Box#3" and "Acme.Box" lead
    // to the same key because the number is cut off.
    type_part(name_of(object ? object : type), t, sizeof t);
    snprintf(key, sizeof key, "%s.%s=", t, n);
    // For Acme.Box and Text the key is "Acme.Box.Text=". The item "Acme.Box.Text=p" leaves "p" in
    // k, which gives kind 1. The '=' in the key keeps Text from matching TextAlign.
    bool found = listed("TAVREL_FAKE_BRIDGE_MEMBERS", key, k, sizeof k) != nullptr;
    log_line("find_member %s.%s %d%s", t, n, int(flags), found ? " found" : "");
    if (!found) return 0;
    *reinterpret_cast<int32_t*>(kind) = k[0] == 'p' || k[0] == 'o' ? 1 : k[0] == 'e' ? 4 : 2;
    char m[440];
    // The kind letter stays in the handle's name, as in "member Acme.Box.Text=p". invoke and
    // get_property look for the letter after '=' there, so this format can't change without them.
    snprintf(m, sizeof m, "member %s%s", key, k);
    // The member pointer may be null when the caller wants only the kind; no handle is used up
    // then.
    if (member) *reinterpret_cast<void**>(member) = new_handle(iface, m);
    return 1;
}

// Returns what follows the last dot, with the kind letter still attached, such as "Text=p". invoke
// cuts it at '='; the property log lines show it whole. The result points into the handle's own
// name and needs no release.
const char* member_name(uintptr_t member) {
    const char* m = name_of(member);
    const char* dot = strrchr(m, '.');
    return dot ? dot + 1 : m;
}

uintptr_t invoke(void** iface, void* state, uintptr_t object, uintptr_t member, uintptr_t node, uintptr_t,
                 uintptr_t, uintptr_t) {
    char m[160];
    snprintf(m, sizeof m, "%.*s", int(strcspn(member_name(member), "=")), member_name(member));
    uint64_t* slot = reinterpret_cast<uint64_t*>(node);
    // Counted now because the slot is released before the answer text is written. An empty slot
    // means no arguments and counts as 0.
    uint64_t n = *slot ? count_of(state, *slot) : 0;
    log_line("invoke %s %s %llu", name_of(object), m, static_cast<unsigned long long>(n));
    const char* k = strchr(name_of(member), '=');
    // Members named Request or Services get special treatment whatever their kind letter. Request
    // is answered entirely by the binding code, while Services only logs and then carries on to
    // the normal answer below.
    if (!strcmp(m, "Request")) return fake_binding_request(iface, state, object, node);
    if (!strcmp(m, "Services")) {
        // the interpreter's object services as a bridge sees them
        void* net = static_cast<state_view*>(state)->net;
        auto word_of = [&](int i) { return service(net, i); };
        // Inside this block n is the object's number and hides the argument count. The number
        // found for the handle is fed to the other services, so the log shows whether handle,
        // using list and number still belong together.
        int32_t n = reinterpret_cast<int32_t (*)(void*, uintptr_t, uint64_t*)>(word_of(13))(net, object, nullptr);
        void* h = reinterpret_cast<void* (*)(void*, int32_t)>(word_of(12))(net, n);
        void* u = reinterpret_cast<void* (*)(void*, int32_t)>(word_of(14))(net, n);
        uintptr_t zero = reinterpret_cast<uintptr_t (*)(void*)>(word_of(16))(net);
        uintptr_t one = reinterpret_cast<uintptr_t (*)(void*)>(word_of(17))(net);
        uintptr_t sink = reinterpret_cast<uintptr_t (*)(void*, int32_t, void*)>(word_of(11))(net, n, nullptr);
        log_line("services object %s using %s zero %d one %d sink %d", name_of(reinterpret_cast<uintptr_t>(h)),
                 name_of(reinterpret_cast<uintptr_t>(u)), int(zero), int(one), int(sink));
    }
    // Tested before the slot is touched, so a throwing method leaves its arguments in place.
    if (k && k[1] == 'x') {
        char text[256];
        snprintf(text, sizeof text, "System.InvalidOperationException: %s failed", m);
        return throw_exception(iface, state, text);
    }
    char text[256];
    // The answer shows both the method and what reached it: Add called with two arguments gives
    // "Add gave 2".
    snprintf(text, sizeof text, "%s gave %llu", m, static_cast<unsigned long long>(n));
    release_slot_of(state, slot);
    *slot = text_array(state, text);
    return 0;
}

// Property values: one table of (object, member) pairs.
struct stored {
    // The key is the two names and not the handles, so a duplicated handle of an object finds the
    // same value. Names are kept to 127 characters, and longer ones would not compare equal later.
    char object[128];
    char member[128];
    int64_t value;
};
stored values[64];
int values_made = 0;

// With make false an unknown pair gives null, which get_property reads as 0. With make true a new
// pair starts at 0, until the 64 places are used up and the result is null again.
stored* value_of(uintptr_t object, uintptr_t member, bool make) {
    for (int i = 0; i < values_made; i++)
        if (!strcmp(values[i].object, name_of(object)) && !strcmp(values[i].member, name_of(member))) return &values[i];
    if (!make || values_made >= 64) return nullptr;
    stored& v = values[values_made++];
    snprintf(v.object, sizeof v.object, "%s", name_of(object));
    snprintf(v.member, sizeof v.member, "%s", name_of(member));
    v.value = 0;
    return &v;
}

uintptr_t get_property(void** iface, void* state, uintptr_t object, uintptr_t member, uintptr_t slot, uintptr_t,
                       uintptr_t, uintptr_t) {
    stored* v = value_of(object, member, false);
    int64_t x = v ? v->value : 0;
    log_line("get_property %s %s", name_of(object), member_name(member));
    uint64_t* s = reinterpret_cast<uint64_t*>(slot);
    // Both kinds of answer below write into this slot, so the old content is released once, ahead
    // of the choice.
    release_slot_of(state, s);
    const char* k = strchr(name_of(member), '=');
    if (k && k[1] == 'o') {
        // the object the interpreter already has for it, else a new one
        void* net = static_cast<state_view*>(state)->net;
        // A second handle with the object's own name, as a bridge may hand out a new handle for an
        // object already known. The lookup succeeds only if the interpreter treats the two as one
        // object; same_object, which goes by name, says they are.
        void* same = new_handle(iface, name_of(object));
        int32_t n = reinterpret_cast<int32_t (*)(void*, void*, uint64_t*)>(service(net, 13))(net, same, s);
        log_line("find_object %s %d", name_of(object), int(n > 0));
        // A number of 0 or less means the lookup found nothing, and service 1 then registers the
        // handle and fills the slot.
        if (n <= 0)
            reinterpret_cast<int32_t (*)(void*, void*, void*, uint64_t*)>(service(net, 1))(net, same, nullptr, s);
        return 0;
    }
    *s = int_array(state, x);
    return 0;
}

uintptr_t set_property(void**, void* state, uintptr_t object, uintptr_t member, uintptr_t slot, uintptr_t,
                       uintptr_t, uintptr_t) {
    void* m = static_cast<state_view*>(state)->memory;
    uint64_t a = *reinterpret_cast<uint64_t*>(slot);
    // Entry 13 of the memory table reads element 0 as an integer. It has nothing to do with entry
    // 13 of the net table used by get_property. The array stays in the slot.
    int64_t x = reinterpret_cast<int64_t (*)(void*, uint64_t, uint64_t)>(service(m, 13))(m, a, 0);
    log_line("set_property %s %s %lld", name_of(object), member_name(member), static_cast<long long>(x));
    // When the table of values is full the call is still logged and answers 0, but the value is
    // not kept.
    if (stored* v = value_of(object, member, true)) v->value = x;
    return 0;
}

uintptr_t list_constructors(void** iface, void*, uintptr_t type, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                            uintptr_t) {
    char key[200], rest[8];
    snprintf(key, sizeof key, "%s", name_of(type));
    // The rest must be empty or "!". That refuses an item such as "Acme.BoxList" for the type
    // Acme.Box, where the rest would be "List".
    bool found = listed("TAVREL_FAKE_BRIDGE_CTORS", key, rest, sizeof rest) && (!rest[0] || !strcmp(rest, "!"));
    log_line("list_constructors %s%s", key, found ? " found" : "");
    if (!found) return 0;
    char n[220];
    // A trailing "!" goes into the handle's name, as in "ctors Acme.Box!", and so tells construct
    // to throw.
    snprintf(n, sizeof n, "ctors %s%s", key, rest);
    return reinterpret_cast<uintptr_t>(new_handle(iface, n));
}

// The request: its size, the target, the constructor set, the overload and
// cast types (null-ended), and at word 8 the argument's temporaries node.
uintptr_t construct(void** iface, void* state, uintptr_t request, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                    uintptr_t) {
    uint64_t* r = reinterpret_cast<uint64_t*>(request);
    char type[200];
    // Skips the six characters of "ctors ", so this word must be a handle from list_constructors.
    // A null handle reads as "(null)", also six characters, and leaves an empty type, which is why
    // type[0] is tested before the last character.
    snprintf(type, sizeof type, "%s", name_of(r[2]) + 6);
    bool throws = type[0] && type[strlen(type) - 1] == '!';
    if (throws) type[strlen(type) - 1] = 0;
    uint64_t* slot = &r[8];
    uint64_t n = *slot ? count_of(state, *slot) : 0;
    int overloads = 0, casts = 0;
    // Counts up to the null that ends the list; a null list counts as none. Only the counts are
    // logged, and the types do not affect which object is made.
    for (void** t = reinterpret_cast<void**>(r[3]); t && t[overloads];) overloads++;
    for (void** t = reinterpret_cast<void**>(r[4]); t && t[casts];) casts++;
    log_line("construct %s size %llu args %llu overloads %d casts %d", type, static_cast<unsigned long long>(r[0]),
             static_cast<unsigned long long>(n), overloads, casts);
    if (throws) {
        char text[256];
        snprintf(text, sizeof text, "System.ArgumentException: no %s from these", type);
        return throw_exception(iface, state, text);
    }
    // The arguments give way to the result in the same slot: service 1 registers the new object
    // and stores its reference there.
    release_slot_of(state, slot);
    void* net = static_cast<state_view*>(state)->net;
    reinterpret_cast<int32_t (*)(void*, void*, void*, uint64_t*)>(service(net, 1))(net, new_object(iface, type),
                                                                                  nullptr, slot);
    return 0;
}

// Two handles are the same object when their full names match, number included: two handles named
// "Acme.Box#3" are, "Acme.Box#3" and "Acme.Box#4" are not. A null is never the same as anything,
// not even another null.
uintptr_t same_object(void**, void*, uintptr_t a, uintptr_t b, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    return a && b && !strcmp(name_of(a), name_of(b));
}

// The objects' operators: = (and so match) says whether two objects are of
// one type (their names up to the '#'); no other function has one.
uintptr_t dyadic_operator(void**, void* state, uintptr_t, uintptr_t x, uintptr_t y, uintptr_t result, uintptr_t code,
                          uintptr_t) {
    log_line("dyadic_operator %d %s %s", int(code), name_of(x), name_of(y));
    // For other codes the result word is left as it was; the return value is 0 in both cases, so
    // only the result word shows whether there was an operator.
    if (code != 21) return 0;
    const char* a = name_of(x);
    const char* b = name_of(y);
    // "Box#1" and "Box#7" both have a type part of 3 characters and match, giving 1. "Box#1" and
    // "BoxList#2" have 3 and 7 and give 0. The length check is needed because strncmp alone would
    // accept the shorter as a prefix.
    size_t n = strcspn(a, "#");
    *reinterpret_cast<uint64_t*>(result) = int_array(state, x && y && n == strcspn(b, "#") && !strncmp(a, b, n));
    return 0;
}

uintptr_t duplicate_handle(void** iface, void*, uintptr_t h, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                           uintptr_t) {
    log_line("duplicate_handle %s", name_of(h));
    // The copy is a record of its own with the same name, so same_object accepts the pair and both
    // find the same property values.
    return h ? reinterpret_cast<uintptr_t>(new_handle(iface, name_of(h))) : 0;
}

uintptr_t object_display(void**, void* state, uintptr_t object, uintptr_t, uintptr_t slot, uintptr_t, uintptr_t,
                         uintptr_t) {
    uint64_t* s = reinterpret_cast<uint64_t*>(slot);
    // The object's name comes from its handle and not from the slot, so the slot can be emptied
    // first.
    release_slot_of(state, s);
    *s = text_array(state, name_of(object));
    return 0;
}

uintptr_t make_exception(void** iface, void*, uintptr_t error, uintptr_t text, uintptr_t, uintptr_t, uintptr_t,
                         uintptr_t) {
    // The text is cut to 47 characters, which with its heading fits the 80 of n. The error number
    // goes only to the log.
    char t[48];
    narrow(reinterpret_cast<const char16_t*>(text), t, sizeof t);
    log_line("make_exception %d %s", int(error), t);
    char n[80];
    snprintf(n, sizeof n, "System.Exception: %s", t);
    return reinterpret_cast<uintptr_t>(new_handle(iface, n));
}

uintptr_t dispose_objects(void**, void*, uintptr_t array, uintptr_t count, uintptr_t, uintptr_t, uintptr_t,
                          uintptr_t) {
    char line[512];
    int at = snprintf(line, sizeof line, "dispose %d", int(count));
    void** h = reinterpret_cast<void**>(array);
    // snprintf returns the length it wanted, so one long name can push the position past the end
    // of the line. The limit of 400 ends the loop before that position is used again. The count at
    // the front is the full one even when names are left out.
    for (uintptr_t i = 0; i < count && at < 400; i++)
        at += snprintf(line + at, sizeof line - size_t(at), " %s", name_of(reinterpret_cast<uintptr_t>(h[i])));
    log_line("%s", line);
    return 0;
}


// A control's COM interface: an IUnknown that answers no other interface
// and says when its last reference goes.
struct fake_unknown {
    // The table pointer has to be the first field, because a COM caller finds the methods through
    // the first word of the object.
    const void* const* vtable;
    int count;
    char name[512];
};
int32_t unknown_query(fake_unknown*, const void*, void** out) {
    *out = nullptr;
    return int32_t(0x80004002);   // E_NOINTERFACE
}
uint32_t unknown_add_ref(fake_unknown* u) { return uint32_t(++u->count); }
// Reaching 0 only writes the log line. The record stays in its static array and its place is not
// used again.
uint32_t unknown_release(fake_unknown* u) {
    if (--u->count == 0) log_line("interface released %s", u->name);
    return uint32_t(u->count);
}
// COM fixes this order: QueryInterface, AddRef, Release. Callers pick the methods by position.
const void* const unknown_vtable[3] = {reinterpret_cast<const void*>(&unknown_query),
                                       reinterpret_cast<const void*>(&unknown_add_ref),
                                       reinterpret_cast<const void*>(&unknown_release)};
fake_unknown unknowns[16];
int unknowns_made = 0;

uintptr_t create_control(void** iface, void*, uintptr_t scope, uintptr_t name, uintptr_t, uintptr_t type, uintptr_t,
                         uintptr_t) {
    char t[256];
    narrow(reinterpret_cast<const char16_t*>(name), t, sizeof t);
    // Any name is accepted without looking at the list of known types. Whether the control has a
    // COM interface is settled later, in control_interface.
    log_line("create_control %s", t);
    *reinterpret_cast<void**>(type) = new_handle(iface, t);
    return reinterpret_cast<uintptr_t>(new_object(iface, t));
}

uintptr_t control_interface(void**, void*, uintptr_t control, uintptr_t out, uintptr_t, uintptr_t, uintptr_t,
                            uintptr_t) {
    char t[160], rest[8];
    type_part(name_of(control), t, sizeof t);
    // An empty rest means the list names exactly this type and not a longer one that begins with
    // it.
    bool gives = listed("TAVREL_FAKE_BRIDGE_CONTROLS", t, rest, sizeof rest) && !rest[0];
    log_line("control_interface %s%s", name_of(control), gives ? " given" : "");
    // A result of 1 means no interface, and the out word is not written. The same answer comes
    // once all 16 records are in use.
    if (!gives || unknowns_made >= 16) return 1;
    fake_unknown& u = unknowns[unknowns_made++];
    u.vtable = unknown_vtable;
    // This first reference belongs to the caller, and the release line appears in the log only
    // after the caller has given it up.
    u.count = 1;
    snprintf(u.name, sizeof u.name, "%s", name_of(control));
    *reinterpret_cast<void**>(out) = &u;
    return 0;
}


// A cast of a .NET object: a new object of the type, handed over as a
// reference in the node, and a handle for its view; a plain array is left.
uintptr_t cast_value(void** iface, void* state, uintptr_t code, uintptr_t type, uintptr_t object, uintptr_t node,
                     uintptr_t, uintptr_t) {
    log_line("cast_value %d %s %s", int(int32_t(code)), name_of(type), name_of(object));
    // No object means a plain array: the node keeps it and no view handle is returned.
    if (!object) return 0;
    char t[160];
    // Without a type the cast goes to the object's own type. The number is cut off either way, and
    // new_object adds a fresh one, so the result never has the identity of the object cast.
    type_part(name_of(type ? type : object), t, sizeof t);
    uint64_t* slot = reinterpret_cast<uint64_t*>(node);
    release_slot_of(state, slot);
    void* net = static_cast<state_view*>(state)->net;
    reinterpret_cast<int32_t (*)(void*, void*, void*, uint64_t*)>(service(net, 1))(net, new_object(iface, t), nullptr,
                                                                                  slot);
    char v[200];
    snprintf(v, sizeof v, "view %s", t);
    return reinterpret_cast<uintptr_t>(new_handle(iface, v));
}


// The names of a type's members of the kinds asked (256 methods, 8 events,
// 4 properties), as a nested vector of texts made with the interpreter's
// services and held on its temporaries stack while it is made.
uintptr_t member_names(void**, void* state, uintptr_t object, uintptr_t aux, uintptr_t mask, uintptr_t,
                       uintptr_t, uintptr_t) {
    char t[160], prefix[200];
    type_part(name_of(object ? object : aux), t, sizeof t);
    snprintf(prefix, sizeof prefix, "%s.", t);
    log_line("member_names %s %d", t, int(mask));
    char found[32][64];
    int k = 0;
    const char* list = getenv("TAVREL_FAKE_BRIDGE_MEMBERS");
    size_t n = strlen(prefix);
    for (const char* p = list; p && *p;) {
        size_t len = strcspn(p, ",");
        // The search is limited to this item, since the list goes on after the comma and a '='
        // there would belong to the next member.
        const char* eq = static_cast<const char*>(memchr(p, '=', len));
        if (eq && len > n && !strncmp(p, prefix, n) && k < 32) {
            char kind = eq[1];
            int bit = kind == 'p' ? 4 : kind == 'e' ? 8 : 256;
            // For "Acme.Box.Text=p" and the prefix "Acme.Box." the '=' is at 13 and n is 9, so
            // four characters are copied: "Text". A mask of 12 takes properties marked p and
            // events, and passes over methods.
            if (mask & uintptr_t(bit)) snprintf(found[k++], 64, "%.*s", int(eq - p - n), p + n);
        }
        p += len + (p[len] != 0);
    }
    auto* st = static_cast<state_view*>(state);
    void* m = st->memory;
    struct node {
        uint64_t words[4];
        node* link;
    } hold{};
    reinterpret_cast<uintptr_t (*)(void*, node*)>(service(m, 4))(m, &hold);
    auto array = reinterpret_cast<pocket* (*)(void*, uint32_t, uint32_t, uint64_t)>(service(m, 1));
    pocket* v = array(m, ET_NESTED, 1, uint64_t(k));
    word* items = static_cast<word*>(pocket_data(v));
    // With nothing found the vector has a count of 0 but still gets one item, an empty text made
    // in the loop below, so that its first word is a proper array.
    for (int i = 0; i < (k ? k : 1); i++) items[i] = 0;
    hold.words[0] = as_word(v);
    for (int i = 0; i < (k ? k : 1); i++) {
        // The text is made in a statement of its own, before the vector's address is read from the
        // node. Taking the address first could store into the place the vector has left.
        uint64_t text = text_array(state, k ? found[i] : "");
        // the vector may have moved while the text was made
        static_cast<word*>(pocket_data(as_pocket(hold.words[0])))[i] = text;
    }
    reinterpret_cast<uintptr_t (*)(void*, node*)>(service(m, 6))(m, &hold);
    return hold.words[0];
}


// DataTables: the descriptor's four items (columns, null mask, null values,
// extra) are told in the log; a table reads back as a 2-row matrix of
// integers, one column per null value given (else two).
void descriptor_line(const char* what, uintptr_t table, uintptr_t node, const char* data) {
    // The node's first word must hold a vector of at least four arrays. An item of 0 was not given
    // and is shown as "-"; the others are shown by their element count.
    word d = *reinterpret_cast<word*>(node);
    word* items = static_cast<word*>(pocket_data(as_pocket(d)));
    char parts[4][32];
    for (int i = 0; i < 4; i++) {
        if (!items[i]) snprintf(parts[i], sizeof parts[i], "-");
        else snprintf(parts[i], sizeof parts[i], "%llu",
                      static_cast<unsigned long long>(pocket_element_count(as_pocket(items[i]))));
    }
    int ones = 0;
    if (items[1]) {
        pocket* m = as_pocket(items[1]);
        const uint8_t* bits = static_cast<const uint8_t*>(pocket_data(m));
        // The mask is packed eight to a byte with the first element in the highest bit: element 0
        // is bit 7 of byte 0 and element 9 is bit 6 of byte 1. Three elements in the byte 0xA0
        // read 1, 0, 1 and count as two nulls.
        for (uint64_t k = 0; k < pocket_element_count(m); k++) ones += (bits[k / 8] >> (7 - k % 8)) & 1;
    }
    log_line("%s %s%s columns %s mask %s (%d null) nulls %s extra %s", what, name_of(table), data, parts[0], parts[1],
             ones, parts[2], parts[3]);
}

uintptr_t array_to_table(void**, void*, uintptr_t table, uintptr_t slot, uintptr_t node, uintptr_t, uintptr_t,
                         uintptr_t) {
    // The data must be a matrix, as two shape words are read. Nothing is stored, so the log line
    // is the only trace of the values sent.
    pocket* data = as_pocket(*reinterpret_cast<word*>(slot));
    char shape[48];
    snprintf(shape, sizeof shape, " data %llux%llu%s", static_cast<unsigned long long>(pocket_shape(data)[0]),
             static_cast<unsigned long long>(pocket_shape(data)[1]),
             pocket_kind_of(data) == KIND_NESTED_ARRAY ? " nested" : "");
    descriptor_line("array_to_table", table, node, shape);
    return 0;
}

uintptr_t table_to_array(void**, void* state, uintptr_t table, uintptr_t slot, uintptr_t node, uintptr_t,
                         uintptr_t, uintptr_t) {
    descriptor_line("table_to_array", table, node, "");
    word d = *reinterpret_cast<word*>(node);
    word nulls = static_cast<word*>(pocket_data(as_pocket(d)))[2];
    // Worked out before the allocation below, since the descriptor's address may no longer hold
    // after it.
    uint64_t columns = nulls ? pocket_element_count(as_pocket(nulls)) : 2;
    void* m = static_cast<state_view*>(state)->memory;
    auto f = reinterpret_cast<pocket* (*)(void*, uint32_t, uint32_t, uint64_t)>(service(m, 1));
    pocket* p = f(m, ET_INT32, 2, 2 * columns);
    // The allocation is told only the rank and the element count, so both lengths are set here,
    // and their product must equal that count. Three null values give 2 rows by 3 columns holding
    // 1 to 6.
    pocket_shape(p)[0] = 2;
    pocket_shape(p)[1] = columns;
    int32_t* v = static_cast<int32_t*>(pocket_data(p));
    for (uint64_t i = 0; i < 2 * columns; i++) v[i] = int32_t(i + 1);
    release_slot_of(state, reinterpret_cast<uint64_t*>(slot));
    *reinterpret_cast<uint64_t*>(slot) = reinterpret_cast<uint64_t>(p);
    return 0;
}


// A value converted to a type: a text that says so, in the value's place.
uintptr_t convert_value(void**, void* state, uintptr_t type, uintptr_t slot, uintptr_t, uintptr_t, uintptr_t,
                        uintptr_t) {
    uint64_t* s = reinterpret_cast<uint64_t*>(slot);
    // Counted before the slot is released. Three elements converted to System.Int32 become the
    // text "System.Int32 of 3".
    uint64_t n = *s ? count_of(state, *s) : 0;
    log_line("convert_value %s %llu", name_of(type), static_cast<unsigned long long>(n));
    char text[256];
    snprintf(text, sizeof text, "%s of %llu", name_of(type), static_cast<unsigned long long>(n));
    release_slot_of(state, s);
    *s = text_array(state, text);
    return 0;
}


// Export of classes: a builder, a type per class (named after the class and
// its base), its methods, and the finished assembly, each told in the log.
int assemblies_made = 0;

uintptr_t export_begin(void** iface, void*, uintptr_t request, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                       uintptr_t) {
    // The request's second word points to a block read at fixed byte offsets: the name as 16-bit
    // text at 520 and a 32-bit kind at 5724. Both have to agree with the layout the interpreter
    // uses.
    const uint64_t* r = reinterpret_cast<const uint64_t*>(request);
    const uint8_t* d = reinterpret_cast<const uint8_t*>(r[1]);
    char name[64];
    narrow(reinterpret_cast<const char16_t*>(d + 520), name, sizeof name);
    log_line("export_begin %d %s kind %d", int(r[0]), name, int(*reinterpret_cast<const int32_t*>(d + 5724)));
    return reinterpret_cast<uintptr_t>(new_handle(iface, "builder"));
}

uintptr_t define_type(void** iface, void*, uintptr_t, uintptr_t, uintptr_t, uintptr_t name, uintptr_t base,
                      uintptr_t) {
    char n[128], b[128], t[300];
    narrow(reinterpret_cast<const char16_t*>(name), n, sizeof n);
    narrow(reinterpret_cast<const char16_t*>(base), b, sizeof b);
    log_line("define_type %s%s%s", n, b[0] ? " : " : "", b);
    // add_method and create_type skip the five characters of "type " to log the bare class name,
    // so they need a handle made here. The base goes only into the log, and an empty or null one
    // leaves out the " : ".
    snprintf(t, sizeof t, "type %s", n);
    return reinterpret_cast<uintptr_t>(new_handle(iface, t));
}

// A base type's constructor for an object under construction: the request
// names the object and its class's type, its node the arguments. No object:
// DOMAIN ERROR.
uintptr_t base_constructor(void**, void* state, uintptr_t request, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                           uintptr_t) {
    uint64_t* r = reinterpret_cast<uint64_t*>(request);
    uint64_t* slot = &r[8];
    log_line("base_constructor %llu %s %s with %llu", static_cast<unsigned long long>(r[0]), name_of(r[1]),
             name_of(r[2]), static_cast<unsigned long long>(*slot ? count_of(state, *slot) : 0));
    // The arguments are counted and left in the slot; on success 0 is returned and nothing is
    // written back.
    return r[1] ? 0 : 11;
}

// A type of the built assembly by its dotted name, within an outer type when given.
uintptr_t type_from_dotted_name(void** iface, void*, uintptr_t outer, uintptr_t, uintptr_t name, uintptr_t, uintptr_t,
                                uintptr_t) {
    char n[256], t[300];
    narrow(reinterpret_cast<const char16_t*>(name), n, sizeof n);
    // A nested type is written as .NET does it, with a plus sign: the outer type "Acme.Shell" and
    // the name "Part" give "Acme.Shell+Part". The name is not checked against the known types.
    if (outer) snprintf(t, sizeof t, "%s+%s", name_of(outer), n);
    else snprintf(t, sizeof t, "%s", n);
    log_line("type_from_dotted_name %s", t);
    return reinterpret_cast<uintptr_t>(new_handle(iface, t));
}

uintptr_t add_method(void**, void*, uintptr_t type, uintptr_t name, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    char n[128];
    narrow(reinterpret_cast<const char16_t*>(name), n, sizeof n);
    log_line("add_method %s.%s", name_of(type) + 5, n);
    // Here 1 means done, as in create_type, unlike entries such as set_property that answer 0.
    return 1;
}

uintptr_t create_type(void**, void*, uintptr_t type, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    log_line("create_type %s", name_of(type) + 5);
    return 1;
}

uintptr_t export_finish(void** iface, void*, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    char n[32];
    snprintf(n, sizeof n, "assembly %d", ++assemblies_made);
    log_line("export_finish %s", n);
    return reinterpret_cast<uintptr_t>(new_handle(iface, n));
}

// Gives a function with one to three arguments the eight-argument form that the interface words
// are called with. Only the number of types in A matters, and it must match the arguments F takes
// after the interface and the state.
template <auto F, typename... A>
uintptr_t shim(void** iface, void* state, uintptr_t a, uintptr_t b, uintptr_t c, uintptr_t, uintptr_t, uintptr_t) {
    if constexpr (sizeof...(A) == 1) return F(iface, state, a);
    else if constexpr (sizeof...(A) == 2) return F(iface, state, a, b);
    else return F(iface, state, a, b, c);
}

using entry_fn = uintptr_t (*)(void**, void*, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);

template <size_t... I>
void fill(void** words, std::index_sequence<I...>) {
    ((words[I] = reinterpret_cast<void*>(&entry<int(I)>)), ...);
}

// The words are the only member, so the address of a domain is also the address of its table.
// InitBridge relies on this when it returns one and records the other.
struct domain {
    void* words[INTERFACE_WORDS];
};
domain domains[16];
int domains_made = 0;

}  // namespace

void fake_members_fill(void** words);   // fake_members.cpp
// Repeats the body of log_line, which has internal linkage, because a C variadic function can't
// pass its "..." on to another one. The wrappers after it open other helpers of this file to the
// rest of the library in the same way.
void fake_log(const char* format, ...) {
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
const char* fake_name_of(uintptr_t handle) { return name_of(handle); }
void* fake_new_handle(void** iface, const char* name) { return new_handle(iface, name); }
void* fake_new_object(void** iface, const char* type) { return new_object(iface, type); }
uint64_t fake_text_array(void* state, const char* text) { return text_array(state, text); }
void fake_release_slot(void* state, uint64_t* slot) { release_slot_of(state, slot); }

EXPORT void** InitBridge(void* state, const char16_t* name, void** record) {
    char n[256];
    narrow(name, n, sizeof n);
    log_line("InitBridge %s", n);
    // Nothing is taken from the pool in this case, and the call has already been logged. A
    // seventeenth domain gets the same null as the environment switch.
    if (getenv("TAVREL_FAKE_BRIDGE_NO_INIT") || domains_made >= 16) return nullptr;
    domain& d = domains[domains_made++];
    // Must come first, as it writes all 99 words and would wipe out any scripted entry set before
    // it.
    fill(d.words, std::make_index_sequence<INTERFACE_WORDS>());
    d.words[0] = &d;
    d.words[3] = reinterpret_cast<void*>(&report_mode);
    d.words[86] = reinterpret_cast<void*>(&set_atomic_vector);
    d.words[98] = reinterpret_cast<void*>(&info_array);
    d.words[10] = reinterpret_cast<void*>(&release_handle);
    d.words[19] = reinterpret_cast<void*>(&lookup_name);
    d.words[20] = reinterpret_cast<void*>(&test_name);
    d.words[38] = reinterpret_cast<void*>(&make_using);
    d.words[37] = reinterpret_cast<void*>(&load_assembly_file);
    d.words[65] = reinterpret_cast<void*>(&to_array);
    d.words[92] = reinterpret_cast<void*>(&names_under_prefix);
    d.words[4] = reinterpret_cast<void*>(&find_type);
    d.words[8] = reinterpret_cast<void*>(&find_member);
    d.words[12] = reinterpret_cast<void*>(&invoke);
    d.words[17] = reinterpret_cast<void*>(&get_property);
    d.words[18] = reinterpret_cast<void*>(&set_property);
    d.words[31] = reinterpret_cast<void*>(&make_exception);
    d.words[35] = reinterpret_cast<void*>(&construct);
    d.words[46] = reinterpret_cast<void*>(&same_object);
    d.words[60] = reinterpret_cast<void*>(&dyadic_operator);
    d.words[49] = reinterpret_cast<void*>(&duplicate_handle);
    d.words[51] = reinterpret_cast<void*>(&object_display);
    d.words[54] = reinterpret_cast<void*>(&list_constructors);
    d.words[97] = reinterpret_cast<void*>(&dispose_objects);
    d.words[88] = reinterpret_cast<void*>(&create_control);
    d.words[39] = reinterpret_cast<void*>(&cast_value);
    d.words[77] = reinterpret_cast<void*>(&member_names);
    d.words[90] = reinterpret_cast<void*>(&array_to_table);
    d.words[93] = reinterpret_cast<void*>(&convert_value);
    d.words[22] = reinterpret_cast<void*>(&export_begin);
    d.words[23] = reinterpret_cast<void*>(&define_type);
    d.words[24] = reinterpret_cast<void*>(&add_method);
    d.words[81] = reinterpret_cast<void*>(&type_from_dotted_name);
    d.words[33] = reinterpret_cast<void*>(&base_constructor);
    d.words[29] = reinterpret_cast<void*>(&create_type);
    d.words[30] = reinterpret_cast<void*>(&export_finish);
    d.words[91] = reinterpret_cast<void*>(&table_to_array);
    d.words[89] = reinterpret_cast<void*>(&control_interface);
    // Order decides who wins: this call can replace entries set above it, and the assignments
    // below replace whatever it has set in their words.
    fake_members_fill(d.words);
    d.words[94] = reinterpret_cast<void*>(&shim<fake_create_binding, uintptr_t>);
    d.words[71] = reinterpret_cast<void*>(&shim<fake_register_call_in, uintptr_t>);
    d.words[95] = reinterpret_cast<void*>(&shim<fake_binding_update, uintptr_t, uintptr_t>);
    d.words[69] = reinterpret_cast<void*>(&shim<fake_from_array, uintptr_t, uintptr_t, uintptr_t>);
    d.words[70] = reinterpret_cast<void*>(&shim<fake_from_array_typed, uintptr_t, uintptr_t, uintptr_t>);
    // Word 1 becomes the domain's index instead of a function: 0 for the first domain, 1 for the
    // second. info_array uses it to find the name stored just below, so both must use the same
    // number.
    d.words[1] = reinterpret_cast<void*>(uintptr_t(domains_made - 1));
    narrow(name, domain_names[domains_made - 1], sizeof domain_names[0]);
    // the interpreter's objects are its own: releasing one frees nothing
    auto* st = static_cast<state_view*>(state);
    // The host is still used right after this call, which tests that the interpreter keeps its
    // service object alive.
    reinterpret_cast<void (*)(void*)>(service(st->host, 3))(st->host);
    using lock_fn = void* (*)(void*);
    // The lock fetched through the host should be the one in the state record. A difference is
    // only logged, and the start goes on.
    if (reinterpret_cast<lock_fn>(service(st->host, 1))(st->host) != st->lock) log_line("lock differs");
    record[0] = &d;
    return d.words;
}

EXPORT int32_t GetAppDomainID(void*, void* handle) {
    // The handle is the domain address that InitBridge put in the record. Only domains handed out
    // so far are compared, and any other pointer gives -1.
    for (int i = 0; i < domains_made; i++)
        if (handle == &domains[i]) return i;
    return -1;
}

// Only logs the code; the process goes on running.
EXPORT void ExitApplication(int32_t code) { log_line("ExitApplication %d", int(code)); }

EXPORT void BinAppDomain(void*, void** record, int32_t all) {
    log_line("BinAppDomain %d", int(all));
    // The caller's reference is cleared, but the domain keeps its place in the pool:
    // GetAppDomainID still knows it, and it counts toward the 16.
    record[0] = nullptr;
}
