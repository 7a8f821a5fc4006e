// The stand-in bridge's indexers, events and type-namespace names, added to
// each AppDomain's interface after the rest is filled:
//   TAVREL_FAKE_BRIDGE_MEMBERS  as for the rest; k is also r (a method that
//                               raises every event connected to its object)
//                               h (one that checks the hosting services) and
//                               n (one that asks the interpreter about a name)
//                               c (one that starts with a class "name,kind"),
//                               and u (one that posts the unload of the
//                               AppDomain its "name,number" argument gives)
//   indexers (word 28) answer 10×i+j (one axis: i) until stored through
//   type_names (word 34) lists the known types and members under a name
#include <dlfcn.h>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "pocket.h"

// Replaces nine entries of a bridge interface table with scripted ones that act on environment
// lists and log what they receive. fake_members_fill installs them and keeps the former entries
// for invoke, export_begin and export_finish, which add their own step and pass calls on. Handles
// are read as records whose name text steers the behaviour: a member named "Type.Name=k" picks its
// action by k. Stored index values, event connections and made exceptions live in fixed tables
// shared by all calls, and raise_events runs what connect_event recorded. Interpreter services are
// reached through the state view, by position in each object's method table.
void* fake_new_handle(void** iface, const char* name);   // fake_bridge.cpp

namespace {

using entry_fn = uintptr_t (*)(void**, void*, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);

// The file is opened and closed for each line, so a line is already out of stdio's buffer when the
// next call into the interpreter is made. With the variable unset, or the file not to be opened,
// the line is dropped and the caller goes on.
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

// Writes at most room - 1 characters and then the NUL, so room must be at least 1. A null s gives
// an empty string. Each UTF-16 unit from 128 up becomes one '?', so a surrogate pair shows as two.
void narrow(const char16_t* s, char* out, size_t room) {
    size_t i = 0;
    for (; s && s[i] && i + 1 < room; i++) out[i] = s[i] < 128 ? char(s[i]) : '?';
    out[i] = 0;
}

// The layouts the rest of the stand-in gives its state view and handles.
struct state_view {
    // The order of these seven pointers is the layout itself: host_checks compares them one by one
    // with words 0 to 6 of the exported fetch. A field added or moved here must match
    // fake_state_view.
    void* host;
    void* net;
    void* memory;
    void* reserved;
    void* request;
    void* object;
    void* lock;
};
// Handles are cast straight to this record, so name has to stay right after the four words in
// every handle that reaches name_of.
struct handle_record {
    void* words[4];
    char name[512];
};
// An object's first word points to its table of functions, and i counts entries in that table, not
// bytes. The caller casts the result to the right signature and passes the object again as first
// argument.
void* service(void* object, int i) { return (*static_cast<void***>(object))[i]; }
// A zero handle gives "(null)", which has neither '.' nor '='. Callers that search the name for
// those marks can therefore skip a null test: invoke finds no kind in it and passes the call on.
const char* name_of(uintptr_t h) { return h ? reinterpret_cast<handle_record*>(h)->name : "(null)"; }

// Cuts an object's name at the first '#': "Calc.Acc#3" gives "Calc.Acc". A name without '#' is
// copied whole.
void type_part(const char* name, char* out, size_t room) {
    snprintf(out, room, "%.*s", int(strcspn(name, "#")), name);
}

// Whether "Type.Name=k" is listed, k into kind.
bool member_listed(const char* type, const char* name, char* kind) {
    // For type "Calc.Acc" and name "Item" the key is "Calc.Acc.Item=", 14 characters. The entry
    // "Calc.Acc.Item=p" has 15, so p[14] is the kind. Asking for len > n refuses an entry that
    // ends at '=', where p[n] would be the comma or the final NUL.
    char key[420];
    snprintf(key, sizeof key, "%s.%s=", type, name);
    size_t n = strlen(key);
    for (const char* p = getenv("TAVREL_FAKE_BRIDGE_MEMBERS"); p && *p;) {
        size_t len = strcspn(p, ",");
        if (len > n && !strncmp(p, key, n)) {
            *kind = p[n];
            return true;
        }
        // Steps over the comma, but stays on the NUL after the last entry so that the loop ends
        // there.
        p += len + (p[len] != 0);
    }
    return false;
}

// Filled in as a local, passed to memory service 4 before use and to service 6 after it. Between
// the two, words[0] holds the array being worked on, and the code goes back to that word rather
// than to an earlier pointer.
struct node {
    uint64_t words[4];
    node* link;
};

uint64_t count_of(void* state, uint64_t array) {
    void* m = static_cast<state_view*>(state)->memory;
    return reinterpret_cast<uint64_t (*)(void*, uint64_t)>(service(m, 8))(m, array);
}

// Item i of an array as an integer, through the interpreter's services.
int64_t item_integer(void* state, uint64_t* slot, uint64_t i) {
    // The item is fetched into hold.words[0] by service 9, read as an integer by service 13, and
    // released by service 7 while the node is still in use. Service 6 comes last, so each call
    // pairs its own 4 and 6 and can be made while a caller holds another node.
    void* m = static_cast<state_view*>(state)->memory;
    node hold{};
    reinterpret_cast<uintptr_t (*)(void*, node*)>(service(m, 4))(m, &hold);
    reinterpret_cast<uintptr_t (*)(void*, uint64_t*, uint64_t, uint64_t*)>(service(m, 9))(m, slot, i, &hold.words[0]);
    int64_t v = reinterpret_cast<int64_t (*)(void*, uint64_t, uint64_t)>(service(m, 13))(m, hold.words[0], 0);
    reinterpret_cast<uintptr_t (*)(void*, uint64_t*)>(service(m, 7))(m, &hold.words[0]);
    reinterpret_cast<uintptr_t (*)(void*, node*)>(service(m, 6))(m, &hold);
    return v;
}

// Makes a one-item array with no axes. The value is stored as 32 bits, so 4294967301 comes back as
// 5.
uint64_t int_array(void* state, int64_t v) {
    void* m = static_cast<state_view*>(state)->memory;
    auto f = reinterpret_cast<pocket* (*)(void*, uint32_t, uint32_t, uint64_t)>(service(m, 1));
    pocket* p = f(m, ET_INT32, 0, 1);
    *static_cast<int32_t*>(pocket_data(p)) = int32_t(v);
    return reinterpret_cast<uint64_t>(p);
}

uint64_t text_array(void* state, const char* text) {
    void* m = static_cast<state_view*>(state)->memory;
    // Needs no terminator, as the length goes along with the text. Text past 255 characters is
    // cut, and each byte becomes one unit, so multi-byte characters are not decoded.
    char16_t wide[256];
    size_t n = 0;
    for (; text[n] && n < 255; n++) wide[n] = char16_t(text[n]);
    auto f = reinterpret_cast<void* (*)(void*, const char16_t*, uint64_t)>(service(m, 14));
    return reinterpret_cast<uint64_t>(f(m, wide, n));
}

// Takes the address of the slot, not the array, because service 7 works on the slot itself.
void release_slot_of(void* state, uint64_t* slot) {
    void* m = static_cast<state_view*>(state)->memory;
    reinterpret_cast<uintptr_t (*)(void*, uint64_t*)>(service(m, 7))(m, slot);
}

// ---- indexers: values stored through them, by object and index text ----
struct stored_item {
    // The object's name followed by ":index" for each axis, such as "Calc.Grid#1:2:3". The member
    // is not part of it, so two indexers of one object share their stored values.
    char key[160];
    int64_t value;
};
stored_item items[64];
int items_made = 0;

// With make false, a key never stored gives null, and the reader keeps its computed answer. With
// make true, null means that all 64 places are taken. Entries are never removed, so a returned
// pointer stays good.
stored_item* item_of(const char* key, bool make) {
    for (int i = 0; i < items_made; i++)
        if (!strcmp(items[i].key, key)) return &items[i];
    if (!make || items_made >= 64) return nullptr;
    stored_item& s = items[items_made++];
    snprintf(s.key, sizeof s.key, "%s", key);
    s.value = 0;
    return &s;
}

// The node holds one index value per axis, then the value when storing;
// a read leaves the element there and sets *answered.
uintptr_t invoke_request(void**, void* state, uintptr_t object, uintptr_t member, uintptr_t nd, uintptr_t assign,
                         uintptr_t answered, uintptr_t) {
    uint64_t* slot = reinterpret_cast<uint64_t*>(nd);
    uint64_t n = count_of(state, *slot);
    // When storing, the last item is the value: 7 stored at [2;3] arrives as 2 3 7, so n is 3,
    // axes is 2 and the value is item n - 1. A storing node must therefore hold at least one item.
    uint64_t axes = assign ? n - 1 : n;
    char key[160], list[96];
    int at = snprintf(key, sizeof key, "%s", name_of(object)), lat = 0;
    list[0] = 0;
    int64_t value = 0;
    // snprintf returns the length it wanted, which can exceed the buffer. Stopping at 120 and 80
    // keeps the size left, sizeof minus at or lat, from wrapping round on the next pass.
    for (uint64_t k = 0; k < axes && at < 120 && lat < 80; k++) {
        int64_t i = item_integer(state, slot, k);
        // Builds the default answer one digit place per axis: indices 2 and 3 give 0×10+2 = 2,
        // then 2×10+3 = 23.
        value = value * 10 + i;
        at += snprintf(key + at, sizeof key - size_t(at), ":%lld", static_cast<long long>(i));
        lat += snprintf(list + lat, sizeof list - size_t(lat), " %lld", static_cast<long long>(i));
    }
    // The log shows the part between the last '.' and the '=': "Calc.Grid.Cell=p" gives "Cell". A
    // name without a dot gives "?".
    const char* m = strrchr(name_of(member), '.');
    char mn[64];
    snprintf(mn, sizeof mn, "%.*s", int(strcspn(m ? m + 1 : "?", "=")), m ? m + 1 : "?");
    if (!member) {
        // the object's own indexer: its type's Item property, when it has one
        char type[160], kind = 0;
        type_part(name_of(object), type, sizeof type);
        // The type must list "Item" with kind p. Otherwise 11 is returned with the node and
        // *answered untouched.
        if (!member_listed(type, "Item", &kind) || kind != 'p') {
            log_line("indexer default none %s", type);
            return 11;
        }
        snprintf(mn, sizeof mn, "default");
    }
    if (assign) {
        int64_t v = item_integer(state, slot, n - 1);
        log_line("indexer set %s%s ← %lld", mn, list, static_cast<long long>(v));
        // When the table is full the value is not kept, yet the store is logged and answers 0 all
        // the same. A later read then gives the computed value.
        if (stored_item* s = item_of(key, true)) s->value = v;
        return 0;
    }
    if (stored_item* s = item_of(key, false)) value = s->value;
    log_line("indexer get %s%s", mn, list);
    // The index array is let go only now, after the axes have been read from it. The same slot
    // then takes the answer.
    release_slot_of(state, slot);
    *slot = int_array(state, value);
    *reinterpret_cast<uint64_t*>(answered) = 1;
    return 0;
}

// ---- events ----
struct connection {
    // Connections are matched by the object's name text and not by its handle, so two handles with
    // the same name count as one object.
    char object[128];
    int32_t number;
    char event[64];
    char handler[64];
    int64_t action;
};
connection connections[32];
int connections_made = 0;

uintptr_t has_event(void**, void*, uintptr_t object, uintptr_t type, uintptr_t name, uintptr_t, uintptr_t,
                    uintptr_t) {
    char t[160], n[128], k = 0;
    // Falls back to the type handle when there is no object. For object "Calc.Timer#2" and event
    // "Tick" the entry looked for is "Calc.Timer.Tick=e".
    type_part(name_of(object ? object : type), t, sizeof t);
    narrow(reinterpret_cast<const char16_t*>(name), n, sizeof n);
    bool is = member_listed(t, n, &k) && k == 'e';
    log_line("has_event %s.%s%s", t, n, is ? " yes" : "");
    return is;
}

// One connection per object and event: a later handler replaces it.
uintptr_t connect_event(void**, void*, uintptr_t object, uintptr_t number, uintptr_t sink, uintptr_t event,
                        uintptr_t handler, uintptr_t action, uintptr_t) {
    char e[64], h[64];
    narrow(reinterpret_cast<const char16_t*>(event), e, sizeof e);
    narrow(reinterpret_cast<const char16_t*>(handler), h, sizeof h);
    log_line("connect_event %s %s '%s' %lld", name_of(object), e, h, static_cast<long long>(int64_t(action)));
    // An existing connection is looked for first, so replacing a handler still works when all 32
    // places are in use. Only a new object and event pair then fails, with 0.
    connection* c = nullptr;
    for (int i = 0; i < connections_made && !c; i++)
        if (!strcmp(connections[i].object, name_of(object)) && !strcmp(connections[i].event, e)) c = &connections[i];
    if (!c && connections_made < 32) c = &connections[connections_made++];
    if (!c) return 0;
    snprintf(c->object, sizeof c->object, "%s", name_of(object));
    c->number = int32_t(number);
    snprintf(c->event, sizeof c->event, "%s", e);
    // An empty handler name is stored like any other. raise_events skips such entries, so
    // connecting with an empty name silences the event while its place stays taken.
    snprintf(c->handler, sizeof c->handler, "%s", h);
    c->action = int64_t(action);
    (void)sink;
    return 1;
}

// Raises the object's connected events: each handler is run by name with
// the event message (the object, the event name, the argument count).
uintptr_t raise_events(void** iface, void* state, uintptr_t object, uint64_t argc) {
    auto* st = static_cast<state_view*>(state);
    void* m = st->memory;
    void* net = st->net;
    // The count is read afresh on each pass, so an event that a handler connects to the same
    // object during this loop is raised in it too.
    for (int i = 0; i < connections_made; i++) {
        connection& c = connections[i];
        if (strcmp(c.object, name_of(object)) || !c.handler[0]) continue;
        node hold{};
        reinterpret_cast<uintptr_t (*)(void*, node*)>(service(m, 4))(m, &hold);
        auto array = reinterpret_cast<pocket* (*)(void*, uint32_t, uint32_t, uint64_t)>(service(m, 1));
        pocket* v = array(m, ET_NESTED, 1, 3);
        word* it = static_cast<word*>(pocket_data(v));
        // The items are cleared before hold takes the array, because the calls below run while its
        // parts are still missing and must not find unset words there.
        it[0] = it[1] = it[2] = 0;
        hold.words[0] = as_word(v);
        uint64_t ref = 0;
        reinterpret_cast<int32_t (*)(void*, uintptr_t, uint64_t*)>(service(net, 13))(net, object, &ref);
        // Stored through hold.words[0] and not through v, since v was taken before the service
        // calls that make the parts. Each part is made in a statement of its own, before the
        // target address is worked out.
        static_cast<word*>(pocket_data(as_pocket(hold.words[0])))[0] = ref;
        uint64_t name = text_array(state, c.event);
        static_cast<word*>(pocket_data(as_pocket(hold.words[0])))[1] = name;
        uint64_t count = int_array(state, int64_t(argc));
        static_cast<word*>(pocket_data(as_pocket(hold.words[0])))[2] = count;
        // A copy in UTF-16 made before the call, so the name passed does not change if the handler
        // reconnects this event. It fits, as c.handler holds at most 63 characters and a NUL.
        char16_t handler[64];
        size_t k = 0;
        for (; c.handler[k]; k++) handler[k] = char16_t(c.handler[k]);
        handler[k] = 0;
        using run_fn = intptr_t (*)(void*, void**, int32_t, const char16_t*, uint64_t*);
        // The one word carries the message in and the result out: whatever is in hold.words[0]
        // after the call is taken as the handler's result, and zero as none.
        intptr_t r = reinterpret_cast<run_fn>(service(net, 3))(net, iface, c.number, handler, &hold.words[0]);
        char answer[96] = "none";
        if (hold.words[0]) {
            uint64_t n = count_of(state, hold.words[0]);
            pocket* a = as_pocket(hold.words[0]);
            // The first item is read as an integer only from a simple array that has one. Nested
            // or empty results are logged by their count alone.
            if (pocket_kind_of(a) == KIND_SIMPLE_ARRAY && n)
                snprintf(answer, sizeof answer, "%llu item%s, first %lld", static_cast<unsigned long long>(n),
                         n == 1 ? "" : "s", static_cast<long long>(item_integer(state, &hold.words[0], 0)));
            else
                snprintf(answer, sizeof answer, "%llu items", static_cast<unsigned long long>(n));
        }
        // The answers 1, 0 and -1 are logged as numbers. Any other value is taken as a handle and
        // its name is read, so the service must return nothing else.
        log_line("raised %s: %s gave %s, result %s", c.event, c.handler,
                 r == 1 ? "1" : r == 0 ? "0" : r == -1 ? "-1" : name_of(uintptr_t(r)), answer);
        release_slot_of(state, &hold.words[0]);
        reinterpret_cast<uintptr_t (*)(void*, node*)>(service(m, 6))(m, &hold);
    }
    return 0;
}

// The entry that stood at word 12 before fake_members_fill replaced it. It takes the calls whose
// kind is not acted on here.
entry_fn plain_invoke = nullptr;

// What a hosting library sees: the exported fetch of the service objects,
// the stub object's two methods, and the start of an interpreter that runs.
uintptr_t host_checks(void* state) {
    using fetch_fn = void* (*)(void**);
    // Looks the function up among the symbols already loaded in the process, so it is found only
    // if it is exported for dynamic lookup. If it is not, that is logged and none of the other
    // checks run.
    auto fetch = reinterpret_cast<fetch_fn>(dlsym(RTLD_DEFAULT, "Tavrel_GetSTavrel"));
    if (!fetch) {
        log_line("host no Tavrel_GetSTavrel");
        return 0;
    }
    void* words[7] = {};
    void* first = fetch(words);
    auto* st = static_cast<state_view*>(state);
    // Two fetches, one with a place for the words and one with null, must return the same object,
    // and the seven words must equal the state view's in order.
    bool same = first == fetch(nullptr) && first == words[0] && words[0] == st->host && words[1] == st->net &&
                words[2] == st->memory && words[3] == st->reserved && words[4] == st->request &&
                words[5] == st->object && words[6] == st->lock;
    using stub_fn = void (*)();
    reinterpret_cast<stub_fn>(service(words[3], 0))();
    reinterpret_cast<stub_fn>(service(words[3], 1))();
    void* host[3] = {nullptr, const_cast<char16_t*>(u""), nullptr};
    using start_fn = int32_t (*)(void*, void**);
    // The two results are only logged. A failed start does not stop the refresh or change what
    // this returns.
    int32_t started = reinterpret_cast<start_fn>(service(st->net, 18))(st->net, host);
    int32_t refreshed = reinterpret_cast<int32_t (*)(void*, int32_t)>(service(st->net, 6))(st->net, 2);
    log_line("host record %s, stubs called, start %d, refresh %d", same ? "same" : "differs", int(started),
             int(refreshed));
    return 0;
}

// The characters of a simple character array, narrowed.
void chars_of(uint64_t w, char* out, size_t room) {
    out[0] = 0;
    if (!w) return;
    pocket* p = as_pocket(w);
    // A text that arrives enclosed is taken from the first item of the nested array. Only one
    // level is opened: if that item is nested as well, the result is empty.
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY && pocket_element_count(p))
        p = as_pocket(static_cast<word*>(pocket_data(p))[0]);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return;
    uint64_t k = pocket_element_count(p), i = 0;
    unsigned ty = pocket_type(p);
    // Numbers and other item types leave out empty, as a zero word does, so callers can use the
    // text without testing for failure.
    if (ty != ET_WCHAR32 && ty != ET_WCHAR16 && ty != ET_WCHAR8 && ty != ET_CHAR8) return;
    for (; i < k && i + 1 < room; i++) {
        uint32_t c = ty == ET_WCHAR32 ? static_cast<const uint32_t*>(pocket_data(p))[i]
                     : ty == ET_WCHAR16 ? static_cast<const uint16_t*>(pocket_data(p))[i]
                                        : static_cast<const uint8_t*>(pocket_data(p))[i];
        out[i] = c < 128 ? char(c) : '?';
    }
    out[i] = 0;
}

// The interpreter's answers to a name: the qualified name its ⎕USING gives
// (with the item count), and the .NET type built for the class of that name
// as seen from the object.
uintptr_t name_checks(void* state, uintptr_t object, uint64_t* argument) {
    auto* st = static_cast<state_view*>(state);
    void* m = st->memory;
    void* net = st->net;
    char name[128];
    chars_of(argument ? *argument : 0, name, sizeof name);
    node hold{};
    reinterpret_cast<uintptr_t (*)(void*, node*)>(service(m, 4))(m, &hold);
    // The slot goes in with the plain name, and after service 10 it is read for the qualified one.
    // It is emptied before the next call uses it for the object's reference.
    hold.words[0] = text_array(state, name);
    int32_t count = reinterpret_cast<int32_t (*)(void*, uint64_t*)>(service(net, 10))(net, &hold.words[0]);
    char qualified[128];
    chars_of(hold.words[0], qualified, sizeof qualified);
    release_slot_of(state, &hold.words[0]);
    int32_t n = reinterpret_cast<int32_t (*)(void*, uintptr_t, uint64_t*)>(service(net, 13))(net, object, &hold.words[0]);
    // Only the number n is needed from here on, so the reference is released at once, before the
    // node is given up.
    release_slot_of(state, &hold.words[0]);
    reinterpret_cast<uintptr_t (*)(void*, node*)>(service(m, 6))(m, &hold);
    // As large as name, which chars_of always ends within its 128 characters, so the copy and its
    // NUL fit.
    char16_t wide[128];
    size_t k = 0;
    for (; name[k]; k++) wide[k] = char16_t(name[k]);
    wide[k] = 0;
    void* type = reinterpret_cast<void* (*)(void*, int32_t, const char16_t*)>(service(net, 15))(net, n, wide);
    log_line("names %s: using %d %s, class type %s", name, int(count), qualified,
             name_of(reinterpret_cast<uintptr_t>(type)));
    return 0;
}

// The bridge unloads an AppDomain: "name,number" in the argument becomes
// the request's text (the name, a NUL, the number, a NUL), posted to the
// interpreter.
uintptr_t post_unload(void* state, uint64_t* argument) {
    char given[128];
    chars_of(argument ? *argument : 0, given, sizeof given);
    size_t n = strlen(given);
    // Room for the n characters, the NUL copied with them and one more. "Calc,3" has n = 6 and
    // takes 8 units: C a l c NUL 3 NUL NUL. Without a comma the second text is empty.
    auto* text = static_cast<char16_t*>(malloc((n + 2) * sizeof(char16_t)));
    for (size_t i = 0; i <= n; i++) text[i] = given[i] == ',' ? 0 : char16_t(given[i]);
    text[n + 1] = 0;
    // Cleared in full, so every field but the text's address at byte 168 is zero. The record
    // carries the address and not the characters, so the text is left allocated after the post.
    uint8_t record[1024] = {};
    *reinterpret_cast<char16_t**>(record + 168) = text;
    void* requests = static_cast<state_view*>(state)->request;
    using post_fn = uint8_t* (*)(void*, int32_t, int32_t, const uint8_t*, uint8_t**);
    reinterpret_cast<post_fn>(service(requests, 0))(requests, 0, 71, record, nullptr);
    log_line("posted unload %s", given);
    return 0;
}

// A host starts the interpreter with a class ("name,kind" in the argument)
// that the running interpreter binds: its answer and object number.
uintptr_t start_class(void** iface, void* state, uint64_t* argument) {
    char given[128];
    chars_of(argument ? *argument : 0, given, sizeof given);
    char* comma = strchr(given, ',');
    // "Acc,2" gives the kind 2 and the name "Acc". Without a comma the kind is 0 and the whole
    // text is the name.
    int64_t kind = comma ? atoi(comma + 1) : 0;
    if (comma) *comma = 0;
    char16_t name[128];
    size_t i = 0;
    for (; given[i]; i++) name[i] = char16_t(given[i]);
    name[i] = 0;
    void* net = static_cast<state_view*>(state)->net;
    // Set to a value that shows in the log if the call leaves it alone: with an answer of 0 it
    // reads "another", not "no".
    int32_t number = -1;
    using start_fn = int32_t (*)(void*, void*, void*, const char16_t*, const char16_t*, const char16_t*, int64_t,
                                 int64_t, const void*, const void*, int32_t*);
    int32_t r = reinterpret_cast<start_fn>(service(net, 4))(net, fake_new_handle(iface, "bound type"),
                                                            fake_new_handle(iface, "bound aux"), u"Host.Domain-1",
                                                            u"Calc", name, kind, 0, nullptr, nullptr, &number);
    // An answer of 5 with number 5 logs "its", an answer of 0 with number 5 "another", and number
    // 0 logs "no" whatever the answer.
    log_line("start_with_class %s kind %lld: %s object", given, static_cast<long long>(kind),
             r && r == number ? "its" : number ? "another" : "no");
    return 0;
}

// Has the signature of entry_fn, so a call it does not act on goes to plain_invoke with its
// arguments unchanged. The kind is the character after the first '=' in the member's name.
uintptr_t invoke(void** iface, void* state, uintptr_t object, uintptr_t member, uintptr_t nd, uintptr_t a,
                 uintptr_t b, uintptr_t c) {
    const char* k = strchr(name_of(member), '=');
    if (k && k[1] == 'c') return start_class(iface, state, reinterpret_cast<uint64_t*>(nd));
    if (k && k[1] == 'u') return post_unload(state, reinterpret_cast<uint64_t*>(nd));
    if (k && k[1] == 'n') {
        log_line("invoke %s names", name_of(object));
        return name_checks(state, object, reinterpret_cast<uint64_t*>(nd));
    }
    if (k && k[1] == 'h') {
        log_line("invoke %s host", name_of(object));
        return host_checks(state);
    }
    if (k && k[1] == 'r') {
        uint64_t* slot = reinterpret_cast<uint64_t*>(nd);
        // An empty slot means no argument and counts as 0, without asking the interpreter for the
        // count of a null array.
        uint64_t n = *slot ? count_of(state, *slot) : 0;
        log_line("invoke %s raise %llu", name_of(object), static_cast<unsigned long long>(n));
        return raise_events(iface, state, object, n);
    }
    return plain_invoke(iface, state, object, member, nd, a, b, c);
}

// ---- names of a type namespace ----
// The request: its size (56), the type handle, the kind mask (4 properties,
// 8 events, 256 methods, 512 nested types), the slot for the names.
uintptr_t type_names(void**, void* state, uintptr_t request, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    uint64_t* r = reinterpret_cast<uint64_t*>(request);
    // A request of another size is refused before its other words are read, and the names slot
    // keeps what it had.
    if (r[0] != 56) return 0;
    char type[160], prefix[170];
    snprintf(type, sizeof type, "%s", name_of(r[1]));
    // The dot belongs to the prefix, so asking for "Calc" does not match "Calculator.Run=m".
    snprintf(prefix, sizeof prefix, "%s.", type);
    uint64_t mask = r[2];
    log_line("type_names %s %llu", type, static_cast<unsigned long long>(mask));
    char found[32][64];
    int count = 0;
    size_t n = strlen(prefix);
    for (const char* p = getenv("TAVREL_FAKE_BRIDGE_MEMBERS"); p && *p;) {
        size_t len = strcspn(p, ",");
        // The search stops at the entry's end, so an '=' in a later entry is not taken for this
        // one's.
        const char* eq = static_cast<const char*>(memchr(p, '=', len));
        if (eq && len > n && !strncmp(p, prefix, n) && count < 32) {
            // Kinds p and o count as properties, e as an event and all others as methods. For type
            // "Calc.Acc", "Calc.Acc.Total=p" gives bit 4 and the name "Total"; a mask of 12 takes
            // it, a mask of 8 does not.
            int bit = eq[1] == 'p' || eq[1] == 'o' ? 4 : eq[1] == 'e' ? 8 : 256;
            if (mask & uint64_t(bit)) snprintf(found[count++], 64, "%.*s", int(eq - p - n), p + n);
        }
        p += len + (p[len] != 0);
    }
    for (const char* p = getenv("TAVREL_FAKE_BRIDGE_TYPES"); p && *p && (mask & 512);) {
        size_t len = strcspn(p, ",");
        // Takes direct children only: under "Calc." the entry "Calc.Acc" gives "Acc", while
        // "Calc.Sub.Deep" has another dot and is passed over.
        if (len > n && !strncmp(p, prefix, n) && !memchr(p + n, '.', len - n) && count < 32)
            snprintf(found[count++], 64, "%.*s", int(len - n), p + n);
        p += len + (p[len] != 0);
    }
    void* m = static_cast<state_view*>(state)->memory;
    node hold{};
    reinterpret_cast<uintptr_t (*)(void*, node*)>(service(m, 4))(m, &hold);
    auto array = reinterpret_cast<pocket* (*)(void*, uint32_t, uint32_t, uint64_t)>(service(m, 1));
    pocket* v = array(m, ET_NESTED, 1, uint64_t(count));
    // With no names the array has length 0, but item 0 is still written and later gets an empty
    // text, as a nested APL array keeps a prototype item when empty.
    for (int i = 0; i < (count ? count : 1); i++) static_cast<word*>(pocket_data(v))[i] = 0;
    hold.words[0] = as_word(v);
    for (int i = 0; i < (count ? count : 1); i++) {
        uint64_t t = text_array(state, count ? found[i] : "");
        static_cast<word*>(pocket_data(as_pocket(hold.words[0])))[i] = t;
    }
    reinterpret_cast<uintptr_t (*)(void*, node*)>(service(m, 6))(m, &hold);
    uint64_t* slot = reinterpret_cast<uint64_t*>(r[3]);
    // The slot's former array is released before the new one is put there. The new array is not
    // released through hold, since the caller's slot takes it over.
    release_slot_of(state, slot);
    *slot = hold.words[0];
    return 1;
}

// ---- export: what the description and the finish carry, then the rest ----
entry_fn plain_export_begin = nullptr, plain_export_finish = nullptr;

// Looks at the request without changing it and passes it on. The second word of the request is the
// description's address, and the thread is logged as 0 or 1 rather than as a handle.
uintptr_t export_begin(void** iface, void* state, uintptr_t request, uintptr_t thread, uintptr_t a, uintptr_t b,
                       uintptr_t c, uintptr_t d) {
    const uint64_t* r = reinterpret_cast<const uint64_t*>(request);
    const uint8_t* desc = reinterpret_cast<const uint8_t*>(r[1]);
    log_line("description flags %u thread %d", *reinterpret_cast<const uint32_t*>(desc + 5720), int(thread != 0));
    return plain_export_begin(iface, state, request, thread, a, b, c, d);
}

uintptr_t export_finish(void** iface, void* state, uintptr_t builder, uintptr_t name, uintptr_t second,
                        uintptr_t record, uintptr_t c, uintptr_t d) {
    char n[128], m[128];
    // Either name may be null: narrow then gives an empty text, while the pointer itself is passed
    // on as it came.
    narrow(reinterpret_cast<const char16_t*>(name), n, sizeof n);
    narrow(reinterpret_cast<const char16_t*>(second), m, sizeof m);
    log_line("finish names %s, %s", n, m);
    return plain_export_finish(iface, state, builder, name, second, record, c, d);
}

// Exceptions made from text, as handles of this part's own.
handle_record exceptions[16];
// Only ever grows. The handles given out are addresses inside the array, so no place may be used
// again. The seventeenth request is logged and answers 0.
int exceptions_made = 0;

uintptr_t exception_from_text(void** iface, void*, uintptr_t nd, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                              uintptr_t) {
    // The slot must hold a simple character array: the kind is not checked here, and types other
    // than the two wide ones are read as bytes. Text past 199 characters is cut.
    pocket* p = as_pocket(*reinterpret_cast<word*>(nd));
    char t[200];
    uint64_t k = pocket_element_count(p), i = 0;
    for (; i < k && i + 1 < sizeof t; i++) {
        unsigned ty = pocket_type(p);
        uint32_t c = ty == ET_WCHAR32 ? static_cast<const uint32_t*>(pocket_data(p))[i]
                     : ty == ET_WCHAR16 ? static_cast<const uint16_t*>(pocket_data(p))[i]
                                        : static_cast<const uint8_t*>(pocket_data(p))[i];
        t[i] = c < 128 ? char(c) : '?';
    }
    t[i] = 0;
    log_line("exception_from_text %s", t);
    if (exceptions_made >= 16) return 0;
    handle_record& h = exceptions[exceptions_made++];
    h.words[2] = iface;
    snprintf(h.name, sizeof h.name, "System.Exception: %s", t);
    return reinterpret_cast<uintptr_t>(&h);
}

// A field of a type being built: the node holds its .NET type's name; its
// .NET attributes beside it.
uintptr_t add_field(void**, void*, uintptr_t type, uintptr_t name, uintptr_t nd, uintptr_t attributes, uintptr_t,
                    uintptr_t) {
    // Starts as an empty string, and each pass writes a new NUL after its character, so an empty
    // type name is logged as "-".
    char n[128], t[128] = "";
    narrow(reinterpret_cast<const char16_t*>(name), n, sizeof n);
    pocket* p = as_pocket(*reinterpret_cast<word*>(nd));
    uint64_t k = pocket_element_count(p);
    for (uint64_t i = 0; i < k && i + 1 < sizeof t; i++) {
        unsigned ty = pocket_type(p);
        uint32_t c = ty == ET_WCHAR32 ? static_cast<const uint32_t*>(pocket_data(p))[i]
                     : ty == ET_WCHAR16 ? static_cast<const uint16_t*>(pocket_data(p))[i]
                                        : static_cast<const uint8_t*>(pocket_data(p))[i];
        t[i] = c < 128 ? char(c) : '?';
        t[i + 1] = 0;
    }
    // Skips the first five characters of the built type's handle name, so that name must be at
    // least that long.
    log_line("add_field %s.%s %s %d", name_of(type) + 5, n, t[0] ? t : "-", int(attributes));
    return 1;
}

}  // namespace

// Called by InitBridge once the interface's other words are in place.
void fake_members_fill(void** words) {
    // The former entries are read before their words are overwritten. Call this once per table: a
    // second call on the same words would save the replacements as the plain entries, and they
    // would then call themselves without end.
    plain_export_begin = reinterpret_cast<entry_fn>(words[22]);
    plain_export_finish = reinterpret_cast<entry_fn>(words[30]);
    words[22] = reinterpret_cast<void*>(&export_begin);
    words[26] = reinterpret_cast<void*>(&add_field);
    words[32] = reinterpret_cast<void*>(&exception_from_text);
    words[30] = reinterpret_cast<void*>(&export_finish);
    plain_invoke = reinterpret_cast<entry_fn>(words[12]);
    words[5] = reinterpret_cast<void*>(&has_event);
    words[12] = reinterpret_cast<void*>(&invoke);
    words[14] = reinterpret_cast<void*>(&connect_event);
    words[28] = reinterpret_cast<void*>(&invoke_request);
    words[34] = reinterpret_cast<void*>(&type_names);
}
